// Heavy metafile pictures through rptool, one process per step: each picture (sound, within
// the decoder's limits, costly to draw: tests/support/HeavyMetafiles.h) is put on one page of
// a report and of a prepared report; then `prepare`, `zp3-render`, `preview --grab`, `export
// --format pdf` and `print --pdf` are timed, with each one's peak memory and whether it said
// the picture was drawn in part. Goals: each at most 2 s in the preview and zp3-render, 5 s in
// the PDF export and on paper. (The preview tells a picture drawn in part on its status line:
// the other steps say it on stderr.) One more case, "records", is past the decoder's record
// limit (3,000,000 records): every step draws its placeholder and says why, the goal about a
// second beyond loading the file. Another, "vasttext", holds 300 texts of 32,000 letters in a
// font 32,768 units high, each run reaching billions of a printer's pixels: the same goals, and
// the PDF files (their sizes shown) read back whole.
//
// With --play, the drawing alone, in this process: each picture decoded once, then played
// onto what the steps draw it on (the screen's bitmap at its size, the PDF export's bitmap at
// three times it, the PDF-file printer's writer at 600 per inch), timed by the clock and in
// processor time of all the process's threads (Qt's raster engine may hand fills to its thread
// pool), with the work its budget counted of each kind. Goals: about a second on the bitmaps, a
// few on the writer.
//
// build/bench/metafilework [--case NAME]... [--keep DIR] [--play [--budget UNITS]]

#include "BenchFiles.h"
#include "OffscreenApplication.h"
#include "CommandLine.h"
#include "ExportFixtures.h"
#include "HeavyMetafiles.h"
#include "HostileMetafiles.h"

#include "report/core/gui/DrawMetafile.h"
#include "report/core/gui/MetafilePlayer.h"
#include "report/model/ModelRuntime.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>

#include <spawn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

using metafiletest::HeavyMetafile;

struct Step {
    double Seconds = 0;
    double PeakMb = 0;
    int Status = -1;
    bool InPart = false;      // said the picture was drawn in part
    bool Placeholder = false; // said the picture is not drawn (the placeholder stands for it)
};

// Runs rptool with the arguments, its stderr into `errFile`.
Step Run(const std::vector<std::string>& arguments, const std::string& errFile)
{
    std::vector<std::string> all = {DAX_RPTOOL};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Step step;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return step;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    step.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    step.PeakMb = double(usage.ru_maxrss) / 1024.0;
    step.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile err(QString::fromStdString(errFile));
    if (err.open(QIODevice::ReadOnly)) {
        const QString said = QString::fromUtf8(err.readAll());
        step.InPart = said.contains(QStringLiteral("нарисован не полностью"));
        step.Placeholder = said.contains(QStringLiteral("не будет нарисован"));
    }
    return step;
}

// The picture on a band, stretched over its frame's size.
void PutPicture(TrpBand& band, const HeavyMetafile& heavy, const QByteArray& bytes)
{
    band.SetHeight(metafiletest::kHeavyHeight + 10);
    auto* picture = new TrpPictureView(&band);
    picture->SetName(QStringLiteral("Picture1"));
    picture->SetBounds(0, 0, metafiletest::kHeavyWidth, metafiletest::kHeavyHeight);
    picture->KeepAspectRatio = false;
    TrpPicture data;
    data.SetData(QString::fromLatin1(heavy.kind), bytes);
    picture->SetPicture(data);
}

// A report of one page whose title band holds the picture.
void WriteReport(const HeavyMetafile& heavy, const QByteArray& bytes, const QString& path)
{
    TrpReport report;
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 5;
    auto* band = new TrpReportTitle(page);
    band->SetName(QStringLiteral("Title1"));
    band->SetBounds(0, 0, 718, 100);
    PutPicture(*band, heavy, bytes);
    report.SaveToFile(path);
}

const char* const kWorkNames[kMetafileWorkKinds] = {"records", "path points", "strokes",   "triangles", "region rects",
                                                     "save levels", "clip rects", "characters", "pixels",
                                                     "glyph outlines", "shaped characters"};

// Plays the picture into `target` on `painter`: the time, what the budget counted, how far it went.
int64_t gBudget = kMetafileWorkBudget;

// The processor time of the whole process, its threads included (Qt's raster engine hands the
// spans of a large fill on some image formats to its thread pool), and how often its threads
// gave way to one another.
struct Usage {
    double Cpu = 0;
    long Switches = 0;
};

Usage UsageNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_nvcsw + usage.ru_nivcsw};
}

void PlayOnto(const char* what, QPainter& painter, const QRectF& target, const MetafilePicture& picture)
{
    const Usage before = UsageNow();
    const auto start = std::chrono::steady_clock::now();
    metafileplay::MetafilePlayer player(painter, target, picture, gBudget);
    const MetafilePlayed played = player.Play();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Usage after = UsageNow();
    std::printf("  %-12s %5.2f s  processor %5.2f s  %6ld switches  %s at record %lld of %lld", what, seconds,
                after.Cpu - before.Cpu, after.Switches - before.Switches, played.Whole ? "whole" : "cut",
                static_cast<long long>(played.RecordsPlayed), static_cast<long long>(played.Records));
    if (!played.Whole)
        std::printf(" by %s", kWorkNames[int(played.Exhausted)]);
    std::printf("\n                 units:");
    for (int kind = 0; kind < kMetafileWorkKinds; ++kind)
        if (player.Budget().Taken(MetafileWork(kind)) > 0)
            std::printf(" %s %.0fM", kWorkNames[kind], player.Budget().Taken(MetafileWork(kind)) / 1e6);
    std::printf("\n");
    std::fflush(stdout);
}

void PlayAlone(const HeavyMetafile& heavy, const QByteArray& bytes)
{
    const auto start = std::chrono::steady_clock::now();
    const std::shared_ptr<const MetafilePicture> picture = CachedMetafile(bytes).Picture;
    const double decode = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s (%s, %.1f MB): decoded in %.2f s\n", heavy.name, heavy.kind, bytes.size() / 1048576.0, decode);
    if (picture == nullptr)
        return;
    const QSizeF frame(metafiletest::kHeavyWidth, metafiletest::kHeavyHeight);
    {
        QImage screen(frame.toSize(), QImage::Format_RGB32);
        screen.fill(Qt::white);
        QPainter painter(&screen);
        PlayOnto("screen", painter, QRectF(QPointF(0, 0), frame), *picture);
    }
    {
        QImage export3(frame.toSize() * 3, QImage::Format_RGB32);
        export3.fill(Qt::white);
        QPainter painter(&export3);
        painter.scale(3, 3);
        PlayOnto("export 3x", painter, QRectF(QPointF(0, 0), frame), *picture);
    }
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        painter.scale(600.0 / 96, 600.0 / 96);
        PlayOnto("paper 600", painter, QRectF(QPointF(0, 0), frame), *picture);
        const auto end = std::chrono::steady_clock::now();
        painter.end();
        std::printf("                 the writer's end: %.2f s, %.1f MB\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - end).count(),
                    out.data().size() / 1048576.0);
    }
}

// A step's figures, with the size of the file it wrote when given.
void Print(const char* what, const Step& s, const std::string& file = {})
{
    std::printf("  %-12s %7.2f s  peak %7.0f MB  %s%s", what, s.Seconds, s.PeakMb,
                s.InPart ? "stderr: drawn in part" : s.Placeholder ? "stderr: not drawn" : "",
                s.Status == 0 ? "" : "  (failed)");
    if (!file.empty())
        std::printf("  file %.1f MB", QFileInfo(QString::fromStdString(file)).size() / 1048576.0);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> only;
    std::string keepPath;
    bool play = false;
    const daxcli::Usage usage{"metafilework", "usage: metafilework [--case NAME]... [--keep DIR] [--play [--budget UNITS]]\n",
                              "Heavy metafile pictures on a page through rptool on every road: time, peak memory and\n"
                              "whether each was drawn in part; with --play, played in this process.\n"};
    // The cases are known before the command line is read: a name of none is refused there.
    std::vector<HeavyMetafile> cases = metafiletest::HeavyMetafiles();
    cases.push_back({"records", "EMF", [](int) { return metafiletest::PastTheRecordLimit(); }, false});
    // Its frame of half the view's size: stretched twice, as a picture made at another resolution is.
    cases.push_back({"vasttext", "WMF",
                     [](int) {
                         return metafiletest::VastText(int16_t(metafiletest::kHeavyWidth / 2),
                                                       int16_t(metafiletest::kHeavyHeight / 2), 300);
                     },
                     true});
    std::vector<std::string> names;
    for (const HeavyMetafile& heavy : cases)
        names.emplace_back(heavy.name);
    const daxcli::Option options[] = {daxcli::Choices("--case", names, only), daxcli::Text("--keep", keepPath),
                                      daxcli::Flag("--play", play),
                                      daxcli::Number("--budget", 1, std::numeric_limits<int64_t>::max(), gBudget)};
    daxcli::CommandLine line = daxcli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
    line.ExpectOperands(0, 0);
    if (const auto answered = daxcli::Answer(line, usage))
        return *answered;
    const benchfiles::WorkFolder folder(keepPath);
    if (const int refused = folder.Refusal("metafilework"))
        return refused;
    const benchfiles::OffscreenApplication application(argv[0]);
    ModelRuntime::init(); // the metafile's fonts through the report's resolver, as the program draws them
    const auto at = [&folder](const QString& name) { return folder.At(name); };
    for (const HeavyMetafile& heavy : cases) {
        if (!only.empty() && std::find(only.begin(), only.end(), heavy.name) == only.end())
            continue;
        const QByteArray bytes = heavy.bytes(1);
        if (play) {
            PlayAlone(heavy, bytes);
            continue;
        }
        const QString name = QString::fromLatin1(heavy.name);
        {
            enginetest::PreparedReport prepared =
                exportfixtures::OneBandPages(1, [&](TrpBand& band) { PutPicture(band, heavy, bytes); });
            QFile file(QString::fromStdString(at(name + QStringLiteral(".zp3"))));
            if (!file.open(QIODevice::WriteOnly) || file.write(enginetest::SaveStore(prepared.Store())) < 0)
                return 1;
        }
        WriteReport(heavy, bytes, QString::fromStdString(at(name + QStringLiteral(".zi3"))));
        std::printf("%s (%s, %.1f MB):\n", heavy.name, heavy.kind, bytes.size() / 1048576.0);
        const std::string zp3 = at(name + QStringLiteral(".zp3"));
        const std::string err = at(name + QStringLiteral(".err"));
        Print("prepare", Run({"prepare", at(name + QStringLiteral(".zi3")), "--out", at(name + QStringLiteral("-prepared.zp3"))}, err));
        Print("zp3-render", Run({"zp3-render", zp3, "--page", "1", "--out", at(name + QStringLiteral(".png"))}, err));
        Print("preview", Run({"preview", zp3, "--zoom", "1", "--grab", at(name + QStringLiteral("-grab.png"))}, err));
        Print("export pdf", Run({"export", zp3, "--format", "pdf", "--out", at(name + QStringLiteral(".pdf"))}, err),
              at(name + QStringLiteral(".pdf")));
        Print("print pdf", Run({"print", zp3, "--pdf", at(name + QStringLiteral("-paper.pdf"))}, err),
              at(name + QStringLiteral("-paper.pdf")));
    }
    return 0;
}
