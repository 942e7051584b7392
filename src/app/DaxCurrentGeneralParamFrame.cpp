/*
 * Shows the current general and cold-water values: energy totals, state flags, one box per
 * cold-water channel and the event times. The constructor builds the boxes from row tables and
 * places them as designed. SetUp must run before LayoutChannels, because it fills the flag lists
 * and records each channel box's design place. LayoutChannels then hides the channels that are
 * off, moves the ones in use onto those places in order, and brings the event times up beneath
 * them. SetUnitCaptions relabels the energy and pressure rows for the chosen units.
 */
#include "DaxCurrentGeneralParamFrame.h"

#include "DaxFormTable.h"
#include "Texts.h"

#include "presentation/FrameValueLists.h"

#include <QGroupBox>
#include <QLabel>

#include <algorithm>

namespace {

using namespace daxform;

// Every field of this frame binds under one scope.
const BindingScope kScope = {"GeneralCWS_Current/"};

constexpr FormRow kTotalRows[] = {
    Box("TotalGroupBox", "Общие"),
    Field("Q3Current", "Q3 (Гкал)"),
    Field("W3Current", "W3 (Гкал/ч)"),
    Field("WorkTime", "Время работы"),
    Field("OffPowerTime", "Время отсутствия питания"),
};

constexpr FormRow kFlagRows[] = {
    Box("FlagsGroupBox", "Состояние"),
    Field("HardwareNotStaffCurrent", "Аппаратные НС"),
    Field("ModeFlagsCurrent", "Флаги режимов"),
    Field("EventFlagsCurrent", "События"),
    Field("SignalFlagsCurrent", "Сигналы"),
};

constexpr FormRow kEventRows[] = {
    Box("EventTimeGroupBox", "Времена событий"),
    Field("EventTime1", "Тсоб.1"),
    Field("EventTime2", "Тсоб.2"),
    Split(),
    Field("EventTime3", "Тсоб.3"),
    Field("EventTime4", "Тсоб.4"),
    Split(),
    Field("EventTime5", "Тсоб.5"),
    Field("EventTime6", "Тсоб.6"),
    Split(),
    Field("EventTime7", "Тсоб.7"),
    Field("EventTime8", "Тсоб.8"),
};

// In this table '#' becomes the channel's number, passed as the last argument of BuildBox.
constexpr FormRow kChanelRows[] = {
    Box("GroupBoxChanel#", "Канал ХВС #"),
    Field("V#Current", "V# (м³)"),
    Field("Gv#Current", "Gv# (м³/ч)"),
    Field("P#Current", "P# (МПа)"),
    Field("CWSTime#", "Тхвс#"),
    Field("ChanelNS#_Current", "НС"),
};

// Modes of a cold-water channel: off, volume only, volume and pressure (2 and above).
constexpr uint8_t kChanelOff = 0;
// Modes below this show a channel without its pressure row.
constexpr uint8_t kChanelWithPressure = 2;

// Design: totals and flags side by side, the cold-water channels three to a row below, then
// the event times.
constexpr int kChanelsPerRow = 3;
// LayoutChannels measures the row pitch from the first place of the second row, so that place must
// exist.
static_assert(TDax_CurrentGeneralParamFrame::kChanelCount > kChanelsPerRow, "the design has a second row of channels");

} // namespace

TDax_CurrentGeneralParamFrame::TDax_CurrentGeneralParamFrame(QWidget* parent) : QWidget(parent)
{
    GeneralGroupBox = MakeOuterBox(this, QStringLiteral("GeneralGroupBox"), QStringLiteral("Общие параметры и ХВС"));
    QGroupBox* totals = BuildBox(kTotalRows, kScope, GeneralGroupBox);
    QGroupBox* flags = BuildBox(kFlagRows, kScope, GeneralGroupBox);
    EventTimeGroupBox = BuildBox(kEventRows, kScope, GeneralGroupBox);
    KeepRowsAtTop(totals);
    for (int n = 0; n < kChanelCount; ++n) {
        GroupBoxChanel[n] = BuildBox(kChanelRows, kScope, GeneralGroupBox, {}, n + 1);
        KeepRowsAtTop(GroupBoxChanel[n]);
        // Room is kept for the longer kgf/cm² caption that SetUnitCaptions may switch to, so the
        // box does not grow when the unit changes.
        ReserveLabelWidth(findChild<QLabel*>(QStringLiteral("P%1CurrentLabel").arg(n + 1)),
                          {QStringLiteral("P%1 (кгс/см²)").arg(n + 1)});
    }

    const int top = FirstPlaceTop(GeneralGroupBox);
    const QRect total = PlaceAt(totals, kDesignMargin, top, kCaptionSlack);
    const QRect flag = PlaceAt(flags, total.right() + 1 + kDesignGap, top);
    // The channels start the design gap below the taller of the totals and flags boxes.
    const int chanelTop = std::max(total.bottom(), flag.bottom()) + 1 + kDesignGap;
    // PlaceInRows returns the bottom of the channel rows, which becomes the top of the event-time
    // box.
    PlaceAt(EventTimeGroupBox, kDesignMargin, PlaceInRows(GroupBoxChanel, kDesignMargin, chanelTop, kChanelsPerRow));
    FitAroundBoxes(GeneralGroupBox);
}

void TDax_CurrentGeneralParamFrame::SetUp()
{
    FillItems(findChild<QWidget*>(QStringLiteral("HardwareNotStaffCurrent")), HardwareFlagNames);
    FillItems(findChild<QWidget*>(QStringLiteral("ModeFlagsCurrent")), ModeFlagNames);
    FillItems(findChild<QWidget*>(QStringLiteral("EventFlagsCurrent")), EventFlagNames);
    FillItems(findChild<QWidget*>(QStringLiteral("SignalFlagsCurrent")), SignalNames);
    for (int n = 0; n < kChanelCount; ++n) {
        FillItems(findChild<QWidget*>(QStringLiteral("ChanelNS%1_Current").arg(n + 1)), ChannelFlagNames);
        // These places are fixed once, after the constructor has laid out the design, and
        // LayoutChannels reuses them each time it runs.
        chanelPositions_[n] = GroupBoxChanel[n]->pos();
    }
}

void TDax_CurrentGeneralParamFrame::LayoutChannels(const HeatSystemConfig& config)
{
    // The third energy sum exists when its formula is not "Q3 = 0".
    const bool q3 = config.GeneralSetting != 0;
    SetRowVisible(this, QStringLiteral("Q3Current"), q3);
    SetRowVisible(this, QStringLiteral("W3Current"), q3);

    size_t place = 0;
    // For example, if only channels 1 and 3 are on, channel 3 takes the second place and channel 2
    // is hidden.
    for (int n = 1; n <= kChanelCount; ++n) {
        const uint8_t mode = config.ColdWaterSetup[static_cast<size_t>(n - 1)];
        QGroupBox* box = GroupBoxChanel[static_cast<size_t>(n - 1)];
        if (mode != kChanelOff)
            box->move(chanelPositions_[place++]);
        box->setVisible(mode != kChanelOff);
        SetRowVisible(this, MemberName("P#Current", n), mode >= kChanelWithPressure);
    }

    // The event times stand one row pitch below the last row of places in use (on the first
    // row's place when no channel is on), as they stand below the second row in the design.
    const int rowPitch = chanelPositions_[kChanelsPerRow].y() - chanelPositions_[0].y();
    // Rounds up: 4 places in use make 2 rows, 3 make 1, and 0 make 0, which puts the event times
    // on the first row's place.
    const int rowsInUse = static_cast<int>((place + kChanelsPerRow - 1) / kChanelsPerRow);
    EventTimeGroupBox->move(EventTimeGroupBox->x(), chanelPositions_[0].y() + rowsInUse * rowPitch);
    FitAroundBoxes(GeneralGroupBox);
}

void TDax_CurrentGeneralParamFrame::SetUnitCaptions(uint8_t energyUnit, uint8_t pressureUnit)
{
    // Any nonzero unit code picks the alternative caption; zero keeps Gcal and MPa.
    const char* energy = energyUnit != 0 ? app::kGJText : app::kGcalText;
    const char* pressure = pressureUnit != 0 ? app::kKgfText : app::kMPaText;
    SetLabelText(this, QStringLiteral("Q3CurrentLabel"), UnitCaption(QStringLiteral("Q3"), energy));
    SetLabelText(this, QStringLiteral("W3CurrentLabel"), UnitCaption(QStringLiteral("W3"), energy, true));
    for (int n = 1; n <= kChanelCount; ++n)
        SetLabelText(this, QStringLiteral("P%1CurrentLabel").arg(n), UnitCaption(QStringLiteral("P%1").arg(n), pressure));
}
