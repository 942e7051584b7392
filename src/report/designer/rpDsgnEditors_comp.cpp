// The component editors of the report's own classes.

#include "rpDsgnEditors.h"

#include "rpDataBandEditor.h"
#include "rpDesgnForm.h"
#include "rpDesignerDialogs.h"
#include "rpGroupEditor.h"
#include "rpMemoEditor.h"
#include "rpPictureEditor.h"
#include "rpSysMemoEditor.h"

#include "report/core/Services.h"
#include "report/engine/rpPictureCache.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpRes.h"
#include "report/model/ui/rpClass_dialogcontrol.h"

#include <QWidget>

namespace {

// Checks only the dynamic type, so an object of any class derived from T also counts as a T. The
// band menu uses it for kinds whose members it does not need.
template <class T>
bool IsA(const TrpComponent* object)
{
    return dynamic_cast<const T*>(object) != nullptr;
}

} // namespace

// --- pages

bool TrpPageEditor::Edit()
{
    // A page that belongs to a subreport gets no page dialog here, and nothing opens without a
    // designer, because the dialog works on the designer's selection.
    auto* page = dynamic_cast<TrpReportPage*>(Component());
    if (page == nullptr || page->SubReport() != nullptr || Designer() == nullptr)
        return false;
    // The page options dialog joins the designer's dialogs by its class name.
    const QString dialog = QStringLiteral("TrpPageEditorForm");
    // When no dialog has been entered under that class name, nothing opens and the result is false
    // rather than an error.
    if (!DesignerDialogs::DialogClasses().contains(dialog))
        return false;
    // True only when the dialog closes with OK. The dialog is opened on the designer's current
    // selection, not on the page cast above.
    return DesignerDialogs::OpenOnSelection(dialog, *Designer(), Owner(Designer())) == mrOk;
}

// --- memos

bool TrpMemoEditor::Edit()
{
    auto* memo = dynamic_cast<TrpCustomMemoView*>(Component());
    if (memo == nullptr)
        return false;
    // The form is given the memo itself so it can show the memo's current text and settings. The
    // memo is written only after OK.
    TrpMemoEditorForm form(Owner(Designer()), Designer());
    form.SetMemoView(memo);
    if (form.Execute() != mrOk)
        return false;
    // DataField is cleared after the text is stored so the memo is no longer bound. The data set
    // and data field property editors rebuild a bound memo's text from its field, and that would
    // replace what was typed.
    memo->SetText(form.Text());
    memo->DataField.clear();
    return true;
}

// Unlike the memo editor, this form gets only the text, and the memo's data field is left as it
// is.
bool TrpSysMemoEditor::Edit()
{
    auto* memo = dynamic_cast<TrpCustomMemoView*>(Component());
    if (memo == nullptr)
        return false;
    TrpSysMemoEditorForm form(Owner(Designer()), Designer());
    form.SetText(memo->Text());
    if (form.Execute() != mrOk)
        return false;
    memo->SetText(form.Text());
    return true;
}

// --- lines

void TrpLineEditor::GetMenuItems()
{
    // Only a TrpLineView offers the diagonal switch, while any custom line view offers stretching.
    // Tags 0 and 1 are the ones Execute handles itself; all others go to the view editor.
    if (auto* line = dynamic_cast<TrpLineView*>(Component()))
        AddItem(QStringLiteral("lvDiagonal"), 0, line->Diagonal);
    if (auto* line = dynamic_cast<TrpCustomLineView*>(Component()))
        AddItem(QStringLiteral("mvStretch"), 1, line->StretchMode == smMaxHeight);
    TrpViewEditor::GetMenuItems();
}

bool TrpLineEditor::Execute(int tag, bool checked)
{
    // The view editor acts on the tag first. Its result is returned unchanged for tags other than
    // 0 and 1.
    bool result = TrpViewEditor::Execute(tag, checked);
    if (Designer() == nullptr || (tag != 0 && tag != 1))
        return result;
    // The switch goes to every selected line the designer lets be modified, not only to the line
    // the menu was opened on. Example: three lines are selected and one is restricted; two change
    // and the result is true.
    for (const QPointer<TrpComponent>& object : Designer()->SelectedObjects()) {
        auto* line = dynamic_cast<TrpCustomLineView*>(object.data());
        if (line == nullptr || !MayModify(line))
            continue;
        if (tag == 0)
            line->Diagonal = checked;
        else
            line->StretchMode = checked ? smMaxHeight : smDontStretch;
        result = true;
    }
    return result;
}

// --- pictures

bool TrpPictureEditor::Edit()
{
    auto* view = dynamic_cast<TrpPictureView*>(Component());
    if (view == nullptr)
        return false;
    TrpPictureEditorForm form(Owner(Designer()), Designer());
    // The form works on the picture passed in and shows the view's name. The view's own picture is
    // replaced only after OK.
    form.SetPicture(view->Picture(), view->Name());
    if (form.Execute() != mrOk)
        return false;
    // The picture is copied back before the cache is told, so the cache receives the picture just
    // chosen.
    view->SetPicture(form.Picture());
    // The prepared report takes its pictures from the designer's cache.
    if (auto* window = dynamic_cast<TrpDesignerForm*>(Designer()); window != nullptr && window->PictureCache())
        window->PictureCache()->AddPicture(view);
    return true;
}

void TrpPictureEditor::GetMenuItems()
{
    // The separator (tag -1) divides the picture switches from the view editor's items. It appears
    // only when the component is a picture view.
    if (auto* view = dynamic_cast<TrpPictureView*>(Component())) {
        AddItem(QStringLiteral("pvAutoSize"), 0, view->AutoSize());
        AddItem(QStringLiteral("mvStretch"), 1, view->Stretched);
        AddItem(QStringLiteral("pvCenter"), 2, view->Center);
        AddItem(QStringLiteral("pvAspect"), 3, view->KeepAspectRatio);
        AddItem(QStringLiteral("-"), -1, false);
    }
    TrpViewEditor::GetMenuItems();
}

bool TrpPictureEditor::Execute(int tag, bool checked)
{
    // As with lines, the view editor acts on the tag first, and tags 0 to 3 then go to each
    // modifiable selected picture view.
    bool result = TrpViewEditor::Execute(tag, checked);
    if (Designer() == nullptr || tag < 0 || tag > 3)
        return result;
    for (const QPointer<TrpComponent>& object : Designer()->SelectedObjects()) {
        auto* view = dynamic_cast<TrpPictureView*>(object.data());
        if (view == nullptr || !MayModify(view))
            continue;
        switch (tag) {
        case 0:
            // Auto size goes through its setter; the other three switches are plain fields.
            view->SetAutoSize(checked);
            break;
        case 1:
            view->Stretched = checked;
            break;
        case 2:
            view->Center = checked;
            break;
        case 3:
            view->KeepAspectRatio = checked;
            break;
        }
        result = true;
    }
    return result;
}

// --- bands

QAction* TrpBandEditor::AddItem(const QString& resourceName, int tag, bool checked)
{
    // The menu text is looked up in the resources by name, e.g. "mvStretch". The tag is the number
    // Execute later receives for that item.
    return AppendMenuItem(ResourceText(resourceName), tag, checked);
}

bool TrpBandEditor::SingleSelection() const
{
    // Without a designer there is no selection to count, so the selection is treated as single.
    return Designer() == nullptr || Designer()->SelectedObjects().size() <= 1;
}

template <class T>
T* TrpBandEditor::FirstModifiable() const
{
    // Only the first selected object counts, not the component this editor was made for. The
    // result is nullptr for an empty selection, for a restricted first object, and for a first
    // object that is not a T.
    if (Designer() == nullptr || Designer()->SelectedObjects().empty())
        return nullptr;
    TrpComponent* first = Designer()->SelectedObjects().front().data();
    if (!MayModify(first))
        return nullptr;
    return dynamic_cast<T*>(first);
}

void TrpBandEditor::GetMenuItems()
{
    // Band switches are offered only when at most one object is selected, because Execute applies
    // them only to the first selected band.
    auto* band = dynamic_cast<TrpBand*>(Component());
    if (band == nullptr || !SingleSelection())
        return;
    // The kind decides which switches fit. Example: a horizontal page header gets stretch (10) and
    // print child (13) only, while a horizontal column footer gets stretch, keep child and print
    // child (10, 12, 13).
    const bool pageHeader = IsA<TrpPageHeader>(band);
    const bool pageFooter = IsA<TrpPageFooter>(band);
    const bool columnHeader = IsA<TrpColumnHeader>(band);
    const bool columnFooter = IsA<TrpColumnFooter>(band);
    // Stretch, split and keep-child belong only to horizontal bands. A vertical band offers at
    // most print child and start new page.
    if (!band->Vertical) {
        AddItem(QStringLiteral("mvStretch"), 10, band->Stretched);
        if (!pageHeader && !pageFooter && !columnHeader && !columnFooter)
            AddItem(QStringLiteral("bvSplit"), 11, band->AllowSplit);
        if (!pageHeader && !columnHeader)
            AddItem(QStringLiteral("bvKeepChild"), 12, band->KeepChild);
    }
    AddItem(QStringLiteral("bvPrintChild"), 13, band->PrintChildIfInvisible);
    if (!pageHeader && !pageFooter && !IsA<TrpFooter>(band) && !IsA<TrpGroupFooter>(band) && !columnHeader &&
        !columnFooter)
        AddItem(QStringLiteral("bvStartPage"), 14, band->StartNewPage);
}

bool TrpBandEditor::Execute(int tag, bool checked)
{
    // Once a modifiable band is found the result is true, whatever the tag. Tags outside 10 to 14
    // change no field.
    auto* band = FirstModifiable<TrpBand>();
    if (band == nullptr)
        return false;
    switch (tag) {
    case 10:
        band->Stretched = checked;
        break;
    case 11:
        band->AllowSplit = checked;
        break;
    case 12:
        band->KeepChild = checked;
        break;
    case 13:
        band->PrintChildIfInvisible = checked;
        break;
    case 14:
        band->StartNewPage = checked;
        break;
    }
    return true;
}

bool TrpDataBandEditor::Edit()
{
    auto* band = dynamic_cast<TrpDataBand*>(Component());
    if (band == nullptr)
        return false;
    // The form gets the band and makes its own changes. This editor reports only whether the form
    // closed with OK.
    TrpDataBandEditorForm form(Owner(Designer()), Designer());
    form.SetDataBand(band);
    return form.Execute() == mrOk;
}

void TrpDataBandEditor::GetMenuItems()
{
    // The base band switches (tags 10 to 14) come first, then the data band's own (0 to 4).
    // Because the two ranges do not overlap, each tag sets only one field in Execute.
    TrpBandEditor::GetMenuItems();
    auto* band = dynamic_cast<TrpDataBand*>(Component());
    if (band == nullptr || !SingleSelection())
        return;
    AddItem(QStringLiteral("bvPrintIfEmpty"), 0, band->PrintIfDetailEmpty);
    AddItem(QStringLiteral("bvFooterAfterEach"), 1, band->FooterAfterEach);
    // The keep-together, keep-footer and keep-header switches are offered only on a horizontal
    // band.
    if (!band->Vertical) {
        AddItem(QStringLiteral("bvKeepDetail"), 2, band->KeepTogether);
        AddItem(QStringLiteral("bvKeepFooter"), 3, band->KeepFooter);
        AddItem(QStringLiteral("bvKeepHeader"), 4, band->KeepHeader);
    }
}

bool TrpDataBandEditor::Execute(int tag, bool checked)
{
    // The base handles tags 10 to 14 on the first selected band, and this method handles 0 to 4 on
    // that same band. The base's result is returned only when that band is not a modifiable data
    // band.
    const bool result = TrpBandEditor::Execute(tag, checked);
    auto* band = FirstModifiable<TrpDataBand>();
    if (band == nullptr)
        return result;
    switch (tag) {
    case 0:
        band->PrintIfDetailEmpty = checked;
        break;
    case 1:
        band->FooterAfterEach = checked;
        break;
    case 2:
        band->KeepTogether = checked;
        break;
    case 3:
        band->KeepFooter = checked;
        break;
    case 4:
        band->KeepHeader = checked;
        break;
    }
    return true;
}

void TrpHeaderEditor::GetMenuItems()
{
    TrpBandEditor::GetMenuItems();
    auto* band = dynamic_cast<TrpHeader*>(Component());
    if (band != nullptr && SingleSelection())
        AddItem(QStringLiteral("bvReprint"), 0, band->ReprintOnNewPage);
}

bool TrpHeaderEditor::Execute(int tag, bool checked)
{
    // Base tags 10 to 14 are handled first; tag 0 is reprint on new page.
    const bool result = TrpBandEditor::Execute(tag, checked);
    auto* band = FirstModifiable<TrpHeader>();
    if (band == nullptr)
        return result;
    if (tag == 0)
        band->ReprintOnNewPage = checked;
    return true;
}

void TrpPageHeaderEditor::GetMenuItems()
{
    TrpBandEditor::GetMenuItems();
    auto* band = dynamic_cast<TrpPageHeader*>(Component());
    if (band != nullptr && SingleSelection())
        AddItem(QStringLiteral("bvOnFirst"), 0, band->PrintOnFirstPage);
}

bool TrpPageHeaderEditor::Execute(int tag, bool checked)
{
    // Base tags 10 to 14 are handled first; tag 0 is print on first page.
    const bool result = TrpBandEditor::Execute(tag, checked);
    auto* band = FirstModifiable<TrpPageHeader>();
    if (band == nullptr)
        return result;
    if (tag == 0)
        band->PrintOnFirstPage = checked;
    return true;
}

void TrpPageFooterEditor::GetMenuItems()
{
    // This editor does not call the base menu, so a page footer shows no band switches, only tags
    // 0 and 1.
    auto* band = dynamic_cast<TrpPageFooter*>(Component());
    if (band == nullptr || !SingleSelection())
        return;
    AddItem(QStringLiteral("bvOnFirst"), 0, band->PrintOnFirstPage);
    AddItem(QStringLiteral("bvOnLast"), 1, band->PrintOnLastPage);
}

bool TrpPageFooterEditor::Execute(int tag, bool checked)
{
    // The base Execute is not called, so tags 10 to 14 change nothing here.
    auto* band = FirstModifiable<TrpPageFooter>();
    if (band == nullptr)
        return false;
    if (tag == 0)
        band->PrintOnFirstPage = checked;
    else if (tag == 1)
        band->PrintOnLastPage = checked;
    return true;
}

bool TrpGroupHeaderEditor::Edit()
{
    auto* band = dynamic_cast<TrpGroupHeader*>(Component());
    if (band == nullptr)
        return false;
    // The group form gets the header band and edits it itself; the result reports only OK.
    TrpGroupEditorForm form(Owner(Designer()), Designer());
    form.SetGroupHeader(band);
    return form.Execute() == mrOk;
}

void TrpGroupHeaderEditor::GetMenuItems()
{
    TrpBandEditor::GetMenuItems();
    auto* band = dynamic_cast<TrpGroupHeader*>(Component());
    if (band == nullptr || !SingleSelection())
        return;
    // Tags 0 to 3 are added after the base's 10 to 14, on the same single band.
    AddItem(QStringLiteral("bvKeepGroup"), 0, band->KeepTogether);
    AddItem(QStringLiteral("bvReprint"), 1, band->ReprintOnNewPage);
    AddItem(QStringLiteral("bvDrillDown"), 2, band->DrillDown);
    AddItem(QStringLiteral("bvResetPageNo"), 3, band->ResetPageNumbers);
}

bool TrpGroupHeaderEditor::Execute(int tag, bool checked)
{
    const bool result = TrpBandEditor::Execute(tag, checked);
    auto* band = FirstModifiable<TrpGroupHeader>();
    if (band == nullptr)
        return result;
    switch (tag) {
    case 0:
        band->KeepTogether = checked;
        break;
    case 1:
        band->ReprintOnNewPage = checked;
        break;
    case 2:
        band->DrillDown = checked;
        break;
    case 3:
        // StartNewPage is the base menu's tag 14, so the next menu shows start new page ticked as
        // well.
        band->ResetPageNumbers = checked;
        if (checked)
            band->StartNewPage = true;
        break;
    }
    return true;
}

void TrpColumnHeaderEditor::GetMenuItems()
{
    // Only the stretch switch is offered, under the base's tag 10, and the base menu is not
    // called.
    auto* band = dynamic_cast<TrpBand*>(Component());
    if (band != nullptr && SingleSelection())
        AddItem(QStringLiteral("mvStretch"), 10, band->Stretched);
}

bool TrpColumnHeaderEditor::Execute(int tag, bool checked)
{
    // The base Execute is not called, so only tag 10 changes anything.
    auto* band = FirstModifiable<TrpBand>();
    if (band == nullptr)
        return false;
    if (tag == 10)
        band->Stretched = checked;
    return true;
}

// --- dialog controls and subreports

bool TrpDialogControlEditor::Edit()
{
    auto* control = dynamic_cast<TrpDialogControl*>(Component());
    if (control == nullptr)
        return false;
    TrpEventAccess event;
    event.ObjectName = control->Name();
    event.EventName = QStringLiteral("OnClick");
    event.EventType = QStringLiteral("TrpNotifyEvent");
    // The lambdas capture the control and read or write OnClick at the moment OpenEventHandler
    // calls them.
    event.Get = [control] { return control->OnClick; };
    event.Set = [control](const QString& value) { control->OnClick = value; };
    return OpenEventHandler(Designer(), event, false);
}

bool TrpSubreportEditor::Edit()
{
    auto* subreport = dynamic_cast<TrpSubreport*>(Component());
    // The designer switches to the subreport's page. Nothing in the report changes, so the result
    // is false.
    if (subreport != nullptr && subreport->Page() != nullptr && Designer() != nullptr)
        Designer()->SetPage(subreport->Page());
    return false;
}

void TrpSubreportEditor::GetMenuItems()
{
    // The single item, tag 0, is print on parent. It uses AppendMenuItem directly because this
    // editor has no band AddItem.
    if (auto* subreport = dynamic_cast<TrpSubreport*>(Component()))
        AppendMenuItem(ResourceText(u"srParent"), 0, subreport->PrintOnParent);
}

bool TrpSubreportEditor::Execute(int tag, bool checked)
{
    auto* subreport = dynamic_cast<TrpSubreport*>(Component());
    // Unlike the band editors, this acts on the editor's own component rather than on the first
    // selected object.
    if (tag != 0 || subreport == nullptr || !MayModify(subreport))
        return false;
    subreport->PrintOnParent = checked;
    return true;
}
