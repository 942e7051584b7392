/*
 * Supplies the report subsystems' defaults and process-wide service slots. The base IUiService
 * answers every dialog with false or mrNone, and the getters fall back to a silent UI, the system
 * clock or a built-in generator whenever the matching Set* call last stored nullptr.
 * ChooseSaveFile is the save path: it fills InitialDir from SaveFolder, runs
 * SaveWithOverwritePrompt over the installed service's SaveFileDialog and ConfirmOverwrite, and
 * records the chosen file's folder, which the next SaveFolder call returns first. Guarded turns
 * anything a callback throws into a class name and message for a sink.
 */
#include "Services.h"
#include "ProgramCaption.h"
#include "Texts.h"

#include "DateValues.h"
#include "Formats.h"
#include "ScriptErrors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>
#include <random>

// Headless answer: mrNone is neither yes nor no, so callers that ask a question treat it as
// cancel.
int IUiService::MessageDlg(const QString&, const QString&, UiMessageType, uint32_t)
{
    return mrNone;
}

void IUiService::ShowHelp(const QString&, const QString&) {}

void IUiService::OpenUrl(const QUrl&) {}

bool IUiService::InputQuery(const QString&, const QString&, QString&)
{
    return false;
}

bool IUiService::OpenFileDialog(UiFileDialog&)
{
    return false;
}

bool IUiService::SaveFileDialog(UiFileDialog&)
{
    return false;
}

// `caption` is ignored. The question goes through MessageDlg, so an override of MessageDlg alone
// receives it; the default MessageDlg answers mrNone, which SaveWithOverwritePrompt takes as
// cancel.
int IUiService::ConfirmOverwrite(const QString&, const QString& fileName)
{
    // One title for the question whichever window asks: the program's name.
    return MessageDlg(ReportServices::ProgramCaption(), ReportServices::OverwriteQuestion(fileName),
                      UiMessageType::Confirmation, UiButtons({mbYes, mbNo}));
}

bool IUiService::SelectFolder(const QString&, QString&)
{
    return false;
}

bool IUiService::ColorDialog(uint32_t&)
{
    return false;
}

bool IUiService::FontDialog(UiFont&)
{
    return false;
}

bool IUiService::PrintDialog(UiPrintDialog&)
{
    return false;
}

bool IUiService::PrinterSetupDialog()
{
    return false;
}

int IUiService::RunModal(QObject&, const QString&)
{
    return mrNone;
}

void IUiService::ProcessEvents() {}

// Defaults to ProcessEvents, so a service that overrides only ProcessEvents still pumps the long
// loops.
void IUiService::ProcessInputEvents()
{
    ProcessEvents();
}

bool IUiService::WaitInputEvents()
{
    // One pass, then false, so a loop waiting for the user ends instead of spinning when nobody is
    // there.
    ProcessInputEvents();
    return false;
}

namespace {

// ShowMessage is the only pure virtual; dropping it leaves a service that shows nothing at all.
class SilentUi final : public IUiService {
public:
    void ShowMessage(const QString&) override {}
};

SilentUi gSilentUi;
IUiService* gUi = nullptr;

class SystemClock final : public IClockService {
public:
    double Now() override
    {
        // Local wall time, as the user reads it; days since 1899-12-30 like every date value.
        const QDateTime now = QDateTime::currentDateTime();
        // The time of day becomes a fraction of a day: 18:00 is 64,800,000 ms, and 64,800,000 /
        // 86,400,000 = 0.75 is added to the day count.
        return QDateToDateValue(now.date()) + now.time().msecsSinceStartOfDay() / 86'400'000.0;
    }
};

class SystemRandom final : public IRandomService {
public:
    void Randomize() override
    {
        engine_.seed(static_cast<std::mt19937_64::result_type>(
            std::chrono::steady_clock::now().time_since_epoch().count()));
    }
    // Each call draws from [0, 1) and advances the shared engine.
    double Next() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

private:
    // A fixed seed, so until Randomize is called every run yields the same sequence.
    std::mt19937_64 engine_{0x5EED};
};

SystemClock gSystemClock;
IClockService* gClock = nullptr;
SystemRandom gSystemRandom;
IRandomService* gRandom = nullptr;

} // namespace

namespace ReportServices {

IUiService& Ui()
{
    return gUi != nullptr ? *gUi : gSilentUi;
}

void SetUi(IUiService* service)
{
    gUi = service;
}

QString OverwriteQuestion(const QString& fileName)
{
    // Separators are converted to the platform's form so the path reads as the user's file manager
    // shows it.
    return FormatText(coretexts::kOverwriteQuestionFormat, {Variant(QDir::toNativeSeparators(fileName))});
}

bool SaveWithOverwritePrompt(UiFileDialog& dialog, const std::function<bool(UiFileDialog&)>& show,
                             const std::function<int(const QString& fileName)>& confirm)
{
    // Each pass shows the dialog once; only a No answer leads to another pass.
    for (;;) {
        if (!show(dialog))
            return false;
        const QFileInfo chosen(dialog.FileName);
        // Nothing is asked when prompting is off, the name does not exist yet, or it names a
        // folder.
        if (!dialog.OverwritePrompt || !chosen.exists() || chosen.isDir())
            return true;
        const int answer = confirm(dialog.FileName);
        if (answer == mrYes)
            return true;
        // Any answer other than mrYes or mrNo, such as the headless mrNone, cancels and leaves the
        // file untouched.
        if (answer != mrNo)
            return false;
        // Shown again on the name chosen, in its folder.
        dialog.InitialDir = chosen.absolutePath();
    }
}

namespace {

QString gLastSaveFolder;                    // of the file chosen last in this run
std::function<QString()> gFirstSaveFolder;  // the program's folder for files
std::function<void(const QString&, const QString&)> gHelpHandler;  // the program's help
QString gProgramCaption;                    // the program's own name for its windows' questions

bool IsFolder(const QString& folder)
{
    // An empty string counts as no folder before the file system is consulted.
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

} // namespace

QString SaveFolder()
{
    // The remembered folder is used only while it still exists, so a deleted folder falls through
    // to the program's folder, documents, then home.
    if (IsFolder(gLastSaveFolder))
        return gLastSaveFolder;
    if (gFirstSaveFolder) {
        const QString folder = gFirstSaveFolder();
        if (IsFolder(folder))
            return QFileInfo(folder).absoluteFilePath();
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return IsFolder(documents) ? documents : QDir::homePath();
}

void SetFirstSaveFolder(std::function<QString()> folder)
{
    gFirstSaveFolder = std::move(folder);
}

void ForgetSaveFolder()
{
    gLastSaveFolder.clear();
}

QString ProgramCaption()
{
    return gProgramCaption.isEmpty() ? QCoreApplication::applicationName() : gProgramCaption;
}

void SetProgramCaption(const QString& caption)
{
    gProgramCaption = caption;
}

void ShowHelp(const QString& file, const QString& topic)
{
    if (gHelpHandler)
        gHelpHandler(file, topic);
    else
        Ui().ShowHelp(file, topic);
}

void SetHelpHandler(std::function<void(const QString& file, const QString& topic)> handler)
{
    gHelpHandler = std::move(handler);
}

bool ChooseSaveFile(UiFileDialog& dialog)
{
    // Only an empty InitialDir is replaced, so a folder the caller set wins over SaveFolder.
    if (dialog.InitialDir.isEmpty())
        dialog.InitialDir = SaveFolder();
    // Taken once, so the dialog and the question go to the same service for the whole exchange.
    IUiService& ui = Ui();
    if (!SaveWithOverwritePrompt(
            dialog, [&ui](UiFileDialog& shown) { return ui.SaveFileDialog(shown); },
            [&ui, &dialog](const QString& fileName) { return ui.ConfirmOverwrite(dialog.Title, fileName); }))
        return false;
    // A service may answer true with no file name; the remembered folder then stays as it was.
    if (!dialog.FileName.isEmpty())
        gLastSaveFolder = QFileInfo(dialog.FileName).absolutePath();
    return true;
}

} // namespace ReportServices

namespace ReportServices {

IClockService& Clock()
{
    return gClock != nullptr ? *gClock : gSystemClock;
}

void SetClock(IClockService* service)
{
    gClock = service;
}

IRandomService& Random()
{
    return gRandom != nullptr ? *gRandom : gSystemRandom;
}

void SetRandom(IRandomService* service)
{
    gRandom = service;
}

} // namespace ReportServices

namespace ReportServices {

void Guarded(const std::function<void()>& body,
             const std::function<void(const QString& className, const QString& message)>& onError)
{
    QString className;
    QString message;
    try {
        body();
        return;
    } catch (...) {
        std::string name;
        std::string text;
        // A script error supplies its own class and text; otherwise the exception is rethrown
        // inside the handler to read what() from a std::exception, or a fixed unknown-error text.
        if (!CurrentScriptError(name, text)) {
            name = "Exception";
            try {
                throw;
            } catch (const std::exception& error) {
                text = error.what();
            } catch (...) {
                text = coretexts::kUnknownErrorText;
            }
        }
        className = QString::fromStdString(name);
        message = QString::fromStdString(text);
    }
    // onError runs after the catch block has finished, so the original exception is no longer
    // active; anything the sink throws is swallowed.
    try {
        onError(className, message);
    } catch (...) {
        // The sink itself failed: nothing more can be reported without crossing the loop.
    }
}

} // namespace ReportServices
