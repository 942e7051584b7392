// Every file the system writes, written under the test's locale and again under the C locale,
// byte for byte the same, and read back by a reader of its own: the exports (PDF, RTF, HTML
// with its style sheet and pictures, the workbook in both writers), the PDF-file printer's
// file, the GIF writer, prepared reports (.zp3), report files, data files (.daxdat) and
// configuration files (.zivaze) saved from the main window, and the settings (the registry
// store's JSON, an ini file). Qt sets the C library's locale from the environment at start-up,
// so under a Russian one anything that formats or reads numbers with the C library's functions
// writes a decimal comma: the workbook did ("10,75" row heights, which no reader takes).
//
// What follows the locale by design: the texts a report shows (numbers and dates made by the
// report's formats, which the program takes from the system's locale, so "94,147" and
// "01.01.2026" for a Russian user). Both writes of a case run with the formats of the test's
// locale, so those texts are the same in both and what is compared is what the writers add:
// every number of the files' own structure (coordinates, sizes, margins, colours, cell values,
// settings) is written with a point whatever the locale. The clock is fixed and the PDF's
// identifier pinned (the PDF-file printer's creation date, which Qt takes from the system's
// clock, is masked); both writes use the same folder, so paths written into files agree too.

#include "app/DaxFrame.h"
#include "app/MainFrame.h"

#include "AppTestSupport.h"
#include "ConfigurationReplay.h"
#include "DataFile.h"
#include "DemoState.h"
#include "DesignerWindowFixture.h"
#include "ExportFixtures.h"
#include "FakePrompts.h"
#include "ReportFakes.h"
#include "Instrument.h"
#include "PreparedPagesBuilder.h"
#include "RtfChecks.h"
#include "RtlFallbackChecks.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "device/Daxhelper.h"
#include "platform/Files.h"
#include "platform/RegistryStore.h"
#include "report/core/FormatSettings.h"
#include "report/designer/DesignerRuntime.h"
#include "report/engine/EngineServices.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportDefaults.h"
#include "report/export/rpExportHTML.h"
#include "report/export/rpExportPDF.h"
#include "report/export/rpExportRTF.h"
#include "report/export/rpExportXLS.h"
#include "report/model/rpClass_ini.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpVariables.h"
#include "report/script/sc_iinterpreter_script.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <type_traits>

namespace {

using apptest::Child;

const QString kTools = QStringLiteral(DAX_EXPORT_TOOLS);

// The formats of the reports' texts: the test locale's, as the program takes the system's,
// for both writes of a case.
const FormatSettings* gReportFormats = &FormatSettings::C();

const FormatSettings& ReportFormats()
{
    return *gReportFormats;
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where two files part: empty when they are the same, else the first differing offset with
// the bytes around it in each.
std::string Difference(const QByteArray& a, const QByteArray& b)
{
    if (a == b)
        return {};
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const auto around = [at](const QByteArray& bytes) {
        return bytes.mid(std::max<qsizetype>(0, at - 40), 80).toStdString();
    };
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " +
           std::to_string(at) + ":\n  " + around(a) + "\n  " + around(b);
}

// The files below a folder, by their paths relative to it.
std::map<QString, QByteArray> FilesBelow(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        files[QDir(folder).relativeFilePath(path)] = Bytes(path);
    }
    return files;
}

std::vector<QString> FilesEndingIn(const QString& folder, const QString& suffix)
{
    std::vector<QString> paths;
    for (const auto& [name, bytes] : FilesBelow(folder))
        if (name.endsWith(suffix))
            paths.push_back(QDir(folder).filePath(name));
    return paths;
}

// A helper program's outcome: its exit status, a colon and what it printed.
std::string Outcome(const std::vector<std::string>& argv)
{
    const auto run = testsupport::RunProgram(argv);
    return std::to_string(run.status) + ":" + run.out + run.err;
}

std::string Tool(const char* script)
{
    return QDir(kTools).absoluteFilePath(QString::fromLatin1(script)).toStdString();
}

// --- the reports ---------------------------------------------------------------------------------

// A fixture report of the exports' tests (the export runtime started), prepared with the test
// locale's formats: the archive (two days of hours, numbers "%2.3f", the title with a paragraph
// gap of 1.5 pixels and a line spacing of 2.5) or the graphics (lines, shapes, check boxes,
// pictures, links, an outline).
struct FixtureReport {
    // The memos of rtl-fallback.zi3 (letters their fonts lack, drawn in a fallback face).
    struct RightToLeft {};
    explicit FixtureReport(RightToLeft)
    {
        Begin();
        enginefixtures::BuildRtlFallback(report, keep);
        EXPECT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
    }

    void Begin()
    {
        report.EngineOptions().NewSilentMode = simSilent;
        report.ShowProgress = false;
        report.Script().SetFormatSettings(ReportFormats());
    }

    explicit FixtureReport(bool archive)
    {
        Begin();
        if (archive) {
            exportfixtures::BuildArchive(report, keep);
            keep.front()->LoadFromText(exportfixtures::HoursCsv(48), QStringLiteral("Hours"));
            auto* title = dynamic_cast<TrpMemoView*>(report.FindObject(u"Title"));
            EXPECT_NE(title, nullptr);
            if (title != nullptr) {
                title->ParagraphGap = 1.5;
                title->LineSpacing = 2.5;
            }
        } else {
            exportfixtures::BuildGraphics(report, keep);
            keep.front()->LoadFromText(exportfixtures::GraphicsCsv(), QStringLiteral("Rows"));
        }
        EXPECT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
    }

    TrpReport report;
    enginefixtures::DataSets keep;
};

const QString kGuid = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");

// An export of a prepared report into `file`, with the device frame's settings, no windows,
// and `set` applied last.
template <class Filter>
void Export(TrpReport& report, const QString& file, const std::function<void(Filter&)>& set = {})
{
    auto filter = TrpCustomExportFilter::CreateNoRegister<Filter>();
    ApplyDeviceFrameSettings(*filter);
    filter->ShowDialog = false;
    filter->ShowProgress = false;
    filter->FileName = file;
    if constexpr (std::is_same_v<Filter, TrpPDFExport>)
        filter->GuidText = [] { return kGuid; };
    if (set)
        set(*filter);
    EXPECT_TRUE(report.Export(filter.get())) << report.Errors().join(u'\n').toStdString();
    EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join(u'\n').toStdString();
}

// A number of the archive (P2 of the first hour) as the report shows it in the test's locale.
QString ShownNumber()
{
    return QStringLiteral("94") + ReportFormats().DecimalSeparator + QStringLiteral("147");
}

// --- the readers ------------------------------------------------------------------------------

void ExpectPdfReads(const QString& pdf, const QString& text)
{
    EXPECT_EQ(Outcome({"qpdf", "--check", pdf.toStdString()}).rfind("0:", 0), 0u) << pdf.toStdString();
    const std::string words = Outcome({"pdftotext", "-layout", pdf.toStdString(), "-"});
    EXPECT_EQ(words.rfind("0:", 0), 0u) << words;
    EXPECT_NE(words.find(text.toStdString()), std::string::npos) << text.toStdString();
}

void ExpectHtmlReads(const QString& folder)
{
    const std::vector<QString> pages = FilesEndingIn(folder, QStringLiteral(".html"));
    EXPECT_FALSE(pages.empty());
    for (const QString& page : pages) {
        const std::string check = Outcome({"/usr/bin/python3", Tool("check_html_tables.py"), page.toStdString()});
        EXPECT_EQ(check.rfind("0:ok tables=", 0), 0u) << check;
    }
}

// What openpyxl reads of a workbook (dump_xlsx.py); empty when it refuses the file.
QJsonObject Workbook(const QString& xlsx)
{
    const auto run = testsupport::RunProgram({"/usr/bin/python3", Tool("dump_xlsx.py"), xlsx.toStdString()});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0 ? QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object() : QJsonObject();
}

// The archive's workbook: its page's 10 mm margins (2.6 points a millimetre, in inches), row
// heights and column widths of its own, and with the fast writer the archive's numbers as
// numbers (read from the texts the locale's formats wrote).
void ExpectArchiveWorkbook(const QString& xlsx, bool fast)
{
    const QJsonObject workbook = Workbook(xlsx);
    ASSERT_FALSE(workbook.isEmpty());
    EXPECT_NEAR(workbook.value(QStringLiteral("margins")).toObject().value(QStringLiteral("left")).toDouble(),
                10 * 2.6 / 72, 1e-9);
    EXPECT_FALSE(workbook.value(QStringLiteral("row_heights")).toObject().isEmpty());
    EXPECT_FALSE(workbook.value(QStringLiteral("column_widths")).toObject().isEmpty());
    bool found = false;
    for (const QJsonValue cell : workbook.value(QStringLiteral("cells")).toObject()) {
        const QJsonObject c = cell.toObject();
        if (fast && c.value(QStringLiteral("type")).toString() == QStringLiteral("n"))
            found = found || std::abs(c.value(QStringLiteral("value")).toDouble() - 94.147) < 1e-9;
        if (!fast)
            found = found || c.value(QStringLiteral("value")).toString() == ShownNumber();
    }
    EXPECT_TRUE(found) << (fast ? "the number 94.147" : ShownNumber().toStdString());
}

// --- the main window ------------------------------------------------------------------------

// The main window, its settings in `folder`, with the demo instrument's data file opened
// through "Файл → Открыть" from a folder of its own.
struct DemoWindow {
    explicit DemoWindow(const QString& folder) : home(qgetenv("DAXCONFIG_HOME"))
    {
        qputenv("DAXCONFIG_HOME", QFile::encodeName(folder));
        form = std::make_unique<TMainForm>();
        form->SetPrompts(&prompts);
        daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax01), 1);
        const QString demo = source.filePath(QStringLiteral("demo.daxdat"));
        daxsim::SaveInstrumentDataFile(instrument, QFile::encodeName(demo).toStdString());
        prompts.answer = false;
        prompts.openName = demo;
        Child<QAction>(*form, "FileOpen")->trigger();
    }
    ~DemoWindow()
    {
        form->close(); // stores the window's settings
        form.reset();
        qputenv("DAXCONFIG_HOME", home);
    }

    QByteArray home;
    QTemporaryDir source;
    testsupport::FakePrompts prompts;
    std::unique_ptr<TMainForm> form;
};

// The simulated instrument takes every frame of a configuration file.
void ExpectConfigurationReplays(const QString& path)
{
    std::vector<uint8_t> file;
    ASSERT_TRUE(platform::ReadFileBytes(QFile::encodeName(path).toStdString(), size_t{1} << 20, file));
    daxsim::Instrument fresh(daxsim::FixtureState(daxsim::Model::Dax01), 1);
    std::vector<std::vector<uint8_t>> answers;
    ASSERT_NO_FATAL_FAILURE(apptest::ReplayConfiguration(file, fresh, answers));
    EXPECT_FALSE(answers.empty());
    for (size_t e = 0; e < answers.size(); ++e) {
        ASSERT_GE(answers[e].size(), 2u) << e;
        EXPECT_EQ(answers[e][1], 0x10) << e;
    }
}

// --- the designer's settings ----------------------------------------------------------------

// The designer window opened on a report whose settings go to `store` (a registry key or an
// ini file), its scale and grid steps changed, and closed: it writes its settings then.
void CloseDesignerWithSettings(const QString& store)
{
    DesignerRuntime::SetFormats(ReportFormats());
    TrpReport report;
    report.IniFile = store;
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetDefaults();
    auto form = ShowDesigner(report);
    form->SetPage(page);
    form->SetScale(1.5);
    form->SetGridSize1(0.25);
    form->SetGridSize2(0.125);
    form->CloseNow();
}

const QString kDesignerSection = QStringLiteral("Form4.TrpDesignerForm");

// --- the table ------------------------------------------------------------------------------

struct WriterCase {
    const char* name;
    // Writes into the folder what the user's road writes there.
    std::function<void(const QString& folder)> write;
    // Reads the files written under the test's locale back.
    std::function<void(const QString& folder)> readBack;
    // What a file holds that no test can pin, put in a fixed form before the comparison.
    std::function<QByteArray(QByteArray)> unpinned = [](QByteArray bytes) { return bytes; };
};

// Qt's PDF writer puts the time of writing into the file as its creation date.
QByteArray CreationDateMasked(QByteArray pdf)
{
    static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:[0-9Z+'-]*\\)"));
    return QString::fromLatin1(pdf).replace(date, QStringLiteral("/CreationDate (D:)")).toLatin1();
}

QString In(const QString& folder, const char* name)
{
    return QDir(folder).filePath(QString::fromUtf8(name));
}

const std::vector<WriterCase>& Cases()
{
    static const std::vector<WriterCase> cases = {
        {"PDF of the archive, as the device frame exports it",
         [](const QString& folder) {
             FixtureReport archive(true);
             Export<TrpPDFExport>(archive.report, In(folder, "archive.pdf"));
         },
         [](const QString& folder) { ExpectPdfReads(In(folder, "archive.pdf"), ShownNumber()); }},
        {"PDF of the graphics, fonts embedded, with its outline",
         [](const QString& folder) {
             FixtureReport graphics(false);
             Export<TrpPDFExport>(graphics.report, In(folder, "graphics.pdf"), [](TrpPDFExport& f) {
                 f.EmbeddedFonts = true;
                 f.Outline = true;
             });
         },
         [](const QString& folder) { ExpectPdfReads(In(folder, "graphics.pdf"), QStringLiteral("Графика")); }},
        {"the PDF-file printer's file of the archive",
         [](const QString& folder) {
             TrpEngineServices services;
             services.PdfFilePrinter = TrpPdfFilePrinterMode::Forced;
             const EngineServicesScope printers(services);
             FixtureReport archive(true);
             archive.report.PrintOptions().ShowDialog = false;
             archive.report.PrintOptions().PrnOutFileName = In(folder, "printed.pdf");
             EXPECT_TRUE(archive.report.Print()) << archive.report.Errors().join(u'\n').toStdString();
         },
         [](const QString& folder) { ExpectPdfReads(In(folder, "printed.pdf"), ShownNumber()); },
         CreationDateMasked},
        {"PDF of memos whose letters their fonts lack, in fallback faces",
         [](const QString& folder) {
             FixtureReport fallback{FixtureReport::RightToLeft{}};
             Export<TrpPDFExport>(fallback.report, In(folder, "fallback.pdf"));
         },
         [](const QString& folder) {
             std::string error;
             glyphlines::ExpectRtlFallbackLines(glyphlines::OfPdf(kTools.toStdString(), In(folder, "fallback.pdf").toStdString(), true, error));
             EXPECT_EQ(error, "");
         }},
        {"the PDF-file printer's file of those memos",
         [](const QString& folder) {
             TrpEngineServices services;
             services.PdfFilePrinter = TrpPdfFilePrinterMode::Forced;
             const EngineServicesScope printers(services);
             FixtureReport fallback{FixtureReport::RightToLeft{}};
             fallback.report.PrintOptions().ShowDialog = false;
             fallback.report.PrintOptions().PrnOutFileName = In(folder, "fallback-printed.pdf");
             EXPECT_TRUE(fallback.report.Print()) << fallback.report.Errors().join(u'\n').toStdString();
         },
         [](const QString& folder) {
             // On paper too the letters come from the fallback faces' files, embedded (Qt's
             // writer names its subsets without a tag).
             const std::string fonts = Outcome({"pdffonts", In(folder, "fallback-printed.pdf").toStdString()});
             EXPECT_EQ(fonts.rfind("0:", 0), 0u) << fonts;
             for (const char* face : {"\nDejaVuSans ", "\nDejaVuSans-Bold ", "\nLiberationSans ", "\nLiberationSerif "})
                 EXPECT_NE(fonts.find(face), std::string::npos) << face << "\n" << fonts;
         },
         CreationDateMasked},
        {"RTF of the archive and of the graphics",
         [](const QString& folder) {
             FixtureReport archive(true);
             Export<TrpRTFExport>(archive.report, In(folder, "archive.rtf"));
             FixtureReport graphics(false);
             Export<TrpRTFExport>(graphics.report, In(folder, "graphics.rtf"));
         },
         [](const QString& folder) {
             for (const char* name : {"archive.rtf", "graphics.rtf"}) {
                 const QByteArray rtf = Bytes(In(folder, name));
                 rtftest::ExpectOneBalancedGroup(rtf);
             }
         }},
        {"HTML with its style sheet and PNG pictures, of the archive and of the graphics",
         [](const QString& folder) {
             FixtureReport archive(true);
             Export<TrpHTMLExport>(archive.report, In(folder, "archive.html"));
             FixtureReport graphics(false);
             Export<TrpHTMLExport>(graphics.report, In(folder, "graphics.html"));
         },
         [](const QString& folder) {
             ExpectHtmlReads(folder);
             EXPECT_TRUE(Bytes(In(folder, "archive.html")).contains("  text-indent: 1.5px;"));
             EXPECT_FALSE(FilesEndingIn(folder, QStringLiteral(".png")).empty());
         }},
        {"HTML of the graphics with GIF pictures (the GIF writer)",
         [](const QString& folder) {
             FixtureReport graphics(false);
             Export<TrpHTMLExport>(graphics.report, In(folder, "gif.html"),
                                   [](TrpHTMLExport& f) { f.PictureType = gpGIF; });
         },
         [](const QString& folder) {
             ExpectHtmlReads(folder);
             const std::vector<QString> pictures = FilesEndingIn(folder, QStringLiteral(".gif"));
             EXPECT_FALSE(pictures.empty());
             for (const QString& gif : pictures) {
                 QImageReader reader(gif);
                 EXPECT_EQ(reader.format(), QByteArray("gif")) << gif.toStdString();
                 EXPECT_FALSE(reader.read().isNull()) << gif.toStdString();
             }
         }},
        {"workbook of the archive, fast writer",
         [](const QString& folder) {
             FixtureReport archive(true);
             Export<TrpXLSExport>(archive.report, In(folder, "fast.xlsx"));
         },
         [](const QString& folder) { ExpectArchiveWorkbook(In(folder, "fast.xlsx"), true); }},
        {"workbook of the archive, cell writer",
         [](const QString& folder) {
             FixtureReport archive(true);
             Export<TrpXLSExport>(archive.report, In(folder, "cells.xlsx"),
                                  [](TrpXLSExport& f) { f.FastExport = false; });
         },
         [](const QString& folder) { ExpectArchiveWorkbook(In(folder, "cells.xlsx"), false); }},
        {"workbook of the graphics, with its pictures",
         [](const QString& folder) {
             FixtureReport graphics(false);
             Export<TrpXLSExport>(graphics.report, In(folder, "graphics.xlsx"));
         },
         [](const QString& folder) {
             const QJsonObject workbook = Workbook(In(folder, "graphics.xlsx"));
             EXPECT_FALSE(workbook.value(QStringLiteral("pictures")).toArray().isEmpty());
         }},
        {"prepared reports (.zp3)",
         [](const QString& folder) {
             for (const bool archive : {true, false}) {
                 FixtureReport fixture(archive);
                 fixture.report.PreviewPages()->SaveToFile(In(folder, archive ? "archive.zp3" : "graphics.zp3"));
             }
         },
         [](const QString& folder) {
             for (const bool archive : {true, false}) {
                 FixtureReport fixture(archive);
                 TrpReport opened;
                 const QString name = In(folder, archive ? "archive.zp3" : "graphics.zp3");
                 ASSERT_TRUE(opened.PreviewPages()->LoadFromFile(name, true));
                 EXPECT_EQ(opened.PreviewPages()->Count(), fixture.report.PreviewPages()->Count());
                 EXPECT_EQ(enginetest::SaveStore(*dynamic_cast<TrpPreviewPages*>(opened.PreviewPages())),
                           enginetest::SaveStore(*dynamic_cast<TrpPreviewPages*>(fixture.report.PreviewPages())));
             }
         }},
        {"report files",
         [](const QString& folder) {
             for (const bool archive : {true, false}) {
                 FixtureReport fixture(archive);
                 fixture.report.SaveToFile(In(folder, archive ? "archive.zi3" : "graphics.zi3"));
             }
         },
         [](const QString& folder) {
             for (const char* name : {"archive.zi3", "graphics.zi3"}) {
                 // What a file does not change is set as the report was.
                 TrpReport opened;
                 opened.EngineOptions().NewSilentMode = simSilent;
                 opened.ShowProgress = false;
                 ASSERT_TRUE(opened.LoadFromFile(In(folder, name))) << name;
                 EXPECT_TRUE(opened.Errors().isEmpty()) << opened.Errors().join(u'\n').toStdString();
                 // Saved again, the report file is the same.
                 const QString again = In(folder, "again.zi3");
                 opened.SaveToFile(again);
                 EXPECT_EQ(Difference(Bytes(again), Bytes(In(folder, name))), "") << name;
                 QFile::remove(again);
             }
         }},
        {"style sheet and variables files, as the designer's editors save them",
         [](const QString& folder) {
             TrpStyles styles;
             styles.Name = QStringLiteral("Отчёт");
             TrpStyleItem* total = styles.Add();
             total->SetName(QStringLiteral("Итог"));
             total->Color = 0x80FFFF;
             total->Frame().SetWidth(1.5);
             total->Frame().ShadowWidth = 2.25;
             styles.SaveToFile(In(folder, "styles.fs3"));
             TrpVariables variables;
             variables.SetValue(QStringLiteral("Rate"), Variant(1.5));
             variables.SetValue(QStringLiteral("Start"), Variant::FromDateTime(46023.25));
             variables.SaveToFile(In(folder, "variables.fd3"));
         },
         [](const QString& folder) {
             TrpStyles styles;
             styles.LoadFromFile(In(folder, "styles.fs3"));
             ASSERT_EQ(styles.Count(), 1);
             EXPECT_EQ(styles.Items(0)->Frame().Width(), 1.5);
             EXPECT_EQ(styles.Items(0)->Frame().ShadowWidth, 2.25);
             TrpVariables variables;
             variables.LoadFromFile(In(folder, "variables.fd3"));
             EXPECT_EQ(variables.GetValue(QStringLiteral("Rate")).ToDouble(), 1.5);
             // Both saved again are the same files.
             styles.SaveToFile(In(folder, "again.fs3"));
             variables.SaveToFile(In(folder, "again.fd3"));
             EXPECT_EQ(Difference(Bytes(In(folder, "again.fs3")), Bytes(In(folder, "styles.fs3"))), "");
             EXPECT_EQ(Difference(Bytes(In(folder, "again.fd3")), Bytes(In(folder, "variables.fd3"))), "");
             QFile::remove(In(folder, "again.fs3"));
             QFile::remove(In(folder, "again.fd3"));
         }},
        {"data file saved from the main window, with the program's settings",
         [](const QString& folder) {
             DemoWindow window(folder);
             window.prompts.saveName = In(folder, "demo.daxdat");
             Child<QAction>(*window.form, "FileSaveAs")->trigger();
             EXPECT_TRUE(window.prompts.errors.empty());
         },
         [](const QString& folder) {
             DaxHelper helper;
             helper.LoadDataFile(In(folder, "demo.daxdat").toStdString());
             const QString again = In(folder, "again.daxdat");
             helper.SaveDataFile(again.toStdString());
             EXPECT_EQ(Difference(Bytes(again), Bytes(In(folder, "demo.daxdat"))), "");
             QFile::remove(again);
             const QJsonDocument settings = QJsonDocument::fromJson(Bytes(In(folder, "registry.json")));
             EXPECT_TRUE(settings.isObject());
         }},
        {"configuration file saved from the main window",
         [](const QString& folder) {
             DemoWindow window(folder);
             window.prompts.saveName = In(folder, "demo.zivaze");
             window.prompts.OnModal = [](QDialog&) { return QDialog::Accepted; };
             Child<QAction>(*window.form, "SaveConfigurationAction")->trigger();
             EXPECT_TRUE(window.prompts.errors.empty());
         },
         [](const QString& folder) { ExpectConfigurationReplays(In(folder, "demo.zivaze")); }},
        {"the report windows' settings in the registry store's JSON",
         [](const QString& folder) {
             const QByteArray home = qgetenv("DAXCONFIG_HOME");
             qputenv("DAXCONFIG_HOME", QFile::encodeName(folder));
             CloseDesignerWithSettings(QStringLiteral("\\Software\\Zuvo Dideziz"));
             qputenv("DAXCONFIG_HOME", home);
         },
         [](const QString& folder) {
             EXPECT_TRUE(QJsonDocument::fromJson(Bytes(In(folder, "registry.json"))).isObject());
             const platform::RegistryStore store(std::filesystem::path(In(folder, "registry.json").toStdString()));
             const std::string key = "\\Software\\Zuvo Dideziz\\" + kDesignerSection.toStdString();
             EXPECT_EQ(store.ReadString(key, "Scale", ""), "1.5");
             EXPECT_EQ(store.ReadString(key, "Grid1", ""), "0.25");
         }},
        {"the report windows' settings in an ini file",
         [](const QString& folder) { CloseDesignerWithSettings(In(folder, "designer.ini")); },
         [](const QString& folder) {
             EXPECT_TRUE(Bytes(In(folder, "designer.ini")).contains("\nScale=1.5"));
             auto store = CreateMemIniFile(In(folder, "designer.ini"));
             EXPECT_EQ(store->ReadFloat(kDesignerSection, QStringLiteral("Grid2"), 0), 0.125);
         }},
    };
    return cases;
}

class FilesUnderLocale : public testsupport::UnderLocale {
protected:
    void SetUp() override
    {
        UnderLocale::SetUp();
        ASSERT_TRUE(folder.isValid());
        gReportFormats = std::string(GetParam()) == "C" ? &FormatSettings::C() : &FormatSettings::RuRu();
        ExportRuntime::init();
    }
    void TearDown() override
    {
        DesignerRuntime::SetFormats(FormatSettings::FromLocale(QLocale::system()));
        gReportFormats = &FormatSettings::C();
        UnderLocale::TearDown();
    }

    QTemporaryDir folder;
    const reporttest::FixedReportClock clock{46000.5};
};

TEST_P(FilesUnderLocale, AreTheSameAsUnderTheCLocaleAndReadBack)
{
    for (const WriterCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Both writes use the same folder; the first one's files move aside.
        const QString work = folder.filePath(QStringLiteral("work"));
        const QString underLocale = folder.filePath(QStringLiteral("written"));
        QDir(underLocale).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(work));
        c.write(work);
        ASSERT_TRUE(QDir().rename(work, underLocale));
        ASSERT_TRUE(QDir().mkpath(work));
        {
            const testsupport::ScopedLocale cLocale("C");
            c.write(work);
        }
        std::map<QString, QByteArray> written = FilesBelow(underLocale);
        std::map<QString, QByteArray> reference = FilesBelow(work);
        for (auto* files : {&written, &reference})
            for (auto& [name, bytes] : *files)
                bytes = c.unpinned(bytes);
        EXPECT_FALSE(written.empty());
        std::vector<QString> names, referenceNames;
        for (const auto& [name, bytes] : written)
            names.push_back(name);
        for (const auto& [name, bytes] : reference)
            referenceNames.push_back(name);
        EXPECT_EQ(names, referenceNames);
        for (const auto& [name, bytes] : written) {
            const auto other = reference.find(name);
            if (other != reference.end()) {
                EXPECT_EQ(Difference(bytes, other->second), "") << name.toStdString();
            }
        }
        c.readBack(underLocale);
        ASSERT_TRUE(QDir(work).removeRecursively());
    }
}

DAX_INSTANTIATE_UNDER_LOCALES(FilesUnderLocale);

} // namespace
