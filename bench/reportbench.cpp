// A report of hour rows run into pages, then drawn and rebuilt (build/bench/reportbench
// [--rows N] [--file-cache] [--prepare-only] [--write-csv FILE] | --bound). The rows are deterministic: one per hour from
// 1 January 2026, 24 numeric columns. The report is built in code (and saved as reportbench.zi3
// in the temporary folder): A4 landscape, 10 mm margins, a title, a column header on every
// page, a group header per day, rows 17 px high of 25 framed memos with display formats, a
// page footer "Страница [Page#] из [TotalPages#]", two passes. Up to 200 pages are then drawn,
// rebuilt and printed into a PDF file through the built-in PDF-file printer. Without
// --file-cache the same preparation runs once more with the file cache in a process of its
// own (peak memory is per process), so that both peaks are printed one under the other.
// --bound runs instead a plain list of 190,000 rows of 10 columns, more objects than a prepared
// report may hold, through rptool prepare and the store, and checks the one bound of every side.

#include "CommandLine.h"
#include "CsvDataSet.h"
#include "PeakMemory.h"

#include "report/engine/EngineRuntime.h"
#include "report/engine/rpEngine.h"
#include "report/engine/rpPreviewPages.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpXMLSerializer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kColumns = 24;
constexpr double kHour = 1.0 / 24;
constexpr double kFirstDay = 46023; // 1 January 2026

// Builds the data rows: column 0 is the row's time in days (starting at kFirstDay and going up by
// kHour per row), column 1 is the day number, and columns 2 to 25 are the values P1..P24. The same
// count always gives the same table, so runs can be compared. A count of 0 gives an empty table.
std::vector<std::vector<Variant>> HourRows(int count)
{
    std::vector<std::vector<Variant>> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::vector<Variant> row;
        // The capacity is the time and the day plus kColumns values, so the row never grows past
        // its first allocation.
        row.reserve(kColumns + 2);
        // Times are in days, so kHour is one hour. For example, row 25 gets kFirstDay + 25/24,
        // which is one day and one hour after the first row.
        const double time = kFirstDay + i * kHour;
        row.push_back(Variant::FromDateTime(time));
        // Integer division puts rows 0–23 on day 0 and rows 24–47 on day 1. The group header's
        // condition switches on this value, so it starts a new group every 24 rows.
        row.push_back(Variant(static_cast<int32_t>(i / 24)));
        for (int c = 0; c < kColumns; ++c)
            row.push_back(Variant(std::round((std::sin(i * 0.01 + c) * 100 + c * 10) * 1000) / 1000));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Each memo starts at the band's top and fills the band's whole height, so the row heights come
// only from the bands. All memos get all four frame sides and the same small font.
TrpMemoView* Memo(TrpBand* band, const QString& name, double left, double width, const QString& text)
{
    auto* memo = new TrpMemoView(band);
    memo->SetName(name);
    memo->SetBounds(left, 0, width, band->Height());
    memo->SetText(text);
    memo->Frame().Typ = kAllFrameSides;
    memo->Font().SetName(QStringLiteral("Arial"));
    memo->Font().SetSize(7);
    return memo;
}

template <class Band>
Band* NewBand(TrpReportPage* page, const QString& name, double top, double height)
{
    auto* band = new Band(page);
    band->SetName(name);
    band->SetBounds(0, top, page->PrintableWidth(), height);
    return band;
}

// The column layout is a fixed 90-unit time column, with the rest of the printable width split
// evenly among the kColumns value columns. For example, a width of 1000 gives cells of
// (1000-90)/24 ≈ 37.9.
void BuildReport(TrpReport& report, TrpDataSet* rows)
{
    report.CheckDataPage();
    report.DataSets().Add(rows);
    // The second pass is what main's OnBeforePrint hook tells apart through the engine's FinalPass
    // flag; that hook splits the timing into pass1 and pass2.
    report.EngineOptions().DoublePass = true;
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetOrientation(poLandscape);
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    const double width = page->PrintableWidth();
    const double first = 90;
    const double cell = (width - first) / kColumns;

    auto* title = NewBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 30);
    Memo(title, QStringLiteral("Title"), 0, width, QStringLiteral("Часовой архив"));
    auto* header = NewBand<TrpPageHeader>(page, QStringLiteral("PageHeader1"), 40, 17);
    Memo(header, QStringLiteral("HTime"), 0, first, QStringLiteral("Время"));
    for (int c = 0; c < kColumns; ++c)
        Memo(header, QStringLiteral("H%1").arg(c + 1), first + c * cell, cell, QStringLiteral("P%1").arg(c + 1));
    auto* group = NewBand<TrpGroupHeader>(page, QStringLiteral("GroupHeader1"), 70, 17);
    // The group header follows the Day column, which changes every 24 rows.
    group->Condition = QStringLiteral("Rows.\"Day\"");
    Memo(group, QStringLiteral("Day"), 0, width, QStringLiteral("Сутки [Rows.\"Day\"]"));
    auto* data = NewBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 100, 17);
    data->SetDataSet(rows);
    // The field names in brackets must match the names given to SetTable in main ("Time", "Day",
    // "P1".."P24"), and the data set's user name must be "Rows".
    TrpMemoView* time = Memo(data, QStringLiteral("Time"), 0, first, QStringLiteral("[Rows.\"Time\"]"));
    time->DisplayFormat().Kind = fkDateTime;
    time->DisplayFormat().FormatStr = QStringLiteral("dd.mm.yyyy hh:nn");
    for (int c = 0; c < kColumns; ++c) {
        TrpMemoView* value = Memo(data, QStringLiteral("V%1").arg(c + 1), first + c * cell, cell,
                                  QStringLiteral("[Rows.\"P%1\"]").arg(c + 1));
        value->HAlign = haRight;
        value->DisplayFormat().Kind = fkNumeric;
        value->DisplayFormat().FormatStr = QStringLiteral("%2.3f");
    }
    auto* footer = NewBand<TrpPageFooter>(page, QStringLiteral("PageFooter1"), 140, 17);
    Memo(footer, QStringLiteral("PageText"), 0, width, QStringLiteral("Страница [Page#] из [TotalPages#]"));
}

// The list of the bound check: a title, a header, rows of 10 memos of the row's number and a
// page footer on A4, in one pass (so that a run stopped keeps its pages).
constexpr int kBoundRows = 190000;
constexpr int kBoundColumns = 10;

// Builds a single-pass list in which all kBoundColumns memos show the same field N. This is enough
// to multiply the object count per row, so the list passes the object bound.
void BuildList(TrpReport& report, TrpDataSet* rows)
{
    report.CheckDataPage();
    report.DataSets().Add(rows);
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    const double width = page->PrintableWidth();
    const double cell = width / kBoundColumns;
    auto* title = NewBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 40);
    Memo(title, QStringLiteral("Title"), 0, width, QStringLiteral("Список"));
    auto* header = NewBand<TrpHeader>(page, QStringLiteral("Header1"), 60, 20);
    // The header reprints on every new page, so each page adds its own header objects towards the
    // bound.
    header->ReprintOnNewPage = true;
    Memo(header, QStringLiteral("HeaderText"), 0, width, QStringLiteral("Номер"));
    auto* data = NewBand<TrpMasterData>(page, QStringLiteral("MasterData1"), 100, 20);
    data->SetDataSet(rows);
    for (int c = 0; c < kBoundColumns; ++c)
        Memo(data, QStringLiteral("Row%1").arg(c + 1), c * cell, cell, QStringLiteral("[Rows.\"N\"]"));
    auto* footer = NewBand<TrpPageFooter>(page, QStringLiteral("PageFooter1"), 200, 20);
    Memo(footer, QStringLiteral("PageText"), 0, width, QStringLiteral("Страница [Page#]"));
}

// The status stays -1 unless the tool finished normally, so a crash or a failed start can never
// pass for an exit code.
struct ToolRun {
    int status = -1;
    QString err;
    double seconds = 0;
};

// Runs the tool at the DAX_RPTOOL path and waits with no time limit. The elapsed time includes the
// process's start-up.
ToolRun Rptool(const QStringList& arguments)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(DAX_RPTOOL), arguments);
    ToolRun run;
    if (process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    // Its last line: what it said last (Qt may warn of its own before).
    run.err = QString::fromUtf8(process.readAllStandardError()).trimmed().section(u'\n', -1);
    run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return run;
}

// The bound of the objects of all pages on every side, at its real size: rptool prepare of the
// list stops with the words every loader refuses such a file with and writes nothing; the same
// run in the program keeps the pages made, which save and open again (rptool zp3-info).
int RunBound()
{
    // The table gets one integer column, N, numbered from 1 to kBoundRows. The report is checked
    // three times: by rptool prepare, by an in-process prepare, and by rptool zp3-info on the file
    // that run saved. The result is 0 only when all three checks hold, and 2 otherwise.
    QTemporaryDir folder;
    TrpCsvDataSet rows;
    std::vector<std::vector<Variant>> table;
    table.reserve(kBoundRows);
    for (int i = 1; i <= kBoundRows; ++i)
        table.push_back({Variant(static_cast<int32_t>(i))});
    rows.SetTable({QStringLiteral("N")}, std::move(table));
    rows.SetUserName(QStringLiteral("Rows"));
    const QString csv = folder.filePath(QStringLiteral("rows.csv"));
    const QString zi3 = folder.filePath(QStringLiteral("list.zi3"));
    const QString refused = folder.filePath(QStringLiteral("refused.zp3"));
    const QString kept = folder.filePath(QStringLiteral("kept.zp3"));
    QFile file(csv);
    // The rows go to a CSV file because the rptool process cannot see this process's data set. It
    // reads them back through "--csv Rows=...", which matches the user name the report's
    // expressions use.
    if (!file.open(QIODevice::WriteOnly) || file.write(rows.ToCsv()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(csv));
        return 1;
    }
    file.close();
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.ShowProgress = false;
    BuildList(report, &rows);
    // The layout is saved so that rptool prepares the same report as the in-process run.
    report.SaveToFile(zi3);
    const QString bound = TooManyObjectsText(kMaxPreparedObjects);
    bool right = true;

    const ToolRun prepared = Rptool({QStringLiteral("prepare"), zi3, QStringLiteral("--csv"), QStringLiteral("Rows=") + csv,
                                     QStringLiteral("--out"), refused});
    std::printf("bound rows=%d columns=%d rptool-prepare status=%d s=%.2f written=%s: %s\n", kBoundRows, kBoundColumns,
                prepared.status, prepared.seconds, QFile::exists(refused) ? "yes" : "no", qPrintable(prepared.err));
    // The tool passes only if it exits with 2, its last stderr line ends with the bound's text,
    // and it leaves no output file behind.
    right = right && prepared.status == 2 && prepared.err.endsWith(bound) && !QFile::exists(refused);

    QElapsedTimer timer;
    timer.start();
    const bool done = report.PrepareReport();
    const double runSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // The store holds whatever pages the stopped run made, even though PrepareReport returned
    // false.
    auto* store = dynamic_cast<TrpPreviewPages*>(report.PreviewPages());
    timer.restart();
    store->SaveToFile(kept);
    const double saveSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("bound run kept pages=%d objects=%lld s=%.2f error=%s; saved MB=%.1f s=%.2f\n", store->Count(),
                static_cast<long long>(store->TotalObjects()), runSeconds, qPrintable(report.Errors().join(u'|')),
                static_cast<double>(QFileInfo(kept).size()) / 1048576, saveSeconds);
    // The in-process run must fail with the bound's text as its only error, and keep no more
    // objects than kMaxPreparedObjects.
    right = right && !done && report.Errors() == QStringList{bound} && store->TotalObjects() <= kMaxPreparedObjects;

    const ToolRun opened = Rptool({QStringLiteral("zp3-info"), kept});
    std::printf("bound kept file rptool-zp3-info status=%d s=%.2f%s%s\n", opened.status, opened.seconds,
                opened.err.isEmpty() ? "" : ": ", qPrintable(opened.err));
    right = right && opened.status == 0;
    std::printf("bound %s\n", right ? "ok" : "FAILED");
    return right ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    int rowCount = 65535;
    bool fileCache = false;
    bool prepareOnly = false;
    bool bound = false;
    std::string csvPath;
    const daxcli::Usage usage{"reportbench", "usage: reportbench [--rows N] [--file-cache] [--prepare-only] [--write-csv FILE] | --bound\n",
                              "A report of N (65,535) hour rows run into pages in two passes, then drawn and rebuilt;\n"
                              "with --bound, the bound of the objects of all pages at its real size.\n"};
    const daxcli::Option options[] = {daxcli::Flag("--bound", bound), daxcli::Number("--rows", 0, 10000000, rowCount),
                                      daxcli::Flag("--file-cache", fileCache), daxcli::Flag("--prepare-only", prepareOnly),
                                      daxcli::Text("--write-csv", csvPath)};
    daxcli::CommandLine line = daxcli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
    line.ExpectOperands(0, 0);
    // The check counts the options given: with --bound, any second option is a mistake.
    if (!line.mistake && bound && line.given.size() > 1)
        line.mistake = "--bound stands alone";
    if (const auto answered = daxcli::Answer(line, usage))
        return *answered;
    const QString csvFile = QString::fromLocal8Bit(csvPath.c_str());
    // The offscreen platform lets the bench draw with no display. A value that is already set is
    // left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt gets only the program's name, so the bench's own options never reach QGuiApplication.
    daxcli::ProgramNameOnly qtArguments(argv[0]);
    QGuiApplication application(qtArguments.Argc(), qtArguments.Argv());
    EngineRuntime::init();
    if (bound)
        return RunBound();

    TrpCsvDataSet rows;
    QStringList fields{QStringLiteral("Time"), QStringLiteral("Day")};
    for (int c = 0; c < kColumns; ++c)
        fields << QStringLiteral("P%1").arg(c + 1);
    rows.SetTable(fields, HourRows(rowCount));
    rows.SetUserName(QStringLiteral("Rows"));
    // The CSV file is written only when --write-csv names one. The report itself reads the data
    // set in memory.
    if (!csvFile.isEmpty()) {
        QFile file(csvFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(rows.ToCsv()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(csvFile));
            return 1;
        }
    }

    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.EngineOptions().UseFileCache = fileCache;
    report.ShowProgress = false;
    BuildReport(report, &rows);
    report.SaveToFile(QDir::temp().filePath(QStringLiteral("reportbench.zi3")));

    QElapsedTimer pass;
    double firstPass = 0;
    // FinalPass is cleared before the run so that the hook below can see its switch to true.
    report.Engine()->FinalPass = false;
    QElapsedTimer total;
    total.start();
    pass.start();
    bool finalSeen = false;
    // The hook runs for each component printed. The first time it sees the final pass, it records
    // the first pass's time and restarts the pass timer, so secondPass covers the rest. If the
    // final pass is never seen, firstPass stays 0 and secondPass holds the whole run.
    report.OnBeforePrint = [&](TrpComponent&) {
        if (!finalSeen && report.Engine()->FinalPass) {
            finalSeen = true;
            firstPass = static_cast<double>(pass.nsecsElapsed()) / 1e9;
            pass.restart();
        }
    };
    if (!report.PrepareReport()) {
        for (const QString& error : report.Errors())
            std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const double totalSeconds = static_cast<double>(total.nsecsElapsed()) / 1e9;
    const double secondPass = static_cast<double>(pass.nsecsElapsed()) / 1e9;
    auto* store = dynamic_cast<TrpPreviewPages*>(report.PreviewPages());
    const int pages = store->Count();
    // Rows per second and pages per second are taken over both passes. Peak memory is shown in
    // whole megabytes.
    std::printf("prepare rows=%d pages=%d pass1=%.2f pass2=%.2f total=%.2f rows/s=%.0f pages/s=%.0f file-cache=%s "
                "peak-rss=%ld MB\n",
                rowCount, pages, firstPass, secondPass, totalSeconds, rowCount / totalSeconds, pages / totalSeconds,
                fileCache ? "on" : "off", static_cast<long>(testsupport::PeakResidentBytes() / (1024 * 1024)));
    std::fflush(stdout);
    if (prepareOnly)
        return 0;
    // The child process gets --file-cache, so it never starts a child of its own. It also gets
    // --prepare-only, so it stops after its prepare line. Its forwarded output puts that line
    // right under this one.
    if (!fileCache) {
        QProcess withCache;
        withCache.setProcessChannelMode(QProcess::ForwardedChannels);
        withCache.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--rows"), QString::number(rowCount), QStringLiteral("--file-cache"),
                         QStringLiteral("--prepare-only")});
        if (!withCache.waitForFinished(-1) || withCache.exitCode() != 0) {
            std::fputs("the run with the file cache failed\n", stderr);
            return 2;
        }
    }

    // At most 200 pages are drawn, and a report with no pages skips drawing, rebuilding and
    // printing.
    const int drawn = std::min(pages, 200);
    if (drawn > 0) {
        // The image is sized from page 0 and reused for every page, so every page is drawn into a
        // canvas of that size.
        const QPoint size = store->GetPageSize(0);
        QImage image(size.x(), size.y(), QImage::Format_RGB32);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < drawn; ++i) {
            image.fill(Qt::white);
            // The painter is made fresh inside the loop and ends at the end of each pass, so the
            // next fill never runs while a painter is active on the image.
            QPainter painter(&image);
            store->DrawPage(i, painter, 1, 1, 0, 0, TrpDrawContext{});
        }
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        std::printf("draw pages=%d zoom=1 ms/page=%.2f pages/s=%.1f\n", drawn, seconds * 1000 / drawn, drawn / seconds);

        // Rebuilding: each page asked once more than the cache holds, so every request rebuilds.
        timer.restart();
        const int rebuilt = std::min(pages, 200);
        for (int i = 0; i < rebuilt; ++i)
            store->GetPage((i * 7919) % pages);
        std::printf("rebuild ms/page=%.2f\n", static_cast<double>(timer.nsecsElapsed()) / 1e6 / rebuilt);

        // Printing the same pages into a PDF file through the built-in PDF-file printer.
        EngineRuntime::init(TrpPdfFilePrinterMode::Forced);
        const QString pdf = QDir::temp().filePath(QStringLiteral("reportbench.pdf"));
        TrpPrintOptions& options = report.PrintOptions();
        options.ShowDialog = false;
        options.PrnOutFileName = pdf;
        // Only the pages that were drawn are printed, so the print time covers the same pages.
        options.PageNumbers = QStringLiteral("1-%1").arg(drawn);
        timer.restart();
        if (!store->Print()) {
            std::fputs("printing failed\n", stderr);
            return 2;
        }
        const double printSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        // Sheets per second is taken over the Print call alone.
        std::printf("print sheets=%d sheets/s=%.1f\n", store->PrintedSheets(), store->PrintedSheets() / printSeconds);
        QFile::remove(pdf);
    }
    return 0;
}
