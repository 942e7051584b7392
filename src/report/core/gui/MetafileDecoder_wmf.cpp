// The checks of a placeable Windows metafile's records: one rule per function (its least
// count of parameter words and, where that does not vouch for it, a check of its counts,
// bitmap, region or object slot), and the walk over the records that applies them. The object
// table is filled as the player fills it (each new object in the lowest free slot), so a
// record selecting a slot that holds nothing is left out and one making an object with no
// slot free is refused.

#include "MetafileDecoder_checks.h"
#include "MetafileDib.h"
#include "MetafileRecords.h"
#include "MetafileSlots.h"
#include "MetafileTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace gdi;

namespace {

constexpr size_t kPlaceableSize = 22;
constexpr size_t kWmfHeaderSize = 18;
constexpr uint64_t kParameters = 6; // a record's parameters start after its size and function

struct WmfContext {
    MetafileSlots Table; // the object table: which slots hold an object
    int64_t Budget = kMaxMetafileBitmapBudget;

    bool Create() { return Table.TakeLowestFree() < Table.Size(); }
};

// A check sees the record and the count of its parameter words.
using WmfCheck = Verdict (*)(WmfContext&, const MetafileRecordView&, uint64_t words);

struct WmfRule {
    uint16_t Function;
    uint64_t MinWords;
    WmfCheck Check; // none: the count of words is all there is to check
};

Verdict KeepIf(bool sound)
{
    return sound ? Verdict::Keep : Verdict::Fail;
}

uint64_t Param(uint64_t index)
{
    return kParameters + 2 * index;
}

// --- Text and points

// TEXTOUT: the count, the characters (padded to a word), then y and x.
Verdict TextOut(WmfContext&, const MetafileRecordView& r, uint64_t words)
{
    const int16_t count = r.I16(Param(0));
    return KeepIf(count >= 0 && words >= 1 + uint64_t(count + 1) / 2 + 2);
}

// EXTTEXTOUT: y, x, the count, the options, the rectangle when the options call for it, the
// characters, and either no advances or one for each character.
Verdict ExtTextOut(WmfContext&, const MetafileRecordView& r, uint64_t words)
{
    const int16_t count = r.I16(Param(2));
    const uint16_t options = r.U16(Param(3));
    if (count < 0)
        return Verdict::Fail;
    const uint64_t rect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0 ? 4 : 0;
    const uint64_t text = 4 + rect + uint64_t(count + 1) / 2;
    if (words < text)
        return Verdict::Fail;
    return KeepIf(words == text || words >= text + uint64_t(count));
}

// POLYGON, POLYLINE: a count of points, then the points.
Verdict Points(WmfContext&, const MetafileRecordView& r, uint64_t words)
{
    const int16_t count = r.I16(Param(0));
    return KeepIf(count >= 0 && words >= 1 + uint64_t(count) * 2);
}

// POLYPOLYGON: a count of polygons, their counts of points, then all the points.
Verdict PolyPolygon(WmfContext&, const MetafileRecordView& r, uint64_t words)
{
    const uint64_t polygons = r.U16(Param(0));
    if (words < 1 + polygons)
        return Verdict::Fail;
    uint64_t sum = 0;
    for (uint64_t i = 0; i < polygons; ++i) {
        const int16_t count = r.I16(Param(1 + i));
        if (count < 0)
            return Verdict::Fail;
        sum += uint64_t(count);
    }
    return KeepIf(words >= 1 + polygons + sum * 2);
}

// --- Objects

Verdict CreateObject(WmfContext& c, const MetafileRecordView&, uint64_t)
{
    return KeepIf(c.Create());
}

// DIBCREATEPATTERNBRUSH: the style, the colour usage, then the bitmap. One in a form not
// played keeps its slot; the player makes it a hollow brush.
Verdict DibPatternBrush(WmfContext& c, const MetafileRecordView& r, uint64_t)
{
    if (!c.Create())
        return Verdict::Fail;
    DibPlace place;
    place.Usage = PatternBrushUsage(r.U16(Param(0)), r.U16(Param(1)));
    const Verdict verdict = VerdictOf(CheckPackedDib(r, Param(2), c.Budget, place));
    return verdict == Verdict::Unplayable ? Verdict::Keep : verdict; // a hollow brush, told by the player
}

// CREATEPATTERNBRUSH: a device-dependent bitmap, its rows after the bits' address and reserved
// bytes. A planar one keeps its slot as a hollow brush.
Verdict DevicePatternBrush(WmfContext& c, const MetafileRecordView& r, uint64_t)
{
    if (!c.Create())
        return Verdict::Fail;
    DibPlace place;
    const Verdict verdict = VerdictOf(CheckDeviceBitmap(r, Param(0), c.Budget, place, nullptr, kPatternBitmapGap));
    return verdict == Verdict::Unplayable ? Verdict::Keep : verdict; // a hollow brush, told by the player
}

// CREATEPALETTE and SETPALENTRIES: the first entry, the count, then the entries of two words each.
Verdict PaletteEntries(const MetafileRecordView& r, uint64_t words)
{
    return KeepIf(words >= 2 + 2 * uint64_t{r.U16(Param(1))});
}

Verdict CreatePalette(WmfContext& c, const MetafileRecordView& r, uint64_t words)
{
    return c.Create() && words >= 2 ? PaletteEntries(r, words) : Verdict::Fail;
}

Verdict SetPaletteEntries(WmfContext&, const MetafileRecordView& r, uint64_t words)
{
    return PaletteEntries(r, words);
}

// CREATEREGION: the region's header, then its scans, each a count of x coordinates (left and
// right of each of its rectangles), its top and bottom, the coordinates and the count again.
Verdict CreateRegion(WmfContext& c, const MetafileRecordView& r, uint64_t)
{
    if (!c.Create())
        return Verdict::Fail;
    const uint64_t scans = r.U16(Param(5));
    uint64_t at = Param(11);
    int64_t rects = 0;
    for (uint64_t i = 0; i < scans; ++i) {
        if (!r.Has(at, 6))
            return Verdict::Fail;
        const uint64_t coordinates = r.U16(at);
        rects += int64_t(coordinates / 2);
        if (coordinates % 2 != 0 || !r.Has(at + 6, coordinates * 2 + 2))
            return Verdict::Fail;
        if (rects > kMaxMetafileRegionRects)
            return Verdict::RegionTooLarge;
        at += 6 + coordinates * 2 + 2;
    }
    return Verdict::Keep;
}

// SELECTOBJECT, DELETEOBJECT: a slot that holds nothing is left out, as the player would ignore it.
Verdict SelectOrDeleteObject(WmfContext& c, const MetafileRecordView& r, uint64_t)
{
    const uint16_t index = r.U16(Param(0));
    if (!c.Table.Holds(index))
        return Verdict::Drop;
    if (r.U16(4) == META_DELETEOBJECT)
        c.Table.Free(index);
    return Verdict::Keep;
}

// --- Bitmaps

// A blit of `fixed` parameter words and then a bitmap, or of `fixed + 1` words and none (the
// blit then fills with the brush).
Verdict BlitAt(WmfContext& c, const MetafileRecordView& r, uint64_t words, uint64_t fixed, uint16_t usage,
               int64_t rows = -1)
{
    if (words == fixed + 1)
        return Verdict::Keep;
    if (words <= fixed)
        return Verdict::Fail;
    DibPlace place;
    place.Usage = usage;
    place.Rows = rows;
    return VerdictOf(CheckPackedDib(r, Param(fixed), c.Budget, place));
}

Verdict DibBitBlt(WmfContext& c, const MetafileRecordView& r, uint64_t words)
{
    return BlitAt(c, r, words, 8, DIB_RGB_COLORS);
}

Verdict DibStretchBlt(WmfContext& c, const MetafileRecordView& r, uint64_t words)
{
    return BlitAt(c, r, words, 10, DIB_RGB_COLORS);
}

// STRETCHDIB and SETDIBTODEV always carry their bitmap.
Verdict StretchDib(WmfContext& c, const MetafileRecordView& r, uint64_t words)
{
    return words <= 11 ? Verdict::Fail : BlitAt(c, r, words, 11, r.U16(Param(2)));
}

Verdict SetDibToDev(WmfContext& c, const MetafileRecordView& r, uint64_t words)
{
    // The bits hold the band of ScanCount rows the record names.
    return words <= 9 ? Verdict::Fail : BlitAt(c, r, words, 9, r.U16(Param(0)), int64_t{r.U16(Param(1))});
}

// BITBLT and STRETCHBLT: their fixed words and a device-dependent bitmap, or one word more and
// none (they then fill with the brush).
Verdict DeviceBlit(WmfContext& c, const MetafileRecordView& r, uint64_t words)
{
    const uint64_t fixed = r.U16(4) == META_BITBLT ? 8 : 10;
    if (words == fixed + 1)
        return Verdict::Keep;
    if (words <= fixed)
        return Verdict::Drop;
    DibPlace place;
    return VerdictOf(CheckDeviceBitmap(r, Param(fixed), c.Budget, place));
}

// --- The table, by function

const std::vector<WmfRule>& Rules()
{
    static const std::vector<WmfRule> rules = [] {
        std::vector<WmfRule> list;
        const auto set = [&](std::initializer_list<uint16_t> functions, uint64_t words, WmfCheck check = nullptr) {
            for (uint16_t function : functions)
                list.push_back(WmfRule{function, words, check});
        };
        set({META_SAVEDC}, 0);
        set({META_SETBKMODE, META_SETMAPMODE, META_SETROP2, META_SETPOLYFILLMODE,
             META_SETSTRETCHBLTMODE, META_SETTEXTCHAREXTRA, META_SETTEXTALIGN, META_RESTOREDC, META_INVERTREGION,
             META_PAINTREGION, META_SELECTCLIPREGION},
            1);
        set({META_SETBKCOLOR, META_SETTEXTCOLOR, META_SETWINDOWORG, META_SETWINDOWEXT,
             META_SETVIEWPORTORG, META_SETVIEWPORTEXT, META_OFFSETWINDOWORG, META_OFFSETVIEWPORTORG, META_LINETO,
             META_MOVETO, META_OFFSETCLIPRGN, META_FILLREGION, META_SETTEXTJUSTIFICATION},
            2);
        set({META_SCALEWINDOWEXT, META_SCALEVIEWPORTEXT, META_EXCLUDECLIPRECT, META_INTERSECTCLIPRECT, META_ELLIPSE,
             META_RECTANGLE, META_SETPIXEL, META_FRAMEREGION},
            4);
        set({META_ROUNDRECT, META_PATBLT}, 6);
        set({META_ARC, META_PIE, META_CHORD}, 8);
        set({META_TEXTOUT}, 1, TextOut);
        set({META_EXTTEXTOUT}, 4, ExtTextOut);
        set({META_POLYGON, META_POLYLINE}, 1, Points);
        set({META_POLYPOLYGON}, 1, PolyPolygon);
        set({META_CREATEPENINDIRECT}, 5, CreateObject);
        set({META_CREATEBRUSHINDIRECT}, 4, CreateObject);
        set({META_CREATEFONTINDIRECT}, 9, CreateObject);
        set({META_CREATEPATTERNBRUSH}, 0, DevicePatternBrush);
        set({META_CREATEPALETTE}, 2, CreatePalette);
        set({META_SETPALENTRIES}, 2, SetPaletteEntries);
        set({META_SELECTPALETTE}, 1, SelectOrDeleteObject);
        set({META_RESIZEPALETTE}, 1);
        set({META_REALIZEPALETTE}, 0);
        set({META_SETLAYOUT}, 2);
        set({META_DIBCREATEPATTERNBRUSH}, 2, DibPatternBrush);
        set({META_CREATEREGION}, 11, CreateRegion);
        set({META_SELECTOBJECT, META_DELETEOBJECT}, 1, SelectOrDeleteObject);
        set({META_DIBBITBLT}, 8, DibBitBlt);
        set({META_DIBSTRETCHBLT}, 10, DibStretchBlt);
        set({META_STRETCHDIB}, 11, StretchDib);
        set({META_SETDIBTODEV}, 9, SetDibToDev);
        set({META_BITBLT, META_STRETCHBLT}, 9, DeviceBlit);
        std::sort(list.begin(), list.end(), [](const WmfRule& a, const WmfRule& b) { return a.Function < b.Function; });
        return list;
    }();
    return rules;
}

// Functions without a rule are not played: escapes, flood fills, the font mapper's flags, the
// relative mode GDI itself ignores, the rest. A function has a rule when the player plays it (MetafileTables.h).
Verdict CheckRecord(WmfContext& c, const MetafileRecordView& r, uint16_t function, uint64_t words)
{
    const std::vector<WmfRule>& rules = Rules();
    const auto rule = std::lower_bound(rules.begin(), rules.end(), function,
                                       [](const WmfRule& entry, uint16_t f) { return entry.Function < f; });
    if (rule == rules.end() || rule->Function != function)
        return Verdict::Drop;
    if (words < rule->MinWords)
        return Verdict::Fail;
    return rule->Check != nullptr ? rule->Check(c, r, words) : Verdict::Keep;
}

// The header after the placeable one: its kind, its size and the object table's.
MetafileFault CheckHeader(const MetafileRecordView& file, QByteArrayView bytes, MetafilePicture& picture)
{
    if (file.Size() < kPlaceableSize + kWmfHeaderSize)
        return MetafileFault::Truncated;
    if (file.U16(14) == 0)
        return MetafileFault::BadHeader;
    const std::optional<QSizeF> frame = MetafileFrameSize(bytes);
    if (!frame)
        return MetafileFault::BadFrame;
    const uint16_t type = file.U16(kPlaceableSize);
    if ((type != 1 && type != 2) || file.U16(kPlaceableSize + 2) != 9)
        return MetafileFault::BadHeader;
    picture.Objects = file.U16(kPlaceableSize + 10);
    picture.PlaceableBox = QRectF(QPointF(file.I16(6), file.I16(8)), QPointF(file.I16(10), file.I16(12)));
    picture.Size = *frame;
    return MetafileFault::None;
}

} // namespace

MetafileImage DecodeWindowsMetafile(QByteArrayView bytes, const QByteArray* whole)
{
    const std::span<const uint8_t> all(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size()));
    const MetafileRecordView file(all);
    auto picture = std::make_shared<MetafilePicture>();
    const MetafileFault headerFault = CheckHeader(file, bytes, *picture);
    if (headerFault != MetafileFault::None)
        return RefusedMetafile(headerFault, 0);
    WmfContext context;
    context.Table.Assign(size_t(picture->Objects));
    const auto head = [](const MetafileRecordView& view, uint64_t at) {
        // A size in 16-bit words (at least its own three) and a function, ending within the
        // file; function 0 ends the metafile.
        RecordHead record;
        if (!view.Has(at, 6))
            return RecordHead{0, 0, MetafileFault::Truncated};
        const uint64_t words = view.U32(at);
        record.Type = view.U16(at + 4);
        record.Size = words * 2;
        if (words < 3)
            record.Fault = MetafileFault::BadRecord;
        else if (!view.Has(at, record.Size))
            record.Fault = MetafileFault::Truncated;
        else
            record.End = record.Type == META_EOF;
        return record;
    };
    return WalkRecords(all, whole, kPlaceableSize + kWmfHeaderSize, std::move(picture), head,
                       [&](const MetafileRecordView& record, uint32_t function) {
                           return CheckRecord(context, record, uint16_t(function), record.Size() / 2 - 3);
                       });
}

std::set<uint16_t> metafiletables::WindowsRecordsChecked()
{
    std::set<uint16_t> functions;
    for (const WmfRule& rule : Rules())
        functions.insert(rule.Function);
    return functions;
}
