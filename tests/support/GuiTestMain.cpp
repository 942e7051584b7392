// Entry point of the tests that make widgets: one QApplication for the whole run. Built with
// DAX_FRAMED_DISPLAY, the application shows its windows on an X display of the program's own
// with a window manager (FramingDisplay), started before it and ended after it.
#include "TestMain.h"

#ifdef DAX_FRAMED_DISPLAY
#include "FramingDisplay.h"

#include <cstdio>
#endif

#include <QApplication>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {

// The offscreen platform's own screen is 800 by 800 pixels; windows that size themselves for
// their screen are tested on one of a desktop's size instead.
constexpr const char* kDesktopScreen =
    R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
    R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";

} // namespace

#ifdef DAX_FRAMED_DISPLAY
// The display's size: a desktop's, room for a designer window and its dialogs side by side.
constexpr int kFramedWidth = 1600;
constexpr int kFramedHeight = 1000;
#endif

int main(int argc, char** argv)
{
#ifdef DAX_FRAMED_DISPLAY
    // Sets DISPLAY and QT_QPA_PLATFORM (xcb) for the application below.
    testsupport::FramingDisplay display(kFramedWidth, kFramedHeight);
    if (!display.Ready()) {
        std::fprintf(stderr, "no display of the program's own:\n%s", display.Diagnosis().c_str());
        return 1;
    }
#endif
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty())
        platform = "offscreen";
    QTemporaryFile screens; // read while the application starts
    if (platform == "offscreen" && screens.open()) {
        screens.write(kDesktopScreen);
        screens.flush();
        platform += ":configfile=" + QFile::encodeName(screens.fileName());
    }
    qputenv("QT_QPA_PLATFORM", platform);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    InstallTestEnvironment();
    return RUN_ALL_TESTS();
}
