// The checks of an enhanced metafile's records: one rule per record type (its least size and,
// where the size alone does not vouch for it, a check of its counts, offsets, bitmaps, regions
// or object slots), and the walk over the records that applies them.

#include "MetafileDecoder_checks.h"
#include "MetafileDib.h"
#include "MetafileRecords.h"
#include "MetafileTables.h"

#include <array>
#include <cmath>
#include <memory>

using namespace gdi;

namespace {

struct EmfContext {
    uint32_t Handles = 0; // the header's handle count: slots 1 to Handles - 1 hold objects
    int64_t Budget = kMaxMetafileBitmapBudget;
};

using EmfCheck = Verdict (*)(EmfContext&, const MetafileRecordView&);

struct EmfRule {
    uint32_t MinSize = 0;       // 0: a type not played (comments, flood fills, unknown types)
    EmfCheck Check = nullptr;   // none: the size is all there is to check
};

Verdict KeepIf(bool sound)
{
    return sound ? Verdict::Keep : Verdict::Fail;
}

bool ValidHandle(const EmfContext& c, uint32_t index, bool allowStock)
{
    if ((index & kStockObject) != 0)
        return allowStock && (index & ~kStockObject) <= STOCK_LAST;
    return index >= 1 && index < c.Handles;
}

// --- Point lists

// A count at 24 and that many points from 28, of `each` bytes (8 for 32-bit points, 4 for
// 16-bit ones, one more with a POLYDRAW's type byte).
template <uint64_t Each>
Verdict Points(EmfContext&, const MetafileRecordView& r)
{
    return KeepIf(28 + uint64_t{r.U32(24)} * Each <= r.Size());
}

// A count of figures at 24, of points at 28, the figures' counts from 32 adding up to it.
template <uint64_t Each>
Verdict PolyPoints(EmfContext&, const MetafileRecordView& r)
{
    const uint64_t figures = r.U32(24);
    const uint64_t count = r.U32(28);
    if (32 + figures * 4 + count * Each > r.Size())
        return Verdict::Fail;
    uint64_t sum = 0;
    for (uint64_t i = 0; i < figures; ++i)
        sum += r.U32(32 + i * 4);
    return KeepIf(sum == count);
}

// --- Objects

Verdict SelectObject(EmfContext& c, const MetafileRecordView& r)
{
    return ValidHandle(c, r.U32(8), true) ? Verdict::Keep : Verdict::Drop;
}

Verdict DeleteOrCreateObject(EmfContext& c, const MetafileRecordView& r)
{
    return ValidHandle(c, r.U32(8), false) ? Verdict::Keep : Verdict::Drop;
}

// A pattern brush (CREATEMONOBRUSH, CREATEDIBPATTERNBRUSHPT) with its bitmap. One in a form not
// played keeps its slot; the player makes it a hollow brush.
Verdict PatternBrush(EmfContext& c, const MetafileRecordView& r)
{
    if (!ValidHandle(c, r.U32(8), false))
        return Verdict::Drop;
    const DibPlace place{r.U32(16), r.U32(20), r.U32(24), r.U32(28), r.U32(12)};
    if (place.Header < 32 || place.Bits < 32)
        return Verdict::Fail;
    const Verdict verdict = VerdictOf(CheckDib(r, place, c.Budget));
    return verdict == Verdict::Unplayable ? Verdict::Keep : verdict; // a hollow brush, told by the player
}

// CREATEPALETTE and SETPALETTEENTRIES: their entries within the record (a count of 16 bits at
// `countAt` for the one, of 32 for the other, the entries from `entriesAt`).
template <uint64_t CountAt, uint64_t EntriesAt, bool Wide>
Verdict PaletteEntries(EmfContext& c, const MetafileRecordView& r)
{
    if (!ValidHandle(c, r.U32(8), false))
        return Verdict::Drop;
    const uint64_t count = Wide ? r.U32(CountAt) : r.U16(CountAt);
    return KeepIf(EntriesAt + count * 4 <= r.Size());
}

// EXTCREATEPEN: its style entries within the record and the limit (its bitmap is not played).
Verdict ExtCreatePen(EmfContext& c, const MetafileRecordView& r)
{
    if (!ValidHandle(c, r.U32(8), false))
        return Verdict::Drop;
    const uint64_t entries = r.U32(48);
    return KeepIf(entries <= kMaxPenStyleEntries && 52 + entries * 4 <= r.Size());
}

Verdict CreateFont(EmfContext& c, const MetafileRecordView& r)
{
    return DeleteOrCreateObject(c, r);
}

// --- Text

// The text of an EMRTEXT at `base` (characters of `unit` bytes, their advances) within the
// record, and after the `least` bytes of the fields before the texts. The advances are
// optional: an offset of 0 says the run has none, and it is drawn with the font's own.
bool TextIsSound(const MetafileRecordView& r, uint64_t base, uint64_t least, uint64_t unit)
{
    const uint64_t chars = r.U32(base + 8);
    const uint64_t text = r.U32(base + 12);
    const uint32_t options = r.U32(base + 16);
    const uint64_t dx = r.U32(base + 36);
    if (chars == 0)
        return true;
    if (text < least || text + chars * unit > r.Size())
        return false;
    return dx == 0 || (dx >= least && dx + chars * 4 * ((options & ETO_PDY) != 0 ? 2 : 1) <= r.Size());
}

uint64_t UnitOf(const MetafileRecordView& r)
{
    const uint32_t type = r.U32(0);
    return type == EMR_EXTTEXTOUTW || type == EMR_POLYTEXTOUTW ? 2 : 1;
}

// EXTTEXTOUTA and EXTTEXTOUTW: one text after the record's fields.
Verdict TextOut(EmfContext&, const MetafileRecordView& r)
{
    return KeepIf(TextIsSound(r, 36, 76, UnitOf(r)));
}

// POLYTEXTOUTA and POLYTEXTOUTW: a count of texts, their fields, then their characters.
Verdict PolyTextOut(EmfContext&, const MetafileRecordView& r)
{
    const uint64_t texts = r.U32(36);
    const uint64_t least = 40 + texts * 40;
    if (least > r.Size())
        return Verdict::Fail;
    for (uint64_t i = 0; i < texts; ++i)
        if (!TextIsSound(r, 40 + 40 * i, least, UnitOf(r)))
            return Verdict::Fail;
    return Verdict::Keep;
}

// SMALLTEXTOUT: the characters (8-bit with ETO_SMALL_CHARS) after the clip rectangle, which
// ETO_NO_RECT leaves out; no advances.
Verdict SmallTextOut(EmfContext&, const MetafileRecordView& r)
{
    const uint64_t chars = r.U32(16);
    const uint32_t options = r.U32(20);
    const uint64_t text = 36 + ((options & ETO_NO_RECT) != 0 ? 0 : 16);
    return KeepIf(text + chars * ((options & ETO_SMALL_CHARS) != 0 ? 1 : 2) <= r.Size());
}

// --- Regions

// A region's data of the size at `sizeAt`, from `dataAt` to at most the record's end.
Verdict RegionAt(const MetafileRecordView& r, uint64_t sizeAt, uint64_t dataAt)
{
    const uint64_t size = r.U32(sizeAt);
    return dataAt + size <= r.Size() ? RegionDataVerdict(r, dataAt, size) : Verdict::Fail;
}

Verdict FillRegion(EmfContext& c, const MetafileRecordView& r)
{
    if (!ValidHandle(c, r.U32(28), true))
        return Verdict::Drop;
    return RegionAt(r, 24, r.U32(0) == EMR_FRAMERGN ? 40 : 32);
}

Verdict PaintRegion(EmfContext&, const MetafileRecordView& r)
{
    return RegionAt(r, 24, 28);
}

// EXTSELECTCLIPRGN: no data resets the clip (with RGN_COPY); else a region.
Verdict ClipRegion(EmfContext&, const MetafileRecordView& r)
{
    const uint64_t size = r.U32(8);
    if (16 + size > r.Size())
        return Verdict::Fail;
    return size == 0 ? Verdict::Keep : RegionDataVerdict(r, 16, size);
}

// --- Bitmaps

// A blit's bitmap whose header offset, header size, bits offset and bits size are the four
// fields from `fields`, the colour usage at `usageAt`, in a record of `fixed` bytes before
// them. A blit without a bitmap fills with the brush alone.
Verdict BlitBitmap(EmfContext& c, const MetafileRecordView& r, uint64_t fields, uint64_t usageAt, uint64_t fixed,
                   bool needsBitmap, int64_t rows = -1)
{
    DibPlace place{r.U32(fields), r.U32(fields + 4), r.U32(fields + 8), r.U32(fields + 12), r.U32(usageAt), rows};
    if (place.HeaderSize == 0)
        return needsBitmap ? Verdict::Drop : Verdict::Keep;
    if (place.Header < fixed || place.Bits < fixed)
        return Verdict::Fail;
    return VerdictOf(CheckDib(r, place, c.Budget));
}

Verdict BitBlt(EmfContext& c, const MetafileRecordView& r)
{
    return BlitBitmap(c, r, 84, 80, 100, false);
}

Verdict StretchBlt(EmfContext& c, const MetafileRecordView& r)
{
    return BlitBitmap(c, r, 84, 80, 108, false);
}

// MASKBLT and PLGBLT: the source bitmap and the mask's (a mask in a form not played leaves
// the blit out with it; none, the source is copied whole).
Verdict MaskedBlt(EmfContext& c, const MetafileRecordView& r)
{
    const bool parallelogram = r.U32(0) == EMR_PLGBLT;
    const uint64_t fixed = parallelogram ? 140 : 128;
    const Verdict source = BlitBitmap(c, r, parallelogram ? 96 : 84, parallelogram ? 92 : 80, fixed, parallelogram);
    if (source != Verdict::Keep)
        return source;
    return BlitBitmap(c, r, parallelogram ? 124 : 112, parallelogram ? 120 : 108, fixed, false);
}

// ALPHABLEND and TRANSPARENTBLT: BITBLT's fields and the source size after them.
Verdict BlendBlt(EmfContext& c, const MetafileRecordView& r)
{
    return BlitBitmap(c, r, 84, 80, 108, true);
}

Verdict SetDibitsToDevice(EmfContext& c, const MetafileRecordView& r)
{
    // The bits hold the band of cScans rows that the record names.
    return BlitBitmap(c, r, 48, 64, 76, true, int64_t{r.U32(72)});
}

Verdict StretchDibits(EmfContext& c, const MetafileRecordView& r)
{
    return BlitBitmap(c, r, 48, 64, 80, true);
}

// GRADIENTFILL: the vertices, then the rectangles or triangles naming them by index.
Verdict GradientFill(EmfContext&, const MetafileRecordView& r)
{
    const uint64_t vertices = r.U32(24);
    const uint64_t shapes = r.U32(28);
    const uint32_t mode = r.U32(32);
    if (mode > GRADIENT_FILL_TRIANGLE)
        return Verdict::Fail;
    const uint64_t corners = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    const uint64_t meshAt = 36 + vertices * 16;
    if (meshAt + shapes * corners * 4 > r.Size())
        return Verdict::Fail;
    for (uint64_t i = 0; i < shapes * corners; ++i)
        if (r.U32(meshAt + i * 4) >= vertices)
            return Verdict::Fail;
    return Verdict::Keep;
}

// --- The table
// A record has a rule when the player plays it (MetafileTables.h holds the two to each other);
// one without is sound but not played (EMF+ and other comments, palettes, colour management,
// the font mapper's flags, a path flattened, which draws as the curve it flattens) and dropped.

std::array<EmfRule, EMR_LAST + 1> MakeRules()
{
    std::array<EmfRule, EMR_LAST + 1> rules{};
    const auto set = [&](std::initializer_list<uint32_t> types, uint32_t size, EmfCheck check = nullptr) {
        for (uint32_t type : types)
            rules[type] = EmfRule{size, check};
    };
    set({EMR_POLYBEZIER, EMR_POLYGON, EMR_POLYLINE, EMR_POLYBEZIERTO, EMR_POLYLINETO}, 28, Points<8>);
    set({EMR_POLYBEZIER16, EMR_POLYGON16, EMR_POLYLINE16, EMR_POLYBEZIERTO16, EMR_POLYLINETO16}, 28, Points<4>);
    set({EMR_POLYDRAW}, 28, Points<9>);
    set({EMR_POLYDRAW16}, 28, Points<5>);
    set({EMR_POLYPOLYLINE, EMR_POLYPOLYGON}, 32, PolyPoints<8>);
    set({EMR_POLYPOLYLINE16, EMR_POLYPOLYGON16}, 32, PolyPoints<4>);
    set({EMR_SETWINDOWEXTEX, EMR_SETWINDOWORGEX, EMR_SETVIEWPORTEXTEX, EMR_SETVIEWPORTORGEX, EMR_SETBRUSHORGEX,
         EMR_OFFSETCLIPRGN, EMR_MOVETOEX, EMR_LINETO},
        16);
    set({EMR_SETPIXELV}, 20);
    set({EMR_SETMAPMODE, EMR_SETBKMODE, EMR_SETPOLYFILLMODE, EMR_SETROP2, EMR_SETSTRETCHBLTMODE,
         EMR_SETTEXTALIGN, EMR_SETTEXTCOLOR, EMR_SETBKCOLOR, EMR_RESTOREDC, EMR_SETARCDIRECTION, EMR_SETMITERLIMIT,
         EMR_SELECTCLIPPATH},
        12);
    set({EMR_SETMETARGN, EMR_SAVEDC, EMR_BEGINPATH, EMR_ENDPATH, EMR_CLOSEFIGURE, EMR_WIDENPATH, EMR_ABORTPATH},
        8);
    set({EMR_EXCLUDECLIPRECT, EMR_INTERSECTCLIPRECT, EMR_SCALEVIEWPORTEXTEX, EMR_SCALEWINDOWEXTEX, EMR_ELLIPSE,
         EMR_RECTANGLE, EMR_FILLPATH, EMR_STROKEANDFILLPATH, EMR_STROKEPATH},
        24);
    set({EMR_SETWORLDTRANSFORM, EMR_ROUNDRECT}, 32);
    set({EMR_MODIFYWORLDTRANSFORM}, 36);
    set({EMR_ANGLEARC}, 28);
    set({EMR_ARC, EMR_CHORD, EMR_PIE, EMR_ARCTO}, 40);
    set({EMR_SELECTOBJECT}, 12, SelectObject);
    set({EMR_DELETEOBJECT}, 12, DeleteOrCreateObject);
    set({EMR_CREATEPEN}, 28, DeleteOrCreateObject);
    set({EMR_CREATEBRUSHINDIRECT}, 24, DeleteOrCreateObject);
    set({EMR_EXTCREATEFONTINDIRECTW}, 104, CreateFont);
    set({EMR_CREATEMONOBRUSH, EMR_CREATEDIBPATTERNBRUSHPT}, 32, PatternBrush);
    set({EMR_EXTCREATEPEN}, 52, ExtCreatePen);
    set({EMR_CREATEPALETTE}, 16, PaletteEntries<14, 16, false>);
    set({EMR_SETPALETTEENTRIES}, 20, PaletteEntries<16, 20, true>);
    set({EMR_SELECTPALETTE}, 12, SelectObject);
    set({EMR_RESIZEPALETTE}, 16, DeleteOrCreateObject);
    set({EMR_REALIZEPALETTE}, 8);
    set({EMR_SETLAYOUT}, 12);
    set({EMR_EXTTEXTOUTA, EMR_EXTTEXTOUTW}, 76, TextOut);
    set({EMR_POLYTEXTOUTA, EMR_POLYTEXTOUTW}, 40, PolyTextOut);
    set({EMR_SMALLTEXTOUT}, 36, SmallTextOut);
    set({EMR_FILLRGN}, 32, FillRegion);
    set({EMR_FRAMERGN}, 40, FillRegion);
    set({EMR_INVERTRGN, EMR_PAINTRGN}, 28, PaintRegion);
    set({EMR_EXTSELECTCLIPRGN}, 16, ClipRegion);
    set({EMR_BITBLT}, 100, BitBlt);
    set({EMR_STRETCHBLT}, 108, StretchBlt);
    set({EMR_ALPHABLEND, EMR_TRANSPARENTBLT}, 108, BlendBlt);
    set({EMR_MASKBLT}, 128, MaskedBlt);
    set({EMR_PLGBLT}, 140, MaskedBlt);
    set({EMR_SETDIBITSTODEVICE}, 76, SetDibitsToDevice);
    set({EMR_STRETCHDIBITS}, 80, StretchDibits);
    set({EMR_GRADIENTFILL}, 36, GradientFill);
    return rules;
}

const std::array<EmfRule, EMR_LAST + 1>& Rules()
{
    static const std::array<EmfRule, EMR_LAST + 1> rules = MakeRules();
    return rules;
}

Verdict CheckRecord(EmfContext& c, const MetafileRecordView& r, uint32_t type)
{
    if (type == EMR_HEADER)
        return Verdict::Fail; // one header, at the start
    if (type > EMR_LAST || Rules()[type].MinSize == 0)
        return Verdict::Drop;
    const EmfRule& rule = Rules()[type];
    if (r.Size() < rule.MinSize)
        return Verdict::Fail;
    return rule.Check != nullptr ? rule.Check(c, r) : Verdict::Keep;
}

// The reference device's pixels per millimetre, from its size in pixels and in micrometres (or
// millimetres); 96 per inch where the header gives nothing usable.
double PixelsPerMm(int32_t pixels, int32_t millimetres, int32_t micrometres)
{
    double perMm = 0;
    if (pixels > 0 && micrometres > 0)
        perMm = pixels * 1000.0 / micrometres;
    else if (pixels > 0 && millimetres > 0)
        perMm = double(pixels) / millimetres;
    return perMm >= 0.1 && perMm <= 1000 ? perMm : 96 / 25.4;
}

// The header: its size, the frame (by the one rule of MetafileFrameSize), the bounds and the
// handle count. Fills the picture's facts.
MetafileFault CheckHeader(const MetafileRecordView& h, QByteArrayView bytes, MetafilePicture& picture)
{
    const uint32_t headerSize = h.U32(4);
    if (headerSize < 88 || headerSize % 4 != 0 || headerSize > h.Size())
        return MetafileFault::BadHeader;
    const std::optional<QSizeF> frame = MetafileFrameSize(bytes);
    if (!frame)
        return MetafileFault::BadFrame;
    const int64_t boundsWidth = int64_t{h.I32(16)} - h.I32(8);
    const int64_t boundsHeight = int64_t{h.I32(20)} - h.I32(12);
    if (boundsWidth < 0 || boundsHeight < 0 || boundsWidth > (1 << 24) || boundsHeight > (1 << 24))
        return MetafileFault::BadFrame;
    picture.Objects = h.U16(56);
    if (picture.Objects == 0)
        return MetafileFault::BadHeader;
    const bool micrometres = headerSize >= 108;
    picture.PixelsPerMmX = PixelsPerMm(h.I32(72), h.I32(80), micrometres ? h.I32(100) : 0);
    picture.PixelsPerMmY = PixelsPerMm(h.I32(76), h.I32(84), micrometres ? h.I32(104) : 0);
    const double left = h.I32(24) / 100.0 * picture.PixelsPerMmX;
    const double top = h.I32(28) / 100.0 * picture.PixelsPerMmY;
    const double right = h.I32(32) / 100.0 * picture.PixelsPerMmX;
    const double bottom = h.I32(36) / 100.0 * picture.PixelsPerMmY;
    picture.DeviceFrame = QRectF(QPointF(left, top), QPointF(right, bottom));
    picture.Size = *frame;
    return MetafileFault::None;
}

} // namespace

MetafileImage DecodeEnhancedMetafile(QByteArrayView bytes, const QByteArray* whole)
{
    const std::span<const uint8_t> all(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size()));
    const MetafileRecordView file(all);
    auto picture = std::make_shared<MetafilePicture>();
    const MetafileFault headerFault = CheckHeader(file, bytes, *picture);
    if (headerFault != MetafileFault::None)
        return RefusedMetafile(headerFault, 0);
    picture->Enhanced = true;
    EmfContext context;
    context.Handles = uint32_t(picture->Objects);
    const auto head = [](const MetafileRecordView& view, uint64_t at) {
        // A type and a size in bytes (a multiple of four), ending within the file; the end of
        // file record holds at least its palette's count and offset and its own size.
        RecordHead record;
        if (!view.Has(at, 8))
            return RecordHead{0, 0, MetafileFault::Truncated};
        record.Type = view.U32(at);
        record.Size = view.U32(at + 4);
        if (record.Size < 8 || record.Size % 4 != 0)
            record.Fault = MetafileFault::BadRecord;
        else if (!view.Has(at, record.Size))
            record.Fault = MetafileFault::Truncated;
        else if (record.Type == EMR_EOF && record.Size < 20)
            record.Fault = MetafileFault::BadRecord;
        else
            record.End = record.Type == EMR_EOF;
        return record;
    };
    return WalkRecords(all, whole, file.U32(4), std::move(picture), head,
                       [&](const MetafileRecordView& record, uint32_t type) { return CheckRecord(context, record, type); });
}

std::set<uint32_t> metafiletables::EnhancedRecordsChecked()
{
    std::set<uint32_t> types;
    for (uint32_t type = 0; type <= EMR_LAST; ++type)
        if (Rules()[type].MinSize != 0)
            types.insert(type);
    return types;
}
