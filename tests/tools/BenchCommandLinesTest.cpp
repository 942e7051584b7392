// Every bench under bench/, the fuzzers' seed writer and every script under scripts/ and
// bench/*.sh read their command lines as the tools do: --help and -h print the usage on
// standard output with exit status 0; --version and -V say the program's name and the
// project's version; an unknown option and operands it does not take are named on standard
// error with the usage and exit status 2, before any work starts (an option never becomes a
// file, a folder or a count of that name; an empty value or operand is none). The benches are listed from bench/CMakeLists.txt and
// the scripts from their folders, so a new bench or script is a new row.

#include "Subprocess.h"
#include "SynopsisOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ProgramRun;
using testsupport::RunProgram;

struct Program {
    std::string name;
    std::string path;
    std::string row; // the row's name: a script's with its folder, as two share a name (scripts/run, .ci/run)
};

void PrintTo(const Program& program, std::ostream* out)
{
    *out << program.row;
}

std::vector<Program> Programs()
{
    std::vector<Program> programs;
    std::ifstream lists(std::string(DAX_SOURCE_ROOT) + "/bench/CMakeLists.txt");
    std::stringstream text;
    text << lists.rdbuf();
    const std::string all = text.str();
    const std::regex program(R"(add_executable\(\s*([A-Za-z0-9_-]+))");
    for (auto m = std::sregex_iterator(all.begin(), all.end(), program); m != std::sregex_iterator(); ++m)
        programs.push_back({(*m)[1], std::string(DAX_BENCH_DIR) + "/" + std::string((*m)[1]), (*m)[1]});
    programs.push_back({"dax-fuzz-seeds", DAX_FUZZ_SEEDS, "dax-fuzz-seeds"});
    return programs;
}

class ProgramCommandLine : public testing::TestWithParam<Program> {
protected:
    ProgramRun Run(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), GetParam().path);
        return RunProgram(arguments);
    }
};

// What a program answers to --help, -h, --version (and -V where it is the version) and to
// unknown options; its synopsis, the help up to its first empty line.
std::string ExpectHelpVersionAndUnknownOptions(const Program& program, bool shortVersion)
{
    const std::string& name = program.name;
    const auto run = [&program](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), program.path);
        return RunProgram(arguments);
    };
    EXPECT_TRUE(std::filesystem::is_regular_file(program.path)) << program.path;
    const ProgramRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: " + name + " ", 0) == 0 || help.out.rfind("usage: " + name + "\n", 0) == 0, true)
        << help.out;
    EXPECT_EQ(help.err, "");
    const std::string synopsis = help.out.substr(0, help.out.find("\n\n") + 1);
    EXPECT_EQ(run({"-h"}).out, help.out);
    std::vector<std::string> versions = {"--version"};
    if (shortVersion)
        versions.push_back("-V");
    for (const std::string& asked : versions) {
        const ProgramRun version = run({asked});
        EXPECT_EQ(version.status, 0) << asked;
        EXPECT_EQ(version.out, name + " " + DAXCONFIG_PROJECT_VERSION + "\n") << asked;
        EXPECT_EQ(version.err, "") << asked;
    }
    for (const char* option : {"--no-such-option", "-v"}) {
        const ProgramRun wrong = run({option});
        EXPECT_EQ(wrong.status, 2) << option;
        EXPECT_EQ(wrong.out, "") << option;
        EXPECT_EQ(wrong.err, name + ": unknown option \"" + option + "\"\n" + synopsis) << option;
    }
    // An empty argument is none: each option of the synopsis that takes a value, given "", is
    // refused as one without its value; an operand "" is refused as such.
    for (const std::string& option : testsupport::OptionsWithValues(synopsis)) {
        const ProgramRun empty = run({option, ""});
        EXPECT_EQ(empty.status, 2) << option;
        EXPECT_EQ(empty.out, "") << option;
        EXPECT_EQ(empty.err, name + ": " + option + " needs a value\n" + synopsis) << option;
    }
    const ProgramRun emptyOperand = run({""});
    EXPECT_EQ(emptyOperand.status, 2);
    EXPECT_EQ(emptyOperand.out, "");
    EXPECT_EQ(emptyOperand.err, name + ": an empty argument\n" + synopsis);
    return synopsis;
}

// Values that name what a bench does not have (a case, a kind, a workload) or that do not fit (a
// line speed the serial port does not take): refused before any work, the option and the value
// named. The told text is the mistake's first line, its beginning and its end (where the middle
// is the bench's own list).
struct BenchValueRow {
    const char* name;
    std::vector<std::string> arguments;
    const char* begins;
    const char* ends = "";
};

const BenchValueRow kBenchValueRows[] = {
    {"readall", {"--baud", "921600"},
     "--baud: expected 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200, got \"921600\""},
    {"readall", {"--baud", "19200", "--baud", "1201"},
     "--baud: expected 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200, got \"1201\""},
    {"metafilework", {"--case", "nosuch"}, "--case: expected ", ", got \"nosuch\""},
    {"metafilework", {"--play", "--case", "objects", "--case", "Objects"}, "--case: expected ", ", got \"Objects\""},
    {"bench_crowdedband", {"--kind", "memos", "--kind", "nosuch"}, "--kind: expected memos, system texts, ",
     ", got \"nosuch\""},
    {"scriptbench", {"nosuch"}, "no workload is named like \"nosuch\""},
};

TEST_P(ProgramCommandLine, HelpVersionAndMistakesAreAnswered)
{
    const std::string name = GetParam().name;
    const std::string synopsis = ExpectHelpVersionAndUnknownOptions(GetParam(), true);
    // No program takes two operands: the one too many is named.
    const ProgramRun operands = Run({"1", "2"});
    EXPECT_EQ(operands.status, 2);
    EXPECT_EQ(operands.out, "");
    EXPECT_TRUE(operands.err.rfind(name + ": unexpected argument \"", 0) == 0) << operands.err;
    EXPECT_TRUE(operands.err.ends_with(synopsis)) << operands.err;

    for (const BenchValueRow& row : kBenchValueRows) {
        if (row.name != name)
            continue;
        SCOPED_TRACE(testing::PrintToString(row.arguments));
        const ProgramRun refused = Run(row.arguments);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        const std::string first = refused.err.substr(0, refused.err.find('\n'));
        EXPECT_EQ(first.rfind(name + ": " + row.begins, 0), 0u) << refused.err;
        EXPECT_TRUE(first.ends_with(row.ends)) << refused.err;
        EXPECT_EQ(refused.err, first + "\n" + synopsis);
    }

    // The options the synopsis's first line needs, outside its brackets, for the rows below.
    std::vector<std::string> needed;
    {
        std::istringstream words(synopsis.substr(0, synopsis.find('\n')));
        int depth = 0;
        for (std::string word; words >> word;) {
            if (depth == 0 && word.starts_with("--"))
                needed.push_back(word);
            depth += static_cast<int>(std::count(word.begin(), word.end(), '[') - std::count(word.begin(), word.end(), ']'));
        }
    }
    // A program the bench runs (PATH) is one that is there and may be run: refused by the
    // reading before anything runs, a file that may not be run too.
    const std::string notRunnable = std::string(std::getenv("DAXCONFIG_HOME")) + "/not-a-program";
    std::ofstream(notRunnable) << "#!/bin/sh\n";
    const std::regex programOption(R"(\[(--[a-z-]+) PATH\])");
    std::set<std::string> programOptions;
    for (auto m = std::sregex_iterator(synopsis.begin(), synopsis.end(), programOption); m != std::sregex_iterator(); ++m)
        programOptions.insert((*m)[1]);
    for (const std::string& option : programOptions) {
        for (const std::string& program : {std::string("/no/such/program"), notRunnable}) {
            SCOPED_TRACE(option + " " + program);
            std::vector<std::string> line = needed;
            line.insert(line.end(), {option, program});
            const ProgramRun refused = Run(line);
            EXPECT_EQ(refused.status, 2);
            EXPECT_EQ(refused.out, "");
            EXPECT_EQ(refused.err, name + ": " + option + ": expected a program, got \"" + program + "\"\n" + synopsis);
        }
    }

    // A folder the user names (--keep, where the files stay; --dir, where they are written) is
    // the user's: one that is not there is said so before anything runs. --keep is looked at
    // once the line is read, the others by the reading itself, which adds the synopsis.
    const struct {
        const char* option;
        bool usageFollows;
    } kFolderOptions[] = {{"--keep", false}, {"--dir", true}};
    const std::regex folderOption(R"(\[(--[a-z-]+) DIR\])");
    for (auto m = std::sregex_iterator(synopsis.begin(), synopsis.end(), folderOption); m != std::sregex_iterator(); ++m)
        EXPECT_TRUE(std::any_of(std::begin(kFolderOptions), std::end(kFolderOptions),
                                [&m](const auto& row) { return (*m)[1] == row.option; }))
            << (*m)[1] << " has no row in kFolderOptions";
    for (const auto& row : kFolderOptions) {
        const std::string option = row.option;
        if (synopsis.find("[" + option + " DIR]") == std::string::npos)
            continue;
        SCOPED_TRACE(option);
        std::vector<std::string> line = needed;
        const std::string usage = row.usageFollows ? synopsis : std::string();
        const std::string missing = std::string(std::getenv("DAXCONFIG_HOME")) + "/no-such-folder";
        line.insert(line.end(), {option, missing});
        const ProgramRun refused = Run(line);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, name + ": " + option + ": expected a folder, got \"" + missing + "\"\n" + usage);
        EXPECT_FALSE(std::filesystem::exists(missing));
        // A file is no folder either: it is named as the value given, and left as it was.
        const std::string file = std::string(std::getenv("DAXCONFIG_HOME")) + "/a-file";
        std::ofstream(file) << "kept";
        line.back() = file;
        const ProgramRun onFile = Run(line);
        EXPECT_EQ(onFile.status, 2);
        EXPECT_EQ(onFile.err, name + ": " + option + ": expected a folder, got \"" + file + "\"\n" + usage);
        EXPECT_EQ(std::filesystem::file_size(file), 4u);
    }
}

// A row's name: the program's, each character gtest does not take in a name as "_".
std::string RowName(const testing::TestParamInfo<Program>& info)
{
    std::string name = info.param.row;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryBench, ProgramCommandLine, testing::ValuesIn(Programs()), RowName);

// Every row of kBenchValueRows is a bench's: a row of no bench would never run.
TEST(BenchValueRows, EachNamesABench)
{
    const std::vector<Program> programs = Programs();
    for (const BenchValueRow& row : kBenchValueRows)
        EXPECT_TRUE(std::any_of(programs.begin(), programs.end(), [&row](const Program& p) { return p.name == row.name; }))
            << row.name;
}

// The scripts: each executable file under scripts/ and .ci/ and each bench/*.sh, named by its
// folder and file, with the wrong operands each of its rows gives it and the mistake it names.
// The scripts that hand their further options to ctest leave -V to ctest (--verbose); a ctest
// option is theirs to pass on, so their wrong operand is a word that is no option.
struct ScriptRow {
    const char* name; // the script's folder and file
    std::vector<std::string> wrongOperands;
    const char* mistake;
    bool shortVersion = true;
};

const ScriptRow kScriptRows[] = {
    {"scripts/build-fuzzers", {"--jobs", "0"}, "--jobs: expected a number from 1 to 1000, got \"0\""},
    // "--" ends the options of a script that takes no operand too: what follows is one too many.
    {"scripts/build-fuzzers", {"--", "-x"}, "unexpected argument \"-x\""},
    {"scripts/build-times", {"build", "more"}, "unexpected argument \"more\""},
    {"scripts/build-times", {"--top", "x"}, "--top: expected a number from 1 to 100000, got \"x\""},
    // What a script's operand or option names is there: a folder, a file to read, a program, a cpu.
    {"scripts/build-times", {"/no/such/build"}, "BUILD_DIR: expected a folder, got \"/no/such/build\""},
    {"scripts/stress-check", {"--cpus", "100000"}, "--cpus: expected a list of this machine's cpus, got \"100000\"", false},
    {"scripts/test-costs", {"/no/such/build"}, "BUILD_DIR: expected a folder, got \"/no/such/build\""},
    {"scripts/test-costs", {"--check", "--costs", "/no/such/costs.txt"}, "--costs: expected a file, got \"/no/such/costs.txt\""},
    {"scripts/test-costs", {"--check", "--ctest", "/no/such/ctest"}, "--ctest: expected a program, got \"/no/such/ctest\""},
    {"scripts/run", {"--demo", "daxconfig"}, "unexpected argument \"daxconfig\""},
    {"scripts/setup-deps", {"heavy"}, "unexpected argument \"heavy\""},
    {"scripts/setup-deps", {"--", "--heavy"}, "unexpected argument \"--heavy\""},
    {"scripts/stress-check", {"--rounds"}, "--rounds needs a value", false},
    {"scripts/test", {"Modbus"}, "unexpected argument \"Modbus\"", false},
    {"scripts/test-costs", {"build", "more"}, "unexpected argument \"more\""},
    {"scripts/test-costs", {"--least", "0,5"}, "--least: expected a number from 0 to 86400, got \"0,5\""},
    {"bench/paper-faces.sh", {}, "no rptool given"},
    // CI's script hands ctest's options to both test runs: a mistake is named before the first.
    {".ci/run", {"--heavy"}, "unknown option \"--heavy\"", false},
    {".ci/run", {"Modbus"}, "unexpected argument \"Modbus\"", false},
};

std::vector<Program> Scripts()
{
    std::vector<Program> scripts;
    const std::filesystem::path root = DAX_SOURCE_ROOT;
    for (const std::string folder : {"scripts", ".ci", "bench"})
        for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
            const bool executable = (entry.status().permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
            if (entry.is_regular_file() && (folder == "bench" ? entry.path().extension() == ".sh" : executable))
                scripts.push_back({entry.path().filename().string(), entry.path().string(),
                                   folder + "/" + entry.path().filename().string()});
        }
    std::sort(scripts.begin(), scripts.end(), [](const Program& a, const Program& b) { return a.row < b.row; });
    return scripts;
}

class ScriptCommandLine : public ProgramCommandLine {};

TEST_P(ScriptCommandLine, HelpVersionAndMistakesAreAnswered)
{
    const std::string name = GetParam().name;
    const std::string& path = GetParam().row;
    const auto first = std::find_if(std::begin(kScriptRows), std::end(kScriptRows),
                                    [&path](const ScriptRow& r) { return r.name == path; });
    ASSERT_NE(first, std::end(kScriptRows)) << path << " has no row in kScriptRows";
    const std::string synopsis = ExpectHelpVersionAndUnknownOptions(GetParam(), first->shortVersion);
    for (const ScriptRow& row : kScriptRows) {
        if (row.name != path)
            continue;
        const ProgramRun operands = Run(row.wrongOperands);
        EXPECT_EQ(operands.status, 2) << testing::PrintToString(row.wrongOperands);
        EXPECT_EQ(operands.out, "") << testing::PrintToString(row.wrongOperands);
        EXPECT_EQ(operands.err, name + ": " + row.mistake + "\n" + synopsis);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScript, ScriptCommandLine, testing::ValuesIn(Scripts()), RowName);

} // namespace
