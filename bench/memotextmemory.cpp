// memotextmemory [--megabytes M] [--rptool PATH] [--keep DIR]: the memory and time of a report
// whose memo holds a hostile text of M (135) million characters (Latin words, one paragraph), on
// every road rptool takes: the report file read and written again (report-roundtrip, as the
// designer's save), prepared (as a stretched memo that may split, and as a memo of one line's
// height), and the prepared file drawn (zp3-render), exported (PDF, HTML, RTF, xlsx) and printed
// into a PDF file. It prints each run's peak resident memory and processor time as the system
// counted them (wait4). The goal: every road well under 1 GB. A measured run, never a test; the
// files take about 3 x M MB of the temporary folder while it runs.

#include "BenchFiles.h"
#include "CommandLine.h"


#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kGoalMegabytes = 1024;

// A report of one page whose title holds the memo of `characters` characters of words, stretched
// in a band that may split, or of one line's height.
QByteArray ReportText(qint64 characters, bool stretched)
{
    QByteArray text;
    text.reserve(characters + 4096);
    text += "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
            "<TrpReport Version=\"4.15\" ScriptLanguage=\"RireroRidoze\">\r\n"
            "  <TrpReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\" "
            "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\r\n"
            "    <TrpReportTitle Name=\"ReportTitle1\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"40\"";
    if (stretched)
        text += " Stretched=\"True\" AllowSplit=\"True\"";
    text += ">\r\n      <TrpMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"40\"";
    if (stretched)
        text += " StretchMode=\"smActualHeight\"";
    text += " Text=\"";
    const QByteArray words = "lorem ipsum dolor sit amet ";
    for (qint64 held = 0; held < characters; held += words.size())
        text += words.left(static_cast<qsizetype>(std::min<qint64>(words.size(), characters - held)));
    text += "\"/>\r\n    </TrpReportTitle>\r\n  </TrpReportPage>\r\n</TrpReport>\r\n";
    return text;
}

const daxcli::Usage kUsage{"memotextmemory", "usage: memotextmemory [--megabytes M] [--rptool PATH] [--keep DIR]\n",
                          "A memo of M (135) million characters through rptool on every road: time and peak memory.\n"};

} // namespace

int main(int argc, char* argv[])
{
    benchfiles::RptoolBenchLine line{135, DAX_RPTOOL, {}};
    if (const auto answered = benchfiles::ReadRptoolBenchLine(argc, argv, kUsage, line))
        return *answered;
    const int megabytes = line.megabytes;
    const benchfiles::WorkFolder folder(line.keep);
    if (const int refused = folder.Refusal("memotextmemory"))
        return refused;
    const auto at = [&](const char* name) { return folder.At(QString::fromLatin1(name)); };
    const std::string& tool = line.rptool;

    std::printf("a memo of %d million characters, on every road\n", megabytes);
    bool allMet = true;
    const auto run = [&](const char* road, const std::vector<std::string>& argv) {
        const testsupport::ProgramRun result = testsupport::RunProgram(argv);
        allMet = allMet && result.status == 0 && benchfiles::PeakMegabytes(result) < kGoalMegabytes;
        benchfiles::PrintRun(road, result);
        if (result.status != 0)
            std::fprintf(stderr, "%s%s", result.out.c_str(), result.err.c_str());
    };
    for (const bool stretched : {true, false}) {
        const char* shape = stretched ? "stretched" : "one line";
        if (!benchfiles::WriteFile(folder.FilePath(QStringLiteral("memo.zi3")), ReportText(qint64(megabytes) * 1000000, stretched))) {
            std::fputs("memotextmemory: cannot write the report\n", stderr);
            return 1;
        }
        std::printf("%s:\n", shape);
        if (stretched)
            run("  report-roundtrip", {tool, "report-roundtrip", at("memo.zi3"), at("again.zi3")});
        run("  prepare", {tool, "prepare", at("memo.zi3"), "--out", at("memo.zp3")});
        run("  zp3-render", {tool, "zp3-render", at("memo.zp3"), "--page", "1", "--out", at("page.png")});
        for (const char* format : {"pdf", "html", "rtf", "xlsx"}) {
            const std::string out = at("memo.out");
            run((std::string("  export ") + format).c_str(), {tool, "export", at("memo.zp3"), "--format", format, "--out", out});
        }
        run("  print --pdf", {tool, "print", at("memo.zp3"), "--pdf", at("printed.pdf")});
    }
    std::printf("goal: every road under %.0f MB: %s\n", kGoalMegabytes, allMet ? "met" : "missed");
    return 0;
}
