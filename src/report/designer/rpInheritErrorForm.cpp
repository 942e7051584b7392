/*
 * Builds a warning dialog that asks whether a report's objects whose names clash with its base
 * report are deleted or renamed, and AskInheritConflict runs it modally. Delete is checked from
 * the start, so OK without a change means delete.
 */
#include "rpInheritErrorForm.h"

#include "report/core/Services.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

TrpInheritErrorForm::TrpInheritErrorForm(QWidget* owner)
    : TrpOkCancelDialog(owner, nullptr, QStringLiteral("TrpInheritErrorForm"))
{
    setWindowTitle(QString());
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("PaintBox1"));
    icon->setFixedSize(32, 32);
    // The style's standard warning icon at 32 by 32 pixels.
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    PaintBox1 = icon;
    MessageL = new QLabel(
        QString(), this);
    MessageL->setObjectName(QStringLiteral("MessageL"));
    MessageL->setWordWrap(true);
    DeleteRB = new QRadioButton(QString(), this);
    DeleteRB->setObjectName(QStringLiteral("DeleteRB"));
    DeleteRB->setChecked(true);
    RenameRB = new QRadioButton(QString(), this);
    RenameRB->setObjectName(QStringLiteral("RenameRB"));
    auto* buttons = OkCancelButtons();
    auto* top = new QHBoxLayout;
    top->addWidget(PaintBox1, 0, Qt::AlignTop);
    top->addWidget(MessageL, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DeleteRB);
    layout->addWidget(RenameRB);
    layout->addLayout(buttons);
    setFixedWidth(256);
    DesignerDialogs::Captions({{this, 6000}, {MessageL, 6001}, {DeleteRB, 6002}, {RenameRB, 6003}});
}

int AskInheritConflict(bool& deleteDuplicates)
{
    TrpInheritErrorForm form;
    const int result = form.Execute();
    deleteDuplicates = form.DeleteRB->isChecked();
    // Any result other than OK becomes mrCancel. deleteDuplicates is set whatever the result, so
    // it means something only after OK.
    return result == mrOk ? mrOk : mrCancel;
}
