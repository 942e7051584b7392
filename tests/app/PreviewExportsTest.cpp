// Exports from the program's own preview, as a user makes them: the program's start-up, the
// demo instrument's data file opened in the main window, "Отчет" answered OK, and in the preview
// each item of the "Экспорт" menu and the "Сохранить в PDF" button, its options window answered
// OK and the file named in the save dialog. Every file is read back by a reader of its own
// (qpdf and poppler, Python's HTML parser, openpyxl, the RTF reader); an export that cannot
// write its file says so. Beside them, the preview's own zoom by Ctrl and the wheel, its page
// buttons, and printing on a queue of a CUPS scheduler of the test's own.

#include "app/DeviceReportFeature.h"
#include "app/DeviceReportState.h"
#include "report/desktop/HelpViewer.h"
#include "app/MainFrame.h"
#include "platform/RegistryStore.h"
#include "presentation/DisplayOptions.h"
#include "devreport/ui/DaxReportSetupFrame.h"
#include "report/desktop/ReportDesktop.h"
#include "report/designer/DesignerRuntime.h"
#include "report/designer/rpDesgn.h"
#include "report/designer/rpPageEditor.h"
#include "report/engine/ui/rpPreview.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/engine/ui/rpPrintDialog.h"
#include "report/engine/ui/rpProgress.h"
#include "report/engine/rpDMPClass.h"
#include "report/engine/rpPrinter.h"
#include "report/engine/rpPreviewPages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpXML.h"
#include "report/model/rpFontResolver.h"
#include "report/export/rpDeviceFrameExports.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/export/rpExportDialogs.h"
#include "report/export/ui/rpExportDialog.h"
#include "report/script/ScriptedUi.h"

#include "AppTestSupport.h"
#include "DataFile.h"
#include "DemoState.h"
#include "DesignerWindowFixture.h"
#include "ExportFixtures.h"
#include "FakePrompts.h"
#include "FontTestSupport.h"
#include "HostileFonts.h"
#include "OwnCupsScheduler.h"
#include "OwnProcess.h"
#include "OwnQueue.h"
#include "PreviewUser.h"
#include "PreparedPagesBuilder.h"
#include "ReadOnlyFolder.h"
#include "ReportFakes.h"
#include "RtfChecks.h"
#include "SaveScreenshot.h"
#include "Subprocess.h"
#include "UiScope.h"
#include "UnderLocale.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QLabel>
#include <QGroupBox>
#include <QAbstractButton>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using apptest::Child;
using apptest::ChoosePrinter;
using apptest::ClickOk;
using apptest::ExportingUser;
using apptest::OwnQueue;

const QString kTools = QStringLiteral(DAX_EXPORT_TOOLS);
const QString kEngineData = QStringLiteral(DAX_ENGINE_DATA);
// What the user types as consumer: every export must carry it.
const QString kConsumer = QStringLiteral("Consumer-7731");

// "Отчет"'s window as the user answers it: shown, the consumer typed when one is given, OK.
int AnswerReportSetup(TReportSetupForm& setup, const QString& consumer = QString())
{
    setup.show();
    QApplication::processEvents();
    if (!consumer.isEmpty())
        setup.Consumer->setText(consumer);
    setup.OkButton->click();
    return setup.result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
}

// The program's preview shown with its report built (the build waits for a timer's tick).
void ShowBuilt(TrpPreviewForm& preview)
{
    preview.show();
    if (preview.Report() != nullptr && preview.Report()->PrepareTimer().isActive())
        preview.Report()->PrepareTimerTick();
}

// Each item of the preview's "Экспорт" menu in turn (their texts into `menu`), then the
// "Сохранить в PDF" button (whether it was offered into `quickPdfShown`); returns the button.
QAction* ExportThroughEveryItem(TrpPreviewForm& preview, QStringList& menu, bool& quickPdfShown)
{
    for (QAction* item : Child<QMenu>(preview, "ExportPopup")->actions()) {
        menu << item->text();
        item->trigger();
    }
    QAction* pdfButton = preview.Button(QStringLiteral("PdfB"));
    quickPdfShown = pdfButton->isVisible() && pdfButton->isEnabled();
    pdfButton->trigger();
    return pdfButton;
}

std::string Outcome(const std::string& command)
{
    std::string output;
    const int status = testsupport::RunCommand(command, output);
    return std::to_string(status) + ":" + output;
}

std::string Quote(const QString& path)
{
    return "'" + path.toStdString() + "'";
}

// What openpyxl reads of each of several workbooks (dump_xlsx.py), in the order given, from one
// run for all of them: most of a run is Python starting and loading openpyxl. None when the
// run failed, which is said.
std::vector<QJsonObject> DumpedWorkbooks(const QStringList& files)
{
    std::string command = "/usr/bin/python3 " + Quote(kTools + QStringLiteral("/dump_xlsx.py"));
    for (const QString& file : files)
        command += " " + Quote(file);
    const std::string dump = Outcome(command);
    if (dump.rfind("0:", 0) != 0) {
        ADD_FAILURE() << dump;
        return {};
    }
    // One file's dump stands alone; several are an object of the dumps by their file's name.
    const QJsonObject read = QJsonDocument::fromJson(QByteArray::fromStdString(dump.substr(2))).object();
    if (files.size() == 1)
        return {read};
    std::vector<QJsonObject> workbooks;
    for (const QString& file : files) {
        EXPECT_TRUE(read.contains(file)) << file.toStdString() << ": not dumped";
        workbooks.push_back(read.value(file).toObject());
    }
    return workbooks;
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file the user's next save will name, holding "earlier": what a refused export or print must
// leave as it was. Empty when it could not be written.
QString EarlierFile(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(QStringLiteral("earlier.pdf"));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("earlier") == 7 ? path : QString();
}

// The user who presses the progress window's Cancel in the `nth` window (from 1) that shows
// `message`: each export phase has a window of its own, and several may read alike.
struct CancellingUser {
    QString message;
    int nth = 1;
    bool pressed = false;
    QList<QPointer<TrpProgress>> seen;

    void operator()()
    {
        if (pressed)
            return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* progress = dynamic_cast<TrpProgress*>(window);
            if (progress == nullptr || !progress->isVisible() || progress->MessageLabel()->text() != message)
                continue;
            if (!seen.contains(progress))
                seen << progress;
            if (seen.size() == nth && seen.last() == progress) {
                progress->CancelButton()->click();
                pressed = true;
            }
        }
    }
};

// The main window after the program's start-up, with the demo instrument's data file opened
// through "Файл → Открыть" and the report command of the program.
struct ProgramWindow {
    ProgramWindow()
    {
        form.SetPrompts(&prompts);
        form.SetReportFeature(&feature);
        ReportSetupForm = &setupForm;
        form.show();
        daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax02), 1);
        const QString data = folder.filePath(QStringLiteral("demo.daxdat"));
        daxsim::SaveInstrumentDataFile(instrument, QFile::encodeName(data).toStdString());
        prompts.answer = true; // switch auto request off: a poll would overwrite the file
        prompts.openName = data;
        Child<QAction>(form, "FileOpen")->trigger();
    }
    ~ProgramWindow()
    {
        ReportSetupForm = nullptr;
        form.SetReportFeature(nullptr);
    }

    QTemporaryDir folder;
    testsupport::FakePrompts prompts;
    DeviceReportFeature feature;
    TMainForm form;
    TReportSetupForm setupForm{&form};
};

// The windows of "Отчет" as the user answers them: the report window with OK, the preview shown
// built and handed to `onPreview` (counted in `previews`), each options window to `onDialog`;
// any other window is a failure.
void AnswerReportWindows(ExportingUser& user, int& previews, std::function<void(TrpPreviewForm&)> onPreview,
                         std::function<int(TrpExportDialog&)> onDialog = nullptr)
{
    user.OnModal = [&previews, onPreview, onDialog](QObject& window, const QString&) {
        if (auto* setup = dynamic_cast<TReportSetupForm*>(&window))
            return AnswerReportSetup(*setup);
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ++previews;
            ShowBuilt(*preview);
            onPreview(*preview);
            return int(mrNone);
        }
        if (auto* dialog = dynamic_cast<TrpExportDialog*>(&window); dialog != nullptr && onDialog)
            return onDialog(*dialog);
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
}


// The person exports the preview's report as a workbook: "Книга XLSX" of its export menu, then OK
// in the options window; any other window is a failure.
void ExportsAWorkbook(ExportingUser& user)
{
    user.OnModal = [](QObject& window, const QString&) {
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            preview->show();
            QApplication::processEvents();
            for (QAction* item : Child<QMenu>(*preview, "ExportPopup")->actions())
                if (item->text().startsWith(QStringLiteral("Книга XLSX")))
                    item->trigger();
            return int(mrNone);
        }
        if (auto* dialog = dynamic_cast<TrpExportDialog*>(&window))
            return ClickOk(*dialog);
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
}

} // namespace

TEST(PreviewExports, EveryExportOfTheProgramsPreviewWritesAFileThatOpens)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    QStringList menu;
    bool quickPdfShown = false;
    int previews = 0;
    user.OnModal = [&](QObject& window, const QString&) {
        if (auto* setup = dynamic_cast<TReportSetupForm*>(&window))
            return AnswerReportSetup(*setup, kConsumer); // everything else as the dialog offers it
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ++previews;
            ShowBuilt(*preview);
            EXPECT_GT(preview->PreviewControl()->PageCount(), 0);
            QAction* pdfButton = ExportThroughEveryItem(*preview, menu, quickPdfShown);
            // An export that cannot write its file says why.
            user.nextFile = program.folder.filePath(QStringLiteral("no-such-folder/report.pdf"));
            pdfButton->trigger();
            return int(mrNone);
        }
        if (auto* dialog = dynamic_cast<TrpExportDialog*>(&window))
            return ClickOk(*dialog);
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    // The report runtimes wait for the first report; it brings the export dialogs the preview
    // offers and the designer component its edit button opens the designer with.
    EXPECT_TRUE(ExportDialogs().empty());
    EXPECT_EQ(CurrentDesignerComponent(), nullptr);
    Child<QAction>(program.form, "ReportAction")->trigger();
    EXPECT_NE(CurrentDesignerComponent(), nullptr);

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    EXPECT_EQ(menu.join(u'|').toStdString(),
              "Документ PDF...|Документ HTML (табличный)...|Книга XLSX (табличная)...|Документ Word (табличный)...");
    EXPECT_TRUE(quickPdfShown);
    ASSERT_EQ(user.files.size(), 6) << user.files.join(u'\n').toStdString();

    std::map<QString, QString> byKind;
    for (int i = 0; i < 5; ++i) {
        const QString& file = user.files[i];
        EXPECT_TRUE(QFileInfo(file).isFile() && QFileInfo(file).size() > 0) << file.toStdString();
        byKind[QFileInfo(file).suffix() + (i == 4 ? QStringLiteral("-button") : QString())] = file;
    }
    for (const QString& pdf : {byKind[QStringLiteral("pdf")], byKind[QStringLiteral("pdf-button")]}) {
        EXPECT_EQ(Outcome("qpdf --check " + Quote(pdf) + " >/dev/null"), "0:") << pdf.toStdString();
        EXPECT_NE(Outcome("pdftotext -layout " + Quote(pdf) + " -").find(kConsumer.toStdString()), std::string::npos);
    }
    const QString html = byKind[QStringLiteral("html")];
    EXPECT_EQ(Outcome("/usr/bin/python3 " + Quote(kTools + QStringLiteral("/check_html_tables.py")) + " " + Quote(html))
                  .rfind("0:ok tables=", 0),
              0u)
        << Outcome("/usr/bin/python3 " + Quote(kTools + QStringLiteral("/check_html_tables.py")) + " " + Quote(html));
    EXPECT_TRUE(Bytes(html).contains(kConsumer.toUtf8()));
    const std::string workbook =
        Outcome("/usr/bin/python3 " + Quote(kTools + QStringLiteral("/dump_xlsx.py")) + " " + Quote(byKind[QStringLiteral("xlsx")]));
    EXPECT_EQ(workbook.rfind("0:", 0), 0u) << workbook;
    EXPECT_NE(workbook.find(kConsumer.toStdString()), std::string::npos);
    const QByteArray rtf = Bytes(byKind[QStringLiteral("rtf")]);
    rtftest::ExpectOneBalancedGroup(rtf);
    EXPECT_TRUE(rtf.contains(kConsumer.toUtf8()));

    // The sixth: a folder that does not exist. The user is told, and no file is left.
    ASSERT_EQ(user.boxes.size(), 1) << user.boxes.join(u'\n').toStdString();
    EXPECT_TRUE(user.boxes[0].contains(QStringLiteral("no-such-folder"))) << user.boxes[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(user.files[5]));
    EXPECT_TRUE(program.prompts.errors.empty());
}

// The report tools' previews (rptool preview and rptool design) start as the program does and
// hold the device frame's exports: a prepared report opened there offers the program's four
// exports and the PDF button, each writing the pages shown with the frame's settings.
TEST(PreviewExports, TheReportToolsPreviewOffersTheProgramsExports)
{
    ReportDesktop::start();
    const TrpDeviceFrameExports exports;
    QTemporaryDir folder;
    ExportingUser user(folder.path());
    QStringList menu;
    bool quickPdfShown = false;
    int previews = 0;
    user.OnModal = [&](QObject& window, const QString&) {
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ++previews;
            preview->show();
            QApplication::processEvents();
            ExportThroughEveryItem(*preview, menu, quickPdfShown);
            return int(mrNone);
        }
        if (auto* dialog = dynamic_cast<TrpExportDialog*>(&window))
            return ClickOk(*dialog);
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    TrpReport report;
    report.PreviewPages()->LoadFromFile(kEngineData + QStringLiteral("/zp3/two-pages.zp3"), true);
    report.ShowPreparedReport();

    ASSERT_EQ(previews, 1);
    EXPECT_EQ(menu.join(u'|').toStdString(),
              "Документ PDF...|Документ HTML (табличный)...|Книга XLSX (табличная)...|Документ Word (табличный)...");
    EXPECT_TRUE(quickPdfShown);
    ASSERT_EQ(user.files.size(), 5) << user.files.join(u'\n').toStdString();
    for (const QString& file : user.files)
        EXPECT_TRUE(QFileInfo(file).isFile() && QFileInfo(file).size() > 0) << file.toStdString();
    for (const QString& pdf : {user.files[0], user.files[4]}) {
        EXPECT_EQ(Outcome("qpdf --check " + Quote(pdf) + " >/dev/null"), "0:") << pdf.toStdString();
        const std::string info = Outcome("pdfinfo " + Quote(pdf));
        EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
        EXPECT_NE(info.find("RedaVedera"), std::string::npos) << info; // the frame's author
    }
    EXPECT_TRUE(user.boxes.isEmpty()) << user.boxes.join(u'\n').toStdString();
}

// The workbook from the preview's "Экспорт" of a report whose texts a cell cannot hold: a text
// past a cell's 32,767 characters (the frame's export set not to cut texts at 900, as a report's
// script may set it) and a text of more looks than a cell holds with their markup (as the frame
// holds the export). Each is said in a box, the workbook written with the rest: it was cut,
// and the tagged cell left empty, without a word.
TEST(PreviewExports, TextsTheWorkbookCannotHoldAreSaidInABox)
{
    ReportDesktop::start();
    TrpDeviceFrameExports exports;
    QTemporaryDir folder;
    const QString zp3 = folder.filePath(QStringLiteral("texts.zp3"));
    {
        enginetest::PreparedReport prepared = exportfixtures::OneBandPages(1, [](TrpBand& band) {
            enginetest::AddMemo(&band, QStringLiteral("Long"), 0, 0, 300, 20, QString(40000, QChar(u'ж')));
            enginetest::AddMemo(&band, QStringLiteral("Looks"), 0, 20, 300, 20, QStringLiteral("<b>a</b>b").repeated(400))
                ->AllowHTMLTags = true;
        });
        prepared.Report().PreviewPages()->SaveToFile(zp3);
    }
    const QString cut = QStringLiteral("Текстов, не поместившихся в ячейку книги XLSX, 1: ячейка хранит не больше 32767 символов, "
                                       "первый из них — объекта Long в строке 1, столбце 1, длиной 40000 символов; их концы не записаны");
    const QString plain = QStringLiteral("Текстов с оформлением частей, которого ячейка книги XLSX не вмещает, 1: ячейка хранит "
                                         "не больше 254 частей разного оформления и 32767 символов вместе с их разметкой, первый "
                                         "из них — объекта Looks в строке 2, столбце 1; они записаны без оформления частей");
    struct Case {
        bool truncate; // the frame's TruncateLongTexts
        QStringList boxes;
        int kept;      // the long text's characters in its cell
    };
    const Case cases[] = {{false, {cut, plain}, 32767}, {true, {plain}, 900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.truncate ? "texts cut at 900" : "texts whole");
        exports.Xls.TruncateLongTexts = c.truncate;
        ExportingUser user(folder.path());
        ExportsAWorkbook(user);
        TrpReport report;
        report.PreviewPages()->LoadFromFile(zp3, true);
        report.ShowPreparedReport();

        EXPECT_EQ(user.boxes.join(u'\n').toStdString(), c.boxes.join(u'\n').toStdString());
        ASSERT_EQ(user.files.size(), 1);
        const std::string workbook =
            Outcome("/usr/bin/python3 " + Quote(kTools + QStringLiteral("/dump_xlsx.py")) + " " + Quote(user.files[0]));
        ASSERT_EQ(workbook.rfind("0:", 0), 0u) << workbook.substr(0, 400);
        const QJsonObject cells =
            QJsonDocument::fromJson(QByteArray::fromStdString(workbook.substr(2))).object().value(QStringLiteral("cells")).toObject();
        EXPECT_EQ(cells.value(QStringLiteral("A1")).toObject().value(QStringLiteral("value")).toString(),
                  QString(c.kept, QChar(u'ж')));
        EXPECT_EQ(cells.value(QStringLiteral("A2")).toObject().value(QStringLiteral("value")).toString(),
                  QStringLiteral("ab").repeated(400));
    }
}

// Every road that writes a workbook says what the workbook could not hold, each in its own way,
// and writes the rest: rptool export (a line on stderr, exit 2), the report tools' preview (the
// device frame's exports, as rptool preview holds them) and the program's own report window
// ("Отчет", a prepared report opened there with "Открыть") through "Экспорт" → "Книга XLSX" (a
// box). Report scripts have no export of their own: they reach it through the preview they
// show. The causes: a text past a cell's 32,767 characters (the export set not to cut texts at
// 900, as a report's script may set it), a text of more looks than a cell holds with their
// markup, and objects past the sheet's last column (those past its last row meet the same
// check of the cell's place). Each road says the same words, and its workbook holds the cells
// after the cause.
TEST(PreviewExports, EveryRoadThatWritesAWorkbookSaysWhatItCouldNotHold)
{
    ReportDesktop::start();
    QTemporaryDir folder;
    constexpr int kColumns = 16384 + 16;
    struct Cause {
        const char* name;
        const char* file;
        std::function<void(TrpBand&)> build;
        std::function<void(TrpReportPage&)> page;
        QString said;     // the whole text, or its start when `prefix`
        bool prefix;
        QJsonArray kept; // the values looked for that the workbook holds, sorted
    };
    const QString after = QStringLiteral("после");
    const Cause causes[] = {
        {"a text past a cell's characters", "long.zp3",
         [&](TrpBand& band) {
             enginetest::AddMemo(&band, QStringLiteral("Long"), 0, 0, 300, 20, QString(40000, QChar(u'ж')));
             enginetest::AddMemo(&band, QStringLiteral("After"), 0, 20, 300, 20, after);
         },
         {},
         QStringLiteral("Текстов, не поместившихся в ячейку книги XLSX, 1: ячейка хранит не больше 32767 символов, первый "
                        "из них — объекта Long в строке 1, столбце 1, длиной 40000 символов; их концы не записаны"),
         false, QJsonArray{after}},
        {"a text of more looks than a cell holds", "looks.zp3",
         [&](TrpBand& band) {
             enginetest::AddMemo(&band, QStringLiteral("Looks"), 0, 0, 300, 20, QStringLiteral("<b>a</b>b").repeated(400))
                 ->AllowHTMLTags = true;
             enginetest::AddMemo(&band, QStringLiteral("After"), 0, 20, 300, 20, after);
         },
         {},
         QStringLiteral("Текстов с оформлением частей, которого ячейка книги XLSX не вмещает, 1: ячейка хранит не больше 254 "
                        "частей разного оформления и 32767 символов вместе с их разметкой, первый из них — объекта Looks в "
                        "строке 1, столбце 1; они записаны без оформления частей"),
         false, QJsonArray{after}},
        {"objects past the sheet's last column", "columns.zp3",
         [](TrpBand& band) {
             for (int i = 0; i < kColumns; ++i)
                 enginetest::AddMemo(&band, QStringLiteral("C%1").arg(i), i, 0, 1, 20, QStringLiteral("c%1").arg(i));
         },
         [](TrpReportPage& page) {
             page.SetPaperWidth(5000);
             page.LeftMargin = 0;
             page.RightMargin = 0;
         },
         QStringLiteral("Объектов отчёта, не поместившихся на лист книги XLSX, 16: лист хранит не больше 1048576 строк и "
                        "16384 столбцов, первый из них пришёлся бы на строку "),
         true, QJsonArray{QStringLiteral("c0"), QStringLiteral("c16383")}},
    };
    for (const Cause& c : causes) {
        enginetest::PreparedReport prepared = exportfixtures::OneBandPages(1, c.build, {}, c.page);
        prepared.Report().PreviewPages()->SaveToFile(folder.filePath(QString::fromLatin1(c.file)));
    }
    // What each road said of each cause, and the workbook it wrote.
    struct Told {
        QString road;
        const Cause* cause;
        QStringList said;
        QString workbook;
    };
    std::vector<Told> outcomes;

    // rptool export.
    for (const Cause& c : causes) {
        const QString out = folder.filePath(QString::fromLatin1(c.file) + QStringLiteral(".xlsx"));
        const auto run = testsupport::RunProgram({fonttest::Rptool(), "export", folder.filePath(QString::fromLatin1(c.file)).toStdString(),
                                                  "--format", "xlsx", "--out", out.toStdString(), "--set",
                                                  "TruncateLongTexts=False"});
        EXPECT_EQ(run.status, 2) << c.name << ": " << run.err;
        // The tool names itself and its command before the words the windows show.
        QStringList said = QString::fromStdString(run.err).split(u'\n', Qt::SkipEmptyParts);
        const QString tool = QStringLiteral("rptool export: ");
        for (QString& line : said) {
            EXPECT_TRUE(line.startsWith(tool)) << line.toStdString();
            if (line.startsWith(tool))
                line.remove(0, tool.size());
        }
        outcomes.push_back({QStringLiteral("rptool export"), &c, said, out});
    }
    // The report tools' preview, a prepared report opened there as rptool preview opens it.
    {
        TrpDeviceFrameExports exports;
        exports.Xls.TruncateLongTexts = false;
        for (const Cause& c : causes) {
            ExportingUser user(folder.path());
            user.nextFile = folder.filePath(QString::fromLatin1(c.file) + QStringLiteral(".tools.xlsx"));
            ExportsAWorkbook(user);
            TrpReport report;
            report.PreviewPages()->LoadFromFile(folder.filePath(QString::fromLatin1(c.file)), true);
            report.ShowPreparedReport();
            EXPECT_EQ(user.files.size(), 1) << c.name;
            outcomes.push_back({QStringLiteral("the report tools' preview"), &c, user.boxes, user.files.value(0)});
        }
    }
    // The program's report window: each prepared report opened in its preview, then exported.
    {
        ProgramWindow program;
        ExportingUser user(folder.path());
        int previews = 0;
        AnswerReportWindows(
            user, previews,
            [&](TrpPreviewForm& preview) {
                auto* state = dynamic_cast<DeviceReportState*>(program.form.Frame()->ReportState());
                ASSERT_NE(state, nullptr);
                state->rpXLSExport1.TruncateLongTexts = false;
                for (const Cause& c : causes) {
                    user.boxes.clear();
                    user.openFile = folder.filePath(QString::fromLatin1(c.file));
                    preview.Button(QStringLiteral("OpenB"))->trigger();
                    QApplication::processEvents();
                    const qsizetype named = user.files.size();
                    user.nextFile = folder.filePath(QString::fromLatin1(c.file) + QStringLiteral(".program.xlsx"));
                    for (QAction* item : Child<QMenu>(preview, "ExportPopup")->actions())
                        if (item->text().startsWith(QStringLiteral("Книга XLSX")))
                            item->trigger();
                    EXPECT_EQ(user.files.size(), named + 1) << c.name;
                    outcomes.push_back({QStringLiteral("the program's report window"), &c, user.boxes, user.files.value(named)});
                }
            },
            [](TrpExportDialog& dialog) { return ClickOk(dialog); });
        Child<QAction>(program.form, "ReportAction")->trigger();
        EXPECT_EQ(previews, 1);
        EXPECT_TRUE(program.prompts.errors.empty());
    }

    ASSERT_EQ(outcomes.size(), 3 * std::size(causes));
    // The workbooks read back by openpyxl, for the values this test looks for (a whole dump of
    // 16,384 cells takes seconds a file).
    std::string workbooks;
    for (const Told& o : outcomes)
        workbooks += " " + Quote(o.workbook);
    const std::string valued = Outcome(
        "/usr/bin/python3 -c 'import sys, json, openpyxl\n"
        "wanted = {\"c0\", \"c16383\", \"c16384\", \"" + after.toStdString() + "\"}\n"
        "print(json.dumps({f: sorted({v for r in openpyxl.load_workbook(f, read_only=True).active.iter_rows(values_only=True)"
        " for v in r if v in wanted}) for f in sys.argv[1:]}))'" + workbooks);
    ASSERT_EQ(valued.rfind("0:", 0), 0u) << valued.substr(0, 400);
    const QJsonObject values = QJsonDocument::fromJson(QByteArray::fromStdString(valued.substr(2))).object();
    for (const Told& o : outcomes) {
        const Cause& c = *o.cause;
        SCOPED_TRACE(o.road.toStdString() + ", " + c.name);
        if (o.said.size() != 1) {
            ADD_FAILURE() << "said " << o.said.size() << " lines: " << o.said.join(u'\n').toStdString();
            continue;
        }
        if (c.prefix) {
            EXPECT_TRUE(o.said[0].startsWith(c.said)) << o.said[0].toStdString();
            EXPECT_TRUE(o.said[0].endsWith(QStringLiteral(", столбец 16385; они не записаны"))) << o.said[0].toStdString();
        } else {
            EXPECT_EQ(o.said[0].toStdString(), c.said.toStdString());
        }
        // The rest of the workbook written: the sheet up to its last column and nothing past
        // it, the cell after a text it could not hold.
        EXPECT_EQ(values.value(o.workbook).toArray(), c.kept);
    }
}

// The graphics report's links to its page 3 ("На страницу 3", and "К итогу" to an anchor there),
// exported to HTML from the report tools' preview over a page range: each link of the pages
// written leads to a place the export wrote, in one file (its "PageNn" anchors) or in page files
// ("n.html"), and a link to a page left out is no link. The pages are numbered as written, and
// the links kept the report's numbers: they led to no anchor, or to a page file never written.
TEST(PreviewExports, HtmlLinksOfAPageRangeLeadToThePagesWritten)
{
    struct Case {
        QString pages;
        bool multipage;
        int links; // to pages of the report, on the pages written
    };
    const std::vector<Case> cases = {{QStringLiteral("1,3"), false, 2},
                                     {QStringLiteral("1,3"), true, 2},
                                     {QStringLiteral("1-2"), false, 0},
                                     {QString(), true, 2}};
    ReportDesktop::start();
    const TrpDeviceFrameExports exports;
    QTemporaryDir folder;
    ExportingUser user(folder.path());
    int previews = 0;
    size_t asked = 0;
    user.OnModal = [&](QObject& window, const QString&) {
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ++previews;
            preview->show();
            QApplication::processEvents();
            for (size_t i = 0; i < cases.size(); ++i)
                for (QAction* item : Child<QMenu>(*preview, "ExportPopup")->actions())
                    if (item->text().contains(QStringLiteral("HTML")))
                        item->trigger();
            return int(mrNone);
        }
        if (auto* dialog = dynamic_cast<TrpExportDialog*>(&window)) {
            const Case& c = cases[asked++];
            if (c.pages.isEmpty()) {
                Child<QRadioButton>(*dialog, "AllRB")->setChecked(true);
            } else {
                Child<QLineEdit>(*dialog, "PageNumbersE")->setText(c.pages);
                Child<QRadioButton>(*dialog, "PageNumbersRB")->setChecked(true);
            }
            Child<QCheckBox>(*dialog, "MultipageCB")->setChecked(c.multipage);
            return ClickOk(*dialog);
        }
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    TrpReport report;
    enginefixtures::DataSets keep;
    exportfixtures::BuildGraphics(report, keep);
    keep.front()->LoadFromText(exportfixtures::GraphicsCsv(), QStringLiteral("Rows"));
    ASSERT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
    report.ShowPreparedReport();

    ASSERT_EQ(previews, 1);
    ASSERT_EQ(user.files.size(), cases.size()) << user.files.join(u'\n').toStdString();
    EXPECT_TRUE(user.boxes.isEmpty()) << user.boxes.join(u'\n').toStdString();
    const QRegularExpression href(QStringLiteral("<a href=\"([^\"]*)\""));
    const QRegularExpression name(QStringLiteral("<a name=\"([^\"]*)\""));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(QStringLiteral("\"%1\" multipage %2").arg(c.pages).arg(c.multipage).toStdString());
        QStringList documents{user.files[i]};
        if (c.multipage) {
            const QDir pages(QFileInfo(user.files[i]).path() + u'/' + QFileInfo(user.files[i]).completeBaseName()
                             + QStringLiteral(".files"));
            documents.clear();
            for (const QString& page : pages.entryList({QStringLiteral("*.html")}))
                documents << pages.filePath(page);
            EXPECT_EQ(documents.size(), c.pages.isEmpty() ? 3 : c.pages.count(u',') + 1);
        }
        int links = 0;
        for (const QString& document : documents) {
            const QString text = QString::fromUtf8(Bytes(document));
            QStringList anchors;
            for (const auto& match : name.globalMatch(text))
                anchors << match.captured(1);
            for (const auto& match : href.globalMatch(text)) {
                const QString target = match.captured(1);
                if (target.startsWith(QStringLiteral("http")))
                    continue;
                ++links;
                if (target.startsWith(u'#')) {
                    EXPECT_TRUE(anchors.contains(target.mid(1))) << target.toStdString() << " in " << document.toStdString();
                } else {
                    EXPECT_TRUE(QFileInfo::exists(QFileInfo(document).dir().filePath(target)))
                        << target.toStdString() << " in " << document.toStdString();
                }
            }
            // The texts of the links stay, linked or not.
            if (text.contains(QStringLiteral("Графика"))) {
                EXPECT_TRUE(text.contains(QStringLiteral("На страницу 3</"))) << document.toStdString();
            }
        }
        EXPECT_EQ(links, c.links);
    }
}

// "Открыть после экспорта" of the HTML export, in one file and in page files: a document written
// is opened; one that could not be written (its folder is a file) is said in a message box and
// not opened as well, as if there were something to show.
TEST(PreviewExports, AnHtmlFileNotWrittenIsNotOpened)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    const QString taken = program.folder.filePath(QStringLiteral("taken"));
    {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString file;
        bool multipage;
        bool written;
    };
    const std::vector<Case> cases = {{program.folder.filePath(QStringLiteral("one.html")), false, true},
                                     {program.folder.filePath(QStringLiteral("pages.html")), true, true},
                                     {taken + QStringLiteral("/one.html"), false, false},
                                     {taken + QStringLiteral("/pages.html"), true, false}};
    int previews = 0;
    size_t asked = 0;
    QList<QStringList> opened;
    QList<int> boxes;
    AnswerReportWindows(
        user, previews,
        [&](TrpPreviewForm& preview) {
            for (size_t i = 0; i < cases.size(); ++i)
                for (QAction* item : Child<QMenu>(preview, "ExportPopup")->actions())
                    if (item->text().contains(QStringLiteral("HTML"))) {
                        user.opened.clear();
                        user.boxes.clear();
                        user.nextFile = cases[i].file;
                        item->trigger();
                        opened << user.opened;
                        boxes << int(user.boxes.size());
                    }
        },
        [&](TrpExportDialog& dialog) {
            Child<QCheckBox>(dialog, "MultipageCB")->setChecked(cases[asked++].multipage);
            Child<QCheckBox>(dialog, "OpenAfterCB")->setChecked(true);
            return ClickOk(dialog);
        });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    ASSERT_EQ(opened.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.file.toStdString());
        if (!c.written) {
            EXPECT_GE(boxes[i], 1);
            EXPECT_TRUE(opened[i].isEmpty()) << opened[i].join(u'\n').toStdString();
            continue;
        }
        EXPECT_EQ(boxes[i], 0);
        ASSERT_EQ(opened[i].size(), 1);
        const QString expected =
            c.multipage ? program.folder.filePath(QStringLiteral("pages.files/1.html")) : c.file;
        EXPECT_EQ(QFileInfo(opened[i][0]).absoluteFilePath().toStdString(), QFileInfo(expected).absoluteFilePath().toStdString());
        EXPECT_TRUE(QFileInfo(opened[i][0]).isFile());
    }
}

// Every export of the program's preview into a folder that takes no file: the message box names
// the file the user chose (the workbook's named a temporary "rpXXXXXX" the user never saw), and
// the folder stays empty.
TEST(PreviewExports, AnExportIntoAReadOnlyFolderNamesTheFileChosen)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    const QString folder = program.folder.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(folder));
    testsupport::ReadOnlyFolder readOnly(folder.toStdString());
    if (!readOnly.Ok())
        GTEST_SKIP() << "the file system cannot make a folder read-only";
    QStringList chosen;
    QList<QStringList> boxes;
    int previews = 0;
    AnswerReportWindows(
        user, previews,
        [&](TrpPreviewForm& preview) {
            for (QAction* item : Child<QMenu>(preview, "ExportPopup")->actions()) {
                chosen << QDir(folder).filePath(QStringLiteral("chosen-%1.out").arg(chosen.size() + 1));
                user.nextFile = chosen.last();
                user.boxes.clear();
                item->trigger();
                boxes << user.boxes;
            }
        },
        ClickOk);
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    ASSERT_EQ(chosen.size(), 4);
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        SCOPED_TRACE(chosen[i].toStdString());
        ASSERT_EQ(boxes[i].size(), 1) << boxes[i].join(u'\n').toStdString();
        EXPECT_TRUE(boxes[i][0].contains(QStringLiteral("«%1»").arg(chosen[i]))) << boxes[i][0].toStdString();
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// The PDF options window from the program's preview: the frame's document information and
// permissions, the frame's quality 95, and passwords typed shown as one "*" a character (the style's
// dot took its place).
TEST(PreviewExports, ThePdfOptionsWindowShowsTheFramesSettingsAndMasksPasswords)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    int windows = 0;
    AnswerReportWindows(
        user, previews, [&](TrpPreviewForm& preview) { preview.Button(QStringLiteral("PdfB"))->trigger(); },
        [&](TrpExportDialog& dialog) {
            ++windows;
            dialog.show();
            QApplication::processEvents();
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Экспорт в PDF");
            EXPECT_EQ(Child<QLineEdit>(dialog, "AuthorE")->text().toStdString(), "RedaVedera");
            EXPECT_EQ(Child<QLineEdit>(dialog, "SubjectE")->text().toStdString(), "RedaVedera PDF export");
            EXPECT_EQ(Child<QLineEdit>(dialog, "Quality")->text().toStdString(), "95");
            for (const char* box : {"PrintCB", "ModCB", "CopyCB", "AnnotCB", "CompressedCB"})
                EXPECT_TRUE(Child<QCheckBox>(dialog, box)->isChecked()) << box;
            for (const char* edit : {"OwnPassE", "UserPassE"}) {
                auto* password = Child<QLineEdit>(dialog, edit);
                password->setFocus();
                QTest::keyClicks(password, QStringLiteral("o1x"));
                EXPECT_EQ(password->text().toStdString(), "o1x") << edit;
                EXPECT_EQ(password->displayText().toStdString(), "***") << edit;
            }
            return int(mrCancel);
        });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(user.files.isEmpty()) << user.files.join(u'\n').toStdString();
}

// Cancel pressed in the progress window while the RTF document or the workbook is written: the
// export stops there, a file of the name chosen stays as it was and nothing is opened (a
// document cut off at that row replaced it and was opened as done; the workbook went on with
// its next phase and was written without the rest of its cells).
TEST(PreviewExports, ACancelledWriteLeavesTheEarlierFile)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    const QString earlier = EarlierFile(program.folder);
    ASSERT_FALSE(earlier.isEmpty());
    struct Case {
        const char* item;
        CancellingUser cancel;
    };
    // The RTF document's window is the second "Подождите, пожалуйста": the first lays out the
    // cells.
    std::vector<Case> cases = {{"Документ Word", {QStringLiteral("Подождите, пожалуйста"), 2, false, {}}},
                               {"Книга XLSX", {QStringLiteral("Настройка строк - 1"), 1, false, {}}},
                               {"Книга XLSX", {QStringLiteral("Экспорт объектов"), 1, false, {}}}};
    Case* current = nullptr;
    user.OnInputEvents = [&current] {
        if (current != nullptr)
            current->cancel();
    };
    QList<QStringList> opened;
    QList<QByteArray> after;
    int previews = 0;
    AnswerReportWindows(
        user, previews,
        [&](TrpPreviewForm& preview) {
            for (Case& c : cases) {
                current = &c;
                user.nextFile = earlier;
                user.opened.clear();
                for (QAction* item : Child<QMenu>(preview, "ExportPopup")->actions())
                    if (item->text().startsWith(QString::fromUtf8(c.item)))
                        item->trigger();
                current = nullptr;
                opened << user.opened;
                after << Bytes(earlier);
            }
        },
        [](TrpExportDialog& dialog) {
            for (const char* box : {"OpenCB", "OpenExcelCB"})
                if (auto* open = dialog.findChild<QCheckBox*>(QString::fromLatin1(box)))
                    open->setChecked(true);
            return ClickOk(dialog);
        });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    ASSERT_EQ(after.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].cancel.message.toStdString());
        EXPECT_TRUE(cases[i].cancel.pressed) << "the user had no moment to cancel";
        EXPECT_EQ(after[qsizetype(i)], QByteArray("earlier"));
        EXPECT_TRUE(opened[qsizetype(i)].isEmpty()) << opened[qsizetype(i)].join(u'\n').toStdString();
    }
    EXPECT_EQ(QDir(program.folder.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("rp")).size(), 0);
}

// The program's preview opens wider than its tool bar: the page number box keeps its place
// between "Предыдущая" and "Следующая" instead of taking the room left over.
TEST(PreviewExports, ThePageBoxStandsBetweenItsNavigationButtons)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    int priorRight = 0;
    int boxLeft = 0;
    int boxRight = 0;
    int nextLeft = 0;
    int boxWidth = 0;
    user.OnModal = [&](QObject& window, const QString&) {
        if (auto* setup = dynamic_cast<TReportSetupForm*>(&window))
            return AnswerReportSetup(*setup);
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ++previews;
            ShowBuilt(*preview);
            preview->resize(1500, 800);
            QApplication::processEvents();
            auto* toolBar = Child<QToolBar>(*preview, "ToolBar");
            const auto geometry = [&](const char* name) {
                QWidget* widget = toolBar->widgetForAction(preview->Button(QString::fromLatin1(name)));
                EXPECT_NE(widget, nullptr) << name;
                return widget != nullptr ? widget->geometry() : QRect();
            };
            priorRight = geometry("PriorB").right();
            const QRect box = geometry("Sep4");
            boxLeft = box.left();
            boxRight = box.right();
            nextLeft = geometry("NextB").left();
            boxWidth = Child<QLineEdit>(*preview, "PageE")->width();
            return int(mrNone);
        }
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    ASSERT_GT(boxWidth, 0);
    EXPECT_LE(boxLeft - priorRight, 12);
    EXPECT_LE(nextLeft - boxRight, 12);
    EXPECT_LE(boxRight - boxLeft + 1, boxWidth + 12);
}

// The program's preview opens a prepared report whose page the engine filled to exactly the
// object limit (rows 0 pixels high, all on one page), and draws that page: the preview once
// loaded such a file and then took the program down with the error of rebuilding the page.
TEST(PreviewExports, APageTheEngineFilledToTheObjectLimitOpensAndDrawsInTheProgramsPreview)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    int pages = 0;
    QString pageError = QStringLiteral("not drawn");
    AnswerReportWindows(user, previews, [&](TrpPreviewForm& preview) {
        const QString file = program.folder.filePath(QStringLiteral("limit.zp3"));
        {
            // 2000 rows of a band and 99 memos: 200,000 objects.
            TrpReport prepared;
            prepared.EngineOptions().NewSilentMode = simSilent;
            enginefixtures::BuildCountedRows(prepared, 2000, 0, 99);
            ASSERT_TRUE(prepared.PrepareReport(true)) << prepared.Errors().join(u'\n').toStdString();
            prepared.PreviewPages()->SaveToFile(file);
        }
        user.openFile = file;
        preview.Button(QStringLiteral("OpenB"))->trigger();
        QApplication::processEvents();
        preview.grab();
        pages = preview.PreviewControl()->PageCount();
        pageError = preview.PreviewControl()->Workspace()->PageError(0);
    });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(pageError, QString());
    EXPECT_TRUE(user.boxes.isEmpty()) << user.boxes.join(u'\n').toStdString();
    EXPECT_TRUE(user.Messages.isEmpty()) << user.Messages.join(u'\n').toStdString();
}

// The HTML export's navigator, with page files beside the document, goes from page to page by
// the file names: a "#" in the name chosen stays part of the path, as in the frameset's links.
TEST(PreviewExports, TheHtmlNavigatorReachesPageFilesWhoseNameHoldsAHash)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    const QString chosen = program.folder.filePath(QStringLiteral("Отчет #1.html"));
    int previews = 0;
    user.OnModal = [&](QObject& window, const QString&) {
        if (auto* setup = dynamic_cast<TReportSetupForm*>(&window))
            return AnswerReportSetup(*setup);
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ++previews;
            ShowBuilt(*preview);
            for (QAction* item : Child<QMenu>(*preview, "ExportPopup")->actions()) {
                if (item->text().contains(QStringLiteral("HTML"))) {
                    user.nextFile = chosen;
                    item->trigger();
                }
            }
            return int(mrNone);
        }
        if (auto* dialog = dynamic_cast<TrpExportDialog*>(&window)) {
            for (const char* name : {"NavigatorCB", "MultipageCB", "PicsSameCB"})
                Child<QCheckBox>(*dialog, name)->setChecked(true);
            return ClickOk(*dialog);
        }
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    ASSERT_EQ(user.files, QStringList{chosen});
    const QString navigator = program.folder.filePath(QStringLiteral("Отчет #1.nav.html"));
    ASSERT_TRUE(QFileInfo::exists(program.folder.filePath(QStringLiteral("Отчет #1.2.html"))));
    const QString text = QString::fromUtf8(Bytes(navigator));
    const QString start = QStringLiteral("var rpPrefix = \"");
    const qsizetype from = text.indexOf(start);
    ASSERT_GE(from, 0) << text.left(2000).toStdString();
    const qsizetype to = text.indexOf(QStringLiteral("\";"), from);
    const QString prefix = text.mid(from + start.size(), to - from - start.size());
    // What the navigator's script gives the page frame for page 2, read as a browser reads it.
    const QUrl page = QUrl::fromLocalFile(navigator).resolved(QUrl(prefix + QStringLiteral("2.html")));
    EXPECT_TRUE(QFileInfo::exists(page.toLocalFile())) << prefix.toStdString() << " -> " << page.toString().toStdString();
}

// The PDF export's quality edit emptied: OK is refused with the number conversion's error, the
// window stays, and nothing is exported (an empty quality was read as 0 and the file written).
TEST(PreviewExports, AnEmptiedPdfQualityIsRefusedOnOk)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    bool stillShown = false;
    AnswerReportWindows(
        user, previews, [](TrpPreviewForm& preview) { preview.Button(QStringLiteral("PdfB"))->trigger(); },
        [&stillShown](TrpExportDialog& dialog) {
            Child<QLineEdit>(dialog, "Quality")->clear();
            const int answer = ClickOk(dialog);
            stillShown = dialog.isVisible();
            return answer;
        });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    EXPECT_TRUE(stillShown);
    ASSERT_EQ(user.Messages.size(), 1) << user.Messages.join(u'\n').toStdString();
    EXPECT_TRUE(user.Messages[0].contains(QStringLiteral("invalid integer"))) << user.Messages[0].toStdString();
    EXPECT_TRUE(user.files.isEmpty()) << user.files.join(u'\n').toStdString();
    EXPECT_TRUE(user.boxes.isEmpty()) << user.boxes.join(u'\n').toStdString();
}

// A page range without the report's last page, exported to RTF with the page footer in the
// document's footer ("Колонтитулы"): the footer is that of the last page exported (it was
// left out, as the report's last page was not among the pages).
TEST(PreviewExports, ARtfPageRangeKeepsItsPageFooter)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    int pages = 0;
    AnswerReportWindows(
        user, previews,
        [&pages](TrpPreviewForm& preview) {
            pages = preview.PreviewControl()->PageCount();
            for (QAction* item : Child<QMenu>(preview, "ExportPopup")->actions())
                if (item->text().contains(QStringLiteral("Word")))
                    item->trigger();
        },
        [](TrpExportDialog& dialog) {
            Child<QLineEdit>(dialog, "PageNumbersE")->setText(QStringLiteral("1"));
            Child<QRadioButton>(dialog, "PageNumbersRB")->setChecked(true);
            Child<QComboBox>(dialog, "PColontitulCB")->setCurrentIndex(1); // "Колонтитулы"
            return ClickOk(dialog);
        });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    ASSERT_GE(pages, 2);
    ASSERT_EQ(user.files.size(), 1);
    const QByteArray rtf = Bytes(user.files[0]);
    rtftest::ExpectOneBalancedGroup(rtf);
    const qsizetype footer = rtf.indexOf("{\\footer ");
    ASSERT_GE(footer, 0) << rtf.left(2000).toStdString();
    const qsizetype end = rtf.indexOf("\\pard\\fs2\\sl-1\\slmult0}", footer);
    ASSERT_GT(end, footer);
    // "Страница 1 из N", each Cyrillic letter as \uNNNN\'3f.
    const QByteArray page = " 1 \\u1080\\'3f\\u1079\\'3f " + QByteArray::number(pages);
    EXPECT_TRUE(rtf.mid(footer, end - footer).contains(page)) << rtf.mid(footer, end - footer + 30).toStdString();
}

// Ctrl with the mouse wheel over the pages zooms in tenths wherever the pages are scrolled to
// (the scroll bar took it as a page step, so it zoomed only at the top or the end of the pages).
TEST(PreviewExports, CtrlWheelZoomsInTheMiddleOfTheReport)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    double before = 0;
    double after = 0;
    int topBefore = -1;
    int topAfter = -1;
    AnswerReportWindows(user, previews, [&](TrpPreviewForm& preview) {
        TrpPreview& control = *preview.PreviewControl();
        EXPECT_GE(control.PageCount(), 2);
        control.SetZoom(1);
        control.SetPageNo(2);
        QApplication::processEvents();
        TrpPreviewWorkspace* pages = nullptr;
        for (auto* area : control.findChildren<TrpPreviewWorkspace*>())
            if (!area->IsThumbnail && area->isVisible())
                pages = area;
        ASSERT_NE(pages, nullptr);
        before = control.Zoom();
        topBefore = pages->VertPosition();
        const QPointF at(pages->viewport()->width() / 2.0, pages->viewport()->height() / 2.0);
        QWheelEvent wheel(at, pages->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pages->viewport(), &wheel);
        QApplication::processEvents();
        after = control.Zoom();
        topAfter = pages->VertPosition();
    });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    EXPECT_GT(topBefore, 0);
    EXPECT_DOUBLE_EQ(before, 1.0);
    EXPECT_NEAR(after, 1.1, 1e-9) << "the view moved from " << topBefore << " to " << topAfter;
}

// On a screen taller than the last page the pages cannot scroll so far that it reaches the top
// of the view: "Следующая", "Последняя" and a number typed in the page box still go to it (the
// page the view's top then lay on took its place, one page before).
TEST(PreviewExports, ThePageButtonsReachTheLastPage)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    int pages = 0;
    QStringList seen;
    AnswerReportWindows(user, previews, [&](TrpPreviewForm& preview) {
        TrpPreview& control = *preview.PreviewControl();
        pages = control.PageCount();
        auto* box = Child<QLineEdit>(preview, "PageE");
        const auto shown = [&](const char* how) {
            QApplication::processEvents();
            seen << QStringLiteral("%1: %2 %3 %4")
                        .arg(QString::fromLatin1(how))
                        .arg(control.PageNo())
                        .arg(box->text(), Child<QLabel>(preview, "StatusPanel0")->text());
        };
        for (int i = 1; i < pages; ++i) {
            preview.Button(QStringLiteral("NextB"))->trigger();
            shown("NextB");
        }
        preview.Button(QStringLiteral("FirstB"))->trigger();
        preview.Button(QStringLiteral("LastB"))->trigger();
        shown("LastB");
        preview.Button(QStringLiteral("FirstB"))->trigger();
        box->setText(QString::number(pages));
        QTest::keyClick(box, Qt::Key_Return);
        shown("PageE");
        // The case in hand: the view is scrolled as far as it goes with the last page below its top.
        for (auto* area : control.findChildren<TrpPreviewWorkspace*>()) {
            if (!area->IsThumbnail && area->isVisible()) {
                EXPECT_EQ(area->VertPosition(), area->VertRange() - area->viewport()->height());
            }
        }
    });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    ASSERT_EQ(pages, 3);
    const QString last = QStringLiteral("3 3 Страница 3 из 3");
    EXPECT_EQ(seen.join(u'|').toStdString(),
              (QStringLiteral("NextB: 2 2 Страница 2 из 3|NextB: ") + last + QStringLiteral("|LastB: ") + last
               + QStringLiteral("|PageE: ") + last)
                  .toStdString());
}

// After a click on the pages the keys scroll as before it: Page Down and Page Up by 300 pixels,
// the arrows by 8 (the page area took Page Down as a whole screen once it had the focus).
TEST(PreviewExports, TheKeysScrollAlikeAfterAClickOnThePages)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    QStringList moves;
    int bottom = 0;
    AnswerReportWindows(user, previews, [&](TrpPreviewForm& preview) {
        TrpPreview& control = *preview.PreviewControl();
        control.SetZoom(1);
        QApplication::processEvents();
        TrpPreviewWorkspace* pages = control.Workspace();
        ASSERT_GT(pages->VertRange() - pages->viewport()->height(), 700);
        preview.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
        QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, QPoint(pages->viewport()->width() / 2, 5));
        ASSERT_EQ(QApplication::focusWidget(), pages);
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* name;
        } keys[] = {{Qt::Key_PageDown, {}, "PgDn"}, {Qt::Key_PageDown, {}, "PgDn"}, {Qt::Key_PageUp, {}, "PgUp"},
                    {Qt::Key_Down, {}, "Down"},     {Qt::Key_Up, {}, "Up"},         {Qt::Key_End, {}, "End"},
                    {Qt::Key_Home, {}, "Home"}};
        bottom = pages->VertRange() - pages->viewport()->height();
        for (const auto& press : keys) {
            QTest::keyClick(QApplication::focusWidget(), press.key, press.modifiers);
            QApplication::processEvents();
            moves << QStringLiteral("%1 %2 p%3").arg(QString::fromLatin1(press.name)).arg(pages->VertPosition()).arg(control.PageNo());
        }
    });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    EXPECT_EQ(moves.join(u'|').toStdString(),
              "PgDn 300 p1|PgDn 600 p1|PgUp 300 p1|Down 308 p1|Up 300 p1|End " + std::to_string(bottom) + " p3|Home 0 p1");
}

// "Текущая" chosen once stays the choice: the next export through each options window, answered
// only with OK, writes the page shown then (it showed "Номера:" with the page of the first export
// and wrote that page again).
TEST(PreviewExports, TheCurrentPageChosenOnceExportsThePageShownNext)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    int exports = 0;
    QStringList choices;
    AnswerReportWindows(
        user, previews,
        [&](TrpPreviewForm& preview) {
            QList<QAction*> items = Child<QMenu>(preview, "ExportPopup")->actions();
            for (QAction* item : items) {
                preview.PreviewControl()->SetPageNo(2);
                item->trigger();
                preview.PreviewControl()->SetPageNo(3);
                item->trigger();
            }
        },
        [&](TrpExportDialog& dialog) {
            auto* current = Child<QRadioButton>(dialog, "CurPageRB");
            if (exports++ % 2 == 0)
                current->setChecked(true);
            else
                choices << dialog.objectName() + (current->isChecked() ? QStringLiteral(" Текущая") : QString());
            return ClickOk(dialog);
        });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    EXPECT_EQ(choices.join(u'|').toStdString(),
              "TrpPDFExportDialog Текущая|TrpHTMLExportDialog Текущая|TrpXLSExportDialog Текущая|"
              "TrpRTFExportDialog Текущая");
    ASSERT_EQ(user.files.size(), 8) << user.files.join(u'\n').toStdString();
    // Each file holds the one page shown when it was written: its footer ("Страница N из 3")
    // names it.
    const auto footer = [](int page) { return QStringLiteral(" %1 из 3").arg(page); };
    for (int i = 0; i < 2; ++i) {
        const std::string text = Outcome("pdftotext " + Quote(user.files[i]) + " -");
        EXPECT_NE(text.find(footer(i + 2).toStdString()), std::string::npos) << i << text;
        EXPECT_EQ(text.find(footer(3 - i).toStdString()), std::string::npos) << i << text;
        EXPECT_EQ(Outcome("pdfinfo " + Quote(user.files[i]) + " | grep '^Pages:'"), "0:Pages:           1\n");
        const QByteArray html = Bytes(user.files[2 + i]);
        EXPECT_TRUE(html.contains(footer(i + 2).toUtf8()) && !html.contains(footer(3 - i).toUtf8())) << i;
        const std::string workbook = Outcome("/usr/bin/python3 " + Quote(kTools + QStringLiteral("/dump_xlsx.py")) + " "
                                             + Quote(user.files[4 + i]));
        EXPECT_NE(workbook.find(footer(i + 2).toStdString()), std::string::npos) << i;
        EXPECT_EQ(workbook.find(footer(3 - i).toStdString()), std::string::npos) << i;
        // "N из 3", each Cyrillic letter as \uNNNN\'3f.
        const auto rtfFooter = [](int page) { return " " + QByteArray::number(page) + " \\u1080\\'3f\\u1079\\'3f 3"; };
        const QByteArray rtf = Bytes(user.files[6 + i]);
        EXPECT_TRUE(rtf.contains(rtfFooter(i + 2)) && !rtf.contains(rtfFooter(3 - i))) << i;
    }
}

// Page numbers that name no page of the report: every export says so and writes nothing (each
// wrote a file without pages and answered as done, poppler refusing such a PDF, or, for a range
// past the end or backwards, all the pages), and a file of the name chosen stays as it was.
TEST(PreviewExports, PageNumbersBeyondTheReportWriteNoFile)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    const QString earlier = EarlierFile(program.folder);
    ASSERT_FALSE(earlier.isEmpty());
    int previews = 0;
    const QStringList numbers = {QStringLiteral("99"), QStringLiteral("4-9"), QStringLiteral("0"), QStringLiteral("3-2")};
    int shown = 0;
    AnswerReportWindows(
        user, previews,
        [&](TrpPreviewForm& preview) {
            user.nextFile = earlier;
            for (QAction* item : Child<QMenu>(preview, "ExportPopup")->actions())
                item->trigger();
        },
        [&](TrpExportDialog& dialog) {
            Child<QLineEdit>(dialog, "PageNumbersE")->setText(numbers[shown++]);
            Child<QRadioButton>(dialog, "PageNumbersRB")->setChecked(true);
            return ClickOk(dialog);
        });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    ASSERT_EQ(user.files.size(), 4) << user.files.join(u'\n').toStdString();
    EXPECT_EQ(Bytes(earlier), QByteArray("earlier"));
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(QFileInfo::exists(user.files[i])) << user.files[i].toStdString();
    ASSERT_EQ(user.boxes.size(), 4) << user.boxes.join(u'\n').toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(user.boxes[i].contains(QStringLiteral("В отчёте нет страниц с номерами «%1» (всего страниц: 3): "
                                                          "файл не записан")
                                               .arg(numbers[i])))
            << user.boxes[i].toStdString();
}

// A prepared report opened in the preview brings the buttons its pages allow: a file without
// pages leaves printing, saving, exporting and finding disabled and opening enabled, and a file
// with pages, opened after it with Ctrl+O, enables them again (they kept the state of the
// pages shown before: enabled over no pages, where printing asked for a file and wrote
// nothing and the PDF export wrote a file without pages, or disabled over the pages read).
TEST(PreviewExports, AReportOpenedInThePreviewBringsTheButtonsForItsPages)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    const QString withPages = program.folder.filePath(QStringLiteral("pages.zp3"));
    const QString withoutPages = program.folder.filePath(QStringLiteral("none.zp3"));
    {
        QFile file(withoutPages);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><preparedreport/>");
    }
    int previews = 0;
    QStringList states;
    AnswerReportWindows(user, previews, [&](TrpPreviewForm& preview) {
        TrpPreview& control = *preview.PreviewControl();
        const auto state = [&] {
            QString enabled;
            for (const char* name : {"PrintB", "SaveB", "ExportB", "PdfB", "FindB", "OpenB"})
                enabled += preview.Button(QString::fromLatin1(name))->isEnabled() ? u'1' : u'0';
            states << QStringLiteral("%1 pages %2").arg(control.PageCount()).arg(enabled);
        };
        state();
        user.nextFile = withPages;
        preview.Button(QStringLiteral("SaveB"))->trigger();
        user.openFile = withoutPages;
        preview.Button(QStringLiteral("OpenB"))->trigger();
        state();
        user.openFile = withPages;
        QTest::keyClick(&control, Qt::Key_O, Qt::ControlModifier);
        state();
    });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    EXPECT_TRUE(user.Messages.isEmpty()) << user.Messages.join(u'\n').toStdString();
    EXPECT_EQ(states.join(u'|').toStdString(), "3 pages 111111|0 pages 000001|3 pages 111111");
}

// A prepared report of another report viewed in the program's preview is shown with its name
// as caption while it is open, and the next "Отчет" is the device report's own again: its
// caption, its outline pane and its dot-matrix flag (they stayed those of the file viewed).
TEST(PreviewExports, AReportFileViewedInThePreviewLeavesTheNextReportItsOwn)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    const QString foreign = program.folder.filePath(QStringLiteral("foreign.zp3"));
    int previews = 0;
    QStringList seen;
    AnswerReportWindows(user, previews, [&](TrpPreviewForm& preview) {
        const auto state = [&](const char* when) {
            QApplication::processEvents();
            seen << QStringLiteral("%1: %2, outline %3, dot-matrix %4")
                        .arg(QString::fromLatin1(when), preview.windowTitle())
                        .arg(preview.PreviewControl()->OutlineVisible())
                        .arg(preview.Report()->DotMatrixReport);
        };
        state("shown");
        if (previews == 1) {
            user.nextFile = foreign;
            preview.Button(QStringLiteral("SaveB"))->trigger();
            QByteArray bytes = Bytes(foreign);
            const QRegularExpression own(QStringLiteral("<TrpReport [^>]*/>"));
            const QString other = QString::fromUtf8(bytes).replace(
                own, QStringLiteral("<TrpReport DotMatrixReport=\"1\" PreviewOptions.OutlineVisible=\"1\" "
                                    "PreviewOptions.OutlineWidth=\"300\" ReportOptions.Name=\"Чужой отчет\"/>"));
            ASSERT_NE(other.toUtf8(), bytes);
            QFile file(foreign);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(other.toUtf8());
            file.close();
            user.openFile = foreign;
            preview.Button(QStringLiteral("OpenB"))->trigger();
            state("opened");
        }
        preview.Button(QStringLiteral("CancelB"))->trigger();
    });
    for (int run = 0; run < 2; ++run)
        Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 2) << program.prompts.errors.size();
    EXPECT_TRUE(user.Messages.isEmpty()) << user.Messages.join(u'\n').toStdString();
    // The device report's caption is its name.
    ASSERT_EQ(seen.size(), 3);
    const QString caption = seen[0].section(QStringLiteral(", outline"), 0, 0).mid(QStringLiteral("shown: ").size());
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Отчет по потреблению тепловой энергии, "))) << caption.toStdString();
    EXPECT_EQ(seen.join(u'|').toStdString(),
              QStringLiteral("shown: %1, outline 0, dot-matrix 0|"
                             "opened: Чужой отчет, outline 0, dot-matrix 1|"
                             "shown: %1, outline 0, dot-matrix 0")
                  .arg(caption)
                  .toStdString());
}

// The archive report in the program's preview is named after what it reports, the instrument
// and the period: the window's caption, and each export's save dialog proposes that name with
// the format's extension (the report is no file to take a name from). The device reports give
// the outline no entries, so its button is off; the thumbnail strip shows each landscape page
// whole, none of it under the strip's scroll bar.
TEST(PreviewExports, TheArchiveReportIsProposedByItsNameAndItsThumbnailsShowWhole)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    QString name;
    AnswerReportWindows(
        user, previews,
        [&](TrpPreviewForm& preview) {
            name = preview.windowTitle();
            for (QAction* item : Child<QMenu>(preview, "ExportPopup")->actions())
                item->trigger();
            EXPECT_TRUE(preview.Button(QStringLiteral("OutlineB"))->isVisible());
            EXPECT_FALSE(preview.Button(QStringLiteral("OutlineB"))->isEnabled());
            QAction* thumbs = preview.Button(QStringLiteral("ThumbB"));
            ASSERT_TRUE(thumbs->isEnabled());
            thumbs->trigger();
            QApplication::processEvents();
            TrpPreviewWorkspace* strip = preview.PreviewControl()->Thumbnail();
            ASSERT_TRUE(strip->isVisible());
            ASSERT_GT(strip->PageList().Count(), 1);
            for (int i = 0; i < strip->PageList().Count(); ++i) {
                const TrpPageItem& page = strip->PageList().Item(i);
                EXPECT_GT(page.Width, page.Height) << i;
                EXPECT_GE(page.OffsetX, 0) << i;
                EXPECT_LE(page.OffsetX + page.Width, strip->viewport()->width()) << i;
            }
            SaveScreenshot(preview, QStringLiteral("preview-archive-thumbnails"));
            preview.Button(QStringLiteral("CancelB"))->trigger();
        },
        [](TrpExportDialog& dialog) { return ClickOk(dialog); });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Отчет по потреблению тепловой энергии, \\S.*, Зав\\. №\\d+, "
                                                  "\\d\\d\\.\\d\\d\\.\\d\\d - \\d\\d\\.\\d\\d\\.\\d\\d$"))
                    .match(name)
                    .hasMatch())
        << name.toStdString();
    QStringList expected;
    for (const char* extension : {".xlsx", ".rtf", ".html", ".pdf"})
        expected << name + QString::fromLatin1(extension);
    QStringList proposed = user.proposed;
    proposed.sort();
    expected.sort();
    EXPECT_EQ(proposed.join(u'|').toStdString(), expected.join(u'|').toStdString());
}

// The archive report of a heat system and of the cold water, searched with "Найти" in the
// program's preview for the words of its title page as a user types them on a Russian keyboard,
// every letter Cyrillic: each is found. The cold-water report is named "... холодной воды", and
// so is the file its export proposes.
TEST(PreviewExports, FindFindsTheTitleWordsTypedInCyrillic)
{
    const struct {
        int system; // the report window's data list
        QStringList searched;
        QString name;
    } cases[] = {
        {0,
         {QStringLiteral("Система теплоснабжения 1 (ТС1)"), QStringLiteral("Система теплоснабжения")},
         QStringLiteral("Отчет по потреблению тепловой энергии")},
        {2,
         {QStringLiteral("Система ХВС"), QStringLiteral("потреблению холодной воды")},
         QStringLiteral("Отчет по потреблению холодной воды")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ProgramWindow program;
        ExportingUser user(program.folder.path());
        int previews = 0;
        QString typed;
        QString caption;
        QStringList found;
        user.OnModal = [&](QObject& window, const QString&) {
            if (auto* setup = dynamic_cast<TReportSetupForm*>(&window)) {
                setup->show();
                QApplication::processEvents();
                setup->ReportType->setCurrentIndex(0);
                setup->ReportData->setCurrentIndex(c.system);
                setup->OkButton->click();
                return setup->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
            }
            if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
                ++previews;
                ShowBuilt(*preview);
                caption = preview->windowTitle();
                for (const QString& text : c.searched) {
                    typed = text;
                    preview->Button(QStringLiteral("FindB"))->trigger();
                    if (preview->PreviewControl()->FindTextFound())
                        found << text;
                }
                preview->Button(QStringLiteral("PdfB"))->trigger();
                preview->Button(QStringLiteral("CancelB"))->trigger();
                return int(mrNone);
            }
            // "Найти"'s window: the text typed, OK.
            if (auto* edit = window.findChild<QLineEdit*>(QStringLiteral("TextE"))) {
                edit->setText(typed);
                return int(mrOk);
            }
            if (auto* dialog = dynamic_cast<TrpExportDialog*>(&window))
                return ClickOk(*dialog);
            ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
            return int(mrCancel);
        };
        Child<QAction>(program.form, "ReportAction")->trigger();

        ASSERT_EQ(previews, 1) << program.prompts.errors.size();
        EXPECT_EQ(found.join(u'|').toStdString(), c.searched.join(u'|').toStdString());
        EXPECT_TRUE(caption.startsWith(c.name + QStringLiteral(", "))) << caption.toStdString();
        EXPECT_EQ(user.proposed.join(u'|').toStdString(), (caption + QStringLiteral(".pdf")).toStdString());
    }
}

namespace {

// The question a save dialog asks before it replaces a file, as the user reads it.
QString ReplaceQuestion(const QString& path)
{
    return QStringLiteral("Файл «%1» уже существует. Заменить его?").arg(path);
}

// "Отчет"'s window as the user answers it for the abnormal-situation journal: "Журнал НС" chosen,
// "Весь период", OK.
int AnswerJournalSetup(TReportSetupForm& setup)
{
    setup.show();
    QApplication::processEvents();
    setup.ReportType->setCurrentIndex(1);
    setup.BitBtn1->click();
    setup.OkButton->click();
    return setup.result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
}

// The item of the preview's "Экспорт" menu whose text begins so, chosen.
void ExportThrough(TrpPreviewForm& preview, const char* item)
{
    bool chosen = false;
    for (QAction* action : Child<QMenu>(preview, "ExportPopup")->actions()) {
        if (action->text().startsWith(QString::fromUtf8(item))) {
            action->trigger();
            chosen = true;
        }
    }
    EXPECT_TRUE(chosen) << item;
}

// What pdfinfo tells of a file: its title and its page count.
std::string PdfTitleAndPages(const QString& path)
{
    std::string info;
    if (testsupport::RunCommand("pdfinfo " + Quote(path), info) != 0)
        return "pdfinfo failed: " + info;
    std::string result;
    for (const QString& line : QString::fromStdString(info).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Title:")) || line.startsWith(QStringLiteral("Pages:")))
            result += line.simplified().toStdString() + "|";
    }
    return result;
}

// The save dialogs and questions the user met, in order: "SaveDialog FOLDER | NAME" and
// "MessageDlg CAPTION | TEXT".
QStringList DialogsMet(const ScriptedUi& ui)
{
    QStringList met;
    for (const ScriptedUi::Prompt& prompt : ui.Prompts) {
        if (prompt.Kind == QLatin1String("SaveDialog"))
            met << QStringLiteral("SaveDialog %1 | %2").arg(prompt.Folder, prompt.FileName);
        else if (prompt.Kind == QLatin1String("MessageDlg"))
            met << QStringLiteral("MessageDlg %1 | %2 | %3")
                       .arg(prompt.Caption, prompt.Text)
                       .arg(prompt.Buttons == UiButtons({mbYes, mbNo}) ? QStringLiteral("Да/Нет")
                                                                       : QStringLiteral("other buttons"));
    }
    return met;
}

} // namespace

// What the user met under a Russian locale: the archive report exported as "Документ PDF..." to
// A.pdf, then the abnormal-situation journal exported the same way from the device frame's same
// PDF component. Its save dialog proposes the journal's own name in the folder of A.pdf (it
// proposed A.pdf, and Enter wrote the one-page journal over the archive report, which kept the
// archive's title); choosing A.pdf asks, "Нет" leaves A.pdf byte for byte and shows the dialog
// again, and "Да" replaces it with the journal, titled as the journal.
TEST(PreviewExports, TheNextReportsExportProposesItsOwnFileAndAsksBeforeReplacingTheLast)
{
    testsupport::ScopedLocale russian("ru_RU.UTF-8");
    ASSERT_TRUE(russian.Ok()) << "ru_RU.UTF-8 is not installed";
    ReportServices::ForgetSaveFolder();
    ProgramWindow program;
    QTemporaryDir chosen; // the folder the user saves into, not the one of the data file
    const QString file = chosen.filePath(QStringLiteral("A.pdf"));
    UiScope user({QStringLiteral("ok ") + file,                                              // the archive
                  QStringLiteral("ok ") + file, QStringLiteral("mrNo"), QStringLiteral("cancel"), // the journal
                  QStringLiteral("ok ") + file, QStringLiteral("mrYes")});                       // and again
    QStringList names;
    QList<int32_t> pages;
    QByteArray archiveFile;
    QByteArray afterNo;
    user.ui.OnModal = [&](QObject& window, const QString&) {
        if (auto* setup = dynamic_cast<TReportSetupForm*>(&window))
            return names.isEmpty() ? AnswerReportSetup(*setup) : AnswerJournalSetup(*setup);
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ShowBuilt(*preview);
            names << preview->windowTitle();
            pages << preview->PreviewControl()->PageCount();
            ExportThrough(*preview, "Документ PDF");
            if (names.size() == 1) {
                archiveFile = Bytes(file);
            } else {
                afterNo = Bytes(file);
                ExportThrough(*preview, "Документ PDF");
            }
            return int(mrNone);
        }
        if (auto* dialog = dynamic_cast<TrpExportDialog*>(&window))
            return ClickOk(*dialog);
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    for (int run = 0; run < 2; ++run)
        Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(names.size(), 2) << program.prompts.errors.size();
    EXPECT_TRUE(names[0].startsWith(QStringLiteral("Отчет по потреблению тепловой энергии, "))) << names[0].toStdString();
    EXPECT_TRUE(names[1].startsWith(QStringLiteral("Журнал НС, "))) << names[1].toStdString();
    EXPECT_NE(pages[0], pages[1]);
    EXPECT_EQ(user.ui.AnswersLeft(), 0);
    // The first dialog starts where the data file was opened, each later one where the last
    // file went.
    const QStringList expected = {
        QStringLiteral("SaveDialog %1 | %2.pdf").arg(program.folder.path(), names[0]),
        QStringLiteral("SaveDialog %1 | %2.pdf").arg(chosen.path(), names[1]),
        QStringLiteral("MessageDlg Dax Конфигуратор | %1 | Да/Нет").arg(ReplaceQuestion(file)),
        QStringLiteral("SaveDialog %1 | %2").arg(chosen.path(), file),
        QStringLiteral("SaveDialog %1 | %2.pdf").arg(chosen.path(), names[1]),
        QStringLiteral("MessageDlg Dax Конфигуратор | %1 | Да/Нет").arg(ReplaceQuestion(file)),
    };
    EXPECT_EQ(DialogsMet(user.ui).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    ASSERT_FALSE(archiveFile.isEmpty());
    EXPECT_EQ(afterNo, archiveFile) << "No replaced the file";
    const QString archiveCopy = chosen.filePath(QStringLiteral("archive-copy.pdf"));
    QFile copy(archiveCopy);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(archiveFile);
    copy.close();
    EXPECT_EQ(PdfTitleAndPages(archiveCopy),
              QStringLiteral("Title: %1|Pages: %2|").arg(names[0]).arg(pages[0]).toStdString());
    EXPECT_EQ(PdfTitleAndPages(file), QStringLiteral("Title: %1|Pages: %2|").arg(names[1]).arg(pages[1]).toStdString());
}

// Every other save dialog of the program's preview proposes the report shown, its name with the
// format's extension, where the user saved last in this run (the first one where the data file
// was opened, never the program's working folder); choosing a file that exists asks, and "Нет"
// leaves it as it was and shows the dialog again; every such question is captioned with the
// program's name, as the program's own are. "Печать в файл" proposed nothing, and the questions
// carried three titles ("Печать в файл", "DaxConfig" and the program's).
TEST(PreviewExports, EverySaveDialogOfThePreviewProposesTheReportAndAsksBeforeReplacing)
{
    ReportServices::ForgetSaveFolder();
    ProgramWindow program;
    QTemporaryDir chosen;
    struct Case {
        const char* command;  // a menu item, or the button's name
        const char* extension;
    };
    const Case cases[] = {
        {"Документ HTML", "html"}, {"Книга XLSX", "xlsx"}, {"Документ Word", "rtf"},
        {"PdfB", "pdf"},           {"SaveB", "zp3"},       {"PrintB", "pdf"},
    };
    QStringList answers;
    QStringList earlier;
    QStringList written;
    for (const Case& c : cases) {
        const QString extension = QString::fromLatin1(c.extension);
        const QString existing = chosen.filePath(QStringLiteral("earlier-%1.%2").arg(earlier.size()).arg(extension));
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("earlier") == 7);
        earlier << existing;
        written << chosen.filePath(QStringLiteral("written-%1.%2").arg(written.size()).arg(extension));
        answers << QStringLiteral("ok ") + existing << QStringLiteral("mrNo") << QStringLiteral("ok ") + written.last();
    }
    UiScope user(answers);
    QString name;
    user.ui.OnModal = [&](QObject& window, const QString&) {
        if (auto* setup = dynamic_cast<TReportSetupForm*>(&window))
            return AnswerReportSetup(*setup);
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ShowBuilt(*preview);
            name = preview->windowTitle();
            for (const Case& c : cases) {
                if (QAction* button = preview->Button(QString::fromLatin1(c.command)))
                    button->trigger();
                else
                    ExportThrough(*preview, c.command);
            }
            return int(mrNone);
        }
        if (auto* dialog = dynamic_cast<TrpExportDialog*>(&window))
            return ClickOk(*dialog);
        if (auto* dialog = dynamic_cast<TrpPrintDialog*>(&window)) {
            ChoosePrinter(*dialog, PdfFilePrinterName());
            Child<QCheckBox>(*dialog, "FileCB")->setChecked(true);
            return ClickOk(*dialog);
        }
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_FALSE(name.isEmpty()) << program.prompts.errors.size();
    EXPECT_EQ(user.ui.AnswersLeft(), 0);
    EXPECT_TRUE(user.ui.Messages.isEmpty()) << user.ui.Messages.join(u'\n').toStdString();
    QStringList expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString folder = i == 0 ? program.folder.path() : chosen.path();
        expected << QStringLiteral("SaveDialog %1 | %2.%3").arg(folder, name, QString::fromLatin1(cases[i].extension))
                 << QStringLiteral("MessageDlg %1 | %2 | Да/Нет")
                        .arg(QStringLiteral("Dax Конфигуратор"), ReplaceQuestion(earlier[qsizetype(i)]))
                 << QStringLiteral("SaveDialog %1 | %2").arg(chosen.path(), earlier[qsizetype(i)]);
    }
    EXPECT_EQ(DialogsMet(user.ui).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    for (const QString& file : earlier)
        EXPECT_EQ(Bytes(file), QByteArray("earlier")) << file.toStdString();
    for (const QString& file : written)
        EXPECT_GT(QFileInfo(file).size(), 100) << file.toStdString();
}

// The spreadsheet's page breaks, read by openpyxl: each page of the report begins a sheet with
// its own first row, the column titles "Дата" of the day table, with and without "Неразрывный"
// and over a page range. With empty rows left out ("Неразрывный") each break came one row late:
// the titles stood at the bottom of the sheet before.
TEST(PreviewExports, SpreadsheetPagesBeginWithTheirOwnFirstRow)
{
    struct Case {
        QString pages; // "" for "Все"
        bool continuous;
        int breaks; // one after each page exported, the last included
    };
    const std::vector<Case> cases = {
        {QString(), false, 3}, {QString(), true, 3}, {QStringLiteral("2-3"), true, 2}, {QStringLiteral("1-2"), true, 2}};
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    size_t asked = 0;
    AnswerReportWindows(
        user, previews,
        [&](TrpPreviewForm& preview) {
            for (size_t i = 0; i < cases.size(); ++i)
                for (QAction* item : Child<QMenu>(preview, "ExportPopup")->actions())
                    if (item->text().contains(QStringLiteral("XLSX")))
                        item->trigger();
        },
        [&](TrpExportDialog& dialog) {
            const Case& c = cases[asked++];
            if (c.pages.isEmpty()) {
                Child<QRadioButton>(dialog, "AllRB")->setChecked(true);
            } else {
                Child<QLineEdit>(dialog, "PageNumbersE")->setText(c.pages);
                Child<QRadioButton>(dialog, "PageNumbersRB")->setChecked(true);
            }
            Child<QCheckBox>(dialog, "ContinuousCB")->setChecked(c.continuous);
            return ClickOk(dialog);
        });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    ASSERT_EQ(user.files.size(), cases.size());
    const std::vector<QJsonObject> workbooks = DumpedWorkbooks(user.files);
    ASSERT_EQ(workbooks.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("\"%1\" %2").arg(cases[i].pages).arg(cases[i].continuous).toStdString());
        const QJsonObject& workbook = workbooks[i];
        const QJsonObject cells = workbook.value(QStringLiteral("cells")).toObject();
        const auto first = [&cells](int row) { // 1-based
            return cells.value(QStringLiteral("A%1").arg(row)).toObject().value(QStringLiteral("value")).toString();
        };
        const QJsonArray breaks = workbook.value(QStringLiteral("page_breaks")).toArray();
        ASSERT_EQ(breaks.size(), cases[i].breaks);
        // The break's row number (0-based) is the 1-based number of the last row of the page before.
        for (qsizetype b = 0; b + 1 < breaks.size(); ++b) {
            const int last = breaks[b].toInt();
            EXPECT_EQ(first(last + 1).toStdString(), "Дата") << "break " << b;
            EXPECT_NE(first(last).toStdString(), "Дата") << "break " << b;
        }
    }
}

// --- what the exported files show --------------------------------------------------------------

namespace {

// A report of one A4 page (10 mm margins; a dot-matrix page with its own defaults when
// `dotMatrix`) whose title band holds what `build` puts on it, run and shown in the report
// tools' preview with the program's exports, as a user previews a report of their own;
// `onPreview` gets the preview with the report built.
void PreviewOwnReport(ExportingUser& user, const std::function<void(TrpBand&)>& build,
                      const std::function<void(TrpPreviewForm&)>& onPreview, bool dotMatrix = false)
{
    ReportDesktop::start();
    const TrpDeviceFrameExports exports;
    int previews = 0;
    user.OnModal = [&](QObject& window, const QString&) {
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ++previews;
            preview->show();
            QApplication::processEvents();
            onPreview(*preview);
            return int(mrNone);
        }
        if (auto* dialog = dynamic_cast<TrpExportDialog*>(&window))
            return ClickOk(*dialog);
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    TrpReportPage* page = nullptr;
    if (dotMatrix) {
        report.DotMatrixReport = true;
        page = new TrpDMPPage(&report);
        page->SetDefaults();
    } else {
        page = new TrpReportPage(&report);
        page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    }
    page->SetName(QStringLiteral("Page1"));
    build(*enginetest::AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 300));
    ASSERT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
    report.ShowPreparedReport();
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join(u'\n').toStdString();
}

// The item of the preview's "Экспорт" menu whose text begins with `text`, triggered.
void ExportThrough(TrpPreviewForm& preview, const QString& text)
{
    for (QAction* item : Child<QMenu>(preview, "ExportPopup")->actions())
        if (item->text().startsWith(text)) {
            item->trigger();
            return;
        }
    ADD_FAILURE() << "no export item " << text.toStdString();
}

// The first page of the preview's report as the preview draws it, at 96 dots per inch.
QImage PreviewPicture(TrpPreviewForm& preview)
{
    auto* store = dynamic_cast<TrpPreviewPages*>(preview.Report()->PreviewPages());
    EXPECT_NE(store, nullptr);
    QImage image(794, 1123, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (store != nullptr) {
        QPainter painter(&image);
        store->DrawPage(0, painter, 1, 1, 0, 0, TrpDrawContext());
    }
    return image;
}

// The first page of a PDF file as poppler draws it, at 96 dots per inch.
QImage PdfPicture(const QString& pdf, const QTemporaryDir& folder)
{
    const QString stem = folder.filePath(QStringLiteral("page"));
    EXPECT_EQ(Outcome("pdftoppm -r 96 -png -singlefile -f 1 -l 1 " + Quote(pdf) + " " + Quote(stem)), "0:");
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The program under a Russian locale, as its main user runs it: Qt sets the C library's locale
// from the environment at start-up (here set as it does) and reports show numbers in the
// system's formats. The workbook exported from the preview opens in openpyxl with its page
// margins, row heights, column widths and numbers, the same as the one written under the C
// locale (under the Russian one the sheet held "10,75" and "0,36", which openpyxl refused).
TEST(PreviewExports, TheSpreadsheetWrittenUnderARussianLocaleReadsAsUnderTheCLocale)
{
    testsupport::ScopedLocale russian("ru_RU.UTF-8");
    ASSERT_TRUE(russian.Ok()) << "ru_RU.UTF-8 is not installed";
    DesignerRuntime::SetFormats(FormatSettings::RuRu());
    struct Unpin {
        ~Unpin() { DesignerRuntime::SetFormats(FormatSettings::FromLocale(QLocale::system())); }
    } unpin;
    // Both workbooks are created at the same time, which each keeps in its properties.
    const reporttest::FixedReportClock clock(46000.5);
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    std::map<std::string, double> pageMargins; // millimetres
    AnswerReportWindows(
        user, previews,
        [&](TrpPreviewForm& preview) {
            const TrpReportPage* page = preview.Report()->PreviewPages()->GetPage(0);
            ASSERT_NE(page, nullptr);
            pageMargins = {{"left", page->LeftMargin}, {"right", page->RightMargin}, {"top", page->TopMargin},
                           {"bottom", page->BottomMargin}};
            ExportThrough(preview, QStringLiteral("Книга XLSX"));
            const testsupport::ScopedLocale c("C");
            ExportThrough(preview, QStringLiteral("Книга XLSX"));
        },
        [](TrpExportDialog& dialog) { return ClickOk(dialog); });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    ASSERT_EQ(user.files.size(), 2) << user.files.join(u'\n').toStdString();
    const std::vector<QJsonObject> workbooks = DumpedWorkbooks(user.files);
    ASSERT_EQ(workbooks.size(), 2u);
    const QJsonObject& workbook = workbooks[0];
    for (const QString& key : workbook.keys())
        EXPECT_TRUE(workbook.value(key) == workbooks[1].value(key)) << key.toStdString() << " differs";
    EXPECT_EQ(workbook.keys(), workbooks[1].keys());
    // The report page's margins, each millimetre 2.6 points, in inches.
    const QJsonObject margins = workbook.value(QStringLiteral("margins")).toObject();
    ASSERT_EQ(pageMargins.size(), 4u);
    for (const auto& [side, millimetres] : pageMargins) {
        EXPECT_GT(millimetres, 0) << side;
        EXPECT_NEAR(margins.value(QString::fromStdString(side)).toDouble(), millimetres * 2.6 / 72, 1e-9) << side;
    }
    EXPECT_GT(workbook.value(QStringLiteral("default_row_height")).toDouble(), 0);
    EXPECT_FALSE(workbook.value(QStringLiteral("column_widths")).toObject().isEmpty());
}

namespace {

// The archive report of 1 to 3 May with its totals and hours, made from the program's preview
// and exported through "Экспорт → Книга XLSX", with the report's formats and the display
// options' decimal separator as given: the texts of the prepared pages' memos and the
// workbook's bytes.
struct ArchiveWorkbook {
    QStringList texts;
    QStringList schemes; // the heat scheme as the title shows it
    QByteArray bytes;
    QJsonObject dump;
};

ArchiveWorkbook ExportArchiveWorkbook(const FormatSettings& formats, int32_t separatorMode)
{
    ArchiveWorkbook made;
    DesignerRuntime::SetFormats(formats);
    // As "Настройки → Опции" left it.
    platform::RegistryStore::CurrentUser().WriteInteger(DisplayOptions::kRegistryKey, "CommaSeparator", separatorMode);
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    user.OnModal = [&](QObject& window, const QString&) {
        if (auto* setup = dynamic_cast<TReportSetupForm*>(&window)) {
            setup->show();
            QApplication::processEvents();
            setup->BeginPeriod->setDate(QDate(2024, 5, 1));
            setup->EndPeriod->setDate(QDate(2024, 5, 3));
            setup->TotalValuesShow->setChecked(true);
            setup->HourArchiveShow->setChecked(true);
            setup->OkButton->click();
            return setup->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
        }
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ShowBuilt(*preview);
            TrpCustomPreviewPages* pages = preview->Report()->PreviewPages();
            for (int32_t i = 0; i < pages->GetCount(); ++i)
                for (TrpComponent* object : pages->GetPage(i)->AllObjects())
                    if (auto* memo = dynamic_cast<TrpCustomMemoView*>(object)) {
                        // The lines of the memo as a cell holds them.
                        QString text = memo->Text();
                        text.remove(u'\r');
                        while (text.endsWith(u'\n'))
                            text.chop(1);
                        (memo->Name() == QStringLiteral("SchemeMemo") ? made.schemes : made.texts) << text;
                    }
            ExportThrough(*preview, QStringLiteral("Книга XLSX"));
            return int(mrNone);
        }
        if (auto* dialog = dynamic_cast<TrpExportDialog*>(&window))
            return ClickOk(*dialog);
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    Child<QAction>(program.form, "ReportAction")->trigger();
    EXPECT_EQ(user.files.size(), 1) << user.files.join(u'\n').toStdString();
    if (user.files.size() != 1)
        return made;
    made.bytes = Bytes(user.files[0]);
    const std::string dump =
        Outcome("/usr/bin/python3 " + Quote(kTools + QStringLiteral("/dump_xlsx.py")) + " " + Quote(user.files[0]));
    EXPECT_EQ(dump.rfind("0:", 0), 0u) << dump;
    made.dump = QJsonDocument::fromJson(QByteArray::fromStdString(dump.substr(std::min<size_t>(2, dump.size())))).object();
    return made;
}

} // namespace

// What a heat-supply engineer sums in a spreadsheet: every value the archive report shows as
// a number (the energies, temperatures and pressures of the totals, days and hours, the hours
// themselves) is a number of the workbook, equal to the value shown and with as many decimals;
// the days of the records are dates shown as the report shows them; durations, flag fields
// and the heat scheme ("5.9", a code) stay texts. Each was text ("94,317"), which no program
// sums. And the workbook is the same file whatever separator the report writes its numbers
// with: a point under the C formats, a comma under the Russian ones (written under a Russian
// locale), and the tables' comma chosen in the options under the C formats, whose thousands
// separator is a comma too ("3,061" is no 3061).
TEST(PreviewExports, TheArchivesNumbersAndDatesAreNumbersAndDatesOfTheWorkbook)
{
    struct Unpin {
        ~Unpin()
        {
            DesignerRuntime::SetFormats(FormatSettings::FromLocale(QLocale::system()));
            platform::RegistryStore::CurrentUser().WriteInteger(DisplayOptions::kRegistryKey, "CommaSeparator", 0);
        }
    } unpin;
    const reporttest::FixedReportClock clock(46000.5);
    ArchiveWorkbook point = ExportArchiveWorkbook(FormatSettings::C(), kPointSeparatorMode);
    ArchiveWorkbook russian;
    {
        testsupport::ScopedLocale locale("ru_RU.UTF-8");
        ASSERT_TRUE(locale.Ok()) << "ru_RU.UTF-8 is not installed";
        russian = ExportArchiveWorkbook(FormatSettings::RuRu(), kCommaSeparatorMode);
    }
    ArchiveWorkbook comma = ExportArchiveWorkbook(FormatSettings::C(), kCommaSeparatorMode);
    ASSERT_FALSE(point.bytes.isEmpty());

    // The report's own values, read from the texts it shows (a point or a comma before the
    // decimals), against the workbook's numbers shown with their number formats' decimals.
    const QRegularExpression number(QStringLiteral("^-?[0-9]+([.,][0-9]+)?$"));
    const QRegularExpression day(QStringLiteral("^([0-9]{2})\\.([0-9]{2})\\.([0-9]{2})$"));
    const QRegularExpression decimals(QStringLiteral("^(0|#,##0)(\\.(0+))?$"));
    for (const ArchiveWorkbook* made : {&point, &russian, &comma}) {
        QStringList shownNumbers;
        QStringList shownDays;
        for (const QString& text : made->texts) {
            if (number.match(text).hasMatch())
                shownNumbers << QString(text).replace(u',', u'.');
            else if (day.match(text).hasMatch())
                shownDays << text;
        }
        QStringList cellNumbers;
        QStringList cellDays;
        QStringList cellTexts;
        const QJsonObject cells = made->dump.value(QStringLiteral("cells")).toObject();
        for (const QJsonValue value : cells) {
            const QJsonObject cell = value.toObject();
            const QString type = cell.value(QStringLiteral("type")).toString();
            const QString format = cell.value(QStringLiteral("number_format")).toString();
            if (type == QStringLiteral("n")) {
                const QRegularExpressionMatch shown = decimals.match(format);
                EXPECT_TRUE(shown.hasMatch()) << format.toStdString();
                cellNumbers << QString::number(cell.value(QStringLiteral("value")).toDouble(), 'f',
                                               static_cast<int>(shown.captured(3).size()));
            } else if (type == QStringLiteral("d")) {
                EXPECT_EQ(format, QStringLiteral("dd\\.mm\\.yy"));
                const QDateTime date = QDateTime::fromString(cell.value(QStringLiteral("value")).toString(), Qt::ISODate);
                cellDays << date.toString(QStringLiteral("dd.MM.yy"));
                EXPECT_EQ(date.time(), QTime(0, 0));
            } else if (type == QStringLiteral("s")) {
                cellTexts << cell.value(QStringLiteral("value")).toString();
            }
        }
        shownNumbers.sort();
        cellNumbers.sort();
        shownDays.sort();
        cellDays.sort();
        EXPECT_GT(shownNumbers.size(), 200);
        EXPECT_EQ(cellNumbers.join(u' ').toStdString(), shownNumbers.join(u' ').toStdString());
        EXPECT_GT(shownDays.size(), 4); // three days and two groups of hours at least
        EXPECT_EQ(cellDays.join(u' ').toStdString(), shownDays.join(u' ').toStdString());
        // What stays text: no number among it but the scheme, which keeps the text format.
        ASSERT_EQ(made->schemes.size(), 1);
        EXPECT_EQ(made->schemes[0].toStdString(), "5.9");
        for (const QString& text : cellTexts)
            EXPECT_TRUE(!number.match(text).hasMatch() || text == made->schemes[0]) << text.toStdString();
        EXPECT_TRUE(cellTexts.contains(QStringLiteral("24:00"))); // a duration
        bool scheme = false;
        for (const QJsonValue value : cells)
            if (value.toObject().value(QStringLiteral("value")).toString() == made->schemes[0]) {
                scheme = true;
                EXPECT_EQ(value.toObject().value(QStringLiteral("type")).toString(), QStringLiteral("s"));
                EXPECT_EQ(value.toObject().value(QStringLiteral("number_format")).toString(), QStringLiteral("@"));
            }
        EXPECT_TRUE(scheme);
    }
    EXPECT_TRUE(point.bytes == russian.bytes) << "the Russian formats' workbook differs";
    EXPECT_TRUE(point.bytes == comma.bytes) << "the workbook of the tables' comma differs";
}

// Lines drawn along a memo's text, the font's underline and strike-out and the memo's rulings
// ("Underlines"), are solid in the preview whatever the frames and lines around them: so they
// are in the PDF, also in a memo framed in dashes or dots and after a dashed line. And a memo whose highlight holds shows the
// highlight's fill in the PDF as in the preview.
TEST(PreviewExports, ThePdfDrawsTheLinesAndFillsOfMemosAsThePreviewShowsThem)
{
    QTemporaryDir folder;
    ExportingUser user(folder.path());
    constexpr int32_t kHighlight = 0xC0FFFF; // light yellow
    QImage shown;
    PreviewOwnReport(
        user,
        [](TrpBand& band) {
            TrpMemoView* dashed = enginetest::AddMemo(&band, QStringLiteral("Dashed"), 0, 0, 300, 40,
                                                      QStringLiteral("Подчёркнутый текст в рамке пунктиром"));
            dashed->Frame().Typ = 15;
            dashed->Frame().SetStyle(fsDash);
            dashed->Font().SetStyle(kTextStyleUnderline);
            TrpMemoView* dotted = enginetest::AddMemo(&band, QStringLiteral("Dotted"), 0, 60, 300, 40,
                                                      QStringLiteral("Зачёркнутый текст в рамке точками"));
            dotted->Frame().Typ = 15;
            dotted->Frame().SetStyle(fsDot);
            dotted->Frame().SetWidth(2);
            dotted->Font().SetStyle(kTextStyleStrikeOut);
            // A dashed line drawn before the rulings.
            auto* line = new TrpLineView(&band);
            line->SetName(QStringLiteral("Line"));
            line->SetBounds(350, 0, 0, 200);
            line->Frame().SetStyle(fsDash);
            TrpMemoView* ruled = enginetest::AddMemo(&band, QStringLiteral("Ruled"), 0, 120, 300, 80,
                                                     QStringLiteral("Строки на линейках"));
            ruled->Underlines = true;
            TrpMemoView* lit = enginetest::AddMemo(&band, QStringLiteral("Lit"), 400, 0, 200, 60,
                                                   QStringLiteral("Подсвечен"));
            lit->Highlight().Condition = QStringLiteral("1 = 1");
            lit->Highlight().Color = kHighlight;
        },
        [&](TrpPreviewForm& preview) {
            shown = PreviewPicture(preview);
            ExportThrough(preview, QStringLiteral("Документ PDF"));
        });
    ASSERT_EQ(user.files.size(), 1);
    const QImage pdf = PdfPicture(user.files[0], folder);
    ASSERT_EQ(pdf.size(), shown.size());

    // Every solid stretch the preview draws (60 pixels at least, darker than mid-grey) is dark in
    // the PDF along nine tenths of it, within two pixels up or down.
    int stretches = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width();) {
            int end = x;
            while (end < shown.width() && qGray(shown.pixel(end, y)) < 128)
                ++end;
            if (end - x >= 60) {
                ++stretches;
                int dark = 0;
                for (int i = x; i < end; ++i) {
                    int darkest = 255;
                    for (int dy = -2; dy <= 2; ++dy)
                        darkest = std::min(darkest, qGray(pdf.pixel(i, std::clamp(y + dy, 0, pdf.height() - 1))));
                    dark += darkest < 160 ? 1 : 0;
                }
                EXPECT_GE(dark * 10, (end - x) * 9) << "row " << y << " from " << x << " to " << end;
            }
            x = std::max(end, x + 1);
        }
    }
    // The underline, the strike-out and the rulings (each one pixel thick or two).
    EXPECT_GE(stretches, 5);

    // The highlight's fill covers as much of the PDF's page as of the preview's.
    const auto lit = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                count += std::abs(qRed(p) - 0xFF) <= 6 && std::abs(qGreen(p) - 0xFF) <= 6 && std::abs(qBlue(p) - 0xC0) <= 6
                             ? 1
                             : 0;
            }
        return count;
    };
    const int litShown = lit(shown);
    EXPECT_GT(litShown, 200 * 60 / 2);
    EXPECT_GE(lit(pdf) * 10, litShown * 9);
}

// A memo's tagged text in a colour of its own: the RTF names that colour in its colour table,
// which every colour number of the document stays within.
TEST(PreviewExports, TheRtfColourTableHoldsEveryColourOfTaggedTexts)
{
    QTemporaryDir folder;
    ExportingUser user(folder.path());
    PreviewOwnReport(
        user,
        [](TrpBand& band) {
            TrpMemoView* tagged = enginetest::AddMemo(
                &band, QStringLiteral("Tagged"), 0, 0, 400, 40,
                QStringLiteral("<font color=\"#C00000\">Красный</font>, <b>жирный</b> и <font color=\"#008000\">зелёный</font>"));
            tagged->AllowHTMLTags = true;
            tagged->Frame().Typ = 15;
        },
        [](TrpPreviewForm& preview) { ExportThrough(preview, QStringLiteral("Документ Word")); });
    ASSERT_EQ(user.files.size(), 1);
    const QByteArray rtf = Bytes(user.files[0]);
    rtftest::ExpectOneBalancedGroup(rtf);

    const qsizetype start = rtf.indexOf("{\\colortbl;");
    ASSERT_GE(start, 0);
    const QByteArray table = rtf.mid(start, rtf.indexOf('}', start) - start);
    const QList<QByteArray> entries = table.mid(table.indexOf(';') + 1).simplified().replace(" ", "").split(';');
    const qsizetype count = entries.size() - 1; // after the last ";" nothing
    EXPECT_TRUE(entries.contains("\\red192\\green0\\blue0")) << table.toStdString();
    EXPECT_TRUE(entries.contains("\\red0\\green128\\blue0")) << table.toStdString();
    const QRegularExpression number(QStringLiteral("\\\\(cf|clcbpat|brdrcf)(\\d+)"));
    int numbers = 0;
    for (const QRegularExpressionMatch& match : number.globalMatch(QString::fromLatin1(rtf))) {
        ++numbers;
        EXPECT_LE(match.captured(2).toInt(), count) << match.captured(0).toStdString();
    }
    EXPECT_GE(numbers, 4);
}

// --- printing on a queue of the system ---------------------------------------------------------

namespace {

// "Отчет" in the program's main window with the preview handed to `onPreview`; each print
// dialog chooses `queue`, goes through `onDialog` and is answered OK.
void PrintThroughThePreview(ProgramWindow& program, ExportingUser& user, const QString& queue,
                            const std::function<void(TrpPreviewForm&)>& onPreview,
                            const std::function<void(TrpPrintDialog&)>& onDialog)
{
    int previews = 0;
    user.OnModal = [&](QObject& window, const QString&) {
        if (auto* setup = dynamic_cast<TReportSetupForm*>(&window))
            return AnswerReportSetup(*setup);
        if (auto* dialog = dynamic_cast<TrpPrintDialog*>(&window)) {
            ChoosePrinter(*dialog, queue);
            onDialog(*dialog);
            return ClickOk(*dialog);
        }
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ++previews;
            ShowBuilt(*preview);
            EXPECT_EQ(preview->PreviewControl()->PageCount(), 3);
            onPreview(*preview);
            return int(mrNone);
        }
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    Child<QAction>(program.form, "ReportAction")->trigger();
    EXPECT_EQ(previews, 1) << program.prompts.errors.size();
}

const QRegularExpression kLandscapeA4(QStringLiteral("Page +\\d+ size: +842 x 595 pts"));

} // namespace

// A dot-matrix printer command has nothing to show: the preview and the printout draw nothing
// for it. The exports made a blank picture of it in each band it was printed in: in the PDF an
// opaque white square over the first character of the text beside it, in HTML, RTF and the
// workbook a picture per band. What is exported is the text, as the preview shows it.
TEST(PreviewExports, ADotMatrixPrinterCommandIsNoPictureInAnyExport)
{
    QTemporaryDir folder;
    ExportingUser user(folder.path());
    QImage shown;
    PreviewOwnReport(
        user,
        [](TrpBand& band) {
            auto* text = new TrpDMPMemoView(&band);
            text->SetName(QStringLiteral("Total"));
            text->SetBounds(0, 0, 480, 17);
            text->SetText(QStringLiteral("WWWW Итого 12345"));
            auto* reset = new TrpDMPCommand(&band);
            reset->SetName(QStringLiteral("Reset"));
            reset->SetBounds(0, 0, 9.6, 17);
            reset->Command = QStringLiteral("#27#64");
        },
        [&](TrpPreviewForm& preview) {
            shown = PreviewPicture(preview);
            for (const char* item : {"Документ PDF", "Документ HTML", "Книга XLSX", "Документ Word"})
                ExportThrough(preview, QString::fromUtf8(item));
        },
        true);
    ASSERT_EQ(user.files.size(), 4) << user.files.join(u'\n').toStdString();
    const QString& pdf = user.files[0];
    const std::string images = Outcome("pdfimages -list " + Quote(pdf));
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << images; // the two heading lines
    EXPECT_FALSE(Bytes(user.files[1]).contains("<img")) << "HTML";
    EXPECT_FALSE(Bytes(user.files[2]).contains("xl/media/")) << "workbook";
    EXPECT_FALSE(Bytes(user.files[3]).contains("\\pict")) << "RTF";

    // The text's first character, where the command stands, is as dark in the PDF as shown.
    const QImage drawn = PdfPicture(pdf, folder);
    ASSERT_TRUE(drawn.width() >= 24 && drawn.height() >= 40);
    const auto dark = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 24; ++x)
                count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return count;
    };
    ASSERT_GT(dark(shown), 20);
    EXPECT_GE(dark(drawn) * 10, dark(shown) * 7);
}

// A job on a queue leaves the program only when it ends as printed: the progress window's
// Cancel sends nothing of it (Qt's spooling sent the sheets drawn so far) and writes no file
// printed to, and a queue that takes no job (not accepting jobs, removed since the program
// listed it) is named with its answer instead of the print passing for done.
TEST(PreviewPrinting, AStoppedJobSendsNothingAndARefusedOneIsSaid)
{
    OwnQueue queue(QStringLiteral("Capture"));
    ASSERT_TRUE(queue.Ready()) << queue.Log();
    const auto run = [](const std::string& command) { return Outcome(command + " 2>&1"); };
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    CancellingUser cancel{QString(), 1, true, {}}; // nothing to press until a print asks
    // The user acts only where the program lets input in.
    user.OnInputEvents = [&] { cancel(); };
    QStringList said;
    std::function<void(TrpPrintDialog&)> beforeOk;
    const auto print = [&](TrpPreviewForm& preview, std::function<void(TrpPrintDialog&)> before) {
        beforeOk = std::move(before);
        user.Messages.clear();
        preview.Button(QStringLiteral("PrintB"))->trigger();
        said << user.Messages.join(u'|');
    };
    QStringList jobsAfter;
    const QString stoppedFile = program.folder.filePath(QStringLiteral("stopped.pdf"));
    const QString printedFile = program.folder.filePath(QStringLiteral("printed.pdf"));
    const QString firstPage = QStringLiteral("Печатается страница 1");
    PrintThroughThePreview(
        program, user, queue.Name(),
        [&](TrpPreviewForm& preview) {
            print(preview, [&](TrpPrintDialog&) { cancel = CancellingUser{firstPage, 1, false, {}}; });
            EXPECT_TRUE(cancel.pressed) << "the user had no moment to cancel";
            print(preview, [&](TrpPrintDialog&) { run("cupsreject Capture"); });
            run("cupsaccept Capture");
            print(preview, nullptr);
            jobsAfter = queue.Jobs();
            for (const QString& file : {stoppedFile, printedFile}) {
                print(preview, [&](TrpPrintDialog& dialog) {
                    Child<QCheckBox>(dialog, "FileCB")->setChecked(true);
                    user.nextFile = file;
                    if (file == stoppedFile)
                        cancel = CancellingUser{firstPage, 1, false, {}};
                });
            }
            print(preview, [&](TrpPrintDialog&) { run("lpadmin -x Capture"); });
        },
        [&](TrpPrintDialog& dialog) {
            if (beforeOk)
                beforeOk(dialog);
        });

    ASSERT_EQ(said.size(), 6);
    EXPECT_EQ(said[0].toStdString(), "") << "stopped";
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("Принтер Capture не принял задание: "))) << said[1].toStdString();
    EXPECT_TRUE(said[1].contains(QStringLiteral("not accepting jobs"))) << said[1].toStdString();
    for (int i : {2, 3, 4})
        EXPECT_EQ(said[i].toStdString(), "") << i;
    EXPECT_TRUE(said[5].startsWith(QStringLiteral("Принтер Capture не принял задание: "))) << said[5].toStdString();
    EXPECT_FALSE(QFileInfo::exists(stoppedFile));
    EXPECT_NE(Outcome("pdfinfo " + Quote(printedFile)).find("Pages:           3"), std::string::npos);

    // Of the four, the queue took the one printed to its end, whole.
    ASSERT_EQ(jobsAfter.size(), 1) << jobsAfter.join(u'\n').toStdString();
    const QString info = queue.JobInfo(jobsAfter[0]);
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           3"))) << info.toStdString() << queue.Log();
    EXPECT_EQ(info.count(kLandscapeA4), 3) << info.toStdString();
}

// The device report's landscape pages print landscape on a queue with unprintable margins, as on
// one without: the queue refused a layout without margins, and every sheet stayed on its default
// portrait paper with the right part of the page cut off.
TEST(PreviewPrinting, LandscapePagesKeepTheirPaperOnAQueueWithMargins)
{
    OwnQueue queue(QStringLiteral("Margins"));
    ASSERT_TRUE(queue.Ready()) << queue.Log();
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    PrintThroughThePreview(
        program, user, queue.Name(), [](TrpPreviewForm& preview) { preview.Button(QStringLiteral("PrintB"))->trigger(); },
        [](TrpPrintDialog&) {});

    EXPECT_TRUE(user.Messages.isEmpty()) << user.Messages.join(u'\n').toStdString();
    const QStringList jobs = queue.Jobs();
    ASSERT_EQ(jobs.size(), 1) << jobs.join(u'\n').toStdString();
    const QString info = queue.JobInfo(jobs[0]);
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           3"))) << info.toStdString() << queue.Log();
    EXPECT_EQ(info.count(kLandscapeA4), 3) << info.toStdString();
}

// Copies not collated, printed into a file through a queue: the file is a PDF, which holds no
// copies, so each sheet is in it that many times (the copies were left to a printer that never
// saw the file).
TEST(PreviewPrinting, CopiesPrintedIntoAFileThroughAQueueAreInTheFile)
{
    OwnQueue queue(QStringLiteral("Capture"));
    ASSERT_TRUE(queue.Ready()) << queue.Log();
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    const QString file = program.folder.filePath(QStringLiteral("copies.pdf"));
    user.nextFile = file;
    PrintThroughThePreview(
        program, user, queue.Name(), [](TrpPreviewForm& preview) { preview.Button(QStringLiteral("PrintB"))->trigger(); },
        [](TrpPrintDialog& dialog) {
            Child<QCheckBox>(dialog, "FileCB")->setChecked(true);
            Child<QSpinBox>(dialog, "CopiesE")->setValue(2);
            Child<QCheckBox>(dialog, "CollateCB")->setChecked(false);
        });

    EXPECT_TRUE(user.Messages.isEmpty()) << user.Messages.join(u'\n').toStdString();
    EXPECT_TRUE(queue.Jobs().isEmpty());
    const QString text = QString::fromStdString(Outcome("pdftotext " + Quote(file) + " -"));
    QStringList footers;
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(QStringLiteral("Страница ")))
            footers << line.trimmed();
    EXPECT_EQ(footers.join(u'|').toStdString(),
              "Страница 1 из 3|Страница 1 из 3|Страница 2 из 3|Страница 2 из 3|Страница 3 из 3|Страница 3 из 3");
}

// Page numbers typed in the print dialog that name no page of the report: printing into "Файл PDF"
// says so and writes nothing ("4-9" of 3 pages and "3-2" printed the whole report, "99" nothing
// without a word, each as done), a file of the name chosen stays as it was, and a range that
// reaches beyond the end prints the pages it names.
TEST(PreviewPrinting, PageNumbersBeyondTheReportPrintNothing)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    const QString earlier = EarlierFile(program.folder);
    ASSERT_FALSE(earlier.isEmpty());
    const QStringList numbers = {QStringLiteral("99"), QStringLiteral("4-9"), QStringLiteral("3-2"), QStringLiteral("2-9")};
    QString typed;
    QStringList said;
    bool keptEarlier = false;
    PrintThroughThePreview(
        program, user, QStringLiteral("Файл PDF"),
        [&](TrpPreviewForm& preview) {
            for (const QString& text : numbers) {
                typed = text;
                user.nextFile = earlier;
                user.Messages.clear();
                preview.Button(QStringLiteral("PrintB"))->trigger();
                said << user.Messages.join(u'|');
                if (said.size() == 3)
                    keptEarlier = Bytes(earlier) == QByteArray("earlier");
            }
        },
        [&](TrpPrintDialog& dialog) {
            Child<QLineEdit>(dialog, "PageNumbersE")->setText(typed);
            Child<QRadioButton>(dialog, "PageNumbersRB")->setChecked(true);
        });

    ASSERT_EQ(said.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(said[i].toStdString(),
                  QStringLiteral("В отчёте нет страниц с номерами «%1» (всего страниц: 3): ничего не напечатано")
                      .arg(numbers[i])
                      .toStdString());
    EXPECT_TRUE(keptEarlier);
    EXPECT_EQ(said[3].toStdString(), "");
    const QString text = QString::fromStdString(Outcome("pdftotext " + Quote(earlier) + " -"));
    QStringList footers;
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(QStringLiteral("Страница ")))
            footers << line.trimmed();
    EXPECT_EQ(footers.join(u'|').toStdString(), "Страница 2 из 3|Страница 3 из 3");
}

// The papers of the page settings opened from the program's preview, with the PDF-file printer
// current: each is named by the size it gives the page. Several were named by the standard size of
// their code number instead ("Architect C" gave 431.8 x 558.8 mm, "Letter / ANSI A" 210.1 mm
// wide, "Letter Extra" 235.5 mm wide), and the sheet chosen by name in the print dialog came out
// of another size.
TEST(PreviewPrinting, EachPaperOfThePageSettingsHasTheSizeItsNameSays)
{
    const QRegularExpression own(QStringLiteral("^([\\d.]+) x ([\\d.]+) mm$"));
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    QStringList wrong;
    int papers = 0;
    PrintThroughThePreview(
        program, user, QStringLiteral("Файл PDF"),
        [&](TrpPreviewForm& preview) {
            TrpPrinters& printers = GetPrintersInstance();
            printers.SetPrinterIndex(printers.IndexOf(PdfFilePrinterName()));
            const auto base = user.OnModal;
            user.OnModal = [&](QObject& window, const QString& name) {
                auto* form = qobject_cast<QDialog*>(&window);
                if (form == nullptr || window.objectName() != QStringLiteral("TrpPageSettingsForm"))
                    return base(window, name);
                // Qt's names of the standard sizes in the program's language, each with its size
                // (portrait) in millimetres.
                QMultiHash<QString, QSizeF> standard;
                for (int id = 0; id < int(QPageSize::LastPageSize); ++id) {
                    const auto size = QPageSize::PageSizeId(id);
                    standard.insert(QPageSize::name(size), QPageSize::size(size, QPageSize::Millimeter));
                }
                form->show();
                Child<QRadioButton>(*form, "PortraitRB")->click();
                auto* sizes = Child<QComboBox>(*form, "SizeCB");
                const auto millimetres = [&](const char* edit) {
                    return Child<QLineEdit>(*form, edit)->text().replace(u',', u'.').toDouble() * 10;
                };
                for (int i = 0; i < sizes->count(); ++i) {
                    if (sizes->itemData(i).toInt() == kPaperCustom)
                        continue;
                    sizes->setCurrentIndex(i);
                    emit sizes->activated(i);
                    const QSizeF shown(millimetres("WidthE"), millimetres("HeightE"));
                    QList<QSizeF> named = standard.values(sizes->itemText(i));
                    if (const auto match = own.match(sizes->itemText(i)); match.hasMatch())
                        named << QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
                    const auto same = [&](const QSizeF& size) {
                        return std::abs(size.width() - shown.width()) <= 1 && std::abs(size.height() - shown.height()) <= 1;
                    };
                    ++papers;
                    if (std::none_of(named.begin(), named.end(), same))
                        wrong << QStringLiteral("%1: %2 x %3").arg(sizes->itemText(i)).arg(shown.width()).arg(shown.height());
                }
                Child<QPushButton>(*form, "CancelB")->click();
                return int(mrCancel);
            };
            preview.Button(QStringLiteral("PageSettingsB"))->trigger();
        },
        [](TrpPrintDialog&) {});

    EXPECT_EQ(papers, 66);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

// A damaged copy of the report's font installed beside the font (its head table no longer
// matches its checksum; the copy is newer, so it is the face drawn) still gives the PDF: the
// damage is told in a box of its own as the PDF is written, and an export that fails
// afterwards names only its own failure. The damaged face stays the process's (an application
// font, resolved for the process): the test runs in a process of its own.
TEST(PreviewExports, ADamagedFontIsToldWithItsPdfAndNotInALaterFailure)
{
    DAX_ALONE_IN_ITS_OWN_PROCESS();
    QTemporaryDir fonts;
    const QString damaged = fonts.filePath(QStringLiteral("LiberationSans-Regular.ttf"));
    fonttest::WriteBytes(damaged.toStdString(),
                         testsupport::hostilefonts::NewerRevisionUnchecked(fonttest::ReadBytes(fonttest::kLiberationSans)));
    ASSERT_NE(QFontDatabase::addApplicationFont(damaged), -1);
    if (ResolveReportFont(u"Arial", false, false).FileName != damaged)
        GTEST_SKIP() << "the report fonts were resolved before in this process (ctest runs each test alone)";

    ProgramWindow program;
    ExportingUser user(program.folder.path());
    const QString written = program.folder.filePath(QStringLiteral("written.pdf"));
    // A file cannot be created under a file.
    const QString refused = written + QStringLiteral("/later.pdf");
    QStringList first;
    QStringList captions;
    QStringList later;
    int previews = 0;
    AnswerReportWindows(
        user, previews,
        [&](TrpPreviewForm& preview) {
            QAction* pdf = preview.Button(QStringLiteral("PdfB"));
            user.nextFile = written;
            pdf->trigger();
            first = user.boxes;
            for (const ScriptedUi::Prompt& prompt : user.Prompts)
                if (prompt.Kind == QStringLiteral("MessageDlg"))
                    captions << prompt.Caption;
            user.boxes.clear();
            user.nextFile = refused;
            pdf->trigger();
            later = user.boxes;
        },
        ClickOk);
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    EXPECT_EQ(Outcome("qpdf --check " + Quote(written) + " >/dev/null"), "0:");
    ASSERT_EQ(later.size(), 1) << later.join(u'\n').toStdString();
    EXPECT_TRUE(later[0].contains(refused)) << later[0].toStdString();
    EXPECT_FALSE(later[0].contains(QStringLiteral("checksum"))) << later[0].toStdString();
    EXPECT_EQ(captions.join(u'\n').toStdString(), "Font table checksum error");
    ASSERT_EQ(first.size(), 1) << first.join(u'\n').toStdString();
    EXPECT_TRUE(first[0].startsWith(QStringLiteral("Table ID \"head\" checksum error."))) << first[0].toStdString();
}

// --- finding text in the program's preview ---------------------------------------------------

// "Найти" opens the find window with the settings the last search was made with: "Искать с
// начала" and "Различать регистр" stay as they were left with OK, for as long as the program
// runs; Cancel changes neither. The window came back with both unticked at every opening.
TEST(PreviewExports, TheFindWindowKeepsItsSettingsUntilTheProgramEnds)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    struct Opening {
        bool fromTop;    // ticked before the answer
        bool matchCase;
        bool ok;         // the answer
    };
    // The first opening sets both boxes whatever an earlier search of the process left.
    const Opening openings[] = {{true, true, true}, {false, false, false}, {false, true, true}, {true, false, true}};
    size_t opening = 0;
    QStringList seen;  // the boxes as each opening showed them, after the first
    QStringList found; // the page each search found "Страница" on, from the last page shown
    const auto boxes = [](QDialog& dialog) {
        return std::make_pair(Child<QCheckBox>(dialog, "TopCB"), Child<QCheckBox>(dialog, "CaseCB"));
    };
    user.OnModal = [&](QObject& window, const QString&) {
        if (auto* setup = dynamic_cast<TReportSetupForm*>(&window))
            return AnswerReportSetup(*setup);
        if (auto* dialog = dynamic_cast<TrpSearchDialog*>(&window)) {
            dialog->show();
            QApplication::processEvents();
            const auto [top, matchCase] = boxes(*dialog);
            if (opening > 0)
                seen << (top->isChecked() ? QStringLiteral("T") : QStringLiteral("t")) +
                            (matchCase->isChecked() ? QStringLiteral("C") : QStringLiteral("c"));
            EXPECT_LT(opening, std::size(openings));
            const Opening answer = openings[std::min(opening, std::size(openings) - 1)];
            ++opening;
            top->setChecked(answer.fromTop);
            matchCase->setChecked(answer.matchCase);
            Child<QLineEdit>(*dialog, "TextE")->setText(QStringLiteral("Страница"));
            Child<QPushButton>(*dialog, answer.ok ? "OkB" : "CancelB")->click();
            return answer.ok ? int(mrOk) : int(mrCancel);
        }
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ++previews;
            ShowBuilt(*preview);
            TrpPreview& control = *preview->PreviewControl();
            EXPECT_EQ(control.PageCount(), 3);
            for (size_t i = 0; i < std::size(openings); ++i) {
                preview->Button(QStringLiteral("LastB"))->trigger();
                QApplication::processEvents();
                control.FindTextClear();
                preview->Button(QStringLiteral("FindB"))->trigger();
                QApplication::processEvents();
                found << (control.FindTextFound() ? QString::number(control.Workspace()->FoundPage() + 1)
                                                  : QStringLiteral("-"));
            }
            return int(mrNone);
        }
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    EXPECT_EQ(seen.join(u' ').toStdString(), "TC TC tC");
    // From the start: the first page's footer; from the last page shown: its own.
    EXPECT_EQ(found.join(u' ').toStdString(), "1 - 3 1");
}

// F3 goes on to the next match and brings its mark whole into view, also where the mark ends
// just under the view's bottom edge: the view stayed, and the match stood cut on the edge.
TEST(PreviewExports, F3ShowsTheWholeMatchAlsoWhereItEndsUnderTheBottomEdge)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    QStringList shown;
    AnswerReportWindows(user, previews, [&](TrpPreviewForm& preview) {
        TrpPreview& control = *preview.PreviewControl();
        preview.showNormal();
        preview.resize(900, 500);
        QApplication::processEvents();
        control.SetZoom(1);
        QApplication::processEvents();
        TrpPreviewWorkspace* area = control.Workspace();
        const QString footer = QStringLiteral("Страница");
        // The second match: the footer of page 2, its mark's rows and columns in the pages'
        // space (the found rectangle at zoom 1, a pixel wider on either side).
        ASSERT_TRUE(control.FindText(footer, true, true));
        QTest::keyClick(area, Qt::Key_F3);
        ASSERT_EQ(area->FoundPage(), 1);
        const TrpPageItem& page = area->PageList().Item(1);
        const QRectF found = area->FoundRect();
        const int top = page.OffsetY + qRound(found.top());
        const int bottom = page.OffsetY + qRound(found.bottom());
        const int left = page.OffsetX + qRound(found.left()) - 1;
        const int right = page.OffsetX + qRound(found.right()) + 1;
        ASSERT_GT(bottom - top, 8);
        const struct {
            const char* where; // where the view's last row stands, above the mark's last row
            int rowsAbove;
        } cases[] = {{"one row", 1}, {"half the mark", (bottom - top) / 2}, {"a whole screen", 400}};
        for (const auto& step : cases) {
            ASSERT_TRUE(control.FindText(footer, true, true)); // page 1's footer again
            area->SetVertPosition(bottom - step.rowsAbove - area->viewport()->height() + 1);
            QApplication::processEvents();
            ASSERT_EQ(area->VertPosition() + area->viewport()->height() - 1, bottom - step.rowsAbove) << step.where;
            QTest::keyClick(area, Qt::Key_F3);
            QApplication::processEvents();
            const QRect view(area->HorzPosition(), area->VertPosition(), area->viewport()->width(),
                             area->viewport()->height());
            shown << QStringLiteral("%1: page %2, %3")
                         .arg(QString::fromLatin1(step.where))
                         .arg(area->FoundPage() + 1)
                         .arg(view.contains(QRect(QPoint(left, top), QPoint(right, bottom))) ? QStringLiteral("whole")
                                                                                          : QStringLiteral("cut"));
        }
    });
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    EXPECT_EQ(shown.join(u'|').toStdString(), "one row: page 2, whole|half the mark: page 2, whole|a whole screen: page 2, whole");
}

// --- the prepared pages of a long report -----------------------------------------------------

// A device report of many pages (the hour values of the demo's whole period) keeps in memory
// only the pages the preview needs: the others wait in the prepared pages' temporary file and
// come back whole when shown or exported. Every page stayed in memory beside everything read.
// An export gives back what it went through, as printing does: once its file is written only
// the page the preview shows stays rebuilt, and every other page but the two the file cache
// always keeps is back in the temporary file (the pages of its last few megabytes stayed rebuilt
// until the preview closed).
TEST(PreviewExports, TheHourPagesOfALongPeriodWaitInTheTemporaryFileUntilShown)
{
    ProgramWindow program;
    ExportingUser user(program.folder.path());
    int previews = 0;
    int pages = 0;
    int inMemory = -1;
    int inMemoryAfterExport = -1;
    int rebuiltAfterExport = -1;
    bool lastShown = false;
    user.OnModal = [&](QObject& window, const QString&) {
        if (auto* setup = dynamic_cast<TReportSetupForm*>(&window)) {
            setup->show();
            QApplication::processEvents();
            setup->HourArchiveShow->setChecked(true);
            setup->OkButton->click();
            return setup->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
        }
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ++previews;
            ShowBuilt(*preview);
            QApplication::processEvents();
            auto* store = dynamic_cast<TrpPreviewPages*>(preview->Report()->PreviewPages());
            EXPECT_NE(store, nullptr);
            if (store == nullptr)
                return int(mrNone);
            TrpXMLItem* items = store->XMLDoc().Root()->FindItem(QStringLiteral("previewpages"));
            pages = items->Count();
            inMemory = 0;
            for (int i = 0; i < pages; ++i)
                inMemory += items->Items(i)->Loaded() ? 1 : 0;
            preview->Button(QStringLiteral("LastB"))->trigger();
            QApplication::processEvents();
            lastShown = pages > 0 && items->Items(pages - 1)->Loaded();
            preview->Button(QStringLiteral("PdfB"))->trigger();
            rebuiltAfterExport = store->CachedPages();
            inMemoryAfterExport = 0;
            for (int i = 0; i < pages; ++i)
                inMemoryAfterExport += items->Items(i)->Loaded() ? 1 : 0;
            return int(mrNone);
        }
        if (auto* dialog = dynamic_cast<TrpExportDialog*>(&window))
            return ClickOk(*dialog);
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    Child<QAction>(program.form, "ReportAction")->trigger();

    ASSERT_EQ(previews, 1) << program.prompts.errors.size();
    ASSERT_GT(pages, 30);
    EXPECT_LT(inMemory, pages / 2) << inMemory << " of " << pages << " pages in memory";
    EXPECT_TRUE(lastShown);
    EXPECT_EQ(rebuiltAfterExport, 1) << "rebuilt pages kept after the export";
    EXPECT_EQ(inMemoryAfterExport, 3) << inMemoryAfterExport << " of " << pages << " pages in memory after the export";
    ASSERT_EQ(user.files.size(), 1) << user.files.join(u'\n').toStdString();
    const std::string pdf = Quote(user.files[0]);
    EXPECT_EQ(Outcome("pdfinfo " + pdf + " | grep '^Pages:' | tr -s ' '"), "0:Pages: " + std::to_string(pages) + "\n");
    const std::string last = std::to_string(pages);
    EXPECT_NE(Outcome("pdftotext -f " + last + " -l " + last + " " + pdf + " -").find("Страница " + last + " из " + last),
              std::string::npos);
}

// The paper trays of a queue are the bins the page settings offer for it, after "По умолчанию";
// a queue without trays offers only that. A report whose first page is set to "Tray 2" and the
// others to "Tray 1" reaches the queue as a job from each tray, in order; pages left to the
// printer's choice go from the tray chosen in the printer's properties. The trays were not
// listed, and a page's tray and the properties' went nowhere.
TEST(PreviewPrinting, EachPageGoesFromTheTrayItsPageSettingsChose)
{
    OwnQueue queue(QStringLiteral("Trays"));
    ASSERT_TRUE(queue.Ready()) << queue.Log();
    ASSERT_TRUE(queue.AddRawQueue(QStringLiteral("Plain")));
    ReportDesktop::start();
    QTemporaryDir folder;
    ExportingUser user(folder.path());
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* rows = enginetest::AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 40);
    rows->SetRowCount(3);
    rows->StartNewPage = true;
    enginetest::AddMemo(rows, QStringLiteral("Row"), 0, 0, 400, 20, QStringLiteral("Строка [Line#]"));

    QStringList listed;     // the trays of each page settings shown
    QStringList chosen;     // the trays each showed chosen for the first and the other pages
    QStringList properties; // the trays the printer's properties offered
    bool viaProperties = false;
    int previews = 0;
    user.OnModal = [&](QObject& window, const QString& caption) {
        if (auto* settings = dynamic_cast<TrpPageEditorForm*>(&window)) {
            QStringList names;
            for (int i = 0; i < settings->Tray1CB->count(); ++i)
                names << settings->Tray1CB->itemText(i);
            listed << names.join(u',');
            chosen << settings->Tray1CB->currentText() + u'/' + settings->Tray2CB->currentText();
            settings->Tray1CB->setCurrentIndex(settings->Tray1CB->findText(QStringLiteral("Tray 2")));
            settings->Tray2CB->setCurrentIndex(settings->Tray2CB->findText(QStringLiteral("Tray 1")));
            return ClickOk(*settings);
        }
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ++previews;
            ShowBuilt(*preview);
            EXPECT_EQ(preview->PreviewControl()->PageCount(), 3);
            preview->Button(QStringLiteral("PrintB"))->trigger();
            return int(mrNone);
        }
        if (auto* dialog = dynamic_cast<TrpPrintDialog*>(&window)) {
            ChoosePrinter(*dialog, queue.Name());
            if (viaProperties)
                Child<QPushButton>(*dialog, "PropButton")->click();
            return ClickOk(*dialog);
        }
        if (caption == u"QPageSetupDialog") {
            auto* trays = window.findChild<QComboBox*>(QStringLiteral("TraysCB"));
            EXPECT_NE(trays, nullptr);
            if (trays == nullptr)
                return int(mrCancel);
            for (int i = 0; i < trays->count(); ++i)
                properties << trays->itemText(i);
            trays->setCurrentIndex(trays->findText(QStringLiteral("Tray 2")));
            return int(mrOk);
        }
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    // Every page at the printer's choice, the properties choosing "Tray 2".
    viaProperties = true;
    ASSERT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
    report.ShowPreparedReport();
    viaProperties = false;
    EXPECT_EQ(properties.join(u',').toStdString(), "По умолчанию,Tray 1,Tray 2");

    {
        TrpPrinters& printers = GetPrintersInstance();
        auto designer = ShowDesigner(report);
        designer->SetPage(page);
        for (const QString& name : {QStringLiteral("Plain"), queue.Name()}) {
            printers.SetPrinterIndex(printers.IndexOf(name));
            TriggerDesignerCommand(*designer, "PageSettingsCmd");
        }
    }
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].toStdString(), "По умолчанию");
    EXPECT_EQ(listed[1].toStdString(), "По умолчанию,Tray 1,Tray 2");
    // The report names the same trays when the printers are listed again (a later run).
    ResetPrintersInstance();
    {
        TrpPrinters& again = GetPrintersInstance();
        again.SetPrinterIndex(again.IndexOf(queue.Name()));
        auto designer = ShowDesigner(report);
        designer->SetPage(page);
        TriggerDesignerCommand(*designer, "PageSettingsCmd");
    }
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_EQ(chosen[2].toStdString(), "Tray 2/Tray 1");
    ASSERT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
    report.ShowPreparedReport();
    ASSERT_EQ(previews, 2);
    EXPECT_TRUE(user.Messages.isEmpty()) << user.Messages.join(u'\n').toStdString();

    QStringList jobs = queue.Jobs();
    ASSERT_EQ(jobs.size(), 3) << jobs.join(u'\n').toStdString() << queue.Log();
    // In the order sent.
    const auto number = [](const QString& job) { return job.section(u' ', 0, 0).section(u'-', -1).toInt(); };
    std::sort(jobs.begin(), jobs.end(), [&](const QString& a, const QString& b) { return number(a) < number(b); });
    const struct {
        const char* tray;
        const char* pages;
    } expected[] = {{"InputSlot=Tray2", "Pages:           3"},
                    {"InputSlot=Tray2", "Pages:           1"},
                    {"InputSlot=Tray1", "Pages:           2"}};
    for (int i = 0; i < 3; ++i) {
        const QString& job = jobs[i];
        const QStringList arguments = queue.JobArguments(job);
        ASSERT_GE(arguments.size(), 5) << job.toStdString() << queue.Log();
        EXPECT_TRUE(arguments[4].split(u' ').contains(QString::fromUtf8(expected[i].tray)))
            << i << ": " << arguments[4].toStdString();
        const QString info = queue.JobInfo(job);
        EXPECT_TRUE(info.contains(QString::fromUtf8(expected[i].pages))) << i << ": " << info.toStdString();
    }
}

// A report saved with its pages set to "Tray 2" of a queue, printed after the queue lost its
// trays (made a plain queue in a later run): the pages go from the queue's default tray, and the
// print dialog says so under the printer's name before the user prints; on the queue that has
// the tray, nothing is said. The pages went from the default tray without a word. The dialog,
// shown as the modal run shows it, grows for the note when the user chooses the queue and
// shrinks back to its first size when "Файл PDF", which has no trays, is chosen again, every
// wrapped text whole at each step (it grew again instead, from 445 to 479 and then 493 pixels,
// with blank bands).
TEST(PreviewPrinting, ATrayTheQueueNoLongerHasIsSaidInThePrintDialog)
{
    OwnQueue queue(QStringLiteral("Trays"));
    ASSERT_TRUE(queue.Ready()) << queue.Log();
    ReportDesktop::start();
    QTemporaryDir folder;
    ExportingUser user(folder.path());
    const QString saved = folder.filePath(QStringLiteral("trays.zi3"));
    {
        TrpReport report;
        auto* page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto* rows = enginetest::AddBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 0, 40);
        rows->SetRowCount(2);
        rows->StartNewPage = true;
        enginetest::AddMemo(rows, QStringLiteral("Row"), 0, 0, 400, 20, QStringLiteral("Строка [Line#]"));
        user.OnModal = [&](QObject& window, const QString&) {
            auto* settings = dynamic_cast<TrpPageEditorForm*>(&window);
            if (settings == nullptr) {
                ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
                return int(mrCancel);
            }
            settings->Tray1CB->setCurrentIndex(settings->Tray1CB->findText(QStringLiteral("Tray 2")));
            settings->Tray2CB->setCurrentIndex(settings->Tray2CB->findText(QStringLiteral("Tray 2")));
            return ClickOk(*settings);
        };
        TrpPrinters& printers = GetPrintersInstance();
        printers.SetPrinterIndex(printers.IndexOf(queue.Name()));
        auto designer = ShowDesigner(report);
        designer->SetPage(page);
        TriggerDesignerCommand(*designer, "PageSettingsCmd");
        designer->CloseNow();
        report.SaveToFile(saved);
    }

    // The report printed on the queue as it is, then on the queue without its trays.
    QStringList notes; // the print dialog's word, "-" where it shows none
    // The print dialog's height with "Файл PDF", with the queue, with "Файл PDF" again.
    std::vector<int> heights;
    const auto print = [&] {
        ResetPrintersInstance();
        TrpReport report;
        report.EngineOptions().NewSilentMode = simSilent;
        report.LoadFromFile(saved);
        user.OnModal = [&](QObject& window, const QString&) {
            if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
                ShowBuilt(*preview);
                preview->Button(QStringLiteral("PrintB"))->trigger();
                return int(mrNone);
            }
            if (auto* dialog = dynamic_cast<TrpPrintDialog*>(&window)) {
                heights.clear();
                dialog->show();
                QApplication::processEvents();
                const int first = dialog->height();
                auto* note = Child<QLabel>(*dialog, "TrayNoteL");
                const auto shown = [&](const QString& printer) {
                    ChoosePrinter(*dialog, printer);
                    // The user's pause before the next choice: every layout request posted, and
                    // those its handling posts in turn up the dialog's nesting, is handled.
                    for (int round = 0; round < 8; ++round)
                        QApplication::processEvents();
                    heights.push_back(dialog->height());
                    SaveScreenshot(*dialog, QStringLiteral("print-dialog-tray-%1").arg(heights.size()));
                    // Each wrapped text whole within the dialog, as tall as its lines need.
                    for (QLabel* text : {note, Child<QLabel>(*dialog, "DescrL")}) {
                        if (!text->isVisible())
                            continue;
                        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->objectName().toStdString();
                        EXPECT_LE(text->mapTo(dialog, QPoint(0, text->height())).y(), dialog->height());
                    }
                };
                shown(PdfFilePrinterName());
                EXPECT_EQ(heights.back(), first);
                shown(queue.Name());
                notes << (note->isVisible() ? note->text() : QStringLiteral("-"));
                shown(PdfFilePrinterName());
                shown(queue.Name());
                return ClickOk(*dialog);
            }
            ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
            return int(mrCancel);
        };
        ASSERT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
        report.ShowPreparedReport();
    };
    print();
    ASSERT_EQ(Outcome("lpadmin -p " + queue.Name().toStdString() + " -m raw 2>&1").substr(0, 2), "0:") << queue.Log();
    print();

    EXPECT_EQ(notes.join(u'\n').toStdString(),
              "-\nУ принтера Trays нет лотка, выбранного в настройках страниц отчёта: эти страницы будут напечатаны "
              "из лотка по умолчанию");
    // Taller with the note, as tall as before once it has gone.
    ASSERT_EQ(heights.size(), 4u);
    EXPECT_GT(heights[1], heights[0]);
    EXPECT_EQ(heights[2], heights[0]);
    EXPECT_EQ(heights[3], heights[1]);
    EXPECT_TRUE(user.Messages.isEmpty()) << user.Messages.join(u'\n').toStdString();
    QStringList jobs = queue.Jobs();
    ASSERT_EQ(jobs.size(), 2) << jobs.join(u'\n').toStdString() << queue.Log();
    const auto number = [](const QString& job) { return job.section(u' ', 0, 0).section(u'-', -1).toInt(); };
    std::sort(jobs.begin(), jobs.end(), [&](const QString& a, const QString& b) { return number(a) < number(b); });
    const QStringList first = queue.JobArguments(jobs[0]);
    const QStringList second = queue.JobArguments(jobs[1]);
    ASSERT_GE(first.size(), 5);
    ASSERT_GE(second.size(), 5);
    EXPECT_TRUE(first[4].split(u' ').contains(QStringLiteral("InputSlot=Tray2"))) << first[4].toStdString();
    EXPECT_FALSE(second[4].contains(QStringLiteral("InputSlot"))) << second[4].toStdString();
    EXPECT_TRUE(queue.JobInfo(jobs[1]).contains(QStringLiteral("Pages:           2"))) << queue.JobInfo(jobs[1]).toStdString();
}

// --- help of the report windows ----------------------------------------------------------------

namespace {

// A designer window over a report of one empty page, as the program's designer command shows it.
std::unique_ptr<TrpDesignerForm> DesignerOnAPage(TrpReport& report)
{
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto designer = ShowDesigner(report);
    designer->SetPage(page);
    return designer;
}

} // namespace

// F1 in the report windows opens their topic from the program's help folder, as "Справка" does
// for the main window: the preview (no topic of its own: the contents), the designer's "Help
// Contents..." and its page settings; a topic the folder lacks is said in the help box, as the
// main window says it. The report windows asked a help service that showed nothing.
TEST(ReportHelp, F1InTheReportWindowsOpensTheirTopicFromTheHelpFolder)
{
    ProgramWindow program;
    QTemporaryDir install;
    const QDir help(install.filePath(QStringLiteral("help")));
    ASSERT_TRUE(help.mkpath(QStringLiteral(".")));
    for (const char* page : {"introduction.htm", "Page_options.htm"}) {
        QFile file(help.filePath(QString::fromUtf8(page)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList opened;
    program.form.SetHelpViewer(
        FolderHelpViewer::Find(install.path(), [&opened](const QUrl& url) { opened << url.toLocalFile(); }));
    ExportingUser user(program.folder.path());
    int previews = 0;
    user.OnModal = [&](QObject& window, const QString&) {
        if (auto* setup = dynamic_cast<TReportSetupForm*>(&window))
            return AnswerReportSetup(*setup);
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ++previews;
            ShowBuilt(*preview);
            QTest::keyClick(preview, Qt::Key_F1);
            return int(mrNone);
        }
        if (auto* pageSettings = dynamic_cast<TrpPageEditorForm*>(&window)) {
            // Shown over the designer, as its modal run shows it: the designer's own F1 is not
            // the dialog's.
            pageSettings->show();
            pageSettings->activateWindow();
            QApplication::processEvents();
            QTest::keyClick(pageSettings, Qt::Key_F1);
            return int(mrCancel);
        }
        ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
        return int(mrCancel);
    };
    Child<QAction>(program.form, "ReportAction")->trigger();
    ASSERT_EQ(previews, 1);
    const QString root = QDir(install.path()).canonicalPath() + QStringLiteral("/help/");
    EXPECT_EQ(opened.join(u'|').toStdString(), (root + QStringLiteral("introduction.htm")).toStdString());
    EXPECT_TRUE(user.boxes.isEmpty()) << user.boxes.join(u'\n').toStdString();

    TrpReport report;
    auto designer = DesignerOnAPage(report);
    TriggerDesignerCommand(*designer, "PageSettingsCmd");
    EXPECT_EQ(opened.join(u'|').toStdString(),
              (root + QStringLiteral("introduction.htm|") + root + QStringLiteral("Page_options.htm")).toStdString())
        << user.boxes.join(u'\n').toStdString();
    // The designer's own topic is not in the folder.
    TriggerDesignerCommand(*designer, "HelpContentsCmd");
    EXPECT_EQ(opened.size(), 2);
    ASSERT_EQ(user.boxes.size(), 1);
    EXPECT_EQ(user.boxes[0].toStdString(), "Раздел справки «Designer» не найден в папке справки");
    EXPECT_EQ(user.Prompts.back().Caption.toStdString(), "Справка");
    EXPECT_TRUE(program.prompts.errors.empty());
    EXPECT_FALSE(std::any_of(user.Prompts.begin(), user.Prompts.end(),
                             [](const auto& prompt) { return prompt.Kind == u"ShowHelp"; }));
}

// Without a help folder beside the program, the report windows' help says where it is looked
// for, in the help box, as the main window's "Справка" does; it said nothing.
TEST(ReportHelp, WithoutAHelpFolderTheReportWindowsSayWhereHelpIsLookedFor)
{
    ProgramWindow program;
    program.form.SetHelpViewer(nullptr);
    QTemporaryDir folder;
    ExportingUser user(folder.path());
    TrpReport report;
    auto designer = DesignerOnAPage(report);
    TriggerDesignerCommand(*designer, "HelpContentsCmd");
    ASSERT_EQ(user.boxes.size(), 1);
    const QString said = user.boxes[0];
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("help"))) << said.toStdString();
    EXPECT_EQ(user.Prompts.back().Caption.toStdString(), "Справка");
    EXPECT_TRUE(program.prompts.errors.empty());
}
