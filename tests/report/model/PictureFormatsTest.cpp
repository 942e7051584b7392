// Pictures: how stored bytes are recognised, decoded and drawn (transparency, placeholder).

#include "CapturedStderr.h"
#include "MetafileBytes.h"
#include "NoiseImages.h"
#include "ParamName.h"
#include "PngStreams.h"
#include "RecordingPaintDevice.h"
#include "ReportModelTestClasses.h"
#include "Subprocess.h"

#include "report/model/ModelRuntime.h"
#include "report/core/gui/DeviceImages.h"
#include "report/core/gui/PictureBounds.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpGraphicUtils.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QImageReader>
#include <QTemporaryDir>
#include <QStringList>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

QImage Sample(int width = 8, int height = 4)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixelColor(0, 0, Qt::white);
    return image;
}

void PutUInt32(QByteArray& bytes, int at, uint32_t value)
{
    const uint32_t le = qToLittleEndian(value);
    std::memcpy(bytes.data() + at, &le, sizeof le);
}

void PutUInt16(QByteArray& bytes, int at, uint16_t value)
{
    const uint16_t le = qToLittleEndian(value);
    std::memcpy(bytes.data() + at, &le, sizeof le);
}

// A placeable metafile header: box 0,0 - 1440,720 at 1440 units per inch (1 x 0.5 inch).
QByteArray PlaceableMetafile()
{
    QByteArray bytes(40, '\0');
    PutUInt32(bytes, 0, 0x9AC6CDD7);
    PutUInt16(bytes, 10, 1440);
    PutUInt16(bytes, 12, 720);
    PutUInt16(bytes, 14, 1440);
    return bytes;
}

// An enhanced metafile header: frame 0,0 - 2540,5080 hundredths of a millimetre (1 x 2 inch).
QByteArray EnhancedMetafile()
{
    QByteArray bytes(120, '\0');
    PutUInt32(bytes, 0, 1);
    PutUInt32(bytes, 4, 108);
    PutUInt32(bytes, 32, 2540);
    PutUInt32(bytes, 36, 5080);
    PutUInt32(bytes, 40, 0x464D4520);
    return bytes;
}

QByteArray WithHeader(const QByteArray& data, uint32_t length)
{
    QByteArray header(8, '\0');
    PutUInt16(header, 0, 1);
    PutUInt16(header, 2, 256);
    PutUInt32(header, 4, length);
    return header + data;
}

} // namespace

TEST(PictureFormats, SniffingInItsOrder)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* kind;
    };
    const Case cases[] = {
        {"bitmap", Encoded(Sample(), "BMP"), "BMP"},
        {"BM but shorter than 14 bytes", QByteArray("BM\x05\x05\0\0\0\0\0\0\0\0\0", 13), ""},
        {"BM shorter than 14 bytes with a second 16-bit 0: an icon", QByteArray("BM\0\0\0\0\0\0\0\0\0\0\0", 13), "ICO"},
        {"JPEG", Encoded(Sample(), "JPEG"), "JPEG"},
        {"two bytes FF D8 are a JPEG start", QByteArray("\xFF\xD8", 2), "JPEG"},
        {"PNG", Encoded(Sample(), "PNG"), "PNG"},
        {"placeable metafile", PlaceableMetafile(), "WMF"},
        {"enhanced metafile", EnhancedMetafile(), "EMF"},
        {"an enhanced metafile cut to 50 bytes is still one", EnhancedMetafile().left(50), "EMF"},
        {"a placeable metafile cut to 10 bytes is still one", PlaceableMetafile().left(10), "WMF"},
        {"icon", Encoded(Sample(16, 16), "ICO"), "ICO"},
        {"five bytes that are no JPEG", QByteArray("\xFF\x00\x12\x34\x56", 5), ""},
        {"GIF89a", QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13), "GIF"},
        {"GIF87a in its 6 bytes", QByteArray("GIF87a"), "GIF"},
        {"GIF8 of no version", QByteArray("GIF88a\x01\x00\x01\x00\x00\x00\x00", 13), ""},
        {"GIF89a cut to 5 bytes", QByteArray("GIF89"), ""},
        {"empty", QByteArray(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SniffPictureKind(c.bytes), QString::fromLatin1(c.kind)) << c.name;
}

TEST(PictureFormats, EightByteHeaderOnlyWhenItsLengthMatches)
{
    const QByteArray jpeg = Encoded(Sample(), "JPEG");
    const QByteArray matching = WithHeader(jpeg, static_cast<uint32_t>(jpeg.size()));
    EXPECT_TRUE(IsPictureBlobHeader(matching, matching.size()));
    EXPECT_EQ(SniffPictureKind(QByteArrayView(matching).sliced(8)), u"JPEG");
    const QByteArray mismatching = WithHeader(jpeg, static_cast<uint32_t>(jpeg.size() + 1));
    EXPECT_FALSE(IsPictureBlobHeader(mismatching, mismatching.size()));
    // Taken as picture data, the header's bytes 01 00 00 01 are a second 16-bit value of 256:
    // no format matches.
    EXPECT_EQ(SniffPictureKind(mismatching), QString());
    EXPECT_FALSE(IsPictureBlobHeader(QByteArray("\x01\x00\x00\x01", 4), 4));
    // A length so large that adding the header would overflow 32 bits.
    EXPECT_FALSE(IsPictureBlobHeader(WithHeader(QByteArray(), 0xFFFFFFFF), 7));
}

TEST(PictureFormats, DecodingRasterKinds)
{
    for (const char* kind : {"BMP", "PNG", "JPEG", "ICO"}) {
        const QImage sample = Sample(16, 16);
        const QImage decoded = DecodePicture(QString::fromLatin1(kind), Encoded(sample, kind));
        ASSERT_FALSE(decoded.isNull()) << kind;
        EXPECT_EQ(decoded.size(), QSize(16, 16)) << kind;
    }
    EXPECT_TRUE(DecodePicture(u"PNG", QByteArray("\x89PNG\r\n\x1A\n broken", 15)).isNull());
    EXPECT_TRUE(DecodePicture(u"EMF", EnhancedMetafile()).isNull());
    EXPECT_TRUE(DecodePicture(u"PNG", QByteArray()).isNull());
}

TEST(PictureFormats, PictureOverTheAllocationLimitIsNotDecoded)
{
    // A PNG header claiming 60000 x 60000 pixels (14 GB decoded): refused before allocating.
    QImage small(1, 1, QImage::Format_RGB32);
    small.fill(Qt::black);
    QByteArray png = Encoded(small, "PNG");
    PutUInt32(png, 16, qToBigEndian<uint32_t>(60000));
    PutUInt32(png, 20, qToBigEndian<uint32_t>(60000));
    EXPECT_TRUE(DecodePicture(u"PNG", png).isNull());
}

TEST(PictureFormats, FileKindsByContent)
{
    // A GIF of one white pixel.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00"
                         ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                         35);
    EXPECT_EQ(DetectPictureFileKind(gif), u"GIF");
    EXPECT_EQ(DecodePicture(u"GIF", gif).size(), QSize(1, 1));
    EXPECT_EQ(DetectPictureFileKind(Encoded(Sample(), "PNG")), u"PNG");
    EXPECT_EQ(DetectPictureFileKind(Encoded(Sample(16, 16), "ICO")), u"ICO");
    EXPECT_EQ(DetectPictureFileKind(EnhancedMetafile()), u"EMF");
    EXPECT_EQ(DetectPictureFileKind(QByteArray("plain text, no picture")), QString());
}

TEST(PictureFormats, MetafileSizesFromTheirHeaders)
{
    EXPECT_EQ(MetafileSize(u"WMF", PlaceableMetafile()), QSize(96, 48));
    EXPECT_EQ(MetafileSize(u"EMF", EnhancedMetafile()), QSize(96, 192));
    QByteArray zeroUnits = PlaceableMetafile();
    PutUInt16(zeroUnits, 14, 0);
    EXPECT_EQ(MetafileSize(u"WMF", zeroUnits), QSize());
    EXPECT_EQ(MetafileSize(u"EMF", QByteArray(20, '\0')), QSize());
}

TEST(PictureFormats, TransparentColourBecomesAMask)
{
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixelColor(1, 0, Qt::blue);
    image.setPixelColor(2, 1, Qt::red);
    const QImage masked = MaskedByColor(image, Qt::white);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool kept = (x == 1 && y == 0) || (x == 2 && y == 1);
            EXPECT_EQ(qAlpha(masked.pixel(x, y)), kept ? 255 : 0) << x << "," << y;
            // What is left out keeps the transparent colour under its zero alpha (paper writes
            // it under the mask, and a reader smoothing the picture mixes it into the edges).
            if (!kept) {
                EXPECT_EQ(masked.pixel(x, y), 0x00FFFFFFu) << x << "," << y;
            }
        }
    }
    // Drawn over green, the white pixels leave the green unchanged.
    QImage target(4, 2, QImage::Format_RGB32);
    target.fill(Qt::green);
    {
        QPainter painter(&target);
        DrawGraphic(painter, QRect(0, 0, 4, 2), u"BMP", image, clWhite, true, false);
    }
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(1, 0), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(2, 1), QColor(Qt::red));
    // Without transparency the white is painted.
    target.fill(Qt::green);
    {
        QPainter painter(&target);
        DrawGraphic(painter, QRect(0, 0, 4, 2), u"BMP", image, clWhite, false, false);
    }
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::white));
}

TEST(PictureFormats, BitmapTransparentLeavesOutItsBottomLeftColour)
{
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    image.setPixelColor(1, 1, Qt::black);
    QImage target(5, 5, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        DrawBitmapTransparent(painter, 1, 1, image);
    }
    EXPECT_EQ(target.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(3, 3), QColor(Qt::white));
}

TEST(PictureFormats, GraphicIsScaledIntoItsRectangle)
{
    RecordingPaintDevice device;
    {
        QPainter painter(&device);
        DrawGraphic(painter, QRect(10, 20, 100, 50), u"PNG", Sample(200, 100), clWhite, false, true);
    }
    const auto images = device.Operations(RecordedOperation::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].DeviceRect, QRectF(10, 20, 100, 50));
    EXPECT_EQ(images[0].ImageSize, QSize(200, 100));
}

TEST(PictureFormats, MetafilesAreDrawnAsThePlaceholder)
{
    RecordingPaintDevice device;
    QString reason;
    {
        QPainter painter(&device);
        reason = DrawGraphic(painter, QRect(10, 20, 100, 50), u"EMF", QImage(), clWhite, false, false);
    }
    EXPECT_EQ(reason, QStringLiteral("это не метафайл"));
    EXPECT_TRUE(device.Operations(RecordedOperation::Image).empty());
    const auto rects = device.Operations(RecordedOperation::Rectangle);
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].DeviceRect, QRectF(10, 20, 99, 49));
    // Both diagonals of the box.
    const auto lines = device.Operations(RecordedOperation::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].DevicePoints, QPolygonF({QPointF(10, 20), QPointF(109, 69)}));
    EXPECT_EQ(lines[1].DevicePoints, QPolygonF({QPointF(10, 69), QPointF(109, 20)}));
    // The kind name in the middle, the reason below it in smaller letters.
    const auto glyphs = device.GlyphRuns();
    ASSERT_GE(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].Glyphs.size(), 3);
    qsizetype reasonGlyphs = 0;
    for (size_t i = 1; i < glyphs.size(); ++i) {
        EXPECT_LT(glyphs[i].PixelSize, glyphs[0].PixelSize);
        EXPECT_GT(glyphs[i].GlyphPositions.value(0).y(), glyphs[0].GlyphPositions.value(0).y());
        reasonGlyphs += glyphs[i].Glyphs.size();
    }
    // "это не метафайл": its letters, the blanks drawn or not.
    EXPECT_GE(reasonGlyphs, 13);
}

TEST(PictureFormats, PictureSymbolFromTheObjectImagesOrDrawn)
{
    {
        RecordingPaintDevice device;
        {
            QPainter painter(&device);
            DrawPictureSymbol(painter, 11, 22);
        }
        EXPECT_TRUE(device.Operations(RecordedOperation::Image).empty());
        const auto rects = device.Operations(RecordedOperation::Rectangle);
        ASSERT_FALSE(rects.empty());
        EXPECT_EQ(rects[0].DeviceRect, QRectF(11, 22, 15, 15));
    }
    std::vector<QImage> images(4, QImage(16, 16, QImage::Format_RGB32));
    for (QImage& image : images)
        image.fill(Qt::blue);
    SetObjectImages(images);
    {
        RecordingPaintDevice device;
        {
            QPainter painter(&device);
            DrawPictureSymbol(painter, 11, 22);
        }
        const auto drawn = device.Operations(RecordedOperation::Image);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].DeviceRect, QRectF(11, 22, 16, 16));
    }
    SetObjectImages({});
    EXPECT_TRUE(ObjectImage(kPictureObjectImage).isNull());
}

namespace {

using namespace metafiletest;

// A 1-bit bitmap of `width` x `height` pixels, all of its rows there, stretched over a 200 x 100
// picture by STRETCHDIBITS.
QByteArray StretchedMonoBitmap(int width, int height)
{
    return EmfStretchDib(QRect(0, 0, 200, 100), width, height, MonoDib(width, height));
}

struct ReasonCase {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* told; // what the user is told of the picture
    bool inPart;      // drawn in part (else refused whole: the placeholder)
};

void PrintTo(const ReasonCase& c, std::ostream* out)
{
    *out << c.name;
}

// A truncated JPEG or PNG stream of 64 x 32 pixels as the rows of a STRETCHDIBITS after a red
// square (records 1 to 4): its header is sound, its data stops a third of the way.
QByteArray CutRows(const char* format)
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray dib = StreamDib(image, format, 24);
    dib.chop((dib.size() - 40) * 2 / 3);
    PutUInt32(dib, 20, uint32_t(dib.size() - 40));
    return EmfBuilder(200, 100).SolidBrush(1, kRed).Rectangle(0, 0, 20, 20)
        .Raw(EmfStretchDib(QRect(0, 0, 200, 100), 64, 32, dib)).Bytes();
}

const ReasonCase kReasonCases[] = {
    // Sound pictures past a limit of what is drawn: the limit named, never "damaged".
    {"a bitmap of more pixels than one may have",
     [] { return EmfBuilder(200, 100).Raw(StretchedMonoBitmap(4097, 4096)).Bytes(); },
     "в записи 1 растровый рисунок больше 16777216 точек", false},
    {"PNG rows of more pixels than one may have",
     [] {
         QImage image(4097, 4096, QImage::Format_Mono);
         image.fill(0);
         return EmfBuilder(200, 100).Raw(EmfStretchDib(QRect(0, 0, 200, 100), 4097, 4096, StreamDib(image, "PNG", 24)))
             .Bytes();
     },
     "в записи 1 растровый рисунок больше 16777216 точек", false},
    {"a pattern brush of 21 megapixels",
     [] {
         const QByteArray dib = MonoDib(4583, 4583);
         RecordBuilder brush = RecordBuilder::Emf(kEmfCreateDibPatternBrush);
         brush.U32(1).U32(0).U32(32).U32(48).U32(80).U32(uint32_t(dib.size() - 48)).Bytes(dib);
         return EmfBuilder(200, 100).Raw(brush.Take()).Bytes();
     },
     "в записи 1 растровый рисунок больше 16777216 точек", false},
    {"bitmaps of more pixels together than a picture may have",
     [] {
         EmfBuilder emf(200, 100);
         for (int i = 0; i < 5; ++i)
             emf.Raw(StretchedMonoBitmap(4096, 4096));
         return emf.Bytes();
     },
     "в его растровых рисунках вместе больше 67108864 точек (превышено в записи 5)", false},
    {"a region of more rectangles than one may have",
     [] {
         std::vector<QRect> rects;
         for (int i = 0; i < 65537; ++i)
             rects.emplace_back(2 * (i % 300), 2 * (i / 300), 1, 1);
         return EmfBuilder(200, 100).Raw(EmfClipRegion(5, rects)).Bytes();
     },
     "в записи 1 область из более чем 65536 прямоугольников", false},
    // A damaged one is damaged.
    {"a bitmap whose rows are not all there",
     [] {
         QByteArray dib = MonoDib(4097, 4096);
         dib.chop(516);
         return EmfBuilder(200, 100).Raw(EmfStretchDib(QRect(0, 0, 200, 100), 4097, 4096, dib)).Bytes();
     },
     "запись 1 повреждена", false},
    // Drawn without the record whose JPEG rows do not decode, and said so.
    {"JPEG rows cut short", [] { return CutRows("JPEG"); },
     "растровый рисунок в записи 5 не удалось прочитать, и она не нарисована", true},
    {"PNG rows cut short", [] { return CutRows("PNG"); },
     "растровый рисунок в записи 5 не удалось прочитать, и она не нарисована", true},
    // Cut by its work budget inside its first record: no record counts as drawn.
    {"a first record past the work budget",
     [] {
         return EmfBuilder(200, 100).Raw(EmfText(0, 50, QString(400000, u'W'), {})).Bytes();
     },
     "не нарисована целиком ни одна запись (всего записей: 1)", true},
};

class PictureReasons : public testing::TestWithParam<ReasonCase> {};

} // namespace

// What the user is told of a metafile that is not drawn, or drawn only in part: a sound picture
// past a limit names the limit, a damaged one its record, a picture drawn in part what is left
// out; and no line of Qt's image readers reaches stderr meanwhile.
TEST_P(PictureReasons, SayWhichLimitOrRecordOrPart)
{
    ModelRuntime::init();
    const ReasonCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    QStringList qtSaid;
    static QStringList* heard = nullptr;
    heard = &qtSaid;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        heard->append(text);
    });
    QImage page(240, 140, QImage::Format_RGB32);
    page.fill(Qt::white);
    QString reason;
    bool inPart = false;
    {
        QPainter painter(&page);
        reason = DrawGraphic(painter, QRect(20, 20, 200, 100), u"EMF", QImage(), clWhite, false, false, bytes, &inPart);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(reason.contains(QString::fromUtf8(c.told))) << "told: " << reason.toStdString();
    EXPECT_FALSE(reason.contains(QStringLiteral("повреждена")) && !QByteArray(c.told).contains("повреждена"))
        << reason.toStdString();
    EXPECT_EQ(inPart, c.inPart);
    EXPECT_TRUE(qtSaid.isEmpty()) << qtSaid.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Metafiles, PictureReasons, testing::ValuesIn(kReasonCases),
                         [](const testing::TestParamInfo<ReasonCase>& info) {
                             return testsupport::ParamName(info.param.name);
                         });

namespace {

struct FlattenedCase {
    const char* name;
    int dpi;       // the PDF writer's resolution
    QRect target;  // where the stamp is drawn, in the writer's pixels (its A4 page: dpi x 8.27 x 11.69 in)
    int flattened; // the resolution it is flattened at
    const char* told; // what is said of it (nothing when empty)
};

// The resolution of each image placed on the page, as poppler's pdfimages lists them.
std::vector<std::pair<int, int>> ImageResolutions(const QString& pdf)
{
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("pdfimages -list '" + pdf.toStdString() + "' 2>&1", output), 0) << output;
    std::vector<std::pair<int, int>> resolutions;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
        if (words.size() >= 14 && words[2] == "image")
            resolutions.emplace_back(std::atoi(words[12].c_str()), std::atoi(words[13].c_str()));
    }
    return resolutions;
}

class FlattenedOnPaper : public testing::TestWithParam<FlattenedCase> {};

} // namespace

// A picture of raster operations on paper (a PDF writer, which cannot read back what lies
// under it) is flattened on bitmaps of the part of it the page shows, at the page's own
// resolution; past what a picture is flattened on it is flattened coarser, and that is said.
// A stamp stretched far past its page was flattened whole into one bitmap, about 40 per inch.
TEST_P(FlattenedOnPaper, AtThePagesResolutionOrSaid)
{
    ModelRuntime::init();
    const FlattenedCase& c = GetParam();
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("stamp.pdf"));
    QString reason;
    bool inPart = false;
    {
        QPdfWriter writer(pdf);
        writer.setResolution(c.dpi);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        reason = DrawGraphic(painter, c.target, u"EMF", QImage(), clWhite, true, false,
                             AndedStamp({200, 100}, {20, 20, 40, 40}), &inPart);
    }
    EXPECT_EQ(reason.toStdString(), c.told);
    EXPECT_EQ(inPart, *c.told != '\0');
    const std::vector<std::pair<int, int>> resolutions = ImageResolutions(pdf);
    ASSERT_FALSE(resolutions.empty());
    for (const auto& [x, y] : resolutions) {
        EXPECT_NEAR(x, c.flattened, 2) << "across";
        EXPECT_NEAR(y, c.flattened, 2) << "down";
    }
}

const FlattenedCase kFlattenedCases[] = {
    // Stretched to 60,000 pixels a side, its painted square reaching the page's lower right part
    // (a stamp that paints nothing on the page places nothing there).
    {"a stamp stretched far past its page", 600, QRect(-3000, -9000, 60000, 60000), 600, ""},
    {"a stamp on a small part of the page", 600, QRect(600, 600, 1200, 600), 600, ""},
    // The page of 19,843 x 28,063 pixels: 128 Mi of them at most, 0.491 of each side.
    {"a stamp over a page of more pixels than a picture is flattened on", 2400, QRect(0, 0, 19843, 28063), 1178,
     "на бумаге он напечатан с разрешением 1178 точек на дюйм вместо 2400: он смешивает свои точки с тем, что под "
     "ним, и печатается растровым рисунком, а больше 134217728 точек в таком рисунке не бывает"},
};

INSTANTIATE_TEST_SUITE_P(Stamps, FlattenedOnPaper, testing::ValuesIn(kFlattenedCases),
                         [](const testing::TestParamInfo<FlattenedCase>& info) {
                             return testsupport::ParamName(info.param.name);
                         });

// A bitmap given to paper (a PDF writer) is written as a photograph (JPEG) only when it is one,
// line art keeping every pixel, and the painter's settings are as they were before, whatever
// they were: the hint that tells the writer to keep the pixels was left as the last picture set it.
TEST(PicturesOnPaper, APhotographIsCompressedAsOneAndThePainterIsLeftAsFound)
{
    struct Case {
        const char* name;
        QImage image;
        const char* written; // pdfimages' name of its encoding
    };
    QImage lineArt(300, 200, QImage::Format_RGB32);
    lineArt.fill(Qt::white);
    {
        QPainter painter(&lineArt);
        painter.setPen(QPen(Qt::blue, 3));
        painter.drawRect(10, 10, 280, 180);
        painter.drawText(QRect(20, 20, 260, 160), Qt::AlignCenter, QStringLiteral("Итого 12 345"));
    }
    const Case cases[] = {
        {"line art", lineArt, "image"},
        {"a photograph", testsupport::PhotoImage(3).scaled(480, 318), "jpeg"},
    };
    for (const Case& c : cases) {
        for (const bool hint : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (hint ? ", the painter keeping pixels" : ", the painter not"));
            QTemporaryDir folder;
            const QString pdf = folder.filePath(QStringLiteral("p.pdf"));
            {
                QPdfWriter writer(pdf);
                writer.setResolution(600);
                QPainter painter(&writer);
                painter.setRenderHint(QPainter::LosslessImageRendering, hint);
                DrawImageForDevice(painter, QRectF(100, 100, 1200, 800), c.image);
                EXPECT_EQ(painter.testRenderHint(QPainter::LosslessImageRendering), hint);
            }
            std::string output;
            ASSERT_EQ(testsupport::RunCommand("pdfimages -list '" + pdf.toStdString() + "' 2>&1", output), 0) << output;
            std::istringstream lines(output);
            std::vector<std::string> encodings;
            for (std::string line; std::getline(lines, line);) {
                std::istringstream fields(line);
                std::vector<std::string> words;
                for (std::string word; fields >> word;)
                    words.push_back(word);
                if (words.size() >= 9 && words[2] == "image")
                    encodings.push_back(words[8]);
            }
            ASSERT_EQ(encodings.size(), 1u) << output;
            EXPECT_EQ(encodings.front(), c.written);
        }
    }
    ForgetDeviceImages();
}

namespace {

// The width and height of each image object pdfimages lists in the file.
std::vector<QSize> ImageSizes(const QString& pdf)
{
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("pdfimages -list '" + pdf.toStdString() + "' 2>&1", output), 0) << output;
    std::vector<QSize> sizes;
    std::set<int> objects; // an image drawn again is listed again, as the same object
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        int page = 0;
        int number = 0;
        std::string type;
        int width = 0;
        int height = 0;
        std::string colour, components, bits, encoding, interpolated;
        int object = 0;
        if (fields >> page >> number >> type >> width >> height >> colour >> components >> bits >> encoding >>
                interpolated >> object &&
            type == "image" && objects.insert(object).second)
            sizes.emplace_back(width, height);
    }
    return sizes;
}

} // namespace

// Paper is given a picture no denser than the page's dots under it need (a 1600 x 1200
// photograph in a thumbnail was written whole, at 6,400 pixels an inch): on a PDF writer at 600
// dots an inch, each picture drawn twice at one size and once at another, the file holds one
// image of each size, shrunk to the dots it covers, or as it is when it has no more.
TEST(PicturesOnPaper, APictureIsSentNoDenserThanThePagesDots)
{
    struct Case {
        const char* name;
        QImage image;
        QSizeF target;      // device dots
        QSize sent;         // the image written for it
    };
    QImage keyed(400, 200, QImage::Format_RGB32);
    keyed.fill(Qt::white);
    {
        QPainter painter(&keyed);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::red, 9));
        painter.drawEllipse(20, 20, 360, 160);
    }
    const Case cases[] = {
        {"a photograph in a thumbnail", testsupport::PhotoImage(1600, 1200, 3), {300, 225}, {300, 225}},
        {"a picture smaller than its dots", Sample(100, 75), {1200, 900}, {100, 75}},
        {"a picture as large as its dots", Sample(300, 200), {300, 200}, {300, 200}},
        {"a picture wider than its dots only", Sample(2000, 10), {100.4, 100}, {101, 10}},
        {"a transparent picture over fewer dots", MaskedByColor(keyed, Qt::white), {100, 50}, {100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("p.pdf"));
        {
            QPdfWriter writer(pdf);
            writer.setResolution(600);
            QPainter painter(&writer);
            DrawImageForDevice(painter, QRectF(QPointF(100, 100), c.target), c.image);
            DrawImageForDevice(painter, QRectF(QPointF(100, 1500), c.target), c.image);
            DrawImageForDevice(painter, QRectF(QPointF(1500, 100), c.target * 2), c.image);
        }
        ForgetDeviceImages();
        const std::vector<QSize> sizes = ImageSizes(pdf);
        const QSize twice(std::min(c.image.width(), int(std::ceil(c.target.width() * 2))),
                          std::min(c.image.height(), int(std::ceil(c.target.height() * 2))));
        std::vector<QSize> expected = {c.sent};
        if (twice != c.sent)
            expected.push_back(twice);
        EXPECT_EQ(sizes, expected);
    }
}

namespace {

// A red square (records 1 to 4), then the PNG stream of 40 x 20 pixels as the rows of a
// STRETCHDIBITS (record 5).
QByteArray PngRows(const QByteArray& png)
{
    const QByteArray dib = Words({40, 40, 20, uint32_t(24) << 16 | 1u, 5, uint32_t(png.size()), 0, 0, 0, 0}) + png;
    return EmfBuilder(200, 100).SolidBrush(1, kRed).Rectangle(0, 0, 20, 20)
        .Raw(EmfStretchDib(QRect(0, 0, 200, 100), 40, 20, dib)).Bytes();
}

} // namespace

// A PNG stream damaged in any way inside a metafile: the picture is drawn without its record,
// which is said, and nothing reaches stderr (libpng wrote its errors there, past any message
// handler).
TEST(PictureFormats, DamagedPngRowsAreLeftOutOfTheirMetafileWithoutAWordOnStderr)
{
    ModelRuntime::init();
    for (const testsupport::DamagedPng& damaged : testsupport::DamagedPngs()) {
        SCOPED_TRACE(damaged.name);
        QImage page(240, 140, QImage::Format_RGB32);
        page.fill(Qt::white);
        QString reason;
        bool inPart = false;
        const testsupport::CapturedStderr err;
        {
            QPainter painter(&page);
            reason = DrawGraphic(painter, QRect(20, 20, 200, 100), u"EMF", QImage(), clWhite, false, false,
                                 PngRows(damaged.bytes), &inPart);
        }
        EXPECT_EQ(err.Text(), "");
        EXPECT_EQ(reason.toStdString(), "растровый рисунок в записи 5 не удалось прочитать, и она не нарисована");
        EXPECT_TRUE(inPart);
        EXPECT_EQ(QColor(page.pixel(25, 25)), QColor(255, 0, 0));
    }
    // A sound stream is drawn over the whole picture.
    QImage page(240, 140, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    EXPECT_EQ(DrawGraphic(painter, QRect(20, 20, 200, 100), u"EMF", QImage(), clWhite, false, false,
                          PngRows(testsupport::RedPng(40, 20))),
              QString());
    painter.end();
    EXPECT_EQ(QColor(page.pixel(200, 100)), QColor(255, 0, 0));
}

namespace {

struct RasterReasonCase {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* told; // what the user is told of the picture; empty: it is drawn
    int megabytes = 1; // Qt's image allocation limit the picture is read under
};

void PrintTo(const RasterReasonCase& c, std::ostream* out)
{
    *out << c.name;
}

// A PNG whose header gives `width` x `height` pixels of 1-bit grey, its data a few rows only:
// a picture no reader goes through, refused on its header before any of its data is read.
QByteArray PngHeaderOf(uint32_t width, uint32_t height)
{
    return testsupport::PngSignature() + testsupport::PngChunk("IHDR", testsupport::PngHeaderData(width, height, 1, 0)) +
           testsupport::PngChunk("IDAT", testsupport::Deflated(QByteArray(4 * 8193, '\0'))) + testsupport::PngChunk("IEND", {});
}

// Under an allocation limit of Qt's of one megabyte (pictures of 262,144 pixels of four bytes,
// which bounded pictures before): the bound is the program's own, the pixels a reader goes
// through, and pictures past Qt's limit are drawn.
const RasterReasonCase kRasterReasonCases[] = {
    {"a sound PNG past the pixels of Qt's limit", [] { return testsupport::BlackPng(512, 513); }, ""},
    {"a sound PNG of one row past them", [] { return testsupport::BlackPng(262145, 1); }, ""},
    {"a sound PNG of as many as Qt's limit has", [] { return testsupport::BlackPng(512, 512); }, ""},
    {"a damaged PNG", [] { return testsupport::DamagedPngs().front().bytes; }, "его данные не удалось прочитать"},
    // Read by Qt's PNG handler before, which left libpng's error on stderr.
    {"a PNG whose signature is damaged",
     [] {
         QByteArray bytes = testsupport::RedPng(4, 4);
         bytes[4] = '\n';
         return bytes;
     },
     "его данные не удалось прочитать"},
    {"a damaged PNG whose header gives a size past Qt's limit",
     [] {
         QByteArray bytes = testsupport::BlackPng(512, 513);
         bytes[bytes.size() - 20] = char(bytes[bytes.size() - 20] ^ 0x55); // inside the image data
         return bytes;
     },
     "его данные не удалось прочитать"},
    // Under the limit Qt 6 keeps by default (pictures of 33,554,432 pixels): libpng's own bound
    // of 1,000,000 pixels a side refused sound pictures far under it as unreadable, and one past
    // it was not named by it; one past Qt's limit was a grey box.
    {"a sound PNG 1,000,001 pixels wide", [] { return testsupport::BlackPng(1000001, 4); }, "", 128},
    {"a sound PNG 1,000,001 pixels tall", [] { return testsupport::BlackPng(4, 1000001); }, "", 128},
    {"a sound PNG of one row past 33,554,432 pixels", [] { return testsupport::BlackPng(33554433, 1); }, "", 128},
    // Past the pixels a reader goes through: named by its header, its data never read.
    {"a PNG whose header gives more pixels than a reader goes through", [] { return PngHeaderOf(65536, 16385); },
     "в нём больше 1073741824 точек", 128},
    {"a PNG whose header gives as many as a reader goes through", [] { return PngHeaderOf(65536, 16384); },
     "его данные не удалось прочитать", 128},
};

class RasterPictureReasons : public testing::TestWithParam<RasterReasonCase> {};

} // namespace

// A raster picture that is not drawn says why: a sound one past the bound of pixels every reader
// keeps names that bound (read from its header, its pixels never allocated), a damaged one is
// one whose data could not be read.
TEST_P(RasterPictureReasons, NameTheBoundOfPixels)
{
    ModelRuntime::init();
    const RasterReasonCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(c.megabytes);
    QImage page(240, 140, QImage::Format_RGB32);
    page.fill(Qt::white);
    QString reason;
    const testsupport::CapturedStderr err;
    {
        QPainter painter(&page);
        reason = DrawGraphic(painter, QRect(20, 20, 200, 100), u"PNG", DecodePicture(u"PNG", bytes), clWhite, false,
                             false, bytes);
    }
    QImageReader::setAllocationLimit(limit);
    EXPECT_EQ(reason.toStdString(), c.told);
    EXPECT_EQ(err.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Pictures, RasterPictureReasons, testing::ValuesIn(kRasterReasonCases),
                         [](const testing::TestParamInfo<RasterReasonCase>& info) {
                             return testsupport::ParamName(info.param.name);
                         });

// The user's road: a report page holding a PNG whose header gives more pixels than a reader
// goes through (65,536 x 16,385, a few kilobytes) is prepared and drawn by rptool, which say on
// stderr that the picture is not drawn because of that bound, and draw the page. The bound is
// the program's own: a PNG of 8,193 x 8,193 pixels beside it (past Qt's allocation limit as the
// program runs, 128 MB in Qt 6.4, which was the bound before) is drawn.
TEST(RasterPictureReasons, ThePreparedPageSaysTheBoundOfPixels)
{
    ModelRuntime::init();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string report = folder.filePath(QStringLiteral("big.zi3")).toStdString();
    {
        TrpReport model;
        auto* page = new TrpReportPage(&model);
        page->SetName(QStringLiteral("Page1"));
        auto* band = new TrpReportTitle(page);
        band->SetName(QStringLiteral("Title1"));
        band->SetBounds(0, 0, 718, 200);
        auto* view = new TrpPictureView(band);
        view->SetName(QStringLiteral("Picture1"));
        view->SetBounds(10, 10, 200, 150);
        TrpPicture picture;
        picture.SetData(QStringLiteral("PNG"), PngHeaderOf(65536, 16385));
        view->SetPicture(picture);
        auto* drawn = new TrpPictureView(band);
        drawn->SetName(QStringLiteral("Picture2"));
        drawn->SetBounds(300, 10, 150, 150);
        TrpPicture black;
        black.SetData(QStringLiteral("PNG"), testsupport::BlackPng(8193, 8193));
        drawn->SetPicture(black);
        model.SaveToFile(QString::fromStdString(report));
    }
    const std::string prepared = folder.filePath(QStringLiteral("big.zp3")).toStdString();
    const testsupport::ProgramRun prepare = testsupport::RunProgram({DAX_RPTOOL, "prepare", report, "--out", prepared});
    ASSERT_EQ(prepare.status, 0) << prepare.err;
    const std::string png = folder.filePath(QStringLiteral("big.png")).toStdString();
    const testsupport::ProgramRun render =
        testsupport::RunProgram({DAX_RPTOOL, "zp3-render", prepared, "--page", "1", "--out", png});
    ASSERT_EQ(render.status, 0) << render.err;
    const std::string told = "Рисунок «Picture1» (PNG) не будет нарисован: в нём больше " + std::to_string(kMaxReadPicturePixels) + " точек.";
    ASSERT_LT(kMaxReadPicturePixels, int64_t{65536} * 16385);
    for (const auto* run : {&prepare, &render}) {
        size_t times = 0;
        for (size_t at = run->err.find(told); at != std::string::npos; at = run->err.find(told, at + 1))
            ++times;
        EXPECT_EQ(times, 1u) << run->err;
        EXPECT_EQ(run->err.find("не удалось прочитать"), std::string::npos) << run->err;
    }
    // The black picture drawn: the page's black pixels, its 150 x 150 at least.
    const QImage page(QString::fromStdString(png));
    int black = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            black += qGray(page.pixel(x, y)) < 40;
    EXPECT_GT(black, 140 * 140);
}
