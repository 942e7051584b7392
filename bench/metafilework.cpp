// Heavy metafile pictures through rptool, one process per step: each picture (sound, within
// the decoder's limits, costly to draw: tests/support/HeavyMetafiles.h) is put on one page of
// a report and of a prepared report; then `prepare`, `zp3-render`, `preview --grab`, `export
// --format pdf` and `print --pdf` are timed, with each one's peak memory and whether it said
// the picture was drawn in part. Goals: each at most 2 s in the preview and zp3-render, 5 s in
// the PDF export and on paper. (The preview tells a picture drawn in part on its status line,
// printing on the preview's: only zp3-render, prepare and export say it on stderr.)
//
// build/bench/metafilework [--case NAME]... [--keep DIR]

#include "ExportFixtures.h"
#include "HeavyMetafiles.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <spawn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
    bool InPart = false; // said the picture was drawn in part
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
    if (err.open(QIODevice::ReadOnly))
        step.InPart = QString::fromUtf8(err.readAll()).contains(QStringLiteral("нарисован не полностью"));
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

void Print(const char* what, const Step& s)
{
    std::printf("  %-12s %7.2f s  peak %7.0f MB  %s%s\n", what, s.Seconds, s.PeakMb, s.InPart ? "stderr: drawn in part" : "",
                s.Status == 0 ? "" : "  (failed)");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<std::string> only;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc)
            only.emplace_back(argv[++i]);
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr, "usage: metafilework [--case NAME]... [--keep DIR]\n");
            return 2;
        }
    }
    QTemporaryDir temporary;
    const QString folder = keep.isEmpty() ? temporary.path() : keep;
    QDir().mkpath(folder);
    const auto at = [&](const QString& name) { return (folder + QLatin1Char('/') + name).toStdString(); };
    for (const HeavyMetafile& heavy : metafiletest::HeavyMetafiles()) {
        if (!only.empty() && std::find(only.begin(), only.end(), heavy.name) == only.end())
            continue;
        const QByteArray bytes = heavy.bytes(1);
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
        Print("export pdf", Run({"export", zp3, "--format", "pdf", "--out", at(name + QStringLiteral(".pdf"))}, err));
        Print("print pdf", Run({"print", zp3, "--pdf", at(name + QStringLiteral("-paper.pdf"))}, err));
    }
    return 0;
}
