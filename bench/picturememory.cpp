// picturememory [--pictures N] [--megabytes M] [--rptool PATH] [--keep DIR]: the memory of the
// preview of a report whose pages each show a large picture of their own. It writes N (50)
// distinct metafiles of M (60) MB each (a few filled rectangles in a colour of their own, and
// a comment record that makes up the size, which costs nothing to play), a CSV table naming
// them, and the engine tests' report picture-rows.zi3: one page per row, a picture view whose
// file is the row's (FileLink).
// Then `rptool preview` runs the report into the window as a user opens it, at zoom 0.1 so
// that every page is shown and painted at once, grabs the window and ends; once as the report
// comes and once with the engine's file cache (UseFileCache). It prints each run's peak
// resident memory as the system counted it (wait4). The goal: a peak of at most 1 GB. A
// measured run, never a test; the files take N x M MB of the temporary folder while it runs.

#include "BenchFiles.h"
#include "CommandLine.h"
#include "MetafileBytes.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kGoalMegabytes = 1024;

// A metafile of about `bytes` bytes, drawn as three rectangles in colours of picture `n`; a
// comment record (not EMF+) holds the rest, its bytes of picture `n` too, so that no two
// pictures are the same.
QByteArray LargeMetafile(int n, qsizetype bytes)
{
    using namespace metafiletest;
    constexpr uint32_t kEmrComment = 70;
    const qsizetype dataBytes = std::max<qsizetype>(4, (bytes - 400) / 4 * 4);
    QByteArray comment;
    comment.reserve(dataBytes + 12);
    AppendLE(comment, kEmrComment, 4);
    AppendLE(comment, uint64_t(12 + dataBytes), 4);
    AppendLE(comment, uint64_t(dataBytes), 4);
    comment.append(dataBytes, static_cast<char>('A' + n % 26));
    PutLE(comment, 12, uint64_t(n) * 2654435761u, 4);
    const uint32_t colour = (uint32_t(n) * 40503u) & 0xFFFFFFu;
    return EmfBuilder(400, 300)
        .SolidBrush(1, colour).Rectangle(0, 0, 400, 300)
        .SolidBrush(2, ~colour & 0xFFFFFFu).Rectangle(50, 50, 350, 250)
        .SolidBrush(3, kBlue).Rectangle(150, 100, 250, 200)
        .Raw(comment)
        .Bytes();
}

// The engine tests' report of one picture a page, its file named by the row (FileLink), with
// the engine's file cache switched on or not.
QByteArray ReportText(bool fileCache)
{
    QFile file(QStringLiteral(DAX_PICTURE_REPORT));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    if (fileCache)
        text.replace("EngineOptions.DoublePass=\"False\"",
                     "EngineOptions.DoublePass=\"False\" EngineOptions.UseFileCache=\"True\" EngineOptions.MaxMemSize=\"1\"");
    return text;
}

const daxcli::Usage kUsage{"picturememory",
                          "usage: picturememory [--pictures N] [--megabytes M] [--rptool PATH] [--keep DIR]\n",
                          "N (50) linked metafiles of M (60) MB each through rptool: time and peak memory.\n"};

} // namespace

int main(int argc, char* argv[])
{
    int pictures = 50;
    benchfiles::RptoolBenchLine line{60, DAX_RPTOOL, {}};
    if (const auto answered =
            benchfiles::ReadRptoolBenchLine(argc, argv, kUsage, line, {daxcli::Number("--pictures", 1, 100000, pictures)}))
        return *answered;
    const int megabytes = line.megabytes;
    using benchfiles::Local;
    using benchfiles::WriteFile;
    const benchfiles::WorkFolder folder(line.keep);
    if (const int refused = folder.Refusal("picturememory"))
        return refused;
    QByteArray csv = "File\n";
    for (int n = 0; n < pictures; ++n) {
        const QString name = folder.FilePath(QStringLiteral("picture-%1.emf").arg(n + 1));
        if (!WriteFile(name, LargeMetafile(n, qsizetype(megabytes) * 1000 * 1000))) {
            std::fprintf(stderr, "picturememory: cannot write %s\n", qPrintable(name));
            return 1;
        }
        csv += QFile::encodeName(name) + '\n';
    }
    const QString rows = folder.FilePath(QStringLiteral("rows.csv"));
    if (!WriteFile(rows, csv)) {
        std::fprintf(stderr, "picturememory: cannot write %s\n", qPrintable(rows));
        return 1;
    }

    std::printf("%d distinct pictures of %d MB, one a page, every page shown at zoom 0.1\n", pictures, megabytes);
    for (const bool fileCache : {false, true}) {
        const QString report = folder.FilePath(fileCache ? QStringLiteral("pictures-file-cache.zi3")
                                                               : QStringLiteral("pictures.zi3"));
        const QByteArray text = ReportText(fileCache);
        if (text.isEmpty() || !WriteFile(report, text)) {
            std::fprintf(stderr, "picturememory: cannot write %s\n", qPrintable(report));
            return 1;
        }
        const QString grab = folder.FilePath(QStringLiteral("preview.png"));
        const testsupport::ProgramRun run = testsupport::RunProgram(
            {line.rptool, "preview", Local(report), "--csv", "Rows=" + Local(rows), "--zoom", "0.1", "--grab", Local(grab)});
        const double peak = benchfiles::PeakMegabytes(run);
        std::printf("preview%-12s exit %d, peak %7.1f MB resident; goal %.0f MB: %s\n",
                    fileCache ? " file cache:" : ":", run.status, peak, kGoalMegabytes,
                    run.status == 0 && peak <= kGoalMegabytes ? "met" : "missed");
        if (run.status != 0)
            std::fprintf(stderr, "%s%s", run.out.c_str(), run.err.c_str());
        QFile::remove(grab);
    }
    return 0;
}
