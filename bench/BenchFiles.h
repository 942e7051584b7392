#pragma once

// What the benches that write their files and hand them to rptool share: their command line
// (--megabytes, --rptool, --keep), the folder the files go into (the --keep folder, or a
// temporary folder that goes with the run), a file written whole, a name as the file system's
// bytes for a command line, and a run's peak resident memory.

#include "CommandLine.h"
#include "Subprocess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace benchfiles {

// The command line of such a bench: --megabytes M (the size of what it writes), --rptool PATH,
// --keep DIR, after the bench's own options (`more`), and no operand. The exit status when the
// line ends the run: the help, the version or a mistake answered.
struct RptoolBenchLine {
    int megabytes;
    std::string rptool;
    std::string keep;
};

inline std::optional<int> ReadRptoolBenchLine(int argc, char* argv[], const daxcli::Usage& usage,
                                              RptoolBenchLine& line, std::vector<daxcli::Option> more = {})
{
    more.push_back(daxcli::Number("--megabytes", 1, 2000, line.megabytes));
    more.push_back(daxcli::Program("--rptool", line.rptool));
    more.push_back(daxcli::Text("--keep", line.keep));
    daxcli::CommandLine read = daxcli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), more);
    read.ExpectOperands(0, 0);
    return daxcli::Answer(read, usage);
}

inline bool WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The name as the file system's bytes, for a program's command line.
inline std::string Local(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

inline double PeakMegabytes(const testsupport::ProgramRun& run)
{
    return static_cast<double>(run.peakResidentBytes) / 1048576.0;
}

// A run's line: its label, exit status, processor time and peak resident memory.
inline void PrintRun(const char* label, const testsupport::ProgramRun& run)
{
    std::printf("%-26s exit %d, %6.1f s processor, peak %7.1f MB resident\n", label, run.status, run.processorSeconds,
                PeakMegabytes(run));
    std::fflush(stdout);
}

// The folder of a run's files: the one --keep named (the files stay), or a temporary folder of
// the run's own. The folder --keep names is the user's: it is not made, and one that is not
// there is said so before anything runs.
class WorkFolder {
public:
    explicit WorkFolder(const std::string& keepPath) : keep_(QString::fromLocal8Bit(keepPath.c_str())) {}

    // 0 when the folder is there; otherwise the exit status, the fault said on standard error
    // after the bench's name: 2 for a --keep folder that is not there, 1 without a temporary one.
    int Refusal(const char* bench) const
    {
        if (!keep_.isEmpty()) {
            if (const auto mistake = daxcli::FolderMistake("--keep", QFile::encodeName(keep_).toStdString())) {
                std::fprintf(stderr, "%s: %s\n", bench, mistake->c_str());
                return 2;
            }
        }
        if (keep_.isEmpty() && !temporary_.isValid()) {
            std::fprintf(stderr, "%s: no temporary folder\n", bench);
            return 1;
        }
        return 0;
    }

    QString Path() const { return keep_.isEmpty() ? temporary_.path() : keep_; }
    QDir Dir() const { return QDir(Path()); }
    QString FilePath(const QString& name) const { return QDir(Path()).filePath(name); }
    // The file's name for a command line.
    std::string At(const QString& name) const { return Local(FilePath(name)); }

private:
    QString keep_;
    QTemporaryDir temporary_;
};

} // namespace benchfiles
