#include "PrepareCommand.h"
#include "CommandArguments.h"

#include "CsvDataSet.h"
#include "RunTimeLimit.h"

#include "report/engine/EngineRuntime.h"
#include "report/engine/rpPreviewPages.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpStreams.h"
#include "report/script/sc_iinterpreter_script.h"
#include "report/script/ui/sc_iformsrtti.h"

#include <QFile>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kModalResultCancel = 2;

// Printed when the report's dialogs were cancelled (--cancel-dialogs, or its own dialog event
// answering no): the run did not take place.
constexpr char kDialogsCancelledText[] = "Построение отчёта отменено в его диалоге: файл не записан";

// A dialog window that is never shown: it answers Cancel.
class CancellingDialogWindow : public ITrpDialogWindow {
public:
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override
    {
        bounds_ = QRect(left, top, width, height);
    }
    QRect Bounds() const override { return bounds_; }
    void SetClientWidth(int32_t width) override { bounds_.setWidth(width); }
    void SetClientHeight(int32_t height) override { bounds_.setHeight(height); }
    int32_t ClientWidth() const override { return bounds_.width(); }
    int32_t ClientHeight() const override { return bounds_.height(); }
    void SetCaption(const QString&) override {}
    void SetColor(int32_t) override {}
    void SetFont(const TrpFont&) override {}
    void SetBorderStyle(TFormBorderStyle) override {}
    void SetPosition(TPosition) override {}
    void SetWindowState(TWindowState) override {}
    void SetStayOnTop(bool) override {}
    bool IsVisible() const override { return false; }
    void Hide() override {}
    int32_t ModalResult() const override { return modalResult_; }
    void SetModalResult(int32_t result) override { modalResult_ = result; }
    int32_t ShowModal() override
    {
        modalResult_ = kModalResultCancel;
        return modalResult_;
    }
    void SetEvents(Events) override {}

private:
    QRect bounds_;
    int32_t modalResult_ = 0;
};

} // namespace

int RunPrepare(const QStringList& arguments)
{
    QString outName;
    QStringList csvTexts;
    QStringList variableTexts;
    bool cancelDialogs = false;
    QStringList allowedFolders;
    int32_t timeLimit = kDefaultRunTimeLimitSeconds;
    const daxcli::Option options[] = {
        Assignments("--csv", "NAME=FILE", csvTexts, AssignedValue::Needed),
        Assignments("--var", "NAME=VALUE", variableTexts),
        daxcli::Flag("--cancel-dialogs", cancelDialogs),
        daxcli::Folders("--allow-files", allowedFolders),
        TimeLimitOption(timeLimit),
        daxcli::Text("--out", outName),
    };
    QStringList files;
    if (const auto ended = ReadArguments("prepare", arguments, options, files, 1, 1))
        return *ended;
    if (outName.isEmpty())
        return WrongArguments("prepare", "--out OUT.zp3 is needed");
    const QString& reportName = files[0];
    const auto csvFiles = SplitAssignments(csvTexts);
    const auto variables = SplitAssignments(variableTexts);

    // The report's script sees fonts, colours and canvases as in the program, but no forms: a
    // form shown modally here would wait for a person who is not there.
    RegisterScriptGraphicsModules();
    if (const auto failed = RunOrFail([] { EngineRuntime::init(); }))
        return *failed;
    if (cancelDialogs) {
        MutableModelServices().CreateDialogWindow = [](TrpDialogPage&) -> std::unique_ptr<ITrpDialogWindow> {
            return std::make_unique<CancellingDialogWindow>();
        };
    }

    // The data sets exist before the report loads, so that its bands find them by name.
    std::vector<std::unique_ptr<TrpCsvDataSet>> dataSets;
    if (const auto failed = LoadCsvDataSets(csvFiles, dataSets))
        return *failed;

    TrpReport report;
    if (const int loaded = LoadReportSilently(report, reportName); loaded != kExitDone)
        return loaded;
    report.EngineOptions().NewSilentMode = simSilent;
    // The report's script touches no file outside these folders (each a folder, as the command
    // line was read).
    for (const QString& folder : allowedFolders)
        report.Script().FileAccess().AllowFolder(folder);
    BindCsvDataSets(report, dataSets);
    // Only a variable the report has: another name would set nothing the report reads (a name
    // mistyped), and the run would succeed without the value.
    for (const auto& [name, value] : variables) {
        if (report.Variables().IndexOf(name) < 0) {
            PrintFailure(QStringLiteral("The report has no variable %1.").arg(name));
            return kExitRefused;
        }
    }
    for (const auto& [name, value] : variables)
        report.Variables().SetValue(name, Variant(report.QuotedText(value)));

    bool prepared = false;
    RunTimeLimit limit(report, timeLimit);
    limit.Start();
    try {
        prepared = report.PrepareReport();
    } catch (const platform::Exception& failure) {
        report.AddError(QString::fromStdString(failure.Message()));
    }
    limit.Stop();
    // What the run found of its pictures, as each joined the pages (a linked file that gives no
    // picture, one past the bounds of pixels, one left out of the pages past the file's bound):
    // told, as the drawing roads tell their placeholders, and no failure of the run.
    if (auto* store = dynamic_cast<TrpPreviewPages*>(report.PreviewPages())) {
        for (const QString& message : store->RunPictureFaults().TakeNew())
            PrintLine(stderr, message);
    }
    if (limit.Reached()) {
        PrintErrors(report.Errors());
        PrintLine(stderr, limit.Message());
        return kExitRefused;
    }
    // The script stopped the report before its pages began (Engine.StopReport in its main block):
    // a stopped run as any other, whose pages made so far are written, here none.
    if (!prepared && report.Errors().isEmpty() && report.Terminated())
        prepared = true;
    if (!prepared || !report.Errors().isEmpty()) {
        PrintErrors(report.Errors());
        if (report.Errors().isEmpty())
            PrintLine(stderr, QString::fromUtf8(kDialogsCancelledText));
        return kExitRefused;
    }
    // A picture whose file changed since the run read it: nobody was asked to leave it out.
    return SaveStep([&] { report.PreviewPages()->SaveToFile(outName); });
}
