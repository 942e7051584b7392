// The channel dialog over the real channel kinds and their settings frames.
#include "comm/ui/ChanelSetupForm.h"

#include "RelayServer.h"
#include "Servers.h"
#include "Simulator.h"
#include "comm/ComPortChanel.h"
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
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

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

// Settings of an earlier run, edited by hand, hold a value the dialog refuses when it is typed:
// it counts as none, so the dialog opens on the default without a refusal, the channel holds
// what the dialog shows and OK takes it. A value at the edge of its range is kept.
struct StoredSetting {
    int kind;
    std::string_view key;
    const char* value;
    int32_t stored;
    const char* field;
    const char* shown;
};

void PrintTo(const StoredSetting& row, std::ostream* out)
{
    *out << row.value << " " << row.stored;
}

const StoredSetting kStoredSettings[] = {
    {0, TComPortChanelParams::kRegistryKey, "ComPortSpeed", 300, "PortSpeed", "19200"},
    {0, TComPortChanelParams::kRegistryKey, "ComPortSpeed", 115201, "PortSpeed", "19200"},
    {0, TComPortChanelParams::kRegistryKey, "ComPortSpeed", 115200, "PortSpeed", "115200"},
    {0, TComPortChanelParams::kRegistryKey, "NetAddr", 255, "NetAddress", "0"},
    {0, TComPortChanelParams::kRegistryKey, "NetAddr", 254, "NetAddress", "254"},
    {1, TTcpChanelParams::kRegistryKey, "TcpPort", 0, "IP_Port", "4001"},
    {1, TTcpChanelParams::kRegistryKey, "TcpPort", 1, "IP_Port", "1"},
    {1, TTcpChanelParams::kRegistryKey, "TcpPort", 65535, "IP_Port", "65535"},
    {1, TTcpChanelParams::kRegistryKey, "TcpPort", 65536, "IP_Port", "4001"},
    {1, TTcpChanelParams::kRegistryKey, "TcpTimeout", -1, "TcpTimeout", "1000"},
    {1, TTcpChanelParams::kRegistryKey, "TcpTimeout", 0, "TcpTimeout", "0"},
    {1, TTcpChanelParams::kRegistryKey, "TcpTimeout", 600000, "TcpTimeout", "600000"},
    {1, TTcpChanelParams::kRegistryKey, "TcpTimeout", 600001, "TcpTimeout", "1000"},
    {1, TTcpChanelParams::kRegistryKey, "NetAddr", -1, "NetAddress", "0"},
    {2, TGprsChanelParams::kRegistryKey, "TcpUdpPort", 0, "IPDataPort", "5100"},
    {2, TGprsChanelParams::kRegistryKey, "TcpUdpPort", 65535, "IPDataPort", "65535"},
    {2, TGprsChanelParams::kRegistryKey, "TcpUdpPort", 65536, "IPDataPort", "5100"},
    {2, TGprsChanelParams::kRegistryKey, "ChanelTimeout", -1, "GprsTimeout", "6000"},
    {2, TGprsChanelParams::kRegistryKey, "ChanelTimeout", 600000, "GprsTimeout", "600000"},
    {2, TGprsChanelParams::kRegistryKey, "ChanelTimeout", 600001, "GprsTimeout", "6000"},
    {2, TGprsChanelParams::kRegistryKey, "GprsChanelType", 1, "GPRSChanel", "Real IP"},
    {2, TGprsChanelParams::kRegistryKey, "GprsChanelType", 2, "GPRSChanel", "GPRS сервер"},
    {2, TGprsChanelParams::kRegistryKey, "GprsChanelType", -1, "GPRSChanel", "GPRS сервер"},
};

// What a field of the dialog shows.
QString ShownText(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* box = qobject_cast<QComboBox*>(field))
        return box->currentText();
    if (auto* spin = qobject_cast<QSpinBox*>(field))
        return spin->cleanText();
    return QStringLiteral("?");
}

// What the channel holds of the setting, as the dialog writes it.
std::string HeldText(TChanelHelperBase* chanel, const std::string& value)
{
    if (auto* com = dynamic_cast<ComPortChanelHelper*>(chanel))
        return std::to_string(value == "NetAddr" ? com->Params().NetAddr : com->Params().ComPortSpeed);
    if (auto* tcp = dynamic_cast<TcpChanelHelper*>(chanel))
        return std::to_string(value == "NetAddr" ? tcp->Params().NetAddr
                              : value == "TcpPort" ? tcp->Params().TcpPort
                                                   : tcp->Params().TcpTimeout);
    if (auto* gprs = dynamic_cast<GprsChanelHelper*>(chanel))
        return value == "GprsChanelType" ? (gprs->Params().GprsChanelType == 1 ? "Real IP" : "GPRS сервер")
                                         : std::to_string(value == "TcpUdpPort" ? gprs->Params().TcpUdpPort
                                                                                : gprs->Params().ChanelTimeout);
    return "?";
}

class StoredSettings : public testing::TestWithParam<StoredSetting> {};

TEST_P(StoredSettings, AValueTheDialogRefusesCountsAsNone)
{
    const StoredSetting& row = GetParam();
    auto store = platform::RegistryStore::CurrentUser();
    store.WriteInteger(TChanelSetupFrame::kRegistryKey, TChanelSetupFrame::kCurentChanelValue, row.kind);
    store.CreateKey(row.key);
    store.WriteInteger(row.key, row.value, row.stored);
    TChanelSetupFrame dialog(DefaultChanelKinds());
    ASSERT_NE(dialog.Chanel(), nullptr);
    EXPECT_EQ(HeldText(dialog.Chanel(), row.value), row.shown);
    dialog.show();
    auto* field = dialog.findChild<QWidget*>(QString::fromLatin1(row.field));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(ShownText(field).toStdString(), row.shown);
    auto* refusal = dialog.findChild<QLabel*>(QStringLiteral("MessageLabel"));
    ASSERT_NE(refusal, nullptr);
    EXPECT_TRUE(refusal->isHidden()) << refusal->text().toStdString();
    dialog.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(HeldText(dialog.Chanel(), row.value), row.shown);
}

INSTANTIATE_TEST_SUITE_P(ChanelDialogWithRealKinds, StoredSettings, testing::ValuesIn(kStoredSettings));

// A field of the dialog typed into, Return pressed in it as the user ends the edit: Return belongs
// to OK, which takes a field the frame accepts (the dialog closes, the channel holds the text
// typed) and cannot take one that shows a refusal (the dialog stays open, the channel keeps the
// value it held, the last number valid while typing too).
struct RefusedField {
    int kind;
    const char* field;
    const char* typed; // "" empties the field
    const char* value; // as HeldText names it
    const char* held; // after Return
    bool refused = true;
};

void PrintTo(const RefusedField& row, std::ostream* out)
{
    *out << row.field << " \"" << row.typed << "\"";
}

const RefusedField kRefusedFields[] = {
    {0, "PortSpeed", "300", "ComPortSpeed", "19200"},
    {0, "NetAddress", "", "NetAddr", "0"},
    {1, "IP_Port", "127.0.0.1", "TcpPort", "4001"},
    {1, "TcpTimeout", "soon", "TcpTimeout", "1000"},
    {1, "NetAddress", "", "NetAddr", "0"},
    {2, "IPDataPort", "0", "TcpUdpPort", "5100"},
    {2, "GprsTimeout", "600001", "ChanelTimeout", "6000"},
    // The same fields taken: Return reaches OK.
    {0, "PortSpeed", "9600", "ComPortSpeed", "9600", false},
    {0, "NetAddress", "17", "NetAddr", "17", false},
    {1, "IP_Port", "127", "TcpPort", "127", false},
    {1, "TcpTimeout", "250", "TcpTimeout", "250", false},
    {2, "IPDataPort", "5101", "TcpUdpPort", "5101", false},
    {2, "GprsTimeout", "600000", "ChanelTimeout", "600000", false},
};

class RefusedFields : public testing::TestWithParam<RefusedField> {};

TEST_P(RefusedFields, ReturnTakesAFieldOnlyWhereItShowsNoRefusal)
{
    const RefusedField& row = GetParam();
    platform::RegistryStore::CurrentUser().WriteInteger(TChanelSetupFrame::kRegistryKey,
                                                        TChanelSetupFrame::kCurentChanelValue, row.kind);
    TChanelSetupFrame dialog(DefaultChanelKinds());
    ASSERT_NE(dialog.Chanel(), nullptr);
    dialog.show();
    auto* field = dialog.findChild<QWidget*>(QString::fromLatin1(row.field));
    ASSERT_NE(field, nullptr);
    QWidget* editor = field;
    if (auto* box = qobject_cast<QComboBox*>(field))
        editor = box->lineEdit();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        editor = spin->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    field->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, QString::fromUtf8(row.typed));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(dialog.isVisible(), row.refused);
    EXPECT_EQ(HeldText(dialog.Chanel(), row.value), row.held);
    if (row.refused) {
        dialog.reject();
        EXPECT_EQ(HeldText(dialog.Chanel(), row.value), row.held);
    }
}

INSTANTIATE_TEST_SUITE_P(ChanelDialogWithRealKinds, RefusedFields, testing::ValuesIn(kRefusedFields));

} // namespace
