// The real daxconfig, started as a user starts it: the built program (its own start-up, Qt's
// plugins, every library it links) on the offscreen platform, with settings of its own whose
// TCP channel points at dax-sim --demo (written by the simulator, as scripts/run --demo does),
// and HOME and XDG_CONFIG_HOME of its own, so that nothing of the user's is read or written.
// The program's command line has only --help of its own, answered as the tools answer theirs
// and before any display is needed; Qt's own options go to Qt. The user is the start driver, a Qt
// generic plugin that Qt's own start-up loads into the program (QT_QPA_GENERIC_PLUGINS): it
// presses "Открыть", waits until the page shown is read (or reads everything and shows the page
// a test looks at) and closes the window. The program must end with 0.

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
        const std::string line = simulator.ReadLine(testsupport::kLineWait);
        seen += line + "\n";
        if (line.find(" on tcp ") != std::string::npos)
            return true;
        if (line.empty())
            return false;
    }
    return false;
}

// The program run as a user starts it, offscreen on this platform (with its arguments after a
// colon), its user the start driver with this plan; the driver's notes come back one a line.
struct DrivenRun {
    testsupport::ProgramRun run;
    std::vector<std::string> notes;
    std::string driver; // the notes as one text
};

// With no platform the program's own arguments must choose one (and no display is there to
// fall back on).
DrivenRun RunDriven(const std::string& home, const std::string& plan, const std::string& platform = "offscreen",
                    const std::vector<std::string>& arguments = {})
{
    const std::string report = home + "/driver.txt";
    std::filesystem::remove(report);
    std::filesystem::create_directories(home + "/config");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    if (platform.empty()) {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            ::unsetenv(name);
    } else {
        ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    }
    ::setenv("QT_PLUGIN_PATH", Absolute(DAX_START_DRIVER_PLUGINS).c_str(), 1);
    ::setenv("QT_QPA_GENERIC_PLUGINS", "daxstartdriver", 1);
    ::setenv("DAX_START_DRIVER_REPORT", report.c_str(), 1);
    ::setenv("DAX_START_DRIVER_PLAN", plan.c_str(), 1);
    std::vector<std::string> argv = {Absolute(DAXCONFIG_PATH)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    DrivenRun driven;
    driven.run = testsupport::RunProgram(argv);
    for (const char* name : {"QT_QPA_GENERIC_PLUGINS", "QT_PLUGIN_PATH", "DAX_START_DRIVER_REPORT", "DAX_START_DRIVER_PLAN"})
        ::unsetenv(name);
    driven.driver = FileText(report);
    driven.notes = Lines(driven.driver);
    return driven;
}

// dax-sim --demo listening, with the program's settings written into home.
void StartDemo(Subprocess& simulator, const std::string& home)
{
    ASSERT_TRUE(simulator.Started());
    std::string seen;
    ASSERT_TRUE(WaitForDemo(simulator, seen)) << seen;
    ASSERT_TRUE(std::filesystem::exists(home + "/registry.json"));
}

} // namespace

TEST(ProgramStart, OpensTheDemoChannelReadsThePageShownAndEndsCleanly)
{
    const std::string home = std::getenv("DAXCONFIG_HOME");
    Subprocess simulator({Absolute(DAXSIM_PATH), "--demo", "--tcp", "127.0.0.1:0", "--configurator-settings", home,
                          "--log-requests"});
    StartDemo(simulator, home);

    // The program's environment: its own home and settings, the offscreen platform, the driver.
    const DrivenRun driven = RunDriven(home, "page");
    const std::string& driver = driven.driver;
    EXPECT_EQ(driven.run.status, 0) << driven.run.out << driven.run.err << "\n" << driver;
    const std::vector<std::string>& lines = driven.notes;
    ASSERT_GE(lines.size(), 5u) << driver << driven.run.err;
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

// The first window on a screen of 1600 x 1000, everything read from the demo instrument: the
// measuring channels, the widest page, show every control whole, the pressure channels' states
// (red where a channel is off) the last of them, and the page does not scroll sideways.
TEST(ProgramStart, TheMeasuringChannelsShowWholeAfterAReadOnA1600By1000Screen)
{
    const std::string home = std::getenv("DAXCONFIG_HOME");
    Subprocess simulator({Absolute(DAXSIM_PATH), "--demo", "--tcp", "127.0.0.1:0", "--configurator-settings", home});
    StartDemo(simulator, home);
    const std::string screens = home + "/screen.json";
    std::ofstream(screens) << R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
                              R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";

    const DrivenRun driven = RunDriven(home, "channels", "offscreen:configfile=" + screens);
    const std::string& driver = driven.driver;
    EXPECT_EQ(driven.run.status, 0) << driven.run.err << "\n" << driver;
    ASSERT_FALSE(driven.notes.empty()) << driven.run.err;
    EXPECT_EQ(driven.notes.back(), "closing") << driver;
    EXPECT_NE(driver.find("read everything"), std::string::npos) << driver;
    EXPECT_NE(driver.find("scrolls sideways: no"), std::string::npos) << driver;
    int states = 0;
    int off = 0;
    for (const std::string& line : driven.notes) {
        EXPECT_FALSE(line.starts_with("cut: ")) << line;
        EXPECT_FALSE(line.starts_with("window shown")) << line;
        states += line.starts_with("state: P_Status") ? 1 : 0;
        off += line.starts_with("state: P_Status") && line.find("Отключен") != std::string::npos ? 1 : 0;
    }
    // Six pressure channels, the demo's off ones among them, as the read showed them.
    EXPECT_EQ(states, 6) << driver;
    EXPECT_GT(off, 0) << driver;
}

// The command line answered as the tools answer theirs, with no display and no platform (the
// answer comes before Qt starts): --help and -h print the usage on standard output with 0; a
// wrong argument is told with the synopsis on standard error with 2, and no window opens (the
// start driver, which Qt's start-up would load, notes nothing).
TEST(ProgramStart, HelpAndAWrongArgumentAreAnsweredWithoutAWindow)
{
    const std::string home = std::getenv("DAXCONFIG_HOME");
    const std::string synopsis = "usage: daxconfig [QT-OPTION...]\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string mistake; // empty: the help, or the version
        bool version = false;
    };
    const Case cases[] = {
        {{"--help"}, 0, ""},
        {{"-h"}, 0, ""},
        {{"-reverse", "--help"}, 0, ""},
        {{"--version"}, 0, "", true},
        {{"-V"}, 0, "", true},
        {{"-platform", "offscreen", "--version"}, 0, "", true},
        {{"--bogus"}, 2, "unknown option \"--bogus\""},
        {{"-style", "Fusion", "--bogus"}, 2, "unknown option \"--bogus\""},
        {{"report.daxdat"}, 2, "unexpected argument \"report.daxdat\""},
        {{"-bogus"}, 2, "unknown option \"-bogus\""},
        {{"-v"}, 2, "unknown option \"-v\""},
        {{"-style"}, 2, "unknown option \"-style\""}, // Qt's, without its value
        {{"-platform", ""}, 2, "unknown option \"-platform\""}, // an empty value is none
        {{"--", "-v"}, 2, "unexpected argument \"-v\""}, // "--" ends the options
        {{"--", "-style", "Fusion"}, 2, "unexpected argument \"-style\""}, // Qt's too
        {{""}, 2, "an empty argument"}, // names no file
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += argument + " ";
        SCOPED_TRACE(shown);
        const DrivenRun driven = RunDriven(home, "page", "", c.arguments);
        EXPECT_EQ(driven.run.status, c.status) << driven.run.err;
        EXPECT_TRUE(driven.notes.empty()) << driven.driver;
        if (c.version) {
            // The version the about box shows, read from the build's own project line.
            EXPECT_EQ(driven.run.out, "daxconfig " + std::string(DAXCONFIG_PROJECT_VERSION) + "\n");
            EXPECT_EQ(driven.run.err, "");
        } else if (c.mistake.empty()) {
            EXPECT_TRUE(driven.run.out.starts_with(synopsis + "\n")) << driven.run.out;
            EXPECT_NE(driven.run.out.find("Qt's own options"), std::string::npos) << driven.run.out;
            EXPECT_EQ(driven.run.err, "");
        } else {
            EXPECT_EQ(driven.run.out, "");
            EXPECT_EQ(driven.run.err, "daxconfig: " + c.mistake + "\n" + synopsis);
        }
    }
}

// Qt's own options reach Qt: the platform given as an argument alone (no platform in the
// environment, no display), a style and the reversed layout, and the program starts, reads the
// page shown and ends with 0 as it does without them.
TEST(ProgramStart, QtsOwnOptionsGoToQtAndTheProgramStarts)
{
    const std::string home = std::getenv("DAXCONFIG_HOME");
    Subprocess simulator({Absolute(DAXSIM_PATH), "--demo", "--tcp", "127.0.0.1:0", "--configurator-settings", home});
    StartDemo(simulator, home);
    const DrivenRun driven = RunDriven(home, "page", "", {"-platform", "offscreen", "--style", "Fusion", "-reverse"});
    EXPECT_EQ(driven.run.status, 0) << driven.run.err << "\n" << driven.driver;
    ASSERT_FALSE(driven.notes.empty()) << driven.run.err;
    EXPECT_EQ(driven.notes.front(), "loaded");
    EXPECT_NE(driven.driver.find("opened: Закрыть"), std::string::npos) << driven.driver;
    EXPECT_EQ(driven.notes.back(), "closing") << driven.driver;
}

// The dynamic linker looks every symbol the program and its libraries use up in the libraries
// in the order it loaded them, the program's own first: Qt's three main libraries and the C++
// and C runtimes, where nearly all of them are, come before the others the program names, in
// the order they had among them (so each symbol binds where it did). The loader's own list
// (LD_TRACE_LOADED_OBJECTS, what ldd shows) gives that order without starting the program. The
// sanitizer builds keep their runtime's order, which must come first.
TEST(ProgramStart, QtAndTheRuntimesAreTheFirstLibrariesSearched)
{
    ::setenv("LD_TRACE_LOADED_OBJECTS", "1", 1);
    const testsupport::ProgramRun run = testsupport::RunProgram({Absolute(DAXCONFIG_PATH)});
    ::unsetenv("LD_TRACE_LOADED_OBJECTS");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names;
    for (const std::string& line : Lines(run.out)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name.starts_with("libasan") || name.starts_with("libtsan"))
            GTEST_SKIP() << "a sanitizer build: its runtime comes first";
        if (!name.empty() && !name.starts_with("linux-vdso"))
            names.push_back(name);
    }
    const std::vector<std::string> first = {"libQt6Widgets.so.6", "libQt6Gui.so.6", "libQt6Core.so.6",
                                            "libstdc++.so.6", "libm.so.6", "libc.so.6"};
    ASSERT_GE(names.size(), first.size()) << run.out;
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + first.size()), first) << run.out;
}
