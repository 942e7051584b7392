#include "AppInfo.h"
#include "Application.h"
#include "ProgramStartUp.h"
#include "UserPrompts.h"

#include <QFontDatabase>

#include <thread>

int main(int argc, char* argv[])
{
    TDaxApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DaxConfig"));
    QApplication::setApplicationVersion(QStringLiteral(DAXCONFIG_VERSION));
    // The first text the window measures waits for Qt to list the system's fonts (fontconfig's
    // set-up and the font list), a good part of the start; listed on another thread meanwhile,
    // it overlaps the window's making up to its first text. The font database serves any thread.
    std::jthread fonts([] { QFontDatabase::families(); });
    UserPrompts& prompts = UserPrompts::System();
    TDaxReportSide reportSide;
    return RunGuarded(prompts, [&] {
        TDaxMainWindow window(prompts, {QStringLiteral(DAXCONFIG_DESCRIPTION), QStringLiteral(DAXCONFIG_VERSION),
                                        QStringLiteral(DAXCONFIG_HOMEPAGE)});
        return QApplication::exec();
    });
}
