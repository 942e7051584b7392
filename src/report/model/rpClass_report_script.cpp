// The report's script: preparing it with the report's objects and functions, the values
// expressions ask for, Calc with its error policy, and the calls of script event handlers.

#include "rpClass_report.h"

#include "rpClass_bands.h"
#include "rpClass_datasets.h"
#include "rpClass_expressioncache.h"
#include "rpClass_pages.h"
#include "rpClass_views.h"
#include "rpRes.h"

#include "report/core/ScopeGuard.h"
#include "report/core/ScriptErrors.h"
#include "report/core/Services.h"
#include "report/script/sc_iinterpreter_script.h"
#include "report/script/sc_iinterpreter_statements.h"
#include "report/script/sc_itools.h"

#include <cmath>
#include <memory>

namespace {

// What the report declares in its script for every run (a contract with report scripts).
constexpr const char16_t* kGetDeclaration = u"function Get(Name: String): Variant";
constexpr const char16_t* kSetDeclaration = u"procedure Set(Name: String; Value: Variant)";
constexpr const char16_t* kIIFDeclaration = u"macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant";
// One handler serves all five aggregate declarations and tells them apart by the called member
// name. COUNT has no Expr parameter, so its Band and Flags arguments sit one position earlier than
// those of the others.
constexpr const char16_t* kAggregateDeclarations[] = {
    u"macrofunction SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
    u"macrofunction AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
    u"macrofunction MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
    u"macrofunction MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
    u"macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant",
};

// Judges from the text alone whether a name calls an aggregate. It upper-cases the trimmed part
// before the first '(', so " sum (Price)" gives "SUM" and true. A name with no '(' gives false,
// and the text after the '(' is not checked.
bool IsAggregateCallText(const QString& name)
{
    const qsizetype open = name.indexOf(u'(');
    if (open < 0)
        return false;
    const QString function = name.left(open).trimmed().toUpper();
    return function == u"SUM" || function == u"MIN" || function == u"MAX" || function == u"AVG" ||
           function == u"COUNT";
}

// A platform exception supplies its own message. Any other std::exception falls back to what(),
// read as UTF-8.
QString ErrorText(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const platform::Exception*>(&error))
        return QString::fromStdString(own->Message());
    return QString::fromUtf8(error.what());
}

} // namespace

// --- script preparation --------------------------------------------------------------------

TscScript& TrpReport::Script()
{
    return *script_;
}

TrpExpressionCache& TrpReport::ExpressionCache()
{
    return *expressionCache_;
}

// The case-sensitivity setting lives in the expression cache, so reads and writes here go straight
// through to it.
bool TrpReport::CaseSensitiveExpressions() const
{
    return expressionCache_->CaseSensitive();
}

void TrpReport::SetCaseSensitiveExpressions(bool value)
{
    expressionCache_->SetCaseSensitive(value);
}

// Reads the script variable "Value" that PrepareScript binds. While no variable is bound, reads
// give Null and SetLocalValue drops its writes.
Variant TrpReport::LocalValue() const
{
    return localValue_ != nullptr ? localValue_->PValue() : Variant::NullValue();
}

void TrpReport::SetLocalValue(const Variant& value)
{
    if (localValue_ != nullptr)
        localValue_->PValue() = value;
}

// "Self" holds an object handle, which is turned back into a component here. A Null or Unassigned
// value, or a handle that does not resolve to a TrpComponent, gives nullptr.
TrpComponent* TrpReport::SelfValue() const
{
    if (selfValue_ == nullptr)
        return nullptr;
    const Variant& value = selfValue_->PValue();
    if (value.IsNull() || value.IsUnassigned())
        return nullptr;
    return dynamic_cast<TrpComponent*>(ObjectHandles::Find(ObjectHandles::HandleOf(value)));
}

// Stores the view in the handle form that SelfValue decodes, and stores Null for nullptr.
void TrpReport::SetSelfValue(TrpComponent* view)
{
    if (selfValue_ != nullptr)
        selfValue_->PValue() = view != nullptr ? ObjectHandles::ToVariant(view) : Variant::NullValue();
}

void TrpReport::AddScriptMethods(TscScript& script)
{
    // Get looks the name up with GetValue first. Failing that, it evaluates aggregate-call text in
    // the calling script. Otherwise it records an unknown-variable error and returns an empty
    // Variant rather than throwing.
    script.AddMethod(QString::fromUtf16(kGetDeclaration), [this](TscCallFrame& frame) {
        const QString name = frame.Arg(0).ToString();
        Variant value;
        if (GetValue(name, value))
            return value;
        if (IsAggregateCallText(name))
            return Calc(name, frame.Script, true);
        AddError(GetResourcesInstance().Get(u"clUnknownVar") + u' ' + name);
        return Variant();
    });
    script.AddMethod(QString::fromUtf16(kSetDeclaration), [this](TscCallFrame& frame) {
        // Set writes into the report's variables_, so a later GetValue finds the name at its
        // report-variable step.
        variables_.SetValue(frame.Arg(0).ToString(), frame.Arg(1));
        return Variant();
    });
    script.AddMethod(QString::fromUtf16(kIIFDeclaration), [this](TscCallFrame& frame) {
        // Only the chosen branch runs. A failure shows as an empty result, and it is reported
        // in Errors, so that the empty cell has its explanation.
        try {
            // The condition and both branches arrive as text. Calc with fromScript true throws
            // without recording the error, so the catch below records it.
            const Variant condition = Calc(frame.Arg(0).ToString(), frame.Script, true);
            // Only a value equal to true picks TrueValue; anything else, Null included, picks
            // FalseValue.
            const bool chosen = VariantCompare(VariantRelation::Equal, condition, Variant(true));
            return Calc(frame.Arg(chosen ? 1 : 2).ToString(), frame.Script, true);
        } catch (const std::exception& error) {
            AddError(ErrorText(error));
        }
        return Variant();
    });
    for (const char16_t* declaration : kAggregateDeclarations) {
        script.AddMethod(QString::fromUtf16(declaration), [this](TscCallFrame& frame) {
            const QString name = *frame.MemberName;
            const bool isCount = name == u"COUNT";
            const QString expression = isCount ? QString() : frame.Arg(0).ToString();
            // For example, COUNT(Band1, 1) reads Band1 from argument 0 and the flags from argument
            // 1, while SUM(X, Band1) reads them from arguments 1 and 2.
            const QString bandText = frame.Arg(isCount ? 0 : 1).ToString().trimmed();
            const QString flagsText = frame.Arg(isCount ? 1 : 2).ToString().trimmed();
            TrpBand* band = nullptr;
            // Empty band text leaves band null. Otherwise the text is evaluated, and only an
            // Object or Int32 result is taken as a handle; a handle that does not name a TrpBand
            // also leaves band null.
            if (!bandText.isEmpty()) {
                const Variant value = Calc(bandText, frame.Script, true);
                if (value.Kind() == VariantKind::Object || value.Kind() == VariantKind::Int32)
                    band = dynamic_cast<TrpBand*>(ObjectHandles::Find(ObjectHandles::HandleOf(value)));
            }
            const int32_t flags = flagsText.isEmpty() ? 0 : Calc(flagsText, frame.Script, true).ToInt32();
            // With no engine, every aggregate reads as 0.
            if (engine_ == nullptr)
                return Variant(int32_t{0});
            return engine_->GetAggregateValue(name, expression, band, flags);
        });
    }
}

// Rebuilds the script for a run. It drops cached expressions and the items this report added
// before, then registers the named objects, Report, Engine, Outline, the Value and Self variables
// and the built-in methods. Last it compiles scriptText_; on failure it records the error position
// and message and returns false.
bool TrpReport::PrepareScript()
{
    TscScript& script = *script_;
    expressionCache_->Clear();
    expressionCache_->ScriptLanguage = ScriptLanguage;
    if (engine_ != nullptr)
        engine_->NotifyList.clear();

    // Everything this report added last time goes; what it adds now is marked as its own,
    // also when something below fails.
    script.ClearItems(this);
    // ClearItems has just removed the old Value and Self variables, so these pointers are dropped
    // until FindLocal binds the new ones further down.
    localValue_ = nullptr;
    selfValue_ = nullptr;
    // The guard resets AddedBy on every exit, including a throw from an object's BeforeStartReport
    // or from Compile.
    const ScopeGuard adderMark([&script] { script.AddedBy = nullptr; });
    script.AddedBy = this;
    script.MainProg = true;

    // Each object leaves design mode and is told that a report starts. Picture views are marked as
    // changed, and only objects with a non-empty name become script names.
    for (TrpComponent* object : AllObjects()) {
        object->SetDesigning(false);
        object->BeforeStartReport();
        if (auto* picture = dynamic_cast<TrpPictureView*>(object))
            picture->PictureChanged = true;
        if (!object->Name().isEmpty())
            script.AddObject(object->Name(), object);
    }
    script.AddObject(QStringLiteral("Report"), this);
    script.AddObject(QStringLiteral("Engine"), engine_.get());
    script.AddObject(QStringLiteral("Outline"), previewPages_ != nullptr ? previewPages_->Outline() : nullptr);
    script.AddVariable(QStringLiteral("Value"), QStringLiteral("Variant"), Variant::NullValue());
    script.AddVariable(QStringLiteral("Self"), QStringLiteral("TrpView"), Variant::NullValue());
    AddScriptMethods(script);

    // This must follow the AddVariable calls, since it finds the variables those calls created.
    localValue_ = script.FindLocal(QStringLiteral("Value"));
    selfValue_ = script.FindLocal(QStringLiteral("Self"));
    script.Lines = scriptText_;
    script.SyntaxType = ScriptLanguage;
    // Compiling comes after every name is registered, so the script text can refer to all of them.
    if (script.Compile())
        return true;
    AddError(FormatResource(GetResourcesInstance().Get(u"clScrError"),
                            {Variant(script.ErrorPos), Variant(script.ErrorMsg)}));
    return false;
}

void TrpReport::AddFunction(const QString& declaration, const QString& category, const QString& description)
{
    // With AddedBy cleared, ClearItems(this) in PrepareScript never removes the function.
    TscScript& script = *script_;
    // Owned by no report item: it survives every preparation of the script.
    const auto unowned = SetForScope(script.AddedBy, nullptr);
    // The handler exists before AddMethod returns the method's name. The shared string lets the
    // handler see the name filled in afterwards and pass it to OnUserFunction; without that
    // callback the handler returns an empty Variant.
    auto name = std::make_shared<QString>();
    TscMethodHelper* method = script.AddMethod(
        declaration,
        [this, name](TscCallFrame& frame) {
            if (!OnUserFunction)
                return Variant();
            return OnUserFunction(*name, frame.Args);
        },
        category, description);
    *name = method->Name();
}

// --- values --------------------------------------------------------------------------------

Variant TrpReport::SystemVariable(int index) const
{
    // The index follows the order of kSystemVariables in GetValue.
    TrpCustomEngine* engine = engine_.get();
    TrpCustomPreviewPages* pages = previewPages_.get();
    switch (index) {
    case 0: // Date
    case 1: { // Time
        double start = 0;
        // During a run, Date and Time are the engine's start values. Otherwise the clock's integer
        // part is the date and its fraction the time: 45000.75 gives Date 45000 and Time 0.75.
        if (engine != nullptr && engine->Running)
            start = index == 0 ? engine->StartDate : engine->StartTime;
        else {
            const double now = ReportServices::Clock().Now();
            start = index == 0 ? std::floor(now) : now - std::floor(now);
        }
        return Variant::FromDateTime(start);
    }
    case 2: // Page
        return Variant(pages != nullptr ? pages->GetLogicalPageNo() : int32_t{0});
    case 3: // Page#
        // CurPage counts from zero, so the first page reads as 1.
        return Variant(pages != nullptr ? pages->CurPage + 1 : int32_t{0});
    case 4: // TotalPages
        return Variant(pages != nullptr ? pages->GetLogicalTotalPages() : int32_t{0});
    case 5: // TotalPages#
        return Variant(engine != nullptr ? engine->TotalPages : int32_t{0});
    case 6: // Line
        return Variant(engine != nullptr ? engine->CurLine : int32_t{0});
    case 7: // Line#
        return Variant(engine != nullptr ? engine->CurLineThrough : int32_t{0});
    case 8: // CopyName#
        // CopyName# reads the global variable "CopyName0".
        return GlobalVariables().GetValue(QStringLiteral("CopyName0"));
    default:
        return Variant::NullValue();
    }
}

// Tries six sources in order, and the first that knows the name wins. A data-set field therefore
// shadows a system variable of the same name. The result is false only when no source answers.
bool TrpReport::GetValue(const QString& name, Variant& value)
{
    // 1. A field of a data set: DataSet."Field".
    TrpDataSet* dataSet = nullptr;
    QString field;
    GetDatasetAndField(name, dataSet, field);
    if (dataSet != nullptr && !field.isEmpty()) {
        value = dataSet->GetValue(field);
        // With ConvertNulls, a Null numeric field reads as 0, a Null string field as "" and a Null
        // boolean field as false. Other field types stay Null, and a found field returns true even
        // when its value is Null.
        if (value.IsNull() && engineOptions_.ConvertNulls) {
            switch (dataSet->GetFieldType(field)) {
            case fftNumeric:
                value = Variant(int32_t{0});
                break;
            case fftString:
                value = Variant(QString());
                break;
            case fftBoolean:
                value = Variant(false);
                break;
            }
        }
        return true;
    }

    // 2. The system variables.
    static const char16_t* const kSystemVariables[] = {u"Date",        u"Time", u"Page",  u"Page#",    u"TotalPages",
                                                       u"TotalPages#", u"Line", u"Line#", u"CopyName#"};
    for (int i = 0; i < static_cast<int>(std::size(kSystemVariables)); ++i) {
        // The match ignores case, so "page#" selects index 3.
        if (name.compare(QStringView(kSystemVariables[i]), Qt::CaseInsensitive) == 0) {
            value = SystemVariable(i);
            return true;
        }
    }

    // 3. The application's own values.
    if (OnGetValue) {
        // A handler signals "not mine" by leaving the value Unassigned; Null counts as an answer.
        Variant assigned;
        OnGetValue(name, assigned);
        if (!assigned.IsUnassigned()) {
            value = assigned;
            return true;
        }
    }
    if (OnNewGetValue) {
        Variant assigned;
        OnNewGetValue(*this, name, assigned);
        if (!assigned.IsUnassigned()) {
            value = assigned;
            return true;
        }
    }

    // 4. A report variable; a one-line text is an expression. A variable whose expression
    // refers back to it is not looked up again while it is computed (the name then reads as an
    // unknown one, an error instead of endless recursion).
    const int index = variables_.IndexOf(name);
    // A name starting with a space skips both report and global variables. A name already being
    // evaluated, or a nesting depth of kMaxVariableNesting, also skips this step.
    if (index >= 0 && !name.startsWith(u' ') && !evaluatingVariables_.contains(name, Qt::CaseInsensitive) &&
        evaluatingVariables_.size() < kMaxVariableNesting) {
        const Variant& stored = variables_.Items(index)->Value;
        // Non-strings and strings containing CR LF are returned as stored; only a one-line string
        // is evaluated.
        if (!stored.IsString() || stored.AsString().contains(QStringLiteral("\r\n"))) {
            value = stored;
            return true;
        }
        // The guard pops the name even when Calc throws. For example, with A = "B+1" and B = "A",
        // computing A evaluates B, whose inner A skips this step.
        evaluatingVariables_ << name;
        const ScopeGuard pop([this] { evaluatingVariables_.removeLast(); });
        value = Calc(stored.AsString());
        return true;
    }

    // 5. The process-wide variables.
    TrpVariables& globals = GlobalVariables();
    if (const int global = globals.IndexOf(name); global >= 0 && !name.startsWith(u' ')) {
        value = globals.Items(global)->Value;
        return true;
    }

    // 6. A variable of the script (not a routine, not a native function).
    if (TscCustomVariable* local = script_->FindLocal(name)) {
        // Routines and native functions are excluded, so only data variables answer.
        if (dynamic_cast<TscProcVariable*>(local) == nullptr && dynamic_cast<TscMethodHelper*>(local) == nullptr) {
            value = local->GetValue();
            return true;
        }
    }
    return false;
}

// Text that GetValue knows as a name returns without compiling. Otherwise the expression cache
// evaluates it in the given script, or the report's own when none is given. On error, Calc records
// the message in Errors only for callers outside the script, and it always throws ECalcError.
Variant TrpReport::Calc(const QString& expression, TscScript* script, bool fromScript)
{
    if (script == nullptr)
        script = script_.get();
    Variant value;
    if (GetValue(expression, value))
        return value;
    QString error;
    QString errorClass;
    value = expressionCache_->Calc(expression, error, script, &errorClass);
    if (error.isEmpty())
        return value;
    // A float divided by zero may be wanted quietly; an integer division by zero never is.
    if (errorClass == u"EZeroDivide" && engineOptions_.IgnoreDevByZero)
        return value;
    QString message;
    if (fromScript) {
        message = GetResourcesInstance().Get(u"clErrorInExp") + u' ' + error;
    } else {
        // Outside the script, the message names the current object when one is set, as in "Memo1:
        // message".
        message = CurObject.isEmpty() ? error : CurObject + QStringLiteral(": ") + error;
        AddError(message);
    }
    throw ECalcError(message.toStdString());
}

// --- event calls ---------------------------------------------------------------------------

bool TrpReport::EventsRun(const QString& eventName, bool runAlways) const
{
    // An empty event name never runs. With runAlways, engine state does not matter; otherwise
    // handlers run only while the engine is running.
    return !eventName.isEmpty() && (runAlways || (engine_ != nullptr && engine_->Running));
}

void TrpReport::DoNotifyEvent(TrpComponent* sender, const QString& eventName, bool runAlways)
{
    if (!EventsRun(eventName, runAlways))
        return;
    // The handler receives one argument: the sender as an object handle.
    Variant arguments[] = {ObjectHandles::ToVariant(sender)};
    script_->CallFunction(eventName, std::span<Variant>(arguments));
}

void TrpReport::DoParamEvent(const QString& eventName, std::vector<Variant>& parameters, bool runAlways)
{
    if (!EventsRun(eventName, runAlways))
        return;
    // The handler gets a span over the caller's vector, which DoPreviewClick reads back after the
    // call.
    script_->CallFunction(eventName, std::span<Variant>(parameters));
}

namespace {

// Only report components and pages carry print events; for other objects the empty name makes
// EventsRun refuse.
QString ScriptEventOf(const TrpComponent& object, bool before)
{
    if (const auto* component = dynamic_cast<const TrpReportComponent*>(&object))
        return before ? component->OnBeforePrint : component->OnAfterPrint;
    if (const auto* page = dynamic_cast<const TrpReportPage*>(&object))
        return before ? page->OnBeforePrint : page->OnAfterPrint;
    return QString();
}

} // namespace

void TrpReport::DoBeforePrint(TrpComponent* object)
{
    if (object == nullptr)
        return;
    // The application callback runs before the script handler.
    if (OnBeforePrint)
        OnBeforePrint(*object);
    DoNotifyEvent(object, ScriptEventOf(*object, true));
}

void TrpReport::DoAfterPrint(TrpComponent* object)
{
    if (object == nullptr)
        return;
    if (OnAfterPrint)
        OnAfterPrint(*object);
    DoNotifyEvent(object, ScriptEventOf(*object, false));
}

void TrpReport::DoPreviewClick(TrpView* view, int32_t button, uint32_t shift, bool& modified, bool doubleClick)
{
    if (view == nullptr)
        return;
    // The arguments are the view handle, the button, the shift state as Int32 and the modified
    // flag. The true argument below lets these handlers run without a running engine.
    std::vector<Variant> parameters{ObjectHandles::ToVariant(view), Variant(button),
                                    Variant(static_cast<int32_t>(shift)), Variant(modified)};
    DoParamEvent(doubleClick ? view->OnPreviewDblClick : view->OnPreviewClick, parameters, true);
    // The script's modified value is passed on to the application handler, which may change it
    // again through the reference.
    modified = parameters[3].ToBoolean();
    const auto& handler = doubleClick ? OnDblClickObject : OnClickObject;
    if (handler)
        handler(*view, button, shift, modified);
}

QString TrpReport::QuotedText(const QString& text) const
{
    // The literal is written in the syntax of the current script language.
    return ScStringLiteral(ScriptLanguage, text);
}
