#pragma once

// Tests that set up what a process cannot take back, or need a process without what others
// leave: fontconfig reads its configuration (a font folder of the test's own,
// PrivateFonts::UseInThisProcess) once, when the process first asks it for a font, and keeps
// it, as Qt keeps its list of fonts (an application font too) and the report font resolver
// the faces it resolved, until the process ends; the report windows' start-up keeps Qt's
// translation for the application's life. Such a test runs alone in a process: ctest starts it
// so where it is listed alone (ALONE in its program's dax_add_test, or a costly test); in a run
// of several tests (its program started with no filter, or a group of its suite) it runs again,
// alone, in a process of its program's own, and that run's outcome is its own.

#include "Subprocess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// Whether this process runs the current test and no other.
inline bool AloneInThisProcess()
{
    return testing::UnitTest::GetInstance()->test_to_run_count() == 1;
}

// Runs the current test alone in a process of this program's own: its failure is this test's,
// with what that process printed; its skip is this test's skip.
inline void RunInAProcessOfItsOwn()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    ASSERT_FALSE(error) << "the test program's own file is not known: " << error.message();
    const ProgramRun run = RunProgram({self.string(), "--gtest_filter=" + name});
    const std::string told = "\n--- " + name + " alone in a process of its own ---\n" + run.out + run.err;
    ASSERT_EQ(run.status, 0) << told;
    if (run.out.find("[  SKIPPED ] 1 test") != std::string::npos)
        GTEST_SKIP() << told;
    ASSERT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos) << "the test did not run:" << told;
    std::printf("[  ALONE   ] %s passed in a process of its own\n", name.c_str());
}

} // namespace testsupport

// The first statement of a test that needs a process of its own: in a process that runs other
// tests too, the test runs in a process of its own instead and takes its outcome from there.
// The fixture's SetUp sets nothing up in such a process (AloneInThisProcess is false there).
#define DAX_ALONE_IN_ITS_OWN_PROCESS()                  \
    do {                                                \
        if (!testsupport::AloneInThisProcess()) {       \
            testsupport::RunInAProcessOfItsOwn();       \
            return;                                     \
        }                                               \
    } while (false)
