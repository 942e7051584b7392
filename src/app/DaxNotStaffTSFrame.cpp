/*
 * Shows one heat system's current heat energies and operating times in two boxes built from row
 * tables inside an outer group box, plus a "not used" box that stands in for the times. The
 * constructor builds and places the boxes once. SetHeatSystem must come before ApplyScheme: it
 * records the system number and the design positions that ApplyScheme relies on. ApplyScheme then
 * shows or hides the boxes for the chosen scheme and refits the group. SetUnitCaptions only
 * rewrites the energy labels' units.
 */
#include "DaxNotStaffTSFrame.h"

#include "DaxFormTable.h"
#include "Texts.h"

#include <QGroupBox>

namespace {

using namespace daxform;

// The rows bind under the first prefix for heat system 1 and the second for heat system 2.
const BindingScope kScope = {"TS1_NS_Current/", "TS2_NS_Current/"};

constexpr FormRow kEnergyRows[] = {
    Box("QGroupBox", "Тепловая энергия"),
    Field("QizCurrent", "Qиз (Гкал)"),
    Field("QpowCurrent", "Qэп (Гкал)"),
    Field("QfCurrent", "Qф (Гкал)"),
    Field("QdtCurrent", "Qdt (Гкал)"),
    Field("QmaxCurrent", "Qmax (Гкал)"),
    Field("QminCurrent", "Qmin (Гкал)"),
};

constexpr FormRow kTimeRows[] = {
    Box("TimeGroupBox", "Времена"),
    Field("TizCurrent", "Траб (Время работы в штатном режиме)"),
    Field("TpowCurrent", "Тэп (время отсутствия электропитания)"),
    Field("TfCurrent", "Тф (время функционального отказа средств измерений)"),
    Field("TdtCurrent", "Tdt (время наличия разности температур dt < dt_min)"),
    Field("TmaxCurrent", "Tmax (время наличия расхода больше максимального)"),
    Field("TminCurrent", "Tmin (время наличия расхода меньше минимального)"),
};

// An empty title, so that only the note shows where the times would be.
constexpr FormRow kOffRows[] = {
    Box("TSOffGroupBox", ""),
    Note("TSOffLabel", "Не используется"),
};


} // namespace

TDax_NotStaffTSParamFrame::TDax_NotStaffTSParamFrame(QWidget* parent) : QWidget(parent)
{
    TSGroupBox = MakeOuterBox(this, QStringLiteral("TSGroupBox"));
    energyBox_ = BuildBox(kEnergyRows, kScope, TSGroupBox);
    TimeGroupBox = BuildBox(kTimeRows, kScope, TSGroupBox);
    TSOffGroupBox = BuildBox(kOffRows, kScope, TSGroupBox);
    // Starts hidden; it appears only when ApplyScheme finds no scheme chosen.
    TSOffGroupBox->hide();

    // Design: the times at the left edge, where the "not used" box takes their place, and
    // the energies beside them, so that the page closes up at the left whatever it hides.
    const int top = FirstPlaceTop(TSGroupBox);
    const QRect time = PlaceAt(TimeGroupBox, kDesignMargin, top);
    // QRect::right() is left + width − 1, so the + 1 gives the first free column: times at x 8 and
    // 200 wide end at 207, so the energies start at 208 plus the gap.
    PlaceAt(energyBox_, time.right() + 1 + kDesignGap, top, kCaptionSlack);
    PlaceAt(TSOffGroupBox, time.left(), top);
    FitAroundBoxes(TSGroupBox);
}

void TDax_NotStaffTSParamFrame::SetHeatSystem(uint8_t heatSystem)
{
    heatSystem_ = heatSystem;
    TSGroupBox->setTitle(QStringLiteral("Система теплоснабжения ") + QString::number(heatSystem + 1) +
                         QStringLiteral(" (Счетчики НС)"));
    // Taken after the constructor has laid the boxes out; ApplyScheme refits around these saved
    // positions.
    energyPosition_ = energyBox_->pos();
    timePosition_ = TimeGroupBox->pos();
    TSOffGroupBox->move(timePosition_);
}

void TDax_NotStaffTSParamFrame::ApplyScheme(const HeatSystemConfig& config)
{
    // A record for the other heat system is ignored: with config.System 1 and heatSystem_ 0 the
    // test is true != false, so nothing changes.
    if ((config.System == 0) != (heatSystem_ == 0))
        return;
    const bool chosen = config.SchemeIndex != 0;
    // A scheme whose formula is 0 has no energy to show, so its box hides.
    energyBox_->setVisible(GetSchemeDescriptor(config).Formula != 0);
    TimeGroupBox->setVisible(chosen);
    TSOffGroupBox->setVisible(!chosen);
    // Refits from the time column's left edge, which the off box shares, so the layout closes up
    // on the left whichever of the two shows.
    FitAroundBoxes(TSGroupBox, timePosition_.x());
}

void TDax_NotStaffTSParamFrame::SetUnitCaptions(uint8_t energyUnit)
{
    // A nonzero unit selects the GJ caption; 0 selects Gcal.
    const char* energy = energyUnit != 0 ? app::kGJText : app::kGcalText;
    const struct {
        const char* label;
        const char* name;
    } captions[] = {{"QizCurrentLabel", "Qиз"}, {"QpowCurrentLabel", "Qэп"}, {"QfCurrentLabel", "Qф"},
                    {"QdtCurrentLabel", "Qdt"}, {"QmaxCurrentLabel", "Qmax"}, {"QminCurrentLabel", "Qmin"}};
    for (const auto& caption : captions)
        SetLabelText(this, QString::fromUtf8(caption.label), UnitCaption(QString::fromUtf8(caption.name), energy));
}
