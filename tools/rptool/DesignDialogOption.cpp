#include "DesignDialogOption.h"

#include "CommandArguments.h"

#include "report/core/Services.h"
#include "report/designer/rpDesignerDialogs.h"

#include <cstdio>
#include <exception>

int RunDesignDialog(const DesignDialogOptions& options, TrpCustomDesigner& designer, QWidget* owner,
                    const QString& grabFile)
{
    DialogScriptUi ui(options.Actions, grabFile, options.AnswerOk);
    ui.OnMessage = [](const QString& text) { PrintLine(stderr, text); };
    IUiService& previous = ReportServices::Ui();
    ReportServices::SetUi(&ui);
    QString error;
    try {
        DesignerDialogs::OpenOnSelection(options.ClassName, designer, owner);
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    ReportServices::SetUi(&previous);
    if (error.isEmpty())
        error = ui.Error;
    if (!error.isEmpty()) {
        PrintLine(stderr, error);
        return kExitRefused;
    }
    return kExitDone;
}
