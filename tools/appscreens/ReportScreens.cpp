/*
 * Drives the configurator's main window without a user to make a device report, its exports and a
 * picture of its preview. Options fill a DeviceReportRequest, and FinishDeviceReportRequest checks
 * it and completes it. MakeDeviceReport then opens the data file through the window's FileOpen
 * action and triggers its report action. ToolUi's OnModal hook answers each modal window: the
 * settings dialog is filled in and accepted, and the preview is handed to a callback.
 * RunDeviceReport's callback writes the PDF, the optional RTF, HTML and XLSX files, and a PNG of
 * the preview, then turns the outcome into an exit status. The report UI service and
 * ReportSetupForm are globals set for the run and reset by RunScope.
 */
#include "ReportScreens.h"

#include "QtOptions.h"

#include "app/DeviceReportFeature.h"
#include "app/DeviceReportState.h"
#include "app/MainFrame.h"
#include "app/UserPrompts.h"
#include "app/Texts.h"
#include "devreport/ui/DaxReportSetupFrame.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "report/core/Services.h"
#include "report/desktop/ReportDesktop.h"
#include "report/model/rpStreams.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/model/rpClass_report.h"
#include "report/script/ScriptedUi.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdio>

namespace {

// The user's answers to the main window: the data file to open, yes to switching auto-request
// off (a poll would overwrite the file), no other dialog; error boxes are kept.
class ToolPrompts : public UserPrompts {
public:
    // Every yes/no question is answered yes.
    bool Question(QWidget*, const QString&, const QString&) override { return true; }
    QString OpenFileName(QWidget*, const QString&, const QString&) override { return openName; }
    // Any save prompt is answered as cancelled.
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override
    {
        return QString();
    }
    // Every modal dialog is rejected without being shown, so the caller gets QDialog::Rejected.
    int RunModal(QDialog& dialog) override
    {
        dialog.reject();
        return dialog.result();
    }
    // The error boxes are not shown; MakeDeviceReport returns their texts as things the run said.
    void ErrorBox(QWidget*, const QString& text) override { errors << text; }

    QString openName;
    QStringList errors;
};

// The report subsystems' prompts without a user: messages are kept and confirmed.
class ToolUi : public ScriptedUi {
public:
    // Each message counts as said, so any message makes the run refused, though the dialog gets
    // mrOk and goes on.
    int MessageDlg(const QString&, const QString& text, UiMessageType, uint32_t) override
    {
        Messages << text;
        return mrOk;
    }
};

void PrintError(const QString& text)
{
    daxcli::PrintLine(stderr, QStringLiteral("app-screens: ") + text);
}

// The control is found by object name. A control that is missing throws platform::Exception naming
// it, so a renamed widget fails the run with a readable message.
template <typename Widget>
Widget* Control(QObject& dialog, const char* name)
{
    auto* widget = dialog.findChild<Widget*>(QString::fromUtf8(name));
    if (widget == nullptr)
        throw platform::Exception(std::string("the report settings dialog has no ") + name);
    return widget;
}

// Sets the settings dialog's controls as the request says, the way a user would, and presses OK.
int AnswerSetupDialog(TReportSetupForm& dialog, const DeviceReportRequest& request)
{
    // The dialog is shown and events processed before its controls are set.
    dialog.show();
    QApplication::processEvents();
    // A choice in a list as the user makes it: the dialog hears of it (its period follows the
    // report kind).
    const auto choose = [&dialog](const char* name, int index) {
        auto* list = Control<QComboBox>(dialog, name);
        list->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, so it is emitted by hand to run the
        // dialog's handlers. The report kind is chosen before the dates are placed, because the
        // dialog's period follows the kind and would overwrite earlier dates.
        emit list->activated(index);
    };
    choose("ReportType", request.Kind);
    choose("ReportData", request.System);
    const auto check = [&dialog](const char* name, bool on) { Control<QCheckBox>(dialog, name)->setChecked(on); };
    check("TotalValuesShow", request.Totals);
    check("HourArchiveShow", request.Hours);
    check("NotStaffInfoShow", request.Codes);
    check("ChanelMShow", request.Mass);
    check("ChanelVShow", request.Volume);
    check("ChanelPShow", request.Pressure);
    check("HardwareNSShow", request.Hardware);
    check("ModeFlagsShow", request.Modes);
    Control<QLineEdit>(dialog, "Consumer")->setText(request.Consumer);
    Control<QLineEdit>(dialog, "Supplier")->setText(request.Supplier);
    // Index 0 is portrait and 1 is landscape.
    choose("PrinterOrientation", request.Portrait ? 0 : 1);
    if (request.From && request.To) {
        const auto place = [&dialog](const char* name, double day) {
            // Only the date part of the day value reaches the QDateEdit.
            const DateTimeParts parts = DecodeDateTime(day);
            Control<QDateEdit>(dialog, name)->setDate(QDate(parts.year, parts.month, parts.day));
        };
        place("BeginPeriod", *request.From);
        place("EndPeriod", *request.To);
    } else {
        Control<QPushButton>(dialog, "BitBtn1")->click();
    }
    Control<QPushButton>(dialog, "OkButton")->click();
    // The result is read after OK is clicked. If the dialog does not accept it, the report sees
    // mrCancel.
    const bool accepted = dialog.result() == QDialog::Accepted;
    dialog.hide();
    return accepted ? int(mrOk) : int(mrCancel);
}

// A zero-length file counts as not written.
bool NonEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// Restores what the run changed in the program's globals, however it ends.
struct RunScope {
    // The destructor runs on any exit from MakeDeviceReport, exceptions included, so no later run
    // sees this run's UI or settings form.
    explicit RunScope(IUiService& ui) { ReportServices::SetUi(&ui); }
    ~RunScope()
    {
        ReportSetupForm = nullptr;
        ReportServices::SetUi(nullptr);
    }
};

} // namespace

// The dates go to period rather than request, because FinishDeviceReportRequest must check them as
// a pair.
std::vector<daxcli::Option> DeviceReportOptions(DeviceReportRequest& request, DeviceReportPeriod& period)
{
    // The dialog's lists are numbered 0..3.
    return {
        daxcli::Number("--report", 0, 3, request.Kind),
        daxcli::Text("--data", request.DataFile),
        daxcli::Number("--system", 0, 3, request.System),
        daxcli::Date("--from", period.From),
        daxcli::Date("--to", period.To),
        daxcli::Flag("--totals", request.Totals),
        daxcli::Flag("--hours", request.Hours),
        daxcli::Flag("--codes", request.Codes),
        daxcli::Letters("--channels", "MVP", request.Channels),
        daxcli::Flag("--hardware", request.Hardware),
        daxcli::Flag("--modes", request.Modes),
        daxcli::Text("--consumer", request.Consumer),
        daxcli::Text("--supplier", request.Supplier),
        daxcli::Flag("--portrait", request.Portrait),
        daxcli::Flag("--all-formats", request.AllFormats),
    };
}

std::optional<std::string> FinishDeviceReportRequest(DeviceReportRequest& request, const DeviceReportPeriod& period,
                                                     const daxcli::CommandLine& line)
{
    // --data is checked by its value rather than Given, so an empty --data counts as missing.
    if (!line.Given("--report") || !line.Given("--out") || request.DataFile.isEmpty())
        return "--report, --data and --out are needed";
    // The channel letters become three flags: "MP" sets Mass and Pressure and leaves Volume off.
    request.Mass = request.Channels.find('M') != std::string::npos;
    request.Volume = request.Channels.find('V') != std::string::npos;
    request.Pressure = request.Channels.find('P') != std::string::npos;
    // Giving only one of the two dates is refused.
    if (period.From.has_value() != period.To.has_value())
        return "--from and --to go together";
    if (period.From && *period.From > *period.To)
        return "--from is after --to";
    request.From = period.From;
    request.To = period.To;
    return std::nullopt;
}

// Returns what the run said: error boxes, messages and unexpected dialogs. An empty list means
// exactly one preview was shown.
QStringList MakeDeviceReport(const DeviceReportRequest& request,
                             const std::function<void(TrpPreviewForm&, TDax_Frame&)>& look)
{
    // Qt's texts as the program's start-up installs them; the report runtimes start with the
    // feature's first report, as in the program, so the screens show what the program shows.
    ReportDesktop::startQtTranslation();

    ToolUi ui;
    RunScope scope(ui);
    ToolPrompts prompts;
    // The name is made absolute before the window asks for it.
    prompts.openName = QFileInfo(request.DataFile).absoluteFilePath();
    // As in the program: the feature outlives the window whose frame keeps its report state.
    DeviceReportFeature feature;
    TMainForm mainForm;
    mainForm.SetPrompts(&prompts);
    TReportSetupForm setupForm(&mainForm);
    ReportSetupForm = &setupForm;
    mainForm.SetReportFeature(&feature);

    // "&Открыть...": the console's last line says whether the file was loaded.
    auto* console = mainForm.findChild<QPlainTextEdit*>(QStringLiteral("ConsoleMemo"));
    mainForm.findChild<QAction*>(QStringLiteral("FileOpen"))->trigger();
    // The load format is split at its one %s. The last console line must start with the part
    // before it and end with the part after it.
    const QString format = QString::fromUtf8(app::kFileLoadedFormat);
    const QString head = format.section(QStringLiteral("%s"), 0, 0);
    const QString tail = format.section(QStringLiteral("%s"), 1);
    // SkipEmptyParts keeps a trailing newline from making the last line empty.
    const QStringList lines = console->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString last = lines.isEmpty() ? QString() : lines.last();
    // The console's line says why, not which file: the file the command line gave is named.
    if (!last.startsWith(head) || !last.endsWith(tail))
        return {request.DataFile + QStringLiteral(": ") + (last.isEmpty() ? QStringLiteral("not loaded") : last)};

    int previews = 0;
    QStringList unexpected;
    // The hook is installed only after the file is loaded and before the report action, so it sees
    // only the report's modal windows.
    ui.OnModal = [&](QObject& window, const QString& caption) {
        if (auto* dialog = dynamic_cast<TReportSetupForm*>(&window))
            return AnswerSetupDialog(*dialog, request);
        if (auto* preview = dynamic_cast<TrpPreviewForm*>(&window)) {
            ++previews;
            // The report's prepare step is run once by hand before look sees the preview. The
            // preview is then cancelled.
            preview->Report()->PrepareTimerTick();
            look(*preview, *mainForm.Frame());
            return int(mrCancel);
        }
        unexpected << caption;
        return int(mrCancel);
    };
    mainForm.findChild<QAction*>(QStringLiteral("ReportAction"))->trigger();

    // Only when nothing else was said does the preview count matter: zero or two previews both
    // give "no report was shown".
    QStringList said = prompts.errors + ui.Messages;
    for (const QString& caption : unexpected)
        said << QStringLiteral("unexpected dialog ") + caption;
    if (said.isEmpty() && previews != 1)
        said << QStringLiteral("no report was shown");
    return said;
}

int RunDeviceReport(const DeviceReportRequest& request)
{
    // mkpath(".") creates OutDir together with any missing parent folders.
    QDir folder(request.OutDir);
    if (!folder.mkpath(QStringLiteral("."))) {
        PrintError(QStringLiteral("cannot create ") + folder.path());
        return daxcli::kExitFailure;
    }
    // The file names carry the report kind: kind 2 gives report_2.pdf and preview_2.png.
    const QString pdfPath = folder.filePath(QStringLiteral("report_%1.pdf").arg(request.Kind));
    const QString picturePath = folder.filePath(QStringLiteral("preview_%1.png").arg(request.Kind));
    bool exported = false;
    bool pictured = false;
    QString pictureRefusal; // why the picture was not written
    QStringList otherFiles;
    const QStringList said = MakeDeviceReport(request, [&](TrpPreviewForm& preview, TDax_Frame& frame) {
        TrpReport* report = preview.Report();
        // If the frame's state is not a DeviceReportState, nothing is exported. exported stays
        // false and the run ends in failure.
        if (auto* state = dynamic_cast<DeviceReportState*>(frame.ReportState())) {
            TrpPDFExport& pdf = state->rpPDFExport1;
            pdf.ShowDialog = false;
            pdf.FileName = pdfPath;
            // An export counts only if Export succeeds and the file is non-empty.
            exported = report->Export(&pdf) && NonEmptyFile(pdfPath);
            if (request.AllFormats) {
                // The frame's other exports with their stored settings, as the preview's
                // export menu runs them.
                const auto other = [&](TrpCustomExportFilter& filter, const char* extension) {
                    // Kind 1 with "rtf" gives report_1.rtf. A failed extra format clears exported,
                    // so the run reports the PDF path as not written and fails.
                    const QString path = folder.filePath(QStringLiteral("report_%1.%2").arg(request.Kind).arg(QLatin1String(extension)));
                    filter.ShowDialog = false;
                    filter.FileName = path;
                    if (report->Export(&filter) && NonEmptyFile(path))
                        otherFiles << path;
                    else
                        exported = false;
                };
                other(state->rpRTFExport1, "rtf");
                other(state->rpHTMLExport1, "html");
                other(state->rpXLSExport1, "xlsx");
            }
        }
        // The preview is shown and events processed so that grab captures a painted widget.
        preview.show();
        QApplication::processEvents();
        try {
            SaveImageAtomically(preview.grab().toImage(), picturePath, "PNG");
            pictured = true;
        } catch (const platform::Exception& refused) {
            // The exception's message is kept, and the run ends refused rather than failed.
            pictureRefusal = QString::fromStdString(refused.Message());
        }
        preview.hide();
    });
    // When anything was said, no file path is printed and the exit status is kExitRefused.
    if (!said.isEmpty()) {
        for (const QString& text : said)
            PrintError(text);
        return daxcli::kExitRefused;
    }
    if (!exported)
        PrintError(QStringLiteral("cannot write ") + pdfPath);
    else
        daxcli::PrintLine(stdout, pdfPath);
    for (const QString& path : otherFiles)
        daxcli::PrintLine(stdout, path);
    if (!pictured)
        PrintError(pictureRefusal.isEmpty() ? QStringLiteral("cannot write ") + picturePath : pictureRefusal);
    else
        daxcli::PrintLine(stdout, picturePath);
    // A refused picture takes precedence. Otherwise the run is done only when both the exports and
    // the picture succeeded, and fails in every other case.
    if (!pictureRefusal.isEmpty())
        return daxcli::kExitRefused;
    return exported && pictured ? daxcli::kExitDone : daxcli::kExitFailure;
}
