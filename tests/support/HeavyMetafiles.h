#pragma once

// Metafiles that are sound, within every limit of the decoder, and cost a great deal to draw:
// each asks for a different kind of drawing work (lines through the stroker, shaded
// triangles over the whole frame, save levels with ever larger clips, regions of many
// rectangles, saved states by the hundred thousand, texts of tens of thousands of letters, drawn
// glyph by glyph or laid out whole by Qt's shaper).
// The player's tests count the work each takes on a recording device; bench/metafilework
// times them through rptool. `scale` divides the counts of records (1: the full picture).

#include "MetafileBytes.h"

#include <QByteArray>
#include <QString>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace metafiletest {

// The frame of every heavy picture: about an A4 page's band at 96 per inch.
inline constexpr int kHeavyWidth = 700;
inline constexpr int kHeavyHeight = 1000;

// A pen of `width` pixels in slot `slot`, selected, with no brush.
inline QByteArray EmfWidePen(uint32_t slot, uint32_t width, uint32_t colour)
{
    return RecordBuilder::Emf(kEmfCreatePen).U32(slot).U32(0).U32(width).U32(0).U32(colour).Take() +
           RecordBuilder::Emf(kEmfSelectObject).U32(slot).Take() +
           RecordBuilder::Emf(kEmfSelectObject).U32(0x80000005u).Take(); // NULL_BRUSH
}

// POLYLINE16 through the points.
inline QByteArray EmfPolyline16(const std::vector<QPoint>& points)
{
    RecordBuilder r = RecordBuilder::Emf(87);
    r.I32(0).I32(0).I32(-1).I32(-1).U32(uint32_t(points.size()));
    for (const QPoint& p : points)
        r.I16(int16_t(p.x())).I16(int16_t(p.y()));
    return r.Take();
}

// 750,000 polylines of five points zigzagging across the frame, stroked with a pen 8 pixels wide.
inline QByteArray HeavyPolylines(int scale = 1)
{
    EmfBuilder emf(kHeavyWidth, kHeavyHeight);
    emf.Raw(EmfWidePen(1, 8, kBlue), 3);
    const int count = 750000 / scale;
    QByteArray records;
    records.reserve(qsizetype(count) * 48);
    for (int i = 0; i < count; ++i) {
        const int y = i % kHeavyHeight;
        records += EmfPolyline16({{0, y}, {kHeavyWidth, kHeavyHeight - y}, {0, kHeavyHeight / 2}, {kHeavyWidth, y},
                                  {0, kHeavyHeight - y}});
    }
    return emf.Raw(records, count).Bytes();
}

// GRADIENTFILL records of `triangles` triangles each, every one over the whole frame.
inline QByteArray FullFrameTriangles(int records, int triangles)
{
    EmfBuilder emf(kHeavyWidth, kHeavyHeight);
    std::vector<uint32_t> mesh;
    mesh.reserve(size_t(triangles) * 3);
    for (int t = 0; t < triangles; ++t)
        mesh.insert(mesh.end(), {uint32_t(t % 4), uint32_t((t + 1) % 4), uint32_t((t + 2) % 4)});
    const QByteArray fill = EmfGradient(kGradientTriangle,
                                        {{0, 0, kRed}, {kHeavyWidth, 0, kGreen}, {kHeavyWidth, kHeavyHeight, kBlue},
                                         {0, kHeavyHeight, kYellow}},
                                        mesh);
    for (int i = 0; i < records; ++i)
        emf.Raw(fill);
    return emf.Bytes();
}

// 300,000 full-frame triangles, 10,000 to a record.
inline QByteArray HeavyGradient(int scale = 1)
{
    return FullFrameTriangles(30 / scale > 0 ? 30 / scale : 1, 10000);
}

// 20,000 nested save levels, each adding 150 rectangles of a pixel to the clip, with a
// rectangle drawn at each level on the way in and again after each restore on the way out.
inline QByteArray HeavySaveLevels(int scale = 1)
{
    EmfBuilder emf(kHeavyWidth, kHeavyHeight);
    emf.SolidBrush(1, kGreen);
    emf.Raw(EmfClipRegion(5, {QRect(0, 0, 2, 2)})); // RGN_COPY
    const int levels = 20000 / scale;
    constexpr int kRects = 150;
    const QByteArray save = RecordBuilder::Emf(kEmfSaveDc).Take();
    const QByteArray restore = RecordBuilder::Emf(kEmfRestoreDc).I32(-1).Take();
    const QByteArray box = Words({43, 24, 0, 0, uint32_t(kHeavyWidth), uint32_t(kHeavyHeight)});
    for (int level = 0; level < levels; ++level) {
        std::vector<QRect> rects;
        rects.reserve(kRects);
        for (int i = 0; i < kRects; ++i) {
            const int n = level * kRects + i;
            rects.emplace_back(2 * (n % (kHeavyWidth / 2)), 2 * (n / (kHeavyWidth / 2) % (kHeavyHeight / 2)), 1, 1);
        }
        emf.Raw(save).Raw(EmfClipRegion(2, rects)).Raw(box); // RGN_OR
    }
    for (int level = 0; level < levels; ++level)
        emf.Raw(restore).Raw(box);
    return emf.Bytes();
}

// Sixteen regions of 65,536 rectangles of a pixel each (a million rectangles), filled.
inline QByteArray HeavyRegion(int scale = 1)
{
    EmfBuilder emf(kHeavyWidth, kHeavyHeight);
    emf.Raw(RecordBuilder::Emf(kEmfCreateBrush).U32(1).U32(0).U32(kRed).U32(0).Take());
    std::vector<QRect> rects;
    rects.reserve(65536);
    for (int i = 0; i < 65536; ++i)
        rects.emplace_back(2 * (i % 256), 2 * (i / 256), 1, 1);
    const QByteArray fill = EmfRegionRecord(kEmfFillRgn, rects, 1);
    const int records = 16 / scale > 0 ? 16 / scale : 1;
    for (int i = 0; i < records; ++i)
        emf.Raw(fill);
    return emf.Bytes();
}

// A WMF of 300,000 saved states over a clip region of 1,000 rectangles, each restored with a
// rectangle drawn after it.
inline QByteArray HeavyWindowsSaves(int scale = 1)
{
    WmfBuilder wmf(kHeavyWidth, kHeavyHeight);
    wmf.SolidBrush(kBlue);
    std::vector<QRect> rects;
    for (int i = 0; i < 1000; ++i)
        rects.emplace_back(2 * (i % 300), 2 * (i / 300), 1, 1);
    wmf.Raw(WmfRegion(rects)).Record(kWmfSelectClipRegion, {2});
    const int saves = 300000 / scale;
    QByteArray records;
    for (int i = 0; i < saves; ++i)
        records += RecordBuilder::Wmf(0x001E).Take(); // SAVEDC
    const QByteArray restore = RecordBuilder::Wmf(0x0127).I16(-1).Take();
    const QByteArray box = RecordBuilder::Wmf(0x041B).I16(kHeavyHeight).I16(kHeavyWidth).I16(0).I16(0).Take();
    for (int i = 0; i < saves; ++i)
        records += restore + box;
    return wmf.Objects(3).Raw(records).Bytes();
}

// A WMF whose object table has 65,535 slots, every one filled by a brush of its own colour (the
// slot's number), then the first tenth of them deleted and made again, each taking the lowest
// free slot, and the last brush made selected for a rectangle over the whole frame. Each new
// object looks for the lowest free slot: searched from the table's start, this costs the square
// of the slots.
inline QByteArray HeavyObjectTable(int scale = 1)
{
    const int tableSize = 65535 / scale;
    QByteArray records;
    const auto brush = [&records](uint32_t colour) {
        records += RecordBuilder::Wmf(0x02FC).U16(0).U16(uint16_t(colour & 0xFFFF)).U16(uint16_t(colour >> 16)).U16(0).Take();
    };
    for (int i = 0; i < tableSize; ++i)
        brush(uint32_t(i));
    for (int i = 0; i < tableSize / 10; ++i)
        records += RecordBuilder::Wmf(0x01F0).U16(uint16_t(i)).Take(); // DELETEOBJECT
    for (int i = 0; i < tableSize / 10; ++i)
        brush(0x00FF0000u | uint32_t(i));
    records += RecordBuilder::Wmf(0x012D).U16(uint16_t(tableSize / 10 - 1)).Take(); // SELECTOBJECT
    records += RecordBuilder::Wmf(0x041B).I16(kHeavyHeight).I16(kHeavyWidth).I16(0).I16(0).Take();
    WmfBuilder wmf(kHeavyWidth, kHeavyHeight);
    return wmf.Objects(uint16_t(tableSize)).Raw(records).Bytes();
}

// A WMF of texts of 32,000 letters each, one under the other.
inline QByteArray HeavyText(int scale = 1)
{
    WmfBuilder wmf(kHeavyWidth, kHeavyHeight);
    WmfFont(wmf, 0, 12, "Arial", 204);
    wmf.Objects(1);
    QByteArray letters(32000, 'W');
    for (qsizetype i = 0; i < letters.size(); i += 7)
        letters[i] = ' ';
    const int texts = 1000 / scale > 0 ? 1000 / scale : 1;
    QByteArray records;
    for (int i = 0; i < texts; ++i)
        records += WmfTextOut(0, int16_t(12 * (i % 80)), letters);
    return wmf.Raw(records).Bytes();
}

// 32,000 letters of one text run that Qt's shaper lays out whole. Latin letters in words of six
// with four Georgian ones among them, which the report's face for "Arial" lacks (drawn from a face
// that has them): one such letter sends the whole run to the shaper.
inline QString LettersTheFaceLacks()
{
    QString letters(32000, QLatin1Char('W'));
    for (qsizetype i = 0; i < letters.size(); i += 7)
        letters[i] = QLatin1Char(' ');
    for (int i = 0; i < 4; ++i)
        letters[1 + i * 8000] = QChar(char16_t(0x10D0 + i));
    return letters;
}

// The same length in words of seven scripts one after another (Latin, Cyrillic, Greek, Arabic,
// Hebrew, Devanagari, Thai): joined, right-to-left and combining letters among them, and a
// change of script every few letters.
inline QString LettersOfMixedScripts()
{
    const QString words = QStringLiteral("Abc \u042D\u044E\u044F \u03B1\u03B2\u03B3 \u0645\u0631\u062D\u0628\u0627 "
                                         "\u05E9\u05DC\u05D5\u05DD \u0928\u092E\u0938\u094D\u0924\u0947 "
                                         "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35 ");
    QString letters;
    while (letters.size() < 32000)
        letters += words;
    return letters.left(32000);
}

// 16,000 letters: Chinese ones (which no face installed by the program's packages has), every
// third a Braille pattern (which DejaVu Sans has): every piece of the text Qt's shaper lays out
// asks for the faces that draw what the text's face lacks.
inline QString LettersOfChineseAndBraille()
{
    QString letters;
    for (int i = 0; letters.size() < 16000; ++i)
        letters += QChar(char16_t(i % 3 == 0 ? 0x2801 + (i % 255) : 0x4E00 + (i * 7) % 20000));
    return letters;
}

// An EMF of `width` x `height` whose `texts` EXTTEXTOUTW records each draw `letters` in "Arial"
// 12 pixels high, one under the other, from the left edge.
inline QByteArray LongTextRun(const QString& letters, int width = kHeavyWidth, int height = kHeavyHeight, int texts = 1)
{
    EmfBuilder emf(width, height);
    emf.Raw(RecordBuilder::Emf(kEmfSetBkMode).U32(kTransparent).Take()).Raw(EmfFont(1, 12, QStringLiteral("Arial")), 2);
    for (int i = 0; i < texts; ++i)
        emf.Raw(EmfText(0, 12 + 12 * (i % 80), letters, {}));
    return emf.Bytes();
}

// An EMF of 3,000,000 records (SETBKMODE, 12 bytes each: 36 MB), three times the decoder's
// record limit: every road draws it as the placeholder with that reason, and what it costs is
// the time to get there.
inline QByteArray PastTheRecordLimit()
{
    constexpr int kRecords = 3000000;
    QByteArray records;
    records.reserve(qsizetype(kRecords) * 12);
    const QByteArray one = RecordBuilder::Emf(kEmfSetBkMode).U32(kTransparent).Take();
    for (int i = 0; i < kRecords; ++i)
        records += one;
    return EmfBuilder(kHeavyWidth, kHeavyHeight).Raw(records, kRecords).Bytes();
}

struct HeavyMetafile {
    const char* name;
    const char* kind; // "EMF" or "WMF"
    std::function<QByteArray(int scale)> bytes;
    bool cut; // its drawing passes the budget (else it is drawn whole within it)
};

inline void PrintTo(const HeavyMetafile& m, std::ostream* out)
{
    *out << m.name;
}

inline const std::vector<HeavyMetafile>& HeavyMetafiles()
{
    static const std::vector<HeavyMetafile> cases = {
        {"polylines", "EMF", HeavyPolylines, true},
        {"gradient", "EMF", HeavyGradient, true},
        {"savelevels", "EMF", HeavySaveLevels, true},
        {"region", "EMF", HeavyRegion, false},
        {"wmfsaves", "WMF", HeavyWindowsSaves, true},
        {"text", "WMF", HeavyText, true},
        {"objects", "WMF", HeavyObjectTable, false},
        // 1,000 texts of 2,000 letters laid out whole (a run of 32,000 passes a picture's work).
        {"missingletters", "EMF",
         [](int scale) { return LongTextRun(LettersTheFaceLacks().left(2000), kHeavyWidth, kHeavyHeight, std::max(1, 1000 / scale)); },
         true},
        {"mixedscripts", "EMF",
         [](int scale) { return LongTextRun(LettersOfMixedScripts().left(2000), kHeavyWidth, kHeavyHeight, std::max(1, 1000 / scale)); },
         true},
    };
    return cases;
}

} // namespace metafiletest
