// One band crowded with objects, prepared: a report title holding 5,000 and then 20,000 objects
// of one pixel of one kind, in rows of 700 (as a band fills up), run into its page by
// TrpReport::PrepareReport as `rptool prepare` runs it. Every kind of view a band holds has its
// row: memos, system texts, picture views (without a picture, all showing one picture, each its
// own), lines, shapes, check boxes, subreports, and the dot-matrix texts, lines and commands on
// a dot-matrix page. Every object costs its copy in the prepared pages' source, its alias, its
// place in the band's shift tree and its output, so a run is linear only when none of those
// grows with the band: the time per object must stay about the same from 5,000 to 20,000.
//   build/bench/bench_crowdedband [--objects N]... [--kind NAME]... [--runs N]
#include "CommandLine.h"
#include "report/engine/EngineRuntime.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpChBox.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kPerRow = 700;

// A small PNG of one colour, `n` making it a picture of its own.
QByteArray SmallPng(int n)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(qRgb(n % 251, (n / 251) % 251, (n / 63001) % 251));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Kind {
    const char* name;
    bool dotMatrix; // on a dot-matrix page
    // Makes object `i` in the band.
    std::function<TrpView*(TrpBand* band, int i, TrpReport& report)> make;
};

const std::vector<Kind>& Kinds()
{
    static const QByteArray shared = SmallPng(0);
    static const std::vector<Kind> kinds = {
        {"memos", false, [](TrpBand* band, int, TrpReport&) { return new TrpMemoView(band); }},
        {"system texts", false, [](TrpBand* band, int, TrpReport&) { return new TrpSysMemoView(band); }},
        {"picture views", false, [](TrpBand* band, int, TrpReport&) { return new TrpPictureView(band); }},
        {"one picture", false,
         [](TrpBand* band, int, TrpReport&) {
             auto* view = new TrpPictureView(band);
             view->Picture().SetData(QStringLiteral("PNG"), shared);
             return view;
         }},
        {"own pictures", false,
         [](TrpBand* band, int i, TrpReport&) {
             auto* view = new TrpPictureView(band);
             view->Picture().SetData(QStringLiteral("PNG"), SmallPng(i + 1));
             return view;
         }},
        {"lines", false, [](TrpBand* band, int, TrpReport&) { return new TrpLineView(band); }},
        {"shapes", false, [](TrpBand* band, int, TrpReport&) { return new TrpShapeView(band); }},
        {"check boxes", false, [](TrpBand* band, int, TrpReport&) { return new TrpCheckBoxView(band); }},
        {"subreports", false,
         [](TrpBand* band, int, TrpReport& report) {
             // Every subreport prints one page of the report that holds no band.
             auto* page = dynamic_cast<TrpReportPage*>(report.FindObject(u"SubPage"));
             if (page == nullptr) {
                 page = new TrpReportPage(&report);
                 page->SetName(QStringLiteral("SubPage"));
             }
             auto* view = new TrpSubreport(band);
             view->SetPage(page);
             return view;
         }},
        {"dot-matrix texts", true, [](TrpBand* band, int, TrpReport&) { return new TrpDMPMemoView(band); }},
        {"dot-matrix lines", true, [](TrpBand* band, int, TrpReport&) { return new TrpDMPLineView(band); }},
        {"dot-matrix commands", true, [](TrpBand* band, int, TrpReport&) { return new TrpDMPCommand(band); }},
    };
    return kinds;
}

// A report of one page whose title band holds `count` objects of one pixel of `kind` (one
// character cell on a dot-matrix page).
void Build(TrpReport& report, int count, const Kind& kind)
{
    TrpReportPage* page = kind.dotMatrix ? new TrpDMPPage(&report) : new TrpReportPage(&report);
    if (kind.dotMatrix)
        report.DotMatrixReport = true;
    page->SetName(QStringLiteral("Page1"));
    auto* band = new TrpReportTitle(page);
    band->SetName(QStringLiteral("Title1"));
    const double cellX = kind.dotMatrix ? 9.6 : 1;
    const double cellY = kind.dotMatrix ? 17 : 3;
    const int perRow = kind.dotMatrix ? 70 : kPerRow;
    band->SetBounds(0, 0, 718, (count / perRow + 1) * cellY);
    for (int i = 0; i < count; ++i) {
        TrpView* view = kind.make(band, i, report);
        view->SetName(QStringLiteral("Object%1").arg(i + 1));
        view->SetBounds((i % perRow) * cellX, (i / perRow) * cellY, cellX, kind.dotMatrix ? cellY : 1);
    }
}

// The best of `runs` runs, in seconds (the machine is shared: the best is the least disturbed).
double PrepareSeconds(int count, const Kind& kind, int runs)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        TrpReport report;
        report.EngineOptions().NewSilentMode = simSilent;
        report.ShowProgress = false;
        Build(report, count, kind);
        const auto start = std::chrono::steady_clock::now();
        if (!report.PrepareReport()) {
            std::fprintf(stderr, "%s: prepare failed: %s\n", kind.name, qPrintable(report.Errors().join(u'|')));
            return best;
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

const daxcli::Usage kUsage{"bench_crowdedband", "usage: bench_crowdedband [--objects N]... [--kind NAME]... [--runs N]\n",
                          "One band of N (5,000 and 20,000) objects of each kind prepared: the time per object.\n"};

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    std::vector<std::string> names;
    int runs = 3;
    // The kinds are known before the command line is read: a name of none is refused there,
    // before anything starts.
    std::vector<std::string> kindNames;
    for (const Kind& kind : Kinds())
        kindNames.emplace_back(kind.name);
    const daxcli::Option options[] = {daxcli::EachNumber("--objects", 1, 10000000, counts),
                                      daxcli::Choices("--kind", kindNames, names),
                                      daxcli::Number("--runs", 1, 1000, runs)};
    daxcli::CommandLine line = daxcli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
    line.ExpectOperands(0, 0);
    if (const auto answered = daxcli::Answer(line, kUsage))
        return *answered;
    if (counts.empty())
        counts = {5000, 20000};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    daxcli::ProgramNameOnly qtArguments(argv[0]);
    QGuiApplication application(qtArguments.Argc(), qtArguments.Argv());
    EngineRuntime::init();
    for (const Kind& kind : Kinds()) {
        if (!names.empty() && std::find(names.begin(), names.end(), kind.name) == names.end())
            continue;
        double lowest = 1e9;
        double highest = 0;
        for (const int count : counts) {
            const double seconds = PrepareSeconds(count, kind, runs);
            const double perObject = seconds / count * 1e6;
            lowest = std::min(lowest, perObject);
            highest = std::max(highest, perObject);
            std::printf("%6d %-19s prepare %7.3f s, %6.2f us per object\n", count, kind.name, seconds, perObject);
            std::fflush(stdout);
        }
        std::printf("%-19s per-object time, highest / lowest: %.2f\n", kind.name, highest / lowest);
    }
    return 0;
}
