#include "PreviewCommand.h"
#include "CommandArguments.h"

#include "CsvDataSet.h"
#include "RunTimeLimit.h"

#include "report/core/Services.h"
#include "report/engine/ui/EngineUi.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/export/rpDeviceFrameExports.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

struct Options {
    QString file;
    std::vector<std::pair<QString, QString>> csv;
    std::optional<double> zoom;
    TrpZoomMode zoomMode = zmDefault;
    int32_t page = 0;
    bool outline = false;
    bool thumbnails = false;
    std::optional<QString> find;
    QString grab;
    int32_t timeLimit = kDefaultRunTimeLimitSeconds; // of a run of REPORT.zi3
};

// The command line into options; none when it goes on, else the exit status it ends with.
std::optional<int> Parse(const QStringList& arguments, Options& options)
{
    double zoom = 0;
    bool pageWidth = false;
    bool wholePage = false;
    QStringList csvTexts;
    QString find;
    const daxcli::Option table[] = {
        Assignments("--csv", "NAME=FILE", csvTexts, AssignedValue::Needed),
        daxcli::Real("--zoom", 0, 100, zoom, daxcli::LowBound::Excluded),
        daxcli::Flag("--page-width", pageWidth),
        daxcli::Flag("--whole-page", wholePage),
        daxcli::Number("--page", 1, INT32_MAX, options.page),
        daxcli::Flag("--outline", options.outline),
        daxcli::Flag("--thumbnails", options.thumbnails),
        daxcli::Text("--find", find),
        daxcli::Text("--grab", options.grab),
        TimeLimitOption(options.timeLimit),
    };
    QStringList files;
    daxcli::CommandLine read;
    if (const auto ended = ReadArguments("preview", arguments, table, files, 1, 1, &read))
        return ended;
    auto mistake = daxcli::Exclusive(read, {"--zoom", "--page-width", "--whole-page"});
    if (!mistake)
        mistake = daxcli::Exclusive(read, {"--outline", "--thumbnails"});
    if (mistake)
        return WrongArguments("preview", *mistake);
    options.file = files[0];
    options.csv = SplitAssignments(csvTexts);
    if (read.Given("--zoom"))
        options.zoom = zoom;
    if (pageWidth)
        options.zoomMode = zmPageWidth;
    if (wholePage)
        options.zoomMode = zmWholePage;
    if (read.Given("--find"))
        options.find = find;
    return std::nullopt;
}

// What is applied once the pages exist: the page and the search.
void ApplyAfterPages(TrpPreview& preview, const Options& options)
{
    if (options.page > 0)
        preview.SetPageNo(options.page);
    if (options.find) {
        const bool found = preview.FindText(*options.find, true, false);
        if (found)
            PrintLine(stdout, QStringLiteral("found page=%1").arg(preview.Workspace()->FoundPage() + 1));
        else
            PrintLine(stdout, QStringLiteral("not found"));
        std::fflush(stdout);
    }
}

// The modal seam of --grab: shows the preview, runs the deferred preparation at once, saves
// the picture and returns without a user; any other window answers Cancel.
class GrabUi : public QtPrintingUiService {
public:
    GrabUi(TrpReport& report, const Options& options) : report_(report), options_(options) {}
    int RunModal(QObject& dialog, const QString&) override
    {
        auto* window = dynamic_cast<TrpPreviewForm*>(&dialog);
        if (window == nullptr)
            return mrCancel;
        // Laid out and painted for the picture alone, never put on the screen: a window manager
        // maps a window when it has framed it, and a picture of the screen taken before holds
        // black where the window was to be; and the page, a heavy picture's too, is drawn once,
        // into the picture, as the designer's --grab draws its window.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        QCoreApplication::processEvents();
        if (report_.PrepareTimer().isActive())
            report_.PrepareTimerTick();
        QCoreApplication::processEvents();
        // The run has made its pages: a page past them is refused, and nothing grabbed.
        if (options_.page > report_.PreviewPages()->Count()) {
            pageCount_ = report_.PreviewPages()->Count();
            window->close();
            return mrNone;
        }
        if (!applied_) {
            ApplyAfterPages(*window->PreviewControl(), options_);
            applied_ = true;
        }
        QCoreApplication::processEvents();
        try {
            SaveImageAtomically(window->grab().toImage(), options_.grab, "PNG");
        } catch (const platform::Exception& refused) {
            refusal_ = QString::fromStdString(refused.Message());
        }
        grabbed_ = true;
        window->close();
        return mrNone;
    }
    void ShowMessage(const QString& text) override { PrintLine(stderr, text); }
    // Empty once the picture is written; why it is not otherwise.
    bool Grabbed() const { return grabbed_; }
    // The pages of a run that had no page --page named; none otherwise.
    std::optional<int32_t> PageCount() const { return pageCount_; }
    QString GrabRefusal() const { return grabbed_ ? refusal_ : QStringLiteral("cannot write ") + options_.grab; }
    bool applied_ = false;

private:
    TrpReport& report_;
    const Options& options_;
    bool grabbed_ = false;
    QString refusal_;
    std::optional<int32_t> pageCount_;
};

} // namespace

int RunPreview(const QStringList& arguments)
{
    Options options;
    if (const auto ended = Parse(arguments, options))
        return *ended;
    if (const auto failed = StartReportWindows())
        return *failed;
    // The export menu and the PDF button offer what the program's preview offers.
    const TrpDeviceFrameExports exports;

    std::vector<std::unique_ptr<TrpCsvDataSet>> dataSets;
    if (const auto failed = LoadCsvDataSets(options.csv, dataSets))
        return *failed;

    TrpReport report;
    const bool prepared = QFileInfo(options.file).suffix().compare(QLatin1String("zp3"), Qt::CaseInsensitive) == 0;
    if (const int failed = FileStep([&] {
            if (prepared) {
                report.PreviewPages()->LoadFromFile(options.file, true);
            } else {
                report.EngineOptions().NewSilentMode = simSilent;
                report.LoadFromFile(options.file);
            }
        }))
        return failed;
    if (!report.Errors().isEmpty()) {
        PrintErrors(report.Errors());
        return kExitRefused;
    }
    // A prepared report's pages are known now; a report's only once its run made them.
    if (prepared && options.page > report.PreviewPages()->Count())
        return RefusePage(QString::number(options.page), report.PreviewPages()->Count());
    BindCsvDataSets(report, dataSets);

    TrpPreviewOptions& preview = report.PreviewOptions();
    preview.Modal = true;
    preview.Maximized = false;
    if (options.zoom) {
        preview.Zoom = *options.zoom;
        preview.ZoomMode = zmDefault;
    } else if (options.zoomMode != zmDefault) {
        preview.ZoomMode = options.zoomMode;
    }
    preview.OutlineVisible = options.outline;
    preview.ThumbnailVisible = options.thumbnails;

    GrabUi grabUi(report, options);
    QtPrintingUiService ui;
    const bool grabbing = !options.grab.isEmpty();
    ReportServices::SetUi(grabbing ? static_cast<IUiService*>(&grabUi) : &ui);
    struct Restore {
        ~Restore() { ReportServices::SetUi(nullptr); }
    } restore;

    // The run is watched from its start until its pages are finished: a report left on screen
    // afterwards is no longer stopped.
    RunTimeLimit limit(report, options.timeLimit);
    if (!prepared) {
        report.OnBeginDoc = [&limit](TrpReport&) { limit.Start(); };
        report.OnProgressStop = [&limit](TrpReport&, TrpProgressType type, int32_t) {
            if (type == ptRunning)
                limit.Stop();
        };
    }
    if (!grabbing) {
        // Interactively the page and the search wait for the pages.
        const auto apply = [&report, &options] {
            if (auto* control = dynamic_cast<TrpPreview*>(report.Preview()))
                ApplyAfterPages(*control, options);
        };
        if (prepared) {
            report.OnPreview = [apply](TrpReport&) { QTimer::singleShot(0, apply); };
        } else {
            report.OnProgressStop = [apply, &limit](TrpReport&, TrpProgressType type, int32_t) {
                if (type == ptRunning) {
                    limit.Stop();
                    QTimer::singleShot(0, apply);
                }
            };
        }
    }
    if (prepared)
        report.ShowPreparedReport();
    else
        report.ShowReport();
    limit.Stop();
    if (limit.Reached()) {
        for (const QString& error : report.Errors())
            PrintLine(stderr, error);
        PrintLine(stderr, limit.Message());
        return kExitRefused;
    }
    if (!report.Errors().isEmpty()) {
        for (const QString& error : report.Errors())
            PrintLine(stderr, error);
        return kExitRefused;
    }
    // A report its script stopped before any page (no limit stopped it, and no error) was shown
    // saying so; it made nothing.
    if (!prepared && report.Terminated() && report.PreviewPages()->Count() == 0) {
        PrintLine(stderr, GetResourcesInstance().Get(u"rnStoppedNoPages"));
        if (grabbing && !grabUi.GrabRefusal().isEmpty())
            PrintFailure(grabUi.GrabRefusal());
        return kExitRefused;
    }
    if (const auto count = grabUi.PageCount())
        return RefusePage(QString::number(options.page), *count);
    if (grabbing && !grabUi.GrabRefusal().isEmpty()) {
        PrintFailure(grabUi.GrabRefusal());
        return grabUi.Grabbed() ? kExitRefused : kExitFailure;
    }
    return kExitDone;
}
