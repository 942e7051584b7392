/*
 * Checks the GPRS relay wire format without any sockets. It covers the exact bytes of data, status
 * and handshake packets, the 16-byte device-ID field and its Windows-1251 conversion in both
 * directions, and GprsPacketSplitter. The splitter turns arbitrary read blocks into data and
 * status reports. Its tests feed the same streams cut at different points or with damaged bytes.
 * They check that reports come out in stream order, that a good packet is never lost behind a
 * damaged one, and that PendingBytes holds only an unfinished tail.
 */
#include "comm/Crc16.h"
#include "comm/GprsProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Joins byte blocks in order into one stream.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(GprsPackets, GoldenBytes)
{
    // Wrapped with sequence 0, this 8-byte request becomes 0x50, sequence 00 00, length 08 00, the
    // request, then the checksum 02 5A: a 15-byte packet.
    const Bytes request = {0x00, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x71, 0xDC};
    EXPECT_EQ(gprs::BuildDataPacket(0, request),
              (Bytes{0x50, 0x00, 0x00, 0x08, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x71, 0xDC, 0x02, 0x5A}));
    // Sequence and length little-endian; the checksum covers everything before it.
    const Bytes packet = gprs::BuildDataPacket(0x1234, request);
    ASSERT_EQ(packet.size(), 15u);
    // Sequence 0x1234 is stored as 34 12.
    EXPECT_EQ(packet[1], 0x34);
    EXPECT_EQ(packet[2], 0x12);
    // The checksum is a Modbus CRC over the 13 bytes before it, read little-endian from bytes 13
    // and 14.
    EXPECT_EQ(Crc16Modbus(std::span<const uint8_t>(packet).first(13)), packet[13] | (packet[14] << 8));

    EXPECT_EQ(gprs::kActivation, (std::array<uint8_t, 4>{0x02, 0x01, 0xC1, 0x10}));
    // The activation message is 02 01 followed by their own CRC, 0x10C1, stored low byte first.
    EXPECT_EQ(Crc16Modbus(std::span<const uint8_t>(gprs::kActivation).first(2)), 0x10C1);
    EXPECT_EQ(gprs::kClientInfo,
              (std::array<uint8_t, 11>{0x10, 'Z', 'I', 'V', 'A', 'Z', 'E', 0x01, 0x00, 0x03, 0x18}));

    // The status packet holds 0x80, sequence 0x0102 as 02 01, the third argument in byte 3, and a
    // checksum over those four bytes.
    const auto status = gprs::BuildStatusPacket(0x0102, 0x00, 0x07);
    EXPECT_EQ(status[0], 0x80);
    EXPECT_EQ(status[1], 0x02);
    EXPECT_EQ(status[2], 0x01);
    EXPECT_EQ(status[3], 0x07);
    EXPECT_EQ(Crc16Modbus(std::span<const uint8_t>(status).first(4)), status[4] | (status[5] << 8));

    // A packet adds 7 bytes (a 5-byte header and a 2-byte checksum) to its payload, so a
    // kMaxPayload payload exactly fills kBufferSize; one byte more yields an empty packet.
    EXPECT_EQ(gprs::BuildDataPacket(1, Bytes(gprs::kMaxPayload, 0)).size(), gprs::kBufferSize);
    EXPECT_TRUE(gprs::BuildDataPacket(1, Bytes(gprs::kMaxPayload + 1, 0)).empty());
}

TEST(GprsPackets, DeviceIdField)
{
    struct Case {
        const char* name;
        std::string id;
        Bytes field;
    } const cases[] = {
        {"short ID padded with zeros", "ABC", Bytes{'A', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"20 characters: the first 16", "0123456789ABCDEFGHIJ",
         Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'}},
        {"exactly 16: no terminating zero", "0123456789abcdef",
         Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'}},
        {"Cyrillic in Windows-1251", "ПРИБОР", Bytes{0xCF, 0xD0, 0xC8, 0xC1, 0xCE, 0xD0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"empty", "", Bytes(16, 0)},
    };
    // Each ID becomes exactly 16 bytes: cut after 16, zero-padded when shorter, with no terminator
    // when it fills the field. UTF-8 Cyrillic becomes one byte per letter.
    for (const Case& c : cases) {
        const auto field = gprs::DeviceIdField(c.id);
        EXPECT_EQ(Bytes(field.begin(), field.end()), c.field) << c.name;
        // The association message is 0x03 followed by the same 16-byte field.
        const auto message = gprs::AssociationMessage(c.id);
        EXPECT_EQ(message[0], 0x03) << c.name;
        EXPECT_EQ(Bytes(message.begin() + 1, message.end()), c.field) << c.name;
    }
}

// An ID a command line names fits the field whole or is refused: 1 to 16 bytes in Windows-1251
// (counted here by hand), every character one the code page has (U+0098 its byte 0x98).
TEST(GprsPackets, DeviceIdFitsTheFieldWholeOrNot)
{
    // Length is counted after conversion. Sixteen Cyrillic letters are 32 UTF-8 bytes but 16 in
    // Windows-1251, so they fit and 17 do not. The arrow and U+FFFD have no Windows-1251 byte and
    // are refused.
    const struct {
        const char* name;
        std::string id;
        bool fits;
    } cases[] = {
        {"one byte", "A", true},
        {"16 bytes", "0123456789abcdef", true},
        {"17 bytes", "0123456789abcdefg", false},
        {"16 Cyrillic letters, one byte each", "ПРИБОРПРИБОРПРИБ", true},
        {"17 Cyrillic letters", "ПРИБОРПРИБОРПРИБО", false},
        {"the unassigned byte", "\xC2\x98" "1", true},
        {"an arrow Windows-1251 lacks", "DAX\xE2\x86\x92" "1", false},
        {"a replacement character", "DAX\xEF\xBF\xBD", false},
        {"empty", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gprs::DeviceIdFits(c.id), c.fits) << c.name;
}

// Every ID the server lists must be associated with exactly its own bytes, the byte 0x98
// (unassigned in Windows-1251) included: once it came back as '?' and the device was
// unreachable.
TEST(GprsPackets, EveryListedDeviceIdIsAssociatedWithItsOwnBytes)
{
    struct Case {
        const char* name;
        Bytes id;
    } const cases[] = {
        {"the unassigned byte alone", {0x98}},
        {"the unassigned byte between letters", {'D', 0x98, 'X', 0xCF}},
        {"16 bytes ending in it", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 0x98}},
        {"every other high byte", {0x80, 0x97, 0x99, 0xA0, 0xB9, 0xC0, 0xFF}},
    };
    for (const Case& c : cases) {
        GPRS_UDP_CHANEL_DATA record;
        // The ID bytes go in at offset 10 of the record, where DeviceId reads them.
        std::copy(c.id.begin(), c.id.end(), record.bytes.begin() + 10);
        const std::string text = record.DeviceId();
        // DeviceId must not produce U+FFFD, which would lose the byte. Converting its text back
        // must give the original bytes zero-padded to kDeviceIdSize.
        EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << c.name;
        Bytes expected = c.id;
        expected.resize(gprs::kDeviceIdSize, 0);
        const auto field = gprs::DeviceIdField(text);
        EXPECT_EQ(Bytes(field.begin(), field.end()), expected) << c.name;
    }
    // UTF-8 C2 98 converts back to the single byte 0x98.
    EXPECT_EQ(gprs::DeviceIdField("\xC2\x98" "1")[0], 0x98);
}

// Comparable form of a splitter report: a data flag, the sequence, and either the payload or the
// status byte as a one-element vector.
struct Report {
    bool data;
    uint16_t sequence;
    Bytes payloadOrStatus;
    bool operator==(const Report&) const = default;
};

std::vector<Report> Simplify(const std::vector<GprsPacketReport>& reports)
{
    std::vector<Report> out;
    for (const GprsPacketReport& r : reports) {
        if (r.kind == GprsPacketReport::Kind::Data)
            out.push_back({true, r.sequence, r.payload});
        else
            out.push_back({false, r.sequence, {r.status}});
    }
    return out;
}

TEST(GprsPacketSplitter, Table)
{
    // answerB ends in 00 00 rather than a Modbus CRC, yet it is still expected as a report, so the
    // splitter checks only the packet's own checksum.
    const Bytes answerA = {0x00, 0x04, 0x02, 0x12, 0x34, 0xB5, 0x33};
    const Bytes answerB = {0x00, 0x03, 0x02, 0xAB, 0xCD, 0x00, 0x00};
    const Bytes dataA = gprs::BuildDataPacket(7, answerA);
    const Bytes dataB = gprs::BuildDataPacket(8, answerB);
    const auto statusArray = gprs::BuildStatusPacket(9, 0x05, 0x33);
    const Bytes status(statusArray.begin(), statusArray.end());
    Bytes badA = dataA;
    // Byte 6 is the second payload byte, just past the 5-byte header; flipping it fails the packet
    // checksum.
    badA[6] ^= 0xFF;   // payload byte damaged
    Bytes badStatus = status;
    badStatus[3] ^= 0x01;
    Bytes tooLong = {0x50, 0x01, 0x00, 0xFF, 0xFF};   // length 65535: no packet start
    // A damaged answer whose register values read as the start of a 256-byte packet.
    Bytes badLooksLonger = gprs::BuildDataPacket(5, Bytes{0x00, 0x03, 0x06, 0x50, 0x00, 0x00, 0x00, 0x01, 0x00});
    // With its last checksum byte damaged the outer packet fails, and its payload bytes 50 00 00
    // 00 01 then look like a header announcing 0x0100 bytes. The splitter must not wait for those
    // bytes before finding dataB.
    badLooksLonger.back() ^= 0xFF;
    const Report a{true, 7, answerA};
    const Report b{true, 8, answerB};
    const Report s{false, 9, {0x33}};

    struct Case {
        const char* name;
        std::vector<Bytes> reads;
        std::vector<Report> expected;
        // Bytes still held after the last read; dataA is 14 bytes, so cutting off its last byte
        // leaves 13.
        size_t pendingAfter;
    } const cases[] = {
        {"one data packet", {dataA}, {a}, 0},
        {"two data packets in one block, in order", {Concat({dataA, dataB})}, {a, b}, 0},
        {"data then status", {Concat({dataA, status})}, {a, s}, 0},
        {"bad checksum skipped, the packet behind it read", {Concat({badA, dataB})}, {b}, 0},
        {"nothing within a damaged packet is waited for", {Concat({badLooksLonger, dataB})}, {b}, 0},
        {"the same when the good packet comes in the next read", {badLooksLonger, dataB}, {b}, 0},
        {"status with bad checksum does not drop what follows", {Concat({badStatus, dataA})}, {a}, 0},
        {"garbage before a packet", {Concat({Bytes{0x01, 0x02, 0x7F}, dataA})}, {a}, 0},
        {"length beyond the largest payload is no start", {Concat({tooLong, dataB})}, {b}, 0},
        {"cut packet completed by the next read", {Bytes(dataA.begin(), dataA.begin() + 9), Bytes(dataA.begin() + 9, dataA.end())}, {a}, 0},
        {"header cut after two bytes", {Bytes(dataB.begin(), dataB.begin() + 2), Bytes(dataB.begin() + 2, dataB.end())}, {b}, 0},
        {"status cut", {Bytes(status.begin(), status.begin() + 3), Bytes(status.begin() + 3, status.end())}, {s}, 0},
        {"unfinished packet waits", {Bytes(dataA.begin(), dataA.end() - 1)}, {}, dataA.size() - 1},
        {"empty read", {Bytes{}}, {}, 0},
    };
    // Each case uses a new splitter and feeds its reads one after another into one report list.
    for (const Case& c : cases) {
        GprsPacketSplitter splitter;
        std::vector<GprsPacketReport> reports;
        for (const Bytes& read : c.reads)
            splitter.Feed(read, reports);
        EXPECT_EQ(Simplify(reports), c.expected) << c.name;
        EXPECT_EQ(splitter.PendingBytes(), c.pendingAfter) << c.name;
    }
}

TEST(GprsPacketSplitter, EveryCutAndByteByByte)
{
    // 265 + 7 = 272 bytes. Every payload byte equals the start byte 0x50, so a splitter that
    // looked for packet starts inside a packet it is reading would break it up.
    const Bytes page(265, 0x50);   // an archive page answer full of 'P' bytes: 272-byte packet
    const Bytes small = {0x00, 0x11, 0x80, 0x90};
    const auto status = gprs::BuildStatusPacket(3, 0, 0);
    const Bytes stream = Concat({gprs::BuildDataPacket(1, page), gprs::BuildDataPacket(2, small), Bytes(status.begin(), status.end())});
    // Cuts run from 0 to the full length, so one half may be empty; all three packets must come
    // out whole with no skipped bytes.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        GprsPacketSplitter splitter;
        std::vector<GprsPacketReport> reports;
        splitter.Feed(std::span<const uint8_t>(stream).first(cut), reports);
        splitter.Feed(std::span<const uint8_t>(stream).subspan(cut), reports);
        ASSERT_EQ(reports.size(), 3u) << "cut at " << cut;
        EXPECT_EQ(reports[0].payload, page);
        EXPECT_EQ(reports[1].sequence, 2);
        EXPECT_EQ(reports[2].kind, GprsPacketReport::Kind::Status);
        EXPECT_EQ(splitter.SkippedBytes(), 0u);
    }
    GprsPacketSplitter splitter;
    std::vector<GprsPacketReport> reports;
    // Fed one byte at a time, the same stream still yields all three reports and leaves nothing
    // pending.
    for (const uint8_t byte : stream)
        splitter.Feed(std::span<const uint8_t>(&byte, 1), reports);
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_EQ(splitter.PendingBytes(), 0u);
}

TEST(GprsPacketSplitter, ResynchronisesAfterDamageWithinALongStream)
{
    Bytes stream;
    // Twenty packets of 27 bytes each (a 20-byte payload plus 7).
    for (uint16_t sequence = 0; sequence < 20; ++sequence) {
        Bytes packet = gprs::BuildDataPacket(sequence, Bytes(20, static_cast<uint8_t>(0x80 + sequence)));
        // Sequences 2, 7, 12 and 17 get payload byte 5 flipped.
        if (sequence % 5 == 2)
            packet[10] ^= 0x55;   // four damaged packets
        stream.insert(stream.end(), packet.begin(), packet.end());
    }
    GprsPacketSplitter splitter;
    std::vector<GprsPacketReport> reports;
    // Reads are 37 bytes, which do not line up with the 27-byte packets, so damage and packet
    // starts fall across read boundaries.
    for (size_t position = 0; position < stream.size(); position += 37)
        splitter.Feed(std::span<const uint8_t>(stream).subspan(position, std::min<size_t>(37, stream.size() - position)), reports);
    std::vector<uint16_t> sequences;
    for (const auto& r : reports)
        sequences.push_back(r.sequence);
    // Only the four damaged packets are missing; every packet after a damaged one is still found.
    EXPECT_EQ(sequences, (std::vector<uint16_t>{0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19}));
}

} // namespace
