// The main window's first size is taken from the largest device page, which a start builds
// only to measure it; the size measured is kept with what it depends on, and a later start
// under the same conditions takes it and builds those pages once the window has painted itself.

#include "app/MainFrame.h"

#include "AppTestSupport.h"
#include "UnderLocale.h"
#include "platform/RegistryStore.h"

#include <QApplication>
#include <QFont>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using apptest::Child;
using apptest::WaitFor;

const char* const kKey = TMainForm::kRegistryKey;
const char* const kValue = TMainForm::kPageSizeValue;

platform::RegistryStore Store()
{
    return platform::RegistryStore::CurrentUser();
}

// A window as the program starts it, with nothing read on its own.
struct Window {
    Window() { Child<QAction>(form, "AutoRequestAction")->setChecked(false); }
    TMainForm form;
};

// What the first start kept: its size and the kept value.
struct FirstStart {
    QSize size;
    std::string kept;
};

FirstStart StartOnce()
{
    Window first;
    EXPECT_TRUE(first.form.Frame()->LargestPagesBuilt()); // measured: nothing was kept
    return {first.form.size(), Store().ReadString(kKey, kValue, "")};
}

// The kept value's conditions (all behind the width and the height).
std::string ConditionsOf(const std::string& kept)
{
    const size_t second = kept.find(' ', kept.find(' ') + 1);
    return second == std::string::npos ? std::string() : kept.substr(second + 1);
}

class MainWindowPlace : public testsupport::UnderLocale {};
DAX_INSTANTIATE_UNDER_LOCALES(MainWindowPlace);

TEST_P(MainWindowPlace, ALaterStartTakesTheKeptSizeAndBuildsTheLargestPagesOnceItHasPainted)
{
    const FirstStart first = StartOnce();
    ASSERT_FALSE(first.kept.empty());
    ASSERT_NE(ConditionsOf(first.kept), "");

    Window again;
    EXPECT_FALSE(again.form.Frame()->LargestPagesBuilt());
    EXPECT_EQ(again.form.size(), first.size);
    again.form.show();
    ASSERT_TRUE(WaitFor([&] { return again.form.Frame()->LargestPagesBuilt(); }));
    // Measured as the first start measured them: the size stays, and so does what is kept.
    QApplication::processEvents();
    EXPECT_EQ(again.form.size(), first.size);
    EXPECT_EQ(Store().ReadString(kKey, kValue, ""), first.kept);
}

// A kept size that no longer holds under conditions the value does not name (a page too
// small) shows first, is measured again once the window has painted itself, and the window is
// given the size measured, which is kept for the next start.
TEST(MainWindowPlace, AKeptSizeThatNoLongerHoldsIsMeasuredAgainAndShown)
{
    const FirstStart first = StartOnce();
    ASSERT_TRUE(Store().WriteString(kKey, kValue, "300 200 " + ConditionsOf(first.kept)));

    Window again;
    EXPECT_FALSE(again.form.Frame()->LargestPagesBuilt());
    EXPECT_LT(again.form.height(), first.size.height());
    again.form.show();
    ASSERT_TRUE(WaitFor([&] { return again.form.size() == first.size; }));
    EXPECT_EQ(Store().ReadString(kKey, kValue, ""), first.kept);
}

// Nothing but a size the program kept under these very conditions is taken: anything else
// is measured before the window shows, as at the first start, and kept anew.
TEST(MainWindowPlace, AnythingButASizeKeptUnderTheseConditionsIsMeasuredBeforeShowing)
{
    const FirstStart first = StartOnce();
    const std::string conditions = ConditionsOf(first.kept);
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"other conditions", "812 753 program 0 0; " + conditions},
        {"no conditions", "812 753"},
        {"a width only", "812"},
        {"empty", ""},
        {"not numbers", "abc def " + conditions},
        {"width and height joined", "812x753 " + conditions},
        {"a letter in the width", "8l2 753 " + conditions},
        {"a zero width", "0 753 " + conditions},
        {"a negative height", "812 -753 " + conditions},
        {"a width past any screen", "99999999 753 " + conditions},
        {"a width past 32 bits", "99999999999999999999 753 " + conditions},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Store().WriteString(kKey, kValue, c.value));
        Window again;
        EXPECT_TRUE(again.form.Frame()->LargestPagesBuilt());
        EXPECT_EQ(again.form.size(), first.size);
        EXPECT_EQ(Store().ReadString(kKey, kValue, ""), first.kept);
    }
    // A number where a text is kept.
    ASSERT_TRUE(Store().WriteInteger(kKey, kValue, 812));
    Window again;
    EXPECT_TRUE(again.form.Frame()->LargestPagesBuilt());
    EXPECT_EQ(again.form.size(), first.size);
}

// Fonts that run wider are a condition of their own: the size kept with the usual fonts is not
// taken, and the measuring channels show whole at once.
TEST(MainWindowPlace, ASizeKeptWithOtherFontsIsMeasuredAgainBeforeShowing)
{
    const FirstStart first = StartOnce();
    const QFont font = QApplication::font();
    QFont wider = font;
    wider.setLetterSpacing(QFont::PercentageSpacing, 112);
    QApplication::setFont(wider);
    const auto restore = qScopeGuard([&font] { QApplication::setFont(font); });

    Window again;
    EXPECT_TRUE(again.form.Frame()->LargestPagesBuilt());
    EXPECT_NE(Store().ReadString(kKey, kValue, ""), first.kept);
    EXPECT_GE(again.form.width(), first.size.width());
}

// Settings that cannot be written keep nothing: every start measures, and starts alike.
TEST(MainWindowPlace, SettingsThatCannotBeWrittenAreMeasuredEveryTime)
{
    const std::filesystem::path home = std::getenv("DAXCONFIG_HOME");
    const std::filesystem::path blocker = home / "not-a-folder";
    std::ofstream(blocker) << "a file where the settings' folder would be";
    const std::string previous = std::getenv("DAXCONFIG_HOME");
    ::setenv("DAXCONFIG_HOME", (blocker / "settings").c_str(), 1);
    const auto back = qScopeGuard([&previous] { ::setenv("DAXCONFIG_HOME", previous.c_str(), 1); });

    QSize size;
    for (int start = 0; start < 2; ++start) {
        Window window;
        EXPECT_TRUE(window.form.Frame()->LargestPagesBuilt()) << "start " << start;
        if (start == 0)
            size = window.form.size();
        EXPECT_EQ(window.form.size(), size);
    }
}

} // namespace
