#pragma once

#include "rpTrueTypeTable.h"

#include <vector>

// glyf: the glyph outlines.
class GlyphTableClass : public TrueTypeTable {
public:
    // Component flags of composite glyphs.
    static constexpr uint16_t ARG_1_AND_2_ARE_WORDS = 0x0001;
    static constexpr uint16_t WE_HAVE_A_SCALE = 0x0008;
    static constexpr uint16_t MORE_COMPONENTS = 0x0020;
    static constexpr uint16_t WE_HAVE_AN_X_AND_Y_SCALE = 0x0040;
    static constexpr uint16_t WE_HAVE_A_TWO_BY_TWO = 0x0080;
    static constexpr uint16_t WE_HAVE_INSTRUCTIONS = 0x0100;

    explicit GlyphTableClass(const TrueTypeTable& source) : TrueTypeTable(source) {}

    void Load(const TTFBytes& font) override;
    // The glyphs a composite glyph (numberOfContours -1) is made of, in file order; empty for
    // a simple glyph. The glyph lies at `location` in the table, `size` bytes long; a glyph or
    // component record outside those bytes, a composite whose instructions run past them, a
    // simple glyph whose contours, instructions, flags or coordinates run past them, and a
    // contour count below -1 (no glyph of any kind) are the format error. `read`, when given,
    // receives how many of the glyph's bytes were read (what follows is padding or noise).
    std::vector<uint16_t> CheckGlyph(const TTFBytes& font, uint32_t location, uint32_t size,
                                     uint32_t* read = nullptr) const;

    uint32_t glyph_table_ptr = 0; // where the table starts in the font
};
