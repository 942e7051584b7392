// The designer window's find and replace over the page's memos and the script, and the report
// dialogs of the Report menu and the tab order of dialog pages.

#include "rpDesgnForm.h"

#include "rpDataTree.h"
#include "rpDesgnCtrls.h"
#include "rpInsp.h"
#include "rpReportDataForm.h"
#include "rpStyleEditor.h"
#include "rpSynMemo.h"
#include "rpTabOrderEditor.h"
#include "rpVarEditor.h"

#include "report/core/Services.h"
#include "report/engine/ui/rpProgress.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>

// --- find and replace ---

void TrpDesignerForm::FindCmdExecute(bool replace)
{
    TrpSearchDialog dialog(QApplication::activeWindow());
    dialog.SetReplacing(replace);
    // Pages are searched from their first object always.
    if (auto* top = dialog.findChild<QCheckBox*>(QStringLiteral("TopCB")))
        top->setEnabled(Page() == nullptr);
    // Cancelling returns before any search field changes, so Find Next goes on with the previous
    // search.
    if (ReportServices::Ui().RunModal(dialog, dialog.objectName()) != mrOk)
        return;
    dialog.FormHide(true);
    FSearchText = dialog.Text();
    FSearchReplaceText = dialog.ReplaceText();
    FSearchCase = dialog.CaseSensitive();
    FSearchReplace = replace;
    // FSearchIndex means one of two things: on a page it is the index of the next object to test,
    // and in the script it is a text position handed to Find.
    FSearchIndex = 0;
    // Only the script uses the caret: with "from top" unchecked, the search starts at the code
    // window's plain position rather than at 0.
    if (Page() == nullptr && !dialog.FromTop())
        FSearchIndex = FCodeWindow->GetPlainPos();
    if (QAction* findNext = Action(QStringLiteral("FindNextCmd")))
        findNext->setEnabled(true);
    // The first match is looked for at once; later ones come from Find Next, which reuses the
    // stored fields.
    FindNext();
}

void TrpDesignerForm::FindNext()
{
    // Without search text there is nothing to look for, and no "not found" message is shown.
    if (FSearchText.isEmpty())
        return;
    const Qt::CaseSensitivity sensitivity = FSearchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Set by an All answer; it keeps the do-while running, so each pass finds and replaces one
    // further match without asking.
    bool replaceAll = false;
    bool cancelled = false;
    // Whether the user lets this match be replaced (All: every following one too).
    const auto confirmed = [&] {
        if (replaceAll)
            return true;
        const int answer = ConfirmMessageBox(ResourceText(u"dsReplace", {Variant(FSearchText)}),
                                             UiButtons({mbYes, mbNo, mbCancel, mbAll}));
        if (answer == mrAll)
            replaceAll = true;
        // Closing the box (mrNone) counts as Cancel and ends a Replace All loop.
        cancelled = answer == mrCancel || answer == mrNone;
        return answer == mrYes || answer == mrAll;
    };
    bool firstSearch = true;
    bool found = false;
    do {
        found = false;
        if (Page() != nullptr) {
            const std::vector<QPointer<TrpComponent>> objects = Objects();
            // A negative index starts at the first object.
            for (int i = std::max(FSearchIndex, 0); i < static_cast<int>(objects.size()); ++i) {
                auto* memo = dynamic_cast<TrpCustomMemoView*>(objects[i].data());
                if (memo == nullptr || !memo->Text().contains(FSearchText, sensitivity))
                    continue;
                found = true;
                // The next search starts after this memo, so a memo is visited once;
                // QString::replace changes every occurrence in it, e.g. "a a" with "a" to "b"
                // becomes "b b".
                FSearchIndex = i + 1;
                // The match becomes the only selection, and the workspace and inspector are
                // updated before the confirmation box asks, so the user sees which memo it means.
                SelectedObjects().clear();
                SelectedObjects().emplace_back(memo);
                FWorkspace->AfterSelectionChange();
                SelectionChanged(nullptr);
                if (FSearchReplace && confirmed()) {
                    QString text = memo->Text();
                    text.replace(FSearchText, FSearchReplaceText, sensitivity);
                    memo->SetText(text);
                    SetModified(true);
                }
                // Each pass stops at one match; with Replace All the do-while runs the next pass.
                break;
            }
        } else {
            found = FCodeWindow->Find(FSearchText, FSearchCase, FSearchIndex);
            if (found && FSearchReplace && confirmed()) {
                FCodeWindow->SetSelText(FSearchReplaceText);
                // The search goes on after the replacement, not after where the match ended:
                // a replacement holding the search text was found again without end, and one
                // shorter than the match skipped what followed.
                FSearchIndex = FCodeWindow->GetPlainPos();
                SetModified(true);
            }
        }
        // Only the first pass reports failure, so a Replace All that runs past its last match ends
        // silently.
        if (!found && firstSearch)
            InfoMessageBox(ResourceText(u"dsTextNotFound", {Variant(FSearchText)}));
        firstSearch = false;
    } while (replaceAll && found && !cancelled);
}

// --- help ---

QString TrpDesignerForm::HelpTopicClass() const
{
    // A null page means the script is shown.
    if (Page() == nullptr)
        return QStringLiteral("TrpSyntaxMemo");
    if (IsDialogPageShown())
        return Page()->ClassName();
    const auto& selected = const_cast<TrpDesignerForm*>(this)->SelectedObjects();
    const TrpComponent* first = selected.empty() ? nullptr : selected.front().data();
    // Any dialog control gives the shared dialog-component topic, not its own class.
    if (dynamic_cast<const TrpDialogComponent*>(first) != nullptr)
        return TrpDialogComponent::Class().Name;
    return QStringLiteral("TrpDesignerForm");
}

// --- report dialogs ---

void TrpDesignerForm::ReportDialogCmdExecute(const QString& command)
{
    if (command == QLatin1String("ReportDataCmd")) {
        // A report that forbids this edit returns before the form is built.
        if (!CheckOp(drDontEditReportData))
            return;
        const TrpDesigner* component = CurrentDesignerComponent();
        // Without a current designer component, the form is opened as not standalone.
        TrpReportDataForm form(this, this, component != nullptr && component->Standalone);
        // Because of short-circuiting, ModifiedIfChanged is called only after OK, and the data
        // tree is rebuilt only when it reports a change.
        if (form.Execute() == mrOk && ModifiedIfChanged()) {
            FDataTree->UpdateItems();
        }
    } else if (command == QLatin1String("VariablesCmd")) {
        if (!CheckOp(drDontEditVariables))
            return;
        TrpVarEditorForm form(this, this);
        if (form.Execute() == mrOk && ModifiedIfChanged()) {
            FDataTree->UpdateItems();
        }
    } else if (command == QLatin1String("ReportStylesCmd")) {
        if (!CheckOp(drDontChangeReportOptions))
            return;
        TrpStyleEditorForm form(this, this);
        if (form.Execute() == mrOk && ModifiedIfChanged()) {
            // The style list is refreshed, then the styles are applied to the objects, and the
            // workspace is repainted so the new look shows.
            UpdateStyleList();
            Report()->Styles().Apply();
            FWorkspace->update();
        }
    } else if (command == QLatin1String("TabOrderMI")) {
        // The tab order editor has no CheckOp restriction.
        TrpTabOrderEditorForm form(this, this);
        if (form.Execute() == mrOk)
            ModifiedIfChanged();
        // The order of the lists follows the page in any case.
        FillObjectLists();
    }
}
