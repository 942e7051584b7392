/*
 * Builds and evaluates the script engine's expression trees. TscExpression takes operands and
 * operator texts in source order and places each operator by priority under a sentinel opNone
 * root. Finalize then lifts out the real root, checks and types every operator bottom-up, and
 * calls Prepare on each one so it can pick a numeric or direct-value path. It also wraps long
 * left-leaning operator chains in TscOperatorChainNode so that they run in a loop. Evaluate gives
 * a value and EvaluateCondition a Boolean; each tries its cheapest path first and falls back to
 * general Variant operations. Nodes own their children through FLeft and FRight and point back
 * through a raw FParent.
 */
#include "sc_iexpression.h"

#include "sc_iconsts.h"
#include "sc_iinterpreter_designators.h"
#include "sc_iinterpreter_script.h"
#include "sc_itools_types.h"

#include "report/core/ScriptErrors.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// --- Nodes ----------------------------------------------------------------------------------

TscExpressionNode::~TscExpressionNode()
{
    // Deep trees (long chains of one operator) are freed with a work list, not recursion.
    if (!FLeft && !FRight)
        return;
    // Each child is moved into the work list before its holder dies, so the loop, not the call
    // stack, carries the depth.
    QVarLengthArray<std::unique_ptr<TscExpressionNode>, 8> pending; // the usual expression: no allocation
    if (FLeft)
        pending.push_back(std::move(FLeft));
    if (FRight)
        pending.push_back(std::move(FRight));
    while (!pending.empty()) {
        // This node is destroyed at the end of the iteration with both children already moved out,
        // so its own destructor returns at the first check.
        std::unique_ptr<TscExpressionNode> node = std::move(pending.back());
        pending.pop_back();
        if (node->FLeft)
            pending.push_back(std::move(node->FLeft));
        if (node->FRight)
            pending.push_back(std::move(node->FRight));
    }
}

// Fills the left slot first, then the right. A third call replaces, and so destroys, the right
// child, which is why Attach refuses a node whose slots are both taken.
void TscExpressionNode::AddNode(std::unique_ptr<TscExpressionNode> node)
{
    node->FParent = this;
    if (!FLeft)
        FLeft = std::move(node);
    else
        FRight = std::move(node);
}

// Hands back ownership of a direct child and clears its parent link; for a node that is neither
// child the result is empty and nothing changes.
std::unique_ptr<TscExpressionNode> TscExpressionNode::RemoveNode(TscExpressionNode* node)
{
    std::unique_ptr<TscExpressionNode> taken;
    if (FLeft.get() == node)
        taken = std::move(FLeft);
    else if (FRight.get() == node)
        taken = std::move(FRight);
    if (taken)
        taken->FParent = nullptr;
    return taken;
}

TscOperandNode::TscOperandNode(const Variant& value) : FValue(value)
{
    // FDirect points at the node's own copy, so operators can read the value without calling
    // Evaluate.
    FDirect = &FValue;
    // Only Int32 and Double constants get a precomputed number for the numeric path; Int64 and
    // DateTime constants do not.
    if (value.Kind() == VariantKind::Int32 || value.Kind() == VariantKind::Double) {
        FNumeric = NumericForm::Constant;
        FConstantNumber = TscNumber::Of(value);
    }
    // DateTime is typed as float; any kind not listed, Int32 and Null among them, ends up as
    // fvtInt.
    switch (value.Kind()) {
    case VariantKind::Boolean:
        Typ = fvtBool;
        break;
    case VariantKind::Double:
    case VariantKind::DateTime:
        Typ = fvtFloat;
        break;
    case VariantKind::Int64:
        Typ = fvtInt64;
        break;
    case VariantKind::String:
        Typ = fvtString;
        break;
    default:
        Typ = fvtInt;
        break;
    }
}

TscDesignatorNode::TscDesignatorNode(std::unique_ptr<TscDesignator> designator)
    : FDesignator(std::move(designator)), FVar(FDesignator->Variable())
{
    // A designator with no variable behind it is its own value source. Only a plain-value variable
    // exposes its value slot directly and joins the numeric path as Variable.
    if (FVar == nullptr)
        FVar = FDesignator.get();
    else if (ScIsPlainValue(FVar)) {
        FDirect = &FVar->PValue();
        FDirectVar = FVar;
        FNumeric = NumericForm::Variable;
    }
    Typ = FDesignator->Typ;
    TypeName = FDesignator->TypeName;
    // FCall is set only for a call designator that has no variable behind it; Evaluate then calls
    // the routine without going through GetValue.
    FCall = FVar == FDesignator.get() && FDesignator->Kind == dkCall;
}

TscDesignatorNode::~TscDesignatorNode() = default;

Variant TscDesignatorNode::Evaluate(const FormatSettings&)
{
    if (FCall)
        return FDesignator->CallRoutine();
    if (FVar != FDesignator.get())
        return FVar->GetValue();
    return FDesignator->GetValue();
}

TscSetNode::TscSetNode(std::unique_ptr<TscSetExpression> set) : FSetExpression(std::move(set))
{
    Typ = fvtVariant;
}

TscSetNode::~TscSetNode() = default;

Variant TscSetNode::Evaluate(const FormatSettings&)
{
    return FSetExpression->GetValue();
}

namespace {

// These wrappers give each relation and operator a function pointer of one shape for the traits
// table.
template <VariantRelation R>
bool Holds(const Variant& left, const Variant& right, const FormatSettings& settings)
{
    return VariantRelationHolds<R>(left, right, settings);
}

template <VariantRelation R>
Variant Compared(const Variant& left, const Variant& right, const FormatSettings& settings)
{
    return Variant(VariantRelationHolds<R>(left, right, settings));
}

template <VariantOp Op>
Variant Computed(const Variant& left, const Variant& right, const FormatSettings& settings)
{
    // The six arithmetic operators go through the compile-time VariantArithmetic; every other
    // operator goes through VariantBinary with the operator chosen at run time.
    if constexpr (Op == VariantOp::Add || Op == VariantOp::Subtract || Op == VariantOp::Multiply ||
                  Op == VariantOp::Divide || Op == VariantOp::IntDivide || Op == VariantOp::Modulus)
        return VariantArithmetic<Op>(left, right, settings);
    else
        return VariantBinary(Op, left, right, settings);
}

// Text concatenation: a text when either side is one, else an addition.
Variant Concatenated(const Variant& left, const Variant& right, const FormatSettings& settings)
{
    // Example: 'a' strcat 1 gives the text "a1", while 1 strcat 2 is an addition and gives 3.
    // CheckStringLength checks the combined length before the text is built.
    if (left.IsString() || right.IsString()) {
        const QString head = VarToStr(left, settings);
        const QString tail = VarToStr(right, settings);
        CheckStringLength(head.size() + tail.size());
        return Variant(head + tail);
    }
    return VariantAdd(left, right, settings);
}

// Every VariantOp as a combining function, in the order of the enumeration.
template <size_t... Ops>
constexpr std::array<TscCombineFunction, sizeof...(Ops)> CombineFunctions(std::index_sequence<Ops...>)
{
    return {&Computed<static_cast<VariantOp>(Ops)>...};
}
// The table holds the VariantOp values 0 through Xor, so ScCombineFunction needs an op no greater
// than VariantOp::Xor.
constexpr auto kCombineFunctions = CombineFunctions(std::make_index_sequence<static_cast<size_t>(VariantOp::Xor) + 1>());

} // namespace

TscCombineFunction ScCombineFunction(VariantOp op)
{
    return kCombineFunctions[static_cast<size_t>(op)];
}

template <VariantRelation R>
constexpr TscOperatorNode::Traits TscOperatorNode::Comparison(const char16_t* text)
{
    // Comparisons all have priority 4 and carry a value form, a Boolean form and a chooser for the
    // numeric comparison, but no numeric arithmetic.
    return {text, 4, &Compared<R>, &Holds<R>, &ComparisonFor<R>, nullptr};
}

template <VariantOp Op>
constexpr TscOperatorNode::Traits TscOperatorNode::Arithmetic(const char16_t* text, int priority)
{
    // Arithmetic operators carry a combiner and a chooser for their numeric function, with no
    // Boolean form.
    return {text, priority, &Computed<Op>, nullptr, nullptr, &OperatorNumberFor<Op>};
}

template <VariantOp Op>
constexpr TscOperatorNode::Traits TscOperatorNode::Bitwise(const char16_t* text, int priority)
{
    // Bitwise operators have only the general combiner, so they never take the numeric path.
    return {text, priority, &Computed<Op>, nullptr, nullptr, nullptr};
}

constexpr TscOperatorNode::Traits TscOperatorNode::Structural(const char16_t* text, int priority)
{
    // Without a combiner these operators are handled case by case in EvaluateOperands and
    // EvaluateWithLeft.
    return {text, priority, nullptr, nullptr, nullptr, nullptr};
}

// Indexed by TscOperatorType, so the order must follow the enumeration. A lower priority number
// binds tighter: 1 for not and unary minus, 2 for multiplying, 3 for adding, 4 for relations. ')'
// is 5, '(' is 6 and the sentinel is 7, so the climb in AddOperator always stops at an open
// bracket or at the root.
const TscOperatorNode::Traits TscOperatorNode::kOperatorTraits[] = {
    Structural(u" ", 7),                                  // opNone
    Comparison<VariantRelation::Greater>(u">"),           // opGreat
    Comparison<VariantRelation::Less>(u"<"),              // opLess
    Comparison<VariantRelation::LessOrEqual>(u"<="),      // opLessEq
    Comparison<VariantRelation::GreaterOrEqual>(u">="),   // opGreatEq
    Comparison<VariantRelation::NotEqual>(u"<>"),         // opNonEq
    Comparison<VariantRelation::Equal>(u"="),             // opEq
    Arithmetic<VariantOp::Add>(u"+", 3),                  // opPlus
    Arithmetic<VariantOp::Subtract>(u"-", 3),             // opMinus
    Structural(u"or", 3),                                 // opOr: short-circuit
    Bitwise<VariantOp::Xor>(u"xor", 3),                   // opXor
    Arithmetic<VariantOp::Multiply>(u"*", 2),             // opMul
    Arithmetic<VariantOp::Divide>(u"/", 2),               // opDivFloat
    Arithmetic<VariantOp::IntDivide>(u"div", 2),          // opDivInt
    Arithmetic<VariantOp::Modulus>(u"mod", 2),            // opMod
    Structural(u"and", 2),                                // opAnd: short-circuit
    Bitwise<VariantOp::ShiftLeft>(u"shl", 2),             // opShl
    Bitwise<VariantOp::ShiftRight>(u"shr", 2),            // opShr
    Structural(u"(", 6),                                  // opLeftBracket
    Structural(u")", 5),                                  // opRightBracket
    Structural(u"not", 1),                                // opNot
    Structural(u"unminus", 1),                            // opUnMinus
    Structural(u"in", 4),                                 // opIn
    Structural(u"is", 4),                                 // opIs
    {u"strcat", 3, &Concatenated, nullptr, nullptr, nullptr}, // opStrCat
};

TscOperatorNode::TscOperatorNode(TscOperatorType op, TscScript* script, TscShortCircuit shortCircuit)
    : Op(op), ShortCircuit(shortCircuit), FScript(script), FCombine(TraitsOf(op).Combine), FHolds(TraitsOf(op).Holds)
{
    // The static_assert ties the table length to the operator count.
    static_assert(std::size(kOperatorTraits) == opStrCat + 1, "one entry per operator");
}

// Always inlined into the operators' Number functions: GCC kept it out of line in a large unit (a
// batch of sources) once it had used its inline-unit-growth allowance.
template <TscExpressionNode::NumericForm Form, int Side>
[[gnu::always_inline]] inline TscNumber TscExpressionNode::OperandNumber(const TscOperatorNode& node)
{
    // FAtHand is filled by Prepare. A Constant gives its stored number, and an Operator child is
    // asked for its own number.
    const TscOperatorNode::OperandAtHand& operand = node.FAtHand[Side];
    if constexpr (Form == NumericForm::Constant) {
        return operand.Constant;
    } else if constexpr (Form == NumericForm::Variable) {
        // A variable with an OnGetVarValue handler gives an empty number, because its stored value
        // may not be the one the handler would give; the caller then falls back to Variants.
        return operand.Variable->OnGetVarValue ? TscNumber() : TscNumber::Of(*operand.Value);
    } else {
        const TscExpressionNode& child = Side == 0 ? *node.FLeft : *node.FRight;
        return child.FNumberOf(child);
    }
}

// Arithmetic on plain numbers, the inner work of every loop: on a cache line of its own, so
// that its speed does not move with the size of unrelated code linked before it.
template <VariantOp Op, TscExpressionNode::NumericForm Left, TscExpressionNode::NumericForm Right>
[[gnu::aligned(64)]] TscNumber TscExpressionNode::OperatorNumber(const TscExpressionNode& node)
{
    // The right side is read only when the left has a number. An empty number on either side
    // empties the result, and Evaluate then takes the Variant path.
    const auto& op = static_cast<const TscOperatorNode&>(node);
    const TscNumber a = OperandNumber<Left, 0>(op);
    if (!a)
        return TscNumber();
    const TscNumber b = OperandNumber<Right, 1>(op);
    if (!b)
        return TscNumber();
    return ScNumberArithmetic<Op>(a, b);
}

template <TscExpressionNode::NumericForm Operand>
TscNumber TscExpressionNode::NegatedNumber(const TscExpressionNode& node)
{
    return ScNumberNegate(OperandNumber<Operand, 0>(static_cast<const TscOperatorNode&>(node)));
}

template <typename Pick>
auto TscExpressionNode::ByForms(NumericForm left, NumericForm right, const Pick& pick)
{
    // Nine instantiations are picked from two run-time forms; any form other than Constant or
    // Variable is treated as Operator.
    const auto withLeft = [&]<NumericForm Left>() {
        switch (right) {
        case NumericForm::Constant:
            return pick.template operator()<Left, NumericForm::Constant>();
        case NumericForm::Variable:
            return pick.template operator()<Left, NumericForm::Variable>();
        default:
            return pick.template operator()<Left, NumericForm::Operator>();
        }
    };
    switch (left) {
    case NumericForm::Constant:
        return withLeft.template operator()<NumericForm::Constant>();
    case NumericForm::Variable:
        return withLeft.template operator()<NumericForm::Variable>();
    default:
        return withLeft.template operator()<NumericForm::Operator>();
    }
}

template <VariantOp Op>
TscExpressionNode::NumberFunction TscExpressionNode::OperatorNumberFor(NumericForm left, NumericForm right)
{
    return ByForms(left, right, []<NumericForm Left, NumericForm Right>() -> NumberFunction {
        return &OperatorNumber<Op, Left, Right>;
    });
}

TscExpressionNode::NumberFunction TscExpressionNode::NegatedNumberFor(NumericForm operand)
{
    // The right form is a dummy that the negation ignores.
    return ByForms(operand, NumericForm::Constant, []<NumericForm Operand, NumericForm>() -> NumberFunction {
        return &NegatedNumber<Operand>;
    });
}

template <VariantRelation R, TscExpressionNode::NumericForm Left, TscExpressionNode::NumericForm Right>
int TscExpressionNode::ComparedNumbers(const TscExpressionNode& node)
{
    // Returns -1 when either side has no number, telling the caller to fall back, and otherwise 1
    // or 0 for whether the relation holds.
    const auto& op = static_cast<const TscOperatorNode&>(node);
    const TscNumber a = OperandNumber<Left, 0>(op);
    if (!a)
        return -1;
    const TscNumber b = OperandNumber<Right, 1>(op);
    if (!b)
        return -1;
    return ScNumberHolds<R>(a, b) ? 1 : 0;
}

template <VariantRelation R>
TscExpressionNode::ComparisonFunction TscExpressionNode::ComparisonFor(NumericForm left, NumericForm right)
{
    return ByForms(left, right, []<NumericForm Left, NumericForm Right>() -> ComparisonFunction {
        return &ComparedNumbers<R, Left, Right>;
    });
}

// Finalize calls this after the node's children have been typed and prepared, because it reads
// their FNumeric, FDirect and FDirectVar. FLeft is non-null here, because Finalize throws before
// calling Prepare when it is null.
void TscOperatorNode::Prepare()
{
    TscExpressionNode* operands[2] = {FLeft.get(), FRight.get()};
    for (int side = 0; side < 2; ++side) {
        if (operands[side] == nullptr)
            continue;
        // Copies the operands' value pointers, variables and constants into the node itself, so
        // the numeric functions do not go through the child nodes.
        FAtHand[side].Value = operands[side]->FDirect;
        FAtHand[side].Variable = operands[side]->FDirectVar;
        FAtHand[side].Constant = operands[side]->FConstantNumber;
    }
    // FDirectOperands means both values are at hand, FComputedOperands that neither is, and
    // FCallOperands that both operands are plain routine calls.
    FDirectOperands =
        FCombine != nullptr && FLeft->DirectValue() != nullptr && FRight && FRight->DirectValue() != nullptr;
    FComputedOperands = FCombine != nullptr && FLeft->DirectValue() == nullptr && FRight && FRight->DirectValue() == nullptr;
    const TscDesignatorNode* leftCall = ScAsDesignator(FLeft.get());
    const TscDesignatorNode* rightCall = ScAsDesignator(FRight.get());
    FCallOperands = FComputedOperands && leftCall != nullptr && leftCall->FCall && rightCall != nullptr && rightCall->FCall;
    const Traits& traits = TraitsOf(Op);
    // Only comparisons have NumberComparisonFor, and only when both sides are numeric. The fields
    // are reset first, so a second Prepare leaves nothing stale.
    FCompareNumbers = nullptr;
    if (traits.NumberComparisonFor != nullptr && FLeft->HasNumber() && FRight && FRight->HasNumber())
        FCompareNumbers = traits.NumberComparisonFor(FLeft->FNumeric, FRight->FNumeric);
    FNumeric = NumericForm::None;
    FNumberOf = nullptr;
    // Unary minus has no NumberFor in its traits, so it is numeric whenever its operand is.
    if (Op == opUnMinus) {
        if (!FLeft->HasNumber())
            return;
        FNumberOf = NegatedNumberFor(FLeft->FNumeric);
        FNumeric = NumericForm::Operator;
        return;
    }
    // Example: for "x + 1" with x a plain variable, Left is Variable and Right is Constant, so
    // FNumberOf becomes OperatorNumber<Add, Variable, Constant>.
    if (traits.NumberFor == nullptr || !FLeft->HasNumber() || !FRight || !FRight->HasNumber())
        return;
    FNumberOf = traits.NumberFor(FLeft->FNumeric, FRight->FNumeric);
    FNumeric = NumericForm::Operator;
}

int TscOperatorNode::Priority() const
{
    return TraitsOf(Op).Priority;
}

namespace {

// The truth of a value for && and ||: nothing and no value are false, texts that are no
// Boolean or number are true when not empty.
bool Truth(const Variant& value, const FormatSettings& settings)
{
    switch (value.Kind()) {
    case VariantKind::Null:
    case VariantKind::Unassigned:
        return false;
    case VariantKind::String:
        try {
            return value.ToBoolean(settings);
        } catch (const EVariantError&) {
            return !value.AsString().isEmpty();
        }
    case VariantKind::Array:
    case VariantKind::Dispatch:
        return true;
    default:
        return value.ToBoolean(settings);
    }
}

// The set is a one-dimensional array in which Null marks a range: element, Null, upper means
// element..upper inclusive. Example: with [1, Null, 5, 9], 3 is found by the range check; 9 fails
// the range, the index skips to 5's slot and then steps on to 9, which matches. Any other value
// throws EVariantInvalidArgError.
bool InArray(const Variant& left, const Variant& set, const FormatSettings& settings)
{
    if (!set.IsArray() || set.ArrayDimCount() != 1)
        throw EVariantInvalidArgError();
    const VariantArrayBound bound = set.ArrayBound(0);
    for (int32_t i = bound.Low; i <= bound.High; ++i) {
        const int32_t index[] = {i};
        const Variant& element = set.ArrayItem(index);
        // A Null that does not follow a range start is skipped.
        if (element.IsNull())
            continue;
        if (i + 2 <= bound.High) {
            const int32_t separator[] = {i + 1};
            if (set.ArrayItem(separator).IsNull()) {
                const int32_t upper[] = {i + 2};
                if (VariantCompare(VariantRelation::LessOrEqual, element, left, settings) &&
                    VariantCompare(VariantRelation::LessOrEqual, left, set.ArrayItem(upper), settings))
                    return true;
                // Skips the separator; the loop's ++i then steps past the upper bound.
                i += 2;
                continue;
            }
        }
        if (VariantCompare(VariantRelation::Equal, element, left, settings))
            return true;
    }
    return false;
}

// The class a right operand of `is` names.
TscClassVariable* ClassOperand(TscExpressionNode* node)
{
    // The right operand must be a designator whose first item refers to a TscClassVariable.
    // Otherwise the result is null, which Finalize reports as incompatible and EvaluateWithLeft
    // turns into EInvalidCast.
    auto* designatorNode = ScAsDesignator(node);
    if (designatorNode == nullptr || designatorNode->FDesignator->Count() == 0)
        return nullptr;
    return dynamic_cast<TscClassVariable*>(designatorNode->FDesignator->Items(0)->Ref);
}

bool IsInstance(const Variant& value, TscClassVariable* descriptor)
{
    // Handle 0 means the value is no object, so it is an instance of nothing.
    const uint32_t handle = ObjectHandles::HandleOf(value);
    if (handle == 0)
        return false;
    ScriptObject& object = ObjectHandles::Resolve(handle);
    // With a bound class, InheritsFrom decides. Otherwise the names up the ancestor chain are
    // compared case-insensitively.
    if (descriptor->ClassRef != nullptr)
        return object.ScriptClass().InheritsFrom(*descriptor->ClassRef);
    for (const ScriptClassInfo* c = &object.ScriptClass(); c != nullptr; c = c->Ancestor) {
        if (c->Name.compare(descriptor->Name(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Both operands of a two-operand node, left first, each once. The left value is copied when
// it is a variable's and reading the right one might run script code that changes it.
[[gnu::always_inline]] inline const Variant* FetchOperands(TscExpressionNode& leftNode, TscExpressionNode& rightNode, Variant& leftScratch,
                             Variant& rightScratch, const Variant*& right, const FormatSettings& settings)
{
    const Variant* left = &leftNode.Fetch(leftScratch, settings);
    // The copy is skipped when Fetch already put the value in scratch, or when the right side is a
    // constant and so cannot run code.
    if (left != &leftScratch && leftNode.DirectVariable() != nullptr && !rightNode.IsConstant()) {
        leftScratch = *left;
        left = &leftScratch;
    }
    right = &rightNode.Fetch(rightScratch, settings);
    return left;
}

// `apply` (a combining or comparing function) on both operands, fetched as above.
template <typename Apply>
[[gnu::always_inline]] inline auto ApplyToOperands(Apply apply, TscExpressionNode& leftNode, TscExpressionNode& rightNode,
                                                   const FormatSettings& settings)
{
    Variant leftScratch;
    Variant rightScratch;
    const Variant* right = nullptr;
    const Variant* left = FetchOperands(leftNode, rightNode, leftScratch, rightScratch, right, settings);
    return apply(*left, *right, settings);
}

} // namespace

// A variable with an OnGetVarValue handler may not hold its current value in the slot, so the
// direct path is refused and Evaluate falls through. FRight is non-null whenever FDirectOperands
// is set.
inline bool TscOperatorNode::DirectOperands(const Variant*& left, const Variant*& right) const
{
    const TscCustomVariable* a = FLeft->DirectVariable();
    const TscCustomVariable* b = FRight->DirectVariable();
    if ((a != nullptr && a->OnGetVarValue) || (b != nullptr && b->OnGetVarValue))
        return false;
    left = FLeft->DirectValue();
    right = FRight->DirectValue();
    return true;
}

// Paths are tried from cheapest to most general: two calls, numeric arithmetic, numeric
// comparison, direct values, two computed operands, and then fetching each operand.
Variant TscOperatorNode::Evaluate(const FormatSettings& settings)
{
    if (FCallOperands)
        return EvaluateCalls(settings);
    if (FNumeric != NumericForm::None) {
        // An empty number falls through to the paths below.
        if (const TscNumber n = Number())
            return n.ToVariant();
    } else if (FCompareNumbers != nullptr) {
        if (const int holds = FCompareNumbers(*this); holds >= 0)
            return Variant(holds != 0);
    }
    if (FDirectOperands) {
        const Variant* left = nullptr;
        const Variant* right = nullptr;
        if (DirectOperands(left, right))
            return FCombine(*left, *right, settings);
    }
    if (FComputedOperands) {
        // Neither operand is at hand (calls, paths): each is computed, left first.
        const Variant left = FLeft->Evaluate(settings);
        const Variant right = FRight->Evaluate(settings);
        // This is the same VariantArithmetic<Add> that FCombine holds for opPlus, only called
        // directly.
        if (Op == opPlus)
            return VariantArithmetic<VariantOp::Add>(left, right, settings);
        return FCombine(left, right, settings);
    }
    // What is left are combiners with one operand at hand and one computed; operators without a
    // combiner go on to EvaluateOperands.
    if (FCombine != nullptr)
        return ApplyToOperands(FCombine, *FLeft, *FRight, settings);
    return EvaluateOperands(settings);
}

Variant TscOperatorNode::EvaluateCalls(const FormatSettings& settings)
{
    // Both routines are called directly, left first, skipping the designator nodes' own Evaluate.
    const Variant left = static_cast<TscDesignatorNode&>(*FLeft).FDesignator->CallRoutine();
    const Variant right = static_cast<TscDesignatorNode&>(*FRight).FDesignator->CallRoutine();
    if (Op == opPlus)
        return VariantArithmetic<VariantOp::Add>(left, right, settings);
    return FCombine(left, right, settings);
}

Variant TscOperatorNode::EvaluateOperands(const FormatSettings& settings)
{
    if (FCombine != nullptr)
        return ApplyToOperands(FCombine, *FLeft, *FRight, settings);
    // Brackets and the sentinel pass their left operand through; and, or, in and is evaluate the
    // left side first and hand it on to EvaluateWithLeft.
    switch (Op) {
    case opNone:
    case opLeftBracket:
    case opRightBracket:
        return FLeft ? FLeft->Evaluate(settings) : Variant::NullValue();
    case opNot: {
        Variant scratch;
        return VariantNot(FLeft->Fetch(scratch, settings), settings);
    }
    case opUnMinus: {
        Variant scratch;
        return VariantNegate(FLeft->Fetch(scratch, settings), settings);
    }
    case opAnd:
    case opOr:
    case opIn:
    case opIs:
        return EvaluateWithLeft(FLeft->Evaluate(settings), settings);
    default:
        break;
    }
    return Variant::NullValue();
}

// The left value is already known here, either from EvaluateOperands or from a chain's loop; only
// the right operand is still evaluated.
Variant TscOperatorNode::EvaluateWithLeft(const Variant& left, const FormatSettings& settings)
{
    if (FCombine != nullptr) {
        Variant scratch;
        return FCombine(left, FRight->Fetch(scratch, settings), settings);
    }
    switch (Op) {
    case opAnd:
    case opOr: {
        const bool isAnd = Op == opAnd;
        // In Always mode the deciding operand itself is returned, not a Boolean. Example: in "null
        // and x", Truth(null) is false, so null is returned and x is never evaluated.
        if (ShortCircuit == TscShortCircuit::Always) {
            if (Truth(left, settings) != isAnd)
                return left;
            return FRight->Evaluate(settings);
        }
        // In the other modes only a Boolean left can decide alone; any other left gets both sides
        // combined by VariantBinary's And or Or.
        if (left.Kind() == VariantKind::Boolean) {
            if (left.AsBoolean() != isAnd)
                return left;
            return FRight->Evaluate(settings);
        }
        return VariantBinary(isAnd ? VariantOp::And : VariantOp::Or, left, FRight->Evaluate(settings), settings);
    }
    case opIn: {
        // A set constructor tests membership itself; any other right operand is evaluated and
        // searched as an array.
        if (auto* set = dynamic_cast<TscSetNode*>(FRight.get()))
            return Variant(set->FSetExpression->Check(left));
        return Variant(InArray(left, FRight->Evaluate(settings), settings));
    }
    case opIs: {
        TscClassVariable* descriptor = ClassOperand(FRight.get());
        if (descriptor == nullptr)
            throw EInvalidCast();
        return Variant(IsInstance(left, descriptor));
    }
    default:
        break;
    }
    return Variant::NullValue();
}

// Gives a Boolean without building a Boolean Variant where it can: the numeric comparison first,
// then Holds on direct values.
bool TscOperatorNode::EvaluateCondition(const FormatSettings& settings)
{
    if (FCompareNumbers != nullptr) {
        if (const int holds = FCompareNumbers(*this); holds >= 0)
            return holds != 0;
    }
    if (FHolds != nullptr && FDirectOperands) {
        const Variant* left = nullptr;
        const Variant* right = nullptr;
        if (DirectOperands(left, right))
            return FHolds(*left, *right, settings);
    }
    return EvaluateConditionOperands(settings);
}

bool TscOperatorNode::EvaluateConditionOperands(const FormatSettings& settings)
{
    // Comparisons with operands not at hand still go through Holds, fetching each operand as
    // Evaluate does.
    if (FHolds != nullptr)
        return ApplyToOperands(FHolds, *FLeft, *FRight, settings);
    switch (Op) {
    case opNot: {
        Variant scratch;
        const Variant& value = FLeft->Fetch(scratch, settings);
        // not of a Boolean is negated directly; any other value goes through VariantNot and is
        // then converted.
        if (value.Kind() == VariantKind::Boolean)
            return !value.AsBoolean();
        return VariantNot(value, settings).ToBoolean(settings);
    }
    case opAnd:
    case opOr:
        // Only PascalBoolean mode decides on the condition path; other modes take the value path,
        // whose short-circuit follows their own rules, and convert its result.
        if (ShortCircuit == TscShortCircuit::PascalBoolean)
            return EvaluateConditionWithLeft(FLeft->Evaluate(settings), settings);
        return Evaluate(settings).ToBoolean(settings);
    default:
        return Evaluate(settings).ToBoolean(settings);
    }
}

bool TscOperatorNode::EvaluateConditionWithLeft(const Variant& left, const FormatSettings& settings)
{
    if (FHolds != nullptr) {
        Variant scratch;
        return FHolds(left, FRight->Fetch(scratch, settings), settings);
    }
    // A Boolean left that decides returns at once; otherwise the right side is evaluated as a
    // condition, so its own fast paths apply.
    if ((Op == opAnd || Op == opOr) && ShortCircuit == TscShortCircuit::PascalBoolean) {
        if (left.Kind() == VariantKind::Boolean) {
            if (left.AsBoolean() != (Op == opAnd))
                return left.AsBoolean();
            return FRight->EvaluateCondition(settings);
        }
        return VariantBinary(Op == opAnd ? VariantOp::And : VariantOp::Or, left, FRight->Evaluate(settings), settings)
            .ToBoolean(settings);
    }
    return EvaluateWithLeft(left, settings).ToBoolean(settings);
}

// --- Chains evaluated in a loop -------------------------------------------------------------

TscOperatorChainNode::TscOperatorChainNode(std::unique_ptr<TscExpressionNode> outermost)
{
    // The chain node takes on the outermost step's type, type name and position, so it can stand
    // in its place.
    Typ = outermost->Typ;
    TypeName = outermost->TypeName;
    SourcePos = outermost->SourcePos;
    // Walks down the left operands while each node is a two-operand operator, then reverses, so
    // FSteps[0] is the innermost step.
    for (TscOperatorNode* step = ScAsOperator(outermost.get()); step != nullptr && step->FRight;
         step = ScAsOperator(step->FLeft.get()))
        FSteps.push_back(step);
    std::reverse(FSteps.begin(), FSteps.end());
    // The chain becomes the left child, so the tree still owns every step; FSteps holds raw
    // pointers into it.
    AddNode(std::move(outermost));
}

Variant TscOperatorChainNode::FirstValue(const FormatSettings& settings)
{
    // Example: for a-b-c-d the steps are (a-b), (…-c) and (…-d). value starts as a, then becomes
    // a-b and a-b-c, and Evaluate applies -d. The call depth stays flat however long the chain is.
    Variant value = FSteps.front()->FLeft->Evaluate(settings);
    for (size_t i = 0; i + 1 < FSteps.size(); ++i)
        value = FSteps[i]->EvaluateWithLeft(value, settings);
    return value;
}

Variant TscOperatorChainNode::Evaluate(const FormatSettings& settings)
{
    // The last step is kept apart so that EvaluateCondition can end with
    // EvaluateConditionWithLeft.
    return FSteps.back()->EvaluateWithLeft(FirstValue(settings), settings);
}

bool TscOperatorChainNode::EvaluateCondition(const FormatSettings& settings)
{
    return FSteps.back()->EvaluateConditionWithLeft(FirstValue(settings), settings);
}

std::unique_ptr<TscOperatorNode> ScCreateOperatorNode(const QString& text, TscScript* script,
                                                      TscShortCircuit shortCircuit)
{
    // The builder gives the texts in lower case: an exact match first, told by the first
    // character and the length.
    const qsizetype size = text.size();
    constexpr int kOperators = opStrCat + 1;
    if (size > 0) {
        // The first character and the length filter out entries cheaply before the full
        // comparison.
        const char16_t first = text.front().unicode();
        for (int op = 0; op < kOperators; ++op) {
            const char16_t* entry = TscOperatorNode::kOperatorTraits[op].Text;
            if (entry[0] == first && std::char_traits<char16_t>::length(entry) == static_cast<size_t>(size) &&
                QStringView(text) == QStringView(entry))
                return std::make_unique<TscOperatorNode>(static_cast<TscOperatorType>(op), script, shortCircuit);
        }
    }
    // Falls back to a case-insensitive match, so "AND" finds "and". An unknown text gives null,
    // and AddOperator returns false for it.
    for (int op = 0; op < kOperators; ++op) {
        if (text.compare(QStringView(TscOperatorNode::kOperatorTraits[op].Text), Qt::CaseInsensitive) == 0)
            return std::make_unique<TscOperatorNode>(static_cast<TscOperatorType>(op), script, shortCircuit);
    }
    return nullptr;
}

// --- Building -------------------------------------------------------------------------------

TscExpression::TscExpression(TscScript* script)
    : FNode(std::make_unique<TscOperatorNode>(opNone, script, TscShortCircuit::PascalBoolean)), FCurNode(FNode.get()),
      FScript(script)
{
}

TscExpression::~TscExpression() = default;

void TscExpression::Attach(std::unique_ptr<TscExpressionNode> node)
{
    // Operators have their place already (AddOperator); operands need none.
    TscExpressionNode* raw = node.get();
    // Makes the new node the last child of the current node and then the current node itself, so
    // whatever is added next goes below it.
    if (FCurNode->FLeft && FCurNode->FRight)
        throw EScriptException(ScMessage(TscMessage::SInvalidProgramTree).toStdString());
    FCurNode->AddNode(std::move(node));
    FCurNode = raw;
}

void TscExpression::AddConst(const Variant& value)
{
    Attach(std::make_unique<TscOperandNode>(value));
}

void TscExpression::AddDesignator(std::unique_ptr<TscDesignator> designator)
{
    Attach(std::make_unique<TscDesignatorNode>(std::move(designator)));
}

void TscExpression::AddSet(std::unique_ptr<TscSetExpression> set)
{
    Attach(std::make_unique<TscSetNode>(std::move(set)));
}

bool TscExpression::AddOperator(const QString& text)
{
    std::unique_ptr<TscOperatorNode> node = ScCreateOperatorNode(text, FScript, ShortCircuit);
    if (!node)
        return false;
    node->SourcePos = SourcePos;
    const TscOperatorType op = node->Op;
    // A prefix operator or '(' is placed like an operand and takes the following operand as its
    // left child.
    if (op == opLeftBracket || op == opUnMinus || op == opNot) {
        Attach(std::move(node));
        return true;
    }
    if (op == opRightBracket) {
        TscExpressionNode* bracket = FCurNode;
        // Climbs from the current node past every node whose priority is 5 or less, to the nearest
        // '(' or the sentinel. An empty bracket or no bracket at all is refused.
        while (bracket != nullptr && bracket->Priority() <= 5)
            bracket = bracket->FParent;
        auto* leftBracket = ScAsOperator(bracket);
        if (leftBracket == nullptr || leftBracket->Op != opLeftBracket || !leftBracket->FLeft)
            return false;
        TscExpressionNode* parent = leftBracket->FParent;
        std::unique_ptr<TscExpressionNode> content = std::move(leftBracket->FLeft);
        // The '(' node is taken out and dies with removed at the end of the block, and its content
        // takes its place. Example: after "(a+b)", the + node hangs directly where '(' was and
        // becomes current.
        std::unique_ptr<TscExpressionNode> removed = parent->RemoveNode(leftBracket);
        TscExpressionNode* raw = content.get();
        parent->AddNode(std::move(content));
        FCurNode = raw;
        return true;
    }
    const int priority = node->Priority();
    TscOperatorNode* raw = node.get();
    // An operator that comes before any operand goes straight under the sentinel.
    if (FCurNode == FNode.get() && !FNode->FLeft) {
        FNode->AddNode(std::move(node));
        FCurNode = raw;
        return true;
    }
    TscExpressionNode* taken = nullptr;
    TscExpressionNode* container = FCurNode;
    // The current node, usually the last operand, becomes the candidate left operand; an open '('
    // is not taken, so the operator becomes its child.
    if (!(ScAsOperator(container) != nullptr &&
          static_cast<TscOperatorNode*>(container)->Op == opLeftBracket)) {
        taken = container;
        container = container->FParent;
    }
    // Climbing also passes operators of equal priority, which makes the tree left-associative.
    // Example: "a * b + c" climbs from b past * to the sentinel, so * becomes +'s left operand; in
    // "a + b * c" the climb stops at +, and b moves under *.
    while (container != nullptr && container->Priority() <= priority) {
        taken = container;
        container = container->FParent;
    }
    // With no node above left to hold the operator, the tree has lost its root and the operator is
    // refused.
    if (container == nullptr)
        return false;
    if (taken != nullptr) {
        // The taken subtree becomes the new operator's left operand, in the slot it left behind.
        std::unique_ptr<TscExpressionNode> moved = container->RemoveNode(taken);
        container->AddNode(std::move(node));
        raw->AddNode(std::move(moved));
    } else {
        container->AddNode(std::move(node));
    }
    FCurNode = raw;
    return true;
}

QString TscExpression::Finalize()
{
    // A second call does nothing and returns an empty string. The result is the position of the
    // first incompatible operator, or empty when there is none.
    if (FFinalized)
        return QString();
    FFinalized = true;
    // The sentinel's left child becomes the root, and the sentinel itself dies. An expression with
    // no content throws.
    std::unique_ptr<TscExpressionNode> root = std::move(FNode->FLeft);
    FNode = std::move(root);
    FCurNode = nullptr;
    if (!FNode)
        throw EScriptException(ScMessage(TscMessage::SInvalidProgramTree).toStdString());
    FNode->FParent = nullptr;

    // Types bottom-up, depth and leftover brackets, without recursion: a post-order walk. Each
    // finished node tells its parent how deep evaluating it recurses and, for a chain of
    // two-operand operators down the left operands, the chain's length and how deep it
    // recurses when evaluated in a loop. A chain longer than kScLoopedChainLength is put under
    // a TscOperatorChainNode where it ends: below its parent, or at the root.
    QString incompatible;
    struct Reach {
        int Height = 0;       // how deep evaluating the node recurses, the node included
        int Chain = 0;        // two-operand operators down the left operands, the node included
        int LoopedHeight = 0; // how deep that chain recurses evaluated in a loop (the loop included)
    };
    struct Visit {
        TscExpressionNode* Node;
        size_t Parent; // the parent's visit; the root's is its own
        int Side;      // 0 the parent's left operand, 1 its right one
        bool ChildrenDone = false;
        Reach Operand[2] = {};
    };
    const auto isChainStep = [](const TscExpressionNode* node) {
        const TscOperatorNode* op = ScAsOperator(node);
        return op != nullptr && op->FRight != nullptr;
    };
    // The chain ending in `slot` in a loop when it is long; what the slot's evaluation then costs.
    const auto loopIfLong = [](std::unique_ptr<TscExpressionNode>& slot, const Reach& reach) {
        if (reach.Chain <= kScLoopedChainLength)
            return reach.Height;
        TscExpressionNode* parent = slot->FParent;
        slot = std::make_unique<TscOperatorChainNode>(std::move(slot));
        slot->FParent = parent;
        return reach.LoopedHeight;
    };
    QVarLengthArray<Visit, 16> stack; // the usual expression: no allocation
    // The root's visit names itself as parent; the stack.empty() test below keeps its reach from
    // being stored there.
    stack.push_back({FNode.get(), 0, 0});
    Reach rootReach;
    while (!stack.empty()) {
        const size_t at = stack.size() - 1;
        TscExpressionNode* node = stack[at].Node;
        if (!stack[at].ChildrenDone) {
            stack[at].ChildrenDone = true;
            // Right is pushed before left so that left is finished first; the first incompatible
            // position reported is then the leftmost in post-order.
            if (node->FRight)
                stack.push_back({node->FRight.get(), at, 1});
            if (node->FLeft)
                stack.push_back({node->FLeft.get(), at, 0});
            continue;
        }
        // The visit is copied before the pop, since later pushes may reuse the same slot.
        Visit visit = stack.back();
        stack.pop_back();
        const bool step = isChainStep(node);
        // A long chain in an operand that does not continue this node's chain runs in a loop.
        int height[2] = {visit.Operand[0].Height, visit.Operand[1].Height};
        if (node->FRight)
            height[1] = loopIfLong(node->FRight, visit.Operand[1]);
        // A left operand that continues this node's chain is left unwrapped, because the chain is
        // still being measured through it; wrapping happens only where a chain ends.
        if (node->FLeft && !step)
            height[0] = loopIfLong(node->FLeft, visit.Operand[0]);
        Reach reach;
        // Example: operands have Height 1, so "a+b" has Height 2, and each further step of a-b-c-…
        // adds 1.
        reach.Height = 1 + std::max(height[0], height[1]);
        if (step) {
            const Reach& left = visit.Operand[0];
            const bool continues = isChainStep(node->FLeft.get());
            reach.Chain = continues ? left.Chain + 1 : 1;
            // The loop's own call and the step at work, with its right operand; the innermost
            // step's left operand is evaluated from the loop too.
            reach.LoopedHeight = std::max({continues ? left.LoopedHeight : 2 + height[0], 2 + height[1]});
        }
        if (stack.empty())
            rootReach = reach;
        else
            stack[visit.Parent].Operand[visit.Side] = reach;

        auto* op = ScAsOperator(node);
        if (op == nullptr)
            continue;
        // By now ')' has removed every closed bracket and the sentinel is gone, so a bracket left
        // open, a stray opNone or an operator with no left operand makes the tree invalid.
        if (op->Op == opLeftBracket || op->Op == opRightBracket || op->Op == opNone || !op->FLeft)
            throw EScriptException(ScMessage(TscMessage::SInvalidProgramTree).toStdString());
        const bool binary = op->Op != opNot && op->Op != opUnMinus;
        if (binary && !op->FRight)
            throw EScriptException(ScMessage(TscMessage::SInvalidProgramTree).toStdString());
        // The children were typed earlier in this walk, so their Typ values are final.
        const TscTypeRec left{op->FLeft->Typ, op->FLeft->TypeName};
        const TscTypeRec right = op->FRight ? TscTypeRec{op->FRight->Typ, op->FRight->TypeName}
                                            : TscTypeRec{fvtVariant, QString()};
        op->FOptimizeBool = left.Typ == fvtBool && right.Typ == fvtBool;
        // Prepare runs only after FOptimizeBool is set and both children are final.
        op->Prepare();
        const TscOperatorType o = op->Op;
        const bool comparison = o == opGreat || o == opLess || o == opLessEq || o == opGreatEq || o == opNonEq ||
                                o == opEq;
        bool compatible = true;
        // is needs a class name on the right; texts allow only relations, +, strcat and in;
        // Booleans allow only logic and equality; classes and arrays allow only equality.
        if (o == opIs) {
            compatible = ClassOperand(op->FRight.get()) != nullptr;
        } else if (o == opStrCat) {
            // Text concatenation takes any two values and makes a text of them.
            compatible = left.Typ != fvtConstructor && right.Typ != fvtConstructor;
        } else if (!AreTypesCompatible(left, right, FScript)) {
            compatible = false;
        } else if (left.Typ == fvtBool) {
            compatible = o == opNonEq || o == opEq || o == opOr || o == opXor || o == opAnd || o == opNot;
        } else if (left.Typ == fvtChar || left.Typ == fvtString) {
            compatible = comparison || o == opPlus || o == opStrCat || o == opIn;
        } else if (left.Typ == fvtClass || left.Typ == fvtArray) {
            compatible = o == opNonEq || o == opEq;
        }
        // Only the first incompatible operator is recorded, with "0:0" standing in when it has no
        // position.
        if (!compatible && incompatible.isEmpty())
            incompatible = op->SourcePos.isEmpty() ? QStringLiteral("0:0") : op->SourcePos;
        // The left type is kept by default. Examples: int / int gives float, int + int64 gives
        // int64, int + float gives float, and a relation, in or is gives Boolean.
        TscVarType result = left.Typ;
        QString resultName = left.TypeName;
        const auto pair = [&](TscVarType a, TscVarType b) {
            return (left.Typ == a && right.Typ == b) || (left.Typ == b && right.Typ == a);
        };
        if (comparison || o == opIn || o == opIs) {
            result = fvtBool;
            resultName.clear();
        } else if (o == opStrCat && (left.Typ == fvtString || left.Typ == fvtChar || right.Typ == fvtString)) {
            result = fvtString;
            resultName.clear();
        } else if (o == opDivFloat && (left.Typ == fvtInt || left.Typ == fvtInt64)) {
            result = fvtFloat;
        } else if (pair(fvtInt, fvtFloat) || pair(fvtFloat, fvtInt64)) {
            result = fvtFloat;
        } else if (pair(fvtInt, fvtInt64)) {
            result = fvtInt64;
        }
        op->Typ = result;
        op->TypeName = resultName;
    }
    // The root is wrapped too when it ends a long chain. FDepth is how deep evaluating the whole
    // expression recurses.
    FDepth = loopIfLong(FNode, rootReach);
    Typ = FNode->Typ;
    TypeName = FNode->TypeName;
    auto* single = ScAsDesignator(FNode.get());
    // Only a lone designator that is not read-only can be assigned through SetValue.
    IsReadOnly = single == nullptr || single->FDesignator->IsReadOnly;
    return incompatible;
}

// --- Running --------------------------------------------------------------------------------

void TscExpression::SetValue(const Variant& value)
{
    // A read-only expression ignores the assignment without any error.
    if (IsReadOnly)
        return;
    if (auto* single = ScAsDesignator(FNode.get()))
        single->FDesignator->SetValue(value);
}

TscCustomVariable* TscExpression::SingleItem() const
{
    if (auto* single = ScAsDesignator(FNode.get()))
        return single->FVar;
    return nullptr;
}

TscDesignator* TscExpression::SingleDesignator() const
{
    if (auto* single = ScAsDesignator(FNode.get()))
        return single->FDesignator.get();
    return nullptr;
}

bool TscExpression::IsConstant() const
{
    if (FNode == nullptr)
        return false;
    const TscExpressionNode& node = *FNode;
    // typeid needs the exact type, so only a lone constant counts; a constant subexpression such
    // as 1+2 does not.
    return typeid(node) == typeid(TscOperandNode);
}

// Turns "x := x op e" into the modifier form: the expression becomes e, and modificator gets the
// operator for the caller to apply to x. + and * also accept "e op x", but not for string or
// variant targets. Example: "x := 2 * x" leaves the expression 2 with '*'. When nothing matches,
// the expression and modificator are left as they were.
void TscExpression::Optimize(TscDesignator* target, QChar& modificator)
{
    TscCustomVariable* variable = target->Variable();
    auto* op = ScAsOperator(FNode.get());
    if (variable == nullptr || op == nullptr)
        return;
    QChar symbol;
    switch (op->Op) {
    case opPlus:
        symbol = u'+';
        break;
    case opMinus:
        symbol = u'-';
        break;
    case opMul:
        symbol = u'*';
        break;
    case opDivFloat:
        symbol = u'/';
        break;
    default:
        return;
    }
    const auto names = [variable](TscExpressionNode* node) {
        auto* designatorNode = ScAsDesignator(node);
        return designatorNode != nullptr && designatorNode->FDesignator->Variable() == variable;
    };
    std::unique_ptr<TscExpressionNode> rest;
    if (names(op->FLeft.get())) {
        rest = std::move(op->FRight);
    } else if ((symbol == u'+' || symbol == u'*') && names(op->FRight.get()) && variable->Typ != fvtString &&
               variable->Typ != fvtVariant) {
        rest = std::move(op->FLeft);
    } else {
        return;
    }
    // The old operator node and x's designator node die when FNode is replaced.
    rest->FParent = nullptr;
    FNode = std::move(rest);
    auto* single = ScAsDesignator(FNode.get());
    // IsReadOnly is worked out again for the new root, as Finalize does.
    IsReadOnly = single == nullptr || single->FDesignator->IsReadOnly;
    modificator = symbol;
}
