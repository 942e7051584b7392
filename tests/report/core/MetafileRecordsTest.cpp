// The records of an enhanced metafile that carry bitmaps, regions, clip regions, gradients and
// alpha blending, each in a small EMF made byte by byte and drawn by the program at one pixel a
// unit. A record that emf2svg-conv draws as GDI plays it is checked against that reader's
// picture (its SVG drawn by rsvg-convert); the others against the pixels GDI's published rules
// give: the raster operations' bit arithmetic, a region's inside, FrameRgn's border inside the
// region's edge, the clip modes' set arithmetic, gradients interpolated linearly per channel,
// and the blend dst = src + (1 - alpha) x dst of premultiplied pixels.

#include "MetafileBytes.h"
#include "MetafileDrawings.h"
#include "ParamName.h"

#include "report/core/gui/MetafileDecoder.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace metafiletest;

namespace {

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
EmfBuilder& WithBrush(EmfBuilder& emf, uint32_t rgb)
{
    return emf.SolidBrush(1, ColorRef(rgb));
}

// The whole picture filled with one colour: the ground a raster operation meets.
EmfBuilder Ground(uint32_t rgb)
{
    EmfBuilder emf(kSide, kSide);
    WithBrush(emf, rgb).Rectangle(0, 0, kSide + 1, kSide + 1);
    return emf;
}

QByteArray BuiltFrom(EmfBuilder emf)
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
void PrintTo(const RecordCase& c, std::ostream* out)
{
    *out << c.name;
}

// A bitmap of 40 x 40 pixels in four quadrants: red, green / blue, yellow.
QByteArray Quadrants40()
{
    return Dib(40, 40, 24, [](int x, int y) {
        if (y < 20)
            return x < 20 ? kRedPixel : kGreenPixel;
        return x < 20 ? kBluePixel : kYellowPixel;
    });
}

// The same quadrants of one pixel each.
QByteArray Quadrants2()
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
std::vector<Sample> InsideTwoRects(uint32_t inside, uint32_t outside)
{
    return {{20, 20, inside},  {45, 25, inside},  {60, 45, inside}, {85, 55, inside},
            {70, 15, outside}, {15, 50, outside}, {50, 80, outside}};
}

// Filled red through the clip: where the clip lets it through.
QByteArray ClippedRed(std::initializer_list<QByteArray> clips)
{
    EmfBuilder emf(kSide, kSide);
    for (const QByteArray& clip : clips)
        emf.Raw(clip);
    return WithBrush(emf, kRedPixel).Rectangle(0, 0, kSide + 1, kSide + 1).Bytes();
}

const std::vector<RecordCase>& Cases()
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

QColor Pixel(uint32_t rgb)
{
    return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

std::string Name(const QColor& c)
{
    return c.name().toStdString();
}

bool Near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The picture as the program draws it: 100 x 100 pixels on white.
QImage DrawnByUs(const QByteArray& bytes)
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_TRUE(DrawMetafile(painter, QRectF(0, 0, kSide, kSide), bytes)) << "the picture was refused";
    painter.end();
    return image;
}

class MetafileRecords : public ::testing::TestWithParam<RecordCase> {};

} // namespace

TEST_P(MetafileRecords, AreDrawnAsGdiPlaysThem)
{
    const RecordCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    const MetafileImage decoded = DecodeMetafile(bytes);
    ASSERT_EQ(decoded.Fault, MetafileFault::None) << "refused at record " << decoded.Record;
    QTemporaryDir folder;
    const QImage ours = DrawnByUs(bytes);
    ours.save(folder.filePath(QStringLiteral("ours.png")));

    QImage reference;
    if (c.reference == Reference::Emf2Svg) {
        const QString path = folder.filePath(QStringLiteral("case.emf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        reference = testsupport::metafiles::DrawnByEmf2Svg(path, QSize(kSide, kSide));
        ASSERT_FALSE(reference.isNull());
    }
    bool failed = false;
    for (const Sample& s : c.samples) {
        const QColor expected = Pixel(s.rgb);
        const QColor got = ours.pixelColor(s.x, s.y);
        if (c.reference == Reference::Emf2Svg) {
            // The reference itself first: a reader that changed its mind must not pass for one
            // that agrees.
            const QColor read = reference.pixelColor(s.x, s.y);
            EXPECT_TRUE(Near(read, expected, s.tolerance)) << "emf2svg-conv no longer draws " << Name(expected)
                                                           << " at (" << s.x << ", " << s.y << "): " << Name(read);
            EXPECT_TRUE(Near(got, read, s.tolerance + 2))
                << "at (" << s.x << ", " << s.y << ") drawn " << Name(got) << ", emf2svg-conv draws " << Name(read);
            failed |= !Near(got, read, s.tolerance + 2);
        } else {
            EXPECT_TRUE(Near(got, expected, s.tolerance))
                << "at (" << s.x << ", " << s.y << ") drawn " << Name(got) << ", GDI gives " << Name(expected);
            failed |= !Near(got, expected, s.tolerance);
        }
    }
    if (failed) {
        folder.setAutoRemove(false);
        ADD_FAILURE() << "the pictures are kept in " << folder.path().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Emf, MetafileRecords, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                             return testsupport::ParamName(info.param.name);
                         });
