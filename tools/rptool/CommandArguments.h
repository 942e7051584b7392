#pragma once

// How every rptool command reads its arguments: through the tools' one option table
// (src/cli), its synopsis the one `rptool --help` gives. `rptool COMMAND --help` prints the
// command's synopsis and summary; a wrong command line prints "rptool COMMAND: <mistake>" and
// the synopsis on standard error and ends with kExitRefused.

#include "QtOptions.h"

#include "report/engine/EngineServices.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

// The exit statuses and the printing of every command: the tools' own.
using daxcli::kExitDone;
using daxcli::kExitFailure;
using daxcli::kExitRefused;
using daxcli::PrintLine;

// A failure of the running command on standard error, as its mistakes are told: "rptool
// COMMAND: " before the message (before its first line, when it has more).
void PrintFailure(const QString& message);
// A report's errors on standard error, each as PrintFailure tells it, each of their lines (CR LF
// apart) a line.
void PrintErrors(const QStringList& errors);

class TrpReport;
// Loads the report file into `report` with its errors neither shown nor raised: kExitDone, or
// kExitFailure for a file that cannot be opened or read, kExitRefused for a report that loads
// with errors, each printed.
int LoadReportSilently(TrpReport& report, const QString& fileName);
class TrpPreviewPages;
// Loads the prepared report file (.zp3) into the store of `report`, its errors neither shown
// nor raised, and answers the store in `pages`: the exit status of FileStep.
int LoadPreparedSilently(TrpReport& report, const QString& fileName, TrpPreviewPages*& pages);
// Runs a step on files: kExitDone, or kExitFailure for a file that cannot be opened,
// kExitRefused for any other refusal (a file the system would not let be written, a file that
// is no prepared report, a page that cannot be rebuilt), the message printed.
int FileStep(const std::function<void()>& step);
// Runs a save that nobody is asked about: kExitDone; kExitRefused for a picture it will not leave
// out (whose file changed since it was read, or while it was copied), named in the message, and
// for a file the system would not let be written (EFCreateError, the file named); kExitFailure
// for any other failure. The message is printed.
int SaveStep(const std::function<void()>& save);
// Runs a step that may fail (starting the report libraries' run time a command needs, loading
// or saving a report): none, or `failed` with the error printed when it raised one; a file the
// system would not let be written (EFCreateError) is always kExitRefused.
std::optional<int> RunOrFail(const std::function<void()>& step, int failed = kExitFailure);

// The usage of the command NAME: "rptool NAME" in its messages, its synopsis and its summary.
daxcli::Usage CommandUsage(const char* name);

// Reads the arguments of the command NAME: the options through `options`, the other arguments
// into `operands`, which must number from `least` to `most`; `read`, when given, receives what
// was read (which options were given). None when the command goes on, its application started
// (StartCommandApplication); otherwise the exit status it ends with, its help printed or its
// mistake told. Every command reads its arguments through here before anything else.
std::optional<int> ReadArguments(const char* name, const QStringList& arguments, std::span<const daxcli::Option> options,
                                 QStringList& operands, size_t least, size_t most, daxcli::CommandLine* read = nullptr);
// The same for a command that takes operands only.
std::optional<int> ReadOperands(const char* name, const QStringList& arguments, QStringList& operands, size_t count);

// Starts the Qt application the running command needs (the GUI application to measure or draw
// text, the widgets application to show windows; none otherwise), once.
void StartCommandApplication();

// Starts the report windows as ReportDesktop::start does (`pdfFilePrinter` as it takes it), F1
// and "Содержание..." opening the program's help pages through the window service in force (a
// scripted run prints what it would open). None, or kExitFailure with the error printed.
std::optional<int> StartReportWindows(std::optional<TrpPdfFilePrinterMode> pdfFilePrinter = std::nullopt);

// A mistake found once the arguments are read (an option missing, two that exclude each other),
// told as a wrong option is; an empty mistake shows the synopsis alone. kExitRefused.
int WrongArguments(const char* name, std::string_view mistake = {});

// A page the report does not have, as every command that takes a page tells it, after the file
// was read: "rptool COMMAND: The report has no page N (pages: COUNT)." on standard error (COUNT
// the pages the command counts: a prepared report's, or the report pages of a report).
// kExitRefused: a value refused, as a wrong number of the command line is.
int RefusePage(const QString& page, int32_t count);
// The same for a tab of the designer's window (0 the script, 1 the data, then the pages): "rptool
// COMMAND: The report has no tab N (tabs: COUNT)." kExitRefused.
int RefuseTab(const QString& tab, int32_t count);
// The first page of a page list ("1,3,5-7", "4-" to the last page; blanks ignored) that a report
// of `count` pages does not have: 0, a number past the last page, either end of a range, written
// as a number ("+3" and "03" are page 3, as the list's reader takes them). None
// when it has every page the list names; a piece that is no number is left to the list's reader.
std::optional<QString> PageOutside(const QString& list, int32_t count);

// NAME=VALUE options: the tools' own.
using daxcli::AssignedValue;
using daxcli::Assignments;
// The texts such an option kept, each split at its first '=' into NAME and VALUE.
std::vector<std::pair<QString, QString>> SplitAssignments(const QStringList& assignments);

class TrpCsvDataSet;
// A data set of each NAME=FILE (SplitAssignments), named NAME; they are made before the report
// loads, so that its bands find them by name. None when every file was read; otherwise the exit
// status, the error printed: kExitFailure for a file that cannot be read, kExitRefused for one
// that is no CSV table.
std::optional<int> LoadCsvDataSets(const std::vector<std::pair<QString, QString>>& files,
                                   std::vector<std::unique_ptr<TrpCsvDataSet>>& dataSets);
// Gives each data set to the report's data set items of its name (any letter case), or adds it
// to the report's data sets when none has its name. The data sets must outlive the report.
void BindCsvDataSets(TrpReport& report, const std::vector<std::unique_ptr<TrpCsvDataSet>>& dataSets);

// --scale S of the commands that draw a page into a picture: 96 dots per inch times 0.1 to 8.
// Smaller pictures would be too small to see, larger ones too large to allocate.
daxcli::Option ScaleOption(double& scale);

class QImage;
class TrpPictureFaults;
class TrpReportPage;
// A white picture of the page's paper at 96 dots per inch times `scale`, its resolution set; a
// null image when the page is too large to allocate.
QImage PaperImage(const TrpReportPage& page, double scale);
// The end of a command that drew a page: the reasons of the pictures drawn as placeholders on
// stderr, then the picture saved as PNG (SavePicture).
int SaveDrawnPage(TrpPictureFaults& faults, const QImage& image, const QString& out);
// A picture a command drew or grabbed, saved as PNG in OUT's place once written whole:
// kExitDone, or kExitRefused with the refusal printed (the file named, the system's reason).
int SavePicture(const QImage& image, const QString& out);
