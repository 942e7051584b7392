/*
 * Builds the interpreter's program (routines, variables, statements, expressions) from a program
 * tree, either the one TscILParser made or one loaded from saved compiled code. ParseILScript is
 * the entry point: it resets the builder's state, calls BuildProgram on the <program> root and
 * turns any thrown error into ErrorMsg, ErrorPos and ErrorUnit on the script. BuildProgram first
 * declares every routine of a tree, then walks the tree's children through BuildStatement.
 * BuildStatement dispatches on the lower-case element name to one Build method per statement kind;
 * each method appends its statement to the list it is given with NewStatement and registers it
 * with Finish. FErrorPos tracks the element being built, FUnitName the unit, FDepth the nesting
 * (bounded by kScMaxNesting) and FWithList the hidden names of the enclosing with statements;
 * values needed at build time (constants, array bounds, parameter defaults) are evaluated at once
 * through the script.
 */
#include "sc_iilparser_build.h"

#include "sc_iconsts.h"
#include "sc_iilparser.h"
#include "sc_iinterpreter_script.h"
#include "sc_itools_types.h"
#include "sc_xml.h"

#include "platform/DateTime.h"
#include "report/core/ScopeGuard.h"
#include "report/core/ScriptErrors.h"

#include <new>

namespace {

// The initial value of a variable of a type: False, an empty text, 0 or Null.
Variant InitialValue(TscVarType typ)
{
    // Used both for plain variables and for each array element. fvtClass starts as the integer 0,
    // and every type not listed, Variant among them, starts as Null.
    switch (typ) {
    case fvtBool:
        return Variant(false);
    case fvtChar:
    case fvtString:
        return Variant(QString());
    case fvtInt:
    case fvtClass:
        return Variant(int32_t{0});
    case fvtInt64:
        return Variant(int64_t{0});
    case fvtFloat:
        return Variant(0.0);
    default:
        return Variant::NullValue();
    }
}

} // namespace

// Counts one level of the program being built. The count lives in the builder and is shared by
// every nested Build call, so a tree deeper than kScMaxNesting fails with the too-deep message
// instead of recursing further.
TscProgramBuilder::DepthScope::DepthScope(TscProgramBuilder& builder) : FBuilder(builder)
{
    // When Fail throws here the destructor never runs and FDepth stays raised, which is why
    // ParseILScript resets it to 0 before each build.
    if (++FBuilder.FDepth > kScMaxNesting)
        FBuilder.Fail(FormatScMessage(TscMessage::SScriptTooDeep, QString::number(kScMaxNesting)));
    ScCheckStack();
}

TscProgramBuilder::DepthScope::~DepthScope()
{
    --FBuilder.FDepth;
}

QString TscProgramBuilder::Lower(const TscXMLItem* x)
{
    // The scratch string lives only for this call, so the result is returned as a copy. Callers
    // that want a reference use LowerName with a scratch string of their own.
    QString scratch;
    return LowerName(x, scratch);
}

const QString& TscProgramBuilder::LowerName(const TscXMLItem* x, QString& scratch)
{
    // The parser's names come from the grammar in lower case already: shared, not copied.
    const QString& name = x->Name();
    // Looks for anything that case folding could change: an ASCII capital or any non-ASCII
    // character. Example: "ifstmt" has neither and is returned as is. "IfStmt" is lowered into
    // scratch, and the returned reference is then valid only while scratch lives.
    for (const QChar c : name) {
        if (c.unicode() >= 128 || (c.unicode() >= 'A' && c.unicode() <= 'Z')) {
            scratch = name.toLower();
            return scratch;
        }
    }
    return name;
}

bool TscProgramBuilder::Named(const TscXMLItem* x, const char* name)
{
    // The parser's names are the grammar's, in lower case: the same characters first.
    const QString& given = x->Name();
    // Fast path: compares the ASCII name with the element name character by character, exactly,
    // and stops at the first difference or at the end of either name.
    qsizetype i = 0;
    while (name[i] != 0 && i < given.size() && given[i].unicode() == static_cast<unsigned char>(name[i]))
        ++i;
    // Both names ended together, so they are equal. Example: "program" against "program" matches
    // here. "Program" stops at i = 0 and falls through to the case-insensitive compare, which also
    // accepts it.
    if (name[i] == 0 && i == given.size())
        return true;
    return x->Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

QString TscProgramBuilder::Quoted(const QString& name)
{
    return u'\'' + name + u'\'';
}

// With a parser, the builder takes the parser's declare-variables setting and language. With no
// parser, the builder keeps its own defaults, and LookupType sees only the program's own aliases.
TscProgramBuilder::TscProgramBuilder(TscScript* script, const TscILParser* parser) : FScript(script), FParser(parser)
{
    if (parser != nullptr) {
        FNeedDeclareVars = parser->NeedDeclareVars();
        const QString& language = parser->LangName();
        // The size test comes first, so a name of another length skips the comparison. For the two
        // languages named here FShortCircuit becomes Always, and BuildCase then makes break end a
        // case.
        if ((language.size() == 7 && language.compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0) ||
            (language.size() == 9 && language.compare(QLatin1String("R++Idirud"), Qt::CaseInsensitive) == 0))
            FShortCircuit = TscShortCircuit::Always;
    }
}

// --- Errors and checked access --------------------------------------------------------------

void TscProgramBuilder::Fail(const QString& message)
{
    // QString::toStdString gives UTF-8, which the fromStdString in ParseILScript reads back, so no
    // message text is lost on the way.
    throw EScriptException(message.toStdString());
}

void TscProgramBuilder::SetPos(const TscXMLItem* x)
{
    // FErrorPos follows the last element that had its position taken. A later failure therefore
    // reports where building stood, and CreateVariable also reads it as a variable's position.
    x->PosIfExists(FErrorPos);
}

const TscXMLItem* TscProgramBuilder::Child(const TscXMLItem* x, int index)
{
    // The tree may come from saved compiled code through OnGetILUnit, so a missing child is
    // reported as an invalid-tree error instead of becoming an out-of-range access.
    if (index < 0 || index >= x->Count())
        Fail(ScMessage(TscMessage::SInvalidProgramTree));
    return x->Items(index);
}

// --- Programs -------------------------------------------------------------------------------

bool TscProgramBuilder::ParseILScript(const TscXMLItem* root)
{
    // Clears the state of an earlier build: the with names, the unit name and the depth.
    FWithList.clear();
    FScript->ErrorUnit.clear();
    FUnitName.clear();
    FDepth = 0;
    try {
        // A null root, or a root that is not <program>, is rejected before anything is built.
        if (root == nullptr || !Named(root, "program"))
            Fail(ScMessage(TscMessage::SInvalidProgramTree));
        BuildProgram(root, FScript);
    } catch (const std::bad_alloc&) {
        FScript->ErrorMsg = QString::fromStdString(EOutOfMemory().Message());
        FScript->ErrorPos = FErrorPos;
        FScript->ErrorUnit = FUnitName;
        return false;
    } catch (const platform::Exception& error) {
        FScript->ErrorMsg = QString::fromStdString(error.Message());
        // An exception with no text still yields a message, so a failed build never leaves
        // ErrorMsg empty.
        if (FScript->ErrorMsg.isEmpty())
            FScript->ErrorMsg = ScMessage(TscMessage::SInvalidProgramTree);
        FScript->ErrorPos = FErrorPos;
        FScript->ErrorUnit = FUnitName;
        return false;
    }
    // On success only the position is cleared; ErrorMsg keeps what it held.
    FScript->ErrorPos.clear();
    return true;
}

void TscProgramBuilder::BuildProgram(const TscXMLItem* element, TscScript* program)
{
    DepthScope depth(*this);
    // LookupType reads a program's own types aliases through FProgRoot. Saving and restoring it
    // lets a routine body or a unit, each built by a nested BuildProgram, use its own tree and
    // then hand the outer one back.
    const TscXMLItem* savedRoot = FProgRoot;
    FProgRoot = element;
    // Routines first, wherever they stand, so that a routine can be called above its text.
    DeclareRoutines(element, program, 0);
    BuildChildren(element, program, program->Statement());
    FProgRoot = savedRoot;
}

void TscProgramBuilder::DeclareRoutines(const TscXMLItem* element, TscScript* program, int depth)
{
    // This walk does not use DepthScope, so it bounds its own recursion with the same limit.
    if (depth > kScMaxNesting)
        Fail(FormatScMessage(TscMessage::SScriptTooDeep, QString::number(kScMaxNesting)));
    for (int i = 0; i < element->Count(); ++i) {
        const TscXMLItem* child = element->Items(i);
        const QString name = Lower(child);
        // A routine is declared in program, and its own children are not searched here. Routines
        // nested in a routine are declared later, when BuildRoutineBody builds that routine's body
        // through BuildProgram. Included units (uses) are skipped too and are declared when
        // BuildUses builds their trees. Expressions, designators, declarations and types are not
        // searched.
        if (Is(name, u"procedure") || Is(name, u"function")) {
            SetPos(child);
            DeclareRoutine(child, program, Is(name, u"function"));
        } else if (name != u"uses" && name != u"expr" && name != u"dsgn" && name != u"var" && name != u"const" &&
                   name != u"types" && name != u"program") {
            // Every statement container: a routine declared inside a block belongs to the
            // program too.
            DeclareRoutines(child, program, depth + 1);
        }
    }
}

void TscProgramBuilder::DeclareRoutine(const TscXMLItem* element, TscScript* program, bool isFunction)
{
    QString name;
    QString typeName = QStringLiteral("Variant");
    // The name comes from the `name` child. A procedure without one takes its first child's text;
    // a function without one fails as an invalid tree.
    const int nameIndex = element->Find(QStringLiteral("name"));
    if (nameIndex >= 0)
        name = element->Items(nameIndex)->TextProp();
    else if (!isFunction && element->Count() > 0)
        name = element->Items(0)->TextProp();
    if (name.isEmpty())
        Fail(ScMessage(TscMessage::SInvalidProgramTree));
    TscTypeRec result{fvtVariant, typeName};
    if (isFunction) {
        const int typeIndex = element->Find(QStringLiteral("type"));
        if (typeIndex >= 0) {
            const QString declared = element->Items(typeIndex)->TextProp();
            // A function declared void is built as a procedure, with no result type.
            if (declared.compare(QLatin1String("void"), Qt::CaseInsensitive) == 0)
                isFunction = false;
            else
                result = LookupType(declared, program);
        }
    }
    // The routine is added to program before its parameters, so that each parameter is declared in
    // the routine's own scope, proc->Prog().
    CheckRedeclared(name, program);
    auto routine = std::make_unique<TscProcVariable>(name, isFunction ? result.Typ : fvtVariant,
                                                     isFunction ? result.TypeName : QString(), program, isFunction);
    routine->SourcePos = element->Prop(QStringLiteral("pos"));
    routine->SourceUnit = FUnitName;
    TscProcVariable* proc = program->AddItem(name, std::move(routine));

    for (int i = 0; i < element->Count(); ++i) {
        const TscXMLItem* parameters = element->Items(i);
        if (!Named(parameters, "parameters"))
            continue;
        // There are two by-reference marks. A `varparams` element marks the whole `var` group that
        // follows it, while a `varparam` element inside a group marks only the next ident.
        // Example: varparam, ident a, ident b makes a by reference and b by value.
        bool byReferenceGroup = false;
        for (int g = 0; g < parameters->Count(); ++g) {
            const TscXMLItem* group = parameters->Items(g);
            SetPos(group);
            if (Named(group, "varparams")) {
                byReferenceGroup = true;
                continue;
            }
            if (!Named(group, "var"))
                Fail(ScMessage(TscMessage::SInvalidProgramTree));
            bool byReferenceNext = false;
            for (int k = 0; k < group->Count(); ++k) {
                const TscXMLItem* item = group->Items(k);
                if (Named(item, "varparam")) {
                    byReferenceNext = true;
                } else if (Named(item, "ident")) {
                    SetPos(item);
                    const QString paramName = item->TextProp();
                    CheckRedeclared(paramName, proc->Prog());
                    std::unique_ptr<TscCustomVariable> created = CreateVariable(
                        paramName, group, proc->Prog(), nullptr, true, byReferenceGroup || byReferenceNext);
                    // The cast holds because CreateVariable with isParam true makes a TscParamItem
                    // on every path, arrays included.
                    std::unique_ptr<TscParamItem> param(static_cast<TscParamItem*>(created.release()));
                    // The value CreateVariable gave the parameter, its initial value or its
                    // evaluated `init` expression, becomes its default.
                    param->DefValue = param->PValue();
                    TscParamItem* raw = param.get();
                    proc->AddParam(std::move(param));
                    // The parameter is also registered by name in the routine's scope, so that
                    // references in the body find it.
                    proc->Prog()->AddReference(paramName, raw);
                    byReferenceNext = false;
                }
            }
            // A group mark lasts for one group only.
            byReferenceGroup = false;
        }
    }
}

void TscProgramBuilder::BuildChildren(const TscXMLItem* x, TscScript* program, TscStatement* list, int from)
{
    // from skips the leading children a statement has already used, such as a condition or loop
    // bounds; each remaining child is built as a statement of list.
    for (int i = from; i < x->Count(); ++i)
        BuildStatement(x->Items(i), program, list);
}

template <typename T>
T* TscProgramBuilder::NewStatement(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    // The statement is added to list at once, before its own children are built. list thus keeps
    // the tree's order, and nested statements land inside the statement afterwards. The statement
    // takes the element's pos and the current unit.
    auto statement = std::make_unique<T>(program, FUnitName, x->Prop(QStringLiteral("pos")));
    T* raw = statement.get();
    list->Add(std::move(statement));
    return raw;
}

void TscProgramBuilder::Finish(TscStatement* statement)
{
    // Registers the statement's unit and position with the script as a code line. It is called
    // once each statement is complete.
    FScript->AddCodeLine(FUnitName, statement->SourcePos());
}

void TscProgramBuilder::BuildStatement(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    DepthScope depth(*this);
    SetPos(x);
    // Dispatch is on the lower-case element name. Here `procedure` and `function` only build a
    // routine's body, because DeclareRoutines has already declared the routine. `empty`, `types`,
    // `name`, `parameters` and `type` build nothing, and any other name is an invalid tree.
    const QString name = Lower(x);
    if (Is(name, u"assignstmt"))
        BuildAssignment(x, program, list);
    else if (Is(name, u"callstmt"))
        BuildCall(x, program, list);
    else if (Is(name, u"ifstmt"))
        BuildIf(x, program, list);
    else if (Is(name, u"casestmt"))
        BuildCase(x, program, list);
    else if (Is(name, u"forstmt"))
        BuildFor(x, program, list);
    else if (Is(name, u"vbforstmt"))
        BuildVbFor(x, program, list);
    else if (Is(name, u"cppforstmt"))
        BuildCppFor(x, program, list);
    else if (Is(name, u"whilestmt"))
        BuildWhile(x, program, list);
    else if (Is(name, u"repeatstmt"))
        BuildRepeat(x, program, list);
    else if (Is(name, u"trystmt"))
        BuildTry(x, program, list);
    else if (Is(name, u"break"))
        Finish(NewStatement<TscBreakStmt>(x, program, list));
    else if (Is(name, u"continue"))
        Finish(NewStatement<TscContinueStmt>(x, program, list));
    else if (Is(name, u"exit"))
        Finish(NewStatement<TscExitStmt>(x, program, list));
    else if (Is(name, u"return"))
        BuildReturn(x, program, list);
    else if (Is(name, u"with"))
        BuildWith(x, program, list);
    else if (Is(name, u"delete"))
        BuildDelete(x, program, list);
    else if (Is(name, u"compoundstmt"))
        BuildChildren(x, program, list);
    else if (Is(name, u"uses"))
        BuildUses(x, program);
    else if (Is(name, u"var"))
        BuildVar(x, program, list);
    else if (Is(name, u"const"))
        BuildConst(x, program);
    else if (Is(name, u"procedure") || Is(name, u"function"))
        BuildRoutineBody(x, program);
    else if (name != u"empty" && name != u"types" && name != u"name" && name != u"parameters" && name != u"type")
        Fail(ScMessage(TscMessage::SInvalidProgramTree));
}

// --- Names and types ------------------------------------------------------------------------

void TscProgramBuilder::CheckRedeclared(const QString& name, TscScript* program)
{
    // Only FindLocal on program is consulted, not Find.
    if (name.isEmpty())
        Fail(ScMessage(TscMessage::SInvalidProgramTree));
    if (program->FindLocal(name) != nullptr)
        Fail(ScMessage(TscMessage::SIdRedeclared) + Quoted(name));
}

TscCustomVariable* TscProgramBuilder::LookupVariable(const QString& name, TscScript* program)
{
    if (TscCustomVariable* item = program->Find(name))
        return item;
    // Otherwise, when the grammar lets variables go undeclared, the name becomes a new Variant
    // variable. That variable is added to FScript, the top-level script, not to program, so an
    // undeclared name first met inside a routine is shared by the whole script.
    if (FNeedDeclareVars)
        Fail(ScMessage(TscMessage::SIdUndeclared) + Quoted(name));
    auto variable = std::make_unique<TscVariable>(name, fvtVariant, QStringLiteral("Variant"));
    variable->SourcePos = FErrorPos;
    variable->SourceUnit = FUnitName;
    variable->OnGetVarValue = FScript->OnGetVarValue;
    return FScript->AddItem(name, std::move(variable));
}

TscTypeRec TscProgramBuilder::LookupType(const QString& name, TscScript* program)
{
    // Example: when the program's types element has a child named name with type="T", T is looked
    // up instead. The program's own aliases come before the grammar's, and the first alias found
    // wins.
    QString typeName = name;
    // Aliases of the program being built, then of the grammar.
    const TscXMLItem* aliasSources[2] = {nullptr, FParser != nullptr ? FParser->GrammarTypes() : nullptr};
    if (FProgRoot != nullptr) {
        const int index = FProgRoot->Find(QStringLiteral("types"));
        if (index >= 0)
            aliasSources[0] = FProgRoot->Items(index);
    }
    for (const TscXMLItem* types : aliasSources) {
        if (types == nullptr)
            continue;
        const int index = types->Find(name);
        if (index >= 0) {
            typeName = types->Items(index)->Prop(QStringLiteral("type"));
            break;
        }
    }
    // The resolved name must be a symbol the program can find. A class descriptor gives fvtClass
    // with its name; an enum keeps its own type name, or the resolved name when it has none;
    // anything else gives its type and name. An unknown name fails, quoting the name as written.
    if (TscCustomVariable* symbol = program->Find(typeName)) {
        if (auto* descriptor = dynamic_cast<TscClassVariable*>(symbol))
            return {fvtClass, descriptor->Name()};
        if (symbol->Typ == fvtEnum)
            return {fvtEnum, symbol->TypeName.isEmpty() ? typeName : symbol->TypeName};
        return {symbol->Typ, symbol->Name()};
    }
    Fail(ScMessage(TscMessage::SUnknownType) + Quoted(name));
}

void TscProgramBuilder::CheckAssign(const TscCustomVariable* target, const TscCustomVariable* value)
{
    // The message quotes both full type names, target first.
    if (!IsAssignCompatible(target, value, FScript))
        Fail(ScMessage(TscMessage::SIncompatibleTypes) + QStringLiteral(": ") + Quoted(target->GetFullTypeName()) +
             QStringLiteral(", ") + Quoted(value->GetFullTypeName()));
}

Variant TscProgramBuilder::EvaluateNow(TscExpression* expression)
{
    // Runs the expression through the script now, at build time. Constants, array bounds and
    // parameter defaults can therefore use only what already has a value while the program is
    // being built.
    return FScript->RunExpression(*expression);
}

// --- Declarations ---------------------------------------------------------------------------

void TscProgramBuilder::BuildVar(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    // Only ident children declare variables. The type, array and init children belong to those
    // names and are read by CreateVariable.
    for (int i = 0; i < x->Count(); ++i) {
        const TscXMLItem* item = x->Items(i);
        if (!Named(item, "ident"))
            continue;
        SetPos(item);
        const QString name = item->TextProp();
        // Each name is checked and added before the next one, so declaring the same name twice in
        // one declaration fails as a redeclaration.
        CheckRedeclared(name, program);
        std::unique_ptr<TscCustomVariable> variable = CreateVariable(name, x, program, list, false, false);
        program->Add(name, std::move(variable));
    }
}

std::unique_ptr<TscCustomVariable> TscProgramBuilder::CreateVariable(const QString& name,
                                                                     const TscXMLItem* declaration,
                                                                     TscScript* program, TscStatement* list,
                                                                     bool isParam, bool byReference)
{
    // Taken before building the array bounds and the init moves FErrorPos, so the variable keeps
    // the position of its name.
    const QString startPos = FErrorPos;
    // The first `type` child names the type; when it is not the first child the names come
    // first (Pascal form), otherwise the type does (C form).
    QString typeText = QStringLiteral("Variant");
    bool pascalForm = true;
    const int typeIndex = declaration->Find(QStringLiteral("type"));
    if (typeIndex >= 0) {
        typeText = declaration->Items(typeIndex)->TextProp();
        pascalForm = typeIndex != 0;
    }
    TscTypeRec type = LookupType(typeText, program);

    // The children that belong to this name: up to the next name in the C form, all of them
    // in the Pascal form.
    const TscXMLItem* arrayElement = nullptr;
    const TscXMLItem* initElement = nullptr;
    int identIndex = -1;
    // Finds this name's ident child, ignoring case. CheckRedeclared has already rejected a name
    // declared twice in the scope, so the first match is the right one.
    for (int i = 0; i < declaration->Count(); ++i) {
        const TscXMLItem* child = declaration->Items(i);
        if (Named(child, "ident") && child->TextProp().compare(name, Qt::CaseInsensitive) == 0) {
            identIndex = i;
            break;
        }
    }
    if (identIndex < 0)
        Fail(ScMessage(TscMessage::SInvalidProgramTree));
    // Example in C form, with children type, ident a, array, ident b, init: a takes the array and
    // stops at ident b, and b takes the init. In Pascal form every array and init after the name's
    // ident applies, so all the names of one declaration share them.
    for (int i = identIndex + 1; i < declaration->Count(); ++i) {
        const TscXMLItem* child = declaration->Items(i);
        if (!pascalForm && Named(child, "ident"))
            break;
        if (Named(child, "array"))
            arrayElement = child;
        else if (Named(child, "init"))
            initElement = child;
    }

    std::unique_ptr<TscCustomVariable> variable;
    // Parameters always become TscParamItem, told whether they have a default and whether they are
    // passed by reference. Char and string variables become TscStringVariable.
    if (isParam)
        variable = std::make_unique<TscParamItem>(name, type.Typ, type.TypeName, initElement != nullptr, byReference);
    else if (type.Typ == fvtChar || type.Typ == fvtString)
        variable = std::make_unique<TscStringVariable>(name, type.Typ, type.TypeName);
    else
        variable = std::make_unique<TscVariable>(name, type.Typ, type.TypeName);
    // The initial value goes in through SetValue. Types other than char and string also get it in
    // PValue directly.
    variable->SetValue(InitialValue(type.Typ));
    if (type.Typ != fvtChar && type.Typ != fvtString)
        variable->PValue() = InitialValue(type.Typ);
    variable->SourcePos = startPos;
    variable->SourceUnit = FUnitName;
    variable->OnGetVarValue = FScript->OnGetVarValue;

    if (arrayElement != nullptr) {
        std::vector<VariantArrayBound> bounds;
        for (int i = 0; i < arrayElement->Count(); ++i) {
            const TscXMLItem* dim = arrayElement->Items(i);
            if (!Named(dim, "dim"))
                continue;
            SetPos(dim);
            std::vector<int32_t> values;
            QString previousSpan;
            for (int k = 0; k < dim->Count(); ++k) {
                if (!Named(dim->Items(k), "expr"))
                    continue;
                // A size alone reaches the tree twice when the range alternative, tried first,
                // left its first expression behind: the same text is one bound, not a range.
                const QString span = dim->Items(k)->Prop(QStringLiteral("pos")) + u'-' +
                                     dim->Items(k)->Prop(QStringLiteral("pos1"));
                if (span == previousSpan)
                    continue;
                previousSpan = span;
                std::unique_ptr<TscExpression> bound = BuildExpression(dim->Items(k), program);
                values.push_back(EvaluateNow(bound.get()).ToInt32(FScript->Settings()));
            }
            // One value n is a size, so the bounds are 0 to n-1: a size of 5 gives 0..4. Two
            // values are the low and high bounds, so 1 and 3 give 1..3. Any other count is an
            // invalid tree.
            if (values.size() == 2)
                bounds.push_back({values[0], values[1]});
            else if (values.size() == 1)
                bounds.push_back({0, values[0] - 1});
            else
                Fail(ScMessage(TscMessage::SInvalidProgramTree));
        }
        // An array element with no dim gets one dimension holding a single element, 0..0.
        if (bounds.empty())
            bounds.push_back({0, 0});
        Variant array = Variant::CreateArray(bounds);
        // Elements start as the element type's initial value, as variables do.
        const Variant initial = InitialValue(type.Typ);
        if (!initial.IsNull() && array.ArrayElementCount() > 0) {
            // Walks every index like an odometer, with the first dimension moving fastest.
            // Example: bounds 0..1 and 0..2 give six elements, set in the order (0,0), (1,0),
            // (0,1), (1,1), (0,2), (1,2). The loop runs ArrayElementCount times and only when the
            // initial value is not Null.
            std::vector<int32_t> index(bounds.size());
            for (size_t d = 0; d < bounds.size(); ++d)
                index[d] = bounds[d].Low;
            for (int64_t n = 0; n < array.ArrayElementCount(); ++n) {
                array.SetArrayItem(index, initial);
                for (size_t d = 0; d < bounds.size(); ++d) {
                    if (++index[d] <= bounds[d].High)
                        break;
                    index[d] = bounds[d].Low;
                }
            }
        }
        // A nameless helper describing the number of dimensions and the element type is added to
        // program, and the variable links to it through RefItem.
        auto helper = std::make_unique<TscArrayHelper>(QString(), static_cast<int>(bounds.size()), type.Typ,
                                                       type.TypeName);
        TscArrayHelper* rawHelper = program->AddItem(QString(), std::move(helper));
        // A parameter keeps its TscParamItem and holds the array as its value. A variable is
        // replaced by a TscVariable of type Array that carries the name's position and unit.
        if (isParam) {
            variable->PValue() = array;
        } else {
            auto arrayVariable = std::make_unique<TscVariable>(name, fvtArray, QStringLiteral("Array"));
            arrayVariable->SourcePos = startPos;
            arrayVariable->SourceUnit = FUnitName;
            arrayVariable->PValue() = array;
            variable = std::move(arrayVariable);
        }
        variable->RefItem = rawHelper;
        variable->Typ = fvtArray;
    }

    if (initElement != nullptr) {
        if (initElement->Count() < 1)
            Fail(ScMessage(TscMessage::SInvalidProgramTree));
        SetPos(initElement);
        std::unique_ptr<TscExpression> initial = BuildExpression(Child(initElement, 0), program);
        // The initial expression must be assignment-compatible with the variable, arrays included.
        CheckAssign(variable.get(), initial.get());
        if (isParam) {
            // A parameter's default is evaluated once, now.
            variable->SetValue(EvaluateNow(initial.get()));
        } else if (list != nullptr) {
            // The initialisation runs where the declaration stands, each time it is reached.
            auto assignment = std::make_unique<TscAssignmentStmt>(program, FUnitName,
                                                                  declaration->Prop(QStringLiteral("pos")));
            // For a variable, the init becomes an assignment statement whose target designator
            // refers directly to the variable object being returned.
            auto target = std::make_unique<TscDesignator>(program);
            TscDesignatorItem* item = target->AddItem();
            item->Ref = variable.get();
            item->SourcePos = startPos;
            target->Finalize();
            assignment->FDesignator = std::move(target);
            assignment->FExpression = std::move(initial);
            assignment->Optimize();
            TscStatement* raw = assignment.get();
            list->Add(std::move(assignment));
            Finish(raw);
        }
    }
    return variable;
}

void TscProgramBuilder::BuildConst(const TscXMLItem* x, TscScript* program)
{
    // Child 0 is the name and child 1 the value.
    const TscXMLItem* nameItem = Child(x, 0);
    SetPos(nameItem);
    const QString name = nameItem->TextProp();
    CheckRedeclared(name, program);
    std::unique_ptr<TscExpression> expression = BuildExpression(Child(x, 1), program);
    // The constant takes the type of its value expression. The value is evaluated once, here, and
    // the constant is marked read-only.
    auto constant = std::make_unique<TscVariable>(name, expression->Typ, expression->TypeName);
    constant->PValue() = EvaluateNow(expression.get());
    constant->IsReadOnly = true;
    constant->SourcePos = nameItem->Prop(QStringLiteral("pos"));
    constant->SourceUnit = FUnitName;
    program->Add(name, std::move(constant));
}

void TscProgramBuilder::BuildRoutineBody(const TscXMLItem* x, TscScript* program)
{
    QString name;
    const int nameIndex = x->Find(QStringLiteral("name"));
    if (nameIndex >= 0)
        name = x->Items(nameIndex)->TextProp();
    else if (x->Count() > 0)
        name = x->Items(0)->TextProp();
    // The routine must have been declared in this very program by DeclareRoutines; a body without
    // a declaration is an invalid tree. The body is built in the routine's own scope.
    auto* routine = dynamic_cast<TscProcVariable*>(program->FindLocal(name));
    if (routine == nullptr)
        Fail(ScMessage(TscMessage::SInvalidProgramTree));
    BuildProgram(x, routine->Prog());
}

void TscProgramBuilder::BuildUses(const TscXMLItem* x, TscScript* program)
{
    // While a unit is built, FUnitName names it, so its statements, variables and errors carry the
    // unit's name. The outer name is restored afterwards.
    const QString savedUnit = FUnitName;
    FUnitName = x->Prop(QStringLiteral("unit"));
    // When OnGetILUnit supplies code, that code is loaded as a tree document and built in place of
    // the tree embedded in the uses element.
    if (FScript->OnGetILUnit) {
        // The owner may hold the unit as compiled code: then that tree is built instead.
        QString code;
        FScript->OnGetILUnit(FUnitName, code);
        if (!code.isEmpty()) {
            TscXMLDocument unit;
            unit.LoadFromBytes(code.toUtf8());
            if (!Named(unit.Root(), "program"))
                Fail(ScMessage(TscMessage::SInvalidProgramTree));
            // Units are built into the same program as the uses element, so their declarations
            // join the including scope.
            BuildProgram(unit.Root(), program);
            FUnitName = savedUnit;
            return;
        }
    }
    // Otherwise each child must be a unit's own <program> tree, and the trees are built in turn.
    for (int i = 0; i < x->Count(); ++i) {
        const TscXMLItem* unit = x->Items(i);
        if (!Named(unit, "program"))
            Fail(ScMessage(TscMessage::SInvalidProgramTree));
        BuildProgram(unit, program);
    }
    FUnitName = savedUnit;
}

// --- Statements -----------------------------------------------------------------------------

void TscProgramBuilder::BuildAssignment(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    // "Set x = value" wraps the assignment it makes.
    if (x->Count() == 1 && Named(x->Items(0), "assignstmt")) {
        BuildAssignment(x->Items(0), program, list);
        return;
    }
    const TscXMLItem* target = Child(x, 0);
    // The children are the target designator, an optional modificator, then the value.
    std::unique_ptr<TscDesignator> designator = DoDesignator(target, program, emNone);
    int next = 1;
    QString modificator;
    if (next < x->Count() && Named(x->Items(next), "modificator")) {
        modificator = x->Items(next)->TextProp();
        ++next;
    }
    std::unique_ptr<TscExpression> expression = BuildExpression(Child(x, next), program);
    SetPos(x);
    // These checks run after SetPos(x), so their errors point at the statement rather than at its
    // value.
    if (designator->IsReadOnly)
        Fail(ScMessage(TscMessage::SLeftCantAssigned));
    CheckAssign(designator.get(), expression.get());
    // Only the first character of the modificator chooses the statement. Example: a modificator
    // starting with '+' makes a TscAssignPlusStmt. Only a plain assignment lets the expression
    // optimize against its target.
    QChar symbol = modificator.isEmpty() ? QChar() : modificator[0];
    if (modificator.isEmpty())
        expression->Optimize(designator.get(), symbol);
    TscAssignmentStmt* statement;
    if (symbol == u'*')
        statement = NewStatement<TscAssignMulStmt>(x, program, list);
    else if (symbol == u'+')
        statement = NewStatement<TscAssignPlusStmt>(x, program, list);
    else if (symbol == u'-')
        statement = NewStatement<TscAssignMinusStmt>(x, program, list);
    else if (symbol == u'/')
        statement = NewStatement<TscAssignDivStmt>(x, program, list);
    else if (symbol.isNull())
        statement = NewStatement<TscAssignmentStmt>(x, program, list);
    else
        Fail(ScMessage(TscMessage::SInvalidProgramTree));
    statement->FDesignator = std::move(designator);
    statement->FExpression = std::move(expression);
    statement->Optimize();
    Finish(statement);
}

void TscProgramBuilder::BuildCall(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    // A second child, when present, must be "+" or "-". It is kept on the call statement, and such
    // a statement is rejected on a read-only target, as an assignment is.
    std::unique_ptr<TscDesignator> designator = DoDesignator(Child(x, 0), program, emNone);
    QString modificator;
    if (x->Count() > 1) {
        modificator = x->Items(1)->TextProp();
        if (modificator != u"+" && modificator != u"-")
            Fail(ScMessage(TscMessage::SInvalidProgramTree));
        SetPos(x);
        if (designator->IsReadOnly)
            Fail(ScMessage(TscMessage::SLeftCantAssigned));
    }
    auto* statement = NewStatement<TscCallStmt>(x, program, list);
    statement->FDesignator = std::move(designator);
    statement->FModificator = modificator;
    Finish(statement);
}

void TscProgramBuilder::BuildIf(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    // The condition is built before the statement is added. thenstmt children go into the if
    // statement itself and elsestmt children into FElseStmt; any other child is an invalid tree.
    std::unique_ptr<TscExpression> condition = BuildExpression(Child(x, 0), program);
    auto* statement = NewStatement<TscIfStmt>(x, program, list);
    statement->FCondition = std::move(condition);
    for (int i = 1; i < x->Count(); ++i) {
        const TscXMLItem* part = x->Items(i);
        if (Named(part, "thenstmt"))
            BuildChildren(part, program, statement);
        else if (Named(part, "elsestmt"))
            BuildChildren(part, program, statement->FElseStmt.get());
        else
            Fail(ScMessage(TscMessage::SInvalidProgramTree));
    }
    Finish(statement);
}

std::unique_ptr<TscSetExpression> TscProgramBuilder::BuildSet(const TscXMLItem* x, TscScript* program)
{
    DepthScope depth(*this);
    auto set = std::make_unique<TscSetExpression>();
    for (int i = 0; i < x->Count(); ++i) {
        const TscXMLItem* element = x->Items(i);
        if (Named(element, "expr"))
            set->AddElement(BuildExpression(element, program));
        else if (Named(element, "range"))
            set->AddElement(nullptr);
        else
            Fail(ScMessage(TscMessage::SInvalidProgramTree));
    }
    return set;
}

void TscProgramBuilder::BuildCase(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    std::unique_ptr<TscExpression> selector = BuildExpression(Child(x, 0), program);
    auto* statement = NewStatement<TscCaseStmt>(x, program, list);
    statement->FCondition = std::move(selector);
    // For the two languages set in the constructor, a break inside a case ends the case.
    statement->FBreakEndsCase = FShortCircuit == TscShortCircuit::Always;
    for (int i = 1; i < x->Count(); ++i) {
        const TscXMLItem* part = x->Items(i);
        SetPos(part);
        if (Named(part, "caseselector")) {
            // A selector whose statement is empty has only its set: it selects and does nothing.
            if (part->Count() != 1 && part->Count() != 2)
                continue;
            auto selector = std::make_unique<TscCaseSelector>(program, FUnitName, part->Prop(QStringLiteral("pos")));
            // The first child must be the set of values. BuildSet makes each expr child an element
            // of the set.
            const TscXMLItem* set = part->Items(0);
            if (!Named(set, "set"))
                Fail(ScMessage(TscMessage::SInvalidProgramTree));
            selector->FSetExpression = BuildSet(set, program);
            if (part->Count() == 2)
                BuildStatement(part->Items(1), program, selector.get());
            statement->Add(std::move(selector));
        } else if (i == x->Count() - 1) {
            BuildStatement(part, program, statement->FElseStmt.get());
        } else {
            Fail(ScMessage(TscMessage::SInvalidProgramTree));
        }
    }
    Finish(statement);
}

TscCustomVariable* TscProgramBuilder::LoopVariable(const TscXMLItem* x, TscScript* program)
{
    SetPos(x);
    TscCustomVariable* variable = LookupVariable(x->TextProp(), program);
    const TscVarType t = variable->Typ;
    // A loop variable must hold a value, be writable and be numeric or Variant; otherwise the
    // build fails with SForError.
    if (!variable->Has(TscCustomVariable::HoldsValue) || variable->IsReadOnly ||
        !(t == fvtInt || t == fvtFloat || t == fvtVariant || t == fvtInt64))
        Fail(ScMessage(TscMessage::SForError));
    return variable;
}

void TscProgramBuilder::BuildFor(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    // The children are the variable, the begin value, an optional downto marker, the end value,
    // then the body statements.
    TscCustomVariable* variable = LoopVariable(Child(x, 0), program);
    int next = 1;
    std::unique_ptr<TscExpression> begin = BuildExpression(Child(x, next++), program);
    bool down = false;
    if (next < x->Count() && Named(x->Items(next), "downto")) {
        down = true;
        ++next;
    }
    std::unique_ptr<TscExpression> end = BuildExpression(Child(x, next++), program);
    SetPos(x);
    // Both bounds must be assignable to the loop variable.
    CheckAssign(variable, begin.get());
    CheckAssign(variable, end.get());
    auto* statement = NewStatement<TscForStmt>(x, program, list);
    statement->FVariable = variable;
    statement->FBeginValue = std::move(begin);
    statement->FEndValue = std::move(end);
    statement->FDown = down;
    BuildChildren(x, program, statement, next);
    Finish(statement);
}

void TscProgramBuilder::BuildVbFor(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    // The children are the variable, begin, end, an optional step expression at index 3, then the
    // body statements.
    TscCustomVariable* variable = LoopVariable(Child(x, 0), program);
    std::unique_ptr<TscExpression> begin = BuildExpression(Child(x, 1), program);
    std::unique_ptr<TscExpression> end = BuildExpression(Child(x, 2), program);
    int next = 3;
    std::unique_ptr<TscExpression> step;
    if (next < x->Count() && Named(x->Items(next), "expr"))
        step = BuildExpression(x->Items(next++), program);
    SetPos(x);
    CheckAssign(variable, begin.get());
    CheckAssign(variable, end.get());
    if (step)
        CheckAssign(variable, step.get());
    auto* statement = NewStatement<TscVbForStmt>(x, program, list);
    statement->FVariable = variable;
    statement->FBeginValue = std::move(begin);
    statement->FEndValue = std::move(end);
    statement->FStep = std::move(step);
    BuildChildren(x, program, statement, next);
    Finish(statement);
}

void TscProgramBuilder::BuildCppFor(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    // Everything before the condition starts the loop (one declaration may give several
    // variables); the element after it steps, the rest is the body.
    auto* statement = NewStatement<TscCppForStmt>(x, program, list);
    int condition = 0;
    // Example: with children var, expr, step statement, body statements, the var declaration is
    // built into FFirstStmt, the expr becomes the condition, the next child the step and the rest
    // the body. With no expr child, Child fails as an invalid tree.
    while (condition < x->Count() && !Named(x->Items(condition), "expr"))
        BuildStatement(x->Items(condition++), program, statement->FFirstStmt.get());
    statement->FExpression = BuildExpression(Child(x, condition), program);
    BuildStatement(Child(x, condition + 1), program, statement->FSecondStmt.get());
    BuildChildren(x, program, statement, condition + 2);
    Finish(statement);
}

void TscProgramBuilder::BuildWhile(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    std::unique_ptr<TscExpression> condition = BuildExpression(Child(x, 0), program);
    auto* statement = NewStatement<TscWhileStmt>(x, program, list);
    statement->FCondition = std::move(condition);
    // Child 0 is the condition and the remaining children are the body.
    BuildChildren(x, program, statement, 1);
    Finish(statement);
}

void TscProgramBuilder::BuildRepeat(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    // The condition is the last child, or the one just before a trailing `inverse` marker; the
    // statements before it are the body. An empty element makes conditionIndex -1, which Child
    // rejects.
    int conditionIndex = x->Count() - 1;
    bool inverse = false;
    if (conditionIndex >= 0 && Named(x->Items(conditionIndex), "inverse")) {
        inverse = true;
        --conditionIndex;
    }
    auto* statement = NewStatement<TscRepeatStmt>(x, program, list);
    statement->FInverseCondition = inverse;
    for (int i = 0; i < conditionIndex; ++i)
        BuildStatement(x->Items(i), program, statement);
    statement->FCondition = BuildExpression(Child(x, conditionIndex), program);
    Finish(statement);
}

void TscProgramBuilder::BuildTry(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    auto* statement = NewStatement<TscTryStmt>(x, program, list);
    for (int i = 0; i < x->Count(); ++i) {
        const TscXMLItem* part = x->Items(i);
        // Both parts are built into FExceptStmt, and FIsExcept tells them apart: an except part
        // sets it, a finally part leaves it as it was. Every other child is a protected statement.
        if (Named(part, "exceptstmt")) {
            statement->FIsExcept = true;
            BuildChildren(part, program, statement->FExceptStmt.get());
        } else if (Named(part, "finallystmt")) {
            BuildChildren(part, program, statement->FExceptStmt.get());
        } else {
            BuildStatement(part, program, statement);
        }
    }
    Finish(statement);
}

void TscProgramBuilder::BuildReturn(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    // A value is assigned to Result, which is looked up like any variable. The statement therefore
    // fails as undeclared when declarations are required and no Result is in scope. An exit always
    // follows; without a value only the exit is made.
    if (x->Count() > 0) {
        const TscXMLItem* valueElement = Child(x, 0);
        auto target = std::make_unique<TscDesignator>(program);
        TscDesignatorItem* item = target->AddItem();
        item->Ref = LookupVariable(QStringLiteral("Result"), program);
        item->SourcePos = valueElement->Prop(QStringLiteral("pos"));
        target->Finalize();
        std::unique_ptr<TscExpression> value = BuildExpression(valueElement, program);
        SetPos(x);
        if (target->IsReadOnly)
            Fail(ScMessage(TscMessage::SLeftCantAssigned));
        CheckAssign(target.get(), value.get());
        auto* assignment = NewStatement<TscAssignmentStmt>(x, program, list);
        assignment->FDesignator = std::move(target);
        assignment->FExpression = std::move(value);
        assignment->Optimize();
        Finish(assignment);
    }
    Finish(NewStatement<TscExitStmt>(x, program, list));
}

void TscProgramBuilder::BuildWith(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    // The designators, then the statement they govern (none when it is empty).
    int designators = 0;
    // The leading dsgn children are the designators, and at most one statement may follow them.
    while (designators < x->Count() && Named(x->Items(designators), "dsgn"))
        ++designators;
    if (designators == 0 || designators + 1 < x->Count())
        Fail(ScMessage(TscMessage::SInvalidProgramTree));
    size_t pushed = 0;
    for (int i = 0; i < designators; ++i) {
        std::unique_ptr<TscDesignator> designator = DoDesignator(x->Items(i), program, emNone);
        // Each designator must be of a class type or a Variant.
        if (designator->Typ != fvtClass && designator->Typ != fvtVariant)
            Fail(ScMessage(TscMessage::SClassRequired));
        QString name;
        // Picks the first name _WithList_N that is neither in the scope nor taken by an enclosing
        // with being built. Example: for a with nested in another's statement, the outer one has
        // already added _WithList_0 to the scope, so the inner one finds it used and takes
        // _WithList_1.
        for (int n = 0;; ++n) {
            name = QStringLiteral("_WithList_%1").arg(n);
            bool used = program->FindLocal(name) != nullptr;
            for (const WithEntry& entry : FWithList)
                used = used || entry.Name.compare(name, Qt::CaseInsensitive) == 0;
            if (!used)
                break;
        }
        // Each designator gets a hidden variable in program and its own with statement in list,
        // and it is recorded in FWithList while the governed statement is built.
        auto variable = std::make_unique<TscVariable>(name, designator->Typ, designator->TypeName);
        TscVariable* rawVariable = program->AddItem(name, std::move(variable));
        auto* statement = NewStatement<TscWithStmt>(x, program, list);
        statement->FVariable = rawVariable;
        statement->FDesignator = std::move(designator);
        FWithList.push_back({name, statement});
        ++pushed;
    }
    // The with-names of this statement end with it, however building it ends.
    const ScopeGuard popWith([this, pushed] { FWithList.resize(FWithList.size() - pushed); });
    // The governed statement is built into list after the with statements, not inside them.
    if (designators < x->Count())
        BuildStatement(x->Items(designators), program, list);
}

void TscProgramBuilder::BuildDelete(const TscXMLItem* x, TscScript* program, TscStatement* list)
{
    // delete becomes a call statement whose designator is built in emFree mode.
    std::unique_ptr<TscDesignator> designator = DoDesignator(Child(x, 0), program, emFree);
    auto* statement = NewStatement<TscCallStmt>(x, program, list);
    statement->FDesignator = std::move(designator);
    Finish(statement);
}
