/*
 * Exercises the simulated DAX instrument and the pieces around it through their public calls.
 * Requests are built with the comm Modbus builders or as raw bytes with a CRC appended. They go to
 * Instrument::Answer or Simulator::Respond, and the reply bytes are compared with expected frames.
 * The instrument tests share one Instrument built from the DAX-01 fixture state at address 1, made
 * anew for each test. The Simulator tests wrap the same fixture in FaultOptions and check the
 * Reply fields, the request count and the request log. The remaining tests cover RequestFramer
 * cutting a byte stream into frames, and ParseSimOptions turning argument lists into options or an
 * exact error message.
 */
#include "Instrument.h"
#include "Options.h"
#include "Servers.h"
#include "Simulator.h"

#include "comm/Crc16.h"
#include "comm/Modbus.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace daxsim;

// Takes the frame by value so a brace list can be passed in and extended; AppendCrc adds the two
// check bytes at the end.
Bytes WithCrc(Bytes frame)
{
    AppendCrc(frame);
    return frame;
}

// Eight bytes hold address, function, start register, count and CRC, so the buffer needs no resize
// and the returned length goes unused. The builder picks the function from the register number:
// the request log test shows 30383 read with 0x04 and 40216 with 0x03.
Bytes ReadRequest(uint8_t address, uint16_t reg, int32_t count)
{
    Bytes buffer(8);
    size_t length = 0;
    ModbusBuildReadRegisters(buffer, length, address, reg, count);
    return buffer;
}

// The page request carries type, argument, the start position low byte first, and a one-byte
// count; with address, function and CRC that makes nine bytes. For example, start 0x0102 goes out
// as 0x02, 0x01 and is logged as position 258.
Bytes PageRequest(uint8_t address, uint8_t type, uint8_t argument, uint16_t start, uint8_t count)
{
    const uint8_t data[] = {type, argument, static_cast<uint8_t>(start & 0xFF), static_cast<uint8_t>(start >> 8), count};
    Bytes buffer(9);
    size_t length = 0;
    ModbusBuildRequest(buffer, length, address, modbus::kReadArchivePage, data);
    return buffer;
}

class InstrumentTest : public testing::Test {
protected:
    // Built anew for every test, so writes and state replacements in one test do not reach
    // another.
    Instrument instrument_{FixtureState(Model::Dax01), 1};
};

TEST_F(InstrumentTest, Identification)
{
    // The byte count 0x0A covers the six name characters plus the four bytes 1, 0, 1, 3 that
    // follow them.
    EXPECT_EQ(instrument_.Answer(WithCrc({0x01, 0x11})),
              WithCrc({0x01, 0x11, 0x0A, 'D', 'A', 'X', '-', '0', '1', 1, 0, 1, 3}));
    // A request to address 0 is answered even though this instrument sits at address 7. The answer
    // is 15 bytes: three header bytes, ten data bytes and the CRC, with the name at bytes 3 to 8.
    Instrument dax02(FixtureState(Model::Dax02), 7);
    const Bytes answer = dax02.Answer(WithCrc({0x00, 0x11}));
    ASSERT_EQ(answer.size(), 15u);
    EXPECT_EQ(std::string(answer.begin() + 3, answer.begin() + 9), "DAX-02");
}

// One refused request: the label shown by SCOPED_TRACE, the raw frame, and the exception code the
// answer must carry.
struct ExceptionCase {
    const char* name;
    Bytes request;
    uint8_t code;
};

TEST_F(InstrumentTest, ExceptionAnswers)
{
    // Codes follow Modbus usage: 0x01 for a function that is not served, 0x02 for an address out
    // of range, 0x03 for a bad count. Holding registers 40595 and 40596 read fine, so eight from
    // 40590 reach 40597, past the last one. A write at offset 0x0253, which is register 40596,
    // overruns the same way with two registers. Up to 127 registers may be read, so 128 is
    // refused, and so is 0. The mismatched write asks for two registers but gives a byte count of
    // 2, not 4. The hour ring ends at position 15, so 16 is past it.
    const ExceptionCase cases[] = {
        {"unknown function", WithCrc({0x01, 0x06, 0x00, 0x01, 0x00, 0x01}), 0x01},
        {"input registers past the end", ReadRequest(1, 30481, 2), 0x02},
        {"holding registers past the end", ReadRequest(1, 40590, 8), 0x02},
        {"128 registers", ReadRequest(1, 30001, 128), 0x03},
        {"0 registers", WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x00}), 0x03},
        {"write count and byte count disagree", WithCrc({0x01, 0x10, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x01}), 0x03},
        {"write past the end", WithCrc({0x01, 0x10, 0x02, 0x53, 0x00, 0x02, 0x04, 0, 1, 0, 2}), 0x02},
        {"page of an unknown type", PageRequest(1, 7, 0, 0, 1), 0x02},
        {"page position beyond the ring", PageRequest(1, 0, 0, 16, 1), 0x02},
    };
    for (const ExceptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected frame is built from the request's own address and function, so each case
        // checks only the code.
        EXPECT_EQ(instrument_.Answer(c.request), ExceptionAnswer(c.request[0], c.request[1], c.code));
    }
}

TEST_F(InstrumentTest, SilenceForOtherAddressesAndDamagedFrames)
{
    // Address 2 belongs to another instrument, so the answer is empty.
    EXPECT_TRUE(instrument_.Answer(ReadRequest(2, 30001, 1)).empty());
    Bytes damaged = ReadRequest(1, 30001, 1);
    // Flipping one bit of the last CRC byte breaks the check, and the frame is dropped without an
    // answer.
    damaged[7] ^= 1;
    EXPECT_TRUE(instrument_.Answer(damaged).empty());
    // Three bytes are too short to hold even a CRC, so they get silence.
    EXPECT_TRUE(instrument_.Answer(Bytes{0x01, 0x03, 0x00}).empty());
    // Address 0 is answered just as address 1 is.
    EXPECT_FALSE(instrument_.Answer(ReadRequest(0, 30001, 1)).empty());
}

TEST_F(InstrumentTest, RegisterReadsAreDistinctAndPlaced)
{
    // 127 registers give 254 data bytes, so the answer is 3 header bytes, 254 data bytes and 2 CRC
    // bytes, 259 in all.
    const Bytes answer = instrument_.Answer(ReadRequest(1, 30100, 127));
    ASSERT_EQ(answer.size(), 259u);
    EXPECT_EQ(answer[2], 254);
    // Each input register holds 0x3000 plus its offset from 30001, so every word in the block
    // differs and shows where it came from.
    EXPECT_EQ(answer[3], 0x30);
    EXPECT_EQ(answer[4], 0x63);   // 30100 holds 0x3000 + 99
    EXPECT_TRUE(CrcIsValid(answer));
    const Bytes last = instrument_.Answer(ReadRequest(1, 40595, 2));
    // Holding registers follow the same scheme from 0x4000: 40595 is offset 594, or 0x4252, and
    // 40596 is 0x4253, the last two that exist.
    EXPECT_EQ(last, WithCrc({0x01, 0x03, 0x04, 0x42, 0x52, 0x42, 0x53}));
}

TEST_F(InstrumentTest, WritesAreKeptAndEchoed)
{
    Bytes buffer(16);
    size_t length = 0;
    const Bytes values = {0x12, 0x34, 0xAB, 0xCD};
    // Register 40010 goes on the wire as offset 0x0009, which the echo repeats along with the
    // count. The 16-byte buffer is then trimmed to the built length.
    ModbusBuildWriteRegisters(buffer, length, 1, values, 40010, 2);
    buffer.resize(length);
    EXPECT_EQ(instrument_.Answer(buffer), WithCrc({0x01, 0x10, 0x00, 0x09, 0x00, 0x02}));
    // Reading the registers back proves the values were stored in the byte order they were sent.
    EXPECT_EQ(instrument_.Answer(ReadRequest(1, 40010, 2)), WithCrc({0x01, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD}));
}

TEST_F(InstrumentTest, RingPointersStandInTheInputRegisters)
{
    const InstrumentState state = instrument_.State();
    for (int type = 0; type < kRecordTypeCount; ++type) {
        SCOPED_TRACE(type);
        // Each record type owns three input registers from 30029, in the order Highest, First,
        // Next; type 5, for instance, sits at 30044 to 30046.
        const auto base = static_cast<uint16_t>(30029 + 3 * type);
        EXPECT_EQ(state.Register(base), state.Rings[type].Highest);
        EXPECT_EQ(state.Register(base + 1), state.Rings[type].First);
        EXPECT_EQ(state.Register(base + 2), state.Rings[type].Next);
    }
    // The hour ring holds positions 12 to 15 and then 0 to 2, which is 4 plus 3 records.
    EXPECT_EQ(state.Rings[0].RecordCount(), 7u);    // wrapped
    EXPECT_EQ(state.Rings[5].RecordCount(), 40u);
    EXPECT_EQ(state.Rings[6].RecordCount(), 22u);   // wrapped
}

TEST_F(InstrumentTest, ArchiveRecordsCarryAValidCheckWordButOne)
{
    const InstrumentState state = instrument_.State();
    int bad = 0;
    for (int type = 0; type <= 4; ++type) {
        const RecordRing& ring = state.Rings[type];
        // Walks the stored records from First up to, but not including, Next, going back to 0
        // after Highest.
        for (uint16_t p = ring.First; p != ring.Next; p = p == ring.Highest ? 0 : p + 1) {
            const Bytes& record = ring.Slots[p];
            // A record's last two bytes, low byte first, hold the CCITT CRC of its first 254
            // bytes.
            const uint16_t stored = static_cast<uint16_t>(record[254] | (record[255] << 8));
            if (Crc16Ccitt(std::span<const uint8_t>(record).first(254)) != stored) {
                ++bad;
                EXPECT_EQ(type, 0);
                // Only one hour record in the fixture carries a wrong check word; the count below
                // makes sure no other record of types 0 to 4 does.
                EXPECT_EQ(p, kFixtureBadHourRecord);
            }
        }
    }
    EXPECT_EQ(bad, 1);
}

TEST_F(InstrumentTest, JournalOfFortyRecordsTakesThreeRequests)
{
    // As a reader that follows the ring pointers would: ask for what remains, move on by what came.
    uint16_t start = 0;
    uint16_t remaining = 40;
    std::vector<uint8_t> asked;
    while (remaining != 0) {
        // The count field is one byte, so a request asks for at most 255 records.
        const uint8_t count = static_cast<uint8_t>(std::min<uint16_t>(remaining, 255));
        asked.push_back(count);
        const Bytes answer = instrument_.Answer(PageRequest(1, 5, 0, start, count));
        // The answer size follows the requested count, not the number of records carried:
        // ArchiveDataSize gives the data part, and nine bytes frame it.
        ASSERT_EQ(answer.size(), ArchiveDataSize(5, count) + 9);
        ASSERT_TRUE(CrcIsValid(answer));
        // Byte 6 holds how many records came, and bytes 4 and 5 hold the next position, low byte
        // first. A zero count would never shrink remaining, so the loop would not end; the assert
        // stops it.
        const uint8_t carried = answer[6];
        ASSERT_GT(carried, 0);
        EXPECT_EQ(answer[7], static_cast<uint8_t>(start));   // records begin with their position
        start = static_cast<uint16_t>(answer[4] | (answer[5] << 8));
        remaining = static_cast<uint16_t>(remaining - carried);
    }
    // The first two answers carried 16 records each, leaving 24 and then 8 to ask for. The third
    // carried the last 8, ending at position 40.
    EXPECT_EQ(asked, (std::vector<uint8_t>{40, 24, 8}));
    EXPECT_EQ(start, 40);
}

TEST_F(InstrumentTest, PagesFollowAWrappedRing)
{
    // Hour ring: positions 12..15 then 0..2.
    uint16_t start = 12;
    std::vector<uint16_t> positions;
    for (int i = 0; i < 7; ++i) {
        const Bytes answer = instrument_.Answer(PageRequest(1, 0, 0, start, 7));
        // Asking for seven still yields one hour record per answer: 265 bytes are nine framing
        // bytes and one 256-byte record.
        ASSERT_EQ(answer.size(), 265u);
        ASSERT_EQ(answer[6], 1);
        // A record begins with its position, low byte first. The next start, taken from bytes 4
        // and 5, goes from 15 back to 0.
        positions.push_back(static_cast<uint16_t>(answer[7] | (answer[8] << 8)));
        start = static_cast<uint16_t>(answer[4] | (answer[5] << 8));
    }
    EXPECT_EQ(positions, (std::vector<uint16_t>{12, 13, 14, 15, 0, 1, 2}));
    // After position 2, the next start is the ring's Next pointer, where no record is stored yet.
    const Bytes end = instrument_.Answer(PageRequest(1, 0, 0, start, 1));
    EXPECT_EQ(end[6], 0);   // nothing after the newest record
    // A count of 0 on type 6 gives a bare nine-byte answer with no records.
    EXPECT_EQ(instrument_.Answer(PageRequest(1, 6, 0, 0, 0)).size(), 9u);
}

TEST_F(InstrumentTest, ReplaceStateRefusesAnInconsistentOne)
{
    InstrumentState state = FixtureState(Model::Dax02);
    // A consistent state from the other model is taken whole, and the changed register is served
    // at once.
    state.SetRegister(30001, 0xBEEF);
    EXPECT_TRUE(instrument_.ReplaceState(state));
    EXPECT_EQ(instrument_.Answer(ReadRequest(1, 30001, 1)), WithCrc({0x01, 0x04, 0x02, 0xBE, 0xEF}));
    // A Next pointer of 200 cannot lie inside ring 2, so the state is refused.
    state.Rings[2].Next = 200;
    EXPECT_FALSE(instrument_.ReplaceState(state));
    state = FixtureState(Model::Dax02);
    // An input image one word short is refused as well.
    state.InputImage.pop_back();
    EXPECT_FALSE(instrument_.ReplaceState(state));
}

TEST(Simulator, FaultsShapeTheReply)
{
    const Bytes request = ReadRequest(1, 30001, 1);
    // Register 30001 holds 0x3000, so this is the answer with no fault applied.
    const Bytes good = WithCrc({0x01, 0x04, 0x02, 0x30, 0x00});
    struct Case {
        const char* name;
        FaultOptions faults;
        Bytes bytes;
        int32_t delay;
        size_t split;
    };
    FaultOptions silent;
    silent.SilentRequests = 1;
    FaultOptions badCrc;
    badCrc.BadCrc = true;
    Bytes corrupted = good;
    // BadCrc alters only the last byte, by an XOR with 0x5A, and leaves the rest intact.
    corrupted.back() ^= 0x5A;
    FaultOptions exception;
    exception.ExceptionCode = 4;
    FaultOptions truncated;
    truncated.TruncateTo = 3;
    FaultOptions split;
    split.SplitAt = 2;
    split.SplitGapMs = 40;
    FaultOptions wrong;
    wrong.WrongFunction = true;
    FaultOptions delayed;
    delayed.DelayMs = 30;
    FaultOptions late;
    late.LateMs = 500;
    // Truncation keeps the first three bytes and no CRC, while a split leaves the bytes whole and
    // only reports where to cut. The wrong-function answer turns 0x04 into 0x24 under a valid CRC.
    // Delay and late both surface as DelayMs.
    const Case cases[] = {
        {"none", {}, good, 0, 0},
        {"silent", silent, {}, 0, 0},
        {"bad CRC", badCrc, corrupted, 0, 0},
        {"exception", exception, ExceptionAnswer(1, 0x04, 4), 0, 0},
        {"truncated", truncated, {0x01, 0x04, 0x02}, 0, 0},
        {"split", split, good, 0, 2},
        {"wrong function", wrong, WithCrc({0x01, 0x24, 0x02, 0x30, 0x00}), 0, 0},
        {"delay", delayed, good, 30, 0},
        {"late", late, good, 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Simulator for each case, so request counts and silenced requests do not carry
        // over.
        Simulator simulator(FixtureState(Model::Dax01), 1, c.faults);
        const Reply reply = simulator.Respond(request);
        EXPECT_EQ(reply.Bytes, c.bytes);
        EXPECT_EQ(reply.DelayMs, c.delay);
        EXPECT_EQ(reply.SplitAt, c.split);
        // The second request: silence was for the first only.
        if (c.faults.SilentRequests > 0) {
            EXPECT_EQ(simulator.Respond(request).Bytes, good);
        }
    }
}

TEST(Simulator, FaultsForTheFirstRequestsOnly)
{
    FaultOptions faults;
    faults.BadCrc = true;
    // The faults apply to the first two answers only; the third is clean.
    faults.FaultRequests = 2;
    faults.Baud = 9600;
    Simulator simulator(FixtureState(Model::Dax01), 1, faults);
    const Bytes request = ReadRequest(1, 30001, 1);
    EXPECT_FALSE(CrcIsValid(simulator.Respond(request).Bytes));
    EXPECT_FALSE(CrcIsValid(simulator.Respond(request).Bytes));
    const Reply third = simulator.Respond(request);
    EXPECT_TRUE(CrcIsValid(third.Bytes));
    // ByteTime counts whole microseconds: 10 bits at 9600 baud take 1041.67, cut to 1041.
    EXPECT_EQ(third.ByteTime.count(), 1041);   // 10 bits at 9600 baud
    EXPECT_EQ(simulator.RequestCount(), 3u);
    // A request for address 9 gets silence and leaves the count at three.
    EXPECT_TRUE(simulator.Respond(ReadRequest(9, 30001, 1)).Bytes.empty());
    EXPECT_EQ(simulator.RequestCount(), 3u);   // not addressed to it: not counted
}

TEST(Simulator, LogsEveryRequestAddressedToTheInstrument)
{
    struct Case {
        const char* name;
        Bytes request;
        RequestRecord record;
        const char* line;
    };
    // RequestRecord holds, in order: the function, the register or page type, the count, the page
    // start, and the written values. The write's offset 0x0009 is logged as register 40010, and
    // written words are read high byte first, so 0xA7, 0x80 becomes 0xA780.
    const Case cases[] = {
        {"input registers", ReadRequest(1, 30383, 97), {0x04, 30383, 97, 0, {}}, "0x04 30383 x97"},
        {"holding registers", ReadRequest(0, 40216, 88), {0x03, 40216, 88, 0, {}}, "0x03 40216 x88"},
        {"write", WithCrc({0x01, 0x10, 0x00, 0x09, 0x00, 0x02, 0x04, 0xA7, 0x80, 0x00, 0x01}),
         {0x10, 40010, 2, 0, {0xA780, 0x0001}}, "0x10 40010 x2 = A780 0001"},
        {"identification", WithCrc({0x01, 0x11}), {0x11, 0, 0, 0, {}}, "0x11"},
        {"page", PageRequest(1, 5, 0, 0x0102, 40), {0x41, 5, 40, 0x0102, {}}, "0x41 type 5 from 258 x40"},
        // Refused with an exception answer, yet addressed to the instrument.
        {"unknown function", WithCrc({0x01, 0x2B, 0x0E}), {0x2B, 0, 0, 0, {}}, "0x2B"},
    };
    Simulator simulator(FixtureState(Model::Dax01), 1);
    std::vector<std::string> observed;
    // The observer is called once for each logged request, in the order they arrive.
    simulator.SetRequestObserver([&observed](const RequestRecord& record) { observed.push_back(RequestLine(record)); });
    std::vector<RequestRecord> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case is answered, the unknown function with an exception.
        EXPECT_FALSE(simulator.Respond(c.request).Bytes.empty());
        EXPECT_EQ(DescribeRequest(c.request), c.record);
        EXPECT_EQ(RequestLine(c.record), c.line);
        expected.push_back(c.record);
    }
    // Another address and a damaged frame reach no instrument.
    EXPECT_TRUE(simulator.Respond(ReadRequest(9, 30001, 1)).Bytes.empty());
    Bytes damaged = ReadRequest(1, 30001, 1);
    damaged.back() ^= 1;
    // Neither of these two requests reaches the log or the observer, so both still hold exactly
    // the six cases.
    EXPECT_TRUE(simulator.Respond(damaged).Bytes.empty());

    EXPECT_EQ(simulator.RequestLog(), expected);
    ASSERT_EQ(observed.size(), std::size(cases));
    EXPECT_EQ(observed.front(), "0x04 30383 x97");
    simulator.ClearRequestLog();
    EXPECT_TRUE(simulator.RequestLog().empty());

    // Silenced requests are logged too: they reached the instrument.
    FaultOptions silent;
    silent.SilentRequests = 1;
    Simulator quiet(FixtureState(Model::Dax01), 1, silent);
    // A silenced request is still logged, though nothing is sent back.
    EXPECT_TRUE(quiet.Respond(ReadRequest(1, 30001, 1)).Bytes.empty());
    EXPECT_EQ(quiet.RequestLog().size(), 1u);
}

TEST(RequestFramer, SplitsAStreamByFunction)
{
    RequestFramer framer;
    const Bytes read = ReadRequest(1, 30001, 2);
    const Bytes identify = WithCrc({0x01, 0x11});
    const Bytes write = WithCrc({0x01, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x07});
    Bytes stream = read;
    stream.insert(stream.end(), identify.begin(), identify.end());
    stream.insert(stream.end(), write.begin(), write.end());
    // Five bytes are not yet a whole eight-byte read request, so there is nothing to take.
    framer.Append(std::span(stream).first(5));
    EXPECT_FALSE(framer.Take());
    framer.Append(std::span(stream).subspan(5));
    // Frames come out in arrival order, each cut at its own length: 8 bytes for the read, 4 for
    // identification and 11 for the write.
    EXPECT_EQ(framer.Take(), read);
    EXPECT_EQ(framer.Take(), identify);
    EXPECT_EQ(framer.Take(), write);
    EXPECT_FALSE(framer.Take());
    framer.Append(Bytes{0x01, 0x2B, 0x0E});
    // Function 0x2B has no length the framer can tell, so its bytes stay pending until TakePending
    // hands them over and empties the framer.
    EXPECT_FALSE(framer.Take());
    EXPECT_EQ(framer.TakePending(), (Bytes{0x01, 0x2B, 0x0E}));
    EXPECT_TRUE(framer.Empty());
}

TEST(SimOptions, CommandLines)
{
    std::string error;
    // HOST:PORT is split at the colon, and --split N:MS into the split point and the gap in
    // milliseconds.
    auto options = ParseSimOptions({"--tcp", "127.0.0.1:4001", "--addr", "5", "--model", "DAX-02", "--baud", "9600",
                                    "--silent", "2", "--split", "4:30", "--exception", "2", "--faults-for", "1"},
                                   error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->Tcp);
    EXPECT_EQ(options->Host, "127.0.0.1");
    EXPECT_EQ(options->Port, 4001);
    EXPECT_EQ(options->Address, 5);
    EXPECT_EQ(options->DeviceModel, Model::Dax02);
    EXPECT_EQ(options->Faults.Baud, 9600);
    EXPECT_EQ(options->Faults.SilentRequests, 2);
    EXPECT_EQ(options->Faults.SplitAt, 4);
    EXPECT_EQ(options->Faults.SplitGapMs, 30);
    EXPECT_EQ(options->Faults.ExceptionCode, 2);
    EXPECT_EQ(options->Faults.FaultRequests, 1);
    // Without --data or --save-data both file names stay empty, and request logging stays off
    // unless asked for.
    EXPECT_EQ(options->DataFile, "");
    EXPECT_EQ(options->SaveDataFile, "");

    EXPECT_FALSE(options->LogRequests);

    options = ParseSimOptions({"--pty", "--data", "in.daxdat", "--save-data", "out.daxdat", "--log-requests"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->LogRequests);
    EXPECT_TRUE(options->Pty);
    EXPECT_EQ(options->DataFile, "in.daxdat");
    EXPECT_EQ(options->SaveDataFile, "out.daxdat");
    EXPECT_FALSE(options->Demo);

    // --demo may go with --model, and the configurator settings stay empty unless given.
    options = ParseSimOptions({"--tcp", "127.0.0.1:0", "--demo", "--model", "DAX-02"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->Demo);
    EXPECT_EQ(options->DeviceModel, Model::Dax02);
    EXPECT_EQ(options->ConfiguratorSettings, "");

    options = ParseSimOptions({"--tcp", "127.0.0.1:0", "--demo", "--configurator-settings", "build/demo-home"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->ConfiguratorSettings, "build/demo-home");

    struct Bad {
        std::vector<std::string> args;
        std::string error;
    };
    // Each refusal names the option and quotes the rejected value. For --save-data, a missing
    // folder, the root, an existing folder with or without a slash, and a path under a device file
    // are all refused.
    const Bad bad[] = {
        {{}, "give exactly one of --tcp HOST:PORT, --pty and --relay HOST:PORT"},
        {{"--pty", "--tcp", "h:1"}, "give exactly one of --tcp HOST:PORT, --pty and --relay HOST:PORT"},
        {{"--tcp", "4001"}, "--tcp: expected HOST:PORT, got \"4001\""},
        {{"--pty", "--model", "DAX-03"}, "--model: expected DAX-01 or DAX-02, got \"DAX-03\""},
        {{"--pty", "--addr", "255"}, "--addr: expected a number from 0 to 254, got \"255\""},
        {{"--pty", "--split", "4"}, "--split: expected N:MS, got \"4\""},
        {{"--pty", "--delay"}, "--delay needs a value"},
        {{"--pty", "--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"--pty", "--model", "DAX-02", "--data", "a.daxdat"}, "--model and --data exclude each other: the data file names the model"},
        {{"--pty", "--save-data"}, "--save-data needs a value"},
        // Saved only when the simulator stops: a name that cannot be saved is refused at the start.
        {{"--pty", "--save-data", "/no/such/folder/out.daxdat"},
         "--save-data: expected a file in a folder that is there, got \"/no/such/folder/out.daxdat\""},
        {{"--pty", "--save-data", "/"}, "--save-data: expected a file in a folder that is there, got \"/\""},
        {{"--pty", "--save-data", "/tmp"}, "--save-data: expected a file in a folder that is there, got \"/tmp\""},
        {{"--pty", "--save-data", "/tmp/"}, "--save-data: expected a file in a folder that is there, got \"/tmp/\""},
        {{"--pty", "--save-data", "/dev/null/out.daxdat"},
         "--save-data: expected a file in a folder that is there, got \"/dev/null/out.daxdat\""},
        {{"--pty", "--demo", "--data", "a.daxdat"}, "--demo and --data exclude each other"},
        {{"--pty", "--configurator-settings", "home"}, "--configurator-settings needs --tcp HOST:PORT"},
        {{"--tcp", "h:1", "--configurator-settings"}, "--configurator-settings needs a value"},
    };
    for (const Bad& b : bad) {
        std::string message;
        // Parsing must fail and leave exactly this message.
        EXPECT_FALSE(ParseSimOptions(b.args, message));
        EXPECT_EQ(message, b.error);
    }
}

} // namespace
