/*
 * Keeps the process-wide current designer component and the functions that read it: restriction
 * checks, right-to-left layout and the defaults a new sample memo starts from. A component makes
 * itself current when created, and on destruction it clears the slot only if it still holds it. So
 * the newest live component wins and a freed one reads as none. Also converts millimetres to and
 * from the designer's units, and copies a memo's look into and out of the sample format.
 */
#include "rpDesgn.h"
#include "rpDsgnUnits.h"

#include <QGuiApplication>

#include "report/core/Rounding.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_memo.h"

namespace {

// The component the designer window reads; a weak reference, so that a component freed in
// any order never leaves a dangling current one.
QPointer<TrpDesigner>& CurrentComponent()
{
    static QPointer<TrpDesigner> component;
    return component;
}


} // namespace

TrpDesigner::TrpDesigner(QObject* owner) : QObject(owner)
{
    defaultFont_.SetName(QStringLiteral("Arial"));
    defaultFont_.SetSize(10);
    CurrentComponent() = this;
}

TrpDesigner::~TrpDesigner()
{
    // Only clears the slot while it still points here, so destroying an older component leaves a
    // newer current one in place.
    if (CurrentComponent() == this)
        CurrentComponent() = nullptr;
}

void TrpDesigner::ApplyDeviceFrameValues()
{
    defaultFont_.SetName(QStringLiteral("Arial"));
    defaultFont_.SetHeight(-13);
}

TrpDesigner* CurrentDesignerComponent()
{
    return CurrentComponent().data();
}

bool DesignerRightToLeft()
{
    const TrpDesigner* component = CurrentDesignerComponent();
    return QGuiApplication::layoutDirection() == Qt::RightToLeft || (component != nullptr && component->RTLLanguage);
}

void SetCurrentDesignerComponent(TrpDesigner* component)
{
    CurrentComponent() = component;
}

bool CheckOp(TrpDesignerRestriction restriction)
{
    const TrpDesigner* component = CurrentDesignerComponent();
    // Without a component nothing is restricted; otherwise the operation is refused when its bit
    // is set in Restrictions.
    return component == nullptr || (component->Restrictions & RestrictionBit(restriction)) == 0;
}

double mmToUnits(double mm, TrpDesignerUnits units, bool horizontal)
{
    switch (units) {
    case duCM:
        return mm / 10;
    case duInches:
        return mm / 25.4;
    case duPixels:
        // 96 pixels per inch: 25.4 mm gives 96, 10 mm about 37.8, with no rounding.
        return mm * 96 / 25.4;
    case duChars:
        // Rounded half to even, so the result is a whole number of character cells of the chosen
        // direction.
        return RoundHalfEven(mm * rp01cm / (horizontal ? rp1CharX : rp1CharY));
    }
    return mm;
}

double UnitsTomm(double value, TrpDesignerUnits units, bool horizontal)
{
    switch (units) {
    case duCM:
        return value * 10;
    case duInches:
        return value * 25.4;
    case duPixels:
        return value / 96 * 25.4;
    case duChars:
        // The cell count is rounded first, so 2.5 cells become 2 and 3.5 become 4 before scaling
        // back.
        return RoundHalfEven(value) * (horizontal ? rp1CharX : rp1CharY) / rp01cm;
    }
    return value;
}

TSampleFormat::TSampleFormat() : memo_(std::make_unique<TrpMemoView>())
{
    // Without a current component the memo keeps its own defaults.
    if (const TrpDesigner* component = CurrentDesignerComponent()) {
        memo_->SetFont(component->DefaultFont());
        memo_->RTLReading = component->RTLLanguage;
        memo_->SetParentFont(component->MemoParentFont);
    }
}

TSampleFormat::~TSampleFormat() = default;

void TSampleFormat::ApplySample(TrpCustomMemoView& memo) const
{
    memo.Color = memo_->Color;
    // A dot-matrix memo keeps its own font; every other property is copied whatever the memo's
    // type.
    if (dynamic_cast<TrpDMPMemoView*>(&memo) == nullptr)
        memo.SetFont(memo_->Font());
    memo.SetFrame(memo_->Frame());
    memo.HAlign = memo_->HAlign;
    memo.VAlign = memo_->VAlign;
    memo.RTLReading = memo_->RTLReading;
    memo.SetParentFont(memo_->ParentFont());
}

void TSampleFormat::SetAsSample(const TrpCustomMemoView& memo)
{
    memo_->Color = memo.Color;
    memo_->SetFont(memo.Font());
    memo_->SetFrame(memo.Frame());
    memo_->HAlign = memo.HAlign;
    memo_->VAlign = memo.VAlign;
    memo_->RTLReading = memo.RTLReading;
    memo_->SetParentFont(memo.ParentFont());
}
