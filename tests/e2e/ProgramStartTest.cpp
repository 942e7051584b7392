// The real daxconfig, started as a user starts it: the built program (its own start-up, Qt's
// plugins, every library it links) on the offscreen platform, with settings of its own whose
// TCP channel points at dax-sim --demo (written by the simulator, as scripts/run --demo does),
// and HOME and XDG_CONFIG_HOME of its own, so that nothing of the user's is read or written.
// The program has no command line of its own; the user is the start driver, a Qt generic plugin
// that Qt's own start-up loads into the program (QT_QPA_GENERIC_PLUGINS): it presses "Открыть",
// waits until the page shown is read and closes the window. The program must end with 0.

#include "Subprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::Subprocess;

std::string Absolute(const char* path)
{
    return std::filesystem::absolute(path).lexically_normal().string();
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The simulator's "on tcp" line: it listens and has written the program's settings.
bool WaitForDemo(Subprocess& simulator, std::string& seen)
{
    for (int i = 0; i < 20; ++i) {
        const std::string line = simulator.ReadLine(std::chrono::seconds(60));
        seen += line + "\n";
        if (line.find(" on tcp ") != std::string::npos)
            return true;
        if (line.empty())
            return false;
    }
    return false;
}

} // namespace

TEST(ProgramStart, OpensTheDemoChannelReadsThePageShownAndEndsCleanly)
{
    const std::string home = std::getenv("DAXCONFIG_HOME");
    const std::string report = home + "/driver.txt";
    Subprocess simulator({Absolute(DAXSIM_PATH), "--demo", "--tcp", "127.0.0.1:0", "--configurator-settings", home,
                          "--log-requests"});
    ASSERT_TRUE(simulator.Started());
    std::string seen;
    ASSERT_TRUE(WaitForDemo(simulator, seen)) << seen;
    ASSERT_TRUE(std::filesystem::exists(home + "/registry.json"));

    // The program's environment: its own home and settings, the offscreen platform, the driver.
    std::filesystem::create_directories(home + "/config");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_PLUGIN_PATH", Absolute(DAX_START_DRIVER_PLUGINS).c_str(), 1);
    ::setenv("QT_QPA_GENERIC_PLUGINS", "daxstartdriver", 1);
    ::setenv("DAX_START_DRIVER_REPORT", report.c_str(), 1);
    const testsupport::ProgramRun run = testsupport::RunProgram({Absolute(DAXCONFIG_PATH)});
    ::unsetenv("QT_QPA_GENERIC_PLUGINS");
    ::unsetenv("QT_PLUGIN_PATH");
    ::unsetenv("DAX_START_DRIVER_REPORT");

    const std::string driver = FileText(report);
    EXPECT_EQ(run.status, 0) << run.out << run.err << "\n" << driver;
    const std::vector<std::string> lines = Lines(driver);
    ASSERT_GE(lines.size(), 5u) << driver << run.err;
    EXPECT_EQ(lines[0], "loaded");
    EXPECT_EQ(lines[2], "button: Открыть") << driver;
    EXPECT_EQ(lines[3], "opened: Закрыть") << driver;
    int read = 0;
    for (const std::string& line : lines) {
        read += line.starts_with("read: ") ? 1 : 0;
        EXPECT_EQ(line.find("window shown"), std::string::npos) << line;
        EXPECT_EQ(line.find("no progress"), std::string::npos) << line;
    }
    // The page shown at start-up holds a heat system's current values.
    EXPECT_GT(read, 0) << driver;
    EXPECT_NE(driver.find("Current = "), std::string::npos) << driver;
    EXPECT_EQ(lines.back(), "closing") << driver;

    // The instrument was asked for registers (function 3), as the page's read does.
    EXPECT_EQ(simulator.Stop(), 0);
    std::string requests;
    for (std::string line = simulator.ReadLine(std::chrono::seconds(5)); !line.empty();
         line = simulator.ReadLine(std::chrono::seconds(5)))
        requests += line + "\n";
    EXPECT_NE(("\n" + requests).find("\n0x03 "), std::string::npos) << requests;
}
