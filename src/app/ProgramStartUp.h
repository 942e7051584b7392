#pragma once

#include "About.h"
#include "DeviceReportFeature.h"
#include "MainFrame.h"

#include "report/designer/rpDesgn.h"
#include "report/engine/ui/EngineUi.h"

#include <optional>

class UserPrompts;

// What the program starts once its application object exists, in the order it needs: the
// report side first (for the whole run), then the main window. The program and the tests of
// its start-up go through these same steps.

// The report side: every report window asks the user through the configurator's dialogs with
// Qt's print dialogs; every report runtime with its windows (the export dialogs and the
// designer the preview's edit button opens among them) and Qt's texts in Russian are started
// before any report exists; the designer component carries the device frame's defaults.
class TDaxReportSide {
public:
    TDaxReportSide();
    ~TDaxReportSide();
    TDaxReportSide(const TDaxReportSide&) = delete;
    TDaxReportSide& operator=(const TDaxReportSide&) = delete;

private:
    QtPrintingUiService reportUi_;
    std::optional<TrpDesigner> designer_; // made once the runtimes are started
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
