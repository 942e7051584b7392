// The export matrix: what each kind of report object becomes, styles and their sharing, pages,
// anchors, the preparation of the grid (merging, cutting, placing, empty rows, splitting,
// frames), the cell limit, the progress window, and random layouts whose cells must come out
// as one rectangle per placed object.

#include "PreparedPagesBuilder.h"
#include "Subprocess.h"

#include "report/core/Charsets.h"
#include "report/core/Colors.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportMatrix.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpRes.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>
#include <set>

namespace {

// A fill colour that differs from clWhite, clNone and the default black font, so a cell showing it
// can only have taken it from an object that was filled with it.
constexpr int32_t kYellow = 0x00FFFF;

// Each TEST_F gets a fresh fixture, so matrix_ starts empty in every test. Tests that need several
// option settings, or several runs, build local TrpIEMatrix objects instead.
class ExportMatrix : public ::testing::Test {
protected:
    void SetUp() override { ExportRuntime::init(); }

    // A memo standing alone at absolute (left, top).
    static std::unique_ptr<TrpMemoView> Memo(double left, double top, double width, double height,
                                             const QString& text = QString())
    {
        // The view has no band or page as parent, so the bounds given here are the absolute
        // position the matrix reads. The name is kept as "Memo", which the shadow case expects
        // back on the memo's own object.
        auto memo = std::make_unique<TrpMemoView>();
        memo->SetName(QStringLiteral("Memo"));
        memo->SetBounds(left, top, width, height);
        memo->SetText(text);
        return memo;
    }
    // Width or height may be zero or negative: the flat-line cases pass both kinds to see how the
    // matrix normalises them.
    static std::unique_ptr<TrpLineView> Line(double left, double top, double width, double height)
    {
        auto line = std::make_unique<TrpLineView>();
        line->SetName(QStringLiteral("Line1"));
        line->SetBounds(left, top, width, height);
        return line;
    }
    // With the default skRectangle and no Color the shape is exported as four lines. With a Color
    // it becomes one filled "Rect" cell, and any other kind becomes a picture.
    static std::unique_ptr<TrpShapeView> Shape(double left, double top, double width, double height,
                                               TrpShapeKind kind = skRectangle)
    {
        auto shape = std::make_unique<TrpShapeView>();
        shape->SetName(QStringLiteral("Shape1"));
        shape->Shape = kind;
        shape->SetBounds(left, top, width, height);
        return shape;
    }

    // Shared only within a single test; every TEST_F gets a new one through the fixture.
    TrpIEMatrix matrix_;
};

// Lists the column edges (rows false) or row edges (rows true) from index 0 up to Width()-1 or
// Height()-1. The count includes the trailing edge of the empty last column or row. For example,
// one memo from 0 to 10 gives {0, 10} and Width() 2.
std::vector<double> Edges(const TrpIEMatrix& m, bool rows)
{
    std::vector<double> result;
    const int32_t count = rows ? m.Height() : m.Width();
    for (int32_t i = 0; i < count; ++i)
        result.push_back(rows ? m.GetYPosById(i) : m.GetXPosById(i));
    return result;
}

// --- what an object becomes

TEST_F(ExportMatrix, AMemoWithADropShadowGivesItselfShrunkAndTwoShadowStrips)
{
    // The shadow is taken out of the memo's own 100 x 50 box, so the three pieces together still
    // cover exactly 10..110 by 20..70.
    auto memo = Memo(10, 20, 100, 50, QStringLiteral("text"));
    memo->Frame().DropShadow = true;
    memo->Frame().ShadowWidth = 4;
    memo->Frame().ShadowColor = clRed;
    matrix_.AddObject(*memo);
    // Object ids follow the order of adding: the shrunk memo first, then the right strip, then the
    // bottom strip.
    ASSERT_EQ(matrix_.ObjectsCount(), 3);
    struct Expected {
        const char* name;
        double left, top, width, height;
    };
    // Traced: 100 - 4 = 96 and 50 - 4 = 46. The right strip starts at 10 + 96 = 106 and is moved
    // down by the shadow width to 24. The bottom strip starts at 20 + 46 = 66 and is moved right
    // to 14.
    const Expected expected[] = {
        {"Memo", 10, 20, 96, 46}, {"Shadow", 106, 24, 4, 46}, {"Shadow", 14, 66, 96, 4}};
    for (int i = 0; i < 3; ++i) {
        const TrpIEMObject* obj = matrix_.GetObjectById(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(obj->Name, QLatin1String(expected[i].name));
        EXPECT_DOUBLE_EQ(obj->Left, expected[i].left);
        EXPECT_DOUBLE_EQ(obj->Top, expected[i].top);
        EXPECT_DOUBLE_EQ(obj->Width, expected[i].width);
        EXPECT_DOUBLE_EQ(obj->Height, expected[i].height);
    }
    EXPECT_EQ(matrix_.GetObjectById(0)->Memo, QStringList{QStringLiteral("text")});
    // The strips take ShadowColor as their fill and have no frame (FrameTyp 0).
    EXPECT_EQ(matrix_.GetObjectById(1)->Style->Color, clRed);
    EXPECT_EQ(matrix_.GetObjectById(1)->Style->FrameTyp, 0);
    // The memo is as it was.
    EXPECT_EQ(memo->Width(), 100);
    EXPECT_EQ(memo->Height(), 50);
    EXPECT_TRUE(memo->Frame().DropShadow);
}

// A line with no height becomes a one-pixel-high empty text cell framed on top. One with no width
// becomes a one-pixel-wide cell framed on the left.
TEST_F(ExportMatrix, FlatLinesBecomeOnePixelCellsFramedOnOneSide)
{
    struct Case {
        double left, top, width, height;
        double objLeft, objTop, objWidth, objHeight;
        uint8_t side;
    };
    // Negative extents are turned round first: left 105 with width -100 gives a cell from 5 to
    // 105, and top 60 with height -50 gives one from 10 to 60.
    const Case cases[] = {
        {5, 10, 100, 0, 5, 10, 100, 1, TrpIEMStyle::kFrameTop},
        {5, 10, 0, 50, 5, 10, 1, 50, TrpIEMStyle::kFrameLeft},
        {105, 10, -100, 0, 5, 10, 100, 1, TrpIEMStyle::kFrameTop},   // drawn leftwards
        {5, 60, 0, -50, 5, 10, 1, 50, TrpIEMStyle::kFrameLeft},      // drawn upwards
    };
    for (const Case& c : cases) {
        TrpIEMatrix m;
        auto line = Line(c.left, c.top, c.width, c.height);
        m.AddObject(*line);
        ASSERT_EQ(m.ObjectsCount(), 1);
        const TrpIEMObject* obj = m.GetObjectById(0);
        SCOPED_TRACE(c.width);
        EXPECT_TRUE(obj->IsText);
        EXPECT_TRUE(obj->Memo.isEmpty());
        EXPECT_DOUBLE_EQ(obj->Left, c.objLeft);
        EXPECT_DOUBLE_EQ(obj->Top, c.objTop);
        EXPECT_DOUBLE_EQ(obj->Width, c.objWidth);
        EXPECT_DOUBLE_EQ(obj->Height, c.objHeight);
        EXPECT_EQ(obj->Style->FrameTyp, c.side);
        EXPECT_EQ(obj->Style->Font.Name(), QStringLiteral("Arial"));
        // The one-pixel cell carries an Arial style of size 1, which is what the style sharing and
        // the font checks see for every line.
        EXPECT_EQ(obj->Style->Font.Size(), 1);
    }
}

TEST_F(ExportMatrix, ARectangleIsFourLinesOrOneFramedCellWhenFilled)
{
    auto open = Shape(10, 20, 100, 50);
    open->Frame().SetWidth(2);
    matrix_.AddObject(*open);
    // An unfilled rectangle gives four line objects, in the order top, left, bottom, right. Each
    // one carries the shape's frame width.
    ASSERT_EQ(matrix_.ObjectsCount(), 4);
    struct Expected {
        double left, top, width, height;
        uint8_t side;
    };
    // The bottom line lies at 20 + 50 = 70 and the right one at 10 + 100 = 110. Horizontal lines
    // are framed on top and vertical ones on the left, as with flat lines.
    const Expected lines[] = {{10, 20, 100, 1, TrpIEMStyle::kFrameTop},
                              {10, 20, 1, 50, TrpIEMStyle::kFrameLeft},
                              {10, 70, 100, 1, TrpIEMStyle::kFrameTop},
                              {110, 20, 1, 50, TrpIEMStyle::kFrameLeft}};
    for (int i = 0; i < 4; ++i) {
        const TrpIEMObject* obj = matrix_.GetObjectById(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(obj->Name, QStringLiteral("Line"));
        EXPECT_DOUBLE_EQ(obj->Left, lines[i].left);
        EXPECT_DOUBLE_EQ(obj->Top, lines[i].top);
        EXPECT_DOUBLE_EQ(obj->Width, lines[i].width);
        EXPECT_DOUBLE_EQ(obj->Height, lines[i].height);
        EXPECT_EQ(obj->Style->FrameTyp, lines[i].side);
        EXPECT_EQ(obj->Style->FrameWidth, 2.0f);
    }

    TrpIEMatrix filled;
    auto box = Shape(10, 20, 100, 50);
    box->Color = kYellow;
    filled.AddObject(*box);
    // Once filled, the rectangle is a single "Rect" text cell in its colour, framed on all four
    // sides: 15 sets all four side bits.
    ASSERT_EQ(filled.ObjectsCount(), 1);
    const TrpIEMObject* rect = filled.GetObjectById(0);
    EXPECT_EQ(rect->Name, QStringLiteral("Rect"));
    EXPECT_TRUE(rect->IsText);
    EXPECT_EQ(rect->Style->Color, kYellow);
    EXPECT_EQ(rect->Style->FrameTyp, 15);
    EXPECT_EQ(rect->Style->Font.Size(), 1);
    EXPECT_DOUBLE_EQ(rect->Width, 100);
}

TEST_F(ExportMatrix, OtherObjectsArePicturesOfTheirDrawnSizeAndTheirFrameGoesToTheStyle)
{
    auto ellipse = Shape(10, 20, 40.4, 30, skEllipse);
    ellipse->Frame().Typ = 15;
    ellipse->Frame().SetWidth(3);
    matrix_.AddObject(*ellipse);
    ASSERT_EQ(matrix_.ObjectsCount(), 1);
    const TrpIEMObject* obj = matrix_.GetObjectById(0);
    EXPECT_FALSE(obj->IsText);
    ASSERT_FALSE(obj->Image.isNull());
    // The picture is one pixel larger than the whole part of each side: 40.4 x 30 gives 41 x 31.
    // It is drawn at 24 bits per pixel.
    EXPECT_EQ(obj->Image.width(), 41);
    EXPECT_EQ(obj->Image.height(), 31);
    EXPECT_EQ(obj->Image.depth(), 24);
    // The picture's frame is not left painted into the image. It goes to the style, with its type
    // and width.
    EXPECT_EQ(obj->Style->FrameTyp, 15);
    EXPECT_EQ(obj->Style->FrameWidth, 3.0f);
    EXPECT_EQ(ellipse->Frame().Width(), 3);   // put back after drawing

    // With Images off the picture is dropped; a rotated memo is a picture with RotatedAsImage.
    TrpIEMatrix noImages;
    // With Images off a picture object is dropped completely: nothing takes its place in the list.
    noImages.Images = false;
    noImages.AddObject(*ellipse);
    EXPECT_EQ(noImages.ObjectsCount(), 0);
    TrpIEMatrix rotated;
    // A memo rotated by 90 degrees is exported as a picture (IsText false) when RotatedAsImage is
    // set.
    rotated.RotatedAsImage = true;
    auto memo = Memo(0, 0, 50, 20, QStringLiteral("up"));
    memo->SetRotation(90);
    rotated.AddObject(*memo);
    ASSERT_EQ(rotated.ObjectsCount(), 1);
    EXPECT_FALSE(rotated.GetObjectById(0)->IsText);
}

TEST_F(ExportMatrix, ThePageBackgroundTakesPartOnlyWhenAsked)
{
    struct Case {
        bool background, backgroundImage, printableOption, objectPrintable;
        int objects;
    };
    const Case cases[] = {
        {false, true, true, true, 0},   // an exporter that passes printable objects never adds it
        {true, false, true, true, 0},   // asked for, but not as a picture
        {true, true, true, true, 1},
        {false, true, false, false, 1}, // neither printable: passes the first filter
    };
    // The ellipse counts as the page background only through the name "_pagebackground". Each case
    // varies the three matrix options and the object's Printable flag.
    for (const Case& c : cases) {
        TrpIEMatrix m;
        m.Background = c.background;
        m.BackgroundImage = c.backgroundImage;
        m.Printable = c.printableOption;
        auto back = Shape(0, 0, 200, 300, skEllipse);
        back->SetName(QStringLiteral("_pagebackground"));
        back->Printable = c.objectPrintable;
        m.AddObject(*back);
        EXPECT_EQ(m.ObjectsCount(), c.objects) << c.background << c.backgroundImage << c.printableOption;
    }
}

TEST_F(ExportMatrix, MemoTextIsItsLinesOrItsWrappedLines)
{
    // The CR LF splits the text into two lines. The first line is wider than the 60-pixel memo, so
    // wrapping would break it.
    auto memo = Memo(0, 0, 60, 80, QStringLiteral("one two three four five six seven\r\n<b>bold</b>"));
    memo->AllowHTMLTags = true;
    // Without DeleteHTMLTags the memo's own lines are kept as they are, tags included, and
    // HTMLTags reports that the text holds tags.
    matrix_.AddObject(*memo);
    const TrpIEMObject* plain = matrix_.GetObjectById(0);
    EXPECT_EQ(plain->Memo, (QStringList{QStringLiteral("one two three four five six seven"), QStringLiteral("<b>bold</b>")}));
    EXPECT_TRUE(plain->HTMLTags);
    EXPECT_TRUE(plain->IsText);

    TrpIEMatrix wrapped;
    // DeleteHTMLTags strips the tags and turns the text into its wrapped lines. Joining them with
    // spaces gives back the words in order, with "bold" last and without its tags.
    wrapped.DeleteHTMLTags = true;
    wrapped.AddObject(*memo);
    const TrpIEMObject* lines = wrapped.GetObjectById(0);
    EXPECT_FALSE(lines->HTMLTags);
    EXPECT_GT(lines->Memo.size(), 2);
    EXPECT_EQ(lines->Memo.last(), QStringLiteral("bold"));
    EXPECT_EQ(lines->Memo.join(u' '), QStringLiteral("one two three four five six seven bold"));
}

TEST_F(ExportMatrix, EqualFormattingSharesAStyleAndAFontNameDoesNot)
{
    auto a = Memo(0, 0, 50, 20, QStringLiteral("a"));
    auto b = Memo(0, 30, 70, 20, QStringLiteral("b"));
    auto c = Memo(0, 60, 70, 20, QStringLiteral("c"));
    c->Font().SetName(QStringLiteral("Times New Roman"));
    matrix_.AddObject(*a);
    matrix_.AddObject(*b);
    matrix_.AddObject(*c);
    // The memos a and b differ only in width, position and text, none of which goes into the
    // style, so they share index 0. The memo c differs in font name and gets its own style.
    EXPECT_EQ(matrix_.GetObjectById(0)->StyleIndex, matrix_.GetObjectById(1)->StyleIndex);
    EXPECT_NE(matrix_.GetObjectById(0)->StyleIndex, matrix_.GetObjectById(2)->StyleIndex);
    EXPECT_EQ(matrix_.StylesCount(), 2);
    // Each object's Style pointer is the same entry that GetStyleById returns for its StyleIndex.
    EXPECT_EQ(matrix_.GetObjectById(2)->Style, matrix_.GetStyleById(1));
    // The default charset becomes the face's: the Arial stand-in covers Cyrillic.
    EXPECT_EQ(matrix_.GetStyleById(0)->Charset, RUSSIAN_CHARSET);
}

TEST_F(ExportMatrix, DotMatrixStylesHaveFontSizeNine)
{
    // DotMatrix forces every style's font to size 9, whatever the memo's font is.
    matrix_.DotMatrix = true;
    auto memo = Memo(0, 0, 50, 20, QStringLiteral("a"));
    matrix_.AddObject(*memo);
    EXPECT_EQ(matrix_.GetObjectById(0)->Style->Font.Size(), 9);
}

TEST_F(ExportMatrix, AnchorLinksBecomeThePageOfTheAnchor)
{
    enginetest::PreparedReport prepared;
    TrpPreviewPages& store = prepared.Store();
    // CurPage is zero-based: the anchor "total" is recorded on the third page, and links to it
    // come out as "@3".
    store.CurPage = 2;
    store.AddAnchor(QStringLiteral("total"));
    struct Case {
        const char* url;
        bool report;
        const char* expected;
    };
    // Traced: a known anchor becomes "@" plus its one-based page, matched without regard to case.
    // An unknown anchor becomes "@1". Without a Report the link is left as it is. A full address
    // and an empty URL pass through unchanged.
    const Case cases[] = {{"#total", true, "@3"},
                          {"#Total", true, "@3"},
                          {"#missing", true, "@1"},
                          {"#total", false, "#total"},
                          {"http://example.org/#total", true, "http://example.org/#total"},
                          {"", true, ""}};
    for (const Case& c : cases) {
        TrpIEMatrix m;
        if (c.report)
            m.Report = &prepared.Report();
        auto memo = Memo(0, 0, 50, 20, QStringLiteral("link"));
        memo->URL = QString::fromUtf8(c.url);
        m.AddObject(*memo);
        EXPECT_EQ(m.GetObjectById(0)->URL, QString::fromUtf8(c.expected)) << c.url;
    }
}

TEST_F(ExportMatrix, PagesShiftTheirObjectsDownAndMirrorMarginsOnOddIndexes)
{
    auto first = Memo(0, 10, 50, 20);
    matrix_.AddObject(*first);
    // AddPage closes the page built so far. Objects added after it are moved down by that page's
    // break.
    matrix_.AddPage(poPortrait, 794, 1123, 10, 15, 20, 25, true, 0);
    auto second = Memo(0, 10, 50, 20);
    matrix_.AddObject(*second);
    matrix_.AddPage(poLandscape, 1123, 794, 10, 15, 20, 25, true, 1);
    // The first page's break is its content's bottom, 10 + 20 = 30, not the 1123 page height. The
    // second memo therefore moves from 10 to 40, and the second break is 30 + 30 = 60.
    EXPECT_DOUBLE_EQ(matrix_.GetObjectById(1)->Top, 40);
    ASSERT_EQ(matrix_.PagesCount(), 2);
    EXPECT_DOUBLE_EQ(matrix_.GetPageBreak(0), 30);
    EXPECT_DOUBLE_EQ(matrix_.GetPageBreak(1), 60);
    // Mirroring is asked for on both pages but applies only on the page with index 1. There the
    // left and right margins are swapped (20 and 10); top and bottom stay.
    EXPECT_FALSE(matrix_.GetPageMirrorMargin(0));
    EXPECT_DOUBLE_EQ(matrix_.GetPageLMargin(0), 10);
    EXPECT_DOUBLE_EQ(matrix_.GetPageRMargin(0), 20);
    EXPECT_TRUE(matrix_.GetPageMirrorMargin(1));
    EXPECT_DOUBLE_EQ(matrix_.GetPageLMargin(1), 20);
    EXPECT_DOUBLE_EQ(matrix_.GetPageRMargin(1), 10);
    EXPECT_DOUBLE_EQ(matrix_.GetPageTMargin(1), 15);
    EXPECT_DOUBLE_EQ(matrix_.GetPageBMargin(1), 25);
    EXPECT_EQ(matrix_.GetPageOrientation(1), poLandscape);
    EXPECT_DOUBLE_EQ(matrix_.GetPageWidth(1), 1123);
    EXPECT_DOUBLE_EQ(matrix_.GetPageHeight(1), 794);
}

TEST_F(ExportMatrix, AccessorsAnswerNothingOutOfRange)
{
    auto memo = Memo(0, 10, 50, 20);
    matrix_.AddObject(*memo);
    matrix_.AddPage(poLandscape, 794, 1123, 10, 15, 20, 25, false, 0);
    matrix_.Prepare();
    // Page 1 does not exist, since only one page was added, and -1 is negative. Every page
    // accessor answers zero, portrait or false for them.
    for (const int32_t page : {1, -1}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(matrix_.GetPageBreak(page), 0);
        EXPECT_EQ(matrix_.GetPageWidth(page), 0);
        EXPECT_EQ(matrix_.GetPageHeight(page), 0);
        EXPECT_EQ(matrix_.GetPageLMargin(page), 0);
        EXPECT_EQ(matrix_.GetPageTMargin(page), 0);
        EXPECT_EQ(matrix_.GetPageRMargin(page), 0);
        EXPECT_EQ(matrix_.GetPageBMargin(page), 0);
        EXPECT_EQ(matrix_.GetPageOrientation(page), poPortrait);
        EXPECT_FALSE(matrix_.GetPageMirrorMargin(page));
    }
    // Cell, object and style lookups outside the grid or the lists answer -1 or nullptr instead of
    // reading past the end.
    EXPECT_EQ(matrix_.GetCell(-1, 0), -1);
    EXPECT_EQ(matrix_.GetCell(matrix_.Width(), 0), -1);
    EXPECT_EQ(matrix_.GetCell(0, matrix_.Height()), -1);
    EXPECT_EQ(matrix_.GetObject(5, 5), nullptr);
    EXPECT_EQ(matrix_.GetStyle(5, 5), nullptr);
    EXPECT_EQ(matrix_.GetObjectById(matrix_.ObjectsCount()), nullptr);
    EXPECT_EQ(matrix_.GetStyleById(matrix_.StylesCount()), nullptr);
    EXPECT_EQ(matrix_.GetXPosById(matrix_.Width()), 0);
    // The grid starts at the memo's own top of 10, so cell (0,0) is the memo. Its bounds come back
    // as left/top/right/bottom: 0, 10, 50, 30.
    EXPECT_EQ(matrix_.GetCell(0, 0), 0);
    const TrpRect bounds = matrix_.GetObjectBounds(*matrix_.GetObjectById(0));
    EXPECT_EQ(bounds.Left, 0);
    EXPECT_EQ(bounds.Top, 10);
    EXPECT_EQ(bounds.Right, 50);
    EXPECT_EQ(bounds.Bottom, 30);
}

TEST_F(ExportMatrix, ClearKeepsTheExtents)
{
    auto memo = Memo(5, 10, 50, 20, QStringLiteral("x"));
    matrix_.AddObject(*memo);
    matrix_.AddPage(poPortrait, 794, 1123, 10, 10, 10, 10, false, 0);
    matrix_.Prepare();
    // Clear empties the objects, styles, pages and grid. It keeps the extents seen so far:
    // MaxWidth 5 + 50 = 55, MaxHeight 10 + 20 = 30, and MinLeft 5 and MinTop 10.
    matrix_.Clear();
    EXPECT_EQ(matrix_.ObjectsCount(), 0);
    EXPECT_EQ(matrix_.StylesCount(), 0);
    EXPECT_EQ(matrix_.PagesCount(), 0);
    EXPECT_EQ(matrix_.Width(), 0);
    EXPECT_EQ(matrix_.Height(), 0);
    EXPECT_EQ(matrix_.MaxWidth(), 55);
    EXPECT_EQ(matrix_.MaxHeight(), 30);
    EXPECT_EQ(matrix_.MinLeft(), 5);
    EXPECT_EQ(matrix_.MinTop(), 10);
    EXPECT_EQ(matrix_.Left(), 5);
    EXPECT_EQ(matrix_.Top(), 10);
    // The next page starts at the top again.
    matrix_.AddObject(*memo);
    EXPECT_EQ(matrix_.GetObjectById(0)->Top, 10);
}

TEST_F(ExportMatrix, ObjectsWithoutAPlaceAreLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double left, top, width, height;
    };
    // A NaN position or an infinite size leaves the object with no place. Both the memo and the
    // picture path drop it.
    const Case cases[] = {{nan, 0, 10, 10}, {0, nan, 10, 10}, {0, 0, inf, 10}, {0, 0, 10, -inf}};
    for (const Case& c : cases) {
        auto memo = Memo(c.left, c.top, c.width, c.height, QStringLiteral("x"));
        auto ellipse = Shape(c.left, c.top, c.width, c.height, skEllipse);
        matrix_.AddObject(*memo);
        matrix_.AddObject(*ellipse);
    }
    EXPECT_EQ(matrix_.ObjectsCount(), 0);
    auto memo = Memo(0, 0, 10, 10, QStringLiteral("x"));
    matrix_.AddObject(*memo);
    matrix_.Prepare();
    // The dropped objects leave nothing behind: a single 10 x 10 memo gives one column plus the
    // empty last one, so Width() is 2.
    EXPECT_EQ(matrix_.Width(), 2);
    EXPECT_EQ(matrix_.GetCell(0, 0), 0);
}

// --- preparing

TEST_F(ExportMatrix, CloseEdgesMergeIntoTheLastOfTheirRun)
{
    struct Case {
        double inaccuracy;
        std::vector<double> columns;
    };
    // The edges are 0, 0.3 and 0.6, each 0.3 from the next. With an inaccuracy of 0.5 or 0.31, 0
    // merges into 0.3 and 0.3 into 0.6. The whole run ends at its last edge, 0.6, even though 0
    // and 0.6 are further apart than the inaccuracy. With 0.29 or 0, no edges merge.
    const Case cases[] = {{0.5, {0.6}}, {0, {0, 0.3, 0.6}}, {0.31, {0.6}}, {0.29, {0, 0.3, 0.6}}};
    for (const Case& c : cases) {
        TrpIEMatrix m;
        m.Inaccuracy = c.inaccuracy;
        auto a = Memo(0, 0, 0.3, 10);
        auto b = Memo(0.3, 0, 0.3, 10);
        m.AddObject(*a);
        m.AddObject(*b);
        m.Prepare();
        EXPECT_EQ(Edges(m, false), c.columns) << c.inaccuracy;
    }
}

TEST_F(ExportMatrix, TallAndWideGapsAreCut)
{
    struct Case {
        double maxHeight, maxWidth;
        std::vector<double> rows, columns;
    };
    // Traced for a 25 x 25 memo: a maximum of 10 cuts at 10 and 20. A maximum of 12.5 cuts only at
    // 12.5, since the next cut would fall on 25. A maximum of 30 is larger than the memo and cuts
    // nothing.
    const Case cases[] = {
        {10, 0, {0, 10, 20, 25}, {0, 25}},
        {0, 10, {0, 25}, {0, 10, 20, 25}},
        {12.5, 0, {0, 12.5, 25}, {0, 25}},   // a cut on the far edge adds nothing
        {30, 0, {0, 25}, {0, 25}},
    };
    for (const Case& c : cases) {
        TrpIEMatrix m;
        m.MaxCellHeight = c.maxHeight;
        m.MaxCellWidth = c.maxWidth;
        auto memo = Memo(0, 0, 25, 25, QStringLiteral("x"));
        m.AddObject(*memo);
        m.Prepare();
        SCOPED_TRACE(c.maxHeight + c.maxWidth);
        EXPECT_EQ(Edges(m, true), c.rows);
        EXPECT_EQ(Edges(m, false), c.columns);
        int32_t x, y, dx, dy;
        m.GetObjectPos(0, x, y, dx, dy);
        // The memo spans every column and row but the empty last ones, so dx and dy are one less
        // than the grid's size.
        EXPECT_EQ(dx, m.Width() - 1);
        EXPECT_EQ(dy, m.Height() - 1);
    }
}

TEST_F(ExportMatrix, AnEmptyListGivesAOneCellMapWithAreaFillElseNone)
{
    // An empty list with AreaFill still gives a 1 x 1 grid. Without it the grid is 0 x 0, and cell
    // (0,0) answers -1.
    matrix_.AreaFill = true;
    matrix_.Prepare();
    EXPECT_EQ(matrix_.Width(), 1);
    EXPECT_EQ(matrix_.Height(), 1);
    TrpIEMatrix none;
    none.Prepare();
    EXPECT_EQ(none.Width(), 0);
    EXPECT_EQ(none.Height(), 0);
    EXPECT_EQ(none.GetCell(0, 0), -1);
}

TEST_F(ExportMatrix, AreaFillLiesUnderEverythingAndCroppedCoversExactlyTheObjects)
{
    for (const bool crop : {false, true}) {
        TrpIEMatrix m;
        m.AreaFill = true;
        m.CropAreaFill = crop;
        auto memo = Memo(40, 30, 60, 20, QStringLiteral("x"));
        m.AddObject(*memo);
        m.Prepare();
        // The fill is added during Prepare as object 0, white and unframed, ahead of the memo.
        // Uncropped it runs from the origin to the objects' far edges, 40 + 60 = 100 and 30 + 20 =
        // 50. Cropped it covers only the memo's own box.
        const TrpIEMObject* fill = m.GetObjectById(0);
        SCOPED_TRACE(crop);
        EXPECT_EQ(fill->Style->Color, clWhite);
        EXPECT_EQ(fill->Style->FrameTyp, 0);
        EXPECT_EQ(fill->Left, crop ? 40 : 0);
        EXPECT_EQ(fill->Top, crop ? 30 : 0);
        EXPECT_EQ(fill->Width, crop ? 60 : 100);
        EXPECT_EQ(fill->Height, crop ? 20 : 50);
        // In both cases the columns are 0, 40, 100 and the rows 0, 30, 50. The memo's text is
        // object 1 and sits in cell (1,1).
        EXPECT_EQ(Edges(m, false), (std::vector<double>{0, 40, 100}));
        EXPECT_EQ(Edges(m, true), (std::vector<double>{0, 30, 50}));
        EXPECT_EQ(m.GetObjectById(1)->Memo, QStringList{QStringLiteral("x")});
        EXPECT_EQ(m.GetObject(1, 1)->Memo, QStringList{QStringLiteral("x")});
    }
}

TEST_F(ExportMatrix, AMemoOverAFilledAreaSplitsItAndItsContentGoesToTheFirstPiece)
{
    auto big = Memo(0, 0, 300, 300, QStringLiteral("big"));
    big->Color = kYellow;
    big->Frame().Typ = 15;
    big->URL = QStringLiteral("http://example.org/");
    auto small = Memo(100, 100, 100, 100, QStringLiteral("small"));
    matrix_.AddObject(*big);
    matrix_.AddObject(*small);
    // The small memo's edges at 100 and 200 cut the big one into a 3 x 3 block with the small memo
    // in its middle.
    matrix_.Prepare();
    // Columns and rows 0-100, 100-200, 200-300 and the empty last ones.
    ASSERT_EQ(matrix_.Width(), 4);
    ASSERT_EQ(matrix_.Height(), 4);
    EXPECT_EQ(matrix_.GetObject(1, 1)->Memo, QStringList{QStringLiteral("small")});
    struct Piece {
        int32_t x, y, dx, dy;
        bool content;
        uint8_t sides;
    };
    using S = TrpIEMStyle;
    // The big memo becomes four pieces around the hole: a top strip across all three columns, the
    // left and right columns below it, and the bottom middle cell. Each piece keeps only the frame
    // sides lying on the big memo's own outline: the top strip keeps top, left and right.
    const Piece pieces[] = {
        {0, 0, 3, 1, true, S::kFrameTop | S::kFrameLeft | S::kFrameRight},
        {0, 1, 1, 2, false, S::kFrameLeft | S::kFrameBottom},
        {2, 1, 1, 2, false, S::kFrameRight | S::kFrameBottom},
        {1, 2, 1, 1, false, S::kFrameBottom},
    };
    std::set<int32_t> seen;
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.x * 10 + p.y);
        const int32_t index = matrix_.GetCell(p.x, p.y);
        seen.insert(index);
        int32_t x, y, dx, dy;
        matrix_.GetObjectPos(index, x, y, dx, dy);
        EXPECT_EQ(x, p.x);
        EXPECT_EQ(y, p.y);
        EXPECT_EQ(dx, p.dx);
        EXPECT_EQ(dy, p.dy);
        EXPECT_TRUE(matrix_.GetPlacement(index)->Exist);
        const TrpIEMObject* obj = matrix_.GetObjectById(index);
        // Each piece points back to the original object 0 through Parent. Only the first piece
        // carries the text, and object 0 itself is left with no text, so "big" appears once.
        EXPECT_EQ(obj->Parent, matrix_.GetObjectById(0));
        EXPECT_EQ(obj->Memo, p.content ? QStringList{QStringLiteral("big")} : QStringList{});
        // The link goes with the content.
        EXPECT_EQ(obj->URL, p.content ? QStringLiteral("http://example.org/") : QString());
        EXPECT_EQ(obj->Style->FrameTyp, p.sides);
        EXPECT_EQ(obj->Style->Color, kYellow);
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_TRUE(matrix_.GetObjectById(0)->Memo.isEmpty());
}

TEST_F(ExportMatrix, AMemoOverAFilledRectangleShapeLeavesItsPiecesAroundIt)
{
    auto box = Shape(0, 0, 300, 300);
    box->Color = kYellow;
    auto memo = Memo(100, 100, 100, 100, QStringLiteral("inside"));
    matrix_.AddObject(*box);
    matrix_.AddObject(*memo);
    matrix_.Prepare();
    // With a filled rectangle shape under it, the memo leaves eight cells of the 3 x 3 block as
    // "Rect" pieces. Each keeps the yellow fill and a top side only in row 0.
    ASSERT_EQ(matrix_.Width(), 4);
    ASSERT_EQ(matrix_.Height(), 4);
    // The transparent memo shows the rectangle's colour.
    EXPECT_EQ(matrix_.GetStyle(1, 1)->Color, kYellow);
    EXPECT_EQ(matrix_.GetObject(1, 1)->Memo, QStringList{QStringLiteral("inside")});
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            if (x == 1 && y == 1)
                continue;
            const TrpIEMObject* piece = matrix_.GetObject(x, y);
            ASSERT_NE(piece, nullptr);
            EXPECT_EQ(piece->Name, QStringLiteral("Rect"));
            EXPECT_EQ(piece->Parent, matrix_.GetObjectById(0));
            EXPECT_EQ(piece->Style->Color, kYellow);
            EXPECT_EQ(piece->Style->FrameTyp & TrpIEMStyle::kFrameTop, y == 0 ? TrpIEMStyle::kFrameTop : 0);
        }
    }
}

TEST_F(ExportMatrix, ACornerPieceKeepsOnlyTheSidesOnTheObjectsOwnEdges)
{
    auto big = Memo(0, 0, 300, 300, QStringLiteral("big"));
    big->Color = kYellow;
    big->Frame().Typ = 15;
    auto middle = Memo(100, 100, 200, 100, QStringLiteral("m"));
    auto corner = Memo(200, 0, 100, 100, QStringLiteral("c"));
    matrix_.AddObject(*big);
    matrix_.AddObject(*middle);
    matrix_.AddObject(*corner);
    matrix_.Prepare();
    const TrpIEMObject* topLeft = matrix_.GetObject(0, 0);
    int32_t x, y, dx, dy;
    // The corner memo takes columns 200..300 of row 0. The top-left piece of the big memo
    // therefore ends at x 200, spanning two columns and one row. It keeps top and left only, since
    // its right side at 200 is not on the big memo's outline.
    matrix_.GetObjectPos(matrix_.GetCell(0, 0), x, y, dx, dy);
    EXPECT_EQ(dx, 2);
    EXPECT_EQ(dy, 1);
    EXPECT_EQ(topLeft->Style->FrameTyp, TrpIEMStyle::kFrameTop | TrpIEMStyle::kFrameLeft);
}

TEST_F(ExportMatrix, FrameOptimizationDropsATopSideUnderAnEqualBottomSide)
{
    struct Case {
        bool optimize;
        int32_t lowerColor;
        float lowerWidth;
        bool topKept;
    };
    const Case cases[] = {{true, clBlack, 1, false}, {true, clRed, 1, true}, {true, clBlack, 2, true},
                          {false, clBlack, 1, true}};
    for (const Case& c : cases) {
        TrpIEMatrix m;
        m.FramesOptimization = c.optimize;
        auto upper = Memo(0, 0, 100, 20, QStringLiteral("u"));
        // The upper memo's bottom side and the lower memo's top side meet on the same edge at y
        // 20. The upper memo keeps the default frame colour and width.
        upper->Frame().Typ = 8;   // bottom
        auto lower = Memo(0, 20, 100, 20, QStringLiteral("l"));
        lower->Frame().Typ = 4 | 1;   // top and left
        lower->Frame().SetColor(c.lowerColor);
        lower->Frame().SetWidth(c.lowerWidth);
        m.AddObject(*upper);
        m.AddObject(*lower);
        m.Prepare();
        // With FramesOptimization on, the lower memo's top side is dropped only when its colour
        // and width equal those of the upper memo's bottom side. A red or a 2-pixel top survives,
        // and so does every top when optimisation is off. The upper memo's bottom is never
        // touched.
        const uint8_t sides = m.GetObject(0, 1)->Style->FrameTyp;
        SCOPED_TRACE(c.optimize * 100 + c.lowerColor + int(c.lowerWidth));
        EXPECT_EQ((sides & TrpIEMStyle::kFrameTop) != 0, c.topKept);
        EXPECT_NE(sides & TrpIEMStyle::kFrameLeft, 0);   // nothing to its left
        EXPECT_EQ(m.GetObject(0, 0)->Style->FrameTyp, TrpIEMStyle::kFrameBottom);
    }
}

TEST_F(ExportMatrix, EmptyRowsGoAndLaterEdgesAndPageBreaksMoveUp)
{
    for (const bool emptyLines : {true, false}) {
        TrpIEMatrix m;
        m.EmptyLines = emptyLines;
        auto a = Memo(0, 0, 50, 20, QStringLiteral("a"));
        auto b = Memo(0, 40, 50, 20, QStringLiteral("b"));
        m.AddObject(*a);
        m.AddObject(*b);
        m.AddPage(poPortrait, 794, 1123, 10, 10, 10, 10, false, 0);
        auto c = Memo(0, 0, 50, 30, QStringLiteral("c"));
        auto d = Memo(0, 50, 50, 20, QStringLiteral("d"));
        m.AddObject(*c);
        m.AddObject(*d);
        m.AddPage(poPortrait, 794, 1123, 10, 10, 10, 10, false, 1);
        m.Prepare();
        SCOPED_TRACE(emptyLines);
        if (emptyLines) {
            // With EmptyLines kept, the second page is moved down by the first page's break of 60:
            // c runs 60..90 and d 110..130.
            EXPECT_EQ(Edges(m, true), (std::vector<double>{0, 20, 40, 60, 90, 110, 130}));
            EXPECT_EQ(m.GetPageBreak(0), 60);
            EXPECT_EQ(m.GetPageBreak(1), 130);
            continue;
        }
        // Rows 20-40 and 90-110 held nothing; the last row is never looked at.
        EXPECT_EQ(Edges(m, true), (std::vector<double>{0, 20, 40, 70, 90}));
        EXPECT_EQ(m.GetPageBreak(0), 40);
        EXPECT_EQ(m.GetPageBreak(1), 90);
        const QString expected[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        for (int32_t row = 0; row < 4; ++row)
            EXPECT_EQ(m.GetObject(0, row)->Memo.value(0), expected[row]) << row;
        // Each page's first row starts at its break.
        EXPECT_EQ(m.GetCellYPos(2), m.GetPageBreak(0));
    }
}

TEST_F(ExportMatrix, ATransparentMemoTakesTheColourItLiesOnUnlessItsTextWouldVanish)
{
    struct Case {
        int32_t fontColor;
        int32_t expected;
    };
    // The transparent memo over the yellow area takes yellow as its fill. When its font is yellow
    // too it stays clNone, since a yellow fill would hide the text.
    const Case cases[] = {{clBlack, kYellow}, {kYellow, clNone}};
    for (const Case& c : cases) {
        TrpIEMatrix m;
        auto area = Memo(0, 0, 200, 100);
        area->Color = kYellow;
        auto text = Memo(50, 20, 100, 20, QStringLiteral("t"));
        text->Font().SetColor(c.fontColor);
        m.AddObject(*area);
        m.AddObject(*text);
        m.Prepare();
        EXPECT_EQ(m.GetObject(1, 1)->Memo, QStringList{QStringLiteral("t")});
        EXPECT_EQ(m.GetStyle(1, 1)->Color, c.expected) << c.fontColor;
    }
}

TEST_F(ExportMatrix, AMapBeyondTheCellLimitIsRefusedBeforeItIsMade)
{
    // A refused Prepare throws EReportError and leaves the grid empty. The message starts with the
    // resource text before its colon and names kMaxCells.
    const auto expectRefused = [](TrpIEMatrix& m) {
        try {
            m.Prepare();
            ADD_FAILURE() << "prepared";
        } catch (const EReportError& error) {
            const QString text = QString::fromStdString(error.Message());
            EXPECT_TRUE(text.startsWith(GetResourcesInstance().Get(u"ieMatrixTooLarge").section(u':', 0, 0))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::number(TrpIEMatrix::kMaxCells))) << text.toStdString();
        }
        EXPECT_EQ(m.Width(), 0);
        EXPECT_EQ(m.GetCell(0, 0), -1);
    };
    // Edges on both axes: 6000 x 6000 cells.
    TrpIEMatrix diagonal;
    std::vector<std::unique_ptr<TrpMemoView>> memos;
    // Each 1 x 1 memo adds two edges on each axis that no other memo shares: 3000 memos give 6000
    // x 6000 = 36,000,000 cells, which Prepare must refuse without building the grid.
    for (int i = 0; i < 3000; ++i) {
        memos.push_back(Memo(i * 2, i * 2, 1, 1));
        diagonal.AddObject(*memos.back());
    }
    expectRefused(diagonal);
    // Or a tiny maximum row height.
    TrpIEMatrix cut;
    // A single memo 10000 high cut every 0.0001 would need about 100,000,000 rows.
    cut.MaxCellHeight = 0.0001;
    auto tall = Memo(0, 0, 50, 10000);
    cut.AddObject(*tall);
    expectRefused(cut);
}

// --- progress

class RecordingProgress : public ITrpProgressWindow {
public:
    // The log is held by reference, so the list must outlive the window. The window factory below
    // hands out a new window that writes into the same list each time.
    explicit RecordingProgress(QStringList& log) : log_(log) {}
    void Start(const QString& caption) override { log_ << QStringLiteral("start ") + caption; }
    void Progress(const QString& message, int32_t percent) override
    {
        log_ << message + u' ' + QString::number(percent);
    }
    void Stop() override { log_ << QStringLiteral("stop"); }

private:
    QStringList& log_;
};

TEST_F(ExportMatrix, PrepareShowsProgressInElevenSteps)
{
    QStringList log;
    TrpModelServices services;
    services.CreateProgressWindow = [&log](TrpReport&) { return std::make_unique<RecordingProgress>(log); };
    ModelServicesScope scope(services);
    TrpReport report;
    const QString wait = GetResourcesInstance().Get(u"ProgressWait");
    // The expected log is built from this resource text, so the text is pinned first.
    ASSERT_EQ(wait, QStringLiteral("Подождите, пожалуйста"));

    for (const bool show : {true, false}) {
        log.clear();
        TrpIEMatrix m;
        m.Report = &report;
        m.ShowProgress = show;
        auto memo = Memo(0, 0, 50, 20, QStringLiteral("x"));
        m.AddObject(*memo);
        m.Prepare();
        if (!show) {
            EXPECT_TRUE(log.isEmpty());
            continue;
        }
        QStringList expected{QStringLiteral("start ") + wait};
        // The percent is integer division: step 1 gives 9, step 2 gives 18, and step 11 gives 100.
        for (int step = 1; step <= 11; ++step)
            expected << wait + u' ' + QString::number(step * 100 / 11);
        expected << QStringLiteral("stop");
        EXPECT_EQ(log, expected);
    }
}

TEST_F(ExportMatrix, WithoutAProgressWindowTheAdapterOnlyCounts)
{
    // With no CreateProgressWindow service the adapter shows nothing. It still counts: five ticks
    // against a total of 3 stop at 3, and it never reports termination.
    ModelServicesScope scope(TrpModelServices{});
    TrpReport report;
    TrpExportProgress progress(&report);
    progress.Execute(3, QStringLiteral("x"));
    EXPECT_FALSE(progress.Shown());
    for (int i = 0; i < 5; ++i)
        progress.Tick();
    EXPECT_EQ(progress.Position(), 3);
    EXPECT_FALSE(progress.Terminated());
}

// --- random layouts

// After Prepare every placed object covers exactly its own rectangle of cells, every covered
// cell belongs to one placed object, and an object's text lives in one place.
TEST_F(ExportMatrix, RandomLayoutsComeOutAsOneRectanglePerPlacedObject)
{
    int64_t pieces = 0;
    // Sixty fixed seeds keep each layout repeatable. A failure names its seed through
    // SCOPED_TRACE.
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        TrpIEMatrix m;
        // Merging, row cutting, empty-row removal, frame optimisation and area fill are switched
        // per seed, so their combinations meet the same checks.
        m.Inaccuracy = uniform(0, 1) ? 0.5 : 0;
        m.MaxCellHeight = uniform(0, 3) == 0 ? 37 : 0;
        m.EmptyLines = uniform(0, 1) != 0;
        m.FramesOptimization = uniform(0, 1) != 0;
        m.AreaFill = uniform(0, 3) == 0;
        std::vector<std::unique_ptr<TrpMemoView>> memos;
        const int pages = uniform(1, 3);
        for (int page = 0; page < pages; ++page) {
            const int count = uniform(0, 25);
            for (int i = 0; i < count; ++i) {
                // Coarse positions so that edges meet, some off by fractions.
                const double left = uniform(0, 20) * 10 + (uniform(0, 5) == 0 ? 0.3 : 0);
                const double top = uniform(0, 30) * 10 + (uniform(0, 5) == 0 ? 0.2 : 0);
                auto memo = Memo(left, top, uniform(1, 12) * 10, uniform(1, 8) * 10,
                                 QStringLiteral("t%1").arg(memos.size()));
                if (uniform(0, 1))
                    memo->Color = uniform(0, 1) ? kYellow : clWhite;
                // Any of the 16 combinations of the four frame sides.
                memo->Frame().Typ = TrpFrameTypes(uniform(0, 15));
                m.AddObject(*memo);
                memos.push_back(std::move(memo));
            }
            m.AddPage(poPortrait, 794, 1123, 10, 10, 10, 10, false, page);
        }
        m.Prepare();

        // Counts, for each object index, the cells that name it. The count is compared below with
        // the size of its placement.
        std::map<int32_t, int64_t> cellsOf;
        for (int32_t y = 0; y < m.Height(); ++y) {
            for (int32_t x = 0; x < m.Width(); ++x) {
                const int32_t index = m.GetCell(x, y);
                if (index < 0)
                    continue;
                const TrpIEMObjectList* placement = m.GetPlacement(index);
                ASSERT_NE(placement, nullptr);
                ASSERT_TRUE(placement->Exist) << x << "," << y;
                // Every cell naming an object lies inside that object's placement rectangle.
                // Together with the count check below, this proves the rectangle is covered
                // exactly.
                ASSERT_TRUE(x >= placement->x && x < placement->x + placement->dx && y >= placement->y &&
                            y < placement->y + placement->dy)
                    << x << "," << y;
                ++cellsOf[index];
            }
        }
        QStringList texts;
        for (const auto& [index, cells] : cellsOf) {
            const TrpIEMObjectList* placement = m.GetPlacement(index);
            EXPECT_EQ(cells, int64_t(placement->dx) * placement->dy) << index;
            EXPECT_NE(placement->Obj->Style, nullptr);
            EXPECT_EQ(placement->Obj->Style, m.GetStyleById(placement->Obj->StyleIndex));
            texts << placement->Obj->Memo;
            // Counts split pieces over all seeds, to show the layouts really exercise splitting.
            pieces += placement->Obj->Parent != nullptr ? 1 : 0;
        }
        // No text shows twice.
        const int shown = int(texts.size());
        texts.removeDuplicates();
        EXPECT_EQ(int(texts.size()), shown);
        // The last column and row stay empty.
        for (int32_t y = 0; y < m.Height(); ++y)
            EXPECT_EQ(m.GetCell(m.Width() - 1, y), -1);
        for (int32_t x = 0; x < m.Width(); ++x)
            EXPECT_EQ(m.GetCell(x, m.Height() - 1), -1);
    }
    // The layouts overlap enough to split objects.
    EXPECT_GT(pieces, 100);
}

// --- rptool matrix

testsupport::ProgramRun Rptool(const std::vector<std::string>& arguments)
{
    // DAX_RPTOOL is a path fixed at build time. It is made absolute so the run does not depend on
    // the working folder.
    std::vector<std::string> argv = {QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::RunProgram(argv);
}

TEST(RptoolMatrix, TheArchivesFirstPageAsAGrid)
{
    QTemporaryDir folder;
    const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
    const std::string zp3 = folder.filePath(QStringLiteral("a.zp3")).toStdString();
    // First the archive is prepared with the CSV bound to "Hours" into a .zp3 file. The matrix
    // command then reads only that file.
    const auto prepare =
        Rptool({"prepare", data + "/archive.zi3", "--csv", "Hours=" + data + "/hours.csv", "--out", zp3});
    ASSERT_EQ(prepare.status, 0) << prepare.err;
    const auto run = Rptool({"matrix", zp3, "--page", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QStringList lines = QString::fromStdString(run.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 6);
    // Columns: the margin, the time column and 24 value columns; rows: title, header, 40 hours.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("columns 26: 37.80 127.80 "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("rows 43: 37.80 67.80 "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("pages 1: "))) << lines[2].toStdString();
    ASSERT_TRUE(lines[3].startsWith(QStringLiteral("cells "))) << lines[3].toStdString();
    // The line "cells N:" gives the number of cell lines that follow it. Each cell line has seven
    // tab-separated fields, starting with x, y, dx and dy.
    const int cells = lines[3].section(u' ', 1, 1).remove(u':').toInt();
    // The title is the first cell, placed at (0,0) across all 25 used columns, one row high, with
    // style s0.
    EXPECT_EQ(lines[4], QStringLiteral("0\t0\t25\t1\ts0\ttext\tЧасовые данные"));
    // Every cell lies inside the grid, and no two cover the same place.
    std::set<std::pair<int, int>> covered;
    for (int i = 4; i < 4 + cells; ++i) {
        const QStringList fields = lines[i].split(u'\t');
        ASSERT_EQ(fields.size(), 7) << lines[i].toStdString();
        const int x = fields[0].toInt(), y = fields[1].toInt(), dx = fields[2].toInt(), dy = fields[3].toInt();
        // The grid has 26 columns and 43 rows, with the last of each empty. No cell may reach past
        // 25 columns or 42 rows.
        EXPECT_LE(x + dx, 25);
        EXPECT_LE(y + dy, 42);
        for (int row = y; row < y + dy; ++row)
            for (int column = x; column < x + dx; ++column)
                EXPECT_TRUE(covered.insert({column, row}).second) << lines[i].toStdString();
    }
    // The style list follows directly after the last cell line, starting with s0 in Arial.
    ASSERT_GT(lines.size(), 4 + cells);
    EXPECT_TRUE(lines[4 + cells].startsWith(QStringLiteral("styles "))) << lines[4 + cells].toStdString();
    EXPECT_TRUE(lines[5 + cells].startsWith(QStringLiteral("s0\tfont=Arial "))) << lines[5 + cells].toStdString();

    struct Refusal {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    // Each bad argument ends the run with status 2 and its message on the error stream, and no
    // grid is printed. The last case reaches the matrix's own cell limit, with the same text as
    // the resource checked above.
    const Refusal refusals[] = {
        {{"matrix", zp3, "--set", "Colour=1"}, 2, "The matrix has no option \"Colour\""},
        {{"matrix", zp3, "--set", "EmptyLines=maybe"}, 2, "\"maybe\" is not a valid value for EmptyLines"},
        {{"matrix", zp3, "--page", "21"}, 2, "The report has no page 21 (pages: 20)."},
        {{"matrix", zp3, "--page", "0"}, 2, "usage: rptool matrix"},
        {{"matrix", zp3, "--set", "MaxCellHeight=0.0001"}, 2, "допустимо не более 33554432 ячеек"},
    };
    for (const Refusal& refusal : refusals) {
        const auto refused = Rptool(refusal.arguments);
        EXPECT_EQ(refused.status, refusal.status) << refusal.message;
        EXPECT_NE(refused.err.find(refusal.message), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out.find("cells"), std::string::npos);
    }
}

} // namespace
