/*
 * Builds a modal password prompt and reads what was typed. The constructor lays out an image label
 * and a masked line edit with its caption, plus OK and Cancel buttons that end the dialog with
 * mrOk or mrCancel. AskReportPassword runs the form through the UI service and hands back the text
 * only on mrOk.
 */
#include "report/model/ui/rpPasswordForm.h"

#include "report/core/Services.h"
#include "report/model/rpRes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TrpPasswordForm::TrpPasswordForm(QWidget* parent) : QDialog(parent)
{
    const TrpResources& texts = GetResourcesInstance();
    setObjectName(QStringLiteral("TrpPasswordForm"));
    setWindowTitle(texts.Get(u"5000"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    PasswordL = new QLabel(texts.Get(u"5001"), this);
    PasswordL->setObjectName(QStringLiteral("PasswordL"));
    PasswordE = new QLineEdit(this);
    PasswordE->setObjectName(QStringLiteral("PasswordE"));
    // Password echo mode only masks the display; text() still returns the characters as typed.
    PasswordE->setEchoMode(QLineEdit::Password);
    PasswordL->setBuddy(PasswordE);
    OkB = new QPushButton(texts.Get(u"1"), this);
    OkB->setObjectName(QStringLiteral("OkB"));
    OkB->setDefault(true);
    CancelB = new QPushButton(texts.Get(u"2"), this);
    CancelB->setAutoDefault(false); // Return belongs to OK alone
    CancelB->setObjectName(QStringLiteral("CancelB"));
    // done() ends the modal run with this result, which RunModal passes back to AskReportPassword.
    connect(OkB, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelB, &QPushButton::clicked, this, [this] { done(mrCancel); });

    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    auto* entry = new QVBoxLayout;
    entry->addWidget(PasswordL);
    entry->addWidget(PasswordE);
    top->addLayout(entry, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

bool AskReportPassword(QString& password)
{
    TrpPasswordForm form;
    // Any result other than mrOk leaves password untouched and returns false.
    if (ReportServices::Ui().RunModal(form, form.windowTitle()) != mrOk)
        return false;
    password = form.PasswordE->text();
    return true;
}
