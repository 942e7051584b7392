#pragma once

#include "rpTrueTypeTable.h"

#include <optional>
#include <vector>

// One component of a composite glyph as its record gives it.
struct GlyphComponent {
    uint16_t glyph = 0;
    // The component is placed by matching a point of the glyph so far (parentPoint, counted
    // over the components before it) with one of its own (childPoint), not by an offset.
    bool pointMatching = false;
    uint32_t parentPoint = 0;
    uint32_t childPoint = 0;
};

// What CheckGlyph read of one glyph.
struct GlyphLayout {
    std::vector<GlyphComponent> components; // a composite's, in file order; empty for a simple glyph
    uint32_t points = 0;                    // a simple glyph's points (a composite's are its components')
    uint32_t read = 0;                      // bytes read: what follows is padding or noise
    // Where the instructions' 16-bit count lies, when the glyph has that field (every simple
    // glyph; a composite whose components say instructions follow), and how many bytes follow it.
    std::optional<uint32_t> instructionsAt;
    uint16_t instructionLength = 0;
    std::vector<uint32_t> componentFlagsAt; // where each component record's flags lie
};

// glyf: the glyph outlines.
class GlyphTableClass : public TrueTypeTable {
public:
    // Component flags of composite glyphs.
    static constexpr uint16_t ARG_1_AND_2_ARE_WORDS = 0x0001;
    static constexpr uint16_t ARGS_ARE_XY_VALUES = 0x0002;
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
    // The same checks, with everything they read: components with their placing, points,
    // instructions. An empty glyph (size 0) reads as nothing.
    GlyphLayout ReadGlyph(const TTFBytes& font, uint32_t location, uint32_t size) const;
    // The glyph's bytes as far as they were read, without its instructions: a simple glyph's
    // count becomes 0 and its instruction bytes go, a composite's components no longer say
    // instructions follow and the count and bytes after them go. `glyph` is the glyph's bytes
    // as ReadGlyph read them into `layout`.
    static std::vector<uint8_t> WithoutInstructions(std::span<const uint8_t> glyph, const GlyphLayout& layout);

    uint32_t glyph_table_ptr = 0; // where the table starts in the font
};
