// The drawing half of TrpDrawText: puts the laid-out lines on a device at the places the
// 600-dpi measurement gives.

#include "rpDrawText.h"

#include "rpDrawText_internal.h"
#include "rpGraphicUtils.h"

#include "report/core/gui/DerivedFaces.h"

#include <QGlyphRun>
#include <QVarLengthArray>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <span>

using namespace drawtext;

namespace {

// Device line steps beyond this are data errors; bounding them keeps the integer arithmetic
// of the drawing exact.
constexpr int64_t kMaxDeviceStep = int64_t{1} << 24;

int64_t Sum(std::span<const int> values)
{
    int64_t sum = 0;
    for (int value : values)
        sum += value;
    return sum;
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == QChar(0xA0);
}

// Where a drawn run landed on the device: the characters of its line it stands for, and where
// each of them stands.
struct CoveredRun {
    int Line = 0;
    int Start = 0;
    QRectF Rect;
    std::vector<QRectF> Characters; // one per code unit of the run's text
};

// Where each code unit of a placed run stands along the line, from the run's start: its advance,
// or, in a shaped run, its whole cluster's (the clusters placed in visual order, as drawn).
std::vector<std::pair<double, double>> CharacterSpans(const TrpTextPlacement::Run& run)
{
    const int length = static_cast<int>(run.Text.size());
    std::vector<std::pair<double, double>> spans(static_cast<std::size_t>(length), {0.0, 0.0});
    const auto advance = [&](int i) {
        return i >= 0 && i < static_cast<int>(run.Advances.size()) ? run.Advances[static_cast<std::size_t>(i)] : 0;
    };
    if (!run.Shaped) {
        double x = 0;
        for (int i = 0; i < length; ++i) {
            const bool secondHalf = i > 0 && run.Text[i].isLowSurrogate() && run.Text[i - 1].isHighSurrogate();
            spans[static_cast<std::size_t>(i)] = secondHalf ? spans[static_cast<std::size_t>(i) - 1]
                                                            : std::pair{x, x + advance(i)};
            x += advance(i);
        }
        return spans;
    }
    double clusterX = 0;
    int previous = -1;
    for (std::size_t g = 0; g < run.GlyphClusters.size() && g < run.GlyphClusterEnds.size(); ++g) {
        const int first = std::clamp(run.GlyphClusters[g], 0, length);
        const int end = std::clamp(run.GlyphClusterEnds[g], first, length);
        if (first == previous)
            continue;
        previous = first;
        double width = 0;
        for (int i = first; i < end; ++i)
            width += advance(i);
        for (int i = first; i < end; ++i)
            spans[static_cast<std::size_t>(i)] = {clusterX, clusterX + width};
        clusterX += width;
    }
    return spans;
}

// Hands the sink each line's text as written, cut only where its style changes, each piece with
// the device rectangle its runs cover. A shaped line is drawn in runs of one direction each, in
// visual order ("ימין3" as "3", then "ימין"); the preview's search looks for what the user
// typed, so the sink gets the characters in their own order.
void SendLogicalRuns(const TrpDrawText& text, std::span<const CoveredRun> covered, ITrpTextSink& sink)
{
    std::size_t first = 0;
    while (first < covered.size()) {
        const int line = covered[first].Line;
        std::size_t end = first;
        while (end < covered.size() && covered[end].Line == line)
            ++end;
        const QString lineText = text.Line(line);
        // Each code unit's rectangle, by its place in the line.
        std::map<int, QRectF> characters;
        for (std::size_t k = first; k < end; ++k)
            for (std::size_t i = 0; i < covered[k].Characters.size(); ++i)
                characters[covered[k].Start + static_cast<int>(i)] = covered[k].Characters[i];
        for (const TrpDrawText::TextRun& run : text.LineRuns(line)) {
            std::optional<QRectF> united;
            for (std::size_t k = first; k < end; ++k)
                if (covered[k].Start >= run.Start && covered[k].Start < run.Start + run.Length)
                    united = united ? united->united(covered[k].Rect) : covered[k].Rect;
            if (!united)
                continue;
            std::vector<QRectF> runCharacters;
            runCharacters.reserve(static_cast<std::size_t>(run.Length));
            for (int i = run.Start; i < run.Start + run.Length; ++i) {
                const auto found = characters.find(i);
                if (found == characters.end())
                    break;
                runCharacters.push_back(found->second);
            }
            if (runCharacters.size() != static_cast<std::size_t>(run.Length))
                runCharacters.clear(); // a piece not drawn: only the whole is known
            sink.TextRun(lineText.mid(run.Start, run.Length), *united, runCharacters);
        }
        first = end;
    }
}

} // namespace

void TrpDrawText::SpreadIncrements(std::span<int> values, int first, int last, int unit, int count)
{
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(values.size()) - 1);
    const int length = last - first + 1;
    if (length <= 0 || count <= 0)
        return;
    if (count >= length) {
        const int each = count / length;
        for (int i = first; i <= last; ++i)
            values[static_cast<std::size_t>(i)] += each * unit;
        count %= length;
        if (count == 0)
            return;
    }
    const int half = std::max(1, length / 2);
    if (count == 1) {
        values[static_cast<std::size_t>(first + half - 1)] += unit;
        return;
    }
    const int firstShare = count / 2;
    SpreadIncrements(values, first, first + half - 1, unit, firstShare);
    SpreadIncrements(values, first + half, last, unit, count - firstShare);
}

struct TrpDrawText::DeviceLine {
    int Index = 0;                    // the laid-out line
    int64_t Top = 0;                  // its top on the device, from the first line's
    QString Text;
    int32_t Flags = 0;                // kFirstLineOfParagraph, kLastLineOfParagraph
    bool Shaped = false;              // right-to-left or joined script: shaped, runs in visual order
    std::vector<TextRun> Runs;        // its style runs, cut again where a fallback face draws
    std::vector<QRawFont> Fonts;      // the device font of each run
    // A fallback face stands on the baseline of its style's own face, as in a browser.
    std::vector<double> Ascents;
    // Printed glyphs come from the face as a face of its own in Qt's font list (PrintedRawFont),
    // so that a PDF printer keeps them as text with exactly that face embedded; the layout's own
    // fonts place them. Empty on screen.
    std::vector<QRawFont> DrawnFonts;
    std::vector<int> Advances;        // each character's device advance
};

namespace {

// Where the lines start on the device, how wide a line may be and the height available for
// vertical alignment, for a text turned by `rotation` degrees in the box.
struct TextFrame {
    double X0 = 0;
    double Y0 = 0;
    double LineWidth = 0;
    double Available = 0;
};

TextFrame FrameFor(const QRectF& box, int rotation, double blockHeight)
{
    const double radians = rotation * std::numbers::pi / 180;
    const double absSin = std::abs(std::sin(radians));
    const double absCos = std::abs(std::cos(radians));
    const double left = box.left();
    const double top = box.top();
    const double right = box.right();
    const double bottom = box.bottom();
    const double H = blockHeight;
    TextFrame frame{left, top, right - left, bottom - top};
    switch (rotation) {
    case 0:
        break;
    case 90:
        frame.Y0 = bottom;
        frame.LineWidth = bottom - top;
        frame.Available = right - left;
        break;
    case 180:
        frame.X0 = right;
        frame.Y0 = bottom;
        break;
    case 270:
        frame.X0 = right;
        frame.LineWidth = bottom - top;
        frame.Available = right - left;
        break;
    default: {
        frame.LineWidth = static_cast<double>(Nearest((right - left - absSin * H) / absCos));
        const double W = frame.LineWidth;
        if (rotation < 90) {
            frame.Y0 = top + Nearest(absSin * W);
            frame.Available = H + bottom - frame.Y0 - Nearest(absCos * H);
        } else if (rotation < 180) {
            frame.X0 = left + Nearest(absCos * W);
            frame.Y0 = bottom;
            frame.Available = H + bottom - top - Nearest(absCos * H + absSin * W);
        } else if (rotation < 270) {
            frame.X0 = right;
            frame.Y0 = bottom - Nearest(absSin * W);
            frame.Available = H + frame.Y0 - top - Nearest(absCos * H);
        } else {
            frame.X0 = left + Nearest(absSin * H);
            frame.Available = H + bottom - top - Nearest(absSin * W + absCos * H);
        }
        break;
    }
    }
    return frame;
}

// The origin moved down the turned box (along the lines' normal) by the vertical alignment.
QPointF AlignVertically(const TextFrame& frame, TrpVAlign VAlign, int rotation, double blockHeight)
{
    double x0 = frame.X0;
    double y0 = frame.Y0;
    if (VAlign == vaBottom || VAlign == vaCenter) {
        const double radians = rotation * std::numbers::pi / 180;
        const double available = frame.Available;
        const double H = blockHeight;
        const double shift = VAlign == vaBottom ? available - H : (available - H) / 2;
        x0 += Nearest(shift * std::sin(radians));
        y0 += Nearest(shift * std::cos(radians));
    }
    return {x0, y0};
}

std::vector<double> PixelSizes(std::span<const QRawFont> fonts)
{
    std::vector<double> sizes;
    for (const QRawFont& font : fonts)
        sizes.push_back(font.pixelSize());
    return sizes;
}

// A justified line's free space spread over its blanks, one pixel more to each of the first
// ones until the remainder is used up.
void SpreadOverBlanks(std::span<int> advances, QStringView text, int64_t freeSpace)
{
    int blanks = 0;
    for (QChar c : text)
        blanks += IsBlank(c) ? 1 : 0;
    if (blanks == 0)
        return;
    const int64_t each = freeSpace / blanks;
    int64_t remainder = freeSpace % blanks;
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
        if (!IsBlank(text[i]))
            continue;
        advances[static_cast<std::size_t>(i)] = ClampToInt(advances[static_cast<std::size_t>(i)] + each + (remainder > 0 ? 1 : 0));
        if (remainder > 0)
            --remainder;
    }
}

// The glyphs of a shaped item placed in its run: each cluster takes the advances of its
// characters, its glyphs placed within it as shaped at the device's size.
void PlaceClusters(const ShapedItem& item, std::span<const int> advances, TrpTextPlacement::Run& placed)
{
    const std::vector<int> ends = ClusterEnds(item);
    int64_t clusterX = 0; // from the run's start
    int64_t clusterWidth = 0;
    double inner = 0;
    int previous = -1;
    for (std::size_t g = 0; g < item.Glyphs.size(); ++g) {
        const ShapedGlyph& glyph = item.Glyphs[g];
        if (glyph.Cluster != previous) {
            clusterX += clusterWidth;
            clusterWidth = Sum(advances.subspan(static_cast<std::size_t>(glyph.Cluster),
                                                static_cast<std::size_t>(ends[g] - glyph.Cluster)));
            inner = 0;
            previous = glyph.Cluster;
        }
        placed.Glyphs.push_back(glyph.Id);
        placed.GlyphPositions.emplace_back(static_cast<double>(clusterX) + inner + glyph.XOffset, -glyph.YOffset);
        placed.GlyphClusters.push_back(glyph.Cluster - item.Start);
        placed.GlyphClusterEnds.push_back(ends[g] - item.Start);
        inner += glyph.Advance;
    }
}

// Where each run starts along the line from x, one after another (a line that is not shaped
// reads left to right: a paragraph read right to left is ordered by its levels).
std::vector<int64_t> RunStarts(std::span<const TrpDrawText::TextRun> runs, std::span<const int> advances, int64_t x)
{
    std::vector<int64_t> runX(runs.size(), 0);
    int64_t position = x;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        runX[r] = position;
        position += Sum(advances.subspan(static_cast<std::size_t>(runs[r].Start), static_cast<std::size_t>(runs[r].Length)));
    }
    return runX;
}

// The character each glyph of a run is to read back as: in a run that is not shaped, its own
// (a pair of surrogates one glyph, its character past the basic plane); in a shaped run's
// cluster, its characters given to its glyphs one by one in the order they stand on the page (a
// right-to-left run's reversed, as a text extractor reverses them again), so that a vowel sign
// drawn before its consonant still reads after it; a cluster of more characters than glyphs (a
// ligature, a conjunct) gives its last glyph the first character left over, and the rest are
// lost. 0 where a glyph has no character of its own (more glyphs than characters).
std::vector<char32_t> ReadBackCharacters(const TrpTextPlacement::Run& run)
{
    if (!run.Shaped) {
        std::vector<char32_t> characters;
        characters.reserve(static_cast<std::size_t>(run.Text.size()));
        for (const uint code : run.Text.toUcs4())
            characters.push_back(code);
        return characters;
    }
    const std::size_t count = std::min(run.Glyphs.size(), run.GlyphClusters.size());
    std::vector<char32_t> characters(count, 0);
    for (std::size_t g = 0; g < count;) {
        std::size_t end = g + 1;
        while (end < count && run.GlyphClusters[end] == run.GlyphClusters[g])
            ++end;
        const int cluster = run.GlyphClusters[g];
        QList<uint> codes = run.Text.mid(cluster, run.GlyphClusterEnds[g] - cluster).toUcs4();
        if (run.RightToLeft)
            std::reverse(codes.begin(), codes.end());
        for (std::size_t i = g; i < end && static_cast<qsizetype>(i - g) < codes.size(); ++i)
            characters[i] = codes[static_cast<qsizetype>(i - g)];
        // A cluster of more letters than glyphs (a ligature, a conjunct): its last glyph reads as
        // the letters left, in the order they stand on the page as the others (a reader turns a
        // right-to-left glyph's letters round with the line's).
        if (const auto last = static_cast<qsizetype>(end - 1 - g); codes.size() > last + 1)
            characters[end - 1] = PrintedSequence(std::u32string(codes.begin() + last, codes.end()));
        g = end;
    }
    return characters;
}

// A placed run's glyphs of its layout font, each at its place from the run's start (where
// underline and strike-out begin), and the width the run's characters take.
struct RunGlyphs {
    QList<quint32> Indexes;
    QList<QPointF> Positions;
    int64_t Width = 0;
};

bool GlyphsOf(const TrpTextPlacement::Run& run, RunGlyphs& glyphs)
{
    const QStringView runText(run.Text);
    const int length = static_cast<int>(runText.size());
    if (run.Shaped) {
        glyphs.Indexes = QList<quint32>(run.Glyphs.begin(), run.Glyphs.end());
        for (const QPointF& at : run.GlyphPositions)
            glyphs.Positions.append(QPointF(at.x(), run.Baseline + at.y()));
        glyphs.Width = Sum(run.Advances);
        return true;
    }
    QVarLengthArray<quint32, 256> indexes(length);
    int glyphCount = length;
    if (!run.Font.glyphIndexesForChars(runText.data(), length, indexes.data(), &glyphCount))
        return false;
    glyphs.Positions.reserve(glyphCount);
    int64_t offset = 0;
    for (int i = 0; i < length; ++i) {
        if (!(i > 0 && runText[i].isLowSurrogate() && runText[i - 1].isHighSurrogate()) &&
            glyphs.Positions.size() < glyphCount)
            glyphs.Positions.append(QPointF(static_cast<double>(offset), run.Baseline));
        offset += run.Advances[static_cast<std::size_t>(i)];
    }
    glyphs.Indexes = QList<quint32>(indexes.begin(), indexes.begin() + glyphs.Positions.size());
    glyphs.Width = offset;
    return true;
}

} // namespace

TrpTextPlacement TrpDrawText::Place(TrpHAlign HAlign, TrpVAlign VAlign, bool printing, double dpiX, double dpiY) const
{
    TrpTextPlacement placement;
    const int lineCount = LineCount();
    if (lineCount == 0)
        return placement;
    // Pixels per inch of the output font: the printer's resolution at the print scale, or
    // the screen's at the drawing scale.
    const double fontPixelsPerInch = printing ? dpiY * FPrintScale : FScaleY * FScrPPI;
    const int64_t plainStep = PlainLineStep(fontPixelsPerInch);
    const std::vector<int64_t> lineTops = DeviceLineTops(plainStep, printing, dpiY);
    // Laid out only in part, the lines stand in the block the whole text makes.
    const int blockLines = std::max(FBlockLines, TextLineCount());
    const double blockHeight = static_cast<double>(DeviceLineTop(blockLines - 1, plainStep, printing, dpiY) + plainStep);

    const int rotation = NormalizedRotation(FRotation);
    const TextFrame frame = FrameFor(FScaledRect, rotation, blockHeight);
    const QPointF origin = AlignVertically(frame, VAlign, rotation, blockHeight);
    placement.OriginX = origin.x();
    placement.OriginY = origin.y();
    placement.Rotation = rotation;

    for (int index = 0; index < lineCount; ++index) {
        DeviceLine line = DeviceRuns(index, lineTops[static_cast<std::size_t>(index)], printing, fontPixelsPerInch);
        line.Advances = FWysiwyg ? WysiwygAdvances(line, printing, dpiX) : DeviceFontAdvances(line);
        const int64_t x = AlignLine(line, HAlign, frame.LineWidth, rotation);
        if (line.Shaped)
            PlaceShapedLine(line, x, placement.Runs);
        else
            PlaceLineRuns(line, x, placement.Runs);
    }
    return placement;
}

int64_t TrpDrawText::PlainLineStep(double fontPixelsPerInch) const
{
    const int fontHeight = FontPixelSize(FFontSize, fontPixelsPerInch);
    return std::clamp<int64_t>(Nearest(FLineSpacing * FScaleY) + fontHeight, -kMaxDeviceStep, kMaxDeviceStep);
}

int64_t TrpDrawText::DeviceLineTop(int textLine, int64_t plainStep, bool printing, double dpiY) const
{
    // With Wysiwyg every line lands where the measurement puts it: its top is the measured
    // position scaled to the device and rounded, so a text drawn at any zoom stays within
    // half a pixel of the same place.
    if (FWysiwyg) {
        const double lineHeightOnDevice =
            printing ? LineHeight() * kMeasureFactor * FPrintScale * dpiY / FDefPPI : LineHeight() * FScaleY;
        return Nearest(lineHeightOnDevice * textLine);
    }
    return std::clamp<int64_t>(plainStep * textLine, -(int64_t{1} << 50), int64_t{1} << 50);
}

std::vector<int64_t> TrpDrawText::DeviceLineTops(int64_t plainStep, bool printing, double dpiY) const
{
    // A line's top counts the lines of the text before it, laid out or not.
    std::vector<int64_t> lineTops(static_cast<std::size_t>(LineCount()), 0);
    for (int index = 0; index < LineCount(); ++index)
        lineTops[static_cast<std::size_t>(index)] = DeviceLineTop(FFirstLine + index, plainStep, printing, dpiY);
    return lineTops;
}

TrpDrawText::DeviceLine TrpDrawText::DeviceRuns(int index, int64_t top, bool printing, double fontPixelsPerInch) const
{
    DeviceLine line;
    line.Index = index;
    line.Top = top;
    line.Text = FText[static_cast<std::size_t>(index)].Text;
    line.Flags = FText[static_cast<std::size_t>(index)].Flags;
    line.Shaped = LineShaped(index);
    // With Wysiwyg the line's measure places it; without, only its runs are needed.
    const std::optional<LineMeasure>& measure = FText[static_cast<std::size_t>(index)].Measure;
    line.Runs = FWysiwyg ? MeasuredLine(index).Runs
                         : (measure ? measure->Runs : WithFallbacks(line.Text, LineRuns(index)));
    line.Fonts.reserve(line.Runs.size());
    line.Ascents.reserve(line.Runs.size());
    line.DrawnFonts.reserve(printing ? line.Runs.size() : 0);
    for (const TextRun& run : line.Runs) {
        const TrpFontFace& face = FaceOf(run);
        const int pixelSize = FontPixelSize(run.Tag.Size, fontPixelsPerInch);
        line.Fonts.push_back(ReportRawFont(face, pixelSize));
        line.Ascents.push_back(run.Fallback ? ReportRawFont(FaceFor(run.Tag.Style), pixelSize).ascent()
                                            : line.Fonts.back().ascent());
        if (printing)
            line.DrawnFonts.push_back(PrintedRawFont(line.Fonts.back()));
    }
    return line;
}

std::vector<int> TrpDrawText::WysiwygAdvances(const DeviceLine& line, bool printing, double dpiX) const
{
    // Each character starts at its measured position scaled to the device and rounded.
    const QStringView text(line.Text);
    const int count = static_cast<int>(text.size());
    std::vector<int> advances(static_cast<std::size_t>(count), 0);
    const std::vector<int32_t>& measured = MeasuredLine(line.Index).Widths;
    const double factor = printing ? FPrintScale * dpiX / FDefPPI : FScaleX / kMeasureFactor;
    const int64_t spacing600 = CharSpacing600();
    int64_t measuredEnd = 0;
    int64_t deviceStart = 0;
    for (int i = 0; i < count; ++i) {
        measuredEnd += measured[static_cast<std::size_t>(i)] + spacing600;
        const int64_t deviceEnd = Nearest(static_cast<double>(measuredEnd) * factor);
        advances[static_cast<std::size_t>(i)] = ClampToInt(deviceEnd - deviceStart);
        deviceStart = deviceEnd;
    }
    return advances;
}

std::vector<int> TrpDrawText::DeviceFontAdvances(const DeviceLine& line) const
{
    const QStringView text(line.Text);
    const int count = static_cast<int>(text.size());
    std::vector<int> advances(static_cast<std::size_t>(count), 0);
    const int64_t deviceSpacing = Nearest(FCharSpacing * FScaleX);
    if (line.Shaped) {
        const std::vector<ShapingSpan> spans = ShapingSpans(line.Runs, PixelSizes(line.Fonts));
        std::vector<int32_t> widths(static_cast<std::size_t>(count), 0);
        ShapedCharWidths(DeviceItems(line, spans), spans, count, widths.data());
        for (int i = 0; i < count; ++i)
            advances[static_cast<std::size_t>(i)] = ClampToInt(widths[static_cast<std::size_t>(i)] + deviceSpacing);
        return advances;
    }
    for (std::size_t r = 0; r < line.Runs.size(); ++r) {
        const TextRun& run = line.Runs[r];
        std::vector<int32_t> widths(static_cast<std::size_t>(run.Length));
        RunCharWidths(line.Fonts[r], text.sliced(run.Start, run.Length), widths.data(), FaceOf(run).Synthesis.Embolden);
        for (int i = 0; i < run.Length; ++i)
            advances[static_cast<std::size_t>(run.Start + i)] = ClampToInt(widths[static_cast<std::size_t>(i)] + deviceSpacing);
    }
    return advances;
}

int64_t TrpDrawText::AlignLine(DeviceLine& line, TrpHAlign HAlign, double lineWidth, int rotation) const
{
    const int64_t textWidth = Sum(line.Advances);
    int64_t indent = 0;
    int64_t width = static_cast<int64_t>(std::llround(lineWidth));
    if ((line.Flags & kFirstLineOfParagraph) && (HAlign == haLeft || HAlign == haBlock)) {
        indent = Nearest(FParagraphGap * FScaleX);
        width -= indent;
    }
    TrpHAlign align = HAlign;
    if (align == haBlock && (line.Flags & kLastLineOfParagraph))
        align = FRTLReading ? haRight : haLeft;
    const int64_t freeSpace = width - textWidth;
    if (align == haRight) {
        const bool slanted =
            !line.Runs.empty() && (line.Runs.front().Tag.Style & (kTextStyleBold | kTextStyleItalic)) != 0;
        return indent + freeSpace - (slanted && rotation == 0 ? 1 : 0);
    }
    if (align == haCenter)
        return indent + Nearest(freeSpace / 2.0);
    if (align == haBlock && freeSpace > 0)
        SpreadOverBlanks(line.Advances, line.Text, freeSpace);
    return indent;
}

std::vector<ShapedItem> TrpDrawText::DeviceItems(const DeviceLine& line, const std::vector<ShapingSpan>& spans) const
{
    // The line's runs are its measure's whenever it has one (DeviceRuns), so are the spans.
    const TextLine& laid = FText[static_cast<std::size_t>(line.Index)];
    if (laid.Measure && laid.Measure->Shaped)
        return ScaledItems(*laid.Measure->Shaped, spans);
    return ShapeLine(line.Text, spans, FRTLReading, laid.Levels);
}

void TrpDrawText::PlaceShapedLine(const DeviceLine& line, int64_t x, std::vector<TrpTextPlacement::Run>& placed) const
{
    // The shaped items left to right.
    const std::vector<ShapingSpan> spans = ShapingSpans(line.Runs, PixelSizes(line.Fonts));
    const std::vector<ShapedItem> items = DeviceItems(line, spans);
    int64_t position = x;
    for (const ShapedItem& item : items) {
        TrpTextPlacement::Run run = PlacedRun(line, static_cast<std::size_t>(item.Span), item.Start, item.Length, position);
        run.Shaped = true;
        run.RightToLeft = item.RightToLeft;
        PlaceClusters(item, line.Advances, run);
        position += Sum(run.Advances);
        placed.push_back(std::move(run));
    }
}

void TrpDrawText::PlaceLineRuns(const DeviceLine& line, int64_t x, std::vector<TrpTextPlacement::Run>& placed) const
{
    const std::vector<int64_t> runX = RunStarts(line.Runs, line.Advances, x);
    for (std::size_t r = 0; r < line.Runs.size(); ++r)
        placed.push_back(PlacedRun(line, r, line.Runs[r].Start, line.Runs[r].Length, runX[r]));
}

TrpTextPlacement::Run TrpDrawText::PlacedRun(const DeviceLine& line, std::size_t r, int start, int length, int64_t x) const
{
    const TextRun& run = line.Runs[r];
    TrpTextPlacement::Run placed;
    placed.Line = line.Index;
    placed.Start = start;
    placed.Text = line.Text.mid(start, length);
    placed.Tag = run.Tag;
    placed.Font = line.Fonts[r];
    if (!line.DrawnFonts.empty())
        placed.DrawnFont = line.DrawnFonts[r];
    placed.Fallback = run.Fallback;
    placed.Synthesis = FaceOf(run).Synthesis;
    placed.X = static_cast<double>(x);
    placed.Top = static_cast<double>(line.Top) + static_cast<double>(Nearest(run.Tag.AddY * run.Tag.Size * FScaleY));
    placed.Baseline = placed.Top + static_cast<double>(Nearest(line.Ascents[r]));
    placed.Advances.assign(line.Advances.begin() + start, line.Advances.begin() + start + length);
    return placed;
}

void TrpDrawText::DrawText(QPainter& Canvas, TrpHAlign HAlign, TrpVAlign VAlign, const TrpDrawContext& Context) const
{
    if (LineCount() == 0 || !Canvas.isActive())
        return;
    const QPaintDevice* device = Canvas.device();
    const double dpiX = device != nullptr ? device->logicalDpiX() : FScrPPI;
    const double dpiY = device != nullptr ? device->logicalDpiY() : FScrPPI;
    const TrpTextPlacement placement = Place(HAlign, VAlign, Context.Printing, dpiX, dpiY);

    Canvas.save();
    if (FOptions & 4)
        Canvas.setClipRect(FScaledRect, Qt::IntersectClip);
    Canvas.translate(placement.OriginX, placement.OriginY);
    if (placement.Rotation != 0)
        Canvas.rotate(-placement.Rotation);
    const QColor defaultColor = ToQColor(FFont.Color);
    // On paper each glyph reads back as the text has it (a glyph the face draws for several
    // characters, too, as the one it stands for).
    const auto readBack = [&Context](const TrpTextPlacement::Run& run) {
        return Context.Printing && run.DrawnFont.isValid() ? ReadBackCharacters(run) : std::vector<char32_t>();
    };
    if (Context.Printing) {
        // The faces a printer's text is made in are made memo by memo, not line by line.
        for (const TrpTextPlacement::Run& run : placement.Runs) {
            RunGlyphs glyphs;
            if (GlyphsOf(run, glyphs))
                ReserveMadeGlyphs(run.DrawnFont.isValid() ? run.DrawnFont : run.Font, glyphs.Indexes, readBack(run),
                                  run.Synthesis.Embolden);
        }
    }
    std::vector<CoveredRun> covered;
    for (const TrpTextPlacement::Run& run : placement.Runs) {
        const QRawFont& font = run.Font;
        RunGlyphs glyphs;
        if (!GlyphsOf(run, glyphs))
            continue;
        const QList<quint32>& glyphIndexes = glyphs.Indexes;
        const QList<QPointF>& positions = glyphs.Positions;
        const int64_t offset = glyphs.Width;
        QGlyphRun glyphRun;
        glyphRun.setRawFont(run.DrawnFont.isValid() ? run.DrawnFont : font);
        glyphRun.setGlyphIndexes(glyphIndexes);
        glyphRun.setPositions(positions);
        const QColor color = ToQColor(run.Tag.Color, defaultColor);
        DrawFaceGlyphRun(Canvas, QPointF(run.X, 0), glyphRun, run.Baseline, run.Synthesis, color, readBack(run));
        // Underline and strike-out as lines of their own: Qt places a glyph run's own
        // decorations wrongly under a transformed painter.
        if (run.Tag.Style & (kTextStyleUnderline | kTextStyleStrikeOut)) {
            Canvas.setPen(QPen(color, std::max(1.0, std::round(font.lineThickness())), Qt::SolidLine, Qt::FlatCap));
            const double start = run.X;
            const double end = start + static_cast<double>(offset);
            if (run.Tag.Style & kTextStyleUnderline) {
                const double y = run.Baseline + std::max(1.0, std::round(font.underlinePosition()));
                Canvas.drawLine(QPointF(start, y), QPointF(end, y));
            }
            if (run.Tag.Style & kTextStyleStrikeOut) {
                const double y = run.Baseline - std::round(font.xHeight() / 2);
                Canvas.drawLine(QPointF(start, y), QPointF(end, y));
            }
        }
        if (Context.Sink != nullptr) {
            const double height = font.ascent() + font.descent();
            const QTransform toDevice = Canvas.deviceTransform();
            CoveredRun piece{run.Line, run.Start, toDevice.mapRect(QRectF(run.X, run.Top, static_cast<double>(offset), height)),
                             {}};
            for (const auto& [from, to] : CharacterSpans(run))
                piece.Characters.push_back(toDevice.mapRect(QRectF(run.X + from, run.Top, to - from, height)));
            covered.push_back(std::move(piece));
        }
    }
    Canvas.restore();
    if (Context.Sink != nullptr)
        SendLogicalRuns(*this, covered, *Context.Sink);
}
