// Text runs as GDI draws them: the selected font at the height the mapping gives it, turned by
// its escapement, placed by the text alignment from the reference point (or the current
// position), each character at the advance the record gives (or the font's own), with the
// opaque rectangle, the clipping rectangle and the background the options and modes ask for,
// and the underline and strike-out where the face's own tables put them.

#include "MetafilePlayer.h"

#include "report/core/Charsets.h"
#include "report/core/CodePageText.h"
#include "report/core/TextScripts.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>

using namespace gdi;

namespace {

// Font sizes on the canvas: below the least nothing is drawn, above the largest the glyphs are
// drawn at that size and scaled (no glyph cache of giant bitmaps).
constexpr double kLeastTextPixels = 0.5;
constexpr int kLargestFontPixels = 4096;
// The em of a font of height 0, in device pixels.
constexpr double kDefaultEmPixels = 13;

// Whether the text is laid out whole rather than character by character: a text that needs
// shaping, combining marks, or characters outside the basic plane.
bool LaidOutWhole(const QString& text)
{
    return NeedsShaping(text) ||
           std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate() || c.isMark(); });
}

QPointF Unit(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF(1, 0);
}

} // namespace

namespace metafileplay {

QString MetafilePlayer::AnsiText(QByteArrayView bytes) const
{
    const CharsetInfo* charset = FindCharset(dc_.SelectedFont.Charset);
    const int codePage = ResolveCodePage(charset != nullptr ? charset->CodePage : kSystemAnsiCodePage);
    const QString text = DecodeCodePageText(bytes, codePage);
    return text.isEmpty() && !bytes.isEmpty() ? QString::fromLatin1(bytes) : text;
}

namespace {

// The text's axes on the canvas per logical unit: along the baseline (turned by the
// escapement, counter-clockwise as the device shows it) and down. The world transform turns
// and scales the text; a mapping that turns the y axis up does not turn it over.
struct TextAxes {
    QPointF Along;
    QPointF Down;
    double AlongScale = 0;
    double DownScale = 0;
};

std::optional<TextAxes> AxesOf(const DeviceContext& dc, const QTransform& pageToCanvas)
{
    const double angle = dc.SelectedFont.Escapement / 10.0 * M_PI / 180;
    QTransform page(pageToCanvas.m11(), pageToCanvas.m12(), pageToCanvas.m21(), pageToCanvas.m22(), 0, 0);
    if (page.determinant() < 0)
        page = QTransform(1, 0, 0, -1, 0, 0) * page;
    const QTransform frame = QTransform(dc.World.m11(), dc.World.m12(), dc.World.m21(), dc.World.m22(), 0, 0) * page;
    TextAxes axes;
    axes.Along = frame.map(QPointF(std::cos(angle), -std::sin(angle)));
    axes.Down = frame.map(QPointF(std::sin(angle), std::cos(angle)));
    axes.AlongScale = std::hypot(axes.Along.x(), axes.Along.y());
    axes.DownScale = std::hypot(axes.Down.x(), axes.Down.y());
    if (!(axes.AlongScale > 0) || !(axes.DownScale > 0) || !IsFinite(axes.Along) || !IsFinite(axes.Down))
        return std::nullopt;
    return axes;
}

// The font at its size on the canvas: whole pixels for Qt, and how many canvas pixels a
// pixel of the font is.
struct SizedFont {
    QFont Qt;
    double GlyphUnit = 1;
    TrpSynthesis Synthesis; // what is made up for a style the family lacks
};

std::optional<SizedFont> SizedFontOf(const Font& f, double downScale, double defaultEm)
{
    SizedFont sized;
    sized.Qt = MetafileFont(f.Face, f.Weight, f.Italic, &sized.Synthesis);
    QFont& font = sized.Qt;
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    double em = defaultEm;
    if (f.Height < 0) {
        em = -f.Height * downScale;
    } else if (f.Height > 0) {
        // A positive height is the cell's: the em is what is left of it without the leading.
        font.setPixelSize(100);
        const QFontMetricsF cell(font);
        const double ratio = (cell.ascent() + cell.descent()) / 100;
        em = f.Height * downScale / (ratio > 0 ? ratio : 1);
    }
    if (!(em >= kLeastTextPixels) || !std::isfinite(em) || em > 1e6)
        return std::nullopt;
    const int pixels = std::clamp(int(std::lround(em)), 1, kLargestFontPixels);
    font.setPixelSize(pixels);
    sized.GlyphUnit = em / pixels;
    return sized;
}

// The run laid out along its baseline in the font's pixels: its glyphs (when drawn one by
// one) and where each stands, its width, and how much wider than the face's own the font's
// width makes it.
struct LaidOut {
    QList<quint32> Glyphs;
    QList<QPointF> Positions;
    double Width = 0;
    double Stretch = 1;
    bool Shaped = false; // laid out whole by Qt
};

// The extra space SETTEXTJUSTIFICATION gives the break characters (blanks) of a run, in logical
// units: the extra divided by the count for each, what is left over one unit each to the first.
std::vector<double> BreakExtras(const QString& text, int breakExtra, int breakCount)
{
    std::vector<double> extras(size_t(text.size()), 0);
    if (breakCount <= 0 || breakExtra == 0)
        return extras;
    const int each = breakExtra / breakCount;
    const int rest = breakExtra % breakCount;
    int seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u' ')
            continue;
        extras[size_t(i)] = each + (seen < std::abs(rest) ? (rest > 0 ? 1 : -1) : 0);
        ++seen;
    }
    return extras;
}

LaidOut LayOut(const TextRun& run, const Font& f, const SizedFont& font, const QRawFont& raw, double alongScale,
               double charExtra, int breakExtra, int breakCount)
{
    LaidOut out;
    const QFontMetricsF metrics(font.Qt);
    const bool glyphIndices = (run.Options & ETO_GLYPH_INDEX) != 0;
    if (glyphIndices)
        out.Glyphs = QList<quint32>(run.Glyphs.begin(), run.Glyphs.end());
    else if (raw.isValid())
        out.Glyphs = raw.glyphIndexesForString(run.Text);
    const bool missing = std::any_of(out.Glyphs.begin(), out.Glyphs.end(), [](quint32 g) { return g == 0; });
    out.Shaped = !glyphIndices && (LaidOutWhole(run.Text) || missing || !raw.isValid());
    if (f.Width > 0 && metrics.averageCharWidth() > 0)
        out.Stretch = std::clamp(f.Width * alongScale / (metrics.averageCharWidth() * font.GlyphUnit), 0.01, 100.0);
    const double perLogical = alongScale / (font.GlyphUnit * out.Stretch); // font pixels per logical unit
    const qsizetype count = glyphIndices ? qsizetype(run.Glyphs.size()) : run.Text.size();
    if (!run.Advances.empty()) {
        for (qsizetype i = 0; i < count; ++i) {
            out.Positions.append(QPointF(out.Width, 0));
            const QPointF advance = size_t(i) < run.Advances.size() ? run.Advances[size_t(i)] : QPointF();
            out.Width += (advance.x() + charExtra) * perLogical;
        }
    } else if (out.Shaped) {
        // Laid out whole by Qt: the justification widens the run, its blanks stay as Qt sets them.
        const std::vector<double> extras = BreakExtras(run.Text, breakExtra, breakCount);
        out.Width = metrics.horizontalAdvance(run.Text) +
                    (charExtra * count + std::accumulate(extras.begin(), extras.end(), 0.0)) * perLogical;
    } else {
        // Glyph indices name no character: only a run of characters has its breaks widened.
        const std::vector<double> extras =
            glyphIndices ? std::vector<double>() : BreakExtras(run.Text, breakExtra, breakCount);
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(out.Glyphs);
        for (qsizetype i = 0; i < out.Glyphs.size(); ++i) {
            out.Positions.append(QPointF(out.Width, 0));
            const double extra = size_t(i) < extras.size() ? extras[size_t(i)] : 0;
            const double advance = i < advances.size() ? advances[i].x() : 0;
            out.Width += (font.Synthesis.Embolden ? EmboldenedAdvance(advance, raw.pixelSize()) : advance) +
                         (charExtra + extra) * perLogical;
        }
    }
    return out;
}

// Where the run starts from its reference point, in the font's pixels, by the alignment.
QPointF AlignmentOffset(uint32_t align, double width, const QFontMetricsF& metrics)
{
    QPointF offset;
    if ((align & TA_HORIZONTAL) == TA_RIGHT)
        offset.setX(-width);
    else if ((align & TA_HORIZONTAL) == TA_CENTER)
        offset.setX(-width / 2);
    if ((align & TA_VERTICAL) == TA_BOTTOM)
        offset.setY(-metrics.descent());
    else if ((align & TA_VERTICAL) == 0)
        offset.setY(metrics.ascent());
    return offset;
}

// The underline and strike-out of a face as GDI takes them from its tables: where each band's
// top lies above the baseline and how thick it is, in the font's pixels (the post table's
// underline, the OS/2 table's strike-out, in font units), Qt's own figures where a table is
// missing or says nothing.
struct Decorations {
    double UnderlineTop = 0;
    double UnderlineSize = 0;
    double StrikeOutTop = 0;
    double StrikeOutSize = 0;
};

int16_t TableInt16(const QByteArray& table, qsizetype at)
{
    return int16_t(uint16_t(uint8_t(table[at]) << 8 | uint8_t(table[at + 1])));
}

Decorations DecorationsOf(const QRawFont& raw, const QFontMetricsF& metrics)
{
    Decorations d{-metrics.underlinePos(), metrics.lineWidth(), metrics.strikeOutPos(), metrics.lineWidth()};
    if (!raw.isValid() || !(raw.unitsPerEm() > 0))
        return d;
    const double scale = raw.pixelSize() / raw.unitsPerEm();
    const QByteArray post = raw.fontTable("post");
    if (post.size() >= 12 && TableInt16(post, 10) > 0) {
        d.UnderlineTop = TableInt16(post, 8) * scale;
        d.UnderlineSize = TableInt16(post, 10) * scale;
    }
    const QByteArray os2 = raw.fontTable("OS/2");
    if (os2.size() >= 30 && TableInt16(os2, 26) > 0) {
        d.StrikeOutSize = TableInt16(os2, 26) * scale;
        d.StrikeOutTop = TableInt16(os2, 28) * scale;
    }
    return d;
}

} // namespace

namespace {

// Whether the glyphs can go through the painter's glyph cache: turned, sheared or scaled far,
// they are filled as outlines instead (the cache renders each glyph as a bitmap of that shape,
// and FreeType's bitmaps of a bent or vast glyph have been seen to crash Qt).
bool CachedGlyphsFit(const QTransform& glyphs)
{
    if (glyphs.type() > QTransform::TxScale)
        return false;
    const double sx = std::abs(glyphs.m11());
    const double sy = std::abs(glyphs.m22());
    return sx > 1.0 / 64 && sx < 64 && sy > 1.0 / 64 && sy < 64;
}

} // namespace

void MetafilePlayer::TextOut(const TextRun& run)
{
    if (!PrepareToDraw())
        return;
    const QTransform& l = LogicalToCanvas();
    const bool updateCp = (dc_.TextAlign & TA_UPDATECP) != 0;
    const QPointF origin = l.map(updateCp ? dc_.Position : run.Reference);
    if ((run.Options & ETO_OPAQUE) != 0 && !run.Rect.isEmpty()) {
        const QPolygonF box = l.map(QPolygonF(run.Rect.normalized()));
        if (!Work(MetafileWork::Pixels, CoveredPixels(box.boundingRect())))
            return;
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setBrush(dc_.BkColor);
        painter_.setPen(Qt::NoPen);
        painter_.drawPolygon(box);
        painter_.setRenderHint(QPainter::Antialiasing, true);
    }
    const bool empty = (run.Options & ETO_GLYPH_INDEX) != 0 ? run.Glyphs.empty() : run.Text.isEmpty();
    if (empty || !IsFinite(origin) || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    // Shaping and drawing go character by character.
    const double characters = double((run.Options & ETO_GLYPH_INDEX) != 0 ? run.Glyphs.size() : size_t(run.Text.size()));
    if (!Work(MetafileWork::Characters, characters))
        return;
    const std::optional<TextAxes> axes = AxesOf(dc_, PageTransform() * deviceToCanvas_);
    const std::optional<SizedFont> font =
        axes ? SizedFontOf(dc_.SelectedFont, axes->DownScale, kDefaultEmPixels * CanvasPixelsPerDevicePixel())
             : std::nullopt;
    if (!font)
        return;
    const QRawFont raw = QRawFont::fromFont(font->Qt);
    const QFontMetricsF metrics(font->Qt);
    LaidOut laid = LayOut(run, dc_.SelectedFont, *font, raw, axes->AlongScale, dc_.CharExtra, dc_.BreakExtra, dc_.BreakCount);
    // A mirrored layout mirrors where the run stands, not its glyphs: its left end goes right.
    uint32_t align = dc_.TextAlign;
    if ((dc_.Layout & LAYOUT_RTL) != 0 && (align & TA_HORIZONTAL) != TA_CENTER)
        align ^= TA_RIGHT;
    const QPointF start = AlignmentOffset(align, laid.Width, metrics);

    // The font's pixels to the canvas: along and down the text from the reference point.
    const QPointF u = Unit(axes->Along) * (font->GlyphUnit * laid.Stretch);
    const QPointF v = Unit(axes->Down) * font->GlyphUnit;
    const QTransform glyphToCanvas(u.x(), u.y(), v.x(), v.y(), origin.x(), origin.y());
    const QRectF cells(start.x(), start.y() - metrics.ascent(), laid.Width, metrics.ascent() + metrics.descent());
    if (!Work(MetafileWork::Pixels, CoveredPixels(glyphToCanvas.mapRect(cells))))
        return;
    if (updateCp) {
        // The position moves on by the run's width, along its baseline.
        const QPointF moved = l.inverted().map(glyphToCanvas.map(QPointF(laid.Width, 0)));
        if (IsFinite(moved))
            dc_.Position = moved;
    }

    painter_.save();
    if ((run.Options & ETO_CLIPPED) != 0) {
        QPainterPath clip;
        clip.addPolygon(l.map(QPolygonF(run.Rect.normalized())));
        painter_.setClipPath(clip, Qt::IntersectClip);
    }
    painter_.setWorldTransform(glyphToCanvas);
    if (dc_.BkMode == OPAQUE && (run.Options & ETO_OPAQUE) == 0) {
        // The cells of the characters in the background colour.
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.fillRect(QRectF(start.x(), start.y() - metrics.ascent(), laid.Width, metrics.ascent() + metrics.descent()),
                          dc_.BkColor);
        painter_.setRenderHint(QPainter::Antialiasing, true);
    }
    painter_.setPen(dc_.TextColor);
    if (laid.Shaped) {
        // Laid out whole, and fitted to the width the advances give.
        const double natural = metrics.horizontalAdvance(run.Text);
        const double fit = !run.Advances.empty() && natural > 0 ? laid.Width / natural : 1;
        const QTransform glyphs = QTransform::fromScale(fit, 1) * glyphToCanvas;
        painter_.setWorldTransform(glyphs);
        if (CachedGlyphsFit(glyphs)) {
            painter_.setFont(font->Qt);
            painter_.setLayoutDirection((run.Options & ETO_RTLREADING) != 0 ? Qt::RightToLeft : Qt::LeftToRight);
            painter_.setBackgroundMode(Qt::TransparentMode);
            painter_.drawText(QPointF(start.x() / fit, start.y()), run.Text);
        } else {
            QPainterPath outline;
            outline.addText(QPointF(start.x() / fit, start.y()), font->Qt, run.Text);
            painter_.fillPath(outline, dc_.TextColor);
        }
    } else {
        for (QPointF& p : laid.Positions)
            p += start;
        QGlyphRun glyphRun;
        glyphRun.setRawFont(raw);
        glyphRun.setGlyphIndexes(laid.Glyphs.mid(0, laid.Positions.size()));
        glyphRun.setPositions(laid.Positions.mid(0, laid.Glyphs.size()));
        if (CachedGlyphsFit(glyphToCanvas)) {
            DrawSynthesizedGlyphRun(painter_, QPointF(0, 0), glyphRun, start.y(), font->Synthesis, dc_.TextColor);
        } else {
            QPainterPath outline;
            for (qsizetype i = 0; i < glyphRun.glyphIndexes().size(); ++i)
                outline.addPath(raw.pathForGlyph(glyphRun.glyphIndexes()[i]).translated(glyphRun.positions()[i]));
            painter_.fillPath(outline, dc_.TextColor);
        }
    }
    if (dc_.SelectedFont.Underline || dc_.SelectedFont.StrikeOut) {
        // Bands along the whole run from its start, turned with it, at least a pixel of the
        // device thick as GDI draws them.
        const Decorations d = DecorationsOf(raw, metrics);
        const double least = 1 / font->GlyphUnit;
        painter_.setWorldTransform(glyphToCanvas);
        const auto band = [&](double top, double size) {
            painter_.fillRect(QRectF(start.x(), start.y() - top, laid.Width, std::max(size, least)), dc_.TextColor);
        };
        if (dc_.SelectedFont.Underline)
            band(d.UnderlineTop, d.UnderlineSize);
        if (dc_.SelectedFont.StrikeOut)
            band(d.StrikeOutTop, d.StrikeOutSize);
    }
    painter_.restore();
}

} // namespace metafileplay
