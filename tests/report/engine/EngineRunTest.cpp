// The engine running reports into pages: the band tree and its errors, page breaks and exact
// fits, invariants of listed rows, passes and page runs, groups, splitting, keep-together,
// columns, subreports, the run's discipline on errors, a picture file linked on every row, and
// the fixture reports with their goldens through rptool prepare.

#include "EngineFixtures.h"
#include "EngineTestSupport.h"
#include "NoiseImages.h"
#include "PictureLists.h"
#include "ReportFakes.h"
#include "Subprocess.h"

#include "report/engine/EngineRuntime.h"
#include "report/engine/EngineServices.h"
#include "report/engine/rpEngine.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpRes.h"
#include "report/model/rpXML.h"
#include "report/model/rpXMLSerializer.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace enginetest;
using namespace enginefixtures;
using testsupport::ProgramRun;
using testsupport::RunProgram;

namespace {

// Runs report layouts through the engine and checks the prepared pages, either in memory or
// through the command-line tool. In-memory tests build a report with the fixture helpers, call
// PrepareReport, then read the store page by page through BandsOfPage, or through TextsOf, which
// gathers one band's texts across pages. Tool tests go through RptoolPrepare: they save a report
// or use a committed fixture, run prepare and the dump, info or text commands as child processes,
// and check the exit status, the messages and whether an output file was left. kGoldens is the
// folder of the expected dump of each fixture that names one. Tests share no report: each builds
// its own, and only constant data such as the fixture list and the picture bytes are common.
const QString kGoldens = kEngineData + QStringLiteral("goldens/");

// Gathers the texts of every printed band named bandName, in page order and then in the order
// BandsOfPage gives within a page. A band printed several times contributes once per printing, so
// with Label's single memo the list's size is the number of printings. The result is empty when
// the band never printed or the store has no pages.
QStringList TextsOf(TrpReport& report, const QString& bandName)
{
    QStringList texts;
    // The page count is read from the prepared store, so after a stopped run this walks only the
    // pages that run kept.
    for (int i = 0; i < StoreOf(report).Count(); ++i) {
        for (const PrintedBand& band : BandsOfPage(report, i)) {
            if (band.name == bandName)
                texts << band.texts;
        }
    }
    return texts;
}

// Serializes the design, not the prepared pages, into memory. Tests take these bytes before and
// after PrepareReport to show that a run leaves the saved form of the report unchanged, snapshot
// reload included.
QByteArray SavedBytes(TrpReport& report)
{
    QBuffer buffer;
    // The buffer has to be open for writing before SaveToStream can put anything into it; data()
    // then returns everything written.
    buffer.open(QIODevice::WriteOnly);
    report.SaveToStream(buffer);
    return buffer.data();
}

} // namespace

// --- the fixtures and their goldens ------------------------------------------------------------

TEST(EngineFixtures, CommittedFilesAreWhatTheGeneratorMakes)
{
    // The runtime is initialised before SavedReport serializes the fixtures, the same way the
    // other tests that save or load do it.
    EngineRuntime::init();
    // The committed .zi3 of each fixture must equal, byte for byte, what its build function saves
    // now. When they differ, the message names the generator and the folder to run it on, so the
    // fixture files can be made again from the code.
    for (const Fixture& fixture : Fixtures()) {
        EXPECT_EQ(ReadFileBytes(kEngineReports + fixture.name + QStringLiteral(".zi3")).toStdString(),
                  SavedReport(fixture.build).toStdString())
            << fixture.name.toStdString() << ": run engine_fixture_gen " << kEngineReports.toStdString();
    }
    // The CSV files the fixtures read are kept next to the reports; each must match the bytes
    // CsvFiles gives for its name.
    for (const auto& [name, bytes] : CsvFiles())
        EXPECT_EQ(ReadFileBytes(kEngineReports + name), bytes) << name.toStdString();
}

// Runs the report tool as a child process for each test, with a temporary folder of its own for
// outputs. Prepare turns a fixture into a prepare command line. Run puts the tool's path in front
// of any argument list and returns the exit status and the captured standard output and error.
class RptoolPrepare : public testing::Test {
protected:
    // Arguments are taken by value so the tool's path can be inserted at the front without
    // touching the caller's vector.
    ProgramRun Run(std::vector<std::string> arguments)
    {
        // DAX_RPTOOL is the tool's path as the build gives it; it becomes argv[0] of the child.
        arguments.insert(arguments.begin(), DAX_RPTOOL);
        return RunProgram(arguments);
    }
    // The path stays inside the folder of this test instance, so reusing a name such as "x.zp3"
    // across tests does not mix their outputs.
    std::string Temp(const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); }
    // Builds "prepare <fixture>.zi3 [--csv Name=path]... --out <temp>" for a fixture. The
    // fixture's own CSV arguments name files relative to the reports folder, and this rewrites
    // them to full paths.
    std::vector<std::string> Prepare(const Fixture& fixture, const char* out)
    {
        std::vector<std::string> arguments{"prepare", (kEngineReports + fixture.name + QStringLiteral(".zi3")).toStdString()};
        for (const QString& csv : fixture.csvArguments) {
            // Example: "Rows=groups.csv" has its '=' at index 4, so left(5) is "Rows=" and mid(5)
            // is "groups.csv", giving "Rows=" + kEngineReports + "groups.csv". A text without '='
            // gives -1: left(0) is empty and mid(0) is the whole text, so the folder is simply put
            // in front.
            const qsizetype equals = csv.indexOf(u'=');
            arguments.push_back("--csv");
            arguments.push_back((csv.left(equals + 1) + kEngineReports + csv.mid(equals + 1)).toStdString());
        }
        arguments.push_back("--out");
        arguments.push_back(Temp(out));
        return arguments;
    }

    // gtest makes a new fixture instance for every test, and QTemporaryDir removes its folder when
    // destroyed, so no output outlives its test.
    QTemporaryDir folder;
};

// Every fixture that names a golden is prepared by the tool, dumped as text and compared with the
// committed dump. This covers the whole path from the saved .zi3 file to the .zp3 file.
TEST_F(RptoolPrepare, EveryFixtureGivesItsGolden)
{
    for (const Fixture& fixture : Fixtures()) {
        // Fixtures with an empty golden name have no dump to compare with; the failing fixtures
        // are checked by name in FailingRunsPrintTheirErrorAndWriteNothing.
        if (fixture.golden.isEmpty())
            continue;
        // All fixtures write the same output name. Each one is dumped before the next prepare
        // overwrites it, so no result is mixed with another.
        const ProgramRun prepared = Run(Prepare(fixture, "out.zp3"));
        ASSERT_EQ(prepared.status, 0) << fixture.name.toStdString() << ": " << prepared.err;
        // zp3-dump reads the prepared file back, so the comparison also covers writing and reading
        // .zp3, not only the layout.
        const ProgramRun dump = Run({"zp3-dump", Temp("out.zp3")});
        ASSERT_EQ(dump.status, 0) << dump.err;
        // The whole dump is compared. A change anywhere in positions, texts or structure fails
        // with the fixture's name.
        EXPECT_EQ(dump.out, ReadFileBytes(kGoldens + fixture.golden + QStringLiteral(".dump")).toStdString())
            << fixture.name.toStdString();
    }
}

// The list fixture fits 98 rows on two pages exactly, 48 and then 50, and a 99th row opens a third
// page. The in-memory EngineBreaks.ExactFitOfTheList checks the same split.
TEST_F(RptoolPrepare, RowsGiveTheirPageCountAndTheLastFooter)
{
    const std::string list = (kEngineReports + QStringLiteral("list.zi3")).toStdString();
    ProgramRun run = Run({"prepare", list, "--csv", "Rows=" + (kEngineReports + QStringLiteral("rows-98.csv")).toStdString(),
                          "--out", Temp("a.zp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Run({"zp3-info", Temp("a.zp3")});
    // Only the first line of the info output is compared; it holds the page count as "pages=N",
    // and the lines after it can change without breaking this test.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "pages=2");
    run = Run({"prepare", list, "--csv", "Rows=" + (kEngineReports + QStringLiteral("rows-99.csv")).toStdString(), "--out",
               Temp("b.zp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Run({"zp3-info", Temp("b.zp3")});
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "pages=3");
    // Reading the page footer of page 3 alone shows that the total page count of the second pass
    // reached the last footer, which prints as page 3 of 3.
    run = Run({"zp3-text", Temp("b.zp3"), "--page", "3", "--band", "PageFooter1"});
    EXPECT_EQ(run.out, "Страница 3 из 3\n");
}

TEST_F(RptoolPrepare, FailingRunsPrintTheirErrorAndWriteNothing)
{
    // A fixture name, a fragment its failure must print on stderr, and extra options for the tool.
    // Only the script-loop case passes any, a one-second time limit.
    const struct {
        const char* fixture;
        const char* expected;
        std::vector<std::string> options;
    } kCases[] = {
        {"giant-line", "Бэнд MasterData1 не помещается на странице: объект Giant не делится на части", {}},
        {"subreport-cycle", "Подотчёт Subreport2 печатает страницу, которая уже строится", {}},
        {"subreport-self", "Подотчёт Subreport1 печатает страницу, которая уже строится", {}},
        {"subreport-ring", "Подотчёт Subreport3 печатает страницу, которая уже строится", {}},
        // A script that loops for ever is stopped by the time limit.
        {"script-loop", "Построение отчёта остановлено: оно заняло больше 1 с (--time-limit)", {"--time-limit", "1"}},
        // A script that starts new pages for ever reaches the store's page limit.
        {"script-pages", "Отчёт больше 100000 страниц: построение остановлено", {}},
    };
    // For each case the fixture's prepare command runs with its options. The tool must exit with
    // 2, print the expected message somewhere in stderr and leave no output file.
    for (const auto& item : kCases) {
        // The fixture is found by name; ASSERT_NE stops the test if a fixture is renamed, before
        // the end iterator could be dereferenced.
        const auto fixture = std::find_if(Fixtures().begin(), Fixtures().end(), [&](const Fixture& f) {
            return f.name == QLatin1String(item.fixture);
        });
        ASSERT_NE(fixture, Fixtures().end());
        std::vector<std::string> arguments = Prepare(*fixture, "x.zp3");
        // Extra options go after "--out path", so the tool has to accept options in any order.
        arguments.insert(arguments.end(), item.options.begin(), item.options.end());
        const ProgramRun run = Run(arguments);
        EXPECT_EQ(run.status, 2) << item.fixture;
        EXPECT_NE(run.err.find(item.expected), std::string::npos) << run.err;
        // All cases use the same output name. Since none may write it, a file left by any earlier
        // case would also fail here.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(Temp("x.zp3"))));
    }
}

// A run puts on a page no more objects than reading the page takes: the band that would pass
// the limit ends the run with the readers' own words, the page keeps what it had (the run's
// other limits keep the pages made so far too) and rptool writes nothing; a page of exactly the
// limit is written, and every tool opens it.
TEST_F(RptoolPrepare, APageStopsAtTheObjectLimitOfEveryReader)
{
    // The message both the tool and the in-memory run must give when a page would pass the object
    // limit.
    const std::string limitText = "Слишком много объектов в отчете (не более 200000)";
    // A row is its band and one memo.
    const auto build = [](int rows) {
        auto report = NewSilentReport();
        BuildCountedRows(*report, rows, 0, 1);
        return report;
    };
    // Each row is two objects, its band and one memo. So kMaxReportObjects / 2 rows make exactly
    // kMaxReportObjects objects, the limit itself, and one row more makes two objects past it.
    // With height 0 all of them land on one page, as the "pages=1" check shows.
    build(kMaxReportObjects / 2)->SaveToFile(QString::fromStdString(Temp("limit.zi3")));
    build(kMaxReportObjects / 2 + 1)->SaveToFile(QString::fromStdString(Temp("over.zi3")));

    // The page of exactly the limit must prepare and then open in zp3-info, which shows that every
    // reader accepts the largest page a run can make.
    ProgramRun run = Run({"prepare", Temp("limit.zi3"), "--out", Temp("limit.zp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Run({"zp3-info", Temp("limit.zp3")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "pages=1");

    run = Run({"prepare", Temp("over.zi3"), "--out", Temp("over.zp3")});
    EXPECT_EQ(run.status, 2);
    // The text from the message to the end must be the message and a newline, so it is the last
    // thing the tool printed.
    EXPECT_EQ(run.err.substr(run.err.find(limitText)), limitText + "\n") << run.err;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Temp("over.zp3"))));

    // In the program the page stays with the rows that fit.
    const auto report = build(kMaxReportObjects / 2 + 1);
    // In memory the same run returns false and its only error is the limit message. The argument
    // of PrepareReport is the one the other limit tests pass.
    EXPECT_FALSE(report->PrepareReport(true));
    EXPECT_EQ(report->Errors(), QStringList{QString::fromStdString(limitText)});
    ASSERT_EQ(StoreOf(*report).Count(), 1);
    // The single prepared page holds exactly kMaxReportObjects objects: the row that would pass
    // the limit was not added, and the rows before it stay.
    EXPECT_EQ(CountReportObjects(*ItemAt(StoreOf(*report), QStringLiteral("previewpages"))->Items(0)), kMaxReportObjects);
}

// The first of two passes only lays the pages out: a run that a limit stops there has no pages
// to show, as when the user stops it there, and says which limit stopped it. (One pass keeps
// the pages made so far.)
TEST(EngineRuns, ADoublePassRunStoppedByALimitInItsFirstPassKeepsNoPages)
{
    EngineRuntime::init();
    // Each case lowers one limit and keeps the others at their largest values. The error names the
    // lowered limit, for example the page limit of 3 against 400 rows of height 20, which need
    // more pages than that.
    const struct {
        const char* name;
        int rows;
        double height;
        int32_t pageLimit;
        qint64 memoryLimit;
        const char* error;
        // The default member initializer gives the three cases that name no object limit the
        // largest one, kMaxPreparedObjects; only the last case sets 300.
        int32_t objectLimit = kMaxPreparedObjects;
    } kCases[] = {
        {"objects", kMaxReportObjects / 2 + 1, 0, kMaxPreparedPages, kMaxPreparedMemoryBytes,
         "Слишком много объектов в отчете (не более 200000)"},
        {"pages", 400, 20, 3, kMaxPreparedMemoryBytes, "Отчёт больше 3 страниц: построение остановлено"},
        {"memory", 20000, 20, kMaxPreparedPages, 1048576, "Страницы отчёта заняли больше 1 МБ памяти: построение остановлено"},
        {"objects of all pages", 400, 20, kMaxPreparedPages, kMaxPreparedMemoryBytes,
         "Слишком много объектов в отчете (не более 300)", 300},
    };
    for (const auto& item : kCases) {
        // Every case runs once with one pass and once with two, so the same limit is seen stopping
        // a run that keeps its pages and one that does not.
        for (const bool doublePass : {false, true}) {
            const auto report = NewSilentReport();
            BuildCountedRows(*report, item.rows, item.height, 1, doublePass);
            // The limits are set on the store after the report is built and before the run, in the
            // order pages, memory, objects.
            StoreOf(*report).SetRunLimits(item.pageLimit, item.memoryLimit, item.objectLimit);
            EXPECT_FALSE(report->PrepareReport(true)) << item.name;
            EXPECT_EQ(report->Errors(), QStringList{QString::fromUtf8(item.error)}) << item.name;
            // A double-pass run stopped in its first pass keeps no pages; a single-pass run keeps
            // the pages made before the limit.
            if (doublePass)
                EXPECT_EQ(StoreOf(*report).Count(), 0) << item.name;
            else
                EXPECT_GT(StoreOf(*report).Count(), 0) << item.name;
            // In every case the objects kept over all pages stay within the object limit, even
            // when a lowered page or memory limit is what stopped the run.
            EXPECT_LE(StoreOf(*report).TotalObjects(), item.objectLimit) << item.name;
        }
    }
}

// What a run puts beside the pages' objects is bounded as a file's parts are: a run that would
// pass a bound ends with the words the loader refuses such a file with, so that it never makes
// a prepared report that would not load (the pictures: PreparedStore).
TEST(EngineRuns, ARunStopsAtTheBoundsOfTheFileItsPagesGoTo)
{
    EngineRuntime::init();
    // Builds a list of one row, height 20 and no memo, and has MasterData1's after-print event
    // call the script procedure Fill. Fill runs the given body 200001 times, one more than the
    // bound of 200000 named in both expected messages, so that single row reaches the bound.
    const auto scripted = [](const QString& body) {
        return [body](TrpReport& report) {
            BuildCountedRows(report, 1, 20, 0);
            // The event holds the name of a script procedure, not a C++ function; the script text
            // set next defines it.
            dynamic_cast<TrpReportComponent*>(report.FindObject(u"MasterData1"))->OnAfterPrint = QStringLiteral("Fill");
            // The script is given as a list of lines: the procedure Fill with a counted loop
            // around the body, and an empty main block.
            report.SetScriptText({QStringLiteral("procedure Fill(Sender: Variant);"), QStringLiteral("var i: Integer;"),
                                  QStringLiteral("begin"), QStringLiteral("  for i := 1 to 200001 do"), QStringLiteral("  begin"),
                                  body, QStringLiteral("  end"), QStringLiteral("end;"), QStringLiteral("begin"),
                                  QStringLiteral("end.")});
        };
    };
    const struct {
        const char* name;
        std::function<void(TrpReport&)> build;
        const char* error;
    } kCases[] = {
        {"outline entries", scripted(QStringLiteral("    Outline.AddItem('x'); Outline.LevelUp")),
         "Слишком много пунктов в дереве отчёта (не более 200000)"},
        {"anchors", scripted(QStringLiteral("    Engine.AddAnchor('a')")),
         "Слишком много якорей в подготовленном отчёте (не более 200000)"},
    };
    // Each case runs the scripted report, expects the run to fail with exactly the bound's
    // message, and then checks that the stored result still loads.
    for (const auto& item : kCases) {
        const auto report = NewSilentReport();
        item.build(*report);
        EXPECT_FALSE(report->PrepareReport(true)) << item.name;
        EXPECT_EQ(report->Errors(), QStringList{QString::fromUtf8(item.error)}) << item.name;
        // What was made loads.
        PreparedReport loaded;
        // The store is saved to and read from the same buffer, so the buffer is opened for both
        // reading and writing.
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        StoreOf(*report).SaveToStream(buffer);
        // Writing left the position at the end; without seeking back, the load would read nothing.
        buffer.seek(0);
        // A fresh PreparedReport loads what the stopped run kept. Loading without an exception
        // shows the run stopped before passing the bound the loader enforces.
        EXPECT_NO_THROW(loaded.Store().LoadFromStream(buffer, false)) << item.name;
    }
}

// Variables given to the tool on the command line are taken as plain text, not as expressions. The
// variable's name is matched without blanks and in any letter case, and an unknown name or a bad
// CSV stops the tool before it writes anything.
TEST_F(RptoolPrepare, VariablesAreGivenAsText)
{
    const auto report = NewSilentReport();
    report->CheckDataPage();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto* title = AddBand<TrpReportTitle>(page, QStringLiteral("Title1"), 0, 20);
    // "[Heading]" in the memo expands the report variable Heading when the page prints, so the
    // printed text shows the value that was given.
    AddMemo(title, QStringLiteral("Text"), 0, 0, 300, 20, QStringLiteral("[Heading]"));
    // The design's own value of Heading is a quoted expression. The --var value replaces it and
    // prints with its quotes as they are, which shows it is not evaluated.
    report->Variables().SetValue(QStringLiteral("Heading"), Variant(QStringLiteral("''")));
    report->SaveToFile(QString::fromStdString(Temp("vars.zi3")));
    // The value has inner single quotes and non-ASCII letters. Both must come through the argument
    // list and the run unchanged.
    ProgramRun run = Run({"prepare", Temp("vars.zi3"), "--var", "Heading=Отчёт 'за' день", "--out", Temp("v.zp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Run({"zp3-text", Temp("v.zp3")});
    EXPECT_EQ(run.out, "Отчёт 'за' день\n");
    // The name is read without the blanks around it, the value as it stands.
    run = Run({"prepare", Temp("vars.zi3"), "--var", " Heading\t= за день", "--out", Temp("n.zp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Run({"zp3-text", Temp("n.zp3")});
    // The leading blank of the value stays, while the blanks and tab around the name are dropped,
    // so "Heading" is found.
    EXPECT_EQ(run.out, " за день\n");
    // The variable is named in any letter case; a name the report has no variable of is refused
    // before the run, nothing written (one name of two the report lacks is enough).
    const struct {
        const char* assignment;
        int status;
        const char* told; // stderr
    } names[] = {
        {"HEADING=x", 0, ""},
        {"Headings=x", 2, "rptool prepare: The report has no variable Headings.\n"},
        {"Title=x", 2, "rptool prepare: The report has no variable Title.\n"},
    };
    for (const auto& row : names) {
        // The output is removed before each row, so the existence check below reflects this row's
        // run only.
        QFile::remove(QString::fromStdString(Temp("c.zp3")));
        // The first assignment is always valid; the second decides the outcome, which shows that
        // one unknown name among several is enough to refuse the run.
        run = Run({"prepare", Temp("vars.zi3"), "--var", "Heading=y", "--var", row.assignment, "--out", Temp("c.zp3")});
        EXPECT_EQ(run.status, row.status) << row.assignment;
        EXPECT_EQ(run.err, row.told) << row.assignment;
        // A file is expected exactly when the run succeeded; refused names leave nothing behind.
        EXPECT_EQ(QFile::exists(QString::fromStdString(Temp("c.zp3"))), row.status == 0) << row.assignment;
    }
    // A CSV file that cannot be opened (1), one that is no table (2): nothing written.
    run = Run({"prepare", Temp("vars.zi3"), "--csv", "Rows=" + Temp("missing.csv"), "--out", Temp("w.zp3")});
    // A CSV file that cannot be opened ends the tool with 1, a status apart from the 2 of a file
    // that opens but is no table.
    EXPECT_EQ(run.status, 1);
    WriteFileBytes(QString::fromStdString(Temp("bad.csv")), "N,M\r\n1\r\n");
    run = Run({"prepare", Temp("vars.zi3"), "--csv", "Rows=" + Temp("bad.csv"), "--out", Temp("w.zp3")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("line 2: 1 cells, the header has 2"), std::string::npos) << run.err;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Temp("w.zp3"))));
}

TEST_F(RptoolPrepare, AFooterTextOfManyLessThanSignsEndsWithItsErrorAtOnce)
{
    // Every "<" that is no bracket is a comparison; a text of very many of them is still
    // searched for totals in one pass, so the run reaches the expression's error.
    const auto report = NewSilentReport();
    // The data sets BuildGroups creates are owned by keep and must outlive the report that points
    // at them.
    DataSets keep;
    BuildGroups(*report, keep);
    auto* footer = dynamic_cast<TrpBand*>(report->FindObject(QStringLiteral("GroupFooter1")));
    ASSERT_NE(footer, nullptr);
    // The memo's text is "[" followed by 200000 '<' and then "COUNT()]". The expected error shows
    // that the expression is still searched for totals and parsed, and fails in a single pass
    // rather than taking time that grows with the number of signs.
    AddMemo(footer, QStringLiteral("Hostile"), 0, 0, 300, 20,
            QStringLiteral("[") + QString(200000, u'<') + QStringLiteral("COUNT()]"));
    report->SaveToFile(QString::fromStdString(Temp("lt.zi3")));
    const ProgramRun run = Run({"prepare", Temp("lt.zi3"), "--csv",
                                "Rows=" + (kEngineReports + QStringLiteral("groups.csv")).toStdString(), "--out", Temp("lt.zp3")});
    EXPECT_EQ(run.status, 2);
    // The message names the memo and starts the bad expression. Only the first 300 characters are
    // printed on failure, because stderr repeats the long text.
    EXPECT_NE(run.err.find("Hostile: Ошибка в выражении '<<<"), std::string::npos) << run.err.substr(0, 300);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Temp("lt.zp3"))));
}

// --- the CSV data set --------------------------------------------------------------------------

TEST(CsvDataSet, CellsFollowQuotesEmptyIsNullNumbersAreNumbers)
{
    // Loads a table from bytes that start with a byte-order mark and mix CRLF and LF line ends.
    // The checks cover quoting, empty cells, per-cell number kinds, column types and moving in
    // both directions.
    TrpCsvDataSet data;
    // Row 1 has a quoted comma and doubled quotes; row 2 has a quoted line break, a negative
    // integer and an empty last cell; row 3 has an empty first cell, an exponent number and a text
    // that starts with digits.
    data.LoadFromText("\xEF\xBB\xBFName,Value,Note\r\n"
                      "\"a, b\",1.5,\"say \"\"hi\"\"\"\r\n"
                      "\"two\nlines\",-7,\n"
                      ",1e3,12 kg\n",
                      QStringLiteral("test"));
    ASSERT_EQ(data.RowCount(), 3);
    EXPECT_TRUE(data.CanStepBack());
    data.First();
    // The lowercase "name" finds the column Name, so the lookup ignores letter case. It finds it
    // at all only because the byte-order mark is not part of the first header.
    EXPECT_EQ(data.GetValue(QStringLiteral("name")).ToString(), QStringLiteral("a, b"));
    // 1.5 becomes a Double, while -7 on the next row becomes an Int32: the kind is chosen per cell
    // from its text.
    EXPECT_EQ(data.GetValue(QStringLiteral("Value")).Kind(), VariantKind::Double);
    EXPECT_EQ(data.GetValue(QStringLiteral("Note")).ToString(), QStringLiteral("say \"hi\""));
    data.Next();
    EXPECT_EQ(data.GetValue(QStringLiteral("Name")).ToString(), QStringLiteral("two\nlines"));
    EXPECT_EQ(data.GetValue(QStringLiteral("Value")).Kind(), VariantKind::Int32);
    // An empty cell reads as null, not as an empty string; that holds for an empty first cell as
    // well as an empty last one.
    EXPECT_TRUE(data.GetValue(QStringLiteral("Note")).IsNull());
    data.Next();
    EXPECT_TRUE(data.GetValue(QStringLiteral("Name")).IsNull());
    // "1e3" is read as a number with an exponent, 1000.
    EXPECT_DOUBLE_EQ(data.GetValue(QStringLiteral("Value")).ToDouble(), 1000);
    EXPECT_EQ(data.GetValue(QStringLiteral("Note")).ToString(), QStringLiteral("12 kg"));
    // Value is numeric because every cell of it is a number. Note is a string column because "12
    // kg" is not a number, even though it starts with digits.
    EXPECT_EQ(data.GetFieldType(QStringLiteral("Value")), fftNumeric);
    EXPECT_EQ(data.GetFieldType(QStringLiteral("Note")), fftString);
    // CanStepBack was true above, so Prior moves back from the third row to the second, whose
    // Value is -7.
    data.Prior();
    EXPECT_EQ(data.GetValue(QStringLiteral("Value")).ToInt32(), -7);
    data.Next();
    data.Next();
    // From the second row, one Next reaches the third and the second goes past it, which sets Eof.
    EXPECT_TRUE(data.Eof());

    const struct {
        const char* text;
        const char* error;
    } kBroken[] = {
        {"A,B\r\n\"open,1\r\n", "test: line 2: a quoted cell is not closed"},
        {"A\r\nx\"y\r\n", "test: line 2: a quote inside an unquoted cell"},
        {"A\r\n\"x\"y\r\n", "test: line 2: text after a closing quote"},
        {"A,,B\r\n", "test: line 1: a field without a name"},
        {"", "test: line 1: no header row"},
    };
    for (const auto& item : kBroken) {
        TrpCsvDataSet broken;
        try {
            broken.LoadFromText(item.text, QStringLiteral("test"));
            // Reached only if no exception was thrown; the broken text is shown with the failure.
            ADD_FAILURE() << item.text;
        } catch (const platform::Exception& error) {
            EXPECT_EQ(error.Message(), item.error);
        }
    }
}

// --- the band tree -----------------------------------------------------------------------------

namespace {

// One invalid band layout: a label for the trace, a function that adds bands to the page and can
// use the report and a data set of three rows, and the message the run must report.
struct TreeCase {
    const char* name;
    std::function<void(TrpReport&, TrpReportPage&, TrpDataSet&)> build;
    const char16_t* expected;
};

// Adds a 100 by 20 memo at the band's origin, named after the band plus "Text", whose text is the
// band's name. A printed band then carries exactly one text, which TextsOf and the page checks
// rely on.
TrpMemoView* Label(TrpBand* band)
{
    return AddMemo(band, band->Name() + QStringLiteral("Text"), 0, 0, 100, 20, band->Name());
}

} // namespace

TEST(EngineBandTree, ErrorsStopTheRunBeforeItStarts)
{
    // Each case is a layout the engine refuses when it checks the band tree, before it builds any
    // page.
    const TreeCase kCases[] = {
        {"header not above a data band",
         [](TrpReport&, TrpReportPage& page, TrpDataSet& rows) {
             // The header is placed below the data band at top 30, so it has no data band under it
             // to head.
             AddBand<TrpMasterData>(&page, QStringLiteral("MasterData1"), 0, 20)->SetDataSet(&rows);
             AddBand<TrpHeader>(&page, QStringLiteral("Header1"), 30, 20);
         },
         u"Не подключенный header/footer Header1"},
        {"detail without master",
         [](TrpReport&, TrpReportPage& page, TrpDataSet& rows) {
             AddBand<TrpDetailData>(&page, QStringLiteral("DetailData1"), 0, 20)->SetDataSet(&rows);
         },
         u"Неправильно расположен бэнд: DetailData1"},
        {"group without data band",
         [](TrpReport&, TrpReportPage& page, TrpDataSet&) {
             AddBand<TrpGroupHeader>(&page, QStringLiteral("GroupHeader1"), 0, 20);
         },
         u"Нет дата-бэнда для группы GroupHeader1"},
        {"group footer without header",
         [](TrpReport&, TrpReportPage& page, TrpDataSet& rows) {
             AddBand<TrpMasterData>(&page, QStringLiteral("MasterData1"), 0, 20)->SetDataSet(&rows);
             AddBand<TrpGroupFooter>(&page, QStringLiteral("GroupFooter1"), 30, 20);
         },
         u"Нет заголовка группы GroupFooter1"},
        {"page data set on a master",
         [](TrpReport&, TrpReportPage& page, TrpDataSet& rows) {
             // The page and its master band are given the same data set, which the check refuses
             // for any pair of levels; the two cases that follow use the report and the page or
             // the band.
             page.SetDataSet(&rows);
             AddBand<TrpMasterData>(&page, QStringLiteral("MasterData1"), 0, 20)->SetDataSet(&rows);
         },
         u"Cannot use the same dataset for Page.DataSet and Band.DataSet"},
        {"report data set on a master",
         [](TrpReport& report, TrpReportPage& page, TrpDataSet& rows) {
             report.SetDataSet(&rows);
             AddBand<TrpMasterData>(&page, QStringLiteral("MasterData1"), 0, 20)->SetDataSet(&rows);
         },
         u"Cannot use the same dataset for Report.DataSet and Band.DataSet"},
        {"report data set on the page",
         [](TrpReport& report, TrpReportPage& page, TrpDataSet& rows) {
             report.SetDataSet(&rows);
             page.SetDataSet(&rows);
         },
         u"Cannot use the same dataset for Report.DataSet and Page.DataSet"},
    };
    // Every case gets a fresh report with a three-row CSV set registered, and one page named
    // Page1.
    for (const TreeCase& item : kCases) {
        SCOPED_TRACE(item.name);
        const auto report = NewSilentReport();
        auto rows = CsvData(QStringLiteral("Rows"), RowsCsv(3));
        report->DataSets().Add(rows.get());
        TrpReportPage* page = new TrpReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        item.build(*report, *page, *rows);
        bool started = false;
        // The document-start handler is set to do nothing, so only the manual-build handler below
        // records anything.
        report->OnBeginDoc = [](TrpReport&) {};
        // The manual build handler sets started when a page begins to be built; it must stay
        // false, which shows that the error came before any page work.
        report->OnManualBuild = [&](TrpReportPage&) { started = true; };
        EXPECT_FALSE(report->PrepareReport());
        // The expected message only has to be among the errors; all errors are joined with '|' on
        // failure to show what came instead.
        EXPECT_TRUE(report->Errors().contains(QString::fromUtf16(item.expected))) << report->Errors().join(u'|').toStdString();
        EXPECT_FALSE(started);
        // A refused band tree leaves the store empty.
        EXPECT_EQ(StoreOf(*report).Count(), 0);
    }
}

TEST(EngineBandTree, MasterWithoutDataSetIsDroppedAndBandsAtOneTopBothPrint)
{
    const auto report = NewSilentReport();
    auto rows = CsvData(QStringLiteral("Rows"), RowsCsv(2));
    report->DataSets().Add(rows.get());
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    // A master band with no data set and no row count is left out of the run without an error, so
    // nothing labelled Unbound prints.
    Label(AddBand<TrpMasterData>(page, QStringLiteral("Unbound"), 0, 20));
    auto* first = AddBand<TrpMasterData>(page, QStringLiteral("First"), 40, 20);
    first->SetDataSet(rows.get());
    Label(first);
    // First and Second both start at top 40. Both print: First once for each of its 2 rows, and
    // Second once, from its row count of 1.
    auto* second = AddBand<TrpMasterData>(page, QStringLiteral("Second"), 40, 20);
    second->SetRowCount(1);
    Label(second);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    EXPECT_EQ(TextsOf(*report, QStringLiteral("First")).size(), 2);
    EXPECT_EQ(TextsOf(*report, QStringLiteral("Second")).size(), 1);
    EXPECT_TRUE(TextsOf(*report, QStringLiteral("Unbound")).isEmpty());
}

// --- page breaks -------------------------------------------------------------------------------

namespace {

// Builds the list fixture bound to a new CSV set of the given number of rows. The set is appended
// to keep, which owns it and must outlive the report. Both the report's first data-set entry and
// MasterData1 are pointed at it, so the band reads the new rows.
std::unique_ptr<TrpReport> ListReport(DataSets& keep, int rows)
{
    auto report = NewSilentReport();
    BuildList(*report, keep);
    keep.push_back(CsvData(QStringLiteral("Rows"), RowsCsv(rows)));
    report->DataSets().Items(0)->SetDataSet(keep.back().get());
    dynamic_cast<TrpDataBand*>(report->FindObject(u"MasterData1"))->SetDataSet(keep.back().get());
    return report;
}

} // namespace

TEST(EngineBreaks, ExactFitOfTheList)
{
    // 98 rows fill two pages exactly, 48 rows and then 50. The 99th row opens a third page, while
    // the first two pages hold the same counts.
    for (const int rows : {98, 99}) {
        DataSets keep;
        const auto report = ListReport(keep, rows);
        ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
        // The page count is asserted before pages 0 and 1 are read, so a shorter store stops the
        // test instead of reading a page that is not there.
        ASSERT_EQ(StoreOf(*report).Count(), rows == 98 ? 2 : 3);
        int onFirst = 0;
        int onSecond = 0;
        for (const PrintedBand& band : BandsOfPage(*report, 0))
            onFirst += band.name == u"MasterData1";
        for (const PrintedBand& band : BandsOfPage(*report, 1))
            onSecond += band.name == u"MasterData1";
        EXPECT_EQ(onFirst, 48);
        EXPECT_EQ(onSecond, 50);
    }
}

TEST(EngineBreaks, ABandAsHighAsTheFreeSpaceStays)
{
    for (const double extra : {0.0, 0.01}) {
        const auto report = NewSilentReport();
        TrpReportPage* page = new TrpReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        page->TopMargin = page->BottomMargin = 10;
        Label(AddBand<TrpReportTitle>(page, QStringLiteral("Title1"), 0, 100));
        // The page is 297 - 20 = 277 mm high between its 10 mm margins. At 3.77953 pixels per mm
        // that is about 1046.93 pixels, and less the 100-pixel title the free space is about
        // 946.93.
        const double free = (297 - 20) * 3.77953 - 100;
        auto* band = AddBand<TrpMasterData>(page, QStringLiteral("Big"), 200, free + extra);
        band->SetRowCount(1);
        Label(band);
        ASSERT_TRUE(report->PrepareReport());
        // A band exactly as high as the free space stays on the first page; 0.01 pixel more sends
        // it to a second page, so the fit test compares heights without rounding them away.
        EXPECT_EQ(StoreOf(*report).Count(), extra == 0 ? 1 : 2) << extra;
    }
}

TEST(EngineBreaks, RowsOnceInOrderWithoutOverlapsAndFootersAtTheBottom)
{
    // Counts from no rows to many, including both sides of the first page's capacity of 48. Every
    // page is checked for row order, footer placement, overlaps and the header.
    for (const int rows : {0, 1, 48, 49, 1000}) {
        SCOPED_TRACE(rows);
        DataSets keep;
        const auto report = ListReport(keep, rows);
        ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
        TrpPreviewPages& store = StoreOf(*report);
        // The printable height of the page, 277 mm at 3.77953 pixels per mm, about 1046.93 pixels.
        const double pageHeight = (297 - 20) * 3.77953;
        int next = 1;
        for (int p = 0; p < store.Count(); ++p) {
            const std::vector<PrintedBand> bands = BandsOfPage(*report, p);
            bool header = false;
            bool footer = false;
            for (size_t i = 0; i < bands.size(); ++i) {
                const PrintedBand& band = bands[i];
                if (band.name == u"MasterData1") {
                    // Row n shows the number n. Counting with next checks that each row prints
                    // once, in order, and on no two pages.
                    EXPECT_EQ(band.texts.value(0), QString::number(next));
                    ++next;
                }
                header = header || band.name == u"Header1";
                if (band.name == u"PageFooter1") {
                    footer = true;
                    // The page count is a macro the prepared page expands when it is drawn.
                    EXPECT_TRUE(band.texts.value(0).startsWith(QStringLiteral("Страница %1 из ").arg(p + 1)))
                        << band.texts.value(0).toStdString();
                    // The 20-pixel page footer sits at the bottom of every page, its top 20 pixels
                    // above the printable height.
                    EXPECT_NEAR(band.top, pageHeight - 20, 1e-6);
                } else {
                    // Every other band ends above the footer; the 1e-6 allows for floating-point
                    // sums of band heights.
                    EXPECT_LE(band.top + band.height, pageHeight - 20 + 1e-6) << band.name.toStdString();
                }
                // Each pair of bands on a page must not overlap: one ends at or above where the
                // other starts, with a tolerance of 1e-4.
                for (size_t j = i + 1; j < bands.size(); ++j) {
                    const bool apart = bands[j].top >= band.top + band.height - 1e-4
                                       || band.top >= bands[j].top + bands[j].height - 1e-4;
                    EXPECT_TRUE(apart) << band.name.toStdString() << " and " << bands[j].name.toStdString();
                }
            }
            EXPECT_TRUE(footer);
            // With no rows the header does not print at all, so it is only required when rows
            // exist; the page footer is required on every page.
            if (rows > 0) {
                EXPECT_TRUE(header) << "page " << p;
            }
        }
        // After all pages, next must be one past the last row, so no row is lost at a page break.
        EXPECT_EQ(next, rows + 1);
    }
}

// --- passes and page runs ----------------------------------------------------------------------

TEST(EngineRuns, TotalPagesIsZeroInTheFirstPassAndTheCountInTheSecond)
{
    DataSets keep;
    const auto report = ListReport(keep, 99);
    std::vector<std::pair<bool, int32_t>> seen;
    // Records the pass flag and total page count each time the page footer is about to print.
    report->OnBeforePrint = [&](TrpComponent& object) {
        if (object.Name() == u"PageFooter1")
            seen.emplace_back(report->Engine()->FinalPass, report->Engine()->TotalPages);
    };
    ASSERT_TRUE(report->PrepareReport());
    // 99 rows make three pages, and the footer prints once per page in each of the two passes, 6
    // times in all.
    ASSERT_EQ(seen.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        // The first pass does not know the total yet and sees 0. The second sees the final 3,
        // which is what lets the footer print "page N of 3".
        EXPECT_EQ(seen[i], std::make_pair(false, 0));
        EXPECT_EQ(seen[i + 3], std::make_pair(true, 3));
    }
}

TEST(EngineRuns, PageCountRowCountAndPrintOnPreviousPage)
{
    const auto report = NewSilentReport();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    // The page is printed three times; its master of 5 rows prints on each copy, 15 rows in all.
    page->SetPageCount(3);
    auto* band = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 0, 20);
    band->SetRowCount(5);
    Label(band);
    TrpReportPage* next = new TrpReportPage(report.get());
    next->SetName(QStringLiteral("Page2"));
    // Page2 continues on the last page printed so far instead of starting a new one.
    next->PrintOnPreviousPage = true;
    Label(AddBand<TrpReportTitle>(next, QStringLiteral("Tail"), 0, 20));
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(StoreOf(*report).Count(), 3);
    EXPECT_EQ(TextsOf(*report, QStringLiteral("Rows")).size(), 15);
    const std::vector<PrintedBand> last = BandsOfPage(*report, 2);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back().name, QStringLiteral("Tail"));
    // The last page holds 5 rows of 20 pixels from the top, so Tail starts right below them at
    // 100.
    EXPECT_DOUBLE_EQ(last.back().top, 100);
}

TEST(EngineRuns, EmptyMastersWithoutPrintIfEmptyGiveNoPage)
{
    DataSets keep;
    const auto report = ListReport(keep, 0);
    // With no rows and PrintIfEmpty off, the list produces no page at all rather than one with
    // only headers and footers.
    report->EngineOptions().PrintIfEmpty = false;
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(StoreOf(*report).Count(), 0);
}

TEST(EngineRuns, StartNewPageBreaksBeforeTheSecondRecordOnly)
{
    const auto report = NewSilentReport();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto* band = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 0, 20);
    band->SetRowCount(3);
    band->StartNewPage = true;
    Label(band);
    ASSERT_TRUE(report->PrepareReport());
    // Three rows with StartNewPage give three pages, not four, so the first row does not open an
    // empty page before itself.
    EXPECT_EQ(StoreOf(*report).Count(), 3);
}

TEST(EngineRuns, AStopMidRunKeepsThePagesAndFinishesTheRun)
{
    DataSets keep;
    const auto report = ListReport(keep, 200);
    // A single pass, so the pages built before the stop are the final ones.
    report->EngineOptions().DoublePass = false;
    int rows = 0;
    report->OnAfterPrint = [&](TrpComponent& object) {
        // The stop is requested after the 60th row: 48 rows on the first page and 12 on the
        // second, which explains the two pages expected below.
        if (object.Name() == u"MasterData1" && ++rows == 60)
            report->SetTerminated(true);
    };
    // A stopped run still returns true; it is not an error.
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(StoreOf(*report).Count(), 2);
    EXPECT_FALSE(report->Engine()->Running);
    // The run closes the data set even when it is stopped, so Initialized is false again.
    EXPECT_FALSE(keep.back()->Initialized);
}

// With the engine option UseFileCache a run writes its finished pages to the temporary file once
// what it added passes MaxMemSize: the pages it keeps in memory stay few, and every page reads
// back whole. A print goes through every page and lets each go back to the temporary file once
// it is on paper: it keeps no more of them in memory than before (they all stayed after it).
TEST(EngineRuns, WithTheFileCacheFinishedPagesGoToTheTemporaryFile)
{
    EngineRuntime::init();
    TrpEngineServices services;
    // Printing is forced to a PDF file through these services, so no printer or dialog is needed.
    // The scope object installs them only until the test ends.
    services.PdfFilePrinter = TrpPdfFilePrinterMode::Forced;
    const EngineServicesScope scope(services);
    constexpr int kRows = 10000;
    DataSets keep;
    const auto report = ListReport(keep, kRows);
    QTemporaryDir folder;
    report->EngineOptions().UseFileCache = true;
    // A MaxMemSize of 1 is passed almost at once, so finished pages go to the temporary file as
    // soon as they are done.
    report->EngineOptions().MaxMemSize = 1;
    report->EngineOptions().TempDir = folder.path();
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    TrpPreviewPages& store = StoreOf(*report);
    const TrpXMLItem* pages = store.XMLDoc().Root()->FindItem(QStringLiteral("previewpages"));
    // Counts the page items whose content is loaded in memory; pages written to the temporary file
    // and not read back count as not loaded.
    const auto inMemory = [pages] {
        int loaded = 0;
        for (int i = 0; i < pages->Count(); ++i)
            loaded += pages->Items(i)->Loaded() ? 1 : 0;
        return loaded;
    };
    const int held = inMemory();
    // After preparing 10000 rows, fewer than half the pages remain loaded, and the bytes the store
    // holds stay under 2 MiB.
    EXPECT_LT(held, pages->Count() / 2);
    EXPECT_LT(store.HeldBytes(), qint64{2} * 1048576);
    // Reading every page's texts brings each one back from the temporary file; the first and last
    // row numbers and the count show that nothing was lost on the way.
    const QStringList rows = TextsOf(*report, QStringLiteral("MasterData1"));
    ASSERT_EQ(rows.size(), kRows);
    EXPECT_EQ(rows.front(), QStringLiteral("1"));
    EXPECT_EQ(rows.back(), QString::number(kRows));

    report->PrintOptions().ShowDialog = false;
    report->PrintOptions().PrnOutFileName = folder.filePath(QStringLiteral("printed.pdf"));
    // The count is taken after the texts were read, so the print must not leave more pages loaded
    // than that reading did.
    const int beforePrint = inMemory();
    ASSERT_TRUE(store.Print());
    // The number of printed sheets equals the number of pages, so the print went through every
    // page.
    EXPECT_EQ(store.PrintedSheets(), pages->Count());
    EXPECT_LE(inMemory(), beforePrint) << "of " << pages->Count() << " pages";
}

// Of two passes, the first only counts pages: its pages carry no texts ("[Page#]" and the data
// fields unexpanded), so a stop there leaves no pages; a stop in the second keeps its pages.
TEST(EngineRuns, AStopInTheCountingPassLeavesNoPagesAndInTheSecondKeepsThem)
{
    const struct {
        // The handler counts MasterData1 prints across both passes, and the first pass prints all
        // 200 rows. So 60 stops in the first pass and 260 stops at the 60th row of the second.
        int stopAtRow; // rows counted over both passes: 200 in the first
        int pages;
    } cases[] = {{60, 0}, {200 + 60, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopAtRow);
        DataSets keep;
        const auto report = ListReport(keep, 200);
        // The list fixture runs two passes by default; the case numbers above depend on that.
        ASSERT_TRUE(report->EngineOptions().DoublePass);
        int rows = 0;
        report->OnAfterPrint = [&](TrpComponent& object) {
            if (object.Name() == u"MasterData1" && ++rows == c.stopAtRow)
                report->SetTerminated(true);
        };
        ASSERT_TRUE(report->PrepareReport());
        EXPECT_EQ(StoreOf(*report).Count(), c.pages);
        EXPECT_FALSE(report->Engine()->Running);
        EXPECT_FALSE(keep.back()->Initialized);
    }
}

TEST(EngineRuns, AnExpressionErrorKeepsThePagesAndFinishesTheRun)
{
    DataSets keep;
    const auto report = ListReport(keep, 100);
    report->EngineOptions().DoublePass = false;
    int rows = 0;
    report->OnBeforePrint = [&](TrpComponent& object) {
        // The 60th RowText throws an expression error from the before-print handler, in the single
        // pass set above.
        if (object.Name() == u"RowText" && ++rows == 60)
            throw ECalcError("RowText: failed");
    };
    // Unlike a stop, an error makes PrepareReport return false and leaves an error message, while
    // the 2 pages made before it stay and the run is ended.
    EXPECT_FALSE(report->PrepareReport());
    EXPECT_FALSE(report->Errors().isEmpty());
    EXPECT_EQ(StoreOf(*report).Count(), 2);
    EXPECT_FALSE(report->Engine()->Running);
}

TEST(EngineRuns, TheReportSavesTheSameBytesBeforeAndAfterARun)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildSubreports(*report, keep);
    // Taken before the run, whose snapshot reload must give back a design that saves to the same
    // bytes.
    const QByteArray before = SavedBytes(*report);
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(SavedBytes(*report).toStdString(), before.toStdString());
}

// --- groups ------------------------------------------------------------------------------------

TEST(EngineGroups, FootersReadTheLastRecordOfTheirGroup)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildGroups(*report, keep);
    // The groups fixture is rebound to the group rows from GroupsCsv, in the same way ListReport
    // rebinds the list.
    keep.push_back(CsvData(QStringLiteral("Rows"), GroupsCsv()));
    report->DataSets().Items(0)->SetDataSet(keep.back().get());
    dynamic_cast<TrpDataBand*>(report->FindObject(u"MasterData1"))->SetDataSet(keep.back().get());
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    // Each group footer shows the values of the last record of its group, not those of the first
    // record of the next group.
    EXPECT_EQ(TextsOf(*report, QStringLiteral("GroupFooter1")),
              (QStringList{QStringLiteral("A 2"), QStringLiteral("B 1"), QStringLiteral("C 3")}));

    // The band is found again by name because the run reloaded the report. HideIfSingleDataRecord
    // then hides the footer of group B, the group with one record.
    dynamic_cast<TrpGroupFooter*>(report->FindObject(u"GroupFooter1"))->HideIfSingleDataRecord = true;
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(TextsOf(*report, QStringLiteral("GroupFooter1")), (QStringList{QStringLiteral("A 2"), QStringLiteral("C 3")}));
}

TEST(EngineGroups, ADataSetThatCannotStepBackIsRefusedByName)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildGroups(*report, keep);
    // A user data set that yields three records of key "A" through a callback. The group header
    // refuses it because it cannot step back, which the test shows by the error naming
    // GroupHeader1.
    TrpUserDataSet events;
    events.SetUserName(QStringLiteral("Events"));
    events.RangeEnd = reCount;
    events.RangeEndCount = 3;
    events.SetFields({QStringLiteral("Key")});
    events.OnGetValue = [](const QString&, Variant& value) { value = Variant(QStringLiteral("A")); };
    dynamic_cast<TrpDataBand*>(report->FindObject(u"MasterData1"))->SetDataSet(&events);
    EXPECT_FALSE(report->PrepareReport());
    EXPECT_TRUE(report->Errors().join(u'|').contains(QStringLiteral("Группа GroupHeader1"))) << report->Errors().join(u'|').toStdString();
}

TEST(EngineGroups, RowCountLimitsTheRecordsAndAnEmptyMasterPrintsNoHeaderOrFooter)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildList(*report, keep);
    keep.push_back(CsvData(QStringLiteral("Rows"), RowsCsv(10)));
    auto* master = dynamic_cast<TrpDataBand*>(report->FindObject(u"MasterData1"));
    master->SetDataSet(keep.back().get());
    // Three records of ten are printed, because the row count caps the records read from the data
    // set.
    master->SetRowCount(3);
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(TextsOf(*report, QStringLiteral("MasterData1")).size(), 3);

    // An empty set is added to keep, so it outlives the report that points at it.
    keep.push_back(CsvData(QStringLiteral("Rows"), RowsCsv(0)));
    // The run reloaded the report from its snapshot: the band is found again.
    master = dynamic_cast<TrpDataBand*>(report->FindObject(u"MasterData1"));
    master->SetDataSet(keep.back().get());
    ASSERT_TRUE(report->PrepareReport());
    // With no records the master prints nothing, and neither does its header.
    EXPECT_TRUE(TextsOf(*report, QStringLiteral("Header1")).isEmpty());
}

// --- splitting ---------------------------------------------------------------------------------

TEST(EngineSplit, AMemoOfManyLinesIsSplitWithoutLossOrDoubling)
{
    const auto report = NewSilentReport();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto* band = AddBand<TrpMasterData>(page, QStringLiteral("Long"), 0, 20);
    band->SetRowCount(1);
    // AllowSplit lets the band break across pages, and the stretched band with an actual-height
    // memo grows to fit all 200 lines.
    band->AllowSplit = true;
    band->Stretched = true;
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Строка %1").arg(i);
    TrpMemoView* memo = AddMemo(band, QStringLiteral("Lines"), 0, 0, 400, 20, lines.join(QStringLiteral("\r\n")));
    memo->StretchMode = smActualHeight;
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    // 200 lines do not fit on one page, so the band must have been split at least once.
    EXPECT_GE(StoreOf(*report).Count(), 2);
    QStringList joined;
    for (const QString& piece : TextsOf(*report, QStringLiteral("Long")))
        joined << piece.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(joined, lines);
}

// --- shifting ----------------------------------------------------------------------------------

TEST(EngineShift, GrowthMovesWhatLiesBelowOnly)
{
    const auto report = NewSilentReport();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto* band = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 0, 100);
    band->SetRowCount(1);
    // Grows holds four lines in a 20-pixel box and stretches to its actual height.
    TrpMemoView* grows = AddMemo(band, QStringLiteral("Grows"), 0, 0, 100, 20, QStringLiteral("1\r\n2\r\n3\r\n4"));
    grows->StretchMode = smActualHeight;
    // Beside lies at left 200, beside Grows rather than under it, so its top stays 30.
    AddMemo(band, QStringLiteral("Beside"), 200, 30, 100, 20, QStringLiteral("beside"));
    // Below lies under Grows, from left 0, so it moves down by Grows's growth.
    AddMemo(band, QStringLiteral("Below"), 0, 30, 100, 20, QStringLiteral("below"));
    TrpMemoView* dont = AddMemo(band, QStringLiteral("Dont"), 0, 60, 100, 20, QStringLiteral("dont"));
    // Dont is set not to shift and keeps its top of 60 although it lies under Grows.
    dont->ShiftMode = smDontShift;
    // Under starts at 85, below Dont, and moves by the same growth. Dont staying in place does not
    // hold Under back.
    AddMemo(band, QStringLiteral("Under"), 0, 85, 100, 10, QStringLiteral("under"));
    ASSERT_TRUE(report->PrepareReport());
    TrpReportPage* printed = StoreOf(*report).GetPage(0);
    // Finds a printed object by the end of its source name as the store's dictionary records it,
    // and returns its top. It returns -1 when nothing matches.
    const auto topOf = [&](const char16_t* name) {
        for (TrpComponent* b : printed->Objects())
            for (TrpComponent* o : b->Objects())
                if (StoreOf(*report).Dictionary().GetSourceName(o->AliasName()).endsWith(QString::fromUtf16(name)))
                    return o->Top();
        return -1.0;
    };
    // The run reloads the report from its snapshot: the memo is found again by name.
    const double growth = dynamic_cast<TrpMemoView*>(report->FindObject(u"Grows"))->CalcHeight() - 20;
    ASSERT_GT(growth, 0);
    EXPECT_DOUBLE_EQ(topOf(u"Beside"), 30);
    EXPECT_DOUBLE_EQ(topOf(u"Below"), 30 + growth);
    EXPECT_DOUBLE_EQ(topOf(u"Dont"), 60);
    EXPECT_DOUBLE_EQ(topOf(u"Under"), 85 + growth);
}

// --- keep-together -----------------------------------------------------------------------------

TEST(EngineKeep, AMasterWithItsDetailsMovesWholeAndItsOutlineEntryFollows)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildKeep(*report, keep);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    TrpPreviewPages& store = StoreOf(*report);
    // BuildKeep's blocks fill the first page and the block that does not fit moves whole to the
    // second page.
    ASSERT_EQ(store.Count(), 2);
    const std::vector<PrintedBand> first = BandsOfPage(*report, 0);
    ASSERT_FALSE(first.empty());
    // The first page ends with the last detail row of block 12, so no block is cut at the page
    // break.
    EXPECT_EQ(first.back().texts.value(0), QStringLiteral("Строка 3"));
    const std::vector<PrintedBand> second = BandsOfPage(*report, 1);
    ASSERT_EQ(second.size(), 12u);
    // The second page starts with master 13 at the very top, followed by its detail rows 1 to 3.
    EXPECT_EQ(second[0].texts.value(0), QStringLiteral("Блок 13"));
    EXPECT_DOUBLE_EQ(second[0].top, 0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(second[static_cast<size_t>(i)].texts.value(0), QStringLiteral("Строка %1").arg(i));

    TrpCustomOutline* outline = store.Outline();
    outline->LevelRoot();
    // Outline entries are read from the root, where there are 15 of them, one per block.
    ASSERT_EQ(outline->Count(), 15);
    QString text;
    int32_t page = -1;
    int32_t top = -1;
    // Entry 12 belongs to block 13, which moved; its entry moved with it, to page index 1 at top
    // 0.
    outline->GetItem(12, text, page, top);
    EXPECT_EQ(text, QStringLiteral("Блок"));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(top, 0);
    outline->GetItem(11, text, page, top);
    EXPECT_EQ(page, 0);
    // Entry 11, the twelfth block, stays on the first page at 40 + 11 * 80 = 920.
    EXPECT_EQ(top, 40 + 11 * 80);
}

TEST(EngineKeep, ABlockHigherThanAPageIsGivenUp)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildKeep(*report, keep);
    // Two masters of 60 detail rows each make blocks higher than a page. Keeping them together is
    // given up, and all 120 details and both masters still print.
    dynamic_cast<TrpDataBand*>(report->FindObject(u"MasterData1"))->SetRowCount(2);
    dynamic_cast<TrpDataBand*>(report->FindObject(u"DetailData1"))->SetRowCount(60);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    EXPECT_EQ(TextsOf(*report, QStringLiteral("DetailData1")).size(), 120);
    EXPECT_EQ(TextsOf(*report, QStringLiteral("MasterData1")),
              (QStringList{QStringLiteral("Блок 1"), QStringLiteral("Блок 2")}));
}

TEST(EngineKeep, AKeptHeaderMovesWithTheFirstRecord)
{
    const auto report = NewSilentReport();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    page->TopMargin = page->BottomMargin = 10;
    const double free = (297 - 20) * 3.77953;
    // The title leaves 30 pixels of free space, too little for the header and the first row
    // together (20 + 20).
    Label(AddBand<TrpReportTitle>(page, QStringLiteral("Title1"), 0, free - 30));
    Label(AddBand<TrpHeader>(page, QStringLiteral("Header1"), 2000, 20));
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 2100, 20);
    master->SetRowCount(2);
    // KeepHeader moves the header to the second page with the first row, so the first page holds
    // the title alone.
    master->KeepHeader = true;
    Label(master);
    ASSERT_TRUE(report->PrepareReport());
    ASSERT_EQ(StoreOf(*report).Count(), 2);
    const std::vector<PrintedBand> second = BandsOfPage(*report, 1);
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[0].name, QStringLiteral("Header1"));
    EXPECT_DOUBLE_EQ(second[0].top, 0);
    EXPECT_EQ(second[1].name, QStringLiteral("Rows"));
    EXPECT_EQ(BandsOfPage(*report, 0).size(), 1u);
}

// A group kept together that moves to the next page takes its group header along, and the
// table's repeated header prints above it there, as on every other page the table continues on.
TEST(EngineKeep, AGroupKeptTogetherMovesUnderTheRepeatedHeader)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildGroups(*report, keep);
    auto* page = dynamic_cast<TrpReportPage*>(report->FindObject(u"Page1"));
    ASSERT_NE(page, nullptr);
    auto* group = dynamic_cast<TrpGroupHeader*>(report->FindObject(u"GroupHeader1"));
    auto* master = dynamic_cast<TrpDataBand*>(report->FindObject(u"MasterData1"));
    ASSERT_TRUE(group != nullptr && master != nullptr);
    // The group is kept together and the master keeps its header, so a group that does not fit
    // moves with its group header.
    group->KeepTogether = true;
    master->KeepHeader = true;
    // Group C (its header, three rows and its footer) finds room for its header only.
    const double free = (297 - 20) * 3.77953;
    // The title height leaves room for group C's header but not for its three rows and footer, so
    // group C moves to the second page.
    Label(AddBand<TrpReportTitle>(page, QStringLiteral("Title1"), 0, free - 20 - 80 - 60 - 30));
    auto* header = AddBand<TrpHeader>(page, QStringLiteral("Header1"), 30, 20);
    header->ReprintOnNewPage = true;
    Label(header);
    // Tops set the order on the page: header at 30, group header at 60, rows at 90, group footer
    // at 120.
    group->SetTop(60);
    master->SetTop(90);
    report->FindObject(u"GroupFooter1")->SetTop(120);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    ASSERT_EQ(StoreOf(*report).Count(), 2);
    const std::vector<PrintedBand> first = BandsOfPage(*report, 0);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back().name, QStringLiteral("GroupFooter1")) << "group B ends the first page";
    const std::vector<PrintedBand> second = BandsOfPage(*report, 1);
    // The second page holds the repeated header, group C's header, three rows and its footer: six
    // bands.
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(second[0].name, QStringLiteral("Header1"));
    EXPECT_DOUBLE_EQ(second[0].top, 0);
    EXPECT_EQ(second[1].texts, QStringList{QStringLiteral("Группа C")});
    EXPECT_EQ(second[2].texts, QStringList{QStringLiteral("C 4")});
}

// A detail header repeated on new pages lies inside the block of a master kept together: the
// block moves with it, so the new page does not print it a second time above the block.
TEST(EngineKeep, ADetailHeaderInsideAMovedBlockPrintsOnce)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildKeep(*report, keep);
    auto* page = dynamic_cast<TrpReportPage*>(report->FindObject(u"Page1"));
    ASSERT_NE(page, nullptr);
    // A detail header repeated on new pages, at top 80 within the block layout.
    auto* header = AddBand<TrpHeader>(page, QStringLiteral("Header2"), 80, 20);
    header->ReprintOnNewPage = true;
    Label(header);
    // Nine blocks of 100 pixels under the title; the tenth breaks at its second row.
    report->FindObject(u"ReportTitle1")->SetHeight(60);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    ASSERT_EQ(StoreOf(*report).Count(), 2);
    // The first page holds the title and nine blocks of five bands each: master, header and three
    // rows.
    EXPECT_EQ(BandsOfPage(*report, 0).size(), 1u + 9 * 5);
    const std::vector<PrintedBand> second = BandsOfPage(*report, 1);
    ASSERT_EQ(second.size(), 30u) << "six blocks of a master, the header and three rows";
    // Every block on the second page is master, Header2, then its rows, so the moved block's
    // header is not printed twice above it.
    for (size_t i = 0; i < second.size(); i += 5) {
        EXPECT_EQ(second[i].texts.value(0), QStringLiteral("Блок %1").arg(10 + i / 5));
        EXPECT_EQ(second[i + 1].name, QStringLiteral("Header2"));
        EXPECT_EQ(second[i + 2].texts.value(0), QStringLiteral("Строка 1"));
    }
    // The moved block starts at the top, with no repeated header above it.
    EXPECT_DOUBLE_EQ(second[0].top, 0);
}

// A group kept together moves to a new page whole; when it then runs on past that page, its
// header is repeated on the next one like that of any other group.
TEST(EngineKeep, AMovedGroupRunningOnRepeatsItsHeader)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildGroups(*report, keep);
    QByteArray csv = "Key,N\n";
    // 110 rows: keys A for the first 30 and B for the other 80.
    for (int n = 1; n <= 110; ++n)
        csv += (n <= 30 ? "A," : "B,") + QByteArray::number(n) + '\n';
    keep.push_back(CsvData(QStringLiteral("Rows"), csv));
    report->DataSets().Items(0)->SetDataSet(keep.back().get());
    dynamic_cast<TrpDataBand*>(report->FindObject(u"MasterData1"))->SetDataSet(keep.back().get());
    auto* group = dynamic_cast<TrpGroupHeader*>(report->FindObject(u"GroupHeader1"));
    ASSERT_NE(group, nullptr);
    // Group B is kept together, so it moves whole off page 1. ReprintOnNewPage repeats its header
    // on page 3, where it runs on.
    group->KeepTogether = true;
    group->ReprintOnNewPage = true;
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    ASSERT_EQ(StoreOf(*report).Count(), 3);
    for (int p = 0; p < 3; ++p) {
        const std::vector<PrintedBand> bands = BandsOfPage(*report, p);
        ASSERT_GT(bands.size(), 1u) << p;
        // Each page starts with a group header, A on the first and B on the other two, followed by
        // a data row.
        EXPECT_EQ(bands[0].texts, QStringList{QStringLiteral("Группа %1").arg(QChar(p == 0 ? u'A' : u'B'))}) << p;
        EXPECT_EQ(bands[1].name, QStringLiteral("MasterData1")) << p;
    }
    // Group B starts at row 31 on the second page, right under its moved header.
    EXPECT_EQ(BandsOfPage(*report, 1)[1].texts, QStringList{QStringLiteral("B 31")});
    EXPECT_EQ(TextsOf(*report, QStringLiteral("MasterData1")).size(), 110);
}

// --- values across pages -----------------------------------------------------------------------

TEST(EngineValues, SuppressedValuesShowAgainOnANewPage)
{
    const auto report = NewSilentReport();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 0, 20);
    master->SetRowCount(60);
    // SuppressRepeated hides a value equal to the one printed above it; 60 rows make two pages.
    AddMemo(master, QStringLiteral("Same"), 0, 0, 100, 20, QStringLiteral("Одно"))->SuppressRepeated = true;
    ASSERT_TRUE(report->PrepareReport());
    ASSERT_EQ(StoreOf(*report).Count(), 2);
    for (int p = 0; p < 2; ++p) {
        const std::vector<PrintedBand> bands = BandsOfPage(*report, p);
        ASSERT_GT(bands.size(), 1u);
        EXPECT_EQ(bands[0].texts.value(0), QStringLiteral("Одно")) << p;
        // On both pages the first row shows the value and the second hides it, so a new page shows
        // the value again.
        EXPECT_EQ(bands[1].texts.value(0), QString()) << p;
    }
}

TEST(EngineValues, AFooterLeftOffTheFirstPageCarriesItsTotalsIntoTheSecond)
{
    const auto report = NewSilentReport();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 0, 20);
    master->SetRowCount(60);
    Label(master);
    auto* footer = AddBand<TrpPageFooter>(page, QStringLiteral("PageFooter1"), 100, 20);
    // The footer is not printed on page 1, and the two pages print it once, on page 2.
    footer->PrintOnFirstPage = false;
    AddMemo(footer, QStringLiteral("Count"), 0, 0, 100, 20, QStringLiteral("[COUNT()]"));
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    ASSERT_EQ(StoreOf(*report).Count(), 2);
    // That single footer counts all 60 rows: the total of page 1 was carried into page 2 rather
    // than reset.
    EXPECT_EQ(TextsOf(*report, QStringLiteral("PageFooter1")), QStringList{QStringLiteral("60")});
}

// The band whose break starts a new page (the row itself, or its child that no longer fits)
// still sees its own line number once the page has started under its repeated header: its
// child prints it and the totals over it add it.
TEST(EngineValues, TheBandThatBreaksThePageKeepsItsLineNumber)
{
    struct Case {
        const char* what;
        double rowHeight;
    };
    // With rows of 20 pixels the child band is what no longer fits; with rows of 30 the row itself
    // breaks the page.
    for (const Case& c : {Case{"the child breaks", 20}, Case{"the row breaks", 30}}) {
        const auto report = NewSilentReport();
        TrpReportPage* page = new TrpReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        Label(AddBand<TrpPageHeader>(page, QStringLiteral("PageHeader1"), 0, 20));
        auto* master = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 40, c.rowHeight);
        master->SetRowCount(60);
        // [Line] and [Line#] show the row number; both must show n for row n on either side of a
        // break.
        AddMemo(master, QStringLiteral("RowLine"), 0, 0, 100, 20, QStringLiteral("[Line] [Line#]"));
        auto* child = AddBand<TrpChild>(page, QStringLiteral("Child1"), 100, 20);
        AddMemo(child, QStringLiteral("ChildLine"), 0, 0, 100, 20, QStringLiteral("[Line] [Line#]"));
        master->SetChild(child);
        auto* footer = AddBand<TrpFooter>(page, QStringLiteral("Footer1"), 200, 20);
        AddMemo(footer, QStringLiteral("Total"), 0, 0, 300, 20,
                QStringLiteral("[SUM(<Line>)] [SUM(<Line#>)] [COUNT()]"));
        ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
        ASSERT_GE(StoreOf(*report).Count(), 2) << c.what;
        QStringList lines;
        for (int n = 1; n <= 60; ++n)
            lines << QStringLiteral("%1 %1").arg(n);
        EXPECT_EQ(TextsOf(*report, QStringLiteral("Rows")), lines) << c.what;
        EXPECT_EQ(TextsOf(*report, QStringLiteral("Child1")), lines) << c.what;
        // A break that lost or repeated a row number would change one of the sums or the count.
        EXPECT_EQ(TextsOf(*report, QStringLiteral("Footer1")), QStringList{QStringLiteral("1830 1830 60")}) << c.what;
    }
}

TEST(EngineValues, DrillDownGroupsOpenWhenTheirNameIsInTheDrillState)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildGroups(*report, keep);
    keep.push_back(CsvData(QStringLiteral("Rows"), GroupsCsv()));
    report->DataSets().Items(0)->SetDataSet(keep.back().get());
    dynamic_cast<TrpDataBand*>(report->FindObject(u"MasterData1"))->SetDataSet(keep.back().get());
    // DrillDown collapses every group to its header, so no rows or footers print until a group is
    // opened.
    dynamic_cast<TrpGroupHeader*>(report->FindObject(u"GroupHeader1"))->DrillDown = true;
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    EXPECT_EQ(TextsOf(*report, QStringLiteral("GroupHeader1")).size(), 3);
    EXPECT_TRUE(TextsOf(*report, QStringLiteral("MasterData1")).isEmpty());
    EXPECT_TRUE(TextsOf(*report, QStringLiteral("GroupFooter1")).isEmpty());

    // "GroupHeader1.3" opens the third group, C, whose rows and footer then print.
    report->DrillState << QStringLiteral("GroupHeader1.3");
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(TextsOf(*report, QStringLiteral("MasterData1")),
              (QStringList{QStringLiteral("C 4"), QStringLiteral("C 5"), QStringLiteral("C 6")}));
    EXPECT_EQ(TextsOf(*report, QStringLiteral("GroupFooter1")), QStringList{QStringLiteral("C 3")});
}

// --- dialog pages ------------------------------------------------------------------------------

TEST(EngineDialogs, ACancelledDialogEndsTheRunWithoutPages)
{
    EngineRuntime::init();
    // One run where the dialog cancels and one where it answers OK; each gets its own report and
    // services.
    for (const int32_t answer : {mrCancel, mrOk}) {
        TrpModelServices services = ModelServices();
        std::vector<reporttest::FakeDialogWindow*> windows;
        // Each dialog window the run creates is a fake that answers with the given result and
        // records its calls. windows keeps pointers to the fakes so the test can read them after
        // the run.
        services.CreateDialogWindow = [&](TrpDialogPage&) -> std::unique_ptr<ITrpDialogWindow> {
            auto window = std::make_unique<reporttest::FakeDialogWindow>();
            window->Result = answer;
            windows.push_back(window.get());
            return window;
        };
        // The services are installed only while scope lives, around this run.
        const ModelServicesScope scope(services);
        const auto report = NewSilentReport();
        report->CheckDataPage();
        auto* dialog = new TrpDialogPage(report.get());
        dialog->SetName(QStringLiteral("Dialog1"));
        auto* control = new TrpDialogComponent(dialog);
        control->SetName(QStringLiteral("Control1"));
        TrpReportPage* page = new TrpReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        Label(AddBand<TrpReportTitle>(page, QStringLiteral("Title1"), 0, 20));
        // The report keeps its objects through the run: no reload from a snapshot, whose
        // dialog component would not load outside the program.
        report->EngineOptions().DestroyForms = false;
        // A cancelled dialog makes PrepareReport return false and leaves no pages; OK gives one
        // page.
        EXPECT_EQ(report->PrepareReport(), answer != mrCancel) << answer;
        ASSERT_FALSE(windows.empty());
        // The run showed the dialog modally through the fake window.
        EXPECT_TRUE(windows.back()->Calls.contains(QStringLiteral("ShowModal")));
        EXPECT_EQ(StoreOf(*report).Count(), answer == mrCancel ? 0 : 1);
    }
}

// --- vertical bands ----------------------------------------------------------------------------

TEST(EngineVertical, ColumnsGoOnTheNextPageWithTheirHeaderAndTheReportComesBackWhole)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildVertical(*report, keep);
    // The saved bytes before the run are compared after it, so the reload of the vertical bands
    // gives the design back whole.
    const QByteArray before = SavedBytes(*report);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    ASSERT_EQ(StoreOf(*report).Count(), 2);
    // The second page continues the columns: the row caption and columns 7 to 10.
    const QStringList second{QStringLiteral("Строка"), QStringLiteral("Кол. 7"), QStringLiteral("Кол. 8"),
                             QStringLiteral("Кол. 9"), QStringLiteral("Кол. 10")};
    const std::vector<PrintedBand> bands = BandsOfPage(*report, 1);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].texts, second);
    EXPECT_EQ(bands[1].texts, second);
    // Both bands on page 2 repeat the caption and those columns; the second sits at top 20, under
    // the first.
    EXPECT_DOUBLE_EQ(bands[1].top, 20);
    // The first page's first band holds seven texts.
    EXPECT_EQ(BandsOfPage(*report, 0).front().texts.size(), 7);
    EXPECT_EQ(SavedBytes(*report).toStdString(), before.toStdString());
}

// --- subreports --------------------------------------------------------------------------------

TEST(EngineSubreports, SideBySideTheNextBandFollowsTheTaller)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildSubreports(*report, keep);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    const std::vector<PrintedBand> bands = BandsOfPage(*report, 0);
    ASSERT_FALSE(bands.empty());
    // The band at 0 (30 high), the subreports from 20: three rows on the left, five on the right.
    EXPECT_EQ(bands.back().name, QStringLiteral("MasterData4"));
    // The band after the subreports starts at 20 + 5 * 20 = 120, below the taller subreport of
    // five rows, not below the three-row one.
    EXPECT_DOUBLE_EQ(bands.back().top, 20 + 5 * 20);
}

// A band's subreport, printed in place or on the band, counts its own rows; the band's child
// and its totals, which come after it, see the band's line number again.
TEST(EngineSubreports, TheBandAfterItsSubreportKeepsItsLineNumber)
{
    // The subreport is placed once in its own space and once as rows printed on the band itself.
    for (const bool onParent : {false, true}) {
        const auto report = NewSilentReport();
        TrpReportPage* page = new TrpReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        auto* master = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 0, 20);
        master->SetRowCount(4);
        master->Stretched = true;
        AddMemo(master, QStringLiteral("RowLine"), 0, 0, 100, 20, QStringLiteral("[Line]"));
        // The subreport prints three rows of its own line numbers; they must not change the
        // master's line number seen after it.
        AddSubreportOfRows(*report, master, QStringLiteral("Subreport1"), 200, 200, onParent, QStringLiteral("Page2"),
                           QStringLiteral("SubRows"), 3, QStringLiteral("SubLine"), QStringLiteral("[Line]"));
        auto* child = AddBand<TrpChild>(page, QStringLiteral("Child1"), 40, 20);
        AddMemo(child, QStringLiteral("ChildLine"), 0, 0, 100, 20, QStringLiteral("[Line] [Line#]"));
        master->SetChild(child);
        auto* footer = AddBand<TrpFooter>(page, QStringLiteral("Footer1"), 100, 20);
        AddMemo(footer, QStringLiteral("Total"), 0, 0, 300, 20, QStringLiteral("[SUM(<Line>)] [COUNT()]"));
        ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
        EXPECT_EQ(TextsOf(*report, QStringLiteral("Child1")),
                  (QStringList{QStringLiteral("1 1"), QStringLiteral("2 2"), QStringLiteral("3 3"), QStringLiteral("4 4")}))
            << "on the band: " << onParent;
        // The master's line numbers 1 to 4 add up to 10 over 4 rows; the subreport's rows are not
        // counted.
        EXPECT_EQ(TextsOf(*report, QStringLiteral("Footer1")), QStringList{QStringLiteral("10 4")})
            << "on the band: " << onParent;
    }
}

TEST(EngineSubreports, OnTheParentBandTheirRowsBecomePartOfIt)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildParentSubreport(*report, keep);
    const QByteArray before = SavedBytes(*report);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    const std::vector<PrintedBand> bands = BandsOfPage(*report, 0);
    // The subreport's rows are printed on the parent band and add no bands of their own: three
    // bands in all.
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_DOUBLE_EQ(bands[0].height, 60);
    // The second record's band holds its own text and the three nested rows.
    EXPECT_EQ(bands[1].texts, (QStringList{QStringLiteral("Запись 2"), QStringLiteral("Вложенная 1"),
                                           QStringLiteral("Вложенная 2"), QStringLiteral("Вложенная 3")}));
    // The third band starts at 120, below the two 60-pixel bands.
    EXPECT_DOUBLE_EQ(bands[2].top, 120);
    EXPECT_EQ(SavedBytes(*report).toStdString(), before.toStdString());
}

// --- script events of the run --------------------------------------------------------------------

TEST(EngineEvents, RunDialogsAnsweringFalseEndsTheRunAndStopReportStillRuns)
{
    for (const bool answer : {false, true}) {
        const auto report = NewSilentReport();
        TrpReportPage* page = new TrpReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        Label(AddBand<TrpReportTitle>(page, QStringLiteral("Title1"), 0, 20));
        report->OnRunDialogs = QStringLiteral("Dialogs");
        report->OnStartReport = QStringLiteral("Started");
        report->OnStopReport = QStringLiteral("Stopped");
        // The script answers the run-dialogs event with the given Boolean; the start and stop
        // procedures set variables.
        report->SetScriptText(QStringLiteral("procedure Dialogs(var Result: Boolean);\nbegin\n  Result := %1\nend;\n"
                                             "procedure Started(Sender: Variant);\nbegin\n  Set('Started', 1)\nend;\n"
                                             "procedure Stopped(Sender: Variant);\nbegin\n  Set('Stopped', 1)\nend;\n"
                                             "begin\nend.")
                                  .arg(answer ? QStringLiteral("True") : QStringLiteral("False"))
                                  .split(u'\n'));
        report->EngineOptions().DestroyForms = false;
        // False makes PrepareReport return false and leaves no pages; true gives one page.
        EXPECT_EQ(report->PrepareReport(), answer) << report->Errors().join(u'|').toStdString();
        EXPECT_EQ(StoreOf(*report).Count(), answer ? 1 : 0);
        // The start and stop events run in both cases, even when the dialog answer ends the run.
        EXPECT_EQ(report->Variables().GetValue(QStringLiteral("Started")).ToInt32(), 1);
        EXPECT_EQ(report->Variables().GetValue(QStringLiteral("Stopped")).ToInt32(), 1);
    }
}

// --- page columns ------------------------------------------------------------------------------

TEST(EngineColumns, RowsFillTheColumnsAndTheColumnFooterSitsUnderEach)
{
    const auto report = NewSilentReport();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    page->TopMargin = page->BottomMargin = 10;
    page->LeftMargin = page->RightMargin = 10;
    page->SetColumns(2);
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 0, 20);
    master->SetRowCount(60);
    Label(master);
    Label(AddBand<TrpColumnFooter>(page, QStringLiteral("ColumnFooter1"), 100, 20));
    // The second column's left edge comes from the page's column positions, in mm, converted at
    // 3.77953 pixels per mm.
    const double secondColumn = page->ColumnPositions().value(1).toDouble() * 3.77953;
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    ASSERT_EQ(StoreOf(*report).Count(), 1);
    TrpReportPage* printed = StoreOf(*report).GetPage(0);
    std::vector<std::pair<double, double>> footers; // left, top
    int firstColumn = 0;
    int second = 0;
    // Rows are sorted into columns by their left edge. Rows of the first column start at 0, and
    // any row right of one pixel counts as the second.
    for (TrpComponent* band : printed->Objects()) {
        const QString source = StoreOf(*report).Dictionary().GetSourceName(band->AliasName());
        if (source.endsWith(u".ColumnFooter1"))
            footers.emplace_back(band->Left(), band->Top());
        else if (source.endsWith(u".Rows"))
            (band->Left() < 1 ? firstColumn : second) += 1;
    }
    // (1046.93 - 20) / 20 is about 51.35, truncated to 51 rows per column: 20 pixels are kept for
    // the column footer.
    const int perColumn = static_cast<int>(((297 - 20) * 3.77953 - 20) / 20);
    EXPECT_EQ(firstColumn, perColumn);
    // 60 rows put 51 in the first column and 9 in the second.
    EXPECT_EQ(second, 60 - perColumn);
    ASSERT_EQ(footers.size(), 2u);
    EXPECT_DOUBLE_EQ(footers[0].second, perColumn * 20.0);
    EXPECT_NEAR(footers[1].first, secondColumn, 1e-6);
    // Each column footer sits right under its column's last row, at 51 * 20 = 1020 and 9 * 20 =
    // 180.
    EXPECT_DOUBLE_EQ(footers[1].second, (60 - perColumn) * 20.0);
}

// A row of a multi-column band that does not fit moves whole to the next page; the page footer's
// totals are those of the records printed on its page.
TEST(EngineColumns, APageFooterTotalsTheRowsOfItsOwnPage)
{
    for (const int columns : {2, 3}) {
        const auto report = NewSilentReport();
        TrpReportPage* page = new TrpReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        auto* master = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 0, 20);
        master->SetRowCount(250);
        // Row bands of 200 pixels with 10-pixel gaps laid out in 2 or 3 columns; 250 rows need at
        // least two pages.
        master->SetColumns(columns);
        master->ColumnWidth = 200;
        master->ColumnGap = 10;
        AddMemo(master, QStringLiteral("Cell"), 0, 0, 200, 20, QStringLiteral("[Line#]"));
        AddMemo(AddBand<TrpPageFooter>(page, QStringLiteral("PageFooter1"), 100, 20), QStringLiteral("Totals"), 0, 0,
                300, 20, QStringLiteral("[COUNT()] [SUM(<Line#>)]"));
        ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
        ASSERT_GE(StoreOf(*report).Count(), 2) << columns << " columns";
        int printed = 0;
        for (int i = 0; i < StoreOf(*report).Count(); ++i) {
            int count = 0;
            int sum = 0;
            QStringList footer;
            for (const PrintedBand& band : BandsOfPage(*report, i)) {
                if (band.name == u"Rows") {
                    ++count;
                    sum += band.texts.value(0).toInt();
                } else if (band.name == u"PageFooter1") {
                    footer = band.texts;
                }
            }
            printed += count;
            // Each page's footer must equal the count and sum of the rows actually on that page,
            // so a row moved to the next page counts there.
            EXPECT_EQ(footer.join(u'|').toStdString(), QStringLiteral("%1 %2").arg(count).arg(sum).toStdString())
                << "page " << i + 1 << ", " << columns << " columns";
        }
        // All 250 rows print once over all pages.
        EXPECT_EQ(printed, 250) << columns << " columns";
    }
}

// Groups kept together move whole to the next column when they do not fit; the column footer's
// totals are those of the records printed in its column.
TEST(EngineColumns, AColumnFooterTotalsTheRowsOfItsOwnColumn)
{
    DataSets keep;
    const auto report = NewSilentReport();
    BuildGroups(*report, keep);
    QByteArray csv = "Key,N\r\n";
    for (int i = 1; i <= 160; ++i)
        csv += QByteArray(1, static_cast<char>('A' + (i - 1) / 7)) + ',' + QByteArray::number(i) + "\r\n";
    keep.push_back(CsvData(QStringLiteral("Rows"), csv));
    report->DataSets().Items(0)->SetDataSet(keep.back().get());
    dynamic_cast<TrpDataBand*>(report->FindObject(u"MasterData1"))->SetDataSet(keep.back().get());
    dynamic_cast<TrpGroupHeader*>(report->FindObject(u"GroupHeader1"))->KeepTogether = true;
    auto* page = dynamic_cast<TrpReportPage*>(report->FindObject(u"Page1"));
    page->SetColumns(2);
    AddMemo(AddBand<TrpColumnFooter>(page, QStringLiteral("ColumnFooter1"), 200, 20), QStringLiteral("Totals"), 0, 0,
            300, 20, QStringLiteral("[COUNT()] [SUM(<Rows.\"N\">)]"));
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    ASSERT_GE(StoreOf(*report).Count(), 2);
    int printed = 0;
    int footers = 0;
    for (int i = 0; i < StoreOf(*report).Count(); ++i) {
        int count = 0;
        int sum = 0;
        // A column's rows come before its footer (rows moved to the next column are placed there
        // after the footer of the column they left).
        for (const PrintedBand& band : BandsOfPage(*report, i)) {
            if (band.name == u"MasterData1") {
                ++count;
                // The second word of the row text is its N value.
                sum += band.texts.value(0).section(u' ', 1).toInt();
            } else if (band.name == u"ColumnFooter1") {
                ++footers;
                EXPECT_EQ(band.texts.join(u'|').toStdString(), QStringLiteral("%1 %2").arg(count).arg(sum).toStdString())
                    << "page " << i + 1 << ", column footer " << footers;
                printed += count;
                // Counts restart after each column footer, so every footer is checked against the
                // rows of its own column only.
                count = sum = 0;
            }
        }
    }
    EXPECT_EQ(printed, 160);
    // 160 rows in kept groups need at least two pages of two columns, so four column footers or
    // more.
    EXPECT_GE(footers, 4);
}

TEST(EngineShift, OverlappedObjectsMoveOnlyWhenCoveredAndTwoGrowingNeighboursPushOnce)
{
    const auto report = NewSilentReport();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto* band = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 0, 300);
    band->SetRowCount(1);
    // Adds a memo of the given number of lines that stretches to its actual height.
    const auto grower = [&](const QString& name, double left, int lines) {
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QString::number(i);
        TrpMemoView* memo = AddMemo(band, name, left, 0, 100, 20, text.join(QStringLiteral("\r\n")));
        memo->StretchMode = smActualHeight;
        return memo;
    };
    grower(QStringLiteral("Grows"), 400, 4);
    // Near starts at 30, inside the growth of Grows above it, so it moves down to where Grows now
    // ends.
    AddMemo(band, QStringLiteral("Near"), 400, 30, 100, 20, QStringLiteral("near"))->ShiftMode = smWhenOverlapped;
    // Far at 200 is beyond the growth, so it keeps its place.
    AddMemo(band, QStringLiteral("Far"), 400, 200, 100, 20, QStringLiteral("far"))->ShiftMode = smWhenOverlapped;
    grower(QStringLiteral("Short"), 0, 2);
    grower(QStringLiteral("Tall"), 150, 6);
    // Both lies under Short and Tall, which grow by different amounts; it moves once, by Tall's
    // larger growth, not by the sum.
    AddMemo(band, QStringLiteral("Both"), 0, 100, 250, 20, QStringLiteral("both"));
    ASSERT_TRUE(report->PrepareReport());
    TrpPreviewPages& store = StoreOf(*report);
    TrpReportPage* printed = store.GetPage(0);
    // Finds a printed object whose source name ends in "." plus the name, so "Tall" does not also
    // match a name ending in "Tall".
    const auto object = [&](const char16_t* name) -> TrpComponent* {
        for (TrpComponent* b : printed->Objects())
            for (TrpComponent* o : b->Objects())
                if (store.Dictionary().GetSourceName(o->AliasName()).endsWith(u'.' + QString::fromUtf16(name)))
                    return o;
        return nullptr;
    };
    ASSERT_NE(object(u"Grows"), nullptr);
    const double growsBottom = object(u"Grows")->Height();
    ASSERT_GT(growsBottom, 20);
    EXPECT_DOUBLE_EQ(object(u"Near")->Top(), growsBottom);
    EXPECT_DOUBLE_EQ(object(u"Far")->Top(), 200);
    const double tallGrowth = object(u"Tall")->Height() - 20;
    ASSERT_GT(tallGrowth, object(u"Short")->Height() - 20);
    // Both's top is its designed 100 plus Tall's growth only.
    EXPECT_DOUBLE_EQ(object(u"Both")->Top(), 100 + tallGrowth);
}

TEST(EngineBreaks, HeadersHigherThanAPageRunOffItInsteadOfBreakingForEver)
{
    const auto report = NewSilentReport();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    // A 2000-pixel page header is higher than the page. It runs off the page instead of breaking
    // it again and again.
    Label(AddBand<TrpPageHeader>(page, QStringLiteral("PageHeader1"), 0, 2000));
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 2100, 20);
    master->SetRowCount(3);
    Label(master);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    EXPECT_EQ(TextsOf(*report, QStringLiteral("Rows")).size(), 3);
    // The three rows all print, and the header prints once per page.
    EXPECT_EQ(TextsOf(*report, QStringLiteral("PageHeader1")).size(), StoreOf(*report).Count());
}

TEST(EngineBreaks, ObjectsOnThePageItselfPrintOnceAtTheirPlace)
{
    const auto report = NewSilentReport();
    report->CheckDataPage();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    // A memo placed on the page itself, not on a band.
    AddMemo(page, QStringLiteral("Stamp"), 500, 900, 100, 20, QStringLiteral("Штамп"));
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 0, 20);
    master->SetRowCount(2);
    Label(master);
    const QByteArray before = SavedBytes(*report);
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    ASSERT_EQ(StoreOf(*report).Count(), 1);
    const std::vector<PrintedBand> bands = BandsOfPage(*report, 0);
    ASSERT_EQ(bands.size(), 3u);
    // The page's objects come first, on a band of their own, with their text printed once.
    EXPECT_EQ(bands[0].texts, QStringList{QStringLiteral("Штамп")});
    // The rows still start at 0, because the band that carries the page's objects does not move
    // the print position.
    EXPECT_DOUBLE_EQ(bands[1].top, 0); // the carrier of the page's objects leaves CurY as it was
    EXPECT_EQ(SavedBytes(*report).toStdString(), before.toStdString());
}

// --- application events, overlays, the notify list ---------------------------------------------

namespace {

// Counts the bands it is told about.
class NotifiedMemo : public TrpMemoView {
public:
    using TrpMemoView::TrpMemoView;
    // Records the name of each sender the engine notifies, or an empty text when it gets none.
    void OnNotify(TrpComponent* sender) override { Senders << (sender != nullptr ? sender->Name() : QString()); }
    QStringList Senders;
};

} // namespace

TEST(EngineEvents, ManualBuildPrintsBandsThroughTheEngineAndNotifiedObjectsHearOfDataBands)
{
    const auto report = NewSilentReport();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto* band = AddBand<TrpChild>(page, QStringLiteral("Line1"), 0, 20);
    Label(band);
    int built = 0;
    // The manual build prints Line1 three times through the engine's ShowBand.
    report->OnManualBuild = [&](TrpReportPage& built_page) {
        ++built;
        TrpBand* line = dynamic_cast<TrpBand*>(built_page.FindObject(u"Line1"));
        for (int i = 0; i < 3; ++i)
            report->Engine()->ShowBand(line);
    };
    // DestroyForms off keeps the report's objects through the run, so the handler above and the
    // listener below act on the objects the run uses.
    report->EngineOptions().DestroyForms = false;
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(built, 1);
    EXPECT_EQ(TextsOf(*report, QStringLiteral("Line1")).size(), 3);

    report->OnManualBuild = nullptr;
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 40, 20);
    master->SetRowCount(2);
    Label(master);
    NotifiedMemo listener;
    // The listener is added to the notify list after the script compiles; it hears each data band
    // printed, so two Rows for two records.
    report->OnAfterScriptCompile = [&](TrpReport& compiled) { compiled.Engine()->NotifyList.emplace_back(&listener); };
    ASSERT_TRUE(report->PrepareReport());
    EXPECT_EQ(listener.Senders, (QStringList{QStringLiteral("Rows"), QStringLiteral("Rows")}));
}

TEST(EngineEvents, OverlaysPrintUnderOrOverThePage)
{
    for (const bool onTop : {false, true}) {
        const auto report = NewSilentReport();
        TrpReportPage* page = new TrpReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        auto* overlay = AddBand<TrpOverlay>(page, QStringLiteral("Overlay1"), 0, 100);
        // PrintOnTop decides whether the overlay is the last band of a page, over the rest, or the
        // first, under it.
        overlay->PrintOnTop = onTop;
        Label(overlay);
        auto* master = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 200, 20);
        master->SetRowCount(60);
        Label(master);
        ASSERT_TRUE(report->PrepareReport());
        ASSERT_EQ(StoreOf(*report).Count(), 2);
        for (int p = 0; p < 2; ++p) {
            const std::vector<PrintedBand> bands = BandsOfPage(*report, p);
            ASSERT_FALSE(bands.empty());
            EXPECT_EQ((onTop ? bands.back() : bands.front()).name, QStringLiteral("Overlay1")) << onTop << p;
            // On both pages the overlay sits at top 0, first or last depending on PrintOnTop.
            EXPECT_DOUBLE_EQ((onTop ? bands.back() : bands.front()).top, 0);
        }
        // Rows start at the top of the page under an overlay: it takes no room.
        EXPECT_DOUBLE_EQ(BandsOfPage(*report, 0)[onTop ? 0 : 1].top, 0);
    }
}

TEST(EngineBreaks, AnEndlessPageIsAsHighAsItsContent)
{
    const auto report = NewSilentReport();
    TrpReportPage* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    page->TopMargin = page->BottomMargin = 10;
    // An endless page grows to fit its content rather than breaking at its height.
    page->EndlessHeight = true;
    auto* master = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 0, 20);
    master->SetRowCount(100);
    Label(master);
    Label(AddBand<TrpReportSummary>(page, QStringLiteral("Summary1"), 100, 20));
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
    ASSERT_EQ(StoreOf(*report).Count(), 1);
    const QPoint size = StoreOf(*report).GetPageSize(0);
    // 100 rows of 20 plus the 20-pixel summary make 2020, and the 20 mm of margins add about 75.6
    // pixels.
    EXPECT_NEAR(size.y(), 2020 + 20 * 3.77953, 1.0);
    // The width stays the page's 210 mm at 3.77953 pixels per mm, about 794 pixels.
    EXPECT_EQ(size.x(), 794);
    EXPECT_EQ(TextsOf(*report, QStringLiteral("Rows")).size(), 100);
    const std::vector<PrintedBand> bands = BandsOfPage(*report, 0);
    ASSERT_EQ(bands.size(), 101u);
    EXPECT_EQ(bands.back().texts, QStringList{QStringLiteral("Summary1")});
    // The summary follows the last row, at 100 * 20 = 2000.
    EXPECT_DOUBLE_EQ(bands.back().top, 2000);
}

// The report title prints once, at the top of the first page: unlike the headers printed again
// on every page, a title longer than its page (a stretching text it may split, or a subreport
// of many rows) goes on over the next pages instead of running off the first one.
TEST(EngineBreaks, AReportTitleLongerThanItsPageGoesOnOverTheNextPages)
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Строка %1").arg(i);
    for (const bool subreport : {false, true}) {
        const auto report = NewSilentReport();
        TrpReportPage* page = new TrpReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        auto* title = AddBand<TrpReportTitle>(page, QStringLiteral("Title1"), 0, 20);
        // The title holds either a subreport of 150 rows, or a split, stretched memo of 150 lines.
        if (subreport) {
            AddSubreportOfRows(*report, title, QStringLiteral("Subreport1"), 0, 300, false, QStringLiteral("Page2"),
                               QStringLiteral("SubRows"), static_cast<int>(lines.size()), QStringLiteral("SubLine"),
                               QStringLiteral("Строка [Line]"));
        } else {
            title->AllowSplit = true;
            title->Stretched = true;
            AddMemo(title, QStringLiteral("Lines"), 0, 0, 400, 20, lines.join(QStringLiteral("\r\n")))->StretchMode =
                smActualHeight;
        }
        Label(AddBand<TrpPageHeader>(page, QStringLiteral("PageHeader1"), 50, 20));
        auto* master = AddBand<TrpMasterData>(page, QStringLiteral("Rows"), 100, 20);
        master->SetRowCount(2);
        Label(master);
        // The page footer shows its page number; one footer per page in page order gives "1", "2"
        // and so on.
        AddMemo(AddBand<TrpPageFooter>(page, QStringLiteral("PageFooter1"), 200, 20), QStringLiteral("PageNo"), 0, 0,
                100, 20, QStringLiteral("[Page]"));
        ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();

        const int pages = StoreOf(*report).Count();
        EXPECT_GE(pages, 3) << "subreport: " << subreport;
        QStringList numbers;
        for (int i = 1; i <= pages; ++i)
            numbers << QString::number(i);
        EXPECT_EQ(TextsOf(*report, QStringLiteral("PageFooter1")), numbers) << "subreport: " << subreport;
        QStringList printed;
        for (int i = 0; i < pages; ++i) {
            const std::vector<PrintedBand> bands = BandsOfPage(*report, i);
            double footerTop = -1;
            for (const PrintedBand& band : bands) {
                if (band.name == u"PageFooter1")
                    footerTop = band.top;
            }
            // Every page must have a footer with a positive top.
            ASSERT_GT(footerTop, 0) << "page " << i + 1 << ", subreport: " << subreport;
            // Every later page starts with its page header, once; the rows follow the title
            // where it ends.
            if (i > 0) {
                EXPECT_EQ(bands.front().name, QStringLiteral("PageHeader1")) << "page " << i + 1;
                EXPECT_DOUBLE_EQ(bands.front().top, 0) << "page " << i + 1;
            }
            double bottom = 0;
            for (const PrintedBand& band : bands) {
                if (band.name == u"PageHeader1" && i > 0) {
                    EXPECT_DOUBLE_EQ(band.top, 0) << "page " << i + 1 << ", subreport: " << subreport;
                }
                // Rows that follow the title start where the highest band so far ends, with
                // nothing between them.
                if (band.name == u"Rows" && bottom > 0) {
                    EXPECT_DOUBLE_EQ(band.top, bottom) << "page " << i + 1 << ", subreport: " << subreport;
                }
                if (band.name != u"PageFooter1")
                    bottom = std::max(bottom, band.top + band.height);
            }
            for (const PrintedBand& band : bands) {
                if (band.name != u"PageFooter1") {
                    // No band except the footer runs into it.
                    EXPECT_LE(band.top + band.height, footerTop + 1e-4)
                        << band.name.toStdString() << " on page " << i + 1 << ", subreport: " << subreport;
                }
                // The printed lines of the title, or of the subreport's rows, are gathered from
                // every page and compared in order with the 150 lines.
                if (band.name == (subreport ? u"SubRows" : u"Title1")) {
                    for (const QString& text : band.texts)
                        printed << text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
                }
            }
        }
        EXPECT_EQ(printed, lines) << "subreport: " << subreport;
        EXPECT_EQ(TextsOf(*report, QStringLiteral("Rows")).size(), 2) << "subreport: " << subreport;
    }
}

// --- pictures linked by file name --------------------------------------------------------------

namespace {

// The opens of one file of a folder as the system reports them (inotify): what the run reads,
// seen from outside it.
class FileOpens {
public:
    // A non-blocking inotify instance watching the folder for opens; the events name files
    // relative to the folder.
    FileOpens(const QString& folder, QString name) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN), 0);
    }
    // Closing the descriptor releases the watch.
    ~FileOpens() { ::close(fd_); }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // The opens of the file since the last call.
    int Take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        // Non-blocking reads return -1 once no event is queued, which ends the loop; each read may
        // return several events of varying length.
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Only events about a file inside the folder carry a name, so len is checked
                // before the name is compared.
                if (event->len > 0 && QString::fromLocal8Bit(event->name) == name_)
                    ++opens;
                // Events follow each other: the header and then len bytes of name.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

private:
    int fd_;
    QString name_;
};

// The modification time of a file, to the nanosecond, set as given.
struct timespec ModifiedAt(const QString& path)
{
    // Zero-filled so that a failed stat returns a zeroed time; the expectation records the
    // failure.
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return status.st_mtim;
}

void SetModifiedTime(const QString& path, struct timespec when)
{
    // UTIME_OMIT leaves the access time as it is; the second entry sets the modification time to
    // the given value.
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// How the linked file (or the view) changes between the second row and the third.
struct LinkedChange {
    const char* name;
    // Applied after the second row; it can change the file, put another in its place, or clear the
    // view's picture.
    std::function<void(const QString& folder, const QString& file, TrpReport& report)> change;
    // Opens counted per row: the first row reads the file, the second does not, and the third
    // reads it again only if the change touched the file.
    std::vector<int> opens; // of the file, row by row
    const char* shown;      // the picture of each row: A, B (A's size) or C (another size)
};

// A and B are 8 by 8 images made with different seeds, so they have the same byte size but other
// bytes; C is 9 by 9 and so another size.
const QByteArray kPictureA = testsupport::NoiseImage(8, 8, 1, "BMP");
const QByteArray kPictureB = testsupport::NoiseImage(8, 8, 2, "BMP");
const QByteArray kPictureC = testsupport::NoiseImage(9, 9, 3, "BMP");

const LinkedChange kLinkedChanges[] = {
    {"nothing", [](const QString&, const QString&, TrpReport&) {}, {1, 0, 0, 0}, "AAAA"},
    {"new bytes of the same size and a new time",
     [](const QString&, const QString& file, TrpReport&) {
         // New bytes of the same size, and the time moved one second forward, so the time alone
         // shows the change.
         struct timespec was = ModifiedAt(file);
         WriteFileBytes(file, kPictureB);
         ++was.tv_sec;
         SetModifiedTime(file, was);
     },
     {1, 0, 1, 0}, "AABB"},
    {"the same bytes and a new time",
     [](const QString&, const QString& file, TrpReport&) {
         // Only the time moves, by one second. The file is read again and shows A, since its bytes
         // are those of A.
         struct timespec was = ModifiedAt(file);
         ++was.tv_sec;
         SetModifiedTime(file, was);
     },
     {1, 0, 1, 0}, "AAAA"},
    {"another file put in its place, of the same size and time",
     [](const QString& folder, const QString& file, TrpReport&) {
         const QString other = folder + QStringLiteral("/other.bmp");
         WriteFileBytes(other, kPictureB);
         // The other file has B's bytes of the same size and takes the old file's time, so only
         // the file itself differs after the rename.
         SetModifiedTime(other, ModifiedAt(file));
         EXPECT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
     },
     {1, 0, 1, 0}, "AABB"},
    {"new bytes of another size",
     [](const QString&, const QString& file, TrpReport&) { WriteFileBytes(file, kPictureC); }, {1, 0, 1, 0}, "AACC"},
    {"the view given another picture meanwhile",
     [](const QString&, const QString&, TrpReport& report) {
         // Clearing the picture changes the view, not the file: the third row shows A again
         // without reading the file.
         dynamic_cast<TrpPictureView*>(report.FindObject(u"Logo"))->Picture().Clear();
     },
     {1, 0, 0, 0}, "AAAA"},
};

} // namespace

// A list whose rows link one picture file reads the file for its first row only, while the file
// is what it was (the same file, size and modification time to the nanosecond) and the view
// still shows what was read: the rows after it show the picture without reading it again. A
// file changed in any of these is read again for the next row, which shows what the file holds
// then; a view given another picture meanwhile shows the file's picture again, kept by the run
// without reading the file again. The reads are counted by the system (inotify).
TEST(EnginePictures, ALinkedFileIsReadAgainOnlyWhenItChanged)
{
    // The cases depend on these: A and B of one size and different bytes, C of another size.
    ASSERT_EQ(kPictureA.size(), kPictureB.size());
    ASSERT_NE(kPictureA, kPictureB);
    ASSERT_NE(kPictureA.size(), kPictureC.size());
    for (const LinkedChange& linked : kLinkedChanges) {
        SCOPED_TRACE(linked.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("logo.bmp"));
        WriteFileBytes(file, kPictureA);
        const auto report = NewSilentReport();
        report->EngineOptions().DoublePass = false;
        // Four rows, each with a picture view linked to the file.
        testsupport::BuildPictureList(*report, 4, [&](TrpPictureView& view) { view.FileLink = file; });
        FileOpens opens(folder.path(), QStringLiteral("logo.bmp"));
        std::vector<int> counted;
        report->OnAfterPrint = [&](TrpComponent& object) {
            if (object.Name() != u"MasterData1")
                return;
            counted.push_back(opens.Take());
            // The change is made after the second row and before the third.
            if (counted.size() == 2) {
                linked.change(folder.path(), file, *report);
                // Opens caused by the change itself are read off and dropped, so they are not
                // counted for the third row.
                opens.Take(); // the change's own
            }
        };
        ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
        EXPECT_EQ(counted, linked.opens);

        TrpPreviewPages& store = StoreOf(*report);
        ASSERT_EQ(store.Count(), 1);
        std::string shown;
        for (TrpComponent* object : store.GetPage(0)->AllObjects()) {
            if (const auto* view = dynamic_cast<TrpPictureView*>(object)) {
                const QByteArray& data = view->Picture().Data();
                // Each picture on the page is named by the bytes it holds: A, B, C, or '?' for
                // none of them.
                shown += data == kPictureA ? 'A' : data == kPictureB ? 'B' : data == kPictureC ? 'C' : '?';
            }
        }
        EXPECT_EQ(shown, linked.shown);
    }
}
