/*
 * A dialog that edits the display options in the DisplayOptions object it is given. Each time it
 * is shown, FormActivate copies that object's values into the two check boxes and three lists. OK
 * copies them back, with each list's chosen position as the stored value, then saves the object to
 * the current user's settings and accepts. Cancel rejects and leaves the object as it was. With a
 * null object the controls are neither loaded nor saved, and OK only closes.
 */
#include "OptionsFrame.h"

#include "controls/ControlHelpers.h"
#include "platform/RegistryStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kClientWidth = 367;
constexpr int kClientHeight = 210;

// The list cannot be typed into, and OK stores each item's position, so reordering the items
// changes what already saved settings mean.
QComboBox* MakeList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromUtf8(name));
    combo->setEditable(false);
    SetComboItems(combo, items);
    return combo;
}
} // namespace

TOptionsForm::TOptionsForm(DisplayOptions* options, QWidget* parent) : QDialog(parent), options_(options)
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Опции"));
    // The dialog's size, grown where the fonts of this desktop need more room for the texts.
    resize(kClientWidth, kClientHeight);

    auto* group = new QGroupBox(QStringLiteral("Параметры отображения данных"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    AccuracyCounters = new QCheckBox(QStringLiteral("Повышенная точность счетчиков (6 знаков)"), group);
    AccuracyCounters->setObjectName(QStringLiteral("AccuracyCounters"));
    ShowNotStaffQT = new QCheckBox(QStringLiteral("Отображать тепловую энергию и времена НС в архиве"), group);
    ShowNotStaffQT->setObjectName(QStringLiteral("ShowNotStaffQT"));
    CommaSeparator = MakeList(group, "CommaSeparator", {QStringLiteral("Системный"), QStringLiteral("(,) Запятая"),
                                                        QStringLiteral("(.) Точка")});
    TimeFormat = MakeList(group, "TimeFormat", {QStringLiteral("ЧЧЧЧЧ:ММ"), QStringLiteral("СУТ ЧЧ:ММ")});
    BitsFormat = MakeList(group, "BitsFormat",
                          {QStringLiteral("Маска (123------)"), QStringLiteral("Список (1,2,3,...)")});

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Разделитель дробной части"), CommaSeparator);
    form->addRow(QStringLiteral("Формат времени"), TimeFormat);
    form->addRow(QStringLiteral("Формат флагов и НС"), BitsFormat);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(AccuracyCounters);
    groupLayout->addWidget(ShowNotStaffQT);
    groupLayout->addLayout(form);

    OkBitBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBitBtn->setObjectName(QStringLiteral("OkBitBtn"));
    OkBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBitBtn->setAutoDefault(false); // Return belongs to OK alone
    CancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBitBtn);
    buttons->addWidget(CancelBitBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // The layout sets the dialog's minimum size, so the user cannot shrink it until the texts are
    // clipped.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    connect(OkBitBtn, &QPushButton::clicked, this, &TOptionsForm::OkBitBtnClick);
    // Cancel changes nothing in options_; whatever was changed in the controls is replaced by the
    // stored values the next time the dialog is shown.
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TOptionsForm::showEvent(QShowEvent* event)
{
    // Reloading on every show, not once in the constructor, makes each opening start from the
    // stored values rather than from an edit that was cancelled.
    QDialog::showEvent(event);
    FormActivate();
}

void TOptionsForm::FormActivate()
{
    // Without an options object the controls keep whatever they last held.
    if (!options_)
        return;
    AccuracyCounters->setChecked(options_->AccuracyCounters);
    ShowNotStaffQT->setChecked(options_->ShowNotStaffQT);
    // A stored value the list lacks (a settings file written by hand) stays until the user
    // chooses: the list shows, greyed, the entry it acts as.
    const auto show = [](QComboBox* list, int32_t value, int actsAs) {
        SetComboIndex(list, value);
        // When no item ends up selected (index -1), the greyed placeholder names the entry the
        // value acts as; for TimeFormat that is item 1, "СУТ ЧЧ:ММ". A selected item clears the
        // placeholder.
        list->setPlaceholderText(list->currentIndex() < 0 ? list->itemText(actsAs) : QString());
    };
    show(CommaSeparator, options_->CommaSeparator, kSystemSeparatorMode);
    show(TimeFormat, options_->TimeFormat, 1);
    show(BitsFormat, options_->BitsFormat, 1);
}

void TOptionsForm::OkBitBtnClick()
{
    if (options_) {
        options_->AccuracyCounters = AccuracyCounters->isChecked();
        options_->ShowNotStaffQT = ShowNotStaffQT->isChecked();
        const auto chosen = [](const QComboBox* list, int32_t kept) {
            // A list still showing no choice gives back the value already stored, so an unknown
            // setting survives OK until the user picks an entry.
            return list->currentIndex() >= 0 ? list->currentIndex() : kept;
        };
        options_->CommaSeparator = chosen(CommaSeparator, options_->CommaSeparator);
        options_->TimeFormat = chosen(TimeFormat, options_->TimeFormat);
        options_->BitsFormat = chosen(BitsFormat, options_->BitsFormat);
        auto store = platform::RegistryStore::CurrentUser();
        options_->Save(store);
    }
    // The save comes before accept, so a caller that acts on Accepted finds the options already
    // stored.
    accept();
}
