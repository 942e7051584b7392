/*
 * Opens the designer's editor dialogs by class name on the current selection, and plays a short
 * text script in a dialog that is shown modally. OpenOnSelection first checks the name against
 * DialogClasses. It then handles the report-wide dialogs, then those that need a selected view,
 * picture, data band or group header, and last the memo editors, which all share the first
 * selected memo. RunDialogAction parses one script line into a verb, a control name and a value,
 * and applies it to the named widget. DialogScriptUi stands in as the UI service: RunModal plays
 * the whole action list on the first modal dialog, can grab it to a PNG, then answers OK or Cancel
 * and keeps the first error in Error.
 */
#include "rpDesignerDialogs.h"

#include "rpDataBandEditor.h"
#include "rpDesgnCtrls.h"
#include "rpEvaluateForm.h"
#include "rpExprEditor.h"
#include "rpFontDialog.h"
#include "rpFormatEditor.h"
#include "rpFrameEditor.h"
#include "rpGroupEditor.h"
#include "rpHighlightEditor.h"
#include "rpInheritErrorForm.h"
#include "rpMemoEditor.h"
#include "rpOptionsEditor.h"
#include "rpPageEditor.h"
#include "rpPictureEditor.h"
#include "rpReportDataForm.h"
#include "rpReportEditor.h"
#include "rpStringsEditor.h"
#include "rpStyleEditor.h"
#include "rpSysMemoEditor.h"
#include "rpTabOrderEditor.h"
#include "rpVarEditor.h"

#include "platform/Exceptions.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpStreams.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

namespace DesignerDialogs {

namespace {

// Every failure in this file goes through here as a platform::Exception carrying the message, so
// callers see one exception type for unknown classes, missing selections and bad actions.
[[noreturn]] void Fail(const QString& message)
{
    throw platform::Exception(message.toStdString());
}

// Walks the selection in its own order and returns the first object whose dynamic type is T or
// derives from it, or null when there is none; with several memos selected, the memo editors
// therefore get the first one.
template <class T>
T* FirstSelected(TrpCustomDesigner& designer)
{
    for (const auto& object : designer.SelectedObjects())
        if (auto* typed = dynamic_cast<T*>(object.data()))
            return typed;
    return nullptr;
}

// Turns a missing selection into an exception that names the dialog class and what to select, e.g.
// TrpGroupEditorForm with no group header fails with "TrpGroupEditorForm: select a group header";
// otherwise returns a reference the caller can write back through.
template <class T>
T& Need(T* object, const QString& className, const char* what)
{
    if (object == nullptr)
        Fail(className + QStringLiteral(": select ") + QString::fromLatin1(what));
    return *object;
}

} // namespace

// The twenty names OpenOnSelection accepts; a name is checked against this list before any branch
// runs, so a new dialog needs an entry both here and in OpenOnSelection.
QStringList DialogClasses()
{
    return {"TrpExprEditorForm",     "TrpMemoEditorForm",    "TrpSysMemoEditorForm", "TrpFormatEditorForm",
            "TrpStringsEditorForm",  "TrpEvaluateForm",      "TrpFrameEditorForm",   "TrpHighlightEditorForm",
            "TrpStyleEditorForm",    "TrpPictureEditorForm", "TrpVarEditorForm",     "TrpReportDataForm",
            "TrpDataBandEditorForm", "TrpGroupEditorForm",   "TrpTabOrderEditorForm", "TrpInheritErrorForm",
            "TrpPageEditorForm",     "TrpOptionsEditor",     "TrpReportEditorForm",  "TrpFontDialog"};
}

int OpenOnSelection(const QString& className, TrpCustomDesigner& designer, QWidget* owner)
{
    const QString& c = className;
    // A class there is none of is told as such, before what the selection lacks for a memo's
    // editors ("select a memo") would be asked of a class that does not exist.
    if (!DialogClasses().contains(c))
        Fail(QStringLiteral("Unknown dialog class ") + c);
    // The expression editor gives no modal result of its own here: an empty returned expression is
    // taken as Cancel and any text as OK.
    if (c == u"TrpExprEditorForm")
        return RunExpressionEditor(owner, &designer, QString()).isEmpty() ? mrCancel : mrOk;
    if (c == u"TrpEvaluateForm") {
        TrpEvaluateForm form(owner, &designer);
        // The form is handed the report's script before it runs.
        form.SetScript(&designer.Report()->Script());
        return form.Execute();
    }
    if (c == u"TrpInheritErrorForm") {
        TrpInheritErrorForm form(owner);
        return form.Execute();
    }
    // This dialog and the others up to the frame editor work on the designer or report as a whole,
    // so they need no selection and their modal result is passed straight back.
    if (c == u"TrpVarEditorForm") {
        TrpVarEditorForm form(owner, &designer);
        return form.Execute();
    }
    if (c == u"TrpStyleEditorForm") {
        TrpStyleEditorForm form(owner, &designer);
        return form.Execute();
    }
    if (c == u"TrpReportDataForm") {
        TrpReportDataForm form(owner, &designer);
        return form.Execute();
    }
    if (c == u"TrpTabOrderEditorForm") {
        TrpTabOrderEditorForm form(owner, &designer);
        return form.Execute();
    }
    if (c == u"TrpPageEditorForm") {
        TrpPageEditorForm form(owner, &designer);
        // The page editor finds its page itself; when it finds none, the call fails before the
        // dialog is shown.
        if (form.Page() == nullptr)
            Fail(c + QStringLiteral(": show a report page"));
        return form.Execute();
    }
    if (c == u"TrpReportEditorForm") {
        TrpReportEditorForm form(owner, &designer);
        return form.Execute();
    }
    if (c == u"TrpOptionsEditor") {
        TrpOptionsEditor form(owner, &designer);
        return form.Execute();
    }
    if (c == u"TrpFrameEditorForm") {
        // The editor gets the frame of the first selected view, and the view's frame changes only
        // after OK.
        TrpView& view = Need(FirstSelected<TrpView>(designer), c, "a view");
        TrpFrameEditorForm form(owner, &designer);
        form.SetFrame(view.Frame());
        const int result = form.Execute();
        // A view marked not to be modified keeps its frame, as the inspector's Frame … leaves it.
        if (result == mrOk && MayModify(&view))
            view.Frame().Assign(form.Frame());
        return result;
    }
    if (c == u"TrpPictureEditorForm") {
        TrpPictureView& view = Need(FirstSelected<TrpPictureView>(designer), c, "a picture");
        TrpPictureEditorForm form(owner, &designer);
        // The editor gets the picture and the view's name, and the view's picture is replaced only
        // on OK.
        form.SetPicture(view.Picture(), view.Name());
        const int result = form.Execute();
        if (result == mrOk)
            view.SetPicture(form.Picture());
        return result;
    }
    if (c == u"TrpDataBandEditorForm") {
        TrpDataBandEditorForm form(owner, &designer);
        // Need runs before Execute, so a missing data band raises before the form is shown;
        // nothing is written back here, and the form's result is returned.
        form.SetDataBand(&Need(FirstSelected<TrpDataBand>(designer), c, "a data band"));
        return form.Execute();
    }
    if (c == u"TrpGroupEditorForm") {
        TrpGroupEditorForm form(owner, &designer);
        form.SetGroupHeader(&Need(FirstSelected<TrpGroupHeader>(designer), c, "a group header"));
        return form.Execute();
    }
    // Every class that reaches this point is a memo editor, so the first selected memo is required
    // once for all of them; a selection with no memo fails here with "select a memo".
    TrpCustomMemoView& memo = Need(FirstSelected<TrpCustomMemoView>(designer), c, "a memo");
    if (c == u"TrpMemoEditorForm") {
        TrpMemoEditorForm form(owner, &designer);
        // The memo editor is given the memo object itself, and on OK its text replaces the memo's
        // text.
        form.SetMemoView(&memo);
        const int result = form.Execute();
        if (result == mrOk)
            memo.SetText(form.Text());
        return result;
    }
    if (c == u"TrpSysMemoEditorForm") {
        TrpSysMemoEditorForm form(owner, &designer);
        // The system memo editor starts from the memo's current text rather than the memo object;
        // the text is written back only on OK.
        form.SetText(memo.Text());
        const int result = form.Execute();
        if (result == mrOk)
            memo.SetText(form.Text());
        return result;
    }
    if (c == u"TrpHighlightEditorForm") {
        // The editor works on the memo's own highlight: a memo marked not to be modified gets
        // its own back, as from the tool bar's highlight button.
        TrpHighlight opened;
        // The highlight is saved before the editor runs because the editor changes the memo's
        // highlight directly; the saved one is put back only when MayModify refuses the memo,
        // whatever the dialog answered.
        opened.Assign(memo.Highlight());
        TrpHighlightEditorForm form(owner, &designer);
        form.SetMemoView(&memo);
        const int result = form.Execute();
        if (!MayModify(&memo))
            memo.Highlight().Assign(opened);
        return result;
    }
    if (c == u"TrpFontDialog") {
        // As the Text tool bar's font button: the first memo's font, and what is changed there
        // set on every selected memo.
        ScriptFont opened;
        // opened keeps the first memo's font as it was and chosen gets the one picked;
        // TakeFontChanges is given both along with each memo's font.
        opened.Assign(memo.Font());
        ScriptFont chosen;
        TrpFontDialog form(owner, &designer);
        form.SetFont(opened);
        const int result = form.Execute();
        // Cancel leaves every memo's font untouched.
        if (result != mrOk)
            return result;
        chosen.Assign(form.Font());
        // Walks the whole selection, not only the first memo, and skips objects that are not memos
        // and memos MayModify refuses.
        for (const auto& object : designer.SelectedObjects()) {
            if (auto* selected = dynamic_cast<TrpCustomMemoView*>(object.data()); selected != nullptr && MayModify(selected))
                TakeFontChanges(opened, chosen, selected->Font());
        }
        return result;
    }
    if (c == u"TrpFormatEditorForm") {
        TrpFormatEditorForm form(owner, &designer);
        form.SetFormat(memo.DisplayFormat());
        const int result = form.Execute();
        // A memo marked not to be modified keeps its format, as "Форматирование..." leaves it.
        if (result == mrOk && MayModify(&memo))
            memo.SetDisplayFormat(form.Format());
        return result;
    }
    if (c == u"TrpStringsEditorForm") {
        TrpStringsEditorForm form(owner, &designer);
        // The text is split on CR-LF and cut to Count entries, e.g. "a\r\nb\r\n" splits into a, b
        // and an empty string, and with a Count of 2 only a and b reach the editor.
        form.SetLines(memo.Memo().Text().split(QStringLiteral("\r\n")).mid(0, memo.Memo().Count()));
        const int result = form.Execute();
        if (result == mrOk)
            memo.SetText(form.Lines().join(QStringLiteral("\r\n")));
        return result;
    }
    Fail(QStringLiteral("Unknown dialog class ") + c);
}

void RunDialogAction(QDialog& dialog, const QString& action)
{
    // The action is split at its first space into a verb and the rest, e.g. "set Caption=Total
    // sum" gives name Caption and value "Total sum" because only the first '=' splits, and "pick
    // Kind Line chart" gives name Kind and item "Line chart"; click and check take the whole rest
    // as the name.
    const qsizetype blank = action.indexOf(u' ');
    const QString verb = action.left(blank);
    // With no space, the verb is the whole action and the rest is empty.
    const QString rest = blank < 0 ? QString() : action.mid(blank + 1);
    QString name = rest;
    QString value;
    if (verb == u"set") {
        const qsizetype equals = rest.indexOf(u'=');
        if (equals < 0)
            Fail(QStringLiteral("set NAME=TEXT expected: ") + action);
        name = rest.left(equals);
        value = rest.mid(equals + 1);
    } else if (verb == u"pick") {
        const qsizetype space = rest.indexOf(u' ');
        if (space < 0)
            Fail(QStringLiteral("pick NAME ITEM expected: ") + action);
        name = rest.left(space);
        value = rest.mid(space + 1);
    } else if (verb != u"click" && verb != u"check") {
        Fail(QStringLiteral("Unknown action: ") + action);
    }
    // The dialog itself is the target when its own object name matches; otherwise findChild
    // searches all of its descendants for that name.
    QWidget* widget = dialog.objectName() == name ? &dialog : dialog.findChild<QWidget*>(name);
    if (widget == nullptr)
        Fail(QStringLiteral("No control named ") + name);
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (verb == u"click" || verb == u"check") {
        if (button == nullptr)
            Fail(name + QStringLiteral(" is no button"));
        // check presses the button only while it is unchecked, so repeating it leaves the button
        // checked instead of toggling it back; click always presses.
        if (verb == u"click" || !button->isChecked())
            button->click();
        return;
    }
    if (verb == u"set") {
        // editingFinished is emitted by hand because setText does not raise it, and a dialog may
        // take a field's value only on that signal.
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setText(value);
            emit edit->editingFinished();
        } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
            // An editable combo takes the text as typed and gets the same editingFinished as a
            // line edit; a fixed one can only select an existing item with that text.
            if (box->isEditable()) {
                box->setEditText(value);
                if (box->lineEdit() != nullptr)
                    emit box->lineEdit()->editingFinished();
            } else {
                box->setCurrentText(value);
            }
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
            memo->setPlainText(value);
        } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
            // toInt gives 0 for text that is not a number, and setValue clamps the value to the
            // spin box's range.
            spin->setValue(value.toInt());
        } else {
            Fail(name + QStringLiteral(" takes no text"));
        }
        return;
    }
    // pick
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        // findText matches exactly and case-sensitively by default; textActivated is emitted by
        // hand because setCurrentIndex raises only the index-change signals, not the one a user's
        // choice raises.
        const int index = box->findText(value);
        if (index < 0)
            Fail(QStringLiteral("No item ") + value + QStringLiteral(" in ") + name);
        box->setCurrentIndex(index);
        emit box->textActivated(value);
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        const auto found = list->findItems(value, Qt::MatchExactly);
        if (found.isEmpty())
            Fail(QStringLiteral("No item ") + value + QStringLiteral(" in ") + name);
        list->setCurrentItem(found.first());
        // itemClicked is emitted so that handlers connected to a user's click run as well.
        emit list->itemClicked(found.first());
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        // MatchRecursive searches child items as well as top-level ones, and the first match is
        // selected.
        const auto found = tree->findItems(value, Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty())
            Fail(QStringLiteral("No item ") + value + QStringLiteral(" in ") + name);
        tree->setCurrentItem(found.first());
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        // A page matches by its tab caption or by its page widget's object name; the first
        // matching index is selected.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == value || tabs->widget(i)->objectName() == value) {
                tabs->setCurrentIndex(i);
                return;
            }
        Fail(QStringLiteral("No page ") + value + QStringLiteral(" in ") + name);
    } else {
        Fail(name + QStringLiteral(" has no items"));
    }
}

} // namespace DesignerDialogs

// Takes the script, the file to grab the dialog into (empty for none) and whether the played
// dialog is to be answered OK.
DialogScriptUi::DialogScriptUi(QStringList actions, QString grabFile, bool answerOk)
    : FActions(std::move(actions)), FGrabFile(std::move(grabFile)), FAnswerOk(answerOk)
{
}

void DialogScriptUi::ShowMessage(const QString& text)
{
    if (OnMessage)
        OnMessage(text);
}

int DialogScriptUi::MessageDlg(const QString&, const QString& text, UiMessageType, uint32_t)
{
    // Message boxes are never shown: their text goes to OnMessage when one is set, and mrNone
    // comes back whatever buttons were asked for.
    if (OnMessage)
        OnMessage(text);
    return mrNone;
}

void DialogScriptUi::OpenUrl(const QUrl& url)
{
    if (OnOpenUrl)
        OnOpenUrl(url);
}

int DialogScriptUi::RunModal(QObject& object, const QString&)
{
    // Only QDialogs are played; any other object run modally answers mrNone without being shown.
    auto* dialog = qobject_cast<QDialog*>(&object);
    if (dialog == nullptr)
        return mrNone;
    // FRuns counts calls, so only the first dialog gets the script; each later one is rejected and
    // answers Cancel.
    if (FRuns++ > 0) {
        dialog->reject();
        return mrCancel;
    }
    // Starting from Rejected means the later result() check sees Accepted only when something
    // during the play accepted the dialog.
    dialog->setResult(QDialog::Rejected);
    // Guarded runs the actions and the grab and hands any error message to the second lambda,
    // which keeps only the first one in Error.
    ReportServices::Guarded(
        [&] {
            for (const QString& action : FActions)
                DesignerDialogs::RunDialogAction(*dialog, action);
            // The grab is taken after all the actions, so the image shows the dialog as the script
            // left it.
            if (!FGrabFile.isEmpty())
                SaveImageAtomically(dialog->grab().toImage(), FGrabFile, "PNG");
        },
        [this](const QString&, const QString& message) {
            if (Error.isEmpty())
                Error = message;
        });
    // A failed action or grab cancels the dialog even when OK was asked for.
    if (!Error.isEmpty()) {
        dialog->reject();
        return mrCancel;
    }
    if (!FAnswerOk) {
        dialog->reject();
        return mrCancel;
    }
    // OK as a person gives it: the dialog's own OK (or a wizard's Finish) button, so that what
    // it does on OK happens; a dialog that stays open after it is cancelled.
    QAbstractButton* ok = nullptr;
    // The first of the three names found is the button pressed; a dialog with none of them is
    // accepted directly.
    for (const char* name : {"OkB", "OKB", "FinishB"}) {
        if (ok == nullptr)
            ok = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    if (ok == nullptr) {
        dialog->accept();
        return mrOk;
    }
    ReportServices::Guarded([&] { ok->click(); },
                            [this](const QString&, const QString& message) {
                                if (Error.isEmpty())
                                    Error = message;
                            });
    // Clicking OK runs the dialog's own OK handling; if the dialog is still not accepted after
    // that, the script records why and the dialog is cancelled.
    if (dialog->result() == QDialog::Accepted)
        return mrOk;
    if (Error.isEmpty())
        Error = ok->objectName() + QStringLiteral(" did not close the dialog");
    dialog->reject();
    return mrCancel;
}
