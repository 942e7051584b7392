// One band crowded with objects, prepared: a report title holding 5,000 and then 20,000 memos
// or picture views of one pixel, in rows of 700 (as a band fills up), run into its page by
// TrpReport::PrepareReport as `rptool prepare` runs it. Every object costs its copy in the
// prepared pages' source, its alias, its place in the band's shift tree and its output, so a
// run is linear only when none of those grows with the band: the time per object must stay
// about the same from 5,000 to 20,000.
//   build/bench/bench_crowdedband [--objects N]...
#include "report/engine/EngineRuntime.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kPerRow = 700;

// A report of one page whose title band holds `count` objects of one pixel: memos, or picture
// views without a picture.
void Build(TrpReport& report, int count, bool pictures)
{
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* band = new TrpReportTitle(page);
    band->SetName(QStringLiteral("Title1"));
    band->SetBounds(0, 0, 718, (count / kPerRow + 1) * 3);
    for (int i = 0; i < count; ++i) {
        TrpView* view = pictures ? static_cast<TrpView*>(new TrpPictureView(band)) : new TrpMemoView(band);
        view->SetName((pictures ? QStringLiteral("Picture%1") : QStringLiteral("Memo%1")).arg(i + 1));
        view->SetBounds(i % kPerRow, (i / kPerRow) * 3, 1, 1);
    }
}

// The best of three runs, in seconds (the machine is shared: the best is the least disturbed).
double PrepareSeconds(int count, bool pictures)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        TrpReport report;
        report.EngineOptions().NewSilentMode = simSilent;
        report.ShowProgress = false;
        Build(report, count, pictures);
        const auto start = std::chrono::steady_clock::now();
        if (!report.PrepareReport()) {
            std::fprintf(stderr, "prepare failed: %s\n", qPrintable(report.Errors().join(u'|')));
            return best;
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--objects") == 0 && i + 1 < argc) {
            counts.push_back(std::atoi(argv[++i]));
        } else {
            std::fputs("usage: bench_crowdedband [--objects N]...\n", stderr);
            return 2;
        }
    }
    if (counts.empty())
        counts = {5000, 20000};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    EngineRuntime::init();
    for (const bool pictures : {false, true}) {
        double lowest = 1e9;
        double highest = 0;
        for (const int count : counts) {
            const double seconds = PrepareSeconds(count, pictures);
            const double perObject = seconds / count * 1e6;
            lowest = std::min(lowest, perObject);
            highest = std::max(highest, perObject);
            std::printf("%6d %-13s prepare %7.3f s, %6.2f us per object\n", count,
                        pictures ? "picture views" : "memos", seconds, perObject);
            std::fflush(stdout);
        }
        std::printf("%-13s per-object time, highest / lowest: %.2f\n", pictures ? "picture views" : "memos",
                    highest / lowest);
    }
    return 0;
}
