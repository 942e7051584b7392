// What the widget ports add to the control table: the choice of port, Qt's own traps
// (visibility on hidden pages, a filled combo's first item, signals that do not fire), the
// pickers' minutes and blank state, the bits a bit editor does not name, and the resolver.
#include "controls/BitEditComboBox.h"
#include "controls/BitEditListBox.h"
#include "controls/ControlHelpers.h"
#include "presentation/qt/QtControlPort.h"
#include "presentation/qt/QtControlResolver.h"

#include "platform/Exceptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

struct ChoiceCase {
    const char* name;
    std::function<QWidget*()> make;
    ControlClass expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

class ControlPortQtChoice : public testing::TestWithParam<ChoiceCase> {};

// makePort chooses the port's class from the widget's type alone, and the port reports the
// widget's objectName as its component name.
TEST_P(ControlPortQtChoice, ByTheWidgetClass)
{
    const ChoiceCase& c = GetParam();
    // The widget is owned here. The port is declared after it, so the port is destroyed before the
    // widget it points to.
    std::unique_ptr<QWidget> widget(c.make());
    widget->setObjectName(QStringLiteral("Widget"));
    const std::unique_ptr<ControlPort> port = makePort(widget.get());
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->Class(), c.expected);
    EXPECT_EQ(port->ComponentName(), "Widget");
}

// Not every widget type gets a class of its own. A bare TBitEditListBox, a QDoubleSpinBox and a
// QLabel all map to Other, while date, time and date-time edits all share TDateTimePicker. The
// last lambda names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlPortQtChoice,
    testing::Values(ChoiceCase{"LineEdit", [] { return new QLineEdit; }, ControlClass::TEdit},
                    ChoiceCase{"ComboBox", [] { return new QComboBox; }, ControlClass::TComboBox},
                    ChoiceCase{"BitEditComboBox", [] { return new TBitEditComboBox; }, ControlClass::TBitEditComboBox},
                    ChoiceCase{"BitEditListBox", [] { return new TBitEditListBox; }, ControlClass::Other},
                    ChoiceCase{"CheckBox", [] { return new QCheckBox; }, ControlClass::TCheckBox},
                    ChoiceCase{"SpinBox", [] { return new QSpinBox; }, ControlClass::TCSpinEdit},
                    ChoiceCase{"DoubleSpinBox", [] { return new QDoubleSpinBox; }, ControlClass::Other},
                    ChoiceCase{"ProgressBar", [] { return new QProgressBar; }, ControlClass::TProgressBar},
                    ChoiceCase{"DateEdit", [] { return new QDateEdit; }, ControlClass::TDateTimePicker},
                    ChoiceCase{"TimeEdit", [] { return new QTimeEdit; }, ControlClass::TDateTimePicker},
                    ChoiceCase{"DateTimeEdit", [] { return new QDateTimeEdit; }, ControlClass::TDateTimePicker},
                    ChoiceCase{"Label", [] { return new QLabel; }, ControlClass::Other}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlPortQt, NoWidgetNoPort)
{
    // A null widget yields no port at all, rather than a port that reads nothing.
    EXPECT_EQ(makePort(nullptr), nullptr);
}

TEST(ControlPortQt, ControlOnAHiddenTabPageStillCountsAsVisible)
{
    QTabWidget tabs;
    auto* first = new QWidget;
    auto* second = new QWidget;
    auto* edit = new QLineEdit(second);
    auto* progress = new QProgressBar(second);
    tabs.addTab(first, QStringLiteral("Текущие"));
    tabs.addTab(second, QStringLiteral("Настройки"));
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    // The second tab is not the current one, so Qt reports the edit as invisible even though
    // nothing hid it.
    ASSERT_FALSE(edit->isVisible()); // the trap: Qt calls it invisible
    const auto port = makePort(edit);
    // The port ignores hidden ancestor pages and calls the edit visible. Once the edit itself is
    // hidden, the port agrees.
    EXPECT_TRUE(port->IsVisible());
    edit->hide();
    EXPECT_FALSE(port->IsVisible());
    // The progress bar, hidden explicitly, is still expected to read as visible, unlike the edit
    // above.
    progress->hide();
    EXPECT_TRUE(makePort(progress)->IsVisible());
}

// SetComboItems leaves no item chosen. The port then reads index -1, the unknown state and an
// empty text, instead of the first item.
TEST(ControlPortQt, FilledComboStartsWithNothingChosen)
{
    QComboBox combo;
    SetComboItems(&combo, {QStringLiteral("не выбрано"), QStringLiteral("ТС1")});
    const auto port = makePort(&combo);
    EXPECT_EQ(port->Value(), -1);
    EXPECT_TRUE(port->IsUnknown());
    EXPECT_EQ(port->Text(), "");
}

TEST(ControlPortQt, ComboHandlerRunsEvenWhenTheIndexStays)
{
    QComboBox combo;
    SetComboItems(&combo, {QStringLiteral("Нет"), QStringLiteral("Да")});
    int handled = 0;
    const auto handler = [&handled] { ++handled; };
    // The page runs its handler on the user's choice and gives the same handler to the port.
    QObject::connect(&combo, &QComboBox::activated, &combo, handler);
    const auto port = makePort(&combo);
    port->SetChangeHandler(handler);
    // The spy counts Qt's own index changes, to contrast with the handler count below.
    QSignalSpy indexChanges(&combo, &QComboBox::currentIndexChanged);
    ASSERT_TRUE(port->SetValue(1));
    ASSERT_TRUE(port->SetValue(1));
    EXPECT_EQ(indexChanges.count(), 1); // Qt says nothing the second time
    // Writing index 1 twice changes the index once, yet the handler runs twice. The port runs it
    // on every write, whether or not the index moved, and the activated connection adds nothing
    // for writes from code.
    EXPECT_EQ(handled, 2);
    // Index 2 is past the two items. The write fails, the combo falls back to no choice (-1), and
    // the handler still runs, bringing the count to 3.
    EXPECT_FALSE(port->SetValue(2));
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(handled, 3);
}

TEST(ControlPortQt, EditableComboTextIsItsEditText)
{
    QComboBox weights;
    weights.setEditable(true);
    SetComboItems(&weights, {QStringLiteral("0.001"), QStringLiteral("0.01"), QStringLiteral("0.1")});
    const auto port = makePort(&weights);
    // On an editable combo, SetText sets the edit text. It selects nothing and adds no item, so
    // the count stays 3.
    port->SetText("0.0000125");
    EXPECT_EQ(weights.currentText(), QStringLiteral("0.0000125"));
    EXPECT_EQ(port->Text(), "0.0000125");
    EXPECT_EQ(weights.count(), 3); // the text does not become an item
    // Typed keys append to the line edit, and Text follows that live text: "0.0000125" plus "5"
    // gives "0.00001255".
    QTest::keyClicks(weights.lineEdit(), QStringLiteral("5"));
    EXPECT_EQ(port->Text(), "0.00001255");
    // Choosing index 2 replaces the edit text with that item's text. SetUnknown then clears the
    // text.
    ASSERT_TRUE(port->SetValue(2));
    EXPECT_EQ(port->Text(), "0.1");
    port->SetUnknown();
    EXPECT_EQ(port->Text(), "");
}

TEST(ControlPortQt, ListComboTextIsTheChosenItem)
{
    QComboBox list;
    SetComboItems(&list, {QStringLiteral("Нет ошибок"), QStringLiteral("Обрыв линии")});
    const auto port = makePort(&list);
    // On a non-editable combo, Text is the chosen item's text. SetText chooses the item whose text
    // matches, here index 0.
    ASSERT_TRUE(port->SetValue(1));
    EXPECT_EQ(port->Text(), "Обрыв линии");
    port->SetText("Нет ошибок");
    EXPECT_EQ(port->Value(), 0);
}

TEST(ControlPortQt, StatusComboTextTurnsRed)
{
    QComboBox status;
    SetComboItems(&status, {QStringLiteral("Норма"), QStringLiteral("ОБРЫВ ЛИНИИ ДАТЧИКА")});
    // The combo is sized wide enough for the long second item to be painted.
    status.resize(260, 26);
    const auto port = makePort(&status);
    ASSERT_TRUE(port->SetValue(1));
    // Grabs the combo as an image and counts strongly red pixels: red above 180, with green and
    // blue both below 90.
    const auto redPixels = [&status] {
        const QImage image = status.grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                count += pixel.red() > 180 && pixel.green() < 90 && pixel.blue() < 90;
            }
        return count;
    };
    // There are no red pixels before colouring. Red gives more than 20 such pixels, and going back
    // to black removes them all, so the colour is undone, not just layered.
    EXPECT_EQ(redPixels(), 0);
    port->SetTextColor(kControlTextRed);
    EXPECT_GT(redPixels(), 20);
    port->SetTextColor(kControlTextBlack);
    EXPECT_EQ(redPixels(), 0);
}

// A state or value coloured again and again (every read shows it) keeps the font of its
// window, in every colour, and so the width its page was laid out for.
TEST(ControlPortQt, ColouredControlsKeepTheirWindowsFont)
{
    QWidget window;
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans")});
    font.setPointSize(8);
    // The window's 8-point font is inherited by both controls added through the layout.
    window.setFont(font);
    auto* layout = new QVBoxLayout(&window);
    auto* status = new QComboBox;
    SetComboItems(status, {QStringLiteral("Нет ошибок"), QStringLiteral("Отключен")});
    auto* value = new QLineEdit(QStringLiteral("12,5"));
    layout->addWidget(status);
    layout->addWidget(value);
    window.show();
    const QFont shown = status->font();
    ASSERT_EQ(shown.pointSize(), 8);
    // This width hint is the baseline for checking that colouring never resizes the combo.
    const int width = status->sizeHint().width();
    const auto statusPort = makePort(status);
    const auto valuePort = makePort(value);
    // Red is repeated and colours alternate, so both recolouring with the same colour and
    // switching colours are checked.
    for (const uint32_t colour : {kControlTextRed, kControlTextRed, kControlTextBlack, kControlTextRed, kControlTextBlack}) {
        statusPort->SetTextColor(colour);
        valuePort->SetTextColor(colour);
        // Processing events lets any font or palette change take effect before the font and size
        // hint are compared.
        QApplication::processEvents();
        EXPECT_EQ(status->font(), shown) << colour;
        EXPECT_EQ(value->font(), shown) << colour;
        EXPECT_EQ(status->sizeHint().width(), width) << colour;
    }
}

TEST(ControlPortQt, TimePickerValueIsMinutesOfTheDay)
{
    QTimeEdit picker;
    picker.setDisplayFormat(QStringLiteral("HH:mm"));
    const auto port = makePort(&picker);
    // 90 minutes is 1 hour and 30 minutes, shown as 01:30.
    ASSERT_TRUE(port->SetValue(90));
    EXPECT_EQ(picker.text(), QStringLiteral("01:30"));
    picker.setTime(QTime(23, 59)); // as the user would
    // 23:59 is 23 * 60 + 59 = 1439 minutes, the last minute of the day.
    EXPECT_EQ(port->Value(), 1439);
    // 1440 would be 24:00, past the day. The write fails, and the port then reads -1 rather than
    // keeping 1439.
    EXPECT_FALSE(port->SetValue(1440));
    EXPECT_EQ(port->Value(), -1);
}

TEST(ControlPortQt, UnknownPickerIsBlankUntilTheUserSetsIt)
{
    QTimeEdit picker;
    picker.setDisplayFormat(QStringLiteral("HH:mm"));
    // The picker is shown and exposed so that the key click below reaches it.
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    const auto port = makePort(&picker);
    ASSERT_TRUE(port->SetValue(600));
    port->SetUnknown();
    EXPECT_TRUE(port->IsUnknown());
    // After SetUnknown, the blank shows as empty text rather than as the previous 10:00 (600
    // minutes).
    EXPECT_EQ(picker.text().trimmed(), QString());
    QTest::keyClick(&picker, Qt::Key_Up); // the user steps the hour
    EXPECT_FALSE(port->IsUnknown());
    // Stepping the hour from blank starts at midnight, not at the earlier 10:00. The result is
    // 01:00, which is 60 minutes, and it ends the unknown state.
    EXPECT_EQ(picker.text(), QStringLiteral("01:00"));
    EXPECT_EQ(port->Value(), 60);

    // Midnight set from code shows as midnight, not as the blank.
    port->SetUnknown();
    // Writing 0 after the blank must show 00:00 and clear the unknown state. Midnight from code
    // and the blank stay distinct.
    ASSERT_TRUE(port->SetValue(0));
    EXPECT_EQ(picker.text(), QStringLiteral("00:00"));
    EXPECT_FALSE(port->IsUnknown());
}

TEST(ControlPortQt, DatePickerBlankAndDates)
{
    QDateEdit picker;
    picker.setCalendarPopup(true);
    // The minimum of 1 January 2000 is exercised at the last write of this test.
    picker.setMinimumDate(QDate(2000, 1, 1));
    picker.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    const auto port = makePort(&picker);
    ASSERT_TRUE(port->SetDate({2021, 3, 5}));
    EXPECT_EQ(picker.text(), QStringLiteral("05.03.2021"));
    // 30 February is not a date. SetDate fails, and the picker goes blank with Date giving nullopt
    // instead of keeping 5 March.
    EXPECT_FALSE(port->SetDate({2021, 2, 30}));
    EXPECT_EQ(picker.text().trimmed(), QString());
    EXPECT_EQ(port->Date(), std::nullopt);
    // A write of exactly the minimum date must show that date's text, not the blank.
    ASSERT_TRUE(port->SetDate({2000, 1, 1})); // the minimum is a date like any other
    EXPECT_EQ(picker.text(), QStringLiteral("01.01.2000"));
}

// Pages set pickers and spin boxes straight, often with their signals blocked: a value set so
// ends the unknown state as surely as one set through the port.
TEST(ControlPortQt, AValueSetStraightIntoTheControlEndsTheUnknownStateSignalsBlockedOrNot)
{
    // Each case gives a control factory, a failing write through the port that leaves it unknown,
    // and a direct setter that bypasses the port.
    struct Case {
        const char* name;
        std::function<QAbstractSpinBox*()> make;
        std::function<void(ControlPort&)> makeUnknown;
        std::function<void(QAbstractSpinBox*)> set;
    };
    const auto date = [] {
        auto* picker = new QDateEdit;
        picker->setMinimumDate(QDate(2000, 1, 1));
        return picker;
    };
    const auto time = [] { return new QTimeEdit; };
    const auto spin = [] {
        auto* box = new QSpinBox;
        box->setRange(1, 5);
        return box;
    };
    // Each bad write is out of range. Month 0, minute 1440, and a count of 0 below the spin box's
    // range of 1 to 5 are all refused.
    const auto badDate = [](ControlPort& port) { EXPECT_FALSE(port.SetDate({2024, 0, 1})); };
    const auto badTime = [](ControlPort& port) { EXPECT_FALSE(port.SetValue(1440)); };
    const auto badCount = [](ControlPort& port) { EXPECT_FALSE(port.SetValue(0)); };
    // The setters alternate: each plain Qt setter is followed by a ControlHelpers setter writing a
    // boundary value (the minimum date, midnight, or the range's minimum).
    const Case cases[] = {
        {"date", date, badDate, [](QAbstractSpinBox* c) { static_cast<QDateEdit*>(c)->setDate(QDate(2031, 5, 17)); }},
        {"date, the minimum", date, badDate,
         [](QAbstractSpinBox* c) { SetPickerDate(static_cast<QDateEdit*>(c), QDate(2000, 1, 1)); }},
        {"time", time, badTime, [](QAbstractSpinBox* c) { static_cast<QTimeEdit*>(c)->setTime(QTime(22, 45)); }},
        {"time, midnight", time, badTime,
         [](QAbstractSpinBox* c) { SetPickerTime(static_cast<QTimeEdit*>(c), QTime(0, 0)); }},
        {"spin box", spin, badCount, [](QAbstractSpinBox* c) { static_cast<QSpinBox*>(c)->setValue(3); }},
        {"spin box, the minimum", spin, badCount,
         [](QAbstractSpinBox* c) { SetSpinValue(static_cast<QSpinBox*>(c), 1); }},
    };
    for (const Case& c : cases) {
        // Every case runs twice, once with the control's signals live and once with them blocked.
        for (const bool blocked : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (blocked ? ", signals blocked" : ""));
            // A fresh control and port are made on each pass. The port is destroyed first at the
            // end of the pass.
            std::unique_ptr<QAbstractSpinBox> control(c.make());
            const auto port = makePort(control.get());
            c.makeUnknown(*port);
            ASSERT_TRUE(port->IsUnknown());
            EXPECT_EQ(control->text().trimmed(), QString());
            {
                // A QSignalBlocker built on nullptr blocks nothing, so one line covers both
                // passes. The scope ends the blocking before the checks.
                const QSignalBlocker quiet(blocked ? control.get() : nullptr);
                c.set(control.get());
            }
            // The port must notice the direct write even when no signal told it, and the blank
            // text must be gone.
            EXPECT_FALSE(port->IsUnknown());
            EXPECT_NE(control->text().trimmed(), QString());
        }
    }
}

// A bit editor with 5 named bits standing over a register whose other bits are set.
class ControlPortQtBits : public testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window_);
        edit_ = new TBitEditComboBox(&window_);
        // Five names cover bits 0 to 4, giving a named mask of 0x1F.
        edit_->SetItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                         QStringLiteral("5")});
        layout->addWidget(edit_);
        layout->addStretch();
        // The window is shown and exposed so that mouse clicks hit the painted bit boxes.
        window_.resize(200, 200);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        port_ = makePort(edit_);
        // 0xFFE3 & 0x1F = 0x03, so bits 0 and 1 are named and set. Bits 5 to 15 are set but
        // unnamed.
        ASSERT_TRUE(port_->SetValue(0xFFE3));
    }

    QWidget window_;
    TBitEditComboBox* edit_ = nullptr;
    std::unique_ptr<ControlPort> port_;
};

TEST_F(ControlPortQtBits, ClickOnABoxKeepsTheUnnamedBits)
{
    // BitFlags shows only the named part, 0x03.
    EXPECT_EQ(edit_->BitFlags(), 0x03u);
    // Clicking the box for bit 0 clears it. 0xFFE3 becomes 0xFFE2, with the unnamed bits
    // untouched.
    QTest::mouseClick(edit_, Qt::LeftButton, {}, edit_->GetBitRect(0).center());
    EXPECT_EQ(port_->Value(), 0xFFE2);
}

TEST_F(ControlPortQtBits, DropDownChangesOnlyTheNamedBits)
{
    edit_->DoDropDown();
    TBitEditListBox* list = edit_->DropDownList();
    // Clicking bit 4 in the drop-down list sets 0x10. 0xFFE3 becomes 0xFFF3, again with the
    // unnamed bits untouched.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->GetBitRect(4).center());
    EXPECT_EQ(port_->Value(), 0xFFF3);
    // The drop-down window is hidden before the test ends.
    edit_->DropDownWindow()->hide();
}

// Bits the editor names otherwise than when its value was set (a signal's mask given another
// source) are its value only as far as it names them; named as before, they are all its value.
TEST_F(ControlPortQtBits, RenamingLeavesTheNamedBitsAndNamingBackAllOfThem)
{
    // The five names are kept so the same naming can be restored below.
    const QStringList names = edit_->Items();
    // Three names give a mask of 0x07, and 0xFFE3 & 0x07 = 0x03.
    edit_->SetItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    EXPECT_EQ(port_->Value(), 0x03);
    edit_->SetItems({}); // a signal's mask parameter without a flag group
    // With no names, the editor has no items and its value reads 0.
    EXPECT_EQ(port_->Value(), 0);
    EXPECT_EQ(port_->ItemCount(), 0);
    edit_->SetItems(names);
    // Restoring the original five names brings back the whole 0xFFE3, so the written value
    // survived behind the narrower namings.
    EXPECT_EQ(port_->Value(), 0xFFE3);

    // A value set under the new names keeps its unnamed bits under them.
    edit_->SetItems({});
    // A value written while no bits are named keeps all its bits under that naming.
    ASSERT_TRUE(port_->SetValue(0xFFE3));
    EXPECT_EQ(port_->Value(), 0xFFE3);
}

TEST_F(ControlPortQtBits, HandlerRunsOnceForAWrite)
{
    int handled = 0;
    const auto handler = [&handled] { ++handled; };
    // The page's own connection to OnChange, plus the port's handler, must still count one per
    // write, not two. An unchanged second write still counts.
    QObject::connect(edit_, &TCustomBitEdit::OnChange, edit_, handler); // the page's own
    port_->SetChangeHandler(handler);
    ASSERT_TRUE(port_->SetValue(0x1));
    EXPECT_EQ(handled, 1);
    ASSERT_TRUE(port_->SetValue(0x1));
    EXPECT_EQ(handled, 2);
}

TEST(ControlPortQt, PortOfADestroyedWidgetReadsNothing)
{
    auto* combo = new QComboBox;
    SetComboItems(combo, {QStringLiteral("a")});
    const auto port = makePort(combo);
    // The port outlives its widget. Reads return empty or false, and the setters below must do
    // nothing rather than touch freed memory.
    delete combo;
    EXPECT_EQ(port->ComponentName(), "");
    EXPECT_EQ(port->Text(), "");
    EXPECT_FALSE(port->SetValue(0));
    port->SetText("x");
    port->SetFocus();
    port->SetTextColor(kControlTextRed);
}

// ---------------------------------------------------------------------------------------
// Resolver

std::string MessageOf(const std::function<void()>& action)
{
    // Returns the message of a platform::Exception thrown by the action, or empty text if the
    // action returns normally. Other exception types pass through.
    try {
        action();
    } catch (const platform::Exception& e) {
        return e.Message();
    }
    return {};
}

// A frame with its own controls on two pages and a signal sub-frame of the same names.
class ControlPortQtResolver : public testing::Test {
protected:
    // Both timers are named TimerOn. One sits inside the sub-frame DaxSignalD on the first page,
    // the other directly on the second page. Every widget is parented under frame_.
    void SetUp() override
    {
        auto* tabs = new QTabWidget(&frame_);
        auto* page = new QWidget;
        auto* other = new QWidget;
        tabs->addTab(page, QStringLiteral("1"));
        tabs->addTab(other, QStringLiteral("2"));
        auto* signal = new QWidget(page);
        signal->setObjectName(QStringLiteral("DaxSignalD"));
        signalTimer_ = new QTimeEdit(signal);
        signalTimer_->setObjectName(QStringLiteral("TimerOn"));
        ownTimer_ = new QTimeEdit(other);
        ownTimer_->setObjectName(QStringLiteral("TimerOn"));
        auto* edit = new QLineEdit(other);
        edit->setObjectName(QStringLiteral("ObjectName"));
    }

    // frame_ is declared before resolver_, so the frame exists when the resolver receives its
    // address and outlives the resolver.
    QWidget frame_;
    QTimeEdit* signalTimer_ = nullptr;
    QTimeEdit* ownTimer_ = nullptr;
    QtControlResolver resolver_{&frame_};
};

TEST_F(ControlPortQtResolver, FindsControlsByPathOncePerWidget)
{
    // A slash-separated path goes through the sub-frame's name to its TimerOn. 75 minutes is
    // 01:15.
    ControlPort& port = resolver_.Resolve("DaxSignalD/TimerOn", ControlClass::TDateTimePicker);
    ASSERT_TRUE(port.SetValue(75));
    EXPECT_EQ(signalTimer_->time(), QTime(1, 15));
    // Resolving the same path again returns the same port object, so ports are kept per widget.
    EXPECT_EQ(&resolver_.Resolve("DaxSignalD/TimerOn", ControlClass::TDateTimePicker), &port);
    // Find returns a pointer rather than throwing. The QLineEdit resolves as TEdit.
    EXPECT_EQ(resolver_.Find("ObjectName")->Class(), ControlClass::TEdit);
}

TEST_F(ControlPortQtResolver, PrefersTheOwnersControlOverASubFramesOfTheSameName)
{
    // A bare name picks the timer outside the sub-frame, even though the sub-frame's timer was
    // created first.
    ControlPort& own = resolver_.Resolve("TimerOn", ControlClass::TDateTimePicker);
    ASSERT_TRUE(own.SetValue(30));
    EXPECT_EQ(ownTimer_->time(), QTime(0, 30));
}

TEST_F(ControlPortQtResolver, MissingOrWrongControlsAreNamed)
{
    // An unknown sub-frame, a trailing slash with an empty name, and an empty path each raise the
    // not-found message quoting the path as given.
    EXPECT_EQ(MessageOf([&] { resolver_.Resolve("DaxSignalE/TimerOn", ControlClass::TDateTimePicker); }),
              "Не найден элемент управления \"DaxSignalE/TimerOn\"");
    EXPECT_EQ(MessageOf([&] { resolver_.Resolve("DaxSignalD/", ControlClass::TDateTimePicker); }),
              "Не найден элемент управления \"DaxSignalD/\"");
    EXPECT_EQ(MessageOf([&] { resolver_.Resolve("", ControlClass::TEdit); }), "Не найден элемент управления \"\"");
    // A found control of the wrong class raises a message naming both its class and the class
    // required. A missing name passed to Find gives nullptr instead.
    EXPECT_EQ(MessageOf([&] { resolver_.Resolve("ObjectName", ControlClass::TComboBox); }),
              "Элемент управления \"ObjectName\" класса TEdit, а нужен класс TComboBox");
    EXPECT_EQ(resolver_.Find("Nothing"), nullptr);
}

TEST_F(ControlPortQtResolver, ADestroyedWidgetsPortIsNotGivenToItsSuccessor)
{
    ControlPort* first = resolver_.Find("ObjectName");
    ASSERT_NE(first, nullptr);
    delete frame_.findChild<QLineEdit*>(QStringLiteral("ObjectName"));
    // Once the line edit is deleted, Find no longer returns its port, and the old port reads an
    // empty name.
    EXPECT_EQ(resolver_.Find("ObjectName"), nullptr);
    EXPECT_EQ(first->ComponentName(), "");
    auto* combo = new QComboBox(&frame_);
    combo->setObjectName(QStringLiteral("ObjectName"));
    // A new combo with the same name resolves as TComboBox. If the old TEdit port were reused,
    // this would raise the wrong-class message.
    EXPECT_EQ(resolver_.Resolve("ObjectName", ControlClass::TComboBox).ComponentName(), "ObjectName");
}

} // namespace
