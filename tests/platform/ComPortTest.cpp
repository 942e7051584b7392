#include "platform/ComPort.h"
#include "platform/Exceptions.h"

#include "Failures.h"
#include "PtyPair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono;
using Bytes = std::vector<uint8_t>;
using testsupport::MessageOf;
using testsupport::PtyPair;

class ComPortOnPty : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty_.Ok());
        port_.Open(pty_.SlavePath(), 19200, 1000);
        port_.SetTimeouts({30, 150, 150});
    }
    void TearDown() override
    {
        if (player_.joinable())
            player_.join();
    }

    PtyPair pty_;
    comprt::ComPort port_;
    std::thread player_;
};

TEST_F(ComPortOnPty, WritesTheExactBytes)
{
    const Bytes request = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD};
    port_.Write(request);
    EXPECT_EQ(pty_.Read(request.size(), milliseconds(200)), request);
}

struct ReadCase {
    const char* name;
    Bytes first;             // there before the read starts
    Bytes during;            // sent 10 ms into the read, well within its interval
    Bytes after;             // sent once the read has ended
    int32_t interval;        // ms of quiet that end an answer
    size_t wanted;
    uint32_t expected;
    Bytes next;              // what the next read gets: nothing received is lost
};

TEST_F(ComPortOnPty, ReadTable)
{
    // The first chunk is there before the read starts and a chunk meant to arrive within the
    // interval has a whole second of it, so a loaded machine that wakes the writer late cannot
    // end an answer early; a chunk meant to come too late is sent only after the read returned.
    const ReadCase cases[] = {
        {"answer at once", {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, 30, 8, 8, {}},
        {"two chunks within the gap", {1, 2, 3}, {4, 5, 6, 7, 8}, {}, 1000, 8, 8, {}},
        {"short answer after a gap", {1, 2, 3}, {}, {4, 5, 6, 7, 8}, 30, 8, 3, {4, 5, 6, 7, 8}},
        {"more than wanted stays unread", {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, 30, 4, 4, {5, 6, 7, 8}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        port_.PurgeReceive();
        port_.SetTimeouts({c.interval, 2000, 150});
        pty_.Write(c.first);
        if (!c.during.empty()) {
            player_ = std::thread([this, during = c.during] {
                std::this_thread::sleep_for(milliseconds(10));
                pty_.Write(during);
            });
        }
        Bytes buffer(c.wanted);
        uint32_t got = 0;
        EXPECT_NO_THROW(got = port_.Read(buffer));
        if (player_.joinable())
            player_.join();
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(buffer[0], 1);
        if (!c.after.empty())
            pty_.Write(c.after);
        if (!c.next.empty()) {
            Bytes rest(8);
            EXPECT_NO_THROW(got = port_.Read(rest));
            rest.resize(got);
            EXPECT_EQ(rest, c.next);
        }
    }
}

TEST_F(ComPortOnPty, NoAnswerAfterTheFirstByteTimeout)
{
    port_.SetTimeouts({20, 100, 100});
    Bytes buffer(8);
    const auto start = steady_clock::now();
    EXPECT_EQ(MessageOf([&] { port_.Read(buffer); }), "Прибор не отвечает");
    // Not cut short; an upper bound only catches a read that waits on for something else (a
    // loaded machine may wake the reader late).
    const auto took = steady_clock::now() - start;
    EXPECT_GE(took, milliseconds(95));
    EXPECT_LT(took, milliseconds(5000));
}

TEST_F(ComPortOnPty, SlowAnswerIsNotCutByATotalTimeout)
{
    // 20 bytes, each at least 10 ms after the last: at least 190 ms in all, far longer than
    // the first-byte time-out of 30 ms, yet every pause is within the interval, so the whole
    // answer is read. The first byte is there before the read starts and the interval is
    // seconds, so a loaded machine that wakes the writer late cannot end the answer early;
    // the sleeps alone fix how long the answer lasts at least.
    port_.SetTimeouts({2000, 30, 30});
    const auto start = steady_clock::now();
    pty_.Write(Bytes{0});
    player_ = std::thread([&] {
        for (uint8_t i = 1; i < 20; ++i) {
            std::this_thread::sleep_for(milliseconds(10));
            pty_.Write(Bytes{i});
        }
    });
    Bytes buffer(20);
    EXPECT_EQ(port_.Read(buffer), 20u);
    EXPECT_GE(steady_clock::now() - start, milliseconds(190)) << "the answer outlasted the first-byte time-out";
    EXPECT_EQ(buffer[19], 19);
}

TEST_F(ComPortOnPty, PurgeDropsStaleInput)
{
    pty_.Write(Bytes{9, 9, 9});
    ASSERT_TRUE(pty_.WaitForPortInput(3, milliseconds(5000)));
    port_.PurgeReceive();
    pty_.Write(Bytes{1});
    Bytes buffer(1);
    EXPECT_EQ(port_.Read(buffer), 1u);
    EXPECT_EQ(buffer[0], 1);
}

TEST_F(ComPortOnPty, SecondOpenOfTheSamePortIsRefused)
{
    comprt::ComPort second;
    EXPECT_EQ(MessageOf([&] { second.Open(pty_.SlavePath(), 19200, 1000); }), "COM-порт не открыт");
    EXPECT_FALSE(second.IsOpen());
    port_.Close();
    EXPECT_NO_THROW(second.Open(pty_.SlavePath(), 19200, 1000));
}

TEST_F(ComPortOnPty, ModemLinesOnAPseudoTerminalAreNoFailure)
{
    EXPECT_NO_THROW(port_.SetDtr(true));
    EXPECT_NO_THROW(port_.SetRts(false));
}

TEST(ComPort, OpenFailures)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    struct Case {
        std::string name;
        int32_t baud;
        std::string message;
    };
    const Case cases[] = {
        {"", 19200, "COM-порт не открыт"},
        {"/dev/no-such-port", 19200, "COM-порт не открыт"},
        {std::string(300, 'x'), 19200, "COM-порт не открыт"},
        {pty.SlavePath(), 0,
         "Недопустимая скорость порта: 0 (допустимы 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200)"},
        {pty.SlavePath(), 230400,
         "Недопустимая скорость порта: 230400 (допустимы 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        comprt::ComPort port;
        EXPECT_EQ(MessageOf([&] { port.Open(c.name, c.baud, 1000); }), c.message);
        EXPECT_FALSE(port.IsOpen());
    }
    for (const int32_t baud : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
        comprt::ComPort port;
        EXPECT_NO_THROW(port.Open(pty.SlavePath(), baud, 1000)) << baud;
    }
}

TEST(ComPort, OpenOfAnOpenPortReopens)
{
    PtyPair first;
    PtyPair second;
    comprt::ComPort port;
    port.Open(first.SlavePath(), 19200, 1000);
    port.Open(second.SlavePath(), 9600, 1000);
    EXPECT_TRUE(port.IsOpen());
    comprt::ComPort other;
    EXPECT_NO_THROW(other.Open(first.SlavePath(), 19200, 1000));   // the first one was let go
}

TEST(ComPort, ClosedPortRefusesEveryOperation)
{
    comprt::ComPort port;
    Bytes buffer(4);
    const std::function<void()> operations[] = {
        [&] { port.GetTimeouts(); },   [&] { port.SetTimeouts({}); }, [&] { port.PurgeReceive(); },
        [&] { port.SetDtr(true); },    [&] { port.SetRts(true); },    [&] { port.Write(buffer); },
        [&] { port.Read(buffer); },
    };
    for (const auto& operation : operations)
        EXPECT_EQ(MessageOf(operation), "COM-порт не открыт");
    port.Close();
}

TEST(ComPort, DevicePathOfAName)
{
    EXPECT_EQ(comprt::ComPort::DevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(comprt::ComPort::DevicePath("/dev/pts/3"), "/dev/pts/3");
    EXPECT_EQ(comprt::ComPort::DevicePath(""), "");
}

TEST(ComPort, PortListKeepsSerialDevicesInNaturalOrder)
{
    const std::filesystem::path dir = std::filesystem::path(std::getenv("DAXCONFIG_HOME")) / "dev";
    std::filesystem::create_directories(dir);
    for (const char* name : {"ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "tty1", "ttyS", "ttySX", "null", "ttyUSB1a"})
        std::ofstream(dir / name) << "";
    const std::vector<std::string> expected = {(dir / "ttyS2").string(), (dir / "ttyS10").string(),
                                               (dir / "ttyUSB0").string(), (dir / "ttyACM1").string()};
    EXPECT_EQ(comprt::ComPort::ComList(dir), expected);

    const std::filesystem::path empty = dir / "empty";
    std::filesystem::create_directories(empty);
    const auto fallback = comprt::ComPort::ComList(empty);
    ASSERT_EQ(fallback.size(), 20u);
    EXPECT_EQ(fallback.front(), "/dev/ttyS0");
    EXPECT_EQ(fallback.back(), "/dev/ttyS19");
}

} // namespace
