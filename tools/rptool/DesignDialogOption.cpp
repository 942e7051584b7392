/*
 * Runs a dialog-opening callback with a scripted user-interface service swapped in, then turns a
 * raised exception or the script's own error into an exit status. RunDesignDialog routes the
 * designer's selection dialog through that path.
 */
#include "DesignDialogOption.h"

#include "CommandArguments.h"

#include "report/core/ScopeGuard.h"
#include "report/core/Services.h"
#include "report/designer/rpDesignerDialogs.h"

#include <cstdio>
#include <exception>

int RunWithDialogScript(const QStringList& actions, const QString& grabFile, bool answerOk,
                        const std::function<void()>& open)
{
    DialogScriptUi ui(actions, grabFile, answerOk);
    ui.OnMessage = [](const QString& text) { PrintLine(stderr, text); };
    QString error;
    {
        IUiService& previous = ReportServices::Ui();
        ReportServices::SetUi(&ui);
        // The guard puts the previous service back even when open() throws, and it does so before
        // any error is reported.
        const ScopeGuard putBack([&previous] { ReportServices::SetUi(&previous); });
        try {
            open();
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
    }
    // An exception raised by open takes precedence over the error the script recorded.
    if (error.isEmpty())
        error = ui.Error;
    if (!error.isEmpty()) {
        PrintFailure(error);
        return kExitRefused;
    }
    return kExitDone;
}

int RunDesignDialog(const DesignDialogOptions& options, TrpCustomDesigner& designer, QWidget* owner,
                    const QString& grabFile)
{
    return RunWithDialogScript(options.Actions, grabFile, options.AnswerOk,
                               [&] { DesignerDialogs::OpenOnSelection(options.ClassName, designer, owner); });
}
