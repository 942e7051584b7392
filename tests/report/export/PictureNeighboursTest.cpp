// A picture covers its view and nothing beside it, on the screen, in the PDF export and on
// paper: scenes of framed neighbours (a framed box under a picture of its size, framed shapes
// touching a picture on each side drawn before and after it, a rich memo and a hatched memo in
// framed cells, a metafile at a fraction of a pixel whose last column and row are drawn, a
// transparent picture whose raster operations combine it with the shape under it) on one page,
// drawn by rptool zp3-render at scale 2 and exported and printed (rptool export, rptool print
// --pdf) read back by poppler at 192 per inch, frame lines included, each scene held to the
// screen both ways (RoadComparison.h). Written under the C and a Russian locale alike.

#include "MetafileBytes.h"
#include "MetafilePages.h"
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

#include <functional>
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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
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

// A scene: what `place` puts on the band, within `area` (band pixels). Paper's drawing of
// `notOnPaper` is not held to the screen's: Qt's PDF engine draws a hatch's lines elsewhere
// in its tile than its raster engine (the lines as far apart, the same colour, half a tile
// over), so there only what lies around the hatched memo is (its own frame lines stand in the
// hatch's reach). A scene `onlyOnPaper` is not held in the PDF export: the export places every
// picture as an opaque bitmap of the view drawn on white, so a transparent picture there hides
// what lies under it, where paper, as the screen, shows it through.
struct Scene {
    const char* name;
    QRectF area;
    std::function<void(TrpBand&)> place;
    QRectF notOnPaper = QRectF();
    bool onlyOnPaper = false;
};

std::vector<Scene> Scenes()
{
    const QByteArray png = BorderedPng();
    const QByteArray emf = EdgeLinesEmf();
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
         [](TrpBand& band) {
             auto* shape = new TrpShapeView(&band);
             shape->SetName(QStringLiteral("UnderAnded"));
             shape->SetBounds(320, 330, 100, 50);
             shape->Color = RGBColor(0xFF, 0xFF, 0x00);
             TrpPictureView* anded = Picture(band, QStringLiteral("Anded"), {320, 330, 100, 50}, QStringLiteral("EMF"), AndedEmf());
             anded->SetTransparent(true);
         },
         {},
         true},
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
            band.SetHeight(460);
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
            if (scene.onlyOnPaper && std::string(road) != "paper")
                continue;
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
        }
        if (keep)
            comparison.Marks().save(QString::fromStdString(folder.Path(QString::fromLatin1(road) + "-marks.png")));
    }
    if (keep)
        folder.Keep();
}

DAX_INSTANTIATE_UNDER_LOCALES(PictureNeighbours);
