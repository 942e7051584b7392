// The device frame's pages: binding their controls to the register images, and the set-up of
// each page when it is first built (sub-frames, item lists, labels, the boxes that stay
// hidden, the wiring of its buttons).

#include "DaxFrame.h"

#include "DaxCurrentGeneralParamFrame.h"
#include "DaxCurrentTSParamFrame.h"
#include "DaxEventFrame.h"
#include "DaxFormTable.h"
#include "DaxFramePages.h"
#include "DaxInteractFrame.h"
#include "DaxMaskSignalFrame.h"
#include "DaxNotStaffTSFrame.h"
#include "DaxPageTable.h"
#include "DaxReactionTSFrame.h"
#include "DaxSetupTSFrame.h"
#include "DaxSignalFrame_1.h"
#include "DaxSignalFrame_2.h"

#include "presentation/FrameValueLists.h"
#include "presentation/qt/QtControlResolver.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <span>

namespace {

// The pulse-weight boxes show all their proposals when dropped down.
constexpr int kPulseWeightDropDown = static_cast<int>(PulseWeightProposals.size());
// The incoming-call reaction offers the first three of the instrument's reactions; the fourth
// is an empty text.
constexpr size_t kRingActionChoices = 3;

// The situations of the cold-water channels' reactions, one label each.
constexpr const char* kColdWaterReactionCaptions[] = {"Отказ ПР", "Пустая труба", "Gv < G_отс",
                                                      "G_отс < Gv < G_min", "Gv > G_max"};

// What the page tree builder hides for good: service boxes whose write buttons take no part in
// the program, and the averaging of the measuring channels.
constexpr const char* kHiddenForGood[] = {"LcdGroupBox", "ServiceParamGroupBox", "ServiceModeGroupBox",
                                          "AveragingEnable", "AveragingReset"};

// The pages of the archive and journal tables, filled when they are built.
constexpr int32_t kFirstTablePageId = 5;
constexpr int32_t kLastTablePageId = 10;

// The controls of the bindings that have item lists of the frame's own (the sub-frames fill
// theirs), once.
const std::vector<FrameControlSpec>& FrameListSpecs()
{
    static const std::vector<FrameControlSpec> specs = [] {
        std::vector<FrameControlSpec> lists;
        for (FrameControlSpec& spec : FrameControlSpecs())
            if (!spec.List.empty() && spec.Path.find('/') == std::string::npos)
                lists.push_back(std::move(spec));
        return lists;
    }();
    return specs;
}

// The empty record of a heat system, as the decoder starts it: no scheme, no air or control
// channel, no pipes.
HeatSystemConfig EmptyHeatSystemConfig(uint8_t heatSystem)
{
    HeatSystemConfig config;
    config.System = heatSystem;
    config.SchemeIndex = 0;
    config.AirChannel = 5;
    config.ControlChannel = 5;
    config.DirectPipes = 0;
    return config;
}

} // namespace

void TDax_Frame::PrepareTables()
{
    FrameBindingDescriptions();
    devicepages::PageOfControl(QString());
    FrameListSpecs();
}

void TDax_Frame::BuildBindings()
{
    resolver_ = std::make_unique<QtControlResolver>(
        [this](const std::string& path) { return FindControl(QString::fromStdString(path)); });
    BuildFrameBindings(MakeFrameBindingFields(daxHelper_, ownFields_), resolver_->FrameResolver(), bindings_);
}

void TDax_Frame::SetUpPage(int32_t id, QWidget* page)
{
    SetUpSubFrames(page);
    FillItemLists(id);
    HideServiceControls(id);
    ConnectClearButtons(id);
    ConnectCommands(id);
    ConnectArchivePage(id);
    // What the frame already shows on the other pages.
    if (unitCaptions_)
        ShowUnitCaptions();
    if (id >= kFirstTablePageId && id <= kLastTablePageId) {
        DaxHelperLocker lock(&daxHelper_);
        FillArchiveTables(page);
    }
}

void TDax_Frame::SetUpSubFrames(QWidget* page)
{
    const auto named = [page](const char* name) { return FindNearestWidget(page, QString::fromUtf8(name)); };
    // Nothing has been read when they are built: no scheme rows yet (a read of their page
    // builds them before it lays them out).
    for (const auto& [name, system] : {std::pair{"TS1_Current", 0}, std::pair{"TS2_Current", 1}})
        if (auto* frame = qobject_cast<TDax_CurrentTSParamFrame*>(named(name))) {
            frame->SetHeatSystem(system);
            frame->ApplyScheme(EmptyHeatSystemConfig(static_cast<uint8_t>(system)));
        }
    for (const auto& [name, system] : {std::pair{"TS1_NS_Current", 0}, std::pair{"TS2_NS_Current", 1}})
        if (auto* frame = qobject_cast<TDax_NotStaffTSParamFrame*>(named(name))) {
            frame->SetHeatSystem(system);
            frame->ApplyScheme(EmptyHeatSystemConfig(static_cast<uint8_t>(system)));
        }
    if (auto* frame = qobject_cast<TDax_CurrentGeneralParamFrame*>(named("GeneralCWS_Current")))
        frame->SetUp();
    for (const auto& [name, system] : {std::pair{"ConfigurationTS1", 0}, std::pair{"ConfigurationTS2", 1}})
        if (auto* frame = qobject_cast<TDax_SetupTSFrame*>(named(name)))
            frame->SetHeatSystem(system);
    for (const auto& [name, system] : {std::pair{"ReactionTS1", 0}, std::pair{"ReactionTS2", 1}})
        if (auto* frame = qobject_cast<TDax_ReactionTSFrame*>(named(name)))
            frame->SetHeatSystem(system);

    for (auto* editor : page->findChildren<TDaxMaskSignalForm*>())
        editor->SetUp();
    for (auto* editor : page->findChildren<TDaxSignal1_Form*>())
        editor->SetUp();
    for (auto* editor : page->findChildren<TDaxSignal2_Form*>())
        editor->SetUp();
    for (auto* editor : page->findChildren<TDaxEventForm*>())
        editor->SetUp();
}

void TDax_Frame::FillItemLists(int32_t id)
{
    for (size_t i = 0; i < std::size(kColdWaterReactionCaptions); ++i)
        if (auto* label = qobject_cast<QLabel*>(ControlOnPage(id, QStringLiteral("CWSlReactionLabel_%1").arg(i))))
            label->setText(QString::fromUtf8(kColdWaterReactionCaptions[i]));
    // The frame's own lists are those of its controls' bindings (the sub-frames fill theirs).
    for (const FrameControlSpec& spec : FrameListSpecs()) {
        QWidget* control = ControlOnPage(id, QString::fromStdString(spec.Path));
        if (control == nullptr)
            continue;
        std::span<const char* const> items = spec.List.items();
        if (spec.Path == "IncomingRingAction")
            items = items.first(kRingActionChoices);
        daxform::FillItems(control, items);
    }
    for (int n = 1; n <= 6; ++n)
        if (auto* weight = qobject_cast<QComboBox*>(ControlOnPage(id, QStringLiteral("ImpulseWeight%1").arg(n))))
            weight->setMaxVisibleItems(kPulseWeightDropDown);
}

void TDax_Frame::HideServiceControls(int32_t id)
{
    for (const char* name : kHiddenForGood)
        if (QWidget* control = ControlOnPage(id, QString::fromUtf8(name)))
            control->hide();
}

namespace {

// Clears every editor of one kind on a page.
template <typename Editor>
void ClearEditors(QWidget* page)
{
    if (page == nullptr)
        return;
    for (Editor* editor : page->findChildren<Editor*>())
        editor->Clear();
}

} // namespace

void TDax_Frame::ConnectClearButtons(int32_t id)
{
    const auto connectButton = [this, id](const char* name, void (TDax_Frame::*handler)()) {
        if (auto* button = qobject_cast<QPushButton*>(ControlOnPage(id, QString::fromUtf8(name))))
            connect(button, &QPushButton::clicked, this, handler);
    };
    connectButton("ClearSignal_0", &TDax_Frame::ClearSignal_0Click);
    connectButton("ClearSignal_1", &TDax_Frame::ClearSignal_1Click);
    connectButton("ClearSignal_2", &TDax_Frame::ClearSignal_2Click);
    connectButton("ClearEvents", &TDax_Frame::ClearEventsClick);
}

void TDax_Frame::ClearSignal_0Click()
{
    ClearEditors<TDaxMaskSignalForm>(Page(25));
}

void TDax_Frame::ClearSignal_1Click()
{
    ClearEditors<TDaxSignal1_Form>(Page(26));
}

void TDax_Frame::ClearSignal_2Click()
{
    ClearEditors<TDaxSignal2_Form>(Page(27));
}

void TDax_Frame::ClearEventsClick()
{
    ClearEditors<TDaxEventForm>(Page(28));
}

void TDax_Frame::CopyIdentification()
{
    DaxHelperLocker lock(&daxHelper_);
    ownFields_.FillIdentification(daxHelper_);
}
