// Every bench under bench/ and the fuzzers' seed writer read their command lines as the tools
// do: --help and -h print the usage on standard output with exit status 0; --version and -V say
// the program's name and the project's version; an unknown option and operands it does not
// take are named on standard error with the usage and exit status 2, before any work starts
// (an option never becomes a file, a folder or a count of that name). The benches are listed
// from bench/CMakeLists.txt, so a new bench is a new row.

#include "Subprocess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ProgramRun;
using testsupport::RunProgram;

struct Program {
    std::string name;
    std::string path;
};

void PrintTo(const Program& program, std::ostream* out)
{
    *out << program.name;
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
        programs.push_back({(*m)[1], std::string(DAX_BENCH_DIR) + "/" + std::string((*m)[1])});
    programs.push_back({"dax-fuzz-seeds", DAX_FUZZ_SEEDS});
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

TEST_P(ProgramCommandLine, HelpVersionAndMistakesAreAnswered)
{
    const std::string name = GetParam().name;
    ASSERT_TRUE(std::filesystem::is_regular_file(GetParam().path)) << GetParam().path;
    const ProgramRun help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: " + name + " ", 0) == 0 || help.out.rfind("usage: " + name + "\n", 0) == 0, true)
        << help.out;
    EXPECT_EQ(help.err, "");
    const std::string synopsis = help.out.substr(0, help.out.find("\n\n") + 1);
    EXPECT_EQ(Run({"-h"}).out, help.out);
    for (const char* asked : {"--version", "-V"}) {
        const ProgramRun version = Run({asked});
        EXPECT_EQ(version.status, 0) << asked;
        EXPECT_EQ(version.out, name + " " + DAXCONFIG_PROJECT_VERSION + "\n") << asked;
        EXPECT_EQ(version.err, "") << asked;
    }
    for (const char* option : {"--no-such-option", "-v"}) {
        const ProgramRun wrong = Run({option});
        EXPECT_EQ(wrong.status, 2) << option;
        EXPECT_EQ(wrong.out, "") << option;
        EXPECT_EQ(wrong.err, name + ": unknown option \"" + option + "\"\n" + synopsis) << option;
    }
    // No program takes two operands: the one too many is named.
    const ProgramRun operands = Run({"1", "2"});
    EXPECT_EQ(operands.status, 2);
    EXPECT_EQ(operands.out, "");
    EXPECT_TRUE(operands.err.rfind(name + ": unexpected argument \"", 0) == 0) << operands.err;
    EXPECT_TRUE(operands.err.ends_with(synopsis)) << operands.err;
}

INSTANTIATE_TEST_SUITE_P(EveryBench, ProgramCommandLine, testing::ValuesIn(Programs()),
                         [](const testing::TestParamInfo<Program>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
