// The records of a Windows metafile, each read from its parameters (16-bit words after the
// record's size and function, the last argument first) and played through the player's GDI
// operations: one small function per record family and a table by function. The decoder has
// checked every count and bitmap read here against its record.

#include "MetafileDib.h"
#include "MetafilePlayer.h"
#include "MetafileTables.h"

#include "report/core/Charsets.h"
#include "report/core/CodePageText.h"

#include <QByteArrayView>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

using namespace gdi;

namespace metafileplay {

namespace {

using View = MetafileRecordView;
using Handler = void (*)(MetafilePlayer&, const View&);

// Gives the byte offset of parameter `index`: the record starts with a 4-byte size and a 2-byte
// function, and each parameter is one 16-bit word, so parameter 3 sits at byte 6 + 6 = 12.
uint64_t Param(uint64_t index)
{
    return 6 + 2 * index;
}

// Reads a parameter as a signed 16-bit value, so a coordinate stored as 0xFFFF comes back as -1.
double P(const View& r, uint64_t index)
{
    return r.I16(Param(index));
}

// Counts the parameter words from the record's size in bytes, less the three words of size and
// function: a 24-byte record has 12 - 3 = 9.
uint64_t Words(const View& r)
{
    return r.Size() / 2 - 3;
}

// A point given as y then x, from parameter `index`.
QPointF PointYX(const View& r, uint64_t index)
{
    // The y word comes before the x word because the record stores the last argument first.
    return QPointF(P(r, index + 1), P(r, index));
}

// A rectangle given as bottom, right, top, left, from parameter `index`.
QRectF RectBRTL(const View& r, uint64_t index)
{
    // Builds the rectangle from its top-left corner (parameters index+3 and index+2) and its
    // bottom-right corner (index+1 and index); the rectangle is not normalised, so a reversed pair
    // keeps its negative width or height.
    return QRectF(QPointF(P(r, index + 3), P(r, index + 2)), QPointF(P(r, index + 1), P(r, index)));
}

QColor ColourAt(const View& r, uint64_t index)
{
    // Reads the two words as one 32-bit value, with red in the low byte, then green, then blue;
    // the fourth byte is dropped.
    const uint32_t c = r.U32(Param(index));
    // For example 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Unlike PointYX, each point here is stored x first: point i takes parameters index+2i and
// index+2i+1.
QPolygonF PointsAt(const View& r, uint64_t index, uint64_t count)
{
    QPolygonF points;
    points.reserve(qsizetype(count));
    for (uint64_t i = 0; i < count; ++i)
        points << QPointF(P(r, index + 2 * i), P(r, index + 2 * i + 1));
    return points;
}

// --- Mapping and state

void SetWindowOrg(MetafilePlayer& p, const View& r)
{
    p.SetWindowOrg(PointYX(r, 0));
}

void SetWindowExt(MetafilePlayer& p, const View& r)
{
    const QPointF e = PointYX(r, 0);
    // The extent is read as a point and then turned into a size, its x as the width and its y as
    // the height.
    p.SetWindowExt(QSizeF(e.x(), e.y()));
}

void SetViewportOrg(MetafilePlayer& p, const View& r)
{
    p.SetViewportOrg(PointYX(r, 0));
}

void SetViewportExt(MetafilePlayer& p, const View& r)
{
    const QPointF e = PointYX(r, 0);
    p.SetViewportExt(QSizeF(e.x(), e.y()));
}

void OffsetWindowOrg(MetafilePlayer& p, const View& r)
{
    // Adds the offset to the current origin, which is read from the DC before it is replaced.
    p.SetWindowOrg(p.Dc().WindowOrg + PointYX(r, 0));
}

void OffsetViewportOrg(MetafilePlayer& p, const View& r)
{
    p.SetViewportOrg(p.Dc().ViewportOrg + PointYX(r, 0));
}

void ScaleWindowExt(MetafilePlayer& p, const View& r)
{
    // Hands the four words over in the reverse of their stored order, so the last stored word
    // becomes the first argument.
    p.ScaleWindowExt(P(r, 3), P(r, 2), P(r, 1), P(r, 0));
}

void ScaleViewportExt(MetafilePlayer& p, const View& r)
{
    p.ScaleViewportExt(P(r, 3), P(r, 2), P(r, 1), P(r, 0));
}

void SetMapMode(MetafilePlayer& p, const View& r)
{
    p.SetMapMode(r.U16(Param(0)));
}

void SaveDc(MetafilePlayer& p, const View&)
{
    p.SaveDc();
}

void RestoreDc(MetafilePlayer& p, const View& r)
{
    // Read signed, so a negative value reaches the player as a negative count.
    p.RestoreDc(int(P(r, 0)));
}

void SetBkMode(MetafilePlayer& p, const View& r)
{
    p.SetBkMode(r.U16(Param(0)));
}

void SetRop2(MetafilePlayer& p, const View& r)
{
    p.SetRop2(r.U16(Param(0)));
}

void SetPolyFillMode(MetafilePlayer& p, const View& r)
{
    p.SetPolyFillMode(r.U16(Param(0)));
}

void SetStretchBltMode(MetafilePlayer& p, const View& r)
{
    p.SetStretchMode(r.U16(Param(0)));
}

void SetTextAlign(MetafilePlayer& p, const View& r)
{
    p.SetTextAlign(r.U16(Param(0)));
}

void SetTextCharExtra(MetafilePlayer& p, const View& r)
{
    p.SetCharExtra(P(r, 0));
}

// The break count first, then the extra space (GDI's arguments in reverse).
void SetTextJustification(MetafilePlayer& p, const View& r)
{
    p.SetTextJustification(int(r.I16(Param(1))), int(r.U16(Param(0))));
}

void SetTextColour(MetafilePlayer& p, const View& r)
{
    p.SetTextColor(ColourAt(r, 0));
}

void SetBkColour(MetafilePlayer& p, const View& r)
{
    p.SetBkColor(ColourAt(r, 0));
}

// --- Lines and shapes

void MoveTo(MetafilePlayer& p, const View& r)
{
    p.MoveTo(PointYX(r, 0));
}

void LineTo(MetafilePlayer& p, const View& r)
{
    p.LineTo(PointYX(r, 0));
}

void Polygon(MetafilePlayer& p, const View& r)
{
    // The count of points is in parameter 0 and the points follow. The polygon is passed as a
    // polypolygon with one figure, so it takes the same fill path as POLYPOLYGON.
    p.PolyPolygon({PointsAt(r, 1, r.U16(Param(0)))});
}

void Polyline(MetafilePlayer& p, const View& r)
{
    p.Polyline(PointsAt(r, 1, r.U16(Param(0))));
}

void PolyPolygon(MetafilePlayer& p, const View& r)
{
    // Parameter 0 holds the number of polygons, the next `polygons` words hold each polygon's
    // point count, and all the points follow those counts.
    const uint64_t polygons = r.U16(Param(0));
    uint64_t at = 1 + polygons;
    std::vector<QPolygonF> figures;
    figures.reserve(size_t(polygons));
    for (uint64_t i = 0; i < polygons; ++i) {
        const uint64_t count = r.U16(Param(1 + i));
        figures.push_back(PointsAt(r, at, count));
        // Each point takes two words. For example, two polygons of 3 and 4 points put their counts
        // at parameters 1 and 2, the first polygon's points at parameters 3 to 8 and the second's
        // at 9 to 16.
        at += 2 * count;
    }
    p.PolyPolygon(figures);
}

void Rectangle(MetafilePlayer& p, const View& r)
{
    p.Rectangle(RectBRTL(r, 0));
}

void Ellipse(MetafilePlayer& p, const View& r)
{
    p.Ellipse(RectBRTL(r, 0));
}

void RoundRect(MetafilePlayer& p, const View& r)
{
    // The rectangle is taken from parameters 2 to 5, and the corner's width and height from
    // parameters 1 and 0.
    p.RoundRect(RectBRTL(r, 2), QSizeF(P(r, 1), P(r, 0)));
}

template <ArcKind Kind>
void Arc(MetafilePlayer& p, const View& r)
{
    // The bounding box is in parameters 4 to 7. The point in parameters 2 and 3 is passed before
    // the point in parameters 0 and 1, because the record stores its arguments last first.
    p.Arc(RectBRTL(r, 4), PointYX(r, 2), PointYX(r, 0), Kind);
}

void SetPixel(MetafilePlayer& p, const View& r)
{
    // The colour takes parameters 0 and 1, so the point starts at parameter 2.
    p.SetPixel(PointYX(r, 2), ColourAt(r, 0));
}

// --- Objects

void SelectObject(MetafilePlayer& p, const View& r)
{
    p.SelectObject(r.U16(Param(0)));
}

void DeleteObject(MetafilePlayer& p, const View& r)
{
    p.DeleteObject(r.U16(Param(0)));
}

void CreatePen(MetafilePlayer& p, const View& r)
{
    Pen pen;
    const uint32_t style = r.U16(Param(0));
    // The one style word holds the line style, the end cap and the join, each picked out by its
    // mask.
    pen.Style = style & PS_STYLE_MASK;
    pen.EndCap = style & PS_ENDCAP_MASK;
    pen.Join = style & PS_JOIN_MASK;
    // The width is the absolute value of parameter 1. Parameter 2, the second word of the width,
    // is not read, and the colour starts at parameter 3.
    pen.Width = std::abs(P(r, 1));
    pen.Cosmetic = pen.Width == 0;
    pen.Color = ColourAt(r, 3);
    // PS_INSIDEFRAME and every style above PS_NULL, such as PS_USERSTYLE (7) or PS_ALTERNATE (8),
    // are drawn as solid pens.
    if (pen.Style == PS_INSIDEFRAME || pen.Style > PS_NULL)
        pen.Style = PS_SOLID;
    p.CreateObjectInFreeSlot(pen);
}

void CreateBrush(MetafilePlayer& p, const View& r)
{
    Brush brush;
    brush.Style = r.U16(Param(0));
    brush.Color = ColourAt(r, 1);
    brush.Hatch = r.U16(Param(3));
    // Only null and hatched brushes keep their style. Any other style, BS_PATTERN (3) included,
    // becomes a solid brush in the record's colour.
    if (brush.Style != BS_NULL && brush.Style != BS_HATCHED)
        brush.Style = BS_SOLID;
    p.CreateObjectInFreeSlot(brush);
}

void CreateFont(MetafilePlayer& p, const View& r)
{
    Font font;
    // The height keeps its sign, while the width is made positive.
    font.Height = P(r, 0);
    font.Width = std::abs(P(r, 1));
    font.Escapement = int(P(r, 2));
    // A weight of 0 means 400. Any other weight is held to 1 to 1000, so -5 becomes 1 and 1200
    // becomes 1000. Parameter 3 is not read.
    font.Weight = P(r, 4) == 0 ? 400 : std::clamp(int(P(r, 4)), 1, 1000);
    // Parameter 5 and the word after it hold four single bytes: italic, underline, strike-out and
    // charset. Parameters 7 and 8 are skipped.
    font.Italic = r.U8(Param(5)) != 0;
    font.Underline = r.U8(Param(5) + 1) != 0;
    font.StrikeOut = r.U8(Param(5) + 2) != 0;
    font.Charset = r.U8(Param(5) + 3);
    // The face: up to 32 bytes to its end or the record's, in the font's own code page.
    const uint64_t at = Param(9);
    // The face starts at byte 24. A 40-byte record leaves 16 bytes for the face, and the
    // subtraction relies on the record being at least 24 bytes long.
    const std::span<const uint8_t> rest = r.Span(at, std::min<uint64_t>(32, r.Size() - at));
    const auto end = std::find(rest.begin(), rest.end(), uint8_t(0));
    const CharsetInfo* charset = FindCharset(font.Charset);
    // A charset that is not in the table falls back to the system ANSI code page.
    const int codePage = ResolveCodePage(charset != nullptr ? charset->CodePage : kSystemAnsiCodePage);
    const QByteArrayView face(rest.data(), qsizetype(end - rest.begin()));
    // The symbol code page maps each byte to the character of the same value.
    font.Face = codePage == CP_SYMBOL ? QString::fromLatin1(face) : DecodeCodePageText(face, codePage);
    p.CreateObjectInFreeSlot(font);
}

// --- Palettes and the layout: SETPALENTRIES and RESIZEPALETTE change the selected palette.

void CreatePalette(MetafilePlayer& p, const View& r)
{
    Palette palette;
    *palette.Entries = PaletteEntriesAt(r, Param(2), r.U16(Param(1)));
    p.CreateObjectInFreeSlot(std::move(palette));
}

void SelectPalette(MetafilePlayer& p, const View& r)
{
    p.SelectPalette(r.U16(Param(0)));
}

void SetPaletteEntries(MetafilePlayer& p, const View& r)
{
    // The first entry to change is in parameter 0, the count in parameter 1, and the entries start
    // at parameter 2.
    p.SetPaletteEntries(std::nullopt, r.U16(Param(0)), PaletteEntriesAt(r, Param(2), r.U16(Param(1))));
}

void ResizePalette(MetafilePlayer& p, const View& r)
{
    p.ResizePalette(std::nullopt, r.U16(Param(0)));
}

// Realising maps the palette onto a palette device's colours; a true-colour device draws the
// selected palette's colours as they are, so nothing changes.
void RealizePalette(MetafilePlayer&, const View&) {}

void SetLayout(MetafilePlayer& p, const View& r)
{
    p.SetLayout(r.U16(Param(0)));
}

// A pattern of a device-dependent bitmap, a monochrome one in the text and background colours;
// a planar one's slot holds a brush that paints nothing.
void CreateDevicePatternBrush(MetafilePlayer& p, const View& r)
{
    DibPlace place;
    DibHeader header;
    int64_t budget = INT64_MAX;
    // The budget starts with no limit. The check skips kPatternBitmapGap bytes between the
    // bitmap's header and its rows.
    if (CheckDeviceBitmap(r, Param(0), budget, place, &header, kPatternBitmapGap) != DibVerdict::Sound) {
        // Any verdict other than Sound still fills a slot, with a brush that paints nothing, as
        // every create record here does.
        p.CreateObjectInFreeSlot(HollowBrush());
        return;
    }
    p.CreateObjectInFreeSlot(p.PatternBrush(r, place, header, true));
}

// BS_PATTERN makes the bitmap a device one first: a monochrome one takes the text and
// background colours, as CREATEPATTERNBRUSH's does.
void CreateDibPatternBrush(MetafilePlayer& p, const View& r)
{
    const uint16_t style = r.U16(Param(0));
    DibPlace place;
    place.Usage = PatternBrushUsage(style, r.U16(Param(1)));
    int64_t budget = INT64_MAX;
    // Only a Lying verdict is refused here. Any other verdict still goes on to build the pattern,
    // which is looser than CREATEPATTERNBRUSH's test.
    if (CheckPackedDib(r, Param(2), budget, place) == DibVerdict::Lying) {
        p.CreateObjectInFreeSlot(HollowBrush());
        return;
    }
    p.CreateObjectInFreeSlot(p.PatternBrush(r, place, style == BS_PATTERN));
}

void CreateRegion(MetafilePlayer& p, const View& r)
{
    // A rectangle takes two coordinates of two bytes at least.
    if (p.Work(MetafileWork::RegionRects, double(r.Size()) / 4))
        p.CreateObjectInFreeSlot(Region{RegionFromWindowsObject(r)});
}

const Region* RegionAt(MetafilePlayer& p, const View& r, uint64_t index)
{
    const Object* object = p.ObjectAt(r.U16(Param(index)));
    // Gives null both for an empty slot and for a slot that holds some other kind of object.
    return object != nullptr ? std::get_if<Region>(object) : nullptr;
}

const Brush* BrushAt(MetafilePlayer& p, const View& r, uint64_t index)
{
    const Object* object = p.ObjectAt(r.U16(Param(index)));
    return object != nullptr ? std::get_if<Brush>(object) : nullptr;
}

// --- Clipping and regions

void IntersectClipRect(MetafilePlayer& p, const View& r)
{
    p.IntersectClipRect(RectBRTL(r, 0));
}

void ExcludeClipRect(MetafilePlayer& p, const View& r)
{
    p.ExcludeClipRect(RectBRTL(r, 0));
}

void OffsetClip(MetafilePlayer& p, const View& r)
{
    p.OffsetClip(PointYX(r, 0));
}

void SelectClipRegion(MetafilePlayer& p, const View& r)
{
    const Region* region = RegionAt(p, r, 0);
    // A missing region is passed on as null, and the player decides what that means for the clip.
    p.SelectLogicalClipRegion(region != nullptr ? &region->Area : nullptr);
}

void FillRegion(MetafilePlayer& p, const View& r)
{
    const Region* region = RegionAt(p, r, 0);
    const Brush* brush = BrushAt(p, r, 1);
    // The record draws nothing unless parameter 0 names a region and parameter 1 names a brush.
    if (region != nullptr && brush != nullptr)
        p.FillRegion(region->Area, *brush);
}

void FrameRegion(MetafilePlayer& p, const View& r)
{
    const Region* region = RegionAt(p, r, 0);
    const Brush* brush = BrushAt(p, r, 1);
    if (region != nullptr && brush != nullptr)
        p.FrameRegion(region->Area, *brush, QSizeF(P(r, 3), P(r, 2)));
}

void PaintRegion(MetafilePlayer& p, const View& r)
{
    if (const Region* region = RegionAt(p, r, 0))
        p.FillRegion(region->Area, p.Dc().SelectedBrush);
}

void InvertRegion(MetafilePlayer& p, const View& r)
{
    if (const Region* region = RegionAt(p, r, 0))
        p.InvertRegion(region->Area);
}

// --- Text

QString TextAt(MetafilePlayer& p, const View& r, uint64_t at, uint64_t count)
{
    const std::span<const uint8_t> bytes = r.Span(at, count);
    // Takes `count` raw bytes and decodes them through the player's ANSI conversion.
    return p.AnsiText(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

void TextOut(MetafilePlayer& p, const View& r)
{
    const uint64_t count = r.U16(Param(0));
    // The string is padded to whole words, so (count+1)/2 words. For 5 bytes that is 3 words, so
    // the y of the point is at parameter 4 and its x at parameter 5.
    const uint64_t after = 1 + (count + 1) / 2;
    TextRun run;
    run.Text = TextAt(p, r, Param(1), count);
    run.Reference = PointYX(r, after);
    p.TextOut(run);
}

void ExtTextOut(MetafilePlayer& p, const View& r)
{
    TextRun run;
    run.Reference = PointYX(r, 0);
    const uint64_t count = r.U16(Param(2));
    // The glyph-index bit is cleared, so the bytes are always decoded as characters.
    run.Options = r.U16(Param(3)) & ~ETO_GLYPH_INDEX;
    uint64_t at = 4;
    if ((run.Options & (ETO_OPAQUE | ETO_CLIPPED)) != 0) {
        // This rectangle is stored left, top, right, bottom in rising order, unlike RectBRTL. It
        // is present only when the run is opaque or clipped, and the text moves four words up.
        run.Rect = QRectF(QPointF(P(r, 4), P(r, 5)), QPointF(P(r, 6), P(r, 7)));
        at += 4;
    }
    run.Text = TextAt(p, r, Param(at), count);
    // For example, 3 clipped bytes put the text at parameters 8 and 9 and the advances at
    // parameters 10 to 12, which needs at least 13 words.
    const uint64_t dx = at + (count + 1) / 2;
    // An advance for each byte, when there are any; a text whose characters are not one a
    // byte keeps only its own advances.
    if (Words(r) >= dx + count && qsizetype(count) == run.Text.size())
        for (uint64_t i = 0; i < count; ++i)
            run.Advances.emplace_back(P(r, dx + i), 0);
    p.TextOut(run);
}

// --- Bitmaps

// A blit whose parameters from `fixed` on hold a bitmap.
struct PackedBitmap {
    // Where the bitmap's rows and colour table lie, as filled in by the check.
    DibPlace Place;
    DibHeader Header;
    // True only when the check returns Sound; the handlers then draw nothing.
    bool Sound = false;

    // A `rows` value of -1, the default, passes no row count to the check.
    PackedBitmap(const View& r, uint64_t fixed, uint32_t usage, int64_t rows = -1)
    {
        Place.Usage = usage;
        Place.Rows = rows;
        int64_t budget = INT64_MAX;
        // BITBLT and STRETCHBLT carry the device-dependent bitmap of the oldest metafiles.
        const uint16_t function = r.U16(4);
        // The function word at byte 4 chooses between the two checks.
        if (function == META_BITBLT || function == META_STRETCHBLT)
            Sound = CheckDeviceBitmap(r, Param(fixed), budget, Place, &Header) == DibVerdict::Sound;
        else
            Sound = CheckPackedDib(r, Param(fixed), budget, Place, &Header) == DibVerdict::Sound;
    }
    // Turns a source rectangle measured from the bitmap's bottom row into one measured from its
    // top, unless the rows are stored top down. With a height of 100, y = 10 and a height of 20
    // give a top of 70.
    QRectF FromBottom(double x, double y, double width, double height) const
    {
        return Header.TopDown ? QRectF(x, y, width, height) : QRectF(x, Header.Height - y - height, width, height);
    }
};

uint32_t RopAt(const View& r)
{
    // The raster operation fills parameters 0 and 1 as one 32-bit value.
    return r.U32(Param(0));
}

// DIBBITBLT, and BITBLT with a device bitmap or without a bitmap.
void DibBitBlt(MetafilePlayer& p, const View& r)
{
    // The form without a bitmap has 9 words (a 24-byte record). Its destination sits one word
    // higher, at parameters 5 to 8, than in the form with a bitmap, and it is blitted with no
    // source.
    if (Words(r) == 9) {
        p.Blit(QRectF(P(r, 8), P(r, 7), P(r, 6), P(r, 5)), nullptr, RopAt(r));
        return;
    }
    const PackedBitmap bitmap(r, 8, DIB_RGB_COLORS);
    if (!bitmap.Sound)
        return;
    const QRectF dest(P(r, 7), P(r, 6), P(r, 5), P(r, 4));
    // The source has the destination's size, with its origin at parameters 3 and 2. It does not go
    // through FromBottom.
    const BitmapSource from{&r, &bitmap.Place, &bitmap.Header, QRectF(P(r, 3), P(r, 2), dest.width(), dest.height())};
    p.Blit(dest, &from, RopAt(r));
}

// DIBSTRETCHBLT, and STRETCHBLT with a device bitmap or without a bitmap.
void DibStretchBlt(MetafilePlayer& p, const View& r)
{
    // The form without a bitmap has 11 words, with its destination at parameters 7 to 10. With a
    // bitmap the destination is at parameters 6 to 9, and the source at parameters 2 to 5 has its
    // own size.
    if (Words(r) == 11) {
        p.Blit(QRectF(P(r, 10), P(r, 9), P(r, 8), P(r, 7)), nullptr, RopAt(r));
        return;
    }
    const PackedBitmap bitmap(r, 10, DIB_RGB_COLORS);
    if (!bitmap.Sound)
        return;
    const BitmapSource from{&r, &bitmap.Place, &bitmap.Header, QRectF(P(r, 5), P(r, 4), P(r, 3), P(r, 2))};
    p.Blit(QRectF(P(r, 9), P(r, 8), P(r, 7), P(r, 6)), &from, RopAt(r));
}

void StretchDib(MetafilePlayer& p, const View& r)
{
    // The colour usage is in parameter 2 and the bitmap starts at parameter 11. The source is
    // measured from the bottom and its size can differ from the destination's.
    const PackedBitmap bitmap(r, 11, r.U16(Param(2)));
    if (!bitmap.Sound)
        return;
    const BitmapSource from{&r, &bitmap.Place, &bitmap.Header, bitmap.FromBottom(P(r, 6), P(r, 5), P(r, 4), P(r, 3))};
    p.Blit(QRectF(P(r, 10), P(r, 9), P(r, 8), P(r, 7)), &from, RopAt(r));
}

// SETDIBTODEV: a band of ScanCount rows from StartScan up, one device pixel a pixel.
void SetDibToDev(MetafilePlayer& p, const View& r)
{
    PackedBitmap bitmap(r, 9, r.U16(Param(0)), int64_t{r.U16(Param(1))});
    if (!bitmap.Sound)
        return;
    // Limits the height to the band's ScanCount, so that FromBottom measures from the top of the
    // band rather than from the top of the whole bitmap.
    bitmap.Header.Height = int32_t(std::min<int64_t>(bitmap.Header.Height, r.U16(Param(1))));
    bitmap.Place.Rows = -1;
    // For example, a bottom-up band with StartScan 10 and 20 rows, a source y of 15 and a height
    // of 5 gives 15 - 10 = 5, and then FromBottom gives 20 - 5 - 5 = 10.
    const double startScan = bitmap.Header.TopDown ? 0 : r.U16(Param(2));
    const double width = P(r, 6);
    const double height = P(r, 5);
    const BitmapSource from{&r, &bitmap.Place, &bitmap.Header,
                            bitmap.FromBottom(P(r, 4), P(r, 3) - startScan, width, height)};
    // The destination has the source's size, and the blit always uses source copy, whatever the
    // record holds.
    p.Blit(QRectF(P(r, 8), P(r, 7), width, height), &from, kSrcCopy);
}

void PatBlt(MetafilePlayer& p, const View& r)
{
    // Parameters 2 to 5 hold the height, the width, y and x, and there is no source bitmap.
    p.Blit(QRectF(P(r, 5), P(r, 4), P(r, 3), P(r, 2)), nullptr, RopAt(r));
}

// --- The table, by function

struct Entry {
    uint16_t Function;
    Handler Play;
};

// Each function appears once. BITBLT and DIBBITBLT share one handler, as do STRETCHBLT and
// DIBSTRETCHBLT. A function that is not listed here is skipped when it is played.
const Entry kHandlers[] = {
    {META_SAVEDC, SaveDc},
    {META_SETBKMODE, SetBkMode},
    {META_SETROP2, SetRop2},
    {META_SETMAPMODE, SetMapMode},
    {META_SETPOLYFILLMODE, SetPolyFillMode},
    {META_SETSTRETCHBLTMODE, SetStretchBltMode},
    {META_SETTEXTCHAREXTRA, SetTextCharExtra},
    {META_SETTEXTJUSTIFICATION, SetTextJustification},
    {META_RESTOREDC, RestoreDc},
    {META_INVERTREGION, InvertRegion},
    {META_PAINTREGION, PaintRegion},
    {META_SELECTCLIPREGION, SelectClipRegion},
    {META_SELECTOBJECT, SelectObject},
    {META_SETTEXTALIGN, SetTextAlign},
    {META_DIBCREATEPATTERNBRUSH, CreateDibPatternBrush},
    {META_DELETEOBJECT, DeleteObject},
    {META_CREATEPATTERNBRUSH, CreateDevicePatternBrush},
    {META_CREATEPALETTE, CreatePalette},
    {META_SELECTPALETTE, SelectPalette},
    {META_SETPALENTRIES, SetPaletteEntries},
    {META_RESIZEPALETTE, ResizePalette},
    {META_REALIZEPALETTE, RealizePalette},
    {META_SETLAYOUT, SetLayout},
    {META_SETBKCOLOR, SetBkColour},
    {META_SETTEXTCOLOR, SetTextColour},
    {META_SETWINDOWORG, SetWindowOrg},
    {META_SETWINDOWEXT, SetWindowExt},
    {META_SETVIEWPORTORG, SetViewportOrg},
    {META_SETVIEWPORTEXT, SetViewportExt},
    {META_OFFSETWINDOWORG, OffsetWindowOrg},
    {META_OFFSETVIEWPORTORG, OffsetViewportOrg},
    {META_LINETO, LineTo},
    {META_MOVETO, MoveTo},
    {META_OFFSETCLIPRGN, OffsetClip},
    {META_FILLREGION, FillRegion},
    {META_CREATEPENINDIRECT, CreatePen},
    {META_CREATEFONTINDIRECT, CreateFont},
    {META_CREATEBRUSHINDIRECT, CreateBrush},
    {META_POLYGON, Polygon},
    {META_POLYLINE, Polyline},
    {META_SCALEWINDOWEXT, ScaleWindowExt},
    {META_SCALEVIEWPORTEXT, ScaleViewportExt},
    {META_EXCLUDECLIPRECT, ExcludeClipRect},
    {META_INTERSECTCLIPRECT, IntersectClipRect},
    {META_ELLIPSE, Ellipse},
    {META_RECTANGLE, Rectangle},
    {META_SETPIXEL, SetPixel},
    {META_FRAMEREGION, FrameRegion},
    {META_TEXTOUT, TextOut},
    {META_POLYPOLYGON, PolyPolygon},
    {META_ROUNDRECT, RoundRect},
    {META_PATBLT, PatBlt},
    {META_CREATEREGION, CreateRegion},
    {META_ARC, Arc<ArcKind::Arc>},
    {META_PIE, Arc<ArcKind::Pie>},
    {META_CHORD, Arc<ArcKind::Chord>},
    {META_BITBLT, DibBitBlt},
    {META_DIBBITBLT, DibBitBlt},
    {META_EXTTEXTOUT, ExtTextOut},
    {META_STRETCHBLT, DibStretchBlt},
    {META_DIBSTRETCHBLT, DibStretchBlt},
    {META_SETDIBTODEV, SetDibToDev},
    {META_STRETCHDIB, StretchDib},
};

} // namespace

bool WindowsRecordReadsTheDevice(const MetafileRecordView& record)
{
    // Answers whether playing the record depends on the pixels already drawn. The answer comes
    // from the mix for SETROP2 and from the raster operation for blits, and is always true for
    // INVERTREGION. Every other function answers false.
    switch (record.U16(4)) {
    case META_SETROP2:
        return MixReadsTheDevice(record.U16(Param(0)));
    case META_BITBLT:
    case META_STRETCHBLT:
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB:
    case META_PATBLT:
        return RopReadsTheDevice(RopAt(record));
    case META_INVERTREGION:
        return true;
    default:
        return false;
    }
}

void PlayWindowsRecord(MetafilePlayer& player, const MetafileRecordView& record)
{
    const uint16_t function = record.U16(4);
    // The function word follows the 4-byte size. The search is linear and stops at the first
    // match.
    const auto entry = std::find_if(std::begin(kHandlers), std::end(kHandlers),
                                    [&](const Entry& e) { return e.Function == function; });
    if (entry != std::end(kHandlers))
        entry->Play(player, record);
}

} // namespace metafileplay

std::set<uint16_t> metafiletables::WindowsRecordsPlayed()
{
    // Built from the same table that PlayWindowsRecord searches, so this set and the records that
    // are played always agree.
    std::set<uint16_t> functions;
    for (const metafileplay::Entry& entry : metafileplay::kHandlers)
        functions.insert(entry.Function);
    return functions;
}
