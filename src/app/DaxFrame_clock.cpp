// The clock pickers of "Дата и время": from a read of the instrument's clock they follow it (the
// time read plus the time passed since), so that a write sends the instrument's time of the
// moment, not the one the page was read at, until the user sets a date or time of their own.

#include "DaxFrame.h"

#include "controls/ControlHelpers.h"
#include "device/Registers.h"

#include <QDateEdit>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QTimer>

namespace {

constexpr int kClockTickMs = 1000;

// The pickers' date and time as one value; the instrument's clock knows no time zone.
QDateTime PickersValue(const QDateEdit& date, const QTimeEdit& time)
{
    const QTime t = time.time();
    return QDateTime(date.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

} // namespace

QDateEdit* TDax_Frame::ClockDatePicker()
{
    return Control<QDateEdit>(QStringLiteral("CurrentDatePicker"));
}

QTimeEdit* TDax_Frame::ClockTimePicker()
{
    return Control<QTimeEdit>(QStringLiteral("CurrentTimePicker"));
}

void TDax_Frame::StartClockFollowing()
{
    if (!clockTimer_) {
        clockTimer_ = new QTimer(this);
        clockTimer_->setInterval(kClockTickMs);
        // The pickers move on by themselves while their page is shown; the one the user is
        // typing in is left alone until the focus leaves it (a write moves them on anyway).
        connect(clockTimer_, &QTimer::timeout, this, [this] {
            const QDateEdit* date = ClockDatePicker();
            const QTimeEdit* time = ClockTimePicker();
            if (currentPageId_ == kClockPageId && date && time && !date->hasFocus() && !time->hasFocus())
                FollowInstrumentClock();
        });
    }
    clockTimer_->start();
}

void TDax_Frame::FollowClockFromPickers()
{
    const QDateEdit* date = ClockDatePicker();
    const QTimeEdit* time = ClockTimePicker();
    instrumentClock_.Following = date && time && !IsBlank(date) && !IsBlank(time) && date->date().isValid();
    if (!instrumentClock_.Following)
        return;
    instrumentClock_.Read = PickersValue(*date, *time);
    instrumentClock_.Shown = instrumentClock_.Read;
    instrumentClock_.ReadAt = clock_->SteadyNow();
    StartClockFollowing();
}

void TDax_Frame::StopClockFollowing()
{
    instrumentClock_.Following = false;
}

void TDax_Frame::FollowInstrumentClock()
{
    if (!instrumentClock_.Following)
        return;
    QDateEdit* date = ClockDatePicker();
    QTimeEdit* time = ClockTimePicker();
    if (!date || !time || IsBlank(date) || IsBlank(time) || PickersValue(*date, *time) != instrumentClock_.Shown) {
        // The user set a date or time: theirs is what a write sends.
        instrumentClock_.Following = false;
        return;
    }
    const auto passed =
        std::chrono::duration_cast<std::chrono::seconds>(clock_->SteadyNow() - instrumentClock_.ReadAt).count();
    const QDateTime now = instrumentClock_.Read.addSecs(std::max<qint64>(0, passed));
    if (now == instrumentClock_.Shown)
        return;
    const QSignalBlocker dateBlocker(date);
    const QSignalBlocker timeBlocker(time);
    SetPickerDate(date, now.date());
    SetPickerTime(time, now.time());
    // What the pickers took (a date past their range stays where they put it).
    instrumentClock_.Shown = PickersValue(*date, *time);
}

std::string TDax_Frame::ClockRegistersText() const
{
    const std::span<const uint8_t> setup(daxHelper_.HoldingRegisterImage);
    const auto reg = [&setup](int32_t r) { return dax_namespace::HoldingRegister(setup, r); };
    const QDateTime value(QDate(2000 + reg(40001), reg(40002), reg(40003)), QTime(reg(40004), reg(40005), reg(40006)),
                          Qt::UTC);
    return value.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).toStdString();
}
