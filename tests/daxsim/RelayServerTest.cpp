// The simulated instrument behind the fake GPRS relay server: the command line that sets it
// up, and the forwarding of frames with the instrument's faults.
#include "Options.h"
#include "RelayServer.h"
#include "Simulator.h"

#include "Servers.h"

#include "comm/GprsProtocol.h"
#include "comm/Modbus.h"
#include "platform/Exceptions.h"
#include "platform/SocketCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace daxsim;
using namespace std::chrono;

// Eight bytes: address, function, start register, count and CRC. The builder fills the buffer
// exactly, so the length is not needed.
Bytes ReadRequest(uint8_t address, uint16_t reg, int32_t count)
{
    Bytes buffer(8);
    size_t length = 0;
    ModbusBuildReadRegisters(buffer, length, address, reg, count);
    return buffer;
}

TEST(SimOptions, RelayCommandLines)
{
    std::string error;
    // --device may be repeated and keeps its order. The second ID has 16 Cyrillic characters, more
    // than 16 bytes in UTF-8, so the limit counts characters once converted to Windows-1251.
    auto options = ParseSimOptions({"--relay", "127.0.0.1:5100", "--device", "DAX0001", "--device", "ПРИБОР-16-СИМВОЛ",
                                    "--relay-silent-at", "association", "--relay-reverse", "--relay-fragment",
                                    "--relay-status", "--relay-close-after", "3", "--relay-list-short", "2",
                                    "--relay-version-byte", "5", "--relay-damaged-copy", "--silent", "1", "--model",
                                    "DAX-02"},
                                   error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->Relay);
    EXPECT_FALSE(options->Tcp);
    EXPECT_FALSE(options->Pty);
    EXPECT_EQ(options->Host, "127.0.0.1");
    EXPECT_EQ(options->Port, 5100);
    // Relay-only settings land in RelaySettings, kept apart from the instrument's own Faults and
    // DeviceModel.
    const daxrelay::RelayOptions& relay = options->RelaySettings;
    EXPECT_EQ(relay.devices, (std::vector<std::string>{"DAX0001", "ПРИБОР-16-СИМВОЛ"}));
    EXPECT_EQ(relay.silentAt, daxrelay::HandshakeStep::Association);
    EXPECT_TRUE(relay.reverseOrder);
    EXPECT_TRUE(relay.fragment);
    EXPECT_TRUE(relay.statusInsteadOfData);
    EXPECT_EQ(relay.closeAfterPackets, 3);
    EXPECT_EQ(relay.listShortBy, 2u);
    EXPECT_EQ(relay.versionFirstByte, 5);
    EXPECT_TRUE(relay.damagedCopyFirst);
    // The instrument's own faults still apply behind the relay.
    EXPECT_EQ(options->Faults.SilentRequests, 1);
    EXPECT_EQ(options->DeviceModel, Model::Dax02);

    // The plain form, and each handshake step by name.
    const std::pair<const char*, daxrelay::HandshakeStep> steps[] = {
        {"version", daxrelay::HandshakeStep::Version},
        {"client", daxrelay::HandshakeStep::ClientInfo},
        {"association", daxrelay::HandshakeStep::Association},
        {"activation", daxrelay::HandshakeStep::Activation},
    };
    for (const auto& [name, step] : steps) {
        // Each step name parses on its own, and the other relay settings keep their defaults: no
        // reversed order and a close-after count of 0.
        options = ParseSimOptions({"--relay", "0.0.0.0:0", "--device", "A", "--relay-silent-at", name}, error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->RelaySettings.silentAt, step) << name;
        EXPECT_FALSE(options->RelaySettings.reverseOrder);
        EXPECT_EQ(options->RelaySettings.closeAfterPackets, 0);
    }

    // A data file's instrument may stand behind the relay too.
    options = ParseSimOptions({"--relay", "127.0.0.1:0", "--device", "A", "--data", "in.daxdat", "--save-data", "out.daxdat"},
                              error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->DataFile, "in.daxdat");
    EXPECT_EQ(options->SaveDataFile, "out.daxdat");

    struct Bad {
        std::vector<std::string> args;
        std::string error;
    };
    // Relay options are refused without --relay, and --relay is refused without a --device. An ID
    // is refused if it is empty, longer than 16 characters, or holds a character outside
    // Windows-1251 such as the arrow. --relay-close-after starts at 1, and --relay-version-byte
    // stops at 255.
    const Bad bad[] = {
        {{"--relay", "127.0.0.1:5100"}, "--relay needs at least one --device ID"},
        {{"--relay", "5100", "--device", "A"}, "--relay: expected HOST:PORT, got \"5100\""},
        {{"--relay", "h:1", "--tcp", "h:2", "--device", "A"},
         "give exactly one of --tcp HOST:PORT, --pty and --relay HOST:PORT"},
        {{"--pty", "--device", "A"}, "--device needs --relay HOST:PORT"},
        {{"--tcp", "h:1", "--relay-reverse", "--device", "A"}, "--relay-reverse needs --relay HOST:PORT"},
        {{"--relay", "h:1", "--device", ""}, "--device needs a value"},
        {{"--relay", "h:1", "--device", "0123456789ABCDEFG"},
         "--device: expected 1 to 16 characters of Windows-1251, got \"0123456789ABCDEFG\""},
        {{"--relay", "h:1", "--device", "DAX→1"}, "--device: expected 1 to 16 characters of Windows-1251, got \"DAX→1\""},
        {{"--relay", "h:1", "--device", "A", "--relay-silent-at", "data"},
         "--relay-silent-at: expected version, client, association or activation, got \"data\""},
        {{"--relay", "h:1", "--device", "A", "--relay-close-after", "0"},
         "--relay-close-after: expected a number from 1 to 1000000000, got \"0\""},
        {{"--relay", "h:1", "--device", "A", "--relay-version-byte", "256"},
         "--relay-version-byte: expected a number from 0 to 255, got \"256\""},
        {{"--relay", "h:1", "--device", "A", "--relay-list-short"}, "--relay-list-short needs a value"},
        {{"--relay", "h:1", "--device", "A", "--relay-frobnicate"}, "unknown option \"--relay-frobnicate\""},
    };
    for (const Bad& b : bad) {
        std::string message;
        EXPECT_FALSE(ParseSimOptions(b.args, message)) << b.error;
        EXPECT_EQ(message, b.error);
    }
}

TEST(RelayServer, ForwardsFramesWithTheInstrumentsFaults)
{
    // The request uses address 0, which the instrument at address 1 answers as its own.
    const Bytes request = ReadRequest(0, 30001, 1);
    Bytes good = {0x00, 0x04, 0x02, 0x30, 0x00};   // address 0, register 30001 = 0x3000
    AppendCrc(good);
    FaultOptions silent;
    silent.SilentRequests = 1;
    FaultOptions exception;
    exception.ExceptionCode = 4;
    FaultOptions delayed;
    delayed.DelayMs = 40;
    FaultOptions split;
    split.SplitAt = 2;
    split.SplitGapMs = 40;
    FaultOptions slowLine;
    slowLine.Baud = 1200;   // 8 request and 7 answer bytes of 8.3 ms each
    struct Case {
        const char* name;
        FaultOptions faults;
        std::optional<Bytes> answer;
        // A lower bound on how long Forward takes, since the delay, the split gap and the line
        // time are all spent before it returns the whole answer.
        milliseconds heldAtLeast;
    } const cases[] = {
        {"none", {}, good, milliseconds(0)},
        {"silent", silent, std::nullopt, milliseconds(0)},
        {"exception", exception, ExceptionAnswer(0, 0x04, 4), milliseconds(0)},
        {"delay holds the whole answer", delayed, good, milliseconds(40)},
        {"split gap holds the whole answer", split, good, milliseconds(40)},
        {"line speed holds the whole answer", slowLine, good, milliseconds(124)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Simulator simulator(FixtureState(Model::Dax01), 1, c.faults);
        // Forward is used here without Start.
        RelayServer server(simulator, {}, "127.0.0.1", 0);
        const auto start = steady_clock::now();
        // A silenced request yields nullopt rather than an empty frame.
        EXPECT_EQ(server.Forward(request), c.answer);
        // At 1200 baud, each 10-bit byte takes about 8.33 ms, so 15 bytes come to about 125 ms;
        // 124 ms is the floor.
        EXPECT_GE(steady_clock::now() - start, c.heldAtLeast);
        EXPECT_EQ(simulator.RequestCount(), 1u);
        // Every case reaches the instrument once, but only answers that go out count as replies
        // sent.
        EXPECT_EQ(simulator.RepliesSent(), c.answer ? 1u : 0u);
    }
}

TEST(RelayServer, StopCutsALongHoldShort)
{
    FaultOptions faults;
    // A 60-second delay that only Stop can cut short.
    faults.DelayMs = 60000;
    Simulator simulator(FixtureState(Model::Dax01), 1, faults);
    RelayServer server(simulator, {}, "127.0.0.1", 0);
    server.Start();
    // Starts as an empty frame, not nullopt, so the check below proves that Forward itself
    // returned nullopt.
    std::optional<Bytes> answer = Bytes{};
    std::thread connection([&] { answer = server.Forward(ReadRequest(0, 30001, 1)); });
    // Wait until the frame has reached the instrument, then stop.
    const auto deadline = steady_clock::now() + seconds(5);
    // Stopping before the frame arrives would not test the hold; five seconds bound the wait.
    while (simulator.RequestCount() == 0 && steady_clock::now() < deadline)
        std::this_thread::yield();
    const auto start = steady_clock::now();
    server.Stop();
    connection.join();
    // Stop must end the hold far short of the delay: within two seconds, with no answer and no
    // reply counted.
    EXPECT_LT(steady_clock::now() - start, seconds(2));
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(simulator.RepliesSent(), 0u);
}

TEST(RelayServer, ConnectionsMayForwardAtOnce)
{
    Simulator simulator(FixtureState(Model::Dax01), 1);
    RelayServer server(simulator, {}, "127.0.0.1", 0);
    // Six threads with 40 write-and-read pairs each, 480 forwards in all.
    constexpr int kThreads = 6;
    constexpr int kRequests = 40;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRequests; ++i) {
                // Every thread writes its own register and reads it back.
                const uint16_t reg = static_cast<uint16_t>(40001 + t);
                // The value differs per thread and per step, so a read that got another thread's
                // answer or an older one is caught.
                const uint16_t value = static_cast<uint16_t>(t * 1000 + i);
                Bytes write(13);
                size_t length = 0;
                const uint8_t data[] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
                ModbusBuildWriteRegisters(write, length, 0, data, reg, 1);
                // The 13-byte buffer is cut to the built length before it is forwarded.
                write.resize(length);
                if (!server.Forward(write))
                    ++wrong;
                const auto answer = server.Forward(ReadRequest(0, reg, 1));
                // A good answer is 7 bytes: address, function, byte count, the register's high
                // byte then low byte, and the CRC.
                if (!answer || answer->size() != 7 || (*answer)[3] != data[0] || (*answer)[4] != data[1])
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Each request is counted and answered once: 2 × 6 × 40 = 480.
    EXPECT_EQ(simulator.RequestCount(), uint64_t{2 * kThreads * kRequests});
    EXPECT_EQ(simulator.RepliesSent(), uint64_t{2 * kThreads * kRequests});
}

// Threads of this process.
size_t ProcessThreads()
{
    size_t count = 0;
    // Linux lists one entry per thread of the process under /proc/self/task.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// One short connection: connects, asks for the version, reads the answer, hangs up.
bool ShortVisit(int32_t port, std::span<const uint8_t> message, size_t answerSize)
{
    TSyncSocket client(2000, 200);
    // Any failed step counts as a visit not answered: open, connect or send.
    if (!client.Open(0, "") || !client.ConnectByName("127.0.0.1", port) || client.Send(message, 0) < 0)
        return false;
    Bytes answer(answerSize);
    // Only an answer of exactly answerSize bytes counts.
    return client.Receive(answer, 0) == static_cast<int32_t>(answerSize);
}

TEST(GprsRelayServer, ManyShortConnectionsKeepTheThreadCountFlat)
{
    // Default options and no forwarder; the version query 0x00 gets a 12-byte answer.
    daxrelay::GprsRelayServer server({}, nullptr);
    ASSERT_TRUE(server.Start());
    // Counted after Start, so the server's own threads are in the baseline.
    const size_t before = ProcessThreads();
    constexpr int kVisits = 300;
    int answered = 0;
    const uint8_t versionQuery[] = {0x00};
    for (int i = 0; i < kVisits; ++i)
        answered += ShortVisit(server.Port(), versionQuery, 12);
    EXPECT_EQ(answered, kVisits);
    // Each visit is a separate connection, 300 in all, yet only a few connection threads may
    // remain.
    EXPECT_EQ(server.ConnectionCount(), kVisits);
    // Ended connections are joined as new ones come: a few may still be ending, no more.
    EXPECT_LE(server.ConnectionThreadCount(), 4u);
    EXPECT_LE(ProcessThreads(), before + 4);
    server.Stop();
    // Stop joins whatever connection threads are left.
    EXPECT_EQ(server.ConnectionThreadCount(), 0u);
}

TEST(SimulatorServers, ManyShortTcpConnectionsKeepTheThreadCountFlat)
{
    Simulator simulator(FixtureState(Model::Dax01), 1);
    TcpServer server(simulator, "127.0.0.1", 0);
    server.Start();
    const size_t before = ProcessThreads();
    constexpr int kVisits = 300;
    Bytes identify(4);
    size_t length = 0;
    // Address, function and CRC make four bytes; the answer is 15 bytes, with ten bytes of data.
    ModbusBuildReportSlaveId(identify, length, 1);
    int answered = 0;
    for (int i = 0; i < kVisits; ++i)
        answered += ShortVisit(server.Port(), identify, 15);
    EXPECT_EQ(answered, kVisits);
    // 300 connections must leave no more than four threads over the baseline.
    EXPECT_LE(ProcessThreads(), before + 4);
}

// A client that sends requests and never reads the answers: the relay's sends fill the
// connection until they cannot go on. Stopping the relay must not wait for that client.
TEST(GprsRelayServer, AClientThatNeverReadsDoesNotHoldUpTheStop)
{
    daxrelay::RelayOptions options;
    options.devices = {"DAX0001"};
    daxrelay::GprsRelayServer server(options, [](std::span<const uint8_t>) {
        // Every forwarded request is answered with 1000 bytes, so answers pile up far faster than
        // the client ever takes them.
        return std::optional<Bytes>(Bytes(1000, 0x5A));
    });
    ASSERT_TRUE(server.Start());
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    const int small = 4096;
    ::setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Straight to the data phase: association and activation (their echoes are never read).
    Bytes start = {0x03, 'D', 'A', 'X', '0', '0', '0', '1'};
    // After the message byte, the device ID is padded with zeros to 16 bytes; the activation bytes
    // follow.
    start.resize(17, 0);
    start.insert(start.end(), {0x02, 0x01, 0xC1, 0x10});
    ASSERT_EQ(::send(client, start.data(), start.size(), MSG_NOSIGNAL), static_cast<ssize_t>(start.size()));
    const Bytes packet = gprs::BuildDataPacket(0, ReadRequest(0, 30001, 1));
    // Send until the relay has stopped taking requests: it is stuck sending answers.
    int sent = 0;
    for (;;) {
        // Non-blocking sends go on for as long as the socket takes them.
        if (::send(client, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0) {
            ++sent;
            continue;
        }
        pollfd entry{client, POLLOUT, 0};
        // 500 ms with no room to send means the relay has stopped reading, because its own sends
        // are stuck.
        if (::poll(&entry, 1, 500) == 0)
            break;
    }
    EXPECT_GT(sent, 0);
    // Some data packets must have reached the relay before the stop.
    EXPECT_GT(server.DataPacketCount(), 0);
    server.Stop();   // returns: the stuck send gives up when the relay stops
    // After Stop, no connection thread is left, including the stuck one.
    EXPECT_EQ(server.ConnectionThreadCount(), 0u);
    ::close(client);
}

TEST(RelayServer, StartFailures)
{
    Simulator simulator(FixtureState(Model::Dax01), 1);
    RelayServer named(simulator, {}, "localhost", 5100);
    try {
        // A host name is refused: the relay takes only an IPv4 address, and the message says so.
        named.Start();
        FAIL() << "started";
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), "relay: expected an IPv4 address and a port, got \"localhost:5100\"");
    }
    RelayServer first(simulator, {}, "127.0.0.1", 0);
    // Port 0 lets the system choose, and Port reports the port chosen, which the second server
    // then cannot take.
    first.Start();
    RelayServer second(simulator, {}, "127.0.0.1", first.Port());
    try {
        second.Start();
        FAIL() << "started twice on one port";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "relay: cannot listen on 127.0.0.1:" + std::to_string(first.Port()));
    }
}

} // namespace
