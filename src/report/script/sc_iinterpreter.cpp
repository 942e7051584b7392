/*
 * Runs the script's variables and routines. Call frames carry a step's instance, arguments and
 * assigned value to native callbacks. Plain variables store a value and convert it to their
 * declared type on assignment. Script routines own a local program, save the locals of an outer
 * call before a recursive one and restore them when the call ends, then run the routine's
 * statements. Array and string helpers read and write elements of a parent value. Native
 * properties and methods forward to callbacks. Class descriptors look up members along their
 * ancestor chain, and binding-module factories are kept in a process-wide list.
 */
#include "sc_iinterpreter.h"

#include "sc_ievents.h"
#include "sc_iexpression.h"
#include "sc_iinterpreter_script.h"
#include "sc_iinterpreter_statements.h"
#include "sc_itools_types.h"

#include "report/core/ScriptErrors.h"

#include <algorithm>
#include <memory>
#include <new>
#include <typeinfo>

namespace {

// A default Variant with static lifetime, so that Arg can return a reference even for an index
// past the arguments.
const Variant kUnassigned;

} // namespace

// --- TscCallFrame ---------------------------------------------------------------------------

const Variant& TscCallFrame::Arg(size_t i) const
{
    // Reading past the supplied arguments gives the unassigned value and not an error, which lets
    // callbacks treat trailing arguments as optional.
    return i < Args.size() ? Args[i] : kUnassigned;
}

ScriptObject& TscCallFrame::Object(const ScriptClassInfo& expected) const
{
    // The instance's handle is resolved with a check against the expected class; the outcome of a
    // mismatch is left to ObjectHandles.
    return ObjectHandles::Resolve(ObjectHandles::HandleOf(Instance), expected);
}

// The frame keeps a pointer to memberName and to assignedValue, so both must outlive the frame. A
// read passes no assigned value, so AssignedValue is null.
TscCallFrame TscCallFrame::ForStep(TscStepContext& context, const QString& memberName, const Variant* assignedValue)
{
    TscCallFrame frame;
    frame.Script = context.Program;
    frame.MemberName = &memberName;
    frame.Instance = context.Parent;
    frame.Args = context.Args;
    frame.AssignedValue = assignedValue;
    frame.Class = context.Class;
    return frame;
}

// --- TscCustomVariable ----------------------------------------------------------------------

TscCustomVariable::TscCustomVariable(const QString& name, TscVarType typ, const QString& typeName)
    : Typ(typ), TypeName(typeName), FName(name), FUppercaseName(name.toCaseFolded()), FUpperName(name.toUpper()),
      FValue(Variant::NullValue())
{
}

// FUppercaseName holds the case-folded name, which TscClassVariable::ReadStep compares against the
// object class's case-folded name; FUpperName holds the upper-case form used in member call names.
// FValue starts as null.
TscCustomVariable::~TscCustomVariable() = default;

Variant TscCustomVariable::GetValue()
{
    return FValue;
}

void TscCustomVariable::SetValue(const Variant& value)
{
    // A write to a read-only item is dropped without an error.
    if (!IsReadOnly)
        FValue = value;
}

// The base steps ignore the context and read or write the item's own value.
Variant TscCustomVariable::ReadStep(TscStepContext&)
{
    return GetValue();
}

void TscCustomVariable::WriteStep(TscStepContext&, const Variant& value)
{
    SetValue(value);
}

void TscCustomVariable::AddParam(std::unique_ptr<TscParamItem> param)
{
    FParams.push_back(std::move(param));
}

std::unique_ptr<TscParamItem> TscCustomVariable::TakeParam(int index)
{
    // The parameter is moved out and the list closes up, so index 0 can be taken again and again
    // until the list is empty, as the TscMethodHelper constructor does.
    std::unique_ptr<TscParamItem> param = std::move(FParams[static_cast<size_t>(index)]);
    FParams.erase(FParams.begin() + index);
    return param;
}

int TscCustomVariable::GetNumberOfRequiredParams() const
{
    // This counts the parameters that are not optional, wherever they stand in the list.
    return static_cast<int>(std::count_if(FParams.begin(), FParams.end(),
                                          [](const std::unique_ptr<TscParamItem>& p) { return !p->IsOptional; }));
}

QString TscCustomVariable::GetFullTypeName() const
{
    return TypeRecName(TscTypeRec{Typ, TypeName});
}

// --- Variables ------------------------------------------------------------------------------

Variant ScConvertForTypeSlow(TscVarType typ, const Variant& value)
{
    // Conversions follow the active format settings. Types without a case here, such as Variant or
    // Class, keep the value as it is.
    const FormatSettings& settings = ScActiveSettings();
    switch (typ) {
    case fvtInt:
        return Variant(value.ToInt32(settings));
    case fvtBool:
        return Variant(value.ToBoolean(settings));
    case fvtFloat:
        // A date stays a date: TDateTime variables are floats that print as dates.
        return Variant(value.ToDouble(settings));
    case fvtString:
        return Variant(value.ToString(settings));
    case fvtInt64:
        return Variant(value.ToInt64(settings));
    default:
        return value;
    }
}

Variant TscVariable::GetValue()
{
    // A hook can supply the value on each read; a null result from it falls back to the stored
    // value.
    if (OnGetVarValue) {
        Variant supplied = OnGetVarValue(FName, Typ, FValue);
        if (!supplied.IsNull())
            return supplied;
    }
    return FValue;
}

void TscVariable::SetValue(const Variant& value)
{
    // Assignment converts to the declared type, so an Integer variable stores what ToInt32 makes
    // of the assigned value.
    if (!IsReadOnly)
        FValue = ScConvertForType(Typ, value);
}

bool ScIsPlainValue(const TscCustomVariable* item)
{
    // This compares exact dynamic types, so a TscStringVariable or any other subclass is not
    // plain.
    return item != nullptr && (typeid(*item) == typeid(TscVariable) || typeid(*item) == typeid(TscParamItem));
}

TscVariable::TscVariable(const QString& name, TscVarType typ, const QString& typeName)
    : TscCustomVariable(name, typ, typeName)
{
    FTraits |= HoldsValue;
}

TscStringVariable::TscStringVariable(const QString& name, TscVarType typ, const QString& typeName)
    : TscVariable(name, typ, typeName)
{
    FTraits |= TextVariable;
    // Text lives in FStr, and FValue is set to an empty Variant.
    FValue = Variant();
}

Variant TscStringVariable::GetValue()
{
    if (OnGetVarValue) {
        Variant supplied = OnGetVarValue(FName, Typ, Variant::SharingText(FStr));
        if (!supplied.IsNull())
            return supplied;
    }
    return Variant::SharingText(FStr);
}

void TscStringVariable::SetValue(const Variant& value)
{
    // A string value is taken as it is; any other kind is converted with the active format
    // settings.
    if (value.Kind() == VariantKind::String)
        FStr = value.AsString();
    else
        FStr = value.ToString(ScActiveSettings());
}

TscParamItem::TscParamItem(const QString& name, TscVarType typ, const QString& typeName, bool isOptional,
                           bool isVarParam)
    : TscCustomVariable(name, typ, typeName), DefValue(Variant::NullValue()), IsOptional(isOptional),
      IsVarParam(isVarParam)
{
    // DefValue starts null; it is what Run passes for a parameter with no argument, and what
    // CheckArguments puts into an omitted one.
    FTraits |= HoldsValue;
}


// --- Script routines ------------------------------------------------------------------------

TscProcVariable::TscProcVariable(const QString& name, TscVarType typ, const QString& typeName, TscScript* parent,
                                 bool isFunc)
    : TscCustomVariable(name, typ, typeName), IsFunc(isFunc), FProg(std::make_unique<TscScript>(parent))
{
    FTraits |= Routine;
    IsReadOnly = true;
    // Each routine owns a local program under its parent and takes the parent's late-binding
    // setting when it is made.
    FProg->UseClassLateBinding = parent != nullptr && parent->UseClassLateBinding;
    if (isFunc) {
        std::unique_ptr<TscVariable> result;
        // Result is a string variable for String and Char functions. It is registered in the local
        // program, and RefItem points to it.
        if (typ == fvtString || typ == fvtChar)
            result = std::make_unique<TscStringVariable>(QStringLiteral("Result"), typ, typeName);
        else
            result = std::make_unique<TscVariable>(QStringLiteral("Result"), typ, typeName);
        RefItem = FProg->AddItem(QStringLiteral("Result"), std::move(result));
        // For a plain Result, the unassigned start value is computed once here, and Run writes it
        // directly on each call.
        FPlainResult = ScIsPlainValue(RefItem);
        if (FPlainResult)
            FResultStart = ScUnassignedAs(typ);
    }
}

// Native events are told first, while the routine is still whole. Parameters are then taken out of
// the local program and the returned pointer is released, because FParams owns them and would
// otherwise destroy them a second time.
TscProcVariable::~TscProcVariable()
{
    // Native events bound to this routine are empty from now on.
    TscCustomEvent::HandlerDestroyed(this);
    // The parameters are listed in the local program but owned here.
    for (const auto& param : FParams)
        FProg->Remove(param.get()).release();
    FProg.reset();
}

void TscProcVariable::RebuildLocalState()
{
    // Collects the local program's items that hold per-call state. They fit in the call frame when
    // there are at most kLocalsInFrame of them and none is a text variable.
    FLocalState.clear();
    for (int i = 0; i < FProg->Count(); ++i) {
        auto* item = dynamic_cast<TscCustomVariable*>(FProg->Item(i));
        if (item != nullptr && item->IsLocalState())
            FLocalState.push_back(item);
    }
    FLocalsInFrame = FLocalState.size() <= kLocalsInFrame &&
                     std::none_of(FLocalState.begin(), FLocalState.end(),
                                  [](const TscCustomVariable* item) { return item->Has(TextVariable); });
    // The version stamp lets LocalState skip this scan until the local program's items change.
    FLocalStateVersion = FProg->FItemsVersion;
}

inline const std::vector<TscCustomVariable*>& TscProcVariable::LocalState()
{
    // The list is rebuilt only when items were added to or removed from the local program since
    // the last scan.
    if (FLocalStateVersion != FProg->FItemsVersion)
        RebuildLocalState();
    return FLocalState;
}

void TscProcVariable::SaveLocalsOnRoot(TscScript* root, size_t& saved)
{
    // Text variables save through SaveState and others by copying their value. saved counts the
    // entries so the caller can pop exactly these when the call ends.
    for (TscCustomVariable* item : FLocalState) {
        if (item->Has(TextVariable))
            root->FSavedLocals.emplace_back(item, item->SaveState());
        else
            root->FSavedLocals.emplace_back(item, item->PValue()); // copied in place
        ++saved;
    }
}

bool TscProcVariable::HasVarParams() const
{
    return std::any_of(FParams.begin(), FParams.end(),
                       [](const std::unique_ptr<TscParamItem>& p) { return p->IsVarParam; });
}

Variant TscProcVariable::GetValue()
{
    // Called as a plain value, the routine runs with its parameters' current values, and Invoke
    // copies them back.
    std::vector<Variant> arguments;
    arguments.reserve(FParams.size());
    for (const auto& param : FParams)
        arguments.push_back(param->PValue());
    return Invoke(arguments);
}

Variant TscProcVariable::ReadStep(TscStepContext& context)
{
    return Invoke(context.Args);
}

Variant TscProcVariable::Invoke(std::span<Variant> arguments)
{
    // Invoke copies the parameters back into the arguments after the run; RunWith and RunWithMany
    // do not.
    return Run(arguments, true);
}


Variant TscProcVariable::Run(std::span<Variant> arguments, bool copyBack)
{
    TscScript* program = FProg.get();
    TscScript* root = program->Root();
    // A terminated run starts nothing new, so that even recursion ends at once.
    if (root->FTerminateRequested.load(std::memory_order_relaxed) && !root->FTerminated)
        root->Terminate();
    if (root->FTerminated)
        return Variant::NullValue();
    // The call depth is counted on the root, so recursion through different routines shares one
    // limit.
    if (root->FCallDepth >= root->FMaxCallDepth)
        throw EStackOverflow();
    ScCheckStack();

    // Everything the call changes outside its own values comes back when it ends, also when
    // an exception passes. A nested call saves the outer call's locals: in this frame when the
    // routine has few of them and the value is plain (a number, Boolean or handle: no memory of
    // its own), otherwise on the root's stack of saved locals, where the script's memory
    // account counts it (calls on one root end in the reverse order they start).
    struct CallScope {
        TscProcVariable* Proc;
        TscScript* Root;
        TscScript* Main;
        TscScript* PreviousRunning;
        bool WasExecuting;
        // OnRoot counts down in the destructor as the entries are popped.
        size_t OnRoot = 0;    // this call's entries at the end of Root->FSavedLocals
        size_t InFrame = 0;   // locals saved in this frame
        Variant* Slots[kLocalsInFrame]; // where they are stored
        // Raw storage: only the first InFrame entries hold Variants, made with placement new.
        alignas(Variant) unsigned char Values[kLocalsInFrame * sizeof(Variant)]; // made as saved

        CallScope(TscProcVariable* proc, TscScript* root, TscScript* main)
            : Proc(proc), Root(root), Main(main), PreviousRunning(main->FProgRunning),
              WasExecuting(proc->Executing)
        {
        }
        Variant* Value(size_t i) { return std::launder(reinterpret_cast<Variant*>(Values) + i); }
        // Restores in this order: control flags, in-frame values, root entries from the back, then
        // the executing and running state and the depth. It runs on a normal return and when an
        // exception passes.
        [[gnu::always_inline]] ~CallScope()
        {
            TscScript* p = Proc->FProg.get();
            p->FExitCalled = false;
            p->FBreakCalled = false;
            p->FContinueCalled = false;
            // A stop of the whole run holds in the caller too, when it runs this program
            // (recursion): only a routine's own exit ends with its call.
            p->FTerminated = Root->FTerminated;
            p->FIsRunning = WasExecuting; // only a nested call saves locals
            // Plain values: they own nothing, so they need no destruction.
            for (size_t i = 0, count = InFrame; i < count; ++i)
                *Slots[i] = *Value(i);
            // Popping from the back works only because calls on one root end in the reverse order
            // they start.
            for (auto& saved = Root->FSavedLocals; OnRoot > 0; --OnRoot) {
                saved.back().first->RestoreState(std::move(saved.back().second));
                saved.pop_back();
            }
            Proc->Executing = WasExecuting;
            Main->FProgRunning = PreviousRunning;
            --Root->FCallDepth;
        }
    };
    TscScript* main = program->MainProgram();
    CallScope scope(this, root, main);
    ++root->FCallDepth;
    // Executing is set only while a call of this routine is active, so it is true here only for a
    // recursive call.
    if (Executing) {
        // A nested call: the outer call's locals must survive it.
        const std::vector<TscCustomVariable*>& locals = LocalState();
        if (FLocalsInFrame) {
            // Counted in a register and stored once: a count kept in the frame while the values
            // are copied made every copy wait for the one before.
            size_t inFrame = 0;
            for (TscCustomVariable* item : locals) {
                Variant& value = item->PValue();
                // Kinds ordered before String are copied into the frame buffer and their slot is
                // remembered for the restore; any other kind goes to the root stack even on this
                // path.
                if (value.Kind() < VariantKind::String) {
                    scope.Slots[inFrame] = &value;
                    new (scope.Value(inFrame)) Variant(value);
                    ++inFrame;
                } else {
                    // InFrame is stored before emplace_back, which may throw, so the destructor
                    // restores exactly the values already copied into the frame.
                    scope.InFrame = inFrame; // what the frame holds so far, should the next line throw
                    root->FSavedLocals.emplace_back(item, value);
                    ++scope.OnRoot;
                }
            }
            scope.InFrame = inFrame;
        } else {
            SaveLocalsOnRoot(root, scope.OnRoot);
        }
    }
    Executing = true;

    // The common single-argument call skips the loop. Otherwise a parameter with no argument gets
    // its DefValue, and arguments beyond the parameters are ignored.
    if (arguments.size() == 1 && FParams.size() == 1) {
        FParams.front()->SetValue(arguments.front()); // the usual call
    } else {
        for (size_t i = 0; i < FParams.size(); ++i) {
            TscParamItem* param = FParams[i].get();
            param->SetValue(i < arguments.size() ? arguments[i] : param->DefValue);
        }
    }
    if (IsFunc) {
        // Unassigned as the Result variable's type stores it.
        if (FPlainResult) {
            if (!RefItem->IsReadOnly)
                RefItem->PValue() = FResultStart;
        } else {
            RefItem->SetValue(Variant());
        }
    }
    // This program becomes the one the main program runs until the scope restores the previous
    // one; the control flags start clear.
    main->FProgRunning = program;
    program->FExitCalled = false;
    program->FBreakCalled = false;
    program->FContinueCalled = false;
    program->FTerminated = false;
    program->FIsRunning = true;

    program->Statement()->RunItems(); // the stack was checked above, in this frame

    // Values are copied back for the arguments that have a matching parameter, which is how var
    // arguments receive the routine's changes.
    if (copyBack) {
        for (size_t i = 0; i < arguments.size() && i < FParams.size(); ++i)
            arguments[i] = FParams[i]->PValue();
    }
    if (!IsFunc)
        return Variant::NullValue();
    // A plain Result with no hook is read directly; any other Result goes through GetValue so that
    // hooks and text storage apply.
    if (FPlainResult && !RefItem->OnGetVarValue)
        return RefItem->PValue();
    return RefItem->GetValue();
}

Variant TscProcVariable::RunWith(const std::vector<std::unique_ptr<TscExpression>>& arguments, bool needResult)
{
    // Only a single argument takes this path: it is evaluated into a local and passed as a
    // one-element span.
    if (arguments.size() != 1)
        return RunWithMany(arguments, needResult);
    Variant value = arguments.front()->Value();
    NeedResult = needResult;
    return Run(std::span<Variant>(&value, 1), false);
}

Variant TscProcVariable::RunWithMany(const std::vector<std::unique_ptr<TscExpression>>& arguments, bool needResult)
{
    // The values are made in place, each from its expression; only those made are destroyed.
    constexpr size_t kInline = 4; // kept small: recursion nests this frame
    // Up to four arguments are built in stack storage; more use a vector. The limit is small
    // because a recursive call nests this frame.
    const size_t count = arguments.size();
    if (count > kInline) {
        std::vector<Variant> values;
        values.reserve(count);
        for (const auto& argument : arguments)
            values.push_back(argument->GetValue());
        NeedResult = needResult;
        return Run(values, false);
    }
    alignas(Variant) unsigned char storage[kInline * sizeof(Variant)];
    auto* values = reinterpret_cast<Variant*>(storage);
    struct Made {
        Variant* Values;
        size_t Count = 0;
        ~Made() { std::destroy_n(Values, Count); }
    } made{values};
    for (; made.Count < count; ++made.Count)
        new (values + made.Count) Variant(arguments[made.Count]->Value());
    NeedResult = needResult;
    return Run(std::span<Variant>(values, count), false);
}

// --- Arrays and strings ---------------------------------------------------------------------

TscArrayHelper::TscArrayHelper(const QString& name, int dimCount, TscVarType typ, const QString& typeName)
    : TscCustomHelper(name, typ, typeName)
{
    FTraits |= ContainerStep;
    // A negative dimension count gives one required and two optional integer indexes; otherwise
    // there are dimCount required indexes.
    if (dimCount < 0) {
        AddParam(std::make_unique<TscParamItem>(QString(), fvtInt, QString(), false, false));
        AddParam(std::make_unique<TscParamItem>(QString(), fvtInt, QString(), true, false));
        AddParam(std::make_unique<TscParamItem>(QString(), fvtInt, QString(), true, false));
        return;
    }
    for (int i = 0; i < dimCount; ++i)
        AddParam(std::make_unique<TscParamItem>(QString(), fvtInt, QString(), false, false));
}

namespace {

// Indexes as the array expects them; up to kMaxArrayDimensions of them.
struct IndexList {
    int32_t Values[kMaxArrayDimensions];
    size_t Count = 0;
};

IndexList ToIndexes(std::span<const Variant> indexes)
{
    // The count is checked before any value is written, so the fixed buffer cannot be overrun.
    if (indexes.size() > static_cast<size_t>(kMaxArrayDimensions))
        throw EVariantInvalidArgError();
    IndexList list;
    const FormatSettings& settings = ScActiveSettings();
    for (const Variant& index : indexes)
        list.Values[list.Count++] = index.ToInt32(settings);
    return list;
}

} // namespace

const Variant& TscArrayHelper::Element(const Variant& array, std::span<const Variant> indexes)
{
    // Indexing a value that is not an array throws before any index is converted.
    if (!array.IsArray())
        throw EVariantInvalidArgError();
    const IndexList list = ToIndexes(indexes);
    return array.ArrayItem(std::span<const int32_t>(list.Values, list.Count));
}

void TscArrayHelper::SetElement(Variant& storage, std::span<const Variant> indexes, const Variant& value)
{
    if (!storage.IsArray())
        throw EVariantInvalidArgError();
    const IndexList list = ToIndexes(indexes);
    storage.SetArrayItem(std::span<const int32_t>(list.Values, list.Count), value);
}

Variant TscArrayHelper::ReadStep(TscStepContext& context)
{
    // The element is read from the parent's value with the step's arguments as indexes.
    return Element(context.Parent, context.Args);
}

void TscArrayHelper::WriteStep(TscStepContext& context, const Variant& value)
{
    // Without a reference to the variable that holds the array there is nowhere to write, so the
    // write does nothing.
    if (context.ParentRef == nullptr)
        return;
    // The new element is converted to the helper's type and written into the parent's stored value
    // in place.
    SetElement(context.ParentRef->PValue(), context.Args, ScConvertForType(Typ, value));
}

// The name matches the one the builder looks up for string indexing, and the one parameter is the
// character index.
TscStringHelper::TscStringHelper() : TscCustomHelper(QStringLiteral("__StringHelper"), fvtChar, QString())
{
    FTraits |= ContainerStep;
    AddParam(std::make_unique<TscParamItem>(QString(), fvtInt, QString(), false, false));
}

int32_t TscStringHelper::CheckedIndex(const QString& text, const Variant& index)
{
    const int32_t i = index.ToInt32(ScActiveSettings());
    // Indexes are 1-based: for "abc", 3 gives text[2] ('c'), while 0 and 4 throw ERangeError.
    if (i < 1 || i > text.size())
        throw ERangeError();
    return i;
}

QString TscStringHelper::Character(const QString& text, const Variant& index)
{
    return QString(text[CheckedIndex(text, index) - 1]);
}

void TscStringHelper::SetCharacter(QString& text, const Variant& index, const Variant& value)
{
    const int32_t i = CheckedIndex(text, index);
    const QString replacement = value.ToString(ScActiveSettings());
    // Only the first character of the new value is used; an empty value stores a null character,
    // and the string's length never changes.
    text[i - 1] = replacement.isEmpty() ? QChar() : replacement[0];
}

Variant TscStringHelper::ReadStep(TscStepContext& context)
{
    return Variant(Character(context.Parent.ToString(ScActiveSettings()), context.Args.empty() ? Variant() : context.Args[0]));
}

void TscStringHelper::WriteStep(TscStepContext& context, const Variant& value)
{
    if (context.ParentRef == nullptr)
        return;
    // The whole string is rebuilt with the one character changed and assigned back through
    // SetValue, so the parent's own conversion applies.
    QString text = context.Parent.ToString(ScActiveSettings());
    SetCharacter(text, context.Args.empty() ? Variant() : context.Args[0], value);
    context.ParentRef->SetValue(Variant(text));
}

// --- Native members -------------------------------------------------------------------------

TscPropertyHelper::TscPropertyHelper(const QString& name, TscVarType typ, const QString& typeName)
    : TscCustomHelper(name, typ, typeName)
{
}

Variant TscPropertyHelper::ReadStep(TscStepContext& context)
{
    // With no getter, reading gives null.
    if (!OnGetValue)
        return Variant::NullValue();
    TscCallFrame frame = TscCallFrame::ForStep(context, FUpperName);
    Variant value = OnGetValue(frame);
    // A Boolean property whose getter returns another kind is true unless the value equals 0: 5
    // gives true and 0 gives false.
    if (Typ == fvtBool && value.Kind() != VariantKind::Boolean)
        return Variant(!VariantCompare(VariantRelation::Equal, value, Variant(int32_t{0}), ScActiveSettings()));
    return value;
}

void TscPropertyHelper::WriteStep(TscStepContext& context, const Variant& value)
{
    // Writes are ignored, not reported, when the property is read-only or has no setter.
    if (IsReadOnly || !OnSetValue)
        return;
    TscCallFrame frame = TscCallFrame::ForStep(context, FUpperName, &value);
    OnSetValue(frame);
}

TscMethodHelper::TscMethodHelper(std::unique_ptr<TscCustomVariable> declaration, const QString& syntax)
    : TscCustomHelper(declaration->Name(), declaration->Typ, declaration->TypeName), Syntax(syntax)
{
    IsMacro = declaration->IsMacro;
    IsReadOnly = true;
    // The parsed declaration hands over its parameters one by one, from the front.
    while (declaration->ParamCount() > 0)
        AddParam(declaration->TakeParam(0));
    Description = FName;
    // Index properties call the same callback with NAME.GET for reads and NAME.SET for writes, so
    // one callback serves both.
    FGetName = FUpperName + QStringLiteral(".GET");
    FSetName = FUpperName + QStringLiteral(".SET");
}

Variant TscMethodHelper::GetValue()
{
    // Called as a value, the method gets an empty context, with no instance and no arguments.
    TscStepContext context;
    return ReadStep(context);
}

Variant TscMethodHelper::ReadStep(TscStepContext& context)
{
    // With no callback, a call yields integer 0.
    if (!OnCall)
        return Variant(int32_t{0});
    TscCallFrame frame = TscCallFrame::ForStep(context, IndexMethod ? FGetName : FUpperName);
    return OnCall(frame);
}

void TscMethodHelper::WriteStep(TscStepContext& context, const Variant& value)
{
    // Only index properties can be written; any other write is ignored.
    if (!IndexMethod || !OnCall)
        return;
    TscCallFrame frame = TscCallFrame::ForStep(context, FSetName, &value);
    OnCall(frame);
}

// --- Class descriptors ----------------------------------------------------------------------

TscClassVariable::TscClassVariable(const ScriptClassInfo* classInfo, const QString& name, const QString& ancestor,
                                   TscScript* program)
    : TscCustomVariable(name, fvtClass, name), Ancestor(ancestor), ClassRef(classInfo), FProgram(program)
{
    FTraits |= ClassItem;
    IsReadOnly = true;
    // The one optional parameter allows the cast form ClassName(value), which ReadStep handles.
    AddParam(std::make_unique<TscParamItem>(QString(), fvtVariant, QString(), true, false));
    AddPublishedProperties();
}

TscClassVariable::~TscClassVariable() = default;

Variant TscClassVariable::ReadStep(TscStepContext& context)
{
    // Only a call with one argument casts; the bare class name yields null.
    if (context.Args.size() != 1)
        return Variant::NullValue();
    const Variant& value = context.Args[0];
    const uint32_t handle = ObjectHandles::HandleOf(value);
    // A value with no object handle passes through unchanged.
    if (handle == 0)
        return value;
    ScriptObject& object = ObjectHandles::Resolve(handle);
    // With native class info, any descendant passes. Without it, only an exact case-folded match
    // of the class name passes.
    if (ClassRef != nullptr ? !object.ScriptClass().InheritsFrom(*ClassRef)
                            : object.ScriptClass().Name.toCaseFolded() != FUppercaseName)
        throw EInvalidCast();
    return Variant::FromObject(handle);
}

TscClassVariable* TscClassVariable::AncestorClass() const
{
    if (Ancestor.isEmpty() || FProgram == nullptr)
        return nullptr;
    TscClassVariable* ancestor = FProgram->FindClass(Ancestor);
    // A class naming itself as its ancestor ends the chain here.
    return ancestor == this ? nullptr : ancestor;
}

TscCustomVariable* TscClassVariable::Find(const QString& name) const
{
    const QString folded = name.toCaseFolded();
    const TscClassVariable* current = this;
    // Ancestors form a chain of registered classes; the bound keeps a misregistered cycle finite.
    for (int depth = 0; current != nullptr && depth < 256; ++depth) {
        for (const auto& member : current->FMembers) {
            if (member->FoldedName() == folded)
                return member.get();
        }
        current = current->AncestorClass();
    }
    return nullptr;
}

bool TscClassVariable::InheritsFrom(const TscClassVariable* other) const
{
    const TscClassVariable* current = this;
    // A class counts as inheriting from itself.
    for (int depth = 0; current != nullptr && depth < 256; ++depth) {
        if (current == other)
            return true;
        current = current->AncestorClass();
    }
    return false;
}

TscMethodHelper* TscClassVariable::AddMethod(const QString& syntax, TscNativeCallable call)
{
    // The signature text is parsed into a declaration; the method points back at this class and
    // stays owned by FMembers, and the caller gets a raw pointer.
    auto method = std::make_unique<TscMethodHelper>(ParseNativeDeclaration(syntax, FProgram), syntax);
    method->OnCall = std::move(call);
    method->FClassRef = this;
    TscMethodHelper* raw = method.get();
    FMembers.push_back(std::move(method));
    return raw;
}

TscMethodHelper* TscClassVariable::AddConstructor(const QString& syntax, TscNativeCallable call)
{
    // The first word is replaced with "function" and the result type set to Constructor:
    // "constructor Create(A: Integer)" becomes "function Create(A: Integer): Constructor".
    const qsizetype blank = syntax.indexOf(u' ');
    const QString rest = blank < 0 ? QString() : syntax.mid(blank);
    return AddMethod(QStringLiteral("function") + rest + QStringLiteral(": Constructor"), std::move(call));
}

TscPropertyHelper* TscClassVariable::AddProperty(const QString& name, const QString& typ, TscNativeCallable getter,
                                                 TscNativeCallable setter)
{
    auto property = std::make_unique<TscPropertyHelper>(name, LookupVarType(typ, FProgram), typ);
    property->FClassRef = this;
    // A property without a setter is read-only.
    property->IsReadOnly = !setter;
    property->OnGetValue = std::move(getter);
    property->OnSetValue = std::move(setter);
    TscPropertyHelper* raw = property.get();
    FMembers.push_back(std::move(property));
    return raw;
}

TscMethodHelper* TscClassVariable::AddIndexProperty(const QString& name, const QString& params, const QString& typ,
                                                    TscNativeCallable call, bool readOnly)
{
    QStringList declared;
    // Parameter names are made up in order: name Items, params "Integer, String" and typ Variant
    // give "function Items(p0: Integer; p1: String): Variant". Empty entries are skipped.
    const QStringList types = params.split(u',', Qt::SkipEmptyParts);
    for (int i = 0; i < types.size(); ++i)
        declared << QStringLiteral("p%1: %2").arg(i).arg(types[i].trimmed());
    const QString syntax =
        QStringLiteral("function %1(%2): %3").arg(name, declared.join(QStringLiteral("; ")), typ);
    TscMethodHelper* method = AddMethod(syntax, std::move(call));
    method->IsReadOnly = readOnly;
    method->IndexMethod = true;
    return method;
}

TscMethodHelper* TscClassVariable::AddDefaultProperty(const QString& name, const QString& params, const QString& typ,
                                                      TscNativeCallable call, bool readOnly)
{
    TscMethodHelper* method = AddIndexProperty(name, params, typ, std::move(call), readOnly);
    // The builder sends obj[...] on this class to DefProperty; a second call replaces the first.
    DefProperty = method;
    return method;
}

// --- Binding modules ------------------------------------------------------------------------

namespace {

std::vector<TscRTTIModuleFactory>& ModuleList()
{
    // The list is a function-local static, so it exists before any module registers.
    static std::vector<TscRTTIModuleFactory> list;
    return list;
}

} // namespace

std::unique_ptr<TscRTTIModule> CreateSysFunctions(TscScript* script);

const std::vector<TscRTTIModuleFactory>& GetRTTIModuleList()
{
    std::vector<TscRTTIModuleFactory>& list = ModuleList();
    // The system functions are added whenever the list is found empty.
    if (list.empty())
        list.push_back(&CreateSysFunctions);
    return list;
}

void RegisterRTTIModule(TscRTTIModuleFactory factory)
{
    // Seeding first keeps the system functions at the front; a factory already in the list is not
    // added twice.
    GetRTTIModuleList();
    std::vector<TscRTTIModuleFactory>& list = ModuleList();
    if (std::find(list.begin(), list.end(), factory) == list.end())
        list.push_back(factory);
}

void UnregisterRTTIModule(TscRTTIModuleFactory factory)
{
    std::vector<TscRTTIModuleFactory>& list = ModuleList();
    // Removes every entry that matches the factory.
    list.erase(std::remove(list.begin(), list.end(), factory), list.end());
}
