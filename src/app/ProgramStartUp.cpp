#include "ProgramStartUp.h"

#include "report/desktop/HelpViewer.h"

#include "report/core/Services.h"
#include "report/designer/DesignerRuntime.h"
#include "report/desktop/ReportDesktop.h"
#include "report/model/rpClass_services.h"
#include "report/script/ui/ChoiceBoxes.h"

#include <QCoreApplication>

TDaxReportSide::TDaxReportSide()
{
    ReportServices::SetUi(&reportUi_);
    ReportDesktop::startQtTranslation();
    // The boxes and lists of every window, the channel and options dialogs' too, change only by
    // a choice.
    ChoiceBoxes::Install();
    // Reports show numbers and dates as the designer's editors do: in the system's formats.
    MutableModelServices().ReportFormats = []() -> const FormatSettings& { return DesignerRuntime::Formats(); };
}

TDaxReportSide::~TDaxReportSide()
{
    MutableModelServices().ReportFormats = nullptr;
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
