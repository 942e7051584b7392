// Every writer of the system, on the user's own road, against a file system that refuses the
// write: at the file's first byte, in its middle, and at its last bytes only (which lie in the
// last write the writer makes, the flush of what it gathered, for the smallest output of each
// road), for outputs of three sizes (under one buffer of the writer, a few buffers, many), and
// into a folder that takes no file. The refusal is a limit on the size of the files a process
// writes, with the signal a write past it raises ignored: the system then refuses the write as
// a full disk does (EFBIG for ENOSPC). Every refusal must leave the earlier file of the name byte
// for byte (its digest) and nothing beside it, and be said naming the file and the system's
// reason in the program's words: a line on standard error and exit status 2 from the tools, a
// message box in the windows. Beside each, the same road with room for the file writes it.
//
// Run under the C locale and under a Russian one: the words are the program's own, not the C
// library's (which speaks English under C).

#include "app/MainFrame.h"
#include "report/desktop/ReportDesktop.h"
#include "report/engine/rpPrinter.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/engine/ui/rpPrintDialog.h"
#include "report/export/rpDeviceFrameExports.h"
#include "report/export/ui/rpExportDialog.h"
#include "report/designer/rpStyleEditor.h"
#include "report/designer/rpVarEditor.h"

#include "AppTestSupport.h"
#include "DataFile.h"
#include "DemoState.h"
#include "Instrument.h"
#include "DesignerWindowFixture.h"
#include "ExportFixtures.h"
#include "FakePrompts.h"
#include "FileSizeLimit.h"
#include "NoiseImages.h"
#include "PreparedPagesBuilder.h"
#include "OwnQueue.h"
#include "PreviewUser.h"
#include "ReadOnlyFolder.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "platform/Files.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/engine/rpPreviewPages.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using apptest::Child;
using apptest::ChoosePrinter;
using apptest::ClickOk;
using apptest::ExportingUser;
using apptest::OwnQueue;

const std::string kRptool = DAXRPTOOL_PATH;
const std::string kScriptrun = DAXSCRIPTRUN_PATH;
const std::string kDaxsim = DAXSIM_PATH;
const std::string kAppScreens = APPSCREENS_PATH;
const QString kEngineData = QStringLiteral(DAX_ENGINE_DATA);
constexpr int kSizes = 3;
// Bytes of the output the refusal "at its last bytes" leaves out.
constexpr qint64 kLastBytes = 32;

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Digest(const QString& path)
{
    return QCryptographicHash::hash(Bytes(path), QCryptographicHash::Sha256).toHex();
}

QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

std::string Path(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// --- the inputs, three of each kind (small, a few buffers, many), made once ---------------------

// Lines of a long text, Cyrillic and Latin, numbered so that none repeats.
// Lines of a long text, Cyrillic and Latin with numbers that compress little, numbered from
// `first` so that no two pages hold the same text.
QString LongText(int characters, int first = 1)
{
    QString text;
    for (int line = first * 1000; text.size() < characters; ++line)
        text += QStringLiteral("Строка %1: часовой архив %2, энергия %3\r\n")
                    .arg(line)
                    .arg(QString::number(quint64(line) * 0x9E3779B97F4A7C15ULL, 36))
                    .arg(QString::number(quint64(line) * 0xC2B2AE3D27D4EB4FULL, 16));
    text.truncate(characters);
    return text;
}

struct Inputs {
    Inputs()
    {
        const int textLength[kSizes] = {1500, 200000, 900000};
        const int pages[kSizes] = {1, 40, 200};
        const int pictureSide[kSizes] = {40, 420, 900};
        const int rows[kSizes] = {8, 4000, 16000};
        const int photographPages[kSizes] = {1, 4, 12};
        for (int k = 0; k < kSizes; ++k) {
            // A report of one page, a title band with one memo of the text.
            report[k] = folder.filePath(QStringLiteral("report-%1.zi3").arg(k));
            {
                TrpReport document;
                auto* page = new TrpReportPage(&document);
                page->SetName(QStringLiteral("Page1"));
                page->SetDefaults();
                auto* title = enginetest::AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 40);
                enginetest::AddMemo(title, QStringLiteral("Memo1"), 0, 0, 700, 40, LongText(textLength[k]));
                document.SaveToFile(report[k]);
            }
            // Prepared pages, each with a memo of about 4,000 characters, the page's height so
            // that every road draws (and writes) all of it.
            prepared[k] = folder.filePath(QStringLiteral("pages-%1.zp3").arg(k));
            {
                const enginetest::PreparedReport store = exportfixtures::OneBandPages(
                    pages[k],
                    [](TrpBand& band) {
                        band.SetBounds(0, 0, 718, 1040);
                        enginetest::AddMemo(&band, QStringLiteral("Text"), 0, 0, 700, 1040, QString());
                    },
                    [](int page, TrpBand& band) {
                        static_cast<TrpMemoView*>(band.FindObject(u"Text"))->SetText(LongText(page == 1 ? 300 : 4000, page));
                    });
                store.Report().PreviewPages()->SaveToFile(prepared[k]);
            }
            // Prepared pages of greyscale photographs, each its own: on paper each is a JPEG of
            // its brightness put in place of the engine's own as the file is written.
            photographs[k] = folder.filePath(QStringLiteral("photographs-%1.zp3").arg(k));
            {
                TrpPictureView* view = nullptr;
                const enginetest::PreparedReport store = exportfixtures::OneBandPages(
                    photographPages[k],
                    [&view](TrpBand& band) {
                        band.SetBounds(0, 0, 718, 400);
                        view = new TrpPictureView(&band);
                        view->SetName(QStringLiteral("Photograph"));
                        view->SetBounds(0, 0, 600, 400);
                    },
                    [&view, k](int page, TrpBand&) {
                        const QImage grey = testsupport::PhotoImage(k == 0 ? 160 : 600, k == 0 ? 120 : 400, page)
                                                .convertToFormat(QImage::Format_Grayscale8);
                        TrpPicture picture;
                        picture.SetData(QStringLiteral("PNG"), testsupport::ImageFileBytes(grey, "PNG"));
                        view->SetPicture(picture);
                    });
                store.Report().PreviewPages()->SaveToFile(photographs[k]);
            }
            // A picture of noise (which no format makes much smaller).
            picture[k] = folder.filePath(QStringLiteral("picture-%1.png").arg(k));
            {
                QImage image(pictureSide[k], pictureSide[k], QImage::Format_RGB32);
                QRandomGenerator noise(17 + static_cast<quint32>(k));
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        image.setPixel(x, y, noise.generate() & 0xFFFFFF);
                EXPECT_TRUE(image.save(picture[k], "PNG"));
            }
            // The rows of the list report's data set.
            rowsCsv[k] = folder.filePath(QStringLiteral("rows-%1.csv").arg(k));
            {
                QByteArray csv = "N\n";
                for (int row = 1; row <= rows[k]; ++row)
                    csv += QByteArray::number(row) + '\n';
                Put(rowsCsv[k], csv);
            }
        }
    }

    QTemporaryDir folder;
    QString report[kSizes];
    QString prepared[kSizes];
    QString photographs[kSizes]; // prepared pages of greyscale photographs
    QString picture[kSizes];
    QString rowsCsv[kSizes];
};

const Inputs& TheInputs()
{
    static const Inputs inputs;
    return inputs;
}

// --- what the user is told ------------------------------------------------------------------------

struct Told {
    int status = 0;    // the tool's exit status; 0 where the window went on, 2 where it refused
    QStringList lines; // standard error's lines, or the message boxes shown
    QByteArray before; // the file's digest right before the road wrote it
    // What the file held right after the road's writing, where the road goes on to write it
    // again (the settings, which the main window writes as it goes): none where it is the file
    // as the road left it.
    std::optional<QByteArray> after;
};

// --- the roads ------------------------------------------------------------------------------------

struct Road {
    const char* id;        // the test's name of the road
    const char* name;
    const char* extension; // of the file written
    QByteArray signature;  // what a file written whole begins with
    int sizes = kSizes;    // inputs the road writes from: a road whose output has one size has one
    // What the writer gathers before it writes: the program's writer's buffer, or the C
    // library's stream buffer of a library that writes its file by name (the workbook's).
    qint64 buffer = platform::AtomicFileWriter::kBufferBytes;
    const char* fileName = nullptr; // a road that writes a file of its own name (the settings)
    // Files of their own names the road writes besides (a tool that writes several pictures):
    // they may stand beside the earlier file, whole or not at all.
    QStringList others = {};
    QByteArray earlier = "the earlier file of the name\n"; // what the file held before
    // How a refusal is said: %1 the file, %2 the reason; and the exit status it ends with.
    std::string refusal = "Файл «%1» не записан: %2";
    int refusedStatus = 2;
    // Writes `out` from input k (0 to kSizes - 1) on the road, under the file size limit
    // `limit` (none: the process's own), and tells what the user was told.
    std::function<Told(int k, const QString& out, std::optional<rlim_t> limit, const char* locale)> write = {};
};

// rptool with the arguments input k gives, its standard error's lines and exit status; the
// limit, set on the test's process while it starts the tool, is the tool's (inherited).
// The tools write the same files as the windows (the same writer from the same library calls):
// the sizes are the windows' rows', the tools' rows hold what the tools add, their words and
// exit status, at the smallest size.
Road Tool(const char* id, const char* name, const char* extension, QByteArray signature,
          std::function<std::vector<std::string>(int k, const QString& out)> arguments, int sizes = 1)
{
    Road road{id, name, extension, std::move(signature)};
    road.sizes = sizes;
    // Told as the command's failures are: after "rptool COMMAND: ".
    const std::string command = name;
    road.refusal = "rptool " + command.substr(0, command.find(' ')) + ": " + road.refusal;
    road.write = [arguments](int k, const QString& out, std::optional<rlim_t> limit, const char* locale) {
                std::vector<std::string> argv = {"env", std::string("LC_ALL=") + locale, "QT_QPA_PLATFORM=offscreen",
                                                 kRptool};
                for (std::string& argument : arguments(k, out))
                    argv.push_back(std::move(argument));
                testsupport::ProgramRun run;
                const QByteArray before = Digest(out);
                if (limit) {
                    const testsupport::FileSizeLimit limited(*limit);
                    run = testsupport::RunProgram(argv);
                } else {
                    run = testsupport::RunProgram(argv);
                }
                Told told;
                told.status = run.status;
                told.before = before;
                for (const QString& line : QString::fromStdString(run.err).split(u'\n', Qt::SkipEmptyParts))
                    told.lines << line;
                return told;
            };
    return road;
}

// --- the windows ----------------------------------------------------------------------------------

// The limit held while `act` runs: what a window writes meanwhile meets the refusal.
void UnderLimit(std::optional<rlim_t> limit, const std::function<void()>& act)
{
    std::optional<testsupport::FileSizeLimit> limited;
    if (limit)
        limited.emplace(*limit);
    act();
}

// What a report window's user was told: its message boxes (and messages).
Told Boxes(const ExportingUser& user, const QByteArray& before)
{
    Told told;
    told.lines = user.boxes + user.Messages;
    told.status = told.lines.isEmpty() ? 0 : 2;
    told.before = before;
    return told;
}

// The item of the preview's "Экспорт" menu whose text holds `format`.
void ExportItem(TrpPreviewForm& preview, const char* format)
{
    for (QAction* item : Child<QMenu>(preview, "ExportPopup")->actions())
        if (item->text().contains(QLatin1String(format))) {
            item->trigger();
            return;
        }
    ADD_FAILURE() << "no export item " << format;
}

// A command of the preview window over prepared pages k, after the program's report start-up
// with the device frame's exports, as the program's preview offers them: its options windows
// answered OK, its save dialog given the file, the print dialog's printer the PDF-file printer.
// A raw queue of a CUPS scheduler of the test's own, started when first printed on.
OwnQueue& Queue()
{
    static OwnQueue queue(QStringLiteral("Capture"));
    return queue;
}

// The print dialog's choice: the PDF-file printer.
void ChoosePdfFilePrinter(TrpPrintDialog& dialog)
{
    ChoosePrinter(dialog, PdfFilePrinterName());
}

Road PreviewCommand(const char* id, const char* name, const char* extension, QByteArray signature,
                    std::function<void(TrpPreviewForm&)> command,
                    std::function<void(TrpPrintDialog&)> print = ChoosePdfFilePrinter)
{
    Road road{id, name, extension, std::move(signature)};
    road.write = [command, print](int k, const QString& out, std::optional<rlim_t> limit, const char*) {
        ReportDesktop::start();
        const TrpDeviceFrameExports exports;
        ExportingUser user(QFileInfo(out).absolutePath());
        TrpReport report;
        report.EngineOptions().NewSilentMode = simMessageBoxes;
        EXPECT_TRUE(report.PreviewPages()->LoadFromFile(TheInputs().prepared[k], true));
        QByteArray before;
        user.OnModal = [&](QObject& window, const QString&) {
            if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
                preview->resize(800, 600);
                preview->show();
                QApplication::processEvents();
                user.nextFile = out;
                before = Digest(out);
                UnderLimit(limit, [&] {
                    command(*preview);
                    QApplication::processEvents();
                });
                return int(mrNone);
            }
            if (auto* dialog = dynamic_cast<TrpExportDialog*>(&window))
                return ClickOk(*dialog);
            if (auto* dialog = dynamic_cast<TrpPrintDialog*>(&window)) {
                print(*dialog);
                return ClickOk(*dialog);
            }
            ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
            return int(mrCancel);
        };
        report.ShowPreparedReport();
        return Boxes(user, before);
    };
    return road;
}

// The designer window on report k, its file `out`, and its "Сохранить".
Road DesignerSave()
{
    Road road{"DesignerSave", "the designer's Сохранить", "zi3", "<?xml"};
    road.write = [](int k, const QString& out, std::optional<rlim_t> limit, const char*) {
        ReportDesktop::start();
        ExportingUser user(QFileInfo(out).absolutePath());
        TrpReport report;
        report.EngineOptions().NewSilentMode = simMessageBoxes;
        EXPECT_TRUE(report.LoadFromFile(TheInputs().report[k]));
        report.SetFileName(out);
        auto form = ShowDesigner(report);
        const QByteArray before = Digest(out);
        UnderLimit(limit, [&] {
            form->Action(QStringLiteral("SaveCmd"))->setEnabled(true);
            form->Action(QStringLiteral("SaveCmd"))->trigger();
            QApplication::processEvents();
        });
        form->CloseNow();
        return Boxes(user, before);
    };
    return road;
}

// A data file of the instrument with `hours` hour archive records, as the file's layout has it:
// the "DEVDAT" header, the directory, the identification (DAX-01, version 1.0 1.0), both register
// images, the records.
QByteArray DataFile(int hours)
{
    QByteArray file = "DEVDAT";
    file += '\0';
    file += static_cast<char>(hours > 0 ? 4 : 3);
    const auto word = [&file](int value) {
        file += static_cast<char>(value & 0xFF);
        file += static_cast<char>((value >> 8) & 0xFF);
    };
    word(0), word(10), word(1);
    word(4), word(2), word(481);
    word(3), word(2), word(596);
    if (hours > 0)
        word(16), word(256), word(hours);
    file += QByteArray("DAX-01") + QByteArray("\x01\x00\x01\x00", 4);
    file += QByteArray(962 + 1192, '\0');
    for (int record = 0; record < hours; ++record)
        for (int i = 0; i < 256; ++i)
            file += static_cast<char>((record * 31 + i) & 0xFF);
    return file;
}

// The main window (its settings in a folder of their own) with data file k opened through
// "Открыть...", and `action` triggered, its file dialog answered with `out`, its dialog (the
// write-all choice) with OK.
Road MainWindowSave(const char* id, const char* name, const char* extension, QByteArray signature, const char* action,
                    int sizes)
{
    Road road{id, name, extension, std::move(signature)};
    road.sizes = sizes;
    road.write = [action](int k, const QString& out, std::optional<rlim_t> limit, const char*) {
        QTemporaryDir home;
        const QByteArray savedHome = qgetenv("DAXCONFIG_HOME");
        qputenv("DAXCONFIG_HOME", QFile::encodeName(home.path()));
        // The configuration is of a sound instrument's settings: the demo's.
        static const int kHours[kSizes] = {0, 1200, 6000};
        const QString data = home.filePath(QStringLiteral("opened.daxdat"));
        if (std::string_view(action) == "SaveConfigurationAction") {
            daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax01), 1);
            daxsim::SaveInstrumentDataFile(instrument, Path(data));
        } else {
            Put(data, DataFile(kHours[k]));
        }
        testsupport::FakePrompts prompts;
        QByteArray before;
        {
            TMainForm form;
            form.SetPrompts(&prompts);
            prompts.openName = data;
            Child<QAction>(form, "FileOpen")->trigger();
            EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.front().toStdString();
            prompts.saveName = out;
            prompts.OnModal = [](QDialog&) { return int(QDialog::Accepted); };
            before = Digest(out);
            UnderLimit(limit, [&] {
                Child<QAction>(form, action)->trigger();
                QApplication::processEvents();
            });
        }
        qputenv("DAXCONFIG_HOME", savedHome);
        Told told;
        told.lines = QStringList(prompts.errors.begin(), prompts.errors.end());
        told.status = told.lines.isEmpty() ? 0 : 2;
        told.before = before;
        return told;
    };
    return road;
}

// The settings, written as the options window closes with OK (a choice changed): the main
// window's settings file is `out`.
Road OptionsSettings()
{
    Road road{"SettingsFromTheOptionsWindow", "the settings, from the options window", "json", "{"};
    road.sizes = 1;
    road.fileName = "registry.json";
    road.earlier = "{}\n";
    road.write = [](int, const QString& out, std::optional<rlim_t> limit, const char*) {
        const QByteArray savedHome = qgetenv("DAXCONFIG_HOME");
        qputenv("DAXCONFIG_HOME", QFile::encodeName(QFileInfo(out).absolutePath()));
        testsupport::FakePrompts prompts;
        QByteArray before;
        QByteArray after;
        {
            auto form = std::make_unique<TMainForm>();
            form->SetPrompts(&prompts);
            QApplication::processEvents();
            prompts.OnModal = [](QDialog& dialog) {
                dialog.show();
                auto* accuracy = Child<QCheckBox>(dialog, "AccuracyCounters");
                accuracy->setChecked(!accuracy->isChecked());
                Child<QPushButton>(dialog, "OkBitBtn")->click();
                return dialog.result();
            };
            // Once with room: every value of the options is in the file then, and the choice
            // changed below is one value, one write of the file.
            Child<QAction>(*form, "OptionAction")->trigger();
            QApplication::processEvents();
            before = Digest(out);
            UnderLimit(limit, [&] {
                Child<QAction>(*form, "OptionAction")->trigger();
                QApplication::processEvents();
            });
            after = Bytes(out);
            form.reset();
        }
        qputenv("DAXCONFIG_HOME", savedHome);
        Told told;
        told.after = after;
        told.lines = QStringList(prompts.errors.begin(), prompts.errors.end());
        told.status = told.lines.isEmpty() ? 0 : 2;
        told.before = before;
        return told;
    };
    return road;
}

// A script's file, run by scriptrun with the file's folder allowed: the script's own error,
// raised as the run-time library raises it, and the exit status of an error the script did not
// catch. `body` writes the file (%2) from lines 1 to %1 enough for the three sizes.
Road ScriptSave(const char* id, const char* name, const char* body)
{
    Road road = Tool(id, name, "txt", "1 ", {}, kSizes);
    road.refusal = "EFCreateError: Unable to create file \"%1\": %2";
    road.refusedStatus = 3;
    road.write = [body](int k, const QString& out, std::optional<rlim_t> limit, const char* locale) {
        static const int kLines[kSizes] = {100, 4000, 20000};
        static int scripts = 0;
        const QString script = TheInputs().folder.filePath(QStringLiteral("save-%1.pas").arg(++scripts));
        Put(script, QString::fromUtf8(body).arg(kLines[k]).arg(out).toUtf8());
        const std::vector<std::string> argv = {"env", std::string("LC_ALL=") + locale, kScriptrun, "--allow-files",
                                               Path(QFileInfo(out).absolutePath()), Path(script)};
        const QByteArray before = Digest(out);
        testsupport::ProgramRun run;
        {
            std::optional<testsupport::FileSizeLimit> limited;
            if (limit)
                limited.emplace(*limit);
            run = testsupport::RunProgram(argv);
        }
        Told told;
        told.status = run.status;
        told.before = before;
        for (const QString& line : QString::fromStdString(run.err).split(u'\n', Qt::SkipEmptyParts))
            told.lines << line;
        return told;
    };
    return road;
}

// A string list's SaveToFile (the script's other savers, its memory stream, XML document and
// ini file, write through the same call).
const char* const kStringListSave = "var Lines: TStringList; i: Integer;\n"
                                    "begin\n"
                                    "  Lines := TStringList.Create;\n"
                                    "  for i := 1 to %1 do\n"
                                    "    Lines.Add(IntToStr(i) + ' строка архива, энергия ' + IntToStr(i * 7919));\n"
                                    "  Lines.SaveToFile('%2');\n"
                                    "  Lines.Free;\n"
                                    "end.\n";

// A file stream created (fmCreate) and written line by line, freed in a finally as scripts do:
// the file is put in place as the stream goes, and a refusal is raised there.
const char* const kFileStreamWrite = "var S: TFileStream; Line: String; i: Integer;\n"
                                     "begin\n"
                                     "  S := TFileStream.Create('%2', fmCreate);\n"
                                     "  try\n"
                                     "    for i := 1 to %1 do begin\n"
                                     "      Line := IntToStr(i) + ' archive line, energy ' + IntToStr(i * 7919) + #13#10;\n"
                                     "      S.Write(Line, Length(Line));\n"
                                     "    end;\n"
                                     "  finally\n"
                                     "    S.Free;\n"
                                     "  end;\n"
                                     "end.\n";

// The designer window on report 0 and one of its editors opened by `command` (its modal window
// of type Editor), whose "Сохранить" (SaveB) is given the file `out`. The editors write through
// the report's one writer; the sizes are the designer's own "Сохранить"'s.
template <class Editor>
Road DesignerEditorSave(const char* id, const char* name, const char* extension, const char* command)
{
    Road road{id, name, extension, "<?xml"};
    road.sizes = 1;
    road.write = [command](int, const QString& out, std::optional<rlim_t> limit, const char*) {
        ReportDesktop::start();
        ExportingUser user(QFileInfo(out).absolutePath());
        TrpReport report;
        report.EngineOptions().NewSilentMode = simMessageBoxes;
        EXPECT_TRUE(report.LoadFromFile(TheInputs().report[0]));
        auto form = ShowDesigner(report);
        QByteArray before;
        bool shown = false;
        user.OnModal = [&](QObject& window, const QString&) {
            auto* editor = dynamic_cast<Editor*>(&window);
            if (editor == nullptr) {
                ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
                return int(mrCancel);
            }
            shown = true;
            editor->show();
            QApplication::processEvents();
            user.nextFile = out;
            before = Digest(out);
            UnderLimit(limit, [&] {
                editor->SaveB->click();
                QApplication::processEvents();
            });
            return int(mrCancel);
        };
        form->Action(QString::fromLatin1(command))->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(shown) << command;
        form->CloseNow();
        return Boxes(user, before);
    };
    return road;
}

// The designer's code window: its script saved by the save button of its tool bar.
Road CodeWindowSave()
{
    Road road{"DesignerCodeWindowSave", "the code window's save button", "pas", "begin"};
    road.sizes = 1;
    road.write = [](int, const QString& out, std::optional<rlim_t> limit, const char*) {
        ReportDesktop::start();
        ExportingUser user(QFileInfo(out).absolutePath());
        TrpReport report;
        report.EngineOptions().NewSilentMode = simMessageBoxes;
        EXPECT_TRUE(report.LoadFromFile(TheInputs().report[0]));
        QStringList script = {QStringLiteral("begin")};
        for (const QString& line : LongText(3000).split(QStringLiteral("\r\n")))
            script << QStringLiteral("  // ") + line;
        script << QStringLiteral("end.");
        report.SetScriptText(script);
        auto form = ShowDesigner(report);
        auto* save = form->findChild<QToolButton*>(QStringLiteral("SaveScriptB"));
        EXPECT_NE(save, nullptr);
        user.nextFile = out;
        const QByteArray before = Digest(out);
        UnderLimit(limit, [&] {
            if (save != nullptr)
                save->click();
            QApplication::processEvents();
        });
        form->CloseNow();
        return Boxes(user, before);
    };
    return road;
}

// dax-sim's data file, saved as the simulator stops: the instrument of data file k (no archive,
// a few buffers of hour records, many) served and saved again; the refusal on its standard
// error, exit status 2.
Road SimulatorDataFile()
{
    Road road{"DaxsimSaveData", "dax-sim --save-data", "daxdat", "DEVDAT"};
    road.refusal = "dax-sim: Файл «%1» не записан: %2";
    road.write = [](int k, const QString& out, std::optional<rlim_t> limit, const char* locale) {
        static const int kHours[kSizes] = {0, 1200, 6000};
        const QString served = TheInputs().folder.filePath(QStringLiteral("served-%1.daxdat").arg(k));
        if (!QFile::exists(served))
            Put(served, DataFile(kHours[k]));
        const QByteArray before = Digest(out);
        std::optional<testsupport::FileSizeLimit> limited;
        if (limit)
            limited.emplace(*limit);
        testsupport::Subprocess simulator({"env", std::string("LC_ALL=") + locale, kDaxsim, "--data", Path(served), "--tcp",
                                           "127.0.0.1:0", "--save-data", Path(out)});
        limited.reset();
        Told told;
        told.before = before;
        const std::string banner = simulator.ReadLine(testsupport::kLineWait);
        EXPECT_NE(banner.find("on tcp"), std::string::npos) << banner;
        told.status = simulator.Stop();
        for (std::string line = simulator.ReadLine(testsupport::kLineWait); !line.empty();
             line = simulator.ReadLine(testsupport::kLineWait))
            told.lines << QString::fromStdString(line);
        return told;
    };
    return road;
}

// app-screens' pictures of the main window and its dialogs: each written whole or not at all,
// the about box's (one buffer of the writer) the road's file.
Road AppScreens()
{
    Road road{"AppScreensPictures", "app-screens", "png", "\x89PNG"};
    road.sizes = 1;
    road.fileName = "about.png";
    road.others = {QStringLiteral("main_window.png"), QStringLiteral("options.png"), QStringLiteral("progress.png")};
    road.refusal = "app-screens: Файл «%1» не записан: %2";
    road.write = [](int, const QString& out, std::optional<rlim_t> limit, const char* locale) {
        const std::vector<std::string> argv = {"env", std::string("LC_ALL=") + locale, "QT_QPA_PLATFORM=offscreen",
                                               kAppScreens, "--out", Path(QFileInfo(out).absolutePath())};
        const QByteArray before = Digest(out);
        testsupport::ProgramRun run;
        {
            std::optional<testsupport::FileSizeLimit> limited;
            if (limit)
                limited.emplace(*limit);
            run = testsupport::RunProgram(argv);
        }
        Told told;
        told.status = run.status;
        told.before = before;
        for (const QString& line : QString::fromStdString(run.err).split(u'\n', Qt::SkipEmptyParts))
            told.lines << line;
        return told;
    };
    return road;
}

// The road of a file a library writes by its name, through the C library's streams.
Road LibraryWritesByName(Road road)
{
    road.buffer = BUFSIZ;
    return road;
}

const std::vector<Road>& Roads()
{
    const auto report = [](int k) { return Path(TheInputs().report[k]); };
    const auto prepared = [](int k) { return Path(TheInputs().prepared[k]); };
    const auto list = Path(kEngineData + QStringLiteral("/reports/list.zi3"));
    using Arguments = std::vector<std::string>;
    static const std::vector<Road> roads = {
        Tool("RptoolReportRoundtrip", "report-roundtrip", "zi3", "<?xml",
             [=](int k, const QString& out) { return Arguments{"report-roundtrip", report(k), Path(out)}; }),
        Tool("RptoolXmlRoundtrip", "xml-roundtrip", "xml", "<?xml",
             [=](int k, const QString& out) { return Arguments{"xml-roundtrip", report(k), Path(out)}; }),
        Tool("RptoolDesignSave", "design --save", "zi3", "<?xml",
             [=](int k, const QString& out) { return Arguments{"design", report(k), "--save", Path(out)}; }),
        Tool("RptoolPropsSave", "props --save", "zi3", "<?xml",
             [=](int k, const QString& out) { return Arguments{"props", report(k), "Memo1", "--save", Path(out)}; }),
        Tool("RptoolPrepare", "prepare --out", "zp3", "<?xml",
             [=](int k, const QString& out) {
                 return Arguments{"prepare", list, "--csv", "Rows=" + Path(TheInputs().rowsCsv[k]), "--out", Path(out)};
             }),
        Tool("RptoolZp3Roundtrip", "zp3-roundtrip", "zp3", "<?xml",
             [=](int k, const QString& out) { return Arguments{"zp3-roundtrip", prepared(k), Path(out)}; }),
        Tool("RptoolExportPdf", "export --format pdf", "pdf", "%PDF",
             [=](int k, const QString& out) { return Arguments{"export", prepared(k), "--format", "pdf", "--out", Path(out)}; }),
        Tool("RptoolExportRtf", "export --format rtf", "rtf", "{\\rtf",
             [=](int k, const QString& out) { return Arguments{"export", prepared(k), "--format", "rtf", "--out", Path(out)}; }),
        Tool("RptoolExportHtml", "export --format html", "html", "<",
             [=](int k, const QString& out) { return Arguments{"export", prepared(k), "--format", "html", "--out", Path(out)}; }),
        LibraryWritesByName(Tool("RptoolExportXlsx", "export --format xlsx", "xlsx", "PK", [=](int k, const QString& out) {
            return Arguments{"export", prepared(k), "--format", "xlsx", "--out", Path(out)};
        })),
        Tool("RptoolPrintPdf", "print --pdf", "pdf", "%PDF",
             [=](int k, const QString& out) { return Arguments{"print", prepared(k), "--pdf", Path(out)}; }),
        // Greyscale photographs, whose image objects the printer writes in place of the engine's:
        // a refusal past the first buffer is said as any other.
        Tool("RptoolPrintPdfGreyPhotographs", "print --pdf", "pdf", "%PDF",
             [](int k, const QString& out) { return Arguments{"print", Path(TheInputs().photographs[k]), "--pdf", Path(out)}; },
             2),
        Tool("RptoolZp3Render", "zp3-render", "png", "\x89PNG",
             [=](int, const QString& out) {
                 return Arguments{"zp3-render", prepared(kSizes - 1), "--page", "2", "--out", Path(out), "--scale", "0.2"};
             }),
        // A picture no window writes: at the three sizes here.
        Tool("RptoolGifWrite", "gif-write", "gif", "GIF89a",
             [](int k, const QString& out) { return Arguments{"gif-write", Path(TheInputs().picture[k]), Path(out)}; },
             kSizes),
        Tool("RptoolRenderDesign", "render-design", "png", "\x89PNG",
             [=](int, const QString& out) {
                 return Arguments{"render-design", report(0), "--page", "1", "--out", Path(out), "--scale", "0.2"};
             }),
        Tool("RptoolTtfSubset", "ttf-subset", "ttf", QByteArray("\x00\x01\x00\x00", 4),
             [](int, const QString& out) {
                 return Arguments{"ttf-subset", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "A",
                                  Path(out)};
             }),
        Tool("RptoolDesignGrab", "design --grab", "png", "\x89PNG",
             [=](int, const QString& out) { return Arguments{"design", report(0), "--size", "320x200", "--grab", Path(out)}; }),
        // The other pictures of windows the tool takes: the preview, the inspector, the code editor.
        Tool("RptoolPreviewGrab", "preview --grab", "png", "\x89PNG",
             [=](int, const QString& out) { return Arguments{"preview", prepared(0), "--grab", Path(out)}; }),
        Tool("RptoolPropsGrab", "props --grab", "png", "\x89PNG",
             [=](int, const QString& out) { return Arguments{"props", report(0), "Memo1", "--grab", Path(out)}; }),
        Tool("RptoolSyntaxGrab", "syntax --grab", "png", "\x89PNG",
             [=](int, const QString& out) { return Arguments{"syntax", "--lang", "SQL", report(0), "--grab", Path(out)}; }),
        PreviewCommand("PreviewSave", "the preview's Сохранить", "zp3", "<?xml",
                       [](TrpPreviewForm& preview) { preview.Button(QStringLiteral("SaveB"))->trigger(); }),
        PreviewCommand("PreviewExportPdf", "the preview's Экспорт, PDF", "pdf", "%PDF",
                       [](TrpPreviewForm& preview) { ExportItem(preview, "PDF"); }),
        PreviewCommand("PreviewExportRtf", "the preview's Экспорт, RTF", "rtf", "{\\rtf",
                       [](TrpPreviewForm& preview) { ExportItem(preview, "Word"); }),
        PreviewCommand("PreviewExportHtml", "the preview's Экспорт, HTML", "html", "<",
                       [](TrpPreviewForm& preview) { ExportItem(preview, "HTML"); }),
        LibraryWritesByName(PreviewCommand("PreviewExportXlsx", "the preview's Экспорт, XLSX", "xlsx", "PK",
                                           [](TrpPreviewForm& preview) { ExportItem(preview, "XLSX"); })),
        PreviewCommand("PreviewPdfButton", "the preview's Сохранить в PDF", "pdf", "%PDF",
                       [](TrpPreviewForm& preview) { preview.Button(QStringLiteral("PdfB"))->trigger(); }),
        PreviewCommand("PrintDialogPdfFilePrinter", "the print dialog's Файл PDF", "pdf", "%PDF",
                       [](TrpPreviewForm& preview) { preview.Button(QStringLiteral("PrintB"))->trigger(); }),
        // Written as the PDF-file printer writes its file, at the queue's resolution.
        [] {
            Road road = PreviewCommand(
                "PrintDialogIntoAFileOnAQueue", "the print dialog's Печать в файл on a queue", "pdf", "%PDF",
                [](TrpPreviewForm& preview) {
                    ASSERT_TRUE(Queue().Ready()) << Queue().Log();
                    preview.Button(QStringLiteral("PrintB"))->trigger();
                },
                [](TrpPrintDialog& dialog) {
                    ChoosePrinter(dialog, Queue().Name());
                    Child<QCheckBox>(dialog, "FileCB")->setChecked(true);
                });
            // Printing the many pages thrice through Qt's printer costs seconds: two sizes.
            road.sizes = 2;
            return road;
        }(),
        DesignerSave(),
        MainWindowSave("MainWindowSaveAs", "the main window's Сохранить Как", "daxdat", "DEVDAT", "FileSaveAs", kSizes),
        MainWindowSave("MainWindowSaveConfiguration", "the main window's Сохранить конфигурацию", "zivaze", "DEVCFG", "SaveConfigurationAction", 1),
        OptionsSettings(),
        ScriptSave("ScriptrunSaveToFile", "a script's SaveToFile", kStringListSave),
        ScriptSave("ScriptrunFileStream", "a script's TFileStream.Create(fmCreate)", kFileStreamWrite),
        DesignerEditorSave<TrpVarEditorForm>("DesignerVariablesSave", "the variables editor's Сохранить", "fd3",
                                             "VariablesCmd"),
        DesignerEditorSave<TrpStyleEditorForm>("DesignerStylesSave", "the styles editor's Сохранить", "fs3",
                                               "ReportStylesCmd"),
        CodeWindowSave(),
        SimulatorDataFile(),
        AppScreens(),
    };
    return roads;
}

// --- the table ------------------------------------------------------------------------------------

// The words of a refusal of the file on the road: its name as the user gave it, the reason in
// the program's words.
QString Refused(const Road& road, const QString& file, const char* reason)
{
    return QString::fromStdString(road.refusal).arg(file, QString::fromUtf8(reason));
}

// Whether a line the user was told (a line of stderr, a line of a box) is `text`.
bool Says(const Told& told, const QString& text)
{
    for (const QString& said : told.lines)
        if (said.split(u'\n').contains(text))
            return true;
    return false;
}

// One road each; its cases alternate between the C locale and a Russian one (the process's and
// the tool's), so that every road says its refusals under both.
struct RefusedWrites : testing::TestWithParam<size_t> {
    // The locale of the next case, in turn.
    const char* NextLocale()
    {
        static const char* const kLocales[] = {"C", "ru_RU.UTF-8"};
        const char* locale = kLocales[cases++ % 2];
        scoped = std::make_unique<testsupport::ScopedLocale>(locale);
        EXPECT_TRUE(scoped->Ok()) << locale;
        return locale;
    }

    int cases = 0;
    std::unique_ptr<testsupport::ScopedLocale> scoped;
};

TEST_P(RefusedWrites, LeaveTheEarlierFileAndSayWhy)
{
    const Road& road = Roads()[GetParam()];
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString out = folder.filePath(road.fileName != nullptr ? QString::fromLatin1(road.fileName)
                                                                  : QStringLiteral("written.") + QLatin1String(road.extension));
    const auto expectEarlierKept = [&](const Told& told) {
        EXPECT_EQ(told.after ? QCryptographicHash::hash(*told.after, QCryptographicHash::Sha256).toHex() : Digest(out),
                  told.before);
        QStringList names = Names(folder.path());
        for (const QString& other : road.others)
            names.removeOne(other);
        EXPECT_EQ(names, QStringList{QFileInfo(out).fileName()}) << "nothing beside the earlier file";
    };
    for (int k = 0; k < road.sizes; ++k) {
        // With room for it, the file is written whole, in the earlier one's place.
        Put(out, road.earlier);
        const Told written = road.write(k, out, std::nullopt, NextLocale());
        ASSERT_EQ(written.status, 0) << road.name << " " << k << "\n" << written.lines.join(u'\n').toStdString();
        const QByteArray whole = written.after ? *written.after : Bytes(out);
        ASSERT_TRUE(whole.startsWith(road.signature)) << road.name << " " << k << ": " << whole.left(16).toHex().toStdString();
        const qint64 size = whole.size();
        // The smallest output lies in one buffer of the writer: its last bytes, like all of it,
        // are the last write, the one a full disk most often refuses. The others take a few
        // buffers, and many.
        if (k == 0) {
            EXPECT_LT(size, road.buffer) << road.name;
        } else {
            EXPECT_GT(size, (k == 1 ? 2 : 8) * road.buffer) << road.name << " " << k;
        }
        // The first byte is refused alike at every size: once, with the smallest.
        std::vector<std::pair<const char*, rlim_t>> refusals;
        if (k == 0)
            refusals.emplace_back("its first byte", 0);
        refusals.emplace_back("its middle", static_cast<rlim_t>(size / 2));
        // The last bytes: a few short of the size written with room, since a saved report
        // stamps the time of its change (a number whose digits vary from one save to the next).
        refusals.emplace_back("its last bytes", static_cast<rlim_t>(size - kLastBytes));
        for (const auto& [where, limit] : refusals) {
            SCOPED_TRACE(std::string(road.name) + ", " + std::to_string(size) + " bytes refused at " + where);
            Put(out, road.earlier);
            const Told told = road.write(k, out, limit, NextLocale());
            EXPECT_EQ(told.status, road.refusedStatus);
            EXPECT_TRUE(Says(told, Refused(road, out, "Файл слишком велик"))) << told.lines.join(u'\n').toStdString();
            expectEarlierKept(told);
        }
    }
    // A folder that takes no file.
    SCOPED_TRACE(std::string(road.name) + " into a folder that takes no file");
    Put(out, road.earlier);
    testsupport::ReadOnlyFolder readOnly(folder.path().toStdString());
    if (!readOnly.Ok())
        GTEST_SKIP() << "the file system cannot make a folder read-only";
    const Told told = road.write(0, out, std::nullopt, NextLocale());
    EXPECT_EQ(told.status, road.refusedStatus);
    EXPECT_TRUE(Says(told, Refused(road, out, "Отказано в доступе")) || Says(told, Refused(road, out, "Операция не позволена")))
        << told.lines.join(u'\n').toStdString();
    expectEarlierKept(told);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, RefusedWrites, testing::Range(size_t{0}, Roads().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return std::string(Roads()[info.param].id); });

} // namespace
