/*
 * Google Test cases that drive the serial-port, TCP and GPRS channel settings frames through their
 * child widgets, which are found by object name, and then check what reaches the params struct
 * each frame was built over. Each test fills a params struct, builds a frame on its address, edits
 * widgets and calls Apply. Apply copies the shown values into the struct only when every field is
 * acceptable; otherwise it returns false and leaves the struct unchanged. Refusals are read from
 * the frame's MessageLabel. The GPRS refresh tests start a local relay server and run the event
 * loop until the frame emits DeviceListRefreshed, because the query runs on a thread-pool thread.
 */
#include "comm/ui/ComPortChanelFrame.h"
#include "comm/ui/GprsChanelFrame.h"
#include "comm/ui/TcpChanelFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QThreadPool>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "GprsRelayServer.h"

#include <cerrno>
#include <chrono>

namespace {

// Looks up a child widget of type T by object name anywhere under the frame. If the name is
// missing, the lookup is recorded as a non-fatal failure that carries the name, and the null
// pointer is returned as found.
template <typename T>
T* Child(QWidget& frame, const char* name)
{
    auto* child = frame.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QString MessageOf(QWidget& frame)
{
    // Returns the refusal text only while the label exists and is visible, so a test can compare
    // with QString() to mean that nothing is refused.
    auto* label = frame.findChild<QLabel*>(QStringLiteral("MessageLabel"));
    return label && !label->isHidden() ? label->text() : QString();
}

TEST(ComPortChanelFrame, ShowsAndEditsTheSettings)
{
    TComPortChanelParams params;
    params.ComPortName = "/dev/ttyUSB7";
    params.ComPortSpeed = 9600;
    params.NetAddr = 17;
    TComPortChanelFrame frame(&params);
    EXPECT_EQ(Child<QComboBox>(frame, "ComPortCombo")->currentText(), QStringLiteral("/dev/ttyUSB7"));
    EXPECT_EQ(Child<QComboBox>(frame, "PortSpeed")->currentText(), QStringLiteral("9600"));
    // The spin box starts with the address from the params, so the frame reads every field from
    // the struct when it is built.
    EXPECT_EQ(Child<QSpinBox>(frame, "NetAddress")->value(), 17);
    // Filling the frame changed nothing.
    EXPECT_EQ(params.ComPortSpeed, 9600);

    // setEditText changes only the shown text of the editable port combo, and Apply is expected to
    // take that text as the port name.
    Child<QComboBox>(frame, "ComPortCombo")->setEditText(QStringLiteral("/dev/ttyS1"));
    Child<QComboBox>(frame, "PortSpeed")->setCurrentText(QStringLiteral("115200"));
    Child<QSpinBox>(frame, "NetAddress")->setValue(254);
    // The settings take what is shown on OK (Apply), not before.
    EXPECT_EQ(params.ComPortName, "/dev/ttyUSB7");
    EXPECT_EQ(params.ComPortSpeed, 9600);
    ASSERT_TRUE(frame.Apply());
    EXPECT_EQ(params.ComPortName, "/dev/ttyS1");
    EXPECT_EQ(params.ComPortSpeed, 115200);
    EXPECT_EQ(params.NetAddr, 254);
    // 300 is not taken as an address: after Apply the struct still holds 254 and no message is
    // shown.
    Child<QSpinBox>(frame, "NetAddress")->setValue(300);
    ASSERT_TRUE(frame.Apply());
    EXPECT_EQ(params.NetAddr, 254);
    EXPECT_EQ(MessageOf(frame), QString());
}

TEST(ComPortChanelFrame, RefusesSpeedsThePortCannotUse)
{
    TComPortChanelParams params;
    TComPortChanelFrame frame(&params);
    auto* speed = Child<QComboBox>(frame, "PortSpeed");
    // The texts cover a non-number, trailing letters, a speed the frame refuses (1000), zero, a
    // negative value, empty text and a value too large for the field. Each one must show
    // kSpeedMessage as soon as it is set.
    for (const char* text : {"abc", "19200x", "1000", "0", "-9600", "", "99999999999"}) {
        speed->setCurrentText(QString::fromLatin1(text));
        EXPECT_EQ(MessageOf(frame), QString::fromUtf8(TComPortChanelFrame::kSpeedMessage)) << text;
        // A field that shows its refusal cannot be taken.
        EXPECT_FALSE(frame.Apply()) << text;
        // 19200 is what a default-built TComPortChanelParams holds, because nothing was ever
        // applied.
        EXPECT_EQ(params.ComPortSpeed, 19200) << text;
    }
    // Spaces around the digits are accepted, so the text is trimmed before it is read as 4800.
    speed->setCurrentText(QStringLiteral(" 4800 "));
    ASSERT_TRUE(frame.Apply());
    EXPECT_EQ(params.ComPortSpeed, 4800);
    EXPECT_EQ(MessageOf(frame), QString());
}

TEST(TcpChanelFrame, ShowsAndEditsTheSettings)
{
    TTcpChanelParams params;
    params.TcpAddress = "192.0.2.10";
    params.TcpPort = 4002;
    params.NetAddr = 3;
    params.TcpTimeout = 1500;
    params.IPAddressList = {"192.0.2.10", "gateway.local", "10.0.0.1"};
    TTcpChanelFrame frame(&params);
    auto* address = Child<QComboBox>(frame, "IP_Address");
    EXPECT_EQ(address->currentText(), QStringLiteral("192.0.2.10"));
    ASSERT_EQ(address->count(), 3);
    EXPECT_EQ(address->itemText(0), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(Child<QLineEdit>(frame, "IP_Port")->text(), QStringLiteral("4002"));
    EXPECT_EQ(Child<QLineEdit>(frame, "TcpTimeout")->text(), QStringLiteral("1500"));
    EXPECT_EQ(Child<QSpinBox>(frame, "NetAddress")->value(), 3);

    address->setEditText(QStringLiteral("gateway.local"));
    Child<QLineEdit>(frame, "IP_Port")->setText(QStringLiteral("502"));
    Child<QLineEdit>(frame, "TcpTimeout")->setText(QStringLiteral("250"));
    Child<QSpinBox>(frame, "NetAddress")->setValue(9);
    EXPECT_EQ(params.TcpAddress, "192.0.2.10");
    ASSERT_TRUE(frame.Apply());
    EXPECT_EQ(params.TcpAddress, "gateway.local");
    EXPECT_EQ(params.TcpPort, 502);
    EXPECT_EQ(params.TcpTimeout, 250);
    EXPECT_EQ(params.NetAddr, 9);
}

TEST(TcpChanelFrame, RefusesPortsAndTimeOutsOutOfRange)
{
    TTcpChanelParams params;
    TTcpChanelFrame frame(&params);
    auto* port = Child<QLineEdit>(frame, "IP_Port");
    // 0 and 65536 lie just outside the port range 1..65535; the other texts are not plain
    // non-negative numbers.
    for (const char* text : {"0", "65536", "80a", "", "-1"}) {
        port->setText(QString::fromLatin1(text));
        EXPECT_EQ(MessageOf(frame), QString::fromUtf8(TTcpChanelFrame::kPortMessage)) << text;
        EXPECT_FALSE(frame.Apply()) << text;
        // 4001 and, further on, a timeout of 1000 are the values of a default-built
        // TTcpChanelParams.
        EXPECT_EQ(params.TcpPort, 4001) << text;
    }
    // "127.0.0.1" typed into the port: the last number that stood there is not taken either.
    port->setText(QStringLiteral("127"));
    port->setText(QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(frame.Apply());
    EXPECT_EQ(params.TcpPort, 4001);
    Child<QLineEdit>(frame, "TcpTimeout")->setText(QStringLiteral("soon"));
    EXPECT_FALSE(frame.Apply());
    EXPECT_EQ(params.TcpTimeout, 1000);
    // With both fields refused, the label shows both messages, port first, joined by a newline.
    EXPECT_EQ(MessageOf(frame), QString::fromUtf8(TTcpChanelFrame::kPortMessage) + QLatin1Char('\n') +
                                    QString::fromUtf8(TTcpChanelFrame::kTimeoutMessage));
    // 65535, the top of the port range, is taken, and a timeout of 0 is taken too, unlike a port
    // of 0.
    port->setText(QStringLiteral("65535"));
    Child<QLineEdit>(frame, "TcpTimeout")->setText(QStringLiteral("0"));
    ASSERT_TRUE(frame.Apply());
    EXPECT_EQ(params.TcpPort, 65535);
    EXPECT_EQ(params.TcpTimeout, 0);
    EXPECT_EQ(MessageOf(frame), QString());
}

// The network address of both frames that have one: a keystroke past its range is refused in
// words and dropped; a field emptied is blank when editing ends, and OK cannot take it.
TEST(ChanelSettingsFrames, ANetworkAddressEmptiedIsNotTaken)
{
    TComPortChanelParams comParams;
    comParams.NetAddr = 17;
    TComPortChanelFrame comFrame(&comParams);
    TTcpChanelParams tcpParams;
    tcpParams.NetAddr = 17;
    TTcpChanelFrame tcpFrame(&tcpParams);
    // Both frames are driven through their common TChanelSettingsFrame base, and SCOPED_TRACE
    // names the frame in any failure.
    for (TChanelSettingsFrame* frame : std::initializer_list<TChanelSettingsFrame*>{&comFrame, &tcpFrame}) {
        SCOPED_TRACE(frame->objectName().toStdString());
        auto* address = Child<QSpinBox>(*frame, "NetAddress");
        address->selectAll();
        // The selection is replaced by 3, then 0; the next 0 would make 300, past the range, so
        // the spin box keeps 30.
        QTest::keyClicks(address, QStringLiteral("300"));
        EXPECT_EQ(address->value(), 30);
        ASSERT_TRUE(frame->Apply());
        address->selectAll();
        // Backspace over the whole selection leaves the text empty, and Return ends the editing.
        QTest::keyClick(address, Qt::Key_Backspace);
        QTest::keyClick(address, Qt::Key_Return);
        EXPECT_FALSE(frame->Apply());
        address->selectAll();
        // A single digit typed into the blank field makes it acceptable again, so both structs end
        // with 9.
        QTest::keyClicks(address, QStringLiteral("9"));
        ASSERT_TRUE(frame->Apply());
    }
    EXPECT_EQ(comParams.NetAddr, 9);
    EXPECT_EQ(tcpParams.NetAddr, 9);
}

TEST(GprsChanelFrame, ShowsAndEditsTheSettings)
{
    TGprsChanelParams params;
    params.GprsChanelType = 1;
    params.IPAddress = "relay.example";
    params.TcpUdpPort = 5101;
    params.DeviceID = "DAX0001";
    params.ChanelTimeout = 7000;
    params.IPAddressList = {"relay.example", "10.1.1.1"};
    TGprsChanelFrame frame(&params);
    // GprsChanelType is shown as the current index of the GPRSChanel combo, so 1 selects its
    // second entry.
    EXPECT_EQ(Child<QComboBox>(frame, "GPRSChanel")->currentIndex(), 1);
    EXPECT_EQ(Child<QComboBox>(frame, "IPAddress")->currentText(), QStringLiteral("relay.example"));
    EXPECT_EQ(Child<QComboBox>(frame, "IPAddress")->count(), 2);
    EXPECT_EQ(Child<QLineEdit>(frame, "IPDataPort")->text(), QStringLiteral("5101"));
    EXPECT_EQ(Child<QComboBox>(frame, "DeviceID")->currentText(), QStringLiteral("DAX0001"));
    EXPECT_EQ(Child<QLineEdit>(frame, "GprsTimeout")->text(), QStringLiteral("7000"));

    Child<QComboBox>(frame, "GPRSChanel")->setCurrentIndex(0);
    Child<QComboBox>(frame, "IPAddress")->setEditText(QStringLiteral("10.1.1.1"));
    Child<QLineEdit>(frame, "IPDataPort")->setText(QStringLiteral("5100"));
    // A Cyrillic device id must reach the std::string field equal to the UTF-8 literal, byte for
    // byte.
    Child<QComboBox>(frame, "DeviceID")->setEditText(QStringLiteral("ПРИБОР-7"));
    Child<QLineEdit>(frame, "GprsTimeout")->setText(QStringLiteral("6000"));
    EXPECT_EQ(params.GprsChanelType, 1);
    ASSERT_TRUE(frame.Apply());
    EXPECT_EQ(params.GprsChanelType, 0);
    EXPECT_EQ(params.IPAddress, "10.1.1.1");
    EXPECT_EQ(params.TcpUdpPort, 5100);
    EXPECT_EQ(params.DeviceID, "ПРИБОР-7");
    EXPECT_EQ(params.ChanelTimeout, 6000);

    Child<QLineEdit>(frame, "IPDataPort")->setText(QStringLiteral("порт"));
    EXPECT_FALSE(frame.Apply());
    EXPECT_EQ(params.TcpUdpPort, 5100);
    // The GPRS data port is refused with the TCP frame's port message.
    EXPECT_EQ(MessageOf(frame), QString::fromUtf8(TTcpChanelFrame::kPortMessage));
}

// Runs the event loop until the frame reports a finished refresh, at most a few seconds.
// The bound only stops a hang: a name server may take its time to say a name has no address.
bool WaitForRefresh(bool& refreshed)
{
    // The deadline is taken from the steady clock, so a change of wall-clock time cannot shorten
    // or stretch the wait. Each round runs events for at most 20 ms, which lets the queued worker
    // result reach the frame; the frame then emits the signal that sets the flag.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!refreshed && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return refreshed;
}

// Collects a combo's entries in order, so a whole list can be compared in one expectation.
QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

TEST(GprsChanelFrame, RefreshListsTheRelayDeviceIds)
{
    daxrelay::RelayOptions options;
    // The ids are listed unsorted to show that the frame sorts what the relay returns.
    options.devices = {"DAX0002", "DAX0001", "ZZ9"};
    // The data handler returns no answer for any packet; only the device list matters in this
    // test.
    daxrelay::GprsRelayServer relay(options, [](std::span<const uint8_t>) { return std::nullopt; });
    ASSERT_TRUE(relay.Start());

    TGprsChanelParams params;
    TGprsChanelFrame frame(&params);
    Child<QComboBox>(frame, "IPAddress")->setEditText(QStringLiteral("127.0.0.1"));
    // Start must succeed before Port gives the relay's listening port for the frame's data port.
    Child<QLineEdit>(frame, "IPDataPort")->setText(QString::number(relay.Port()));
    // This id is not in the relay's list, and the refresh must keep it as the edit text.
    Child<QComboBox>(frame, "DeviceID")->setEditText(QStringLiteral("typed"));
    bool refreshed = false;
    // The lambda captures refreshed by reference and runs in this thread when the frame emits.
    QObject::connect(&frame, &TGprsChanelFrame::DeviceListRefreshed, [&] { refreshed = true; });

    Child<QPushButton>(frame, "RefreshID")->click();
    // The query runs beside the event loop: the window is not frozen while it waits. Its thread
    // may end before its answer reaches the window; until then the frame is still refreshing.
    EXPECT_TRUE(frame.Refreshing());
    // Waiting for the pool delivers nothing to the frame, because the result still needs the event
    // loop, which WaitForRefresh runs next.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(frame.Refreshing());
    EXPECT_FALSE(refreshed);
    ASSERT_TRUE(WaitForRefresh(refreshed));
    auto* ids = Child<QComboBox>(frame, "DeviceID");
    // The three relay ids come back sorted, and "typed" is not added as an entry.
    EXPECT_EQ(Items(ids), (QStringList{QStringLiteral("DAX0001"), QStringLiteral("DAX0002"), QStringLiteral("ZZ9")}));
    EXPECT_EQ(ids->currentText(), QStringLiteral("typed"));
    ASSERT_TRUE(frame.Apply());
    EXPECT_EQ(params.DeviceID, "typed");

    auto* message = Child<QLabel>(frame, "MessageLabel");
    EXPECT_TRUE(message->isHidden());

    // A server that cannot be reached empties the list and is said as the channel says it on
    // "Открыть": the address, the port and the system's reason.
    const std::string port = std::to_string(relay.Port());
    relay.Stop();
    refreshed = false;
    Child<QPushButton>(frame, "RefreshID")->click();
    ASSERT_TRUE(WaitForRefresh(refreshed));
    EXPECT_EQ(ids->count(), 0);
    EXPECT_FALSE(message->isHidden());
    // Only the start of the message is compared, because the reason text after the errno number
    // and the opening quote comes from the system.
    EXPECT_TRUE(message->text().startsWith(QString::fromStdString("Не удалось подключиться к 127.0.0.1:" + port +
                                                                  ": Ошибка - " + std::to_string(ECONNREFUSED) + " \"")))
        << message->text().toStdString();

    // A host with no address, by name and without a number.
    Child<QComboBox>(frame, "IPAddress")->setEditText(QStringLiteral("nosuch.invalid"));
    refreshed = false;
    Child<QPushButton>(frame, "RefreshID")->click();
    ASSERT_TRUE(WaitForRefresh(refreshed));
    // A name that does not resolve gives no errno number, only the quoted reason, so the whole
    // text is compared.
    EXPECT_EQ(message->text().toStdString(),
              "Не удалось подключиться к nosuch.invalid:" + port + ": Ошибка - \"Узел с таким именем не найден\"");

    // "Real IP" asks no one: what the last refresh could not do is no longer said.
    Child<QComboBox>(frame, "GPRSChanel")->setCurrentIndex(1);
    refreshed = false;
    Child<QPushButton>(frame, "RefreshID")->click();
    ASSERT_TRUE(WaitForRefresh(refreshed));
    EXPECT_TRUE(message->isHidden()) << message->text().toStdString();
}

TEST(GprsChanelFrame, RealIpEmptiesTheListWithoutAskingAnyone)
{
    TGprsChanelParams params;
    params.GprsChanelType = 1;
    TGprsChanelFrame frame(&params);
    auto* ids = Child<QComboBox>(frame, "DeviceID");
    // This entry is added by hand and must be cleared by the refresh.
    ids->addItem(QStringLiteral("OLD"));
    bool refreshed = false;
    QObject::connect(&frame, &TGprsChanelFrame::DeviceListRefreshed, [&] { refreshed = true; });
    Child<QPushButton>(frame, "RefreshID")->click();
    // The signal has fired before click returns, with no event loop run, so a refresh that asks no
    // one finishes at once.
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(ids->count(), 0);
}

} // namespace
