// The commands that open the settings dialogs (page settings, report options, designer
// options) and the designer values only those dialogs set.

#include "rpDesgnForm.h"

#include "rpDesgnWorkspace.h"
#include "rpOptionsEditor.h"
#include "rpPageEditor.h"
#include "rpReportEditor.h"
#include "rpSynMemo.h"

#include "report/core/Services.h"
#include "report/engine/ui/rpCtrls.h"
#include "report/model/rpClass_pages.h"

#include <QAction>

// Wires the three settings actions to their commands, each run inside Guard. The commands check
// the designer's restrictions themselves, so the connections are made whatever those restrictions
// are.
void TrpDesignerForm::ConnectSettingsCommands()
{
    connect(Action(QStringLiteral("PageSettingsCmd")), &QAction::triggered, this,
            [this] { Guard([this] { PageSettingsCmdExecute(); }); });
    connect(Action(QStringLiteral("ReportOptionsCmd")), &QAction::triggered, this,
            [this] { Guard([this] { ReportOptionsCmdExecute(); }); });
    connect(Action(QStringLiteral("OptionsCmd")), &QAction::triggered, this,
            [this] { Guard([this] { OptionsCmdExecute(); }); });
}

void TrpDesignerForm::PageSettingsCmdExecute()
{
    auto* page = dynamic_cast<TrpReportPage*>(Page());
    // A subreport's page takes its settings from the page holding the subreport.
    if (!CheckOp(drDontChangePageOptions) || page == nullptr || page->IsSubReport())
        return;
    // The page is resized only when three things hold: the dialog was accepted, it reports its
    // changes applied, and ModifiedIfChanged returns true. A cancelled dialog leaves the page
    // dimensions as they were.
    TrpPageEditorForm form(this, this);
    if (form.Execute() == mrOk && form.Applied() && ModifiedIfChanged())
        UpdatePageDimensions();
}

void TrpDesignerForm::ReportOptionsCmdExecute()
{
    if (!CheckOp(drDontChangeReportOptions))
        return;
    // As with page settings, nothing after the dialog runs unless it was accepted and applied.
    TrpReportEditorForm form(this, this);
    if (form.Execute() != mrOk || !form.Applied())
        return;
    // The printer may have changed, and with it the fonts it offers.
    if (auto* fonts = dynamic_cast<TrpFontComboBox*>(Control(QStringLiteral("FontNameCB"))))
        fonts->PopulateList();
    ModifiedIfChanged();
}

void TrpDesignerForm::OptionsCmdExecute()
{
    // The units are read before the dialog runs, so that a unit chosen there can be told from one
    // kept.
    const TrpDesignerUnits before = FUnits;
    TrpOptionsEditor form(this, this);
    if (form.Execute() != mrOk || !form.Applied())
        return;
    // Only a changed unit is copied to FOldUnits; accepting the dialog with the same unit leaves
    // FOldUnits as it was.
    if (FUnits != before)
        FOldUnits = FUnits;
    // Grid, workspace and code window are refreshed after every accepted dialog, whichever option
    // changed.
    UpdateWorkspaceGrid();
    FWorkspace->UpdateView();
    FCodeWindow->update();
}

// Like the other setters below, this stores the value in its field and passes it on to the
// workspace. Only this one also repaints the workspace.
void TrpDesignerForm::SetGridLCD(bool value)
{
    FGridLCD = value;
    FWorkspace->SetGridLCD(value);
    FWorkspace->update();
}

void TrpDesignerForm::SetFreeBands(bool value)
{
    FFreeBands = value;
    FWorkspace->SetFreeBandsPlacement(value);
}

void TrpDesignerForm::SetBandsGap(int value)
{
    FBandsGap = value;
    FWorkspace->SetGapBetweenBands(value);
}

void TrpDesignerForm::SetShowBandCaptions(bool value)
{
    FShowBandCaptions = value;
    FWorkspace->SetShowBandCaptions(value);
}

void TrpDesignerForm::SetScriptFont(const QString& name, int size)
{
    FScriptFontName = name;
    FScriptFontSize = size;
    QFont font(name);
    // The editor font never goes below 1 point: a size of 0 or -3 gives a 1-point font, while
    // FScriptFontSize keeps the value exactly as passed.
    font.setPointSize(std::max(1, size));
    FCodeWindow->SetEditorFont(font);
}
