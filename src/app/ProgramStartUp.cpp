#include "ProgramStartUp.h"

#include "HelpViewer.h"

#include "report/core/Services.h"
#include "report/desktop/ReportDesktop.h"

#include <QCoreApplication>

TDaxReportSide::TDaxReportSide()
{
    ReportServices::SetUi(&reportUi_);
    ReportDesktop::startQtTranslation();
}

TDaxReportSide::~TDaxReportSide()
{
    ReportServices::SetUi(nullptr);
}

TDaxMainWindow::TDaxMainWindow(UserPrompts& prompts, AboutInfo about)
{
    form.SetPrompts(&prompts);
    form.SetHelpViewer(FolderHelpViewer::Find(QCoreApplication::applicationDirPath(), DesktopUrlOpener()));
    form.SetAboutInfo(std::move(about));
    form.SetReportFeature(&reportFeature);
    form.show();
}
