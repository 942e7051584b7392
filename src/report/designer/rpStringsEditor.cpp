/*
 * A dialog for editing a list of text lines in a memo without word wrap, under a tool bar with
 * Cancel and OK. SetLines writes the list joined by newlines and Lines splits the text back into
 * lines. The memo's event filter makes Ctrl+Enter accept and Escape reject.
 */
#include "rpStringsEditor.h"

#include "rpDsgnImages.h"

#include "report/script/ui/ChoiceBoxes.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An index outside the button images gives an empty icon.
QIcon ButtonIcon(int index)
{
    const auto& images = MainButtonImages();
    return index >= 0 && index < static_cast<int>(images.size()) ? QIcon(QPixmap::fromImage(images[index])) : QIcon();
}

} // namespace

TrpStringsEditorForm::TrpStringsEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpDesignerDialog(owner, designer, QStringLiteral("TrpStringsEditorForm"))
{
    setWindowTitle(QString());
    setSizeGripEnabled(true);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    CancelB = new QToolButton(ToolBar);
    CancelB->setObjectName(QStringLiteral("CancelB"));
    CancelB->setIcon(ButtonIcon(55));
    CancelB->setToolTip(QString());
    OkB = new QToolButton(ToolBar);
    OkB->setObjectName(QStringLiteral("OkB"));
    OkB->setIcon(ButtonIcon(56));
    OkB->setToolTip(QStringLiteral("OK"));
    ToolBar->addWidget(CancelB);
    ToolBar->addWidget(OkB);
    DesignerDialogs::Hint(CancelB, 2);
    DesignerDialogs::Hint(OkB, 1);
    connect(OkB, &QToolButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QToolButton::clicked, this, &QDialog::reject);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(Memo, 1);
    resize(432, 226);
    DesignerDialogs::Caption(this, 4800);
}

// Empty text gives no lines rather than one empty line. Only one trailing newline is dropped:
// "a\nb\n" gives "a","b", while "a\n\n" gives "a","".
QStringList TrpStringsEditorForm::Lines() const
{
    QString text = ChoiceBoxes::TextOf(*Memo);
    if (text.isEmpty())
        return {};
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

// "a","b" becomes "a\nb", which Lines reads back as the same two lines; a list holding only one
// empty line also becomes empty text and reads back as no lines.
void TrpStringsEditorForm::SetLines(const QStringList& lines)
{
    Memo->setPlainText(lines.join(u'\n'));
}

// Plain Enter still breaks lines; only Ctrl+Enter accepts. Both keys are consumed, so the memo
// never inserts a line break or sees the Escape.
bool TrpStringsEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            accept();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return TrpDesignerDialog::eventFilter(watched, event);
}
