/*
 * Exercises the GPRS relay channel against a local GprsRelayServer whose scripted instrument
 * answers Modbus register reads. The tests cover the command thread's handshake result codes and
 * log texts, the server's device list, and the channel helper's settings, open/read/close cycle
 * and data-phase faults. They also cover how the queue routes answers nobody asked for. Each test
 * or table case starts its own server on a loopback port with FastGprsTimings, so time-outs stay
 * short. The channel's log callback and notifier feed log_ and notices_, which the tests drain
 * with Take() or reset between steps so that each expectation sees only the lines of its own step.
 */
#include "comm/Crc16.h"
#include "comm/GprsChanel.h"
#include "platform/Exceptions.h"
#include "platform/RegistryStore.h"
#include "platform/SocketCore.h"

#include "GprsRelayServer.h"

#include <gtest/gtest.h>

#include "GprsTestSupport.h"
#include "LogRecorder.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono;
using Bytes = std::vector<uint8_t>;
using daxrelay::GprsRelayServer;
using daxrelay::HandshakeStep;
using daxrelay::RelayOptions;

using testsupport::FastGprsTimings;
using testsupport::LogRecorder;
using testsupport::WithCrc;

// Builds an 8-byte read-input-registers frame for instrument address 0: function 0x04, big-endian
// start and count, then the CRC that WithCrc appends. For start 0 and count 10 it gives 00 04 00
// 00 00 0A 71 DC, the bytes the channel's send log is checked for.
Bytes ReadInputRequest(uint16_t address, uint16_t count)
{
    return WithCrc({0x00, 0x04, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                    static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
}

// A scripted instrument at address 0: a register read answers register i with the value
// 0x0100 * (address + i) + i; a request for register 999 is never answered.
std::optional<Bytes> ScriptedInstrument(std::span<const uint8_t> frame)
{
    // Only 8-byte frames with function 0x03 or 0x04 are answered; anything else gets no answer.
    if (frame.size() != 8 || (frame[1] != 0x03 && frame[1] != 0x04))
        return std::nullopt;
    const uint16_t address = static_cast<uint16_t>((frame[2] << 8) | frame[3]);
    const uint16_t count = static_cast<uint16_t>((frame[4] << 8) | frame[5]);
    // Register 999 is the lost-packet case of the data-phase tests; counts over 125 are left
    // unanswered too.
    if (address == 999 || count > 125)
        return std::nullopt;
    // The answer echoes address and function and then a byte count of 2 * count, so its full
    // length is 3 + 2 * count + 2 CRC bytes: 25 for ten registers, 7 for one, the same size Read
    // allocates.
    Bytes answer = {frame[0], frame[1], static_cast<uint8_t>(2 * count)};
    for (uint16_t i = 0; i < count; ++i) {
        // The high byte is the low byte of address + i and the low byte is i, so a read from 0
        // yields 00 00, 01 01 and so on, which the receive log line is checked for.
        answer.push_back(static_cast<uint8_t>(address + i));
        answer.push_back(static_cast<uint8_t>(i));
    }
    return WithCrc(answer);
}

// Log texts of a successful open, in the order HandshakeResultCodes names them: tryVersion,
// version, tryClient, tryAssociate, then the activation text.
const std::vector<std::string> kHandshakeTexts = {"Запрос версии сервера", "GPRS сервер Версия: 1.0.3.7",
                                                  "Установка информации о клиенте", "Ассоциация клиента с UDP каналом",
                                                  "Активация начала обмена прибора"};

// ---------------------------------------------------------------------------------------
// The relay thread and its commands

struct OpenCase {
    const char* name;
    RelayOptions options;
    std::string deviceId;
    // Code returned by queue.Execute: in these cases 0 means opened, 1 means a handshake step
    // stayed silent through its tries, and 3 means the server lacks the device.
    int32_t result;
    // Every log text the command passes back, compared as a whole list and in order.
    std::vector<std::string> texts;
};

// Gives the relay the two device IDs the tests open with and keeps any other option already set.
RelayOptions Known(RelayOptions options = {})
{
    options.devices = {"DAX0001", "DAX0002"};
    return options;
}

// A relay that knows both devices but stops answering at the given handshake step.
RelayOptions Silent(HandshakeStep step)
{
    RelayOptions options = Known();
    options.silentAt = step;
    return options;
}

TEST(GprsThread, HandshakeResultCodes)
{
    RelayOptions oddVersion = Known();
    oddVersion.versionFirstByte = 0x05;
    oddVersion.version = {1, 2, 3, 4};
    const std::string tryVersion = "Запрос версии сервера";
    const std::string tryClient = "Установка информации о клиенте";
    const std::string tryAssociate = "Ассоциация клиента с UDP каналом";
    const std::string version = "GPRS сервер Версия: 1.0.3.7";
    // A silent step repeats its try text three times before its failure text, and the open returns
    // 1. A missing activation echo only adds a text, and the open returns 0.
    const OpenCase cases[] = {
        {"known device", Known(), "DAX0001", 0, kHandshakeTexts},
        {"version answer with byte 0 other than 00", oddVersion, "DAX0001", 0,
         {tryVersion, "GPRS сервер Версия: 1.2.3.4", tryClient, tryAssociate, "Активация начала обмена прибора"}},
        {"unknown device: refused after one try", Known(), "NOPE", 3,
         {tryVersion, version, tryClient, tryAssociate, "Прибор с требуемым идентификатором отсутствует"}},
        {"silent at version", Silent(HandshakeStep::Version), "DAX0001", 1,
         {tryVersion, tryVersion, tryVersion, "Не удалось запросить версию сервера"}},
        {"silent at client identification", Silent(HandshakeStep::ClientInfo), "DAX0001", 1,
         {tryVersion, version, tryClient, tryClient, tryClient, "Не удалось установить версию клиента"}},
        {"silent at association", Silent(HandshakeStep::Association), "DAX0001", 1,
         {tryVersion, version, tryClient, tryAssociate, tryAssociate, tryAssociate,
          "Не удалось выполнить ассоциацию клиента с UDP каналом"}},
        {"activation never echoed: opened all the same", Silent(HandshakeStep::Activation), "DAX0001", 0,
         {tryVersion, version, tryClient, tryAssociate, "Активация начала обмена прибора",
          "Сервер не подтвердил активацию начала обмена прибора"}},
    };
    for (const OpenCase& c : cases) {
        // Each case gets a fresh server, queue and thread, so handshake counts and queue state do
        // not carry over between cases.
        GprsRelayServer server(c.options, ScriptedInstrument);
        ASSERT_TRUE(server.Start());
        GprsCommandQueue queue;
        GprsThread thread(queue, FastGprsTimings());
        TGprsCommandInteract open(TGprsCommandInteract::kOpen);
        open.SetSettings({"127.0.0.1", server.Port(), c.deviceId, 200});
        std::vector<std::string> texts;
        const auto start = steady_clock::now();
        // Execute queues the command, waits up to 5 s and hands each log text to the lambda, then
        // returns the command's code.
        EXPECT_EQ(queue.Execute(open, seconds(5), [&](const std::string& t) { texts.push_back(t); }), c.result) << c.name;
        // Every handshake failure ends within the relay thread's own bound for an open.
        EXPECT_LT(steady_clock::now() - start, milliseconds(FastGprsTimings().LongestOpenMs())) << c.name;
        EXPECT_EQ(texts, c.texts) << c.name;
        // Whatever the code, the command ends in the finished state.
        EXPECT_EQ(open.GetState(), TGprsCommandInteract::kStateFinished);
    }
}

TEST(GprsThread, OpenWithoutSettingsOrServer)
{
    GprsCommandQueue queue;
    GprsThread thread(queue, FastGprsTimings());
    std::vector<std::string> texts;
    const auto log = [&](const std::string& t) { texts.push_back(t); };

    // An open with no settings fails at once with code 4 and a single text.
    TGprsCommandInteract bare(TGprsCommandInteract::kOpen);
    EXPECT_EQ(queue.Execute(bare, seconds(2), log), 4);
    EXPECT_EQ(texts, (std::vector<std::string>{"Нет параметров канала"}));

    // A port nobody listens on: the connect is refused at once.
    TAsyncSocket probe;
    // Binding port 0 lets the system pick a free port. Closing the probe leaves nothing listening
    // there, so the connect is refused and reported as code 1 with the socket's error text.
    ASSERT_TRUE(probe.Open(0, "127.0.0.1"));
    const int32_t freePort = probe.LocalPort();
    probe.Close();
    texts.clear();
    TGprsCommandInteract refused(TGprsCommandInteract::kOpen);
    refused.SetSettings({"127.0.0.1", freePort, "DAX0001", 200});
    EXPECT_EQ(queue.Execute(refused, seconds(2), log), 1);
    EXPECT_EQ(texts, (std::vector<std::string>{"Не удалось подключиться к 127.0.0.1:" + std::to_string(freePort) + ": " +
                                               SocketErrorText(ECONNREFUSED)}));

    texts.clear();
    // A send before any successful open returns 3 with one text.
    TGprsCommandInteract send(TGprsCommandInteract::kSend);
    const Bytes request = ReadInputRequest(0, 1);
    Bytes answer(16);
    send.SetBuffers(request, answer);
    EXPECT_EQ(queue.Execute(send, seconds(2), log), 3);
    EXPECT_EQ(texts, (std::vector<std::string>{"Канал не открыт"}));

    // Closing a channel that never opened returns 0.
    TGprsCommandInteract close(TGprsCommandInteract::kClose);
    EXPECT_EQ(queue.Execute(close, seconds(2), log), 0);
}

TEST(GprsThread, StopDuringHandshakeFailsPendingAndLaterCommands)
{
    // The server stays silent at the version step, so the open is still waiting for an answer when
    // the thread is stopped.
    GprsRelayServer server(Silent(HandshakeStep::Version), ScriptedInstrument);
    ASSERT_TRUE(server.Start());
    GprsCommandQueue queue;
    GprsTimings slow = FastGprsTimings();
    slow.answerMs = 10000;   // the handshake would wait for long
    GprsThread thread(queue, slow);
    TGprsCommandInteract open(TGprsCommandInteract::kOpen);
    open.SetSettings({"127.0.0.1", server.Port(), "DAX0001", 200});
    // Push queues the open without waiting, so the test can stop the thread in the middle of the
    // handshake.
    queue.Push(open);
    // The first version try is under way once the server has its query (logged before sent);
    // however loaded the machine, the thread gets there long before the 10 s answer wait ends.
    const auto asked = steady_clock::now();
    // Polls every millisecond and gives up after 10 s, so a thread that never asks fails the
    // assertion instead of hanging.
    while (server.VersionQueryCount() == 0 && steady_clock::now() - asked < seconds(10))
        std::this_thread::sleep_for(milliseconds(1));
    // Exactly one query shows the first try is under way and no retry has started.
    ASSERT_EQ(server.VersionQueryCount(), 1);

    const auto start = steady_clock::now();
    thread.Stop();
    // Stopping does not wait out the answer time (10 s).
    EXPECT_LT(steady_clock::now() - start, seconds(5));
    // After Stop the pending open is already finished: Wait with only 10 ms returns 3 and passes
    // on its try text plus the thread-end text.
    EXPECT_TRUE(queue.ThreadEnded());
    std::vector<std::string> texts;
    EXPECT_EQ(queue.Wait(open, milliseconds(10), [&](const std::string& t) { texts.push_back(t); }), 3);
    EXPECT_EQ(texts, (std::vector<std::string>{"Запрос версии сервера", "Завершение потока GPRS канала"}));

    texts.clear();
    // A command issued after the thread has ended fails at once with the same code and text.
    TGprsCommandInteract later(TGprsCommandInteract::kSend);
    EXPECT_EQ(queue.Execute(later, seconds(1), [&](const std::string& t) { texts.push_back(t); }), 3);
    EXPECT_EQ(texts, (std::vector<std::string>{"Завершение потока GPRS канала"}));
    {
        // The queue's record is shared with the relay thread, so it is read under the queue's
        // mutex; it keeps code 3 and the thread-end message.
        std::lock_guard lock(queue.Mutex());
        EXPECT_EQ(queue.Record().GetError(), 3);
        EXPECT_EQ(queue.Record().PopMessage(), "Завершение потока GPRS канала");
    }
}

// ---------------------------------------------------------------------------------------
// The device list

TEST(GprsDeviceList, Queries)
{
    RelayOptions none;
    RelayOptions three;
    three.devices = {"DAX0001", "ПРИБОР-2", "0123456789ABCDEF"};
    RelayOptions shortList;
    shortList.devices = {"A", "B"};
    // The relay announces one more record than it sends, so the query fails with the device-list
    // text.
    shortList.listShortBy = 1;
    RelayOptions oddVersion = three;
    oddVersion.versionFirstByte = 0x05;
    struct Case {
        const char* name;
        RelayOptions options;
        bool result;
        std::vector<std::string> ids;
        std::string failure; // what a failed query says
    } const cases[] = {
        {"no devices: true, list unchanged", none, true, {"kept"}, ""},
        {"three devices in order", three, true, {"kept", "DAX0001", "ПРИБОР-2", "0123456789ABCDEF"}, ""},
        {"fewer records than announced", shortList, false, {"kept"}, "Не удалось запросить список приборов сервера"},
        {"version answer byte 0 not 00", oddVersion, false, {"kept"}, "Не удалось запросить версию сервера"},
    };
    for (const Case& c : cases) {
        GprsRelayServer server(c.options, ScriptedInstrument);
        ASSERT_TRUE(server.Start());
        // The list is seeded with one record whose ID bytes, starting at offset 10 where DeviceId
        // reads them, spell "kept". A success appends after it, and a failure leaves the list as
        // it was.
        std::vector<GPRS_UDP_CHANEL_DATA> list(1);
        std::copy_n("kept", 4, list[0].bytes.begin() + 10);
        std::string failure;
        EXPECT_EQ(QueryDeviceList("127.0.0.1", server.Port(), list, FastGprsTimings(), &failure), c.result) << c.name;
        EXPECT_EQ(failure, c.failure) << c.name;
        std::vector<std::string> ids;
        for (const auto& record : list)
            ids.push_back(record.DeviceId());
        EXPECT_EQ(ids, c.ids) << c.name;
        // The device-list query needs no client handshake.
        EXPECT_EQ(server.HandshakeCount(), 0) << c.name;
    }
    std::vector<GPRS_UDP_CHANEL_DATA> list;
    // Port 0 and an empty host both make the query return false; the failure text pointer may be
    // left out.
    EXPECT_FALSE(QueryDeviceList("127.0.0.1", 0, list, FastGprsTimings()));
    EXPECT_FALSE(QueryDeviceList("", 5100, list, FastGprsTimings()));
}

// ---------------------------------------------------------------------------------------
// The channel

class GprsChanelTest : public testing::Test {
protected:
    // A case that sets only a fault flag still gets the two default devices, so DAX0001 opens.
    void StartServer(RelayOptions options)
    {
        if (options.devices.empty())
            options.devices = {"DAX0001", "DAX0002"};
        server_ = std::make_unique<GprsRelayServer>(options, ScriptedInstrument);
        ASSERT_TRUE(server_->Start());
    }
    // Channel to the loopback relay with fast timings, or to port 1 when no server has been
    // started. Its log and notices go to the fixture.
    std::unique_ptr<GprsChanelHelper> MakeChanel(int32_t timeoutMs = 200, std::string id = "DAX0001")
    {
        auto chanel = std::make_unique<GprsChanelHelper>(FastGprsTimings());
        chanel->Params().IPAddress = "127.0.0.1";
        chanel->Params().TcpUdpPort = server_ ? server_->Port() : 1;
        chanel->Params().DeviceID = std::move(id);
        chanel->Params().ChanelTimeout = timeoutMs;
        chanel->SetLogCallback(log_.Callback());
        // Notices are OR-ed together until a test resets notices_.
        chanel->SetNotifier([this](int bits) { notices_ |= bits; });
        return chanel;
    }
    // Returns the exchange's byte count.
    int32_t Read(GprsChanelHelper& chanel, uint16_t address, uint16_t count, Bytes* answer = nullptr)
    {
        const Bytes request = ReadInputRequest(address, count);
        // 2 * count + 5 is exactly the length of the scripted answer, so a complete answer fills
        // the buffer.
        Bytes buffer(2 * count + 5);
        const int32_t received = chanel.Transact(request, buffer, nullptr);
        // A failed exchange returns 0, and negatives are clamped, which leaves answer empty;
        // otherwise answer holds the received bytes.
        if (answer)
            *answer = Bytes(buffer.begin(), buffer.begin() + std::max(received, 0));
        return received;
    }

    std::unique_ptr<GprsRelayServer> server_;
    LogRecorder log_;
    // Union of the notifier bits seen since the last reset.
    std::atomic<int> notices_{0};
};

TEST_F(GprsChanelTest, DefaultsWithoutRegistry)
{
    GprsChanelHelper chanel;
    EXPECT_EQ(chanel.Kind(), ChanelKind::Gprs);
    EXPECT_EQ(chanel.Params().TcpUdpPort, 5100);
    EXPECT_EQ(chanel.Params().ChanelTimeout, 6000);
    EXPECT_EQ(chanel.Params().GprsChanelType, 0);
    EXPECT_EQ(chanel.Params().IPAddress, "");
    EXPECT_EQ(chanel.Params().DeviceID, "");
    EXPECT_TRUE(chanel.Params().IPAddressList.empty());
    EXPECT_FALSE(chanel.IsOpen());
    EXPECT_EQ(chanel.DeviceAddress(), 0);
}

TEST_F(GprsChanelTest, SettingsRoundTripAndAddressList)
{
    platform::RegistryStore store = platform::RegistryStore::CurrentUser();
    TGprsChanelParams params;
    params.IPAddress = "Relay.example";
    params.DeviceID = "ПРИБОР";
    params.IPAddressList = {"10.0.0.1", "relay.EXAMPLE", "10.0.0.2", "RELAY.example"};
    params.GprsChanelType = 1;
    params.TcpUdpPort = 5200;
    params.ChanelTimeout = 7000;
    params.Save(store);
    EXPECT_EQ(params.IPAddressList, (std::vector<std::string>{"Relay.example", "10.0.0.1", "10.0.0.2"}));

    TGprsChanelParams loaded;
    loaded.Load(store);
    EXPECT_EQ(loaded.IPAddress, "Relay.example");
    EXPECT_EQ(loaded.DeviceID, "ПРИБОР");
    EXPECT_EQ(loaded.IPAddressList, params.IPAddressList);
    EXPECT_EQ(loaded.GprsChanelType, 1);
    EXPECT_EQ(loaded.TcpUdpPort, 5200);
    EXPECT_EQ(loaded.ChanelTimeout, 7000);

    // A value of the other type takes its default.
    store.WriteString(TGprsChanelParams::kRegistryKey, "TcpUdpPort", "5300");
    store.WriteInteger(TGprsChanelParams::kRegistryKey, "DeviceID", 5);
    loaded.Load(store);
    EXPECT_EQ(loaded.TcpUdpPort, 5100);
    EXPECT_EQ(loaded.DeviceID, "");
}

TEST_F(GprsChanelTest, OpenReadCloseAndSecondOpenWithoutHandshake)
{
    StartServer({});
    auto chanel = MakeChanel();
    chanel->SetLogEnabled(true);
    // The first open runs the full handshake, logs the opened text and stores the device ID in the
    // registry.
    chanel->Open(nullptr);
    EXPECT_TRUE(chanel->IsOpen());
    std::vector<std::string> expected = kHandshakeTexts;
    expected.push_back("GPRS канал открыт");
    EXPECT_EQ(log_.Take(), expected);
    EXPECT_EQ(platform::RegistryStore::CurrentUser().ReadString(TGprsChanelParams::kRegistryKey, "DeviceID", ""), "DAX0001");

    // Opening again for the same device skips the handshake and only logs the opened text; the
    // server still counts one handshake.
    chanel->Open(nullptr);
    EXPECT_EQ(log_.Take(), (std::vector<std::string>{"GPRS канал открыт"}));
    EXPECT_EQ(server_->HandshakeCount(), 1);

    Bytes answer;
    // Ten registers give 3 + 20 + 2 = 25 bytes, identical to the instrument's own answer.
    ASSERT_EQ(Read(*chanel, 0, 10, &answer), 25);
    EXPECT_EQ(answer, *ScriptedInstrument(ReadInputRequest(0, 10)));
    // One exchange raises exactly the transmit and receive bits.
    EXPECT_EQ(notices_.load(), kNotifyTransmit | kNotifyReceive);
    const auto lines = log_.Take();
    ASSERT_EQ(lines.size(), 2u);
    // Each direction logs one line with the device ID, an arrow and the frame in hex.
    EXPECT_NE(lines[0].find("[DAX0001] << 00 04 00 00 00 0A 71 DC "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("[DAX0001] >> 00 04 14 00 00 01 01"), std::string::npos) << lines[1];
    // Frames through the relay carry address 0.
    EXPECT_EQ(chanel->DeviceAddress(), 0);
    ASSERT_EQ(server_->Frames().size(), 1u);
    EXPECT_EQ(server_->Frames()[0][0], 0x00);

    // Time-outs set by callers change nothing.
    chanel->SetTimeouts(1, 1, nullptr);
    // Two registers still return all 9 bytes despite the 1 ms time-outs.
    EXPECT_EQ(Read(*chanel, 5, 2), 9);
    log_.Take();

    // Close logs one text, and the following open must handshake again, which makes two
    // handshakes.
    chanel->Close(nullptr);
    EXPECT_FALSE(chanel->IsOpen());
    EXPECT_EQ(log_.Take(), (std::vector<std::string>{"GPRS канал закрыт"}));
    chanel->Open(nullptr);
    EXPECT_EQ(server_->HandshakeCount(), 2);
}

TEST_F(GprsChanelTest, UnknownDeviceFailsOpenAndStoresNothing)
{
    StartServer({});
    auto chanel = MakeChanel(200, "NOPE");
    try {
        // An unknown device makes Open throw a platform::Exception with a fixed message, after the
        // four handshake texts and the not-found text.
        chanel->Open(nullptr);
        FAIL() << "open succeeded";
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), "GPRS канал не открыт");
    }
    EXPECT_FALSE(chanel->IsOpen());
    EXPECT_EQ(log_.Take(), (std::vector<std::string>{"Запрос версии сервера", "GPRS сервер Версия: 1.0.3.7",
                                                     "Установка информации о клиенте", "Ассоциация клиента с UDP каналом",
                                                     "Прибор с требуемым идентификатором отсутствует"}));
    // The settings key is absent, so a failed open saves nothing.
    EXPECT_FALSE(platform::RegistryStore::CurrentUser().KeyExists(TGprsChanelParams::kRegistryKey));
}

TEST_F(GprsChanelTest, ReopenWithAnotherDeviceMakesANewHandshake)
{
    StartServer({});
    auto chanel = MakeChanel();
    chanel->SetLogEnabled(true);
    chanel->Open(nullptr);
    // Changing the ID of an open channel makes the next Open reconnect and handshake: two
    // connections, two handshakes.
    chanel->Params().DeviceID = "DAX0002";
    chanel->Open(nullptr);
    EXPECT_EQ(server_->HandshakeCount(), 2);
    EXPECT_EQ(server_->ConnectionCount(), 2);
    log_.Take();
    EXPECT_EQ(Read(*chanel, 0, 1), 7);
    // Data then go out under the new ID.
    EXPECT_NE(log_.Take().at(0).find("[DAX0002] << "), std::string::npos);
}

TEST_F(GprsChanelTest, TwoSendsAnsweredInReverseOrder)
{
    RelayOptions options;
    // The relay answers queued requests in reverse order. Each of the two concurrent reads gets
    // its own bytes only if answers are matched to requests rather than to arrival order; the 2000
    // ms time-out gives both threads room.
    options.reverseOrder = true;
    StartServer(options);
    auto chanel = MakeChanel(2000);
    chanel->Open(nullptr);
    Bytes first, second;
    int32_t firstCount = 0, secondCount = 0;
    std::thread worker([&] { firstCount = Read(*chanel, 100, 3, &first); });
    std::thread other([&] { secondCount = Read(*chanel, 200, 4, &second); });
    worker.join();
    other.join();
    // Three registers give 11 bytes and four give 13.
    EXPECT_EQ(firstCount, 11);
    EXPECT_EQ(secondCount, 13);
    EXPECT_EQ(first, *ScriptedInstrument(ReadInputRequest(100, 3)));
    EXPECT_EQ(second, *ScriptedInstrument(ReadInputRequest(200, 4)));
}

TEST_F(GprsChanelTest, FaultsOfTheDataPhase)
{
    RelayOptions fragment;
    fragment.fragment = true;
    RelayOptions status;
    status.statusInsteadOfData = true;
    struct Case {
        const char* name;
        RelayOptions options;
        uint16_t address;
        int32_t received;
        std::vector<std::string> texts;
        bool receiveNotice;
        // Lower bound on the read's duration: 200 ms for the lost packet, which fails only once
        // the channel time-out has passed.
        milliseconds atLeast;
    } const cases[] = {
        {"fragmented answer still arrives", fragment, 0, 25, {}, true, milliseconds(0)},
        {"no answer: lost after the channel time-out", {}, 999, 0, {"Пакет команды потерян"}, false, milliseconds(200)},
        {"status packet: rejected", status, 0, 0, {"Неправильные параметры GPRS команды"}, false, milliseconds(0)},
    };
    for (const Case& c : cases) {
        // StartServer replaces the previous case's server, and each case opens a new channel.
        StartServer(c.options);
        auto chanel = MakeChanel(200);
        ASSERT_NO_THROW(chanel->Open(nullptr)) << c.name << ": " << testing::PrintToString(log_.Take());
        // Drops the handshake lines so that only the read's texts are compared.
        log_.Take();
        notices_ = 0;
        const auto start = steady_clock::now();
        EXPECT_EQ(Read(*chanel, c.address, 10), c.received) << c.name;
        const auto elapsed = steady_clock::now() - start;
        EXPECT_GE(elapsed, c.atLeast) << c.name;
        // Each case ends within 800 ms, so the lost packet is not waited for much beyond its 200
        // ms time-out.
        EXPECT_LT(elapsed, milliseconds(800)) << c.name;
        EXPECT_EQ(log_.Take(), c.texts) << c.name;
        EXPECT_EQ((notices_.load() & kNotifyReceive) != 0, c.receiveNotice) << c.name;
        // None of these faults closes the channel.
        EXPECT_TRUE(chanel->IsOpen()) << c.name;
    }
}

TEST_F(GprsChanelTest, DroppedConnectionFailsPendingSendsPromptly)
{
    RelayOptions options;
    // The relay drops the connection after one packet. The read then fails within 1 s even though
    // the channel time-out is 3 s, so a dropped connection fails pending sends instead of letting
    // them time out.
    options.closeAfterPackets = 1;
    StartServer(options);
    auto chanel = MakeChanel(3000);
    chanel->Open(nullptr);
    log_.Take();
    const auto start = steady_clock::now();
    EXPECT_EQ(Read(*chanel, 0, 10), 0);
    EXPECT_LT(steady_clock::now() - start, milliseconds(1000));
    EXPECT_EQ(log_.Take(), (std::vector<std::string>{"Соединение с сервером разорвано"}));
    // Afterwards the channel counts as closed, and a second read logs both the not-open text and
    // the dropped text.
    EXPECT_FALSE(chanel->IsOpen());

    EXPECT_EQ(Read(*chanel, 0, 10), 0);
    EXPECT_EQ(log_.Take(), (std::vector<std::string>{"Канал не открыт", "Соединение с сервером разорвано"}));
}

TEST_F(GprsChanelTest, SendWithoutOpenOrWithOversizedRequest)
{
    StartServer({});
    auto chanel = MakeChanel();
    // A read before Open fails with 0 and the same two texts as after a dropped connection.
    EXPECT_EQ(Read(*chanel, 0, 1), 0);
    EXPECT_EQ(log_.Take(), (std::vector<std::string>{"Канал не открыт", "Соединение с сервером разорвано"}));
    EXPECT_FALSE(chanel->IsOpen());

    chanel->Open(nullptr);
    log_.Take();
    // One byte over kMaxPayload cannot be packed, so the send returns 0 with the parameters text
    // and the channel stays open.
    const Bytes huge(gprs::kMaxPayload + 1, 0);
    Bytes answer(8);
    EXPECT_EQ(chanel->Transact(huge, answer, nullptr), 0);
    EXPECT_EQ(log_.Take(), (std::vector<std::string>{"Неправильные параметры GPRS команды"}));
    EXPECT_TRUE(chanel->IsOpen());

    // An answer longer than the buffer is cut to it.
    const Bytes request = ReadInputRequest(0, 10);
    Bytes small(7);
    // Transact returns the buffer's size, 7, and the buffer holds the first 7 of the 25 answer
    // bytes.
    EXPECT_EQ(chanel->Transact(request, small, nullptr), 7);
    const Bytes full = *ScriptedInstrument(request);
    EXPECT_EQ(small, Bytes(full.begin(), full.begin() + 7));
}

TEST_F(GprsChanelTest, StoppedThreadFailsEveryCommandAtOnce)
{
    StartServer({});
    auto chanel = MakeChanel();
    chanel->Open(nullptr);
    log_.Take();
    // Once StopThread has run, every read fails at once with the thread-end and dropped texts, and
    // Open throws.
    chanel->StopThread();
    EXPECT_EQ(Read(*chanel, 0, 1), 0);
    EXPECT_EQ(log_.Take(), (std::vector<std::string>{"Завершение потока GPRS канала", "Соединение с сервером разорвано"}));
    EXPECT_THROW(chanel->Open(nullptr), platform::Exception);
}

} // namespace

namespace {

// An answer whose sequence number no sent command waits for goes to the oldest command that
// waits, for its log, and to none when no command waits; a command keeps only a few.
TEST(GprsCommandQueue, ALateAnswerGoesToTheOldestWaitingCommandsLog)
{
    TGprsQueueInteract queue;
    TGprsCommandInteract idle(TGprsCommandInteract::kSend);
    // Only older and newer start in the sent state, so only they wait for answers; newer has no
    // buffers set.
    TGprsCommandInteract older(TGprsCommandInteract::kSend, TGprsCommandInteract::kStateSent);
    TGprsCommandInteract newer(TGprsCommandInteract::kSend, TGprsCommandInteract::kStateSent);
    Bytes answer(7);
    older.SetBuffers(ReadInputRequest(1, 1), answer);
    older.SetSequence(5);
    newer.SetSequence(6);
    // With no command queued, this late answer goes nowhere.
    queue.NoteLateAnswer(Bytes{0xAA});   // nobody waits yet
    queue.Push(&idle);
    queue.Push(&older);
    queue.Push(&newer);
    // No command carries sequence 4, so none is completed and the count is 0.
    EXPECT_EQ(queue.CompleteBySequence(4, Bytes{0x01}), 0u);
    // All kMaxLateAnswers + 2 late answers go to older, the first command queued in the sent
    // state; idle and newer get none.
    for (size_t i = 0; i < TGprsQueueInteract::kMaxLateAnswers + 2; ++i)
        queue.NoteLateAnswer(Bytes{0x01, static_cast<uint8_t>(i)});
    EXPECT_TRUE(idle.GetLateAnswers().empty());
    EXPECT_TRUE(newer.GetLateAnswers().empty());
    // The cap keeps the earliest answers, so the first kept is the one with i = 0.
    ASSERT_EQ(older.GetLateAnswers().size(), TGprsQueueInteract::kMaxLateAnswers);
    EXPECT_EQ(older.GetLateAnswers().front(), (Bytes{0x01, 0x00}));
    // Sequence 5 completes older with a 7-byte answer (5 bytes plus CRC) that fits its 7-byte
    // buffer, and one completed command is reported.
    EXPECT_EQ(queue.CompleteBySequence(5, WithCrc({0, 4, 2, 0, 1})), 1u);
    EXPECT_EQ(older.GetReceived(), 7);
}

} // namespace
