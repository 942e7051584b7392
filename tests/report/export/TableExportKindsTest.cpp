// Every kind of report object, one of each on a page, in the three table exports as their
// readers show them: the seven shapes with every brush, check boxes of every check and uncheck
// style, pictures in every fit mode, memos in every frame style, hatched, shadowed and thickly
// framed, and lines with arrows, laid out on one prepared page (the model's own lists). The
// page is drawn by rptool zp3-render at scale 2 (the screen) and exported as .xlsx, RTF and
// HTML by rptool export under the Russian locale (and again under C, where each file must read
// the same); LibreOffice prints the workbook and the RTF document to PDF in one run, poppler
// draws them at 192 per inch, and Chromium takes a screenshot of the HTML page at twice its
// size. Each object is looked for in each reader's drawing near where the page puts it (on a
// sheet, whose columns the reader counts in its own characters, at the scale of all the ink)
// and held to the screen's drawing: an object drawn as a picture shows no fill of its colour
// beside its figure, and its frame is drawn (an unchecked check box without a mark shows its
// empty box). openpyxl reads the workbook: the cells under each framed picture carry its frame
// and no fill. Heavy: needs LibreOffice and Chromium (scripts/test --heavy installs them).

#include "MetafilePages.h"
#include "NoiseImages.h"
#include "OfficeConvert.h"
#include "RoadComparison.h"
#include "Subprocess.h"

#include "report/model/rpChBox.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_views.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testsupport::WithLocale;

namespace tableexportkinds {

constexpr double kWide = 80;  // an object's size on the page (band pixels)
constexpr double kHigh = 44;
constexpr double kPitchX = 100; // the grid the objects stand in
constexpr double kPitchY = 70;
constexpr int kColumns = 7;

const int32_t kFill = RGBColor(0xFF, 0xC8, 0x78); // a shape's fill: pale orange
const int32_t kInk = RGBColor(0x00, 0x00, 0xC0);  // frames and marks: dark blue

// One object of a kind with some of its properties, placed in `at` on the band.
struct Kind {
    const char* name;
    std::function<void(TrpBand&, const QString&, const QRectF&)> place;
    bool framed = false;  // a frame around the object's box
    bool picture = false; // the table exports draw it as the screen's picture of it
};

void Framed(TrpView& view, TrpFrameStyle style = fsSolid, double width = 1)
{
    view.Frame().Typ = kAllFrameSides;
    view.Frame().SetColor(kInk);
    view.Frame().SetStyle(style);
    view.Frame().SetWidth(width);
}

Kind Shape(const char* name, TrpShapeKind kind, TBrushStyle brush)
{
    return {name, [kind, brush](TrpBand& band, const QString& id, const QRectF& at) {
                auto* shape = new TrpShapeView(&band);
                shape->SetName(id);
                shape->SetBounds(at.x(), at.y(), at.width(), at.height());
                shape->Shape = kind;
                shape->BrushStyle = brush;
                shape->Color = kFill;
                shape->Frame().SetColor(kInk);
            },
            false, kind != skRectangle || brush > bsClear};
}

Kind CheckBox(const char* name, bool checked, TrpCheckStyle check, TrpUncheckStyle uncheck)
{
    return {name, [=](TrpBand& band, const QString& id, const QRectF& at) {
                auto* box = new TrpCheckBoxView(&band);
                box->SetName(id);
                box->SetBounds(at.x(), at.y(), at.height(), at.height());
                box->Checked = checked;
                box->CheckStyle = check;
                box->UncheckStyle = uncheck;
                box->CheckColor = RGBColor(0xC0, 0x00, 0x00);
                Framed(*box);
            },
            true, true};
}

// A picture of 40 x 30 pixels: a green field with a red disc and a black cross.
QByteArray SmallPicture()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(120, 200, 120));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 0, 0));
    painter.drawEllipse(QPointF(20, 15), 10, 10);
    painter.setPen(Qt::black);
    painter.drawLine(0, 0, 39, 29);
    painter.end();
    return testsupport::ImageFileBytes(image, "PNG");
}

Kind Picture(const char* name, bool stretched, bool keepAspect, bool center)
{
    return {name, [=](TrpBand& band, const QString& id, const QRectF& at) {
                auto* picture = new TrpPictureView(&band);
                picture->SetName(id);
                picture->SetBounds(at.x(), at.y(), at.width(), at.height());
                picture->Stretched = stretched;
                picture->KeepAspectRatio = keepAspect;
                picture->Center = center;
                TrpPicture data;
                data.SetData(QStringLiteral("PNG"), SmallPicture());
                picture->SetPicture(data);
                Framed(*picture);
            },
            true, true};
}

Kind Memo(const char* name, const std::function<void(TrpMemoView&)>& set, bool hatched = false)
{
    return {name, [set](TrpBand& band, const QString& id, const QRectF& at) {
                TrpMemoView* memo = enginetest::AddMemo(&band, id, at.x(), at.y(), at.width(), at.height(), QString());
                set(*memo);
            },
            true, hatched};
}

Kind Line(const char* name, double dx, double dy, bool arrows)
{
    return {name, [=](TrpBand& band, const QString& id, const QRectF& at) {
                auto* line = new TrpLineView(&band);
                line->SetName(id);
                line->SetBounds(at.x() + (dx < 0 ? at.width() : 0), at.y(), dx * at.width(), dy * at.height());
                line->Frame().SetColor(kInk);
                line->Frame().SetWidth(2);
                line->ArrowStart = arrows;
                line->ArrowEnd = arrows;
                line->ArrowSolid = true;
            },
            false, dx != 0 && dy != 0};
}

// A memo's frame of each style and width, and the border a sheet draws it with (the nearest of
// its lines: a sheet has no dots of other shapes, and lines of three weights).
struct FrameBorder {
    TrpFrameStyle style;
    double width;
    const char* border;
};
const FrameBorder kFrameBorders[] = {
    {fsSolid, 1, "thin"},          {fsSolid, 2, "medium"},      {fsDash, 1, "dashed"},
    {fsDash, 2, "mediumDashed"},   {fsDot, 1, "dotted"},        {fsAltDot, 1, "dotted"},
    {fsSquare, 1, "dotted"},       {fsDashDot, 1, "dashDot"},   {fsDashDot, 2, "mediumDashDot"},
    {fsDashDotDot, 1, "dashDotDot"}, {fsDashDotDot, 2, "mediumDashDotDot"}, {fsDouble, 3, "double"},
    {fsSolid, 4, "thick"},
};

// The kinds, from the model's lists: every shape, every brush, every check and uncheck style,
// every fit mode of a picture, every frame style of a memo.
std::vector<Kind> Kinds()
{
    std::vector<Kind> kinds = {
        Shape("rectangle", skRectangle, bsSolid),
        Shape("round rectangle", skRoundRectangle, bsSolid),
        Shape("ellipse", skEllipse, bsSolid),
        Shape("triangle", skTriangle, bsSolid),
        Shape("diamond", skDiamond, bsSolid),
        Shape("diagonal", skDiagonal1, bsSolid),
        Shape("back diagonal", skDiagonal2, bsSolid),
        Shape("clear ellipse", skEllipse, bsClear),
        Shape("horizontal hatch ellipse", skEllipse, bsHorizontal),
        Shape("vertical hatch rectangle", skRectangle, bsVertical),
        Shape("forward diagonal hatch triangle", skTriangle, bsFDiagonal),
        Shape("back diagonal hatch round rectangle", skRoundRectangle, bsBDiagonal),
        Shape("cross hatch diamond", skDiamond, bsCross),
        Shape("diagonal cross hatch rectangle", skRectangle, bsDiagCross),
        CheckBox("checked cross", true, csCross, usEmpty),
        CheckBox("checked tick", true, csCheck, usEmpty),
        CheckBox("checked line cross", true, csLineCross, usEmpty),
        CheckBox("checked plus", true, csPlus, usEmpty),
        CheckBox("unchecked empty", false, csCross, usEmpty),
        CheckBox("unchecked cross", false, csCross, usCross),
        CheckBox("unchecked line cross", false, csCross, usLineCross),
        CheckBox("unchecked minus", false, csCross, usMinus),
        Picture("picture stretched", true, false, false),
        Picture("picture in proportion", true, true, false),
        Picture("picture centred", false, false, true),
        Picture("picture at its size", false, false, false),
    };
    for (TBrushStyle brush : {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross})
        kinds.push_back(Memo("hatched memo", [brush](TrpMemoView& memo) {
            Framed(memo);
            memo.BrushStyle = brush;
            memo.Color = kFill;
        }, true));
    for (const FrameBorder& frame : kFrameBorders)
        kinds.push_back(Memo(frame.border, [frame](TrpMemoView& memo) {
            Framed(memo, frame.style, frame.width);
            memo.Color = kFill;
        }));
    // Last, what reaches past its box (arrow heads, a shadow, a double or thick frame), which
    // parts the rows of the table exports beside it.
    kinds.push_back(Memo("memo with a shadow", [](TrpMemoView& memo) {
        Framed(memo);
        memo.Color = kFill;
        memo.Frame().DropShadow = true;
    }));
    for (const Kind& line : {Line("back diagonal line", -1, 1, false), Line("vertical line", 0, 1, false),
                             Line("horizontal line with arrows", 1, 0, true), Line("diagonal line with arrows", 1, 1, true)})
        kinds.push_back(line);
    return kinds;
}

QRectF Place(size_t n)
{
    return QRectF(kPitchX * double(n % kColumns), 10 + kPitchY * double(n / kColumns), kWide, kHigh);
}

// The exports and the pictures their readers draw of them.
struct Road {
    const char* format;
    const char* file;
    const char* picture;
    bool placed; // the reader draws the page at the screen's scale
};
const Road kRoads[] = {
    {"xlsx", "sheet.xlsx", "sheet.png", false},
    {"rtf", "document.rtf", "document.png", true},
    {"html", "page.html", "page.png", true},
};

// What a reader's drawing shows of one object, against the screen's: the page's objects
// found in the drawing by the box of all their ink (a sheet's columns are narrower or wider
// than the page's by the reader's font), each object then looked for within a few pixels of
// its place and, at that place, counted and compared.
struct Seen {
    int apart = 0;       // device pixels from the place the page gives it
    int fill = 0;        // pixels of a shape's fill colour where the screen shows none
    int screenFill = 0;
    int edges = 0;       // pixels of frame ink along the object's edges
    int screenEdges = 0;
    std::string Describe() const
    {
        return std::to_string(apart) + " pixels from its place, fill beside it " + std::to_string(fill) + " (screen's fill " +
               std::to_string(screenFill) + "), frame " + std::to_string(edges) + " (screen " + std::to_string(screenEdges) +
               ")";
    }
};

// The workbook as dump_xlsx.py reads it with openpyxl.
QJsonObject DumpXlsx(const std::string& file)
{
    const auto run = testsupport::RunProgram(
        {"/usr/bin/python3", QFileInfo(QStringLiteral(DAX_EXPORT_TOOLS "/dump_xlsx.py")).absoluteFilePath().toStdString(), file});
    EXPECT_EQ(run.status, 0) << run.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

// A cell's name ("B3") from its column and row counted from 0.
QString CellName(int column, int row)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// Frame ink: the frames' dark blue, or black where a reader draws a frame in its own colour.
bool FrameInk(QRgb p)
{
    return (qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) > 110) || (qRed(p) < 70 && qGreen(p) < 70 && qBlue(p) < 70);
}

// The pixels of a shape's fill colour in `drawn` with none of it on the screen within three
// pixels: a fill beside the figure.
int FillBeside(const QImage& drawn, const QImage& screen)
{
    const auto fill = [](QRgb p, int tolerance) {
        return std::abs(qRed(p) - 0xFF) <= tolerance && std::abs(qGreen(p) - 0xC8) <= tolerance && std::abs(qBlue(p) - 0x78) <= tolerance;
    };
    int count = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            if (!fill(drawn.pixel(x, y), 16))
                continue;
            bool near = false;
            for (int yy = std::max(0, y - 3); yy <= std::min(screen.height() - 1, y + 3) && !near; ++yy)
                for (int xx = std::max(0, x - 3); xx <= std::min(screen.width() - 1, x + 3) && !near; ++xx)
                    near = fill(screen.pixel(xx, yy), 40);
            count += near ? 0 : 1;
        }
    return count;
}

int FrameInkAlong(const QImage& image, const QRect& box)
{
    int count = 0;
    for (int y = box.top() - 3; y <= box.bottom() + 3; ++y)
        for (int x = box.left() - 3; x <= box.right() + 3; ++x) {
            const bool edge = std::abs(x - box.left()) <= 3 || std::abs(x - box.right()) <= 3 || std::abs(y - box.top()) <= 3 ||
                              std::abs(y - box.bottom()) <= 3;
            if (edge && image.rect().contains(x, y) && FrameInk(image.pixel(x, y)))
                ++count;
        }
    return count;
}

class Alignment {
public:
    // `placed`: the reader draws the page at the screen's scale, only moved (its page's
    // corner); otherwise at a scale of its own, found from the boxes of all the ink.
    Alignment(const QImage& screen, const QImage& drawn, bool placed) : screen_(screen), drawn_(drawn)
    {
        screenBox_ = metafilepages::InkBox(screen);
        if (placed) {
            drawnBox_ = screenBox_.translated(roadcompare::LocatePart(screen, screenBox_, drawn));
            return;
        }
        drawnBox_ = metafilepages::InkBox(drawn);
        scaleX_ = screenBox_.width() > 0 ? double(drawnBox_.width()) / screenBox_.width() : 1;
        scaleY_ = screenBox_.height() > 0 ? double(drawnBox_.height()) / screenBox_.height() : 1;
    }

    Seen Object(const QRectF& place) const
    {
        const QRectF at = place.translated(metafilepages::kMargin, metafilepages::kMargin);
        const QRect box(int(std::lround(at.left() * 2)), int(std::lround(at.top() * 2)), int(std::lround(at.width() * 2)),
                        int(std::lround(at.height() * 2)));
        const QRect part = box.adjusted(-12, -12, 12, 12);
        // The reader's drawing of the part brought to the screen's scale, where its place says.
        const QPointF from = QPointF(drawnBox_.topLeft()) +
                             QPointF((part.left() - screenBox_.left()) * scaleX_, (part.top() - screenBox_.top()) * scaleY_);
        const QRect source(int(std::lround(from.x())) - kSearch, int(std::lround(from.y())) - kSearch,
                           int(std::lround(part.width() * scaleX_)) + 2 * kSearch,
                           int(std::lround(part.height() * scaleY_)) + 2 * kSearch);
        QImage piece(source.size(), QImage::Format_RGB32);
        piece.fill(Qt::white);
        {
            QPainter painter(&piece);
            painter.drawImage(QPoint(0, 0), drawn_, source);
        }
        piece = piece.scaled(part.width() + 2 * kSearch, part.height() + 2 * kSearch, Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
        // Where it matches the screen's part best, both cut out of their pages.
        const QImage reference = screen_.copy(part);
        const QPoint offset = roadcompare::detail::BestOffset(reference, reference.rect(), piece,
                                                              QRect(0, 0, 2 * kSearch + 1, 2 * kSearch + 1), 2);
        const QImage back = piece.copy(QRect(offset, part.size()));
        const QRect inPart = box.translated(-part.topLeft());
        Seen seen;
        seen.apart = std::max(std::abs(offset.x() - kSearch), std::abs(offset.y() - kSearch));
        seen.fill = FillBeside(back, reference);
        seen.screenFill = metafilepages::CountNear(reference, reference.rect(), 0xFF, 0xC8, 0x78, 16);
        seen.edges = FrameInkAlong(back, inPart);
        seen.screenEdges = FrameInkAlong(reference, inPart);
        return seen;
    }

private:
    static constexpr int kSearch = 10; // device pixels an object is looked for around its place
    const QImage& screen_;
    const QImage& drawn_;
    QRect screenBox_;
    QRect drawnBox_;
    double scaleX_ = 1;
    double scaleY_ = 1;
};


} // namespace tableexportkinds

using tableexportkinds::Road;
using tableexportkinds::kRoads;

TEST(TableExportKinds, EachKindInTheReadersAsOnTheScreen)
{
    const std::vector<tableexportkinds::Kind> kinds = tableexportkinds::Kinds();
    metafilepages::CaseFolder folder;
    {
        enginetest::PreparedReport prepared = exportfixtures::OneBandPages(1, [&](TrpBand& band) {
            band.SetHeight(10 + tableexportkinds::kPitchY * double((kinds.size() + 6) / 7));
            for (size_t n = 0; n < kinds.size(); ++n)
                kinds[n].place(band, QStringLiteral("Kind%1").arg(n), tableexportkinds::Place(n));
        });
        folder.Write(QStringLiteral("k.zp3"), enginetest::SaveStore(prepared.Store()));
    }
    const auto rptool = [&](const char* locale, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString());
        const auto run = testsupport::RunProgram(WithLocale(locale, arguments));
        EXPECT_EQ(run.status, 0) << arguments[1] << ": " << run.err;
    };
    rptool("ru_RU.UTF-8", {"zp3-render", folder.Path("k.zp3"), "--page", "1", "--scale", "2", "--out", folder.Path("screen.png")});
    // Each export under its own name, so that one office run prints both documents; written
    // under the Russian locale and again under C, where it must be the same file. Both at one
    // creation time: on a busy machine the two runs can fall in different minutes.
    ASSERT_TRUE(QDir(folder.Folder()).mkpath(QStringLiteral("c")));
    for (const Road& road : kRoads) {
        rptool("ru_RU.UTF-8", {"export", folder.Path("k.zp3"), "--format", road.format, "--set", "CreationTime=46000",
                               "--out", folder.Path(road.file)});
        rptool("C", {"export", folder.Path("k.zp3"), "--format", road.format, "--set", "CreationTime=46000", "--out",
                     folder.Path(QStringLiteral("c/") + QLatin1String(road.file))});
    }
    for (const char* file : {"document.rtf", "page.html"})
        EXPECT_EQ(folder.Read(QString::fromLatin1(file)), folder.Read(QStringLiteral("c/") + QString::fromLatin1(file))) << file;
    const QJsonObject sheet = tableexportkinds::DumpXlsx(folder.Path("sheet.xlsx"));
    const QJsonObject sheetInC = tableexportkinds::DumpXlsx(folder.Path("c/sheet.xlsx"));
    EXPECT_TRUE(sheet == sheetInC) << "the workbook written under the Russian locale differs from the one written under C";

    // The workbook as openpyxl reads it: each object drawn as a picture with a frame has its
    // frame on the cells under the picture's anchor (framed on every side, from the cell
    // before its first, which the writer's offset of a point may pass over, to the cell after
    // its last, a picture a little smaller than its cells may stop short of),
    // and no picture has a fill under it.
    const QJsonArray pictures = sheet.value(QStringLiteral("pictures")).toArray();
    const QJsonObject cells = sheet.value(QStringLiteral("cells")).toObject();
    int framedPictures = 0;
    for (const tableexportkinds::Kind& kind : kinds)
        framedPictures += kind.picture && kind.framed ? 1 : 0;
    int framedAnchors = 0;
    for (const QJsonValue& picture : pictures) {
        const QJsonObject from = picture.toObject().value(QStringLiteral("from")).toObject();
        const QJsonObject to = picture.toObject().value(QStringLiteral("to")).toObject();
        QSet<QString> sides;
        for (int row = std::max(0, from.value(QStringLiteral("row")).toInt() - 1); row <= to.value(QStringLiteral("row")).toInt() + 1; ++row)
            for (int column = std::max(0, from.value(QStringLiteral("col")).toInt() - 1); column <= to.value(QStringLiteral("col")).toInt() + 1;
                 ++column) {
                const QString name = tableexportkinds::CellName(column, row);
                const QJsonObject style = cells.value(name).toObject().value(QStringLiteral("style")).toObject();
                for (const QJsonValue& side : style.value(QStringLiteral("borders")).toArray())
                    sides.insert(side.toString());
                const QJsonValue fill = style.value(QStringLiteral("fill"));
                EXPECT_TRUE(fill.isNull() || fill.isUndefined()) << name.toStdString() << ": a fill under a picture";
            }
        framedAnchors += sides.size() == 4 ? 1 : 0;
    }
    EXPECT_EQ(framedAnchors, framedPictures) << "pictures framed on the sheet, of " << pictures.size();
    // Each memo's frame in its colour and as near its style and width as a sheet's borders
    // come; every border of the sheet in the frames' colour.
    QSet<QString> borders;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QJsonObject style = it.value().toObject().value(QStringLiteral("style")).toObject();
        const QJsonObject kinds = style.value(QStringLiteral("border_styles")).toObject();
        const QJsonObject colours = style.value(QStringLiteral("border_colors")).toObject();
        for (auto side = kinds.begin(); side != kinds.end(); ++side) {
            borders.insert(side.value().toString());
            EXPECT_EQ(colours.value(side.key()).toString(), QStringLiteral("0000C0")) << it.key().toStdString() << " " << side.key().toStdString();
        }
    }
    for (const tableexportkinds::FrameBorder& frame : tableexportkinds::kFrameBorders)
        EXPECT_TRUE(borders.contains(QLatin1String(frame.border))) << frame.border << ": no such border on the sheet";

    // The readers' drawings.
    std::string output;
    const auto office = testsupport::ConvertWithOffice(folder.Path("profile"), "pdf", folder.Path("office"),
                                                       {folder.Path("sheet.xlsx"), folder.Path("document.rtf")});
    ASSERT_EQ(office.status, 0) << office.out << office.err;
    for (const char* name : {"sheet", "document"}) {
        ASSERT_EQ(testsupport::RunCommand(std::string("pdftocairo -r 192 -png -singlefile '") + folder.Path("office/") + name +
                                              ".pdf' '" + folder.Path(name) + "'",
                                          output),
                  0)
            << output;
    }
    // The browser at twice the size, as the screen is drawn.
    if (testsupport::RunCommand("command -v chromium", output) != 0)
        GTEST_FAIL() << "chromium is not installed: run scripts/test --heavy";
    testsupport::RunCommand("timeout 180 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
                            "--force-device-scale-factor=2 --window-size=820,1100 --user-data-dir='" +
                                folder.Path("browser") + "' --screenshot='" + folder.Path("page.png") + "' 'file://" +
                                folder.Path("page.html") + "'",
                            output);
    const QImage screen = metafilepages::ReadPicture(folder.Path("screen.png"));
    ASSERT_FALSE(screen.isNull());
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.format);
        const QImage drawn = metafilepages::ReadPicture(folder.Path(road.picture));
        ASSERT_FALSE(drawn.isNull()) << output;
        const tableexportkinds::Alignment align(screen, drawn, road.placed);
        for (size_t n = 0; n < kinds.size(); ++n) {
            const tableexportkinds::Kind& kind = kinds[n];
            const tableexportkinds::Seen seen = align.Object(tableexportkinds::Place(n));
            const std::string row = std::string(road.format) + ": " + kind.name + " (" + std::to_string(n) + "), " + seen.Describe();
            // No fill beside the figure drawn as a picture: a cell carrying its colour shows it
            // wherever the picture leaves the cell's edge.
            if (kind.picture) {
                EXPECT_LE(seen.fill, 100) << row << ": fill beside the object";
            }
            // The frame of an object drawn as a picture is drawn: a check box's box (an
            // unchecked one shows nothing else), a picture's or a hatched memo's frame.
            if (kind.framed && kind.picture) {
                EXPECT_GE(seen.edges, seen.screenEdges / 5) << row << ": the frame is lost";
            }
        }
    }
    if (testing::Test::HasFailure())
        folder.Keep();
}

