#pragma once

#include "ControlHelpers.h"

#include <QAbstractSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QString>
#include <QValidator>

#include <functional>
#include <type_traits>
#include <utility>

// Says at the field why it did not take what the user typed: a tip under the field, and the
// system's bell.
void ShowRefusal(QAbstractSpinBox* editor, const QString& text);

// A spin box or date and time picker that never drops what the user types without a word.
// Qt's editors throw a keystroke their validator refuses away ("1,5" typed into a box of whole
// numbers becomes 15, "70000" into one that ends at 65535 becomes 7000), and put their last
// value back over a text they cannot take when editing ends (an emptied box, a number below
// the minimum), so that a later write sends a value the user did not type. This one says so
// at the field for a refused keystroke; a text it cannot take when editing ends (Return, or the
// focus gone) leaves it blank (ShowBlank: without a value, which a write refuses in words)
// with the same words.
template <typename Editor>
class RefusingEdit : public Editor {
public:
    explicit RefusingEdit(QWidget* parent = nullptr) : Editor(parent)
    {
        // Numbers are shown and typed without group separators: a ',' or '.' in a whole number
        // is no digit of it ("1,5" must not become 15).
        QLocale locale = this->locale();
        locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
        this->setLocale(locale);
    }

    // The words of a refusal; asked for each time (a spin box's limits may change meanwhile).
    void SetRefusalText(std::function<QString()> text) { refusalText_ = std::move(text); }
    QString RefusalText() const { return refusalText_ ? refusalText_() : QString(); }

protected:
    QValidator::State validate(QString& input, int& pos) const override
    {
        QValidator::State state = Editor::validate(input, pos);
        // A spin box of a wide range takes a group separator whatever its locale says (under the
        // C locale the ',' of "1,5"), and then reads 15.
        if constexpr (std::is_base_of_v<QSpinBox, Editor>) {
            const QString group = this->locale().groupSeparator();
            if (!group.isEmpty() && input != this->specialValueText() && input.contains(group))
                state = QValidator::Invalid;
        }
        if (typing_ && state == QValidator::Invalid)
            refused_ = true;
        return state;
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const bool editable = !this->isReadOnly();
        const bool ends = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const bool acceptable = this->hasAcceptableInput();
        typing_ = editable && !event->text().isEmpty() && event->text().front().isPrint();
        refused_ = false;
        Editor::keyPressEvent(event);
        typing_ = false;
        if (refused_)
            ShowRefusal(this, RefusalText());
        else if (editable && ends && !acceptable)
            Blank();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        const bool acceptable = this->isReadOnly() || this->hasAcceptableInput();
        Editor::focusOutEvent(event);
        if (!acceptable)
            Blank();
    }

private:
    void Blank()
    {
        {
            // The field's port takes a change of value for the user's choice.
            const QSignalBlocker quiet(this);
            ShowBlank(this);
        }
        ShowRefusal(this, RefusalText());
    }

    std::function<QString()> refusalText_;
    bool typing_ = false;          // a key that types a character is being handled
    mutable bool refused_ = false; // the validator refused what it would have typed
};
