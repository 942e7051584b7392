// Faces of a face's glyphs, as they are or emboldened as FreeType emboldens them: only the
// glyphs a print draws, so that a made-up bold, or a glyph made to read as the text it is drawn
// for, costs what it draws and not the whole face (a Chinese face holds some 45,000 glyphs).

#include "DerivedFaces_internal.h"

#include "SyntheticFace.h"

#include "platform/ByteOrder.h"
#include "report/core/SfntFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace derivedfaces {

namespace {

using platform::AppendBigEndian;
using platform::WriteBigEndian;

// One glyph as a simple glyph (its composite parts flattened, no instructions), and
// its bounds; nothing for a glyph whose points do not fit the format.
struct Glyph {
    // The glyph in the glyf table's simple-glyph layout: header, contour ends, an empty
    // instruction block, one flag byte a point, then x and y steps, padded to a multiple of four
    // bytes.
    Bytes Data;
    int XMin = 0, YMin = 0, XMax = 0, YMax = 0; // font units
    // Both stay 0 for a glyph without an outline; Face then writes no glyf bytes for it and a left
    // side bearing of 0.
    int Points = 0, Contours = 0;
};

// Refuses the glyph when a point lies outside ±32767 or a step between neighbouring points does
// not fit 16 bits; otherwise bounds come from every point, not from the curve itself.
std::optional<Glyph> SimpleGlyph(const FT_Outline& outline)
{
    Glyph glyph;
    // Returns a glyph, not nothing: a space keeps its advance in the made face, with empty Data
    // and no contours.
    if (outline.n_contours <= 0 || outline.n_points <= 0)
        return glyph; // no outline: an empty glyph
    glyph.Points = outline.n_points;
    glyph.Contours = outline.n_contours;
    // Seeded so that the first point sets all four bounds.
    glyph.XMin = glyph.YMin = std::numeric_limits<int>::max();
    glyph.XMax = glyph.YMax = std::numeric_limits<int>::min();
    std::vector<int> xs(static_cast<std::size_t>(outline.n_points));
    std::vector<int> ys(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        constexpr long kLimit = std::numeric_limits<int16_t>::max();
        const long x = outline.points[i].x;
        const long y = outline.points[i].y;
        if (x < -kLimit || x > kLimit || y < -kLimit || y > kLimit)
            return std::nullopt;
        xs[i] = static_cast<int>(x);
        ys[i] = static_cast<int>(y);
        glyph.XMin = std::min(glyph.XMin, xs[i]);
        glyph.YMin = std::min(glyph.YMin, ys[i]);
        glyph.XMax = std::max(glyph.XMax, xs[i]);
        glyph.YMax = std::max(glyph.YMax, ys[i]);
    }
    Bytes& out = glyph.Data;
    AppendBigEndian<int16_t>(out, static_cast<int16_t>(outline.n_contours));
    AppendBigEndian<int16_t>(out, static_cast<int16_t>(glyph.XMin));
    AppendBigEndian<int16_t>(out, static_cast<int16_t>(glyph.YMin));
    AppendBigEndian<int16_t>(out, static_cast<int16_t>(glyph.XMax));
    AppendBigEndian<int16_t>(out, static_cast<int16_t>(glyph.YMax));
    for (int c = 0; c < outline.n_contours; ++c)
        AppendBigEndian<uint16_t>(out, static_cast<uint16_t>(outline.contours[c]));
    AppendBigEndian<uint16_t>(out, 0); // no instructions
    for (std::size_t i = 0; i < xs.size(); ++i)
        out.push_back(FT_CURVE_TAG(outline.tags[i]) == FT_CURVE_TAG_ON ? 1 : 0);
    // Each coordinate a 16-bit step from the point before.
    for (const std::vector<int>* axis : {&xs, &ys}) {
        int previous = 0;
        for (const int v : *axis) {
            const int step = v - previous;
            // Two points that each fit can still be too far apart: x −20000 then 20000 gives a
            // step of 40000, past 32767, so the glyph is refused.
            if (step < std::numeric_limits<int16_t>::min() || step > std::numeric_limits<int16_t>::max())
                return std::nullopt;
            AppendBigEndian<int16_t>(out, static_cast<int16_t>(step));
            previous = v;
        }
    }
    // Padding keeps the next glyph's loca offset on a four-byte boundary.
    out.resize(static_cast<std::size_t>(sfnt::RoundUp4(out.size())), 0);
    return glyph;
}

// A character map of one subtable (Windows, full Unicode; segmented coverage) giving each
// character its glyph.
Bytes CharacterMap(std::vector<std::pair<char32_t, uint32_t>> characters)
{
    // Sorted by character, then glyph, and cut into format 12 groups where character and glyph
    // both rise by one: (0x41,1), (0x42,2), (0x44,3) give the groups 0x41–0x42 from glyph 1 and
    // 0x44–0x44 from glyph 3.
    std::sort(characters.begin(), characters.end());
    Bytes groups;
    uint32_t count = 0;
    for (std::size_t i = 0; i < characters.size();) {
        std::size_t end = i + 1;
        while (end < characters.size() && characters[end].first == characters[end - 1].first + 1 &&
               characters[end].second == characters[end - 1].second + 1)
            ++end;
        AppendBigEndian<uint32_t>(groups, characters[i].first);
        AppendBigEndian<uint32_t>(groups, characters[end - 1].first);
        AppendBigEndian<uint32_t>(groups, characters[i].second);
        ++count;
        i = end;
    }
    Bytes out;
    AppendBigEndian<uint16_t>(out, 0);  // version
    AppendBigEndian<uint16_t>(out, 1);  // one subtable
    AppendBigEndian<uint16_t>(out, 3);  // Windows
    AppendBigEndian<uint16_t>(out, 10); // Unicode, every plane
    // The subtable's offset: the four-byte table header plus one eight-byte encoding record.
    AppendBigEndian<uint32_t>(out, 12);
    AppendBigEndian<uint16_t>(out, 12); // format
    AppendBigEndian<uint16_t>(out, 0);
    // Length of the subtable: its 16-byte header plus 12 bytes for each group.
    AppendBigEndian<uint32_t>(out, static_cast<uint32_t>(16 + groups.size()));
    AppendBigEndian<uint32_t>(out, 0); // language
    AppendBigEndian<uint32_t>(out, count);
    out.insert(out.end(), groups.begin(), groups.end());
    return out;
}

} // namespace

// File is held here because FreeType reads a memory face from that buffer for as long as the face
// lives.
struct GlyphFaceMaker::Data {
    QByteArray File; // the face's file, which FreeType reads from
    SourceTables Tables;
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
};

// Each maker has its own FreeType library. Any failure leaves Face null, which Valid and
// GlyphCount report; a face that is not scalable, or whose glyph count is not 1 to 65535, is
// refused.
GlyphFaceMaker::GlyphFaceMaker(QByteArray file, SourceTables tables) : d_(std::make_unique<Data>())
{
    d_->File = std::move(file);
    d_->Tables = std::move(tables);
    if (FT_Init_FreeType(&d_->Library) != 0) {
        d_->Library = nullptr;
        return;
    }
    if (FT_New_Memory_Face(d_->Library, reinterpret_cast<const FT_Byte*>(d_->File.constData()),
                           static_cast<FT_Long>(d_->File.size()), 0, &d_->Face) != 0 ||
        !FT_IS_SCALABLE(d_->Face) || d_->Face->num_glyphs <= 0 || d_->Face->num_glyphs > 0xFFFF) {
        if (d_->Face != nullptr)
            FT_Done_Face(d_->Face);
        d_->Face = nullptr;
    }
}

// The face is freed before the library that owns it.
GlyphFaceMaker::~GlyphFaceMaker()
{
    if (d_->Face != nullptr)
        FT_Done_Face(d_->Face);
    if (d_->Library != nullptr)
        FT_Done_FreeType(d_->Library);
}

bool GlyphFaceMaker::Valid() const
{
    // The sizes cover every offset Face writes: head up to offset 50, hhea up to 34, and the 32
    // bytes of maxp it copies.
    return d_->Face != nullptr && d_->Tables.Head.size() >= 54 && d_->Tables.Hhea.size() >= 36 &&
           d_->Tables.Maxp.size() >= 32;
}

int GlyphFaceMaker::GlyphCount() const
{
    return d_->Face != nullptr ? static_cast<int>(d_->Face->num_glyphs) : 0;
}

// Every glyph the Unicode map gives a character of the inclusive ranges, sorted and without
// duplicates; characters that map to glyph 0 are skipped, and the result is empty when the face
// has no Unicode map.
std::vector<uint32_t> GlyphFaceMaker::GlyphsOf(const std::vector<std::pair<char32_t, char32_t>>& ranges)
{
    std::vector<uint32_t> glyphs;
    if (d_->Face == nullptr || FT_Select_Charmap(d_->Face, FT_ENCODING_UNICODE) != 0)
        return glyphs;
    for (const auto& [first, last] : ranges)
        for (char32_t c = first; c <= last; ++c)
            if (const FT_UInt glyph = FT_Get_Char_Index(d_->Face, c); glyph != 0)
                glyphs.push_back(glyph);
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    return glyphs;
}

// Glyph 0 of the made face is always the source's glyph 0, and glyph n is glyphs[n−1]. If any
// glyph fails to load, to embolden or to fit the format, no face is made at all.
QByteArray GlyphFaceMaker::Face(const std::vector<MadeGlyph>& glyphs, bool emboldened, const QString& family,
                                const QString& postScript)
{
    if (!Valid())
        return {};
    FT_Face face = d_->Face;
    const int unitsPerEm = face->units_per_EM;
    // Glyphs are loaded unscaled, so the strength is in font units and is applied on both axes.
    const auto strength = static_cast<FT_Pos>(std::lround(EmboldenStrength(unitsPerEm)));
    std::vector<uint32_t> made = {0};
    for (const MadeGlyph& glyph : glyphs)
        made.push_back(glyph.Source);
    // The glyph count is written as a 16-bit value, notdef included.
    if (made.size() > 0xFFFF)
        return {};

    Bytes glyf;
    Bytes loca;
    Bytes hmtx;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool bounded = false;
    int maxPoints = 0, maxContours = 0, maxAdvance = 0;
    for (const uint32_t source : made) {
        // The offset where this glyph's bytes start; an empty glyph leaves the next offset the
        // same, a length of zero. The entry after the loop closes the last glyph.
        AppendBigEndian<uint32_t>(loca, static_cast<uint32_t>(glyf.size()));
        if (source >= static_cast<uint32_t>(face->num_glyphs) || FT_Load_Glyph(face, source, FT_LOAD_NO_SCALE) != 0)
            return {};
        const auto advance = static_cast<double>(face->glyph->metrics.horiAdvance);
        std::optional<Glyph> glyph;
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
            (!emboldened || FT_Outline_EmboldenXY(&face->glyph->outline, strength, strength) == 0))
            glyph = SimpleGlyph(face->glyph->outline);
        if (!glyph)
            return {};
        // An emboldened glyph gets the wider advance of EmboldenedAdvance, then is clamped to the
        // 0–65535 an hmtx entry holds.
        const auto widened = static_cast<int>(std::lround(emboldened ? EmboldenedAdvance(advance, unitsPerEm) : advance));
        const auto width = static_cast<uint16_t>(std::clamp(widened, 0, 0xFFFF));
        maxAdvance = std::max<int>(maxAdvance, width);
        AppendBigEndian<uint16_t>(hmtx, width);
        AppendBigEndian<int16_t>(hmtx, static_cast<int16_t>(glyph->Contours > 0 ? glyph->XMin : 0));
        if (glyph->Contours == 0)
            continue;
        glyf.insert(glyf.end(), glyph->Data.begin(), glyph->Data.end());
        maxPoints = std::max(maxPoints, glyph->Points);
        maxContours = std::max(maxContours, glyph->Contours);
        // The first glyph with contours sets the face's bounds; if none has any, head's bounds are
        // written as 0.
        xMin = bounded ? std::min(xMin, glyph->XMin) : glyph->XMin;
        yMin = bounded ? std::min(yMin, glyph->YMin) : glyph->YMin;
        xMax = bounded ? std::max(xMax, glyph->XMax) : glyph->XMax;
        yMax = bounded ? std::max(yMax, glyph->YMax) : glyph->YMax;
        bounded = true;
    }
    AppendBigEndian<uint32_t>(loca, static_cast<uint32_t>(glyf.size()));

    // The character of each glyph made, under its new number.
    std::vector<std::pair<char32_t, uint32_t>> characters;
    // made[0] is notdef, so glyph number n reads its character from glyphs[n−1]; a character of 0
    // leaves that glyph out of the map.
    for (uint32_t number = 1; number < made.size(); ++number)
        if (const char16_t character = glyphs[number - 1].Character; character != 0)
            characters.emplace_back(character, number);

    // hhea's metric count equals the glyph count, since hmtx holds a full advance and bearing pair
    // for every glyph.
    const auto count = static_cast<uint16_t>(made.size());
    Bytes head = d_->Tables.Head;
    WriteBigEndian<int16_t>(head, 36, static_cast<int16_t>(xMin));
    WriteBigEndian<int16_t>(head, 38, static_cast<int16_t>(yMin));
    WriteBigEndian<int16_t>(head, 40, static_cast<int16_t>(xMax));
    WriteBigEndian<int16_t>(head, 42, static_cast<int16_t>(yMax));
    // Offset 50 is the loca format: 1 matches the 32-bit offsets written above.
    WriteBigEndian<int16_t>(head, 50, 1); // long offsets
    Bytes hhea = d_->Tables.Hhea;
    // Offset 10 is the widest advance of the glyphs made.
    WriteBigEndian<uint16_t>(hhea, 10, static_cast<uint16_t>(maxAdvance));
    WriteBigEndian<uint16_t>(hhea, 34, count);
    // A face of simple glyphs without instructions.
    Bytes maxp(d_->Tables.Maxp.begin(), d_->Tables.Maxp.begin() + 32);
    WriteBigEndian<uint32_t>(maxp, 0, 0x00010000);
    WriteBigEndian<uint16_t>(maxp, 4, count);
    WriteBigEndian<uint16_t>(maxp, 6, static_cast<uint16_t>(maxPoints));
    WriteBigEndian<uint16_t>(maxp, 8, static_cast<uint16_t>(maxContours));
    for (const std::size_t field : {10u, 12u, 20u, 22u, 26u, 28u, 30u})
        WriteBigEndian<uint16_t>(maxp, field, 0);
    // A post table without glyph names (version 3), its metrics the face's.
    Bytes post = d_->Tables.Post.size() >= 32 ? Bytes(d_->Tables.Post.begin(), d_->Tables.Post.begin() + 32) : Bytes(32, 0);
    WriteBigEndian<uint32_t>(post, 0, 0x00030000);

    std::vector<sfnt::Table> tables = {{sfnt::Tag("head"), std::move(head)}, {sfnt::Tag("hhea"), std::move(hhea)},
                                       {sfnt::Tag("maxp"), std::move(maxp)}, {sfnt::Tag("hmtx"), std::move(hmtx)},
                                       {sfnt::Tag("loca"), std::move(loca)}, {sfnt::Tag("glyf"), std::move(glyf)},
                                       {sfnt::Tag("cmap"), CharacterMap(std::move(characters))},
                                       {sfnt::Tag("name"), NameTable(family, postScript)},
                                       {sfnt::Tag("post"), std::move(post)}};
    // The source's OS/2 table goes in unchanged, and only when it has one.
    if (!d_->Tables.Os2.empty())
        tables.push_back({sfnt::Tag("OS/2"), d_->Tables.Os2});
    return sfnt::Write(std::move(tables));
}

} // namespace derivedfaces
