// How fast a large picture goes through the report files (build/bench/picturebench [--megabytes
// N] [--runs R] [--emf] [--rptool PATH]): a report of one picture view holding a BMP of about N
// MB (36 by default; noise, so that nothing about it is cheap), or with --emf an EMF of as many
// short polylines as make about N MB, is saved as a report file in the temporary folder (timed
// in-process), then run by `rptool prepare` into a prepared report and that file read by
// `rptool zp3-info`, each a process of its own (the report is written by another, so that no
// child starts with this process's memory counted in its peak) whose time by the clock and peak resident memory
// are printed, the median of R runs (3 by default). --rptool runs another build's rptool (a
// figure from before a change); --keep leaves the files in DIR (for a profile of one step). Goals: prepare within 5 s and 4 times the
// picture in memory. A timed run, never a test.

#include "Subprocess.h"

#include "report/core/gui/Metafile.h"
#include "report/engine/EngineRuntime.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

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

// The report of one picture view holding the picture, saved to `reportName`; prints the
// picture's size in MB and the seconds the save took.
int WriteReport(const QString& reportName, bool emf, int megabytes)
{
    const QByteArray bmp = emf ? PolylineEmf(megabytes) : NoiseBmp(megabytes);
    TrpReport report;
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* band = new TrpReportTitle(page);
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetBounds(0, 0, 700, 400);
    auto* view = new TrpPictureView(band);
    view->SetName(QStringLiteral("Photo"));
    view->SetBounds(0, 0, 600, 400);
    view->Stretched = true;
    TrpPicture picture;
    picture.SetData(emf ? QStringLiteral("EMF") : QStringLiteral("BMP"), bmp);
    view->SetPicture(picture);
    QElapsedTimer timer;
    timer.start();
    report.SaveToFile(reportName);
    std::printf("%.3f %.3f\n", static_cast<double>(bmp.size()) / (1024.0 * 1024.0),
                static_cast<double>(timer.nsecsElapsed()) / 1e9);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int megabytes = 36;
    int runs = 3;
    bool emf = false;
    std::string tool = DAX_RPTOOL;
    QString keep;
    QString writeReport; // the child that writes the report
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--megabytes") == 0 && i + 1 < argc) {
            megabytes = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--emf") == 0) {
            emf = true;
        } else if (std::strcmp(argv[i], "--rptool") == 0 && i + 1 < argc) {
            tool = argv[++i];
        } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            keep = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--write-report") == 0 && i + 1 < argc) {
            writeReport = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fputs("usage: picturebench [--megabytes N] [--runs R] [--emf] [--rptool PATH] [--keep DIR]\n", stderr);
            return 2;
        }
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    EngineRuntime::init();
    if (!writeReport.isEmpty())
        return WriteReport(writeReport, emf, megabytes);
    QTemporaryDir temporary;
    const QDir folder(keep.isEmpty() ? temporary.path() : keep);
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
    std::vector<double> prepareSeconds, prepareMemory, infoSeconds, infoMemory;
    for (int r = 0; r < runs; ++r) {
        const Timed prepared = RunTool({tool, "prepare", reportName.toStdString(), "--out", preparedName.toStdString()});
        if (prepared.status != 0) {
            std::fprintf(stderr, "rptool prepare failed (%d): %s", prepared.status, prepared.err.c_str());
            return 1;
        }
        prepareSeconds.push_back(prepared.seconds);
        prepareMemory.push_back(prepared.peakMegabytes);
        const Timed info = RunTool({tool, "zp3-info", preparedName.toStdString()});
        if (info.status != 0) {
            std::fprintf(stderr, "rptool zp3-info failed (%d): %s", info.status, info.err.c_str());
            return 1;
        }
        infoSeconds.push_back(info.seconds);
        infoMemory.push_back(info.peakMegabytes);
    }
    std::printf("picture %s=%.1f MB report=%.1f MB prepared=%.1f MB save=%.2f s\n", emf ? "emf" : "bmp", pictureMegabytes,
                static_cast<double>(QFileInfo(reportName).size()) / (1024.0 * 1024.0),
                static_cast<double>(QFileInfo(preparedName).size()) / (1024.0 * 1024.0), saveSeconds);
    const double prepare = Median(prepareSeconds);
    const double memory = Median(prepareMemory);
    std::printf("prepare %.2f s (%.1f MB/s of picture; goal <= 5 s) peak=%.0f MB (%.1f x the picture; goal <= 4)\n",
                prepare, pictureMegabytes / prepare, memory, memory / pictureMegabytes);
    std::printf("zp3-info %.2f s peak=%.0f MB (%.1f x the picture)\n", Median(infoSeconds), Median(infoMemory),
                Median(infoMemory) / pictureMegabytes);
    return 0;
}
