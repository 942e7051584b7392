#pragma once

// Metafiles whose structures lie, or that carry what nothing draws, each with what the decoder
// must answer: the fault and the record it is found at (0 the header, 1 the first record after
// it, -1 when the fault is the file's as a whole), or no fault where the lie is only left out
// (an object that was never made, comments holding other pictures, a header's record count).
// The decoder's table test refuses each for exactly its reason; the picture tests show each on
// a page beside sound pictures and text, through rptool.

#include "MetafileBytes.h"

#include "report/core/gui/MetafileDecoder.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace metafiletest {

struct HostileMetafile {
    const char* name;
    const char* kind; // "EMF" or "WMF", as a picture names its data
    std::function<QByteArray()> bytes;
    MetafileFault fault;
    int64_t record;
};

inline void PrintTo(const HostileMetafile& m, std::ostream* out)
{
    *out << m.name;
}

inline QByteArray WithU32(QByteArray bytes, qsizetype at, uint32_t value)
{
    PutLE(bytes, at, value, 4);
    return bytes;
}

inline QByteArray WithU16(QByteArray bytes, qsizetype at, uint16_t value)
{
    PutLE(bytes, at, value, 2);
    return bytes;
}

// An EMF record with one 32-bit field changed (offsets from the record's start).
inline QByteArray Lying(QByteArray record, qsizetype at, uint32_t value)
{
    return WithU32(std::move(record), at, value);
}

// A Windows metafile of `width` x `height` units holding `texts` TEXTOUT records of 32,000
// letters in a font 32,768 units high, at (10, 10), blue on a yellow background in GDI's default
// (opaque) background mode: within the picture only the start of the first letter's cell is
// seen, yet each run reaches billions of a printer's pixels, past what a PDF can hold.
inline QByteArray VastText(int16_t width = 100, int16_t height = 50, int texts = 1)
{
    WmfBuilder wmf(width, height);
    wmf.Objects(1)
        .Record(kWmfSetTextColor, {uint16_t(kBlue & 0xFFFF), uint16_t(kBlue >> 16)})
        .Record(kWmfSetBkColor, {uint16_t(kYellow & 0xFFFF), uint16_t(kYellow >> 16)});
    WmfFont(wmf, 0, int16_t(-32768), "Arial", 0); // an em of 32,768 units
    const QByteArray text = WmfTextOut(10, 10, QByteArray(32000, 'W'));
    for (int i = 0; i < texts; ++i)
        wmf.Raw(text);
    return wmf.Bytes();
}

inline const std::vector<HostileMetafile>& HostileMetafiles()
{
    using F = MetafileFault;
    static const std::vector<HostileMetafile> cases = {
        // --- Enhanced metafiles: the header and the walk
        {"truncated EMF", "EMF", [] { return SampleEmf().left(200); }, F::Truncated, 5},
        {"EMF cut to 50 bytes, inside its header", "EMF", [] { return SampleEmf().left(50); }, F::Truncated, 0},
        {"EMF without its end", "EMF",
         [] { return EmfBuilder(200, 100).SolidBrush(1, kRed).Rectangle(0, 0, 9, 9).WithoutEof().Bytes(); },
         F::Truncated, 5},
        {"EMF record size past the end", "EMF",
         [] {
             return EmfBuilder(200, 100).Raw(Words({43, 0x7FFFFFF0u, 0, 0, 9, 9})).Bytes();
         },
         F::Truncated, 1},
        {"EMF record size of zero", "EMF",
         [] {
             return EmfBuilder(200, 100).Raw(Words({43, 0})).Bytes();
         },
         F::BadRecord, 1},
        {"EMF record size not a multiple of four", "EMF",
         [] {
             return EmfBuilder(200, 100).SolidBrush(1, kRed).Raw(Words({43, 26, 0, 0, 9, 9, 0})).Bytes();
         },
         F::BadRecord, 4},
        {"EMF second header", "EMF", [] { return EmfBuilder(200, 100).Raw(SampleEmf().left(108)).Bytes(); },
         F::BadRecord, 1},
        {"EMF end record too short", "EMF",
         [] {
             return EmfBuilder(200, 100).Raw(Words({14, 12, 0})).Bytes();
         },
         F::BadRecord, 1},
        {"EMF frame of a kilometre", "EMF", [] { return EmfBuilder(200, 100).Frame(100000000, 100).Bytes(); },
         F::BadFrame, 0},
        // The frame's right and bottom on its left and top (Frame(0, 0) would mean the default).
        {"EMF frame of nothing", "EMF", [] { return WithU32(WithU32(SampleEmf(), 32, 0), 36, 0); }, F::BadFrame, 0},
        {"EMF header size past the end", "EMF", [] { return WithU32(SampleEmf(), 4, 0x10000); }, F::BadHeader, 0},
        {"EMF header without handles", "EMF", [] { return EmfBuilder(200, 100).Handles(0).Bytes(); }, F::BadHeader, 0},
        // --- Enhanced metafiles: records that lie
        {"EMF polygon claiming a billion points", "EMF",
         [] {
             return EmfBuilder(200, 100).Raw(Words({3, 36, 0, 0, 9, 9, 0x40000000u, 1, 1})).Bytes();
         },
         F::BadRecord, 1},
        {"EMF poly-polygon whose counts do not add up", "EMF",
         [] {
             const QByteArray polygons = EmfPolyPolygon16({{{0, 0}, {50, 0}, {25, 50}}, {{60, 0}, {90, 0}, {75, 40}}});
             return EmfBuilder(200, 100).Raw(Lying(polygons, 32, 4)).Bytes(); // the first polygon's count: 4 of 3
         },
         F::BadRecord, 1},
        {"EMF text past its record", "EMF",
         [] { return EmfBuilder(200, 100).Raw(Lying(EmfText(5, 5, QStringLiteral("AB"), {10}), 44, 1000)).Bytes(); },
         F::BadRecord, 1},
        {"EMF text advances past its record", "EMF",
         [] { return EmfBuilder(200, 100).Raw(Lying(EmfText(5, 5, QStringLiteral("AB"), {10}), 72, 84)).Bytes(); },
         F::BadRecord, 1},
        {"EMF bitmap larger than its bits", "EMF",
         [] {
             QByteArray blit =
                 Words({81, 0, 0, 0, 9, 9, 0, 0, 0, 0, 100000, 100000, 80, 40, 120, 4, 0, 0xCC0020, 9, 9});
             blit += Words({40, 100000, 100000, (24u << 16) | 1u, 0, 0, 0, 0, 0, 0});
             blit += Words({0});
             PutLE(blit, 4, uint64_t(blit.size()), 4);
             return EmfBuilder(200, 100).Raw(blit).Bytes();
         },
         F::BadRecord, 1},
        {"EMF bitmap rows past its bits", "EMF",
         [] {
             QByteArray dib = Solid(8, 8, 0xFF0000);
             dib.chop(4); // the last row short
             return EmfBuilder(200, 100).Raw(EmfStretchDib(QRect(0, 0, 80, 80), 8, 8, dib)).Bytes();
         },
         F::BadRecord, 1},
        {"EMF blit whose bitmap lies past its record", "EMF",
         [] {
             const QByteArray blit = EmfBitBlt(QRect(0, 0, 4, 4), kSrcCopy, Solid(4, 4, 0x00FF00));
             return EmfBuilder(200, 100).Raw(Lying(blit, 92, 4000)).Bytes(); // the bits' offset
         },
         F::BadRecord, 1},
        {"EMF SETDIBITSTODEVICE whose bits hold fewer scan lines than it names", "EMF",
         [] {
             QByteArray dib = Solid(4, 4, 0x00FF00);
             dib.chop(2 * 12); // two of its four rows
             return EmfBuilder(200, 100).Raw(EmfSetDibitsToDevice(QPoint(0, 0), 4, 4, dib)).Bytes();
         },
         F::BadRecord, 1},
        {"EMF alpha blend of a bitmap with a colour table past its header", "EMF",
         [] {
             const QByteArray blend = EmfAlphaBlend(QRect(0, 0, 20, 20), 2, 2, 255, true, Solid(2, 2, 0xFF0000, 32));
             return EmfBuilder(200, 100).Raw(Lying(blend, 108 + 32, 200)).Bytes(); // colours used: 200
         },
         F::BadRecord, 1},
        {"EMF region counting more rectangles than it holds", "EMF",
         [] {
             return EmfBuilder(200, 100)
                 .Record(39, {1, 0, kRed, 0})
                 .Raw(Lying(EmfRegionRecord(kEmfFillRgn, {QRect(0, 0, 10, 10), QRect(20, 20, 10, 10)}, 1), 32 + 8, 3))
                 .Bytes();
         },
         F::BadRecord, 2},
        {"EMF clip region past its record", "EMF",
         [] { return EmfBuilder(200, 100).Raw(Lying(EmfClipRegion(5, {QRect(0, 0, 10, 10)}), 8, 4096)).Bytes(); },
         F::BadRecord, 1},
        {"EMF region of another kind", "EMF",
         [] {
             return EmfBuilder(200, 100)
                 .Raw(Lying(EmfRegionRecord(kEmfInvertRgn, {QRect(0, 0, 10, 10)}), 28 + 4, 2))
                 .Bytes();
         },
         F::BadRecord, 1},
        {"EMF gradient naming a vertex it has not", "EMF",
         [] {
             return EmfBuilder(200, 100)
                 .Raw(EmfGradient(kGradientRectH, {{0, 0, kRed}, {50, 50, kBlue}}, {0, 5}))
                 .Bytes();
         },
         F::BadRecord, 1},
        {"EMF gradient of more triangles than its record holds", "EMF",
         [] {
             const QByteArray fill =
                 EmfGradient(kGradientTriangle, {{0, 0, kRed}, {50, 0, kGreen}, {0, 50, kBlue}}, {0, 1, 2});
             return EmfBuilder(200, 100).Raw(Lying(fill, 28, 1000)).Bytes();
         },
         F::BadRecord, 1},
        {"EMF gradient of an unknown mode", "EMF",
         [] {
             return EmfBuilder(200, 100).Raw(EmfGradient(7, {{0, 0, kRed}, {50, 50, kBlue}}, {0, 1})).Bytes();
         },
         F::BadRecord, 1},
        // --- Enhanced metafiles: what is left out, the rest drawn
        {"EMF object beyond its handle table", "EMF",
         [] { return EmfBuilder(200, 100).Handles(2).SolidBrush(7, kRed).Rectangle(0, 0, 100, 100).Bytes(); }, F::None,
         -1},
        {"EMF header claiming four billion records", "EMF", [] { return WithU32(SampleEmf(), 52, 0xFFFFFFFFu); },
         F::None, -1},
        {"EMF with nested EMF+ and an embedded EMF in comments", "EMF",
         [] {
             QByteArray inner = SampleEmf();
             QByteArray comment = Words({70, 0, uint32_t(inner.size() + 8), 0x2B464D45u /* EMF+ */}) + inner;
             PutLE(comment, 4, uint64_t(comment.size()), 4);
             QByteArray gdic = Words({70, 0, uint32_t(inner.size() + 8), 0x43494447u /* GDIC */}) + inner;
             PutLE(gdic, 4, uint64_t(gdic.size()), 4);
             return EmfBuilder(200, 100).Raw(comment).Raw(gdic).SolidBrush(1, kRed).Rectangle(0, 0, 100, 100).Bytes();
         },
         F::None, -1},
        // --- Placeable Windows metafiles
        {"truncated WMF", "WMF", [] { return SampleWmf().left(60); }, F::Truncated, 3},
        {"WMF shorter than its headers", "WMF", [] { return SampleWmf().left(30); }, F::Truncated, 0},
        {"WMF record size past the end", "WMF",
         [] { return WmfBuilder(200, 100).Raw(Words({0x7FFFFFF0u}) + QByteArray("\x1B\x04", 2)).Bytes(); },
         F::Truncated, 3},
        {"WMF record size of zero", "WMF", [] { return WmfBuilder(200, 100).Raw(QByteArray(6, '\0') + "xx").Bytes(); },
         F::BadRecord, 3},
        {"WMF of zero units per inch", "WMF", [] { return WmfBuilder(200, 100, 0).Bytes(); }, F::BadHeader, 0},
        {"WMF frame of nothing", "WMF", [] { return WmfBuilder(0, 100).Bytes(); }, F::BadFrame, 0},
        {"WMF header of another kind", "WMF", [] { return WithU16(SampleWmf(), 22, 3); }, F::BadHeader, 0},
        {"WMF polygon claiming more points than it holds", "WMF",
         [] {
             return WmfBuilder(200, 100).Record(0x0324, {30000, 1, 1}).Bytes();
         },
         F::BadRecord, 3},
        {"WMF poly-polygon whose counts pass its record", "WMF",
         [] {
             return WmfBuilder(200, 100)
                 .Record(0x0538, {2, 3, 300, 0, 0, 10, 0, 5, 10, 20, 20, 30, 20, 25, 30})
                 .Bytes();
         },
         F::BadRecord, 3},
        {"WMF text longer than its record", "WMF",
         [] {
             return WmfBuilder(200, 100).Record(0x0521, {30000, 0x4141}).Bytes();
         },
         F::BadRecord, 3},
        {"WMF text of fewer advances than characters", "WMF",
         [] {
             return WmfBuilder(200, 100).Record(0x0A32, {20, 10, 4, 0, 0x414B, 0x414B, 6}).Bytes();
         },
         F::BadRecord, 3},
        {"WMF bitmap rows past its bits", "WMF",
         [] {
             QByteArray dib = Solid(8, 8, 0xFF0000);
             dib.chop(4); // the last row short
             return WmfBuilder(200, 100).Raw(WmfDibStretchBlt(QRect(0, 0, 80, 80), 8, 8, dib)).Bytes();
         },
         F::BadRecord, 3},
        {"WMF pattern brush whose device bitmap's rows pass its record", "WMF",
         [] {
             const QByteArray bitmap = DeviceBitmap(16, 16, 8, [](int) { return QByteArray(16, '\x07'); });
             return WmfBuilder(200, 100).Objects(1).Raw(WmfDevicePatternBrush(bitmap.chopped(16))).Bytes();
         },
         F::BadRecord, 3},
        {"WMF objects beyond its table", "WMF",
         [] { return WmfBuilder(200, 100).Objects(1).SolidBrush(kRed).Rectangle(0, 0, 100, 100).Bytes(); },
         F::BadRecord, 5},
        {"WMF selecting an object that was never made", "WMF",
         [] { return WmfBuilder(200, 100).Objects(4).Record(0x012D, {3}).Rectangle(0, 0, 100, 100).Bytes(); }, F::None,
         -1},
        {"WMF text of 32,000 letters in a font 32,768 units high", "WMF", [] { return VastText(); }, F::None, -1},
        {"WMF with an escape holding a metafile", "WMF",
         [] {
             QByteArray inner = SampleWmf();
             WmfBuilder builder(200, 100);
             builder.Raw(Words({uint32_t(3 + 2 + inner.size() / 2)}) + QByteArray("\x26\x06\x0F\x00", 4) +
                         QByteArray(1, char(inner.size() & 0xFF)) + QByteArray(1, char(inner.size() >> 8)) + inner);
             return builder.SolidBrush(kRed).Rectangle(0, 0, 100, 100).Bytes();
         },
         F::None, -1},
    };
    return cases;
}

} // namespace metafiletest
