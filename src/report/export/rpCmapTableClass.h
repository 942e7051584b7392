#pragma once

#include "rpTrueTypeTable.h"

#include <vector>

// cmap: the character-to-glyph map of the Windows Unicode encoding (platform 3, encoding 1)
// in format 4, segments of 16-bit characters.
class CmapTableClass : public TrueTypeTable {
public:
    explicit CmapTableClass(const TrueTypeTable& source) : TrueTypeTable(source) {}

    // Loads the format 4 subtables of platform 3 encoding 1 (the last one counts); subtables
    // of other formats are passed over, so GetGlyphIndex then answers 0. Every subtable must
    // lie in the table with the length it declares; a format 4 length running past the table
    // (some fonts' is wrong) is taken as far as the table goes.
    void LoadCmapTable(const TTFBytes& font);
    // The copy, with each format 4 subtable declaring the length it was read with, so that a
    // subset carries no length it was not checked for.
    uint32_t Save(const TTFBytes& font, uint32_t offset) override;
    // The glyph of a character; 0 when no segment holds it.
    uint16_t GetGlyphIndex(uint16_t character) const;

    std::vector<uint16_t> endCount;
    std::vector<uint16_t> startCount;
    std::vector<int16_t> idDelta;
    std::vector<uint16_t> idRangeOffset;
    std::vector<uint16_t> GlyphIndexArray;
    uint16_t segment_count = 0;

private:
    // A format 4 subtable whose declared length differs from the length it was read with.
    struct Format4Length {
        size_t Offset;   // in the table
        uint16_t Length; // as read: the arrays and the glyph index array
    };
    std::vector<Format4Length> corrected_lengths_;
};
