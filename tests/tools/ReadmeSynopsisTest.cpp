// The README's synopses of rptool are what the tool accepts: each line of a code block that
// starts with "rptool COMMAND" (with the deeper-indented lines that continue it) equals that
// command's synopsis in `rptool --help`, and every command has one.

#include "Subprocess.h"
#include "TextLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kRptool = DAX_RPTOOL;
const std::string kReadme = DAX_README;

using testsupport::Lines;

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

// Command name -> "rptool NAME ARGS", from the lines "  NAME ARGS" of the help.
std::map<std::string, std::string> HelpSynopses()
{
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("'" + kRptool + "' --help 2>/dev/null", output), 0);
    std::map<std::string, std::string> synopses;
    for (const std::string& line : Lines(output)) {
        if (Indent(line) != 2 || line.size() < 3)
            continue;
        const std::string text = Folded(line);
        synopses[text.substr(0, text.find(' '))] = "rptool " + text;
    }
    return synopses;
}

} // namespace

TEST(ReadmeSynopses, EveryRptoolSynopsisIsWhatTheToolAccepts)
{
    const std::map<std::string, std::string> help = HelpSynopses();
    ASSERT_GT(help.size(), 20u);
    std::ifstream file(kReadme);
    ASSERT_TRUE(file.good()) << kReadme;
    std::stringstream text;
    text << file.rdbuf();
    const std::vector<std::string> lines = Lines(text.str());
    std::map<std::string, int> documented;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("    rptool ", 0) != 0)
            continue;
        std::string synopsis = lines[i];
        while (i + 1 < lines.size() && Indent(lines[i + 1]) > 4 && Indent(lines[i + 1]) < lines[i + 1].size())
            synopsis += ' ' + lines[++i];
        synopsis = Folded(synopsis);
        const std::string command = synopsis.substr(7, synopsis.find(' ', 7) - 7);
        const auto found = help.find(command);
        if (found == help.end()) {
            ADD_FAILURE() << "README line " << i + 1 << ": no command " << command;
            continue;
        }
        EXPECT_EQ(synopsis, found->second) << "README line " << i + 1;
        ++documented[command];
    }
    for (const auto& [command, synopsis] : help)
        EXPECT_EQ(documented[command], 1) << command << ": one synopsis in the README";
}
