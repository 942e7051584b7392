#pragma once

// Damaged fonts made from a real single TrueType font, each with one fault of the kind a
// hostile or broken font file holds. The font subsetter's tests and the fuzz replay's
// "crashed before" table share them.

#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace testsupport::hostilefonts {

using Bytes = std::vector<uint8_t>;

struct TableRecord {
    size_t record = 0; // where the 16-byte directory record lies
    uint32_t offset = 0;
    uint32_t length = 0;
};

inline std::optional<TableRecord> FindTable(const Bytes& font, const char* tag)
{
    const auto tables = platform::ReadBigEndian<uint16_t>(font, 4);
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * i;
        if (std::memcmp(font.data() + record, tag, 4) == 0)
            return TableRecord{record, platform::ReadBigEndian<uint32_t>(font, record + 8),
                               platform::ReadBigEndian<uint32_t>(font, record + 12)};
    }
    return std::nullopt;
}

inline TableRecord Table(const Bytes& font, const char* tag)
{
    const std::optional<TableRecord> found = FindTable(font, tag);
    if (!found)
        throw std::runtime_error(std::string("the font has no ") + tag + " table");
    return *found;
}

// The first directory record places its table past the end of the file.
inline Bytes TableOffsetPastEnd(Bytes font)
{
    platform::WriteBigEndian<uint32_t>(font, 12 + 8, static_cast<uint32_t>(font.size() + 16));
    return font;
}

// Every loca entry after the first points past the end of glyf, so glyph 0 (always kept)
// reaches beyond it.
inline Bytes LocaBeyondGlyf(Bytes font)
{
    const TableRecord head = Table(font, "head");
    const TableRecord loca = Table(font, "loca");
    const TableRecord glyf = Table(font, "glyf");
    const bool longFormat = platform::ReadBigEndian<int16_t>(font, head.offset + 50) == 1;
    const uint32_t beyond = glyf.length + 4096;
    if (longFormat) {
        for (size_t at = loca.offset + 4; at + 4 <= loca.offset + loca.length; at += 4)
            platform::WriteBigEndian<uint32_t>(font, at, beyond);
    } else {
        for (size_t at = loca.offset + 2; at + 2 <= loca.offset + loca.length; at += 2)
            platform::WriteBigEndian<uint16_t>(font, at, static_cast<uint16_t>(std::min<uint32_t>(beyond / 2, 0xFFFF)));
    }
    return font;
}

// The offset table claims this many tables.
inline Bytes NumTables(Bytes font, uint16_t count)
{
    platform::WriteBigEndian<uint16_t>(font, 4, count);
    return font;
}

// The first glyph with an outline of 16 bytes or more becomes a composite whose one
// component is that glyph itself; `glyph` receives its identifier.
inline Bytes CompositeOfItself(Bytes font, uint16_t* glyph = nullptr)
{
    const TableRecord head = Table(font, "head");
    const TableRecord loca = Table(font, "loca");
    const TableRecord glyf = Table(font, "glyf");
    const bool longFormat = platform::ReadBigEndian<int16_t>(font, head.offset + 50) == 1;
    const auto entry = [&](size_t i) {
        return longFormat ? platform::ReadBigEndian<uint32_t>(font, loca.offset + 4 * i)
                          : platform::ReadBigEndian<uint16_t>(font, loca.offset + 2 * i) * 2u;
    };
    const size_t glyphs = loca.length / (longFormat ? 4 : 2) - 1;
    for (size_t g = 0; g < glyphs && g <= 0xFFFF; ++g) {
        if (entry(g + 1) < entry(g) + 16)
            continue;
        const size_t at = glyf.offset + entry(g);
        std::fill(font.begin() + static_cast<std::ptrdiff_t>(at), font.begin() + static_cast<std::ptrdiff_t>(at + 16), 0);
        platform::WriteBigEndian<int16_t>(font, at, -1); // numberOfContours: a composite
        // The component: flags 0 (byte arguments, no more components), the glyph, two argument bytes.
        platform::WriteBigEndian<uint16_t>(font, at + 12, static_cast<uint16_t>(g));
        if (glyph)
            *glyph = static_cast<uint16_t>(g);
        return font;
    }
    throw std::runtime_error("the font has no glyph of 16 bytes or more");
}

// A collection header announcing two faces that ends after the first face's offset.
inline Bytes TruncatedCollectionHeader()
{
    Bytes header = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 20};
    return header;
}

// The OS/2 table is this many bytes long.
inline Bytes OS2Length(Bytes font, uint32_t length)
{
    platform::WriteBigEndian<uint32_t>(font, Table(font, "OS/2").record + 12, length);
    return font;
}

// maxp claims this many glyphs, whatever loca and hmtx hold.
inline Bytes NumGlyphs(Bytes font, uint16_t count)
{
    platform::WriteBigEndian<uint16_t>(font, Table(font, "maxp").offset + 4, count);
    return font;
}

// hhea claims this many pairs in hmtx.
inline Bytes NumberOfHMetrics(Bytes font, uint16_t count)
{
    platform::WriteBigEndian<uint16_t>(font, Table(font, "hhea").offset + 34, count);
    return font;
}

// hmtx's directory length two bytes short of what hhea and maxp count.
inline Bytes HmtxCutShort(Bytes font)
{
    const TableRecord hmtx = Table(font, "hmtx");
    platform::WriteBigEndian<uint32_t>(font, hmtx.record + 12, hmtx.length - 2);
    return font;
}

// The font behind a collection header of this version.
inline Bytes CollectionOfVersion(const Bytes& font, uint32_t version)
{
    Bytes file = {'t', 't', 'c', 'f'};
    platform::AppendBigEndian<uint32_t>(file, version);
    platform::AppendBigEndian<uint32_t>(file, 1);
    platform::AppendBigEndian<uint32_t>(file, 16);
    file.insert(file.end(), font.begin(), font.end());
    return file;
}

// The head table's fontRevision raised by one while its directory checksum stays: a copy that
// the font configuration takes over the installed font it was made from (the newer revision
// wins), and whose head table no longer matches its checksum.
inline Bytes NewerRevisionUnchecked(Bytes font)
{
    const size_t revision = Table(font, "head").offset + 4;
    platform::WriteBigEndian<uint32_t>(font, revision, platform::ReadBigEndian<uint32_t>(font, revision) + 0x10000);
    return font;
}

// Every format 4 subtable of cmap claims the largest length a format 4 length can hold, far
// past the end of the table.
inline Bytes Format4LengthPastTable(Bytes font)
{
    const TableRecord cmap = Table(font, "cmap");
    const auto subtables = platform::ReadBigEndian<uint16_t>(font, cmap.offset + 2);
    bool found = false;
    for (size_t i = 0; i < subtables; ++i) {
        const size_t at = cmap.offset + platform::ReadBigEndian<uint32_t>(font, cmap.offset + 4 + 8 * i + 4);
        if (platform::ReadBigEndian<uint16_t>(font, at) != 4)
            continue;
        platform::WriteBigEndian<uint16_t>(font, at + 2, 0xFFFF);
        found = true;
    }
    if (!found)
        throw std::runtime_error("the font has no format 4 cmap subtable");
    return font;
}

// Glyph 0 (in every subset) claims the most contours a simple glyph can have: its contour
// ends run past its bytes.
inline Bytes GlyphZeroContourCount(Bytes font, int16_t contours = 0x7FFF)
{
    const TableRecord head = Table(font, "head");
    const TableRecord loca = Table(font, "loca");
    const TableRecord glyf = Table(font, "glyf");
    const bool longFormat = platform::ReadBigEndian<int16_t>(font, head.offset + 50) == 1;
    const size_t first = longFormat ? platform::ReadBigEndian<uint32_t>(font, loca.offset)
                                    : platform::ReadBigEndian<uint16_t>(font, loca.offset) * 2u;
    platform::WriteBigEndian<int16_t>(font, glyf.offset + first, contours);
    return font;
}


// --- Faults in the structures a subset used to copy without reading: each builder leaves
// every table checksum and the file checksum right, so the fault is the only one.

// The 32-bit sum of big-endian words, a last partial word completed with zeros.
inline uint32_t WordSum(const uint8_t* bytes, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += uint32_t(bytes[i]) << (24 - 8 * (i % 4));
    return sum;
}

// Every table's checksum taken again from its bytes, and head's checkSumAdjustment made right.
inline Bytes FixChecksums(Bytes font)
{
    const TableRecord head = Table(font, "head");
    platform::WriteBigEndian<uint32_t>(font, head.offset + 8, 0);
    const auto tables = platform::ReadBigEndian<uint16_t>(font, 4);
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * i;
        const auto offset = platform::ReadBigEndian<uint32_t>(font, record + 8);
        const auto length = platform::ReadBigEndian<uint32_t>(font, record + 12);
        if (uint64_t{offset} + length <= font.size())
            platform::WriteBigEndian<uint32_t>(font, record + 4, WordSum(font.data() + offset, length));
    }
    platform::WriteBigEndian<uint32_t>(font, head.offset + 8, 0xB1B0AFBA - WordSum(font.data(), font.size()));
    return font;
}

// A font of these tables (tag, bytes): the directory sorted by tag, the tables in the order
// given, each at a place that is a multiple of 4, every checksum right.
inline Bytes Assemble(const std::vector<std::pair<std::string, Bytes>>& tables)
{
    const auto count = static_cast<uint16_t>(tables.size());
    uint16_t power = 1;
    uint16_t log2 = 0;
    while (power * 2 <= count) {
        power = static_cast<uint16_t>(power * 2);
        ++log2;
    }
    Bytes font;
    platform::AppendBigEndian<uint32_t>(font, 0x00010000);
    platform::AppendBigEndian<uint16_t>(font, count);
    platform::AppendBigEndian<uint16_t>(font, static_cast<uint16_t>(power * 16));
    platform::AppendBigEndian<uint16_t>(font, log2);
    platform::AppendBigEndian<uint16_t>(font, static_cast<uint16_t>(count * 16 - power * 16));
    std::vector<std::pair<std::string, Bytes>> byTag = tables;
    std::sort(byTag.begin(), byTag.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    font.resize(12 + 16 * size_t{count}, 0);
    std::vector<uint32_t> offsets;
    for (const auto& [tag, bytes] : tables) {
        offsets.push_back(static_cast<uint32_t>(font.size()));
        font.insert(font.end(), bytes.begin(), bytes.end());
        font.resize((font.size() + 3) & ~size_t{3}, 0);
    }
    for (size_t i = 0; i < byTag.size(); ++i) {
        const size_t at = static_cast<size_t>(std::find_if(tables.begin(), tables.end(), [&](const auto& t) {
                                                  return t.first == byTag[i].first;
                                              }) - tables.begin());
        const size_t record = 12 + 16 * i;
        std::memcpy(font.data() + record, byTag[i].first.data(), 4);
        platform::WriteBigEndian<uint32_t>(font, record + 8, offsets[at]);
        platform::WriteBigEndian<uint32_t>(font, record + 12, static_cast<uint32_t>(tables[at].second.size()));
    }
    return FixChecksums(font);
}

// The tables of a single font (tag, bytes), in the order they lie in the file.
inline std::vector<std::pair<std::string, Bytes>> Tables(const Bytes& font)
{
    std::vector<std::pair<uint32_t, std::pair<std::string, Bytes>>> placed;
    const auto count = platform::ReadBigEndian<uint16_t>(font, 4);
    for (size_t i = 0; i < count; ++i) {
        const size_t record = 12 + 16 * i;
        const std::string tag(reinterpret_cast<const char*>(font.data() + record), 4);
        const TableRecord table = Table(font, tag.c_str());
        placed.push_back({table.offset, {tag, Bytes(font.begin() + table.offset, font.begin() + table.offset + table.length)}});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, Bytes>> tables;
    for (auto& [offset, table] : placed)
        tables.push_back(std::move(table));
    return tables;
}

// The font with the table of that tag replaced by these bytes, or added after the others.
inline Bytes WithTable(const Bytes& font, const char* tag, const Bytes& bytes)
{
    std::vector<std::pair<std::string, Bytes>> tables = Tables(font);
    const auto found = std::find_if(tables.begin(), tables.end(), [&](const auto& t) { return t.first == tag; });
    if (found != tables.end())
        found->second = bytes;
    else
        tables.emplace_back(tag, bytes);
    return Assemble(tables);
}

// Where each cmap subtable of this format lies in the file.
inline std::vector<size_t> CmapSubtables(const Bytes& font, uint16_t format)
{
    const TableRecord cmap = Table(font, "cmap");
    const auto records = platform::ReadBigEndian<uint16_t>(font, cmap.offset + 2);
    std::vector<size_t> found;
    for (size_t i = 0; i < records; ++i) {
        const size_t at = cmap.offset + platform::ReadBigEndian<uint32_t>(font, cmap.offset + 4 + 8 * i + 4);
        if (platform::ReadBigEndian<uint16_t>(font, at) == format && std::find(found.begin(), found.end(), at) == found.end())
            found.push_back(at);
    }
    if (found.empty())
        throw std::runtime_error("the font has no cmap subtable of format " + std::to_string(format));
    return found;
}

// Every format 12 subtable claims this many groups, whatever its length holds.
inline Bytes CmapFormat12Groups(Bytes font, uint32_t groups)
{
    for (const size_t at : CmapSubtables(font, 12))
        platform::WriteBigEndian<uint32_t>(font, at + 12, groups);
    return FixChecksums(font);
}

// A character map that lies about the glyphs: in every format 4 subtable each segment but the
// last maps its characters to glyphs past maxp's count (its delta raised by that count), every
// checksum right.
inline Bytes CmapGlyphsPastCount(Bytes font)
{
    const uint16_t glyphs = platform::ReadBigEndian<uint16_t>(font, Table(font, "maxp").offset + 4);
    for (const size_t at : CmapSubtables(font, 4)) {
        const size_t segments = platform::ReadBigEndian<uint16_t>(font, at + 6) / 2;
        const size_t deltas = at + 16 + 4 * segments;
        for (size_t i = 0; i + 1 < segments; ++i) {
            const auto delta = platform::ReadBigEndian<uint16_t>(font, deltas + 2 * i);
            platform::WriteBigEndian<uint16_t>(font, deltas + 2 * i, static_cast<uint16_t>(delta + glyphs));
        }
    }
    return FixChecksums(font);
}

// In every format 4 subtable, the first segment starting at `from` or later (not the last
// one) takes its glyphs from far past the end of the glyph index array.
inline Bytes CmapRangeOffsetPastArray(Bytes font, uint16_t from)
{
    for (const size_t at : CmapSubtables(font, 4)) {
        const size_t segments = platform::ReadBigEndian<uint16_t>(font, at + 6) / 2;
        for (size_t s = 0; s + 1 < segments; ++s) {
            const size_t start = at + 16 + 2 * segments + 2 * s;
            if (platform::ReadBigEndian<uint16_t>(font, start) < from)
                continue;
            platform::WriteBigEndian<uint16_t>(font, at + 16 + 6 * segments + 2 * s, 0xFFFE);
            break;
        }
    }
    return FixChecksums(font);
}

// A cmap subtable of that format whose content lies (or, for a format no reader knows, is
// noise), under the Windows Unicode encoding after the font's own subtables.
inline Bytes CmapSubtableOfFormat(uint16_t format)
{
    Bytes sub;
    switch (format) {
    case 2: // every high byte sends the reader to a subheader far past the table
        platform::AppendBigEndian<uint16_t>(sub, 2);
        platform::AppendBigEndian<uint16_t>(sub, 6 + 512 + 8);
        platform::AppendBigEndian<uint16_t>(sub, 0);
        for (int i = 0; i < 256; ++i)
            platform::AppendBigEndian<uint16_t>(sub, 0xFFF8);
        platform::AppendBigEndian<uint16_t>(sub, 0);
        platform::AppendBigEndian<uint16_t>(sub, 0xFFFF);
        platform::AppendBigEndian<int16_t>(sub, 0);
        platform::AppendBigEndian<uint16_t>(sub, 0xFFFE);
        break;
    case 8: // groups claimed that are not there
    case 12:
    case 13:
        platform::AppendBigEndian<uint16_t>(sub, format);
        platform::AppendBigEndian<uint16_t>(sub, 0);
        platform::AppendBigEndian<uint32_t>(sub, format == 8 ? 16 + 8192 : 16);
        platform::AppendBigEndian<uint32_t>(sub, 0);
        if (format == 8)
            sub.resize(sub.size() + 8192, 0xFF);
        platform::AppendBigEndian<uint32_t>(sub, 0x7FFFFFFF);
        break;
    case 10: // a glyph array of two thousand million characters
        platform::AppendBigEndian<uint16_t>(sub, 10);
        platform::AppendBigEndian<uint16_t>(sub, 0);
        platform::AppendBigEndian<uint32_t>(sub, 20);
        platform::AppendBigEndian<uint32_t>(sub, 0);
        platform::AppendBigEndian<uint32_t>(sub, 0x10000);
        platform::AppendBigEndian<uint32_t>(sub, 0x7FFFFFFF);
        break;
    case 14: // a selector whose default table lies far past the subtable
        platform::AppendBigEndian<uint16_t>(sub, 14);
        platform::AppendBigEndian<uint32_t>(sub, 10 + 11);
        platform::AppendBigEndian<uint32_t>(sub, 1);
        sub.insert(sub.end(), {0x00, 0xFE, 0x00});
        platform::AppendBigEndian<uint32_t>(sub, 0x7FFFFFF0);
        platform::AppendBigEndian<uint32_t>(sub, 0);
        break;
    default: // a format nothing knows: its length, then noise
        platform::AppendBigEndian<uint16_t>(sub, format);
        platform::AppendBigEndian<uint16_t>(sub, 12);
        for (int i = 0; i < 8; ++i)
            sub.push_back(static_cast<uint8_t>(0xA5 ^ i));
        break;
    }
    return sub;
}

// The font's cmap with one more encoding record (platform 3, encoding 1; 10 for the full
// Unicode map of format 12; 0 and 5 for the variation sequences of format 14) and its
// subtable of that format.
inline Bytes CmapWithSubtableOfFormat(const Bytes& font, uint16_t format)
{
    const TableRecord cmap = Table(font, "cmap");
    const Bytes old(font.begin() + cmap.offset, font.begin() + cmap.offset + cmap.length);
    const auto records = platform::ReadBigEndian<uint16_t>(old, 2);
    Bytes table;
    platform::AppendBigEndian<uint16_t>(table, 0);
    platform::AppendBigEndian<uint16_t>(table, static_cast<uint16_t>(records + 1));
    for (size_t i = 0; i < records; ++i) {
        platform::AppendBigEndian<uint16_t>(table, platform::ReadBigEndian<uint16_t>(old, 4 + 8 * i));
        platform::AppendBigEndian<uint16_t>(table, platform::ReadBigEndian<uint16_t>(old, 6 + 8 * i));
        platform::AppendBigEndian<uint32_t>(table, platform::ReadBigEndian<uint32_t>(old, 8 + 8 * i) + 8);
    }
    platform::AppendBigEndian<uint16_t>(table, format == 14 ? 0 : 3);
    platform::AppendBigEndian<uint16_t>(table, format == 14 ? 5 : format == 12 ? 10 : 1);
    platform::AppendBigEndian<uint32_t>(table, static_cast<uint32_t>(old.size() + 8));
    table.insert(table.end(), old.begin() + 4 + 8 * records, old.end());
    const Bytes sub = CmapSubtableOfFormat(format);
    table.insert(table.end(), sub.begin(), sub.end());
    return WithTable(font, "cmap", table);
}

// The directory record of that tag places its table at `offset` with `length` bytes (the
// table's checksum is taken from those bytes).
inline Bytes TablePlacedAt(Bytes font, const char* tag, uint32_t offset, uint32_t length)
{
    const TableRecord table = Table(font, tag);
    platform::WriteBigEndian<uint32_t>(font, table.record + 8, offset);
    platform::WriteBigEndian<uint32_t>(font, table.record + 12, length);
    return FixChecksums(font);
}

// The glyf table's directory record cut to half its length: loca points the later glyphs past
// the table's end.
inline Bytes GlyfCutShort(Bytes font)
{
    const TableRecord glyf = Table(font, "glyf");
    return TablePlacedAt(std::move(font), "glyf", glyf.offset, glyf.length / 2);
}

// The OS/2 table's version field says this, whatever its length holds.
inline Bytes OS2Version(Bytes font, uint16_t version)
{
    platform::WriteBigEndian<uint16_t>(font, Table(font, "OS/2").offset, version);
    return FixChecksums(font);
}

// maxp says it is the 6-byte version 0.5 while holding the 32 bytes of version 1.0.
inline Bytes MaxpVersionHalf(Bytes font)
{
    platform::WriteBigEndian<uint32_t>(font, Table(font, "maxp").offset, 0x00005000);
    return FixChecksums(font);
}

// head is two bytes longer than its 54, over the padding before the next table, which holds
// something other than zeros.
inline Bytes HeadWithTwoMoreBytes(Bytes font)
{
    const TableRecord head = Table(font, "head");
    if (head.length != 54)
        throw std::runtime_error("head is not 54 bytes long");
    const auto tables = platform::ReadBigEndian<uint16_t>(font, 4);
    for (size_t i = 0; i < tables; ++i) {
        const auto offset = platform::ReadBigEndian<uint32_t>(font, 12 + 16 * i + 8);
        if (offset > head.offset && offset < head.offset + 56)
            throw std::runtime_error("no padding after head");
    }
    font[head.offset + 54] = 0x12;
    font[head.offset + 55] = 0x34;
    platform::WriteBigEndian<uint32_t>(font, head.record + 12, 56);
    return FixChecksums(font);
}

// cvt has an odd length: its last value is cut in half.
inline Bytes CvtOfOddLength(Bytes font)
{
    const TableRecord cvt = Table(font, "cvt ");
    platform::WriteBigEndian<uint32_t>(font, cvt.record + 12, cvt.length - 1);
    return FixChecksums(font);
}

// The name table's first record of this name identifier reaches past the string storage, and
// the storage offset no longer follows the records.
inline Bytes NameRecordPastStorage(Bytes font, uint16_t nameID = 0)
{
    const TableRecord name = Table(font, "name");
    const auto count = platform::ReadBigEndian<uint16_t>(font, name.offset + 2);
    const auto storage = platform::ReadBigEndian<uint16_t>(font, name.offset + 4);
    for (size_t i = 0; i < count; ++i) {
        const size_t record = name.offset + 6 + 12 * i;
        if (platform::ReadBigEndian<uint16_t>(font, record + 6) != nameID)
            continue;
        platform::WriteBigEndian<uint16_t>(font, record + 8, static_cast<uint16_t>(name.length - storage));
        platform::WriteBigEndian<uint16_t>(font, record + 10, 2);
        return FixChecksums(font);
    }
    throw std::runtime_error("the name table has no record of that identifier");
}

// Glyph 0 (in every subset) becomes a composite of glyph 1 that says instructions follow its
// component, and claims more instruction bytes than the glyph holds.
inline Bytes GlyphZeroInstructionsPastItsEnd(Bytes font)
{
    const TableRecord head = Table(font, "head");
    const TableRecord loca = Table(font, "loca");
    const TableRecord glyf = Table(font, "glyf");
    const bool longFormat = platform::ReadBigEndian<int16_t>(font, head.offset + 50) == 1;
    const auto entry = [&](size_t i) {
        return longFormat ? platform::ReadBigEndian<uint32_t>(font, loca.offset + 4 * i)
                          : platform::ReadBigEndian<uint16_t>(font, loca.offset + 2 * i) * 2u;
    };
    if (entry(1) < entry(0) + 18)
        throw std::runtime_error("glyph 0 is shorter than 18 bytes");
    const size_t at = glyf.offset + entry(0);
    platform::WriteBigEndian<int16_t>(font, at, -1);
    platform::WriteBigEndian<uint16_t>(font, at + 10, 0x0100 | 0x0002); // WE_HAVE_INSTRUCTIONS, ARGS_ARE_XY_VALUES
    platform::WriteBigEndian<uint16_t>(font, at + 12, 1);
    platform::WriteBigEndian<uint16_t>(font, at + 14, 0);
    platform::WriteBigEndian<uint16_t>(font, at + 16, 0x7FFF);
    return FixChecksums(font);
}

// Where glyph g's outline lies in the file (its loca entries read by the font's format).
struct GlyphPlace {
    size_t at = 0;
    size_t size = 0;
};

inline GlyphPlace GlyphAt(const Bytes& font, size_t g)
{
    const TableRecord head = Table(font, "head");
    const TableRecord loca = Table(font, "loca");
    const TableRecord glyf = Table(font, "glyf");
    const bool longFormat = platform::ReadBigEndian<int16_t>(font, head.offset + 50) == 1;
    const auto entry = [&](size_t i) {
        return longFormat ? platform::ReadBigEndian<uint32_t>(font, loca.offset + 4 * i)
                          : platform::ReadBigEndian<uint16_t>(font, loca.offset + 2 * i) * 2u;
    };
    return {glyf.offset + entry(g), entry(g + 1) - entry(g)};
}

// Glyph 0 (a simple glyph) repeats its first flag, with no coordinate bytes, one point past
// its last point: the flags and coordinates after it are never reached.
inline Bytes GlyphZeroFlagsPastItsLastPoint(Bytes font)
{
    const GlyphPlace glyph = GlyphAt(font, 0);
    const auto contours = platform::ReadBigEndian<int16_t>(font, glyph.at);
    if (contours <= 0)
        throw std::runtime_error("glyph 0 is no simple glyph with contours");
    const size_t points = platform::ReadBigEndian<uint16_t>(font, glyph.at + 10 + 2 * (contours - 1)) + 1u;
    const size_t instructions = glyph.at + 10 + 2 * contours;
    const size_t flags = instructions + 2 + platform::ReadBigEndian<uint16_t>(font, instructions);
    if (points > 255)
        throw std::runtime_error("glyph 0 has more than 255 points");
    font[flags] = 0x01 | 0x08 | 0x10 | 0x20; // on the curve, repeated, x and y the same
    font[flags + 1] = static_cast<uint8_t>(points);
    return FixChecksums(font);
}

// Glyph 0's loca entries take in the bytes of the first glyph with an outline after it: what
// follows glyph 0's points is another glyph's outline, which nothing reads as glyph 0's.
inline Bytes GlyphZeroWithNoisePastItsEnd(Bytes font)
{
    const TableRecord head = Table(font, "head");
    const TableRecord loca = Table(font, "loca");
    const bool longFormat = platform::ReadBigEndian<int16_t>(font, head.offset + 50) == 1;
    size_t next = 1;
    while (GlyphAt(font, next).size == 0)
        ++next;
    const size_t end = longFormat ? platform::ReadBigEndian<uint32_t>(font, loca.offset + 4 * (next + 1))
                                  : platform::ReadBigEndian<uint16_t>(font, loca.offset + 2 * (next + 1));
    for (size_t g = 1; g <= next; ++g) {
        if (longFormat)
            platform::WriteBigEndian<uint32_t>(font, loca.offset + 4 * g, static_cast<uint32_t>(end));
        else
            platform::WriteBigEndian<uint16_t>(font, loca.offset + 2 * g, static_cast<uint16_t>(end));
    }
    return FixChecksums(font);
}

// --- Hinting whose instructions do not read to their end, point-matching composites whose
// point numbers point at nothing, and a font without one of the tables every reader needs.
// Each builder leaves every checksum right.

// The font program or the control value program ("fpgm", "prep") with these instruction bytes
// after its own; by default NPUSHB 16 followed by two bytes, a push that runs past the end of
// the program.
inline Bytes ProgramPushPastItsEnd(const Bytes& font, const char* tag, const Bytes& tail = {0x40, 0x10, 0x01, 0x02})
{
    const TableRecord table = Table(font, tag);
    Bytes program(font.begin() + table.offset, font.begin() + table.offset + table.length);
    program.insert(program.end(), tail.begin(), tail.end());
    return WithTable(font, tag, program);
}

// Glyph 0 (a simple glyph with instructions, in every subset) ends its instructions in
// PUSHW[7], which takes sixteen bytes where none follow.
inline Bytes GlyphZeroPushPastItsInstructions(Bytes font)
{
    const GlyphPlace glyph = GlyphAt(font, 0);
    const auto contours = platform::ReadBigEndian<int16_t>(font, glyph.at);
    if (contours <= 0)
        throw std::runtime_error("glyph 0 is no simple glyph with contours");
    const size_t count = glyph.at + 10 + 2 * size_t(contours);
    const auto length = platform::ReadBigEndian<uint16_t>(font, count);
    if (length == 0)
        throw std::runtime_error("glyph 0 has no instructions");
    font[count + 2 + length - 1] = 0xBF;
    return FixChecksums(font);
}

// The points of simple glyph g (the last contour end plus one).
inline size_t SimpleGlyphPoints(const Bytes& font, size_t g)
{
    const GlyphPlace glyph = GlyphAt(font, g);
    const auto contours = platform::ReadBigEndian<int16_t>(font, glyph.at);
    if (glyph.size == 0 || contours <= 0)
        throw std::runtime_error("glyph " + std::to_string(g) + " is no simple glyph with contours");
    return platform::ReadBigEndian<uint16_t>(font, glyph.at + 10 + 2 * (size_t(contours) - 1)) + 1u;
}

// The font with glyph g's outline replaced by these bytes (of an even length): glyf is made
// again from every glyph's bytes in order, and loca points at them in the font's format.
inline Bytes WithGlyph(const Bytes& font, size_t g, const Bytes& outline)
{
    const TableRecord head = Table(font, "head");
    const TableRecord loca = Table(font, "loca");
    const bool longFormat = platform::ReadBigEndian<int16_t>(font, head.offset + 50) == 1;
    const size_t glyphs = loca.length / (longFormat ? 4 : 2) - 1;
    Bytes glyf;
    Bytes offsets;
    const auto entry = [&](size_t offset) {
        if (longFormat)
            platform::AppendBigEndian<uint32_t>(offsets, static_cast<uint32_t>(offset));
        else
            platform::AppendBigEndian<uint16_t>(offsets, static_cast<uint16_t>(offset / 2));
    };
    for (size_t i = 0; i < glyphs; ++i) {
        entry(glyf.size());
        if (i == g) {
            glyf.insert(glyf.end(), outline.begin(), outline.end());
            continue;
        }
        const GlyphPlace place = GlyphAt(font, i);
        glyf.insert(glyf.end(), font.begin() + static_cast<std::ptrdiff_t>(place.at),
                    font.begin() + static_cast<std::ptrdiff_t>(place.at + place.size));
    }
    entry(glyf.size());
    return WithTable(WithTable(font, "glyf", glyf), "loca", offsets);
}

// Glyph 0 (in every subset) becomes a composite of the first two simple glyphs after it with
// outlines, A placed by an offset and B by matching points: point (points of A - 1 +
// parentBeyond) of the glyph so far with point (points of B - 1 + childBeyond) of B. With both
// 0 the last points of each are matched, a sound composite; 1 names the first point past.
inline Bytes GlyphZeroMatchingPoints(const Bytes& font, int parentBeyond, int childBeyond)
{
    std::vector<size_t> simple;
    for (size_t g = 1; simple.size() < 2; ++g) {
        const GlyphPlace glyph = GlyphAt(font, g);
        if (glyph.size >= 12 && platform::ReadBigEndian<int16_t>(font, glyph.at) > 0)
            simple.push_back(g);
    }
    const size_t parent = SimpleGlyphPoints(font, simple[0]) - 1 + size_t(parentBeyond);
    const size_t child = SimpleGlyphPoints(font, simple[1]) - 1 + size_t(childBeyond);
    if (parent > 255 || child > 255)
        throw std::runtime_error("the glyphs have too many points");
    Bytes composite(10, 0); // numberOfContours -1, a bounding box of zeros
    platform::WriteBigEndian<int16_t>(composite, 0, -1);
    platform::AppendBigEndian<uint16_t>(composite, 0x0002 | 0x0020); // ARGS_ARE_XY_VALUES, MORE_COMPONENTS
    platform::AppendBigEndian<uint16_t>(composite, static_cast<uint16_t>(simple[0]));
    platform::AppendBigEndian<uint16_t>(composite, 0);      // x and y offsets 0, in bytes
    platform::AppendBigEndian<uint16_t>(composite, 0);      // point numbers, in bytes
    platform::AppendBigEndian<uint16_t>(composite, static_cast<uint16_t>(simple[1]));
    composite.push_back(static_cast<uint8_t>(parent));
    composite.push_back(static_cast<uint8_t>(child));
    composite.resize(24, 0);
    return WithGlyph(font, 0, composite);
}

// The font without the table of that tag.
inline Bytes WithoutTable(const Bytes& font, const char* tag)
{
    std::vector<std::pair<std::string, Bytes>> tables = Tables(font);
    std::erase_if(tables, [&](const auto& t) { return t.first == tag; });
    return Assemble(tables);
}

} // namespace testsupport::hostilefonts
