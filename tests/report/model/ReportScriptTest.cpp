// The report's script and values: the value look-up in its order, Calc and its errors, Get,
// Set, IIF, user functions, division by zero, event calls, texts turned into literals, and
// preparing a report on the fake engine (data sets checked first, the snapshot, errors kept).

#include "ReportFakes.h"
#include "ReportFixtures.h"

#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_expressioncache.h"
#include "report/model/rpClass_views.h"
#include "report/script/sc_iinterpreter_script.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace reporttest;

namespace {

// The deferred preparation's timer wants an application object; each test has its own.
class ReportScriptTest : public testing::Test {
protected:
    // Runs ModelRuntime::init before every test. It creates an application object only when none
    // exists yet, because Qt allows one QCoreApplication at a time; a fixture that found one
    // already running leaves application_ empty and owns nothing.
    void SetUp() override
    {
        ModelRuntime::init();
        if (QCoreApplication::instance() == nullptr)
            application_ = std::make_unique<QCoreApplication>(argc_, nullptr);
    }

private:
    // A member and not a local, because QCoreApplication keeps a reference to argc that must stay
    // valid for the application's whole lifetime.
    int argc_ = 0;
    // Destroyed with the fixture, after the test body and its reports are gone.
    std::unique_ptr<QCoreApplication> application_;
};

// Each element of the split is one script line, so "a\nb" becomes two lines. A "\r\n" in the text
// would leave a trailing '\r' on each line.
void SetScript(TrpReport& report, const QString& text)
{
    report.SetScriptText(text.split(u'\n'));
}

// Any ECalcError thrown by Calc passes straight through to the test; VarToStr only runs on a
// successful result.
QString CalcText(TrpReport& report, const QString& expression)
{
    return VarToStr(report.Calc(expression));
}

// A data set whose every field is Null, of the type its name starts with.
class NullFields : public TrpUserDataSet {
public:
    // The first letter alone picks the type, and the match is case-sensitive. "String" is a
    // string, "Bool" is a boolean, and "Number", or any other name, is numeric.
    TrpFieldType GetFieldType(const QString& field) override
    {
        if (field.startsWith(u'S'))
            return fftString;
        if (field.startsWith(u'B'))
            return fftBoolean;
        return fftNumeric;
    }
    // The field name is ignored and every read gives Null. The result can therefore differ only
    // through GetFieldType and the report's ConvertNulls option.
    Variant GetValue(const QString&) override { return Variant::NullValue(); }
};

// One table row: the field to read, the ConvertNulls setting, and the kind and text the read value
// must have.
struct NullCase {
    const char* Field;
    bool ConvertNulls;
    VariantKind Kind;
    const char* Text;
};

// Gives gtest a readable name for each row in failure output, for example "Number converted" or
// "Bool as Null".
void PrintTo(const NullCase& c, std::ostream* out)
{
    *out << c.Field << (c.ConvertNulls ? " converted" : " as Null");
}

class NullFieldValues : public testing::TestWithParam<NullCase> {
protected:
    // These rows run no timer, so unlike ReportScriptTest they need no application object, only
    // the runtime.
    void SetUp() override { ModelRuntime::init(); }
};

TEST_P(NullFieldValues, FollowTheFieldTypeWithConvertNulls)
{
    const NullCase& c = GetParam();
    TrpReport report;
    NullFields dataSet;
    dataSet.SetUserName(QStringLiteral("Meter"));
    report.DataSets().Add(&dataSet);
    report.EngineOptions().ConvertNulls = c.ConvertNulls;
    Variant value;
    // The name is the data set's user name, a dot, then the field in double quotes, for example
    // Meter."Number". GetValue must report that it found the name even when the value is Null.
    ASSERT_TRUE(report.GetValue(QStringLiteral("Meter.\"%1\"").arg(QLatin1String(c.Field)), value));
    EXPECT_EQ(value.Kind(), c.Kind);
    EXPECT_EQ(VarToStr(value), QString::fromUtf8(c.Text));
}

// With ConvertNulls on, a Null numeric field reads as Int32 0, a string as "" and a boolean as
// False. With it off, all three stay Null, whose text is empty.
const NullCase kNullCases[] = {
    {"Number", true, VariantKind::Int32, "0"},  {"String", true, VariantKind::String, ""},
    {"Bool", true, VariantKind::Boolean, "False"}, {"Number", false, VariantKind::Null, ""},
    {"String", false, VariantKind::Null, ""},   {"Bool", false, VariantKind::Null, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, NullFieldValues, testing::ValuesIn(kNullCases));

// --- the value look-up

TEST_F(ReportScriptTest, AVariableHoldingOneLineIsAnExpressionAndTwoLinesAreText)
{
    TrpReport report;
    // A string variable on a single line is evaluated as an expression, so "2+3" yields 5 rather
    // than the text.
    report.Variables().SetValue(QStringLiteral("Sum23"), Variant(QStringLiteral("2+3")));
    // The CR LF makes this value two lines, so it is returned as text and never compiled.
    report.Variables().SetValue(QStringLiteral("Two"), Variant(QStringLiteral("2+3\r\nmore")));
    report.Variables().SetValue(QStringLiteral("Number"), Variant(int32_t{7}));
    // Every Calc in these tests follows a successful PrepareScript.
    ASSERT_TRUE(report.PrepareScript());
    EXPECT_EQ(CalcText(report, QStringLiteral("Sum23")), "5");
    // Get finds Sum23 under the lower-case name 'sum23', evaluates it to 5, and the script
    // multiplies: 5 * 2 gives 10.
    EXPECT_EQ(CalcText(report, QStringLiteral("Get('sum23') * 2")), "10");
    EXPECT_EQ(CalcText(report, QStringLiteral("Two")), "2+3\r\nmore");
    // A non-string variable is returned as it is, without being evaluated.
    EXPECT_EQ(CalcText(report, QStringLiteral("Number")), "7");
}

TEST_F(ReportScriptTest, AVariableReferringToItselfIsAnErrorNotARecursion)
{
    TrpReport report;
    // Evaluating Loop needs Loop itself. The look-up must detect this and raise ECalcError instead
    // of recursing until the stack runs out.
    report.Variables().SetValue(QStringLiteral("Loop"), Variant(QStringLiteral("Loop + 1")));
    ASSERT_TRUE(report.PrepareScript());
    EXPECT_THROW(report.Calc(QStringLiteral("Loop")), ECalcError);
}

// The look-up order is checked here: the OnGetValue handler first, then report variables, then
// global variables. Each later source is reached only when the earlier ones give nothing.
TEST_F(ReportScriptTest, TheApplicationAnswersBeforeVariablesAndGlobalsAfterThem)
{
    TrpReport report;
    report.Variables().SetValue(QStringLiteral("Asked"), Variant(QStringLiteral("1")));
    report.Variables().SetValue(QStringLiteral("Shared"), Variant(QStringLiteral("'report'")));
    GlobalVariables().SetValue(QStringLiteral("Shared"), Variant(QStringLiteral("global")));
    GlobalVariables().SetValue(QStringLiteral("OnlyGlobal"), Variant(QStringLiteral("1+1")));
    // The handler answers only for "Asked". For every other name it leaves value untouched, so the
    // look-up goes on to the variables.
    report.OnGetValue = [](const QString& name, Variant& value) {
        if (name == u"Asked")
            value = Variant(QStringLiteral("application"));
    };
    ASSERT_TRUE(report.PrepareScript());
    // The handler's answer wins over the report variable "Asked", whose expression "1" is never
    // evaluated.
    EXPECT_EQ(CalcText(report, QStringLiteral("Asked")), "application");
    // The report variable's expression 'report' evaluates to the text report, and the global of
    // the same name is never reached.
    EXPECT_EQ(CalcText(report, QStringLiteral("Shared")), "report");
    EXPECT_EQ(CalcText(report, QStringLiteral("OnlyGlobal")), "1+1") << "globals are values, not expressions";
    // The globals are shared by every report in the process, so they are removed to keep later
    // tests from seeing them.
    GlobalVariables().DeleteVariable(QStringLiteral("Shared"));
    GlobalVariables().DeleteVariable(QStringLiteral("OnlyGlobal"));
}

// After the script runs, a script variable can be read as a value. Procedures declared in the
// script and built-in methods such as Get are not values, so GetValue returns false for them.
TEST_F(ReportScriptTest, ScriptVariablesAreValuesButRoutinesAreNot)
{
    TrpReport report;
    SetScript(report, QStringLiteral("var Counter: Integer;\nprocedure Helper;\nbegin\nend;\nbegin\n  Counter := 7\nend."));
    ASSERT_TRUE(report.PrepareScript()) << report.Errors().join(u'\n').toStdString();
    // Runs the main begin..end block, which is what assigns 7 to Counter; without it Counter would
    // hold no 7.
    report.Script().Execute();
    Variant value;
    ASSERT_TRUE(report.GetValue(QStringLiteral("Counter"), value));
    EXPECT_EQ(VarToStr(value), "7");
    EXPECT_FALSE(report.GetValue(QStringLiteral("Helper"), value));
    EXPECT_FALSE(report.GetValue(QStringLiteral("Get"), value)) << "a method is no value";
}

// Outside a run, DATE and Time are read from the report clock, and the name look-up ignores case.
// The fixed clock value 46000.75 splits into its whole part, 46000, for the date and its fraction,
// 0.75, for the time.
TEST_F(ReportScriptTest, DateAndTimeComeFromTheClockOutsideARun)
{
    FixedReportClock clock(46000.75);
    TrpReport report;
    Variant date;
    Variant time;
    ASSERT_TRUE(report.GetValue(QStringLiteral("DATE"), date));
    ASSERT_TRUE(report.GetValue(QStringLiteral("Time"), time));
    EXPECT_EQ(date.ToDouble(), 46000);
    EXPECT_EQ(time.ToDouble(), 0.75);
}

// Line counts records within one walk of a band and restarts at 1 for the next band. Line# keeps
// counting across bands: three rows of First give 1/1 to 3/3, then two rows of Second give 1/4 and
// 2/5.
TEST_F(ReportScriptTest, LineRestartsForEveryWalkOfABandAndLineSharpCountsOn)
{
    FakeServices services;
    FixedReportClock clock;
    TrpReport report;
    auto* page = new TrpReportPage(&report);
    auto* first = AddBand<TrpMasterData>(page, QStringLiteral("First"), 0, 20);
    first->SetRowCount(3);
    auto* second = AddBand<TrpMasterData>(page, QStringLiteral("Second"), 40, 20);
    second->SetRowCount(2);
    QStringList lines;
    // The fake engine calls this for each record it walks, so Line and Line# are read at the
    // moment each row is current.
    services.LastEngine->OnRecord = [&](TrpDataBand& band) {
        lines << band.Name() + u' ' + CalcText(report, QStringLiteral("Line")) + u'/' +
                     CalcText(report, QStringLiteral("Line#"));
    };
    EXPECT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
    EXPECT_EQ(lines.join(u','), "First 1/1,First 2/2,First 3/3,Second 1/4,Second 2/5");
}

// --- Get, Calc and their errors

TEST_F(ReportScriptTest, GetOfAnUnknownNameAddsOneErrorAndDoesNotRaise)
{
    TrpReport report;
    ASSERT_TRUE(report.PrepareScript());
    // An unknown name inside Get is recorded as an error, and the expression still finishes
    // without an exception.
    EXPECT_NO_THROW(report.Calc(QStringLiteral("Get('Nope')")));
    // The second identical failure adds nothing, so the error list holds exactly one entry.
    EXPECT_NO_THROW(report.Calc(QStringLiteral("Get('Nope')")));
    EXPECT_EQ(report.Errors(), QStringList{QStringLiteral("Неизвестная переменная или поле БД: Nope")});
}

// A bare unknown identifier in Calc raises ECalcError. The message starts with CurObject and ": ",
// followed by the expression and the compiler's text.
TEST_F(ReportScriptTest, CalcOfAnUnknownNameRaisesWithTheObjectBeforeIt)
{
    TrpReport report;
    ASSERT_TRUE(report.PrepareScript());
    // The name of the object being processed, which the error message puts in front of its text.
    report.CurObject = QStringLiteral("Memo1");
    const QString expected = QStringLiteral("Memo1: Ошибка в выражении 'Nope': Неопределенный идентификатор: 'Nope'");
    try {
        report.Calc(QStringLiteral("Nope"));
        FAIL() << "no error";
    } catch (const ECalcError& error) {
        EXPECT_EQ(QString::fromStdString(error.Message()), expected);
    }
    // The same failure raises again each time, but as the next check shows it is written to Errors
    // only once.
    EXPECT_THROW(report.Calc(QStringLiteral("Nope")), ECalcError);
    EXPECT_EQ(report.Errors(), QStringList{expected}) << "reported once however often it fails";
}

// With the third Calc argument true, the message starts with "Error in Calc expression: " and no
// entry is added to Errors.
TEST_F(ReportScriptTest, CalcFromAScriptRaisesWithTheCalcPrefixAndLeavesErrorsAlone)
{
    TrpReport report;
    ASSERT_TRUE(report.PrepareScript());
    try {
        report.Calc(QStringLiteral("Nope"), nullptr, true);
        FAIL() << "no error";
    } catch (const ECalcError& error) {
        EXPECT_TRUE(QString::fromStdString(error.Message()).startsWith(u"Error in Calc expression: Ошибка в выражении"))
            << error.Message();
    }
    EXPECT_TRUE(report.Errors().isEmpty());
}

TEST_F(ReportScriptTest, SetAddsOrChangesAReportVariable)
{
    TrpReport report;
    report.Variables().SetValue(QStringLiteral("Old"), Variant(QStringLiteral("1")));
    // Set overwrites an existing report variable and creates a missing one. The number 42 is
    // stored as a value and reads back as the text "42".
    SetScript(report, QStringLiteral("begin\n  Set('Old', 'changed');\n  Set('New', 42)\nend."));
    ASSERT_TRUE(report.PrepareScript());
    report.Script().Execute();
    EXPECT_EQ(VarToStr(report.Variables().GetValue(QStringLiteral("Old"))), "changed");
    EXPECT_EQ(VarToStr(report.Variables().GetValue(QStringLiteral("New"))), "42");
}

TEST_F(ReportScriptTest, AScriptThatDoesNotCompileGivesItsPositionAndMessage)
{
    TrpReport report;
    // "x :=" has no right-hand side, so compiling the script fails.
    SetScript(report, QStringLiteral("begin\n  x := \nend."));
    EXPECT_FALSE(report.PrepareScript());
    ASSERT_EQ(report.Errors().size(), 1);
    // The single error is the localized prefix, the script's ErrorPos and ": ", followed by the
    // compiler's message. ErrorPos must not be empty.
    EXPECT_TRUE(report.Errors()[0].startsWith(QStringLiteral("Ошибка в скрипте ") + report.Script().ErrorPos + QStringLiteral(": ")))
        << report.Errors()[0].toStdString();
    EXPECT_FALSE(report.Script().ErrorPos.isEmpty());
}

// IIF evaluates only the branch its condition selects. With 1 > 2 only Mark('b') runs, with 2 > 1
// only Mark('a'), so the call log reads "Mark b,Mark a".
TEST_F(ReportScriptTest, IIFRunsOnlyTheChosenBranch)
{
    TrpReport report;
    QStringList calls;
    // Every user function lands in this handler with its name and arguments. Here it logs the call
    // and returns its first argument unchanged.
    report.OnUserFunction = [&](const QString& name, std::span<Variant> arguments) {
        calls << name + u' ' + VarToStr(arguments[0]);
        return arguments[0];
    };
    // Declares Mark's signature so scripts and expressions compile calls to it; the body is
    // supplied by OnUserFunction.
    report.AddFunction(QStringLiteral("function Mark(X: Variant): Variant"));
    ASSERT_TRUE(report.PrepareScript());
    EXPECT_EQ(CalcText(report, QStringLiteral("IIF(1 > 2, Mark('a'), Mark('b'))")), "b");
    EXPECT_EQ(CalcText(report, QStringLiteral("IIF(2 > 1, Mark('a'), Mark('b'))")), "a");
    EXPECT_EQ(calls.join(u',').toStdString(), "Mark b,Mark a");
    // A second PrepareScript must keep the functions added before it, so Mark(3) still compiles
    // and returns 3.
    ASSERT_TRUE(report.PrepareScript()) << "user functions survive another preparation";
    EXPECT_EQ(CalcText(report, QStringLiteral("Mark(3)")), "3");
}

TEST_F(ReportScriptTest, AnErrorInsideIIFLandsInErrors)
{
    TrpReport report;
    ASSERT_TRUE(report.PrepareScript());
    Variant value;
    // An error inside an IIF branch does not escape as an exception, unlike a failing bare Calc.
    // The result is left Unassigned or Null.
    EXPECT_NO_THROW(value = report.Calc(QStringLiteral("IIF(True, 1 div 0, 2)")));
    EXPECT_TRUE(value.IsUnassigned() || value.IsNull());
    ASSERT_EQ(report.Errors().size(), 1);
    // The one error recorded carries the same "Error in Calc expression: " prefix as Calc called
    // from a script.
    EXPECT_TRUE(report.Errors()[0].startsWith(u"Error in Calc expression: ")) << report.Errors()[0].toStdString();
}

// One table row: the expression, the IgnoreDevByZero setting, and whether Calc is expected to
// fail.
struct DivisionCase {
    const char* Expression;
    bool Ignore;
    bool Fails;
};

void PrintTo(const DivisionCase& c, std::ostream* out)
{
    *out << c.Expression << (c.Ignore ? " ignoring" : "");
}

class DivisionByZero : public testing::TestWithParam<DivisionCase> {
protected:
    void SetUp() override { ModelRuntime::init(); }
};

TEST_P(DivisionByZero, OnlyFloatDivisionIsForgivenAndOnlyWhenAsked)
{
    const DivisionCase& c = GetParam();
    TrpReport report;
    // The option is set before PrepareScript so the prepared script runs under it.
    report.EngineOptions().IgnoreDevByZero = c.Ignore;
    ASSERT_TRUE(report.PrepareScript());
    if (c.Fails)
        EXPECT_THROW(report.Calc(QString::fromUtf8(c.Expression)), ECalcError);
    else
        EXPECT_NO_THROW(report.Calc(QString::fromUtf8(c.Expression)));
    // A failing Calc also leaves an entry in Errors, so Errors is empty exactly when no failure is
    // expected.
    EXPECT_EQ(report.Errors().isEmpty(), !c.Fails);
}

// Only float division by zero with the option on goes through. "1 div 0" is integer division and
// fails whether the option is set or not.
const DivisionCase kDivisionCases[] = {
    {"1.0/0", true, false},
    {"1.0/0", false, true},
    {"1 div 0", true, true},
    {"1 div 0", false, true},
};

INSTANTIATE_TEST_SUITE_P(Table, DivisionByZero, testing::ValuesIn(kDivisionCases));

// --- texts put where expressions are expected

TEST_F(ReportScriptTest, QuotedTextsComeBackUnchangedInEveryLanguage)
{
    // The texts hold quotes, an apostrophe, a semicolon, brackets and braces, text that reads like
    // code, a CR LF line break, and the empty string. QuotedText must turn each into a literal
    // that evaluates back to exactly the same text.
    const QString texts[] = {QStringLiteral("ООО \"Тепло\"; ул. Ленина, д. 5"), QStringLiteral("it's (1+2) [a] {b}"),
                             QStringLiteral("end; begin x := 1"), QStringLiteral("line\r\nbreak"), QString()};
    // Each language is paired with a program that compiles in it and does nothing. The last one
    // has an empty script.
    const std::pair<const char*, const char*> languages[] = {
        {"RireroRidoze", "begin end."}, {"R++Idirud", "{}"}, {"ZuvivUradur", "Sub Nothing\nEnd Sub"}, {"JScript", ""}};
    for (const auto& [language, emptyProgram] : languages) {
        TrpReport report;
        report.ScriptLanguage = QString::fromUtf8(language);
        SetScript(report, QString::fromUtf8(emptyProgram));
        // PrepareScript must compile each language's empty program before its quoting can be
        // evaluated.
        ASSERT_TRUE(report.PrepareScript()) << language << report.Errors().join(u'\n').toStdString();
        for (const QString& text : texts) {
            // The same variable is overwritten for each text, and no new PrepareScript is needed
            // between texts.
            report.Variables().SetValue(QStringLiteral("Address"), Variant(report.QuotedText(text)));
            EXPECT_EQ(CalcText(report, QStringLiteral("Address")), text) << language << ' ' << text.toStdString();
        }
    }
}

// --- event calls

TEST_F(ReportScriptTest, ParamEventsGiveBackWhatTheScriptAssigned)
{
    TrpReport report;
    // Key takes its second parameter as var, so an assignment in the script must be copied back
    // into the caller's vector. Touch takes only the sender.
    SetScript(report, QStringLiteral("procedure Key(Sender: Variant; var Key: String);\nbegin\n  Key := ''\nend;\n"
                                     "procedure Touch(Sender: Variant);\nbegin\n  Set('Touched', 1)\nend;\nbegin\nend."));
    ASSERT_TRUE(report.PrepareScript()) << report.Errors().join(u'\n').toStdString();
    // Element 0 stands for Sender and element 1 for the var Key; DoParamEvent changes the vector
    // in place.
    std::vector<Variant> parameters{Variant(int32_t{0}), Variant(QStringLiteral("a"))};
    // Without the third argument set to true, the event does not run while the engine is stopped,
    // so Key keeps "a".
    report.DoParamEvent(QStringLiteral("Key"), parameters);
    EXPECT_EQ(VarToStr(parameters[1]), "a") << "nothing runs while the engine does not";
    // With the third argument set to true the script runs, and the "" it assigned to Key is copied
    // back into parameters[1].
    report.DoParamEvent(QStringLiteral("Key"), parameters, true);
    EXPECT_EQ(VarToStr(parameters[1]), "");
    // The same true argument lets the notify event run although the engine is stopped, so Touch's
    // Set takes effect.
    report.DoNotifyEvent(&report, QStringLiteral("Touch"), true);
    EXPECT_EQ(VarToStr(report.Variables().GetValue(QStringLiteral("Touched"))), "1");
}

// OnBeforePrint reaches the application on every call, but reaches the script only while the
// engine runs. A preview click reaches both, and the script's var Modified is copied back before
// the application handler sees it.
TEST_F(ReportScriptTest, PrintAndClickEventsReachTheApplicationAndTheScript)
{
    FakeServices services;
    TrpReport report;
    auto* page = new TrpReportPage(&report);
    auto* band = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20);
    TrpMemoView* memo = AddMemo(band, QStringLiteral("Memo1"), 0, 0, 100, 20, QStringLiteral("x"));
    memo->OnBeforePrint = QStringLiteral("Before");
    memo->OnPreviewClick = QStringLiteral("Click");
    SetScript(report, QStringLiteral("procedure Before(Sender: Variant);\nbegin\n  Set('Seen', 'before')\nend;\n"
                                     "procedure Click(Sender: Variant; Button, Shift: Integer; var Modified: Boolean);\n"
                                     "begin\n  Set('Button', Button);\n  Modified := True\nend;\nbegin\nend."));
    ASSERT_TRUE(report.PrepareScript()) << report.Errors().join(u'\n').toStdString();
    QStringList application;
    report.OnBeforePrint = [&](TrpComponent& object) { application << QStringLiteral("before ") + object.Name(); };
    report.OnClickObject = [&](TrpView& view, int32_t button, uint32_t, bool& modified) {
        application << QStringLiteral("click %1 %2 %3").arg(view.Name()).arg(button).arg(modified);
    };
    // The engine is stopped, so only the application handler runs; it logs the first "before
    // Memo1".
    report.DoBeforePrint(memo);
    EXPECT_TRUE(report.Variables().GetValue(QStringLiteral("Seen")).IsNull()) << "script events wait for the engine";
    // Running is set only around the second call, so that just this call reaches the script.
    services.LastEngine->Running = true;
    report.DoBeforePrint(memo);
    services.LastEngine->Running = false;
    EXPECT_EQ(VarToStr(report.Variables().GetValue(QStringLiteral("Seen"))).toStdString(), "before");
    bool modified = false;
    // The click runs the script although its last argument is false. Modified := True is already
    // set when the application handler runs, which logs it as 1.
    report.DoPreviewClick(memo, 2, 0, modified, false);
    EXPECT_TRUE(modified) << "read back from the script";
    EXPECT_EQ(VarToStr(report.Variables().GetValue(QStringLiteral("Button"))).toStdString(), "2");
    // Two before-print entries, one from each DoBeforePrint call, then one click entry showing
    // button 2 and modified 1.
    EXPECT_EQ(application.join(u'|').toStdString(), "before Memo1|before Memo1|click Memo1 2 1");
}

TEST_F(ReportScriptTest, DialogPageEventsRunTheScriptWhileTheEngineRuns)
{
    FakeServices services;
    TrpReport report;
    // Creating the dialog page makes the fake services create its window, so LastWindow is set
    // from here on.
    auto* page = new TrpDialogPage(&report);
    page->SetName(QStringLiteral("Dialog1"));
    FakeDialogWindow* window = services.LastWindow;
    ASSERT_NE(window, nullptr);
    page->OnKeyPress = QStringLiteral("KeyPressed");
    page->OnClick = QStringLiteral("Clicked");
    SetScript(report, QStringLiteral("procedure KeyPressed(Sender: Variant; var Key: String);\nbegin\n"
                                     "  if Key = 'q' then Key := ''\nend;\n"
                                     "procedure Clicked(Sender: Variant);\nbegin\n  Set('Clicks', 1)\nend;\n"
                                     "begin\nend."));
    ASSERT_TRUE(report.PrepareScript()) << report.Errors().join(u'\n').toStdString();
    // Dialog handlers run the script only while the engine runs; Running is cleared again at the
    // end of the test.
    services.LastEngine->Running = true;
    QStringList keys;
    // Stands in for the user while the modal dialog is shown: two key presses and a click go
    // through the page's handlers.
    window->WhileShown = [&](FakeDialogWindow& shown) {
        for (QChar key : {QChar(u'a'), QChar(u'q')}) {
            // KeyPress writes the script's answer back into the loop's copy of key. 'a' stays 97,
            // and 'q' is emptied by the script, which reaches the caller as character 0.
            shown.Handlers.KeyPress(key);
            keys << QString::number(key.unicode());
        }
        shown.Handlers.Click();
    };
    page->ShowModal();
    EXPECT_EQ(keys.join(u',').toStdString(), "97,0") << "an emptied key is character 0";
    EXPECT_EQ(VarToStr(report.Variables().GetValue(QStringLiteral("Clicks"))).toStdString(), "1");
    services.LastEngine->Running = false;
}

// --- preparing a report

TEST_F(ReportScriptTest, AMissingDataSetFailsBeforeAnyScriptRuns)
{
    // A data set entry that names a missing data set must fail preparation before OnBeginDoc,
    // before any engine walk and before any script. It leaves one localized error that names the
    // data set.
    FakeServices services;
    RecordingReportUi ui;
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    // Adding nullptr makes an entry with no data set behind it; only the name "Gone" is given.
    report.DataSets().Add(nullptr)->SetDataSetName(QStringLiteral("Gone"));
    int begun = 0;
    report.OnBeginDoc = [&](TrpReport&) { ++begun; };
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_EQ(begun, 0);
    EXPECT_TRUE(services.LastEngine->Walked.isEmpty());
    ASSERT_EQ(report.Errors().size(), 1);
    EXPECT_TRUE(report.Errors()[0].startsWith(u"Набор данных")) << report.Errors()[0].toStdString();
    EXPECT_TRUE(report.Errors()[0].contains(u"Gone")) << report.Errors()[0].toStdString();
}

TEST_F(ReportScriptTest, WhatTheScriptChangesIsBackAfterTheRunButErrorsStay)
{
    FakeServices services;
    RecordingReportUi ui;
    TrpReport report;
    report.ReportOptions().Password = QStringLiteral("secret");
    report.PrintOptions().SplicingLine = 3;
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* band = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20);
    band->SetRowCount(1);
    AddMemo(band, QStringLiteral("Memo1"), 0, 0, 100, 20, QStringLiteral("template"));
    // The value is an expression whose result is template. It must come back as this exact quoted
    // text, not as its result.
    report.Variables().SetValue(QStringLiteral("Kept"), Variant(QStringLiteral("'template'")));
    // Set changes Kept for the run, and Get('Nope') adds the error that makes PrepareReport fail.
    SetScript(report, QStringLiteral("begin\n  Set('Kept', 'changed');\n  Get('Nope')\nend."));
    // Runs before the engine walks the report and changes the memo's text, a change that must last
    // only for the run.
    report.OnBeginDoc = [](TrpReport& r) {
        static_cast<TrpMemoView*>(r.FindObject(QStringLiteral("Memo1")))->SetText(QStringLiteral("changed"));
    };
    QString duringRun;
    report.OnEndDoc = [&](TrpReport& r) {
        duringRun = static_cast<TrpMemoView*>(r.FindObject(QStringLiteral("Memo1")))->Text().trimmed() + u' ' +
                    VarToStr(r.Variables().GetValue(QStringLiteral("Kept")));
    };

    // Fails only because of the error the script's Get recorded; OnEndDoc still ran and saw the
    // changes, as the next check shows.
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_EQ(duringRun.toStdString(), "changed changed");
    // Looked up anew after the run, because the run restores the report by reloading it.
    auto* memo = dynamic_cast<TrpMemoView*>(report.FindObject(QStringLiteral("Memo1")));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Text().trimmed().toStdString(), "template");
    EXPECT_EQ(VarToStr(report.Variables().GetValue(QStringLiteral("Kept"))).toStdString(), "'template'");
    EXPECT_EQ(report.Errors(), QStringList{QStringLiteral("Неизвестная переменная или поле БД: Nope")});
    // Restoring the report must neither ask for the password nor lose it, and print options such
    // as SplicingLine keep their values.
    EXPECT_EQ(services.PasswordPrompts, 0) << "the reload asks for no password";
    EXPECT_EQ(report.ReportOptions().Password, "secret");
    EXPECT_EQ(report.PrintOptions().SplicingLine, 3);
    // At the end of the run the UI receives exactly one message, which lists the errors found.
    ASSERT_EQ(ui.Messages.size(), 1);
    EXPECT_TRUE(ui.Messages[0].contains(u"Были обнаружены следующие ошибки:\r\nНеизвестная переменная"))
        << ui.Messages[0].toStdString();
}

// With UseFileCache on, the snapshot is written to a file in TempDir, and that file must be
// deleted after the run.
TEST_F(ReportScriptTest, ASnapshotInATemporaryFileIsRemovedAfterTheRun)
{
    FakeServices services;
    QTemporaryDir folder;
    TrpReport report;
    report.EngineOptions().UseFileCache = true;
    report.EngineOptions().TempDir = folder.path();
    auto* page = new TrpReportPage(&report);
    AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20)->SetRowCount(2);
    EXPECT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

// The snapshot keeps the pictures as they were without a copy of their bytes: what a script
// does to them during the run is undone, and each comes back holding the very bytes (and the
// digest) it held before, in memory and with the snapshot in a temporary file.
TEST_F(ReportScriptTest, PicturesTheRunChangedAreBackWithTheirOwnBytes)
{
    // The same checks run twice, once with the snapshot in memory and once with it in a temporary
    // file.
    for (const bool inFile : {false, true}) {
        SCOPED_TRACE(inFile ? "file cache" : "memory");
        FakeServices services;
        QTemporaryDir folder;
        TrpReport report;
        report.EngineOptions().UseFileCache = inFile;
        report.EngineOptions().TempDir = folder.path();
        auto* page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto* band = AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 40);
        band->SetRowCount(1);
        // 300000 bytes followed by a short trailer. The trailer is later searched for as hex
        // digits in the saved file, and "Same" gets the same bytes.
        const QByteArray photo = QByteArray(300000, 'p') + QByteArray("end of the photo");
        const QByteArray drawing = QByteArray("drawing ") + QByteArray(1000, 'd');
        // A picture given no bytes keeps its empty state and no kind, which is what "Empty" tests.
        const auto addPicture = [&](const QString& name, const QString& kind, const QByteArray& bytes) {
            auto* view = new TrpPictureView(band);
            view->SetName(name);
            if (!bytes.isEmpty())
                view->Picture().SetData(kind, bytes);
            return view;
        };
        addPicture(QStringLiteral("Photo"), QStringLiteral("PNG"), photo);
        addPicture(QStringLiteral("Same"), QStringLiteral("PNG"), photo);
        addPicture(QStringLiteral("Drawing"), QStringLiteral("EMF"), drawing);
        addPicture(QStringLiteral("Empty"), QString(), QByteArray());
        // The report as its file gives it, as a run reloads it.
        QBuffer before;
        // Save, load, then save again. "before" then holds the report as its own file yields it,
        // which is the form a run restores, so the final comparison compares like with like.
        before.open(QIODevice::ReadWrite);
        report.SaveToStream(before);
        before.seek(0);
        report.LoadFromStream(before);
        // Clears the buffer's bytes and rewinds it, so the second save replaces the first instead
        // of writing after it.
        before.buffer().clear();
        before.seek(0);
        report.SaveToStream(before);

        // The static_cast assumes the name exists and belongs to a picture view; each name used
        // here was added by addPicture.
        const auto picture = [](TrpReport& r, const QString& name) -> TrpPicture& {
            return static_cast<TrpPictureView*>(r.FindObject(name))->Picture();
        };
        // A QByteArray copy shares its data, so "held" keeps the original buffer alive. Comparing
        // constData later tells whether the restored picture holds that same buffer or a copy.
        const QByteArray held = picture(report, QStringLiteral("Photo")).Data();
        ASSERT_EQ(held, photo);
        // The MD5 of the original bytes, which the picture's own Digest must match both before and
        // after the run.
        const QByteArray photoDigest = QCryptographicHash::hash(photo, QCryptographicHash::Md5);
        ASSERT_EQ(picture(report, QStringLiteral("Photo")).Digest(), photoDigest);
        QString duringRun;
        // Each picture changes during the run in a different way: replaced, cleared, rewritten,
        // and filled while it was empty.
        report.OnBeginDoc = [&](TrpReport& r) {
            picture(r, QStringLiteral("Photo")).SetData(QStringLiteral("GIF"), QByteArray("GIF89a changed"));
            picture(r, QStringLiteral("Same")).Clear();
            picture(r, QStringLiteral("Drawing")).SetData(QStringLiteral("EMF"), QByteArray("another drawing"));
            picture(r, QStringLiteral("Empty")).SetData(QStringLiteral("BMP"), QByteArray("BM set by the run"));
        };
        // Records each picture's kind at the end of the run. "Same" was cleared and has an empty
        // kind, which gives the double space in "GIF  EMF BMP ".
        report.OnEndDoc = [&](TrpReport& r) {
            for (const QString& name : {QStringLiteral("Photo"), QStringLiteral("Same"), QStringLiteral("Drawing"),
                                       QStringLiteral("Empty")})
                duringRun += picture(r, name).Kind() + u' ';
        };
        ASSERT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
        EXPECT_EQ(duringRun.toStdString(), "GIF  EMF BMP ");

        const TrpPicture& restored = picture(report, QStringLiteral("Photo"));
        EXPECT_EQ(restored.Kind().toStdString(), "PNG");
        EXPECT_EQ(restored.Data(), photo);
        // The same buffer that "held" points to, so the snapshot never copied the photo's bytes.
        EXPECT_EQ(restored.Data().constData(), held.constData()) << "the bytes themselves, not a copy";
        EXPECT_TRUE(restored.DigestKnown()) << "the digest computed before the run is kept";
        EXPECT_EQ(restored.Digest(), photoDigest);
        EXPECT_EQ(picture(report, QStringLiteral("Same")).Kind().toStdString(), "PNG");
        EXPECT_EQ(picture(report, QStringLiteral("Same")).Data(), photo);
        EXPECT_EQ(picture(report, QStringLiteral("Drawing")).Kind().toStdString(), "EMF");
        EXPECT_EQ(picture(report, QStringLiteral("Drawing")).Data(), drawing);
        EXPECT_TRUE(picture(report, QStringLiteral("Empty")).IsEmpty());
        // True with the file cache as well: the snapshot file is gone after the run.
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());

        // Saved again, the report is the file it was before the run, the pictures' digits in it.
        QBuffer after;
        // Saved after the run, the report must match the save made before it byte for byte.
        after.open(QIODevice::WriteOnly);
        report.SaveToStream(after);
        EXPECT_EQ(after.data(), before.data());
        // The picture's bytes appear in the file as upper-case hex digits, so the trailer appears
        // in its hex form.
        EXPECT_TRUE(after.data().contains(QByteArray("end of the photo").toHex().toUpper()));
    }
}

TEST_F(ReportScriptTest, AReportWhoseLoadFailedIsNotRun)
{
    FakeServices services;
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    QBuffer broken;
    // Ends in the middle of an attribute, so loading it fails and records errors.
    broken.setData("<?xml version=\"1.0\"?><TrpReport><TrpReportPage Name=");
    broken.open(QIODevice::ReadOnly);
    report.LoadFromStream(broken);
    const QStringList loadErrors = report.Errors();
    ASSERT_FALSE(loadErrors.isEmpty());
    int begun = 0;
    report.OnBeginDoc = [&](TrpReport&) { ++begun; };
    // A report whose load failed is not run: OnBeginDoc never fires and Errors stays exactly the
    // load's list, with nothing added.
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_EQ(begun, 0);
    EXPECT_EQ(report.Errors(), loadErrors);
}

// A PrepareReport called while one is already running is refused with one error, and the outer run
// also returns false. A run terminated in OnBeginDoc stops before the engine walks, adds no error
// and does not leave the report marked running.
TEST_F(ReportScriptTest, ARunStartedInsideARunIsRefusedAndATerminatedRunStopsBeforeTheEngine)
{
    FakeServices services;
    RecordingReportUi ui;
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    auto* page = new TrpReportPage(&report);
    AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20)->SetRowCount(1);
    bool inner = true;
    // Calls PrepareReport again from inside the running one; the result is kept to check that it
    // is refused.
    report.OnBeginDoc = [&](TrpReport& r) { inner = r.PrepareReport(); };
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_FALSE(inner);
    EXPECT_EQ(report.Errors(), QStringList{QStringLiteral("Отчет уже выполняется")});

    // Cleared so that the checks below count only walks of the next runs.
    services.LastEngine->Walked.clear();
    // Termination is requested after the run has begun but before the engine starts walking.
    report.OnBeginDoc = [](TrpReport& r) { r.SetTerminated(true); };
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_TRUE(services.LastEngine->Walked.isEmpty());
    EXPECT_TRUE(report.Errors().isEmpty());
    EXPECT_FALSE(report.Running());

    // The terminated flag must not carry over: with the handler removed, the next run walks once
    // and succeeds.
    report.OnBeginDoc = nullptr;
    EXPECT_TRUE(report.PrepareReport()) << "the next run is not stopped";
    EXPECT_EQ(services.LastEngine->Walked.size(), 1);
}

// A progress window that records what it is told.
class RecordingProgress : public ITrpProgressWindow {
public:
    // Writes to the caller's list by reference, so the list must outlive the window.
    explicit RecordingProgress(QStringList& log) : log_(log) {}
    void Start(const QString& caption) override { log_ << QStringLiteral("start ") + caption; }
    void Progress(const QString& message, int32_t) override { log_ << message; }
    void Stop() override { log_ << QStringLiteral("stop"); }
    // Cancel is read on every query, so setting it later changes what the report sees.
    bool Cancelled() const override { return Cancel; }
    bool Cancel = false;

private:
    QStringList& log_;
};

// Exporting and printing open a window captioned with the report name and show a localized message
// per page. Running opens one only with OldStyleProgress. Under EnableThreadSafe no window is
// made.
TEST_F(ReportScriptTest, ProgressWindowsShowTheirTextsAndACancelTerminates)
{
    FakeServices services;
    QStringList log;
    bool cancel = false;
    // The factory reads cancel by reference when it makes each window, so setting cancel to true
    // later affects only windows made afterwards.
    MutableModelServices().CreateProgressWindow = [&](TrpReport&) {
        auto window = std::make_unique<RecordingProgress>(log);
        window->Cancel = cancel;
        return window;
    };
    TrpReport report;
    report.ReportOptions().Name = QStringLiteral("Отчет");
    QStringList hooks;
    // The hook gets each type as a number. The output "0:1,1:3,2:2" shows running as 0, exporting
    // as 1 and printing as 2, each paired with its page.
    report.OnProgress = [&](TrpReport&, TrpProgressType type, int32_t page) { hooks << QStringLiteral("%1:%2").arg(type).arg(page); };
    report.InternalOnProgressStart(ptRunning);
    report.InternalOnProgress(ptRunning, 1);
    report.InternalOnProgressStop(ptRunning);
    // With OldStyleProgress off, the running phase opens no window, although its OnProgress call
    // is still logged.
    EXPECT_TRUE(log.isEmpty()) << "new-style progress runs in the preview, without a window";
    report.InternalOnProgressStart(ptExporting);
    report.InternalOnProgress(ptExporting, 3);
    report.InternalOnProgressStop(ptExporting);
    report.InternalOnProgressStart(ptPrinting);
    report.InternalOnProgress(ptPrinting, 2);
    report.InternalOnProgressStop(ptPrinting);
    EXPECT_EQ(log.join(u'|').toStdString(),
              "start Отчет|Экспорт страницы 3|stop|start Отчет|Печатается страница 2|stop");
    EXPECT_EQ(hooks.join(u',').toStdString(), "0:1,1:3,2:2");
    EXPECT_FALSE(report.Terminated());

    cancel = true;
    // With old-style progress the running phase opens a window too, so its Cancelled answer
    // matters.
    report.OldStyleProgress = true;
    report.InternalOnProgressStart(ptRunning);
    report.InternalOnProgress(ptRunning, 1);
    // Reporting a page polls the window, and its cancel sets Terminated at once, before the stop
    // call.
    EXPECT_EQ(log.last().toStdString(), "Готовится страница 1");
    EXPECT_TRUE(report.Terminated()) << "cancelled in the window";
    report.InternalOnProgressStop(ptRunning);

    log.clear();
    // With EnableThreadSafe set, no window is created even for exporting.
    report.EngineOptions().EnableThreadSafe = true;
    report.InternalOnProgressStart(ptExporting);
    report.InternalOnProgress(ptExporting, 1);
    EXPECT_TRUE(log.isEmpty()) << "thread-safe runs touch no window";
}

// ShowReport only starts the prepare timer. The engine walks nothing until PrepareTimerTick runs
// the preparation and stops the timer.
TEST_F(ReportScriptTest, TheDeferredPreparationRunsOnTheTimersTick)
{
    FakeServices services;
    TrpReport report;
    auto* page = new TrpReportPage(&report);
    AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20)->SetRowCount(1);
    report.ShowReport();
    EXPECT_TRUE(report.PrepareTimer().isActive());
    EXPECT_TRUE(services.LastEngine->Walked.isEmpty());
    report.PrepareTimerTick();
    EXPECT_FALSE(report.PrepareTimer().isActive());
    EXPECT_EQ(services.LastEngine->Walked.size(), 1);
}

} // namespace

namespace {

// A preview control that counts Init calls and otherwise does nothing.
class FakePreview : public TrpCustomPreview {
public:
    void Init() override { ++Inits; }
    void Lock() override {}
    void Unlock() override {}
    void RefreshReport() override {}
    void InternalOnProgressStart(TrpReport&, TrpProgressType, int32_t) override {}
    void InternalOnProgress(TrpReport&, TrpProgressType, int32_t) override {}
    void InternalOnProgressStop(TrpReport&, TrpProgressType, int32_t) override {}
    int Inits = 0;
};

// Logs each call the report makes on a preview window; "freed" in the log shows when the report
// destroyed it.
class FakePreviewWindow : public ITrpPreviewWindow {
public:
    explicit FakePreviewWindow(QStringList& log) : log_(log) {}
    ~FakePreviewWindow() override { log_ << QStringLiteral("freed"); }
    // The embedded control, so the report's Preview pointer can be compared with &Control.
    TrpCustomPreview* Preview() override { return &Control; }
    void Initialize(bool maximized) override { log_ << QStringLiteral("initialize %1").arg(maximized); }
    void ShowModal() override
    {
        log_ << QStringLiteral("modal");
        if (WhileShown)
            WhileShown();
    }
    void ShowModeless(bool mdiChild) override { log_ << QStringLiteral("modeless %1").arg(mdiChild); }
    // Logs "close" first and then calls OnClosed when it is set, which lets the report notice the
    // closing.
    void Close() override
    {
        log_ << QStringLiteral("close");
        if (OnClosed)
            OnClosed();
    }
    // Logs a hint with '?' and a plain status text with '!', so "hint?" in a log comes from
    // SetProgressMessage with its second argument true.
    void SetStatusText(const QString& text, bool isHint) override { log_ << text + QChar(isHint ? u'?' : u'!'); }

    FakePreview Control;
    std::function<void()> WhileShown;

private:
    QStringList& log_;
};

// A designer that logs each call and, when ChangeOnShow is set, marks itself modified during
// ShowModal.
class FakeDesigner : public TrpCustomDesigner {
public:
    FakeDesigner(TrpReport* report, bool previewDesigner, QStringList& log)
        : TrpCustomDesigner(report, previewDesigner), log_(log)
    {
    }
    ~FakeDesigner() override { log_ << QStringLiteral("freed"); }
    void SetMDIChild(bool value) override { log_ << QStringLiteral("mdi %1").arg(value); }
    void Start() override { log_ << QStringLiteral("start"); }
    void ShowModal() override
    {
        log_ << QStringLiteral("modal");
        if (ChangeOnShow)
            SetModified(true);
    }
    void ShowModeless() override { log_ << QStringLiteral("modeless"); }
    QStringList Code() override { return {}; }
    QString InsertExpression(const QString& expression) override { return expression; }
    void Lock() override {}
    void ReloadPages(int32_t) override {}
    void ReloadReport() override {}
    void UpdateDataTree() override {}
    void UpdatePage() override {}
    bool ChangeOnShow = false;

private:
    QStringList& log_;
};

// ShowReport shows a modal preview window made by the services. While it is shown, its control is
// linked to the report and its pages, and the preparation runs on the timer's tick. Afterwards the
// window is freed and the report forgets both window and control.
TEST_F(ReportScriptTest, AModalPreviewWindowPreparesTheReportWhileItIsShown)
{
    FakeServices services;
    QStringList log;
    FakePreviewWindow* window = nullptr;
    TrpReport report;
    MutableModelServices().CreatePreviewWindow = [&](TrpReport&) {
        auto made = std::make_unique<FakePreviewWindow>(log);
        window = made.get();
        // Runs inside ShowModal, so all checks here see the report while the window is open.
        made->WhileShown = [&] {
            EXPECT_EQ(window->Control.Report(), &report);
            EXPECT_EQ(window->Control.PreviewPages(), report.PreviewPages());
            EXPECT_EQ(report.PreviewForm(), window);
            // The hint reaches the window as status text and shows up as "hint?" in the log.
            report.SetProgressMessage(QStringLiteral("hint"), true);
            report.PrepareTimerTick(); // the window's event loop runs the deferred preparation
        };
        return made;
    };
    auto* page = new TrpReportPage(&report);
    AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20)->SetRowCount(2);
    int previews = 0;
    report.OnPreview = [&](TrpReport&) { ++previews; };
    report.ShowReport();
    // Initialize is called with 1 because the window is maximized, and "freed" shows that the
    // report destroyed the window after the modal call returned.
    EXPECT_EQ(log.join(u'|').toStdString(), "initialize 1|modal|hint?|freed");
    EXPECT_EQ(previews, 1);
    // Two walks for the band's two rows, all made during the tick inside the modal window.
    EXPECT_EQ(services.LastEngine->Walked.size(), 2);
    EXPECT_EQ(report.PreviewForm(), nullptr);
    EXPECT_EQ(report.Preview(), nullptr);
    EXPECT_FALSE(report.PrepareTimer().isActive());
}

TEST_F(ReportScriptTest, AModelessPreviewWindowIsForgottenWhenItCloses)
{
    FakeServices services;
    QStringList log;
    FakePreviewWindow* window = nullptr;
    MutableModelServices().CreatePreviewWindow = [&](TrpReport&) {
        auto made = std::make_unique<FakePreviewWindow>(log);
        window = made.get();
        return made;
    };
    TrpReport report;
    // A modeless preview that is an MDI child, which the log shows as "modeless 1".
    report.PreviewOptions().Modal = false;
    report.PreviewOptions().MDIChild = true;
    // The report is prepared before the window opens, so its single walk is counted by the time
    // ShowReport returns.
    report.OldStyleProgress = true; // prepared before the window opens
    auto* page = new TrpReportPage(&report);
    AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 20)->SetRowCount(1);
    report.ShowReport();
    ASSERT_NE(window, nullptr);
    std::unique_ptr<FakePreviewWindow> owned(window); // the window frees itself; here the test does
    EXPECT_EQ(log.join(u'|').toStdString(), "initialize 1|modeless 1");
    EXPECT_EQ(services.LastEngine->Walked.size(), 1);
    EXPECT_EQ(report.PreviewForm(), window);
    EXPECT_EQ(report.Preview(), &window->Control);
    // The report initializes the control once when it opens the window.
    EXPECT_EQ(window->Control.Inits, 1);
    // Closing makes the report forget the window at once. The control stays linked until the
    // window itself is destroyed.
    report.ClosePreviewWindow();
    EXPECT_EQ(report.PreviewForm(), nullptr);
    owned.reset();
    EXPECT_EQ(report.Preview(), nullptr) << "the control unlinks itself";
}

// DesignReport does nothing when the services provide no designer. When they do, the report makes,
// shows and frees it. Both paths are traced through the log and the report's Modified flag.
TEST_F(ReportScriptTest, TheDesignerOpensOnlyThroughTheServices)
{
    FakeServices services;
    QStringList log;
    TrpReport report;
    report.SetModified(true);
    // No CreateDesigner factory has been set yet, so no designer opens and the Modified flag set
    // just before stays true.
    report.DesignReport();
    EXPECT_TRUE(report.Modified()) << "nothing happens without a designer";

    bool change = false;
    // The factory reads change by reference when it makes each designer and logs previewDesigner
    // as 0 or 1.
    MutableModelServices().CreateDesigner = [&](TrpReport& r, bool previewDesigner) {
        auto designer = std::make_unique<FakeDesigner>(&r, previewDesigner, log);
        designer->ChangeOnShow = change;
        log << QStringLiteral("made %1").arg(previewDesigner);
        return designer;
    };
    // Makes an ordinary designer, made 0, sets it as an MDI child, starts it and shows it modally,
    // then frees it. The report ends with no designer and Modified false.
    report.DesignReport(true, true);
    EXPECT_FALSE(report.Modified());
    EXPECT_EQ(report.Designer(), nullptr);
    EXPECT_EQ(log.join(u'|').toStdString(), "made 0|mdi 1|start|modal|freed");

    log.clear();
    change = true;
    // A preview designer (made 1) is shown modally without the MDI and start calls. It returns
    // true here, where the designer marked itself modified while shown.
    EXPECT_TRUE(report.DesignPreviewPage());
    EXPECT_EQ(log.join(u'|').toStdString(), "made 1|modal|freed");
}

} // namespace
