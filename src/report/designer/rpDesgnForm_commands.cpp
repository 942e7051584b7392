// The designer window's commands that act on the selection and the undo list: undo and redo,
// the clipboard, delete, select all, the order of objects, groups, editing, child bands and
// the workspace's context menu; and where every command of the action list is connected.

#include "rpDesgnForm.h"

#include "rpDesgnCtrls.h"
#include "rpDock.h"
#include "rpDsgnIntfEditors.h"
#include "rpInsp.h"
#include "rpSynMemo.h"

#include "report/core/PropertyRegistry.h"
#include "report/core/Rounding.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

namespace {

// The scroll box's two positions, kept over a reload of the pages.
struct ScrollPositions {
    int horizontal = 0;
    int vertical = 0;
};

// Captures both scroll bar values so that undo and redo can put the view back where it was after
// ReloadPages rebuilds the pages.
ScrollPositions ReadScroll(QScrollArea* box)
{
    return {box->horizontalScrollBar()->value(), box->verticalScrollBar()->value()};
}

// Called only after ReloadPages; set before the reload, the values would be lost when the pages
// are rebuilt.
void WriteScroll(QScrollArea* box, const ScrollPositions& positions)
{
    box->horizontalScrollBar()->setValue(positions.horizontal);
    box->verticalScrollBar()->setValue(positions.vertical);
}

// A new page, without owner, of the kind of the page a preview designer shows.
TrpReportPage* NewPageLike(const TrpComponent* shown)
{
    // A TrpDMPPage shown gives a new TrpDMPPage; any other component, including null, gives a
    // plain TrpReportPage.
    if (dynamic_cast<const TrpDMPPage*>(shown) != nullptr)
        return new TrpDMPPage();
    return new TrpReportPage();
}

// Linear search over the report's pages; a page that is not among them, or null, gives -2, the
// same value passed to ReloadPages elsewhere.
int PageIndex(const TrpReport* report, const TrpComponent* page)
{
    for (int i = 0; i < report->PagesCount(); ++i) {
        if (report->Pages(i) == page)
            return i;
    }
    return -2;
}

// True for every band except column footers and overlays, and false for null. It decides both
// whether AddChildMI is shown and whether AddChildMIClick acts.
bool IsChildBandOwner(const TrpComponent* object)
{
    return object != nullptr && object->IsBand() && dynamic_cast<const TrpColumnFooter*>(object) == nullptr &&
           dynamic_cast<const TrpOverlay*>(object) == nullptr;
}

} // namespace

// Every command runs inside Guard. Each call adds one more connection per action, so calling this
// twice would run every command twice on one click.
void TrpDesignerForm::ConnectCommands()
{
    // The handler is moved into the slot lambda, so each connection owns its own copy.
    const auto on = [this](const char* name, std::function<void()> handler) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this,
                [this, handler = std::move(handler)] { Guard(handler); });
    };
    // Edit.
    on("UndoCmd", [this] { UndoCmdExecute(); });
    on("RedoCmd", [this] { RedoCmdExecute(); });
    on("CutCmd", [this] { CutCmdExecute(); });
    on("CopyCmd", [this] { CopyCmdExecute(); });
    on("PasteCmd", [this] { PasteCmdExecute(); });
    // Deleting reports its own change through the workspace, so no SetModified is needed here.
    on("DeleteCmd", [this] {
        // Not the objects a run of the report is printing (a selection from the report tree
        // while the debugger pauses).
        if (!FScriptRunning)
            FWorkspace->DeleteObjects();
    });
    on("SelectAllCmd", [this] { SelectAllCmdExecute(); });
    on("EditCmd", [this] { FWorkspace->EditObject(); });
    on("BringToFrontCmd", [this] { MoveSelectionInOrder(true); });
    on("SendToBackCmd", [this] { MoveSelectionInOrder(false); });
    // Grouping and ungrouping mark the report modified even when the workspace had nothing to
    // group.
    on("GroupCmd", [this] {
        FWorkspace->GroupObjects();
        SetModified(true);
    });
    on("UngroupCmd", [this] {
        FWorkspace->UngroupObjects();
        SetModified(true);
    });
    on("FindCmd", [this] { FindCmdExecute(false); });
    on("ReplaceCmd", [this] { FindCmdExecute(true); });
    on("FindNextCmd", [this] { FindNext(); });
    // File and pages.
    on("NewReportCmd", [this] { NewReportCmdExecute(); });
    on("NewPageCmd", [this] { NewPageCmdExecute(); });
    on("NewDialogCmd", [this] { NewDialogCmdExecute(); });
    on("DeletePageCmd", [this] { DeletePageCmdExecute(); });
    // An empty name makes LoadFile use the component's load handler or the open dialog.
    on("OpenCmd", [this] {
        if (CheckOp(drDontLoadReport))
            LoadFile(QString(), true);
    });
    // Pending edits are committed before the check, so they are already in the report when
    // SaveFile reads it.
    on("SaveAsCmd", [this] {
        CommitPendingEdits();
        if (CheckOp(drDontSaveReport))
            SaveFile(true, true);
    });
    on("PreviewCmd", [this] { PreviewCmdExecute(); });
    // Report dialogs and view.
    for (const char* name : {"ReportDataCmd", "VariablesCmd", "ReportStylesCmd"})
        on(name, [this, name] { ReportDialogCmdExecute(QString::fromLatin1(name)); });
    // A tool window in a dock site comes back at the width the site remembered when it hid.
    for (const auto& [command, dockName] : {std::pair{"InspectorTBCmd", "InspectorDock"},
                                            {"DataTreeTBCmd", "DataTreeDock"}, {"ReportTreeTBCmd", "ReportTreeDock"}}) {
        // The dock name is converted once, outside the slot, and captured by value.
        const QString name = QString::fromLatin1(dockName);
        connect(Action(QString::fromLatin1(command)), &QAction::triggered, this, [this, name](bool on) {
            QDockWidget* dock = Dock(name);
            TrpDockSite* site = dock != nullptr ? HostDockSite(*dock, *this) : nullptr;
            if (site == nullptr)
                return;
            // On showing, the site goes back to its saved size. On hiding, only a positive size is
            // stored, so a site already collapsed to 0 keeps the width saved earlier.
            if (on) {
                dock->setVisible(true);
                site->SetSize(site->SavedSize());
            } else if (site->Size() > 0) {
                site->SetSavedSize(site->Size());
            }
        });
    }
    // Only report pages have guides; on any other page the command neither clears nor marks the
    // report modified.
    on("DeleteGuidesCmd", [this] {
        if (auto* page = dynamic_cast<TrpReportPage*>(Page())) {
            page->ClearGuides();
            FWorkspace->update();
            SetModified(true);
        }
    });
}

// Every item is inserted before the menu's original first action, so the order is: edit item,
// SepMI12, SepMI8, the seven commands, SepMI9, then the original items. On an empty menu, first is
// null and insertAction appends.
void TrpDesignerForm::ConnectPagePopup()
{
    // Menu items without an action, and the workspace's context menu: the default edit item,
    // the place of the component editor's items, the editing commands.
    if (auto* popup = findChild<QMenu*>(QStringLiteral("PagePopup"))) {
        QAction* first = popup->actions().isEmpty() ? nullptr : popup->actions().front();
        auto* editItem = new QAction(QStringLiteral("Edit..."), popup);
        editItem->setObjectName(QStringLiteral("EditMI1"));
        connect(editItem, &QAction::triggered, this, [this] { Guard([this] { FWorkspace->EditObject(); }); });
        popup->insertAction(first, editItem);
        const auto separator = [&](const char* name) {
            auto* item = new QAction(popup);
            item->setSeparator(true);
            item->setObjectName(QString::fromLatin1(name));
            popup->insertAction(first, item);
            return item;
        };
        // Hidden until PreparePagePopup finds component editor items to show after it.
        separator("SepMI12")->setVisible(false);
        separator("SepMI8");
        for (const char* name : {"CutCmd", "CopyCmd", "PasteCmd", "DeleteCmd", "SelectAllCmd", "BringToFrontCmd",
                                 "SendToBackCmd"})
            popup->insertAction(first, Action(QString::fromLatin1(name)));
        separator("SepMI9");
        // AddChildMI and TabOrderMI are looked up among the popup's children; a menu without them
        // simply gets no connection.
        if (QAction* addChild = popup->findChild<QAction*>(QStringLiteral("AddChildMI"))) {
            addChild->setEnabled(true);
            connect(addChild, &QAction::triggered, this, [this] { Guard([this] { AddChildMIClick(); }); });
        }
        if (QAction* tabOrder = popup->findChild<QAction*>(QStringLiteral("TabOrderMI"))) {
            tabOrder->setEnabled(true);
            connect(tabOrder, &QAction::triggered, this,
                    [this] { Guard([this] { ReportDialogCmdExecute(QStringLiteral("TabOrderMI")); }); });
        }
        // The menu is rebuilt for the current selection just before each opening.
        connect(popup, &QMenu::aboutToShow, this, [this] { Guard([this] { PreparePagePopup(); }); });
    }
}

// --- undo and redo ---

void TrpDesignerForm::UndoCmdExecute()
{
    // With no page shown, the code window is active, and undo goes to its text.
    if (Page() == nullptr) {
        FCodeWindow->Undo();
        return;
    }
    // Undo takes back the paste, not the change before it.
    PlacePendingPaste();
    // Fewer than two undo entries makes the command do nothing.
    if (FUndoBuffer == nullptr || FUndoBuffer->UndoCount() < 2)
        return;
    TrpReport* report = Report();
    Lock();
    // The code window's text goes into the report first, so the redo state taken from the report
    // keeps script edits not yet stored.
    report->SetScriptText(FCodeWindow->Lines().List());
    const ScrollPositions scroll = ReadScroll(FScrollBox);
    // The preview designer reloads page 1; the normal designer reloads the page that was shown.
    int index = 1;
    if (IsPreviewDesigner()) {
        TrpComponent* shown = Page();
        // The new page stays owned by the unique_ptr until GetUndo has filled it, so an exception
        // there frees it. The shown page is stored as redo before it is deleted.
        std::unique_ptr<TrpReportPage> page(NewPageLike(shown));
        FUndoBuffer->AddRedo(shown);
        delete shown;
        FUndoBuffer->GetUndo(page.get());
        // Ownership passes to the report through SetParent and SetOwner once the page is released.
        TrpReportPage* placed = page.release();
        placed->SetParent(report);
        placed->SetOwner(report);
    } else {
        // The index is taken before GetUndo replaces the report's contents, while Page() still
        // points at the old page.
        index = PageIndex(report, Page());
        FUndoBuffer->AddRedo(report);
        FUndoBuffer->GetUndo(report);
        FCodeWindow->SetLines(report->ScriptText());
    }
    ReloadPages(index);
    WriteScroll(FScrollBox, scroll);
    // The report now differs from the file: closing must ask again.
    TrpCustomDesigner::SetModified(true);
    Enable(QStringLiteral("SaveCmd"), CheckOp(drDontSaveReport));
}

void TrpDesignerForm::RedoCmdExecute()
{
    // Unlike undo, redo with no page shown does nothing; the code window is not asked.
    if (Page() == nullptr)
        return;
    // A paste placed is a new change: there is nothing to redo after it.
    PlacePendingPaste();
    if (FUndoBuffer == nullptr || FUndoBuffer->RedoCount() == 0)
        return;
    TrpReport* report = Report();
    Lock();
    const ScrollPositions scroll = ReadScroll(FScrollBox);
    int index = 1;
    if (IsPreviewDesigner()) {
        TrpComponent* shown = Page();
        std::unique_ptr<TrpReportPage> page(NewPageLike(shown));
        // The order is the reverse of undo: the redo state is loaded into the page first, and that
        // page is then stored as the next undo entry.
        FUndoBuffer->GetRedo(page.get());
        FUndoBuffer->AddUndo(page.get());
        delete shown;
        TrpReportPage* placed = page.release();
        placed->SetParent(report);
        placed->SetOwner(report);
    } else {
        index = PageIndex(report, Page());
        // The undo buffer marks the report as reloading while it restores it.
        FUndoBuffer->GetRedo(report);
        FUndoBuffer->AddUndo(report);
        FCodeWindow->SetLines(report->ScriptText());
    }
    ReloadPages(index);
    WriteScroll(FScrollBox, scroll);
    TrpCustomDesigner::SetModified(true);
    Enable(QStringLiteral("SaveCmd"), CheckOp(drDontSaveReport));
}

// While pasted objects follow the mouse, a left button release at 0,0 places them where they are.
// The undo count before and after shows whether placing them recorded a change.
void TrpDesignerForm::PlacePendingPaste()
{
    if (FWorkspace == nullptr || !FWorkspace->SimulatingMove())
        return;
    const int before = FUndoBuffer != nullptr ? FUndoBuffer->UndoCount() : 0;
    FWorkspace->MouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0);
    // Objects that never moved were placed without a change of position to report.
    if (FUndoBuffer != nullptr && FUndoBuffer->UndoCount() == before)
        SetModified(true);
}

// --- clipboard ---

void TrpDesignerForm::CutCmdExecute()
{
    if (Page() == nullptr) {
        FCodeWindow->CutToClipboard();
        return;
    }
    // Copying before the delete keeps the objects on the clipboard after they leave the page.
    FClipboard->Copy();
    // The workspace reports the deletion as the command's one change.
    FWorkspace->DeleteObjects();
    SelectionChanged(nullptr);
    Enable(QStringLiteral("PasteCmd"), FClipboard->PasteAvailable());
}

void TrpDesignerForm::CopyCmdExecute()
{
    if (Page() == nullptr) {
        FCodeWindow->CopyToClipboard();
        return;
    }
    FClipboard->Copy();
    Enable(QStringLiteral("PasteCmd"), FClipboard->PasteAvailable());
}

void TrpDesignerForm::PasteCmdExecute()
{
    if (Page() == nullptr) {
        FCodeWindow->PasteFromClipboard();
        return;
    }
    // A pasted dialog component counts as a change at once. Other pasted objects follow the mouse
    // until a click or PlacePendingPaste places them. A selection that is empty or only the page
    // does neither.
    FClipboard->Paste();
    FWorkspace->raise();
    FWorkspace->setFocus();
    FWorkspace->AfterSelectionChange();
    SelectionChanged(nullptr);
    TrpComponent* first = SelectedObjects().empty() ? nullptr : SelectedObjects().front().data();
    if (dynamic_cast<TrpDialogComponent*>(first) != nullptr)
        SetModified(true);
    else if (first != nullptr && first != Page())
        // The pasted objects follow the mouse; the click that places them is the change.
        FWorkspace->SimulateMove();
}

// --- selection ---

void TrpDesignerForm::SelectAllCmdExecute()
{
    if (Page() == nullptr) {
        FCodeWindow->SelectAll();
        return;
    }
    // For example, one memo selected inside a band selects all of that band's objects, and one
    // band selected selects its own objects; any other selection selects the page's objects.
    TrpComponent* container = Page();
    if (SelectedObjects().size() == 1 && SelectedObjects().front() != nullptr) {
        TrpComponent* only = SelectedObjects().front().data();
        if (only->IsBand())
            container = only;
        else if (only->Parent() != nullptr && only->Parent()->IsBand())
            container = only->Parent();
    }
    // An empty container leaves the selection as it was.
    if (container->Objects().empty())
        return;
    SelectedObjects().clear();
    for (TrpComponent* child : container->Objects())
        SelectedObjects().emplace_back(child);
    FWorkspace->AfterSelectionChange();
    SelectionChanged(nullptr);
}

void TrpDesignerForm::MoveSelectionInOrder(bool toFront)
{
    bool moved = false;
    // The selection is copied because it is cleared and rebuilt below; the QPointer entries drop
    // objects deleted in between.
    const std::vector<QPointer<TrpComponent>> selection = SelectedObjects();
    for (const QPointer<TrpComponent>& pointer : selection) {
        auto* object = dynamic_cast<TrpReportComponent*>(pointer.data());
        // Objects that are not TrpReportComponent, that have no parent, or that carry the
        // rfDontMove restriction stay where they are.
        if (object == nullptr || object->Parent() == nullptr || (object->Restrictions() & (1u << rfDontMove)))
            continue;
        TrpComponent* parent = object->Parent();
        const std::vector<TrpComponent*>& siblings = parent->Objects();
        const auto at = std::find(siblings.begin(), siblings.end(), object);
        if (at == siblings.end())
            continue;
        const int from = static_cast<int>(at - siblings.begin());
        // For example, with four siblings and the object at index 1, bringing it to the front
        // moves it 1→3 and sending it to the back moves it 1→0. Several objects are handled in
        // selection order, so the last one handled ends up at the end.
        const int to = toFront ? static_cast<int>(siblings.size()) - 1 : 0;
        if (from != to) {
            parent->MoveObject(from, to);
            moved = true;
        }
    }
    // The lists follow the new order; the selection stays.
    FillObjectLists();
    SelectedObjects().clear();
    for (const QPointer<TrpComponent>& pointer : selection) {
        if (pointer != nullptr)
            SelectedObjects().push_back(pointer);
    }
    FWorkspace->AfterSelectionChange();
    SelectionChanged(nullptr);
    // The report is marked modified only when some object actually changed place.
    if (moved)
        SetModified(true);
}

// --- child band ---

void TrpDesignerForm::AddChildMIClick()
{
    // The new child is linked between the band and its old child: band→A becomes band→new→A.
    TrpComponent* first = SelectedObjects().empty() ? nullptr : SelectedObjects().front().data();
    auto* band = dynamic_cast<TrpBand*>(first);
    if (!IsChildBandOwner(band) || Page() == nullptr)
        return;
    TrpChild* oldChild = band->Child();
    const RegisteredClass* cls = PropertyRegistry::Global().FindCreatable(u"TrpChild");
    if (cls == nullptr)
        return;
    // The child is created for design with the page as its owner; a failed creation or a class
    // that is not TrpChild leaves the report as it was.
    auto* child = dynamic_cast<TrpChild*>(TrpComponent::CreateForDesign(*cls, Page(), 0));
    if (child == nullptr)
        return;
    child->CreateUniqueName();
    // The height is picked by FUnits as an index, so FUnits must be 0 to 3; for example, FUnits 2
    // gives 20.
    static constexpr double kBandHeights[] = {22.68, 28.8, 20, 17};
    const double height = kBandHeights[FUnits];
    // Without free band placement, the child starts at a top of 10000.
    double top = 10000;
    // For example, with non-vertical bands ending at 100, a band header of 20 and a grid of 8: top
    // = 124, 124/8 = 15.5 rounds half-even to 16, giving 128. The last step rounds to 8 decimals
    // to drop floating-point noise.
    if (FWorkspace->FreeBandsPlacement()) {
        double bottom = 0;
        for (TrpComponent* object : Page()->Objects()) {
            auto* other = dynamic_cast<TrpBand*>(object);
            if (other != nullptr && other != child && !other->Vertical)
                bottom = std::max(bottom, other->Top() + other->Height());
        }
        top = bottom + FWorkspace->BandHeader() + 4;
        if (FWorkspace->GridY() > 0)
            top = RoundHalfEven(top / FWorkspace->GridY()) * FWorkspace->GridY();
        top = RoundHalfEven(top * 1e8) / 1e8;
    }
    child->SetTop(top);
    child->SetHeight(height);
    band->SetChild(child);
    child->SetChild(oldChild);
    // The child joins the form's object list before being selected, so the lists and the selection
    // agree.
    Objects().emplace_back(child);
    SelectedObjects().clear();
    SelectedObjects().emplace_back(child);
    FWorkspace->AdjustBands(true);
    FWorkspace->AfterSelectionChange();
    SetModified(true);
    SelectionChanged(nullptr);
}

// --- context menu ---

void TrpDesignerForm::PreparePagePopup()
{
    auto* popup = findChild<QMenu*>(QStringLiteral("PagePopup"));
    if (popup == nullptr)
        return;
    TrpComponent* first = SelectedObjects().empty() ? nullptr : SelectedObjects().front().data();
    // The component editor's items of the previous opening go.
    for (QAction* item : popup->actions()) {
        if (item->property("editorItem").toBool()) {
            popup->removeAction(item);
            item->deleteLater();
        }
    }
    if (QAction* addChild = popup->findChild<QAction*>(QStringLiteral("AddChildMI")))
        addChild->setVisible(IsChildBandOwner(first));
    QAction* editItem = nullptr;
    QAction* separator = nullptr;
    for (QAction* item : popup->actions()) {
        if (item->objectName() == QLatin1String("EditMI1"))
            editItem = item;
        else if (item->objectName() == QLatin1String("SepMI12"))
            separator = item;
    }
    // The editor fills a menu on the stack, which is destroyed on return; this is why its items
    // are copied into the popup, not moved.
    QMenu temporary;
    std::unique_ptr<TrpComponentEditor> editor;
    if (first != nullptr)
        editor = GetComponentEditor(first, this, &temporary);
    // The edit item is enabled and bold only when an editor exists and reports HasEditor.
    if (editItem != nullptr) {
        // The default item reads as the Edit command (its text follows the language).
        editItem->setText(Action(QStringLiteral("EditCmd"))->text());
        editItem->setEnabled(editor != nullptr && editor->HasEditor());
        QFont font = editItem->font();
        font.setBold(editor != nullptr && editor->HasEditor());
        editItem->setFont(font);
    }
    if (editor != nullptr)
        editor->GetMenuItems();
    // SepMI12 is shown only when the editor added items after it.
    const bool added = !temporary.actions().isEmpty();
    if (separator != nullptr)
        separator->setVisible(added);
    if (!added)
        return;
    // The copies go just after the separator, in their order.
    const QList<QAction*> existing = popup->actions();
    // Without SepMI12, or when it is last, before is null and the copies are appended at the end.
    const qsizetype at = separator != nullptr ? existing.indexOf(separator) + 1 : existing.size();
    QAction* before = at < existing.size() ? existing[at] : nullptr;
    for (QAction* source : temporary.actions()) {
        if (source->isSeparator()) {
            auto* line = new QAction(popup);
            line->setSeparator(true);
            line->setProperty("editorItem", true);
            popup->insertAction(before, line);
            continue;
        }
        auto* copy = new QAction(source->icon(), source->text(), popup);
        copy->setProperty("editorItem", true);
        copy->setCheckable(source->isCheckable());
        copy->setChecked(source->isChecked());
        // The source's data is kept as an integer tag, which the click passes to the editor's
        // Execute.
        const int tag = source->data().toInt();
        copy->setProperty("tag", tag);
        popup->insertAction(before, copy);
        // The QPointer makes a click on an item whose component has since been deleted do nothing.
        QPointer<TrpComponent> target(first);
        connect(copy, &QAction::triggered, this, [this, copy, tag, target] {
            Guard([&] {
                if (target == nullptr)
                    return;
                // A new editor is built at click time, because the one from the opening has been
                // destroyed. For example, an unticked checkable item, once clicked, reads checked,
                // so ticked is false and Execute gets true; a non-checkable item always passes
                // true.
                std::unique_ptr<TrpComponentEditor> again = GetComponentEditor(target.data(), this, nullptr);
                // The copy's tick is what it was before the click: the editor gets its opposite.
                const bool ticked = copy->isCheckable() ? !copy->isChecked() : copy->isChecked();
                // A command whose window was closed with nothing changed changes nothing.
                if (again != nullptr && again->Execute(tag, !ticked))
                    ModifiedIfChanged();
            });
        });
    }
}
