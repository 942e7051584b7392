/*
 * Assembles an sfnt font file in memory from tagged tables. Write sorts the tables by tag, copies
 * each after the table directory at a 4-byte boundary, and records its checksum, offset and
 * length. WriteDirectory then writes the offset table and the sorted records. Last, Write stores
 * the head table's checksum adjustment, which is computed over the completed file.
 */
#include "SfntFile.h"

#include "platform/ByteOrder.h"

#include <algorithm>

namespace sfnt {

using platform::WriteBigEndian;

// Big-endian 32-bit words are summed with unsigned wrap-around, and 1 to 3 trailing bytes are
// padded to a word with zeros: bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
uint32_t Checksum(std::span<const uint8_t> bytes)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4)
        sum += uint32_t{bytes[i]} << 24 | uint32_t{bytes[i + 1]} << 16 | uint32_t{bytes[i + 2]} << 8 | bytes[i + 3];
    uint32_t last = 0;
    for (size_t k = 0; i + k < bytes.size(); ++k)
        last |= uint32_t{bytes[i + k]} << (24 - 8 * k);
    return sum + last;
}

void WriteDirectory(std::span<uint8_t> file, uint32_t version, std::vector<TableRecord> records)
{
    std::sort(records.begin(), records.end(), [](const TableRecord& a, const TableRecord& b) { return a.Tag < b.Tag; });
    const auto count = static_cast<uint16_t>(records.size());
    // The largest power of two not above count: for 10 tables, power 8 and log2 3, so searchRange
    // is 128 and rangeShift is 160 - 128 = 32.
    uint16_t power = 1;
    uint16_t log2 = 0;
    while (count > 0 && power * 2 <= count) {
        power = static_cast<uint16_t>(power * 2);
        ++log2;
    }
    const auto searchRange = static_cast<uint16_t>(power * 16);
    WriteBigEndian<uint32_t>(file, 0, version);
    WriteBigEndian<uint16_t>(file, 4, count);
    WriteBigEndian<uint16_t>(file, 6, searchRange);
    WriteBigEndian<uint16_t>(file, 8, log2);
    WriteBigEndian<uint16_t>(file, 10, static_cast<uint16_t>(count * 16 - searchRange));
    size_t at = kOffsetTableSize;
    for (const TableRecord& record : records) {
        WriteBigEndian<uint32_t>(file, at, record.Tag);
        WriteBigEndian<uint32_t>(file, at + 4, record.Checksum);
        WriteBigEndian<uint32_t>(file, at + 8, record.Offset);
        WriteBigEndian<uint32_t>(file, at + 12, record.Length);
        at += kTableRecordSize;
    }
}

QByteArray Write(std::vector<Table> tables, uint32_t version)
{
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.Tag < b.Tag; });
    const size_t directory = kOffsetTableSize + kTableRecordSize * tables.size();
    uint64_t size = directory;
    for (const Table& table : tables)
        size = RoundUp4(size + table.Data.size());
    QByteArray file(static_cast<qsizetype>(size), '\0');
    const std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(file.data()), static_cast<size_t>(file.size()));
    std::vector<TableRecord> records;
    records.reserve(tables.size());
    size_t at = directory;
    size_t head = 0;
    for (Table& table : tables) {
        // The adjustment is zeroed before the table's checksum and the file sum are taken. `at` is
        // never 0 because the directory precedes every table, so head 0 means the file has no head
        // table.
        if (table.Tag == Tag("head") && table.Data.size() >= kHeadAdjustmentOffset + 4) {
            WriteBigEndian<uint32_t>(table.Data, kHeadAdjustmentOffset, 0);
            head = at;
        }
        records.push_back({table.Tag, Checksum(table.Data), static_cast<uint32_t>(at), static_cast<uint32_t>(table.Data.size())});
        std::copy(table.Data.begin(), table.Data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        at = static_cast<size_t>(RoundUp4(at + table.Data.size()));
        // Releases each table's bytes as soon as they are copied.
        std::vector<uint8_t>().swap(table.Data);
    }
    WriteDirectory(bytes, version, std::move(records));
    if (head != 0)
        WriteBigEndian<uint32_t>(bytes, head + kHeadAdjustmentOffset, kChecksumMagic - Checksum(bytes));
    return file;
}

} // namespace sfnt
