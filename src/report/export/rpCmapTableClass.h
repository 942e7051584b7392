#pragma once

#include "rpTrueTypeTable.h"

#include <utility>
#include <vector>

// cmap: the character-to-glyph map of the Windows Unicode encoding (platform 3, encoding 1)
// in format 4, segments of 16-bit characters, and of the full Unicode range (encoding 10) in
// format 12, groups of 32-bit characters.
class CmapTableClass : public TrueTypeTable {
public:
    explicit CmapTableClass(const TrueTypeTable& source) : TrueTypeTable(source) {}

    // One format 12 group: characters start..end map to startGlyph onwards.
    struct Group {
        uint32_t start = 0;
        uint32_t end = 0;
        uint32_t startGlyph = 0;
    };
    // A character and its glyph.
    using Mapping = std::pair<uint32_t, uint16_t>;

    // Loads the format 4 subtables of platform 3 encoding 1 and the format 12 subtables of
    // platform 3 encoding 10 (the last one of each counts); subtables of other formats are
    // passed over. Every subtable must lie in the table with the length it declares; a
    // format 4 length running past the table (some fonts' is wrong) is taken as far as the
    // table goes; a format 12 subtable must hold the groups it counts, each in ascending
    // order of characters, none past U+10FFFF.
    void LoadCmapTable(const TTFBytes& font);
    // The glyph of a character; 0 when no segment holds it.
    uint16_t GetGlyphIndex(uint16_t character) const;
    // The glyph of any character: up to U+FFFF as format 4 maps it (when the font has one),
    // the others as format 12 maps them; 0 when nothing maps it to a glyph of 16 bits.
    uint16_t GlyphOf(char32_t character) const;

    // The characters the loaded subtables map to one of the glyphs marked in `glyphs`
    // (indexed by glyph; glyph 0, the missing glyph, never counts), in ascending order of
    // characters: a character of format 4 as it maps it, the others as format 12 maps them.
    std::vector<Mapping> CharactersOf(const std::vector<bool>& glyphs) const;
    // A character map of those characters only, written afresh: a format 4 subtable of the
    // characters up to U+FFFF (platform 3, encoding 1), and, when a character lies beyond
    // or the segments would not fit format 4, a format 12 subtable of all of them (platform
    // 3, encoding 10).
    static std::vector<uint8_t> BuildTable(const std::vector<Mapping>& characters);

    std::vector<uint16_t> endCount;
    std::vector<uint16_t> startCount;
    std::vector<int16_t> idDelta;
    std::vector<uint16_t> idRangeOffset;
    std::vector<uint16_t> GlyphIndexArray;
    uint16_t segment_count = 0;
    std::vector<Group> groups; // of the format 12 subtable

private:
    uint16_t SegmentGlyph(size_t segment, uint16_t character) const;
};
