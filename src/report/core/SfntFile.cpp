#include "SfntFile.h"

#include "platform/ByteOrder.h"

#include <algorithm>

namespace sfnt {

using platform::WriteBigEndian;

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

std::vector<uint8_t> Write(std::vector<Table> tables, uint32_t version)
{
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.Tag < b.Tag; });
    std::vector<uint8_t> file(kOffsetTableSize + kTableRecordSize * tables.size(), 0);
    std::vector<TableRecord> records;
    records.reserve(tables.size());
    size_t head = 0;
    for (Table& table : tables) {
        if (table.Tag == Tag("head") && table.Data.size() >= kHeadAdjustmentOffset + 4) {
            WriteBigEndian<uint32_t>(table.Data, kHeadAdjustmentOffset, 0);
            head = file.size();
        }
        records.push_back({table.Tag, Checksum(table.Data), static_cast<uint32_t>(file.size()),
                           static_cast<uint32_t>(table.Data.size())});
        file.insert(file.end(), table.Data.begin(), table.Data.end());
        file.resize(static_cast<size_t>(RoundUp4(file.size())), 0);
    }
    WriteDirectory(file, version, std::move(records));
    if (head != 0)
        WriteBigEndian<uint32_t>(file, head + kHeadAdjustmentOffset, kChecksumMagic - Checksum(file));
    return file;
}

} // namespace sfnt
