#include "rpCmapTableClass.h"

#include <algorithm>

namespace {

constexpr size_t kEncodingRecordsStart = 4;
constexpr size_t kEncodingRecordSize = 8;
constexpr size_t kFormat4HeaderSize = 14; // up to endCount
constexpr uint16_t kPlatformWindows = 3;
constexpr uint16_t kEncodingUnicodeBmp = 1;

} // namespace

namespace {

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

} // namespace

void CmapTableClass::LoadCmapTable(const TTFBytes& font)
{
    const TTFBytes t = TableBytes(font);
    const uint16_t tables = t.UInt16(2);
    t.Check(kEncodingRecordsStart, kEncodingRecordSize * tables);
    corrected_lengths_.clear();
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = kEncodingRecordsStart + kEncodingRecordSize * i;
        const uint32_t offset = t.UInt32(record + 4);
        const uint16_t format = t.UInt16(offset);
        if (format != 4) {
            CheckOtherSubtable(t, offset, format);
            continue; // formats 0, 2 and 6 are not read: nothing looks characters up in them
        }
        const size_t length = ReadableFormat4Length(t, offset);
        if (length != t.UInt16(offset + 2) &&
            std::none_of(corrected_lengths_.begin(), corrected_lengths_.end(),
                         [offset](const Format4Length& c) { return c.Offset == offset; }))
            corrected_lengths_.push_back({offset, static_cast<uint16_t>(length)});
        if (t.UInt16(record) != kPlatformWindows || t.UInt16(record + 2) != kEncodingUnicodeBmp)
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

uint32_t CmapTableClass::Save(const TTFBytes& font, uint32_t offset)
{
    const uint32_t end = TrueTypeTable::Save(font, offset);
    const TTFBytes t = TableBytes(font);
    for (const Format4Length& corrected : corrected_lengths_)
        t.SetUInt16(corrected.Offset + 2, corrected.Length);
    return end;
}

uint16_t CmapTableClass::GetGlyphIndex(uint16_t character) const
{
    for (size_t s = 0; s < segment_count; ++s) {
        if (endCount[s] < character)
            continue;
        if (character < startCount[s])
            return 0;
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
    return 0;
}
