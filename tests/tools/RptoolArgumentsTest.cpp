// Wrong command lines of every rptool command: each is refused before any file is read or
// written, with nothing on standard output, the usage exit status, and a message that names
// the mistake or shows the command's synopsis. And the files every command reads: one that is
// missing or a folder, or damaged, is told as a mistake is ("rptool COMMAND: " and the file
// named), with one exit status for each kind whatever the command.

#include "Subprocess.h"
#include "UnderLocale.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <regex>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kRptool = DAX_RPTOOL;

constexpr int kUsage = 2; // as every tool ends a wrong command line

// Each command of `rptool --help` and its synopsis line, as the tool lists them.
std::map<std::string, std::string> CommandsOfTheHelp()
{
    const testsupport::ProgramRun help = testsupport::RunProgram({kRptool, "--help"});
    std::map<std::string, std::string> commands;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        const size_t start = line.find("rptool ") + 7;
        commands[line.substr(start, line.find(' ', start) - start)] = line;
    }
    return commands;
}

struct WrongLine {
    std::vector<std::string> arguments; // after "rptool"; files named here do not exist
    const char* told;                   // a text of its message on stderr
};

void PrintTo(const WrongLine& line, std::ostream* out)
{
    for (const std::string& argument : line.arguments)
        *out << argument << ' ';
}

// Mostly the command's synopsis, which every refusal shows; the mistake itself where the
// command names it.
const WrongLine kWrongLines[] = {
    {{}, "xml-roundtrip IN OUT"},
    {{"frobnicate", "a"}, "unknown command \"frobnicate\""},
    {{"xml-roundtrip", "in.xml"}, "xml-roundtrip IN OUT"},
    {{"xml-roundtrip", "in.xml", "out.xml", "more.xml"}, "xml-roundtrip IN OUT"},
    {{"res-get"}, "res-get NAME"},
    {{"res-get", "a", "b"}, "res-get NAME"},
    {{"layout", "--font", "Arial", "--size", "10", "in.txt"}, "usage: rptool layout"},
    {{"layout", "--font", "Arial", "--size", "0", "--width", "100", "in.txt"}, "--size: expected a number from 1 to 1000, got \"0\""},
    {{"layout", "--font", "Arial", "--size", "10", "--width", "100"}, "usage: rptool layout"},
    {{"layout", "--font", "Arial", "--size", "10", "--width", "100", "a.txt", "b.txt"}, "usage: rptool layout"},
    {{"layout", "--colour", "red", "in.txt"}, "unknown option \"--colour\""},
    {{"report-roundtrip", "in.zi3"}, "usage: rptool report-roundtrip"},
    {{"report-roundtrip", "in.zi3", "out.zi3", "--password"}, "usage: rptool report-roundtrip"},
    {{"eval", "in.zi3"}, "eval FILE EXPR"},
    {{"eval", "in.zi3", "1", "2"}, "eval FILE EXPR"},
    {{"render-design", "in.zi3", "--out", "p.png"}, "usage: rptool render-design"},
    {{"render-design", "in.zi3", "--page", "0", "--out", "p.png"}, "usage: rptool render-design"},
    {{"render-design", "in.zi3", "--page", "1", "--out", "p.png", "--scale", "9"}, "usage: rptool render-design"},
    {{"render-design", "a.zi3", "b.zi3", "--page", "1", "--out", "p.png"}, "usage: rptool render-design"},
    {{"prepare", "in.zi3"}, "usage: rptool prepare"},
    {{"prepare", "in.zi3", "--out", "o.zp3", "--csv", "Rows"}, "usage: rptool prepare"},
    {{"prepare", "in.zi3", "--out", "o.zp3", "--var", "=1"}, "usage: rptool prepare"},
    {{"prepare", "in.zi3", "--out", "o.zp3", "--csv", "Rows="}, "--csv: expected NAME=FILE, got \"Rows=\""},
    {{"prepare", "in.zi3", "--out", "o.zp3", "--csv", " =rows.csv"}, "--csv: expected NAME=FILE, got \" =rows.csv\""},
    {{"prepare", "in.zi3", "--out", "o.zp3", "--var", "\t=1"}, "--var: expected NAME=VALUE, got \"\t=1\""},
    {{"prepare", "in.zi3", "--out", "o.zp3", "--time-limit", "0"}, "--time-limit: expected a number from 1 to 604800, got \"0\""},
    {{"prepare", "a.zi3", "b.zi3", "--out", "o.zp3"}, "usage: rptool prepare"},
    // Read as scriptrun reads its own, before the report: one text for both tools.
    {{"prepare", "in.zi3", "--out", "o.zp3", "--allow-files", "no-such-folder"},
     "rptool prepare: --allow-files: expected a folder, got \"no-such-folder\""},
    {{"prepare", "in.zi3", "--out", "o.zp3", "--colour"}, "usage: rptool prepare"},
    {{"zp3-roundtrip", "in.zp3"}, "zp3-roundtrip IN OUT"},
    {{"zp3-info"}, "zp3-info FILE"},
    {{"zp3-info", "a.zp3", "b.zp3"}, "zp3-info FILE"},
    {{"zp3-text"}, "usage: rptool zp3-text"},
    {{"zp3-text", "in.zp3", "--page"}, "usage: rptool zp3-text"},
    {{"zp3-text", "in.zp3", "--colour", "red"}, "usage: rptool zp3-text"},
    {{"zp3-dump"}, "zp3-dump FILE"},
    {{"zp3-render", "in.zp3", "--page", "1"}, "usage: rptool zp3-render"},
    {{"zp3-render", "in.zp3", "--page", "x", "--out", "p.png"}, "usage: rptool zp3-render"},
    {{"zp3-render", "in.zp3", "--page", "1", "--out", "p.png", "--scale", "0"}, "usage: rptool zp3-render"},
    {{"export", "in.zp3", "--out", "o.pdf"}, "usage: rptool export"},
    {{"export", "in.zp3", "--format", "doc", "--out", "o.doc"}, "usage: rptool export"},
    {{"export", "in.zp3", "--format", "doc", "--out", "o.doc"}, "--format: expected pdf, html, rtf or xlsx, got \"doc\""},
    {{"export", "in.zp3", "--out", "o.pdf"}, "rptool export: --format and --out are needed"},
    {{"export", "in.zp3", "--format", "pdf"}, "usage: rptool export"},
    {{"export", "in.zp3", "--format", "pdf", "--out", "o.pdf", "--set", "Title"}, "usage: rptool export"},
    {{"export", "a.zp3", "b.zp3", "--format", "pdf", "--out", "o.pdf"}, "usage: rptool export"},
    {{"printers", "x"}, "printers"},
    {{"print"}, "usage: rptool print"},
    {{"print", "in.zp3", "--copies", "1001"}, "usage: rptool print"},
    {{"print", "in.zp3", "--duplex", "both"}, "usage: rptool print"},
    {{"print", "in.zp3", "--collate", "--no-collate"}, "usage: rptool print"},
    {{"print", "in.zp3", "--odd", "--even"}, "usage: rptool print"},
    {{"print", "in.zp3", "--sheet"}, "usage: rptool print"},
    {{"preview"}, "usage: rptool preview"},
    {{"preview", "in.zp3", "--zoom", "0"}, "usage: rptool preview"},
    {{"preview", "in.zp3", "--zoom", "2", "--whole-page"}, "usage: rptool preview"},
    {{"preview", "in.zp3", "--outline", "--thumbnails"}, "usage: rptool preview"},
    {{"preview", "in.zp3", "--page", "0"}, "usage: rptool preview"},
    {{"preview", "in.zi3", "--csv", "Rows"}, "usage: rptool preview"},
    {{"preview", "in.zi3", "--csv", "Rows="}, "--csv: expected NAME=FILE, got \"Rows=\""},
    {{"preview", "in.zi3", "--time-limit", "x"}, "--time-limit: expected a number from 1 to 604800, got \"x\""},
    {{"ttf-subset", "f.ttf", "abc"}, "usage: rptool ttf-subset"},
    {{"ttf-subset", "f.ttf", "abc", "o.ttf", "--index", "-1"}, "usage: rptool ttf-subset"},
    {{"ttf-subset", "f.ttf", "abc", "o.ttf", "--colour"}, "usage: rptool ttf-subset"},
    {{"gif-write", "in.png"}, "gif-write IN OUT.gif"},
    {{"matrix"}, "usage: rptool matrix"},
    {{"matrix", "in.zp3", "--set", "EmptyLines"}, "usage: rptool matrix"},
    {{"matrix", "a.zp3", "b.zp3"}, "usage: rptool matrix"},
    {{"device-data", "d.daxdat", "--type", "0", "--from", "2024-05-01"}, "usage: rptool device-data"},
    {{"device-data", "d.daxdat", "--type", "0", "--from", "2024-05-01", "--to", "2024-05-31", "--channels", "X"},
     "usage: rptool device-data"},
    {{"device-data", "d.daxdat", "--type", "0", "--from", "2024-05-01", "--to", "2024-05-31", "--channels", "MVQ"},
     "rptool device-data: --channels: expected letters of MVP, got \"MVQ\""},
    {{"props", "in.zi3"}, "usage: rptool props"},
    {{"props", "in.zi3", "Memo1", "--colour"}, "usage: rptool props"},
    {{"tree"}, "tree FILE"},
    {{"tree", "a.zi3", "b.zi3"}, "tree FILE"},
    {{"design", "a.zi3", "b.zi3"}, "usage: rptool design"},
    {{"design", "--new", "in.zi3"}, "usage: rptool design"},
    {{"design", "in.zi3", "--page", "-1"}, "usage: rptool design"},
    {{"design", "in.zi3", "--size", "0x600"}, "usage: rptool design"},
    {{"design", "in.zi3", "--colour"}, "usage: rptool design"},
    {{"design", "in.zi3", "--dialog"}, "--dialog needs a value"},
    // A sheet is a paper of the table (1 to 68 without 48 and 49) or the printer's own (256).
    {{"print", "in.zp3", "--sheet", "48"}, "--sheet: expected 1 to 47, 50 to 68 or 256, got \"48\""},
    {{"print", "in.zp3", "--sheet", "49"}, "--sheet: expected 1 to 47, 50 to 68 or 256, got \"49\""},
    {{"print", "in.zp3", "--sheet", "69"}, "--sheet: expected 1 to 47, 50 to 68 or 256, got \"69\""},
    {{"print", "in.zp3", "--sheet", "255"}, "--sheet: expected 1 to 47, 50 to 68 or 256, got \"255\""},
    {{"print", "in.zp3", "--sheet", "0"}, "--sheet: expected 1 to 47, 50 to 68 or 256, got \"0\""},
    {{"design", "in.zi3", "--dialog", "TrpMemoEditorForm", "--answer", "yes"}, "--answer: expected ok or cancel, got \"yes\""},
    // A dialog class the designer has none of: a view's class, a name of none.
    {{"design", "in.zi3", "--dialog", "TrpMemoView"}, "or TrpFontDialog, got \"TrpMemoView\""},
    {{"design", "in.zi3", "--dialog", "TrpNoSuchForm"}, "--dialog: expected TrpExprEditorForm, TrpMemoEditorForm, "},
    {{"design", "in.zi3", "--in-dialog", "click OkB"}, "--in-dialog and --answer need --dialog"},
    {{"design", "--new", "--csv-db", "Rows"}, "--csv-db: expected NAME=FILE, got \"Rows\""},
    {{"design", "--new", "--csv-db", "Rows="}, "--csv-db: expected NAME=FILE, got \"Rows=\""},
    {{"design", "--new", "--csv-db", "=rows.csv"}, "--csv-db: expected NAME=FILE, got \"=rows.csv\""},
    {{"design", "--new", "--csv-db", " =rows.csv"}, "--csv-db: expected NAME=FILE, got \" =rows.csv\""},
    {{"design", "--new", "--wizard", "TrpStdWizard", "--dialog", "TrpMemoEditorForm"}, "--wizard and --dialog do not go together"},
    {{"syntax", "in.pas"}, "usage: rptool syntax"},
    {{"syntax", "--lang", "JScript"}, "usage: rptool syntax"},
    {{"syntax", "--lang", "JScript", "a.js", "b.js"}, "usage: rptool syntax"},
};

// A run of rptool and the files it left in the folder it ran in.
struct FolderRun {
    testsupport::ProgramRun run;
    QStringList left;
};

// Runs rptool with the arguments in an empty folder of its own, where the files they name would
// be written, so that any file written shows. An argument "SRC/..." names a file of the source
// tree.
FolderRun RunInEmptyFolder(const std::vector<std::string>& arguments)
{
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    const QString home = QDir::currentPath();
    EXPECT_TRUE(QDir::setCurrent(folder.path()));
    std::vector<std::string> argv = {QDir(home).absoluteFilePath(QString::fromStdString(kRptool)).toStdString()};
    for (std::string argument : arguments) {
        if (argument.rfind("SRC/", 0) == 0)
            argument.replace(0, 3, QDir(home).absoluteFilePath(QStringLiteral(DAX_SOURCE_ROOT)).toStdString());
        argv.push_back(argument);
    }
    FolderRun ran{testsupport::RunProgram(argv), {}};
    ran.left = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QDir::setCurrent(home);
    return ran;
}

class RptoolWrongLine : public testing::TestWithParam<WrongLine> {};

TEST_P(RptoolWrongLine, IsRefusedWithItsMessageAndNothingDone)
{
    const auto [run, left] = RunInEmptyFolder(GetParam().arguments);
    EXPECT_EQ(run.status, kUsage) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().told), std::string::npos) << run.err;
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, RptoolWrongLine, testing::ValuesIn(kWrongLines));

// Values that only the file read can refuse (a page the report does not have, an object, a
// property or an option it does not know, an action the designer does not take) are told as
// the command's failures are: "rptool COMMAND: " and the value named, nothing on standard
// output, nothing written.
struct RefusedValue {
    std::vector<std::string> arguments; // after "rptool"
    int status;
    const char* told; // how the first line of stderr begins, after "rptool COMMAND: "
};

void PrintTo(const RefusedValue& value, std::ostream* out)
{
    for (const std::string& argument : value.arguments)
        *out << argument << ' ';
}

const std::string kTwoPages = "SRC/tests/report/engine/data/zp3/two-pages.zp3";
const std::string kViews = "SRC/tests/report/model/data/reports/views.zi3";
const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const RefusedValue kRefusedValues[] = {
    {{"export", kTwoPages, "--format", "pdf", "--out", "o.pdf", "--set", "A="}, 2, "Property A does not exist"},
    {{"export", kTwoPages, "--format", "html", "--out", "o.html", "--set", "PictureType=gpXYZ"}, 2,
     "\"gpXYZ\" is no element of TrpPictureType"},
    {{"matrix", kTwoPages, "--set", "Colour=1"}, 2, "The matrix has no option \"Colour\""},
    {{"props", kViews, "NoSuchObject"}, 2, "No object named NoSuchObject"},
    {{"props", kViews, "AlignMemo2", "--set", "Nope=1", "--save", "p.zi3"}, 2, "No property Nope"},
    {{"props", kViews, "AlignMemo2", "--set", "Memo=text", "--save", "p.zi3"}, 2, "Property Memo is read-only"},
    {{"design", kViews, "--select", "NoSuchObject", "--state"}, 2, "No object NoSuchObject on the page"},
    {{"design", kViews, "--do", "frobnicate", "--state"}, 2, "Invalid action: frobnicate"},
    {{"design", "--new", "--wizard", "TrpNoSuchWizard", "--save", "x.zi3"}, 2, "No wizard TrpNoSuchWizard"},
    {{"design", "--new", "--wizard", "TrpStdWizard", "--in-dialog", "click NoSuchB", "--save", "x.zi3"}, 2,
     "No control named NoSuchB"},
    {{"prepare", kViews, "--var", "Nope=1", "--out", "o.zp3"}, 2, "The report has no variable Nope."},
    {{"zp3-text", kTwoPages, "--band", "NoSuchBand"}, 2, "The report has no band NoSuchBand."},
    {{"zp3-text", kTwoPages, "--page", "1", "--band", "NoSuchBand"}, 2, "The report has no band NoSuchBand."},
    {{"print", kTwoPages, "--printer", "No Such Printer"}, 2, "No printer named \"No Such Printer\""},
    {{"ttf-subset", kDejaVuSans, "abc", "o.ttf", "--index", "1"}, 2,
     "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf: The font file has no face 1 (it holds 1)"},
};

// A page the report does not have, of every command that takes a page or a list of them: page 0
// is a wrong number of the command line; a page past the end, or a range reaching past it, one
// sentence in every command, after the file was read. Both exit 2, a value refused.
const std::string kPageZero = "--page: expected a number from 1 to 2147483647, got \"0\"";
const std::string kTwoPagesNoThird = "The report has no page 3 (pages: 2).";
const std::string kTwoPageRun = "SRC/tests/report/engine/data/reports/keep.zi3";

const RefusedValue kPageRefusals[] = {
    {{"render-design", kViews, "--page", "0", "--out", "p.png"}, 2, kPageZero.c_str()},
    {{"render-design", kViews, "--page", "2", "--out", "p.png"}, 2, "The report has no page 2 (pages: 1)."},
    {{"zp3-text", kTwoPages, "--page", "0"}, 2, kPageZero.c_str()},
    {{"zp3-text", kTwoPages, "--page", "3"}, 2, kTwoPagesNoThird.c_str()},
    {{"zp3-render", kTwoPages, "--page", "0", "--out", "p.png"}, 2, kPageZero.c_str()},
    {{"zp3-render", kTwoPages, "--page", "3", "--out", "p.png"}, 2, kTwoPagesNoThird.c_str()},
    {{"export", kTwoPages, "--format", "pdf", "--out", "o.pdf", "--pages", "0"}, 2, "The report has no page 0 (pages: 2)."},
    {{"export", kTwoPages, "--format", "pdf", "--out", "o.pdf", "--pages", "3"}, 2, kTwoPagesNoThird.c_str()},
    {{"export", kTwoPages, "--format", "html", "--out", "o.html", "--pages", "1-3"}, 2, kTwoPagesNoThird.c_str()},
    {{"export", kTwoPages, "--format", "rtf", "--out", "o.rtf", "--pages", "1, 3-"}, 2, kTwoPagesNoThird.c_str()},
    // A sign or a leading nought is read as the list's reader reads it.
    {{"export", kTwoPages, "--format", "xlsx", "--out", "o.xlsx", "--pages", "1,+3"}, 2, kTwoPagesNoThird.c_str()},
    {{"export", kTwoPages, "--format", "pdf", "--out", "o.pdf", "--pages", "1-03"}, 2, kTwoPagesNoThird.c_str()},
    {{"print", kTwoPages, "--pdf", "o.pdf", "--pages", "0"}, 2, "The report has no page 0 (pages: 2)."},
    {{"print", kTwoPages, "--pdf", "o.pdf", "--pages", "3"}, 2, kTwoPagesNoThird.c_str()},
    {{"print", kTwoPages, "--pdf", "o.pdf", "--pages", "2-3"}, 2, kTwoPagesNoThird.c_str()},
    {{"print", kTwoPages, "--pdf", "o.pdf", "--pages", "1-+3"}, 2, kTwoPagesNoThird.c_str()},
    {{"preview", kTwoPages, "--page", "0", "--grab", "p.png"}, 2, kPageZero.c_str()},
    {{"preview", kTwoPages, "--page", "3", "--grab", "p.png"}, 2, kTwoPagesNoThird.c_str()},
    // A report's run: its pages are known once made.
    {{"preview", kTwoPageRun, "--page", "3", "--grab", "p.png"}, 2, kTwoPagesNoThird.c_str()},
    {{"matrix", kTwoPages, "--page", "0"}, 2, kPageZero.c_str()},
    {{"matrix", kTwoPages, "--page", "3"}, 2, kTwoPagesNoThird.c_str()},
    {{"design", kViews, "--page", "0", "--state"}, 2, kPageZero.c_str()},
    {{"design", kViews, "--page", "9", "--state"}, 2, "The report has no page 9 (pages: 1)."},
    {{"design", "--new", "--page", "2", "--state"}, 2, "The report has no page 2 (pages: 1)."},
    // The designer's tabs: the script, the data page, then each page the file holds (views.zi3
    // holds a data page and one report page; a new report the same).
    {{"design", kViews, "--tab", "-1", "--state"}, 2, "--tab: expected a number from 0 to 2147483647, got \"-1\""},
    {{"design", kViews, "--tab", "3", "--state"}, 2, "The report has no tab 3 (tabs: 3)."},
    {{"design", "--new", "--tab", "3", "--state"}, 2, "The report has no tab 3 (tabs: 3)."},
};

class RptoolRefusedValue : public testing::TestWithParam<RefusedValue> {};

TEST_P(RptoolRefusedValue, IsToldAsTheCommandsFailure)
{
    const auto [run, left] = RunInEmptyFolder(GetParam().arguments);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string first = run.err.substr(0, run.err.find('\n'));
    EXPECT_EQ(first.rfind("rptool " + GetParam().arguments.front() + ": " + GetParam().told, 0), 0u) << run.err;
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, RptoolRefusedValue, testing::ValuesIn(kRefusedValues));
INSTANTIATE_TEST_SUITE_P(EveryPage, RptoolRefusedValue, testing::ValuesIn(kPageRefusals));

// Every command whose synopsis takes a page (--page N) or a list of them (--pages LIST) has its
// rows of a page past the end above.
TEST(RptoolRefusedValue, EveryCommandThatTakesAPageHasItsRows)
{
    std::set<std::string> taking;
    for (const auto& [command, synopsis] : CommandsOfTheHelp())
        if (std::regex_search(synopsis, std::regex(R"([ \[](--page N|--pages LIST)([ \]]|$))")))
            taking.insert(command);
    std::set<std::string> pastTheEnd;
    for (const RefusedValue& row : kPageRefusals)
        if (std::string(row.told).starts_with("The report has no page "))
            pastTheEnd.insert(row.arguments.front());
    EXPECT_EQ(pastTheEnd, taking);
}

// A command line of each command that reads a file by name, FILE standing for it.
struct FileCommand {
    const char* command;
    std::vector<std::string> arguments; // after the command
    bool anyBytes = false;              // any bytes are its input (a text): none is damaged
};

void PrintTo(const FileCommand& command, std::ostream* out)
{
    *out << command.command;
}

const FileCommand kFileCommands[] = {
    {"xml-roundtrip", {"FILE", "out.xml"}},
    {"layout", {"--font", "DejaVu Sans", "--size", "10", "--width", "100", "FILE"}, true},
    {"report-roundtrip", {"FILE", "out.zi3"}},
    {"eval", {"FILE", "1"}},
    {"render-design", {"FILE", "--page", "1", "--out", "p.png"}},
    {"prepare", {"FILE", "--out", "o.zp3"}},
    {"zp3-roundtrip", {"FILE", "o.zp3"}},
    {"zp3-info", {"FILE"}},
    {"zp3-text", {"FILE"}},
    {"zp3-dump", {"FILE"}},
    {"zp3-render", {"FILE", "--page", "1", "--out", "p.png"}},
    {"export", {"FILE", "--format", "pdf", "--out", "o.pdf"}},
    {"print", {"FILE", "--pdf", "o.pdf"}},
    {"preview", {"FILE", "--grab", "p.png"}},
    {"ttf-subset", {"FILE", "abc", "o.ttf"}},
    {"gif-write", {"FILE", "o.gif"}},
    {"matrix", {"FILE"}},
    {"device-data", {"FILE", "--type", "0", "--from", "2024-05-01", "--to", "2024-05-31"}},
    {"props", {"FILE", "Memo1"}},
    {"tree", {"FILE"}},
    {"design", {"FILE", "--state"}},
    {"syntax", {"--lang", "JScript", "FILE"}, true},
};

// The commands that read no file.
const std::set<std::string> kNoFile = {"res-get", "printers"};

class RptoolFile : public testing::TestWithParam<FileCommand> {};

// A missing file and a folder: exit status 1, one line naming the file and the system's reason,
// in the user's words (as the C library says it under the C locale and a Russian one). A damaged
// file: exit status 2, the file named. Nothing on standard output, nothing written.
TEST_P(RptoolFile, ThatCannotBeReadIsToldAsTheCommandsFailure)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.zi3")));
    QFile damaged(folder.filePath(QStringLiteral("damaged.zi3")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    ASSERT_EQ(damaged.write("damaged <<\n"), 11);
    damaged.close();
    const QString home = QDir::currentPath();
    const std::string rptool = QDir(home).absoluteFilePath(QString::fromStdString(kRptool)).toStdString();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const std::string prefix = std::string("rptool ") + GetParam().command + ": ";
    for (const char* locale : {"C", "ru_RU.UTF-8"}) {
        SCOPED_TRACE(locale);
        const testsupport::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Ok()) << locale;
        const struct {
            const char* file;
            int status;
            std::optional<std::string> reason; // in the message's only line; none: a message of more lines may follow
        } kinds[] = {
            {"missing.zi3", 1, std::string(std::strerror(ENOENT))},
            {"folder.zi3", 1, std::string(std::strerror(EISDIR))},
            {"damaged.zi3", GetParam().anyBytes ? 0 : 2, std::nullopt},
        };
        for (const auto& kind : kinds) {
            SCOPED_TRACE(kind.file);
            std::vector<std::string> argv = {"env", std::string("LC_ALL=") + locale, rptool, GetParam().command};
            for (const std::string& argument : GetParam().arguments)
                argv.push_back(argument == "FILE" ? kind.file : argument);
            const testsupport::ProgramRun run = testsupport::RunProgram(argv);
            EXPECT_EQ(run.status, kind.status) << run.err;
            if (kind.status == 0)
                continue;
            EXPECT_EQ(run.out, "");
            const std::string first = run.err.substr(0, run.err.find('\n'));
            EXPECT_EQ(first.rfind(prefix, 0), 0u) << run.err;
            EXPECT_NE(first.find(kind.file), std::string::npos) << run.err;
            if (kind.reason) {
                EXPECT_NE(first.find(*kind.reason), std::string::npos) << run.err;
                EXPECT_EQ(run.err, first + "\n");
            }
        }
    }
    const QStringList left = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QDir::setCurrent(home);
    EXPECT_EQ(left, (QStringList{QStringLiteral("damaged.zi3"), QStringLiteral("folder.zi3")}));
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, RptoolFile, testing::ValuesIn(kFileCommands),
                         [](const auto& info) {
                             std::string name = info.param.command;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Every command of the tool's list reads a file and has its row above, or reads none.
TEST(RptoolFile, EveryCommandHasItsRow)
{
    std::set<std::string> listed;
    for (const auto& [command, synopsis] : CommandsOfTheHelp())
        listed.insert(command);
    std::set<std::string> rows = kNoFile;
    for (const FileCommand& command : kFileCommands)
        rows.insert(command.command);
    EXPECT_EQ(rows, listed);
}

} // namespace
