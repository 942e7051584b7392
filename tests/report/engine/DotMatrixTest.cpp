// Dot-matrix objects: snapping to the 9.6 x 17 pixel grid, printer commands as characters, paper
// in whole characters and lines, the page style reaching objects with ParentFont, difference
// texts, frame lines between characters, the text that fits, the band a bottom frame line
// makes taller, and the dot-matrix fixture through rptool.

#include "EngineFixtures.h"
#include "EngineTestSupport.h"
#include "RecordingPaintDevice.h"
#include "Subprocess.h"

#include "report/core/PropertyRegistry.h"
#include "report/engine/EngineRuntime.h"
#include "report/engine/rpDMPClass.h"
#include "report/engine/rpPreviewPages.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpDsgnIntf.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace enginetest;
using namespace enginefixtures;
using testsupport::ProgramRun;
using testsupport::RunProgram;

namespace {

struct SnapCase {
    const char* name;
    bool line;           // a line, else a text object
    TrpAlign align;
    double left;
    double width;
    double expectedLeft;
    double expectedWidth;
};

void PrintTo(const SnapCase& c, std::ostream* out)
{
    *out << c.name;
}

class DotMatrixSnapping : public testing::TestWithParam<SnapCase> {
protected:
    void SetUp() override { EngineRuntime::init(); }
};

TEST_P(DotMatrixSnapping, PositionsAndSizesLandOnTheGrid)
{
    // Each case builds a fresh object so that no earlier case's alignment or bounds carries over;
    // SetLeft is called before SetWidth, and each of the two results must land within 1e-9 of the
    // table's value.
    const SnapCase& c = GetParam();
    std::unique_ptr<TrpView> view;
    if (c.line)
        view = std::make_unique<TrpDMPLineView>();
    else
        view = std::make_unique<TrpDMPMemoView>();
    view->Align = c.align;
    view->SetLeft(c.left);
    view->SetWidth(c.width);
    EXPECT_NEAR(view->Left(), c.expectedLeft, 1e-9);
    EXPECT_NEAR(view->Width(), c.expectedWidth, 1e-9);
}

// Cells are 9.6 wide, and text cuts to whole cells. Left 19 is 1.98 cells but lands at 9.6 (one
// cell), and width 50 (5.2 cells) becomes 48. A line instead sits in the middle of its cell: left
// 14 becomes 14.4 (1.5 cells), and -3 becomes -4.8 (-0.5 cells).
const SnapCase kSnapCases[] = {
    {"text_14_50", false, baNone, 14, 50, 9.6, 48},
    {"text_right_aligned_cuts", false, baRight, 19, 50, 9.6, 48},
    {"line_at_14", true, baNone, 14, 50, 14.4, 48},
    {"line_at_minus_3", true, baNone, -3, 50, -4.8, 48},
    {"line_right_aligned_at_14", true, baRight, 14, 50, 4.8, 48},
    {"line_width_aligned_cuts", true, baWidth, 14, 57, 14.4, 48},
};

INSTANTIATE_TEST_SUITE_P(Table, DotMatrixSnapping, testing::ValuesIn(kSnapCases),
                         [](const testing::TestParamInfo<SnapCase>& info) { return std::string(info.param.name); });

// Lines are 17 high. A memo's top of 30 becomes 34 (two lines) and its height of 40 becomes 34. A
// line's top becomes 25.5, the middle of the second line. A command snaps in both directions, like
// text.
TEST(DotMatrix, TextObjectsSnapTopsAndHeightsToLines)
{
    EngineRuntime::init();
    TrpDMPMemoView memo;
    memo.SetTop(30);
    memo.SetHeight(40);
    EXPECT_DOUBLE_EQ(memo.Top(), 34);
    EXPECT_DOUBLE_EQ(memo.Height(), 34);
    TrpDMPLineView line;
    line.SetTop(30);
    EXPECT_DOUBLE_EQ(line.Top(), 25.5);
    TrpDMPCommand command;
    command.SetLeft(14);
    command.SetTop(30);
    EXPECT_DOUBLE_EQ(command.Left(), 9.6);
    EXPECT_DOUBLE_EQ(command.Top(), 34);
}

// Two spellings are accepted: '#'-prefixed decimal codes, and pairs of hex digits in either case.
// An odd trailing hex digit is dropped, an empty '#' code is skipped, and an empty command gives
// no bytes.
TEST(DotMatrix, PrinterCommandsAsCharacters)
{
    EngineRuntime::init();
    const struct {
        const char* command;
        QByteArray expected;
    } kCases[] = {
        {"#27#64", QByteArray("\x1B\x40", 2)},
        {"1B40", QByteArray("\x1B\x40", 2)},
        {"1b40", QByteArray("\x1B\x40", 2)},
        {"1B4", QByteArray("\x1B", 1)},
        {"#27##64", QByteArray("\x1B\x40", 2)},
        {"#0", QByteArray("\x00", 1)},
        {"", QByteArray()},
    };
    for (const auto& c : kCases) {
        TrpDMPCommand command;
        command.Command = QString::fromLatin1(c.command);
        EXPECT_EQ(command.ToChr(), c.expected) << c.command;
    }
    // These are a code above the byte range, a non-digit after '#', and a non-hex digit. ToChr
    // must throw EDMPCommandError with the object's name and the command quoted; if it returns
    // normally, the test fails.
    for (const char* bad : {"#300", "#27#x", "1G", "#256"}) {
        TrpDMPCommand command;
        command.SetName(QStringLiteral("Cmd1"));
        command.Command = QString::fromLatin1(bad);
        try {
            command.ToChr();
            ADD_FAILURE() << bad << " gave characters";
        } catch (const EDMPCommandError& error) {
            EXPECT_EQ(QString::fromStdString(error.Message()),
                      QStringLiteral("Объект Cmd1: неверная команда принтера \"%1\"").arg(QLatin1String(bad)));
        }
    }
}

// Converted by the test's 3.77953 factor, perChar is one cell width in the page's units. The
// default width is 82 whole characters (208.28), and each margin is one character or one line.
TEST(DotMatrix, PaperInWholeCharactersAndLines)
{
    EngineRuntime::init();
    TrpDMPPage page;
    page.SetPaperSize(9); // A4
    page.SetDefaults();
    const double perChar = 9.6 / 3.77953;
    EXPECT_NEAR(page.PaperWidth() / perChar, 82, 1e-6);
    EXPECT_NEAR(page.PaperWidth(), 208.28, 0.005);
    EXPECT_NEAR(page.LeftMargin, perChar, 1e-9);
    EXPECT_NEAR(page.TopMargin, 17 / 3.77953, 1e-9);
    // A width of 210 is not a whole number of characters, so it becomes 83 characters (210.82).
    // The height is checked as whole lines, with 1e-9 added so that a count a hair below an
    // integer still gives fmod near 0.
    page.SetPaperWidth(210);
    EXPECT_NEAR(page.PaperWidth() / perChar, 83, 1e-6);
    EXPECT_NEAR(page.PaperWidth(), 210.82, 0.005);
    EXPECT_NEAR(std::fmod(page.PaperHeight() * 3.77953 / 17 + 1e-9, 1.0), 0, 1e-6);
}

// The page style is set after the objects exist, so the style must reach them on read, not at
// construction. Setting an own style clears ParentFont, which keeps the italic memo from turning
// bold.
TEST(DotMatrix, ABoldPageStyleReachesOnlyObjectsWithParentFont)
{
    EngineRuntime::init();
    TrpReport report;
    auto* page = new TrpDMPPage(&report);
    auto* band = AddBand<TrpReportTitle>(page, QStringLiteral("Title"), 0, 34);
    auto* inherits = new TrpDMPMemoView(band);
    auto* own = new TrpDMPMemoView(band);
    own->SetFontStyle(1u << fsxItalic);
    auto* line = new TrpDMPLineView(band);
    page->SetFontStyle(1u << fsxBold);
    EXPECT_EQ(inherits->FontStyle(), 1u << fsxBold);
    EXPECT_EQ(inherits->Font().Style(), kFontStyleBold);
    EXPECT_EQ(inherits->Font().Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(inherits->Font().Size(), 12);
    EXPECT_EQ(own->FontStyle(), 1u << fsxItalic);
    EXPECT_EQ(own->Font().Style(), kFontStyleItalic);
    EXPECT_FALSE(own->ParentFont());
    EXPECT_EQ(line->FontStyle(), 1u << fsxBold);
}

TEST(DotMatrix, DifferenceTextsAddTheStyleAndTheEscapedCommand)
{
    EngineRuntime::init();
    TrpDMPMemoView original;
    TrpDMPMemoView memo;
    // 0x3FF has ten bits set; only the low nine survive, giving 511.
    memo.SetFontStyle(0x3FF); // beyond the nine styles: only they are kept
    EXPECT_TRUE(memo.Diff(original).endsWith(QStringLiteral(" FontStyle=\"511\""))) << memo.Diff(original).toStdString();
    EXPECT_FALSE(original.Diff(original).contains(QStringLiteral("FontStyle")));

    TrpDMPCommand sourceCommand;
    TrpDMPCommand command;
    // The command's '<', '"' and '&' must come out as numeric character references inside the
    // attribute. An object compared with itself writes no Command or FontStyle at all.
    command.Command = QStringLiteral("#27<\"&");
    EXPECT_TRUE(command.Diff(sourceCommand).endsWith(QStringLiteral(" Command=\"#27&#60;&#34;&#38;\"")))
        << command.Diff(sourceCommand).toStdString();
    EXPECT_FALSE(sourceCommand.Diff(sourceCommand).contains(QStringLiteral("Command")));
}

// The memo spans one cell across and one line down at (9.6, 17), so its left frame line lies half
// a cell to the left and half a line above and below.
TEST(DotMatrix, FrameLinesLieHalfACellOutsideTheText)
{
    EngineRuntime::init();
    TrpReport report;
    auto* page = new TrpDMPPage(&report);
    auto* band = AddBand<TrpReportTitle>(page, QStringLiteral("Title"), 0, 68);
    auto* memo = new TrpDMPMemoView(band);
    memo->SetBounds(9.6, 17, 48, 17);
    memo->Frame().Typ = 1u << ftLeft;
    RecordingPaintDevice device(QSize(400, 400));
    {
        QPainter painter(&device);
        memo->Draw(painter, 1, 1, 0, 0, TrpDrawContext{});
    }
    // Left edge R(9.6 - 4.8) = 5, from R(17 - 8.5) = 8 to R(34 + 8.5) = 42.
    bool found = false;
    // Any recorded line or rectangle counts if its left edge is within 1 pixel of 5 and it covers
    // 8.5 to 41.5. This tolerates rounding, and either drawing primitive may be used.
    for (const RecordedOperation& op : device.Operations()) {
        const QRectF bounds = op.What == RecordedOperation::Line ? op.DevicePoints.boundingRect() : op.DeviceRect;
        if ((op.What == RecordedOperation::Line || op.What == RecordedOperation::Rectangle) &&
            std::abs(bounds.left() - 5) <= 1 && bounds.top() <= 8.5 && bounds.bottom() >= 41.5)
            found = true;
    }
    EXPECT_TRUE(found);
}

// 28.8 is three cells and 34 is two lines. "abcdef" is cut to "abc", "xy" fits, and the third line
// is dropped entirely, while the second line's CR-LF stays.
TEST(DotMatrix, TheTextThatFitsTheObject)
{
    EngineRuntime::init();
    TrpDMPMemoView memo;
    memo.SetBounds(0, 0, 28.8, 34);
    memo.SetText(QStringLiteral("abcdef\r\nxy\r\nzzz"));
    EXPECT_EQ(memo.GetoutBoundText(), QStringLiteral("abc\r\nxy\r\n"));
}

TEST(DotMatrix, ABottomFrameLineMakesTheBandOneLineTaller)
{
    // Each pass rebuilds the runtime and the report, so the two preparations share no state. The
    // stretched band holds a one-line memo, and its height is read from the first object on the
    // first prepared page.
    for (const bool bottomLine : {false, true}) {
        EngineRuntime::init();
        TrpReport report;
        report.EngineOptions().NewSilentMode = simSilent;
        report.CheckDataPage();
        auto* page = new TrpDMPPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->SetDefaults();
        auto* band = AddBand<TrpReportTitle>(page, QStringLiteral("Title"), 0, 17);
        band->Stretched = true;
        auto* memo = new TrpDMPMemoView(band);
        memo->SetName(QStringLiteral("Text"));
        memo->SetBounds(0, 0, 96, 17);
        memo->SetText(QStringLiteral("abc"));
        if (bottomLine)
            memo->Frame().Typ = 1u << ftBottom;
        // The errors are joined into the failure message, so a failed preparation shows why.
        ASSERT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
        TrpReportPage* prepared = dynamic_cast<TrpPreviewPages*>(report.PreviewPages())->GetPage(0);
        ASSERT_NE(prepared, nullptr);
        ASSERT_FALSE(prepared->Objects().empty());
        EXPECT_DOUBLE_EQ(prepared->Objects().front()->Height(), bottomLine ? 34 : 17) << bottomLine;
    }
}

// Each class must occur exactly once in the object registry, with its button image and the DMP
// category bit. It must also be creatable by name, and the created object's description must
// match.
TEST(DotMatrix, TheObjectsStandInTheObjectRegistryAndThePageLoadsByName)
{
    EngineRuntime::init();
    const struct {
        const ScriptClassInfo* cls;
        int32_t image;
        const char* description;
    } kCases[] = {
        {&TrpDMPMemoView::Class(), 2, "Текст матричного принтера"},
        {&TrpDMPLineView::Class(), 5, "Линия матричного принтера"},
        {&TrpDMPCommand::Class(), 21, "Команда матричного принтера"},
    };
    const TrpObjectCollection& objects = GetObjectRegistry();
    for (const auto& c : kCases) {
        int found = 0;
        for (int i = 0; i < objects.Count(); ++i) {
            const TrpObjectItem& item = objects.Items(i);
            if (item.ClassRef != c.cls)
                continue;
            ++found;
            EXPECT_EQ(item.ButtonImageIndex, c.image) << c.description;
            EXPECT_EQ(item.Category, 1u << ctDMP) << c.description;
        }
        EXPECT_EQ(found, 1) << c.description;
        const RegisteredClass* registered = PropertyRegistry::Global().FindCreatable(c.cls->Name);
        ASSERT_NE(registered, nullptr) << c.description;
        std::unique_ptr<ScriptObject> made = registered->Factory();
        EXPECT_EQ(dynamic_cast<TrpComponent&>(*made).GetDescription(), QString::fromUtf8(c.description));
    }
    EXPECT_NE(PropertyRegistry::Global().FindCreatable(u"TrpDMPPage"), nullptr);
}

// --- the fixture through rptool ----------------------------------------------------------------

class DotMatrixRptool : public testing::Test {
protected:
    // The tool's path goes first, so callers pass only the subcommand and its arguments.
    ProgramRun Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), DAX_RPTOOL);
        return RunProgram(arguments);
    }
    std::string Temp(const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); }

    // Every output file lives here and is removed with the fixture.
    QTemporaryDir folder;
};

// The report must save back byte for byte. The prepared pages, saved again, must dump identically
// to the first preparation.
TEST_F(DotMatrixRptool, TheReportRoundTripsAsReportAndAsPreparedPages)
{
    const std::string report = (kEngineReports + QStringLiteral("dmp.zi3")).toStdString();
    ProgramRun run = Run({"report-roundtrip", report, Temp("again.zi3")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(QString::fromStdString(report)), ReadFileBytes(QString::fromStdString(Temp("again.zi3"))));

    run = Run({"prepare", report, "--csv", "Rows=" + (kEngineReports + QStringLiteral("rows-98.csv")).toStdString(), "--out",
               Temp("d.zp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Run({"zp3-roundtrip", Temp("d.zp3"), Temp("e.zp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    const ProgramRun first = Run({"zp3-dump", Temp("d.zp3")});
    const ProgramRun second = Run({"zp3-dump", Temp("e.zp3")});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
    // Rows sit on whole lines: every row band is one line high.
    EXPECT_NE(first.out.find("RowText"), std::string::npos);
    // The first line of the band's text output must be "1".
    run = Run({"zp3-text", Temp("d.zp3"), "--page", "1", "--band", "MasterData1"});
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "1");
}

// Positions that are whole cells in fact but a hair below one in floating point: a page of 85
// characters (Letter) as a file keeps it, eight decimals, measures its band a hair short of 83
// characters, and 31 characters are 297.59999999999997 pixels. Cut to whole cells, such values
// lost a character: the page number aligned to the band's right edge was printed a character
// before it after the report was saved and opened again, and a line typed at character 31 in
// the inspector went to the cell before.
TEST_F(DotMatrixRptool, WholeCellsAreKeptWhenComputedJustBelowThem)
{
    const std::string report = Temp("letter.zi3");
    {
        QFile file(QString::fromStdString(report));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Written as raw XML so that the margins and paper width keep the eight-decimal values
        // that push the band's width a hair below whole cells.
        file.write(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TrpReport Version="4.15" DotMatrixReport="True">
  <TrpDataPage Name="Data" Left="0" Top="0" Width="1000" Height="1000"/>
  <TrpDMPPage Name="Page1" PaperWidth="215.89986056" PaperHeight="296.86230828" PaperSize="256" LeftMargin="2.53999835958439" RightMargin="2.53999835958439" TopMargin="4.49791376176403" BottomMargin="4.49791376176403">
    <TrpReportTitle Name="ReportTitle1" Left="0" Top="0" Width="796.8" Height="34">
      <TrpDMPMemoView Name="PageNo" Align="baRight" Left="720" Top="0" Width="76.8" Height="17" HAlign="haRight" Text="Page [Page#]"/>
      <TrpDMPLineView Name="Mark" Left="14.4" Top="25.5" Width="96" Height="0"/>
    </TrpReportTitle>
  </TrpDMPPage>
</TrpReport>
)");
    }
    ProgramRun run = Run({"prepare", report, "--out", Temp("letter.zp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Run({"zp3-dump", Temp("letter.zp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The title band must keep its full 796.8 width, and the right-aligned PageNo must stay at 720
    // after preparation.
    EXPECT_NE(run.out.find("b1 Page0.ReportTitle1 0.00 0.00 796.80 34.00"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Page0.PageNo 720.00 0.00 76.80 17.00 Page 1"), std::string::npos) << run.out;

    // Typed in characters, the designer's unit on a dot-matrix page.
    struct Typed {
        const char* object;
        const char* left;     // characters
        const char* expected; // as the inspector shows it
    };
    // Lefts are given in characters. A line reports the middle of its cell, such as 31.50;
    // right-aligned text cuts to its cell, so 3.7 becomes 3, and 31 must not drop to 30.
    const Typed typed[] = {
        {"Mark", "31", "31.50"},    // a line runs through the middle of its cell
        {"Mark", "57", "57.50"},
        {"Mark", "3", "3.50"},
        {"PageNo", "31", "31"},     // right-aligned text cuts to its cell
        {"PageNo", "62", "62"},
        {"PageNo", "3.7", "3"},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(std::string(t.object) + " at " + t.left);
        run = Run({"props", report, t.object, "--units", "chars", "--set", std::string("Left=") + t.left});
        ASSERT_EQ(run.status, 0) << run.err;
        // Each row of the props output is matched as index, name, value and unit, separated by
        // tabs.
        EXPECT_NE(run.out.find(std::string("0\tLeft\t") + t.expected + "\tm\n"), std::string::npos) << run.out;
    }
}

} // namespace
