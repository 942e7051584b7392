#pragma once

// Shared by the layout and the drawing halves of TrpDrawText; not part of the model's
// interface.

#include "rpFontResolver.h"

#include "report/core/TextScripts.h"

#include <QByteArray>
#include <QRawFont>
#include <QStringView>

#include <cstdint>
#include <span>
#include <vector>

namespace drawtext {

// The measuring canvas's resolution over the screen's: 600 / 96.
inline constexpr double kMeasureFactor = 6.25;

// The longest inline tag: a <font color=...> tag is looked for only this far, so that a text
// full of unterminated tags still expands in linear time, and a piece of a line cut this far
// before a "<" never cuts a tag.
inline constexpr int kMaxTagLength = 64;

// The widths of the characters of `text` drawn one after another in `font`, into
// widths[0 .. text.size()): the advances are summed and the sum rounded at every character,
// so the widths add up to the rounded width of the whole run. The second half of a surrogate
// pair gets width 0. `embolden`: the face is drawn emboldened, each glyph that advances as much
// wider as emboldening makes it (EmboldenedAdvance).
void RunCharWidths(const QRawFont& font, QStringView text, int32_t* widths, bool embolden = false);

// A distance from report data, bounded to +-kMaxTextDistance (NaN counts as 0).
double Bounded(double value);

// RoundHalfEven as an integer, bounded to +-2^50 (NaN counts as 0).
int64_t Nearest(double value);

// An integer bounded to +-2^30, for values that go on as int.
int ClampToInt(int64_t value);

// A font's pixel size for a size in points at `pixelsPerInch`, clamped to 1..kMaxFontPixelSize.
int FontPixelSize(double points, double pixelsPerInch);

// The rotation as 0..359 degrees.
int NormalizedRotation(int rotation);

// A run of a line in one face at one size (a style run).
struct ShapingSpan {
    int Start = 0;             // first code unit in the line
    int Length = 0;
    const TrpFontFace* Face = nullptr;
    QByteArray Data;           // the face's file bytes (ReportFontData)
    double PixelSize = 0;      // the size the glyph advances and offsets are given at
};

// One glyph of a shaped line, at its span's pixel size (in its face's units per em where the
// line was shaped in units).
struct ShapedGlyph {
    uint32_t Id = 0;           // glyph index in the face's file
    int Cluster = 0;           // first code unit (in the line) of the characters it stands for
    double Advance = 0;        // pixels
    double XOffset = 0;        // pixels from the pen, to the right
    double YOffset = 0;        // pixels from the baseline, upwards
};

// A run of one bidirectional level, script and span, its glyphs in visual order (left to
// right).
struct ShapedItem {
    int Start = 0;             // code units of the line
    int Length = 0;
    int Span = 0;              // index of its ShapingSpan
    bool RightToLeft = false;
    std::vector<ShapedGlyph> Glyphs;
};

// The bidirectional level of each code unit of a paragraph (a surrogate pair's second half takes
// its first half's), by the Unicode bidirectional algorithm with the base direction given. A
// wrapped paragraph's lines are ordered with these: a comma or a number that starts or ends a
// line takes its direction from the words around it in the whole paragraph, as browsers and word
// processors order it, not from the line's edge.
std::vector<uint8_t> ParagraphLevels(QStringView text, bool rightToLeft);

// Whether a paragraph laid out as one line keeps its paragraph's levels: nothing at its end or
// before a tab goes back to the base level, so shaping it with its levels and without them
// gives the same glyphs.
bool LineKeepsParagraphLevels(QStringView text, std::span<const uint8_t> paragraphLevels, bool rightToLeft);

// The line's items in visual order, left to right, each item shaped in its span's face. The
// levels are the line's part of its paragraph's (ParagraphLevels, one per code unit), the blanks
// at the line's end and before a tab going back to the base level; without them (or of another
// length) the line is resolved as a paragraph of its own.
std::vector<ShapedItem> ShapeLine(QStringView text, std::span<const ShapingSpan> spans, bool rightToLeft,
                                  std::span<const uint8_t> paragraphLevels = {});

// ShapeLine in two steps: the items with every advance and offset in the span's face units per
// em, the same at every size (the faces are shaped unhinted, so a line measured at one size is
// placed at another without shaping it again), and those items at the spans' pixel sizes.
std::vector<ShapedItem> ShapeLineInUnits(QStringView text, std::span<const ShapingSpan> spans, bool rightToLeft,
                                         std::span<const uint8_t> paragraphLevels = {});
std::vector<ShapedItem> ScaledItems(std::vector<ShapedItem> items, std::span<const ShapingSpan> spans);

// For each glyph of the item, the code unit after the last character of its cluster.
std::vector<int> ClusterEnds(const ShapedItem& item);

// The advance of each character of a shaped line into widths[0 .. length): a cluster's
// advance on its first character, 0 on the others; rounded at every character within each span.
void ShapedCharWidths(std::span<const ShapedItem> items, std::span<const ShapingSpan> spans, int length,
                      int32_t* widths);

} // namespace drawtext
