/*
 * Implements the script object: a symbol table kept as an ordered entry list plus a case-folded
 * name index, the registration helpers that fill it, and the ways native code enters the
 * interpreter (Execute, CallFunction, RunExpression). Each entry from native code runs inside a
 * TscScriptRunScope, which makes the root's format settings the thread's active ones and activates
 * the root's memory account. Settings, memory, stop flags, created objects and polling all live on
 * the root program, which every routine's local program shares. The static sAttention counter
 * rises for anything that needs work between statements: a run-line handler, a terminate request,
 * a due poll or a due memory check. NotifyRunLine tests it before each statement.
 */
#include "sc_iinterpreter_script.h"

#include "sc_iconsts.h"
#include "sc_iexpression.h"
#include "sc_iilparser.h"
#include "sc_iinterpreter_statements.h"
#include "sc_itools_types.h"

#include "report/core/ScopeGuard.h"
#include "report/core/ScriptErrors.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

// --- Run state of the thread ----------------------------------------------------------------

namespace scinternal {

// The settings of the script running on this thread, or null outside any run. TscScriptRunScope
// saves the previous pointer and restores it, so when a nested entry from another script ends, the
// outer script's settings are active again.
thread_local constinit const FormatSettings* tActiveSettings = nullptr;

} // namespace scinternal

namespace {

using scinternal::tActiveSettings;

} // namespace

// The memory account of a root program. A check that became due while a value was made is
// made before the next statement (NotifyRunLineSlow).
class TscScript::TscMemory final : public ScriptMemory {
public:
    explicit TscMemory(const TscScript* root) : FRoot(root) {}
    ~TscMemory() override
    {
        // OnCheckDue raised sAttention for a check that was never made; the account going away
        // takes that raise back, so the counter does not stay above zero.
        if (CheckDue())
            --TscScript::sAttention;
    }
    // Makes a due check (EOutOfMemory past the limit).
    void CheckNow()
    {
        if (!CheckDue())
            return;
        // The raise is undone before Check, which may throw EOutOfMemory, so the counter stays
        // balanced whether or not the limit is passed.
        --TscScript::sAttention;
        Check();
    }

protected:
    // Counting goes to the root, whose CountHeld walks every owned routine's local program as
    // well.
    void CountHeld(ScriptMemoryCounter& counter) const override { FRoot->CountHeld(counter); }
    // A raised sAttention sends the next statement into NotifyRunLineSlow, which calls CheckNow.
    void OnCheckDue() noexcept override { ++TscScript::sAttention; }

private:
    const TscScript* FRoot;
};

// One entry into the interpreter from native code: the script's settings and memory account
// become the active ones, the stack guard is ready, and the outermost entry clears the root's
// stop flags when it starts and ends.
class TscScriptRunScope {
public:
    explicit TscScriptRunScope(TscScript* script)
        : FRoot(script->Root()), FPreviousSettings(tActiveSettings), FMemory(&FRoot->OwnMemory())
    {
        // The memory account is already active here, because the FMemory member is built in the
        // initializer list; the stack guard and the settings follow.
        ScInitStackGuard();
        tActiveSettings = &FRoot->FSettings;
        // Only the outermost entry (depth going from 0 to 1) clears the stop flags. A nested
        // entry, such as a CallFunction made while Execute runs, leaves a Terminate or exit of the
        // surrounding run in place.
        if (FRoot->FEntryDepth++ == 0) {
            FRoot->FTerminated = false;
            FRoot->FExitCalled = false;
        }
        // A stop asked for earlier in the owner's run still holds.
        if (FRoot->FTerminateRequested.load(std::memory_order_relaxed) && !FRoot->FTerminated)
            FRoot->Terminate();
    }
    ~TscScriptRunScope()
    {
        // This mirrors the constructor: when the outermost entry leaves, the stop flags are reset
        // so the next run starts clear. FTerminateRequested stays set until ClearTerminateRequest.
        if (--FRoot->FEntryDepth == 0) {
            FRoot->FTerminated = false;
            FRoot->FExitCalled = false;
        }
        // The memory scope member is destroyed after this body, which ends the account's
        // activation.
        tActiveSettings = FPreviousSettings;
    }
    TscScriptRunScope(const TscScriptRunScope&) = delete;
    TscScriptRunScope& operator=(const TscScriptRunScope&) = delete;

    // Runs `run` in the scope. The allocator failing anywhere inside becomes the script error
    // EOutOfMemory; the account's reserve is given back first, so that whatever handles the
    // error has memory to work with.
    template <typename Run>
    auto operator()(const Run& run) -> decltype(run())
    {
        try {
            return run();
        } catch (const std::bad_alloc&) {
            // The reserve is released before the new exception is thrown, so handlers up the stack
            // can allocate. Only std::bad_alloc is converted; other exceptions pass through
            // unchanged.
            FRoot->OwnMemory().ReleaseReserve();
            throw EOutOfMemory();
        }
    }

private:
    // This member is declared first because FMemory's initializer reads FRoot, and members are
    // initialised in declaration order.
    TscScript* FRoot;
    const FormatSettings* FPreviousSettings;
    ActiveScriptMemoryScope FMemory;
};

Variant TscScript::RunExpression(TscExpression& expression)
{
    TscScriptRunScope run(this);
    // This uses the same scope as Execute, so evaluating a compile-time constant sees the root's
    // settings and memory account, and an allocation failure becomes EOutOfMemory.
    return run([&] { return expression.GetValue(); });
}

// --- Memory ---------------------------------------------------------------------------------

TscScript::TscMemory& TscScript::OwnMemory()
{
    // The account is created on first use; callers reach it through the root, via Memory() or the
    // run scope.
    if (!FMemory)
        FMemory = std::make_unique<TscMemory>(this);
    return *FMemory;
}

ScriptMemory& TscScript::Memory()
{
    return FRoot->OwnMemory();
}

void TscScript::CountHeld(ScriptMemoryCounter& counter) const
{
    // The walk uses an explicit stack instead of recursion, so each nested routine level costs one
    // push, not one native frame.
    std::vector<const TscScript*> pending{this};
    while (!pending.empty()) {
        const TscScript* script = pending.back();
        pending.pop_back();
        for (const Entry& entry : script->FItems) {
            // Entries that are not variables, such as binding modules, add nothing to the count.
            const auto* item = dynamic_cast<const TscCustomVariable*>(entry.Item);
            if (item == nullptr)
                continue;
            // The Has tests are checked in this order, so a routine is never also counted as a
            // value. Only routines the entry owns are entered; a reference's routine is skipped.
            if (item->Has(TscCustomVariable::Routine)) {
                if (entry.Owned)
                    pending.push_back(static_cast<const TscProcVariable*>(item)->Prog());
            } else if (item->Has(TscCustomVariable::TextVariable)) {
                counter.AddText(static_cast<const TscStringVariable*>(item)->Str());
            } else if (item->Has(TscCustomVariable::HoldsValue)) {
                counter.AddValue(const_cast<TscCustomVariable*>(item)->PValue());
            }
        }
    }
    // Saved locals and created objects are taken from this program itself, which is the root when
    // TscMemory calls it.
    for (const auto& saved : FSavedLocals)
        counter.AddValue(saved.second);
    // The handle vector is charged by capacity at four bytes a handle: a capacity of 16 counts 64
    // bytes, however few objects are still alive.
    counter.AddBytes(static_cast<int64_t>(FCreated.capacity() * sizeof(uint32_t)));
    for (const ScriptObject* object : ObjectHandles::LiveObjects(FCreated))
        object->CountMemory(counter);
}

// --- Construction ---------------------------------------------------------------------------

TscScript::TscScript(TscScript* parent)
    : FParent(parent), FRoot(parent != nullptr ? parent->FRoot : this),
      FStatement(std::make_unique<TscStatement>(this, QString(), QString()))
{
}

TscScript::~TscScript()
{
    // Objects and values go now: nothing of this program is charged any more.
    ActiveScriptMemoryScope noAccount(nullptr);
    // The count is raised on the root only and is never lowered here, because the object is going
    // away. A local program's Clear raises and lowers the root's count itself.
    if (FRoot == this)
        ++FTearingDown;
    // Dropping the handler lowers sAttention if one was set.
    SetOnRunLine({});
    if (FRoot == this) {
        // The ticker thread holds a pointer to this root, and stopping it joins the thread before
        // any member goes. Clearing the request takes back its raise of sAttention.
        StopPolling();
        ClearTerminateRequest();
    }
    Clear();
    // Clear keeps the binding modules and the library items; ClearRTTI removes those.
    ClearRTTI();
    FStatement.reset();
    // Whatever is left (references, items of other owners) goes newest first.
    while (!FItems.empty())
        RemoveAt(FItems.size() - 1, true);
}

// --- Symbol table ---------------------------------------------------------------------------

TscObject* TscScript::Add(const QString& name, std::unique_ptr<TscObject> item)
{
    TscObject* raw = item.get();
    Entry entry;
    entry.Name = name;
    // The folded name is stored so that removal and index rebuilds need not fold it again.
    entry.Folded = name.toCaseFolded();
    entry.Item = raw;
    // Only value items are stamped with the script's current AddedBy and recorded as owned by it.
    // Other items keep a null owner, so RemoveItems never frees them.
    if (auto* value = dynamic_cast<TscCustomVariable*>(raw)) {
        value->AddedBy = AddedBy;
        entry.Owner = AddedBy;
    }
    entry.Owned = std::move(item);
    // Positions are appended, so each name's list is oldest first and back() is the newest. Adding
    // X twice, at positions 3 and 7, gives [3, 7], and lookups then find entry 7.
    FIndex[entry.Folded].push_back(FItems.size());
    FItems.push_back(std::move(entry));
    ++FItemsVersion;
    return raw;
}

void TscScript::AddReference(const QString& name, TscObject* item)
{
    Entry entry;
    entry.Name = name;
    entry.Folded = name.toCaseFolded();
    entry.Item = item;
    // The owner comes from the item's own AddedBy, not from the script's current one. Owned stays
    // null, so the table never frees the item.
    if (auto* value = dynamic_cast<TscCustomVariable*>(item))
        entry.Owner = value->AddedBy;
    FIndex[entry.Folded].push_back(FItems.size());
    FItems.push_back(std::move(entry));
    ++FItemsVersion;
}

void TscScript::RebuildIndex()
{
    // A rebuild is needed whenever an entry leaves from the middle, because every later position
    // shifts down by one.
    FIndex.clear();
    for (size_t i = 0; i < FItems.size(); ++i)
        FIndex[FItems[i].Folded].push_back(i);
}

void TscScript::RemoveAt(size_t index, bool free)
{
    std::unique_ptr<TscObject> owned = std::move(FItems[index].Owned);
    // The folded name is copied before the erase, which destroys the entry's string.
    const QString folded = FItems[index].Folded;
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(index));
    ++FItemsVersion;
    // After the erase, index == size means the removed entry was the last one. Its position was
    // the largest, so it was the back of its name's list, and pop_back corrects the index without
    // a rebuild.
    if (index == FItems.size()) {
        // The newest entry: only its own name's list changes.
        auto found = FIndex.find(folded);
        if (found != FIndex.end()) {
            found->pop_back();
            if (found->empty())
                FIndex.erase(found);
        }
    } else {
        RebuildIndex();
    }
    // With free set to false, the pointer is let go without being deleted; Remove has already
    // moved it out of the entry.
    if (!free)
        owned.release();
    // Freed here, after the table is consistent again: a destructor may look things up.
}

std::unique_ptr<TscObject> TscScript::Remove(TscObject* item)
{
    // The search runs newest first, so if the item is entered twice, the newer entry goes. A
    // reference is removed too but yields null, as does an item that is not in the table.
    for (size_t i = FItems.size(); i-- > 0;) {
        if (FItems[i].Item == item) {
            std::unique_ptr<TscObject> owned = std::move(FItems[i].Owned);
            RemoveAt(i, false);
            return owned;
        }
    }
    return nullptr;
}

TscCustomVariable* TscScript::FindLocal(const QString& name) const
{
    // Only the newest entry of the name is tried. If it is not a TscCustomVariable (a module is
    // not), the result is null even when an older entry of that name is one.
    const auto found = FIndex.constFind(name.toCaseFolded());
    if (found == FIndex.constEnd() || found->empty())
        return nullptr;
    return dynamic_cast<TscCustomVariable*>(FItems[found->back()].Item);
}

TscCustomVariable* TscScript::Find(const QString& name) const
{
    const QString folded = name.toCaseFolded();
    for (const TscScript* script = this; script != nullptr; script = script->FParent) {
        const auto found = script->FIndex.constFind(folded);
        // At each level, a newest entry that is not a variable is passed over and the search moves
        // on to the parent.
        if (found != script->FIndex.constEnd() && !found->empty()) {
            if (auto* item = dynamic_cast<TscCustomVariable*>(script->FItems[found->back()].Item))
                return item;
        }
    }
    return nullptr;
}

TscClassVariable* TscScript::FindClass(const QString& name) const
{
    return dynamic_cast<TscClassVariable*>(Find(name));
}

void TscScript::RemoveWhere(const std::function<bool(const Entry&)>& remove)
{
    // Newest first; an item is freed only after it left the table.
    bool removed = false;
    // Walking down from the end keeps the positions still to visit valid after each erase.
    for (size_t i = FItems.size(); i-- > 0;) {
        if (!remove(FItems[i]))
            continue;
        std::unique_ptr<TscObject> owned = std::move(FItems[i].Owned);
        FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
        ++FItemsVersion;
        removed = true;
        // The item is freed after its erase, so a destructor that scans FItems no longer finds the
        // item's own entry.
        owned.reset();
    }
    // The index is rebuilt once for however many entries went, and not at all if nothing matched.
    if (removed)
        RebuildIndex();
}

void TscScript::RemoveItems(const void* owner)
{
    RemoveWhere([owner](const Entry& entry) {
        // Only value items match; modules and other non-variables of the same owner stay.
        return entry.Owner == owner && dynamic_cast<TscCustomVariable*>(entry.Item) != nullptr;
    });
}

void TscScript::ClearProgram()
{
    FEvaluateCache.Clear();
    FStatement->Clear();
    FUnitLines.clear();
}

void TscScript::ClearItems(const void* owner)
{
    // The program goes first because its statements refer to the items about to be freed.
    ClearProgram();
    RemoveItems(owner);
}

void TscScript::Clear()
{
    // Nothing the script owns may run its handlers while it goes.
    ++FRoot->FTearingDown;
    // The guard lowers the count on every way out, including an exception thrown by a destructor.
    const ScopeGuard done([root = FRoot] { --root->FTearingDown; });
    // Objects the script created go first, while the handlers they may still call exist.
    if (this == FRoot)
        FreeCreatedObjects();
    // Statements refer to the items: they go next.
    ClearProgram();
    // Binding modules and the variable items that AddRTTI registered under kScLibraryOwner
    // survive; references and everything else go.
    RemoveWhere([](const Entry& entry) {
        const bool module = dynamic_cast<TscRTTIModule*>(entry.Item) != nullptr;
        const bool library = entry.Owner == kScLibraryOwner && dynamic_cast<TscCustomVariable*>(entry.Item) != nullptr;
        return !module && !library;
    });
    ErrorPos.clear();
    ErrorMsg.clear();
    ErrorUnit.clear();
    // Once this flag is cleared, Execute no longer refuses to run.
    FCompileFailed = false;
}

void TscScript::SetVariable(const QString& name, const Variant& value)
{
    // Find searches the parents too, so an existing variable of an enclosing program is set rather
    // than shadowed by a new one here.
    if (TscCustomVariable* item = Find(name)) {
        item->SetValue(value);
        return;
    }
    AddVariable(name, QStringLiteral("Variant"), value);
}

// --- Registration ---------------------------------------------------------------------------

TscClassVariable* TscScript::AddClass(const QString& name, const ScriptClassInfo* classInfo, const QString& ancestor)
{
    // Any item of that name anywhere up the parent chain blocks the class, and the caller gets
    // null.
    if (Find(name) != nullptr)
        return nullptr;
    auto descriptor = std::make_unique<TscClassVariable>(classInfo, name, ancestor, this);
    // The default property is inherited from the ancestor found by name; an unknown ancestor
    // leaves the descriptor's own.
    if (TscClassVariable* ancestorClass = FindClass(ancestor))
        descriptor->DefProperty = ancestorClass->DefProperty;
    return AddItem(name, std::move(descriptor));
}

TscVariable* TscScript::AddConst(const QString& name, const QString& typ, const Variant& value)
{
    if (Find(name) != nullptr)
        return nullptr;
    auto constant = std::make_unique<TscVariable>(name, LookupVarType(typ, this), typ);
    constant->PValue() = value;
    constant->IsReadOnly = true;
    return AddItem(name, std::move(constant));
}

namespace {

void AddEnumValues(TscScript* script, const QString& typ, const QString& names, bool asSet)
{
    // The type is entered first under its own name, then each listed name in order. AddItem is
    // called directly, so names that are already known are not checked.
    auto type = std::make_unique<TscVariable>(typ, fvtEnum, typ);
    type->IsReadOnly = true;
    script->AddItem(typ, std::move(type));
    int index = 0;
    for (const QString& raw : names.split(u',')) {
        const QString name = raw.trimmed();
        auto value = std::make_unique<TscVariable>(name, fvtEnum, typ);
        // Plain enums number the names 0, 1, 2 and so on. Sets give each name the bit 1 << index,
        // with the index masked to 0..31: "a, b, c" gives 1, 2, 4, the 32nd name gets bit 31 (a
        // negative int32), and the 33rd wraps back to 1.
        value->PValue() = asSet ? Variant(static_cast<int32_t>(uint32_t{1} << (index & 31))) : Variant(int32_t{index});
        value->IsReadOnly = true;
        script->AddItem(name, std::move(value));
        ++index;
    }
}

} // namespace

void TscScript::AddEnum(const QString& typ, const QString& names)
{
    AddEnumValues(this, typ, names, false);
}

void TscScript::AddEnumSet(const QString& typ, const QString& names)
{
    AddEnumValues(this, typ, names, true);
}

TscMethodHelper* TscScript::AddMethod(const QString& syntax, TscNativeCallable call, const QString& category,
                                      const QString& description)
{
    // The registered name comes from the parsed declaration, not from a separate argument.
    auto method = std::make_unique<TscMethodHelper>(ParseNativeDeclaration(syntax, this), syntax);
    method->OnCall = std::move(call);
    method->Category = category;
    // An empty description leaves whatever the helper already holds.
    if (!description.isEmpty())
        method->Description = description;
    const QString name = method->Name();
    return AddItem(name, std::move(method));
}

TscVariable* TscScript::AddObject(const QString& name, ScriptObject* object)
{
    // A null object is registered as a TObject variable holding the value ToVariant gives for
    // null.
    const QString className = object != nullptr ? object->ScriptClass().Name : QStringLiteral("TObject");
    return AddVariable(name, className, ObjectHandles::ToVariant(object));
}

TscVariable* TscScript::AddVariable(const QString& name, const QString& typ, const Variant& value)
{
    if (Find(name) != nullptr)
        return nullptr;
    const TscVarType code = LookupVarType(typ, this);
    std::unique_ptr<TscVariable> variable;
    // String and char variables get the string subclass, and their initial value goes through
    // SetValue so it is converted, with Null becoming an empty string. Other types store the value
    // as it is.
    if (code == fvtString || code == fvtChar)
        variable = std::make_unique<TscStringVariable>(name, code, typ);
    else
        variable = std::make_unique<TscVariable>(name, code, typ);
    // The script's current OnGetVarValue is copied in, so changing it later does not reach
    // variables that were already added.
    variable->OnGetVarValue = OnGetVarValue;
    if (code == fvtString || code == fvtChar)
        variable->SetValue(value.IsNull() ? Variant(QString()) : value);
    else
        variable->PValue() = value;
    return AddItem(name, std::move(variable));
}

TscTypeVariable* TscScript::AddType(const QString& typeName, TscVarType parentType)
{
    if (Find(typeName) != nullptr)
        return nullptr;
    return AddItem(typeName, std::make_unique<TscTypeVariable>(typeName, parentType, QString()));
}

void TscScript::SetParent(TscScript* parent)
{
    if (parent == FParent)
        return;
    for (const TscScript* script = parent; script != nullptr; script = script->FParent) {
        // This walks the new parent's chain. Reaching this program, or any program whose root is
        // this one (one of its routines' local programs), would turn the chain into a loop.
        if (script == this || script->FRoot == this)
            throw EScriptException(ScErrorText(TscMessage::SScriptEnclosesItself));
    }
    TscScript* root = parent != nullptr ? parent->FRoot : this;
    // Within one outermost program only lookups change; moving to another one while either
    // runs would split the counters and stop flags of a call in progress.
    if (root != FRoot && (FIsRunning || FRoot->FEntryDepth > 0 || root->FEntryDepth > 0))
        throw EScriptException(ScErrorText(TscMessage::SRunningScriptParent));
    FParent = parent;
    if (root != FRoot) {
        // What this program asked for as the outermost one ends with that role.
        if (FRoot == this) {
            // Polling and the terminate request belonged to this program as a root; they end
            // before it joins another root, which keeps sAttention balanced.
            StopPolling();
            ClearTerminateRequest();
        }
        // Every owned routine program below this one gets the new root as well.
        SetRoot(root);
    }
}

void TscScript::SetRoot(TscScript* root)
{
    // The local programs of the routines share the root of the program that holds them.
    std::vector<TscScript*> pending{this};
    while (!pending.empty()) {
        TscScript* script = pending.back();
        pending.pop_back();
        script->FRoot = root;
        for (const Entry& entry : script->FItems) {
            // Only owned routines are entered; references are skipped.
            if (auto* proc = dynamic_cast<TscProcVariable*>(entry.Item); proc != nullptr && entry.Owned)
                pending.push_back(proc->Prog());
        }
    }
}

// --- Running --------------------------------------------------------------------------------

void TscScript::Execute()
{
    if (FCompileFailed)
        throw EScriptException(ScMessage(TscMessage::SNotCompiled).toStdString());
    // The scope is declared before the guard, so on the way out the guard resets the flags first,
    // and then the scope restores the settings and lowers the entry depth.
    TscScriptRunScope run(this);
    // Every flag is reset on the way out, exceptions included, so a break, exit or running flag
    // left set does not carry into the next run.
    const ScopeGuard flags([this] {
        FExitCalled = false;
        FBreakCalled = false;
        FContinueCalled = false;
        FTerminated = false;
        FIsRunning = false;
    });
    FExitCalled = false;
    FBreakCalled = false;
    FContinueCalled = false;
    FTerminated = false;
    FIsRunning = true;
    // MainProg marks this program for MainProgram() as the outermost running one; nothing here
    // clears it.
    MainProg = true;
    run([&] { FStatement->Execute(); });
}

void TscScript::Terminate()
{
    // Each program once, however the routines nest.
    std::vector<TscScript*> pending{this};
    // The walk starts from this program and, if this is not the root, from the root too. It then
    // descends into every routine's program, owned or referenced.
    if (FRoot != this)
        pending.push_back(FRoot);
    while (!pending.empty()) {
        TscScript* script = pending.back();
        pending.pop_back();
        script->FExitCalled = true;
        script->FTerminated = true;
        for (const Entry& entry : script->FItems) {
            if (auto* proc = dynamic_cast<TscProcVariable*>(entry.Item))
                pending.push_back(proc->Prog());
        }
    }
}

void TscScript::AddRTTI()
{
    if (FRTTIAdded)
        return;
    {
        // While the modules are built, AddedBy is kScLibraryOwner, so the variables their
        // factories register are library-owned. Clear keeps those items and ClearRTTI removes
        // them.
        const auto libraryOwned = SetForScope(AddedBy, kScLibraryOwner);
        for (TscRTTIModuleFactory factory : GetRTTIModuleList())
            Add(QString(), factory(this));
    }
    FRTTIAdded = true;
}

void TscScript::ClearRTTI()
{
    if (!FRTTIAdded)
        return;
    // Statements may refer to library items, so the program goes first.
    ClearProgram();
    RemoveWhere([](const Entry& entry) {
        return dynamic_cast<TscRTTIModule*>(entry.Item) != nullptr || entry.Owner == kScLibraryOwner;
    });
    FRTTIAdded = false;
}

// --- Calls from native code -----------------------------------------------------------------

Variant TscScript::CallWithArguments(TscProcVariable* func, std::vector<Variant>& arguments)
{
    // Extra arguments are refused, and missing arguments are allowed only where the parameter is
    // optional. With three parameters of which only the third is optional, two arguments pass and
    // one raises SNotEnoughParams.
    if (arguments.size() > static_cast<size_t>(func->ParamCount()))
        throw EScriptException(ScMessage(TscMessage::STooManyParams).toStdString());
    for (int i = static_cast<int>(arguments.size()); i < func->ParamCount(); ++i) {
        if (!func->Param(i)->IsOptional)
            throw EScriptException(ScMessage(TscMessage::SNotEnoughParams).toStdString());
    }
    // The counts are checked before the scope opens, so a refused call never touches the run
    // flags.
    TscScriptRunScope run(this);
    return run([&] { return func->Invoke(arguments); });
}

namespace {

std::vector<Variant> ArgumentsOf(const Variant& params)
{
    std::vector<Variant> arguments;
    // Anything other than a one-dimensional array means no arguments, so a Null or a scalar makes
    // the call with none.
    if (!params.IsArray() || params.ArrayDimCount() != 1)
        return arguments;
    const VariantArrayBound bound = params.ArrayBound(0);
    // Bounds are inclusive and kept in order: an array 1..3 gives three arguments, with element 1
    // first.
    for (int32_t i = bound.Low; i <= bound.High; ++i) {
        const int32_t index[] = {i};
        arguments.push_back(params.ArrayItem(index));
    }
    return arguments;
}

} // namespace

Variant TscScript::CallFunction2(TscProcVariable* func, Variant& params, bool copyBack)
{
    if (func == nullptr)
        return Variant::NullValue();
    std::vector<Variant> arguments = ArgumentsOf(params);
    // The number passed is kept so that only those positions are written back.
    const size_t passed = arguments.size();
    Variant result = CallWithArguments(func, arguments);
    if (copyBack && passed > 0) {
        // Values go back to the positions they came from, starting at the low bound: with a low
        // bound of 1 and two arguments, params[1] and params[2] are written.
        const int32_t low = params.ArrayBound(0).Low;
        for (size_t i = 0; i < passed; ++i) {
            const int32_t index[] = {low + static_cast<int32_t>(i)};
            params.SetArrayItem(index, arguments[i]);
        }
    }
    return result;
}

Variant TscScript::CallFunction(const QString& name, Variant& params)
{
    // FindLocal finds only routines of this program, not routines of its parents.
    return CallFunction2(dynamic_cast<TscProcVariable*>(FindLocal(name)), params, false);
}

Variant TscScript::CallFunction1(const QString& name, Variant& params)
{
    return CallFunction2(dynamic_cast<TscProcVariable*>(FindLocal(name)), params, true);
}

Variant TscScript::CallFunction(const QString& name, std::span<Variant> arguments)
{
    auto* func = dynamic_cast<TscProcVariable*>(FindLocal(name));
    if (func == nullptr)
        return Variant::NullValue();
    // Unlike CallFunction2, this copy is always copied back, so whatever the call left in the
    // arguments reaches the span.
    std::vector<Variant> copy(arguments.begin(), arguments.end());
    Variant result = CallWithArguments(func, copy);
    std::copy(copy.begin(), copy.end(), arguments.begin());
    return result;
}

// --- Lines ----------------------------------------------------------------------------------

void TscScript::AddCodeLine(const QString& unitName, const QString& pos)
{
    // The row is the text before the first colon, or the whole text if there is none: "12:5"
    // records row 12, and a text that is not a number records nothing.
    const qsizetype colon = pos.indexOf(u':');
    bool ok = false;
    const int row = (colon < 0 ? pos : pos.left(colon)).toInt(&ok);
    if (ok)
        FUnitLines[unitName].insert(row);
}

bool TscScript::IsExecutableLine(int lineN, const QString& unitName) const
{
    const auto found = FUnitLines.find(unitName);
    // An unknown unit has no executable lines.
    return found != FUnitLines.end() && found->second.count(lineN) != 0;
}

void TscScript::SetOnRunLine(TscRunLineEvent handler)
{
    const bool had = static_cast<bool>(FOnRunLine);
    FOnRunLine = std::move(handler);
    const bool has = static_cast<bool>(FOnRunLine);
    // Only a change between no handler and some handler moves sAttention, so replacing one handler
    // with another leaves it unchanged.
    if (has && !had)
        ++sAttention;
    else if (had && !has)
        --sAttention;
}

void TscScript::RequestTerminate()
{
    // The flag lives on the root, and the exchange makes repeated requests raise the counter only
    // once. Because it is atomic, another thread may set it.
    if (!FRoot->FTerminateRequested.exchange(true))
        ++sAttention;
}

void TscScript::ClearTerminateRequest()
{
    // sAttention is lowered only if a request was pending.
    if (FRoot->FTerminateRequested.exchange(false))
        --sAttention;
}

// Marks a poll due on its program every interval until it is destroyed.
class TscScript::TscPollTicker {
public:
    TscPollTicker(TscScript* root, std::chrono::milliseconds interval)
        : FThread([this, root, interval] { Run(root, interval); })
    {
    }
    ~TscPollTicker()
    {
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            // The flag is set under the lock so the waiting thread cannot miss it between testing
            // its predicate and waiting.
            FStop = true;
        }
        FWake.notify_all();
        // The thread is joined before the members it uses are destroyed.
        FThread.join();
    }
    TscPollTicker(const TscPollTicker&) = delete;
    TscPollTicker& operator=(const TscPollTicker&) = delete;

private:
    void Run(TscScript* root, std::chrono::milliseconds interval)
    {
        std::unique_lock<std::mutex> lock(FMutex);
        // wait_for releases the mutex while waiting and returns true once FStop is set, which ends
        // the loop. After each interval's timeout it returns false, and a poll is marked due.
        while (!FWake.wait_for(lock, interval, [this] { return FStop; })) {
            // A poll that is already due is not counted again, so sAttention rises once per
            // pending poll.
            if (!root->FPollDue.exchange(true))
                ++sAttention;
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;  // guarded by FMutex
    std::thread FThread; // last: it starts once the rest is made
};

void TscScript::StartPolling(std::chrono::milliseconds interval, std::function<void()> handler)
{
    StopPolling();
    if (!handler)
        return;
    // The handler is kept on the root, whichever program of the chain the call comes through.
    FRoot->FOnPoll = std::move(handler);
    // Intervals of zero or less are raised to 1 ms.
    FRoot->FPollTicker = std::make_unique<TscPollTicker>(FRoot, std::max(interval, std::chrono::milliseconds(1)));
}

void TscScript::StopPolling()
{
    // The ticker goes first, and its destructor joins the thread, so no poll can be marked due
    // after the flag below is cleared.
    FRoot->FPollTicker.reset();
    if (FRoot->FPollDue.exchange(false))
        --sAttention;
    FRoot->FOnPoll = nullptr;
}

void TscScript::NotifyRunLineSlow(const QString& unitName, const QString& sourcePos)
{
    // Between statements the order is: a due memory check, then a due poll, then a pending stop,
    // then the run-line handler.
    if (FRoot->FMemory)
        FRoot->FMemory->CheckNow();
    // The relaxed load is a cheap test. The exchange claims the due poll, so only one caller
    // lowers the counter for it.
    if (FRoot->FPollDue.load(std::memory_order_relaxed) && FRoot->FPollDue.exchange(false)) {
        --sAttention;
        // FPolling keeps the handler from running again inside itself when it runs script code,
        // and the guard resets it even on an exception.
        if (FRoot->FOnPoll && !FRoot->FPolling) {
            const ScopeGuard polling([root = FRoot] { root->FPolling = false; });
            FRoot->FPolling = true;
            // A copy: the handler may stop polling.
            const std::function<void()> handler = FRoot->FOnPoll;
            handler();
        }
    }
    if (FRoot->FTerminateRequested.load(std::memory_order_relaxed)) {
        // The whole run stops, and so does this program, whether or not the root reaches it
        // (a routine of an evaluation, a call whose return cleared its flags).
        if (!FRoot->FTerminated)
            FRoot->Terminate();
        FTerminated = true;
        FExitCalled = true;
    }
    // The loop stops at the first handler up the chain, and the sender passed is this program, not
    // the one whose handler runs.
    for (TscScript* script = this; script != nullptr; script = script->FParent) {
        if (script->FOnRunLine) {
            // A copy: the handler may replace itself.
            TscRunLineEvent handler = script->FOnRunLine;
            handler(this, unitName, sourcePos);
            return;
        }
    }
}
