// The metafile player on metafiles built byte by byte, one rule of the GDI model a row: where
// the mapping puts a figure, what the device context's save and restore bring back, what a
// clip (rectangle, region, path) keeps out, hatched brushes, each blit with its raster
// operation, alpha blends, gradients and regions (text in MetafileTextTest.cpp). Each row plays its picture through DrawMetafile onto a white bitmap and reads
// pixels where GDI puts them; the record numbers and fields are written here from the
// published formats, not taken from the code under test. Where emf2svg-conv draws the
// records right, the drawing is also compared with its SVG as rsvg-convert renders it
// (rsvg renders clip paths, which Qt SVG does not).

#include "MetafileBytes.h"
#include "MetafileDrawings.h"
#include "MetafilePlaying.h"
#include "PeakMemory.h"
#include "Subprocess.h"

#include "report/core/gui/DrawMetafile.h"
#include "report/model/ModelRuntime.h"
#include "platform/Cp1251.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace metafiletest;

namespace playertest {

// A red ground over the whole 200 x 100 picture, then `more`.
QByteArray OnRed(const QByteArray& more, int width = 200, int height = 100)
{
    // The red ground spans the whole frame, so every raster-operation row that uses this helper
    // reads red as the destination wherever `more` does not draw. Its brush takes object slot 1,
    // so the records in `more` use other slots for their own objects.
    return EmfBuilder(width, height).SolidBrush(1, kRed).Rectangle(0, 0, width, height).Raw(more).Bytes();
}

// A 100 x 100 picture filled by a pattern brush (CREATEDIBPATTERNBRUSHPT) of an 8 x 8 tile, red
// on its left half and blue on its right, after the records `before`.
QByteArray PatternFill(const QByteArray& before)
{
    // Tile columns 0 to 3 are red and 4 to 7 blue on every row. At 1:1 that gives red at x 0-3,
    // blue at 4-7, red at 8-11 and blue at 12-15. With the brush origin at 2 everything moves
    // right by 2: blue at 0-1, red at 2-5, blue at 6-9. At twice the size the stripes are 8 pixels
    // wide and the origin moves by 4 device pixels. The pattern-brush rows place their probes on
    // these columns.
    const QByteArray tile = Dib(8, 8, 24, [](int x, int) { return x < 4 ? 0xFF0000u : 0x0000FFu; });
    RecordBuilder brush = RecordBuilder::Emf(kEmfCreateDibPatternBrush);
    // Slot 1 is the one selected below. The 40-byte bitmap header starts 32 bytes into the record,
    // so the bits start at 72 (32 + 40). Their length is the rest of the tile, tile.size() minus
    // those 40 header bytes.
    brush.U32(1).U32(0).U32(32).U32(40).U32(72).U32(uint32_t(tile.size() - 40)).Bytes(tile);
    // The rectangle is drawn with the null pen and runs to 101 rather than 100, so the fill
    // reaches the last column and row of the 100 x 100 picture.
    return EmfBuilder(100, 100)
        .Raw(before)
        .Raw(brush.Take())
        .Record(kEmfSelectObject, {1})
        .Record(kEmfSelectObject, {kNullPen})
        .Rectangle(0, 0, 101, 101)
        .Bytes();
}

// Each row holds a name, a builder of the metafile's bytes, the size of the white bitmap it is
// played onto, and the probes: a pixel and the colour GDI puts there. One row also gives the
// target rectangle inside the bitmap. The names are used as test names and are also searched for
// by the reference test, so they must stay unique and exact.
const std::vector<PlayCase>& PlayCases()
{
    // The table is built once and returned by reference. The reference test compares begin() and
    // end() taken from separate calls, and that comparison only holds because every call returns
    // this same vector.
    static const std::vector<PlayCase> cases = {
        // --- Mapping: window and viewport, modes, the world transform
        {"anisotropic window onto the viewport",
         [] {
             // A window of 1000 x 1000 onto a viewport of 200 x 100 scales x by 0.2 and y by 0.1.
             // The rectangle (500, 0)-(1000, 500) therefore lands on (100, 0)-(200, 50). The
             // probes at x 102 and 97 sit on either side of its left edge at 100.
             return EmfBuilder(200, 100)
                 .Record(kEmfSetMapMode, {8})
                 .Record(kEmfSetWindowExt, {1000, 1000})
                 .Record(kEmfSetViewportExt, {200, 100})
                 .SolidBrush(1, kRed)
                 .Rectangle(500, 0, 1000, 500)
                 .Bytes();
         },
         {200, 100},
         {{150, 25, kRedPixel}, {50, 25, kWhitePixel}, {150, 75, kWhitePixel}, {102, 2, kRedPixel}, {97, 2, kWhitePixel}}},
        {"window and viewport origins",
         [] {
             // A device point is the logical point minus the window origin (100, 100) plus the
             // viewport origin (50, 20). The rectangle (100, 100)-(120, 120) therefore lands on
             // (50, 20)-(70, 40), and the probes at 45, 75 and y 15 fall just outside it.
             return EmfBuilder(200, 100)
                 .Record(kEmfSetWindowOrg, {100, 100})
                 .Record(kEmfSetViewportOrg, {50, 20})
                 .SolidBrush(1, kRed)
                 .Rectangle(100, 100, 120, 120)
                 .Bytes();
         },
         {200, 100},
         {{60, 30, kRedPixel}, {45, 30, kWhitePixel}, {75, 30, kWhitePixel}, {60, 15, kWhitePixel}}},
        {"isotropic keeps units square",
         [] {
             // The x scale would be 2 and the y scale 1. Isotropic mode takes the smaller scale
             // for both axes, so the 100-unit square stays 100 x 100 pixels. It is red at x 95 and
             // white at x 150, where a stretched square would still be red.
             return EmfBuilder(200, 100)
                 .Record(kEmfSetMapMode, {7})
                 .Record(kEmfSetWindowExt, {100, 100})
                 .Record(kEmfSetViewportExt, {200, 100})
                 .SolidBrush(1, kRed)
                 .Rectangle(0, 0, 100, 100)
                 .Bytes();
         },
         {200, 100},
         {{50, 50, kRedPixel}, {95, 50, kRedPixel}, {150, 50, kWhitePixel}}},
        {"metric mode turns the y axis up",
         [] {
             // MM_LOMETRIC on a device of 96 per inch: 100 units are 10 mm, 37.8 pixels.
             return EmfBuilder(200, 100)
                 .Record(kEmfSetMapMode, {2})
                 .SolidBrush(1, kRed)
                 .Rectangle(0, -100, 100, 0)
                 .Bytes();
         },
         {200, 100},
         {{18, 18, kRedPixel}, {35, 35, kRedPixel}, {42, 18, kWhitePixel}, {18, 42, kWhitePixel}}},
        {"world transform scales and moves",
         [] {
             // The transform doubles and then moves by 10, so (0, 0)-(20, 10) lands on (10,
             // 10)-(50, 30). The probes at (55, 20), (30, 35) and (5, 5) lie just beyond its
             // right, bottom and top-left corners.
             return EmfBuilder(200, 100)
                 .Raw(EmfWorld(2, 0, 0, 2, 10, 10))
                 .SolidBrush(1, kRed)
                 .Rectangle(0, 0, 20, 10)
                 .Bytes();
         },
         {200, 100},
         {{30, 20, kRedPixel}, {48, 28, kRedPixel}, {55, 20, kWhitePixel}, {30, 35, kWhitePixel}, {5, 5, kWhitePixel}}},
        {"picture scaled into a target twice its frame",
         [] { return EmfBuilder(100, 50).SolidBrush(1, kRed).Rectangle(50, 0, 100, 25).Bytes(); },
         {200, 100},
         {{150, 25, kRedPixel}, {50, 25, kWhitePixel}, {150, 75, kWhitePixel}}},

        // --- The device context's save and restore
        {"restore brings back the mapping and the brush",
         [] {
             // SaveDC stores the state while the red brush is selected and the viewport origin is
             // 0. RestoreDC(-1) brings both back, although the blue brush still exists in slot 2.
             // The rectangle is therefore red at (25, 25), and nothing appears at the moved place
             // around (125, 25).
             return EmfBuilder(200, 100)
                 .SolidBrush(1, kRed)
                 .Record(kEmfSaveDc, {})
                 .Record(kEmfSetViewportOrg, {100, 0})
                 .SolidBrush(2, kBlue)
                 .Record(kEmfRestoreDc, {uint32_t(-1)})
                 .Rectangle(0, 0, 50, 50)
                 .Bytes();
         },
         {200, 100},
         {{25, 25, kRedPixel}, {125, 25, kWhitePixel}}},
        {"restore brings back the clip",
         [] {
             // Had the 10 x 10 clip survived the restore, the fill would stop at (10, 10) and
             // (150, 50) would stay white.
             return EmfBuilder(200, 100)
                 .Record(kEmfSaveDc, {})
                 .Record(kEmfIntersectClipRect, {0, 0, 10, 10})
                 .Record(kEmfRestoreDc, {uint32_t(-1)})
                 .SolidBrush(1, kRed)
                 .Rectangle(0, 0, 200, 100)
                 .Bytes();
         },
         {200, 100},
         {{150, 50, kRedPixel}}},

        // --- Clipping
        {"nothing outside an intersected clip rectangle",
         [] {
             // The clip is (20, 20)-(100, 80). The probes sit inside it, to its right, above and
             // left of it, and below it.
             return EmfBuilder(200, 100)
                 .Record(kEmfIntersectClipRect, {20, 20, 100, 80})
                 .SolidBrush(1, kRed)
                 .Rectangle(0, 0, 200, 100)
                 .Bytes();
         },
         {200, 100},
         {{50, 50, kRedPixel}, {150, 50, kWhitePixel}, {10, 10, kWhitePixel}, {50, 90, kWhitePixel}}},
        {"an excluded rectangle stays clear",
         [] {
             // The same rectangle as the row above, now excluded, so the probes read the opposite
             // colours.
             return EmfBuilder(200, 100)
                 .Record(kEmfExcludeClipRect, {20, 20, 100, 80})
                 .SolidBrush(1, kRed)
                 .Rectangle(0, 0, 200, 100)
                 .Bytes();
         },
         {200, 100},
         {{50, 50, kWhitePixel}, {150, 50, kRedPixel}, {10, 10, kRedPixel}}},
        {"a clip region of two rectangles",
         [] {
             // The region's rectangles sit in the top-left and bottom-right corners. The probes at
             // the centre and in the two other corners must stay white.
             return EmfBuilder(200, 100)
                 .Raw(EmfClipRegion(5, {QRect(0, 0, 50, 50), QRect(150, 50, 50, 50)}))
                 .SolidBrush(1, kRed)
                 .Rectangle(0, 0, 200, 100)
                 .Bytes();
         },
         {200, 100},
         {{25, 25, kRedPixel}, {175, 75, kRedPixel}, {100, 50, kWhitePixel}, {175, 25, kWhitePixel}, {25, 75, kWhitePixel}}},
        {"a clip path of an ellipse",
         [] {
             // The path closes on the ellipse inscribed in the frame, so the corners at (4, 4) and
             // (196, 96) fall outside it, while (10, 50), near its left end, falls inside.
             return EmfBuilder(200, 100)
                 .Record(kEmfBeginPath, {})
                 .Ellipse(0, 0, 200, 100)
                 .Record(kEmfEndPath, {})
                 .Record(kEmfSelectClipPath, {5})
                 .SolidBrush(1, kRed)
                 .Rectangle(0, 0, 200, 100)
                 .Bytes();
         },
         {200, 100},
         {{100, 50, kRedPixel}, {4, 4, kWhitePixel}, {196, 96, kWhitePixel}, {10, 50, kRedPixel}}},
        {"a figure past the frame stays within the target",
         [] { return EmfBuilder(100, 50).SolidBrush(1, kRed).Rectangle(-500, -500, 500, 500).Bytes(); },
         {200, 100},
         {{150, 75, kWhitePixel}, {102, 25, kWhitePixel}, {50, 52, kWhitePixel}, {50, 25, kRedPixel}},
         QRect(0, 0, 100, 50)},

        // --- Brushes and pens
        {"a cosmetic dashed pen leaves gaps",
         [] {
             // Slot 1 gets a dashed pen of width 0, which is a cosmetic pen. The probes along the
             // line at y 50 expect ink at x 5 and 29 with a gap at x 21 between them.
             return EmfBuilder(200, 100)
                 .Record(kEmfCreatePen, {1, 1, 0, 0, kBlack})
                 .Record(kEmfSelectObject, {1})
                 .Record(kEmfMoveTo, {0, 50})
                 .Record(kEmfLineTo, {200, 50})
                 .Bytes();
         },
         {200, 100},
         {{5, 50, kBlackPixel}, {21, 50, kWhitePixel}, {29, 50, kBlackPixel}}},
        {"a pie from three o'clock to noon counter-clockwise",
         [] {
             // The ray through (200, 50) starts it, the one through (100, 0) ends it.
             return EmfBuilder(200, 100)
                 .SolidBrush(1, kRed)
                 .Record(kEmfPie, {0, 0, 200, 100, 200, 50, 100, 0})
                 .Bytes();
         },
         {200, 100},
         {{140, 30, kRedPixel}, {60, 30, kWhitePixel}, {140, 70, kWhitePixel}}},
        // ANGLEARC and ARCTO begin with a line from the current position to the arc's start.
        {"ANGLEARC draws a line from the current position, then its arc",
         [] {
             // The pen is 3 pixels wide. The arc has its centre at (100, 50), a radius of 30, and
             // starts at 0 degrees with a sweep of 90. The line runs from (10, 50) to the arc's
             // start at (130, 50), and the arc rises to (100, 20), passing (121, 29) at 45
             // degrees. Below the centre, at (100, 80), nothing is drawn.
             return EmfBuilder(200, 100)
                 .Record(kEmfCreatePen, {1, 0, 3, 0, kBlack})
                 .Record(kEmfSelectObject, {1})
                 .Record(kEmfMoveTo, {10, 50})
                 .Raw(RecordBuilder::Emf(kEmfAngleArc).I32(100).I32(50).U32(30).F32(0).F32(90).Take())
                 .Bytes();
         },
         {200, 100},
         {{20, 50, kBlackPixel}, {70, 50, kBlackPixel}, {121, 29, kBlackPixel}, {100, 80, kWhitePixel},
          {70, 40, kWhitePixel}}},
        {"ARCTO draws a line from the current position, then its arc",
         [] {
             // The box (70, 20)-(130, 80) has the same centre and radius as the ANGLEARC row. The
             // line runs from (10, 80) to the arc's start at (130, 50) and drops 0.25 a pixel, so
             // it passes (30, 75) and (70, 65).
             return EmfBuilder(200, 100)
                 .Record(kEmfCreatePen, {1, 0, 3, 0, kBlack})
                 .Record(kEmfSelectObject, {1})
                 .Record(kEmfMoveTo, {10, 80})
                 .Record(kEmfArcTo, {70, 20, 130, 80, 130, 50, 100, 20})
                 .Bytes();
         },
         {200, 100},
         {{30, 75, kBlackPixel}, {70, 65, kBlackPixel}, {121, 29, kBlackPixel}, {70, 80, kWhitePixel}}},
        {"a filled path",
         [] {
             // The path is open, yet FILLPATH closes it into the triangle (0, 0), (100, 0), (0,
             // 100). The point (80, 80) lies beyond the hypotenuse x + y = 100.
             return EmfBuilder(200, 100)
                 .SolidBrush(1, kRed)
                 .Record(kEmfBeginPath, {})
                 .Record(kEmfMoveTo, {0, 0})
                 .Record(kEmfLineTo, {100, 0})
                 .Record(kEmfLineTo, {0, 100})
                 .Record(kEmfEndPath, {})
                 .Record(kEmfFillPath, {0, 0, 100, 100})
                 .Bytes();
         },
         {200, 100},
         {{20, 20, kRedPixel}, {80, 80, kWhitePixel}}},

        // --- Text options
        {"ETO_OPAQUE fills its rectangle with the background colour",
         [] {
             // The opaque rectangle covers x 20-119 and y 20-69. The single space leaves no ink,
             // so (10, 10), at the text's origin, stays white, and the only blue is the option's
             // fill.
             return EmfBuilder(200, 100)
                 .Record(kEmfSetBkColor, {kBlue})
                 .Raw(EmfFont(1, 20, QStringLiteral("Arial")))
                 .Raw(EmfText(10, 10, QStringLiteral(" "), {10}, 0x2, QRect(20, 20, 100, 50)))
                 .Bytes();
         },
         {200, 100},
         {{60, 45, kBluePixel}, {10, 10, kWhitePixel}, {150, 45, kWhitePixel}}},

        // --- Pattern brushes: the tile lies on the picture's device pixels from the brush origin,
        // and is scaled with the picture (an 8 x 8 tile, red on its left half, blue on its right).
        {"a pattern brush's tile at the picture's size",
         [] { return PatternFill({}); },
         {100, 100},
         {{1, 50, kRedPixel}, {5, 50, kBluePixel}, {9, 50, kRedPixel}, {14, 50, kBluePixel}}},
        {"a pattern brush's tile at twice the picture's size",
         [] { return PatternFill({}); },
         {200, 200},
         {{2, 100, kRedPixel}, {6, 100, kRedPixel}, {10, 100, kBluePixel}, {14, 100, kBluePixel}, {18, 100, kRedPixel}}},
        {"a pattern brush's tile from the brush origin",
         [] { return PatternFill(RecordBuilder::Emf(kEmfSetBrushOrg).I32(2).I32(0).Take()); },
         {100, 100},
         {{1, 50, kBluePixel}, {3, 50, kRedPixel}, {7, 50, kBluePixel}, {11, 50, kRedPixel}}},
        {"a pattern brush's tile from the brush origin at twice the picture's size",
         [] { return PatternFill(RecordBuilder::Emf(kEmfSetBrushOrg).I32(2).I32(0).Take()); },
         {200, 200},
         {{2, 100, kBluePixel}, {5, 100, kRedPixel}, {10, 100, kRedPixel}, {14, 100, kBluePixel}, {21, 100, kRedPixel}}},

        // --- Blits and their raster operations
        {"STRETCHDIBITS stretches the bitmap, bottom row last",
         [] { return EmfBuilder(200, 100).Raw(EmfStretchDib(QRect(0, 0, 100, 100), 2, 2, Quadrants(0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00))).Bytes(); },
         {200, 100},
         {{25, 25, kRedPixel}, {75, 25, kBluePixel}, {25, 75, qRgb(0, 255, 0)}, {75, 75, kYellowPixel}, {150, 50, kWhitePixel}}},
        {"STRETCHDIBITS one pixel a pixel",
         [] {
             // The probes read red at the top, so the callback's y counts from the picture's top
             // even though the bitmap is stored bottom row first.
             const QByteArray dib = Dib(100, 100, 24, [](int x, int y) {
                 return y < 50 ? (x < 50 ? 0xFF0000u : 0x0000FFu) : (x < 50 ? 0x00FF00u : 0xFFFF00u);
             });
             // The 100 x 100 bitmap is placed unscaled at x 50-149, so the probes at x 40 and 160
             // fall just outside it.
             return EmfBuilder(200, 100).Raw(EmfStretchDib(QRect(50, 0, 100, 100), 100, 100, dib)).Bytes();
         },
         {200, 100},
         {{60, 10, kRedPixel}, {140, 10, kBluePixel}, {60, 90, qRgb(0, 255, 0)}, {140, 90, kYellowPixel},
          {40, 50, kWhitePixel}, {160, 50, kWhitePixel}}},
        {"BITBLT copies its bitmap",
         [] { return EmfBuilder(200, 100).Raw(EmfBitBlt(QRect(50, 25, 20, 20), kSrcCopy, Solid(20, 20, 0x0000FF))).Bytes(); },
         {200, 100},
         {{60, 35, kBluePixel}, {40, 35, kWhitePixel}, {80, 35, kWhitePixel}}},
        {"STRETCHBLT stretches its bitmap",
         [] { return EmfBuilder(200, 100).Raw(EmfBitBlt(QRect(0, 0, 200, 100), kSrcCopy, Quadrants(0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00), QSize(2, 2))).Bytes(); },
         {200, 100},
         {{50, 25, kRedPixel}, {150, 25, kBluePixel}, {50, 75, qRgb(0, 255, 0)}, {150, 75, kYellowPixel}}},
        {"BITBLT without a bitmap fills with the brush (PATCOPY)",
         [] { return EmfBuilder(200, 100).SolidBrush(1, kBlue).Raw(EmfBitBlt(QRect(0, 0, 100, 100), kPatCopy)).Bytes(); },
         {200, 100},
         {{50, 50, kBluePixel}, {150, 50, kWhitePixel}}},
        {"BLACKNESS and WHITENESS",
         [] { return OnRed(EmfBitBlt(QRect(0, 0, 50, 100), kBlackness) + EmfBitBlt(QRect(50, 0, 50, 100), kWhiteness)); },
         {200, 100},
         {{25, 50, kBlackPixel}, {75, 50, kWhitePixel}, {150, 50, kRedPixel}}},
        {"DSTINVERT inverts what is there",
         [] { return OnRed(EmfBitBlt(QRect(0, 0, 100, 100), kDstInvert)); },
         {200, 100},
         {{50, 50, kCyanPixel}, {150, 50, kRedPixel}}},
        {"SRCAND keeps what the white of the source leaves",
         [] { return OnRed(EmfBitBlt(QRect(0, 0, 200, 100), kSrcAnd, Quadrants(kWhite, kBlack, kBlack, kWhite), QSize(2, 2))); },
         {200, 100},
         {{50, 25, kRedPixel}, {150, 25, kBlackPixel}, {150, 75, kRedPixel}}},
        {"SRCPAINT adds the source",
         [] { return OnRed(EmfBitBlt(QRect(0, 0, 200, 100), kSrcPaint, Quadrants(kBlack, 0x0000FF, kBlack, kBlack), QSize(2, 2))); },
         {200, 100},
         {{50, 25, kRedPixel}, {150, 25, qRgb(255, 0, 255)}}},
        {"SRCINVERT is exclusive-or with the source",
         [] { return OnRed(EmfBitBlt(QRect(0, 0, 100, 100), kSrcInvert, Solid(4, 4, kWhite), QSize(4, 4))); },
         {200, 100},
         {{50, 50, kCyanPixel}, {150, 50, kRedPixel}}},
        // --- Mix modes of pens and brushes (colours as COLORREF: 0x00BBGGRR)
        {"SETROP2 R2_XORPEN: white over red is cyan",
         [] {
             // White XOR red is cyan, because each channel is flipped where the pen has 1 bits.
             return EmfBuilder(200, 100).SolidBrush(1, kRed).Rectangle(0, 0, 200, 100)
                 .Record(kEmfSetRop2, {7}).SolidBrush(2, kWhite).Rectangle(0, 0, 100, 100).Bytes();
         },
         {200, 100},
         {{50, 50, kCyanPixel}, {150, 50, kRedPixel}}},
        {"SETROP2 R2_NOP draws nothing, and RESTOREDC brings R2_COPYPEN back",
         [] {
             // The brush here is blue. Under R2_NOP the left rectangle leaves the red ground as it
             // is. After RESTOREDC the right rectangle is drawn with R2_COPYPEN again.
             return EmfBuilder(200, 100).SolidBrush(1, kRed).Rectangle(0, 0, 200, 100)
                 .SolidBrush(2, 0xFF0000).Record(kEmfSaveDc, {}).Record(kEmfSetRop2, {11}).Rectangle(0, 0, 100, 100)
                 .Record(kEmfRestoreDc, {uint32_t(-1)}).Rectangle(100, 0, 200, 100).Bytes();
         },
         {200, 100},
         {{50, 50, kRedPixel}, {150, 50, kBluePixel}}},
        {"SETROP2 R2_NOT inverts what is there, R2_MASKPEN keeps what the pen has",
         [] {
             // The ground is magenta. R2_NOT flips it to green whatever the brush is. R2_MASKPEN
             // ANDs magenta with the yellow brush, which leaves red.
             return EmfBuilder(200, 100).SolidBrush(1, 0xFF00FF).Rectangle(0, 0, 200, 100)
                 .Record(kEmfSetRop2, {6}).Rectangle(0, 0, 100, 100)
                 .Record(kEmfSetRop2, {9}).SolidBrush(2, 0x00FFFF).Rectangle(100, 0, 200, 100).Bytes();
         },
         {200, 100},
         {{50, 50, qRgb(0, 255, 0)}, {150, 50, kRedPixel}}},
        {"WMF SETROP2 R2_BLACK and R2_WHITE",
         [] {
             // The red brush stays selected. Each mode ignores it and writes pure black or pure
             // white over its half.
             return WmfBuilder(200, 100).SolidBrush(kRed).Rectangle(0, 0, 200, 100)
                 .Record(kWmfSetRop2, {1}).Rectangle(0, 0, 100, 100)
                 .Record(kWmfSetRop2, {16}).Rectangle(100, 0, 200, 100).Bytes();
         },
         {200, 100},
         {{50, 50, kBlackPixel}, {150, 50, kWhitePixel}}},
        {"SETDIBITSTODEVICE places the bitmap one pixel a pixel",
         [] { return EmfBuilder(200, 100).Raw(EmfSetDibitsToDevice(QPoint(10, 20), 30, 30, Solid(30, 30, 0x0000FF))).Bytes(); },
         {200, 100},
         {{25, 35, kBluePixel}, {45, 35, kWhitePixel}, {25, 55, kWhitePixel}}},
        {"MASKBLT copies the source where the mask is 1",
         [] {
             // Mask bits are 1 on the left 50 columns only, so blue lands at x 0-49. The ground
             // stays red at x 50-99 and beyond the blit.
             const QByteArray mask = MonoDib(100, 100, [](int x, int) { return x < 50; });
             return OnRed(EmfMaskBlt(QRect(0, 0, 100, 100), 0xAACC0020, Solid(100, 100, 0x0000FF), mask));
         },
         {200, 100},
         {{25, 50, kBluePixel}, {75, 50, kRedPixel}, {150, 50, kRedPixel}}},
        {"MASKBLT takes the background operation where the mask is 0",
         [] {
             // SRCCOPY where the mask is 0, the destination kept where it is 1.
             const QByteArray mask = MonoDib(100, 100, [](int x, int) { return x < 50; });
             return OnRed(EmfMaskBlt(QRect(0, 0, 100, 100), 0xCCAA0029, Solid(100, 100, 0x0000FF), mask));
         },
         {200, 100},
         {{25, 50, kRedPixel}, {75, 50, kBluePixel}}},
        {"PLGBLT onto a parallelogram",
         [] {
             // The three points are the upper-left, upper-right and lower-left corners, so the
             // fourth corner is (120, 90). The left edge crosses y 85 at x 22.5, so (25, 85) is
             // inside. The right edge crosses it at x 122.5, so (150, 85) is outside.
             return EmfBuilder(200, 100)
                 .Raw(EmfPlgBlt(QPoint(60, 10), QPoint(160, 10), QPoint(20, 90), 10, 10, Solid(10, 10, 0x0000FF)))
                 .Bytes();
         },
         {200, 100},
         {{90, 50, kBluePixel}, {30, 15, kWhitePixel}, {150, 85, kWhitePixel}, {25, 85, kBluePixel}}},
        {"a bitmap of run-length rows",
         [] {
             // Four colours, 4 x 2 pixels: the bottom row red, red, blue, blue; the top row green.
             QByteArray dib;
             // The bitmap header, written field by field: its size of 40, a width of 4 and a
             // height of 2, then one plane and 8 bits a pixel.
             for (uint32_t v : {40u, 4u, 2u})
                 AppendLE(dib, v, 4);
             AppendLE(dib, 1, 2);
             AppendLE(dib, 8, 2);
             // Compression 1 (BI_RLE8), no image size or resolution, and four palette colours. The
             // palette follows as little-endian words of blue, green, red and a reserved byte:
             // index 0 is white, 1 red, 2 blue and 3 green.
             for (uint32_t v : {1u, 0u, 0u, 0u, 4u, 0u, 0xFFFFFFu, 0xFF0000u, 0x0000FFu, 0x00FF00u})
                 AppendLE(dib, v, 4);
             // Encoded runs in pairs of count and index. Two pixels of index 1 and two of index 2
             // fill the first stored row, which is the bottom one. The pair 0, 0 ends that line,
             // four pixels of index 3 fill the top row, and 0, 1 ends the bitmap.
             for (uint8_t b : {2, 1, 2, 2, 0, 0, 4, 3, 0, 1})
                 AppendLE(dib, b, 1);
             // The 4 x 2 bitmap is stretched to 200 x 100, so each source pixel becomes a 50 x 50
             // block.
             return EmfBuilder(200, 100).Raw(EmfStretchDib(QRect(0, 0, 200, 100), 4, 2, dib, kSrcCopy, 56)).Bytes();
         },
         {200, 100},
         {{50, 75, kRedPixel}, {150, 75, kBluePixel}, {50, 25, qRgb(0, 255, 0)}, {150, 25, qRgb(0, 255, 0)}}},
        {"ALPHABLEND by the constant alpha",
         [] { return OnRed(EmfAlphaBlend(QRect(0, 0, 100, 100), 4, 4, 128, false, Solid(4, 4, 0x0000FF))); },
         {200, 100},
         {{50, 50, qRgb(127, 0, 128)}, {150, 50, kRedPixel}}},
        {"ALPHABLEND by the source's own alpha",
         [] {
             // Premultiplied: opaque blue on the left half, nothing on the right.
             const QByteArray dib = Dib(2, 1, 32, [](int x, int) { return x == 0 ? 0xFF0000FFu : 0x00000000u; });
             // The constant alpha of 255 leaves each pixel to its own alpha. The left half of the
             // picture gets the opaque blue pixel, and the right half gets the pixel with alpha 0,
             // which leaves the red ground showing.
             return OnRed(EmfAlphaBlend(QRect(0, 0, 200, 100), 2, 1, 255, true, dib));
         },
         {200, 100},
         {{50, 50, kBluePixel}, {150, 50, kRedPixel}}},

        // --- Gradients
        {"GRADIENTFILL of a rectangle, left to right",
         [] { return EmfBuilder(200, 100).Raw(EmfGradient(0, {{0, 0, kRed}, {200, 100, kBlue}}, {0, 1})).Bytes(); },
         {200, 100},
         {{2, 50, kRedPixel}, {197, 50, kBluePixel}, {100, 50, qRgb(128, 0, 128)}}},
        {"GRADIENTFILL of a rectangle, top to bottom",
         [] { return EmfBuilder(200, 100).Raw(EmfGradient(1, {{0, 0, kRed}, {200, 100, kBlue}}, {0, 1})).Bytes(); },
         {200, 100},
         {{100, 1, kRedPixel}, {100, 98, kBluePixel}, {100, 50, qRgb(128, 0, 128)}}},
        {"GRADIENTFILL of a triangle shades from each corner",
         [] {
             // The far edge runs from (200, 0) to (0, 100), so at x 150 it lies at y 25. The point
             // (150, 80) is below it and outside the triangle.
             return EmfBuilder(200, 100)
                 .Raw(EmfGradient(2, {{0, 0, kRed}, {200, 0, 0x00FF00}, {0, 100, kBlue}}, {0, 1, 2}))
                 .Bytes();
         },
         {200, 100},
         {{4, 3, kRedPixel}, {190, 2, qRgb(0, 255, 0)}, {3, 94, kBluePixel}, {150, 80, kWhitePixel}}},

        // --- Regions
        {"FILLRGN with its brush",
         [] {
             // The brush in slot 1 is created but never selected: FILLRGN names it itself. The
             // rectangles cover x 10-49, y 10-49 and x 100-149, y 50-79.
             return EmfBuilder(200, 100)
                 .Record(kEmfCreateBrush, {1, 0, kBlue, 0})
                 .Raw(EmfRegionRecord(kEmfFillRgn, {QRect(10, 10, 40, 40), QRect(100, 50, 50, 30)}, 1))
                 .Bytes();
         },
         {200, 100},
         {{30, 30, kBluePixel}, {120, 60, kBluePixel}, {80, 30, kWhitePixel}, {120, 30, kWhitePixel}}},
        {"PAINTRGN with the selected brush",
         [] { return EmfBuilder(200, 100).SolidBrush(1, kBlue).Raw(EmfRegionRecord(kEmfPaintRgn, {QRect(10, 10, 40, 40)})).Bytes(); },
         {200, 100},
         {{30, 30, kBluePixel}, {80, 30, kWhitePixel}}},
        {"INVERTRGN inverts within the region",
         [] { return OnRed(EmfRegionRecord(kEmfInvertRgn, {QRect(0, 0, 100, 100)})); },
         {200, 100},
         {{50, 50, kCyanPixel}, {150, 50, kRedPixel}}},
        {"FRAMERGN frames the region's inside edge",
         [] {
             // The region covers x 20-119 and y 20-79. A 5 x 5 frame inks a band inside that edge,
             // so (22, 50) and (70, 22) turn blue while the middle (70, 50) stays white.
             return EmfBuilder(200, 100)
                 .Record(kEmfCreateBrush, {1, 0, kBlue, 0})
                 .Raw(EmfRegionRecord(kEmfFrameRgn, {QRect(20, 20, 100, 60)}, 1, QSize(5, 5)))
                 .Bytes();
         },
         {200, 100},
         {{22, 50, kBluePixel}, {70, 22, kBluePixel}, {70, 50, kWhitePixel}, {10, 50, kWhitePixel}}},

        // --- Windows metafiles
        {"WMF window extent onto the placeable box",
         [] {
             // WMF record fields come in reverse order, so the window is 2000 wide and 1000 high.
             // The rectangle's x range 1000-2000 maps to 100-200 and its y range 0-500 maps to
             // 0-50.
             return WmfBuilder(200, 100)
                 .Record(kWmfSetWindowExt, {1000, 2000})
                 .SolidBrush(kRed)
                 .Rectangle(1000, 0, 2000, 500)
                 .Bytes();
         },
         {200, 100},
         {{150, 25, kRedPixel}, {50, 25, kWhitePixel}, {150, 75, kWhitePixel}}},
        {"WMF clip rectangle",
         [] {
             // The fields are in reverse order again (bottom, right, top, left), so the clip is
             // (20, 20)-(100, 80).
             return WmfBuilder(200, 100)
                 .Record(kWmfIntersectClipRect, {80, 100, 20, 20})
                 .SolidBrush(kRed)
                 .Rectangle(0, 0, 200, 100)
                 .Bytes();
         },
         {200, 100},
         {{50, 50, kRedPixel}, {150, 50, kWhitePixel}, {10, 10, kWhitePixel}}},
        {"WMF clip region",
         [] {
             // The brush and pen take slots 0 and 1, the region slot 2.
             return WmfBuilder(200, 100)
                 .Objects(3)
                 .SolidBrush(kRed)
                 .Raw(WmfRegion({QRect(0, 0, 50, 50)}))
                 .Record(kWmfSelectClipRegion, {2})
                 .Rectangle(0, 0, 200, 100)
                 .Bytes();
         },
         {200, 100},
         {{25, 25, kRedPixel}, {100, 50, kWhitePixel}}},
        {"WMF FILLREGION, PAINTREGION and INVERTREGION",
         [] {
             WmfBuilder wmf(200, 100);
             wmf.Objects(4).SolidBrush(kRed).Rectangle(0, 0, 200, 100); // slots 0 and 1
             wmf.Raw(WmfRegion({QRect(0, 0, 50, 50)}));                  // slot 2
             wmf.Record(kWmfCreateBrush, {0, 0x0000, 0x00FF, 0});          // slot 3: blue
             wmf.Record(kWmfFillRegion, {2, 3});                           // region, brush
             wmf.Record(kWmfInvertRegion, {2});                            // blue becomes yellow
             // Deleting the region frees slot 2. The next region is created in that slot again,
             // which is why PAINTREGION names it by 2.
             wmf.Record(kWmfDeleteObject, {2});
             wmf.Raw(WmfRegion({QRect(150, 50, 50, 50)}));                 // slot 2 again
             wmf.Record(kWmfPaintRegion, {2});                              // the selected red
             return wmf.Bytes();
         },
         {200, 100},
         {{25, 25, kYellowPixel}, {175, 75, kRedPixel}, {100, 50, kRedPixel}}},
        {"WMF STRETCHDIB, bottom row last",
         [] { return WmfBuilder(200, 100).Raw(WmfStretchDib(QRect(0, 0, 100, 100), 2, 2, Quadrants(0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00))).Bytes(); },
         {200, 100},
         {{25, 25, kRedPixel}, {75, 25, kBluePixel}, {25, 75, qRgb(0, 255, 0)}, {75, 75, kYellowPixel}}},
        {"WMF DIBBITBLT and DIBSTRETCHBLT",
         [] {
             // The 20 x 20 bitmap is copied unscaled at (10, 10). The 2 x 2 quadrants are
             // stretched over x 100-199, 50 pixels to each quadrant.
             return WmfBuilder(200, 100)
                 .Raw(WmfDibBitBlt(QRect(10, 10, 20, 20), Solid(20, 20, 0x0000FF)))
                 .Raw(WmfDibStretchBlt(QRect(100, 0, 100, 100), 2, 2, Quadrants(0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00)))
                 .Bytes();
         },
         {200, 100},
         {{20, 20, kBluePixel}, {40, 20, kWhitePixel}, {125, 25, kRedPixel}, {175, 75, kYellowPixel}}},
        {"WMF PATBLT with the brush and DSTINVERT",
         [] {
             // The selected red brush feeds PATCOPY. DSTINVERT ignores it.
             WmfBuilder wmf(200, 100);
             wmf.SolidBrush(kRed);
             // The raster operation is split into a low word and a high word. The remaining fields
             // are height, width, y and x, so this fills 100 x 100 from (0, 0).
             wmf.Record(kWmfPatBlt, {uint16_t(kPatCopy & 0xFFFF), uint16_t(kPatCopy >> 16), 100, 100, 0, 0});
             // Height 100 and width 50, so only x 0-49 is inverted from red to cyan, while x 50-99
             // keeps the copied red.
             wmf.Record(kWmfPatBlt, {uint16_t(kDstInvert & 0xFFFF), uint16_t(kDstInvert >> 16), 100, 50, 0, 0});
             return wmf.Bytes();
         },
         {200, 100},
         {{25, 50, kCyanPixel}, {75, 50, kRedPixel}, {150, 50, kWhitePixel}}},
    };
    // The static table is returned by reference, so the reference test can compare begin() and
    // end() taken from separate calls.
    return cases;
}

// Each instance plays one row of PlayCases().
class PlayTable : public testing::TestWithParam<PlayCase> {};

TEST_P(PlayTable, PixelsLandWhereGdiPutsThem)
{
    const PlayCase& c = GetParam();
    // The picture is played onto a white bitmap of the row's size, through the row's target
    // rectangle when it gives one. The probes then read single pixels of that bitmap.
    const QImage image = Play(c.bytes(), c.size, Qt::white, c.target);
    for (const Probe& probe : c.probes) {
        const QRgb got = image.pixel(probe.x, probe.y);
        // Near compares with its default tolerance, so antialiased edges need the probes placed a
        // few pixels inside or outside a figure.
        EXPECT_TRUE(Near(got, probe.colour)) << "at (" << probe.x << ", " << probe.y << "): " << Hex(got) << ", not "
                                             << Hex(probe.colour);
    }
}

// The row names become the test names.
INSTANTIATE_TEST_SUITE_P(Metafiles, PlayTable, testing::ValuesIn(PlayCases()),
                         [](const testing::TestParamInfo<PlayCase>& info) {
                             // gtest accepts only letters, digits and underscores in names. Every
                             // other character, such as the space, apostrophe and hyphen in "three
                             // o'clock ... counter-clockwise", becomes '_'. Two names that differ
                             // only in punctuation would therefore collide.
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(uchar(*p)) ? *p : '_';
                             return name;
                         });

} // namespace playertest

namespace playertest {

// --- Hatched brushes: the six hatches, eight device pixels apart, in the brush's colour

struct HatchCase {
    // The label used for the test name and in failure messages.
    const char* name;
    // The hatch style handed to EmfHatchBrush, from 0 for HS_HORIZONTAL to 5 for HS_DIAGCROSS.
    uint32_t hatch;
    bool rows;     // lines along the rows
    bool columns;  // lines along the columns
    int diagonal;  // +1: down to the right (\), -1: up to the right (/), 0: none
};

// One instance for each row of kHatches.
class Hatches : public testing::TestWithParam<HatchCase> {};

TEST_P(Hatches, LinesRunAsTheHatchSays)
{
    const HatchCase& c = GetParam();
    // The 64 x 64 picture is played at 64 x 64, so one unit is one device pixel and the lines keep
    // their 8-pixel spacing. The transparent background mode leaves the gaps white.
    const QImage image = Play(EmfBuilder(64, 64)
                                  .Record(kEmfSetBkMode, {kTransparent})
                                  .Raw(EmfHatchBrush(1, kBlue, c.hatch))
                                  .Rectangle(0, 0, 64, 64)
                                  .Bytes(),
                              {64, 64});
    // A tolerance of 80 counts antialiased line pixels as ink.
    const auto ink = [&](int x, int y) { return Near(image.pixel(x, y), kBluePixel, 80); };
    int inked = 0;
    // Only the inner 48 x 48 square is counted, to keep away from the picture's border.
    for (int y = 8; y < 56; ++y)
        for (int x = 8; x < 56; ++x)
            inked += ink(x, y);
    // One line in eight (two crossing: about two in eight), the gaps left clear.
    const int lines = (c.rows ? 1 : 0) + (c.columns ? 1 : 0) + (c.diagonal != 0 ? 1 : 0) * (c.hatch == 5 ? 2 : 1);
    // One line in eight inks 2304 / 8 = 288 of the 2304 counted pixels. Two crossing line sets ink
    // about 576. The tolerance of 144 also absorbs the pixels where they cross.
    EXPECT_NEAR(inked, 48 * 48 * lines / 8, 48 * 48 / 16) << c.name;
    // Find an inked pixel of a line and follow it.
    for (int y = 16; y < 48; ++y) {
        for (int x = 16; x < 48; ++x) {
            // The scan skips clear pixels and pixels whose diagonal neighbours differ in pairs,
            // such as line ends or the steps of a line that is not straight.
            if (!ink(x, y) || ink(x - 1, y - 1) != ink(x + 1, y + 1) || ink(x + 1, y - 1) != ink(x - 1, y + 1))
                continue;
            if (c.rows && !c.columns) {
                EXPECT_TRUE(ink(x + 1, y) && ink(x + 5, y) && !ink(x, y + 3)) << c.name;
            }
            if (c.columns && !c.rows) {
                EXPECT_TRUE(ink(x, y + 1) && ink(x, y + 5) && !ink(x + 3, y)) << c.name;
            }
            // HS_DIAGCROSS also has diagonal set to +1, so it is checked along the down-right
            // direction.
            if (c.diagonal > 0) {
                EXPECT_TRUE(ink(x + 1, y + 1) && ink(x + 3, y + 3)) << c.name;
            }
            if (c.diagonal < 0) {
                EXPECT_TRUE(ink(x + 1, y - 1) && ink(x + 3, y - 3)) << c.name;
            }
            // Only the first qualifying pixel is followed.
            return;
        }
    }
    // This is reached only when no pixel of the middle 32 x 32 square qualifies.
    ADD_FAILURE() << c.name << ": no line found";
}

// HS_DIAGCROSS counts double in the expected ink through its hatch value of 5, not through rows or
// columns.
const HatchCase kHatches[] = {
    {"HS_HORIZONTAL", 0, true, false, 0}, {"HS_VERTICAL", 1, false, true, 0}, {"HS_FDIAGONAL", 2, false, false, 1},
    {"HS_BDIAGONAL", 3, false, false, -1}, {"HS_CROSS", 4, true, true, 0},  {"HS_DIAGCROSS", 5, false, false, 1},
};

// Found by argument-dependent lookup, this lets gtest print a failing row by its name instead of
// its raw bytes.
void PrintTo(const HatchCase& c, std::ostream* os)
{
    *os << c.name;
}

// The hatch names are already valid test names, so they are used as they are.
INSTANTIATE_TEST_SUITE_P(Metafiles, Hatches, testing::ValuesIn(kHatches),
                         [](const testing::TestParamInfo<HatchCase>& info) { return std::string(info.param.name); });

TEST(MetafileHatches, AnOpaqueBackgroundFillsTheGaps)
{
    // The same HS_CROSS picture is played once under each background mode. The two counts then
    // swap between yellow and white.
    for (const uint32_t mode : {kOpaque, kTransparent}) {
        const QImage image = Play(EmfBuilder(64, 64)
                                      .Record(kEmfSetBkMode, {mode})
                                      .Record(kEmfSetBkColor, {kYellow})
                                      .Raw(EmfHatchBrush(1, kBlack, 4))
                                      .Rectangle(0, 0, 64, 64)
                                      .Bytes(),
                                  {64, 64});
        int yellow = 0;
        int white = 0;
        int black = 0;
        for (int y = 8; y < 56; ++y) {
            for (int x = 8; x < 56; ++x) {
                yellow += Near(image.pixel(x, y), kYellowPixel, 60);
                white += Near(image.pixel(x, y), kWhitePixel, 60);
                black += Near(image.pixel(x, y), kBlackPixel, 60);
            }
        }
        // Two lines in eight in black; the rest yellow when opaque, white when transparent.
        EXPECT_NEAR(black, 48 * 48 * 15 / 64, 48 * 4) << mode;
        // The colour that belongs to the other mode must not appear at all.
        EXPECT_EQ(mode == kOpaque ? white : yellow, 0) << mode;
        // The gaps make up (7/8)² = 49/64 of the square, 1764 of 2304 pixels. The black lines make
        // up 1/8 + 1/8 - 1/64 = 15/64, or 540 pixels. The tolerance is 192.
        EXPECT_NEAR(mode == kOpaque ? yellow : white, 48 * 48 * 49 / 64, 48 * 4) << mode;
    }
}

TEST(MetafileHatches, AWindowsMetafileHatchToo)
{
    // CREATEBRUSHINDIRECT with BS_HATCHED and HS_HORIZONTAL, in blue, on a transparent ground.
    const QImage image = Play(WmfBuilder(64, 64)
                                  .Objects(1)
                                  .Record(kWmfSetBkMode, {kTransparent})
                                  .Record(kWmfCreateBrush, {2, 0x0000, 0x00FF, 0})
                                  .Record(kWmfSelectObject, {0})
                                  .Rectangle(0, 0, 64, 64)
                                  .Bytes(),
                              {64, 64});
    // Only rows inked at both x 20 and x 40 are counted, so stray or diagonal ink is not taken for
    // a horizontal line. The brush's colour words are low 0x0000 and high 0x00FF, which is blue.
    int inkedRows = 0;
    for (int y = 8; y < 56; ++y)
        inkedRows += Near(image.pixel(20, y), kBluePixel, 80) && Near(image.pixel(40, y), kBluePixel, 80);
    EXPECT_EQ(inkedRows, 6); // one row in eight
}

// --- Text: alignment, options, character sets

// --- Bounds

TEST(MetafileBounds, AHugeStretchMakesNoHugeImage)
{
    // A bitmap of 3000 x 3000 pixels (36 MB decoded) stretched to 100,000 pixels a side, and a
    // world transform that magnifies a million times, played onto 100 x 100 pixels: only what
    // the target shows is decoded and drawn. The picture is decoded (checked) before the
    // memory is watched, so that only playing counts.
    const QByteArray dib = Solid(3000, 3000, 0x0000FF);
    // The stretched bitmap covers far more than the picture. The rectangle, magnified a million
    // times, becomes 20 million pixels a side and covers every target pixel. A red centre pixel
    // therefore also shows that the fill was drawn after the bitmap.
    const QByteArray bytes = EmfBuilder(100, 100)
                                 .Raw(EmfStretchDib(QRect(-50000, -50000, 100000, 100000), 3000, 3000, dib))
                                 .Raw(EmfWorld(1e6f, 0, 0, 1e6f, 0, 0))
                                 .SolidBrush(1, kRed)
                                 .Rectangle(-10, -10, 10, 10)
                                 .Bytes();
    ASSERT_TRUE(CachedMetafile(bytes).IsValid());
    ModelRuntime::init();
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The memory bound is checked only when the peak could be reset and a baseline was read.
    // Otherwise only the pixel is checked.
    const bool resetPeak = testsupport::ResetPeakResident();
    const uint64_t before = testsupport::PeakResidentBytes();
    {
        // The painter lives in its own block, so painting has ended before the pixel is read.
        QPainter painter(&image);
        ASSERT_TRUE(DrawMetafile(painter, QRectF(0, 0, 100, 100), bytes));
    }
    EXPECT_TRUE(Near(image.pixel(50, 50), kRedPixel)) << Hex(image.pixel(50, 50));
    if (resetPeak && before > 0) {
        // The bound is 16 << 20 bytes, 16 MiB, well under the 36 MB that decoding the whole bitmap
        // would take.
        EXPECT_LT(testsupport::PeakGrowth(before), uint64_t(16) << 20);
    }
}

} // namespace playertest

namespace playertest {

// --- Against an independent reader

// The SVG emf2svg-conv makes of an EMF, rendered by rsvg-convert at `size` on white.
QImage ReferenceRendering(const QByteArray& emf, QSize size)
{
    // The temporary folder and the input file are removed on return, after the converter has drawn
    // the image.
    QTemporaryDir folder;
    const QString in = folder.filePath(QStringLiteral("in.emf"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly))
        return QImage();
    file.write(emf);
    file.close();
    return testsupport::metafiles::DrawnByEmf2Svg(in, size);
}

TEST(MetafileReference, DrawnAsEmf2svgDrawsTheRecordsItDrawsRight)
{
    // The rows whose records emf2svg-conv draws as GDI does. Its SVG of a clip path is not
    // well-formed, it leaves out a clip region, and rsvg-convert smooths a stretched bitmap: those
    // rows are held by their pixels alone.
    const char* const rows[] = {
        "anisotropic window onto the viewport", "window and viewport origins",
        "world transform scales and moves",      "nothing outside an intersected clip rectangle",
        "a pie from three o'clock to noon counter-clockwise", "STRETCHDIBITS one pixel a pixel",
    };
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        // PlayCases() returns the same static vector on each call, so the begin and end taken from
        // separate calls belong to one range.
        const auto c = std::find_if(PlayCases().begin(), PlayCases().end(),
                                    [&](const PlayCase& entry) { return std::string(entry.name) == row; });
        // A row renamed in the table fails here rather than being skipped without notice.
        ASSERT_NE(c, PlayCases().end());
        const QByteArray bytes = c->bytes();
        const QImage reference = ReferenceRendering(bytes, c->size);
        ASSERT_FALSE(reference.isNull());
        // Both images have the row's size. A mean difference under 6 per channel allows for
        // antialiasing but not for a figure moved or left out.
        EXPECT_LT(MeanDifference(Play(bytes, c->size), reference), 6.0);
    }
}

} // namespace playertest
