// A report's expressions evaluated as the engine evaluates them, record after record: a cached
// expression asked 100,000 times, and a SUM total fed by 100,000 records of a data band.
//   build/bench/bench_reportcalc [RECORDS]
#include "CommandLine.h"
#include "report/model/ModelRuntime.h"
#include "report/model/rpClass_aggregates.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// The elapsed time is measured on the steady clock, so a change to the wall clock cannot skew it.
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const daxcli::Usage usage{"bench_reportcalc", "usage: bench_reportcalc [RECORDS]\n",
                              "A cached report expression and a SUM total over RECORDS (100,000) records.\n"};
    daxcli::CommandLine line = daxcli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), {});
    line.ExpectOperands(0, 1);
    int64_t given = 100000;
    // RECORDS is limited to 1 to 100,000,000 and stays 100,000 when the operand is absent.
    daxcli::OperandNumber(line, 0, "RECORDS", 1, 100000000, given);
    if (const auto answered = daxcli::Answer(line, usage))
        return *answered;
    const long records = long(given);
    ModelRuntime::init();
    TrpReport report;
    auto* page = new TrpReportPage(&report);
    auto* master = new TrpMasterData(page);
    auto* footer = new TrpFooter(page);
    // Calc and the aggregates need the compiled script, so a failed compile ends the run with
    // status 2 before anything is timed.
    if (!report.PrepareScript()) {
        std::fprintf(stderr, "the script did not compile\n");
        return 2;
    }

    auto start = std::chrono::steady_clock::now();
    double check = 0;
    // X cycles through 0 to 999 while the expression's text stays the same. One cycle adds up 2x +
    // 1 to 2 × 499,500 + 1,000 = 1,000,000, so 100,000 records give a check of 100,000,000.
    for (long i = 0; i < records; ++i) {
        report.Variables().SetValue(QStringLiteral("X"), Variant(static_cast<int32_t>(i % 1000)));
        check += report.Calc(QStringLiteral("Get('X') * 2 + 1")).ToDouble();
    }
    const double calcSeconds = Seconds(start);
    std::printf("cached Calc: %ld calls in %.3f s (%.2f us each), check %.0f\n", records, calcSeconds,
                calcSeconds * 1e6 / static_cast<double>(records), check);

    TrpAggregateList list(&report);
    TrpAggregateScanner scanner;
    std::vector<TrpAggregateCall> calls;
    // The scanner collects the aggregate calls found in the text. calls.at(0) throws if none was
    // found.
    scanner.Scan(QStringLiteral("SUM(Get('X'))"), calls);
    TrpAggregateItem& item = list.AddItem(calls.at(0), master, footer, QStringLiteral("Memo1"));
    start = std::chrono::steady_clock::now();
    for (long i = 0; i < records; ++i) {
        report.Variables().SetValue(QStringLiteral("X"), Variant(static_cast<int32_t>(i % 1000)));
        // Every record adds one value for the master band. If each value is the current X, 100,000
        // records total 100 × 499,500 = 49,950,000.
        list.AddValue(master);
    }
    const double sumSeconds = Seconds(start);
    std::printf("SUM over %ld records in %.3f s (%.2f us each), total %s\n", records, sumSeconds,
                sumSeconds * 1e6 / static_cast<double>(records), qPrintable(VarToStr(item.Value())));
    return 0;
}
