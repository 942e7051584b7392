/*
 * The program checks its own command line before any Qt object exists. It then creates the
 * application, the report side and the main window in that order and runs Qt's event loop. The
 * window and the loop run inside RunGuarded with the program's prompts.
 */
#include "AppInfo.h"
#include "Application.h"
#include "ProgramStartUp.h"
#include "UserPrompts.h"

#include "CommandLine.h"

#include <string>
#include <vector>

namespace {

const daxcli::Usage kUsage{
    "daxconfig",
    "usage: daxconfig [QT-OPTION...]\n",
    "Starts the configurator's main window. The program has no options of its own besides --help\n"
    "and -h, --version and -V; Qt's own options (-platform NAME, -style NAME, -reverse,\n"
    "-qwindowgeometry WxH+X+Y, -display DISPLAY, ...) are passed on to Qt.\n"};

} // namespace

int main(int argc, char* argv[])
{
    // Read before the application object exists, so that --help and a wrong argument are
    // answered without a display; Qt takes its own options from argv afterwards.
    daxcli::CommandLine line =
        daxcli::ReadCommandLine(daxcli::WithoutQtOptions(std::vector<std::string>(argv + 1, argv + argc)), {});
    // No operands are accepted, so any argument left after Qt's options and the program's own
    // becomes "unexpected argument".
    line.ExpectOperands(0, 0);
    if (const auto answered = daxcli::Answer(line, kUsage))
        return *answered;

    TDaxApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DaxConfig"));
    QApplication::setApplicationVersion(QStringLiteral(DAXCONFIG_VERSION));
    UserPrompts& prompts = UserPrompts::System();
    // It is made before RunGuarded and outside it, so it lives through the whole event loop and is
    // destroyed after the window.
    TDaxReportSide reportSide;
    return RunGuarded(prompts, [&] {
        TDaxMainWindow window(prompts, {QStringLiteral(DAXCONFIG_DESCRIPTION), QStringLiteral(DAXCONFIG_VERSION),
                                        QStringLiteral(DAXCONFIG_HOMEPAGE)});
        return QApplication::exec();
    });
}
