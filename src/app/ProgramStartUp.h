#pragma once

#include "About.h"
#include "DeviceReportFeature.h"
#include "MainFrame.h"

#include "report/engine/ui/EngineUi.h"

class UserPrompts;

// What the program starts once its application object exists, in the order it needs: the
// report side first (for the whole run), then the main window. The program and the tests of
// its start-up go through these same steps.

// The report side: every report window asks the user through the configurator's dialogs with
// Qt's print dialogs, and Qt's texts are in Russian from the start (the device side's questions
// and file dialogs use them too); every report's script formats numbers and dates in the
// system's formats. The report runtimes start with the first report (the main window's report
// feature starts them).
class TDaxReportSide {
public:
    TDaxReportSide();
    ~TDaxReportSide();
    TDaxReportSide(const TDaxReportSide&) = delete;
    TDaxReportSide& operator=(const TDaxReportSide&) = delete;

private:
    QtPrintingUiService reportUi_;
};

// The main window with the program's prompts, help folder, about box and report feature,
// shown.
struct TDaxMainWindow {
    TDaxMainWindow(UserPrompts& prompts, AboutInfo about);
    TDaxMainWindow(const TDaxMainWindow&) = delete;
    TDaxMainWindow& operator=(const TDaxMainWindow&) = delete;

    // Outlives the window, whose frames keep the feature's report state.
    DeviceReportFeature reportFeature;
    TMainForm form;
};
