// Every tool under tools/ answers its command line alike, and its page in docs/tools holds what
// it answers: `--help` and `-h` print the usage on standard output with exit status 0; a wrong
// option prints the mistake and the synopsis on standard error with exit status 2; the page's
// "## Synopsis" block is the help's synopsis, without the "usage: " that starts it (the lines
// that continue it stand as many blanks further left). Each rptool command answers the same
// way, and its section on the page shows its synopsis.

#include "Subprocess.h"
#include "SynopsisOptions.h"
#include "TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::Lines;
using testsupport::OptionsWithValues;
using testsupport::ProgramRun;
using testsupport::RunProgram;

const std::string kPages = DAX_TOOL_PAGES;
const std::string kSources = DAX_TOOL_SOURCES;
const std::string kUsagePrefix = "usage: ";
const std::string kContinuation(kUsagePrefix.size(), ' ');

struct Tool {
    const char* name; // the program's and its page's name
    const char* path;
    // A command line whose operands are wrong (one too few or one too many) and the mistake the
    // tool names ("": the synopsis alone tells it).
    std::vector<std::string> wrongOperands;
    const char* operandMistake;
};

void PrintTo(const Tool& tool, std::ostream* out)
{
    *out << tool.name;
}

const Tool kTools[] = {
    {"dax-sim", DAX_DAXSIM, {"--pty", "stray"}, "unexpected argument \"stray\""},
    {"daxprobe", DAX_DAXPROBE, {"--tcp", "127.0.0.1:1"}, "no command given"},
    {"rptool", DAX_RPTOOL, {}, ""},
    {"scriptrun", DAX_SCRIPTRUN, {}, "no script file"},
    {"app-screens", DAX_APP_SCREENS, {"--pages", "--out", "x", "stray"}, "unexpected argument \"stray\""},
    {"dax-tables", DAX_TABLES, {}, ""},
    {"dax-bindings-dump", DAX_BINDINGS_DUMP, {"stray"}, "unexpected argument \"stray\""},
    {"controls-demo", DAX_CONTROLS_DEMO, {"stray"}, "unexpected argument \"stray\""},
};

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    EXPECT_TRUE(file.good()) << path;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The lines of the help up to its first empty line: the synopsis.
std::vector<std::string> SynopsisOfHelp(const std::string& help)
{
    std::vector<std::string> synopsis;
    for (const std::string& line : Lines(help)) {
        if (line.empty())
            break;
        synopsis.push_back(line);
    }
    return synopsis;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return text;
}

// The synopsis as a page shows it: "usage: " off the first line, as many blanks off the rest.
std::vector<std::string> AsOnThePage(const std::vector<std::string>& synopsis)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < synopsis.size(); ++i) {
        const std::string& start = i == 0 ? kUsagePrefix : kContinuation;
        EXPECT_EQ(synopsis[i].substr(0, start.size()), start) << "line " << i + 1 << " of the help's synopsis";
        lines.push_back(synopsis[i].substr(std::min(start.size(), synopsis[i].size())));
    }
    return lines;
}

// The fenced block under the page's "## Synopsis".
std::vector<std::string> SynopsisOfPage(const std::vector<std::string>& page)
{
    std::vector<std::string> block;
    bool inSection = false;
    bool inBlock = false;
    for (const std::string& line : page) {
        if (line.rfind("## ", 0) == 0) {
            inSection = line == "## Synopsis";
            continue;
        }
        if (!inSection)
            continue;
        if (line.rfind("```", 0) == 0) {
            if (inBlock)
                break;
            inBlock = true;
            continue;
        }
        if (inBlock)
            block.push_back(line);
    }
    return block;
}

// Blanks folded to one, none at the ends.
std::string Folded(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

size_t Indent(const std::string& line)
{
    const size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? line.size() : first;
}

class ToolPage : public testing::TestWithParam<Tool> {
protected:
    std::vector<std::string> Page() const { return Lines(ReadText(kPages + "/" + GetParam().name + ".md")); }
    ProgramRun Run(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), GetParam().path);
        return RunProgram(arguments);
    }
};

TEST_P(ToolPage, HelpComesOnStandardOutputAndThePageHoldsItsSynopsis)
{
    const ProgramRun help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    const ProgramRun h = Run({"-h"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.err, "");
    EXPECT_EQ(h.out, help.out);
    const std::vector<std::string> synopsis = SynopsisOfHelp(help.out);
    ASSERT_FALSE(synopsis.empty()) << help.out;
    EXPECT_EQ(SynopsisOfPage(Page()), AsOnThePage(synopsis)) << "docs/tools/" << GetParam().name << ".md";
}

TEST_P(ToolPage, AWrongOptionIsToldWithTheSynopsis)
{
    const std::string synopsis = Joined(SynopsisOfHelp(Run({"--help"}).out));
    const ProgramRun wrong = Run({"--no-such-option"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, std::string(GetParam().name) + ": unknown option \"--no-such-option\"\n" + synopsis);
}

// --version and -V say the tool's name and the project's version; a short option the tool does
// not know is one, not a file of that name; wrong operands are named, never a system error.
TEST_P(ToolPage, VersionShortOptionsAndOperandsAreAnswered)
{
    const std::string name = GetParam().name;
    const std::string synopsis = Joined(SynopsisOfHelp(Run({"--help"}).out));
    for (const char* asked : {"--version", "-V"}) {
        const ProgramRun version = Run({asked});
        EXPECT_EQ(version.status, 0) << asked;
        EXPECT_EQ(version.out, name + " " + DAXCONFIG_PROJECT_VERSION + "\n") << asked;
        EXPECT_EQ(version.err, "") << asked;
    }
    const ProgramRun shortOption = Run({"-v"});
    EXPECT_EQ(shortOption.status, 2);
    EXPECT_EQ(shortOption.out, "");
    EXPECT_EQ(shortOption.err, name + ": unknown option \"-v\"\n" + synopsis);
    const ProgramRun operands = Run(GetParam().wrongOperands);
    EXPECT_EQ(operands.status, 2);
    EXPECT_EQ(operands.out, "");
    const std::string mistake = GetParam().operandMistake;
    EXPECT_EQ(operands.err, (mistake.empty() ? "" : name + ": " + mistake + "\n") + synopsis);
}

// An indented line of the page that begins with the tool's name (and the deeper-indented lines
// that continue it) is a synopsis: one of the help's.
TEST_P(ToolPage, EverySynopsisOnThePageIsTheTools)
{
    std::set<std::string> known;
    for (const std::string& line : AsOnThePage(SynopsisOfHelp(Run({"--help"}).out)))
        known.insert(Folded(line));
    const std::vector<std::string> page = Page();
    const std::string start = std::string("    ") + GetParam().name + " ";
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i].rfind(start, 0) != 0)
            continue;
        std::string synopsis = page[i];
        const size_t first = i;
        while (i + 1 < page.size() && Indent(page[i + 1]) > 4 && Indent(page[i + 1]) < page[i + 1].size())
            synopsis += ' ' + page[++i];
        EXPECT_TRUE(known.contains(Folded(synopsis))) << "line " << first + 1 << ": " << Folded(synopsis);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTool, ToolPage, testing::ValuesIn(kTools));

// Every program built under tools/ is one of the tools above, and has its page.
TEST(ToolPages, EveryToolHasItsPage)
{
    std::set<std::string> listed;
    for (const Tool& tool : kTools)
        listed.insert(tool.name);
    const std::regex program(R"(add_executable\(\s*([A-Za-z0-9_-]+))");
    std::set<std::string> built;
    for (const auto& entry : std::filesystem::directory_iterator(kSources)) {
        if (!entry.is_directory())
            continue;
        const std::string lists = ReadText((entry.path() / "CMakeLists.txt").string());
        for (auto m = std::sregex_iterator(lists.begin(), lists.end(), program); m != std::sregex_iterator(); ++m)
            built.insert((*m)[1]);
    }
    EXPECT_EQ(built, listed);
    for (const std::string& name : built)
        EXPECT_TRUE(std::filesystem::is_regular_file(kPages + "/" + name + ".md")) << name;
}

// The relay example on dax-sim's page serves the demo instrument, whose pages mean something in
// the configurator: run as written (but on a port the system picks, so that runs on a shared
// machine do not meet), the relay hands out the demo's clock (14 June 2024, 10:25).
TEST(ToolPages, DaxSimsRelayExampleServesTheDemo)
{
    std::vector<std::string> example;
    bool inExamples = false;
    for (const std::string& line : Lines(ReadText(kPages + "/dax-sim.md"))) {
        if (line.rfind("## ", 0) == 0)
            inExamples = line == "## Examples";
        else if (inExamples && line.rfind("    build/tools/daxsim/dax-sim ", 0) == 0 &&
                 line.find(" --relay ") != std::string::npos) {
            std::istringstream words(line);
            for (std::string word; words >> word && word != "#";)
                example.push_back(word);
        }
    }
    ASSERT_FALSE(example.empty()) << "a relay example in docs/tools/dax-sim.md";
    example.front() = DAX_DAXSIM;
    const auto relay = std::find(example.begin(), example.end(), "--relay");
    ASSERT_LT(relay + 1, example.end());
    *(relay + 1) = "127.0.0.1:0";
    const auto device = std::find(example.begin(), example.end(), "--device");
    ASSERT_LT(device + 1, example.end());

    testsupport::Subprocess sim(example);
    ASSERT_TRUE(sim.Started());
    const std::string banner = sim.ReadLine(testsupport::kLineWait);
    const std::string marker = " at address 0 on relay 127.0.0.1:";
    const size_t at = banner.find(marker);
    ASSERT_NE(at, std::string::npos) << banner;
    const std::string port = banner.substr(at + marker.size(), banner.find(' ', at + marker.size()) - at - marker.size());
    const ProgramRun read =
        RunProgram({DAX_DAXPROBE, "--gprs", "127.0.0.1:" + port, "--id", *(device + 1), "read", "40001", "5"});
    EXPECT_EQ(read.status, 0) << read.out << read.err;
    for (const char* value : {"40001 = 0x0018 (24)\n", "40002 = 0x0006 (6)\n", "40003 = 0x000E (14)\n",
                              "40004 = 0x000A (10)\n", "40005 = 0x0019 (25)\n"})
        EXPECT_NE(read.out.find(value), std::string::npos) << value << read.out;
}

// Runs the pages show as succeeding: each ends with 0 and says nothing on standard error, Qt's
// notes about the environment included. They run as on a build machine, outside a login
// session (no XDG_RUNTIME_DIR; the temporary folder the test's own) and without a display:
// rptool chooses the offscreen platform itself, the others are started on it as their pages
// start them. SRC stands for the source tree, OUT for a folder of the test's.
struct DocumentedRun {
    const char* name;
    std::vector<std::string> argv; // the tool first
    bool offscreen;                // QT_QPA_PLATFORM=offscreen, as the page writes it
};

void PrintTo(const DocumentedRun& run, std::ostream* out)
{
    *out << run.name;
}

const DocumentedRun kDocumentedRuns[] = {
    {"RptoolRenderDesign", {DAX_RPTOOL, "render-design", "SRC/tests/report/model/data/reports/views.zi3", "--page", "1",
                            "--out", "OUT/p.png"}, false},
    {"RptoolDesign", {DAX_RPTOOL, "design", "SRC/tests/report/model/data/reports/views.zi3", "--select", "AlignMemo2",
                      "--do", "key Ctrl+Shift+Right", "--save", "OUT/a.zi3"}, false},
    {"RptoolPropsGrab", {DAX_RPTOOL, "props", "SRC/tests/report/model/data/reports/views.zi3", "AlignMemo2", "--set",
                         "GapX=2,5", "--save", "OUT/p.zi3", "--grab", "OUT/i.png"}, false},
    {"RptoolSyntaxGrab", {DAX_RPTOOL, "syntax", "--lang", "JScript", "SRC/tests/report/script/samples/report.js",
                          "--grab", "OUT/s.png"}, false},
    {"RptoolPrepare", {DAX_RPTOOL, "prepare", "SRC/tests/report/engine/data/reports/list.zi3", "--csv",
                       "Rows=SRC/tests/report/engine/data/reports/rows-99.csv", "--out", "OUT/b.zp3"}, false},
    {"Scriptrun", {DAX_SCRIPTRUN, "SRC/tests/script/cases/fib.js"}, false},
    {"ControlsDemoGrab", {DAX_CONTROLS_DEMO, "--grab", "OUT/controls.png"}, true},
    {"AppScreensReportSetup", {DAX_APP_SCREENS, "--report-setup", "--out", "OUT/shots"}, true},
};

class DocumentedRuns : public testing::TestWithParam<DocumentedRun> {};

TEST_P(DocumentedRuns, SucceedWithNothingOnStandardError)
{
    const std::string out = std::string(std::getenv("DAXCONFIG_HOME")) + "/" + GetParam().name;
    std::filesystem::create_directories(out);
    std::vector<std::string> argv;
    for (std::string argument : GetParam().argv) {
        for (const auto& [mark, path] : {std::pair<std::string, std::string>{"SRC", DAX_SOURCE_ROOT}, {"OUT", out}})
            if (const size_t at = argument.find(mark + "/"); at != std::string::npos)
                argument.replace(at, mark.size(), path);
        argv.push_back(argument);
    }
    const char* kept[] = {"XDG_RUNTIME_DIR", "TMPDIR", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::map<std::string, std::optional<std::string>> before;
    for (const char* name : kept)
        before[name] = std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("TMPDIR", out.c_str(), 1);
    if (GetParam().offscreen)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else
        ::unsetenv("QT_QPA_PLATFORM");
    const ProgramRun run = RunProgram(argv);
    for (const auto& [name, value] : before)
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(AsThePagesShow, DocumentedRuns, testing::ValuesIn(kDocumentedRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty argument is none: every option that takes a value, given "", and an operand "" are
// refused naming them, exit 2, as though the value were missing; never taken for the current
// folder, a default or a host of no address. A row per option of every synopsis on the tools'
// pages (each rptool command's own), one for an empty operand of each, and one for an empty
// operand of each COMMAND a synopsis lists (daxprobe's).
struct EmptyArgument {
    std::string row;                  // the row's name
    std::vector<std::string> argv;    // the program, the rptool command, then the empty argument
    std::string program;              // what the program's messages begin with
    std::string option;               // empty: an operand
    std::vector<std::string> help;    // the command line whose help shows the synopsis told
};

void PrintTo(const EmptyArgument& argument, std::ostream* out)
{
    *out << argument.row;
}

std::vector<EmptyArgument> EmptyArgumentRows()
{
    std::vector<EmptyArgument> rows;
    // "rptool export --out": "rptool_export_out".
    const auto rowName = [](std::string name) {
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        for (size_t twice; (twice = name.find("__")) != std::string::npos;)
            name.erase(twice, 1);
        return name;
    };
    const auto add = [&rows, &rowName](const std::string& program, std::vector<std::string> start, const std::string& synopsis) {
        for (const std::string& option : OptionsWithValues(synopsis)) {
            std::vector<std::string> argv = start;
            argv.insert(argv.end(), {option, ""});
            std::vector<std::string> help = start;
            help.push_back("--help");
            rows.push_back({rowName(program + " " + option), argv, program, option, help});
        }
        std::vector<std::string> help = start;
        help.push_back("--help");
        start.push_back("");
        rows.push_back({rowName(program + " operand"), start, program, "", help});
    };
    // "COMMAND: identify | read REG COUNT | ...": each command given an empty operand after a
    // channel, as the synopsis's first line asks for one.
    const auto addCommands = [&rows, &rowName](const Tool& tool, const std::vector<std::string>& channel,
                                               const std::string& line) {
        const std::string kCommands = "COMMAND: ";
        if (line.rfind(kCommands, 0) != 0)
            return;
        std::istringstream alternatives(line.substr(kCommands.size()));
        for (std::string alternative; std::getline(alternatives, alternative, '|');) {
            std::istringstream words(alternative);
            std::string command;
            words >> command;
            std::vector<std::string> argv = {tool.path};
            argv.insert(argv.end(), channel.begin(), channel.end());
            argv.insert(argv.end(), {command, ""});
            rows.push_back({rowName(std::string(tool.name) + " " + command + " operand"), argv, tool.name, "",
                            {tool.path, "--help"}});
        }
    };
    for (const Tool& tool : kTools) {
        // The page's synopsis, each line with the lines that continue it.
        std::vector<std::string> lines;
        for (const std::string& line : SynopsisOfPage(Lines(ReadText(kPages + "/" + tool.name + ".md"))))
            if (!lines.empty() && Indent(line) > 0)
                lines.back() += " " + line;
            else
                lines.push_back(line);
        if (std::string(tool.name) == "rptool") {
            for (const std::string& line : lines) {
                const std::string command = line.substr(7, line.find(' ', 7) - 7);
                add("rptool " + command, {tool.path, command}, line);
            }
            continue;
        }
        std::string all;
        for (const std::string& line : lines) {
            all += line + " ";
            addCommands(tool, {"--tcp", "127.0.0.1:1"}, line);
        }
        add(tool.name, {tool.path}, all);
    }
    return rows;
}

class EmptyArguments : public testing::TestWithParam<EmptyArgument> {};

TEST_P(EmptyArguments, AreRefusedNamingTheOption)
{
    const std::string synopsis = Joined(SynopsisOfHelp(RunProgram(GetParam().help).out));
    const ProgramRun run = RunProgram(GetParam().argv);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    const std::string mistake = GetParam().option.empty() ? "an empty argument" : GetParam().option + " needs a value";
    EXPECT_EQ(run.err, GetParam().program + ": " + mistake + "\n" + synopsis);
}

INSTANTIATE_TEST_SUITE_P(EveryOption, EmptyArguments, testing::ValuesIn(EmptyArgumentRows()),
                         [](const auto& info) { return info.param.row; });

// Each rptool command: its own help, version and mistakes, and one section of the page with its synopsis.
TEST(RptoolCommands, AnswerAsTheToolDoesAndEachHasItsSectionOnThePage)
{
    const std::vector<std::string> synopses = AsOnThePage(SynopsisOfHelp(RunProgram({DAX_RPTOOL, "--help"}).out));
    ASSERT_GT(synopses.size(), 20u);
    std::map<std::string, int> sections;
    for (const std::string& line : Lines(ReadText(kPages + "/rptool.md")))
        if (line.rfind("    rptool ", 0) == 0)
            ++sections[line.substr(11, line.find(' ', 11) - 11)];
    for (const std::string& synopsis : synopses) {
        const std::string command = synopsis.substr(7, synopsis.find(' ', 7) - 7);
        SCOPED_TRACE(command);
        const ProgramRun help = RunProgram({DAX_RPTOOL, command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(SynopsisOfHelp(help.out), std::vector<std::string>{kUsagePrefix + synopsis});
        const ProgramRun wrong = RunProgram({DAX_RPTOOL, command, "--no-such-option"});
        EXPECT_EQ(wrong.status, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_EQ(wrong.err, "rptool " + command + ": unknown option \"--no-such-option\"\n" + kUsagePrefix + synopsis + "\n");
        const ProgramRun version = RunProgram({DAX_RPTOOL, command, "-V"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string("rptool ") + DAXCONFIG_PROJECT_VERSION + "\n");
        EXPECT_EQ(sections[command], 1) << "one synopsis of " << command << " in docs/tools/rptool.md";
    }
}

} // namespace
