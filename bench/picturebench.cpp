// How fast a large picture goes through the report files (build/bench/picturebench [--megabytes
// N] [--runs R] [--emf] [--rptool PATH] [--keep DIR]): a report of one picture view holding a BMP
// of about N MB (36 by default; noise, so that nothing about it is cheap), or with --emf an EMF of
// as many short polylines as make about N MB, is saved as a report file in the temporary folder
// (timed in-process), then run by `rptool prepare` into a prepared report and that file read by
// `rptool zp3-info`, each a process of its own (the report is written by another, so that no
// child starts with this process's memory counted in its peak) whose time by the clock and peak
// resident memory are printed, the median of R runs (3 by default). --rptool runs another build's
// rptool (a figure from before a change); --keep leaves the files in DIR, which must exist (for a
// profile of one step). Goals: prepare within 5 s and 4 times the picture in memory.
//
// With --linked-list [--rows N]: a list of N rows (20,000 by default) whose picture view links one
// PNG of about 43 KB by FileLink on every row, and the same list with the PNG embedded, each run
// by `rptool prepare` and opened again by `rptool zp3-info`: the time, peak memory and prepared
// file size of each. Goals: the linked list's file about the size of the embedded one, and its
// prepare as fast.
//
// With --past-held: a prepared report of one picture a little longer than a report holds (128 MiB
// + 4 bytes, 256 MiB of digits: never drawn, the placeholder; its bytes stay in the file), made by
// `rptool prepare` from a picture file linked by FileLink, then read once in this process (the
// time its bytes take to read) and opened by `rptool zp3-info`, its page drawn by `zp3-render`
// and exported by `export --format pdf`: of each the time by the clock, the processor time and
// the peak resident memory (medians of R runs). Goals: each within a second of processor time
// more than the read, and a peak below the picture's length. Then the same file damaged (one
// digit of the picture a letter) and cut short halfway into the picture, each refused by
// zp3-info, timed the same way, with the same goals. A timed run, never a test.

#include "BenchFiles.h"
#include "OffscreenApplication.h"
#include "CommandLine.h"
#include "Median.h"
#include "NoiseImages.h"
#include "PictureLists.h"
#include "Subprocess.h"

#include "report/core/gui/Metafile.h"
#include "report/engine/EngineRuntime.h"
#include "platform/Exceptions.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpPictureLimits.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace {

// A 24-bit BMP of about `megabytes` MB: a header and rows of noise.
QByteArray NoiseBmp(int megabytes)
{
    const int width = 2048;
    const int height = std::max(1, megabytes * 1024 * 1024 / (3 * width));
    const qint64 rowBytes = 3 * width;
    const qint64 size = 54 + rowBytes * height;
    QByteArray bytes(size, '\0');
    auto put32 = [&bytes](int at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, static_cast<uint32_t>(rowBytes * height));
    uint32_t state = 2026;
    for (qint64 i = 54; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// An EMF of short polylines, about `megabytes` MB.
QByteArray PolylineEmf(int megabytes)
{
    MetafileCanvas canvas(QSize(2000, 2000));
    {
        QPainter painter(&canvas);
        painter.setPen(QPen(Qt::darkBlue, 1));
        // A polyline of eight points takes about 100 bytes.
        const int lines = megabytes * 1024 * 1024 / 100;
        uint32_t state = 2026;
        QPolygon line(8);
        for (int i = 0; i < lines; ++i) {
            for (int k = 0; k < 8; ++k) {
                state = state * 1664525u + 1013904223u;
                line[k] = QPoint(static_cast<int>(state >> 21) % 2000, static_cast<int>(state >> 10) % 2000);
            }
            painter.drawPolyline(line);
        }
    }
    return WriteEnhancedMetafile(canvas.TakeDrawing());
}

using testsupport::Median;

struct Timed {
    double seconds = 0;
    double peakMegabytes = 0;
    int status = 0;
    std::string err;
};

Timed RunTool(const std::vector<std::string>& arguments)
{
    QElapsedTimer timer;
    timer.start();
    const testsupport::ProgramRun run = testsupport::RunProgram(arguments);
    Timed timed;
    timed.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    timed.peakMegabytes = static_cast<double>(run.peakResidentBytes) / (1024.0 * 1024.0);
    timed.status = run.status;
    timed.err = run.err;
    return timed;
}

// The times and peaks of R runs of `rptool prepare REPORT --out PREPARED` each followed by
// `rptool zp3-info PREPARED`.
struct PrepareRuns {
    std::vector<double> PrepareSeconds, PrepareMemory, InfoSeconds, InfoMemory;
};

// False, the failure told, when a run fails.
bool RunPrepareAndInfo(const std::string& tool, const QString& reportName, const QString& preparedName, int runs,
                       PrepareRuns& timed)
{
    for (int r = 0; r < runs; ++r) {
        const Timed prepared = RunTool({tool, "prepare", reportName.toStdString(), "--out", preparedName.toStdString()});
        if (prepared.status != 0) {
            std::fprintf(stderr, "rptool prepare failed (%d): %s", prepared.status, prepared.err.c_str());
            return false;
        }
        timed.PrepareSeconds.push_back(prepared.seconds);
        timed.PrepareMemory.push_back(prepared.peakMegabytes);
        const Timed info = RunTool({tool, "zp3-info", preparedName.toStdString()});
        if (info.status != 0) {
            std::fprintf(stderr, "rptool zp3-info failed (%d): %s", info.status, info.err.c_str());
            return false;
        }
        timed.InfoSeconds.push_back(info.seconds);
        timed.InfoMemory.push_back(info.peakMegabytes);
    }
    return true;
}

// A report of one page whose title band holds one picture view of 600 x 400 pixels, named `name`.
TrpPictureView* OnePictureView(TrpReport& report, const QString& name)
{
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* band = new TrpReportTitle(page);
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetBounds(0, 0, 700, 400);
    auto* view = new TrpPictureView(band);
    view->SetName(name);
    view->SetBounds(0, 0, 600, 400);
    return view;
}

// Saves the report, or says why it could not.
bool SaveReport(TrpReport& report, const QString& reportName)
{
    try {
        report.SaveToFile(reportName);
        return true;
    } catch (const platform::Exception& failure) {
        std::fprintf(stderr, "picturebench: %s: %s\n", reportName.toLocal8Bit().constData(), failure.Message().c_str());
        return false;
    }
}

// The report of one picture view holding the picture, saved to `reportName`; prints the
// picture's size in MB and the seconds the save took.
int WriteReport(const QString& reportName, bool emf, int megabytes)
{
    const QByteArray bmp = emf ? PolylineEmf(megabytes) : NoiseBmp(megabytes);
    TrpReport report;
    TrpPictureView* view = OnePictureView(report, QStringLiteral("Photo"));
    view->Stretched = true;
    TrpPicture picture;
    picture.SetData(emf ? QStringLiteral("EMF") : QStringLiteral("BMP"), bmp);
    view->SetPicture(picture);
    QElapsedTimer timer;
    timer.start();
    if (!SaveReport(report, reportName))
        return 1;
    std::printf("%.3f %.3f\n", static_cast<double>(bmp.size()) / (1024.0 * 1024.0),
                static_cast<double>(timer.nsecsElapsed()) / 1e9);
    return 0;
}

// The list of `rows` rows whose picture view links `png` by FileLink, or holds it embedded.
void WriteList(const QString& fileName, int rows, const QString& png, bool linked)
{
    TrpReport report;
    testsupport::BuildPictureList(report, rows, [&](TrpPictureView& view) {
        if (linked) {
            view.FileLink = png;
            return;
        }
        QFile file(png);
        file.open(QIODevice::ReadOnly);
        TrpPicture picture;
        picture.SetData(QStringLiteral("PNG"), file.readAll());
        view.SetPicture(picture);
    });
    report.SaveToFile(fileName);
}

// The linked list and the embedded one, each prepared and opened again `runs` times.
int RunLinkedList(const QDir& folder, int rows, int runs, const std::string& tool)
{
    const QString png = folder.filePath(QStringLiteral("logo.png"));
    const QByteArray pngBytes = testsupport::NoiseImage(120, 120, 2026, "PNG"); // about 43 KB
    {
        QFile file(png);
        if (!file.open(QIODevice::WriteOnly) || file.write(pngBytes) != pngBytes.size()) {
            std::fprintf(stderr, "picturebench: %s: %s\n", png.toLocal8Bit().constData(), file.errorString().toLocal8Bit().constData());
            return 1;
        }
    }
    std::printf("list of %d rows, picture png=%.1f KB\n", rows, static_cast<double>(pngBytes.size()) / 1024.0);
    for (const bool linked : {true, false}) {
        const QString name = linked ? QStringLiteral("linked") : QStringLiteral("embedded");
        const QString reportName = folder.filePath(name + QStringLiteral(".zi3"));
        const QString preparedName = folder.filePath(name + QStringLiteral(".zp3"));
        try {
            WriteList(reportName, rows, png, linked);
        } catch (const platform::Exception& failure) {
            std::fprintf(stderr, "picturebench: %s: %s\n", reportName.toLocal8Bit().constData(), failure.Message().c_str());
            return 1;
        }
        PrepareRuns timed;
        if (!RunPrepareAndInfo(tool, reportName, preparedName, runs, timed))
            return 1;
        std::printf("%-8s prepare %.2f s peak=%.0f MB prepared=%.2f MB zp3-info %.2f s\n", name.toUtf8().constData(),
                    Median(timed.PrepareSeconds), Median(timed.PrepareMemory),
                    static_cast<double>(QFileInfo(preparedName).size()) / (1024.0 * 1024.0), Median(timed.InfoSeconds));
    }
    return 0;
}

// The time by the clock and the processor time of this process spent reading the file once,
// a megabyte at a time.
bool ReadOnce(const QString& fileName, double& seconds, double& processorSeconds)
{
    const auto processor = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    QElapsedTimer timer;
    timer.start();
    const double start = processor();
    std::vector<char> block(1 << 20);
    while (file.read(block.data(), static_cast<qint64>(block.size())) > 0) {
    }
    processorSeconds = processor() - start;
    seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return true;
}

// The prepared report of one picture past what a report holds: read once, then opened, drawn and
// exported by rptool `runs` times each.
int RunPastWhatAReportHolds(const QDir& folder, int runs, const std::string& tool)
{
    const qint64 length = kMaxHeldPictureBytes + 4;
    const QString picture = folder.filePath(QStringLiteral("long.emf"));
    const QString reportName = folder.filePath(QStringLiteral("long.zi3"));
    const QString preparedName = folder.filePath(QStringLiteral("long.zp3"));
    {
        // Sparse: an empty metafile's header, then a hole.
        MetafileCanvas canvas(QSize(200, 200));
        QPainter(&canvas).fillRect(QRect(0, 0, 100, 100), Qt::red);
        QFile file(picture);
        if (!file.open(QIODevice::WriteOnly) || file.write(WriteEnhancedMetafile(canvas.TakeDrawing())) <= 0 ||
            !file.resize(length)) {
            std::fprintf(stderr, "picturebench: %s: %s\n", picture.toLocal8Bit().constData(), file.errorString().toLocal8Bit().constData());
            return 1;
        }
    }
    TrpReport report;
    OnePictureView(report, QStringLiteral("Chart"))->FileLink = picture;
    if (!SaveReport(report, reportName))
        return 1;
    const Timed prepared = RunTool({tool, "prepare", reportName.toStdString(), "--out", preparedName.toStdString()});
    if (prepared.status != 0) {
        std::fprintf(stderr, "rptool prepare failed (%d): %s", prepared.status, prepared.err.c_str());
        return 1;
    }
    double readSeconds = 0;
    double readProcessor = 0;
    if (!ReadOnce(preparedName, readSeconds, readProcessor)) {
        std::fprintf(stderr, "picturebench: %s cannot be read\n", preparedName.toLocal8Bit().constData());
        return 1;
    }
    const double pictureMegabytes = static_cast<double>(length) / (1024.0 * 1024.0);
    std::printf("picture emf=%.1f MB (past what a report holds) prepared=%.1f MB\n", pictureMegabytes,
                static_cast<double>(QFileInfo(preparedName).size()) / (1024.0 * 1024.0));
    std::printf("%-10s %6.2f s, processor %6.2f s\n", "read once", readSeconds, readProcessor);
    const std::string zp3 = preparedName.toStdString();
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } kSteps[] = {
        {"zp3-info", {tool, "zp3-info", zp3}},
        {"zp3-render", {tool, "zp3-render", zp3, "--page", "1", "--out", folder.filePath(QStringLiteral("long.png")).toStdString()}},
        {"export pdf", {tool, "export", zp3, "--format", "pdf", "--out", folder.filePath(QStringLiteral("long.pdf")).toStdString()}},
    };
    bool met = true;
    for (const auto& step : kSteps) {
        std::vector<double> seconds, processor, memory;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            const testsupport::ProgramRun run = testsupport::RunProgram(step.arguments);
            if (run.status != 0) {
                std::fprintf(stderr, "rptool %s failed (%d): %s", step.name, run.status, run.err.c_str());
                return 1;
            }
            seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
            processor.push_back(run.processorSeconds);
            memory.push_back(static_cast<double>(run.peakResidentBytes) / (1024.0 * 1024.0));
        }
        const bool stepMet = Median(processor) <= readProcessor + 1 && Median(memory) < pictureMegabytes;
        met = met && stepMet;
        std::printf("%-10s %6.2f s, processor %6.2f s, peak %6.1f MB\n", step.name, Median(seconds), Median(processor),
                    Median(memory));
    }
    std::printf("goal (processor within 1 s of the read, peak below the picture's %.0f MB): %s\n", pictureMegabytes,
                met ? "met" : "missed");

    // The same file damaged: one digit of the picture's a third of the way in made a letter, and
    // the file cut short halfway into the picture. Each must be refused by zp3-info (exit 2) at
    // about the time its bytes take to read.
    QFile whole(preparedName);
    if (!whole.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "picturebench: %s cannot be read\n", preparedName.toLocal8Bit().constData());
        return 1;
    }
    const QByteArray head = whole.read(1 << 16);
    const qint64 digits = head.indexOf("<item stream=\"") + 14;
    whole.close();
    const QString damaged = folder.filePath(QStringLiteral("damaged.zp3"));
    const QString cut = folder.filePath(QStringLiteral("cut.zp3"));
    QFile::remove(damaged);
    QFile::remove(cut);
    QFile damagedFile(damaged);
    if (digits < 14 || !QFile::copy(preparedName, damaged) || !QFile::copy(preparedName, cut) ||
        !damagedFile.open(QIODevice::ReadWrite) || !damagedFile.seek(digits + 2 * length / 3) || damagedFile.write("G") != 1 ||
        !QFile::resize(cut, digits + length)) {
        std::fprintf(stderr, "picturebench: the damaged copies of %s cannot be made\n", preparedName.toLocal8Bit().constData());
        return 1;
    }
    damagedFile.close();
    bool refusedInTime = true;
    for (const auto& [name, file] : {std::pair{"damaged", damaged}, std::pair{"cut short", cut}}) {
        std::vector<double> seconds, processor, memory;
        std::string said;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            const testsupport::ProgramRun run = testsupport::RunProgram({tool, "zp3-info", file.toStdString()});
            if (run.status != 2) {
                std::fprintf(stderr, "rptool zp3-info %s: not refused (%d): %s", name, run.status, run.err.c_str());
                return 1;
            }
            seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
            processor.push_back(run.processorSeconds);
            memory.push_back(static_cast<double>(run.peakResidentBytes) / (1024.0 * 1024.0));
            said = run.err;
        }
        refusedInTime = refusedInTime && Median(processor) <= readProcessor + 1 && Median(memory) < pictureMegabytes;
        std::printf("%-10s %6.2f s, processor %6.2f s, peak %6.1f MB: %s", name, Median(seconds), Median(processor),
                    Median(memory), said.c_str());
    }
    std::printf("goal (refused within 1 s of processor time of the read, peak below the picture's %.0f MB): %s\n",
                pictureMegabytes, refusedInTime ? "met" : "missed");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int megabytes = 36;
    int runs = 3;
    bool emf = false;
    std::string tool = DAX_RPTOOL;
    int linkedRows = 0;  // the linked list's rows; 0: the large picture
    bool linkedList = false;
    bool pastHeld = false; // a prepared report of one picture past what a report holds
    // The child that writes the report is this program again, started with "--write-report
    // FILE" before the options it shares with its parent.
    QString writeReport;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--write-report") {
        writeReport = QString::fromLocal8Bit(args[1].c_str());
        args.erase(args.begin(), args.begin() + 2);
    }
    std::string keepPath;
    const daxcli::Usage usage{"picturebench",
                              "usage: picturebench [--megabytes N] [--runs R] [--emf] [--rptool PATH] [--keep DIR]\n"
                              "       picturebench --linked-list [--rows N] [--runs R] [--rptool PATH] [--keep DIR]\n"
                              "       picturebench --past-held [--runs R] [--rptool PATH] [--keep DIR]\n",
                              "A picture of about N (36) MB through a report file, rptool prepare and zp3-info: time\n"
                              "and peak memory; a list of linked pictures; a picture past what a report holds.\n"};
    const daxcli::Option options[] = {daxcli::Number("--megabytes", 1, 2000, megabytes), daxcli::Number("--runs", 1, 1000, runs),
                                      daxcli::Flag("--emf", emf), daxcli::Program("--rptool", tool),
                                      daxcli::Text("--keep", keepPath), daxcli::Flag("--linked-list", linkedList),
                                      daxcli::Number("--rows", 1, 10000000, linkedRows),
                                      daxcli::Flag("--past-held", pastHeld)};
    daxcli::CommandLine line = daxcli::ReadCommandLine(args, options);
    line.ExpectOperands(0, 0);
    if (const auto answered = daxcli::Answer(line, usage))
        return *answered;
    if (linkedList && linkedRows == 0)
        linkedRows = 20000;
    const benchfiles::WorkFolder work(keepPath);
    if (const int refused = work.Refusal("picturebench"))
        return refused;
    const benchfiles::OffscreenApplication application(argv[0]);
    EngineRuntime::init();
    if (!writeReport.isEmpty())
        return WriteReport(writeReport, emf, megabytes);
    const QDir folder = work.Dir();
    if (linkedRows > 0)
        return RunLinkedList(folder, linkedRows, runs, tool);
    if (pastHeld)
        return RunPastWhatAReportHolds(folder, runs, tool);
    const QString reportName = folder.filePath(QStringLiteral("picture.zi3"));
    const QString preparedName = folder.filePath(QStringLiteral("picture.zp3"));

    // The report is written by a process of its own: a child's peak memory counts its parent's
    // at the start, and this process holding the picture would stand in for a smaller peak.
    std::vector<std::string> writer = {QCoreApplication::applicationFilePath().toStdString(), "--write-report",
                                       reportName.toStdString(), "--megabytes", std::to_string(megabytes)};
    if (emf)
        writer.emplace_back("--emf");
    const testsupport::ProgramRun written = testsupport::RunProgram(writer);
    double saveSeconds = 0;
    double pictureMegabytes = 0;
    if (written.status != 0 || std::sscanf(written.out.c_str(), "%lf %lf", &pictureMegabytes, &saveSeconds) != 2) {
        std::fprintf(stderr, "writing the report failed (%d): %s", written.status, written.err.c_str());
        return 1;
    }
    PrepareRuns timed;
    if (!RunPrepareAndInfo(tool, reportName, preparedName, runs, timed))
        return 1;
    std::printf("picture %s=%.1f MB report=%.1f MB prepared=%.1f MB save=%.2f s\n", emf ? "emf" : "bmp", pictureMegabytes,
                static_cast<double>(QFileInfo(reportName).size()) / (1024.0 * 1024.0),
                static_cast<double>(QFileInfo(preparedName).size()) / (1024.0 * 1024.0), saveSeconds);
    const double prepare = Median(timed.PrepareSeconds);
    const double memory = Median(timed.PrepareMemory);
    std::printf("prepare %.2f s (%.1f MB/s of picture; goal <= 5 s) peak=%.0f MB (%.1f x the picture; goal <= 4)\n",
                prepare, pictureMegabytes / prepare, memory, memory / pictureMegabytes);
    std::printf("zp3-info %.2f s peak=%.0f MB (%.1f x the picture)\n", Median(timed.InfoSeconds), Median(timed.InfoMemory),
                Median(timed.InfoMemory) / pictureMegabytes);
    return 0;
}
