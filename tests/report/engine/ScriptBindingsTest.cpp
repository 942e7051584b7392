// Report scripts reaching the report's objects, data sets, engine and outline through the
// binding modules of the report classes: memo texts, the engine's page operations, variables,
// the date functions, data-set loops, file access, stale handles and objects the engine is
// walking, in RireroRidoze and JScript.

#include "EngineFixtures.h"
#include "EngineTestSupport.h"
#include "Subprocess.h"

#include "report/core/PropertyRegistry.h"
#include "report/core/ScriptErrors.h"
#include "report/engine/EngineRuntime.h"
#include "report/engine/rpPreviewPages.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"
#include "report/script/sc_iinterpreter_script.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace enginetest;
using namespace enginefixtures;

namespace {

// The list fixture over `rows` rows with a script and the language it is written in.
std::unique_ptr<TrpReport> ScriptedList(DataSets& keep, int rows, const QString& language, const QString& script)
{
    // The data set goes into `keep` and not into the report, and tests declare `keep` before the
    // report, so the report is destroyed first. Both the report's first data-set entry and
    // MasterData1 point at the same CSV rows. This lets a script's `Report.GetDataset('Rows')` and
    // the band's own loop walk one data set.
    auto report = NewSilentReport();
    BuildList(*report, keep);
    keep.push_back(CsvData(QStringLiteral("Rows"), RowsCsv(rows)));
    report->DataSets().Items(0)->SetDataSet(keep.back().get());
    dynamic_cast<TrpDataBand*>(report->FindObject(u"MasterData1"))->SetDataSet(keep.back().get());
    report->ScriptLanguage = language;
    // The script is stored as lines split at '\n'. An empty QString, as in the plain JScript run,
    // becomes a single empty line.
    report->SetScriptText(script.split(u'\n'));
    return report;
}

// The printed texts of the memo `source` (report object name) over every page.
QStringList PrintedTexts(TrpReport& report, const QString& source)
{
    // Results come in page order, then in the order each page lists its objects. Only memo views
    // whose dictionary source name ends in "." plus `source` count. For example, ".TitleText"
    // matches "Page1.TitleText" but not "Page1.SubTitleText".
    QStringList texts;
    TrpPreviewPages& store = StoreOf(report);
    for (int i = 0; i < store.Count(); ++i) {
        TrpReportPage* page = store.GetPage(i);
        for (TrpComponent* object : page->AllObjects()) {
            auto* memo = dynamic_cast<TrpCustomMemoView*>(object);
            if (memo != nullptr && store.Dictionary().GetSourceName(object->AliasName()).endsWith(u'.' + source))
                texts << memo->Text();
        }
    }
    return texts;
}

// A process-wide variable the script set (report variables are reloaded after a run), taken
// out of the list.
Variant GlobalValue(const char* name)
{
    // The value is read first and then deleted, so a later case or test in the same process cannot
    // see a value an earlier script left behind.
    const QString key = QString::fromLatin1(name);
    const Variant value = GlobalVariables().GetValue(key);
    GlobalVariables().DeleteVariable(key);
    return value;
}

// One script per language. `name` labels failure messages and `language` goes into the report's
// ScriptLanguage.
struct LanguageCase {
    const char* name;
    const char* language;
    const char* script;
};

} // namespace

// --- memo texts ---------------------------------------------------------------------------------

TEST(ScriptBindings, MemoTextAssignedBeforePrintIsPrintedAndReadsWithLineBreaks)
{
    // Each script assigns 'x', reads Text back, adds 'y' and counts lines. The expected read
    // "x\r\n" shows that Text ends every line with CRLF, and the count after Add is 2.
    const LanguageCase kCases[] = {
        {"RireroRidoze", "RireroRidoze",
         "procedure Before(Sender: Variant);\nbegin\n  TitleText.Text := 'x';\n"
         "  rpGlobalVariables['Read'] := TitleText.Text;\n  TitleText.Lines.Add('y');\n"
         "  rpGlobalVariables['Count'] := TitleText.Lines.Count\nend;\n"
         "begin\nend."},
        {"JScript", "JScript",
         "function Before(Sender) {\n  TitleText.Text = \"x\";\n  rpGlobalVariables[\"Read\"] = TitleText.Text;\n"
         "  TitleText.Lines.Add(\"y\");\n  rpGlobalVariables[\"Count\"] = TitleText.Lines.Count;\n}\n"},
    };
    for (const LanguageCase& c : kCases) {
        DataSets keep;
        auto report = ScriptedList(keep, 3, QString::fromLatin1(c.language), QString::fromLatin1(c.script));
        // OnBeforePrint holds the handler's name, so `Before` runs each time TitleText is about to
        // print. That is why the script's assignment shows in the printed text.
        dynamic_cast<TrpReportComponent*>(report->FindObject(u"TitleText"))->OnBeforePrint = QStringLiteral("Before");
        ASSERT_TRUE(report->PrepareReport()) << c.name << ": " << report->Errors().join(u'\n').toStdString();
        // The title prints exactly once, and its printed text carries both the assigned line and
        // the added line.
        EXPECT_EQ(PrintedTexts(*report, QStringLiteral("TitleText")), QStringList{QStringLiteral("x\r\ny\r\n")})
            << c.name;
        EXPECT_EQ(GlobalValue("Read").ToString(), QStringLiteral("x\r\n")) << c.name;
        EXPECT_EQ(GlobalValue("Count").ToInt32(), 2) << c.name;
    }
}

// --- the engine ---------------------------------------------------------------------------------

TEST(ScriptBindings, NewPageAfterRowTenGivesOnePageMore)
{
    const LanguageCase kCases[] = {
        {"RireroRidoze", "RireroRidoze",
         "procedure After(Sender: Variant);\nbegin\n  if Get('Line') = 10 then Engine.NewPage\nend;\nbegin\nend."},
        {"JScript", "JScript", "function After(Sender) {\n  if (Get(\"Line\") == 10) Engine.NewPage();\n}\n"},
    };
    for (const LanguageCase& c : kCases) {
        DataSets keep;
        // The baseline uses the same 98 rows with a script that does nothing: an empty main block
        // for RireroRidoze and empty text for JScript. Its page count is what the NewPage run is
        // measured against.
        auto plain = ScriptedList(keep, 98, QString::fromLatin1(c.language),
                                  c.language == std::string("JScript") ? QString() : QStringLiteral("begin\nend."));
        ASSERT_TRUE(plain->PrepareReport()) << plain->Errors().join(u'\n').toStdString();
        const int plainPages = StoreOf(*plain).Count();
        // The second CSV is pushed onto the same `keep`. The first report still points at the
        // first CSV, which `keep` keeps alive.
        auto report = ScriptedList(keep, 98, QString::fromLatin1(c.language), QString::fromLatin1(c.script));
        // OnAfterPrint runs `After` after each printed row. At row 10 it forces a page break,
        // which moves the remaining rows down by one page.
        dynamic_cast<TrpReportComponent*>(report->FindObject(u"MasterData1"))->OnAfterPrint = QStringLiteral("After");
        ASSERT_TRUE(report->PrepareReport()) << c.name << ": " << report->Errors().join(u'\n').toStdString();
        EXPECT_EQ(StoreOf(*report).Count(), plainPages + 1) << c.name;
        // Row 11 opens the second page (after the reprinted header).
        const QStringList rows = PrintedTexts(*report, QStringLiteral("RowText"));
        // The forced break moves rows but drops none: all 98 still print.
        ASSERT_EQ(rows.size(), 98);
    }
}

TEST(ScriptBindings, ShowBandPrintsAtOnceAndStopReportEndsTheRun)
{
    // 200 rows give room past row 5, so the row count below shows where the stop cut the run.
    DataSets keep;
    auto report = ScriptedList(keep, 200, QStringLiteral("RireroRidoze"),
                               QStringLiteral("procedure After(Sender: Variant);\nbegin\n"
                                              "  if Get('Line') = 2 then Engine.ShowBand(ReportTitle1);\n"
                                              "  if Get('Line') = 5 then Engine.StopReport\nend;\nbegin\nend."));
    // A single pass, because the stop test further down shows that a stop during the first of two
    // passes leaves no pages at all.
    report->EngineOptions().DoublePass = false;
    dynamic_cast<TrpReportComponent*>(report->FindObject(u"MasterData1"))->OnAfterPrint = QStringLiteral("After");
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'\n').toStdString();
    // PrepareReport still answers true after a stop; Terminated is how the stop shows.
    EXPECT_TRUE(report->Terminated());
    const QStringList rows = PrintedTexts(*report, QStringLiteral("RowText"));
    // Five rows, because the stop is called in the event after row 5 has already printed.
    EXPECT_EQ(rows.size(), 5);
    // The title printed a second time, right after row 2.
    EXPECT_EQ(PrintedTexts(*report, QStringLiteral("TitleText")).size(), 2);
}

TEST(ScriptBindings, OutlineItemsAtCurYAndAnchorsFindTheirPage)
{
    DataSets keep;
    auto report = ScriptedList(keep, 98, QStringLiteral("RireroRidoze"),
                               QStringLiteral("procedure After(Sender: Variant);\nbegin\n"
                                              "  if Get('Line') = 60 then\n  begin\n    Outline.AddItem('Row 60');\n"
                                              "    Engine.AddAnchor('sixty');\n"
                                              "    rpGlobalVariables['Anchor'] := Engine.GetAnchorPage('sixty')\n  end\nend;\n"
                                              "begin\nend."));
    // A single pass, so the outline item and the anchor are made once, on the pages that are kept.
    report->EngineOptions().DoublePass = false;
    dynamic_cast<TrpReportComponent*>(report->FindObject(u"MasterData1"))->OnAfterPrint = QStringLiteral("After");
    ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'\n').toStdString();
    TrpCustomOutline& outline = *StoreOf(*report).Outline();
    // LevelRoot moves to the top level before counting, so Count covers only the root items.
    outline.LevelRoot();
    ASSERT_EQ(outline.Count(), 1);
    QString text;
    int32_t page = -1;
    int32_t top = -1;
    outline.GetItem(0, text, page, top);
    EXPECT_EQ(text, QStringLiteral("Row 60"));
    // Both the item and the anchor are made at row 60. The outline records page 1 while the anchor
    // answers 2 for the same moment, so the two number pages from different starts.
    EXPECT_EQ(page, 1);
    // The item sits at the current Y where row 60 printed, not at the page's top.
    EXPECT_GT(top, 0);
    EXPECT_EQ(GlobalValue("Anchor").ToInt32(), 2);
}

// A report with no data and no run; the script's main block calls an engine operation.
TEST(ScriptBindings, EngineOperationsOutsideARunAreScriptErrors)
{
    auto report = NewSilentReport();
    report->SetScriptText({QStringLiteral("begin"), QStringLiteral("  Engine.NewPage"), QStringLiteral("end.")});
    // PrepareScript only compiles. Execute runs the main block with no engine running, so NewPage
    // raises EScriptError.
    ASSERT_TRUE(report->PrepareScript());
    EXPECT_THROW(report->Script().Execute(), EScriptError);
}

// --- variables, functions, data sets ------------------------------------------------------------

TEST(ScriptBindings, VariablesDatesAndTheModuleAggregates)
{
    // A is 41 before the script and 42 after it. Set('D', ...) makes D a report variable.
    auto report = NewSilentReport();
    report->Variables().SetValue(QStringLiteral("A"), Variant(int32_t{41}));
    report->SetScriptText({QStringLiteral("begin"),
                           QStringLiteral("  Report.Variables['A'] := Report.Variables['A'] + 1;"),
                           QStringLiteral("  Set('D', IntToStr(DayOf(EncodeDate(2024, 3, 5))) + ' ' +"),
                           QStringLiteral("    IntToStr(MonthOf(EncodeDate(2024, 3, 5))) + ' ' +"),
                           QStringLiteral("    IntToStr(YearOf(EncodeDate(2024, 3, 5))))"), QStringLiteral("end.")});
    ASSERT_TRUE(report->PrepareScript());
    report->Script().Execute();
    EXPECT_EQ(report->Variables().GetValue(QStringLiteral("A")).ToInt32(), 42);
    // DayOf, MonthOf and YearOf split the encoded date back into its parts. IntToStr adds no
    // leading zeros, so the result is "5 3 2024" and not "05 03".
    EXPECT_EQ(report->Variables().GetValue(QStringLiteral("D")).ToString(), QStringLiteral("5 3 2024"));

    // A script of its own sees the module's SUM, which answers 0 (reports declare their own).
    TscScript script;
    // AddRTTI gives this standalone script the module's bindings, including rpGlobalVariables and
    // the module's SUM.
    script.AddRTTI();
    script.Lines = QStringList{QStringLiteral("begin"), QStringLiteral("  rpGlobalVariables['S'] := SUM(5)"),
                               QStringLiteral("end.")};
    ASSERT_TRUE(script.Run()) << script.ErrorMsg.toStdString();
    // The value lands in the process-wide list, so it is read here and removed on the next line.
    EXPECT_EQ(GlobalVariables().GetValue(QStringLiteral("S")).ToInt32(), 0);
    GlobalVariables().DeleteVariable(QStringLiteral("S"));
}

// The report's variables, its styles and a script's array are collections: Count, Items and
// Clear of TCollection work on them, also through a variable of that class.
TEST(ScriptBindings, TheReportsCollectionsAnswerTheCollectionMembers)
{
    // Two variables are set, so `Items[1]`, counted from zero, is "Second".
    auto report = NewSilentReport();
    report->Variables().SetValue(QStringLiteral("First"), Variant(int32_t{1}));
    report->Variables().SetValue(QStringLiteral("Second"), Variant(int32_t{2}));
    report->SetScriptText(
        {QStringLiteral("var A: TrpArray; C: TCollection;"), QStringLiteral("begin"),
         QStringLiteral("  rpGlobalVariables['Vars'] := Report.Variables.Count;"),
         QStringLiteral("  rpGlobalVariables['Item'] := TrpVariable(Report.Variables.Items[1]).Name;"),
         QStringLiteral("  Report.Styles.Add; Report.Styles.Add;"),
         QStringLiteral("  C := Report.Styles;"),
         QStringLiteral("  rpGlobalVariables['Styles'] := C.Count;"),
         QStringLiteral("  C.Clear;"),
         QStringLiteral("  rpGlobalVariables['Cleared'] := Report.Styles.Count;"),
         QStringLiteral("  A := TrpArray.Create; A['x'] := 1; A['y'] := 2; A['x'] := 3;"),
         QStringLiteral("  rpGlobalVariables['Array'] := A.Count;"), QStringLiteral("end.")});
    // Only the main block runs here; no report is prepared.
    ASSERT_TRUE(report->PrepareScript()) << report->Errors().join(u'\n').toStdString();
    report->Script().Execute();
    EXPECT_EQ(GlobalValue("Vars").ToInt32(), 2);
    EXPECT_EQ(GlobalValue("Item").ToString(), QStringLiteral("Second"));
    // Two Styles.Add calls, counted through the TCollection variable C, give 2. C.Clear then
    // empties the report's own styles, as the C++ side confirms.
    EXPECT_EQ(GlobalValue("Styles").ToInt32(), 2);
    EXPECT_EQ(GlobalValue("Cleared").ToInt32(), 0);
    EXPECT_EQ(report->Styles().Count(), 0);
    // Assigning 'x' twice replaces its value instead of adding an entry, so keys x and y give a
    // Count of 2.
    EXPECT_EQ(GlobalValue("Array").ToInt32(), 2);
}

// Ord takes every ordinal: the report's enumeration constants give their place in the list.
TEST(ScriptBindings, OrdOfEnumerationValuesBooleansNumbersAndCharacters)
{
    // smDontStretch is 0 and smMaxHeight is 2, their places in the enumeration. Ord of a string
    // answers the code of its first character: 'A' is 65 and 'Я' is U+042F. An empty string gives
    // 0, and a number answers itself.
    const struct {
        const char* expression;
        int32_t expected;
    } kCases[] = {
        {"Ord(smDontStretch)", 0}, {"Ord(smMaxHeight)", 2}, {"Ord(baBottom)", 5}, {"Ord(True)", 1},
        {"Ord(False)", 0},         {"Ord(65)", 65},         {"Ord('A')", 65},     {"Ord('Яблоко')", 0x42F},
        {"Ord('')", 0},
    };
    auto report = NewSilentReport();
    // There is no script text, yet PrepareScript is still needed before Calc can evaluate
    // expressions.
    ASSERT_TRUE(report->PrepareScript());
    for (const auto& item : kCases) {
        Variant value;
        // ASSERT_NO_THROW ends the test at the first expression that raises.
        ASSERT_NO_THROW(value = report->Calc(QString::fromUtf8(item.expression))) << item.expression;
        EXPECT_EQ(value.ToInt32(), item.expected) << item.expression;
    }
}

TEST(ScriptBindings, ADataSetLoopAndAnUnknownFieldReadAsNull)
{
    DataSets keep;
    // The data set belongs to the caller, not to the report: the script finds it by its alias.
    auto report = ScriptedList(keep, 4, QStringLiteral("RireroRidoze"),
                               QStringLiteral("var Total: Integer;\n    DS: TrpDataSet;\nbegin\n"
                                              "  DS := Report.GetDataset('Rows');\n  Total := 0;\n  DS.First;\n"
                                              "  while not DS.Eof do\n  begin\n"
                                              "    Total := Total + StrToInt(DS.Value['N']);\n    DS.Next\n  end;\n"
                                              "  Set('Total', Total);\n  Set('Unknown', VarType(DS.Value['Nope']) = varNull)\n"
                                              "end."));
    // The loop runs in the main block through Execute, with no engine run. DS.First, Eof and Next
    // move the data set directly.
    ASSERT_TRUE(report->PrepareScript()) << report->Errors().join(u'\n').toStdString();
    report->Script().Execute();
    EXPECT_EQ(report->Variables().GetValue(QStringLiteral("Total")).ToInt32(), 10);
    // Reading a field name the data set lacks gives Null instead of raising, so VarType compares
    // equal to varNull.
    EXPECT_TRUE(report->Variables().GetValue(QStringLiteral("Unknown")).ToBoolean());
}

// --- files and objects ----------------------------------------------------------------------------

TEST(ScriptBindings, FilesNeedAnAllowedFolder)
{
    // QTemporaryDir removes the folder and what was written in it when the test ends.
    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("saved.zi3"));
    const QString missing = folder.filePath(QStringLiteral("missing.zi3"));
    auto report = NewSilentReport();
    report->SetScriptText({QStringLiteral("begin"), QStringLiteral("  Report.SaveToFile('%1')").arg(saved),
                           QStringLiteral("end.")});
    ASSERT_TRUE(report->PrepareScript());
    // An exception other than EFCreateError escapes the try and fails the test. No exception at
    // all reaches ADD_FAILURE.
    try {
        report->Script().Execute();
        ADD_FAILURE() << "the file was written";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(QString::fromStdString(error.Message()),
                  QStringLiteral("Unable to create file \"%1\": file access is not allowed").arg(saved));
    }
    EXPECT_FALSE(QFile::exists(saved));

    // The same compiled script runs again once its folder is allowed, and this time the file is
    // written.
    report->Script().FileAccess().AllowFolder(folder.path());
    report->Script().Execute();
    EXPECT_TRUE(QFile::exists(saved));

    // This report allows the folder from the start, so loading a file that is missing inside it
    // answers False instead of raising.
    auto other = NewSilentReport();
    other->Script().FileAccess().AllowFolder(folder.path());
    other->SetScriptText({QStringLiteral("begin"),
                          QStringLiteral("  Set('Missing', Report.LoadFromFile('%1'))").arg(missing),
                          QStringLiteral("end.")});
    ASSERT_TRUE(other->PrepareScript());
    EXPECT_NO_THROW(other->Script().Execute());
    EXPECT_FALSE(other->Variables().GetValue(QStringLiteral("Missing")).ToBoolean());
}

TEST(ScriptBindings, AFreedObjectsHandleIsAScriptError)
{
    // CheckDataPage comes before the printable page is added. The band and memo then give the
    // script a Memo1 to bind to.
    auto report = NewSilentReport();
    report->CheckDataPage();
    auto* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto* band = AddBand<TrpReportTitle>(page, QStringLiteral("Title"), 0, 20);
    AddMemo(band, QStringLiteral("Memo1"), 0, 0, 100, 20, QStringLiteral("a"));
    report->SetScriptText({QStringLiteral("begin"), QStringLiteral("  Memo1.Text := 'b'"), QStringLiteral("end.")});
    // Memo1 is bound when the script is compiled. Deleting the object afterwards leaves the script
    // holding a handle to it.
    ASSERT_TRUE(report->PrepareScript());
    delete report->FindObject(u"Memo1");
    // Using that handle raises EAccessViolation with "Object was destroyed"; without the raise,
    // ADD_FAILURE fires.
    try {
        report->Script().Execute();
        ADD_FAILURE() << "the stale handle was used";
    } catch (const EAccessViolation& error) {
        EXPECT_EQ(QString::fromStdString(error.Message()), QStringLiteral("Object was destroyed"));
    }
}

TEST(ScriptBindings, ClearingAPageDuringTheRunIsRefused)
{
    DataSets keep;
    // Every printed row calls Page1.Clear, so the first row already attempts it.
    auto report = ScriptedList(keep, 5, QStringLiteral("RireroRidoze"),
                               QStringLiteral("procedure After(Sender: Variant);\nbegin\n  Page1.Clear\nend;\n"
                                              "begin\nend."));
    // A single pass, so the refusal comes from the one run.
    report->EngineOptions().DoublePass = false;
    dynamic_cast<TrpReportComponent*>(report->FindObject(u"MasterData1"))->OnAfterPrint = QStringLiteral("After");
    // The refusal makes PrepareReport answer false, and the refusal's text is in Errors.
    EXPECT_FALSE(report->PrepareReport());
    EXPECT_TRUE(report->Errors().join(u'\n').contains(QStringLiteral("Clear: недоступно, пока отчёт строится")))
        << report->Errors().join(u'\n').toStdString();
    // The report is whole again after the run.
    EXPECT_NE(report->FindObject(u"RowText"), nullptr);
}

// --- preview buttons ------------------------------------------------------------------------------

TEST(ScriptBindings, PreviewButtonNamesSetTheBitsOfTheSameName)
{
    // Each name is assigned as a one-member set. pbTree sets the pbOutline bit and pbRefresh sets
    // no bit at all.
    const struct {
        const char* name;
        uint32_t bits;
    } kCases[] = {
        {"pbEdit", 1u << pbEdit},
        {"pbTree", 1u << pbOutline},
        {"pbRefresh", 0},
        {"pbPageSetup", 1u << pbPageSetup},
    };
    for (const auto& c : kCases) {
        // A fresh report per case, so Buttons holds only what that case's script assigned.
        auto report = NewSilentReport();
        report->SetScriptText({QStringLiteral("begin"),
                               QStringLiteral("  Report.PreviewOptions.Buttons := [%1]").arg(QLatin1String(c.name)),
                               QStringLiteral("end.")});
        ASSERT_TRUE(report->PrepareScript()) << report->Errors().join(u'\n').toStdString();
        report->Script().Execute();
        EXPECT_EQ(report->PreviewOptions().Buttons, c.bits) << c.name;
    }
}

// --- the scripted fixtures through rptool ------------------------------------------------------

namespace {

// Runs the rptool program as a child process. Temp names files in the fixture's own temporary
// folder, and Report resolves fixture reports under kEngineData.
class ScriptRptool : public testing::Test {
protected:
    // Absolute paths: a test may change the working folder.
    testsupport::ProgramRun Run(std::vector<std::string> arguments)
    {
        // The tool's path goes in front, as the program to run.
        arguments.insert(arguments.begin(), rptool);
        return testsupport::RunProgram(arguments);
    }
    // Made absolute when the fixture is built, before any test changes the working folder.
    const std::string rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
    std::string Temp(const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); }
    std::string Report(const char* name)
    {
        return QFileInfo(kEngineData + QStringLiteral("reports/%1").arg(QLatin1String(name))).absoluteFilePath().toStdString();
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(ScriptRptool, NewPageFromTheScriptGivesThreePagesWhereTheListMakesTwo)
{
    // `Rows=` plus a path binds the data set alias Rows to that CSV file.
    const std::string rows = "Rows=" + Report("rows-98.csv");
    // The plain list and the NewPage script read the same 98 rows. zp3-info's first line must read
    // "pages=2" and "pages=3" respectively.
    for (const auto& [name, pages] : {std::pair{"list.zi3", "pages=2"}, std::pair{"script-newpage.zi3", "pages=3"}}) {
        testsupport::ProgramRun run = Run({"prepare", Report(name), "--csv", rows, "--out", Temp("n.zp3")});
        ASSERT_EQ(run.status, 0) << run.err;
        run = Run({"zp3-info", Temp("n.zp3")});
        // If the output has no newline, find gives npos and substr keeps the whole string.
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), pages) << name;
    }
}

TEST_F(ScriptRptool, SavingWithoutAnAllowedFolderFailsAndWritesNothing)
{
    // The script saves to the bare name "script-saved.zi3". A leftover copy in the current folder
    // would hide whether this run wrote it.
    QFile::remove(QStringLiteral("script-saved.zi3"));
    testsupport::ProgramRun run = Run({"prepare", Report("script-savefile.zi3"), "--out", Temp("x.zp3")});
    // Exit 2 with the refusal on stderr. The prepared output x.zp3 must not exist either.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Unable to create file \"script-saved.zi3\": file access is not allowed"), std::string::npos)
        << run.err;
    EXPECT_FALSE(QFile::exists(QStringLiteral("script-saved.zi3")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Temp("x.zp3"))));

    // Allowed, the script writes where it was allowed to.
    const QString here = QDir::currentPath();
    std::vector<std::string> arguments{"prepare", Report("script-savefile.zi3"), "--allow-files",
                                       folder.path().toStdString(), "--out", Temp("y.zp3")};
    // The relative name has to land inside the allowed folder, so the tool runs with that folder
    // as the working folder.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    run = Run(arguments);
    // Restored right after the run, so the expectations and later tests use the original folder.
    QDir::setCurrent(here);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("script-saved.zi3"))));
}

// The preview's right-to-left page layout (RTLPreview) is a preview option that a report
// neither stores nor publishes: a script that names it is refused with the script engine's
// words, while the published option beside it is set (rptool prepare).
TEST_F(ScriptRptool, ThePreviewsRightToLeftLayoutIsNoOptionAScriptReaches)
{
    // Each case gives a statement, the exit status it must produce and a piece of stderr to find.
    // An empty error skips the search.
    const struct {
        const char* statement;
        int status;
        const char* error;
    } cases[] = {
        {"Report.PreviewOptions.OutlineVisible := True", 0, ""},
        {"Report.PreviewOptions.RTLPreview := True", 2, "Неопределенный идентификатор: 'RTLPreview'"},
        {"if Report.PreviewOptions.RTLPreview then Report.PreviewOptions.OutlineVisible := True", 2,
         "Неопределенный идентификатор: 'RTLPreview'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        QFile file(folder.filePath(QStringLiteral("options.zi3")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A minimal report with one page and the statement inside its main block. `&#13;&#10;`
        // writes CR LF between the script's lines inside the attribute.
        file.write(QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                              "<TrpReport Version=\"4.15\" ScriptLanguage=\"RireroRidoze\" "
                              "ScriptText.Text=\"begin&#13;&#10;  ") +
                   c.statement +
                   "&#13;&#10;end.\">\n  <TrpReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" "
                   "PaperSize=\"9\"/>\n</TrpReport>\n");
        file.close();
        const testsupport::ProgramRun run = Run({"prepare", Temp("options.zi3"), "--out", Temp("options.zp3")});
        EXPECT_EQ(run.status, c.status) << run.err;
        // Checks only when the expected error text is not empty.
        if (*c.error != 0) {
            EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        }
    }
}

// Engine.StopReport ends a run the same way wherever the script calls it: rptool prepare writes
// the pages made so far and exits 0, none when the run stopped before its first page (the
// script's main block, the report's start event, the first of two passes). A run that did not
// take place because its dialogs were answered no exits 2 and says so; nothing is written.
TEST_F(ScriptRptool, AStopFromTheScriptEndsLikeAnyStoppedRunWhereverItIsCalled)
{
    // The stop is called from the rows' event once `Line#` reaches 5, after that row has printed.
    const QString stopAtFive = QStringLiteral("procedure After(Sender: Variant);\nbegin\n"
                                              "  if Get('Line#') = 5 then Engine.StopReport\nend;\n");
    // An empty event name leaves that event without a handler.
    const struct {
        const char* name;
        QString script;
        const char* afterPrint;   // the rows' event
        const char* startReport;  // the report's start event
        const char* runDialogs;   // the report's dialog event
        bool doublePass;
        int status;
        const char* info;  // zp3-info's first line
        int rows;          // rows printed
        const char* error; // the last line on stderr
    } kCases[] = {
        {"a band's event", stopAtFive + QStringLiteral("begin\nend."), "After", "", "", false, 0, "pages=1", 5, ""},
        {"a band's event in the first of two passes", stopAtFive + QStringLiteral("begin\nend."), "After", "", "", true, 0,
         "pages=0", 0, ""},
        {"the report's start event",
         QStringLiteral("procedure Started(Sender: Variant);\nbegin\n  Engine.StopReport\nend;\nbegin\nend."), "",
         "Started", "", false, 0, "pages=0", 0, ""},
        {"the main block", QStringLiteral("begin\n  Engine.StopReport\nend."), "", "", "", false, 0, "pages=0", 0, ""},
        {"the main block of a report of two passes", QStringLiteral("begin\n  Engine.StopReport\nend."), "", "", "", true, 0,
         "pages=0", 0, ""},
        {"dialogs answered no",
         QStringLiteral("procedure Dialogs(var Result: Boolean);\nbegin\n  Result := False\nend;\nbegin\nend."), "", "",
         "Dialogs", false, 2, "", 0, "Построение отчёта отменено в его диалоге: файл не записан"},
    };
    for (const auto& item : kCases) {
        const auto report = NewSilentReport();
        // Every case builds a fresh report of counted rows, with one or two passes as the case
        // says.
        BuildCountedRows(*report, 20, 20, 1, item.doublePass);
        report->SetScriptText(item.script.split(u'\n'));
        dynamic_cast<TrpReportComponent*>(report->FindObject(u"MasterData1"))->OnAfterPrint = QString::fromLatin1(item.afterPrint);
        report->OnStartReport = QString::fromLatin1(item.startReport);
        report->OnRunDialogs = QString::fromLatin1(item.runDialogs);
        report->SaveToFile(QString::fromStdString(Temp("stop.zi3")));
        // Any earlier case's output is removed, so the existence check and zp3-info see only this
        // run's file.
        QFile::remove(QString::fromStdString(Temp("stop.zp3")));
        testsupport::ProgramRun run = Run({"prepare", Temp("stop.zi3"), "--out", Temp("stop.zp3")});
        EXPECT_EQ(run.status, item.status) << item.name << ": " << run.err;
        // What the tool said, without Qt's own notes.
        QStringList said = QString::fromStdString(run.err).split(u'\n', Qt::SkipEmptyParts);
        // Lines Qt prints about its standard paths are dropped. Everything left must equal the
        // expected error exactly, so a successful stop must print nothing else.
        said.removeIf([](const QString& line) { return line.startsWith(u"QStandardPaths:"); });
        EXPECT_EQ(said.join(u'\n'), QString::fromUtf8(item.error)) << item.name;
        // A failed run must leave no output file. The page checks below apply only to runs that
        // exit 0.
        if (item.status != 0) {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(Temp("stop.zp3")))) << item.name;
            continue;
        }
        run = Run({"zp3-info", Temp("stop.zp3")});
        EXPECT_EQ(run.status, 0) << item.name << ": " << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), item.info) << item.name;
        run = Run({"zp3-text", Temp("stop.zp3")});
        // zp3-text prints one line per printed row, so five rows give five newlines and an empty
        // run gives none.
        EXPECT_EQ(QString::fromStdString(run.out).count(u'\n'), item.rows) << item.name << ": " << run.out;
    }
}

// A report's script sets fonts with the font styles and colours of the graphics classes, as it
// does in the program; the tool runs it alike, and its expressions see the same names.
TEST_F(ScriptRptool, FontStylesColoursAndSizesFromTheScriptReachThePreparedMemo)
{
    testsupport::ProgramRun run = Run({"prepare", Report("script-font.zi3"), "--out", Temp("f.zp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto report = NewSilentReport();
    TrpPreviewPages& store = StoreOf(*report);
    // The tool's output loads into the page store of an empty report, and it must hold exactly one
    // page.
    ASSERT_TRUE(store.LoadFromFile(QString::fromStdString(Temp("f.zp3")), true));
    ASSERT_EQ(store.GetCount(), 1);
    const TrpCustomMemoView* memo = nullptr;
    // The loop keeps the last memo view it meets on the page.
    for (const TrpComponent* object : store.GetPage(0)->AllObjects()) {
        if (const auto* printed = dynamic_cast<const TrpCustomMemoView*>(object))
            memo = printed;
    }
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Отчёт"));
    // Bold, red and 12 are the values the script set; the preparation carried them into the
    // prepared memo.
    EXPECT_EQ(memo->Font().Style(), kFontStyleBold);
    EXPECT_EQ(memo->Font().Color(), clRed);
    EXPECT_EQ(memo->Font().Size(), 12);

    // Set members are bits: fsItalic is 2.
    for (const auto& [expression, value] : {std::pair{"clRed", "255\n"}, std::pair{"Ord(fsItalic)", "2\n"}}) {
        // eval evaluates an expression against the report file and prints the value followed by a
        // newline.
        run = Run({"eval", Report("script-font.zi3"), expression});
        EXPECT_EQ(run.status, 0) << expression << ": " << run.err;
        EXPECT_EQ(run.out, value) << expression;
    }
}

TEST(ScriptBindings, MemoLinesAreAWideStringListThatCopiesOnAssignment)
{
    auto report = NewSilentReport();
    report->CheckDataPage();
    auto* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto* band = AddBand<TrpReportTitle>(page, QStringLiteral("Title"), 0, 20);
    // Both memos start empty, so their texts come only from the script.
    auto* first = AddMemo(band, QStringLiteral("Memo1"), 0, 0, 100, 20, QString());
    auto* second = AddMemo(band, QStringLiteral("Memo2"), 0, 0, 100, 20, QString());
    // WS gets two lines from CR LF. `WS[1]`, counted from zero, replaces 'y' with 'z'. Assigning
    // it to Memo2.Lines copies the lines, and the later Add changes only Memo2. Memo1's Count is 2
    // at that moment.
    report->SetScriptText({QStringLiteral("var WS: TWideStrings;"), QStringLiteral("begin"),
                           QStringLiteral("  Memo1.Lines.Add('a'); Memo1.Lines.Add('b');"),
                           QStringLiteral("  WS := TWideStrings.Create; WS.Text := 'x'#13#10'y'; WS[1] := 'z';"),
                           QStringLiteral("  Memo2.Lines := WS; Memo2.Lines.Add(IntToStr(Memo1.Lines.Count))"),
                           QStringLiteral("end.")});
    ASSERT_TRUE(report->PrepareScript()) << report->Errors().join(u'\n').toStdString();
    report->Script().Execute();
    EXPECT_EQ(first->Text(), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(second->Text(), QStringLiteral("x\r\nz\r\n2\r\n"));
}

TEST(ScriptBindings, AnsiTextArraysStylesAndPictureFiles)
{
    auto report = NewSilentReport();
    report->CheckDataPage();
    auto* page = new TrpReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto* band = AddBand<TrpReportTitle>(page, QStringLiteral("Title"), 0, 20);
    // The text holds Cyrillic letters and a check mark, so its conversion to AnsiText can be seen.
    auto* memo = AddMemo(band, QStringLiteral("Memo1"), 0, 0, 100, 20, QStringLiteral("Привет ✓"));
    auto* picture = new TrpPictureView(band);
    picture->SetName(QStringLiteral("Picture1"));
    // The picture load comes last, so its refusal is raised only after every value above has been
    // set.
    report->SetScriptText({QStringLiteral("var A: TrpArray; S: TrpStyles;"), QStringLiteral("begin"),
                           QStringLiteral("  rpGlobalVariables['Ansi'] := Memo1.AnsiText;"),
                           QStringLiteral("  A := TrpArray.Create; A[5] := 'five'; A['k'] := 7;"),
                           QStringLiteral("  rpGlobalVariables['Array'] := A[5] + IntToStr(A['k']);"),
                           QStringLiteral("  S := TrpStyles.Create(Report); S.Add.Name := 'Head';"),
                           QStringLiteral("  rpGlobalVariables['Style'] := S.Find('head').Name;"),
                           QStringLiteral("  Picture1.LoadFromFile('/etc/hostname')"), QStringLiteral("end.")});
    ASSERT_TRUE(report->PrepareScript()) << report->Errors().join(u'\n').toStdString();
    // No folder is allowed, so reading the picture raises EFOpenError with the path in its
    // message.
    try {
        report->Script().Execute();
        ADD_FAILURE() << "the picture file was read";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(QString::fromStdString(error.Message()),
                  QStringLiteral("Unable to open file \"/etc/hostname\": file access is not allowed"));
    }
    // The code page of the font's character set has no check mark.
    EXPECT_EQ(GlobalValue("Ansi").ToString(), QStringLiteral("Привет ?\r\n"));
    EXPECT_EQ(GlobalValue("Array").ToString(), QStringLiteral("five7"));
    EXPECT_EQ(GlobalValue("Style").ToString(), QStringLiteral("Head"));
    // AnsiText converts a copy; the memo's own text keeps the check mark.
    EXPECT_EQ(memo->Text(), QStringLiteral("Привет ✓\r\n"));
}
