// A picture covers its view and nothing beside it, on the screen, in the PDF export and on
// paper: scenes of framed neighbours (a framed box under a picture of its size, framed shapes
// touching a picture on each side drawn before and after it, a rich memo and a hatched memo in
// framed cells, a metafile at a fraction of a pixel whose last column and row are drawn) and of
// transparent pictures over what lies under them (a picture whose raster operations combine it
// with the shape under it; a PNG with an alpha channel, a metafile that paints part of its
// frame, a stamp ANDed onto the page and a rectangle XORed onto it, each over a yellow shape
// and a line of text, and a stamp whose two squares stand far apart, each its own part of the
// stamp's bitmap where the stamp is exported and printed), of GIFs (opaque, and transparent over a shape and text), of anti-aliased
// words whose white a transparent view leaves out, and of a thumbnail of a large photograph
// (given to paper at the dots it covers) on one page, drawn by rptool zp3-render at scale 2 and exported and
// printed (rptool export, rptool print --pdf) read back by poppler at 192 per inch, frame lines
// included, each scene held to the screen both ways (RoadComparison.h); and the text under
// each transparent picture read back from the export by pdftotext. Written under the C and a
// Russian locale alike.

#include "MetafileBytes.h"
#include "MetafilePages.h"
#include "OwnCupsScheduler.h"
#include "OwnQueue.h"
#include "NoiseImages.h"
#include "ParamName.h"
#include "RoadComparison.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/export/rpImageConverter.h"
#include "report/model/rpClass_views.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <locale>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using testsupport::WithLocale;

namespace pictureneighbours {

// A picture of 100 x 50 pixels in pale yellow with a blue border: its first and last columns
// and rows are blue.
QByteArray BorderedPng()
{
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(QColor(255, 240, 200));
    QPainter painter(&image);
    painter.setPen(QColor(0, 0, 255));
    painter.drawRect(0, 0, 99, 49);
    painter.end();
    return testsupport::ImageFileBytes(image, "PNG");
}

// A metafile of 100 x 50 device pixels drawing green lines along its last column and row and
// a red one along its first.
QByteArray EdgeLinesEmf()
{
    using namespace metafiletest;
    EmfBuilder emf(100, 50);
    emf.Record(kEmfCreatePen, {1, 0, 1, 0, kGreen}).Record(kEmfSelectObject, {1});
    emf.Record(kEmfMoveTo, {99, 0}).Record(kEmfLineTo, {99, 49}).Record(kEmfLineTo, {uint32_t(-1), 49});
    emf.Record(kEmfCreatePen, {2, 0, 1, 0, kRed}).Record(kEmfSelectObject, {2});
    emf.Record(kEmfMoveTo, {0, 49}).Record(kEmfLineTo, {0, uint32_t(-1)});
    return emf.Bytes();
}

// A picture of 100 x 50 pixels with an alpha channel: transparent but for a blue border, an
// opaque green square in its top-left corner and a red disc at half opacity in its middle.
QByteArray TranslucentPng()
{
    QImage image(100, 50, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0, 0, 255), 2));
    painter.drawRect(1, 1, 97, 47);
    painter.fillRect(6, 6, 14, 14, QColor(0, 160, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0, 128));
    painter.drawEllipse(QPointF(60, 25), 16, 16);
    painter.end();
    return testsupport::ImageFileBytes(image, "PNG");
}

// A metafile of 100 x 50 pixels that paints only part of its frame: a blue ellipse on its right
// and a green bar along its top, the rest left as it is.
QByteArray PartlyPaintedEmf()
{
    using namespace metafiletest;
    EmfBuilder emf(100, 50);
    emf.SolidBrush(1, kBlue).Ellipse(55, 8, 95, 42);
    emf.SolidBrush(2, kGreen).Rectangle(0, 0, 40, 8);
    return emf.Bytes();
}

// A metafile of 100 x 50 pixels XORing a rectangle in its middle onto what lies under it.
QByteArray XoredEmf()
{
    using namespace metafiletest;
    EmfBuilder emf(100, 50);
    emf.Raw(EmfStretchDib(QRect(10, 5, 80, 40), 8, 4, Solid(8, 4, 0x00FFFF00), kSrcInvert));
    return emf.Bytes();
}

// The program's own GIF of `image` (its GIF writer, as gif-write and the exports write it); with
// `transparent`, that colour of its table made the GIF's transparent colour.
QByteArray Gif(const QImage& image, std::optional<QRgb> transparent = std::nullopt)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteGIF(buffer, image);
    // The header (13 bytes), the table of 256 colours, then the graphic-control extension:
    // 21 F9 04, its flags, a delay of two bytes, the transparent colour's index.
    constexpr int kTable = 13;
    constexpr int kControl = kTable + 3 * 256;
    for (int i = 0; transparent && i < 256; ++i) {
        const auto at = [&](int k) { return uchar(bytes[kTable + 3 * i + k]); };
        if (qRgb(at(0), at(1), at(2)) == (*transparent | 0xFF000000u)) {
            bytes[kControl + 3] = 1;
            bytes[kControl + 6] = char(i);
            return bytes;
        }
    }
    EXPECT_FALSE(transparent) << "the transparent colour is not in the GIF's table";
    return bytes;
}

// A picture of 100 x 50 pixels on magenta (a GIF's transparent colour): a blue border, a green
// square in its top-left corner and a red disc in its middle.
QImage OnMagenta()
{
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0, 0, 255), 2));
    painter.drawRect(1, 1, 97, 47);
    painter.fillRect(6, 6, 14, 14, QColor(0, 160, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    painter.drawEllipse(QPointF(60, 25), 16, 16);
    return image;
}

// A crop of a screenshot: anti-aliased red words on white, 200 x 60 pixels (its white is what a
// transparent view leaves out by default).
QByteArray RedWordsOnWhite()
{
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(QColor(230, 0, 0));
    painter.drawText(QRect(4, 2, 192, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Итог за май: 12 345"));
    painter.setPen(QColor(0, 0, 200));
    painter.drawText(QRect(4, 30, 192, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Расход 7,5 т"));
    painter.end();
    return testsupport::ImageFileBytes(image, "BMP");
}

// A photograph of 1,600 x 1,200 pixels.
QByteArray LargePhotograph()
{
    return testsupport::ImageFileBytes(testsupport::PhotoImage(1600, 1200, 5), "JPEG");
}

// Where the photograph's thumbnail stands (band pixels): 48 x 36, 300 x 225 dots on paper.
const QRectF kThumbnail(580, 590, 48, 36);

TrpPictureView* Picture(TrpBand& band, const QString& name, const QRectF& at, const QString& kind, const QByteArray& bytes)
{
    auto* view = new TrpPictureView(&band);
    view->SetName(name);
    view->SetBounds(at.x(), at.y(), at.width(), at.height());
    view->KeepAspectRatio = false;
    TrpPicture data;
    data.SetData(kind, bytes);
    view->SetPicture(data);
    return view;
}

TrpMemoView* FramedBox(TrpBand& band, const QString& name, const QRectF& at, const QString& text = {})
{
    TrpMemoView* box = enginetest::AddMemo(&band, name, at.x(), at.y(), at.width(), at.height(), text);
    box->Frame().Typ = kAllFrameSides;
    return box;
}

void FramedShape(TrpBand& band, const QString& name, const QRectF& at)
{
    auto* shape = new TrpShapeView(&band);
    shape->SetName(name);
    shape->SetBounds(at.x(), at.y(), at.width(), at.height());
}

// The four rectangles touching `at` on its left, right, top and bottom.
std::vector<QRectF> Around(const QRectF& at)
{
    return {{at.left() - 50, at.top(), 50, at.height()}, {at.right(), at.top(), 50, at.height()},
            {at.left(), at.top() - 30, at.width(), 30}, {at.left(), at.bottom(), at.width(), 30}};
}

// A yellow shape with a line of text over it, and a transparent picture over both: what the
// picture leaves as it is shows through.
void OverShapeAndText(TrpBand& band, const QString& name, const QRectF& at, const QString& text, const QString& kind,
                      const QByteArray& bytes)
{
    auto* shape = new TrpShapeView(&band);
    shape->SetName(name + QStringLiteral("Shape"));
    shape->SetBounds(at.x(), at.y(), at.width() / 2, at.height());
    shape->Color = RGBColor(0xFF, 0xFF, 0x00);
    enginetest::AddMemo(&band, name + QStringLiteral("Text"), at.x(), at.y() + at.height() / 2 - 9, at.width() + 40, 18, text);
    Picture(band, name, at, kind, bytes)->SetTransparent(true);
}

// A scene: what `place` puts on the band, within `area` (band pixels). Paper's drawing of
// `notOnPaper` is not held to the screen's: Qt's PDF engine draws a hatch's lines elsewhere
// in its tile than its raster engine (the lines as far apart, the same colour, half a tile
// over), so there only what lies around the hatched memo is (its own frame lines stand in the
// hatch's reach). `under` is the text under a transparent
// picture, which the export keeps as text; `black` a part the screen shows black whole, where
// the export shows no letter's outline either.
struct Scene {
    const char* name;
    QRectF area;
    std::function<void(TrpBand&)> place;
    QRectF notOnPaper = QRectF();
    const char* under = nullptr;
    QRectF black = QRectF();
};

std::vector<Scene> Scenes()
{
    const QByteArray png = BorderedPng();
    const QByteArray emf = EdgeLinesEmf();
    const QByteArray translucent = TranslucentPng();
    const QByteArray partly = PartlyPaintedEmf();
    const QByteArray anded = metafiletest::AndedStamp({100, 50}, {10, 10, 30, 30}, {0, 20, 100, 6});
    const QByteArray xored = XoredEmf();
    // Large enough that its reach is found on two bands at the export's 288 per inch, a square in
    // each.
    const QByteArray far = metafiletest::AndedStamp({420, 300}, {10, 10, 20, 20}, {385, 280, 20, 16});
    return {
        {"a framed box under a picture of its size", {10, 10, 120, 70},
         [png](TrpBand& band) {
             FramedBox(band, QStringLiteral("Under"), {20, 20, 100, 50});
             Picture(band, QStringLiteral("OverBox"), {20, 20, 100, 50}, QStringLiteral("PNG"), png);
         }},
        {"framed shapes touching a picture on each side, drawn before it", {200, 20, 220, 130},
         [png](TrpBand& band) {
             const QRectF at(260, 55, 100, 50);
             int n = 0;
             for (const QRectF& side : Around(at))
                 FramedShape(band, QStringLiteral("Before%1").arg(++n), side);
             Picture(band, QStringLiteral("Among"), at, QStringLiteral("PNG"), png);
         }},
        {"framed shapes touching a picture on each side, drawn after it", {450, 20, 220, 130},
         [png](TrpBand& band) {
             const QRectF at(510, 55, 100, 50);
             Picture(band, QStringLiteral("Beneath"), at, QStringLiteral("PNG"), png);
             int n = 0;
             for (const QRectF& side : Around(at))
                 FramedShape(band, QStringLiteral("After%1").arg(++n), side);
         }},
        {"a rich memo in a framed cell beside framed boxes", {10, 190, 260, 90},
         [](TrpBand& band) {
             FramedBox(band, QStringLiteral("RichCell"), {20, 200, 150, 40});
             FramedBox(band, QStringLiteral("RichRight"), {170, 200, 90, 40});
             FramedBox(band, QStringLiteral("RichBelow"), {20, 240, 150, 30});
             TrpMemoView* rich = enginetest::AddMemo(&band, QStringLiteral("Rich"), 20, 200, 150, 40,
                                                     QStringLiteral("<b>Итог</b> за <font color=\"#0000FF\">май</font>"));
             rich->AllowHTMLTags = true;
             rich->Color = clWhite;
         }},
        {"a hatched memo in a framed cell beside framed boxes", {300, 190, 260, 90},
         [](TrpBand& band) {
             TrpMemoView* hatched = FramedBox(band, QStringLiteral("Hatched"), {310, 200, 150, 40});
             hatched->BrushStyle = bsDiagCross;
             FramedBox(band, QStringLiteral("HatchedRight"), {460, 200, 90, 40});
             FramedBox(band, QStringLiteral("HatchedBelow"), {310, 240, 150, 30});
         },
         {306, 196, 158, 48}},
        {"a metafile at a fraction of a pixel over a framed box, its last column and row drawn", {10, 320, 260, 110},
         [emf](TrpBand& band) {
             const QRectF at(20.4, 330.6, 100, 50);
             FramedBox(band, QStringLiteral("UnderMetafile"), at);
             FramedShape(band, QStringLiteral("MetafileRight"), {at.right(), at.top(), 60, at.height()});
             FramedShape(band, QStringLiteral("MetafileBelow"), {at.left(), at.bottom(), at.width(), 30});
             Picture(band, QStringLiteral("Metafile"), at, QStringLiteral("EMF"), emf);
         }},
        {"a transparent picture combining its drawing with a framed shape under it", {300, 320, 140, 80},
         [anded](TrpBand& band) {
             auto* shape = new TrpShapeView(&band);
             shape->SetName(QStringLiteral("UnderAnded"));
             shape->SetBounds(320, 330, 100, 50);
             shape->Color = RGBColor(0xFF, 0xFF, 0x00);
             Picture(band, QStringLiteral("Anded"), {320, 330, 100, 50}, QStringLiteral("EMF"), anded)->SetTransparent(true);
         }},
        {"a transparent PNG with an alpha channel over a shape and text", {10, 470, 170, 80},
         [translucent](TrpBand& band) {
             OverShapeAndText(band, QStringLiteral("Translucent"), {20, 480, 100, 50}, QStringLiteral("Под рисунком PNG"),
                              QStringLiteral("PNG"), translucent);
         },
         {},
         "Под рисунком PNG"},
        {"a transparent metafile painting part of its frame over a shape and text", {190, 470, 170, 80},
         [partly](TrpBand& band) {
             OverShapeAndText(band, QStringLiteral("Partly"), {200, 480, 100, 50}, QStringLiteral("Под метафайлом"),
                              QStringLiteral("EMF"), partly);
         },
         {},
         "Под метафайлом"},
        {"a stamp ANDed onto a shape and text", {370, 470, 170, 80},
         [anded](TrpBand& band) {
             OverShapeAndText(band, QStringLiteral("Stamp"), {380, 480, 100, 50}, QStringLiteral("Под штампом"),
                              QStringLiteral("EMF"), anded);
         },
         {},
         "Под штампом",
         {392, 492, 26, 26}},
        {"a rectangle XORed onto a shape and text", {550, 470, 160, 80},
         [xored](TrpBand& band) {
             OverShapeAndText(band, QStringLiteral("Xored"), {560, 480, 100, 50}, QStringLiteral("Под инверсией"),
                              QStringLiteral("EMF"), xored);
         },
         {},
         "Под инверсией"},
        {"a stamp whose two squares stand far apart, over a shape and text", {10, 690, 440, 320},
         [far](TrpBand& band) {
             OverShapeAndText(band, QStringLiteral("FarStamp"), {20, 700, 420, 300}, QStringLiteral("Между знаками штампа"),
                              QStringLiteral("EMF"), far);
         },
         {},
         "Между знаками штампа"},
        {"an opaque GIF the program wrote", {10, 580, 130, 80},
         [](TrpBand& band) {
             Picture(band, QStringLiteral("Gif"), {20, 590, 100, 50}, QStringLiteral("GIF"),
                     Gif(QImage::fromData(BorderedPng())));
         }},
        {"a transparent GIF over a shape and text", {150, 580, 170, 80},
         [](TrpBand& band) {
             OverShapeAndText(band, QStringLiteral("SeeThroughGif"), {160, 590, 100, 50}, QStringLiteral("Под рисунком GIF"),
                              QStringLiteral("GIF"), Gif(OnMagenta(), qRgb(255, 0, 255)));
         },
         {},
         "Под рисунком GIF"},
        {"anti-aliased words whose white a transparent view leaves out, over a shape", {330, 580, 230, 80},
         [](TrpBand& band) {
             auto* shape = new TrpShapeView(&band);
             shape->SetName(QStringLiteral("UnderWords"));
             shape->SetBounds(340, 590, 200, 60);
             shape->Color = RGBColor(0xFF, 0xFF, 0x00);
             Picture(band, QStringLiteral("Words"), {340, 590, 200, 60}, QStringLiteral("BMP"), RedWordsOnWhite())
                 ->SetTransparent(true);
         }},
        {"a thumbnail of a large photograph", kThumbnail.adjusted(-10, -10, 10, 10),
         [](TrpBand& band) { Picture(band, QStringLiteral("Thumbnail"), kThumbnail, QStringLiteral("JPEG"), LargePhotograph()); }},
    };
}

class PictureNeighbours : public testsupport::UnderLocale {};

} // namespace pictureneighbours

using pictureneighbours::PictureNeighbours;

TEST_P(PictureNeighbours, EachSceneIsDrawnInTheFileAndOnPaperAsOnTheScreen)
{
    const std::vector<pictureneighbours::Scene> scenes = pictureneighbours::Scenes();
    metafilepages::CaseFolder folder;
    {
        enginetest::PreparedReport prepared = exportfixtures::OneBandPages(1, [&](TrpBand& band) {
            band.SetHeight(1010);
            for (const pictureneighbours::Scene& scene : scenes)
                scene.place(band);
        });
        folder.Write(QStringLiteral("n.zp3"), enginetest::SaveStore(prepared.Store()));
    }
    const auto rptool = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString());
        const auto run = testsupport::RunProgram(WithLocale(GetParam(), arguments));
        EXPECT_EQ(run.status, 0) << arguments[1] << ": " << run.err;
    };
    rptool({"zp3-render", folder.Path("n.zp3"), "--page", "1", "--scale", "2", "--out", folder.Path("screen.png")});
    rptool({"export", folder.Path("n.zp3"), "--format", "pdf", "--out", folder.Path("export.pdf")});
    rptool({"print", folder.Path("n.zp3"), "--pdf", folder.Path("paper.pdf")});
    const QImage screen = metafilepages::ReadPicture(folder.Path("screen.png"));
    ASSERT_FALSE(screen.isNull());

    bool keep = false;
    for (const char* road : {"export", "paper"}) {
        std::string output;
        ASSERT_EQ(testsupport::RunCommand(std::string("pdftocairo -r 192 -png -singlefile '") + folder.Path(QString::fromLatin1(road) + ".pdf") +
                                              "' '" + folder.Path(QString::fromLatin1(road)) + "'",
                                          output),
                  0)
            << output;
        const QImage drawn = metafilepages::ReadPicture(folder.Path(QString::fromLatin1(road) + ".png"));
        ASSERT_FALSE(drawn.isNull()) << road;
        const roadcompare::Comparison comparison(screen, drawn, roadcompare::kReadBack);
        for (const pictureneighbours::Scene& scene : scenes) {
            const auto pixels = [](const QRectF& area) {
                const QRectF on = area.translated(metafilepages::kMargin, metafilepages::kMargin);
                return QRect(int(on.left() * 2), int(on.top() * 2), int(on.width() * 2), int(on.height() * 2));
            };
            roadcompare::PartDifference d = comparison.In(pixels(scene.area));
            if (std::string(road) == "paper" && !scene.notOnPaper.isEmpty()) {
                const roadcompare::PartDifference hatch = comparison.In(pixels(scene.notOnPaper));
                d.roadOnly -= hatch.roadOnly;
                d.referenceOnly -= hatch.referenceOnly;
            }
            EXPECT_FALSE(d.Differs(roadcompare::kReadBack)) << scene.name << ": " << road << " differs from the screen: " << d.Describe();
            keep = keep || d.Differs(roadcompare::kReadBack);
            if (!scene.black.isEmpty() && std::string(road) == "export") {
                const QRect part = pixels(scene.black);
                const auto grey = [&](const QImage& image) {
                    int count = 0;
                    for (int y = part.top(); y <= part.bottom(); ++y)
                        for (int x = part.left(); x <= part.right(); ++x)
                            count += std::max({qRed(image.pixel(x, y)), qGreen(image.pixel(x, y)), qBlue(image.pixel(x, y))}) > 60;
                    return count;
                };
                ASSERT_EQ(grey(screen), 0) << scene.name;
                EXPECT_EQ(grey(drawn), 0) << scene.name << ": the export shows letters' outlines in black";
                keep = keep || grey(drawn) != 0;
            }
        }
        if (keep)
            comparison.Marks().save(QString::fromStdString(folder.Path(QString::fromLatin1(road) + "-marks.png")));
    }
    // Paper is given the thumbnail's photograph at the dots it covers (600 an inch), not at its
    // 1,600 x 1,200 pixels: no image of the file is larger.
    std::string list;
    ASSERT_EQ(testsupport::RunCommand("pdfimages -list '" + folder.Path("paper.pdf") + "'", list), 0) << list;
    const QSize dots(int(std::ceil(pictureneighbours::kThumbnail.width() * 600 / 96)),
                     int(std::ceil(pictureneighbours::kThumbnail.height() * 600 / 96)));
    bool thumbnail = false;
    std::istringstream listed(list);
    for (std::string row; std::getline(listed, row);) {
        std::istringstream fields(row);
        int page = 0;
        int number = 0;
        std::string type;
        int width = 0;
        int height = 0;
        if (!(fields >> page >> number >> type >> width >> height) || page != 1)
            continue;
        EXPECT_LT(width, 1600) << list;
        thumbnail = thumbnail || (std::abs(width - dots.width()) <= 1 && std::abs(height - dots.height()) <= 1);
    }
    EXPECT_TRUE(thumbnail) << "no image of " << dots.width() << " x " << dots.height() << " on paper\n" << list;
    keep = keep || !thumbnail;
    // The text under each transparent picture stays text in the export.
    std::string text;
    ASSERT_EQ(testsupport::RunCommand("pdftotext '" + folder.Path("export.pdf") + "' -", text), 0) << text;
    const QString words = QString::fromStdString(text).simplified();
    for (const pictureneighbours::Scene& scene : scenes) {
        if (scene.under != nullptr) {
            EXPECT_TRUE(words.contains(QString::fromUtf8(scene.under))) << scene.name << ": " << text;
            keep = keep || !words.contains(QString::fromUtf8(scene.under));
        }
    }
    if (keep)
        folder.Keep();
}

namespace pictureneighbours {

// What lies under a stamp: each row a thing drawn twice, bare and under a stamp of raster
// operations (a transparent picture view whose metafile ANDs a blue square on white onto what
// lies under it, or inverts a part of it), so that paper, which plays such a picture on a layer
// of what lies under it, is held to the screen there and to the bare copy beside it.
constexpr double kStampedShift = 300;    // the stamped copy lies this far right of the bare one
constexpr double kRowHeight = 100;
const QSize kStampSize(230, 80);         // over the thing, 5 pixels in from the row's corner
const QRect kStampSquare(200, 4, 24, 24); // the blue square, where the things leave room for it
const QRect kInverted(0, 0, 120, 80);     // what the inverting stamp inverts

struct UnderStamp {
    const char* name;
    // Puts the thing into the row whose top left is `at`, naming its views with `suffix`.
    std::function<void(TrpBand&, QPointF at, const QString& suffix)> place;
    bool inverting = false; // under the inverting stamp instead of the ANDed one
};

TrpMemoView* StampedMemo(TrpBand& band, const QString& name, const QRectF& at, const QString& text)
{
    TrpMemoView* memo = enginetest::AddMemo(&band, name, at.x(), at.y(), at.width(), at.height(), text);
    memo->Font().SetSize(12);
    return memo;
}

std::vector<UnderStamp> UnderStamps()
{
    const QString text = QStringLiteral("Итог за май: 12 345");
    return {
        {"memo text upright",
         [text](TrpBand& band, QPointF at, const QString& s) {
             StampedMemo(band, QStringLiteral("Upright") + s, {at.x() + 10, at.y() + 30, 190, 30}, text);
         }},
        {"memo text at 90 degrees",
         [](TrpBand& band, QPointF at, const QString& s) {
             TrpMemoView* memo = StampedMemo(band, QStringLiteral("Turned") + s, {at.x() + 20, at.y() + 8, 40, 80},
                                             QStringLiteral("Итог 12"));
             memo->SetRotation(90);
         }},
        {"a rich memo",
         [](TrpBand& band, QPointF at, const QString& s) {
             TrpMemoView* rich = StampedMemo(band, QStringLiteral("Rich") + s, {at.x() + 10, at.y() + 30, 190, 30},
                                             QStringLiteral("<b>Итог</b> за <font color=\"#C00000\">май</font>"));
             rich->AllowHTMLTags = true;
         }},
        {"a framed shape",
         [](TrpBand& band, QPointF at, const QString& s) {
             auto* shape = new TrpShapeView(&band);
             shape->SetName(QStringLiteral("Shape") + s);
             shape->SetBounds(at.x() + 20, at.y() + 20, 160, 55);
             shape->Shape = skEllipse;
             shape->Color = RGBColor(0xFF, 0xE0, 0x40);
         }},
        {"a diagonal line",
         [](TrpBand& band, QPointF at, const QString& s) {
             auto* line = new TrpLineView(&band);
             line->SetName(QStringLiteral("Line") + s);
             line->SetBounds(at.x() + 20, at.y() + 15, 170, 65);
             line->Diagonal = true;
             line->Frame().SetWidth(2);
         }},
        {"memo text under an inverting stamp",
         [text](TrpBand& band, QPointF at, const QString& s) {
             StampedMemo(band, QStringLiteral("Inverted") + s, {at.x() + 10, at.y() + 30, 190, 30}, text);
         },
         true},
    };
}

// The prepared page of every row, bare at the left and stamped at the right.
QByteArray StampPage(const std::vector<UnderStamp>& rows)
{
    enginetest::PreparedReport prepared = exportfixtures::OneBandPages(1, [&](TrpBand& band) {
        band.SetHeight(rows.size() * kRowHeight + 20);
        for (size_t r = 0; r < rows.size(); ++r) {
            const QPointF bare(20, 10 + r * kRowHeight);
            const QPointF stamped = bare + QPointF(kStampedShift, 0);
            rows[r].place(band, bare, QStringLiteral("Bare%1").arg(r + 1));
            rows[r].place(band, stamped, QStringLiteral("Stamped%1").arg(r + 1));
            const QByteArray stamp = rows[r].inverting ? metafiletest::InvertingStamp(kStampSize, kInverted)
                                                       : metafiletest::AndedStamp(kStampSize, kStampSquare);
            TrpPictureView* view = Picture(band, QStringLiteral("Stamp%1").arg(r + 1),
                                           QRectF(stamped + QPointF(5, 5), QSizeF(kStampSize)), QStringLiteral("EMF"), stamp);
            view->SetTransparent(true);
        }
    });
    return enginetest::SaveStore(prepared.Store());
}

// Band pixels to the pixels of a drawing at `dpi` whose corner is the band's point `origin`.
QRect OnDrawing(const QRectF& area, double dpi, QPointF origin = QPointF(-metafilepages::kMargin, -metafilepages::kMargin))
{
    const double k = dpi / 96;
    const QRectF on = area.translated(-origin);
    return QRect(int(std::lround(on.left() * k)), int(std::lround(on.top() * k)), int(std::lround(on.width() * k)),
                 int(std::lround(on.height() * k)));
}

// The stamp's area of row `r`, in its bare or stamped copy (band pixels).
QRectF StampArea(size_t r, bool stamped)
{
    return QRectF(QPointF(25 + (stamped ? kStampedShift : 0), 15 + r * kRowHeight), QSizeF(kStampSize));
}

// What of a copy's stamp area its ink is measured in: all of it but the blue square's place or,
// under the inverting stamp, what the stamp inverts, its edges left out (band pixels).
QRectF InkArea(size_t r, bool stamped, bool inverting, QRectF* square)
{
    const QRectF area = StampArea(r, stamped);
    *square = QRectF(kStampSquare).translated(area.topLeft()).adjusted(-2, -2, 2, 2);
    return inverting ? QRectF(kInverted).translated(area.topLeft()).adjusted(2, 2, -2, -2) : area;
}

// The rows' part of the page, whose ink is measured as a printer prints it: at the printer's
// 600 per inch, without smoothing (a line a printer's pixel wide is a pixel there, where a reader
// at a lower resolution widens it, and smoothing leaves gaps between such lines side by side),
// in band pixels.
const QRectF kMeasured(20, 10, kStampedShift + 250, 6 * kRowHeight);

// The ink of a copy in a drawing of kMeasured at 600 per inch (of the stamped copy of an
// inverting row, what the stamp inverted inverted back).
double CopyInk(QImage drawing, size_t r, bool stamped, bool inverting)
{
    QRectF square;
    const QRect area = OnDrawing(InkArea(r, stamped, inverting, &square), 600, kMeasured.topLeft());
    if (stamped && inverting) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                drawing.setPixel(x, y, drawing.pixel(x, y) ^ 0x00FFFFFF);
        return metafilepages::Ink(drawing, area);
    }
    return metafilepages::Ink(drawing, area) - metafilepages::Ink(drawing, OnDrawing(square, 600, kMeasured.topLeft()));
}

// The drawing in shades of grey (a queue without colour prints so).
QImage Grey(const QImage& drawing)
{
    return drawing.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
}

} // namespace pictureneighbours

// Everything under a stamp prints as the screen shows it: on the PDF-file printer and on a CUPS
// queue (whose job keeps the PDF Qt sends it), each read back by poppler at 192 per inch, every
// row's stamped copy held to the screen's drawing (zp3-render at scale 2) both ways, and the ink
// of what lies under the stamp (the blue square's place left out, an inverted part inverted
// back) within a few per cent of the bare copy's beside it on the same paper: text under the
// stamp is the page's own text, at its size and place.
TEST_P(PictureNeighbours, WhatLiesUnderAStampPrintsAsTheScreenShowsIt)
{
    const std::vector<pictureneighbours::UnderStamp> rows = pictureneighbours::UnderStamps();
    metafilepages::CaseFolder folder;
    folder.Write(QStringLiteral("s.zp3"), pictureneighbours::StampPage(rows));
    QTemporaryDir cups;
    testsupport::OwnCupsScheduler scheduler(cups.path());
    ASSERT_TRUE(scheduler.Started()) << scheduler.ErrorLog();
    const testsupport::CupsServerScope server(scheduler.Socket());
    std::string said;
    ASSERT_EQ(testsupport::RunCommand("lpadmin -p Capture -E -v 'capture:" + scheduler.Jobs().toStdString() + "' -m raw 2>&1",
                                      said),
              0)
        << said << scheduler.ErrorLog();
    const auto rptool = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString());
        const auto run = testsupport::RunProgram(WithLocale(GetParam(), arguments));
        EXPECT_EQ(run.status, 0) << arguments[1] << ": " << run.err;
    };
    rptool({"zp3-render", folder.Path("s.zp3"), "--page", "1", "--scale", "2", "--out", folder.Path("screen.png")});
    rptool({"print", folder.Path("s.zp3"), "--pdf", folder.Path("paper.pdf")});
    rptool({"print", folder.Path("s.zp3"), "--printer", "Capture"});
    ASSERT_TRUE(testsupport::WaitForFile(scheduler.Jobs() + QStringLiteral("/job-1.args"))) << scheduler.ErrorLog();
    ASSERT_TRUE(QFile::copy(scheduler.Jobs() + QStringLiteral("/job-1.data"), folder.Folder() + QStringLiteral("/queue.pdf")));
    const QImage screen = metafilepages::ReadPicture(folder.Path("screen.png"));
    ASSERT_FALSE(screen.isNull());

    bool keep = false;
    for (const char* road : {"paper", "queue"}) {
        const std::string pdf = folder.Path(QString::fromLatin1(road) + ".pdf");
        const QRect measured = pictureneighbours::OnDrawing(pictureneighbours::kMeasured, 600);
        std::string output;
        ASSERT_EQ(testsupport::RunCommand("pdftocairo -r 192 -png -singlefile '" + pdf + "' '" +
                                              folder.Path(QString::fromLatin1(road)) + "'",
                                          output),
                  0)
            << output;
        ASSERT_EQ(testsupport::RunCommand("pdftocairo -r 600 -antialias none -png -singlefile -x " + std::to_string(measured.x()) + " -y " +
                                              std::to_string(measured.y()) + " -W " + std::to_string(measured.width()) +
                                              " -H " + std::to_string(measured.height()) + " '" + pdf + "' '" +
                                              folder.Path(QString::fromLatin1(road) + "-600") + "'",
                                          output),
                  0)
            << output;
        const QImage drawn = metafilepages::ReadPicture(folder.Path(QString::fromLatin1(road) + ".png"));
        const QImage fine = metafilepages::ReadPicture(folder.Path(QString::fromLatin1(road) + "-600.png"));
        ASSERT_FALSE(drawn.isNull() || fine.isNull()) << road;
        // The test's queue has no colour: it prints in shades of grey, held to the screen's.
        const bool grey = std::string(road) == "queue";
        const roadcompare::Comparison comparison(grey ? pictureneighbours::Grey(screen) : screen,
                                                 grey ? pictureneighbours::Grey(drawn) : drawn, roadcompare::kReadBack);
        for (size_t r = 0; r < rows.size(); ++r) {
            const roadcompare::PartDifference d =
                comparison.In(pictureneighbours::OnDrawing(pictureneighbours::StampArea(r, true), 192));
            EXPECT_FALSE(d.Differs(roadcompare::kReadBack))
                << rows[r].name << ": " << road << " differs from the screen under the stamp: " << d.Describe();
            const double bare = pictureneighbours::CopyInk(fine, r, false, rows[r].inverting);
            const double stamped = pictureneighbours::CopyInk(fine, r, true, rows[r].inverting);
            EXPECT_GT(bare, 500) << rows[r].name << ": " << road << " drew nothing bare";
            EXPECT_NEAR(stamped / bare, 1.0, 0.06)
                << rows[r].name << ": on " << road << " the ink under the stamp is " << stamped << ", bare " << bare;
            keep = keep || d.Differs(roadcompare::kReadBack) || std::abs(stamped / bare - 1) > 0.06;
        }
        if (keep)
            comparison.Marks().save(QString::fromStdString(folder.Path(QString::fromLatin1(road) + "-marks.png")));
    }
    if (keep)
        folder.Keep();
}

namespace pictureneighbours {

// A stamp whose reach is cut where the bands it is found on meet: blue squares ANDed in a
// staircase down a transparent view, one square a row of cells, each row's a column or none
// right of the row above's, over a yellow shape and lines of text. Every band (about 90 report
// pixels high on paper's 600 per inch, 390 at the export's 288) holds a stretch of the staircase beside
// the stretch above rather than under it, so each stretch is a part of its own, and the square
// of the row a band edge crosses is drawn by two parts, each up to and over that edge.
constexpr int kStepCell = 20;                 // a square's side, report pixels
constexpr int kStepColumns = 15;
constexpr int kStepRows = 20;
const QRectF kSteps(10, 20, kStepColumns * kStepCell, kStepRows * kStepCell); // band pixels

// The column of the square in row `y` of cells.
int StepColumn(int y)
{
    return y * (kStepColumns - 1) / (kStepRows - 1);
}

QByteArray StepsPage()
{
    using namespace metafiletest;
    const QByteArray dib = Dib(kStepColumns, kStepRows, 24,
                               [](int x, int y) -> uint32_t { return x == StepColumn(y) ? 0x0000FF : 0xFFFFFF; });
    EmfBuilder emf(int(kSteps.width()), int(kSteps.height()));
    emf.Raw(EmfStretchDib(QRect(QPoint(0, 0), kSteps.size().toSize()), kStepColumns, kStepRows, dib, kSrcAnd));
    const QByteArray stamp = emf.Bytes();
    enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
        1,
        [&](TrpBand& band) {
            band.SetHeight(kSteps.bottom() + 20);
            auto* shape = new TrpShapeView(&band);
            shape->SetName(QStringLiteral("StepsShape"));
            shape->SetBounds(kSteps.x(), kSteps.y(), kSteps.width() / 2, kSteps.height());
            shape->Color = RGBColor(0xFF, 0xFF, 0x00);
            for (int line = 0; line < 8; ++line)
                enginetest::AddMemo(&band, QStringLiteral("StepsText%1").arg(line + 1), kSteps.x(), kSteps.y() + 15 + line * 50,
                                    kSteps.width(), 18, QStringLiteral("Под ступенями штампа %1").arg(line + 1));
            Picture(band, QStringLiteral("Steps"), kSteps, QStringLiteral("EMF"), stamp)->SetTransparent(true);
        },
        {},
        // The page no larger than the stamp needs: drawn whole at 600 per inch.
        [](TrpReportPage& page) {
            page.SetPaperWidth(105);
            page.SetPaperHeight(148);
        });
    return enginetest::SaveStore(prepared.Store());
}

// The pixels of a drawing of the page at `dpi`, inside the squares (`inset` of its pixels in
// from their edges), whose red is past what the stamp leaves there: it ANDs blue, blue on white,
// black on yellow and on text, and where its parts leave a seam the page's white or yellow shows.
// `most`: the red the stamp may leave (a queue printing in shades of grey leaves blue's
// brightness, about 40).
int SeamPixels(const QImage& drawing, double dpi, int inset, int most = 40)
{
    int seams = 0;
    for (int row = 0; row < kStepRows; ++row) {
        const QRectF square(kSteps.left() + StepColumn(row) * kStepCell, kSteps.top() + row * kStepCell, kStepCell, kStepCell);
        const QRect inside = OnDrawing(square, dpi).adjusted(inset, inset, -inset, -inset) & drawing.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                seams += qRed(drawing.pixel(x, y)) > most ? 1 : 0;
    }
    return seams;
}

} // namespace pictureneighbours

// Where a stamp's reach is cut between the bands it is found on, its parts meet without a seam
// at every resolution its file is read or printed at: the export's and paper's files, and the
// job a queue took (drawn at the queue's 1200 per inch), read back by poppler at 96, 150, 192,
// 300 and 600 per inch, and at 137, at which the band edges of the first two fall within a
// pixel, show each square of a staircase stamp (every band edge crosses one) whole, as the screen's drawing at that resolution (zp3-render) does.
TEST_P(PictureNeighbours, AStampCutWhereItsBandsMeetShowsNoSeamAtAnyResolution)
{
    metafilepages::CaseFolder folder;
    folder.Write(QStringLiteral("steps.zp3"), pictureneighbours::StepsPage());
    apptest::OwnQueue queue(QStringLiteral("Capture"));
    ASSERT_TRUE(queue.Ready()) << queue.Log();
    const auto rptool = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString());
        const auto run = testsupport::RunProgram(WithLocale(GetParam(), arguments));
        EXPECT_EQ(run.status, 0) << arguments[1] << ": " << run.err;
    };
    rptool({"export", folder.Path("steps.zp3"), "--format", "pdf", "--out", folder.Path("export.pdf")});
    rptool({"print", folder.Path("steps.zp3"), "--pdf", folder.Path("paper.pdf")});
    rptool({"print", folder.Path("steps.zp3"), "--printer", "Capture"});
    const QStringList jobs = queue.Jobs();
    ASSERT_EQ(jobs.size(), 1) << jobs.join(u'\n').toStdString() << queue.Log();
    const QString job = queue.JobData(jobs[0]);
    ASSERT_TRUE(!job.isEmpty() && QFile::copy(job, folder.Folder() + QStringLiteral("/queue.pdf"))) << queue.Log();
    // Where a reader rounds a square's edges, in its pixels; a road's bitmap it scales up is
    // smoothed over one of that bitmap's pixels besides.
    constexpr int kInset = 2;
    const std::map<std::string, double> bitmapDpi = {{"export", 288}, {"paper", 600}, {"queue", 1200}};
    const std::vector<double> resolutions = {96, 150, 192, 300, 600, 137};
    bool keep = false;
    for (const double dpi : resolutions) {
        const std::string at = std::to_string(int(dpi));
        SCOPED_TRACE(at + " per inch");
        std::ostringstream scale;
        scale.imbue(std::locale::classic());
        scale.precision(9);
        scale << dpi / 96;
        rptool({"zp3-render", folder.Path("steps.zp3"), "--page", "1", "--scale", scale.str(), "--out",
                folder.Path(QString::fromStdString("screen-" + at + ".png"))});
        const QImage screen = metafilepages::ReadPicture(folder.Path(QString::fromStdString("screen-" + at + ".png")));
        ASSERT_FALSE(screen.isNull());
        ASSERT_EQ(pictureneighbours::SeamPixels(screen, dpi, kInset), 0) << "the screen's squares";
        for (const char* road : {"export", "paper", "queue"}) {
            const std::string drawn = std::string(road) + "-" + at;
            std::string output;
            ASSERT_EQ(testsupport::RunCommand("pdftocairo -r " + at + " -png -singlefile '" + folder.Path(QString::fromLatin1(road) + ".pdf") +
                                                  "' '" + folder.Path(QString::fromStdString(drawn)) + "'",
                                              output),
                      0)
                << output;
            const QImage drawing = metafilepages::ReadPicture(folder.Path(QString::fromStdString(drawn + ".png")));
            ASSERT_FALSE(drawing.isNull()) << road;
            const int inset = kInset + int(std::ceil(dpi / bitmapDpi.at(road)));
            // The test's queue has no colour: blue on white is a dark grey, the page's yellow and
            // white through a seam lighter than half.
            const bool grey = std::string(road) == "queue";
            const int seams = pictureneighbours::SeamPixels(drawing, dpi, inset, grey ? 128 : 40);
            EXPECT_EQ(seams, 0) << road << ": pixels of the page showing through the stamp's squares";
            keep = keep || seams != 0;
        }
    }
    if (keep)
        folder.Keep();
}

DAX_INSTANTIATE_UNDER_LOCALES(PictureNeighbours);

namespace pictureneighbours {

// What the export writes for a picture view over a shape and text: an image, and with it a soft
// mask where the picture lets through what lies under it.
struct Letting {
    const char* name;
    std::function<void(TrpPictureView&)> set;
    int images;   // image objects on its page
    int masks;    // soft masks among them
};

std::vector<Letting> Lettings()
{
    const auto show = [](const QString& kind, const QByteArray& bytes, bool transparent) {
        return [kind, bytes, transparent](TrpPictureView& view) {
            TrpPicture data;
            if (!bytes.isEmpty())
                data.SetData(kind, bytes);
            view.SetPicture(data);
            view.SetTransparent(transparent);
        };
    };
    const QByteArray opaque = BorderedPng();
    const QByteArray stamp = metafiletest::AndedStamp({100, 50}, {10, 10, 30, 30}, {0, 20, 100, 6});
    // Every picture but one is of the view's proportions.
    return {
        {"an opaque view of a PNG with an alpha channel", show(QStringLiteral("PNG"), TranslucentPng(), false), 1, 0},
        {"a transparent view that an opaque PNG fills", show(QStringLiteral("PNG"), opaque, true), 1, 0},
        {"a transparent view of a PNG with an alpha channel", show(QStringLiteral("PNG"), TranslucentPng(), true), 1, 1},
        {"a transparent view keeping a square opaque PNG's proportions",
         show(QStringLiteral("PNG"),
              [] {
                  QImage square(50, 50, QImage::Format_RGB32);
                  square.fill(QColor(255, 240, 200));
                  return testsupport::ImageFileBytes(square, "PNG");
              }(),
              true),
         1, 1},
        {"a transparent metafile painting part of its frame", show(QStringLiteral("EMF"), PartlyPaintedEmf(), true), 1, 1},
        {"a transparent stamp ANDed onto what lies under it", show(QStringLiteral("EMF"), stamp, true), 1, 1},
        {"an opaque view of the same stamp", show(QStringLiteral("EMF"), stamp, false), 1, 0},
        {"a transparent metafile XORing its whole frame",
         show(QStringLiteral("EMF"),
              [] {
                  using namespace metafiletest;
                  EmfBuilder emf(100, 50);
                  emf.Raw(EmfStretchDib(QRect(0, 0, 100, 50), 8, 4, Solid(8, 4, 0x00FFFF00), kSrcInvert));
                  return emf.Bytes();
              }(),
              true),
         1, 0},
        {"a transparent view without a picture", show(QString(), QByteArray(), true), 0, 0},
    };
}

class PdfPictureMasks : public testsupport::UnderLocale {};

} // namespace pictureneighbours

using pictureneighbours::PdfPictureMasks;

// A picture view's image in the export bears a soft mask exactly where the view is transparent
// and its picture leaves something under it as it was: one page a case, read by pdfimages from
// the file rptool export writes; the same file protected shows each page alike.
TEST_P(PdfPictureMasks, ATransparentPictureAloneIsLetThroughWhereItLeavesWhatLiesUnderIt)
{
    const std::vector<pictureneighbours::Letting> lettings = pictureneighbours::Lettings();
    metafilepages::CaseFolder folder;
    {
        TrpPictureView* tried = nullptr;
        enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
            int(lettings.size()),
            [&](TrpBand& band) {
                band.SetHeight(120);
                auto* shape = new TrpShapeView(&band);
                shape->SetName(QStringLiteral("Under"));
                shape->SetBounds(20, 20, 50, 50);
                shape->Color = RGBColor(0xFF, 0xFF, 0x00);
                enginetest::AddMemo(&band, QStringLiteral("Text"), 20, 36, 140, 18, QStringLiteral("Под рисунком"));
                tried = pictureneighbours::Picture(band, QStringLiteral("Tried"), {20, 20, 100, 50}, QStringLiteral("PNG"),
                                                   pictureneighbours::BorderedPng());
                tried->KeepAspectRatio = true;
            },
            [&](int page, TrpBand&) { lettings[size_t(page - 1)].set(*tried); });
        folder.Write(QStringLiteral("m.zp3"), enginetest::SaveStore(prepared.Store()));
    }
    // Plain, and protected: each mask encrypted with its own object's key.
    for (const char* name : {"m", "protected"}) {
        std::vector<std::string> arguments = {QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString(), "export",
                                              folder.Path("m.zp3"), "--format", "pdf", "--out",
                                              folder.Path(QString::fromLatin1(name) + ".pdf")};
        if (std::string(name) == "protected")
            arguments.insert(arguments.end(), {"--set", "OwnerPassword=owner"});
        const auto run = testsupport::RunProgram(WithLocale(GetParam(), arguments));
        ASSERT_EQ(run.status, 0) << run.err;
    }
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("qpdf --check '" + folder.Path("protected.pdf") + "'", output), 0) << output;
    for (const char* name : {"m", "protected"})
        ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 96 -png '" + folder.Path(QString::fromLatin1(name) + ".pdf") + "' '" +
                                              folder.Path(QString::fromLatin1(name)) + "'",
                                          output),
                  0)
            << output;
    for (size_t k = 0; k < lettings.size(); ++k) {
        const QString page = QStringLiteral("-%1.png").arg(k + 1);
        EXPECT_TRUE(metafilepages::ReadPicture(folder.Path(QStringLiteral("m") + page)) ==
                    metafilepages::ReadPicture(folder.Path(QStringLiteral("protected") + page)))
            << lettings[k].name << ": the protected file shows it otherwise";
    }
    std::string list;
    ASSERT_EQ(testsupport::RunCommand("pdfimages -list '" + folder.Path("m.pdf") + "'", list), 0) << list;
    std::vector<int> images(lettings.size(), 0);
    std::vector<int> masks(lettings.size(), 0);
    std::istringstream rows(list);
    std::string row;
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        int page = 0;
        int number = 0;
        std::string type;
        if (!(fields >> page >> number >> type) || page < 1 || size_t(page) > lettings.size())
            continue;
        if (type == "image")
            ++images[size_t(page - 1)];
        else if (type == "smask")
            ++masks[size_t(page - 1)];
    }
    for (size_t k = 0; k < lettings.size(); ++k) {
        EXPECT_EQ(images[k], lettings[k].images) << lettings[k].name << "\n" << list;
        EXPECT_EQ(masks[k], lettings[k].masks) << lettings[k].name << "\n" << list;
    }
}

DAX_INSTANTIATE_UNDER_LOCALES(PdfPictureMasks);
