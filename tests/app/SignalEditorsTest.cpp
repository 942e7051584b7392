// The signal and event editors on real widgets: the mask's bit names by source, the controls
// shown by signal type, the timer's days by mode, the clearing of each editor and the device
// frame's clear buttons, which write nothing.

#include "app/DaxEventFrame.h"
#include "app/DaxFrame.h"
#include "app/DaxMaskSignalFrame.h"
#include "app/DaxSignalFrame_1.h"
#include "app/DaxSignalFrame_2.h"

#include "AppTestSupport.h"

#include "controls/BitEditComboBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Looks a descendant up by object name anywhere below the frame; a missing name is recorded as a
// non-fatal failure carrying that name, so the test output says which control was not found, and
// nullptr is returned to the caller.
template <typename T>
T* Child(const QWidget& frame, const char* name)
{
    T* child = frame.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QComboBox* Combo(const QWidget& frame, const char* name)
{
    return Child<QComboBox>(frame, name);
}

TBitEditComboBox* Bits(const QWidget& frame, const char* name)
{
    return Child<TBitEditComboBox>(frame, name);
}

// Returns the label's text as UTF-8, so it can be compared directly with the Russian literals in
// the expectations.
std::string Caption(const QWidget& frame, const char* label)
{
    return Child<QLabel>(frame, label)->text().toStdString();
}

// The names of the controls of a frame that are not hidden, among those asked about.
std::vector<std::string> ShownOf(const QWidget& frame, const std::vector<std::string>& names)
{
    // Keeps the order of the names asked for, not the widgets' order, so expected vectors follow
    // the order of the list passed in; isHidden reflects an explicit hide or show rather than
    // being on screen, so this works on editors that are never shown.
    std::vector<std::string> shown;
    for (const std::string& name : names)
        if (!Child<QWidget>(frame, name.c_str())->isHidden())
            shown.push_back(name);
    return shown;
}

// Each mask source and the number of bit names it gives the mask: the hardware and mode flags
// 14, the heat systems' flags 15, the channels' 8, no source none.
const std::vector<std::pair<int, int>> kSourceBitCounts = {{0, 14}, {1, 14}, {2, 8},  {3, 8}, {4, 8},  {5, 8},
                                                           {6, 8},  {7, 8},  {8, 15}, {9, 15}, {10, 8}, {11, 8},
                                                           {-1, 0}};

// Each editor is checked on its own fresh instance after SetUp, which fills the lists; the loop
// then moves the source combo through every entry of kSourceBitCounts and checks the bit list it
// leaves behind.
template <typename Editor>
void ExpectSourcesNameTheBits()
{
    Editor editor;
    editor.SetUp();
    // The count is checked after each single change of the source, so the bit names must follow
    // every change of the combo; the last pair sets index -1, which clears the selection and must
    // leave no bit names at all.
    for (const auto& [source, count] : kSourceBitCounts) {
        Combo(editor, "MaskParam")->setCurrentIndex(source);
        EXPECT_EQ(Bits(editor, "Mask")->ItemCount(), count) << "source " << source;
    }
    // "Канальные НС ТС2": the channel names, not the heat system's.
    Combo(editor, "MaskParam")->setCurrentIndex(11);
    // Index 11 is a channel source of heat system 2: its first bit name is a channel flag, while
    // index 9, checked next, gives heat-system flags headed by the energy sign.
    EXPECT_EQ(Combo(editor, "MaskParam")->currentText().toStdString(), "Канальные НС ТС2");
    EXPECT_EQ(Bits(editor, "Mask")->Items().front().toStdString(), "Отказ ПР");
    Combo(editor, "MaskParam")->setCurrentIndex(9);
    EXPECT_EQ(Bits(editor, "Mask")->Items().front().toStdString(), "Q2 < 0");
}

// The same sources and counts hold for all three editors, so they share one source list and one
// way of naming the bits.
TEST(SignalEditors, TheMaskSourceNamesTheMasksBits)
{
    ExpectSourcesNameTheBits<TDaxMaskSignalForm>();
    ExpectSourcesNameTheBits<TDaxSignal1_Form>();
    ExpectSourcesNameTheBits<TDaxSignal2_Form>();
}

TEST(SignalEditors, AParameterChangeRenamesTheBitsAfterTheMaskSource)
{
    TDaxSignal2_Form signal;
    signal.SetUp();
    // Source 8 names the 15 flags of heat system 1.
    Combo(signal, "MaskParam")->setCurrentIndex(8); // "НС ТС1"
    // One foreign name replaces the list, so the next step can only pass if the parameter change
    // rebuilt the list from the mask source.
    Bits(signal, "Mask")->SetItems({QStringLiteral("elsewhere")});
    // Changing the first condition parameter restores the 15 names of source 8, and the first of
    // them is heat system 1's energy sign, not anything tied to parameter 1.
    Combo(signal, "ConditionParam1")->setCurrentIndex(3);
    ASSERT_EQ(Bits(signal, "Mask")->ItemCount(), 15);
    EXPECT_EQ(Bits(signal, "Mask")->Items().front().toStdString(), "Q1 < 0");
    // Emptied again, so the second condition parameter is shown to rebuild the list the same way.
    Bits(signal, "Mask")->SetItems({});
    Combo(signal, "ConditionParam2")->setCurrentIndex(5);
    EXPECT_EQ(Bits(signal, "Mask")->ItemCount(), 15);

    // This editor has only the first condition parameter; with source 1 its rebuilt list holds the
    // 14 hardware and mode names.
    TDaxSignal1_Form shortSignal;
    shortSignal.SetUp();
    Combo(shortSignal, "MaskParam")->setCurrentIndex(1);
    Bits(shortSignal, "Mask")->SetItems({});
    Combo(shortSignal, "ConditionParam1")->setCurrentIndex(2);
    EXPECT_EQ(Bits(shortSignal, "Mask")->ItemCount(), 14);
}

TEST(SignalEditors, TheTimerModeNamesTheDays)
{
    TDaxSignal2_Form signal;
    signal.SetUp();
    // Type index 2 is the timer, whose mode list picks how the days are named.
    Combo(signal, "SignalType")->setCurrentIndex(2);
    TBitEditComboBox* days = Bits(signal, "TimerDays");
    // Mode 1 names the seven weekdays, Sunday first and Saturday last.
    Combo(signal, "TimerMode")->setCurrentIndex(1);
    EXPECT_TRUE(days->isEnabled());
    ASSERT_EQ(days->ItemCount(), 7);
    EXPECT_EQ(days->Items().front().toStdString(), "Воскресенье");
    EXPECT_EQ(days->Items().back().toStdString(), "Суббота");
    // Mode 2 names the 31 days of a month, numbered from "1".
    Combo(signal, "TimerMode")->setCurrentIndex(2);
    EXPECT_TRUE(days->isEnabled());
    ASSERT_EQ(days->ItemCount(), 31);
    EXPECT_EQ(days->Items().front().toStdString(), "1");
    // Daily mode and no mode selected alike disable the days and leave no names in them.
    Combo(signal, "TimerMode")->setCurrentIndex(0); // "Ежедневно"
    EXPECT_FALSE(days->isEnabled());
    EXPECT_EQ(days->ItemCount(), 0);
    Combo(signal, "TimerMode")->setCurrentIndex(-1);
    EXPECT_FALSE(days->isEnabled());
    EXPECT_EQ(days->ItemCount(), 0);
}

// The D..G editor's controls whose visibility follows the signal type; ShownOf reports them in
// this order.
const std::vector<std::string> kSignal2Switched = {
    "MaskParam",  "Mask",       "MaskCondition", "MaskParamLabel", "ConditionParam1", "ConditionParam2",
    "ConditionKoef1", "ConditionKoef2", "ParamCondition", "KoefLabel1", "KoefLabel2", "TimerMode",
    "TimerDays",  "TimerOn",    "TimerOff"};
const std::vector<std::string> kSignal1Switched = {"MaskParam",      "Mask",           "ConditionParam1",
                                                   "ConditionKoef1", "ParamCondition", "MaskCondition"};

TEST(SignalEditors, TheTypeShowsItsControlsOfSignalsDToG)
{
    TDaxSignal2_Form signal;
    signal.SetUp();
    QComboBox* type = Combo(signal, "SignalType");
    type->setCurrentIndex(1);
    // Type 1 is a comparison: both parameters and both coefficients are shown, and the mask
    // controls are not, apart from the label that now names parameter 2.
    EXPECT_EQ(ShownOf(signal, kSignal2Switched),
              (std::vector<std::string>{"MaskParamLabel", "ConditionParam1", "ConditionParam2", "ConditionKoef1",
                                        "ConditionKoef2", "ParamCondition", "KoefLabel1", "KoefLabel2"}));
    EXPECT_EQ(Caption(signal, "ParamLabel"), "Параметр П1");
    EXPECT_EQ(Caption(signal, "MaskParamLabel"), "Параметр П2");
    EXPECT_EQ(Caption(signal, "MaskConditionLabel"), "Условие");
    EXPECT_EQ(Caption(signal, "KoefLabel1"), "Коэффициент К1");
    EXPECT_EQ(Caption(signal, "KoefLabel2"), "Коэффициент К2");

    // The timer mode is set before switching to the timer type; the seven names after the switch
    // show the days follow the mode already chosen.
    Combo(signal, "TimerMode")->setCurrentIndex(1);
    type->setCurrentIndex(2);
    EXPECT_EQ(ShownOf(signal, kSignal2Switched),
              (std::vector<std::string>{"KoefLabel1", "KoefLabel2", "TimerMode", "TimerDays", "TimerOn", "TimerOff"}));
    EXPECT_EQ(Caption(signal, "MaskConditionLabel"), "Режим таймера");
    EXPECT_EQ(Caption(signal, "ParamLabel"), "Дни");
    EXPECT_EQ(Caption(signal, "KoefLabel1"), "Включение");
    EXPECT_EQ(Caption(signal, "KoefLabel2"), "Отключение");
    EXPECT_EQ(Bits(signal, "TimerDays")->ItemCount(), 7);

    // Type 0 is the mask: the same label that named parameter 2 is now captioned as the mask.
    type->setCurrentIndex(0);
    EXPECT_EQ(ShownOf(signal, kSignal2Switched),
              (std::vector<std::string>{"MaskParam", "Mask", "MaskCondition", "MaskParamLabel"}));
    EXPECT_EQ(Caption(signal, "ParamLabel"), "Параметр");
    EXPECT_EQ(Caption(signal, "MaskConditionLabel"), "Условие");
    EXPECT_EQ(Caption(signal, "MaskParamLabel"), "Маска");

    // With no type selected, none of the switched controls is shown.
    type->setCurrentIndex(-1);
    EXPECT_EQ(ShownOf(signal, kSignal2Switched), std::vector<std::string>{});
}

TEST(SignalEditors, TheTypeShowsItsControlsOfSignals9ToC)
{
    TDaxSignal1_Form signal;
    signal.SetUp();
    QComboBox* type = Combo(signal, "SignalType");
    type->setCurrentIndex(1);
    // The short editor has one parameter and one coefficient; its coefficient label doubles as the
    // mask's caption under type 0.
    EXPECT_EQ(ShownOf(signal, kSignal1Switched),
              (std::vector<std::string>{"ConditionParam1", "ConditionKoef1", "ParamCondition"}));
    EXPECT_EQ(Caption(signal, "ParamLabel"), "Параметр П1");
    EXPECT_EQ(Caption(signal, "MaskKoefLabel"), "Коэффициент К1");
    type->setCurrentIndex(0);
    EXPECT_EQ(ShownOf(signal, kSignal1Switched), (std::vector<std::string>{"MaskParam", "Mask", "MaskCondition"}));
    EXPECT_EQ(Caption(signal, "ParamLabel"), "Параметр");
    EXPECT_EQ(Caption(signal, "MaskKoefLabel"), "Маска");
    type->setCurrentIndex(-1);
    EXPECT_EQ(ShownOf(signal, kSignal1Switched), std::vector<std::string>{});
}

// A signal D..G set up as a comparison with every value away from its cleared state.
void Fill(TDaxSignal2_Form& signal)
{
    Combo(signal, "SignalType")->setCurrentIndex(1);
    for (const char* list : {"MaskParam", "MaskCondition", "ParamCondition", "ConditionParam1", "ConditionParam2"})
        Combo(signal, list)->setCurrentIndex(3);
    // The source is then moved to 9, a heat-system source, so its cleared value of 0 differs from
    // it as well.
    Combo(signal, "MaskParam")->setCurrentIndex(9);
    // Mode 2 gives the days 31 names; ExpectCleared checks that this mode and count survive the
    // clearing.
    Combo(signal, "TimerMode")->setCurrentIndex(2);
    // 0x5 sets bits 0 and 2 of the mask; 0x3E below sets bits 1 to 5 of the days.
    Bits(signal, "Mask")->SetBitFlags(0x5);
    Bits(signal, "TimerDays")->SetBitFlags(0x3E);
    Child<QLineEdit>(signal, "ConditionKoef1")->setText(QStringLiteral("95.5"));
    Child<QLineEdit>(signal, "ConditionKoef2")->setText(QStringLiteral("12"));
    Child<QTimeEdit>(signal, "TimerOn")->setTime(QTime(8, 0));
    Child<QTimeEdit>(signal, "TimerOff")->setTime(QTime(17, 30));
}

void ExpectCleared(const TDaxSignal2_Form& signal)
{
    // Every list the editor clears returns to its first entry, the type included.
    for (const char* list : {"SignalType", "MaskParam", "MaskCondition", "ParamCondition", "ConditionParam1", "ConditionParam2"})
        EXPECT_EQ(Combo(signal, list)->currentIndex(), 0) << list;
    EXPECT_EQ(Bits(signal, "Mask")->StoredBitFlags(), 0u);
    EXPECT_EQ(Bits(signal, "TimerDays")->StoredBitFlags(), 0u);
    EXPECT_EQ(Child<QLineEdit>(signal, "ConditionKoef1")->text().toStdString(), "0");
    EXPECT_EQ(Child<QLineEdit>(signal, "ConditionKoef2")->text().toStdString(), "0");
    EXPECT_EQ(Child<QTimeEdit>(signal, "TimerOn")->time(), QTime(0, 0, 0));
    EXPECT_EQ(Child<QTimeEdit>(signal, "TimerOff")->time(), QTime(0, 0, 0));
    // The timer mode is not among the cleared values; the shown controls and names follow the
    // cleared type (a mask) and source (the hardware flags).
    EXPECT_EQ(Combo(signal, "TimerMode")->currentIndex(), 2);
    EXPECT_EQ(ShownOf(signal, kSignal2Switched),
              (std::vector<std::string>{"MaskParam", "Mask", "MaskCondition", "MaskParamLabel"}));
    // Source 0 gives the hardware and mode flags' 14 names.
    EXPECT_EQ(Bits(signal, "Mask")->ItemCount(), 14);
    // Still 31, since timer mode 2 was kept.
    EXPECT_EQ(Bits(signal, "TimerDays")->ItemCount(), 31);
}

TEST(SignalEditors, ClearingASignalDToG)
{
    TDaxSignal2_Form signal;
    signal.SetUp();
    Fill(signal);
    signal.Clear();
    ExpectCleared(signal);
}

TEST(SignalEditors, ClearingASignal9ToC)
{
    TDaxSignal1_Form signal;
    signal.SetUp();
    Combo(signal, "SignalType")->setCurrentIndex(1);
    for (const char* list : {"MaskCondition", "ParamCondition", "ConditionParam1"})
        Combo(signal, list)->setCurrentIndex(2);
    // Source 8 names 15 bits, so the 14 names after clearing show the source went back to 0.
    Combo(signal, "MaskParam")->setCurrentIndex(8);
    Bits(signal, "Mask")->SetBitFlags(0x7);
    Child<QLineEdit>(signal, "ConditionKoef1")->setText(QStringLiteral("95"));
    signal.Clear();
    for (const char* list : {"SignalType", "MaskParam", "MaskCondition", "ParamCondition", "ConditionParam1"})
        EXPECT_EQ(Combo(signal, list)->currentIndex(), 0) << list;
    EXPECT_EQ(Bits(signal, "Mask")->StoredBitFlags(), 0u);
    EXPECT_EQ(Child<QLineEdit>(signal, "ConditionKoef1")->text().toStdString(), "0");
    EXPECT_EQ(ShownOf(signal, kSignal1Switched), (std::vector<std::string>{"MaskParam", "Mask", "MaskCondition"}));
    EXPECT_EQ(Caption(signal, "MaskKoefLabel"), "Маска");
    EXPECT_EQ(Bits(signal, "Mask")->ItemCount(), 14);
}

TEST(SignalEditors, ClearingAMaskSignalAndAnEvent)
{
    TDaxMaskSignalForm mask;
    mask.SetUp();
    // Source 4 is a channel source with eight names, all set by the 0xFF below.
    Combo(mask, "MaskParam")->setCurrentIndex(4);
    Combo(mask, "MaskCondition")->setCurrentIndex(3);
    Bits(mask, "Mask")->SetBitFlags(0xFF);
    mask.Clear();
    EXPECT_EQ(Combo(mask, "MaskParam")->currentIndex(), 0);
    EXPECT_EQ(Combo(mask, "MaskCondition")->currentIndex(), 0);
    EXPECT_EQ(Bits(mask, "Mask")->StoredBitFlags(), 0u);
    // Clearing moves the source back to 0 and its 14 names.
    EXPECT_EQ(Bits(mask, "Mask")->ItemCount(), 14);

    TDaxEventForm event;
    event.SetUp();
    Combo(event, "MaskCondition")->setCurrentIndex(2);
    // 0x8001 sets the lowest and the sixteenth bit; the event mask keeps its 16 names after
    // clearing.
    Bits(event, "Mask")->SetBitFlags(0x8001);
    event.Clear();
    EXPECT_EQ(Combo(event, "MaskCondition")->currentIndex(), 0);
    EXPECT_EQ(Bits(event, "Mask")->StoredBitFlags(), 0u);
    EXPECT_EQ(Bits(event, "Mask")->ItemCount(), 16);
}

// The clear buttons of pages 25 to 28 clear their page's editors only, and write nothing.
TEST(SignalEditors, TheFramesClearButtonsClearTheirPageOnly)
{
    TDax_Frame frame;
    frame.BuildPageTree();
    // The user opens the signal and event pages before editing them.
    for (const int32_t page : {25, 26, 27, 28})
        apptest::OpenPage(frame, page);
    const auto editor = [&frame](const char* name) { return frame.findChild<QWidget*>(QString::fromUtf8(name)); };
    // One editor of each page is changed before any button is pressed, so each click is shown to
    // leave the other pages' editors as they were.
    Combo(*editor("MaskSignal3"), "MaskCondition")->setCurrentIndex(2);
    Combo(*editor("DaxSignalB"), "MaskCondition")->setCurrentIndex(2);
    // The D..G editor is looked up by name as a plain widget and cast to its own type for the full
    // fill and check.
    Fill(*qobject_cast<TDaxSignal2_Form*>(editor("DaxSignalF")));
    Combo(*editor("DaxEvent8"), "MaskCondition")->setCurrentIndex(2);
    // A copy of the holding-register image taken before any clear, for the comparison at the end.
    const auto image = frame.Helper().HoldingRegisterImage;

    // Each button clears only the editor of its own page: ClearSignal_0 the mask signal,
    // ClearSignal_1 signal B, ClearSignal_2 signal F, ClearEvents event 8.
    Child<QPushButton>(frame, "ClearSignal_0")->click();
    EXPECT_EQ(Combo(*editor("MaskSignal3"), "MaskCondition")->currentIndex(), 0);
    EXPECT_EQ(Combo(*editor("DaxSignalB"), "MaskCondition")->currentIndex(), 2);
    Child<QPushButton>(frame, "ClearSignal_1")->click();
    EXPECT_EQ(Combo(*editor("DaxSignalB"), "MaskCondition")->currentIndex(), 0);
    EXPECT_EQ(Combo(*editor("DaxEvent8"), "MaskCondition")->currentIndex(), 2);
    Child<QPushButton>(frame, "ClearSignal_2")->click();
    ExpectCleared(*qobject_cast<TDaxSignal2_Form*>(editor("DaxSignalF")));
    Child<QPushButton>(frame, "ClearEvents")->click();
    EXPECT_EQ(Combo(*editor("DaxEvent8"), "MaskCondition")->currentIndex(), 0);

    // The image is unchanged after all four clears, so clearing alters the editors only and writes
    // nothing into the register image.
    EXPECT_EQ(frame.Helper().HoldingRegisterImage, image);
}

} // namespace
