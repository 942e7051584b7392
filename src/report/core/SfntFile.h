#pragma once

// The frame of a TrueType font file, which the PDF export's subsets and the faces made for paper
// are both written in: the offset table with its binary-search fields, the table records sorted
// by tag, each table's checksum and the whole file's checksum adjustment in head. One writer, so
// that both roads' fonts are framed alike.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace sfnt {

constexpr size_t kOffsetTableSize = 12; // sfnt version, numTables and the three search fields
constexpr size_t kTableRecordSize = 16; // tag, checksum, offset, length
constexpr uint32_t kTrueTypeVersion = 0x00010000;
// What the words of a sound font file add up to, its checkSumAdjustment included.
constexpr uint32_t kChecksumMagic = 0xB1B0AFBA;
constexpr size_t kHeadAdjustmentOffset = 8; // checkSumAdjustment in head

// A tag as the 32-bit big-endian value of its four characters, so that tags sort as their texts
// do ("OS/2" < "cmap" < "head").
constexpr uint32_t Tag(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

// The tag of the first four characters of a text (blanks after a shorter one).
constexpr uint32_t Tag(std::string_view text)
{
    uint32_t tag = 0;
    for (size_t i = 0; i < 4; ++i)
        tag = tag << 8 | (i < text.size() ? uint8_t(text[i]) : uint8_t(' '));
    return tag;
}

// The 32-bit sum of the bytes taken as big-endian words, a last partial word counting with its
// missing bytes as zero.
uint32_t Checksum(std::span<const uint8_t> bytes);

// Rounded up to a multiple of 4 (the places of tables in a font file).
constexpr uint64_t RoundUp4(uint64_t value)
{
    return (value + 3) & ~uint64_t{3};
}

struct TableRecord {
    uint32_t Tag = 0;
    uint32_t Checksum = 0;
    uint32_t Offset = 0;
    uint32_t Length = 0;
};

// Writes the offset table of `version` and the records, sorted by tag, at the start of `file`,
// which must hold them (kOffsetTableSize + kTableRecordSize per record); the search fields
// follow the number of records.
void WriteDirectory(std::span<uint8_t> file, uint32_t version, std::vector<TableRecord> records);

struct Table {
    uint32_t Tag = 0;
    std::vector<uint8_t> Data;
};

// A font file of the tables, each at a multiple of 4 after the directory, zeros padding them,
// every checksum taken and, where there is a head table of at least 12 bytes, its
// checkSumAdjustment set so that the file's words add up to kChecksumMagic. Each table's bytes
// are given back as soon as they are in the file (a face's outlines may be many megabytes).
QByteArray Write(std::vector<Table> tables, uint32_t version = kTrueTypeVersion);

} // namespace sfnt
