#include "ChoiceBoxes.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace {

const char* const kRulesName = "ChoiceBoxRules";

// The combo box or spin box `widget` is or lies in (an editable box's own line edit), within
// its window; null for any other widget.
bool IsBox(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget) != nullptr || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

QWidget* BoxOf(QWidget* widget)
{
    for (QWidget* w = widget; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (IsBox(w))
            return w;
    }
    return nullptr;
}

bool HoldsFocus(const QWidget* box)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == box || box->isAncestorOf(focus));
}

// The entry of `box` that its text names: the entry written exactly so, else one written in
// another case; -1 for none.
int EntryNamed(const QComboBox* box, const QString& text)
{
    if (text.isEmpty())
        return -1;
    const int exact = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return exact >= 0 ? exact : box->findText(text, Qt::MatchFixedString);
}

class ChoiceRules : public QObject {
public:
    explicit ChoiceRules(QObject* parent) : QObject(parent) { setObjectName(QString::fromLatin1(kRulesName)); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Wheel:
            return PassWheelOn(watched, static_cast<QWheelEvent*>(event));
        case QEvent::FocusIn:
            KeepNoRow(watched, static_cast<QFocusEvent*>(event));
            return false;
        case QEvent::KeyPress:
            return CloseListWithoutRow(watched, static_cast<QKeyEvent*>(event));
        case QEvent::Polish:
            // Every widget of the program is polished once: only a box itself is asked about,
            // not each of its ancestors.
            if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr && IsBox(widget))
                TakeNoFocusByWheel(widget);
            if (auto* box = qobject_cast<QComboBox*>(watched)) {
                connect(box, &QComboBox::editTextChanged, this, &ChoiceRules::FollowSender, Qt::UniqueConnection);
                Follow(box);
            }
            return false;
        default:
            return false;
        }
    }

private:
    // Qt gives a box the focus when a wheel turns over it (its focus policy takes the wheel),
    // before the box sees the wheel: so a wheel would always find the box holding the focus.
    // A box takes the focus by a click or Tab only.
    static void TakeNoFocusByWheel(QWidget* box)
    {
        if ((box->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            box->setFocusPolicy(Qt::StrongFocus);
    }

    // A wheel over a box without the focus is not for the box: it goes on to what holds it
    // (an ignored event travels to the parent).
    static bool PassWheelOn(QObject* watched, QWheelEvent* wheel)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* box = widget != nullptr ? BoxOf(widget) : nullptr;
        if (box == nullptr || HoldsFocus(box))
            return false;
        wheel->ignore();
        return true;
    }

    // Qt makes the first row of a list current when the focus enters it without one, unless a
    // current index was ever set by the view itself: telling the view it has none keeps it so.
    static void KeepNoRow(QObject* watched, const QFocusEvent* focus)
    {
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (view == nullptr || view->selectionModel() == nullptr || view->currentIndex().isValid() ||
            focus->reason() == Qt::MouseFocusReason)
            return;
        view->setCurrentIndex(QModelIndex());
    }

    // Return in a box's open list with no entry highlighted (the box shows a value the list
    // lacks, or none) closes the list choosing nothing, as Escape does.
    static bool CloseListWithoutRow(QObject* watched, const QKeyEvent* key)
    {
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (view == nullptr || view->currentIndex().isValid() ||
            (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
            return false;
        for (QObject* owner = view->parent(); owner != nullptr; owner = owner->parent()) {
            if (auto* box = qobject_cast<QComboBox*>(owner)) {
                if (box->view() != view)
                    return false;
                box->hidePopup();
                return true;
            }
        }
        return false;
    }

    void FollowSender()
    {
        if (auto* box = qobject_cast<QComboBox*>(sender()))
            Follow(box);
    }

    // The entry follows the text: the text, its cursor and selection stay as they are.
    static void Follow(QComboBox* box)
    {
        QLineEdit* edit = box->lineEdit();
        if (edit == nullptr)
            return;
        const QString text = edit->text();
        const int current = box->currentIndex();
        if (current >= 0 && box->itemText(current) == text)
            return;
        const int named = EntryNamed(box, text);
        if (named == current)
            return;
        const int cursor = edit->cursorPosition();
        const int selectionStart = edit->selectionStart();
        const int selectionLength = static_cast<int>(edit->selectedText().size());
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(named);
        if (edit->text() == text)
            return;
        edit->setText(text);
        if (selectionStart < 0)
            edit->setCursorPosition(cursor);
        else if (cursor == selectionStart)
            edit->setSelection(selectionStart + selectionLength, -selectionLength);
        else
            edit->setSelection(selectionStart, selectionLength);
    }
};

} // namespace

namespace ChoiceBoxes {

void Install()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr ||
        application->findChild<QObject*>(QString::fromLatin1(kRulesName), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    application->installEventFilter(new ChoiceRules(application));
}

void Show(QComboBox* box, int index, const QString& absent)
{
    box->setPlaceholderText(index >= 0 ? QString() : absent);
    box->setCurrentIndex(index);
}

bool Chosen(const QComboBox* box)
{
    return box->currentIndex() >= 0;
}

QString TextOf(const QPlainTextEdit& box)
{
    QString text = box.document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    }
    return text;
}

} // namespace ChoiceBoxes

void ShownNumbers::Show(const QObject* field, const QString& text, double value, int line)
{
    auto& lines = shown_[field];
    if (line < 0)
        return;
    if (lines.size() <= static_cast<size_t>(line))
        lines.resize(static_cast<size_t>(line) + 1);
    lines[static_cast<size_t>(line)] = std::pair{text, value};
}

void ShownNumbers::Forget(const QObject* field)
{
    shown_.erase(field);
}

void ShownNumbers::Swap(const QObject* first, const QObject* second)
{
    std::swap(shown_[first], shown_[second]);
}

std::optional<double> ShownNumbers::Kept(const QObject* field, const QString& text, int line) const
{
    const auto found = shown_.find(field);
    if (found == shown_.end() || line < 0 || static_cast<size_t>(line) >= found->second.size())
        return std::nullopt;
    const auto& shown = found->second[static_cast<size_t>(line)];
    if (!shown || shown->first != text)
        return std::nullopt;
    return shown->second;
}
