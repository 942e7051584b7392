// The C locale for the calls whose numbers go into files: a scope switches the calling thread
// to it and gives the thread its own locale back, other threads keeping theirs meanwhile.
#include "platform/CLocale.h"

#include "UnderLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string Printed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The decimal separator the process's locale gives printf: a comma under the Russian one.
std::string LocaleSeparator()
{
    return Printed(0.5).substr(1, 1);
}

class CLocaleUnderLocale : public testsupport::UnderLocale {};

TEST_P(CLocaleUnderLocale, AScopeWritesAPointAndGivesTheThreadItsLocaleBack)
{
    const std::string own = LocaleSeparator();
    EXPECT_EQ(own, std::string(GetParam()) == "C" ? "." : ",");
    {
        const platform::CLocaleScope c;
        EXPECT_EQ(Printed(10.75), "10.75");
        EXPECT_EQ(std::strtod("0.36", nullptr), 0.36);
        // Another thread meanwhile keeps the process's locale.
        std::string other;
        std::thread([&other] { other = LocaleSeparator(); }).join();
        EXPECT_EQ(other, own);
        {
            const platform::CLocaleScope nested;
            EXPECT_EQ(Printed(1.5), "1.50");
        }
        EXPECT_EQ(Printed(1.5), "1.50");
    }
    EXPECT_EQ(LocaleSeparator(), own);
    EXPECT_EQ(strtod_l("2,5", nullptr, platform::CLocale()), 2);
}

DAX_INSTANTIATE_UNDER_LOCALES(CLocaleUnderLocale);

} // namespace
