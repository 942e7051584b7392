#pragma once

// The options of `rptool design` that open one editor dialog on the selection:
//   --dialog CLASS [--in-dialog ACTION]... [--answer ok|cancel]
// ACTION is "click NAME", "set NAME=TEXT", "check NAME" or "pick NAME ITEM" (controls by object
// name). The dialog runs through the tool's user-interface service: the actions, then the grab
// (design's --grab), then OK or Cancel (the default); later dialogs are cancelled and message
// boxes answered with nothing, their texts printed on stderr.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TrpCustomDesigner;

struct DesignDialogOptions {
    QString ClassName;
    QStringList Actions;
    bool AnswerOk = false;
};

// Opens the dialog on the designer's selection; 0 when it ran, 2 with the error on stderr
// (an unknown class or control, a selection the dialog cannot edit, a grab not written).
int RunDesignDialog(const DesignDialogOptions& options, TrpCustomDesigner& designer, QWidget* owner,
                    const QString& grabFile);

// Runs `open` with the tool's user-interface service in place (DialogScriptUi: `actions` in the
// first modal window, then the grab when `grabFile` is named, then OK or Cancel; messages on
// stderr) and the previous service back afterwards: 0 when it ran, 2 with the error on stderr
// (what `open` raised, or the script's own error).
int RunWithDialogScript(const QStringList& actions, const QString& grabFile, bool answerOk,
                        const std::function<void()>& open);
