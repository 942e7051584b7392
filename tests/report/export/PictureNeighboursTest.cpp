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
#include "OwnCupsScheduler.h"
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
             TrpPictureView* anded = Picture(band, QStringLiteral("Anded"), {320, 330, 100, 50}, QStringLiteral("EMF"),
                                             metafiletest::AndedStamp({100, 50}, {10, 10, 30, 30}, {0, 20, 100, 6}));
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

DAX_INSTANTIATE_UNDER_LOCALES(PictureNeighbours);
