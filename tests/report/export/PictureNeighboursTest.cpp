// A picture covers its view and nothing beside it, on the screen, in the PDF export and on
// paper: scenes of framed neighbours (a framed box under a picture of its size, framed shapes
// touching a picture on each side drawn before and after it, a rich memo and a hatched memo in
// framed cells, a metafile at a fraction of a pixel whose last column and row are drawn) and of
// transparent pictures over what lies under them (a picture whose raster operations combine it
// with the shape under it; a PNG with an alpha channel, a metafile that paints part of its
// frame, a stamp ANDed onto the page and a rectangle XORed onto it, each over a yellow shape
// and a line of text) on one page, drawn by rptool zp3-render at scale 2 and exported and
// printed (rptool export, rptool print --pdf) read back by poppler at 192 per inch, frame lines
// included, each scene held to the screen both ways (RoadComparison.h); and the text under
// each transparent picture read back from the export by pdftotext. Written under the C and a
// Russian locale alike.

#include "MetafileBytes.h"
#include "MetafilePages.h"
#include "NoiseImages.h"
#include "ParamName.h"
#include "RoadComparison.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_views.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// A metafile of 100 x 50 pixels that combines what it draws with what lies under it: a blit
// ANDed onto the page, white (leaving what is under it) but for a blue square and a grey band.
QByteArray AndedEmf()
{
    using namespace metafiletest;
    const QByteArray dib = Dib(100, 50, 24, [](int x, int y) -> uint32_t {
        if (x >= 10 && x < 40 && y >= 10 && y < 40)
            return 0x0000FF;
        return y >= 20 && y < 26 ? 0x808080 : 0xFFFFFF;
    });
    EmfBuilder emf(100, 50);
    emf.Raw(EmfStretchDib(QRect(0, 0, 100, 50), 100, 50, dib, kSrcAnd));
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
// hatch's reach); and paper draws a memo's text under a picture of raster operations on a
// bitmap of 96 per inch, whose text is not the page's. `under` is the text under a transparent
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
    const QByteArray anded = AndedEmf();
    const QByteArray xored = XoredEmf();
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
         {370, 470, 170, 80},
         "Под штампом",
         {392, 492, 26, 26}},
        {"a rectangle XORed onto a shape and text", {550, 470, 160, 80},
         [xored](TrpBand& band) {
             OverShapeAndText(band, QStringLiteral("Xored"), {560, 480, 100, 50}, QStringLiteral("Под инверсией"),
                              QStringLiteral("EMF"), xored);
         },
         {550, 470, 160, 80},
         "Под инверсией"},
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
            band.SetHeight(560);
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
        {"a transparent stamp ANDed onto what lies under it", show(QStringLiteral("EMF"), AndedEmf(), true), 1, 1},
        {"an opaque view of the same stamp", show(QStringLiteral("EMF"), AndedEmf(), false), 1, 0},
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
