// The channel dialog over the real channel kinds and their settings frames.
#include "comm/ui/ChanelSetupForm.h"

#include "RelayServer.h"
#include "Servers.h"
#include "Simulator.h"
#include "comm/GprsChanel.h"
#include "comm/ui/GprsChanelFrame.h"
#include "comm/TcpChanel.h"
#include "platform/RegistryStore.h"
#include "ChanelKindPick.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(ChanelDialogWithRealKinds, EachKindShowsItsFrameAndOkTakesIt)
{
    TChanelSetupFrame dialog(DefaultChanelKinds());
    ASSERT_NE(dialog.Chanel(), nullptr);
    EXPECT_EQ(dialog.Chanel()->Kind(), ChanelKind::ComPort);
    dialog.show();
    EXPECT_NE(dialog.findChild<QWidget*>(QStringLiteral("ComPortChanelFrame")), nullptr);

    PickChanelKind(dialog, 1);
    EXPECT_EQ(dialog.ShownChanel()->Kind(), ChanelKind::Tcp);
    EXPECT_NE(dialog.findChild<QWidget*>(QStringLiteral("TcpChanelFrame")), nullptr);
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("ComPortChanelFrame")), nullptr);

    PickChanelKind(dialog, 2);
    EXPECT_EQ(dialog.ShownChanel()->Kind(), ChanelKind::Gprs);
    EXPECT_NE(dialog.findChild<QWidget*>(QStringLiteral("GprsChanelFrame")), nullptr);

    dialog.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    EXPECT_EQ(dialog.Chanel()->Kind(), ChanelKind::Gprs);
    EXPECT_EQ(platform::RegistryStore::CurrentUser().ReadInteger(TChanelSetupFrame::kRegistryKey,
                                                                 TChanelSetupFrame::kCurentChanelValue, -1),
              2);
}

// The settings frame is made when the dialog is opened: what the channel holds by then (here
// changed after the program's start) is what it shows; an edit reaches the channel with OK, and
// a dialog closed otherwise leaves the channel's settings as they were.
TEST(ChanelDialogWithRealKinds, TheFirstOpeningShowsTheChannelsSettingsAsTheyAreThen)
{
    platform::RegistryStore::CurrentUser().WriteInteger(TChanelSetupFrame::kRegistryKey,
                                                        TChanelSetupFrame::kCurentChanelValue, 1);
    TChanelSetupFrame dialog(DefaultChanelKinds());
    auto* tcp = dynamic_cast<TcpChanelHelper*>(dialog.Chanel());
    ASSERT_NE(tcp, nullptr);
    tcp->Params().TcpAddress = "10.1.2.3";
    tcp->Params().TcpPort = 4001;

    dialog.show();
    auto* address = dialog.findChild<QComboBox*>(QStringLiteral("IP_Address"));
    auto* port = dialog.findChild<QLineEdit*>(QStringLiteral("IP_Port"));
    ASSERT_NE(address, nullptr);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(address->currentText(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(port->text(), QStringLiteral("4001"));
    address->setEditText(QStringLiteral("10.1.2.4"));
    EXPECT_EQ(tcp->Params().TcpAddress, "10.1.2.3");
    dialog.reject();
    EXPECT_EQ(dialog.Chanel(), tcp);
    EXPECT_EQ(tcp->Params().TcpAddress, "10.1.2.3");

    // Opened again it shows the settings as they are, and OK takes the edit.
    dialog.show();
    address = dialog.findChild<QComboBox*>(QStringLiteral("IP_Address"));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->currentText(), QStringLiteral("10.1.2.3"));
    address->setEditText(QStringLiteral("10.1.2.4"));
    dialog.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(tcp->Params().TcpAddress, "10.1.2.4");
}

TEST(ChanelDialogWithRealKinds, AnOpenTcpChannelLocksTheDialog)
{
    daxsim::Simulator simulator(daxsim::FixtureState(daxsim::Model::Dax01), 1);
    daxsim::TcpServer server(simulator, "127.0.0.1", 0);
    server.Start();

    platform::RegistryStore::CurrentUser().WriteInteger(TChanelSetupFrame::kRegistryKey,
                                                        TChanelSetupFrame::kCurentChanelValue, 1);
    TChanelSetupFrame dialog(DefaultChanelKinds());
    auto* tcp = dynamic_cast<TcpChanelHelper*>(dialog.Chanel());
    ASSERT_NE(tcp, nullptr);
    tcp->Params().TcpAddress = "127.0.0.1";
    tcp->Params().TcpPort = server.Port();
    tcp->Open(nullptr);
    ASSERT_TRUE(tcp->IsOpen());

    dialog.show();
    QApplication::processEvents();
    EXPECT_FALSE(dialog.findChild<QComboBox*>(QStringLiteral("ChanelComboBox"))->isEnabled());
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("ParamsPanel"))->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("OkButton"))->isEnabled());
    dialog.hide();

    tcp->Close(nullptr);
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.findChild<QComboBox*>(QStringLiteral("ChanelComboBox"))->isEnabled());
    dialog.hide();
    server.Stop();
}

// "Обновить" in the GPRS settings, pressed from the keyboard as the user does, against the
// simulator's relay server with several instruments: an empty device ID box takes the first ID
// of the list, and the channel with it; the frame says how many the server knows; the focus
// stays at the device ID instead of moving on to the time-out. An ID already in the box stays.
TEST(ChanelDialogWithRealKinds, GprsRefreshChoosesTheFirstIdAndSaysHowManyThereAre)
{
    daxsim::Simulator simulator(daxsim::FixtureState(daxsim::Model::Dax01), 1);
    daxrelay::RelayOptions options;
    options.devices = {"DAX0002", "DAX0001", "ZZ9"};
    daxsim::RelayServer relay(simulator, options, "127.0.0.1", 0);
    relay.Start();

    platform::RegistryStore::CurrentUser().WriteInteger(TChanelSetupFrame::kRegistryKey,
                                                        TChanelSetupFrame::kCurentChanelValue, 2);
    TChanelSetupFrame dialog(DefaultChanelKinds());
    auto* gprs = dynamic_cast<GprsChanelHelper*>(dialog.Chanel());
    ASSERT_NE(gprs, nullptr);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* frame = dialog.findChild<TGprsChanelFrame*>();
    ASSERT_NE(frame, nullptr);
    dialog.findChild<QComboBox*>(QStringLiteral("IPAddress"))->setEditText(QStringLiteral("127.0.0.1"));
    dialog.findChild<QLineEdit*>(QStringLiteral("IPDataPort"))->setText(QString::number(relay.Port()));
    auto* ids = dialog.findChild<QComboBox*>(QStringLiteral("DeviceID"));
    auto* refresh = dialog.findChild<QPushButton*>(QStringLiteral("RefreshID"));
    auto* count = dialog.findChild<QLabel*>(QStringLiteral("DeviceCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_FALSE(count->isVisible());
    ASSERT_TRUE(ids->currentText().isEmpty());

    const auto pressRefresh = [&] {
        bool refreshed = false;
        const auto connection =
            QObject::connect(frame, &TGprsChanelFrame::DeviceListRefreshed, [&refreshed] { refreshed = true; });
        refresh->setFocus(Qt::TabFocusReason);
        if (!refresh->hasFocus())
            return false;
        QTest::keyClick(refresh, Qt::Key_Space);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!refreshed && std::chrono::steady_clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QObject::disconnect(connection);
        return refreshed;
    };

    ASSERT_TRUE(pressRefresh());
    EXPECT_EQ(ids->count(), 3);
    EXPECT_EQ(ids->currentText(), QStringLiteral("DAX0001"));
    EXPECT_TRUE(count->isVisible());
    EXPECT_EQ(count->text(), QStringLiteral("Найдено ID приборов: 3"));
    EXPECT_TRUE(ids->hasFocus());
    EXPECT_FALSE(dialog.findChild<QLineEdit*>(QStringLiteral("GprsTimeout"))->hasFocus());

    ids->setEditText(QStringLiteral("ZZ9"));
    ASSERT_TRUE(pressRefresh());
    EXPECT_EQ(ids->currentText(), QStringLiteral("ZZ9"));

    // A server that cannot be reached empties the list and says nothing.
    relay.Stop();
    ASSERT_TRUE(pressRefresh());
    EXPECT_EQ(ids->count(), 0);
    EXPECT_FALSE(count->isVisible());
    // The ID shown reaches the channel with OK.
    dialog.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    EXPECT_EQ(gprs->Params().DeviceID, "ZZ9");
}

} // namespace

namespace {

// Every label and control of the dialog gets at least the room it asks for, whichever kind is
// shown. With DAX_SCREENSHOT_DIR set, each layout is also saved as a picture to look at.
TEST(ChanelDialogWithRealKinds, NothingIsClippedInAnyKind)
{
    TChanelSetupFrame dialog(DefaultChanelKinds());
    for (int kind = 0; kind < 3; ++kind) {
        PickChanelKind(dialog, kind);
        dialog.show();
        QApplication::processEvents();
        dialog.adjustSize();
        QApplication::processEvents();
        for (QWidget* widget : dialog.findChildren<QWidget*>()) {
            if (!widget->isVisible() || qobject_cast<QComboBox*>(widget->parentWidget()) ||
                qobject_cast<QAbstractSpinBox*>(widget->parentWidget()))
                continue;
            const QSize hint = widget->minimumSizeHint();
            EXPECT_GE(widget->width(), hint.width()) << "kind " << kind << ": " << widget->metaObject()->className()
                                                     << " " << widget->objectName().toStdString();
            EXPECT_GE(widget->height(), hint.height()) << "kind " << kind << ": " << widget->objectName().toStdString();
        }
        if (const QByteArray dir = qgetenv("DAX_SCREENSHOT_DIR"); !dir.isEmpty())
            dialog.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/chanel-dialog-%1.png").arg(kind));
        dialog.hide();
    }
    dialog.reject();
}

} // namespace
