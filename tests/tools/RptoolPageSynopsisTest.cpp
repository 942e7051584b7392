// The synopses of rptool's page (docs/tools/rptool.md) are what the tool accepts: each line of
// an indented code block that starts with "rptool COMMAND" (with the deeper-indented lines that
// continue it) equals that command's synopsis in `rptool --help`, and every command has one;
// the page's "## Synopsis" block lists every command's synopsis once, in the help's order.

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
const std::string kPage = DAX_RPTOOL_PAGE;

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

std::vector<std::string> PageLines()
{
    std::ifstream file(kPage);
    EXPECT_TRUE(file.good()) << kPage;
    std::stringstream text;
    text << file.rdbuf();
    return Lines(text.str());
}

TEST(RptoolPageSynopses, EveryRptoolSynopsisIsWhatTheToolAccepts)
{
    const std::map<std::string, std::string> help = HelpSynopses();
    ASSERT_GT(help.size(), 20u);
    const std::vector<std::string> lines = PageLines();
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
            ADD_FAILURE() << kPage << " line " << i + 1 << ": no command " << command;
            continue;
        }
        EXPECT_EQ(synopsis, found->second) << kPage << " line " << i + 1;
        ++documented[command];
    }
    for (const auto& [command, synopsis] : help)
        EXPECT_EQ(documented[command], 1) << command << ": one synopsis in " << kPage;
}

// The block under "## Synopsis": one fenced block, a line per command, as the help gives them.
TEST(RptoolPageSynopses, TheSynopsisBlockListsTheHelpsSynopsesInOrder)
{
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("'" + kRptool + "' --help 2>/dev/null", output), 0);
    std::vector<std::string> expected;
    for (const std::string& line : Lines(output))
        if (Indent(line) == 2 && line.size() > 2)
            expected.push_back("rptool " + Folded(line));
    ASSERT_GT(expected.size(), 20u);
    std::vector<std::string> block;
    bool inSection = false;
    bool inBlock = false;
    for (const std::string& line : PageLines()) {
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
    EXPECT_EQ(block, expected);
}
