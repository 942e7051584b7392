// The designer window with its report: reloading, page switching, page tabs, dialog pages,
// selection and modification, and the keys the window takes first.

#include "rpDesgnForm.h"

#include "rpDataTree.h"
#include "rpDesgnCtrls.h"
#include "rpDesgnForm_internal.h"
#include "rpDsgnIntfEditors.h"
#include "rpInsp.h"
#include "rpReportTree.h"
#include "rpSynMemo.h"

#include "report/core/Rounding.h"
#include "report/core/gui/QtConversions.h"
#include "report/engine/rpDMPClass.h"
#include "report/engine/rpPictureCache.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpRes.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QWheelEvent>

namespace {

} // namespace

// These three tests go by the dynamic type of Page(), so when Page() is null (the script tab) all
// three are false.
bool TrpDesignerForm::IsReportPageShown() const
{
    return dynamic_cast<TrpReportPage*>(Page()) != nullptr;
}

bool TrpDesignerForm::IsDialogPageShown() const
{
    return dynamic_cast<TrpDialogPage*>(Page()) != nullptr;
}

bool TrpDesignerForm::IsDataPageShown() const
{
    return dynamic_cast<TrpDataPage*>(Page()) != nullptr;
}

// Empties the object lists and the inspector and stops workspace and inspector repaints ahead of
// work that may replace the report's objects; the matching EnableUpdate calls are in
// FillObjectLists, which SetPage reaches after the reload.
void TrpDesignerForm::Lock()
{
    Objects().clear();
    SelectedObjects().clear();
    DetachDialogForm();
    // The inspector forgets the objects too: the work under the lock may free them, and the
    // reload repaints the inspector before the new selection reaches it.
    FInspector->Inspect({});
    FInspector->DisableUpdate();
    FWorkspace->DisableUpdate();
    // The reload that follows a lock may free the shown page.
    FWorkspace->SetPage(nullptr);
}

void TrpDesignerForm::ReloadReport()
{
    TrpReport* report = Report();
    // A report without pages gets a data page named Data and a first design page named Page1,
    // which is a dot-matrix page when the report is a dot-matrix one.
    if (report->PagesCount() == 0) {
        auto* data = new TrpDataPage(report);
        data->SetName(QStringLiteral("Data"));
        TrpReportPage* page = report->DotMatrixReport ? new TrpDMPPage(report) : new TrpReportPage(report);
        page->SetName(QStringLiteral("Page1"));
        page->SetDefaults();
    }
    if (!IsPreviewDesigner())
        report->CheckDataPage();
    FCodeWindow->SetLines(report->ScriptText());
    UpdateScriptLanguage();
    // -2 shows the first page that is not the data page, so a loaded report opens on a design page
    // rather than on the data or script tab.
    ReloadPages(-2);
    UpdateRecentFiles(report->FileName());
    UpdateCaption();
    UpdateStyleList();
    // The cache is emptied and filled again from every picture view of the new report, so no entry
    // is left from the report loaded before.
    if (FPictureCache != nullptr) {
        FPictureCache->Clear();
        for (TrpComponent* object : report->AllObjects()) {
            if (auto* picture = dynamic_cast<TrpPictureView*>(object))
                FPictureCache->AddPicture(picture);
        }
    }
    // The undo history starts over; SetModified(false) then adds the loaded report as the first
    // snapshot, since SetModified adds an undo step whenever there is an undo buffer.
    if (FUndoBuffer != nullptr)
        FUndoBuffer->ClearUndo();
    SetModified(false);
}

// index picks the page shown after the tabs are rebuilt: -1 shows the script, -2 the first page
// that is not a data page, a valid page index that page, and anything else page 0 if the report
// has pages.
void TrpDesignerForm::ReloadPages(int32_t index)
{
    DetachDialogForm();
    TrpReport* report = Report();
    FChangingTab = true;
    while (FTabs->count() > 0)
        FTabs->removeTab(0);
    // Tab 0 is the script and page i of the report gets tab i + 1; SetPage, TabClicked, TabDrop
    // and the position store all count tabs this way.
    FTabs->addTab(ResourceText(u"dsCode"));
    int designPages = 0; // pages other than the data page, counted as their names count them
    for (int i = 0; i < report->PagesCount(); ++i) {
        TrpComponent* page = report->Pages(i);
        if (dynamic_cast<TrpDataPage*>(page) == nullptr)
            ++designPages;
        page->SetDesigning(true);
        QString caption;
        auto* reportPage = dynamic_cast<TrpReportPage*>(page);
        // A sub-report's page is captioned with its sub-report's name, the data page with the
        // resource text and a named page with its name. Example: with pages Data and an unnamed
        // report page, the second page's tab reads BaseName() followed by 1, because designPages
        // was raised to 1 before the caption was built.
        if (reportPage != nullptr && reportPage->SubReport() != nullptr)
            caption = reportPage->SubReport()->Name();
        else if (dynamic_cast<TrpDataPage*>(page) != nullptr)
            caption = ResourceText(u"dsData");
        else if (!page->Name().isEmpty())
            caption = page->Name();
        else
            // A page without a name (the prepared page the preview hands over) reads as a new
            // page of a report is named ("Page1"), so both designers name pages alike.
            caption = page->BaseName() + QString::number(designPages);
        FTabs->addTab(caption);
    }
    FChangingTab = false;
    // Until SetPage sets it, no tab is current; with index -2 and a data page as the report's only
    // page it stays -1, and saving and restoring the scroll position then do nothing.
    FCurrentTab = -1;
    if (index == -1) {
        SetPage(nullptr);
    } else if (index == -2) {
        for (int i = 0; i < report->PagesCount(); ++i) {
            if (dynamic_cast<TrpDataPage*>(report->Pages(i)) == nullptr) {
                SetPage(report->Pages(i));
                break;
            }
        }
    } else if (index >= 0 && index < report->PagesCount()) {
        SetPage(report->Pages(index));
    } else if (report->PagesCount() > 0) {
        SetPage(report->Pages(0));
    }
}

// Shows a page, or the script when page is null. It syncs the tab bar, switches the stacked panels
// and sets units, colour, grid, scale and size by the page's kind, then rebuilds the object lists
// and restores the scroll position. A page that is not in the report leaves tab 0 selected.
void TrpDesignerForm::SetPage(TrpComponent* page)
{
    TrpCustomDesigner::SetPage(page);
    TrpReport* report = Report();
    int tab = 0;
    if (page != nullptr) {
        for (int i = 0; i < report->PagesCount(); ++i) {
            if (report->Pages(i) == page)
                tab = i + 1;
        }
    }
    FChangingTab = true;
    FTabs->setCurrentIndex(tab);
    FChangingTab = false;
    FCurrentTab = tab;

    DetachDialogForm();
    // Any page shows the sheet panel and no page shows the code panel; a dialog page then moves on
    // to the dialog host in AttachDialogForm.
    FPagesStack->setCurrentWidget(page != nullptr ? FScrollBoxPanel : static_cast<QWidget*>(FCodePanel));
    UpdateObjectsToolbar();
    UpdateControls();
    if (page == nullptr) {
        FCodeWindow->setFocus();
        return;
    }
    if (auto* reportPage = dynamic_cast<TrpReportPage*>(page)) {
        FWorkspace->SetColor(FWorkspaceColor);
        FWorkspace->SetShowGrid(FShowGrid);
        FWorkspace->SetScale(FScale);
        // Dot-matrix pages are measured in characters; other report pages go back to the units
        // kept in FOldUnits.
        SetUnits(reportPage->IsDotMatrixPage() ? duChars : FOldUnits);
        UpdatePageDimensions();
        if (isVisible())
            FScrollBox->setFocus();
    } else if (auto* dialogPage = dynamic_cast<TrpDialogPage*>(page)) {
        // Dialog pages are drawn in pixels at scale 1 from the origin, sized from the page's own
        // Width and Height with no margins, and the dialog's window then hosts the workspace.
        SetUnits(duPixels);
        FDialogForm = dialogPage->DialogForm();
        FWorkspace->SetColor(dialogPage->Color());
        FWorkspace->SetShowGrid(FShowGrid);
        FWorkspace->SetOrigin(QPoint(0, 0));
        FWorkspace->SetScale(1);
        FWorkspace->SetPageDimensions(RoundPixel(dialogPage->Width()), RoundPixel(dialogPage->Height()), QMargins());
        UpdateWorkspaceGrid();
        AttachDialogForm();
    } else if (dynamic_cast<TrpDataPage*>(page) != nullptr) {
        SetUnits(duPixels);
        FWorkspace->SetColor(FWorkspaceColor);
        FWorkspace->SetScale(1);
        FWorkspace->SetShowGrid(false);
        UpdateWorkspaceGrid();
        UpdatePageDimensions();
        if (isVisible())
            FScrollBox->setFocus();
    } else {
        // Any other page class is added to the report's errors instead of being shown; the object
        // lists are still filled below.
        report->AddErrors({QStringLiteral("Page object is not page")});
    }
    FillObjectLists();
    // Brings back the scroll position that SavePagePosition kept for this tab, if there is one.
    RestorePagePosition();
}

// Objects holds every object of the page, then the report, then the page itself, and the selection
// starts as the page alone; with no page both lists stay empty.
void TrpDesignerForm::FillObjectLists()
{
    TrpComponent* page = Page();
    Objects().clear();
    SelectedObjects().clear();
    if (page != nullptr) {
        for (TrpComponent* object : page->AllObjects())
            Objects().emplace_back(object);
        Objects().emplace_back(Report());
        Objects().emplace_back(page);
        SelectedObjects().emplace_back(page);
    }
    // A page that is not a TrpPage leaves the workspace without a page.
    FWorkspace->SetPage(dynamic_cast<TrpPage*>(page));
    FWorkspace->EnableUpdate();
    if (page != nullptr)
        FWorkspace->AdjustBands(true);
    FInspector->EnableUpdate();
    FDataTree->UpdateItems();
    FReportTree->UpdateItems();
    // A null sender matches none of the views, so the workspace view and the inspector both take
    // the new lists, unless FLockSelectionChanged is set.
    SelectionChanged(nullptr);
}

void TrpDesignerForm::UpdatePageDimensions()
{
    if (auto* page = dynamic_cast<TrpReportPage*>(Page())) {
        FScrollBox->horizontalScrollBar()->setValue(0);
        FScrollBox->verticalScrollBar()->setValue(0);
        // Report pages sit 10 pixels in from the sheet's corner, and scrolling is reset to the top
        // left.
        FWorkspace->SetOrigin(QPoint(10, 10));
        double height = page->PaperHeight();
        if (page->LargeDesignHeight)
            height *= 5;
        // Paper sizes and margins are in millimetres; 96 / 25.4 turns them into pixels at 96 per
        // inch, about 3.78 per millimetre. Example: 210 mm of paper width gives 793.7 before
        // RoundPixel, and LargeDesignHeight makes a 297 mm page 1485 mm tall for design.
        const double pixels = 96 / 25.4;
        const QMargins margins(RoundPixel(page->LeftMargin * pixels), RoundPixel(page->TopMargin * pixels),
                               RoundPixel(page->RightMargin * pixels), RoundPixel(page->BottomMargin * pixels));
        FWorkspace->SetPageDimensions(RoundPixel(page->PaperWidth() * pixels), RoundPixel(height * pixels), margins);
    } else if (auto* data = dynamic_cast<TrpDataPage*>(Page())) {
        FWorkspace->SetOrigin(QPoint(0, 0));
        FWorkspace->SetPageDimensions(RoundPixel(data->Width()), RoundPixel(data->Height()), QMargins());
    }
    // Dialog pages size the workspace in SetPage and host it in their own window, so the sheet is
    // placed only for the other pages.
    if (!IsDialogPageShown())
        PlaceSheet();
}

// --- dialog pages ---

void TrpDesignerForm::AttachDialogForm()
{
    // The workspace fills the dialog page's window (or the designer's stand-in for it).
    FPagesStack->setCurrentWidget(FDialogHost);
    // The page's window, if it gives one, becomes a plain child widget of the dialog host at its
    // corner; without one, the host itself takes the workspace.
    QWidget* window = FDialogForm != nullptr ? qobject_cast<QWidget*>(FDialogForm->NativeWindow()) : nullptr;
    if (window != nullptr) {
        window->setParent(FDialogHost, Qt::Widget);
        window->move(0, 0);
        window->show();
    }
    QWidget* host = window != nullptr ? window : FDialogHost;
    FWorkspace->SetParent(host);
    // The margins panel and the workspace cover the host's whole area, so input anywhere in the
    // dialog reaches the workspace.
    FWorkspace->MarginsPanel()->setGeometry(0, 0, host->width(), host->height());
    FWorkspace->setGeometry(0, 0, host->width(), host->height());
    if (FDialogForm == nullptr)
        return;
    // Precondition: the shown page is a TrpDialogPage, as it is in SetPage's dialog branch, which
    // calls this.
    auto* page = static_cast<TrpDialogPage*>(Page());
    ITrpDialogWindow::Events events;
    // self turns null once the designer is destroyed, and FDialogForm is null once
    // DetachDialogForm has run, so late window events do nothing.
    QPointer<TrpDesignerForm> self(this);
    events.BoundsChanged = [this, page, self] {
        if (self == nullptr || FDialogForm == nullptr)
            return;
        Guard([&] {
            const QRect bounds = FDialogForm->Bounds();
            // Moving or resizing the window writes its bounds back into the page, and
            // ObjectModified records that as a change that can be undone.
            page->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
            ObjectModified(nullptr);
        });
    };
    events.KeyDown = [this](int32_t& key, uint32_t shift) {
        // Ctrl with C, V, X, Z, Y, A and S runs the editing command; every key then goes to the
        // workspace.
        static const std::pair<int, const char*> kCommands[] = {
            {Qt::Key_C, "CopyCmd"}, {Qt::Key_V, "PasteCmd"}, {Qt::Key_X, "CutCmd"}, {Qt::Key_Z, "UndoCmd"},
            {Qt::Key_Y, "RedoCmd"}, {Qt::Key_A, "SelectAllCmd"}, {Qt::Key_S, "SaveCmd"}};
        // kShiftCtrl is the Ctrl bit of the shift mask these window events pass.
        constexpr uint32_t kShiftCtrl = 4;
        if (shift & kShiftCtrl) {
            for (const auto& [code, command] : kCommands) {
                if (key == code) {
                    if (QAction* action = Action(QString::fromLatin1(command)); action != nullptr && action->isEnabled())
                        action->trigger();
                }
            }
        }
        // The key is passed on without modifiers, so after Ctrl+C has run CopyCmd the workspace
        // also sees a plain C.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(FWorkspace, &event);
    };
    events.KeyUp = [this](int32_t& key, uint32_t) {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(FWorkspace, &event);
    };
    // Typed characters reach the workspace as key presses with key code 0 that carry only the
    // text.
    events.KeyPress = [this](QChar& key) {
        QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
        QCoreApplication::sendEvent(FWorkspace, &event);
    };
    FDialogForm->SetEvents(std::move(events));
}

// Undoes AttachDialogForm: the workspace goes back to the sheet host and the sheet panel is shown,
// then the dialog window is taken out of the designer, hidden, and left without the designer's
// handlers. With no dialog attached, it only moves the workspace back if needed.
void TrpDesignerForm::DetachDialogForm()
{
    if (FWorkspace != nullptr && FSheetHost != nullptr && FWorkspace->parentWidget() != FSheetHost) {
        FWorkspace->SetParent(FSheetHost);
        FPagesStack->setCurrentWidget(FScrollBoxPanel);
    }
    if (FDialogForm == nullptr)
        return;
    ITrpDialogWindow* form = FDialogForm;
    // FDialogForm is cleared before the window is touched, so a BoundsChanged fired while the
    // window is hidden or reparented finds no form and returns.
    FDialogForm = nullptr;
    if (auto* window = qobject_cast<QWidget*>(form->NativeWindow())) {
        window->setParent(nullptr);
        window->hide();
    }
    form->SetEvents({});
    // The page connects its own handlers again.
    for (int i = 0; i < Report()->PagesCount(); ++i) {
        auto* page = dynamic_cast<TrpDialogPage*>(Report()->Pages(i));
        if (page != nullptr && page->DialogForm() == form)
            page->Initialize();
    }
}

// --- page tabs ---

void TrpDesignerForm::TabChanging(int, bool& allow)
{
    // Tab changes are refused in the preview designer and while a script runs.
    allow = !IsPreviewDesigner() && !FScriptRunning;
    if (!allow)
        return;
    // Leaving the script tab with an edited script turns the edit into a report modification, so
    // SetModified stores the script text and an undo step, and clears the editor's flag so the
    // edit is not counted twice.
    if (FCurrentTab == 0 && FCodeWindow->Modified()) {
        SetModified(true);
        FCodeWindow->SetModified(false);
    }
    // Keeps the scroll position of the tab being left for when it is shown again.
    SavePagePosition();
}

void TrpDesignerForm::SetTabIndex(int index)
{
    // Out-of-range indexes and the current tab change nothing.
    if (index < 0 || index >= FTabs->count() || index == FCurrentTab)
        return;
    bool allow = true;
    TabChanging(index, allow);
    // A refused change puts the tab bar back on the current tab, or on tab 0 when no tab is
    // current.
    if (!allow) {
        FChangingTab = true;
        FTabs->setCurrentIndex(std::max(FCurrentTab, 0));
        FChangingTab = false;
        return;
    }
    TabClicked(index);
}

void TrpDesignerForm::TabClicked(int index)
{
    // Restrictions move the choice on: the script tab falls through to tab 1 when script editing
    // is not allowed, and tab 1 to tab 2 when internal data sets may not be edited. Example: a
    // click on tab 0 with both off shows page 1 through tab 2.
    if (index == 0) {
        if (CheckOp(drDontEditReportScript)) {
            SetPage(nullptr);
            return;
        }
        index = 1;
    }
    if (index == 1) {
        if (CheckOp(drDontEditInternalDatasets)) {
            if (Report()->PagesCount() > 0)
                SetPage(Report()->Pages(0));
            return;
        }
        index = 2;
    }
    // index - 1 is the page under the tab, and the page that is already current is not shown
    // again.
    if (index - 1 < Report()->PagesCount() && index != FCurrentTab)
        SetPage(Report()->Pages(index - 1));
}

// Dragging a tab moves its page within the report; the script tab and tab 1 neither move nor take
// a drop. Example: dropping tab 4 on tab 2 moves page 3 to place 1, in the tab bar and in the
// report, then shows that page and marks the report modified.
void TrpDesignerForm::TabDrop(int source, int target)
{
    if (source < 2 || target < 2 || source == target || source >= FTabs->count() || target >= FTabs->count())
        return;
    // Tab n shows page n - 1: the page moves to the place of the page under the target tab.
    TrpReport* report = Report();
    TrpComponent* page = report->Pages(source - 1);
    FChangingTab = true;
    FTabs->moveTab(source, target);
    FChangingTab = false;
    report->MoveObject(source - 1, target - 1);
    FCurrentTab = -1;
    SetPage(page);
    SetModified(true);
}

// Positions are kept per tab as the text "horizontal:vertical", for instance "0:480"; only tabs 1
// through 254 keep one, so the script tab never does.
void TrpDesignerForm::SavePagePosition()
{
    if (FCurrentTab >= 1 && FCurrentTab <= 254)
        FPagePositions[FCurrentTab] = QString::number(FScrollBox->horizontalScrollBar()->value()) + u':' +
                                      QString::number(FScrollBox->verticalScrollBar()->value());
}

void TrpDesignerForm::RestorePagePosition()
{
    if (FCurrentTab < 1 || FCurrentTab > 254)
        return;
    const QString& position = FPagePositions[FCurrentTab];
    const qsizetype colon = position.indexOf(u':');
    // A tab with nothing saved keeps its current scroll position.
    if (colon < 0)
        return;
    FScrollBox->horizontalScrollBar()->setValue(position.left(colon).toInt());
    FScrollBox->verticalScrollBar()->setValue(position.mid(colon + 1).toInt());
}

// --- selection and modification ---

void TrpDesignerForm::SetModified(bool value)
{
    // Every change passes through here. It stores the script text in the report, adds an undo
    // snapshot, refreshes commands and views according to FModifiedBy, and clears FModifiedBy at
    // the end, so callers set it just before calling.
    TrpCustomDesigner::SetModified(value);
    TrpReport* report = Report();
    report->SetScriptText(FCodeWindow->Lines().List());
    if (FUndoBuffer != nullptr) {
        // The preview designer snapshots only the shown page when there is one, and the report
        // designer snapshots the whole report; a new snapshot drops the redo steps.
        if (IsPreviewDesigner())
            FUndoBuffer->AddUndo(Page() != nullptr ? Page() : report);
        else
            FUndoBuffer->AddUndo(report);
        FUndoBuffer->ClearRedo();
    }
    // Save is enabled only for a modified report that may be saved.
    Enable(QStringLiteral("SaveCmd"), value && CheckOp(drDontSaveReport));
    if (FModifiedBy != this)
        UpdateControls();
    else
        // The formatting tool bars keep the state they show, but their change is one to undo.
        UpdateUndoCommands();
    // When the inspector edits the shown page itself, for example its name, the tabs are rebuilt
    // so the caption follows and the same page stays shown. FLockSelectionChanged keeps the
    // rebuild's FillObjectLists from running SelectionChanged while the inspector is the editor.
    if (FModifiedBy == FInspector && !SelectedObjects().empty() && SelectedObjects().front() == Page() &&
        Page() != nullptr) {
        // -2 remains when the page is not found, and ReloadPages then falls back to the first
        // design page.
        int index = -2;
        for (int i = 0; i < report->PagesCount(); ++i) {
            if (report->Pages(i) == Page())
                index = i;
        }
        FLockSelectionChanged = true;
        ReloadPages(index);
        FLockSelectionChanged = false;
    }
    // A change made elsewhere (the inspector's Left, undo) shows in the status bar too.
    if (FModifiedBy != FWorkspace)
        FWorkspace->UpdateView();
    else
        FWorkspace->update();
    if (FModifiedBy != FInspector) {
        // The change may have freed objects the inspector shows (a deletion): it takes the
        // live lists before it reads their properties again.
        std::vector<ScriptObject*> objects;
        std::vector<ScriptObject*> selected;
        for (const QPointer<TrpComponent>& object : Objects())
            if (object != nullptr)
                objects.push_back(object.data());
        for (const QPointer<TrpComponent>& object : SelectedObjects())
            if (object != nullptr)
                selected.push_back(object.data());
        FInspector->SetObjects(objects);
        FInspector->SetSelectedObjects(selected);
        FInspector->UpdateProperties();
    }
    FReportTree->UpdateItems();
    FModifiedBy = nullptr;
}

// Reports a change only when the state differs from the last undo snapshot; the script text is
// copied into the report first so script edits count. Without an undo buffer every call counts as
// a change and returns true.
bool TrpDesignerForm::ModifiedIfChanged()
{
    if (FUndoBuffer != nullptr) {
        TrpReport* report = Report();
        report->SetScriptText(FCodeWindow->Lines().List());
        TrpComponent* snapshot = IsPreviewDesigner() && Page() != nullptr ? Page() : report;
        if (!FUndoBuffer->ChangedSinceLastUndo(snapshot)) {
            FModifiedBy = nullptr;
            return false;
        }
    }
    SetModified(true);
    return true;
}

void TrpDesignerForm::ObjectModified(QObject* sender)
{
    FModifiedBy = sender;
    // The inspector's dialogs and fields closed on the value they showed change nothing.
    if (sender == FInspector)
        ModifiedIfChanged();
    else
        SetModified(true);
}

// Brings every view in line with the selection; sender is the view it came from, and that view
// keeps its own state.
void TrpDesignerForm::SelectionChanged(QObject* sender)
{
    if (FLockSelectionChanged)
        return;
    // The inspector's selection is taken over, keeping only components.
    if (sender == FInspector) {
        SelectedObjects().clear();
        for (ScriptObject* object : FInspector->SelectedObjects()) {
            if (auto* component = dynamic_cast<TrpComponent*>(object))
                SelectedObjects().emplace_back(component);
        }
    }
    TrpComponent* first = SelectedObjects().empty() ? nullptr : SelectedObjects().front().data();
    // While the report runs the pages stay where they are, as the page tabs do.
    if (sender == FReportTree && !FScriptRunning && first != nullptr && first != Report() &&
        first->Page() != nullptr && first->Page() != Page()) {
        QPointer<TrpComponent> keep(first);
        SetPage(first->Page());
        if (keep != nullptr) {
            SelectedObjects().clear();
            SelectedObjects().emplace_back(keep.data());
        }
    }
    FReportTree->UpdateSelection();
    // A selection made elsewhere (inspector, report tree, find) also moves the status bar's
    // coordinates and the rulers' marks to the selected objects.
    if (sender != FWorkspace)
        FWorkspace->UpdateView();
    // Views other than the inspector hand it the live lists, skipping objects already destroyed.
    if (sender != FInspector) {
        std::vector<ScriptObject*> objects;
        for (const QPointer<TrpComponent>& object : Objects()) {
            if (object != nullptr)
                objects.push_back(object.data());
        }
        std::vector<ScriptObject*> selected;
        for (const QPointer<TrpComponent>& object : SelectedObjects()) {
            if (object != nullptr)
                selected.push_back(object.data());
        }
        FInspector->SetObjects(objects);
        FInspector->SetSelectedObjects(selected);
    }
    // A data set chosen anywhere is marked in the data tree.
    FDataTree->UpdateSelection();
    UpdateControls();
}

// Opens the component editor of the first selected object unless the object is restricted from
// editing. An edit that really changed something is recorded, and an edited page is resized on the
// sheet.
void TrpDesignerForm::EditSelectedObject()
{
    if (SelectedObjects().empty() || SelectedObjects().front() == nullptr)
        return;
    TrpComponent* first = SelectedObjects().front().data();
    // rfDontEdit is a bit position within Restrictions.
    if (first->Restrictions() & (1u << rfDontEdit))
        return;
    std::unique_ptr<TrpComponentEditor> editor = GetComponentEditor(first, this, nullptr);
    if (editor != nullptr && editor->HasEditor() && editor->Edit() && ModifiedIfChanged()) {
        if (first == Page())
            UpdatePageDimensions();
    }
}

void TrpDesignerForm::UpdateDataTree()
{
    FDataTree->UpdateItems();
}

void TrpDesignerForm::UpdatePage()
{
    FWorkspace->update();
}

// --- keys ---

QString TrpDesignerForm::KeyCommand(int key, Qt::KeyboardModifiers modifiers, bool fromInspector) const
{
    // Maps a key to a command name, where the first match wins, or to an empty name for keys left
    // to the focused control. Example: Shift+Insert on a shown page with the inspector's field
    // unfocused gives PasteCmd; on the script tab F7 gives StepScript and Ctrl+F7 gives Evaluate.
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool plain = !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
    const bool pageShown = Page() != nullptr;
    // While the inspector's edit field has the focus, the clipboard keys and the workspace keys
    // stay with that field.
    const bool editFocused = FInspector->Edit1() != nullptr && FInspector->Edit1()->hasFocus();
    QWidget* focus = QApplication::focusWidget();
    if (fromInspector && key == Qt::Key_F11)
        return QStringLiteral("ToggleInspector");
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A box that takes typing applies what is typed on Return (its list applies a choice
        // of its own); leaving it applies nothing.
        const auto typedIn = [&](const char* name) {
            QWidget* box = Control(QString::fromLatin1(name));
            return focus != nullptr && box != nullptr && box->isAncestorOf(focus);
        };
        if (typedIn("FontSizeCB"))
            return QStringLiteral("ApplyFontSize");
        if (typedIn("FontNameCB"))
            return QStringLiteral("ApplyFontName");
        if (typedIn("FrameWidthCB"))
            return QStringLiteral("ApplyFrameWidth");
        if (typedIn("ScaleCB"))
            return QStringLiteral("ApplyScale");
    }
    if (pageShown && !editFocused) {
        if (key == Qt::Key_Insert && shift)
            return QStringLiteral("PasteCmd");
        if (key == Qt::Key_Insert && ctrl)
            return QStringLiteral("CopyCmd");
        if (key == Qt::Key_Delete && shift)
            return QStringLiteral("CutCmd");
    }
    if (key == Qt::Key_E && ctrl)
        return QStringLiteral("ShowScript");
    if (key == Qt::Key_F2 && ctrl)
        return QStringLiteral("StopScript");
    if (key == Qt::Key_F9)
        return QStringLiteral("RunScript");
    // The stepping, breakpoint and run-to-cursor keys apply only while the script tab is shown.
    if (!pageShown) {
        if (key == Qt::Key_F4 && plain)
            return QStringLiteral("RunToCursor");
        if (key == Qt::Key_F5 && plain)
            return QStringLiteral("Breakpoint");
        if (key == Qt::Key_F7 && ctrl)
            return QStringLiteral("Evaluate");
        if ((key == Qt::Key_F7 || key == Qt::Key_F8) && !ctrl)
            return QStringLiteral("StepScript");
    }
    if ((IsDialogPageShown() || IsDataPageShown()) && !editFocused)
        return QStringLiteral("Workspace");
    return QString();
}

// Runs the command that KeyCommand picks and returns true when the key is used up; false lets the
// key go on to its target.
bool TrpDesignerForm::FormKeyDown(QKeyEvent* event)
{
    QWidget* focus = QApplication::focusWidget();
    const bool fromInspector = focus != nullptr && FInspector->isAncestorOf(focus);
    const QString command = KeyCommand(event->key(), event->modifiers(), fromInspector);
    if (command.isEmpty())
        return false;
    if (command == QLatin1String("ToggleInspector")) {
        Action(QStringLiteral("InspectorTBCmd"))->trigger();
    } else if (command == QLatin1String("ShowScript")) {
        SetTabIndex(0);
    } else if (command == QLatin1String("ApplyScale")) {
        ScaleCBClick();
    } else if (command == QLatin1String("ApplyFontSize")) {
        ToolButtonClick(Control(QStringLiteral("FontSizeCB")));
    } else if (command == QLatin1String("ApplyFontName")) {
        ToolButtonClick(Control(QStringLiteral("FontNameCB")));
    } else if (command == QLatin1String("ApplyFrameWidth")) {
        ToolButtonClick(Control(QStringLiteral("FrameWidthCB")));
    } else if (command == QLatin1String("Workspace")) {
        // Keys of dialog and data pages go to the workspace first, wherever the focus is.
        QWidget* focus = QApplication::focusWidget();
        if (focus == FWorkspace || (focus != nullptr && FWorkspace->isAncestorOf(focus)))
            return false;
        QCoreApplication::sendEvent(FWorkspace, event);
        return true;
    } else if (QAction* action = Action(command)) {
        if (action->isEnabled())
            action->trigger();
    } else {
        // The script commands and the font size come with the script page and formatting.
        return false;
    }
    return true;
}

// Watches the window's widgets for keys and shortcut overrides, the tab bar for its popup and tab
// drags, the sheet's viewport for the wheel, and the units field for clicks.
bool TrpDesignerForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && watched == QApplication::focusWidget()) {
        // Undo in a tool bar box undoes the last change of the report, a choice in that box
        // included, not the box's own typing: the box's line does not take the key.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true stops the box or field from claiming the Undo key, so the window's own
        // Undo shortcut gets it.
        if (key->matches(QKeySequence::Undo)) {
            for (const char* name : {"FontNameCB", "FontSizeCB", "FrameWidthCB", "ScaleCB"}) {
                QWidget* box = Control(QString::fromLatin1(name));
                if (box != nullptr && box->isAncestorOf(static_cast<QWidget*>(watched)))
                    return true;
            }
            // So does the inspector's field while it shows the stored value (a value typed and
            // not yet stored is the field's own to undo).
            if (FInspector != nullptr && watched == FInspector->Edit1() && !FInspector->Edit1()->isModified())
                return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only keys aimed at this window or its widgets are handled.
        if (widget == nullptr || (widget != this && !isAncestorOf(widget)))
            return false;
        // The key is looked at when it reaches the focused control (or the window without
        // one); a key passed on to the parents, or sent to a control directly, is not looked at
        // again.
        QWidget* focus = QApplication::focusWidget();
        if (widget != focus && !(focus == nullptr && widget == this))
            return false;
        bool taken = false;
        // The filter returns what FormKeyDown reports, so a key that is taken never reaches the
        // focused control.
        Guard([&] { taken = FormKeyDown(static_cast<QKeyEvent*>(event)); });
        return taken;
    }
    if (watched == FTabs) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // For the right button the press is swallowed and the popup opens on release, so a
            // right click never switches tabs.
            if (mouse->button() == Qt::RightButton) {
                if (auto* popup = findChild<QMenu*>(QStringLiteral("TabPopup")); popup != nullptr &&
                    event->type() == QEvent::MouseButtonRelease)
                    popup->popup(mouse->globalPosition().toPoint());
                return true;
            }
            // A left press records the tab under the mouse and is not consumed, so the tab bar
            // still switches; a release over another tab counts as a drop.
            if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
                FMouseDown = true;
                FDragTab = FTabs->tabAt(mouse->position().toPoint());
            } else if (event->type() == QEvent::MouseButtonRelease && FMouseDown) {
                FMouseDown = false;
                const int target = FTabs->tabAt(mouse->position().toPoint());
                const int source = FDragTab;
                FDragTab = -1;
                if (source >= 0 && target >= 0 && source != target) {
                    Guard([&] { TabDrop(source, target); });
                    return true;
                }
            }
        }
        return false;
    }
    if (watched == FScrollBox->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // angleDelta is in eighths of a degree and a usual wheel step is 120, so smaller deltas
        // from fine scrolling give 0 notches and reach the viewport unchanged. Example: 240 gives
        // 2 notches, which scroll 32 pixels up, or with Ctrl and a shown page are passed to
        // ScaleByWheel as 2.
        const int notches = wheel->angleDelta().y() / 120;
        if ((wheel->modifiers() & Qt::ControlModifier) && Page() != nullptr && notches != 0) {
            Guard([&] { ScaleByWheel(notches); });
            return true;
        }
        if (notches != 0) {
            QScrollBar* bar = FScrollBox->verticalScrollBar();
            bar->setValue(bar->value() - notches * 16);
            return true;
        }
        return false;
    }
    if (watched == FStatusUnits) {
        if (event->type() == QEvent::MouseButtonPress) {
            // A double click is first handled as a press, then goes to the double-click handler.
            StatusBarMouseDown(0);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            StatusBarMouseDown(0);
            Guard([this] { StatusBarDblClick(); });
            return true;
        }
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}
