/*
 * Moves text and numbers between Qt controls and the core's text helpers. It also adds a blank
 * state to spin boxes and date pickers, which have none of their own. That state is shared through
 * two marks: the blank special text, and a dynamic property holding a spin box's own minimum while
 * that minimum is lowered by one. `ShowBlank` sets the marks, `IsBlank` reads them, and
 * `SettleBlank`, `SetSpinValue` and the picker setters clear them. The file also keeps tab order
 * after controls made late, and caches text widths per font.
 */
#include "ControlHelpers.h"

#include "comm/Sysutil.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

QString ControlText(const QWidget* control)
{
    // The first kind that matches wins; a widget of any other kind gives an empty string.
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(control))
        return spin->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return {};
}

void SetControlText(QWidget* control, const QString& text)
{
    // A combo that is not editable, or a date picker, matches none of the branches that can take
    // it and is left unchanged. A spin box takes the tolerant number reading, clamped by the spin
    // box to its range.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable())
        combo->setEditText(text);
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        spin->setValue(TextToInt(text.toStdString()));
    else if (auto* doubleSpin = qobject_cast<QDoubleSpinBox*>(control))
        doubleSpin->setValue(TextToFloat(text.toStdString()));
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
}

double ControlTextToFloat(const QWidget* control)
{
    return control ? TextToFloat(ControlText(control).toStdString()) : 0.0;
}

uint32_t EditTextToUInt(const QLineEdit* edit)
{
    return edit ? TextToUInt(edit->text().toStdString()) : 0;
}

uint32_t ControlTextToUInt(const QWidget* control)
{
    return control ? TextToUInt(ControlText(control).toStdString()) : 0;
}

int32_t GetComboIndex(const QComboBox* combo)
{
    // No current item (-1) reads as 0, the same as the first item.
    if (!combo || combo->currentIndex() < 0)
        return 0;
    return combo->currentIndex();
}

void SetComboIndex(QComboBox* combo, int32_t index)
{
    if (!combo)
        return;
    // An index past the end, such as 5 in a three-item combo, chooses none (-1).
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void SetComboItems(QComboBox* combo, const QStringList& items)
{
    if (!combo)
        return;
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
}

void SetControlIntText(QWidget* control, int32_t value, std::string_view format)
{
    if (!control)
        return;
    SetControlText(control, QString::fromStdString(FormatInt(format, value)));
}

namespace {

// What a blank control shows, and where a blank spin box keeps its own minimum.
const QString kBlankText = QStringLiteral(" ");
constexpr const char* kOwnMinimumProperty = "blankOwnMinimum";

// Gives a blank spin box its own range back; its value then stands where the caller sets it.
void RestoreSpinRange(QSpinBox* spin)
{
    // The property is invalid when the minimum was never lowered; the blank text is cleared either
    // way.
    const QVariant own = spin->property(kOwnMinimumProperty);
    if (own.isValid()) {
        spin->setProperty(kOwnMinimumProperty, QVariant());
        spin->setMinimum(own.toInt());
    }
    spin->setSpecialValueText(QString());
}

} // namespace

void ShowBlank(QAbstractSpinBox* control)
{
    if (auto* picker = qobject_cast<QDateTimeEdit*>(control)) {
        picker->setSpecialValueText(kBlankText);
        // A picker shows its special text only at its minimum date and time, so that minimum
        // becomes the blank value.
        picker->setDateTime(picker->minimumDateTime());
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        // Below the spin box's own range, so that no value the user may choose looks blank.
        if (!spin->property(kOwnMinimumProperty).isValid() && spin->minimum() > INT_MIN) {
            spin->setProperty(kOwnMinimumProperty, spin->minimum());
            spin->setMinimum(spin->minimum() - 1);
        }
        spin->setSpecialValueText(kBlankText);
        spin->setValue(spin->minimum());
    }
}

bool IsBlank(const QAbstractSpinBox* control)
{
    // Both the blank text and the blank value are needed; a spin box at its lowered minimum
    // without the blank text is not blank.
    if (!control || control->specialValueText() != kBlankText)
        return false;
    if (const auto* picker = qobject_cast<const QDateTimeEdit*>(control))
        return picker->dateTime() == picker->minimumDateTime();
    if (const auto* spin = qobject_cast<const QSpinBox*>(control))
        return spin->value() == spin->minimum();
    return false;
}

void SettleBlank(QAbstractSpinBox* control)
{
    if (auto* picker = qobject_cast<QDateTimeEdit*>(control)) {
        // Clearing the special text makes the picker's minimum show as an ordinary date.
        picker->setSpecialValueText(QString());
    } else if (auto* spin = qobject_cast<QSpinBox*>(control); spin && !IsBlank(spin)) {
        const int value = spin->value();
        RestoreSpinRange(spin);
        spin->setValue(value);
    }
}

void SpinLimits(const QSpinBox* spin, int& minimum, int& maximum)
{
    const QVariant own = spin->property(kOwnMinimumProperty);
    // While blank, the property holds the minimum the spin box had before `ShowBlank`.
    minimum = own.isValid() ? own.toInt() : spin->minimum();
    maximum = spin->maximum();
}

bool SetSpinValue(QSpinBox* spin, int value)
{
    if (!spin)
        return false;
    int minimum = 0;
    int maximum = 0;
    SpinLimits(spin, minimum, maximum);
    // With an own range of 1..10, the value 0 or 11 leaves the box blank and returns false. The
    // value 1 clears the blank text and shows 1, even when the box stood at its lowered 0.
    if (value < minimum || value > maximum) {
        ShowBlank(spin);
        return false;
    }
    RestoreSpinRange(spin);
    spin->setValue(value);
    return true;
}

void SetPickerDateTime(QDateTimeEdit* picker, const QDateTime& value)
{
    if (!picker)
        return;
    // The special text goes first, so a value equal to the minimum shows as a date rather than
    // blank.
    picker->setSpecialValueText(QString());
    picker->setDateTime(value);
}

void SetPickerDate(QDateTimeEdit* picker, const QDate& date)
{
    if (picker)
        SetPickerDateTime(picker, QDateTime(date, picker->time(), picker->timeSpec()));
}

void SetPickerTime(QDateTimeEdit* picker, const QTime& time)
{
    if (picker)
        SetPickerDateTime(picker, QDateTime(picker->date(), time, picker->timeSpec()));
}

void TabFromGroupTo(QWidget* group, QWidget* next)
{
    if (!group || !next)
        return;
    // The chain is a ring through the whole window; Qt refuses to order a widget without focus.
    QWidget* last = (group->focusPolicy() & Qt::TabFocus) != 0 ? group : nullptr;
    // Walks the ring from the group's successor back to the group. The last Tab-taking widget
    // inside the group wins; `next` is skipped even when it lies in the group, so it is never
    // ordered after itself.
    for (QWidget* widget = group->nextInFocusChain(); widget != nullptr && widget != group;
         widget = widget->nextInFocusChain())
        if (widget != next && group->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) != 0)
            last = widget;
    if (last)
        QWidget::setTabOrder(last, next);
}

int KeptTextAdvance(const QFont& font, const QString& text)
{
    // A window uses a handful of faces: a short list, searched in order.
    static std::vector<std::pair<QFont, QHash<QString, int>>> kept;
    // Faces are matched with `QFont` equality, so the same family with a different size or weight
    // gets its own entry.
    auto face = std::find_if(kept.begin(), kept.end(), [&](const auto& entry) { return entry.first == font; });
    if (face == kept.end())
        face = kept.insert(kept.end(), {font, {}});
    QHash<QString, int>& widths = face->second;
    if (const auto known = widths.constFind(text); known != widths.cend())
        return *known;
    // The list and its widths are never cleared; the width stored by `insert` is returned through
    // its iterator.
    return *widths.insert(text, QFontMetrics(font).horizontalAdvance(text));
}
