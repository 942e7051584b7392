#include "RefusingEdit.h"

#include <QApplication>
#include <QToolTip>

void ShowRefusal(QAbstractSpinBox* editor, const QString& text)
{
    if (editor == nullptr)
        return;
    QApplication::beep();
    if (text.isEmpty())
        return;
    // Below the field, where the eye is while typing, and gone with the next key.
    QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), text, editor);
}
