#include "AppInfo.h"
#include "Application.h"
#include "ProgramStartUp.h"
#include "UserPrompts.h"

int main(int argc, char* argv[])
{
    TDaxApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DaxConfig"));
    QApplication::setApplicationVersion(QStringLiteral(DAXCONFIG_VERSION));
    UserPrompts& prompts = UserPrompts::System();
    TDaxReportSide reportSide;
    return RunGuarded(prompts, [&] {
        TDaxMainWindow window(prompts, {QStringLiteral(DAXCONFIG_DESCRIPTION), QStringLiteral(DAXCONFIG_VERSION),
                                        QStringLiteral(DAXCONFIG_HOMEPAGE)});
        return QApplication::exec();
    });
}
