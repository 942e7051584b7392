// Every kind of report object with each of its properties, one of each on a page, drawn on every
// light road as the screen shows it: memos in every frame style and width, with drop shadows,
// every brush, alignment, rotation and gap; lines in every style and with arrows; the seven
// shapes with every brush and a double outline; check boxes of every style; pictures in every
// fit mode. The page is drawn once a road (the screen by rptool zp3-render at scale 2, the PDF
// export and paper by rptool export and rptool print --pdf read back by poppler's pdftoppm at
// 192 per inch) and every row's cell held to the screen's drawing both ways
// (RoadComparison.h). The lists of styles come from the model's own enumerations, so that a new
// member is a new row. Written under the C and a Russian locale alike.

#include "MetafilePages.h"
#include "NoiseImages.h"
#include "PictureLists.h"
#include "RoadComparison.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/core/PropertyRegistry.h"
#include "report/engine/rpDMPClass.h"
#include "report/export/ExportRuntime.h"
#include "report/model/rpChBox.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using testsupport::WithLocale;

namespace objectkinds {

// The roads a page is drawn on besides the screen.
enum Road : unsigned { kExport = 1, kPaper = 2 };
inline constexpr Road kRoads[] = {kExport, kPaper};

const char* RoadName(Road road)
{
    return road == kExport ? "export" : "paper";
}

// A row: one object (or a few drawn together) placed in its cell of the page. `known` holds
// the roads whose drawing of it is known to differ from the screen's still, with why.
struct Row {
    std::string name;
    std::function<void(TrpBand&, const QRectF& object, const QString& name)> place;
    unsigned known = 0;
    std::string why;
};

// Cells of 88 x 56 band pixels, eight across; the object stands 11 pixels in from the cell's
// edges, room for shadows, double frames and arrow heads around it.
inline constexpr double kCellWidth = 88;
inline constexpr double kCellHeight = 56;
inline constexpr double kInset = 11;
inline constexpr int kAcross = 8;

QRectF Cell(size_t index)
{
    return QRectF(double(index % kAcross) * kCellWidth, double(index / kAcross) * kCellHeight, kCellWidth, kCellHeight);
}

QRectF ObjectIn(const QRectF& cell)
{
    return cell.adjusted(kInset, kInset, -kInset, -kInset);
}

// The names of a model enumeration, in the order of its ordinals.
std::vector<QString> Names(const char16_t* enumeration)
{
    RegisterReportClasses(PropertyRegistry::Global());
    const EnumTypeInfo* info = PropertyRegistry::Global().FindEnum(enumeration);
    EXPECT_NE(info, nullptr) << QString::fromUtf16(enumeration).toStdString();
    return info != nullptr ? info->Values : std::vector<QString>();
}

int OrdinalOf(const char16_t* enumeration, const QString& name)
{
    const EnumTypeInfo* info = PropertyRegistry::Global().FindEnum(enumeration);
    return info != nullptr ? info->OrdinalOf(name).value_or(0) : 0;
}

template <class View>
View* Add(TrpBand& band, const QString& name, const QRectF& at)
{
    auto* view = new View(&band);
    view->SetName(name);
    view->SetBounds(at.x(), at.y(), at.width(), at.height());
    return view;
}

TrpMemoView* Memo(TrpBand& band, const QString& name, const QRectF& at, const QString& text = {})
{
    return enginetest::AddMemo(&band, name, at.x(), at.y(), at.width(), at.height(), text);
}

constexpr int32_t kPale = RGBColor(0xFF, 0xE0, 0xC0);
constexpr int32_t kRed = RGBColor(0xC0, 0, 0);
constexpr int32_t kBlue = RGBColor(0, 0, 0xC0);

// A picture of 40 x 20 pixels: pale yellow with a blue border and a red square at its left.
QByteArray SmallPicture()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(255, 240, 200));
    QPainter painter(&image);
    painter.setPen(QColor(0, 0, 255));
    painter.drawRect(0, 0, 39, 19);
    painter.fillRect(3, 3, 8, 8, QColor(220, 0, 0));
    painter.end();
    return testsupport::ImageFileBytes(image, "PNG");
}

// The ways a picture fits its view: stretched keeping proportions or not, at its own size,
// centred or not.
struct Fit {
    const char* name;
    bool stretched;
    bool keep;
    bool center;
};
const Fit kFits[] = {{"stretched", true, false, false},
                     {"stretched keeping proportions", true, true, false},
                     {"stretched keeping proportions, centred", true, true, true},
                     {"at its size", false, false, false},
                     {"at its size, centred", false, false, true}};

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    const auto add = [&rows](std::string name, std::function<void(TrpBand&, const QRectF&, const QString&)> place) {
        rows.push_back({std::move(name), std::move(place), 0, {}});
    };

    // Memo frames: every style at a thin and a thick width, all four sides.
    for (const QString& style : Names(u"TrpFrameStyle")) {
        const int ordinal = OrdinalOf(u"TrpFrameStyle", style);
        for (const double width : {1.0, 3.0}) {
            add("memo framed " + style.toStdString() + " " + std::to_string(int(width)),
                [ordinal, width](TrpBand& band, const QRectF& at, const QString& name) {
                    TrpMemoView* memo = Memo(band, name, at);
                    memo->Frame().Typ = kAllFrameSides;
                    memo->Frame().SetStyle(TrpFrameStyle(ordinal));
                    memo->Frame().SetWidth(width);
                });
        }
    }
    // Drop shadows.
    add("memo with a drop shadow and a fill", [](TrpBand& band, const QRectF& at, const QString& name) {
        TrpMemoView* memo = Memo(band, name, at, QStringLiteral("Тень"));
        memo->Color = kPale;
        memo->Frame().DropShadow = true;
    });
    add("framed memo with a drop shadow and a fill", [](TrpBand& band, const QRectF& at, const QString& name) {
        TrpMemoView* memo = Memo(band, name, at, QStringLiteral("Тень"));
        memo->Color = kPale;
        memo->Frame().Typ = kAllFrameSides;
        memo->Frame().DropShadow = true;
    });
    add("framed memo with a wide red drop shadow", [](TrpBand& band, const QRectF& at, const QString& name) {
        TrpMemoView* memo = Memo(band, name, at, QStringLiteral("Тень"));
        memo->Frame().Typ = kAllFrameSides;
        memo->Frame().DropShadow = true;
        memo->Frame().ShadowWidth = 8;
        memo->Frame().ShadowColor = kRed;
    });
    add("filled memo framed fsDouble 3", [](TrpBand& band, const QRectF& at, const QString& name) {
        TrpMemoView* memo = Memo(band, name, at);
        memo->Color = kPale;
        memo->Frame().Typ = kAllFrameSides;
        memo->Frame().SetStyle(fsDouble);
        memo->Frame().SetWidth(3);
    });
    add("framed picture with a drop shadow", [](TrpBand& band, const QRectF& at, const QString& name) {
        auto* view = Add<TrpPictureView>(band, name, at);
        TrpPicture data;
        data.SetData(QStringLiteral("PNG"), SmallPicture());
        view->SetPicture(data);
        view->Frame().Typ = kAllFrameSides;
        view->Frame().DropShadow = true;
    });
    add("framed check box with a drop shadow", [](TrpBand& band, const QRectF& at, const QString& name) {
        auto* box = Add<TrpCheckBoxView>(band, name, QRectF(at.topLeft(), QSizeF(30, 30)));
        box->CheckStyle = csCheck;
        box->Frame().Typ = kAllFrameSides;
        box->Frame().DropShadow = true;
    });
    // Memo brushes, over a fill, framed in blue (the hatch's colour).
    for (const QString& brush : Names(u"TBrushStyle")) {
        const int ordinal = OrdinalOf(u"TBrushStyle", brush);
        add("memo brushed " + brush.toStdString(), [ordinal](TrpBand& band, const QRectF& at, const QString& name) {
            TrpMemoView* memo = Memo(band, name, at);
            memo->Color = kPale;
            memo->BrushStyle = TBrushStyle(ordinal);
            memo->Frame().Typ = kAllFrameSides;
            memo->Frame().SetColor(kBlue);
        });
    }
    // Alignments, across and down.
    for (const int h : {haLeft, haRight, haCenter, haBlock})
        for (const int v : {vaTop, vaBottom, vaCenter})
            add("memo aligned " + std::to_string(h) + "/" + std::to_string(v), [h, v](TrpBand& band, const QRectF& at, const QString& name) {
                TrpMemoView* memo = Memo(band, name, at, QStringLiteral("Итог 12"));
                memo->HAlign = TrpHAlign(h);
                memo->VAlign = TrpVAlign(v);
                memo->Frame().Typ = kAllFrameSides;
            });
    // Rotations.
    for (const int angle : {0, 90, 180, 270})
        add("memo turned " + std::to_string(angle), [angle](TrpBand& band, const QRectF& at, const QString& name) {
            TrpMemoView* memo = Memo(band, name, at, QStringLiteral("Итог"));
            memo->SetRotation(angle);
            memo->Frame().Typ = kAllFrameSides;
        });
    // Gaps.
    for (const double gap : {0.0, 6.0, 12.0})
        add("memo with gaps of " + std::to_string(int(gap)), [gap](TrpBand& band, const QRectF& at, const QString& name) {
            TrpMemoView* memo = Memo(band, name, at, QStringLiteral("Итог"));
            memo->GapX = gap;
            memo->GapY = gap;
            memo->Frame().Typ = kAllFrameSides;
        });
    // A memo whose gaps leave room for two of its three lines: the third, which begins in the
    // bottom gap, is not shown.
    add("memo one line too long for its gaps", [](TrpBand& band, const QRectF& at, const QString& name) {
        TrpMemoView* memo = Memo(band, name, QRectF(at.left(), at.top(), at.width(), 40),
                                 QStringLiteral("Итог\r\nвторая\r\nтретья"));
        memo->GapY = 9;
        memo->Frame().Typ = kAllFrameSides;
    });
    // Underlines under the lines of an upright memo, none across a turned one's text.
    for (const int angle : {0, 90, 180, 270})
        add("memo underlined turned " + std::to_string(angle), [angle](TrpBand& band, const QRectF& at, const QString& name) {
            TrpMemoView* memo = Memo(band, name, at, QStringLiteral("Итог"));
            memo->SetRotation(angle);
            memo->Underlines = true;
            memo->Frame().Typ = kAllFrameSides;
        });
    // A dot-matrix memo's frame half a character cell outside its text.
    add("dot-matrix memo framed", [](TrpBand& band, const QRectF& at, const QString& name) {
        auto* memo = new TrpDMPMemoView(&band);
        memo->SetName(name);
        // On the character grid, its frame inside the cell.
        const double left = std::ceil((at.left() - kInset + kDotMatrixColumn / 2 + 1) / kDotMatrixColumn) * kDotMatrixColumn;
        const double top = std::ceil((at.top() - kInset + kDotMatrixRow / 2 + 1) / kDotMatrixRow) * kDotMatrixRow;
        memo->SetBoundsDirect(left, top, 4 * kDotMatrixColumn, kDotMatrixRow);
        memo->SetText(QStringLiteral("Итог"));
        memo->Frame().Typ = kAllFrameSides;
    });
    // Lines: each style across, and the directions and arrow heads.
    for (const QString& style : Names(u"TrpFrameStyle")) {
        const int ordinal = OrdinalOf(u"TrpFrameStyle", style);
        add("line " + style.toStdString(), [ordinal](TrpBand& band, const QRectF& at, const QString& name) {
            auto* line = Add<TrpLineView>(band, name, QRectF(at.left(), at.center().y(), at.width(), 0));
            line->Frame().SetStyle(TrpFrameStyle(ordinal));
            line->Frame().SetWidth(2);
        });
    }
    add("line down", [](TrpBand& band, const QRectF& at, const QString& name) {
        Add<TrpLineView>(band, name, QRectF(at.center().x(), at.top(), 0, at.height()));
    });
    add("line diagonal", [](TrpBand& band, const QRectF& at, const QString& name) {
        Add<TrpLineView>(band, name, at)->Diagonal = true;
    });
    add("line with open arrows", [](TrpBand& band, const QRectF& at, const QString& name) {
        auto* line = Add<TrpLineView>(band, name, QRectF(at.left(), at.center().y(), at.width(), 0));
        line->ArrowStart = true;
        line->ArrowEnd = true;
    });
    add("line with solid arrows", [](TrpBand& band, const QRectF& at, const QString& name) {
        auto* line = Add<TrpLineView>(band, name, QRectF(at.left(), at.center().y(), at.width(), 0));
        line->ArrowStart = true;
        line->ArrowEnd = true;
        line->ArrowSolid = true;
    });
    add("dotted line with open arrows", [](TrpBand& band, const QRectF& at, const QString& name) {
        auto* line = Add<TrpLineView>(band, name, QRectF(at.left(), at.center().y(), at.width(), 0));
        line->Frame().SetStyle(fsDot);
        line->Frame().SetWidth(2);
        line->ArrowStart = true;
        line->ArrowEnd = true;
    });
    // Shapes: every kind filled, and with a double outline.
    for (const QString& kind : Names(u"TrpShapeKind")) {
        const int ordinal = OrdinalOf(u"TrpShapeKind", kind);
        add("shape " + kind.toStdString(), [ordinal](TrpBand& band, const QRectF& at, const QString& name) {
            auto* shape = Add<TrpShapeView>(band, name, at);
            shape->Shape = TrpShapeKind(ordinal);
            shape->Color = kPale;
        });
        add("shape double " + kind.toStdString(), [ordinal](TrpBand& band, const QRectF& at, const QString& name) {
            auto* shape = Add<TrpShapeView>(band, name, at);
            shape->Shape = TrpShapeKind(ordinal);
            shape->Frame().SetStyle(fsDouble);
            shape->Frame().SetWidth(2);
        });
    }
    // Shape brushes with a colour, on a rectangle and an ellipse, outlined in blue.
    for (const QString& brush : Names(u"TBrushStyle")) {
        const int ordinal = OrdinalOf(u"TBrushStyle", brush);
        for (const TrpShapeKind kind : {skRectangle, skEllipse})
            add(std::string("shape ") + (kind == skRectangle ? "rectangle" : "ellipse") +
                    (ordinal >= bsHorizontal ? " hatched " : " brushed ") + brush.toStdString(),
                [ordinal, kind](TrpBand& band, const QRectF& at, const QString& name) {
                    auto* shape = Add<TrpShapeView>(band, name, at);
                    shape->Shape = kind;
                    shape->Color = kPale;
                    shape->BrushStyle = TBrushStyle(ordinal);
                    shape->Frame().SetColor(kBlue);
                });
    }
    // Outlines of a shape and diagonal lines in every style, dashed as long as on the screen
    // wherever they are drawn (a printer's pixel is no report pixel).
    for (const QString& style : Names(u"TrpFrameStyle")) {
        const int ordinal = OrdinalOf(u"TrpFrameStyle", style);
        if (TrpFrameStyle(ordinal) == fsSolid || TrpFrameStyle(ordinal) == fsDouble)
            continue;
        add("shape ellipse outlined " + style.toStdString(), [ordinal](TrpBand& band, const QRectF& at, const QString& name) {
            auto* shape = Add<TrpShapeView>(band, name, at);
            shape->Shape = skEllipse;
            shape->BrushStyle = bsClear;
            shape->Frame().SetStyle(TrpFrameStyle(ordinal));
        });
        add("diagonal line " + style.toStdString(), [ordinal](TrpBand& band, const QRectF& at, const QString& name) {
            auto* line = Add<TrpLineView>(band, name, at);
            line->Diagonal = true;
            line->Frame().SetStyle(TrpFrameStyle(ordinal));
            line->Frame().SetWidth(2);
        });
    }
    // Check boxes: every check style ticked, every uncheck style unticked, in a red mark.
    for (const QString& style : Names(u"TrpCheckStyle")) {
        const int ordinal = OrdinalOf(u"TrpCheckStyle", style);
        add("check box ticked " + style.toStdString(), [ordinal](TrpBand& band, const QRectF& at, const QString& name) {
            auto* box = Add<TrpCheckBoxView>(band, name, QRectF(at.topLeft(), QSizeF(26, 26)));
            box->CheckStyle = TrpCheckStyle(ordinal);
            box->CheckColor = kRed;
            box->Frame().Typ = kAllFrameSides;
        });
    }
    for (const QString& style : Names(u"TrpUncheckStyle")) {
        const int ordinal = OrdinalOf(u"TrpUncheckStyle", style);
        add("check box unticked " + style.toStdString(), [ordinal](TrpBand& band, const QRectF& at, const QString& name) {
            auto* box = Add<TrpCheckBoxView>(band, name, QRectF(at.topLeft(), QSizeF(26, 26)));
            box->Checked = false;
            box->UncheckStyle = TrpUncheckStyle(ordinal);
            box->CheckColor = kRed;
            box->Frame().Typ = kAllFrameSides;
        });
    }
    // Pictures in every fit mode.
    const QByteArray picture = SmallPicture();
    for (const Fit& fit : kFits)
        add(std::string("picture ") + fit.name, [fit, picture](TrpBand& band, const QRectF& at, const QString& name) {
            auto* view = Add<TrpPictureView>(band, name, at);
            view->Stretched = fit.stretched;
            view->KeepAspectRatio = fit.keep;
            view->Center = fit.center;
            TrpPicture data;
            data.SetData(QStringLiteral("PNG"), picture);
            view->SetPicture(data);
            view->Frame().Typ = kAllFrameSides;
        });
    return rows;
}

// The rows whose drawing on a road is known to differ from the screen's still: the start of a
// row's name, the roads, and what differs. A mended member's entry goes.
struct KnownDifference {
    const char* start;
    unsigned roads;
    const char* what;
};
const KnownDifference kKnownDifferences[] = {
    {"picture stretched keeping proportions, centred", kExport, "the picture a pixel off centre"},
    {"framed picture with a drop shadow", kExport, "the picture's last column beside its shadow paler"},
};

// The rows, each with what is known of it.
std::vector<Row> MarkedRows()
{
    std::vector<Row> rows = Rows();
    for (Row& row : rows)
        for (const KnownDifference& known : kKnownDifferences)
            if (row.name.rfind(known.start, 0) == 0) {
                row.known |= known.roads;
                row.why = known.what;
            }
    return rows;
}

// Where a picture of `picture` pixels lies in a view of `view` fitted as `fit` says, reckoned
// from the sizes alone: stretched over the view; kept in its proportions, its longer side
// filling the view (rounded to a whole pixel), at the top left or centred; at its own size, at
// the top left or centred (by whole pixels).
QRectF Fitted(const Fit& fit, QSizeF view, QSizeF picture)
{
    QSizeF size = fit.stretched ? view : picture;
    if (fit.stretched && fit.keep) {
        const double kx = view.width() / picture.width();
        const double ky = view.height() / picture.height();
        size = ky > kx ? QSizeF(view.width(), std::round(picture.height() * kx))
                       : QSizeF(std::round(picture.width() * ky), view.height());
    }
    QPointF at(0, 0);
    if (fit.center)
        at = QPointF(std::floor((view.width() - size.width()) / 2), std::floor((view.height() - size.height()) / 2));
    return QRectF(at, size);
}

// The box of the red pixels of `image` within `within`, in the image's pixels.
QRect RedBox(const QImage& image, const QRect& within)
{
    QRect box;
    const QRect area = within.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

class ObjectKinds : public testsupport::UnderLocale {};

} // namespace objectkinds

using objectkinds::ObjectKinds;

TEST_P(ObjectKinds, EveryObjectIsDrawnOnEveryRoadAsOnTheScreen)
{
    const std::vector<objectkinds::Row> rows = objectkinds::MarkedRows();
    ASSERT_LE(rows.size(), size_t(18 * objectkinds::kAcross)) << "the rows no longer fit one page";
    metafilepages::CaseFolder folder;
    {
        enginetest::PreparedReport prepared = exportfixtures::OneBandPages(1, [&](TrpBand& band) {
            band.SetHeight(18 * objectkinds::kCellHeight);
            for (size_t r = 0; r < rows.size(); ++r)
                rows[r].place(band, objectkinds::ObjectIn(objectkinds::Cell(r)), QStringLiteral("Row%1").arg(r + 1));
        });
        folder.Write(QStringLiteral("k.zp3"), enginetest::SaveStore(prepared.Store()));
    }
    const auto rptool = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString());
        const auto run = testsupport::RunProgram(WithLocale(GetParam(), arguments));
        EXPECT_EQ(run.status, 0) << arguments[1] << ": " << run.err;
    };
    rptool({"zp3-render", folder.Path("k.zp3"), "--page", "1", "--scale", "2", "--out", folder.Path("screen.png")});
    rptool({"export", folder.Path("k.zp3"), "--format", "pdf", "--out", folder.Path("export.pdf")});
    rptool({"print", folder.Path("k.zp3"), "--pdf", folder.Path("paper.pdf")});
    const QImage screen = metafilepages::ReadPicture(folder.Path("screen.png"));
    ASSERT_FALSE(screen.isNull());

    bool keep = false;
    for (const objectkinds::Road road : objectkinds::kRoads) {
        const QString name = QString::fromLatin1(objectkinds::RoadName(road));
        std::string output;
        ASSERT_EQ(testsupport::RunCommand("pdftocairo -r 192 -png -singlefile '" + folder.Path(name + ".pdf") + "' '" +
                                              folder.Path(name) + "'",
                                          output),
                  0)
            << output;
        const QImage drawn = metafilepages::ReadPicture(folder.Path(name + ".png"));
        ASSERT_FALSE(drawn.isNull()) << name.toStdString();
        const roadcompare::Comparison comparison(screen, drawn, roadcompare::kReadBack);
        for (size_t r = 0; r < rows.size(); ++r) {
            const QRectF on = objectkinds::Cell(r).translated(metafilepages::kMargin, metafilepages::kMargin);
            const QRect pixels(int(on.left() * 2), int(on.top() * 2), int(on.width() * 2), int(on.height() * 2));
            const roadcompare::PartDifference d = comparison.In(pixels);
            if ((rows[r].known & road) != 0) {
                if (!d.Differs(roadcompare::kReadBack))
                    std::cerr << rows[r].name << " is marked as differing on " << name.toStdString() << " (" << rows[r].why
                              << ") but no longer does\n";
                continue;
            }
            EXPECT_FALSE(d.Differs(roadcompare::kReadBack))
                << rows[r].name << " (row " << r + 1 << "): " << name.toStdString() << " differs from the screen: " << d.Describe();
            keep = keep || d.Differs(roadcompare::kReadBack);
        }
        if (keep)
            comparison.Marks().save(QString::fromStdString(folder.Path(name + "-marks.png")));
    }
    if (keep)
        folder.Keep();
}

// A picture's fitting and its transparency, changed by the report's script on each row (the
// band's OnBeforePrint) as the user's report runs in rptool: every row keeps what the run gave
// it in the prepared report, saved and opened again, on the screen, in the PDF export, on paper
// and in the HTML export's pictures. Each row's red square is found where its fitting puts it,
// reckoned here from the sizes, and the picture the script made opaque shows its pale colour,
// which the template's transparent colour leaves out. The rows took the template's fitting and
// transparency.
TEST_P(ObjectKinds, APicturesFittingTheRunChangesOnEachRowIsKeptOnEveryRoad)
{
    using objectkinds::kFits;
    constexpr double kViewWidth = 120;
    constexpr double kViewHeight = 90;
    constexpr double kBandHeight = 100;
    const QSizeF picture(40, 20);
    const QRectF square(3, 3, 8, 8); // SmallPicture's red square
    const int fits = int(std::size(kFits));
    const int rows = fits + 1; // the last: made opaque by the run
    metafilepages::CaseFolder folder;
    folder.Write(QStringLiteral("logo.png"), objectkinds::SmallPicture());
    {
        ExportRuntime::init();
        TrpReport report;
        testsupport::BuildPictureList(report, rows, [&](TrpPictureView& view) {
            view.FileLink = folder.Folder() + QStringLiteral("/logo.png");
            view.SetBounds(0, 0, kViewWidth, kViewHeight);
            view.SetTransparent(true);
            view.TransparentColor = RGBColor(255, 240, 200); // the picture's pale colour
            view.Parent()->SetBounds(0, 0, 700, kBandHeight);
            dynamic_cast<TrpReportComponent&>(*view.Parent()).OnBeforePrint = QStringLiteral("RowOnBeforePrint");
        });
        QStringList script{QStringLiteral("procedure RowOnBeforePrint(Sender: TrpComponent);"), QStringLiteral("begin")};
        const auto flag = [](bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); };
        // What a row sets stays for the rows after it: the last sets the template's fitting again.
        for (int r = 0; r < rows; ++r) {
            const objectkinds::Fit& fit = r < fits ? kFits[r] : kFits[1];
            script << QStringLiteral("  if Get('Line') = %1 then begin Logo.Stretched := %2; Logo.KeepAspectRatio := %3; "
                                     "Logo.Center := %4 end;")
                          .arg(r + 1)
                          .arg(flag(fit.stretched), flag(fit.keep), flag(fit.center));
        }
        script << QStringLiteral("  if Get('Line') = %1 then Logo.Transparent := False;").arg(rows) << QStringLiteral("end;")
               << QStringLiteral("begin") << QStringLiteral("end.");
        report.SetScriptText(script);
        report.SaveToFile(folder.Folder() + QStringLiteral("/list.zi3"));
    }
    const auto rptool = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString());
        const auto run = testsupport::RunProgram(WithLocale(GetParam(), arguments));
        EXPECT_EQ(run.status, 0) << arguments[1] << ": " << run.err;
    };
    rptool({"prepare", folder.Path("list.zi3"), "--out", folder.Path("prepared.zp3")});
    rptool({"zp3-roundtrip", folder.Path("prepared.zp3"), folder.Path("list.zp3")});
    rptool({"zp3-render", folder.Path("list.zp3"), "--page", "1", "--scale", "2", "--out", folder.Path("screen.png")});
    rptool({"export", folder.Path("list.zp3"), "--format", "pdf", "--out", folder.Path("export.pdf")});
    rptool({"print", folder.Path("list.zp3"), "--pdf", folder.Path("paper.pdf")});
    rptool({"export", folder.Path("list.zp3"), "--format", "html", "--out", folder.Path("list.html")});

    // Each road's drawing of the rows and where a row's view starts on it, and its scale.
    struct Drawing {
        std::string road;
        std::vector<QImage> views; // one a row
        std::vector<QPointF> origins;
        double scale;
    };
    std::vector<Drawing> drawings;
    const double margin = 10 / 25.4 * 96;
    for (const char* road : {"screen", "export", "paper"}) {
        const std::string name(road);
        const QString file = QString::fromLatin1(road);
        if (name != "screen") {
            std::string output;
            ASSERT_EQ(testsupport::RunCommand("pdftocairo -r 192 -png -singlefile -f 1 -l 1 '" + folder.Path(file + ".pdf") +
                                                  "' '" + folder.Path(file) + "'",
                                              output),
                      0)
                << output;
        }
        const QImage page = metafilepages::ReadPicture(folder.Path(file + ".png"));
        ASSERT_FALSE(page.isNull()) << name;
        Drawing drawing{name, {}, {}, 2};
        for (int r = 0; r < rows; ++r) {
            drawing.views.push_back(page);
            drawing.origins.emplace_back(margin, margin + r * kBandHeight);
        }
        drawings.push_back(drawing);
    }
    // The HTML export's pictures, in the order its page shows them: each a view's drawing.
    {
        const QString html = QString::fromUtf8(folder.Read(QStringLiteral("list.html")));
        Drawing drawing{"html", {}, {}, 1};
        const QRegularExpression source(QStringLiteral(R"re(<img [^>]*src="([^"]+\.png)")re"));
        for (auto match = source.globalMatch(html); match.hasNext();) {
            drawing.views.push_back(metafilepages::ReadPicture(folder.Path(match.next().captured(1))));
            drawing.origins.emplace_back(0, 0);
        }
        ASSERT_EQ(int(drawing.views.size()), rows) << html.toStdString();
        drawings.push_back(drawing);
    }

    bool keep = false;
    for (const Drawing& drawing : drawings) {
        for (int r = 0; r < rows; ++r) {
            const objectkinds::Fit& fit = r < fits ? kFits[r] : kFits[1]; // the template's fitting
            SCOPED_TRACE(drawing.road + ", row " + std::to_string(r + 1) + ": " + fit.name);
            const double s = drawing.scale;
            const QPointF origin = drawing.origins[size_t(r)];
            const QImage& image = drawing.views[size_t(r)];
            const QRectF placed = objectkinds::Fitted(fit, QSizeF(kViewWidth, kViewHeight), picture);
            const QRectF expected(placed.left() + square.left() * placed.width() / picture.width(),
                                  placed.top() + square.top() * placed.height() / picture.height(),
                                  square.width() * placed.width() / picture.width(),
                                  square.height() * placed.height() / picture.height());
            const QRect view(int(origin.x() * s), int(origin.y() * s), int(kViewWidth * s), int(kViewHeight * s));
            const QRect red = objectkinds::RedBox(image, view);
            ASSERT_FALSE(red.isNull());
            const QRectF found((red.left() - view.left()) / s, (red.top() - view.top()) / s, red.width() / s, red.height() / s);
            const bool near = std::abs(found.left() - expected.left()) <= 1.5 && std::abs(found.top() - expected.top()) <= 1.5 &&
                              std::abs(found.right() - expected.right()) <= 1.5 &&
                              std::abs(found.bottom() - expected.bottom()) <= 1.5;
            EXPECT_TRUE(near) << "the red square at " << found.left() << "," << found.top() << " " << found.width() << "x"
                              << found.height() << ", not at " << expected.left() << "," << expected.top() << " "
                              << expected.width() << "x" << expected.height();
            keep = keep || !near;
            if (r == rows - 1) {
                // Within the picture, away from its square and border: its pale colour.
                const QPointF inside(placed.left() + 25 * placed.width() / picture.width(),
                                     placed.top() + 10 * placed.height() / picture.height());
                const QColor pale = image.pixelColor(view.left() + int(inside.x() * s), view.top() + int(inside.y() * s));
                EXPECT_TRUE(metafilepages::Near(pale, 255, 240, 200, 10)) << pale.name().toStdString();
                keep = keep || !metafilepages::Near(pale, 255, 240, 200, 10);
            }
        }
    }
    if (keep)
        folder.Keep();
}

DAX_INSTANTIATE_UNDER_LOCALES(ObjectKinds);
