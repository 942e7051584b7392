// The records of an enhanced metafile, each read from its fields and played through the
// player's GDI operations: one small function per record family and a table by record type.
// The decoder has checked every count, offset and bitmap read here against its record.

#include "MetafileDib.h"
#include "MetafilePlayer.h"
#include "MetafileTables.h"

#include <QByteArrayView>

#include <array>
#include <cmath>
#include <optional>

using namespace gdi;

namespace metafileplay {

namespace {

using View = MetafileRecordView;
using Handler = void (*)(MetafilePlayer&, const View&);

QPointF PointAt(const View& r, uint64_t at)
{
    // Reads x from `at` and y from `at + 4`, both signed 32-bit, so each point field takes 8 bytes
    // of the record.
    return QPointF(r.I32(at), r.I32(at + 4));
}

// A rectangle by its left, top, right and bottom.
QRectF RectAt(const View& r, uint64_t at)
{
    // The two corners go through QRectF's corner constructor, so the width is right minus left:
    // left 10 and right 30 give a width of 20. A right edge left of the left edge gives a negative
    // width, which is passed on unchanged.
    return QRectF(QPointF(r.I32(at), r.I32(at + 4)), QPointF(r.I32(at + 8), r.I32(at + 12)));
}

QColor ColourAt(const View& r, uint64_t at)
{
    // A colour field packs red in the low byte, green in the next and blue in the third. The top
    // byte is ignored, so every colour read here is opaque.
    const uint32_t c = r.U32(at);
    // For example, 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QTransform TransformAt(const View& r, uint64_t at)
{
    // Six 32-bit floats, 24 bytes in all, in QTransform's constructor order: m11, m12, m21, m22,
    // dx, dy.
    return QTransform(r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12), r.F32(at + 16), r.F32(at + 20));
}

// `count` points from `at`, 32-bit or 16-bit.
QPolygonF PointsAt(const View& r, uint64_t at, uint64_t count, bool wide)
{
    QPolygonF points;
    points.reserve(qsizetype(count));
    // Wide points are 8 bytes apart and narrow points 4 bytes apart. Three narrow points at 28 are
    // read from 28, 32 and 36, each as two signed 16-bit halves.
    for (uint64_t i = 0; i < count; ++i) {
        if (wide)
            points << PointAt(r, at + 8 * i);
        else
            points << QPointF(r.I16(at + 4 * i), r.I16(at + 4 * i + 2));
    }
    return points;
}

template <bool Wide>
QPolygonF Points(const View& r)
{
    // The point count is at 24 and the points start at 28. Nothing is read between the type word
    // and 24.
    return PointsAt(r, 28, r.U32(24), Wide);
}

template <bool Wide>
std::vector<QPolygonF> Figures(const View& r)
{
    // A poly-poly record has the figure count at 24 and one 32-bit point count per figure from 32.
    // The field at 28 is not read; each figure's own count decides how far the points advance.
    const uint64_t figures = r.U32(24);
    // The points of all figures follow the count array back to back. With 2 figures, the counts
    // sit at 32 and 36 and the points begin at 40.
    uint64_t at = 32 + 4 * figures;
    std::vector<QPolygonF> out;
    out.reserve(size_t(figures));
    for (uint64_t i = 0; i < figures; ++i) {
        const uint64_t count = r.U32(32 + 4 * i);
        out.push_back(PointsAt(r, at, count, Wide));
        // Steps past this figure's points to the next one. With narrow points and counts of 3 and
        // 4, the first figure covers 40 to 52 and the second starts at 52.
        at += count * (Wide ? 8 : 4);
    }
    return out;
}

// --- Lines and shapes

template <bool Wide>
void PolyBezier(MetafilePlayer& p, const View& r)
{
    p.PolyBezier(Points<Wide>(r));
}

template <bool Wide>
void Polygon(MetafilePlayer& p, const View& r)
{
    // A single polygon is wrapped as a one-figure list, so plain and poly-polygon records take the
    // same player call.
    p.PolyPolygon({Points<Wide>(r)});
}

template <bool Wide>
void Polyline(MetafilePlayer& p, const View& r)
{
    p.Polyline(Points<Wide>(r));
}

template <bool Wide>
void PolyBezierTo(MetafilePlayer& p, const View& r)
{
    p.PolyBezierTo(Points<Wide>(r));
}

template <bool Wide>
void PolylineTo(MetafilePlayer& p, const View& r)
{
    p.PolylineTo(Points<Wide>(r));
}

template <bool Wide>
void PolyPolyline(MetafilePlayer& p, const View& r)
{
    p.PolyPolyline(Figures<Wide>(r));
}

template <bool Wide>
void PolyPolygon(MetafilePlayer& p, const View& r)
{
    p.PolyPolygon(Figures<Wide>(r));
}

template <bool Wide>
void PolyDraw(MetafilePlayer& p, const View& r)
{
    const uint64_t count = r.U32(24);
    const QPolygonF points = PointsAt(r, 28, count, Wide);
    // One type byte per point follows the points directly. Five wide points at 28 end at 68, so
    // their types are read from 68.
    const std::span<const uint8_t> types = r.Span(28 + count * (Wide ? 8 : 4), count);
    p.PolyDraw(points, std::vector<uint8_t>(types.begin(), types.end()));
}

void MoveTo(MetafilePlayer& p, const View& r)
{
    p.MoveTo(PointAt(r, 8));
}

void LineTo(MetafilePlayer& p, const View& r)
{
    p.LineTo(PointAt(r, 8));
}

void Rectangle(MetafilePlayer& p, const View& r)
{
    p.Rectangle(RectAt(r, 8));
}

void Ellipse(MetafilePlayer& p, const View& r)
{
    p.Ellipse(RectAt(r, 8));
}

void RoundRect(MetafilePlayer& p, const View& r)
{
    // The corner ellipse's width and height come as two signed fields right after the rectangle.
    p.RoundRect(RectAt(r, 8), QSizeF(r.I32(24), r.I32(28)));
}

template <ArcKind Kind>
void Arc(MetafilePlayer& p, const View& r)
{
    // The bounding rectangle is followed by the two end points at 24 and 32. The template argument
    // alone tells an arc, an arc-to, a chord and a pie apart.
    p.Arc(RectAt(r, 8), PointAt(r, 24), PointAt(r, 32), Kind);
}

void AngleArc(MetafilePlayer& p, const View& r)
{
    // The centre is at 8, an unsigned radius at 16 and two float angles at 20 and 24, all passed
    // in record order.
    p.AngleArc(PointAt(r, 8), r.U32(16), r.F32(20), r.F32(24));
}

void SetPixel(MetafilePlayer& p, const View& r)
{
    p.SetPixel(PointAt(r, 8), ColourAt(r, 16));
}

// --- Mapping and state

void SetWindowExt(MetafilePlayer& p, const View& r)
{
    p.SetWindowExt(QSizeF(r.I32(8), r.I32(12)));
}

void SetWindowOrg(MetafilePlayer& p, const View& r)
{
    p.SetWindowOrg(PointAt(r, 8));
}

void SetViewportExt(MetafilePlayer& p, const View& r)
{
    p.SetViewportExt(QSizeF(r.I32(8), r.I32(12)));
}

void SetViewportOrg(MetafilePlayer& p, const View& r)
{
    p.SetViewportOrg(PointAt(r, 8));
}

void ScaleViewportExt(MetafilePlayer& p, const View& r)
{
    // Four signed values are passed in record order, with no checking for zero here.
    p.ScaleViewportExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
}

void ScaleWindowExt(MetafilePlayer& p, const View& r)
{
    p.ScaleWindowExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
}

void SetMapMode(MetafilePlayer& p, const View& r)
{
    p.SetMapMode(r.U32(8));
}

void SetWorldTransform(MetafilePlayer& p, const View& r)
{
    p.SetWorldTransform(TransformAt(r, 8));
}

void ModifyWorldTransform(MetafilePlayer& p, const View& r)
{
    // The transform takes bytes 8 to 32, so the word that tells the player how to combine it lies
    // at 32.
    p.ModifyWorldTransform(TransformAt(r, 8), r.U32(32));
}

void SaveDc(MetafilePlayer& p, const View&)
{
    p.SaveDc();
}

void RestoreDc(MetafilePlayer& p, const View& r)
{
    // The value is read signed, so a negative count reaches the player as it is.
    p.RestoreDc(r.I32(8));
}

void SetBrushOrg(MetafilePlayer& p, const View& r)
{
    p.SetBrushOrigin(PointAt(r, 8));
}

void SetBkMode(MetafilePlayer& p, const View& r)
{
    p.SetBkMode(r.U32(8));
}

void SetRop2(MetafilePlayer& p, const View& r)
{
    p.SetRop2(r.U32(8));
}

void SetPolyFillMode(MetafilePlayer& p, const View& r)
{
    p.SetPolyFillMode(r.U32(8));
}

void SetStretchBltMode(MetafilePlayer& p, const View& r)
{
    p.SetStretchMode(r.U32(8));
}

void SetTextAlign(MetafilePlayer& p, const View& r)
{
    p.SetTextAlign(r.U32(8));
}

void SetTextColour(MetafilePlayer& p, const View& r)
{
    p.SetTextColor(ColourAt(r, 8));
}

void SetBkColour(MetafilePlayer& p, const View& r)
{
    p.SetBkColor(ColourAt(r, 8));
}

void SetArcDirection(MetafilePlayer& p, const View& r)
{
    p.SetArcDirection(r.U32(8));
}

void SetMiterLimit(MetafilePlayer& p, const View& r)
{
    // Written as a whole number by some and as a float by others.
    const uint32_t bits = r.U32(8);
    // Any normal positive float has bits of at least 0x00800000, so a value below 0x10000 is taken
    // as an integer. The integer 10 gives 10.0, while the float 10.0f (bits 0x41200000) is read as
    // a float. Only tiny denormal floats are misread this way.
    p.SetMiterLimit(bits < 0x10000 ? double(bits) : double(r.F32(8)));
}

// --- Objects

void SelectObject(MetafilePlayer& p, const View& r)
{
    p.SelectObject(r.U32(8));
}

// --- Palettes and the layout

void CreatePalette(MetafilePlayer& p, const View& r)
{
    Palette palette;
    *palette.Entries = PaletteEntriesAt(r, 16, r.U16(14));
    // The entry count is 16 bits at 14 and the entries start at 16. The palette is stored under
    // the handle at 8.
    p.CreateObject(r.U32(8), std::move(palette));
}

void SelectPalette(MetafilePlayer& p, const View& r)
{
    p.SelectPalette(r.U32(8));
}

void SetPaletteEntries(MetafilePlayer& p, const View& r)
{
    // In record order these are the palette handle, the first entry to replace, the entry count,
    // and the entries from 20.
    p.SetPaletteEntries(r.U32(8), r.U32(12), PaletteEntriesAt(r, 20, r.U32(16)));
}

void ResizePalette(MetafilePlayer& p, const View& r)
{
    // The palette handle and its new entry count, passed as read.
    p.ResizePalette(r.U32(8), r.U32(12));
}

// Realising maps the palette onto a palette device's colours; a true-colour device draws the
// selected palette's colours as they are, so nothing changes.
void RealizePalette(MetafilePlayer&, const View&) {}

void SetLayout(MetafilePlayer& p, const View& r)
{
    // The layout word is passed to the player as read.
    p.SetLayout(r.U32(8));
}

void DeleteObject(MetafilePlayer& p, const View& r)
{
    // The handle is passed as read; what a stock or unknown handle does is left to the player.
    p.DeleteObject(r.U32(8));
}

void CreatePen(MetafilePlayer& p, const View& r)
{
    Pen pen;
    // Only the style bits are kept; the cap and join bits of this older pen record are dropped.
    pen.Style = r.U32(12) & PS_STYLE_MASK;
    const int32_t width = r.I32(16);
    // A negative width becomes its magnitude, so -3 draws 3 wide. Only a width of exactly 0 makes
    // the pen cosmetic.
    pen.Width = std::abs(double(width));
    pen.Cosmetic = width == 0;
    pen.Color = ColourAt(r, 24);
    // The inside-frame style and any value past the null style are drawn as solid lines.
    if (pen.Style == PS_INSIDEFRAME || pen.Style > PS_NULL)
        pen.Style = PS_SOLID;
    p.CreateObject(r.U32(8), pen);
}

void ExtCreatePen(MetafilePlayer& p, const View& r)
{
    Pen pen;
    // One style word holds the line style, the end cap, the join and the geometric flag, each
    // split out with its mask.
    const uint32_t style = r.U32(28);
    pen.Style = style & PS_STYLE_MASK;
    pen.EndCap = style & PS_ENDCAP_MASK;
    pen.Join = style & PS_JOIN_MASK;
    pen.Width = r.U32(32);
    pen.Cosmetic = (style & PS_GEOMETRIC) == 0;
    pen.Extended = true;
    pen.Color = ColourAt(r, 40);
    // A null brush turns a known style into the null pen. A style past the alternate style becomes
    // solid whatever the brush is, so a null brush with an out-of-range style still draws.
    if (r.U32(36) == BS_NULL || pen.Style > PS_ALTERNATE)
        pen.Style = pen.Style > PS_ALTERNATE ? PS_SOLID : PS_NULL;
    if (pen.Style == PS_INSIDEFRAME)
        pen.Style = PS_SOLID;
    const uint32_t entries = r.U32(48);
    // The dash entry count at 48 is followed by that many 32-bit dash lengths from 52, all copied
    // in order.
    for (uint32_t i = 0; i < entries; ++i)
        pen.Dashes.push_back(r.U32(52 + 4 * i));
    p.CreateObject(r.U32(8), pen);
}

void CreateBrush(MetafilePlayer& p, const View& r)
{
    Brush brush;
    brush.Style = r.U32(12);
    brush.Color = ColourAt(r, 16);
    brush.Hatch = r.U32(20);
    // Only the null and hatched styles keep their meaning. Every other style, pattern styles
    // included, becomes a solid brush of the record's colour.
    if (brush.Style != BS_NULL && brush.Style != BS_HATCHED)
        brush.Style = BS_SOLID;
    p.CreateObject(r.U32(8), brush);
}

void CreatePatternBrush(MetafilePlayer& p, const View& r)
{
    // The four bitmap fields at 16 to 28 and the usage word at 12 place the brush's bitmap in the
    // record. The player builds it monochrome only for the mono-brush record type, which shares
    // this function with the DIB pattern record.
    const DibPlace place{r.U32(16), r.U32(20), r.U32(24), r.U32(28), r.U32(12)};
    p.CreateObject(r.U32(8), p.PatternBrush(r, place, r.U32(0) == EMR_CREATEMONOBRUSH));
}

void CreateFont(MetafilePlayer& p, const View& r)
{
    Font font;
    // The height is kept signed, so its sign reaches the player. The width becomes its magnitude.
    font.Height = r.I32(12);
    font.Width = std::abs(r.I32(16));
    // The escapement is clamped to ±36000 before narrowing to int.
    font.Escapement = int(std::clamp(r.I32(20), -36000, 36000));
    // A weight of 0 becomes 400; any other weight is clamped to 1 to 1000.
    font.Weight = r.I32(28) == 0 ? 400 : std::clamp(r.I32(28), 1, 1000);
    font.Italic = r.U8(32) != 0;
    font.Underline = r.U8(33) != 0;
    font.StrikeOut = r.U8(34) != 0;
    font.Charset = r.U8(35);
    // The face name is at most 32 UTF-16 units from 40. It ends at the first zero, and a name
    // filling all 32 units is kept whole.
    for (uint64_t i = 0; i < 32; ++i) {
        const char16_t c = r.U16(40 + 2 * i);
        if (c == 0)
            break;
        font.Face += QChar(c);
    }
    p.CreateObject(r.U32(8), font);
}

// The brush a record names: a stock brush or a brush object; none for anything else.
std::optional<Brush> BrushOf(MetafilePlayer& p, uint32_t handle)
{
    // A handle with the stock bit set names a stock brush by its index once the bit is cleared; it
    // is never looked up among the objects.
    if ((handle & kStockObject) != 0)
        return StockBrush(handle & ~kStockObject);
    const Object* object = p.ObjectAt(handle);
    if (object != nullptr && std::holds_alternative<Brush>(*object))
        return std::get<Brush>(*object);
    // A pen, a font, a palette or an empty slot gives no brush, and the region records then draw
    // nothing.
    return std::nullopt;
}

// --- Paths, clipping and regions

void BeginPath(MetafilePlayer& p, const View&)
{
    p.BeginPath();
}

void EndPath(MetafilePlayer& p, const View&)
{
    p.EndPath();
}

void CloseFigure(MetafilePlayer& p, const View&)
{
    p.CloseFigure();
}

void FillPath(MetafilePlayer& p, const View&)
{
    p.FillPath();
}

void StrokeAndFillPath(MetafilePlayer& p, const View&)
{
    p.StrokeAndFillPath();
}

void StrokePath(MetafilePlayer& p, const View&)
{
    p.StrokePath();
}

void WidenPath(MetafilePlayer& p, const View&)
{
    p.WidenPath();
}

void AbortPath(MetafilePlayer& p, const View&)
{
    p.AbortPath();
}

void SelectClipPath(MetafilePlayer& p, const View& r)
{
    // The clip mode word is passed on; the path itself is already held by the player.
    p.SelectClipPath(r.U32(8));
}

void IntersectClipRect(MetafilePlayer& p, const View& r)
{
    p.IntersectClipRect(RectAt(r, 8));
}

void ExcludeClipRect(MetafilePlayer& p, const View& r)
{
    p.ExcludeClipRect(RectAt(r, 8));
}

void OffsetClip(MetafilePlayer& p, const View& r)
{
    p.OffsetClip(PointAt(r, 8));
}

void SetMetaRegion(MetafilePlayer& p, const View&)
{
    p.SetMetaRegion();
}

// A region's data at `at`, built when the budget holds its rectangles (their union is the
// work), else none.
QRegion RegionOf(MetafilePlayer& p, const View& r, uint64_t at)
{
    // The rectangle count at `at + 8` is charged to the work budget before the region is built. If
    // the budget refuses it, the result is an empty region.
    return p.Work(MetafileWork::RegionRects, r.U32(at + 8)) ? RegionFromData(r, at) : QRegion();
}

void ExtSelectClipRegion(MetafilePlayer& p, const View& r)
{
    // A data size of 0 means the record carries no region, so only the mode at 12 is applied, with
    // a null region.
    if (r.U32(8) == 0) {
        p.SelectDeviceClipRegion(nullptr, r.U32(12));
        return;
    }
    const QRegion region = RegionOf(p, r, 16);
    // A region left empty because the budget ran out is not selected as the clip, so it cannot
    // wipe out the drawing that follows.
    if (!p.Budget().Spent())
        p.SelectDeviceClipRegion(&region, r.U32(12));
}

void FillRegion(MetafilePlayer& p, const View& r)
{
    // The brush handle is at 28 and the region data at 32. An unknown handle skips the fill, and
    // the region is then never built or charged.
    if (const std::optional<Brush> brush = BrushOf(p, r.U32(28)))
        p.FillRegion(RegionOf(p, r, 32), *brush);
}

void FrameRegion(MetafilePlayer& p, const View& r)
{
    if (const std::optional<Brush> brush = BrushOf(p, r.U32(28)))
        p.FrameRegion(RegionOf(p, r, 40), *brush, QSizeF(r.I32(32), r.I32(36)));
}

void InvertRegion(MetafilePlayer& p, const View& r)
{
    // The region data starts at 28 and no brush is read.
    p.InvertRegion(RegionOf(p, r, 28));
}

void PaintRegion(MetafilePlayer& p, const View& r)
{
    // Painting uses the brush selected in the current state rather than one named by the record.
    p.FillRegion(RegionOf(p, r, 28), p.Dc().SelectedBrush);
}

// --- Text

// The text of an EMRTEXT at `base`: its reference point, characters (16-bit, or 8-bit in the
// font's character set), options, rectangle and advances.
TextRun RunAt(MetafilePlayer& p, const View& r, uint64_t base, bool wide)
{
    TextRun run;
    // The EMRTEXT fields, from `base`, are: reference 0, count 8, text offset 12, options 16,
    // rectangle 20 to 36, advances offset 36. Both offsets count from the record's start, not from
    // `base`.
    run.Reference = PointAt(r, base);
    const uint64_t count = r.U32(base + 8);
    const uint64_t text = r.U32(base + 12);
    run.Options = r.U32(base + 16);
    run.Rect = RectAt(r, base + 20);
    // Without a rectangle, opaque fill and clipping have nothing to act on, so both flags are
    // cleared.
    if ((run.Options & ETO_NO_RECT) != 0)
        run.Options &= ~(ETO_OPAQUE | ETO_CLIPPED);
    // An empty text still returns its options and rectangle, so the player can act on them with no
    // characters.
    if (count == 0)
        return run;
    if (wide) {
        for (uint64_t i = 0; i < count; ++i) {
            const uint16_t unit = r.U16(text + 2 * i);
            run.Text += QChar(char16_t(unit));
            // With glyph indices set, each 16-bit unit is kept both as a character and as a glyph
            // number.
            if ((run.Options & ETO_GLYPH_INDEX) != 0)
                run.Glyphs.push_back(unit);
        }
    } else {
        const std::span<const uint8_t> bytes = r.Span(text, count);
        run.Text = p.AnsiText(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        // Bytes decoded through the font's character set are never glyph numbers, so the flag is
        // cleared.
        run.Options &= ~ETO_GLYPH_INDEX;
    }
    const uint64_t dx = r.U32(base + 36);
    // With ETO_PDY each advance is an x, y pair of 8 bytes; otherwise it is a 4-byte x advance and
    // y is 0.
    const bool vertical = (run.Options & ETO_PDY) != 0;
    // No advances (an offset of 0): the font's own. An 8-bit text whose characters are not one
    // a byte keeps its width only as a whole.
    if (dx != 0 && (qsizetype(count) == run.Text.size() || (run.Options & ETO_GLYPH_INDEX) != 0)) {
        for (uint64_t i = 0; i < count; ++i) {
            // For 3 vertical advances at offset 100, the pairs are read at 100, 108 and 116.
            const uint64_t at = dx + 4 * i * (vertical ? 2 : 1);
            run.Advances.emplace_back(r.I32(at), vertical ? r.I32(at + 4) : 0);
        }
    }
    return run;
}

void TextOut(MetafilePlayer& p, const View& r)
{
    // The EMRTEXT starts at 36; only the W record type is read as 16-bit text.
    p.TextOut(RunAt(p, r, 36, r.U32(0) == EMR_EXTTEXTOUTW));
}

void PolyTextOut(MetafilePlayer& p, const View& r)
{
    // The text count is at 36 and each EMRTEXT takes 40 bytes from 40, so the third starts at 120.
    // Every run is drawn by its own player call.
    const uint64_t texts = r.U32(36);
    for (uint64_t i = 0; i < texts; ++i)
        p.TextOut(RunAt(p, r, 40 + 40 * i, r.U32(0) == EMR_POLYTEXTOUTW));
}

// SMALLTEXTOUT: a text without advances, 8-bit with ETO_SMALL_CHARS, its clip rectangle left
// out with ETO_NO_RECT.
void SmallTextOut(MetafilePlayer& p, const View& r)
{
    TextRun run;
    run.Reference = PointAt(r, 8);
    const uint64_t count = r.U32(16);
    // Glyph indices are always cleared, so these characters are never used as glyph numbers.
    run.Options = r.U32(20) & ~ETO_GLYPH_INDEX;
    // The text starts at 36 when there is no rectangle, or at 52 when a 16-byte rectangle comes
    // first.
    uint64_t text = 36;
    if ((run.Options & ETO_NO_RECT) == 0) {
        run.Rect = RectAt(r, 36);
        text += 16;
    } else {
        run.Options &= ~(ETO_OPAQUE | ETO_CLIPPED);
    }
    if ((run.Options & ETO_SMALL_CHARS) != 0) {
        const std::span<const uint8_t> bytes = r.Span(text, count);
        run.Text = p.AnsiText(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    } else {
        for (uint64_t i = 0; i < count; ++i)
            run.Text += QChar(char16_t(r.U16(text + 2 * i)));
    }
    p.TextOut(run);
}

// --- Bitmaps

// The bitmap of a blit record, checked again for its header (the decoder has vouched for it).
struct RecordBitmap {
    // Four 32-bit bitmap fields from the record, the usage word and the row limit for the check.
    DibPlace Place;
    DibHeader Header;
    // True only when the record has a header and the check passes. Every blit function tests it
    // before using `Header`.
    bool Sound = false;

    // `rows` defaults to -1; only SETDIBITSTODEVICE passes its scan count.
    RecordBitmap(const View& r, uint64_t fields, uint64_t usageAt, int64_t rows = -1)
        : Place{r.U32(fields), r.U32(fields + 4), r.U32(fields + 8), r.U32(fields + 12), r.U32(usageAt), rows}
    {
        // The check gets an unlimited budget, so re-checking here charges no work.
        int64_t budget = INT64_MAX;
        Sound = Place.HeaderSize != 0 && CheckDib(r, Place, budget, &Header) == DibVerdict::Sound;
    }
    // The source keeps pointers to the view and to this object's place and header, so it must not
    // outlive either.
    BitmapSource Source(const View& r, const QRectF& part) const { return BitmapSource{&r, &Place, &Header, part}; }
    // A part given from the bitmap's bottom row up, as the DIB records give it for a bottom-up bitmap.
    QRectF FromBottom(double x, double y, double width, double height) const
    {
        // For a bottom-up bitmap the row from the bottom is turned into a top row. With height
        // 100, y 10 and height 20, the part starts at row 70.
        return Header.TopDown ? QRectF(x, y, width, height) : QRectF(x, Header.Height - y - height, width, height);
    }
};

QRectF DestAt(const View& r)
{
    // The destination's x, y, width and height sit at 24 to 36, the layout shared by the
    // BITBLT-style records.
    return QRectF(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
}

// BITBLT and STRETCHBLT: the source part through the source's transform.
void BitBlt(MetafilePlayer& p, const View& r)
{
    // Bitmap fields are at 84 and the usage word at 80.
    const RecordBitmap bitmap(r, 84, 80);
    const QRectF dest = DestAt(r);
    if (!bitmap.Sound) {
        // With no usable bitmap, the blit still runs with a null source, so raster codes that need
        // only the pattern or destination still draw.
        p.Blit(dest, nullptr, r.U32(40));
        return;
    }
    const bool stretch = r.U32(0) == EMR_STRETCHBLT;
    // Only STRETCHBLT carries its own source size at 100 and 104; BITBLT copies a part the size of
    // the destination.
    const QRectF part(r.I32(44), r.I32(48), stretch ? r.I32(100) : dest.width(), stretch ? r.I32(104) : dest.height());
    const QTransform source = TransformAt(r, 52);
    // The source transform at 52 maps the part into the bitmap's space. If it cannot be inverted,
    // the part is used as it stands.
    const BitmapSource from = bitmap.Source(r, source.isInvertible() ? source.mapRect(part) : part);
    p.Blit(dest, &from, r.U32(40));
}

void StretchDibits(MetafilePlayer& p, const View& r)
{
    // Bitmap fields are at 48, usage at 64, raster code at 68 and destination size at 72 and 76.
    // With no usable bitmap, nothing is drawn.
    const RecordBitmap bitmap(r, 48, 64);
    if (!bitmap.Sound)
        return;
    const BitmapSource from = bitmap.Source(r, bitmap.FromBottom(r.I32(32), r.I32(36), r.I32(40), r.I32(44)));
    p.Blit(QRectF(r.I32(24), r.I32(28), r.I32(72), r.I32(76)), &from, r.U32(68));
}

// SETDIBITSTODEVICE: the bits hold a band of rows from iStartScan up; the part is given in
// the whole bitmap's rows from the bottom, one device pixel a pixel.
void SetDibitsToDevice(MetafilePlayer& p, const View& r)
{
    // The scan count at 72 limits the rows the check expects.
    RecordBitmap bitmap(r, 48, 64, int64_t{r.U32(72)});
    if (!bitmap.Sound)
        return;
    const double startScan = r.U32(68);
    // After the check, the header's height is capped to the band and the row limit cleared, so
    // later reads see the band as a bitmap of its own.
    bitmap.Header.Height = int32_t(std::min<int64_t>(bitmap.Header.Height, r.U32(72)));
    bitmap.Place.Rows = -1;
    const double width = r.I32(40);
    const double height = r.I32(44);
    // A bottom-up band starts at startScan, so y moves by it. With a 20-row band from scan 40, y
    // 45 and height 10, y becomes 5 and the part's top row is 20 - 5 - 10 = 5.
    const QRectF part = bitmap.FromBottom(r.I32(32), r.I32(36) - (bitmap.Header.TopDown ? 0 : startScan), width, height);
    const BitmapSource from = bitmap.Source(r, part);
    // The destination is the part's size and the raster code is always a plain copy.
    p.Blit(QRectF(r.I32(24), r.I32(28), width, height), &from, kSrcCopy);
}

// MASKBLT: BITBLT's fields, then the mask's place and bitmap; the two operations of its code
// for the mask's 1 and 0 pixels.
void MaskBlt(MetafilePlayer& p, const View& r)
{
    const RecordBitmap bitmap(r, 84, 80);
    const QRectF dest = DestAt(r);
    if (!bitmap.Sound) {
        // Only the low three bytes of the raster code are kept here.
        p.Blit(dest, nullptr, r.U32(40) & 0x00FFFFFF);
        return;
    }
    const QTransform source = TransformAt(r, 52);
    const QRectF part(r.I32(44), r.I32(48), dest.width(), dest.height());
    const BitmapSource from = bitmap.Source(r, source.isInvertible() ? source.mapRect(part) : part);
    // The mask's bitmap fields are at 112 and its usage at 108; its origin is at 100 and 104.
    const RecordBitmap maskBitmap(r, 112, 108);
    const BitmapSource mask = maskBitmap.Source(r, QRectF(r.I32(100), r.I32(104), dest.width(), dest.height()));
    const double sx = dest.width() / from.Part.width();
    const double sy = dest.height() / from.Part.height();
    // A mapped part with zero width or height gives an infinite or NaN scale, and the record draws
    // nothing.
    if (!std::isfinite(sx) || !std::isfinite(sy))
        return;
    // Maps the part's corners onto the destination's: a point at the part's left and top lands at
    // the destination's left and top.
    const QTransform partToLogical(sx, 0, 0, sy, dest.left() - from.Part.left() * sx, dest.top() - from.Part.top() * sy);
    // A mask that fails its check is passed as null.
    p.MaskedBlit(partToLogical, from, maskBitmap.Sound ? &mask : nullptr, r.U32(40));
}

// PLGBLT: the source part onto the parallelogram of three points (its top left, top right
// and bottom left corners), copied where the mask (if any) is 1.
void PlgBlt(MetafilePlayer& p, const View& r)
{
    // Bitmap fields are at 96 and usage at 92; the three points are at 24, 32 and 40, and the part
    // is at 48.
    const RecordBitmap bitmap(r, 96, 92);
    if (!bitmap.Sound)
        return;
    const QPointF corner = PointAt(r, 24);
    const QPointF right = PointAt(r, 32);
    const QPointF down = PointAt(r, 40);
    const QRectF part(r.I32(48), r.I32(52), r.I32(56), r.I32(60));
    // A zero width or height would divide by zero below, so the record draws nothing.
    if (part.width() == 0 || part.height() == 0)
        return;
    const double m11 = (right.x() - corner.x()) / part.width();
    const double m12 = (right.y() - corner.y()) / part.width();
    const double m21 = (down.x() - corner.x()) / part.height();
    const double m22 = (down.y() - corner.y()) / part.height();
    // Sends the part's top left to `corner`, its top right to `right` and its bottom left to
    // `down`. For part (0,0,10,10), corner (100,100), right (120,100) and down (100,130), this
    // gives m11 2, m22 3, m12 and m21 0, and an offset of (100,100).
    const QTransform partToLogical(m11, m12, m21, m22, corner.x() - part.left() * m11 - part.top() * m21,
                                   corner.y() - part.left() * m12 - part.top() * m22);
    const BitmapSource from = bitmap.Source(r, part);
    const RecordBitmap maskBitmap(r, 124, 120);
    const BitmapSource mask = maskBitmap.Source(r, QRectF(r.I32(112), r.I32(116), part.width(), part.height()));
    // The raster code is fixed, whatever the record holds.
    p.MaskedBlit(partToLogical, from, maskBitmap.Sound ? &mask : nullptr, kSrcCopyThroughMask);
}

void AlphaBlend(MetafilePlayer& p, const View& r)
{
    const RecordBitmap bitmap(r, 84, 80);
    if (!bitmap.Sound)
        return;
    // Bits 16 to 23 of the blend word are the constant alpha and bits 24 to 31 the format flags.
    // For 0x01800000, the alpha is 0x80 and per-pixel alpha is on.
    const uint32_t blend = r.U32(40);
    const BitmapSource from = bitmap.Source(r, QRectF(r.I32(44), r.I32(48), r.I32(100), r.I32(104)));
    p.AlphaBlend(DestAt(r), from, uint8_t(blend >> 16), ((blend >> 24) & AC_SRC_ALPHA) != 0);
}

void TransparentBlt(MetafilePlayer& p, const View& r)
{
    const RecordBitmap bitmap(r, 84, 80);
    if (!bitmap.Sound)
        return;
    const BitmapSource from = bitmap.Source(r, QRectF(r.I32(44), r.I32(48), r.I32(100), r.I32(104)));
    // The colour at 40 is the transparent key, passed as an opaque ARGB value.
    p.TransparentBlit(DestAt(r), from, ColourAt(r, 40).rgb());
}

QColor VertexColour(const View& r, uint64_t at)
{
    // Each vertex channel is 16 bits and only its high byte is kept, so 0xFF00 gives 255. The
    // field at +14 is not read.
    return QColor(r.U16(at + 8) >> 8, r.U16(at + 10) >> 8, r.U16(at + 12) >> 8);
}

void GradientFill(MetafilePlayer& p, const View& r)
{
    const uint64_t vertices = r.U32(24);
    const uint64_t shapes = r.U32(28);
    const uint32_t mode = r.U32(32);
    // Vertices take 16 bytes each from 36, and the shape indices follow them. With 4 vertices, the
    // indices start at 100.
    const uint64_t mesh = 36 + 16 * vertices;
    const auto vertex = [&](uint64_t index) { return 36 + 16 * index; };
    for (uint64_t i = 0; i < shapes; ++i) {
        // A triangle takes 12 bytes of indices. Any other mode is read as rectangles of 8 bytes,
        // drawn vertically only for the vertical mode.
        if (mode == GRADIENT_FILL_TRIANGLE) {
            std::array<QPointF, 3> corners;
            std::array<QColor, 3> colours;
            for (uint64_t j = 0; j < 3; ++j) {
                // Each index becomes the offset of its vertex, whose point is at the vertex's
                // start and colour at +8.
                const uint64_t v = vertex(r.U32(mesh + 12 * i + 4 * j));
                corners[j] = PointAt(r, v);
                colours[j] = VertexColour(r, v);
            }
            p.GradientTriangle(corners, colours);
        } else {
            const uint64_t first = vertex(r.U32(mesh + 8 * i));
            const uint64_t second = vertex(r.U32(mesh + 8 * i + 4));
            p.GradientRect(PointAt(r, first), PointAt(r, second), VertexColour(r, first), VertexColour(r, second),
                           mode == GRADIENT_FILL_RECT_V);
        }
    }
}

// --- The table

std::array<Handler, EMR_LAST + 1> MakeHandlers()
{
    // Zero-initialised, so every record type not set below keeps a null handler.
    std::array<Handler, EMR_LAST + 1> h{};
    h[EMR_POLYBEZIER] = PolyBezier<true>;
    h[EMR_POLYGON] = Polygon<true>;
    h[EMR_POLYLINE] = Polyline<true>;
    h[EMR_POLYBEZIERTO] = PolyBezierTo<true>;
    h[EMR_POLYLINETO] = PolylineTo<true>;
    h[EMR_POLYPOLYLINE] = PolyPolyline<true>;
    h[EMR_POLYPOLYGON] = PolyPolygon<true>;
    h[EMR_POLYBEZIER16] = PolyBezier<false>;
    h[EMR_POLYGON16] = Polygon<false>;
    h[EMR_POLYLINE16] = Polyline<false>;
    h[EMR_POLYBEZIERTO16] = PolyBezierTo<false>;
    h[EMR_POLYLINETO16] = PolylineTo<false>;
    h[EMR_POLYPOLYLINE16] = PolyPolyline<false>;
    h[EMR_POLYPOLYGON16] = PolyPolygon<false>;
    h[EMR_POLYDRAW] = PolyDraw<true>;
    h[EMR_POLYDRAW16] = PolyDraw<false>;
    h[EMR_MOVETOEX] = MoveTo;
    h[EMR_LINETO] = LineTo;
    h[EMR_RECTANGLE] = Rectangle;
    h[EMR_ELLIPSE] = Ellipse;
    h[EMR_ROUNDRECT] = RoundRect;
    h[EMR_ARC] = Arc<ArcKind::Arc>;
    h[EMR_ARCTO] = Arc<ArcKind::ArcTo>;
    h[EMR_CHORD] = Arc<ArcKind::Chord>;
    h[EMR_PIE] = Arc<ArcKind::Pie>;
    h[EMR_ANGLEARC] = AngleArc;
    h[EMR_SETPIXELV] = SetPixel;
    h[EMR_SETWINDOWEXTEX] = SetWindowExt;
    h[EMR_SETWINDOWORGEX] = SetWindowOrg;
    h[EMR_SETVIEWPORTEXTEX] = SetViewportExt;
    h[EMR_SETVIEWPORTORGEX] = SetViewportOrg;
    h[EMR_SCALEVIEWPORTEXTEX] = ScaleViewportExt;
    h[EMR_SCALEWINDOWEXTEX] = ScaleWindowExt;
    h[EMR_SETMAPMODE] = SetMapMode;
    h[EMR_SETWORLDTRANSFORM] = SetWorldTransform;
    h[EMR_MODIFYWORLDTRANSFORM] = ModifyWorldTransform;
    h[EMR_SAVEDC] = SaveDc;
    h[EMR_RESTOREDC] = RestoreDc;
    h[EMR_SETBRUSHORGEX] = SetBrushOrg;
    h[EMR_SETBKMODE] = SetBkMode;
    h[EMR_SETROP2] = SetRop2;
    h[EMR_SETPOLYFILLMODE] = SetPolyFillMode;
    h[EMR_SETSTRETCHBLTMODE] = SetStretchBltMode;
    h[EMR_SETTEXTALIGN] = SetTextAlign;
    h[EMR_SETTEXTCOLOR] = SetTextColour;
    h[EMR_SETBKCOLOR] = SetBkColour;
    h[EMR_SETARCDIRECTION] = SetArcDirection;
    h[EMR_SETMITERLIMIT] = SetMiterLimit;
    h[EMR_SELECTOBJECT] = SelectObject;
    h[EMR_DELETEOBJECT] = DeleteObject;
    h[EMR_CREATEPALETTE] = CreatePalette;
    h[EMR_SELECTPALETTE] = SelectPalette;
    h[EMR_SETPALETTEENTRIES] = SetPaletteEntries;
    h[EMR_RESIZEPALETTE] = ResizePalette;
    h[EMR_REALIZEPALETTE] = RealizePalette;
    h[EMR_SETLAYOUT] = SetLayout;
    h[EMR_CREATEPEN] = CreatePen;
    h[EMR_EXTCREATEPEN] = ExtCreatePen;
    h[EMR_CREATEBRUSHINDIRECT] = CreateBrush;
    h[EMR_CREATEMONOBRUSH] = CreatePatternBrush;
    h[EMR_CREATEDIBPATTERNBRUSHPT] = CreatePatternBrush;
    h[EMR_EXTCREATEFONTINDIRECTW] = CreateFont;
    h[EMR_BEGINPATH] = BeginPath;
    h[EMR_ENDPATH] = EndPath;
    h[EMR_CLOSEFIGURE] = CloseFigure;
    h[EMR_FILLPATH] = FillPath;
    h[EMR_STROKEANDFILLPATH] = StrokeAndFillPath;
    h[EMR_STROKEPATH] = StrokePath;
    h[EMR_WIDENPATH] = WidenPath;
    h[EMR_ABORTPATH] = AbortPath;
    h[EMR_SELECTCLIPPATH] = SelectClipPath;
    h[EMR_INTERSECTCLIPRECT] = IntersectClipRect;
    h[EMR_EXCLUDECLIPRECT] = ExcludeClipRect;
    h[EMR_OFFSETCLIPRGN] = OffsetClip;
    h[EMR_SETMETARGN] = SetMetaRegion;
    h[EMR_EXTSELECTCLIPRGN] = ExtSelectClipRegion;
    h[EMR_FILLRGN] = FillRegion;
    h[EMR_FRAMERGN] = FrameRegion;
    h[EMR_INVERTRGN] = InvertRegion;
    h[EMR_PAINTRGN] = PaintRegion;
    h[EMR_EXTTEXTOUTA] = TextOut;
    h[EMR_EXTTEXTOUTW] = TextOut;
    h[EMR_POLYTEXTOUTA] = PolyTextOut;
    h[EMR_POLYTEXTOUTW] = PolyTextOut;
    h[EMR_SMALLTEXTOUT] = SmallTextOut;
    h[EMR_BITBLT] = BitBlt;
    h[EMR_STRETCHBLT] = BitBlt;
    h[EMR_STRETCHDIBITS] = StretchDibits;
    h[EMR_SETDIBITSTODEVICE] = SetDibitsToDevice;
    h[EMR_MASKBLT] = MaskBlt;
    h[EMR_PLGBLT] = PlgBlt;
    h[EMR_ALPHABLEND] = AlphaBlend;
    h[EMR_TRANSPARENTBLT] = TransparentBlt;
    h[EMR_GRADIENTFILL] = GradientFill;
    return h;
}

const std::array<Handler, EMR_LAST + 1>& Handlers()
{
    // Built once, on first use, by a function-local static.
    static const std::array<Handler, EMR_LAST + 1> handlers = MakeHandlers();
    return handlers;
}

} // namespace

bool EnhancedRecordReadsTheDevice(const MetafileRecordView& record)
{
    // Tells whether a record's drawing depends on the pixels already there; every type not listed
    // reports false.
    switch (record.U32(0)) {
    case EMR_SETROP2:
        return MixReadsTheDevice(record.U32(8));
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
        return RopReadsTheDevice(record.U32(40));
    case EMR_MASKBLT:
        // A mask blit's code holds two operations, its low byte and the byte above it, and it
        // reads the device if either does.
        return RopReadsTheDevice(record.U32(40)) || RopReadsTheDevice(record.U32(40) >> 8);
    case EMR_STRETCHDIBITS:
        return RopReadsTheDevice(record.U32(68));
    case EMR_INVERTRGN:
        // Inverting always works from the existing pixels.
        return true;
    default:
        return false;
    }
}

void PlayEnhancedRecord(MetafilePlayer& player, const MetafileRecordView& record)
{
    const std::array<Handler, EMR_LAST + 1>& handlers = Handlers();
    const uint32_t type = record.U32(0);
    // Types beyond the table, or with no handler, are skipped without error.
    if (type <= EMR_LAST && handlers[type] != nullptr)
        handlers[type](player, record);
}

} // namespace metafileplay

std::set<uint32_t> metafiletables::EnhancedRecordsPlayed()
{
    // Lists the record types that have a handler, in ascending order, from the same table the
    // player uses.
    std::set<uint32_t> types;
    for (uint32_t type = 0; type <= EMR_LAST; ++type)
        if (metafileplay::Handlers()[type] != nullptr)
            types.insert(type);
    return types;
}
