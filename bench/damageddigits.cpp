// damageddigits [--megabytes M] [--rptool PATH] [--keep DIR]: the memory and time of reading a
// report file whose picture is M (100) million bytes, written as hexadecimal digits, sound and
// damaged: its digits in upper case (as the program writes them), in lower case (as other
// programs do), of both cases, and with one digit lost in either case. Each file goes through
// `rptool report-roundtrip` (the designer's Open and Save read it alike); the bench prints each
// run's exit status, peak resident memory and processor time as the system counted them
// (wait4). The goals: digits of either case cost the same (the lower case within 10 % of the
// upper), and a damaged file is refused at the cost of reading a sound one, not more. A
// measured run, never a test; the files take about 4 x M MB of the temporary folder.

#include "BenchFiles.h"
#include "CommandLine.h"

#include "report/model/ModelRuntime.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A report of one picture view holding a picture of `bytes` bytes (an EMF's signature, then
// bytes of every value), as the program writes it.
QByteArray SoundReport(qint64 bytes)
{
    QByteArray picture = QByteArray(40, '\x01') + QByteArray(" EMF") + QByteArray(64, '\x02');
    picture.reserve(bytes);
    for (int i = 0; picture.size() < bytes; ++i)
        picture.append(static_cast<char>(i * 37 % 251));
    TrpReport made;
    auto* title = new TrpReportTitle(new TrpReportPage(&made));
    title->SetName(QStringLiteral("Title1"));
    auto* view = new TrpPictureView(title);
    view->SetName(QStringLiteral("Chart"));
    TrpPicture held;
    held.SetData(QStringLiteral("EMF"), picture);
    view->SetPicture(held);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    made.SaveToStream(buffer);
    return buffer.data();
}

// The picture's digits passed through `change`.
QByteArray WithDigits(const QByteArray& report, const std::function<QByteArray(QByteArray)>& change)
{
    const QByteArray attribute = "Picture.PropData=\"";
    const qsizetype start = report.indexOf(attribute) + attribute.size();
    const qsizetype end = report.indexOf('"', start);
    return report.left(start) + change(report.mid(start, end - start)) + report.mid(end);
}

const daxcli::Usage kUsage{"damageddigits", "usage: damageddigits [--megabytes M] [--rptool PATH] [--keep DIR]\n",
                          "Report files of a picture of M (100) MB written in digits of either case, and damaged:\n"
                          "the time and peak memory rptool takes to read or refuse each.\n"};

} // namespace

int main(int argc, char* argv[])
{
    benchfiles::RptoolBenchLine line{100, DAX_RPTOOL, {}};
    if (const auto answered = benchfiles::ReadRptoolBenchLine(argc, argv, kUsage, line))
        return *answered;
    const int megabytes = line.megabytes;
    ModelRuntime::init();
    const benchfiles::WorkFolder folder(line.keep);
    if (const int refused = folder.Refusal("damageddigits"))
        return refused;

    const QByteArray sound = SoundReport(qint64(megabytes) * 1000000);
    const struct {
        const char* name;
        std::function<QByteArray(QByteArray)> change;
    } files[] = {
        {"upper-case digits", [](QByteArray d) { return d; }},
        {"lower-case digits", [](QByteArray d) { return d.toLower(); }},
        {"digits of both cases", [](QByteArray d) { return d.left(d.size() / 2) + d.mid(d.size() / 2).toLower(); }},
        {"a digit lost", [](QByteArray d) { return d.remove(d.size() / 2, 1); }},
        {"a lower-case digit lost", [](QByteArray d) { return d.toLower().remove(d.size() / 2, 1); }},
    };
    std::printf("a report file of a picture of %d million bytes (%lld bytes of file)\n", megabytes,
                static_cast<long long>(sound.size()));
    double upperPeak = 0;
    double lowerPeak = 0;
    double soundMost = 0;
    double damagedMost = 0;
    for (const auto& file : files) {
        const QString name = QString::fromLatin1(file.name).replace(u' ', u'-') + QStringLiteral(".zi3");
        if (!benchfiles::WriteFile(folder.FilePath(name), WithDigits(sound, file.change))) {
            std::fputs("damageddigits: cannot write the report\n", stderr);
            return 1;
        }
        const testsupport::ProgramRun result =
            testsupport::RunProgram({line.rptool, "report-roundtrip", folder.At(name), folder.At(QStringLiteral("again.zi3"))});
        QFile::remove(folder.FilePath(QStringLiteral("again.zi3")));
        const double peak = benchfiles::PeakMegabytes(result);
        benchfiles::PrintRun(("  " + std::string(file.name)).c_str(), result);
        if (std::strcmp(file.name, "upper-case digits") == 0)
            upperPeak = peak;
        if (std::strcmp(file.name, "lower-case digits") == 0)
            lowerPeak = peak;
        if (std::strstr(file.name, "lost") != nullptr) {
            damagedMost = std::max(damagedMost, peak);
            std::fprintf(stdout, "    %s", result.err.c_str());
        } else {
            soundMost = std::max(soundMost, peak);
        }
        QFile::remove(folder.FilePath(name));
    }
    const bool sameCost = lowerPeak <= upperPeak * 1.1;
    const bool damagedCheap = damagedMost <= soundMost * 1.1;
    std::printf("goal: lower case within 10 %% of upper case: %s; a damaged file at most a sound one's: %s\n",
                sameCost ? "met" : "missed", damagedCheap ? "met" : "missed");
    return 0;
}
