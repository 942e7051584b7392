// A picture stretched so far past the page that only its part on the page is drawn lands on the
// page as the whole picture would, pixel for pixel: one row for each road that draws only that
// part (a picture view and a metafile's bitmap on the screen's bitmap, a stamp of raster
// operations played there, the PDF writer of paper and the PDF export, a stamp flattened on
// paper's bitmaps), each against a plain QPainter drawing of the same bitmap onto a bitmap
// large enough to hold it whole, cut to the page. The bitmap is a stamp of 35 x 50 pixels,
// white with a dark blue square of 2 x 2 pixels, each pixel 48 device pixels across (the page
// of 72 shows a pixel and a half) or 200 (the page lies within two of them), its square's corner
// a fraction of a pixel inside the page: a part cut there at a fraction of a pixel and
// smoothed as it was made came out one pale blue where the square is sharp.

#include "MetafileBytes.h"
#include "ParamName.h"
#include "Subprocess.h"

#include "report/model/ModelRuntime.h"
#include "report/model/rpGraphicUtils.h"

#include <QImage>
#include <QPoint>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

constexpr int kPage = 72;                          // the page's pixels each way
constexpr int kStampWidth = 35;
constexpr int kStampHeight = 50;
constexpr QRgb kSquare = 0xFF0000A0;               // dark blue
constexpr int kSquareLeft = 17, kSquareTop = 24;   // its first pixel; it is 2 x 2

QRgb StampPixel(int x, int y)
{
    const bool in = x >= kSquareLeft && x < kSquareLeft + 2 && y >= kSquareTop && y < kSquareTop + 2;
    return in ? kSquare : 0xFFFFFFFF;
}

QImage Stamp()
{
    QImage image(kStampWidth, kStampHeight, QImage::Format_RGB32);
    for (int y = 0; y < kStampHeight; ++y)
        for (int x = 0; x < kStampWidth; ++x)
            image.setPixel(x, y, StampPixel(x, y));
    return image;
}

enum class Device { Bitmap, Pdf };
enum class Drawn { PictureView, MetafileBitmap, MetafileStamp };

struct PartRoad {
    const char* name;
    Device device;
    Drawn drawn;
    bool smooth; // the picture view's smoothing
    int each;    // device pixels of each of the stamp's pixels
    QPoint at;   // where the square's top left corner lands on the page
};

void PrintTo(const PartRoad& road, std::ostream* out)
{
    *out << road.name;
}

// Where the stamp stands on the page.
QRect Placed(const PartRoad& road)
{
    return QRect(road.at.x() - kSquareLeft * road.each, road.at.y() - kSquareTop * road.each, kStampWidth * road.each,
                 kStampHeight * road.each);
}

// The reference: a plain QPainter drawing of the whole stamp on a bitmap that holds the part
// of it around the page, cut to the page.
QImage Reference(const PartRoad& road)
{
    const QRect placed = Placed(road);
    const int margin = road.each * 3;
    QImage large(kPage + 2 * margin, kPage + 2 * margin, QImage::Format_RGB32);
    large.fill(Qt::white);
    QPainter painter(&large);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, road.smooth);
    painter.drawImage(QRectF(placed.translated(margin, margin)), Stamp());
    painter.end();
    return large.copy(margin, margin, kPage, kPage);
}

// The stamp as a metafile of the page's size stretching its bitmap to where it stands, copied
// or ANDed onto the white page (which leaves it as it is, though played with raster operations).
QByteArray StampMetafile(const PartRoad& road)
{
    using namespace metafiletest;
    EmfBuilder emf(kPage, kPage);
    const QByteArray dib = Dib(kStampWidth, kStampHeight, 24, [](int x, int y) { return StampPixel(x, y) & 0x00FFFFFFu; });
    emf.Raw(EmfStretchDib(Placed(road), kStampWidth, kStampHeight, dib, road.drawn == Drawn::MetafileStamp ? kSrcAnd : kSrcCopy));
    return emf.Bytes();
}

void DrawOn(QPainter& painter, const PartRoad& road)
{
    if (road.drawn == Drawn::PictureView)
        DrawGraphic(painter, Placed(road), u"PNG", Stamp(), clWhite, false, road.smooth, QByteArray());
    else
        DrawGraphic(painter, QRect(0, 0, kPage, kPage), u"EMF", QImage(), clWhite, false, false, StampMetafile(road));
}

QImage DrawnOnTheRoad(const PartRoad& road, const QTemporaryDir& folder)
{
    if (road.device == Device::Bitmap) {
        QImage page(kPage, kPage, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        DrawOn(painter, road);
        return page;
    }
    // A page of 72 points at 72 an inch, read back by poppler at 72 an inch.
    const QString pdf = folder.filePath(QStringLiteral("part.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(kPage, kPage), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        DrawOn(painter, road);
    }
    std::string output;
    const std::string prefix = folder.filePath(QStringLiteral("part")).toStdString();
    EXPECT_EQ(testsupport::RunCommand("pdftoppm -r 72 -singlefile -png '" + pdf.toStdString() + "' '" + prefix + "' 2>&1", output), 0)
        << output;
    return QImage(QString::fromStdString(prefix + ".png")).convertToFormat(QImage::Format_RGB32);
}

class PicturePartsOnThePage : public testing::TestWithParam<PartRoad> {};

} // namespace

TEST_P(PicturePartsOnThePage, LandAsTheWholePictureWould)
{
    ModelRuntime::init();
    const PartRoad& road = GetParam();
    QTemporaryDir folder;
    const QImage drawn = DrawnOnTheRoad(road, folder);
    ASSERT_EQ(drawn.size(), QSize(kPage, kPage));
    const QImage reference = Reference(road);
    // A pixel differs where a channel is more than a sixth of its range off; a reader's edge
    // and a smoothing painter's fixed point are allowed a line of pixels along each edge.
    int differing = 0;
    for (int y = 0; y < kPage; ++y)
        for (int x = 0; x < kPage; ++x) {
            const QRgb a = drawn.pixel(x, y), b = reference.pixel(x, y);
            differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 42;
        }
    EXPECT_LE(differing, 2 * kPage) << "of " << kPage * kPage << " pixels; the square's middle drawn "
                                    << QColor(drawn.pixel(kPage - 4, kPage - 4)).name().toStdString() << ", the corner "
                                    << QColor(drawn.pixel(2, 2)).name().toStdString();
}

// The square's corner a fraction of a pixel inside the page (half a pixel, at most 40 device
// pixels), so that the white before it, its corner and its middle lie on the page; and, for a
// smoothing painter, the square's right edge an eighth of a pixel before the page's left one,
// where the whole picture blends the square into the first pixel on the page.
const PartRoad kPartRoads[] = {
    {"a picture view on the screen's bitmap", Device::Bitmap, Drawn::PictureView, false, 48, {24, 24}},
    {"a smoothed picture view on the screen's bitmap", Device::Bitmap, Drawn::PictureView, true, 48, {24, 24}},
    {"a smoothed picture view just past the square on the screen's bitmap", Device::Bitmap, Drawn::PictureView, true, 48, {-102, 0}},
    {"a metafile's bitmap on the screen's bitmap", Device::Bitmap, Drawn::MetafileBitmap, false, 48, {24, 24}},
    {"a metafile's stamp on the screen's bitmap", Device::Bitmap, Drawn::MetafileStamp, false, 48, {24, 24}},
    {"a metafile's bitmap of pixels past the page on the screen's bitmap", Device::Bitmap, Drawn::MetafileBitmap, false, 200, {40, 40}},
    {"a picture view on paper", Device::Pdf, Drawn::PictureView, false, 48, {24, 24}},
    {"a metafile's bitmap on paper", Device::Pdf, Drawn::MetafileBitmap, false, 48, {24, 24}},
    {"a metafile's stamp flattened on paper", Device::Pdf, Drawn::MetafileStamp, false, 48, {24, 24}},
    {"a metafile's bitmap of pixels past the page on paper", Device::Pdf, Drawn::MetafileBitmap, false, 200, {40, 40}},
};

INSTANTIATE_TEST_SUITE_P(Roads, PicturePartsOnThePage, testing::ValuesIn(kPartRoads),
                         [](const testing::TestParamInfo<PartRoad>& info) { return testsupport::ParamName(info.param.name); });
