/*
 * A dialog that evaluates a typed expression in the attached script and shows the result, or, in
 * watch mode, only collects an expression. The constructor builds the widgets and routes the
 * expression box's keys through eventFilter. Showing switches the layout between the two modes
 * each time the dialog appears, so SetIsWatch has to be called before it is shown. Enter in the
 * box either evaluates into the read-only result pane or accepts the dialog, and Escape rejects
 * it. AskWatchExpression runs the watch-mode dialog modally and returns the text only after OK.
 */
#include "rpEvaluateForm.h"

#include "report/core/Services.h"
#include "report/core/Variant.h"
#include "report/script/sc_iinterpreter_script.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Formats a result for display: null and booleans become words, and strings are wrapped in single
// quotes so that text can be told apart from other values.
QString ResultText(const Variant& value)
{
    if (value.IsNull())
        return QStringLiteral("Null");
    if (value.Kind() == VariantKind::Boolean)
        return value.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.IsString())
        return u'\'' + value.AsString() + u'\'';
    return value.ToString();
}

} // namespace

TrpEvaluateForm::TrpEvaluateForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpOkCancelDialog(owner, designer, QStringLiteral("TrpEvaluateForm"))
{
    setWindowTitle(QString());
    Label1 = new QLabel(QString(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ExpressionE = new QLineEdit(this);
    ExpressionE->setObjectName(QStringLiteral("ExpressionE"));
    // Filtered so that Enter and Escape reach eventFilter before the line edit handles them.
    ExpressionE->installEventFilter(this);
    Label2 = new QLabel(QString(), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ResultM = new QPlainTextEdit(this);
    ResultM->setObjectName(QStringLiteral("ResultM"));
    ResultM->setReadOnly(true);
    auto* buttons = OkCancelButtons();
    // Neither button becomes default when it takes focus, so eventFilter alone decides what Enter
    // does.
    OkB->setAutoDefault(false);
    CancelB->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ExpressionE);
    layout->addWidget(Label2);
    layout->addWidget(ResultM, 1);
    layout->addLayout(buttons);
    resize(281, 163);
    DesignerDialogs::Captions({{this, 5500}, {Label1, 5501}, {Label2, 5502}});
}

void TrpEvaluateForm::Showing()
{
    ExpressionE->selectAll();
    ExpressionE->setFocus();
    ResultM->clear();
    // Watch mode shows only the expression and OK/Cancel, while evaluate mode hides the buttons
    // and shows the result pane instead.
    OkB->setVisible(FIsWatch);
    CancelB->setVisible(FIsWatch);
    ResultM->setVisible(!FIsWatch);
    Label2->setVisible(!FIsWatch);
    if (FIsWatch) {
        OkB->setDefault(true);
        // Shrinks the dialog to fit now that the result pane and its label are hidden.
        adjustSize();
    }
}

void TrpEvaluateForm::EvaluateExpression()
{
    // With no script set there is nothing to evaluate against, so the pane stays empty.
    if (FScript == nullptr)
        return;
    // The script's errors end here, shown as the result, so that none leaves the key handler.
    ReportServices::Guarded(
        [this] {
            QString error;
            const Variant value = FScript->Evaluate(ExpressionE->text(), &error);
            // A non-empty error text from Evaluate is shown in place of the value.
            ResultM->setPlainText(error.isEmpty() ? ResultText(value) : error);
        },
        [this](const QString&, const QString& message) { ResultM->setPlainText(message); });
    // Selected again so the next expression can be typed straight over the old one.
    ExpressionE->selectAll();
}

bool TrpEvaluateForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ExpressionE && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (FIsWatch)
                accept();
            else
                EvaluateExpression();
            // Consumed, so neither the line edit nor the dialog's own Enter handling sees the key.
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return TrpDesignerDialog::eventFilter(watched, event);
}

QString AskWatchExpression(QWidget* owner, TrpCustomDesigner* designer, const QString& preset)
{
    TrpEvaluateForm form(owner, designer);
    form.SetIsWatch(true);
    form.ExpressionE->setText(preset);
    // Cancel gives an empty string, so a cancelled dialog can't be told from an accepted empty
    // expression.
    return form.Execute() == mrOk ? form.ExpressionE->text() : QString();
}
