#pragma once

// Small metafiles made byte by byte, one for each record that carries bitmaps, regions, clip
// regions, gradients and alpha blending, and for each rule of the device context a picture
// relies on (restore, fill mode, arc direction, the null pen, the current position, the text
// background, palettes, the layout, JPEG and PNG rows, the device bitmaps of old WMFs), each
// with the pixels it must show at one pixel a unit and the reference those pixels come from.
// The records' table test holds the program to them; the roads' test draws them on every road.

#include "MetafileBytes.h"

#include <QByteArray>
#include <QRect>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <vector>

namespace metafilerecords {

using namespace metafiletest;


constexpr int kSide = 100; // the pictures are 100 x 100 units, drawn at one pixel a unit

// Colours as pixels (0xRRGGBB) and as the metafile holds them (0x00BBGGRR).
constexpr uint32_t kRedPixel = 0xFF0000;
constexpr uint32_t kGreenPixel = 0x00FF00;
constexpr uint32_t kBluePixel = 0x0000FF;
constexpr uint32_t kYellowPixel = 0xFFFF00;
constexpr uint32_t kCyanPixel = 0x00FFFF;
constexpr uint32_t kWhitePixel = 0xFFFFFF;
constexpr uint32_t kBlackPixel = 0x000000;

constexpr uint32_t ColorRef(uint32_t rgb)
{
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

// A brush of one colour in handle slot 1, selected, and no pen.
inline EmfBuilder& WithBrush(EmfBuilder& emf, uint32_t rgb)
{
    return emf.SolidBrush(1, ColorRef(rgb));
}

// The whole picture filled with one colour: the ground a raster operation meets.
inline EmfBuilder Ground(uint32_t rgb)
{
    EmfBuilder emf(kSide, kSide);
    WithBrush(emf, rgb).Rectangle(0, 0, kSide + 1, kSide + 1);
    return emf;
}

inline QByteArray BuiltFrom(EmfBuilder emf)
{
    return emf.Bytes();
}

// A pixel the picture must show, with how far each channel may stray (edges of stretched
// bitmaps and gradients are not sampled; rounding of a gradient's steps is).
struct Sample {
    int x;
    int y;
    uint32_t rgb;
    int tolerance = 2;
};

enum class Reference {
    Emf2Svg,   // emf2svg-conv draws the record as GDI plays it: its picture is the reference
    Published, // no reader here draws it right: the pixels GDI's rules give
};

struct RecordCase {
    const char* name;
    std::function<QByteArray()> bytes;
    Reference reference;
    std::vector<Sample> samples;
};

// Names the case in test names and messages instead of its bytes.
inline void PrintTo(const RecordCase& c, std::ostream* out)
{
    *out << c.name;
}

// A bitmap of 40 x 40 pixels in four quadrants: red, green / blue, yellow.
inline QByteArray Quadrants40()
{
    return Dib(40, 40, 24, [](int x, int y) {
        if (y < 20)
            return x < 20 ? kRedPixel : kGreenPixel;
        return x < 20 ? kBluePixel : kYellowPixel;
    });
}

// The same quadrants of one pixel each.
inline QByteArray Quadrants2()
{
    return Quadrants(kRedPixel, kGreenPixel, kBluePixel, kYellowPixel);
}

// The quadrants of Quadrants40 placed at (10, 10), and white around them.
const std::vector<Sample> kQuadrantsAt10 = {{20, 20, kRedPixel},    {40, 20, kGreenPixel}, {20, 40, kBluePixel},
                                            {40, 40, kYellowPixel}, {5, 5, kWhitePixel},   {70, 70, kWhitePixel}};
// Quadrants2 stretched over (10, 10) to (90, 90): the middle of each stretched pixel, where a
// reader that smooths what it stretches (librsvg) strays a little from the pixel's colour.
const std::vector<Sample> kQuadrantsStretched = {{30, 30, kRedPixel, 8},    {70, 30, kGreenPixel, 8},
                                                 {30, 70, kBluePixel, 8},   {70, 70, kYellowPixel, 8},
                                                 {5, 5, kWhitePixel},       {95, 95, kWhitePixel}};

// Two rectangles of one region: (10, 10) to (50, 30) and (30, 30) to (90, 60).
const std::vector<QRect> kTwoRects = {QRect(10, 10, 40, 20), QRect(30, 30, 60, 30)};
inline std::vector<Sample> InsideTwoRects(uint32_t inside, uint32_t outside)
{
    return {{20, 20, inside},  {45, 25, inside},  {60, 45, inside}, {85, 55, inside},
            {70, 15, outside}, {15, 50, outside}, {50, 80, outside}};
}

// A bitmap of 40 x 40 pixels, its left half the palette's entry `left`, its right half `right`.
inline QByteArray PaletteHalves(uint16_t left, uint16_t right)
{
    return PaletteIndexDib(40, 40, {left, right}, [](int x, int) { return x < 20 ? 0 : 1; });
}

// That bitmap stretched over (10, 10) to (90, 90) through the palette's entries: left and right.
inline QByteArray PaletteBlit(const QByteArray& records, uint16_t left, uint16_t right)
{
    EmfBuilder emf(kSide, kSide);
    if (!records.isEmpty())
        emf.Raw(records);
    return emf.Raw(EmfStretchDib(QRect(10, 10, 80, 80), 40, 40, PaletteHalves(left, right), kSrcCopy, 44, 1)).Bytes();
}

inline std::vector<Sample> Halves(uint32_t left, uint32_t right)
{
    return {{30, 50, left}, {70, 50, right}, {5, 5, kWhitePixel}, {95, 95, kWhitePixel}};
}

// Quadrants40 written by Qt as a PNG or JPEG stream, as STRETCHDIBITS rows at (10, 10).
inline QByteArray StreamBlit(const char* format, uint16_t bitCount)
{
    QImage image(40, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, 0xFF000000u | (y < 20 ? (x < 20 ? kRedPixel : kGreenPixel) : (x < 20 ? kBluePixel : kYellowPixel)));
    return EmfBuilder(kSide, kSide)
        .Raw(EmfStretchDib(QRect(10, 10, 40, 40), 40, 40, StreamDib(image, format, bitCount), kSrcCopy, 40))
        .Bytes();
}

// A pen of `width` units in slot `slot`, selected.
inline QByteArray EmfPen(uint32_t slot, uint32_t width, uint32_t rgb)
{
    return Words({38, 28, slot, 0, width, 0, ColorRef(rgb)}) + Words({37, 12, slot});
}

// A horizontal line through the middle, (10, 50) to (90, 50).
inline QByteArray MiddleLine()
{
    return Words({27, 16, 10, 50}) + Words({54, 16, 90, 50});
}

// Spaces in Arial of 20 pixels (no ink of their own: only the cells' background shows), each
// 8 units wide, at `at`, the background mode and colour given.
inline QByteArray Spaces(QPoint at, int count)
{
    return EmfText(at.x(), at.y(), QString(count, QLatin1Char(' ')), {8});
}

inline EmfBuilder TextGround(uint32_t mode, uint32_t rgb)
{
    EmfBuilder emf(kSide, kSide);
    emf.Record(kEmfSetBkMode, {mode}).Record(kEmfSetBkColor, {ColorRef(rgb)}).Raw(EmfFont(2, 20, QStringLiteral("Arial")));
    return emf;
}

// A WMF of 100 x 100 units at 96 per inch: one pixel a unit.
inline QByteArray WmfOf(std::initializer_list<QByteArray> records, uint16_t objects = 1)
{
    WmfBuilder wmf(kSide, kSide);
    wmf.Objects(objects);
    for (const QByteArray& record : records)
        wmf.Raw(record);
    return wmf.Bytes();
}

inline QByteArray WmfColour(uint16_t function, uint32_t rgb)
{
    const uint32_t ref = ColorRef(rgb);
    return RecordBuilder::Wmf(function).U16(uint16_t(ref)).U16(uint16_t(ref >> 16)).Take();
}

// Rows of a device bitmap of `side` x `side` pixels, `bits` a pixel, its left half `left` and
// right half `right` (colour indices, or for 24 bits 0xRRGGBB).
inline QByteArray DeviceHalves(int bits, uint32_t left, uint32_t right, int side = 40)
{
    const int half = side / 2;
    return DeviceBitmap(side, side, bits, [=](int) {
        QByteArray row;
        for (int x = 0; x < side; ++x) {
            const uint32_t value = x < half ? left : right;
            if (bits == 24) {
                row += char(value & 0xFF);
                row += char(value >> 8 & 0xFF);
                row += char(value >> 16 & 0xFF);
            } else if (bits == 8) {
                row += char(value);
            } else if (bits == 4 && x % 2 == 1) {
                row += char((x - 1 < half ? left : right) << 4 | value);
            } else if (bits == 1 && x % 8 == 7) {
                uint8_t byte = 0;
                for (int i = 0; i < 8; ++i)
                    byte |= uint8_t((x - 7 + i < half ? left : right) << (7 - i));
                row += char(byte);
            }
        }
        return row;
    });
}

// The picture filled by a pattern brush of an 8 x 8 tile whose left half is one colour and
// right half another, from the brush origin at the picture's corner: the two halves' samples.
inline QByteArray WmfPatternFill(const QByteArray& brush, std::initializer_list<QByteArray> before = {})
{
    WmfBuilder wmf(kSide, kSide);
    wmf.Objects(1);
    for (const QByteArray& record : before)
        wmf.Raw(record);
    wmf.Raw(brush).Record(kWmfSelectObject, {0});
    return wmf.Rectangle(0, 0, kSide, kSide).Bytes();
}

inline std::vector<Sample> TileHalves(uint32_t left, uint32_t right)
{
    return {{17, 30, left}, {21, 30, right}, {49, 70, left}, {54, 70, right}};
}

// An 8 x 8 bitmap of one bit a pixel, its left half 0 and right half 1, its colour table
// `zero` and `one` (0xRRGGBB).
inline QByteArray MonoHalvesDib(uint32_t zero, uint32_t one)
{
    QByteArray dib = Words({40, 8, 8, 1u << 16 | 1u, 0, 32, 0, 0, 2, 0}) + Words({zero, one});
    for (int y = 0; y < 8; ++y)
        dib += QByteArray("\x0F\0\0\0", 4);
    return dib;
}

// The same of one byte a pixel, 0 on the left and 1 on the right.
inline QByteArray IndexHalvesDib(uint32_t zero, uint32_t one)
{
    QByteArray dib = Words({40, 8, 8, 8u << 16 | 1u, 0, 64, 0, 0, 2, 0}) + Words({zero, one});
    for (int y = 0; y < 8; ++y)
        dib += QByteArray("\0\0\0\0\x01\x01\x01\x01", 8);
    return dib;
}

// Filled red through the clip: where the clip lets it through.
inline QByteArray ClippedRed(std::initializer_list<QByteArray> clips)
{
    EmfBuilder emf(kSide, kSide);
    for (const QByteArray& clip : clips)
        emf.Raw(clip);
    return WithBrush(emf, kRedPixel).Rectangle(0, 0, kSide + 1, kSide + 1).Bytes();
}

inline const std::vector<RecordCase>& Cases()
{
    static const std::vector<RecordCase> cases = {
        // --- Blits: a bitmap's pixels, or the brush where a blit carries no bitmap
        {"BITBLT copies its bitmap",
         [] { return EmfBuilder(kSide, kSide).Raw(EmfBitBlt(QRect(10, 10, 40, 40), kSrcCopy, Quadrants40())).Bytes(); },
         Reference::Emf2Svg, kQuadrantsAt10},
        {"BITBLT without a bitmap paints the brush (PATCOPY)",
         [] {
             EmfBuilder emf(kSide, kSide);
             return WithBrush(emf, kGreenPixel).Raw(EmfBitBlt(QRect(10, 10, 40, 40), kPatCopy)).Bytes();
         },
         Reference::Emf2Svg,
         {{30, 30, kGreenPixel}, {12, 48, kGreenPixel}, {60, 60, kWhitePixel}, {5, 30, kWhitePixel}}},
        {"BITBLT BLACKNESS",
         [] { return EmfBuilder(kSide, kSide).Raw(EmfBitBlt(QRect(10, 10, 40, 40), kBlackness)).Bytes(); },
         Reference::Emf2Svg,
         {{30, 30, kBlackPixel}, {60, 60, kWhitePixel}}},
        {"BITBLT WHITENESS",
         [] { return BuiltFrom(Ground(kBluePixel).Raw(EmfBitBlt(QRect(10, 10, 40, 40), kWhiteness))); },
         Reference::Published,
         {{30, 30, kWhitePixel}, {70, 70, kBluePixel}, {5, 5, kBluePixel}}},
        // yellow AND cyan is green; red OR blue is magenta.
        {"BITBLT SRCAND ands the bitmap into the ground",
         [] {
             const QByteArray cyan = Solid(40, 40, kCyanPixel);
             return BuiltFrom(Ground(kYellowPixel).Raw(EmfBitBlt(QRect(10, 10, 40, 40), kSrcAnd, cyan)));
         },
         Reference::Published,
         {{30, 30, kGreenPixel}, {12, 47, kGreenPixel}, {70, 70, kYellowPixel}}},
        {"BITBLT SRCPAINT ors the bitmap into the ground",
         [] {
             const QByteArray blue = Solid(40, 40, kBluePixel);
             return BuiltFrom(Ground(kRedPixel).Raw(EmfBitBlt(QRect(10, 10, 40, 40), kSrcPaint, blue)));
         },
         Reference::Published,
         {{30, 30, 0xFF00FF}, {70, 70, kRedPixel}}},
        {"STRETCHBLT stretches its bitmap",
         [] {
             return EmfBuilder(kSide, kSide)
                 .Raw(EmfBitBlt(QRect(10, 10, 80, 80), kSrcCopy, Quadrants2(), QSize(2, 2)))
                 .Bytes();
         },
         Reference::Emf2Svg, kQuadrantsStretched},
        {"SETDIBITSTODEVICE sets the bitmap's pixels",
         [] {
             return EmfBuilder(kSide, kSide).Raw(EmfSetDibitsToDevice(QPoint(10, 10), 40, 40, Quadrants40())).Bytes();
         },
         Reference::Published, kQuadrantsAt10},
        {"STRETCHDIBITS stretches its bitmap",
         [] { return EmfBuilder(kSide, kSide).Raw(EmfStretchDib(QRect(10, 10, 80, 80), 2, 2, Quadrants2())).Bytes(); },
         Reference::Emf2Svg, kQuadrantsStretched},
        {"STRETCHDIBITS of a top-down bitmap",
         [] {
             const QByteArray topDown = Dib(
                 2, 2, 24,
                 [](int x, int y) {
                     return y == 0 ? (x == 0 ? kRedPixel : kGreenPixel) : (x == 0 ? kBluePixel : kYellowPixel);
                 },
                 true);
             return EmfBuilder(kSide, kSide).Raw(EmfStretchDib(QRect(10, 10, 80, 80), 2, 2, topDown)).Bytes();
         },
         Reference::Published, kQuadrantsStretched},
        // --- Alpha blending: premultiplied pixels, dst = src + (1 - alpha) x dst.
        {"ALPHABLEND by the bitmap's own alpha",
         [] {
             const QByteArray halfRed = Solid(2, 2, 0x80800000, 32); // red at alpha 128, premultiplied
             return BuiltFrom(Ground(kBluePixel).Raw(EmfAlphaBlend(QRect(10, 10, 80, 80), 2, 2, 255, true, halfRed)));
         },
         Reference::Published,
         {{50, 50, 0x80007F, 3}, {5, 5, kBluePixel}}},
        {"ALPHABLEND by a constant alpha",
         [] {
             const QByteArray red = Solid(2, 2, kRedPixel);
             return BuiltFrom(Ground(kBluePixel).Raw(EmfAlphaBlend(QRect(10, 10, 80, 80), 2, 2, 128, false, red)));
         },
         Reference::Published,
         {{50, 50, 0x80007F, 3}, {5, 5, kBluePixel}}},
        // --- Regions
        {"FILLRGN fills the region with its brush",
         [] {
             // The brush is made but not selected: the record names it.
             return EmfBuilder(kSide, kSide)
                 .Record(39, {1, 0, ColorRef(kBluePixel), 0})
                 .Raw(EmfRegionRecord(kEmfFillRgn, kTwoRects, 1))
                 .Bytes();
         },
         Reference::Published, InsideTwoRects(kBluePixel, kWhitePixel)},
        {"PAINTRGN fills the region with the current brush",
         [] {
             EmfBuilder emf(kSide, kSide);
             return WithBrush(emf, kGreenPixel).Raw(EmfRegionRecord(kEmfPaintRgn, kTwoRects)).Bytes();
         },
         Reference::Published, InsideTwoRects(kGreenPixel, kWhitePixel)},
        {"INVERTRGN inverts the ground inside the region",
         [] { return BuiltFrom(Ground(kRedPixel).Raw(EmfRegionRecord(kEmfInvertRgn, kTwoRects))); },
         Reference::Published, InsideTwoRects(kCyanPixel, kRedPixel)},
        {"FRAMERGN draws its border inside the region's edge",
         [] {
             return EmfBuilder(kSide, kSide)
                 .Record(39, {1, 0, ColorRef(kBlackPixel), 0})
                 .Raw(EmfRegionRecord(kEmfFrameRgn, {QRect(10, 10, 80, 80)}, 1, QSize(8, 8)))
                 .Bytes();
         },
         Reference::Published,
         {{13, 50, kBlackPixel},
          {86, 50, kBlackPixel},
          {50, 13, kBlackPixel},
          {50, 86, kBlackPixel},
          {50, 50, kWhitePixel},
          {22, 50, kWhitePixel},
          {5, 50, kWhitePixel},
          {95, 50, kWhitePixel}}},
        // --- Clip regions (device units; the pictures map one unit to one device pixel)
        {"EXTSELECTCLIPRGN RGN_COPY clips to the region", [] { return ClippedRed({EmfClipRegion(5, kTwoRects)}); },
         Reference::Published, InsideTwoRects(kRedPixel, kWhitePixel)},
        {"EXTSELECTCLIPRGN RGN_AND keeps the overlap",
         [] {
             return ClippedRed({EmfClipRegion(5, {QRect(10, 10, 50, 50)}), EmfClipRegion(1, {QRect(40, 40, 50, 50)})});
         },
         Reference::Published,
         {{50, 50, kRedPixel}, {20, 20, kWhitePixel}, {80, 80, kWhitePixel}}},
        {"EXTSELECTCLIPRGN RGN_OR adds the region",
         [] {
             return ClippedRed({EmfClipRegion(5, {QRect(10, 10, 20, 20)}), EmfClipRegion(2, {QRect(70, 70, 20, 20)})});
         },
         Reference::Published,
         {{20, 20, kRedPixel}, {80, 80, kRedPixel}, {50, 50, kWhitePixel}}},
        {"EXTSELECTCLIPRGN RGN_XOR leaves out the overlap",
         [] {
             return ClippedRed({EmfClipRegion(5, {QRect(10, 10, 50, 50)}), EmfClipRegion(3, {QRect(40, 40, 50, 50)})});
         },
         Reference::Published,
         {{20, 20, kRedPixel}, {80, 80, kRedPixel}, {50, 50, kWhitePixel}, {80, 20, kWhitePixel}}},
        {"EXTSELECTCLIPRGN RGN_DIFF cuts the region out",
         [] {
             return ClippedRed({EmfClipRegion(5, {QRect(10, 10, 80, 80)}), EmfClipRegion(4, {QRect(30, 30, 40, 40)})});
         },
         Reference::Published,
         {{20, 20, kRedPixel}, {80, 50, kRedPixel}, {50, 50, kWhitePixel}, {5, 5, kWhitePixel}}},
        {"EXTSELECTCLIPRGN RGN_COPY without a region clips no more",
         [] {
             return ClippedRed({EmfClipRegion(5, {QRect(10, 10, 20, 20)}),
                                RecordBuilder::Emf(kEmfExtSelectClipRgn).U32(0).U32(5).Take()});
         },
         Reference::Published,
         {{20, 20, kRedPixel}, {80, 80, kRedPixel}, {50, 50, kRedPixel}}},
        // --- Gradients: each channel interpolated linearly between the vertices.
        {"GRADIENTFILL of a rectangle from left to right",
         [] {
             return EmfBuilder(kSide, kSide)
                 .Raw(EmfGradient(kGradientRectH, {{0, 0, ColorRef(kRedPixel)}, {kSide, kSide, ColorRef(kBluePixel)}},
                                  {0, 1}))
                 .Bytes();
         },
         Reference::Published,
         {{25, 50, 0xBF0040, 8}, {50, 20, 0x800080, 8}, {75, 80, 0x4000BF, 8}}},
        {"GRADIENTFILL of a rectangle from top to bottom",
         [] {
             return EmfBuilder(kSide, kSide)
                 .Raw(EmfGradient(kGradientRectV, {{10, 0, ColorRef(kRedPixel)}, {90, kSide, ColorRef(kBluePixel)}},
                                  {0, 1}))
                 .Bytes();
         },
         Reference::Published,
         {{50, 25, 0xBF0040, 8}, {20, 75, 0x4000BF, 8}, {5, 50, kWhitePixel}, {95, 50, kWhitePixel}}},
        // --- The device context's rules
        {"RESTOREDC brings back the pen saved",
         [] {
             return EmfBuilder(kSide, kSide)
                 .Raw(EmfPen(1, 9, kBlackPixel))
                 .Record(kEmfSaveDc, {})
                 .Raw(EmfPen(2, 9, kRedPixel))
                 .Record(kEmfRestoreDc, {uint32_t(-1)})
                 .Raw(MiddleLine())
                 .Bytes();
         },
         Reference::Published,
         {{50, 50, kBlackPixel, 8}, {50, 40, kWhitePixel}}},
        {"WINDING fills where two figures wind the same way",
         [] {
             EmfBuilder emf(kSide, kSide);
             return WithBrush(emf.Record(kEmfSetPolyFillMode, {2}), kRedPixel)
                 .Raw(EmfPolyPolygon16({{{10, 10}, {90, 10}, {90, 90}, {10, 90}}, {{30, 30}, {70, 30}, {70, 70}, {30, 70}}}))
                 .Bytes();
         },
         Reference::Published,
         {{50, 50, kRedPixel}, {20, 20, kRedPixel}, {95, 95, kWhitePixel}}},
        {"ALTERNATE leaves the inner figure a hole",
         [] {
             EmfBuilder emf(kSide, kSide);
             return WithBrush(emf.Record(kEmfSetPolyFillMode, {1}), kRedPixel)
                 .Raw(EmfPolyPolygon16({{{10, 10}, {90, 10}, {90, 90}, {10, 90}}, {{30, 30}, {70, 30}, {70, 70}, {30, 70}}}))
                 .Bytes();
         },
         Reference::Published,
         {{50, 50, kWhitePixel}, {20, 20, kRedPixel}}},
        {"a clockwise pie from three o'clock to noon",
         [] {
             EmfBuilder emf(kSide, kSide);
             return WithBrush(emf.Record(kEmfSetArcDirection, {2}), kRedPixel)
                 .Record(kEmfPie, {10, 10, 90, 90, 90, 50, 50, 10})
                 .Bytes();
         },
         Reference::Published,
         {{70, 30, kWhitePixel}, {30, 30, kRedPixel}, {30, 70, kRedPixel}, {70, 70, kRedPixel}}},
        {"the stock null pen leaves the edges to the brush",
         [] {
             EmfBuilder emf(kSide, kSide);
             return WithBrush(emf, kRedPixel).Rectangle(10, 10, 90, 90).Bytes();
         },
         Reference::Published,
         {{10, 50, kRedPixel}, {88, 50, kRedPixel}, {50, 10, kRedPixel}, {50, 88, kRedPixel}, {91, 50, kWhitePixel}}},
        {"TA_UPDATECP writes from the current position and moves it",
         [] {
             return TextGround(kOpaque, kBluePixel)
                 .Record(kEmfSetTextAlign, {1})
                 .Record(kEmfMoveTo, {40, 50})
                 .Raw(Spaces(QPoint(0, 0), 3))
                 .Raw(Spaces(QPoint(0, 0), 3))
                 .Bytes();
         },
         Reference::Published,
         {{44, 60, kBluePixel}, {84, 60, kBluePixel}, {5, 5, kWhitePixel}, {94, 60, kWhitePixel}, {44, 45, kWhitePixel}}},
        {"an opaque background fills the text's cells",
         [] { return TextGround(kOpaque, kYellowPixel).Raw(Spaces(QPoint(10, 10), 5)).Bytes(); },
         Reference::Published,
         {{30, 20, kYellowPixel}, {5, 20, kWhitePixel}, {60, 20, kWhitePixel}, {30, 50, kWhitePixel}}},
        {"a transparent background leaves them",
         [] { return TextGround(kTransparent, kYellowPixel).Raw(Spaces(QPoint(10, 10), 5)).Bytes(); },
         Reference::Published,
         {{30, 20, kWhitePixel}}},

        // --- Palettes: DIB_PAL_COLORS bitmaps in the selected palette's colours, else the default
        // palette's (its entries 13 and 14 are red and green)
        {"DIB_PAL_COLORS through the selected palette",
         [] { return PaletteBlit(EmfPalette(2, {kRedPixel, kGreenPixel}), 0, 1); },
         Reference::Published,
         Halves(kRedPixel, kGreenPixel)},
        {"DIB_PAL_COLORS through the default palette",
         [] { return PaletteBlit({}, 13, 14); },
         Reference::Published,
         Halves(kRedPixel, kGreenPixel)},
        {"SETPALETTEENTRIES changes the palette selected",
         [] {
             RecordBuilder set = RecordBuilder::Emf(kEmfSetPaletteEntries);
             set.U32(2).U32(0).U32(2);
             AppendPaletteEntries(set, {kBluePixel, kYellowPixel});
             return PaletteBlit(EmfPalette(2, {kRedPixel, kGreenPixel}) + set.Take(), 0, 1);
         },
         Reference::Published,
         Halves(kBluePixel, kYellowPixel)},
        {"WMF DIB_PAL_COLORS through the selected palette",
         [] {
             return WmfOf({WmfPalette(0, {kGreenPixel, kRedPixel}),
                           WmfStretchDib(QRect(10, 10, 80, 80), 40, 40, PaletteHalves(0, 1), kSrcCopy, 1)});
         },
         Reference::Published,
         Halves(kGreenPixel, kRedPixel)},

        // --- JPEG and PNG rows: the bit count 0 the format gives them, or another
        {"STRETCHDIBITS of PNG rows, bit count 0",
         [] { return StreamBlit("PNG", 0); },
         Reference::Published,
         kQuadrantsAt10},
        {"STRETCHDIBITS of PNG rows, bit count 24",
         [] { return StreamBlit("PNG", 24); },
         Reference::Published,
         kQuadrantsAt10},
        {"STRETCHDIBITS of JPEG rows, bit count 0",
         [] { return StreamBlit("JPEG", 0); },
         Reference::Published,
         {{20, 20, kRedPixel, 12}, {40, 20, kGreenPixel, 12}, {20, 40, kBluePixel, 12}, {40, 40, kYellowPixel, 12},
          {5, 5, kWhitePixel}, {70, 70, kWhitePixel}}},
        {"rows that are no PNG leave out their record only",
         [] {
             QByteArray dib = Words({40, 40, 40, 1u, 5, 64, 0, 0, 0, 0}) + QByteArray(64, 'x');
             return Ground(kGreenPixel).Raw(EmfStretchDib(QRect(10, 10, 40, 40), 40, 40, dib, kSrcCopy, 40)).Bytes();
         },
         Reference::Published,
         {{30, 30, kGreenPixel}, {80, 80, kGreenPixel}}},

        // --- The layout: right to left mirrors the picture, and its bitmaps unless they keep
        // their orientation
        {"SETLAYOUT right to left mirrors a figure",
         [] {
             EmfBuilder emf(kSide, kSide);
             return WithBrush(emf.Record(kEmfSetLayout, {1}), kRedPixel).Rectangle(0, 0, 30, 100).Bytes();
         },
         Reference::Published,
         {{85, 50, kRedPixel}, {15, 50, kWhitePixel}}},
        {"SETLAYOUT right to left mirrors a bitmap",
         [] {
             return EmfBuilder(kSide, kSide)
                 .Record(kEmfSetLayout, {1})
                 .Raw(EmfStretchDib(QRect(10, 10, 40, 40), 40, 40, Quadrants40()))
                 .Bytes();
         },
         Reference::Published,
         {{80, 20, kRedPixel}, {60, 20, kGreenPixel}, {80, 40, kBluePixel}, {60, 40, kYellowPixel}, {20, 20, kWhitePixel}}},
        {"LAYOUT_BITMAPORIENTATIONPRESERVED keeps the bitmap as it is",
         [] {
             return EmfBuilder(kSide, kSide)
                 .Record(kEmfSetLayout, {9})
                 .Raw(EmfStretchDib(QRect(10, 10, 40, 40), 40, 40, Quadrants40()))
                 .Bytes();
         },
         Reference::Published,
         {{60, 20, kRedPixel}, {80, 20, kGreenPixel}, {60, 40, kBluePixel}, {80, 40, kYellowPixel}, {20, 20, kWhitePixel}}},

        // --- The device-dependent bitmaps of old WMFs: a monochrome one in the text (0) and
        // background (1) colours, 16 colours as a 16-colour device shows them (9 red, 12 blue),
        // 256 in the default palette at the palette's two ends (249 red, 250 green), 24 bits
        // as they are
        {"WMF BITBLT of a monochrome device bitmap",
         [] {
             return WmfOf({WmfColour(kWmfSetTextColor, kBluePixel), WmfColour(kWmfSetBkColor, kYellowPixel),
                           WmfDeviceBlit(QRect(10, 10, 40, 40), DeviceHalves(1, 0, 1))});
         },
         Reference::Published,
         {{20, 30, kBluePixel}, {40, 30, kYellowPixel}, {70, 70, kWhitePixel}}},
        {"WMF BITBLT of a 16-colour device bitmap",
         [] { return WmfOf({WmfDeviceBlit(QRect(10, 10, 40, 40), DeviceHalves(4, 9, 12))}); },
         Reference::Published,
         {{20, 30, kRedPixel}, {40, 30, kBluePixel}, {70, 70, kWhitePixel}}},
        {"WMF BITBLT of a 256-colour device bitmap",
         [] { return WmfOf({WmfDeviceBlit(QRect(10, 10, 40, 40), DeviceHalves(8, 249, 250))}); },
         Reference::Published,
         {{20, 30, kRedPixel}, {40, 30, kGreenPixel}, {70, 70, kWhitePixel}}},
        {"WMF STRETCHBLT of a 24-bit device bitmap",
         [] {
             return WmfOf({WmfDeviceBlit(QRect(10, 10, 80, 80), DeviceHalves(24, kBluePixel, kYellowPixel), QSize(40, 40))});
         },
         Reference::Published,
         Halves(kBluePixel, kYellowPixel)},

        // --- Pattern brushes of old WMFs: a device bitmap's (CREATEPATTERNBRUSH), a monochrome
        // one in the text (0) and background (1) colours, the others in the device's colours as
        // BITBLT draws them; BS_PATTERN of a bitmap with its colour table makes it a device
        // bitmap (a monochrome one takes the text and background colours, the table is one of
        // colours whatever the usage field says); BS_DIBPATTERNPT keeps the table's colours
        {"WMF CREATEPATTERNBRUSH of a monochrome device bitmap",
         [] {
             return WmfPatternFill(WmfDevicePatternBrush(DeviceHalves(1, 0, 1, 8)),
                                   {WmfColour(kWmfSetTextColor, kBluePixel), WmfColour(kWmfSetBkColor, kYellowPixel)});
         },
         Reference::Published,
         TileHalves(kBluePixel, kYellowPixel)},
        {"WMF CREATEPATTERNBRUSH of a 16-colour device bitmap",
         [] { return WmfPatternFill(WmfDevicePatternBrush(DeviceHalves(4, 9, 12, 8))); },
         Reference::Published,
         TileHalves(kRedPixel, kBluePixel)},
        {"WMF CREATEPATTERNBRUSH of a 256-colour device bitmap",
         [] { return WmfPatternFill(WmfDevicePatternBrush(DeviceHalves(8, 249, 250, 8))); },
         Reference::Published,
         TileHalves(kRedPixel, kGreenPixel)},
        {"WMF CREATEPATTERNBRUSH of a 24-bit device bitmap",
         [] { return WmfPatternFill(WmfDevicePatternBrush(DeviceHalves(24, kCyanPixel, kYellowPixel, 8))); },
         Reference::Published,
         TileHalves(kCyanPixel, kYellowPixel)},
        {"WMF DIBCREATEPATTERNBRUSH BS_PATTERN of a monochrome bitmap",
         [] {
             return WmfPatternFill(WmfDibPatternBrush(3, 0, MonoHalvesDib(0x000000, 0xFFFFFF)),
                                   {WmfColour(kWmfSetTextColor, kGreenPixel), WmfColour(kWmfSetBkColor, kRedPixel)});
         },
         Reference::Published,
         TileHalves(kGreenPixel, kRedPixel)},
        {"WMF DIBCREATEPATTERNBRUSH BS_PATTERN reads its table as colours",
         [] {
             return WmfPatternFill(WmfDibPatternBrush(3, 1, IndexHalvesDib(kBluePixel, kYellowPixel)));
         },
         Reference::Published,
         TileHalves(kBluePixel, kYellowPixel)},
        {"WMF DIBCREATEPATTERNBRUSH BS_DIBPATTERNPT keeps its colours",
         [] {
             return WmfPatternFill(WmfDibPatternBrush(6, 0, MonoHalvesDib(kCyanPixel, kRedPixel)),
                                   {WmfColour(kWmfSetTextColor, kGreenPixel), WmfColour(kWmfSetBkColor, kBluePixel)});
         },
         Reference::Published,
         TileHalves(kCyanPixel, kRedPixel)},

        {"GRADIENTFILL of a triangle",
         [] {
             return EmfBuilder(kSide, kSide)
                 .Raw(EmfGradient(
                     kGradientTriangle,
                     {{0, 0, ColorRef(kRedPixel)}, {kSide, 0, ColorRef(kGreenPixel)}, {0, kSide, ColorRef(kBluePixel)}},
                     {0, 1, 2}))
                 .Bytes();
         },
         Reference::Published,
         {{20, 20, 0x993333, 10}, {10, 80, 0x1A1ACC, 10}, {80, 10, 0x1ACC1A, 10}, {80, 80, kWhitePixel}}},
    };
    return cases;
}

} // namespace metafilerecords
