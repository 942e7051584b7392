#include "rpCmapTableClass.h"

#include "platform/ByteOrder.h"

#include <algorithm>

namespace {

constexpr size_t kEncodingRecordsStart = 4;
constexpr size_t kEncodingRecordSize = 8;
constexpr size_t kFormat4HeaderSize = 14; // up to endCount
constexpr size_t kFormat12HeaderSize = 16; // up to the first group
constexpr size_t kFormat12GroupSize = 12;
constexpr uint16_t kPlatformWindows = 3;
constexpr uint16_t kEncodingUnicodeBmp = 1;
constexpr uint16_t kEncodingUnicodeFull = 10;
constexpr uint32_t kLastCharacter = 0x10FFFF;
// A format 4 subtable's length is a 16-bit field.
constexpr size_t kMaxFormat4Length = 0xFFFF;

// The length a format 4 subtable at `offset` is read with: the declared one, cut at the
// table's end, in whole words; it must hold the header and the four segment arrays.
size_t ReadableFormat4Length(const TTFBytes& table, size_t offset)
{
    const size_t declared = table.UInt16(offset + 2);
    const size_t length = std::min(declared, table.Size() - offset) & ~size_t{1};
    const size_t segments = table.UInt16(offset + 6) / 2;
    if (length < kFormat4HeaderSize + 2 + 8 * segments)
        RaiseFontFormatError();
    return length;
}

// A subtable of another format lies in the table with the length it declares (formats whose
// length field is unknown are taken as they are: nothing reads them).
void CheckOtherSubtable(const TTFBytes& table, size_t offset, uint16_t format)
{
    switch (format) {
    case 0:
    case 2:
    case 6:
        table.Check(offset, table.UInt16(offset + 2));
        break;
    case 8:
    case 10:
    case 12:
    case 13:
        table.Check(offset, table.UInt32(offset + 4));
        break;
    case 14:
        table.Check(offset, table.UInt32(offset + 2));
        break;
    default:
        break;
    }
}

// The groups of a format 12 subtable, which the caller has checked to lie in the table with
// its declared length: as many as it counts, each inside that length, in ascending order of
// characters without overlap and none past the last Unicode character.
std::vector<CmapTableClass::Group> ReadGroups(const TTFBytes& sub)
{
    const uint32_t count = sub.UInt32(12);
    if (count > (sub.Size() - kFormat12HeaderSize) / kFormat12GroupSize)
        RaiseFontFormatError();
    std::vector<CmapTableClass::Group> groups;
    groups.reserve(count);
    for (size_t g = 0; g < count; ++g) {
        const size_t at = kFormat12HeaderSize + kFormat12GroupSize * g;
        const CmapTableClass::Group group{sub.UInt32(at), sub.UInt32(at + 4), sub.UInt32(at + 8)};
        if (group.start > group.end || group.end > kLastCharacter || (!groups.empty() && group.start <= groups.back().end))
            RaiseFontFormatError();
        groups.push_back(group);
    }
    return groups;
}

// Runs of characters that follow each other and map to glyphs that follow each other.
struct Run {
    uint32_t first = 0;
    uint32_t last = 0;
    uint16_t glyph = 0; // of the first character
};

std::vector<Run> RunsOf(const std::vector<CmapTableClass::Mapping>& characters)
{
    std::vector<Run> runs;
    for (const auto& [character, glyph] : characters) {
        if (!runs.empty() && runs.back().last + 1 == character &&
            uint32_t{runs.back().glyph} + (character - runs.back().first) == glyph) {
            runs.back().last = character;
            continue;
        }
        runs.push_back({character, character, glyph});
    }
    return runs;
}

// A format 4 subtable of the runs (all below U+FFFF), with the closing segment of U+FFFF.
std::vector<uint8_t> Format4(const std::vector<Run>& runs)
{
    const auto segments = static_cast<uint16_t>(runs.size() + 1);
    uint16_t power = 1;
    uint16_t log2 = 0;
    while (power * 2 <= segments) {
        power = static_cast<uint16_t>(power * 2);
        ++log2;
    }
    std::vector<uint8_t> sub;
    platform::AppendBigEndian<uint16_t>(sub, 4);
    platform::AppendBigEndian<uint16_t>(sub, static_cast<uint16_t>(kFormat4HeaderSize + 2 + 8 * size_t{segments}));
    platform::AppendBigEndian<uint16_t>(sub, 0); // language
    platform::AppendBigEndian<uint16_t>(sub, static_cast<uint16_t>(segments * 2));
    platform::AppendBigEndian<uint16_t>(sub, static_cast<uint16_t>(power * 2));
    platform::AppendBigEndian<uint16_t>(sub, log2);
    platform::AppendBigEndian<uint16_t>(sub, static_cast<uint16_t>(segments * 2 - power * 2));
    for (const Run& run : runs)
        platform::AppendBigEndian<uint16_t>(sub, static_cast<uint16_t>(run.last));
    platform::AppendBigEndian<uint16_t>(sub, 0xFFFF);
    platform::AppendBigEndian<uint16_t>(sub, 0); // reserved
    for (const Run& run : runs)
        platform::AppendBigEndian<uint16_t>(sub, static_cast<uint16_t>(run.first));
    platform::AppendBigEndian<uint16_t>(sub, 0xFFFF);
    for (const Run& run : runs)
        platform::AppendBigEndian<uint16_t>(sub, static_cast<uint16_t>(run.glyph - run.first));
    platform::AppendBigEndian<uint16_t>(sub, 1); // U+FFFF to glyph 0
    for (size_t s = 0; s < segments; ++s)
        platform::AppendBigEndian<uint16_t>(sub, 0); // idRangeOffset: the deltas alone
    return sub;
}

std::vector<uint8_t> Format12(const std::vector<Run>& runs)
{
    std::vector<uint8_t> sub;
    platform::AppendBigEndian<uint16_t>(sub, 12);
    platform::AppendBigEndian<uint16_t>(sub, 0);
    platform::AppendBigEndian<uint32_t>(sub, static_cast<uint32_t>(kFormat12HeaderSize + kFormat12GroupSize * runs.size()));
    platform::AppendBigEndian<uint32_t>(sub, 0); // language
    platform::AppendBigEndian<uint32_t>(sub, static_cast<uint32_t>(runs.size()));
    for (const Run& run : runs) {
        platform::AppendBigEndian<uint32_t>(sub, run.first);
        platform::AppendBigEndian<uint32_t>(sub, run.last);
        platform::AppendBigEndian<uint32_t>(sub, run.glyph);
    }
    return sub;
}

} // namespace

void CmapTableClass::LoadCmapTable(const TTFBytes& font)
{
    const TTFBytes t = TableBytes(font);
    const uint16_t tables = t.UInt16(2);
    t.Check(kEncodingRecordsStart, kEncodingRecordSize * tables);
    segment_count = 0;
    endCount.clear();
    startCount.clear();
    idDelta.clear();
    idRangeOffset.clear();
    GlyphIndexArray.clear();
    groups.clear();
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = kEncodingRecordsStart + kEncodingRecordSize * i;
        const uint32_t offset = t.UInt32(record + 4);
        const uint16_t format = t.UInt16(offset);
        const bool windows = t.UInt16(record) == kPlatformWindows;
        const uint16_t encoding = t.UInt16(record + 2);
        if (format != 4) {
            CheckOtherSubtable(t, offset, format);
            // Of the other formats only the full Unicode map is read; the subset writes its
            // own character map, so what is not read is not carried either.
            if (format == 12 && windows && encoding == kEncodingUnicodeFull)
                groups = ReadGroups(t.Sub(offset, t.UInt32(offset + 4)));
            continue;
        }
        const size_t length = ReadableFormat4Length(t, offset);
        if (!windows || encoding != kEncodingUnicodeBmp)
            continue;
        const TTFBytes sub = t.Sub(offset, length);
        const size_t segments = sub.UInt16(6) / 2;
        // endCount, a reserved word, startCount, idDelta and idRangeOffset.
        const size_t arraysEnd = kFormat4HeaderSize + 2 + 8 * segments;
        segment_count = static_cast<uint16_t>(segments);
        endCount.resize(segments);
        startCount.resize(segments);
        idDelta.resize(segments);
        idRangeOffset.resize(segments);
        for (size_t s = 0; s < segments; ++s) {
            endCount[s] = sub.UInt16(kFormat4HeaderSize + 2 * s);
            startCount[s] = sub.UInt16(kFormat4HeaderSize + 2 + 2 * segments + 2 * s);
            idDelta[s] = sub.Int16(kFormat4HeaderSize + 2 + 4 * segments + 2 * s);
            idRangeOffset[s] = sub.UInt16(kFormat4HeaderSize + 2 + 6 * segments + 2 * s);
        }
        GlyphIndexArray.resize((sub.Size() - arraysEnd) / 2);
        for (size_t k = 0; k < GlyphIndexArray.size(); ++k)
            GlyphIndexArray[k] = sub.UInt16(arraysEnd + 2 * k);
    }
}

// The glyph segment s gives a character inside it.
uint16_t CmapTableClass::SegmentGlyph(size_t s, uint16_t character) const
{
    if (idRangeOffset[s] == 0)
        return static_cast<uint16_t>(character + idDelta[s]);
    // The offset counts from the segment's own idRangeOffset word.
    const int64_t index = int64_t{idRangeOffset[s] / 2} + (character - startCount[s]) - (int64_t{segment_count} - int64_t(s));
    // An index outside the array maps to the missing glyph, as other font readers have it.
    if (index < 0 || index >= static_cast<int64_t>(GlyphIndexArray.size()))
        return 0;
    const uint16_t glyph = GlyphIndexArray[static_cast<size_t>(index)];
    return glyph == 0 ? 0 : static_cast<uint16_t>(glyph + idDelta[s]);
}

uint16_t CmapTableClass::GetGlyphIndex(uint16_t character) const
{
    for (size_t s = 0; s < segment_count; ++s) {
        if (endCount[s] < character)
            continue;
        if (character < startCount[s])
            return 0;
        return SegmentGlyph(s, character);
    }
    return 0;
}

uint16_t CmapTableClass::GlyphOf(char32_t character) const
{
    if (character <= 0xFFFF && segment_count > 0)
        return GetGlyphIndex(static_cast<uint16_t>(character));
    const auto after = std::upper_bound(groups.begin(), groups.end(), uint32_t{character},
                                        [](uint32_t c, const Group& group) { return c < group.start; });
    if (after == groups.begin() || character > std::prev(after)->end)
        return 0;
    const uint64_t glyph = uint64_t{std::prev(after)->startGlyph} + (character - std::prev(after)->start);
    return glyph <= 0xFFFF ? static_cast<uint16_t>(glyph) : 0;
}

std::vector<CmapTableClass::Mapping> CmapTableClass::CharactersOf(const std::vector<bool>& glyphs) const
{
    const auto wanted = [&](uint32_t glyph) { return glyph != 0 && glyph < glyphs.size() && glyphs[glyph]; };
    std::vector<Mapping> characters;
    // Format 4: a character is answered by the first segment whose end is not below it, so
    // each segment answers the characters above the ends before it, and no character is
    // looked at twice however the segments overlap.
    uint32_t answered = 0; // the characters below are answered by an earlier segment
    for (size_t s = 0; s < segment_count; ++s) {
        for (uint32_t c = std::max<uint32_t>(answered, startCount[s]); c <= endCount[s]; ++c)
            if (const uint16_t glyph = SegmentGlyph(s, static_cast<uint16_t>(c)); wanted(glyph))
                characters.emplace_back(c, glyph);
        answered = std::max<uint32_t>(answered, uint32_t{endCount[s]} + 1);
    }
    // Format 12: the glyphs wanted that each group reaches, for the characters format 4
    // does not answer.
    const uint32_t firstOfGroups = segment_count > 0 ? 0x10000 : 0;
    std::vector<uint16_t> marked;
    for (size_t g = 1; g < glyphs.size() && g <= 0xFFFF; ++g)
        if (glyphs[g])
            marked.push_back(static_cast<uint16_t>(g));
    const size_t bmp = characters.size();
    for (const Group& group : groups) {
        const uint64_t lastGlyph = uint64_t{group.startGlyph} + (group.end - group.start);
        for (auto at = std::lower_bound(marked.begin(), marked.end(), group.startGlyph);
             at != marked.end() && *at <= lastGlyph; ++at) {
            const uint32_t character = group.start + (*at - group.startGlyph);
            if (character >= firstOfGroups)
                characters.emplace_back(character, *at);
        }
    }
    // Each group's characters ascend with its glyphs, and the groups ascend: only the
    // characters of format 4 and of the groups need merging.
    std::inplace_merge(characters.begin(), characters.begin() + static_cast<std::ptrdiff_t>(bmp), characters.end());
    return characters;
}

std::vector<uint8_t> CmapTableClass::BuildTable(const std::vector<Mapping>& characters)
{
    // U+FFFF closes every format 4 subtable, mapped to the missing glyph.
    std::vector<Mapping> bmp;
    bool beyond = false;
    for (const Mapping& m : characters) {
        if (m.first < 0xFFFF)
            bmp.push_back(m);
        else if (m.first > 0xFFFF)
            beyond = true;
    }
    std::vector<Run> bmpRuns = RunsOf(bmp);
    if (kFormat4HeaderSize + 2 + 8 * (bmpRuns.size() + 1) > kMaxFormat4Length) {
        // More segments than a format 4 length can count: the characters go to format 12.
        bmpRuns.clear();
        beyond = true;
    }
    const std::vector<uint8_t> format4 = Format4(bmpRuns);
    const std::vector<uint8_t> format12 = beyond ? Format12(RunsOf(characters)) : std::vector<uint8_t>();

    std::vector<uint8_t> table;
    const uint16_t records = beyond ? 2 : 1;
    const uint32_t first = static_cast<uint32_t>(kEncodingRecordsStart + kEncodingRecordSize * records);
    platform::AppendBigEndian<uint16_t>(table, 0); // version
    platform::AppendBigEndian<uint16_t>(table, records);
    platform::AppendBigEndian<uint16_t>(table, kPlatformWindows);
    platform::AppendBigEndian<uint16_t>(table, kEncodingUnicodeBmp);
    platform::AppendBigEndian<uint32_t>(table, first);
    if (beyond) {
        platform::AppendBigEndian<uint16_t>(table, kPlatformWindows);
        platform::AppendBigEndian<uint16_t>(table, kEncodingUnicodeFull);
        platform::AppendBigEndian<uint32_t>(table, static_cast<uint32_t>(first + format4.size()));
    }
    table.insert(table.end(), format4.begin(), format4.end());
    table.insert(table.end(), format12.begin(), format12.end());
    return table;
}
