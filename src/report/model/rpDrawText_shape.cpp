// Shaping of the lines that need it: right-to-left and joined scripts. The bidirectional
// algorithm (FriBidi) gives each character its level; HarfBuzz shapes each run of one level,
// script and style in the very face file the resolver found, so the glyphs measured, drawn on
// the screen and on paper and embedded in a PDF are the same glyphs of the same file.
// Lines of Latin, Cyrillic and the other simple scripts never come here: their glyphs, widths
// and output stay those of one glyph per character.

#include "rpDrawText.h"

#include "rpDrawText_internal.h"

#include <QByteArray>
#include <QChar>
#include <QHash>

#include <hb-ot.h>
#include <hb.h>

extern "C" {
#include <fribidi.h>
}

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace drawtext {

namespace {

// One HarfBuzz font per face file and index, in font units (the scale is the em square), made
// once from the bytes the resolver read; HarfBuzz fonts are safe to share once made.
struct ShapingFont {
    hb_blob_t* Blob = nullptr;
    hb_face_t* Face = nullptr;
    hb_font_t* Font = nullptr;
    int UnitsPerEm = 1000;
    ~ShapingFont()
    {
        hb_font_destroy(Font);
        hb_face_destroy(Face);
        hb_blob_destroy(Blob);
    }
};

// Kept for every face text was shaped in until the road that drew it ends (ForgetShapingFaces);
// a line being shaped holds its fonts itself.
struct ShapingFonts {
    std::mutex Lock;
    std::map<std::pair<QString, int>, std::shared_ptr<const ShapingFont>> Fonts;
};

ShapingFonts& KeptShapingFonts()
{
    static ShapingFonts kept;
    return kept;
}

std::shared_ptr<const ShapingFont> FontFor(const TrpFontFace& face, const QByteArray& data)
{
    ShapingFonts& kept = KeptShapingFonts();
    std::lock_guard guard(kept.Lock);
    auto& slot = kept.Fonts[{face.FileName, face.FaceIndex}];
    if (!slot) {
        auto made = std::make_shared<ShapingFont>();
        // The blob keeps its own reference to the bytes (Qt's implicit sharing).
        auto* bytes = new QByteArray(data);
        made->Blob = hb_blob_create(bytes->constData(), static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY,
                                    bytes, [](void* user) { delete static_cast<QByteArray*>(user); });
        made->Face = hb_face_create(made->Blob, static_cast<unsigned>(std::max(face.FaceIndex, 0)));
        made->UnitsPerEm = std::max<int>(16, static_cast<int>(hb_face_get_upem(made->Face)));
        made->Font = hb_font_create(made->Face);
        hb_font_set_scale(made->Font, made->UnitsPerEm, made->UnitsPerEm);
        hb_font_make_immutable(made->Font);
        slot = std::move(made);
    }
    return slot;
}

// The script of each character, common and inherited characters taking their neighbour's,
// so that a run of one script is shaped as one.
std::vector<QChar::Script> Scripts(const std::vector<char32_t>& codes)
{
    std::vector<QChar::Script> scripts(codes.size(), QChar::Script_Common);
    QChar::Script current = QChar::Script_Common;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const QChar::Script script = QChar::script(codes[i]);
        if (script != QChar::Script_Common && script != QChar::Script_Inherited && script != QChar::Script_Unknown)
            current = script;
        scripts[i] = current;
    }
    // Leading common characters take the first real script.
    QChar::Script next = QChar::Script_Common;
    for (std::size_t i = codes.size(); i-- > 0;) {
        if (scripts[i] == QChar::Script_Common)
            scripts[i] = next;
        else
            next = scripts[i];
    }
    return scripts;
}

} // namespace

namespace {

// Code points with the index of their first code unit.
void CodePointsOf(QStringView text, std::vector<char32_t>& codes, std::vector<int>& unitOf)
{
    const int length = static_cast<int>(text.size());
    codes.reserve(static_cast<std::size_t>(length));
    unitOf.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        unitOf.push_back(i);
        if (text[i].isHighSurrogate() && i + 1 < length && text[i + 1].isLowSurrogate()) {
            codes.push_back(QChar::surrogateToUcs4(text[i], text[i + 1]));
            ++i;
        } else {
            codes.push_back(text[i].unicode());
        }
    }
}

// Levels of code points by the bidirectional algorithm, resolved as one paragraph.
std::vector<FriBidiLevel> ResolveLevels(const std::vector<char32_t>& codes, bool rightToLeft)
{
    const auto count = static_cast<FriBidiStrIndex>(codes.size());
    std::vector<FriBidiChar> chars(codes.begin(), codes.end());
    std::vector<FriBidiCharType> types(codes.size());
    std::vector<FriBidiBracketType> brackets(codes.size());
    std::vector<FriBidiLevel> levels(codes.size(), rightToLeft ? 1 : 0);
    fribidi_get_bidi_types(chars.data(), count, types.data());
    fribidi_get_bracket_types(chars.data(), count, types.data(), brackets.data());
    FriBidiParType base = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), count, &base, levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), static_cast<FriBidiLevel>(rightToLeft ? 1 : 0));
    return levels;
}

// A line's levels taken from its paragraph's, with the line's own end reset (UAX #9 rule L1):
// the blanks, isolate marks and characters the algorithm ignores at the end of the line, a tab
// and the blanks before it, all back at the base level.
std::vector<FriBidiLevel> LineLevels(const std::vector<char32_t>& codes, const std::vector<int>& unitOf,
                                     std::span<const uint8_t> paragraphLevels, bool rightToLeft)
{
    const auto base = static_cast<FriBidiLevel>(rightToLeft ? 1 : 0);
    std::vector<FriBidiLevel> levels(codes.size(), base);
    for (std::size_t c = 0; c < codes.size(); ++c)
        levels[c] = static_cast<FriBidiLevel>(paragraphLevels[static_cast<std::size_t>(unitOf[c])]);
    std::vector<FriBidiChar> chars(codes.begin(), codes.end());
    std::vector<FriBidiCharType> types(codes.size());
    fribidi_get_bidi_types(chars.data(), static_cast<FriBidiStrIndex>(codes.size()), types.data());
    const auto trailing = [](FriBidiCharType type) {
        return FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(type) || FRIBIDI_IS_ISOLATE(type);
    };
    bool atEnd = true; // walking back from the line's end, or from a separator
    for (std::size_t c = codes.size(); c-- > 0;) {
        if (FRIBIDI_IS_SEPARATOR(types[c])) {
            levels[c] = base;
            atEnd = true;
        } else if (atEnd && trailing(types[c])) {
            levels[c] = base;
        } else {
            atEnd = false;
        }
    }
    return levels;
}

} // namespace

std::vector<uint8_t> ParagraphLevels(QStringView text, bool rightToLeft)
{
    std::vector<char32_t> codes;
    std::vector<int> unitOf;
    CodePointsOf(text, codes, unitOf);
    const std::vector<FriBidiLevel> levels = ResolveLevels(codes, rightToLeft);
    std::vector<uint8_t> units(static_cast<std::size_t>(text.size()), rightToLeft ? 1 : 0);
    for (std::size_t c = 0; c < codes.size(); ++c) {
        const auto unit = static_cast<std::size_t>(unitOf[c]);
        units[unit] = static_cast<uint8_t>(levels[c]);
        if (codes[c] > 0xFFFF && unit + 1 < units.size())
            units[unit + 1] = static_cast<uint8_t>(levels[c]);
    }
    return units;
}

bool LineKeepsParagraphLevels(QStringView text, std::span<const uint8_t> paragraphLevels, bool rightToLeft)
{
    if (paragraphLevels.size() != static_cast<std::size_t>(text.size()))
        return false;
    std::vector<char32_t> codes;
    std::vector<int> unitOf;
    CodePointsOf(text, codes, unitOf);
    const std::vector<FriBidiLevel> levels = LineLevels(codes, unitOf, paragraphLevels, rightToLeft);
    for (std::size_t c = 0; c < codes.size(); ++c)
        if (levels[c] != paragraphLevels[static_cast<std::size_t>(unitOf[c])])
            return false;
    return true;
}

std::vector<ShapedItem> ShapeLine(QStringView text, std::span<const ShapingSpan> spans, bool rightToLeft,
                                  std::span<const uint8_t> paragraphLevels)
{
    return ScaledItems(ShapeLineInUnits(text, spans, rightToLeft, paragraphLevels), spans);
}

std::vector<ShapedItem> ScaledItems(std::vector<ShapedItem> items, std::span<const ShapingSpan> spans)
{
    for (ShapedItem& item : items) {
        if (item.Span < 0 || static_cast<std::size_t>(item.Span) >= spans.size())
            continue;
        const ShapingSpan& span = spans[static_cast<std::size_t>(item.Span)];
        const double scale = span.PixelSize / FontFor(*span.Face, span.Data)->UnitsPerEm;
        for (ShapedGlyph& glyph : item.Glyphs) {
            glyph.Advance *= scale;
            glyph.XOffset *= scale;
            glyph.YOffset *= scale;
        }
    }
    return items;
}

std::vector<ShapedItem> ShapeLineInUnits(QStringView text, std::span<const ShapingSpan> spans, bool rightToLeft,
                                         std::span<const uint8_t> paragraphLevels)
{
    std::vector<ShapedItem> items;
    const int length = static_cast<int>(text.size());
    if (length == 0)
        return items;

    std::vector<char32_t> codes;
    std::vector<int> unitOf;
    CodePointsOf(text, codes, unitOf);
    // Levels by the bidirectional algorithm, the base direction the memo's reading direction:
    // the paragraph's where the line is part of one.
    const std::vector<FriBidiLevel> levels = paragraphLevels.size() == static_cast<std::size_t>(length)
                                                 ? LineLevels(codes, unitOf, paragraphLevels, rightToLeft)
                                                 : ResolveLevels(codes, rightToLeft);
    const std::vector<QChar::Script> scripts = Scripts(codes);

    // The span of each code unit.
    std::vector<int> spanOf(static_cast<std::size_t>(length), 0);
    for (std::size_t s = 0; s < spans.size(); ++s)
        for (int i = spans[s].Start; i < spans[s].Start + spans[s].Length && i < length; ++i)
            if (i >= 0)
                spanOf[static_cast<std::size_t>(i)] = static_cast<int>(s);

    // Items in logical order: a run of one level, one script and one style.
    std::vector<int> itemLevels;
    for (std::size_t c = 0; c < codes.size();) {
        const int start = unitOf[c];
        const int span = spanOf[static_cast<std::size_t>(start)];
        std::size_t end = c + 1;
        while (end < codes.size() && levels[end] == levels[c] && scripts[end] == scripts[c] &&
               spanOf[static_cast<std::size_t>(unitOf[end])] == span)
            ++end;
        ShapedItem item;
        item.Start = start;
        item.Length = (end < codes.size() ? unitOf[end] : length) - start;
        item.Span = span;
        item.RightToLeft = (levels[c] & 1) != 0;
        items.push_back(std::move(item));
        itemLevels.push_back(levels[c]);
        c = end;
    }

    // Each item shaped with the whole line as context (joining across a change of style).
    hb_buffer_t* buffer = hb_buffer_create();
    for (ShapedItem& item : items) {
        if (spans.empty())
            break;
        const ShapingSpan& span = spans[static_cast<std::size_t>(item.Span)];
        const std::shared_ptr<const ShapingFont> held = FontFor(*span.Face, span.Data);
        const ShapingFont& font = *held;
        hb_buffer_clear_contents(buffer);
        // A letter and its marks (harakat, tanween, Hebrew points) make one cluster: they are
        // placed, measured and copied out together.
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.utf16()), length,
                            static_cast<unsigned>(item.Start), item.Length);
        hb_buffer_set_direction(buffer, item.RightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font.Font, buffer, nullptr, 0);
        unsigned glyphCount = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &glyphCount);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        item.Glyphs.reserve(glyphCount);
        const bool embolden = span.Face->Synthesis.Embolden;
        for (unsigned g = 0; g < glyphCount; ++g) {
            ShapedGlyph glyph;
            glyph.Id = infos[g].codepoint;
            glyph.Cluster = static_cast<int>(infos[g].cluster);
            glyph.Advance = embolden ? EmboldenedAdvance(positions[g].x_advance, font.UnitsPerEm) : positions[g].x_advance;
            glyph.XOffset = positions[g].x_offset;
            glyph.YOffset = positions[g].y_offset;
            item.Glyphs.push_back(glyph);
        }
    }
    hb_buffer_destroy(buffer);

    // Visual order: from the highest level down to the lowest odd one, every sequence of
    // items at that level or above is reversed.
    if (!items.empty()) {
        const int highest = *std::max_element(itemLevels.begin(), itemLevels.end());
        int lowestOdd = highest + 1;
        for (int level : itemLevels)
            if (level & 1)
                lowestOdd = std::min(lowestOdd, level);
        std::vector<std::size_t> order(items.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        for (int level = highest; level >= lowestOdd; --level) {
            for (std::size_t i = 0; i < order.size();) {
                if (itemLevels[order[i]] < level) {
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < order.size() && itemLevels[order[j]] >= level)
                    ++j;
                std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
                i = j;
            }
        }
        std::vector<ShapedItem> visual;
        visual.reserve(items.size());
        for (std::size_t index : order)
            visual.push_back(std::move(items[index]));
        items = std::move(visual);
    }
    return items;
}

std::vector<int> ClusterEnds(const ShapedItem& item)
{
    // Cluster starts in logical order; a cluster runs to the next start.
    std::vector<int> starts;
    starts.reserve(item.Glyphs.size());
    for (const ShapedGlyph& glyph : item.Glyphs)
        starts.push_back(glyph.Cluster);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<int> ends(item.Glyphs.size(), item.Start + item.Length);
    for (std::size_t g = 0; g < item.Glyphs.size(); ++g) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), item.Glyphs[g].Cluster);
        if (next != starts.end())
            ends[g] = *next;
    }
    return ends;
}

void ShapedCharWidths(std::span<const ShapedItem> items, std::span<const ShapingSpan> spans, int length,
                      int32_t* widths)
{
    // Each cluster's advance goes to its first character, the others of the cluster get 0;
    // the sums are rounded at every character as for a line of one glyph per character, per
    // style span.
    std::vector<double> exact(static_cast<std::size_t>(length), 0);
    for (const ShapedItem& item : items)
        for (const ShapedGlyph& glyph : item.Glyphs)
            if (glyph.Cluster >= 0 && glyph.Cluster < length)
                exact[static_cast<std::size_t>(glyph.Cluster)] += glyph.Advance;
    std::fill(widths, widths + length, 0);
    for (const ShapingSpan& span : spans) {
        double sum = 0;
        int64_t previous = 0;
        for (int i = std::max(span.Start, 0); i < std::min(span.Start + span.Length, length); ++i) {
            sum += exact[static_cast<std::size_t>(i)];
            const int64_t position = Nearest(sum);
            widths[i] = static_cast<int32_t>(position - previous);
            previous = position;
        }
    }
}

} // namespace drawtext

bool TrpDrawText::HoldsComplexScript(QStringView text)
{
    return NeedsShaping(text);
}

void ForgetShapingFaces()
{
    drawtext::ShapingFonts& kept = drawtext::KeptShapingFonts();
    std::lock_guard guard(kept.Lock);
    kept.Fonts.clear();
}

TrpKeptCount KeptShapingFacesCount()
{
    drawtext::ShapingFonts& kept = drawtext::KeptShapingFonts();
    std::lock_guard guard(kept.Lock);
    TrpKeptCount count{static_cast<qsizetype>(kept.Fonts.size()), 0};
    for (const auto& [key, font] : kept.Fonts)
        count.Bytes += static_cast<qsizetype>(hb_blob_get_length(font->Blob));
    return count;
}
