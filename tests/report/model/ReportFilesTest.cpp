// Report files: the fixtures are reports built in code and saved; each loads and saves back to
// its own bytes, in-process and through rptool, and an independent XML reader (Python's
// xml.etree) reads it. Hostile files give an error line each and never crash or hang.
//
// DAX_WRITE_REPORT_FIXTURES=1 writes the fixtures again instead of comparing them.

#include "DamagedReportFiles.h"
#include "LongPictures.h"
#include "ReportFakes.h"
#include "ReportFixtures.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/model/rpClass_views.h"
#include "report/model/rpPictureLimits.h"
#include "report/model/rpPictureSource.h"
#include "report/model/rpRes.h"
#include "report/model/rpXML.h"
#include "report/model/rpXMLSerializer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>

using namespace reporttest;

namespace {

using testsupport::ProgramRun;
using testsupport::RunProgram;

const QString kReports = QStringLiteral(DAX_REPORT_MODEL_DATA "/reports/");
const QString kHostile = QStringLiteral(DAX_REPORT_MODEL_DATA "/hostile/");

QByteArray ReadFile(const QString& fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
}

void WriteFile(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << fileName.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct Fixture {
    const char* File;
    std::function<std::unique_ptr<TrpReport>()> Build;
    const char* Password;
};

void PrintTo(const Fixture& fixture, std::ostream* out)
{
    *out << fixture.File;
}

class ReportFixtures : public testing::TestWithParam<Fixture> {
protected:
    void SetUp() override { ModelRuntime::init(); }
};

TEST_P(ReportFixtures, AreTheReportsBuiltInCode)
{
    const Fixture& fixture = GetParam();
    FixedReportClock clock(kFixtureNow);
    std::unique_ptr<TrpReport> report = fixture.Build();
    const QByteArray saved = SaveReport(*report);
    const QString fileName = kReports + QString::fromLatin1(fixture.File);
    if (qEnvironmentVariableIsSet("DAX_WRITE_REPORT_FIXTURES")) {
        QDir().mkpath(kReports);
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(saved);
        return;
    }
    EXPECT_EQ(saved.toStdString(), ReadFile(fileName).toStdString());
}

TEST_P(ReportFixtures, LoadAndSaveToTheSameBytes)
{
    const Fixture& fixture = GetParam();
    const QString fileName = kReports + QString::fromLatin1(fixture.File);
    const QByteArray bytes = ReadFile(fileName);
    TrpReport report;
    report.EngineOptions().NewSilentMode = simReThrow;
    report.ReportOptions().HiddenPassword = QString::fromUtf8(fixture.Password);
    ASSERT_TRUE(report.LoadFromFile(fileName));
    EXPECT_EQ(report.Errors().join(u'|').toStdString(), "");
    EXPECT_TRUE(report.StreamLoaded());
    EXPECT_EQ(report.ReportOptions().Password, QString::fromUtf8(fixture.Password));
    report.EngineOptions().NewSilentMode = simMessageBoxes;
    EXPECT_EQ(SaveReport(report).toStdString(), bytes.toStdString());
}

TEST_P(ReportFixtures, RptoolRoundTripsThem)
{
    const Fixture& fixture = GetParam();
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("r.zi3"));
    const QString in = kReports + QString::fromLatin1(fixture.File);
    const ProgramRun run = RunProgram({DAX_RPTOOL, "report-roundtrip", in.toStdString(), out.toStdString(),
                                       "--password", "secret"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(out), ReadFile(in));
}

TEST_P(ReportFixtures, PythonReadsThem)
{
    const Fixture& fixture = GetParam();
    const QString in = kReports + QString::fromLatin1(fixture.File);
    const ProgramRun run = RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys, xml.etree.ElementTree as E\n"
         "root = E.parse(sys.argv[1]).getroot()\n"
         "print(root.tag, root.attrib['Version'], root[0].tag, root[0].attrib['Name'])",
         in.toStdString()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "TrpReport 4.15 TrpDataPage Data\n");
}

const Fixture kFixtures[] = {
    {"minimal.zi3", BuildMinimalReport, ""},
    {"device-like.zi3", BuildDeviceLikeReport, "secret"},
    {"page-objects.zi3", BuildPageObjectsReport, ""},
};

INSTANTIATE_TEST_SUITE_P(Files, ReportFixtures, testing::ValuesIn(kFixtures));

// Every report file in the fixtures' folder, built in code here or by other tests, is kept in
// the form a save gives, so each loads without an error and saves back to its own bytes.
TEST(ReportFiles, EveryFixtureIsInItsSavedForm)
{
    ModelRuntime::init();
    const QStringList files = QDir(kReports).entryList({QStringLiteral("*.zi3")}, QDir::Files, QDir::Name);
    EXPECT_GE(files.size(), 2);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        TrpReport report;
        report.EngineOptions().NewSilentMode = simSilent;
        report.ReportOptions().HiddenPassword = kFixturePassword;
        report.LoadFromFile(kReports + name);
        EXPECT_EQ(report.Errors().join(u'|').toStdString(), "");
        EXPECT_TRUE(report.StreamLoaded());
        report.EngineOptions().NewSilentMode = simMessageBoxes;
        EXPECT_EQ(SaveReport(report).toStdString(), ReadFile(kReports + name).toStdString());
    }
}

TEST(ReportFiles, DeviceLikeFixtureHoldsWhatItWasBuiltWith)
{
    ModelRuntime::init();
    TrpReport report;
    report.EngineOptions().NewSilentMode = simReThrow;
    report.ReportOptions().HiddenPassword = kFixturePassword;
    report.LoadFromFile(kReports + QStringLiteral("device-like.zi3"));
    ASSERT_EQ(report.PagesCount(), 3);
    EXPECT_EQ(report.Pages(0)->Name(), "Data");
    auto* page = dynamic_cast<TrpReportPage*>(report.FindObject(u"Page1"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Orientation(), poLandscape);
    EXPECT_EQ(page->PaperWidth(), 297);
    EXPECT_EQ(page->LeftMargin, 10);
    auto* master = dynamic_cast<TrpMasterData*>(report.FindObject(u"MasterData1"));
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(master->KeepHeader);
    EXPECT_EQ(master->RowCount(), 0);
    EXPECT_EQ(master->DataSetName(), "DayArchiveDataSet");
    auto* footer = dynamic_cast<TrpPageFooter*>(report.FindObject(u"PageFooter1"));
    ASSERT_NE(footer, nullptr);
    EXPECT_FALSE(footer->PrintOnFirstPage);
    auto* second = dynamic_cast<TrpReportPage*>(report.FindObject(u"Page2"));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->PrintOnPreviousPage);
    auto* summary = dynamic_cast<TrpBand*>(report.FindObject(u"ReportSummary1"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->Child(), report.FindObject(u"Child1"));
    int memos = 0;
    for (TrpComponent* object : report.AllObjects()) {
        if (auto* memo = dynamic_cast<TrpMemoView*>(object)) {
            ++memos;
            EXPECT_EQ(memo->Font().Name(), "Arial");
            EXPECT_EQ(memo->Font().Height(), -13);
        }
    }
    EXPECT_GE(memos, 40);
    EXPECT_TRUE(report.EngineOptions().DoublePass);
    QStringList variables;
    report.Variables().GetVariablesList(QStringLiteral("Info"), variables);
    EXPECT_EQ(variables.join(u','), "Model,Serial,Begin,End");
    ASSERT_NE(report.Styles().Find(QStringLiteral("Heading")), nullptr);
    EXPECT_EQ(report.ReportOptions().Password, kFixturePassword);
    // The file holds the password disguised, every character code lowered by 10.
    EXPECT_TRUE(ReadFile(kReports + QStringLiteral("device-like.zi3")).contains("Password=\"i[Yh[j\""));
}

// --- large reports

// A report file of one page whose bands hold `memos` memos named M0, M1, ... in turn.
QByteArray ManyMemos(int bands, int memos)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                      "<TrpReport><TrpDataPage Name=\"Data\"/><TrpReportPage Name=\"Page1\">";
    for (int b = 0; b < bands; ++b) {
        text += "<TrpMasterData Name=\"B" + QByteArray::number(b) + "\">";
        for (int m = b; m < memos; m += bands)
            text += "<TrpMemoView Name=\"M" + QByteArray::number(m) + "\"/>";
        text += "</TrpMasterData>";
    }
    return text + "</TrpReportPage></TrpReport>\n";
}

void LoadBytes(TrpReport& report, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    report.LoadFromStream(buffer);
}

// What FindObject must answer, found the plain way: the first of AllObjects with the name.
TrpComponent* FirstNamed(const TrpComponent& scope, const QString& name)
{
    for (TrpComponent* object : scope.AllObjects()) {
        if (object->Name().compare(name, Qt::CaseInsensitive) == 0)
            return object;
    }
    return nullptr;
}

// The same for every name at once: the first object of AllObjects by case-folded name.
std::map<QString, TrpComponent*> FirstOfEveryName(const TrpComponent& scope)
{
    std::map<QString, TrpComponent*> first;
    for (TrpComponent* object : scope.AllObjects())
        first.emplace(object->Name().toCaseFolded(), object);
    return first;
}

TrpComponent* Lookup(const std::map<QString, TrpComponent*>& names, const QString& name)
{
    const auto found = names.find(name.toCaseFolded());
    return found == names.end() ? nullptr : found->second;
}

TEST(LargeReports, OneObjectOverTheLimitIsRefusedWithItsText)
{
    ModelRuntime::init();
    // Its data page, its page and its band count too; the report itself does not, as a
    // prepared page does not count itself.
    const QByteArray bytes = ManyMemos(1, kMaxReportObjects + 1 - 3);
    const QString limitText = QStringLiteral("Слишком много объектов в отчете (не более 200000)");
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    LoadBytes(report, bytes);
    EXPECT_EQ(report.Errors(), QStringList{limitText});
    EXPECT_EQ(report.FindObject(u"M0"), nullptr) << "nothing of it is made";

    QTemporaryDir folder;
    const QString in = folder.filePath(QStringLiteral("many.zi3"));
    const QString out = folder.filePath(QStringLiteral("out.zi3"));
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const ProgramRun run = RunProgram({DAX_RPTOOL, "report-roundtrip", in.toStdString(), out.toStdString()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "rptool report-roundtrip: " + limitText.toStdString() + "\n");
    EXPECT_FALSE(QFile::exists(out));
}

TEST(LargeReports, EveryObjectOfAHundredThousandIsFoundByNameThroughRenamesFreesAndMoves)
{
    ModelRuntime::init();
    constexpr int kMemos = 100000;
    TrpReport report;
    report.EngineOptions().NewSilentMode = simReThrow;
    LoadBytes(report, ManyMemos(10, kMemos));
    ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join(u'|').toStdString();
    const auto memo = [](int i) { return QStringLiteral("M%1").arg(i); };
    for (int i = 0; i < kMemos; ++i) {
        TrpComponent* found = report.FindObject(memo(i));
        ASSERT_NE(found, nullptr) << i;
        ASSERT_EQ(found->Name(), memo(i));
    }
    EXPECT_EQ(report.FindObject(u"m99999"), report.FindObject(u"M99999")) << "names ignore case";

    // Renames, frees and moves to another band, to nowhere and to another report.
    auto* band0 = dynamic_cast<TrpBand*>(report.FindObject(u"B0"));
    auto* band1 = dynamic_cast<TrpBand*>(report.FindObject(u"B1"));
    ASSERT_NE(band0, nullptr);
    ASSERT_NE(band1, nullptr);
    TrpReport other;
    auto* otherPage = new TrpReportPage(&other);
    std::vector<std::unique_ptr<TrpComponent>> detached;
    for (int i = 0; i < kMemos; i += 7)
        report.FindObject(memo(i))->SetName(QStringLiteral("R%1").arg(i));
    int gone = 0; // freed or taken out of the report
    for (int i = 3; i < kMemos; i += 11) {
        if (TrpComponent* freed = report.FindObject(memo(i))) {
            delete freed;
            ++gone;
        }
    }
    for (int i = 5; i < kMemos; i += 13) {
        if (TrpComponent* moved = report.FindObject(memo(i)))
            moved->SetParent(band0);
    }
    for (int i = 9; i < kMemos; i += 101) {
        if (TrpComponent* moved = report.FindObject(memo(i))) {
            moved->SetParent(otherPage);
            ++gone;
        }
    }
    for (int i = 1; i < kMemos; i += 1009) {
        if (TrpComponent* moved = report.FindObject(memo(i))) {
            detached.push_back(moved->Detach());
            ++gone;
        }
    }
    // A whole band leaves the report and comes back under another page.
    std::unique_ptr<TrpComponent> band1Alone = band1->Detach();
    EXPECT_EQ(report.FindObject(u"M11"), nullptr);
    EXPECT_EQ(band1->FindObject(u"M11"), FirstNamed(*band1, QStringLiteral("M11")));
    band1Alone.release()->SetParent(report.FindObject(u"Page1"));

    const std::map<QString, TrpComponent*> inReport = FirstOfEveryName(report);
    const std::map<QString, TrpComponent*> inOther = FirstOfEveryName(other);
    int found = 0;
    for (int i = 0; i < kMemos; ++i) {
        const QString name = i % 7 == 0 ? QStringLiteral("R%1").arg(i) : memo(i);
        ASSERT_EQ(report.FindObject(name), Lookup(inReport, name)) << i;
        ASSERT_EQ(other.FindObject(name), Lookup(inOther, name)) << i;
        found += report.FindObject(name) != nullptr ? 1 : 0;
        if (i % 7 == 0) {
            ASSERT_EQ(report.FindObject(memo(i)), nullptr) << i;
        }
    }
    EXPECT_GT(gone, kMemos / 12);
    EXPECT_EQ(found, kMemos - gone) << "freed and moved objects are not found";
    for (const auto& alone : detached)
        EXPECT_EQ(report.FindObject(alone->Name()), nullptr);
    // Found from an object inside the tree: only below it.
    EXPECT_EQ(band0->FindObject(u"M5"), FirstNamed(*band0, QStringLiteral("M5")));
    EXPECT_EQ(band0->FindObject(u"M2"), nullptr);
    // The same name twice (moved in from elsewhere): the first in tree order.
    auto* twin = new TrpMemoView(otherPage);
    twin->SetName(QStringLiteral("M2"));
    twin->SetParent(band0);
    EXPECT_EQ(report.FindObject(u"M2"), FirstNamed(report, QStringLiteral("M2")));
    EXPECT_EQ(report.FindObject(u"M2"), twin) << "band B0 comes before band B2";
}

// --- hostile files

struct HostileCase {
    const char* File;
    const char* Error;   // the beginning of the one error line
    bool Template = false; // names a template (which a copy elsewhere would not find)
    // What the element at fault holds: the error names the file and the byte its '<' stands at,
    // "Отчёт «FILE», байт N: ERROR". None: the error is of the whole file ("%1" in it the file).
    const char* At = nullptr;
};

// The one error line a hostile file gives, read from `path`: the byte of its element found in
// the file itself.
std::string ExpectedError(const HostileCase& c, const QString& path)
{
    if (c.At == nullptr) {
        // "%1": the file as it was opened.
        const QString error = QString::fromUtf8(c.Error);
        return (error.contains(u"%1") ? error.arg(path) : error).toStdString();
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const qsizetype at = bytes.lastIndexOf('<', bytes.indexOf(c.At));
    return "Отчёт «" + path.toStdString() + "», байт " + std::to_string(at) + ": " + c.Error;
}

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.File;
}

class HostileReports : public testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override { ModelRuntime::init(); }
};

TEST_P(HostileReports, GiveAnErrorLineEach)
{
    const HostileCase& c = GetParam();
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.LoadFromFile(kHostile + QString::fromLatin1(c.File));
    ASSERT_EQ(report.Errors().size(), 1) << report.Errors().join(u'|').toStdString();
    EXPECT_TRUE(report.Errors()[0].startsWith(QString::fromStdString(ExpectedError(c, kHostile + QString::fromLatin1(c.File)))))
        << report.Errors()[0].toStdString();
    if (c.Template)
        return;
    // What was read stays usable: it saves and loads again.
    const QByteArray saved = SaveReport(report);
    TrpReport again;
    again.EngineOptions().NewSilentMode = simSilent;
    QBuffer buffer;
    buffer.setData(saved);
    buffer.open(QIODevice::ReadOnly);
    again.LoadFromStream(buffer);
    EXPECT_EQ(SaveReport(again), saved);
}

TEST_P(HostileReports, RptoolPrintsTheErrorAndWritesNothing)
{
    const HostileCase& c = GetParam();
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("x.zi3"));
    const ProgramRun run = RunProgram(
        {DAX_RPTOOL, "report-roundtrip", (kHostile + QString::fromLatin1(c.File)).toStdString(), out.toStdString()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("rptool report-roundtrip: " + ExpectedError(c, kHostile + QString::fromLatin1(c.File)), 0), 0u)
        << run.err;
    EXPECT_FALSE(QFile::exists(out));
}

const HostileCase kHostileCases[] = {
    {"page-in-memo.zi3", "Недопустимое размещение объекта класса TrpReportPage", false, "<TrpReportPage Name=\"Page2\""},
    {"template-self.zi3", "Шаблон отчета template-self.zi3 ссылается на самого себя", true},
    {"template-a.zi3", "Шаблон отчета template-a.zi3 ссылается на самого себя", true},
    {"rowcount-huge.zi3", "Неверное значение свойства RowCount=\"2000000000\"", false, "RowCount=\"2000000000\""},
    {"columns-negative.zi3", "Неверное значение свойства Columns=\"-5\"", false, "Columns=\"-5\""},
    // A number that is none is the property's own error, in the program's words (it was the
    // conversion's, in English and naming no property).
    {"nan-widths.zi3", "Неверное значение свойства Width=\"nan\"", false, "Width=\"nan\""},
    // A file of another kind (here an archive's first bytes) names the file and what it lacks.
    {"not-xml.zi3", "Отчёт «%1» не открыт: в его начале нет заголовка XML, это не файл отчёта"},
};

INSTANTIATE_TEST_SUITE_P(Files, HostileReports, testing::ValuesIn(kHostileCases));

class PicturesNotHeld : public testsupport::UnderLocale {
protected:
    void SetUp() override
    {
        testsupport::UnderLocale::SetUp();
        ModelRuntime::init();
    }

    // The file `path` written with `content`, and `report` made of one picture view "Chart" whose
    // EMF of `length` bytes from `offset` the report does not hold: held in memory (the bytes of
    // `content`) or standing in that file.
    static void OnePictureNotHeld(TrpReport& report, const QString& path, const QByteArray& content, qint64 offset,
                                  qint64 length, bool held)
    {
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(content), content.size());
        }
        QFile opened(path);
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
        // The same report each time, to the dates it was made and changed.
        report.ReportOptions().CreateDate = report.ReportOptions().LastChange = 45000.5;
        auto* page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto* band = new TrpReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        auto* view = new TrpPictureView(band);
        view->SetName(QStringLiteral("Chart"));
        view->Picture().SetOmitted(QStringLiteral("EMF"), length,
                                   held ? TrpPictureSource::InBytes(content, offset, length, false)
                                        : TrpPictureSource::InFile(opened.handle(), offset, length, false));
        ASSERT_NE(view->Picture().Source(), nullptr);
    }
};

// A picture the report does not hold is saved with its bytes copied from where it stands: the
// file it was read from, while that file holds them as they were read, or the bytes held in
// memory (a report read whole), whatever becomes of the file. A save nobody can be asked about
// refuses (naming the file) once the file's bytes changed, and a save the user agreed to leave
// it out writes its kind and length only; a change beside them leaves it whole, and so does the
// file's removal (the copy reads the file it opened). Written over in place with the file's size
// and time kept, the bytes alone tell, in any block of the picture's: such a file was copied as
// it stood. Python reads the picture the first file saved of each outcome holds; the others are
// the same bytes. (Bytes held in memory ended the program at the question before the save.)
TEST_P(PicturesNotHeld, AreSavedFromWhereTheyStandOnlyAsTheyWereRead)
{
    // The picture: from byte kBefore of its file to kAfter bytes before the end, some blocks of
    // what the save reads at a time long.
    constexpr qint64 kBefore = 4096;
    constexpr qint64 kAfter = 4096;
    constexpr qint64 kLength = 3 * 1024 * 1024 + 12345;
    constexpr qint64 kSize = kBefore + kLength + kAfter;
    constexpr qint64 kAppended = -1;
    constexpr qint64 kUntouched = -2;
    constexpr qint64 kRemoved = -3;
    struct Rewrite {
        const char* name;
        qint64 at;         // the byte written over, kept the size and time; kAppended, kUntouched, kRemoved
        bool keepsPicture; // the save writes the picture whole from the file
    };
    const Rewrite kRewrites[] = {
        {"nothing written", kUntouched, true},
        {"the file removed", kRemoved, true},
        {"a byte appended", kAppended, false},
        {"its first byte, size and time kept", kBefore, false},
        {"a byte of its second block, size and time kept", kBefore + 1024 * 1024 + 77, false},
        {"its last byte, size and time kept", kBefore + kLength - 1, false},
        {"the byte before it, size and time kept", kBefore - 1, true},
        {"the byte after it, size and time kept", kBefore + kLength, true},
    };
    QByteArray content(kSize, Qt::Uninitialized);
    for (qint64 i = 0; i < kSize; ++i)
        content[i] = static_cast<char>((i * 7 + i / 251) % 253);
    const QByteArray picture = content.mid(kBefore, kLength);
    const std::string whole =
        "EMF " + std::to_string(kLength) + " " +
        QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex().toStdString();
    const std::string leftOut = "EMF " + std::to_string(kLength) + " kind and length only";

    std::map<bool, QByteArray> firstSaved; // by whether the picture is kept: the first file so saved
    for (const bool held : {false, true}) {
        for (const Rewrite& rewrite : kRewrites) {
            for (const auto mode : {TrpReport::LeftOutPictures::Refused, TrpReport::LeftOutPictures::KindAndLength}) {
                const bool refused = mode == TrpReport::LeftOutPictures::Refused;
                const bool kept = held || rewrite.keepsPicture;
                SCOPED_TRACE(std::string(held ? "held in memory, " : "in its file, ") + rewrite.name
                             + (refused ? ", refused" : ", left out"));
                QTemporaryDir folder;
                const QString source = folder.filePath(QStringLiteral("Рисунок.emf"));
                TrpReport report;
                OnePictureNotHeld(report, source, content, kBefore, kLength, held);
                if (HasFatalFailure())
                    return;

                if (rewrite.at == kAppended) {
                    QFile file(source);
                    ASSERT_TRUE(file.open(QIODevice::Append));
                    file.write("\n");
                } else if (rewrite.at == kRemoved) {
                    ASSERT_TRUE(QFile::remove(source));
                } else if (rewrite.at != kUntouched) {
                    testsupport::RewriteKeepingSizeAndTime(source.toStdString(), rewrite.at);
                    if (HasFatalFailure())
                        return;
                }
                const QString saved = folder.filePath(QStringLiteral("saved.zi3"));
                const QByteArray earlier = "the report saved before";
                {
                    QFile file(saved);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    file.write(earlier);
                }
                if (refused && !kept) {
                    try {
                        report.SaveToFile(saved, mode);
                        ADD_FAILURE() << "the save was not refused";
                    } catch (const EComponentError& error) {
                        EXPECT_EQ(error.Message(), "Отчёт не записан: эти рисунки длиннее, чем отчёт держит в памяти, а файлы, "
                                                   "из которых они сохраняются, с тех пор изменились:\nChart: EMF, " +
                                                       std::to_string(kLength) + " байт, файл «" +
                                                       QFileInfo(source).canonicalFilePath().toStdString() + "»");
                    }
                    EXPECT_EQ(ReadFile(saved), earlier) << "the refused save wrote the file";
                    continue;
                }
                report.SaveToFile(saved, mode);
                const QByteArray bytes = ReadFile(saved);
                if (const auto first = firstSaved.find(kept); first != firstSaved.end()) {
                    EXPECT_TRUE(bytes == first->second) << "another file than the first that kept the picture or left it out";
                    continue;
                }
                EXPECT_EQ(testsupport::PictureInFile(saved.toStdString()), kept ? whole : leftOut);
                firstSaved[kept] = bytes;
            }
        }
    }
}

// The file a picture is copied from written to while the save copies it (the save's output
// took its time, meanwhile another program wrote to the file): the save stops there, in the
// program's words naming the file, whether or not the user agreed to leave out pictures whose
// files changed before; bytes held in memory are copied whole whatever becomes of the file. A
// file written to after the question before the save (which found nothing to ask) is not left
// out either: the save stops the same way, unless the user agreed to leave it out.
TEST_P(PicturesNotHeld, AFileChangedWhileTheSaveCopiesItStopsTheSave)
{
    constexpr qint64 kLength = 3 * 1024 * 1024 + 12345;
    QByteArray content(kLength, Qt::Uninitialized);
    for (qint64 i = 0; i < kLength; ++i)
        content[i] = static_cast<char>((i * 13 + i / 257) % 251);
    for (const bool held : {false, true}) {
        for (const bool leaveOut : {false, true}) {
          for (const bool beforeTheCopy : {false, true}) {
            SCOPED_TRACE(std::string(held ? "held in memory" : "in its file") + (leaveOut ? ", left out if asked" : "")
                         + (beforeTheCopy ? ", written to before the copy" : ", written to during the copy"));
            QTemporaryDir folder;
            const QString source = folder.filePath(QStringLiteral("Рисунок.emf"));
            TrpReport report;
            OnePictureNotHeld(report, source, content, 0, kLength, held);
            if (HasFatalFailure())
                return;
            const auto append = [&source] {
                QFile file(source);
                ASSERT_TRUE(file.open(QIODevice::Append));
                file.write("\n");
            };
            if (beforeTheCopy)
                append();
            testsupport::SlowOutput output(1 << 20, beforeTheCopy ? std::function<void()>() : append);
            const TrpPictureCopyThrough copyThrough(leaveOut);
            const bool leftOut = !held && beforeTheCopy && leaveOut;
            try {
                report.SaveToStream(output);
                EXPECT_TRUE(held || leftOut) << "the save went on";
            } catch (const EPictureSourceChanged& changed) {
                EXPECT_FALSE(held) << "bytes held in memory were taken for a file";
                EXPECT_FALSE(leftOut) << "the save did not leave out what the user agreed to";
                EXPECT_EQ(changed.Message(), "Отчёт не записан: файл «" + QFileInfo(source).canonicalFilePath().toStdString()
                                                 + "», из которого копировался рисунок длиной " + std::to_string(kLength)
                                                 + " байт, изменился, пока из него читался");
            }
            if (held) {
                EXPECT_GT(output.Written(), 2 * kLength) << "the picture's digits were not all written";
            }
            if (leftOut) {
                EXPECT_LT(output.Written(), kLength) << "the picture was written";
            }
          }
        }
    }
}

// A report file written to while it is read holds neither the report it held nor the one it
// holds now: it is not opened, and the load says so naming the file, whether its picture is held
// in memory or left in the file; the same file read after the change opens.
TEST_P(PicturesNotHeld, AFileChangedWhileItIsReadIsNotOpened)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Отчёт.zi3"));
    {
        TrpReport made;
        auto* view = new TrpPictureView(new TrpReportTitle(new TrpReportPage(&made)));
        view->SetName(QStringLiteral("Chart"));
        TrpPicture picture;
        QByteArray bytes(3 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7 % 256);
        picture.SetData(QStringLiteral("EMF"), bytes);
        view->SetPicture(picture);
        made.SaveToFile(path);
    }
    const QByteArray original = ReadFile(path);
    const qsizetype digits = original.indexOf("PropData=\"") + 10;
    struct Change {
        const char* name;
        qint64 after; // the bytes read before the file is written to
    };
    const Change kChanges[] = {
        {"before its picture", digits / 2},
        {"within its picture's digits", digits + 2 * 1024 * 1024},
        {"after its picture", original.size() - 64},
    };
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        QFile::remove(path);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(original);
        }
        testsupport::FileChangedWhileRead file(path, change.after, [&path] {
            QFile other(path);
            ASSERT_TRUE(other.open(QIODevice::Append));
            other.write("\n");
        });
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TrpReport report;
        report.EngineOptions().NewSilentMode = simSilent;
        report.LoadFromStream(file);
        EXPECT_TRUE(file.Changed());
        EXPECT_EQ(report.Errors().join(u'|').toStdString(), "Файл «" + path.toStdString() + "» не открыт: он изменился, пока его читали");
        TrpReport again;
        again.LoadFromFile(path);
        EXPECT_TRUE(again.Errors().isEmpty()) << again.Errors().join(u'|').toStdString();
    }
}
// A report file whose long value of digits (the picture's defined properties) holds another
// character halfway: held whole as the report holds such a picture, or past that and left in the
// file. report-roundtrip refuses it naming the file, what is wrong and the byte where it stands,
// in the words a prepared report's refusal uses, once the reader has read that far ahead, and
// writes nothing. (Held, it was read whole as a text, four times the memory and time of the
// sound file, then refused as a bare "Invalid hexadecimal text"; left in the file, as a bare
// "Invalid file format".)
TEST_P(PicturesNotHeld, ADamagedLongValueIsRefusedNamingTheFileAndTheByte)
{
    const QByteArray start = QByteArray(40, '\x01') + QByteArray(" EMF") + QByteArray(64, '\x02');
    const struct {
        const char* name;
        qint64 length;
    } kCases[] = {{"held", 1024 * 1024}, {"left in the file", kMaxHeldValueBytes + 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Отчёт с рисунком.zi3"));
        {
            TrpReport made;
            auto* view = new TrpPictureView(new TrpReportTitle(new TrpReportPage(&made)));
            view->SetName(QStringLiteral("Chart"));
            TrpPicture picture;
            picture.SetData(QStringLiteral("EMF"), start);
            view->SetPicture(picture);
            made.SaveToFile(path);
        }
        testsupport::PutLongPicture(path.toStdString(), "EMF", start, c.length);
        if (HasFatalFailure())
            return;
        qint64 at = 0;
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const QByteArray head = file.read(1 << 16);
            at = head.indexOf("Picture.PropData=\"") + 18 + (c.length & ~qint64{1});
            ASSERT_TRUE(file.seek(at));
            ASSERT_EQ(file.write("G"), 1);
        }
        const QString out = folder.filePath(QStringLiteral("out.zi3"));
        const ProgramRun run = RunProgram(
            testsupport::WithLocale(GetParam(), {DAX_RPTOOL, "report-roundtrip", path.toStdString(), out.toStdString()}));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "rptool report-roundtrip: Отчёт «" + path.toStdString() + "» не открыт: на байте " + std::to_string(at)
                               + " среди шестнадцатеричных цифр рисунка стоит другой знак\n");
        EXPECT_FALSE(QFile::exists(out));
    }
}

// Report files as other programs write them and as files get damaged, through rptool
// report-roundtrip: the picture's digits in lower case or both cases, and the apostrophe as a
// decimal or hexadecimal character reference, open as the sound file does (the copy written is
// the sound file's copy byte for byte); a digit lost is refused naming the file and the byte
// where the digits end, and nothing is written. (Lower-case digits were read as a text, four
// times the memory; a digit lost was read whole as a text, then refused as "Stream read error";
// "&#x27;" was '"x27" is an invalid integer'.)
TEST_P(PicturesNotHeld, DamagedOrForeignFilesOpenOrAreRefusedNamingTheByte)
{
    using namespace damagedreports;
    QTemporaryDir folder;
    const QByteArray sound = SoundReportBytes();
    ASSERT_GT(DigitsEnd(sound) - DigitsStart(sound), kMinHeldHexDigits) << "the picture is not held as its bytes";
    const QString soundPath = folder.filePath(QStringLiteral("Исходный.zi3"));
    WriteFile(soundPath, sound);
    const QString soundCopy = folder.filePath(QStringLiteral("Исходный, копия.zi3"));
    const ProgramRun first = RunProgram(testsupport::WithLocale(
        GetParam(), {DAX_RPTOOL, "report-roundtrip", soundPath.toStdString(), soundCopy.toStdString()}));
    ASSERT_EQ(first.status, 0) << first.err;
    const QByteArray expected = ReadFile(soundCopy);
    ASSERT_TRUE(expected.contains("It's «Пример»"));
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.Name);
        const QByteArray changed = damage.Change(sound);
        const QString path = folder.filePath(QString::fromUtf8(damage.Name) + QStringLiteral(".zi3"));
        WriteFile(path, changed);
        const QString out = folder.filePath(QStringLiteral("out.zi3"));
        const ProgramRun run = RunProgram(
            testsupport::WithLocale(GetParam(), {DAX_RPTOOL, "report-roundtrip", path.toStdString(), out.toStdString()}));
        if (*damage.Error == 0) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(ReadFile(out) == expected) << "not the sound file's picture and text";
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "rptool report-roundtrip: " + Refusal(path, damage, changed) + "\n");
            EXPECT_FALSE(QFile::exists(out));
        }
        QFile::remove(out);
    }
}

DAX_INSTANTIATE_UNDER_LOCALES(PicturesNotHeld);

} // namespace
