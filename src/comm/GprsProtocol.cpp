/*
 * Encodes and decodes the GPRS relay protocol. Device IDs are converted between UTF-8 text and a
 * fixed Windows-1251 field. Association, data and status packets are built and sealed with a
 * little-endian CRC-16/Modbus. GprsPacketSplitter cuts a received byte stream back into packets,
 * keeping the bytes of an incomplete packet between calls to Feed. QueryDeviceList asks a relay
 * server over TCP for its version, then its device count, then the device records, in that order.
 */
#include "GprsProtocol.h"

#include "Crc16.h"
#include "Sysutil.h"
#include "Texts.h"
#include "platform/ByteOrder.h"
#include "platform/Cp1251.h"
#include "platform/SocketCore.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <netinet/in.h>

namespace {

using platform::ReadLittleEndian;

// The checksum over the first `length` bytes equals the little-endian number behind them.
bool ChecksumMatches(std::span<const uint8_t> bytes, size_t length)
{
    // The caller must supply at least length + 2 bytes: the two bytes after the checked range are
    // read as the stored checksum.
    return Crc16Modbus(bytes.first(length)) == ReadLittleEndian<uint16_t>(bytes, length);
}

// Device IDs must survive the way from the server's list to the association message byte
// for byte. Windows-1251 leaves the byte 0x98 unassigned, which the text codec turns into
// U+FFFD and back into '?': a listed ID holding it could never be associated. In IDs that
// byte stands for U+0098 (as the WHATWG windows-1251 mapping has it) in both directions.
constexpr uint8_t kUnassignedByte = 0x98;
constexpr std::string_view kUnassignedByteUtf8 = "\xC2\x98";

// Runs of bytes between 0x98 bytes go through the codec, and each 0x98 becomes the UTF-8 pair C2
// 98. The bytes 41 98 42 give "A", then C2 98, then "B".
std::string DeviceIdBytesToUtf8(std::span<const uint8_t> bytes)
{
    std::string text;
    auto from = bytes.begin();
    for (auto at = bytes.begin(); at != bytes.end(); ++at) {
        if (*at != kUnassignedByte)
            continue;
        text += platform::Cp1251ToUtf8(std::string(from, at));
        text += kUnassignedByteUtf8;
        from = at + 1;
    }
    text += platform::Cp1251ToUtf8(std::string(from, bytes.end()));
    return text;
}

// Each C2 98 pair becomes the byte 0x98, and the text between pairs goes through the codec. Once
// no pair is left, substr with npos takes the rest of the text and the loop returns.
std::string DeviceIdUtf8ToBytes(std::string_view text)
{
    std::string bytes;
    for (;;) {
        const size_t at = text.find(kUnassignedByteUtf8);
        bytes += platform::Utf8ToCp1251(text.substr(0, at));
        if (at == std::string_view::npos)
            return bytes;
        bytes += static_cast<char>(kUnassignedByte);
        text.remove_prefix(at + kUnassignedByteUtf8.size());
    }
}

} // namespace

namespace gprs {

bool IsVersionAnswer(std::span<const uint8_t> answer)
{
    // Byte 0 is not checked here; QueryDeviceList requires it to be 0.
    return answer.size() == kVersionAnswerSize &&
           std::equal(kServerSignature.begin(), kServerSignature.end(), answer.begin() + 1);
}

bool DeviceIdFits(std::string_view deviceIdUtf8)
{
    // An ID fits only when its bytes number 1 to kDeviceIdSize and convert back to the same text.
    // A character that Windows-1251 cannot hold changes on the way and fails the comparison.
    const std::string bytes = DeviceIdUtf8ToBytes(deviceIdUtf8);
    return !bytes.empty() && bytes.size() <= kDeviceIdSize &&
           DeviceIdBytesToUtf8(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) ==
               deviceIdUtf8;
}

std::string DeviceIdMistake(std::string_view option, std::string_view value)
{
    std::string text(option);
    text += ": expected 1 to 16 characters of Windows-1251, got \"";
    text += value;
    text += '"';
    return text;
}

std::array<uint8_t, kDeviceIdSize> DeviceIdField(std::string_view deviceIdUtf8)
{
    const std::string bytes = DeviceIdUtf8ToBytes(deviceIdUtf8);
    std::array<uint8_t, kDeviceIdSize> field{};
    // Shorter IDs are padded with zero bytes, and longer ones are cut at kDeviceIdSize. An ID that
    // fills the field has no zero after it, and DeviceId handles that by stopping at the field's
    // end.
    std::memcpy(field.data(), bytes.data(), std::min(bytes.size(), field.size()));
    return field;
}

std::array<uint8_t, kAssociationSize> AssociationMessage(std::string_view deviceIdUtf8)
{
    std::array<uint8_t, kAssociationSize> message{};
    message[0] = kAssociationMark;
    const auto field = DeviceIdField(deviceIdUtf8);
    std::copy(field.begin(), field.end(), message.begin() + 1);
    return message;
}

std::vector<uint8_t> BuildDataPacket(uint16_t sequence, std::span<const uint8_t> payload)
{
    // An over-long payload yields an empty vector, which a caller must treat as no packet.
    if (payload.size() > kMaxPayload)
        return {};
    std::vector<uint8_t> packet;
    packet.reserve(kDataPacketOverhead + payload.size());
    // Sequence 0x0102 with a 3-byte payload gives the mark, 02 01, 03 00, the three payload bytes
    // and the CRC of those eight bytes: ten bytes in all.
    packet.push_back(kDataPacketMark);
    platform::AppendLittleEndian(packet, sequence);
    platform::AppendLittleEndian(packet, static_cast<uint16_t>(payload.size()));
    packet.insert(packet.end(), payload.begin(), payload.end());
    platform::AppendLittleEndian(packet, Crc16Modbus(packet));
    return packet;
}

std::array<uint8_t, kStatusPacketSize> BuildStatusPacket(uint16_t sequence, uint8_t kind, uint8_t status)
{
    // Byte 0 is the kind with the status bit set, which is how Feed tells a status packet from a
    // data packet.
    std::array<uint8_t, kStatusPacketSize> packet = {static_cast<uint8_t>(kind | kStatusPacketBit)};
    platform::WriteLittleEndian(std::span<uint8_t>(packet), 1, sequence);
    packet[3] = status;
    // Bytes 1 and 2 hold the sequence, byte 3 the status, and bytes 4 and 5 the CRC of the first
    // four bytes.
    platform::WriteLittleEndian(std::span<uint8_t>(packet), 4, Crc16Modbus(std::span<const uint8_t>(packet).first(4)));
    return packet;
}

} // namespace gprs

// New bytes join those left over from the last call, and scanning starts at the front. Bytes of an
// incomplete packet stay pending for the next call. Every byte dropped, alone or as part of a
// damaged data packet, is counted in skipped_.
void GprsPacketSplitter::Feed(std::span<const uint8_t> bytes, std::vector<GprsPacketReport>& reports)
{
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    const std::span<const uint8_t> all(pending_);
    size_t position = 0;
    while (position < all.size()) {
        const std::span<const uint8_t> rest = all.subspan(position);
        const uint8_t first = rest[0];
        if (first & gprs::kStatusPacketBit) {
            // Too few bytes to judge the packet: they are kept until more arrive.
            if (rest.size() < gprs::kStatusPacketSize)
                break;
            // A status packet whose checksum fails is not skipped whole; only its first byte is
            // dropped, and the scan goes on at the next byte.
            if (ChecksumMatches(rest, 4)) {
                reports.push_back({GprsPacketReport::Kind::Status, ReadLittleEndian<uint16_t>(rest, 1), rest[3], {}});
                position += gprs::kStatusPacketSize;
                continue;
            }
        } else if (first == gprs::kDataPacketMark) {
            if (rest.size() < gprs::kDataHeaderSize)
                break;
            const size_t length = ReadLittleEndian<uint16_t>(rest, 3);
            // A length over kMaxPayload cannot belong to a data packet, so the mark is dropped as
            // a stray byte rather than waited on.
            if (length <= gprs::kMaxPayload) {
                const size_t total = gprs::kDataPacketOverhead + length;
                // With a length of 3, the packet needs kDataPacketOverhead + 3 bytes before its
                // checksum can be checked.
                if (rest.size() < total)
                    break;
                if (ChecksumMatches(rest, gprs::kDataHeaderSize + length)) {
                    const auto payload = rest.subspan(gprs::kDataHeaderSize, length);
                    reports.push_back({GprsPacketReport::Kind::Data, ReadLittleEndian<uint16_t>(rest, 1), 0,
                                       std::vector<uint8_t>(payload.begin(), payload.end())});
                } else {
                    // A damaged packet is skipped whole: its own bytes may look like the start of
                    // a longer packet, and waiting for that one would hold up the good packet behind.
                    skipped_ += total;
                }
                position += total;
                continue;
            }
        }
        // No packet starts here: look for one at the next byte.
        ++position;
        ++skipped_;
    }
    // Only the consumed front is erased, because position stops at the first incomplete packet.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(position));
}

std::string GPRS_UDP_CHANEL_DATA::DeviceId() const
{
    // The ID field starts at offset 10 of the record, and the text ends at the field's first zero
    // byte or at its end.
    const auto field = std::span<const uint8_t>(bytes).subspan(10, gprs::kDeviceIdSize);
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return DeviceIdBytesToUtf8(std::span<const uint8_t>(field.begin(), end));
}

bool QueryDeviceList(std::string_view address, int32_t port, std::vector<GPRS_UDP_CHANEL_DATA>& list,
                     const GprsTimings& timings, std::string* failure)
{
    // Every failure goes through here, and the reason is stored only when the caller passed a
    // place for it.
    const auto fail = [failure](std::string why) {
        if (failure != nullptr)
            *failure = std::move(why);
        return false;
    };
    // Closed on every way out with the object.
    auto socket = std::make_unique<TSyncSocket>(timings.listConnectMs, timings.listInterByteMs);
    if (!socket->Open(0, "", SOCK_STREAM, IPPROTO_TCP))
        return fail(SocketErrorText(socket->LastError()));
    if (!socket->ConnectByName(address, port)) {
        // Without an address no connection was tried: the error alone says it.
        const std::string error = SocketErrorText(socket->LastError());
        // With an empty address no connection was attempted, so the message carries the socket's
        // error text alone.
        if (address.empty())
            return fail(error);
        return fail(FormatText(comm::kConnectFailedFormat, std::string(address).c_str(), port, error.c_str()));
    }

    std::array<uint8_t, gprs::kVersionAnswerSize> version{};
    // Each answer must come back at exactly its full size from one receive; a shorter answer
    // counts as failure.
    if (socket->Send(gprs::kVersionQuery, 0) < 0 || socket->Receive(version, 0) != static_cast<int32_t>(version.size()))
        return fail(comm::kServerVersionFailedText);
    if (version[0] != 0x00 || !gprs::IsVersionAnswer(version))
        return fail(comm::kServerVersionFailedText);

    std::array<uint8_t, gprs::kDeviceCountAnswerSize> answer{};
    if (socket->Send(gprs::kDeviceCountQuery, 0) < 0 || socket->Receive(answer, 0) != static_cast<int32_t>(answer.size()))
        return fail(comm::kDeviceListFailedText);
    // The count and list answers each repeat the first byte of their query.
    if (answer[0] != gprs::kDeviceCountQuery[0])
        return fail(comm::kDeviceListFailedText);
    // A server that reports no devices succeeds at once and leaves list as it was.
    if (ReadLittleEndian<uint32_t>(answer, 2) == 0)
        return true;

    if (socket->Send(gprs::kDeviceListQuery, 0) < 0 || socket->Receive(answer, 0) != static_cast<int32_t>(answer.size()))
        return fail(comm::kDeviceListFailedText);
    if (answer[0] != gprs::kDeviceListQuery[0])
        return fail(comm::kDeviceListFailedText);
    // The list answer reuses the same buffer and size, and the count at offset 2 decides how many
    // record bytes are read next.
    const uint32_t count = ReadLittleEndian<uint32_t>(answer, 2);
    // The count is capped before it sizes the allocation below.
    if (count > gprs::kMaxDeviceRecords)
        return fail(comm::kDeviceListFailedText);

    std::vector<uint8_t> records(static_cast<size_t>(count) * gprs::kDeviceRecordSize);
    size_t received = 0;
    // Records may arrive over several receives. The loop reads until count times kDeviceRecordSize
    // bytes are in, and a zero or failed receive ends the query.
    while (received < records.size()) {
        const int32_t got = socket->Receive(std::span<uint8_t>(records).subspan(received), 0);
        if (got <= 0)
            return fail(comm::kDeviceListFailedText);
        received += static_cast<size_t>(got);
    }
    // Records are appended only after all of them have arrived, so a failed query leaves list
    // unchanged. Existing entries are kept, not cleared.
    for (size_t offset = 0; offset < records.size(); offset += gprs::kDeviceRecordSize) {
        GPRS_UDP_CHANEL_DATA record;
        std::memcpy(record.bytes.data(), records.data() + offset, record.bytes.size());
        list.push_back(record);
    }
    return true;
}
