// The drawing half of TrpDrawText: puts the laid-out lines on a device at the places the
// 600-dpi measurement gives.

#include "rpDrawText.h"

#include "rpDrawText_internal.h"
#include "rpGraphicUtils.h"

#include <QGlyphRun>
#include <QVarLengthArray>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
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

// Where a drawn run landed on the device: the characters of its line it stands for.
struct CoveredRun {
    int Line = 0;
    int Start = 0;
    QRectF Rect;
};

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
        for (const TrpDrawText::TextRun& run : text.LineRuns(line)) {
            std::optional<QRectF> united;
            for (std::size_t k = first; k < end; ++k)
                if (covered[k].Start >= run.Start && covered[k].Start < run.Start + run.Length)
                    united = united ? united->united(covered[k].Rect) : covered[k].Rect;
            if (united)
                sink.TextRun(lineText.mid(run.Start, run.Length), *united);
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

TrpTextPlacement TrpDrawText::Place(TrpHAlign HAlign, TrpVAlign VAlign, bool printing, double dpiX, double dpiY) const
{
    TrpTextPlacement placement;
    const int lineCount = LineCount();
    if (lineCount == 0)
        return placement;
    // Pixels per inch of the output font: the printer's resolution at the print scale, or
    // the screen's at the drawing scale.
    const double fontPixelsPerInch = printing ? dpiY * FPrintScale : FScaleY * FScrPPI;
    const int fontHeight = FontPixelSize(FFontSize, fontPixelsPerInch);

    // Line tops. With Wysiwyg every line lands where the measurement puts it: its top is the
    // measured position scaled to the device and rounded, so a text drawn at any zoom stays
    // within half a pixel of the same place.
    const int64_t plainStep = std::clamp<int64_t>(Nearest(FLineSpacing * FScaleY) + fontHeight, -kMaxDeviceStep, kMaxDeviceStep);
    const double lineHeightOnDevice =
        printing ? LineHeight() * kMeasureFactor * FPrintScale * dpiY / FDefPPI : LineHeight() * FScaleY;
    std::vector<int64_t> lineTops(static_cast<std::size_t>(lineCount), 0);
    for (int index = 1; index < lineCount; ++index)
        lineTops[static_cast<std::size_t>(index)] =
            FWysiwyg ? Nearest(lineHeightOnDevice * index) : lineTops[static_cast<std::size_t>(index) - 1] + plainStep;
    const double blockHeight = static_cast<double>(lineTops.back() + plainStep);

    // Origin, line width and the height available for vertical alignment, by rotation.
    const int theta = NormalizedRotation(FRotation);
    const double radians = theta * std::numbers::pi / 180;
    const double sinTheta = std::sin(radians);
    const double cosTheta = std::cos(radians);
    const double absSin = std::abs(sinTheta);
    const double absCos = std::abs(cosTheta);
    const double left = FScaledRect.left();
    const double top = FScaledRect.top();
    const double right = FScaledRect.right();
    const double bottom = FScaledRect.bottom();
    const double H = blockHeight;
    double x0 = left;
    double y0 = top;
    double lineWidth = right - left;
    double available = bottom - top;
    switch (theta) {
    case 0:
        break;
    case 90:
        y0 = bottom;
        lineWidth = bottom - top;
        available = right - left;
        break;
    case 180:
        x0 = right;
        y0 = bottom;
        break;
    case 270:
        x0 = right;
        lineWidth = bottom - top;
        available = right - left;
        break;
    default: {
        lineWidth = static_cast<double>(Nearest((right - left - absSin * H) / absCos));
        const double W = lineWidth;
        if (theta < 90) {
            y0 = top + Nearest(absSin * W);
            available = H + bottom - y0 - Nearest(absCos * H);
        } else if (theta < 180) {
            x0 = left + Nearest(absCos * W);
            y0 = bottom;
            available = H + bottom - top - Nearest(absCos * H + absSin * W);
        } else if (theta < 270) {
            x0 = right;
            y0 = bottom - Nearest(absSin * W);
            available = H + y0 - top - Nearest(absCos * H);
        } else {
            x0 = left + Nearest(absSin * H);
            available = H + bottom - top - Nearest(absSin * W + absCos * H);
        }
        break;
    }
    }
    if (VAlign == vaBottom || VAlign == vaCenter) {
        const double shift = VAlign == vaBottom ? available - H : (available - H) / 2;
        x0 += Nearest(shift * sinTheta);
        y0 += Nearest(shift * cosTheta);
    }
    placement.OriginX = x0;
    placement.OriginY = y0;
    placement.Rotation = theta;

    const int64_t deviceSpacing = Nearest(FCharSpacing * FScaleX);
    const int64_t spacing600 = CharSpacing600();
    for (int index = 0; index < lineCount; ++index) {
        const int64_t lineTop = lineTops[static_cast<std::size_t>(index)];
        const TextLine& line = FText[static_cast<std::size_t>(index)];
        const QStringView text(line.Text);
        const int count = static_cast<int>(text.size());
        const std::vector<TextRun> runs = WithFallbacks(text, LineRuns(index));

        // Character advances: with Wysiwyg each character starts at its measured position
        // scaled to the device and rounded; otherwise the device font's own widths.
        std::vector<int> advances(static_cast<std::size_t>(count), 0);
        // Right-to-left and joined scripts are shaped, and their runs put in visual order.
        const bool shaped = NeedsShaping(text);
        std::vector<QRawFont> fonts;
        fonts.reserve(runs.size());
        // A fallback face stands on the baseline of its style's own face, as in a browser.
        std::vector<double> ascents;
        ascents.reserve(runs.size());
        // Printed glyphs come from the font file itself, so that a PDF printer keeps them as
        // text with the font embedded; the layout's own fonts place them.
        std::vector<QRawFont> drawnFonts;
        drawnFonts.reserve(printing ? runs.size() : 0);
        for (const TextRun& run : runs) {
            const TrpFontFace& face = FaceOf(run);
            const int pixelSize = FontPixelSize(run.Tag.Size, fontPixelsPerInch);
            fonts.push_back(ReportRawFont(face, pixelSize));
            ascents.push_back(run.Fallback ? ReportRawFont(FaceFor(run.Tag.Style), pixelSize).ascent()
                                           : fonts.back().ascent());
            if (printing)
                drawnFonts.push_back(ReportEmbeddableRawFont(face, pixelSize));
        }
        if (FWysiwyg) {
            const std::vector<int32_t> measured = MeasureWidths(text, FHTMLTags[index]);
            const double factor = printing ? FPrintScale * dpiX / FDefPPI : FScaleX / kMeasureFactor;
            int64_t measuredEnd = 0;
            int64_t deviceStart = 0;
            for (int i = 0; i < count; ++i) {
                measuredEnd += measured[static_cast<std::size_t>(i)] + spacing600;
                const int64_t deviceEnd = Nearest(static_cast<double>(measuredEnd) * factor);
                advances[static_cast<std::size_t>(i)] = ClampToInt(deviceEnd - deviceStart);
                deviceStart = deviceEnd;
            }
        } else if (shaped) {
            std::vector<double> sizes;
            for (const QRawFont& font : fonts)
                sizes.push_back(font.pixelSize());
            const std::vector<int32_t> widths = ShapedWidths(text, runs, sizes);
            for (int i = 0; i < count; ++i)
                advances[static_cast<std::size_t>(i)] = ClampToInt(widths[static_cast<std::size_t>(i)] + deviceSpacing);
        } else {
            for (std::size_t r = 0; r < runs.size(); ++r) {
                const TextRun& run = runs[r];
                std::vector<int32_t> widths(static_cast<std::size_t>(run.Length));
                RunCharWidths(fonts[r], text.sliced(run.Start, run.Length), widths.data());
                for (int i = 0; i < run.Length; ++i)
                    advances[static_cast<std::size_t>(run.Start + i)] =
                        ClampToInt(widths[static_cast<std::size_t>(i)] + deviceSpacing);
            }
        }
        const int64_t textWidth = Sum(advances);

        // Horizontal place.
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
        int64_t x = indent;
        if (align == haRight) {
            const bool slanted = !runs.empty() && (runs.front().Tag.Style & (kTextStyleBold | kTextStyleItalic)) != 0;
            x = indent + freeSpace - (slanted && theta == 0 ? 1 : 0);
        } else if (align == haCenter) {
            x = indent + Nearest(freeSpace / 2.0);
        } else if (align == haBlock && freeSpace > 0) {
            int blanks = 0;
            for (QChar c : text)
                blanks += IsBlank(c) ? 1 : 0;
            if (blanks > 0) {
                const int64_t each = freeSpace / blanks;
                int64_t remainder = freeSpace % blanks;
                for (int i = 0; i < count; ++i) {
                    if (!IsBlank(text[i]))
                        continue;
                    advances[static_cast<std::size_t>(i)] = ClampToInt(advances[static_cast<std::size_t>(i)] + each + (remainder > 0 ? 1 : 0));
                    if (remainder > 0)
                        --remainder;
                }
            }
        }

        if (shaped) {
            // The shaped items left to right; each cluster takes the advances of its
            // characters, its glyphs placed within it as shaped at the device's size.
            std::vector<double> sizes;
            for (const QRawFont& font : fonts)
                sizes.push_back(font.pixelSize());
            const std::vector<ShapingSpan> spans = ShapingSpans(runs, sizes);
            const std::vector<ShapedItem> items = ShapeLine(text, spans, FRTLReading);
            int64_t position = x;
            for (const ShapedItem& item : items) {
                const std::size_t r = static_cast<std::size_t>(item.Span);
                TrpTextPlacement::Run placed;
                placed.Line = index;
                placed.Start = item.Start;
                placed.Text = line.Text.mid(item.Start, item.Length);
                placed.Tag = runs[r].Tag;
                placed.Font = fonts[r];
                if (printing)
                    placed.DrawnFont = drawnFonts[r];
                placed.Fallback = runs[r].Fallback;
                placed.X = static_cast<double>(position);
                placed.Top = static_cast<double>(lineTop) + static_cast<double>(Nearest(runs[r].Tag.AddY * runs[r].Tag.Size * FScaleY));
                placed.Baseline = placed.Top + static_cast<double>(Nearest(ascents[r]));
                placed.Advances.assign(advances.begin() + item.Start, advances.begin() + item.Start + item.Length);
                placed.Shaped = true;
                placed.RightToLeft = item.RightToLeft;
                const std::vector<int> ends = ClusterEnds(item);
                int64_t clusterX = 0; // from the run's start
                int64_t clusterWidth = 0;
                double inner = 0;
                int previous = -1;
                for (std::size_t g = 0; g < item.Glyphs.size(); ++g) {
                    const ShapedGlyph& glyph = item.Glyphs[g];
                    if (glyph.Cluster != previous) {
                        clusterX += clusterWidth;
                        clusterWidth = Sum(std::span<const int>(advances).subspan(
                            static_cast<std::size_t>(glyph.Cluster), static_cast<std::size_t>(ends[g] - glyph.Cluster)));
                        inner = 0;
                        previous = glyph.Cluster;
                    }
                    placed.Glyphs.push_back(glyph.Id);
                    placed.GlyphPositions.emplace_back(static_cast<double>(clusterX) + inner + glyph.XOffset, -glyph.YOffset);
                    placed.GlyphClusters.push_back(glyph.Cluster - item.Start);
                    placed.GlyphClusterEnds.push_back(ends[g] - item.Start);
                    inner += glyph.Advance;
                }
                position += Sum(placed.Advances);
                placement.Runs.push_back(std::move(placed));
            }
            continue;
        }

        // The runs, in reading order; the pieces of a style run in fallback faces (one tag)
        // keep theirs.
        std::vector<std::size_t> order(runs.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        if (FRTLReading)
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return runs[a].Tag.Position > runs[b].Tag.Position; });
        std::vector<int64_t> runX(runs.size(), 0);
        int64_t position = x;
        for (const std::size_t r : order) {
            runX[r] = position;
            position += Sum(std::span<const int>(advances).subspan(static_cast<std::size_t>(runs[r].Start),
                                                                  static_cast<std::size_t>(runs[r].Length)));
        }
        for (std::size_t r = 0; r < runs.size(); ++r) {
            TrpTextPlacement::Run placed;
            placed.Line = index;
            placed.Start = runs[r].Start;
            placed.Text = line.Text.mid(runs[r].Start, runs[r].Length);
            placed.Tag = runs[r].Tag;
            placed.Font = fonts[r];
            if (printing)
                placed.DrawnFont = drawnFonts[r];
            placed.Fallback = runs[r].Fallback;
            placed.X = static_cast<double>(runX[r]);
            placed.Top = static_cast<double>(lineTop) + static_cast<double>(Nearest(runs[r].Tag.AddY * runs[r].Tag.Size * FScaleY));
            placed.Baseline = placed.Top + static_cast<double>(Nearest(ascents[r]));
            placed.Advances.assign(advances.begin() + runs[r].Start, advances.begin() + runs[r].Start + runs[r].Length);
            placement.Runs.push_back(std::move(placed));
        }
    }
    return placement;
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
    std::vector<CoveredRun> covered;
    for (const TrpTextPlacement::Run& run : placement.Runs) {
        const QRawFont& font = run.Font;
        const QStringView runText(run.Text);
        const int length = static_cast<int>(runText.size());
        QList<quint32> glyphIndexes;
        // Positions from the run's start, which is where underline and strike-out begin.
        QList<QPointF> positions;
        int64_t offset = 0;
        if (run.Shaped) {
            glyphIndexes = QList<quint32>(run.Glyphs.begin(), run.Glyphs.end());
            for (const QPointF& at : run.GlyphPositions)
                positions.append(QPointF(at.x(), run.Baseline + at.y()));
            offset = Sum(run.Advances);
        } else {
            QVarLengthArray<quint32, 256> glyphs(length);
            int glyphCount = length;
            if (!font.glyphIndexesForChars(runText.data(), length, glyphs.data(), &glyphCount))
                continue;
            positions.reserve(glyphCount);
            for (int i = 0; i < length; ++i) {
                if (!(i > 0 && runText[i].isLowSurrogate() && runText[i - 1].isHighSurrogate()) &&
                    positions.size() < glyphCount)
                    positions.append(QPointF(static_cast<double>(offset), run.Baseline));
                offset += run.Advances[static_cast<std::size_t>(i)];
            }
            glyphIndexes = QList<quint32>(glyphs.begin(), glyphs.begin() + positions.size());
        }
        QGlyphRun glyphRun;
        glyphRun.setRawFont(run.DrawnFont.isValid() ? run.DrawnFont : font);
        glyphRun.setGlyphIndexes(glyphIndexes);
        glyphRun.setPositions(positions);
        const QColor color = ToQColor(run.Tag.Color, defaultColor);
        Canvas.setPen(color);
        Canvas.drawGlyphRun(QPointF(run.X, 0), glyphRun);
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
            const QRectF local(run.X, run.Top, static_cast<double>(offset), font.ascent() + font.descent());
            covered.push_back({run.Line, run.Start, Canvas.deviceTransform().mapRect(local)});
        }
    }
    Canvas.restore();
    if (Context.Sink != nullptr)
        SendLogicalRuns(*this, covered, *Context.Sink);
}
