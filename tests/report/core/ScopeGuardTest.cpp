// The scope guard puts state back on every way out of a scope: the normal end and an exception
// alike, in the reverse order of the guards, and not at all once dismissed.

#include "report/core/ScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(ScopeGuard, RunsAtTheNormalEndAndOnAFailureInReverseOrder)
{
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failure" : "normal end");
        std::vector<int> ran;
        try {
            const ScopeGuard first([&] { ran.push_back(1); });
            const ScopeGuard second([&] { ran.push_back(2); });
            if (fail)
                throw std::runtime_error("failed");
        } catch (const std::runtime_error&) {
            EXPECT_TRUE(fail);
        }
        EXPECT_EQ(ran, (std::vector<int>{2, 1}));
    }
}

TEST(ScopeGuard, DismissedRunsNothing)
{
    int runs = 0;
    {
        ScopeGuard guard([&] { ++runs; });
        guard.Dismiss();
    }
    EXPECT_EQ(runs, 0);
}

TEST(ScopeGuard, SetForScopeHoldsTheValueAndGivesTheOldOneBack)
{
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failure" : "normal end");
        bool flag = false;
        std::string text = "before";
        try {
            const auto flagged = SetForScope(flag, true);
            const auto written = SetForScope(text, "during");
            EXPECT_TRUE(flag);
            EXPECT_EQ(text, "during");
            if (fail)
                throw std::runtime_error("failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_FALSE(flag);
        EXPECT_EQ(text, "before");
    }
}

TEST(ScopeGuard, KeepForScopeGivesBackTheValueTheScopeBeganWith)
{
    double y = 10;
    {
        const auto kept = KeepForScope(y);
        y = 20;
        y += 5;
    }
    EXPECT_EQ(y, 10);
}

} // namespace
