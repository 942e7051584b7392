// Every metafile the tests have, drawn alike on every road: the pictures made byte by byte (the
// records' table and the player's), the hostile ones (refused ones draw their placeholder), the
// ones LibreOffice Draw made, the metafile fuzzer's seeds, and four probes (a 1-pixel line,
// 11-pixel text, grey text, a pale fill), each in a cell of a report page with framed
// neighbours: a framed box of its size under it and framed rectangles touching it on every
// side. One sheet of pages per road: the screen (zp3-render) at scales 1, 1.5 and 2 is the
// reference; the designer (render-design) at 1, the preview window and the designer window
// at a zoom of 1.5 (their own painting, grabbed), the PDF export and the printer's PDF file
// read back by pdftocairo at 192 per inch, and the HTML and spreadsheet exports' picture
// bitmaps (files of 96 per inch) are each held to the screen at their scale, both ways and
// finely enough to see a line (RoadComparison.h): what a road draws that the screen does not
// and what it leaves out fail alike. The PDF files are read at 192 per inch, not 96: there a
// 1-pixel line is two device pixels on both sides, while at 96 the reader moves a line of one
// device pixel onto whole pixels (the screen's frame line and the file's, half a pixel apart,
// land on different columns). A difference names the picture and the road; the case keeps its
// pages, the parts compared and a picture of the unexplained pixels. A picture drawn in part by
// its work budget is cut at the same record on every road (the budget counts its pixels in the
// picture's own): the last case draws one on the screen, in the PDF export and on paper.

#include "HostileMetafiles.h"
#include "MetafileBytes.h"
#include "MetafilePlaying.h"
#include "MetafileRecordCases.h"
#include "MetafileRoads.h"
#include "RoadComparison.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using metafileroads::Road;
using metafileroads::RoadPicture;
using namespace metafiletest;

namespace {

// Each picture's cell on the page, pixels at 96 per inch.
const QSizeF kCell(160, 80);

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "WMF" for a placeable Windows metafile (its key first), else "EMF".
QString KindOf(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayLiteral("\xD7\xCD\xC6\x9A")) ? QStringLiteral("WMF") : QStringLiteral("EMF");
}

// What the comparison must see on every road: a picture of the cell's size holding only it.
std::vector<RoadPicture> Probes()
{
    const auto text = [](uint32_t colour, const QString& words) {
        EmfBuilder emf(160, 80);
        emf.Record(kEmfSetBkMode, {kTransparent}).Record(kEmfSetTextColor, {colour});
        emf.Raw(EmfFont(1, 11, QStringLiteral("Arial"), 0));
        return emf.Raw(EmfText(12, 30, words, {})).Bytes();
    };
    EmfBuilder line(160, 80);
    line.Record(kEmfCreatePen, {1, 0, 1, 0, kBlack}).Record(kEmfSelectObject, {1});
    line.Record(kEmfMoveTo, {12, 40}).Record(kEmfLineTo, {148, 40});
    EmfBuilder fill(160, 80);
    fill.SolidBrush(1, 0xCCFFFF).Rectangle(20, 16, 140, 64); // red 255, green 255, blue 204
    // A stamp's bitmap of 35 x 50 pixels, white with a dark blue square of 2 x 2, stretched so
    // far past its page on every road that only its part on the page is drawn, the square's
    // corner inside the cell.
    EmfBuilder stretched(160, 80);
    const QByteArray stamp = Dib(35, 50, 24, [](int x, int y) { return x >= 17 && x < 19 && y >= 24 && y < 26 ? 0x0000A0u : 0xFFFFFFu; });
    stretched.Raw(EmfStretchDib(QRect(60 - 17 * 60, 20 - 24 * 60, 35 * 60, 50 * 60), 35, 50, stamp));
    return {
        {"probe: a stamp's bitmap stretched far past its page", QStringLiteral("EMF"), stretched.Bytes()},
        {"probe: a 1-pixel line", QStringLiteral("EMF"), line.Bytes()},
        {"probe: 11-pixel text", QStringLiteral("EMF"), text(kBlack, QStringLiteral("Total 12,5"))},
        {"probe: grey text", QStringLiteral("EMF"), text(0x808080, QStringLiteral("net 4,25"))},
        {"probe: a pale fill", QStringLiteral("EMF"), fill.Bytes()},
    };
}

// Every metafile of the tests, by where it comes from, and the probes.
std::vector<RoadPicture> AllPictures()
{
    std::vector<RoadPicture> pictures = Probes();
    for (const metafilerecords::RecordCase& c : metafilerecords::Cases()) {
        const QByteArray bytes = c.bytes();
        pictures.push_back({std::string("record: ") + c.name, KindOf(bytes), bytes});
    }
    for (const playertest::PlayCase& c : playertest::PlayCases()) {
        const QByteArray bytes = c.bytes();
        pictures.push_back({std::string("player: ") + c.name, KindOf(bytes), bytes});
    }
    for (const metafiletest::HostileMetafile& m : metafiletest::HostileMetafiles())
        pictures.push_back({std::string("hostile: ") + m.name, QString::fromLatin1(m.kind), m.bytes()});
    for (const QString& folder : {QStringLiteral(DAX_EXPORT_DATA "/metafiles/libreoffice"), QStringLiteral(DAX_FUZZ_METAFILES)}) {
        const QStringList names = QDir(folder).entryList({QStringLiteral("*.emf"), QStringLiteral("*.wmf")}, QDir::Files,
                                                         QDir::Name);
        EXPECT_FALSE(names.isEmpty()) << folder.toStdString();
        for (const QString& name : names) {
            const QByteArray bytes = ReadAll(folder + QLatin1Char('/') + name);
            pictures.push_back({QFileInfo(folder).fileName().toStdString() + ": " + name.toStdString(), KindOf(bytes), bytes});
        }
    }
    return pictures;
}

// The picture bitmaps an export wrote, in the order it placed them, of the cell's size at 96
// per inch (its views' own: a picture's bitmap has a pixel more each way, for a frame's right
// and bottom line; the framed rectangles beside the pictures are bitmaps of other sizes).
std::vector<QImage> OfCellSize(const std::vector<QImage>& images)
{
    std::vector<QImage> pictures;
    for (const QImage& image : images)
        if (image.size() == kCell.toSize() + QSize(1, 1))
            pictures.push_back(image.copy(QRect(QPoint(0, 0), kCell.toSize())));
    return pictures;
}

// The HTML export's pictures, as its page names them.
std::vector<QImage> HtmlPictures(const metafilepages::CaseFolder& folder)
{
    const std::string html = folder.Path("h.html");
    const auto run = metafilepages::Rptool({"export", folder.Path("m.zp3"), "--format", "html", "--out", html});
    EXPECT_EQ(run.status, 0) << run.err;
    const QString page = QString::fromUtf8(ReadAll(QString::fromStdString(html)));
    std::vector<QImage> images;
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("<img src=\"([^\"]+)\"")).globalMatch(page))
        images.push_back(QImage(folder.Folder() + u'/' + m.captured(1)).convertToFormat(QImage::Format_RGB32));
    return OfCellSize(images);
}

// The spreadsheet export's pictures, in the order its drawings place them.
std::vector<QImage> SpreadsheetPictures(const metafilepages::CaseFolder& folder)
{
    const std::string book = folder.Path("s.xlsx");
    const auto run = metafilepages::Rptool({"export", folder.Path("m.zp3"), "--format", "xlsx", "--out", book});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string unpacked = folder.Path("s");
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("unzip -q -o '" + book + "' -d '" + unpacked + "'", output), 0) << output;
    const QString root = QString::fromStdString(unpacked);
    std::vector<QImage> images;
    const QStringList drawings = QDir(root + QStringLiteral("/xl/drawings")).entryList({QStringLiteral("drawing*.xml")},
                                                                                        QDir::Files, QDir::Name);
    for (const QString& drawing : drawings) {
        // The relationships name each picture's file.
        std::map<QString, QString> files;
        QXmlStreamReader rels(ReadAll(root + QStringLiteral("/xl/drawings/_rels/") + drawing + QStringLiteral(".rels")));
        while (!rels.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == QLatin1String("Relationship"))
                files[rels.attributes().value(QStringLiteral("Id")).toString()] =
                    rels.attributes().value(QStringLiteral("Target")).toString();
        }
        QXmlStreamReader xml(ReadAll(root + QStringLiteral("/xl/drawings/") + drawing));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("blip")) {
                const QString id =
                    xml.attributes()
                        .value(QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
                               QStringLiteral("embed"))
                        .toString();
                images.push_back(QImage(root + QStringLiteral("/xl/drawings/") + files[id]).convertToFormat(QImage::Format_RGB32));
            }
        }
    }
    return OfCellSize(images);
}

} // namespace

TEST(MetafileRoads, EveryPictureIsDrawnAlikeOnEveryRoadBesideItsNeighbours)
{
    const std::vector<RoadPicture> pictures = AllPictures();
    const metafileroads::RoadSheets sheets(pictures, kCell, true);
    metafilepages::CaseFolder folder;
    sheets.Write(folder);
    bool keep = false;

    // The reference at every scale another road is held to it.
    std::map<int, std::vector<QImage>> screen;
    for (const double scale : {1.0, 1.5, 2.0})
        screen[int(scale * 100)] = sheets.Draw(folder, Road::Screen, scale);
    // The stretched stamp's cell on the screen as the whole bitmap lands there: its square's
    // pixels from (60, 20) on, dark blue, the rest white (the framed box's lines at the edge
    // left out).
    if (!screen[100].empty() && !screen[100][0].isNull()) {
        const QRect cell = sheets.CellPixels(0, 1);
        int differing = 0;
        for (int y = 2; y < cell.height() - 2; ++y)
            for (int x = 2; x < cell.width() - 2; ++x) {
                const bool square = x >= 60 && y >= 20;
                differing += metafilepages::Near(screen[100][0].pixelColor(cell.topLeft() + QPoint(x, y)), square ? 0 : 255,
                                                 square ? 0 : 255, square ? 160 : 255)
                                 ? 0
                                 : 1;
            }
        EXPECT_LE(differing, cell.width() + cell.height()) << pictures[0].name << ": the screen draws it otherwise";
        keep = keep || differing > cell.width() + cell.height();
    }

    const struct {
        Road road;
        double scale;
        roadcompare::Fineness fineness;
    } drawings[] = {{Road::Designer, 1, roadcompare::kSameRasteriser},
                    {Road::PreviewWindow, 1.5, roadcompare::kSameRasteriser},
                    {Road::DesignerWindow, 1.5, roadcompare::kSameRasteriser},
                    {Road::PdfExport, 2, roadcompare::kReadBack},
                    {Road::Paper, 2, roadcompare::kReadBack}};
    for (const auto& drawing : drawings) {
        const std::vector<QImage>& reference = screen[int(drawing.scale * 100)];
        const std::vector<QImage> pages = sheets.Draw(folder, drawing.road, drawing.scale, metafileroads::PdfReader::Pdftocairo);
            const std::string road = std::string(metafileroads::RoadName(drawing.road)) + " at scale " + std::to_string(drawing.scale);
        for (int page = 0; page < sheets.Pages(); ++page) {
            const size_t first = size_t(page) * size_t(sheets.PerPage());
            if (size_t(page) >= pages.size() || pages[size_t(page)].isNull() || size_t(page) >= reference.size() ||
                reference[size_t(page)].isNull()) {
                ADD_FAILURE() << road << ": no page " << page + 1;
                continue;
            }
            QImage drawn = pages[size_t(page)];
            if (drawing.road == Road::PreviewWindow || drawing.road == Road::DesignerWindow) {
                // The page where the window shows it, found by all its pictures (a row of
                // placeholders is like the next).
                QRect all;
                for (size_t i = first; i < sheets.Count() && sheets.PageOf(i) == page; ++i)
                    all = all.united(sheets.Part(i, drawing.scale));
                drawn = roadcompare::MovedBack(drawn, roadcompare::LocatePart(reference[size_t(page)], all, drawn),
                                               reference[size_t(page)].size());
            }
            const roadcompare::Comparison comparison(reference[size_t(page)], drawn, drawing.fineness);
            bool pageDiffers = false;
            for (size_t i = first; i < sheets.Count() && sheets.PageOf(i) == page; ++i) {
                const roadcompare::PartDifference d = comparison.In(sheets.Part(i, drawing.scale));
                EXPECT_FALSE(d.Differs(drawing.fineness))
                    << pictures[i].name << " (picture " << i << ", page " << page + 1 << "): " << road
                    << " differs from the screen: " << d.Describe();
                pageDiffers = pageDiffers || d.Differs(drawing.fineness);
            }
            if (pageDiffers) {
                const QString name = QStringLiteral("differs-road%1-page%2").arg(int(drawing.road)).arg(page + 1);
                comparison.Marks().save(QString::fromStdString(folder.Path(name + QStringLiteral("-marks.png"))));
                drawn.save(QString::fromStdString(folder.Path(name + QStringLiteral("-drawn.png"))));
                keep = true;
            }
        }
    }

    // The exports' picture bitmaps, each against its picture on the screen at scale 1.
    const std::vector<QImage>& atOne = screen[100];
    for (const auto& [what, bitmaps] : {std::pair{"the HTML export", HtmlPictures(folder)},
                                        std::pair{"the spreadsheet export", SpreadsheetPictures(folder)}}) {
        // (The last page's cells without a picture are bitmaps too, after the pictures.)
        EXPECT_GE(bitmaps.size(), pictures.size()) << what << ": a bitmap for each picture";
        for (size_t i = 0; i < std::min(pictures.size(), bitmaps.size()); ++i) {
            const size_t page = size_t(sheets.PageOf(i));
            if (page >= atOne.size() || atOne[page].isNull())
                continue;
            // The screen's picture where its view stands in whole pixels, as the bitmap's.
            const QRectF at = sheets.At(i).translated(metafilepages::kMargin, metafilepages::kMargin);
            const QImage shown = atOne[page].copy(QRect(QPoint(int(std::lround(at.left())), int(std::lround(at.top()))), kCell.toSize()));
            const roadcompare::Comparison comparison(shown, bitmaps[i], roadcompare::kSameRasteriser);
            const roadcompare::PartDifference d = comparison.In(QRect(QPoint(0, 0), comparison.Size()));
            EXPECT_FALSE(d.Differs(roadcompare::kSameRasteriser))
                << pictures[i].name << " (picture " << i << "): " << what << "'s bitmap differs from the screen: " << d.Describe();
            if (d.Differs(roadcompare::kSameRasteriser)) {
                bitmaps[i].save(QString::fromStdString(folder.Path(QStringLiteral("differs-%1-picture%2.png").arg(QString::fromLatin1(what).section(u' ', 1, 1)).arg(i))));
                keep = true;
            }
        }
    }
    if (keep || HasFailure())
        folder.Keep();
}

namespace {

// A picture whose own frame is 2,000 x 1,000 pixels filled again and again, each time in a colour
// of its own, far past what one picture may take: in a view a fifth of its size, the screen drew
// it whole and the PDF export and paper, at three times the screen's pixels, stopped some
// hundreds of layers earlier, each showing another colour on top.
constexpr int kLayers = 1000;

QRgb LayerColour(int layer)
{
    return qRgb((layer * 37) % 256, (layer * 91 + 60) % 256, (layer * 53 + 120) % 256);
}

QByteArray LayeredPicture()
{
    EmfBuilder emf(2000, 1000);
    for (int layer = 0; layer < kLayers; ++layer) {
        const QRgb c = LayerColour(layer);
        emf.SolidBrush(1, uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)) << 16).Rectangle(0, 0, 2000, 1000);
        emf.Record(40, {1}); // the brush deleted
    }
    return emf.Bytes();
}

} // namespace

TEST(MetafileRoads, APictureDrawnInPartShowsTheSamePartOnEveryRoad)
{
    const std::vector<RoadPicture> pictures = {{"layers past the work budget", QStringLiteral("EMF"), LayeredPicture()}};
    const metafileroads::RoadSheets sheets(pictures, QSizeF(400, 200));
    metafilepages::CaseFolder folder;
    sheets.Write(folder);
    std::string said;
    const std::vector<QImage> screen = sheets.Draw(folder, Road::Screen, 2, metafileroads::PdfReader::Pdftocairo, &said);
    ASSERT_EQ(screen.size(), 1u);
    ASSERT_FALSE(screen[0].isNull());
    // Cut: the colour on top is that of a layer before the last.
    const QRect cell = sheets.CellPixels(0, 2);
    const QRgb top = screen[0].pixel(cell.center());
    int shown = -1;
    for (int layer = 0; layer < kLayers; ++layer)
        if (metafilepages::Near(QColor(top), qRed(LayerColour(layer)), qGreen(LayerColour(layer)), qBlue(LayerColour(layer)), 2))
            shown = layer;
    EXPECT_GT(shown, 0) << "no layer's colour on top";
    EXPECT_LT(shown, kLayers - 1) << "the picture was drawn whole";
    for (const Road road : {Road::PdfExport, Road::Paper}) {
        const std::vector<QImage> pages = sheets.Draw(folder, road, 2, metafileroads::PdfReader::Pdftocairo, &said);
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_FALSE(pages[0].isNull());
        const roadcompare::Comparison comparison(screen[0], pages[0], roadcompare::kReadBack);
        const roadcompare::PartDifference d = comparison.In(sheets.Part(0, 2));
        EXPECT_FALSE(d.Differs(roadcompare::kReadBack)) << metafileroads::RoadName(road) << " shows another part: " << d.Describe();
        if (d.Differs(roadcompare::kReadBack))
            folder.Keep();
    }
    // Each road says it drew the picture in part, naming it.
    const std::string inPart = "Рисунок-метафайл «Picture1» (EMF) нарисован не полностью: ";
    size_t times = 0;
    for (size_t at = said.find(inPart); at != std::string::npos; at = said.find(inPart, at + 1))
        ++times;
    EXPECT_EQ(times, 3u) << said;
}
