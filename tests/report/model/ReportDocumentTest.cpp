// The report document: creation and clearing, what a file may change, the data page, the
// password and its prompt, errors and their reporting, data-set look-ups, templates and the
// services the report reaches.

#include "ReportFakes.h"
#include "ReportFixtures.h"

#include "report/core/PropertyRegistry.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_ini.h"
#include "report/model/rpRes.h"
#include "platform/RegistryStore.h"
#include "report/model/rpXMLSerializer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

using namespace reporttest;

namespace {

// A dialog component files may hold, for the data-page tests.
class TestDialogComponent : public TrpDialogComponent {
public:
    // Gives the test component its own class record, named as the files name it, with the dialog
    // component's record as its parent. A single static instance means every call hands back the
    // same record, which the registry check in SetUp relies on.
    static const ScriptClassInfo& Class()
    {
        // The name must match the element the data-page test writes, TrpTestDialogComponent, so
        // that loading can find the registered factory.
        static const ScriptClassInfo info{QStringLiteral("TrpTestDialogComponent"), &TrpDialogComponent::Class()};
        return info;
    }
    const ScriptClassInfo& ScriptClass() const override { return Class(); }
};

// Fixture for most tests here: it starts the model runtime and makes sure the test dialog
// component can be built from a file.
class ReportDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        ModelRuntime::init();
        PropertyRegistry& registry = PropertyRegistry::Global();
        // The registry is global and SetUp runs before every test, so the factory is added only on
        // the first run; registering the same class a second time is avoided by this check.
        if (!registry.Contains(TestDialogComponent::Class()))
            registry.Register(TestDialogComponent::Class(), [] { return std::make_unique<TestDialogComponent>(); });
    }
};

// Loads a report from bytes held in memory: a read-only QBuffer over them is handed to the
// report's stream loader, so no file is touched.
void Load(TrpReport& report, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    report.LoadFromStream(buffer);
}

// The XML declaration every hand-written report here starts with, ending in CRLF as the saved
// files do.
const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n";

// --- creation and clearing

TEST_F(ReportDocumentTest, ANewReport)
{
    // The fake clock fixes "now" at 45000.25, which the new report takes as its creation date
    // below.
    FixedReportClock clock(45000.25);
    TrpReport report;
    EXPECT_EQ(report.Version(), "4.15");
    report.SetVersion(QStringLiteral("1.0"));
    // SetVersion is accepted but has no effect: the version reads back as 4.15 whatever is set.
    EXPECT_EQ(report.Version(), "4.15") << "the version is always 4.15";
    EXPECT_EQ(report.IniFile, "\\Software\\Zuvo Dideziz");
    EXPECT_TRUE(report.ShowProgress);
    EXPECT_TRUE(report.StoreInDFM);
    EXPECT_EQ(report.ScriptLanguage, "RireroRidoze");
    EXPECT_EQ(report.ScriptText(), (QStringList{QStringLiteral("begin"), QString(), QStringLiteral("end.")}));
    EXPECT_EQ(report.SysVariables().join(u','), "Date,Time,Page,Page#,TotalPages,TotalPages#,Line,Line#,CopyName#");
    EXPECT_EQ(report.ReportOptions().CreateDate, 45000.25) << "now, from the services' clock";
    EXPECT_EQ(report.PrintOptions().Printer, "По умолчанию");
    // No services object exists in this test, so the report has no engine; compare the services
    // test below, where one is created first.
    EXPECT_EQ(report.Engine(), nullptr) << "no engine without the services";
    EXPECT_EQ(report.GetDescription(), "Отчет");
}

TEST_F(ReportDocumentTest, ClearEmptiesTheReport)
{
    // Starts from a populated report and sets options away from their defaults, so that each check
    // after Clear shows a reset rather than a value that never changed.
    std::unique_ptr<TrpReport> report = BuildDeviceLikeReport();
    report->OnStartReport = QStringLiteral("Start");
    report->DotMatrixReport = true;
    report->ScriptLanguage = QStringLiteral("JScript");
    TrpUserDataSet dataSet;
    dataSet.SetUserName(QStringLiteral("Days"));
    // The data set is both listed in the report and made its current one, so Clear has to drop
    // both.
    report->DataSets().Add(&dataSet);
    report->SetDataSet(&dataSet);
    report->ReportOptions().HiddenPassword = QStringLiteral("hidden");
    report->PrintOptions().Copies = 3;
    report->Clear();
    EXPECT_EQ(report->PagesCount(), 0);
    EXPECT_EQ(report->DataSets().Count(), 0);
    EXPECT_EQ(report->Variables().Count(), 0);
    EXPECT_EQ(report->Styles().Count(), 0);
    EXPECT_EQ(report->DataSet(), nullptr);
    EXPECT_FALSE(report->DotMatrixReport);
    EXPECT_EQ(report->ScriptLanguage, "RireroRidoze");
    EXPECT_EQ(report->OnStartReport, "");
    EXPECT_FALSE(report->EngineOptions().DoublePass);
    EXPECT_EQ(report->ReportOptions().Password, "");
    // Clear empties the password read from a file but keeps HiddenPassword, the password the
    // program itself supplies.
    EXPECT_EQ(report->ReportOptions().HiddenPassword, "hidden") << "the program's own password stays";
    // Copies goes back to 1, its default, after being set to 3.
    EXPECT_EQ(report->PrintOptions().Copies, 1);
}

// --- what a file may change

struct OptionCase {
    // An attribute, as it would stand on the TrpReport root element, with its value.
    const char* Attribute; // on the root element
    // Returns true when the report ended up as the test expects: for options taken from the file
    // this checks the file's value, for options ignored it checks the value was kept.
    std::function<bool(TrpReport&)> TakenFromFile;
};

void PrintTo(const OptionCase& c, std::ostream* out)
{
    *out << c.Attribute;
}

class FileOptions : public testing::TestWithParam<OptionCase> {
protected:
    void SetUp() override { ModelRuntime::init(); }
};

TEST_P(FileOptions, OnlyEightEngineAndPreviewOptionsComeFromTheFile)
{
    TrpReport report;
    // Set before the load so the NewSilentMode case can show that the file's simReThrow does not
    // replace it; silent mode also keeps load errors in Errors instead of showing them.
    report.EngineOptions().NewSilentMode = simSilent;
    // Each case loads a report whose root carries just that one attribute.
    Load(report, kHeader + "<TrpReport " + QByteArray(GetParam().Attribute) + "/>\r\n");
    EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join(u'|').toStdString();
    EXPECT_TRUE(GetParam().TakenFromFile(report));
}

// Of the engine and preview options, only DoublePass, ConvertNulls, IgnoreDevByZero,
// OutlineVisible, OutlineWidth, OutlineExpand, PagesInCache and ThumbnailVisible take the file's
// value, eight in all; MaxMemSize stays 10, PrintIfEmpty and Modal stay true, and TempDir stays
// empty. Print and report options such as Copies and Author are read too, while IniFile,
// ShowProgress, OldStyleProgress and StoreInDFM keep their own values.
const OptionCase kOptionCases[] = {
    {"EngineOptions.DoublePass=\"True\"", [](TrpReport& r) { return r.EngineOptions().DoublePass; }},
    {"EngineOptions.ConvertNulls=\"False\"", [](TrpReport& r) { return !r.EngineOptions().ConvertNulls; }},
    {"EngineOptions.IgnoreDevByZero=\"True\"", [](TrpReport& r) { return r.EngineOptions().IgnoreDevByZero; }},
    {"EngineOptions.MaxMemSize=\"20\"", [](TrpReport& r) { return r.EngineOptions().MaxMemSize == 10; }},
    {"EngineOptions.NewSilentMode=\"simReThrow\"",
     [](TrpReport& r) { return r.EngineOptions().NewSilentMode == simSilent; }},
    {"EngineOptions.PrintIfEmpty=\"False\"", [](TrpReport& r) { return r.EngineOptions().PrintIfEmpty; }},
    {"EngineOptions.TempDir=\"/tmp/x\"", [](TrpReport& r) { return r.EngineOptions().TempDir.isEmpty(); }},
    {"PreviewOptions.OutlineVisible=\"True\"", [](TrpReport& r) { return r.PreviewOptions().OutlineVisible; }},
    {"PreviewOptions.OutlineWidth=\"200\"", [](TrpReport& r) { return r.PreviewOptions().OutlineWidth == 200; }},
    {"PreviewOptions.OutlineExpand=\"False\"", [](TrpReport& r) { return !r.PreviewOptions().OutlineExpand; }},
    {"PreviewOptions.PagesInCache=\"7\"", [](TrpReport& r) { return r.PreviewOptions().PagesInCache == 7; }},
    {"PreviewOptions.ThumbnailVisible=\"True\"", [](TrpReport& r) { return r.PreviewOptions().ThumbnailVisible; }},
    {"PreviewOptions.Modal=\"False\"", [](TrpReport& r) { return r.PreviewOptions().Modal; }},
    {"PreviewOptions.Buttons=\"1\"", [](TrpReport& r) { return r.PreviewOptions().Buttons == kDefaultPreviewButtons; }},
    {"PrintOptions.Copies=\"4\"", [](TrpReport& r) { return r.PrintOptions().Copies == 4; }},
    {"ReportOptions.Author=\"Я\"", [](TrpReport& r) { return r.ReportOptions().Author == QStringLiteral("Я"); }},
    {"IniFile=\"x.ini\"", [](TrpReport& r) { return r.IniFile == QStringLiteral("\\Software\\Zuvo Dideziz"); }},
    {"ShowProgress=\"False\"", [](TrpReport& r) { return r.ShowProgress; }},
    {"OldStyleProgress=\"True\"", [](TrpReport& r) { return !r.OldStyleProgress; }},
    {"StoreInDFM=\"False\"", [](TrpReport& r) { return r.StoreInDFM; }},
};

INSTANTIATE_TEST_SUITE_P(Table, FileOptions, testing::ValuesIn(kOptionCases));

// --- the data page

TEST_F(ReportDocumentTest, AFileWithoutADataPageGetsOneFirstWithTheDialogComponentsOnIt)
{
    TrpReport report;
    // Rethrow mode makes any load error raise, so the test fails loudly if the file is not read
    // cleanly.
    report.EngineOptions().NewSilentMode = simReThrow;
    Load(report, kHeader +
                     "<TrpReport>\r\n"
                     "  <TrpDialogPage Name=\"DialogPage1\">\r\n"
                     "    <TrpTestDialogComponent Name=\"A\"/>\r\n"
                     "    <TrpTestDialogComponent Name=\"B\"/>\r\n"
                     "    <TrpTestDialogComponent Name=\"C\"/>\r\n"
                     "  </TrpDialogPage>\r\n"
                     "  <TrpReportPage Name=\"Page1\"/>\r\n"
                     "</TrpReport>\r\n");
    // Three pages: a data page added in front, then the dialog page and the report page the file
    // names.
    ASSERT_EQ(report.PagesCount(), 3);
    TrpComponent* data = report.Pages(0);
    EXPECT_EQ(data->ClassName(), "TrpDataPage");
    EXPECT_EQ(data->Name(), "Data");
    ASSERT_EQ(data->Objects().size(), 3u);
    // The three components moved to the data page are placed 64 apart from a left of 60 (60, 124,
    // 188), all at a top of 20, in the order the file lists them.
    const double lefts[] = {60, 124, 188};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(data->Objects()[i]->Left(), lefts[i]);
        EXPECT_EQ(data->Objects()[i]->Top(), 20);
    }
    // Moving the components onto the data page leaves the dialog page empty.
    EXPECT_TRUE(report.FindObject(u"DialogPage1")->Objects().empty());
}

TEST_F(ReportDocumentTest, AnObjectNamedDataGivesTheDataPageAnotherName)
{
    TrpReport report;
    // A report page named Data already takes the name the data page would get.
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Data"));
    report.CheckDataPage();
    EXPECT_EQ(report.Pages(0)->ClassName(), "TrpDataPage");
    // So the data page is called DataPage1 instead.
    EXPECT_EQ(report.Pages(0)->Name(), "DataPage1");
    // A second check finds the data page already there and adds no other: two pages, the data page
    // and the report page.
    report.CheckDataPage();
    EXPECT_EQ(report.PagesCount(), 2) << "one data page";
}

// --- the password

TEST_F(ReportDocumentTest, ThePasswordIsDisguisedInTheFileAndPlainInMemory)
{
    // A fixed clock makes the saved creation date the same on every run.
    FixedReportClock clock;
    TrpReport report;
    report.ReportOptions().Password = QStringLiteral("Пароль9");
    const QByteArray saved = SaveReport(report);
    // Saving leaves the in-memory password plain and records it as PrevPassword too.
    EXPECT_EQ(report.ReportOptions().Password, "Пароль9") << "plain after saving";
    EXPECT_EQ(report.ReportOptions().PrevPassword, "Пароль9");
    // Builds the form expected in the file: every UTF-16 unit shifted down by ten.
    QString disguised = QStringLiteral("Пароль9");
    for (QChar& c : disguised)
        c = QChar(static_cast<char16_t>(c.unicode() - 10));
    EXPECT_TRUE(saved.contains("ReportOptions.Password=\"" + disguised.toUtf8() + "\""));
    TrpReport again;
    // Giving the program's hidden password equal to the file's lets the load open without a
    // prompt.
    again.ReportOptions().HiddenPassword = QStringLiteral("Пароль9");
    Load(again, saved);
    EXPECT_EQ(again.ReportOptions().Password, "Пароль9");
}

TEST_F(ReportDocumentTest, EveryPasswordCharacterAboveTenTravels)
{
    FixedReportClock clock;
    QString password;
    // Every code unit from 11 to 399, each of which stays at or above 1 after the shift of ten.
    for (char16_t c = 11; c < 400; ++c)
        password += QChar(c);
    // The emoji is a surrogate pair, 0xD83D 0xDE00; shifted by ten they become 0xD833 0xDDF6,
    // still a high and a low surrogate.
    password += QStringLiteral("😀Жж");
    TrpReport report;
    report.ReportOptions().Password = password;
    const QByteArray saved = SaveReport(report);
    TrpReport again;
    again.ReportOptions().HiddenPassword = password;
    // Rethrow mode makes a wrong password after the round trip raise rather than leave an error
    // behind.
    again.EngineOptions().NewSilentMode = simReThrow;
    Load(again, saved);
    EXPECT_EQ(again.ReportOptions().Password, password);
}

TEST_F(ReportDocumentTest, APasswordThatCannotBeDisguisedIsRefusedAndNothingWritten)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("r.zi3"));
    TrpReport report;
    // A first save with no password gives a file whose bytes are kept for comparison after each
    // refused save.
    report.SaveToFile(fileName);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Shifted by ten, a newline becomes 0 and a tab falls below 0; 0xE000 becomes 0xDFF6, inside
    // the surrogate range. Each of these is refused.
    for (const QString& password : {QStringLiteral("a\nb"), QStringLiteral("tab\t"), QString(QChar(0xE000))}) {
        report.ReportOptions().Password = password;
        try {
            report.SaveToFile(fileName);
            ADD_FAILURE() << "saved";
        } catch (const platform::Exception& refused) {
            EXPECT_EQ(refused.Message(), "Неверное значение свойства Password");
        }
        // The refused password stays set in memory, unchanged.
        EXPECT_EQ(report.ReportOptions().Password, password);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << "the old file stays whole";
        file.close();
    }
    // The refused save leaves no temporary or partial file next to the old one.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("r.zi3")}) << "nothing beside it";
}

// One way of opening a password-protected report: what the prompt answers, whether the load should
// open, and how often the prompt is expected.
struct PasswordCase {
    const char* Name;
    const char* Hidden;
    // Each entry is one answer of the prompt, in order; nullopt stands for a cancelled prompt.
    std::vector<std::optional<QString>> Answers; // none: no prompt service
    bool HasPrompt;
    bool Opens;
    // How many times the prompt is expected to be shown during the one load.
    int Prompts;
};

void PrintTo(const PasswordCase& c, std::ostream* out)
{
    *out << c.Name;
}

class PasswordFlows : public testing::TestWithParam<PasswordCase> {
protected:
    void SetUp() override { ModelRuntime::init(); }
};

TEST_P(PasswordFlows, OnTheFakePrompt)
{
    const PasswordCase& c = GetParam();
    FixedReportClock clock;
    std::unique_ptr<TrpReport> built = BuildMinimalReport();
    built->ReportOptions().Password = QStringLiteral("Secret");
    // Saves a minimal report protected by the password Secret; each case then loads these bytes.
    const QByteArray saved = SaveReport(*built);

    // The services exist only when the case has a prompt; without them the load has no way to ask.
    std::optional<FakeServices> services;
    if (c.HasPrompt) {
        services.emplace();
        services->PasswordAnswers = c.Answers;
    }
    RecordingReportUi ui;
    TrpReport report;
    // An empty hidden password does not match, so the prompt decides; a matching one opens with no
    // prompt.
    report.ReportOptions().HiddenPassword = QString::fromUtf8(c.Hidden);
    Load(report, saved);
    // A report refused for its password loads no pages.
    EXPECT_EQ(report.PagesCount() > 0, c.Opens);
    EXPECT_EQ(services ? services->PasswordPrompts : 0, c.Prompts);
    if (c.Opens) {
        EXPECT_TRUE(report.Errors().isEmpty());
        EXPECT_TRUE(ui.Messages.isEmpty());
    } else {
        // A refused password leaves one error and shows it once, under the error-list heading,
        // through the UI.
        EXPECT_EQ(report.Errors(), QStringList{QStringLiteral("Неверный пароль")});
        ASSERT_EQ(ui.Messages.size(), 1);
        EXPECT_EQ(ui.Messages[0], "Ошибка: Были обнаружены следующие ошибки:\r\nНеверный пароль");
    }
}

// Matching is case-sensitive (secret fails). Without services no prompt can be shown and the load
// fails with zero prompts.
const PasswordCase kPasswordCases[] = {
    {"right_entry", "", {QStringLiteral("Secret")}, true, true, 1},
    {"wrong_letter_case", "", {QStringLiteral("secret")}, true, false, 1},
    {"cancelled", "", {std::nullopt}, true, false, 1},
    {"hidden_password", "Secret", {}, true, true, 0},
    {"headless_without_a_prompt", "", {}, false, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, PasswordFlows, testing::ValuesIn(kPasswordCases),
                         [](const testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.Name); });

TEST_F(ReportDocumentTest, APasswordEnteredOnceIsNotAskedAgainUntilClear)
{
    FixedReportClock clock;
    std::unique_ptr<TrpReport> built = BuildMinimalReport();
    built->ReportOptions().Password = QStringLiteral("Secret");
    const QByteArray saved = SaveReport(*built);
    FakeServices services;
    // Two answers are ready, but the second load must not use one.
    services.PasswordAnswers = {QStringLiteral("Secret"), QStringLiteral("Secret")};
    TrpReport report;
    Load(report, saved);
    // The same report loaded again keeps the password entered first, so there is no second prompt.
    Load(report, saved);
    EXPECT_EQ(services.PasswordPrompts, 1);
    // Clear forgets the entered password, so the next load asks again.
    report.Clear();
    Load(report, saved);
    EXPECT_EQ(services.PasswordPrompts, 2);
    // With Reloading set, Clear keeps the entered password and the load after it is not asked.
    report.Reloading = true;
    report.Clear();
    Load(report, saved);
    EXPECT_EQ(services.PasswordPrompts, 2) << "a report reloading itself is not asked";
}

TEST_F(ReportDocumentTest, AWrongPasswordWithReThrowRaisesTheErrorList)
{
    FixedReportClock clock;
    std::unique_ptr<TrpReport> built = BuildMinimalReport();
    built->ReportOptions().Password = QStringLiteral("Secret");
    const QByteArray saved = SaveReport(*built);
    TrpReport report;
    // No services and no hidden password, so the password check fails; with rethrow mode that
    // failure surfaces as an EReportError.
    report.EngineOptions().NewSilentMode = simReThrow;
    try {
        Load(report, saved);
        ADD_FAILURE() << "no exception";
    } catch (const EReportError& raised) {
        // The raised message is the heading followed by the error list, with no prefix, unlike the
        // message shown in the UI.
        EXPECT_EQ(QString::fromStdString(raised.Message()), "Были обнаружены следующие ошибки:\r\nНеверный пароль");
    }
}

// --- errors

TEST_F(ReportDocumentTest, ErrorsAreSortedAndReportedOnce)
{
    RecordingReportUi ui;
    TrpReport report;
    // Two elements of one unknown class and one band with an invalid attribute value.
    Load(report, kHeader +
                     "<TrpReport>\r\n"
                     "  <TrpReportPage Name=\"Page1\">\r\n"
                     "    <TrpNoSuchBand Name=\"B1\"/>\r\n"
                     "    <TrpNoSuchBand Name=\"B2\"/>\r\n"
                     "    <TrpMasterData Name=\"M1\" RowCount=\"-1\"/>\r\n"
                     "  </TrpReportPage>\r\n"
                     "</TrpReport>\r\n");
    // The unknown class is listed once although two elements use it.
    EXPECT_EQ(report.Errors(), (QStringList{QStringLiteral("Не удалось найти класс TrpNoSuchBand"),
                                            QStringLiteral("Неверное значение свойства RowCount=\"-1\"")}));
    ASSERT_EQ(ui.Messages.size(), 1);
    // The whole list is shown once, as a single message, not once per error.
    EXPECT_EQ(ui.Messages[0], QStringLiteral("Ошибка: Были обнаружены следующие ошибки:\r\n") + report.Errors().join(QStringLiteral("\r\n")));
    // Errors in classes and attributes do not abort the load: the stream still counts as loaded.
    EXPECT_TRUE(report.StreamLoaded()) << "errors of attributes leave the load whole";
}

TEST_F(ReportDocumentTest, AFailedLoadLeavesTheDataPageAndIsNotLoaded)
{
    TrpReport report;
    // Silent mode keeps the format error in Errors instead of showing or raising it.
    report.EngineOptions().NewSilentMode = simSilent;
    Load(report, "not a report");
    EXPECT_FALSE(report.StreamLoaded());
    EXPECT_EQ(report.Errors(), QStringList{QStringLiteral("Invalid file format")});
    // A failed load still leaves the report with its data page, and nothing else.
    ASSERT_EQ(report.PagesCount(), 1);
    EXPECT_EQ(report.Pages(0)->Name(), "Data");
}

TEST_F(ReportDocumentTest, HandleReportErrorFollowsNewSilentMode)
{
    RecordingReportUi ui;
    TrpReport report;
    // With default options the message is shown through the UI, with the error prefix.
    HandleReportError(report, QStringLiteral("shown"));
    report.EngineOptions().SetSilentMode(true);
    // Silent mode puts it into the report's error list and shows nothing.
    HandleReportError(report, QStringLiteral("kept"));
    report.EngineOptions().NewSilentMode = simReThrow;
    // Rethrow mode raises the message as an EReportError; neither shown nor listed.
    EXPECT_THROW(HandleReportError(report, QStringLiteral("raised")), EReportError);
    EXPECT_EQ(ui.Messages, QStringList{QStringLiteral("Ошибка: shown")});
    EXPECT_EQ(report.Errors(), QStringList{QStringLiteral("kept")});
}

TEST_F(ReportDocumentTest, SilentReportErrorsJoinTheErrorListOnce)
{
    RecordingReportUi ui;
    TrpReport report;
    report.EngineOptions().SetSilentMode(true);
    report.AddError(QStringLiteral("first"));
    report.AddError(QStringLiteral("second"));
    // The report's own list under its heading is there already.
    HandleReportError(report, GetResourcesInstance().Get(u"clErrors") + QStringLiteral("\r\nfirst\r\nsecond"));
    EXPECT_EQ(report.Errors(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // A message of its own joins it, once.
    HandleReportError(report, QStringLiteral("Cannot write /x/r.html"));
    HandleReportError(report, QStringLiteral("Cannot write /x/r.html"));
    // A new message is added to the list once, however often it is handled, and the list stays in
    // sorted order, so it comes before first and second.
    EXPECT_EQ(report.Errors(), (QStringList{QStringLiteral("Cannot write /x/r.html"), QStringLiteral("first"),
                                            QStringLiteral("second")}));
    EXPECT_TRUE(ui.Messages.isEmpty());
}

TEST_F(ReportDocumentTest, AMissingFile)
{
    TrpReport report;
    new TrpReportPage(&report);
    report.SetFileName(QStringLiteral("old.zi3"));
    // With the second argument false, a missing file returns false instead of raising; it still
    // clears the pages and the file name.
    EXPECT_FALSE(report.LoadFromFile(QStringLiteral("/nonexistent/x.zi3"), false));
    EXPECT_EQ(report.PagesCount(), 0);
    EXPECT_EQ(report.FileName(), "");
    // Left at its default, the same call raises a platform::Exception.
    EXPECT_THROW(report.LoadFromFile(QStringLiteral("/nonexistent/x.zi3")), platform::Exception);
}

// --- data sets

TEST_F(ReportDocumentTest, DataSetAndFieldOfAComplexName)
{
    TrpReport report;
    TrpUserDataSet dataSet;
    dataSet.SetUserName(QStringLiteral("Data"));
    report.DataSets().Add(&dataSet);
    struct Case {
        const char* Text;
        bool Found;
        const char* Field;
    };
    // The data set's name matches regardless of case; the field must be in double quotes and comes
    // back between them as written, doubled quotes kept. An unknown data set still yields its
    // field.
    const Case cases[] = {{"Data.\"Value\"", true, "Value"},
                          {"data.\"Value\"", true, "Value"},
                          {"Data.Value", false, ""},
                          {"Other.\"Value\"", false, "Value"},
                          {"Data.\"A.\"\"B\"", true, "A.\"\"B"}};
    for (const Case& c : cases) {
        TrpDataSet* found = nullptr;
        QString field;
        report.GetDatasetAndField(QString::fromUtf8(c.Text), found, field);
        EXPECT_EQ(found == &dataSet, c.Found) << c.Text;
        EXPECT_EQ(field, QString::fromUtf8(c.Field)) << c.Text;
    }
    EXPECT_EQ(report.GetAlias(&dataSet), "Data");
    TrpUserDataSet outside;
    outside.SetUserName(QStringLiteral("Outside"));
    // A data set not in the report's list gets a fixed text rather than its name; null gives an
    // empty alias.
    EXPECT_EQ(report.GetAlias(&outside), "(компонент не включен в Report.DataSets)");
    EXPECT_EQ(report.GetAlias(nullptr), "");
    QStringList names;
    std::vector<TrpDataSet*> sets;
    report.GetDataSetList(names, sets);
    EXPECT_EQ(names, QStringList{QStringLiteral("Data")});
    // With the third argument true, user data sets are left out, so the list is empty here.
    report.GetDataSetList(names, sets, true);
    EXPECT_TRUE(names.isEmpty()) << "user data sets left out";
}

TEST_F(ReportDocumentTest, TheDataSetListIsStoredByNameAndBoundWhenTheDataSetExists)
{
    FixedReportClock clock;
    TrpReport report;
    TrpUserDataSet days;
    days.SetUserName(QStringLiteral("Days"));
    report.DataSets().Add(&days);
    const QByteArray saved = SaveReport(report);
    TrpReport again;
    Load(again, saved);
    ASSERT_EQ(again.DataSets().Count(), 1);
    // On load the stored name is looked up among the data sets that exist in the process, so the
    // loaded item points at days itself.
    EXPECT_EQ(again.DataSets().Items(0)->DataSet(), &days) << "found in the process-wide list";
    {
        // The nested blocks set an order: later, then gone, go before alone, whose list still
        // names gone when it is destroyed.
        TrpReport alone;
        {
            TrpUserDataSet gone;
            gone.SetUserName(QStringLiteral("Gone"));
            alone.DataSets().Add(&gone);
            const QByteArray bytes = SaveReport(alone);
            TrpReport later;
            Load(later, bytes);
            // The data set still exists here, so its entry is kept after the load.
            EXPECT_EQ(later.DataSets().Count(), 1);
        }
    }
}

// --- templates

class TemplateTest : public ReportDocumentTest {
protected:
    // Runs the base fixture's setup first, then fails the test if the temporary folder could not
    // be made.
    void SetUp() override
    {
        ReportDocumentTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
    }
    QString Path(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }

    // Files for one test, removed with the fixture.
    QTemporaryDir folder_;
    // A fixed clock, so that saves during the test write the same creation date.
    FixedReportClock clock_;
};

TEST_F(TemplateTest, AReportStoresOnlyItsDifferencesFromItsTemplate)
{
    std::unique_ptr<TrpReport> base = BuildMinimalReport();
    auto* band = new TrpReportTitle(base->Pages(1));
    band->SetName(QStringLiteral("Title"));
    auto* memo = AddMemo(band, QStringLiteral("Caption"), 0, 0, 100, 20, QStringLiteral("Заголовок"));
    memo->Color = 0x00FF00;
    // The template: a title band with a green Caption memo, saved where the child's relative
    // ParentReport name finds it.
    base->SaveToFile(Path("base.zi3"));

    TrpReport report;
    // The file name is set first, since the template name below is relative and is looked up next
    // to it.
    report.SetFileName(Path("child.zi3"));
    // Setting the template applies it at once: its objects appear in the report, marked as
    // inherited.
    report.SetParentReport(QStringLiteral("base.zi3"));
    ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join(u'|').toStdString();
    auto* caption = dynamic_cast<TrpMemoView*>(report.FindObject(u"Caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->IsAncestor());
    caption->SetText(QStringLiteral("Свой заголовок"));
    auto* own = AddMemo(dynamic_cast<TrpBand*>(report.FindObject(u"Title")), QStringLiteral("Own"), 0, 20, 100, 20,
                        QStringLiteral("Своё"));
    EXPECT_FALSE(own->IsAncestor());
    // Only the differences are saved: the changed text of the inherited Caption under an inherited
    // element, and Own in full; Caption's colour, held in the template, is left out.
    report.SaveToFile(Path("child.zi3"));
    QFile file(Path("child.zi3"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<inherited Name=\"Caption\" Text=\"Свой заголовок\"/>")) << text.toStdString();
    EXPECT_FALSE(text.contains("Color=\"65280\"")) << "what the template holds is not repeated";
    EXPECT_TRUE(text.contains("<TrpMemoView Name=\"Own\""));

    TrpReport loaded;
    loaded.EngineOptions().NewSilentMode = simReThrow;
    ASSERT_TRUE(loaded.LoadFromFile(Path("child.zi3")));
    auto* loadedCaption = dynamic_cast<TrpMemoView*>(loaded.FindObject(u"Caption"));
    ASSERT_NE(loadedCaption, nullptr);
    // Loading the child rebuilds Caption from the template, then applies the saved text; the text
    // reads back ending in CRLF.
    EXPECT_EQ(loadedCaption->Text(), "Свой заголовок\r\n");
    EXPECT_EQ(loadedCaption->Color, 0x00FF00) << "from the template";
    EXPECT_NE(loaded.FindObject(u"Own"), nullptr);
    EXPECT_EQ(loaded.ParentReport(), "base.zi3");
    // Clearing the template name turns the inherited objects into the report's own.
    loaded.SetParentReport(QString());
    EXPECT_FALSE(loadedCaption->IsAncestor());
}

TEST_F(TemplateTest, AMissingTemplateIsNotApplied)
{
    TrpReport report;
    auto* page = new TrpReportPage(&report);
    report.SetFileName(Path("r.zi3"));
    // No file of this name is next to the report, so the template is not applied.
    report.SetParentReport(QStringLiteral("nowhere.zi3"));
    EXPECT_EQ(report.Errors(), QStringList{QStringLiteral("Не найден шаблон отчета nowhere.zi3; шаблон не применен")});
    EXPECT_FALSE(page->IsAncestor());
    // The report keeps only its own page, which stays not inherited.
    EXPECT_EQ(report.PagesCount(), 1);
    EXPECT_EQ(report.ParentReport(), "nowhere.zi3") << "the name is kept for the file";
}

TEST_F(TemplateTest, ATemplateOfATemplateIsComparedWhole)
{
    // base <- middle <- child: the child's file holds only what differs from the middle as it
    // stands with everything it takes from the base.
    std::unique_ptr<TrpReport> base = BuildMinimalReport();
    auto* band = new TrpReportTitle(base->Pages(1));
    band->SetName(QStringLiteral("Title"));
    AddMemo(band, QStringLiteral("Caption"), 0, 0, 100, 20, QStringLiteral("База"))->Color = 0x00FF00;
    base->SaveToFile(Path("base.zi3"));

    TrpReport middle;
    middle.SetFileName(Path("middle.zi3"));
    middle.SetParentReport(QStringLiteral("base.zi3"));
    // The middle changes the base's Caption text and adds Mid, red in its own right.
    dynamic_cast<TrpMemoView*>(middle.FindObject(u"Caption"))->SetText(QStringLiteral("Середина"));
    AddMemo(dynamic_cast<TrpBand*>(middle.FindObject(u"Title")), QStringLiteral("Mid"), 0, 20, 100, 20,
            QStringLiteral("М"))->Color = 0xFF;
    middle.SaveToFile(Path("middle.zi3"));

    TrpReport child;
    child.SetFileName(Path("child.zi3"));
    // The child takes the middle together with what the middle takes from the base.
    child.SetParentReport(QStringLiteral("middle.zi3"));
    ASSERT_TRUE(child.Errors().isEmpty()) << child.Errors().join(u'|').toStdString();
    for (const char16_t* name : {u"Caption", u"Mid", u"Title"}) {
        ASSERT_NE(child.FindObject(name), nullptr);
        EXPECT_TRUE(child.FindObject(name)->IsAncestor());
    }
    AddMemo(dynamic_cast<TrpBand*>(child.FindObject(u"Title")), QStringLiteral("Own"), 0, 40, 100, 20,
            QStringLiteral("Своё"));
    child.SaveToFile(Path("child.zi3"));
    QFile file(Path("child.zi3"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // None of the texts and colours from either template appear in the child's file, so the child
    // is compared with the middle as a whole.
    for (const char* repeated : {"Середина", "База", "Color=\"65280\"", "Color=\"255\""})
        EXPECT_FALSE(text.contains(repeated)) << repeated << " is the templates' own:\n" << text.toStdString();
    EXPECT_TRUE(text.contains("<TrpMemoView Name=\"Own\"")) << text.toStdString();

    TrpReport loaded;
    loaded.EngineOptions().NewSilentMode = simReThrow;
    ASSERT_TRUE(loaded.LoadFromFile(Path("child.zi3")));
    auto* caption = dynamic_cast<TrpMemoView*>(loaded.FindObject(u"Caption"));
    auto* mid = dynamic_cast<TrpMemoView*>(loaded.FindObject(u"Mid"));
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(mid, nullptr);
    // After load, Caption carries the middle's text and the base's colour, and Mid the middle's
    // colour.
    EXPECT_EQ(caption->Text(), "Середина\r\n");
    EXPECT_EQ(caption->Color, 0x00FF00);
    EXPECT_EQ(mid->Color, 0xFF);
    EXPECT_NE(loaded.FindObject(u"Own"), nullptr);
}

TEST_F(TemplateTest, TemplatesNestedTooDeeplyStop)
{
    // t0 <- t1 <- ... <- t20: each names the one before it.
    for (int i = 0; i <= 20; ++i) {
        TrpReport level;
        // Each level has its data page made first, so the saved bytes hold it and the page added
        // below.
        level.CheckDataPage();
        auto* page = new TrpReportPage(&level);
        page->SetName(QStringLiteral("Page%1").arg(i));
        QFile file(Path("t") + QString::number(i) + QStringLiteral(".zi3"));
        QByteArray bytes = SaveReport(level);
        // Every level after the first names the one before it by a relative name, giving a chain
        // 21 deep.
        if (i > 0)
            bytes.replace("<TrpReport ", "<TrpReport ParentReport=\"t" + QByteArray::number(i - 1) + ".zi3\" ");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    // Silent mode keeps the depth error in Errors so the test can read it.
    report.LoadFromFile(Path("t20.zi3"));
    ASSERT_FALSE(report.Errors().isEmpty());
    EXPECT_TRUE(report.Errors()[0].startsWith(QStringLiteral("Слишком много вложенных шаблонов отчета у t"))) << report.Errors()[0].toStdString();
    // The loaded file's own page is there despite the chain being cut.
    EXPECT_NE(report.FindObject(u"Page20"), nullptr);
}

// A chain of templates is read once each, however deep: reading one level must not apply the
// levels below it again (2^depth loads once made a chain of 16 take minutes).
TEST_F(TemplateTest, EachTemplateOfAChainIsLoadedOnce)
{
    // A chain of nine files, c0 to c8, each naming the one before it.
    for (int i = 0; i <= 8; ++i) {
        TrpReport level;
        level.CheckDataPage();
        auto* page = new TrpReportPage(&level);
        page->SetName(QStringLiteral("Page%1").arg(i));
        QFile file(Path("c") + QString::number(i) + QStringLiteral(".zi3"));
        QByteArray bytes = SaveReport(level);
        if (i > 0)
            bytes.replace("<TrpReport ", "<TrpReport ParentReport=\"c" + QByteArray::number(i - 1) + ".zi3\" ");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    std::map<QString, int> loads;
    TrpReport report;
    // The hook replaces the template loader and counts each name. The qualified call to
    // TrpComponent's LoadFromStream reads the file without going through any override TrpReport
    // has.
    report.OnLoadTemplate = [&](TrpReport& into, const QString& name) {
        ++loads[name];
        QFile file(folder_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        into.Clear();
        into.TrpComponent::LoadFromStream(file);
    };
    report.EngineOptions().NewSilentMode = simSilent;
    // c8 itself is loaded by this call, not by the hook, so the counts below cover c0 to c7 only.
    report.LoadFromFile(Path("c8.zi3"));
    EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join(u'|').toStdString();
    // Pages from all nine levels are in the report.
    for (int i = 0; i <= 8; ++i)
        EXPECT_NE(report.FindObject(QStringLiteral("Page%1").arg(i)), nullptr) << i;
    // Each of c0 to c7 must be loaded exactly once.
    std::map<QString, int> once;
    for (int i = 0; i < 8; ++i)
        once[QStringLiteral("c%1.zi3").arg(i)] = 1;
    EXPECT_EQ(loads, once);
}

TEST_F(TemplateTest, InheritingMergesTheReportIntoTheTemplate)
{
    std::unique_ptr<TrpReport> base = BuildMinimalReport();
    base->ScriptText();
    // The template's script is what the merged report's script starts with.
    base->SetScriptText({QStringLiteral("begin"), QStringLiteral("  Base;"), QStringLiteral("end.")});
    auto* baseTitle = new TrpReportTitle(base->Pages(1));
    baseTitle->SetName(QStringLiteral("Title"));
    AddMemo(baseTitle, QStringLiteral("Shared"), 0, 0, 100, 20, QStringLiteral("из шаблона"));
    base->SaveToFile(Path("base.zi3"));

    struct Case {
        TrpInheritMode Mode;
        // The answer of the conflict dialog, used only with imDefault; mrNone where no dialog is
        // expected.
        int Answer;      // of the conflict dialog (imDefault)
        // Whether the dialog's choice is to delete the report's clashing object rather than rename
        // it.
        bool DeleteChosen;
        bool Changed;
        // Expected text of the Shared memo after inheriting, ending in CRLF.
        const char* SharedText;
        // Whether the report's own Shared memo survives under another name.
        bool RenamedCopy;
    };
    // Delete drops the report's own Shared; Rename keeps it under another name; default asks, and
    // a cancel leaves the report unchanged.
    const Case cases[] = {
        {imDelete, mrNone, true, true, "из шаблона\r\n", false},
        {imRename, mrNone, true, true, "из шаблона\r\n", true},
        {imDefault, mrCancel, true, false, "свой\r\n", false},
        {imDefault, mrOk, true, true, "из шаблона\r\n", false},
        {imDefault, mrOk, false, true, "из шаблона\r\n", true},
    };
    for (const Case& c : cases) {
        FakeServices services;
        services.InheritAnswer = c.Answer;
        services.InheritDelete = c.DeleteChosen;
        std::unique_ptr<TrpReport> report = BuildMinimalReport();
        report->SetFileName(Path("own.zi3"));
        auto* title = new TrpReportTitle(report->Pages(1));
        title->SetName(QStringLiteral("OwnTitle"));
        // Named as the template's memo, so inheriting meets a clash on this name.
        AddMemo(title, QStringLiteral("Shared"), 0, 0, 100, 20, QStringLiteral("свой"));
        // A name the template lacks; it stays in every case.
        AddMemo(title, QStringLiteral("Mine"), 0, 20, 100, 20, QStringLiteral("только свой"));
        EXPECT_EQ(report->InheritFromTemplate(Path("base.zi3"), c.Mode), c.Changed) << c.Mode << " " << c.Answer;
        auto* shared = dynamic_cast<TrpMemoView*>(report->FindObject(u"Shared"));
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->Text(), QString::fromUtf8(c.SharedText));
        EXPECT_NE(report->FindObject(u"Mine"), nullptr);
        bool copy = false;
        // Looks for a memo other than Shared with the report's own text: the renamed copy.
        for (TrpComponent* object : report->AllObjects()) {
            auto* memo = dynamic_cast<TrpMemoView*>(object);
            copy = copy || (memo != nullptr && memo != shared && memo->Text() == QStringLiteral("свой\r\n"));
        }
        EXPECT_EQ(copy, c.RenamedCopy) << c.Mode;
        if (c.Changed) {
            EXPECT_EQ(report->ParentReport(), "base.zi3");
            // The template's script comes first, then the report's own script (the default begin,
            // empty line, end.) between braces under a marker line.
            EXPECT_EQ(report->ScriptText().join(u'|'),
                      "begin|  Base;|end.|{|**********Script from parent report**********|begin||end.|}");
        }
    }
    TrpReport same;
    same.SetFileName(Path("base.zi3"));
    // A report cannot take its own file as a template: the call changes nothing and returns false.
    EXPECT_FALSE(same.InheritFromTemplate(Path("base.zi3")));
}

// --- the designer's undo: a page's or a report's objects without defaults, and back

TEST_F(ReportDocumentTest, ADetachedPageSavesItsObjectsAndLoadsThemBack)
{
    FixedReportClock clock;
    std::unique_ptr<TrpReport> report = BuildDeviceLikeReport();
    TrpComponent* page = report->FindObject(u"Page1");
    ASSERT_NE(page, nullptr);
    // Detaches the page from its report and takes ownership of it.
    std::unique_ptr<TrpComponent> detached = page->Detach();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Saved as the designer's undo saves it, without default values.
    detached->SaveToStream(buffer, true, false);
    const QByteArray saved = buffer.data();
    EXPECT_TRUE(saved.contains("<TrpReportPage Orientation=\"poLandscape\""));

    TrpReportPage restored;
    // Reopened for reading so the load starts at the beginning of what was written.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    restored.LoadFromStream(buffer);
    EXPECT_TRUE(restored.LoadErrors().isEmpty()) << restored.LoadErrors().join(u'|').toStdString();
    EXPECT_EQ(restored.AllObjects().size(), detached->AllObjects().size());
    auto* memo = dynamic_cast<TrpMemoView*>(restored.FindObject(u"DataMemo2"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->HAlign, haRight);
    EXPECT_EQ(memo->StretchMode, smActualHeight);
    QBuffer again;
    again.open(QIODevice::WriteOnly);
    restored.SaveToStream(again, true, false);
    // Saving the restored page again gives the same bytes, so nothing was lost or added on the
    // way.
    EXPECT_EQ(again.data(), saved);
}

TEST_F(ReportDocumentTest, APictureViewCanStoreItsCacheIndexForTheUndo)
{
    TrpReport report;
    auto* band = new TrpReportTitle(new TrpReportPage(&report));
    auto* picture = new TrpPictureView(band);
    picture->SetName(QStringLiteral("Picture1"));
    // 4000 bytes of picture data, so the size check below can tell whether they were written.
    picture->Picture().SetData(QStringLiteral("BMP"), QByteArray(4000, 'x'));
    picture->IsPictureStored = false;
    // Storing the cache index in place of the picture keeps the saved bytes under the picture's
    // own size.
    picture->IsImageIndexStored = true;
    picture->ImageIndex = 3;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    report.SaveToStream(buffer, true, false);
    EXPECT_LT(buffer.data().size(), 4000) << "the picture's bytes stay in the cache";
    EXPECT_TRUE(buffer.data().contains("ImageIndex=\"3\""));
}

// --- the settings of the report windows

TEST_F(ReportDocumentTest, SettingsUnderTheRegistryKeyOfTheReport)
{
    TrpReport report;
    {
        // The settings object lives only in this block; the values are checked through the
        // registry after it goes.
        std::unique_ptr<TrpIniFile> settings = report.GetIniFile();
        EXPECT_FALSE(settings->SectionExists(QStringLiteral("Fonts")));
        settings->WriteString(QStringLiteral("Fonts"), QStringLiteral("Recent"), QStringLiteral("Arial,Tahoma"));
        settings->WriteInteger(QStringLiteral("Fonts"), QStringLiteral("Count"), 2);
        settings->WriteBool(QStringLiteral("Preview"), QStringLiteral("Outline"), true);
        settings->WriteFloat(QStringLiteral("Preview"), QStringLiteral("Zoom"), 1.25);
    }
    // The section is a key below the report's one, in the program's settings.
    const platform::RegistryStore store = platform::RegistryStore::CurrentUser();
    EXPECT_EQ(store.ReadString("\\Software\\Zuvo Dideziz\\Fonts", "Recent", ""), "Arial,Tahoma");
    EXPECT_EQ(store.ReadInteger("\\Software\\Zuvo Dideziz\\Fonts", "Count", 0), 2);
    std::unique_ptr<TrpIniFile> settings = report.GetIniFile();
    EXPECT_TRUE(settings->SectionExists(QStringLiteral("Fonts")));
    EXPECT_TRUE(settings->ValueExists(QStringLiteral("Fonts"), QStringLiteral("Count")));
    // A stored text read as an integer gives the default back.
    EXPECT_EQ(settings->ReadInteger(QStringLiteral("Fonts"), QStringLiteral("Recent"), -1), -1) << "a text is no integer";
    EXPECT_TRUE(settings->ReadBool(QStringLiteral("Preview"), QStringLiteral("Outline"), false));
    EXPECT_EQ(settings->ReadFloat(QStringLiteral("Preview"), QStringLiteral("Zoom"), 0), 1.25);
    EXPECT_EQ(settings->ReadString(QStringLiteral("Nope"), QStringLiteral("X"), QStringLiteral("fallback")), "fallback");
    settings->DeleteKey(QStringLiteral("Fonts"), QStringLiteral("Count"));
    EXPECT_FALSE(settings->ValueExists(QStringLiteral("Fonts"), QStringLiteral("Count")));
    // Erasing one section leaves the others.
    settings->EraseSection(QStringLiteral("Fonts"));
    EXPECT_FALSE(settings->SectionExists(QStringLiteral("Fonts")));
    EXPECT_TRUE(settings->SectionExists(QStringLiteral("Preview")));
}

TEST_F(ReportDocumentTest, SettingsInAnIniFileAreWrittenWhenReleased)
{
    QTemporaryDir folder;
    TrpReport report;
    // A file path instead of a registry key makes the settings go to an INI file.
    report.IniFile = folder.filePath(QStringLiteral("report.ini"));
    {
        std::unique_ptr<TrpIniFile> settings = report.GetIniFile();
        settings->WriteString(QStringLiteral("Fonts"), QStringLiteral("Recent"), QStringLiteral("Arial"));
        settings->WriteFloat(QStringLiteral("Preview"), QStringLiteral("Zoom"), 0.5);
        settings->WriteBool(QStringLiteral("Preview"), QStringLiteral("Outline"), false);
        // Writes are held in memory until the settings object is released at the block's end.
        EXPECT_FALSE(QFile::exists(report.IniFile)) << "nothing is written before the release";
    }
    QFile file(report.IniFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Sections in the order written, CRLF line ends, a blank line between sections, and a false
    // boolean as 0.
    EXPECT_EQ(file.readAll().toStdString(), "[Fonts]\r\nRecent=Arial\r\n\r\n[Preview]\r\nZoom=0.5\r\nOutline=0\r\n");
    std::unique_ptr<TrpIniFile> settings = report.GetIniFile();
    // Section and key names match regardless of case.
    EXPECT_EQ(settings->ReadString(QStringLiteral("fonts"), QStringLiteral("RECENT"), QString()), "Arial");
    EXPECT_EQ(settings->ReadFloat(QStringLiteral("Preview"), QStringLiteral("Zoom"), 0), 0.5);
    EXPECT_FALSE(settings->ReadBool(QStringLiteral("Preview"), QStringLiteral("Outline"), true));
    settings->EraseSection(QStringLiteral("Fonts"));
    EXPECT_FALSE(settings->SectionExists(QStringLiteral("Fonts")));
}

// --- the services the report reaches

TEST_F(ReportDocumentTest, TheEngineAndStoreComeFromTheServicesEachHandedTheOther)
{
    // The services are created before the report, so the report takes its engine and page store
    // from them.
    FakeServices services;
    TrpReport report;
    ASSERT_NE(services.LastEngine, nullptr);
    ASSERT_NE(services.LastStore, nullptr);
    EXPECT_EQ(report.Engine(), services.LastEngine);
    EXPECT_EQ(report.PreviewPages(), services.LastStore);
    // The engine and the store each point at the other.
    EXPECT_EQ(services.LastEngine->PreviewPages(), services.LastStore);
    EXPECT_EQ(services.LastStore->Engine(), services.LastEngine);
    auto* page = new TrpReportPage(&report);
    auto* band = new TrpReportTitle(page);
    band->SetName(QStringLiteral("Title"));
    // Band names match regardless of case; an unknown name makes no call.
    report.Engine()->ShowBandByName(QStringLiteral("title"));
    report.Engine()->ShowBandByName(QStringLiteral("Nope"));
    EXPECT_EQ(services.LastEngine->Calls, QStringList{QStringLiteral("ShowBand Title")});
    report.Engine()->StopReport();
    // Stopping through the engine marks the report terminated.
    EXPECT_TRUE(report.Terminated());
    report.EngineOptions().DoublePass = true;
    // The engine reads DoublePass from the report's options as they are now.
    EXPECT_TRUE(report.Engine()->DoublePass());
}

TEST_F(ReportDocumentTest, SelectPrinterAsksForThePrinterOfThePrintOptions)
{
    FakeServices services;
    TrpReport report;
    report.PrintOptions().Printer = QStringLiteral("Laser");
    // The printer asked for is the one named in the print options.
    report.SelectPrinter();
    EXPECT_EQ(services.PrintersSelected, QStringList{QStringLiteral("Laser")});
}

// A designer that does nothing but count data-tree refreshes.
class TestDesigner : public TrpCustomDesigner {
public:
    using TrpCustomDesigner::TrpCustomDesigner;
    QStringList Code() override { return {}; }
    QString InsertExpression(const QString& expression) override { return expression; }
    void Lock() override {}
    void ReloadPages(int32_t) override {}
    void ReloadReport() override {}
    void UpdateDataTree() override { ++DataTreeUpdates; }
    void UpdatePage() override {}
    int DataTreeUpdates = 0;
};

TEST_F(ReportDocumentTest, TheDesignersModifiedFlag)
{
    TrpReport report;
    auto designer = std::make_unique<TestDesigner>(&report, false);
    report.SetDesigner(designer.get());
    designer->SetModified(false);
    EXPECT_FALSE(report.Modified());
    designer->SetModified(true);
    EXPECT_TRUE(report.Modified());
    designer->SetModified(false);
    // Setting the designer's flag to false does not clear the report's flag once it is true.
    EXPECT_TRUE(report.Modified()) << "false leaves the report's flag";
    {
        TrpUserDataSet dataSet;
        // The data set is destroyed at the end of this block, while still in the report's list.
        report.DataSets().Add(&dataSet);
    }
    EXPECT_EQ(designer->DataTreeUpdates, 1) << "a data set that goes refreshes the data tree";
    designer.reset();
    // Destroying the designer detaches it from the report.
    EXPECT_EQ(report.Designer(), nullptr);
}

TEST_F(ReportDocumentTest, StylesSetOnTheReportAreAppliedToItsMemos)
{
    TrpReport report;
    auto* band = new TrpReportTitle(new TrpReportPage(&report));
    TrpMemoView* styled = AddMemo(band, QStringLiteral("Styled"), 0, 0, 10, 10, QString());
    TrpMemoView* lost = AddMemo(band, QStringLiteral("Lost"), 0, 0, 10, 10, QString());
    // The style names differ in case from the style set; Gone is in no set.
    styled->SetStyle(QStringLiteral("Red"));
    lost->SetStyle(QStringLiteral("Gone"));
    TrpStyles styles;
    TrpStyleItem* red = styles.Add();
    red->SetName(QStringLiteral("red"));
    red->Color = clRed;
    red->Frame().Typ = 5;
    // Setting the styles applies them to the memos at once: the style is matched regardless of
    // case and its colour and frame copied in.
    report.SetStyles(&styles);
    EXPECT_EQ(styled->Color, clRed);
    EXPECT_EQ(styled->Frame().Typ, 5u);
    EXPECT_EQ(lost->Style(), "") << "a style the set does not have is dropped";
    // Passing null empties the report's styles.
    report.SetStyles(nullptr);
    EXPECT_EQ(report.Styles().Count(), 0);
}

} // namespace
