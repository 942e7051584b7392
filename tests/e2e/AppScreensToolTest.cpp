// app-screens --pages: one picture of every device page, the demo instrument shown without a
// binding's complaint; --schemes: one picture of every scheme of both heat systems and of the
// free configurations; --report-setup: the report settings dialog for the four report kinds;
// --report KIND --data FILE: a device report through the main window, exported to PDF and its
// preview pictured.

#include "DataFile.h"
#include "DemoState.h"
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using testsupport::RunCommand;

const std::string kAppScreens = APPSCREENS_PATH;

TEST(AppScreens, PicturesEveryDevicePage)
{
    // DAXCONFIG_HOME picks the parent folder and /tmp stands in when it is unset, so every picture
    // of this test lands under that folder's shots subfolder.
    const char* home = std::getenv("DAXCONFIG_HOME");
    const std::string folder = std::string(home ? home : "/tmp") + "/shots";
    std::string output;
    // Every run is prefixed with QT_QPA_PLATFORM=offscreen so the program can draw without a
    // display. ASSERT ends the test here if the run did not exit with 0, because the picture
    // checks below depend on that run; the output is printed with the failure.
    ASSERT_EQ(RunCommand("QT_QPA_PLATFORM=offscreen " + kAppScreens + " --pages --out " + folder, output), 0)
        << output;
    std::set<std::string> pictures;
    std::istringstream lines(output);
    // Each output line ending in .png is taken as a written picture's path. Any other line may not
    // carry the program's "app-screens:" prefix, which marks a complaint.
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with(".png"))
            pictures.insert(line);
        // A binding that cannot show its value, and a page pictured only in part (its scroll
        // area scrolling), say so on the error output.
        EXPECT_EQ(line.find("app-screens:"), std::string::npos) << line;
    }
    // Thirty page ids, 0 to 29, less page 22, give the 29 pictures expected.
    EXPECT_EQ(pictures.size(), 29u) << output;
    // Each id is checked twice: the file on disk, and the path among the printed lines. For
    // example, page_5.png must pass both checks, while page_22.png must fail both.
    for (int id = 0; id < 30; ++id) {
        const std::string path = folder + "/page_" + std::to_string(id) + ".png";
        struct stat info {};
        // A file that exists but is empty counts as missing, because st_size must be above zero.
        const bool exists = ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
        EXPECT_EQ(exists, id != 22) << path;
        EXPECT_EQ(pictures.contains(path), id != 22) << path;
    }

    // Leaving out --out is a usage error: exit code 2 and the usage line naming the three modes.
    EXPECT_EQ(RunCommand("QT_QPA_PLATFORM=offscreen " + kAppScreens + " --pages", output), 2);
    EXPECT_NE(output.find("usage: app-screens [--pages | --schemes | --report-setup] --out DIR"), std::string::npos) << output;
    // Two modes on one command line are refused with exit code 2, whichever pair is given.
    EXPECT_EQ(RunCommand("QT_QPA_PLATFORM=offscreen " + kAppScreens + " --pages --schemes --out " + folder, output), 2);
    EXPECT_EQ(RunCommand("QT_QPA_PLATFORM=offscreen " + kAppScreens + " --schemes --report-setup --out " + folder, output),
              2);
    // Each wrong line and the mistake it names.
    const struct {
        const char* arguments;
        const char* mistake;
    } wrongLines[] = {
        {" --report --out ", "--report: expected a number from 0 to 3, got \"--out\""},
        {" --report 4 --data x --out ", "--report: expected a number from 0 to 3, got \"4\""},
        {" --report x --data x --out ", "--report: expected a number from 0 to 3, got \"x\""},
        {" --report 1 --data x --pages --out ", "--pages does not go with --report"},
        {" --report 1 --out ", "--report, --data and --out are needed"},
        {" --data x --out ", "--data needs --report KIND"},
        {" --report 0 --data x --from 2024-05-01 --out ", "--from and --to go together"},
        {" --report 0 --data x --from 2024-05-32 --to 2024-06-01 --out ",
         "--from: expected a date YYYY-MM-DD, got \"2024-05-32\""},
        {" --report 0 --data x --from 2024-06-01 --to 2024-05-01 --out ", "--from is after --to"},
        {" --report 0 --data x --channels MX --out ", "--channels: expected letters of MVP, got \"MX\""},
        {" --report 0 --data x --system 4 --out ", "--system: expected a number from 0 to 3, got \"4\""},
    };
    // Each arguments string ends in " --out ", so appending the folder completes the command line.
    for (const auto& wrong : wrongLines) {
        EXPECT_EQ(RunCommand("QT_QPA_PLATFORM=offscreen " + kAppScreens + wrong.arguments + folder, output), 2)
            << wrong.arguments;
        // rfind with position 0 matches only at the very start. The named mistake must therefore
        // be the first thing printed, ending in a newline.
        EXPECT_EQ(output.rfind(std::string("app-screens: ") + wrong.mistake + "\n", 0), 0u)
            << wrong.arguments << ": " << output;
    }
    // An empty folder name is none, not the folder the program was started in.
    for (const char* wrong : {" --pages --out ''", " --report 0 --data x --out ''"}) {
        // The shell turns '' into an empty argument, so --out is given but holds nothing.
        EXPECT_EQ(RunCommand("QT_QPA_PLATFORM=offscreen " + kAppScreens + wrong, output), 2) << wrong;
        EXPECT_EQ(output.rfind("app-screens: --out needs a value\n", 0), 0u) << wrong << ": " << output;
    }
}

TEST(AppScreens, PicturesEverySchemeDrawing)
{
    const char* home = std::getenv("DAXCONFIG_HOME");
    const std::string folder = std::string(home ? home : "/tmp") + "/schemes";
    std::string output;
    ASSERT_EQ(RunCommand("QT_QPA_PLATFORM=offscreen " + kAppScreens + " --schemes --out " + folder, output), 0)
        << output;
    std::set<std::string> pictures;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.ends_with(".png"))
            pictures.insert(line);
    // Two heat systems with 29 schemes each make 58 files. The index is padded to two digits, so
    // heat system 2, scheme 7 is scheme_ts2_07.png.
    for (int heatSystem : {1, 2})
        for (int index = 0; index < 29; ++index) {
            const std::string path = folder + "/scheme_ts" + std::to_string(heatSystem) + "_" +
                                     (index < 10 ? "0" : "") + std::to_string(index) + ".png";
            struct stat info {};
            EXPECT_TRUE(::stat(path.c_str(), &info) == 0 && info.st_size > 0) << path;
            EXPECT_TRUE(pictures.contains(path)) << path;
        }
    // The three free configurations are checked only among the printed paths, not by looking at
    // the disk.
    for (const char* free : {"scheme_free_1_1_0.png", "scheme_free_2_2_1.png", "scheme_free_1_1_2.png"})
        EXPECT_TRUE(pictures.contains(folder + "/" + free)) << free;
}

TEST(AppScreens, PicturesTheReportSettingsForEveryKind)
{
    const char* home = std::getenv("DAXCONFIG_HOME");
    const std::string folder = std::string(home ? home : "/tmp") + "/report-setup";
    std::string output;
    ASSERT_EQ(RunCommand("QT_QPA_PLATFORM=offscreen " + kAppScreens + " --report-setup --out " + folder, output), 0)
        << output;
    std::set<std::string> pictures;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.ends_with(".png"))
            pictures.insert(line);
    // Exactly four pictures, one for each report kind named in the loop below.
    EXPECT_EQ(pictures.size(), 4u) << output;
    for (const char* kind : {"archive", "notstaff_journal", "operator_journal", "settings"}) {
        const std::string path = folder + "/report_setup_" + kind + ".png";
        struct stat info {};
        EXPECT_TRUE(::stat(path.c_str(), &info) == 0 && info.st_size > 0) << path;
        EXPECT_TRUE(pictures.contains(path)) << path;
    }
}

// The demo instrument's data file as dax-sim --demo saves it.
std::string DemoDataFile(const std::string& folder, daxsim::Model model)
{
    // The instrument is built from the model's demo state and serialised with the same byte layout
    // as the data file.
    daxsim::Instrument instrument(daxsim::DemoState(model), 1);
    const std::vector<uint8_t> bytes = daxsim::DataFileBytesOfInstrument(instrument);
    ::mkdir(folder.c_str(), 0755);
    const std::string path = folder + (model == daxsim::Model::Dax01 ? "/DAX-01.daxdat" : "/DAX-02.daxdat");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(AppScreens, PicturesTheReportPreviewOfEachKind)
{
    const char* home = std::getenv("DAXCONFIG_HOME");
    const std::string folder = std::string(home ? home : "/tmp") + "/report-preview";
    // A DAX-02 data file is written first. The report runs then load it through --data.
    const std::string data = DemoDataFile(folder, daxsim::Model::Dax02);
    // Only report kinds 0 and 3 are run, each over May 2024, and each run must exit with 0.
    for (int kind : {0, 3}) {
        std::string output;
        ASSERT_EQ(RunCommand("QT_QPA_PLATFORM=offscreen " + kAppScreens + " --report " + std::to_string(kind) +
                                 " --data " + data + " --from 2024-05-01 --to 2024-05-31 --out " + folder,
                             output),
                  0)
            << output;
        for (const std::string name : {"/preview_", "/report_"}) {
            // For kind 3, the expected outputs are preview_3.png and report_3.pdf. Each path must
            // appear in the output, and each file must be nonempty.
            const std::string path = folder + name + std::to_string(kind) + (name == "/preview_" ? ".png" : ".pdf");
            EXPECT_NE(output.find(path), std::string::npos) << output;
            struct stat info {};
            EXPECT_TRUE(::stat(path.c_str(), &info) == 0 && info.st_size > 0) << path;
        }
    }
}

// What the program says in place of a report goes to the error output, with exit code 2 and
// no report file; a data file it cannot load is named (a missing one was "No such file or
// directory" alone).
TEST(AppScreens, AMessageInPlaceOfAReportIsPrinted)
{
    const char* home = std::getenv("DAXCONFIG_HOME");
    const std::string folder = std::string(home ? home : "/tmp") + "/report-message";
    const std::string data = DemoDataFile(folder, daxsim::Model::Dax02);
    const std::string broken = folder + "/broken.daxdat";
    // The text is not in the data file's format, so loading it must fail with its path named.
    std::ofstream(broken) << "not a data file";
    struct Case {
        std::string arguments;
        std::string said;
    };
    // The first case asks for a period with no journal entries. The other two give an unreadable
    // data file and an absent one.
    const Case cases[] = {
        {" --report 1 --data " + data + " --from 2020-01-01 --to 2020-01-31", "Журнал НС за выбранный период отсутствует !"},
        {" --report 0 --data " + broken, "app-screens: " + broken + ": "},
        {" --report 0 --data " + folder + "/missing.daxdat", "app-screens: " + folder + "/missing.daxdat: "},
    };
    for (const Case& c : cases) {
        std::string output;
        // Every case must exit with 2, whatever the cause.
        EXPECT_EQ(RunCommand("QT_QPA_PLATFORM=offscreen " + kAppScreens + c.arguments + " --out " + folder, output), 2)
            << c.arguments << output;
        // Unlike the argument errors, the expected text may appear anywhere in the output, not
        // only at its start.
        EXPECT_NE(output.find(c.said), std::string::npos) << c.arguments << output;
        // No .pdf path may appear in the output, since no report was exported.
        EXPECT_EQ(output.find(".pdf"), std::string::npos) << c.arguments << output;
    }
}

} // namespace
