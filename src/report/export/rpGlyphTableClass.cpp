#include "rpGlyphTableClass.h"

namespace {

constexpr size_t kGlyphHeaderSize = 10; // numberOfContours and the bounding box

// Point flags of simple glyphs.
constexpr uint8_t kXShortVector = 0x02;
constexpr uint8_t kYShortVector = 0x04;
constexpr uint8_t kRepeatFlag = 0x08;
constexpr uint8_t kXSameOrPositive = 0x10;
constexpr uint8_t kYSameOrPositive = 0x20;

// The bytes one coordinate of a point takes by its flags.
size_t CoordinateBytes(uint8_t flags, uint8_t shortVector, uint8_t sameOrPositive)
{
    if (flags & shortVector)
        return 1;
    return (flags & sameOrPositive) ? 0 : 2;
}

// A simple glyph's arrays lie in its bytes: the contour ends (each at or after the one
// before), the instructions, and the flags and coordinates of every point the last end
// counts, a repeated flag ending at the last point. A contour count or point count the bytes
// do not bear out is the format error. Fills in the points, the instructions and where the
// coordinates end.
void CheckSimpleGlyph(const TTFBytes& glyph, size_t contours, GlyphLayout& layout)
{
    size_t at = kGlyphHeaderSize;
    glyph.Check(at, 2 * contours + 2);
    size_t points = 0;
    for (size_t c = 0; c < contours; ++c) {
        const size_t end = size_t{glyph.UInt16(at + 2 * c)} + 1;
        if (end < points)
            RaiseFontFormatError();
        points = end;
    }
    at += 2 * contours;
    layout.instructionsAt = static_cast<uint32_t>(at);
    layout.instructionLength = glyph.UInt16(at);
    at += 2 + size_t{layout.instructionLength};
    size_t coordinates = 0;
    size_t point = 0;
    while (point < points) {
        const uint8_t flags = glyph.UInt8(at++);
        size_t times = 1;
        if (flags & kRepeatFlag)
            times += glyph.UInt8(at++);
        coordinates += times * (CoordinateBytes(flags, kXShortVector, kXSameOrPositive) +
                                CoordinateBytes(flags, kYShortVector, kYSameOrPositive));
        point += times;
    }
    if (point != points)
        RaiseFontFormatError(); // flags repeated past the last point
    glyph.Check(at, coordinates);
    layout.points = static_cast<uint32_t>(points);
    layout.read = static_cast<uint32_t>(at + coordinates);
}

} // namespace

void GlyphTableClass::Load(const TTFBytes& font)
{
    TableBytes(font); // checks that the table lies in the font
    glyph_table_ptr = entry.offset;
}

GlyphLayout GlyphTableClass::ReadGlyph(const TTFBytes& font, uint32_t location, uint32_t size) const
{
    GlyphLayout layout;
    if (size == 0)
        return layout;
    const TTFBytes glyph = TableBytes(font).Sub(location, size);
    glyph.Check(0, kGlyphHeaderSize);
    const int16_t contours = glyph.Int16(0);
    if (contours >= 0) {
        CheckSimpleGlyph(glyph, static_cast<size_t>(contours), layout);
        return layout;
    }
    if (contours != -1)
        RaiseFontFormatError(); // no reader knows what such a glyph holds
    size_t at = kGlyphHeaderSize;
    bool instructions = false;
    for (;;) {
        layout.componentFlagsAt.push_back(static_cast<uint32_t>(at));
        const uint16_t flags = glyph.UInt16(at);
        GlyphComponent component;
        component.glyph = glyph.UInt16(at + 2);
        at += 4;
        // Without ARGS_ARE_XY_VALUES the two arguments are point numbers, unsigned.
        component.pointMatching = !(flags & ARGS_ARE_XY_VALUES);
        if (flags & ARG_1_AND_2_ARE_WORDS) {
            component.parentPoint = glyph.UInt16(at);
            component.childPoint = glyph.UInt16(at + 2);
            at += 4;
        } else {
            component.parentPoint = glyph.UInt8(at);
            component.childPoint = glyph.UInt8(at + 1);
            at += 2;
        }
        if (flags & WE_HAVE_A_SCALE)
            at += 2;
        else if (flags & WE_HAVE_AN_X_AND_Y_SCALE)
            at += 4;
        else if (flags & WE_HAVE_A_TWO_BY_TWO)
            at += 8;
        glyph.Check(0, at); // the whole record lies in the glyph
        layout.components.push_back(component);
        instructions = instructions || (flags & WE_HAVE_INSTRUCTIONS);
        if (!(flags & MORE_COMPONENTS))
            break;
    }
    if (instructions) { // their count and bytes follow the last component
        layout.instructionsAt = static_cast<uint32_t>(at);
        layout.instructionLength = glyph.UInt16(at);
        glyph.Check(at + 2, layout.instructionLength);
        at += 2 + size_t{layout.instructionLength};
    }
    layout.read = static_cast<uint32_t>(at);
    return layout;
}

std::vector<uint16_t> GlyphTableClass::CheckGlyph(const TTFBytes& font, uint32_t location, uint32_t size,
                                                  uint32_t* read) const
{
    if (read)
        *read = 0;
    const GlyphLayout layout = ReadGlyph(font, location, size);
    if (read)
        *read = layout.read;
    std::vector<uint16_t> components;
    for (const GlyphComponent& component : layout.components)
        components.push_back(component.glyph);
    return components;
}

std::vector<uint8_t> GlyphTableClass::WithoutInstructions(std::span<const uint8_t> glyph, const GlyphLayout& layout)
{
    const std::span<const uint8_t> read = glyph.first(layout.read);
    if (!layout.instructionsAt)
        return {read.begin(), read.end()};
    const size_t at = *layout.instructionsAt;
    std::vector<uint8_t> bytes(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(at));
    if (layout.components.empty()) {
        // A simple glyph: no instructions, then its flags and coordinates as they were.
        bytes.insert(bytes.end(), {0, 0});
        const size_t after = at + 2 + size_t{layout.instructionLength};
        bytes.insert(bytes.end(), read.begin() + static_cast<std::ptrdiff_t>(after), read.end());
        return bytes;
    }
    for (const uint32_t flags : layout.componentFlagsAt)
        bytes[flags] = static_cast<uint8_t>(bytes[flags] & ~(WE_HAVE_INSTRUCTIONS >> 8));
    return bytes;
}
