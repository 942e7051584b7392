/*
 * Implements UserPrompts as one DesktopPrompts object that hands every prompt to QtUiService:
 * yes/no questions, open and save file dialogs, modal dialog runs and error boxes. System()
 * returns that same object on every call. Saving goes through
 * ReportServices::SaveWithOverwritePrompt, which is given both the dialog call and the overwrite
 * confirmation as callbacks. An empty file name returned by either dialog method means the user
 * chose no file.
 */
#include "UserPrompts.h"

#include <QDir>

#include "report/script/ui/QtUiService.h"

#include <QDialog>

const char* const kProgramCaption = "Dax Конфигуратор";

namespace {

// The configurator's prompts are the report subsystems' user-interface service with the
// window they belong to: one Qt implementation of message boxes, file dialogs and modal runs.
class DesktopPrompts : public UserPrompts {
public:
    bool Question(QWidget* parent, const QString& caption, const QString& text) override
    {
        // mrNo is passed as the default, and only an explicit mrYes counts as consent.
        return QtUiService::MessageBox(parent, caption, text, UiMessageType::Confirmation, UiButtons({mbYes, mbNo}),
                                       mrNo) == mrYes;
    }

    QString OpenFileName(QWidget* parent, const QString& folder, const QString& filter) override
    {
        UiFileDialog dialog;
        dialog.Filter = filter;
        dialog.InitialDir = folder;
        dialog.FileMustExist = true;
        // On cancel the result is an empty string, so callers test isEmpty() rather than a
        // separate flag.
        return QtUiService::FileDialog(parent, dialog, false) ? dialog.FileName : QString();
    }

    QString SaveFileName(QWidget* parent, const QString& folder, const QString& proposedName, const QString& filter,
                         const QString& defaultSuffix) override
    {
        UiFileDialog dialog;
        dialog.Filter = filter;
        dialog.InitialDir = folder;
        // With no proposed name the dialog opens without a file name; otherwise the name is joined
        // to the folder, so folder "/data" and name "a.zivaze" give "/data/a.zivaze".
        dialog.FileName = proposedName.isEmpty() ? QString() : QDir(folder).filePath(proposedName);
        dialog.DefaultExt = defaultSuffix;
        dialog.OverwritePrompt = true;
        const QString caption = QString::fromUtf8(kProgramCaption);
        return ReportServices::SaveWithOverwritePrompt(
                   dialog, [parent](UiFileDialog& shown) { return QtUiService::FileDialog(parent, shown, true); },
                   [parent, &caption](const QString& fileName) {
                       return QtUiService::ConfirmOverwrite(parent, caption, fileName);
                   })
                   ? dialog.FileName
                   : QString();
    }

    int RunModal(QDialog& dialog) override { return QtUiService::Exec(dialog); }

    void ErrorBox(QWidget* parent, const QString& text) override
    {
        QtUiService::MessageBox(parent, QString::fromUtf8(kProgramCaption), text, UiMessageType::Error,
                                UiButtons({mbOK}));
    }
};

} // namespace

UserPrompts& UserPrompts::System()
{
    // This function-local static is built on the first call and shared by every caller for the
    // rest of the run.
    static DesktopPrompts prompts;
    return prompts;
}
