/*
 * Builds the context-menu items for views and memos and applies a chosen item to the designer's
 * selection. GetMenuItems adds one item per switch, ticked from the edited component's current
 * state; the designer later calls Execute with that item's tag and its new tick. The memo editor
 * adds its own items before the view items, and its Execute runs the view editor's Execute first,
 * so each editor acts only on its own tag range. A change goes to every selected object of the
 * matching kind that MayModify allows, not only to the component the menu was built for.
 */
#include "rpViewEditor.h"

#include "rpFormatEditor.h"

#include "report/core/Services.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpRes.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <memory>

QAction* TrpViewEditor::AddItem(const QString& resourceName, int tag, bool checked)
{
    // A separator skips the resource lookup and gets tag -1, which no Execute acts on.
    if (resourceName == u"-")
        return AppendMenuItem(resourceName, -1, false);
    return AppendMenuItem(ResourceText(resourceName), tag, checked);
}

void TrpViewEditor::GetMenuItems()
{
    // A component that is not a view gets no view items.
    const auto* view = dynamic_cast<const TrpView*>(Component());
    if (view == nullptr)
        return;
    AddItem(QStringLiteral("mvShift"), 50, view->ShiftMode == smAlways);
    AddItem(QStringLiteral("mvShiftOver"), 51, view->ShiftMode == smWhenOverlapped);
    AddItem(QStringLiteral("mvVisible"), 52, view->Visible());
    AddItem(QStringLiteral("mvPrintable"), 53, view->Printable);
}

bool TrpViewEditor::Execute(int tag, bool checked)
{
    // Tags outside 50 to 53 belong to the memo editor, so they report no change here.
    if (tag < 50 || tag > 53 || Designer() == nullptr)
        return false;
    bool changed = false;
    for (const QPointer<TrpComponent>& object : Designer()->SelectedObjects()) {
        auto* view = dynamic_cast<TrpView*>(object.data());
        if (view == nullptr || !MayModify(view))
            continue;
        // Unticking either shift item sets smDontShift, whichever shift mode was on: with smAlways
        // set, tag 51 unticked still clears it.
        switch (tag) {
        case 50:
            view->ShiftMode = checked ? smAlways : smDontShift;
            break;
        case 51:
            view->ShiftMode = checked ? smWhenOverlapped : smDontShift;
            break;
        case 52:
            view->SetVisible(checked);
            break;
        case 53:
            view->Printable = checked;
            break;
        }
        // This counts as a change even when the value was already the same.
        changed = true;
    }
    return changed;
}

void TrpCustomMemoEditor::GetMenuItems()
{
    const auto* memo = dynamic_cast<const TrpCustomMemoView*>(Component());
    if (memo != nullptr) {
        // The two commands are no switches: they carry no tick box.
        for (QAction* command : {AddItem(QStringLiteral("mvFormat"), 1, false),
                                 AddItem(QStringLiteral("mvClear"), 2, false)}) {
            if (command != nullptr)
                command->setCheckable(false);
        }
        AddItem(QStringLiteral("-"), -1, false);
        AddItem(QStringLiteral("mvAutoWidth"), 3, memo->AutoWidth);
        AddItem(QStringLiteral("mvWWrap"), 4, memo->WordWrap);
        AddItem(QStringLiteral("mvSuppress"), 5, memo->SuppressRepeated);
        AddItem(QStringLiteral("mvHideZ"), 6, memo->HideZeros);
        AddItem(QStringLiteral("mvExpr"), 7, memo->AllowExpressions);
        // Dot-matrix memos get every item except the HTML switch.
        if (dynamic_cast<const TrpDMPMemoView*>(memo) == nullptr)
            AddItem(QStringLiteral("mvHTML"), 8, memo->AllowHTMLTags);
        AddItem(QStringLiteral("-"), -1, false);
        AddItem(QStringLiteral("mvStretch"), 40, memo->StretchMode == smActualHeight);
        AddItem(QStringLiteral("mvStretchToMax"), 41, memo->StretchMode == smMaxHeight);
    }
    TrpViewEditor::GetMenuItems();
}

bool TrpCustomMemoEditor::Execute(int tag, bool checked)
{
    // For tag 1 the view editor does nothing and gives false; for 50 to 53 the result may already
    // be true here.
    bool result = TrpViewEditor::Execute(tag, checked);
    if (Designer() == nullptr)
        return result;
    // The format editor opens on the first memo's format; each selected memo takes what was
    // changed there and keeps the rest of its own, and OK with nothing changed changes nothing.
    std::unique_ptr<TrpFormat> opened;
    std::unique_ptr<TrpFormat> chosen;
    if (tag == 1) {
        auto* edited = dynamic_cast<TrpCustomMemoView*>(Component());
        if (edited == nullptr)
            return result;
        TrpFormatEditorForm form(dynamic_cast<QWidget*>(Designer()), Designer());
        form.SetFormat(edited->DisplayFormat());
        if (form.Execute() != mrOk)
            return result;
        opened = std::make_unique<TrpFormat>();
        opened->Assign(edited->DisplayFormat());
        chosen = std::make_unique<TrpFormat>();
        chosen->Assign(form.Format());
        TrpFormat probe;
        probe.Assign(*opened);
        // The probe starts as the opened format, so a false answer means the dialog changed
        // nothing, and every memo stays as it was.
        if (!TakeFormatChanges(*opened, *chosen, probe))
            return result;
    }
    for (const QPointer<TrpComponent>& object : Designer()->SelectedObjects()) {
        auto* memo = dynamic_cast<TrpCustomMemoView*>(object.data());
        if (memo == nullptr || !MayModify(memo))
            continue;
        switch (tag) {
        case 1: {
            // Each memo merges into a copy of its own format, and the copy is then set back whole.
            TrpFormat format;
            format.Assign(memo->DisplayFormat());
            TakeFormatChanges(*opened, *chosen, format);
            memo->SetDisplayFormat(format);
            break;
        }
        case 2:
            // Clearing empties the memo's text and marks it as changed like any switch.
            memo->SetText(QString());
            break;
        case 3:
            memo->AutoWidth = checked;
            break;
        case 4:
            memo->WordWrap = checked;
            break;
        case 5:
            memo->SuppressRepeated = checked;
            break;
        case 6:
            memo->HideZeros = checked;
            break;
        case 7:
            memo->AllowExpressions = checked;
            break;
        case 8:
            memo->AllowHTMLTags = checked;
            break;
        case 40:
            memo->StretchMode = checked ? smActualHeight : smDontStretch;
            break;
        case 41:
            memo->StretchMode = checked ? smMaxHeight : smDontStretch;
            break;
        }
        result = true;
    }
    return result;
}
