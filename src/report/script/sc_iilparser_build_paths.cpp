// The program builder, continued: expressions and access paths.

#include "sc_iilparser_build.h"

#include "sc_iconsts.h"
#include "sc_iilparser.h"
#include "sc_iinterpreter_script.h"
#include "sc_itools_types.h"
#include "sc_xml.h"

#include "platform/DateTime.h"
#include "report/core/ScriptErrors.h"

#include <QVarLengthArray>

// --- Expressions ----------------------------------------------------------------------------

std::unique_ptr<TscExpression> TscProgramBuilder::BuildExpression(const TscXMLItem* expr, TscScript* program,
                                                                 bool withSource)
{
    // Held until the function returns, so it covers the nested designators, sets and
    // sub-expressions built below.
    DepthScope depth(*this);
    if (!Named(expr, "expr"))
        Fail(ScMessage(TscMessage::SInvalidProgramTree));
    auto expression = std::make_unique<TscExpression>(FScript);
    // The expression takes the builder's current short-circuit setting when it is made, not when
    // it runs.
    expression->ShortCircuit = FShortCircuit;
    SetPos(expr);

    // Nested expr elements feed the same expression: walked with a stack of positions.
    struct Frame {
        const TscXMLItem* Element;
        int Next;
    };
    QVarLengthArray<Frame, 8> frames; // the usual expression: no allocation
    frames.push_back({expr, 0});
    bool afterIs = false; // the element before was the operator `is`
    QString lowered;
    QString scratch;
    while (!frames.empty()) {
        Frame& frame = frames.back();
        // An element whose children are all visited is dropped, and the walk continues in its
        // parent.
        if (frame.Next >= frame.Element->Count()) {
            frames.pop_back();
            continue;
        }
        const int index = frame.Next++;
        const TscXMLItem* child = frame.Element->Items(index);
        // Only the last child of its own element counts here, not the last child of the whole
        // expression.
        const bool lastChild = index == frame.Element->Count() - 1;
        SetPos(child);
        // The lowered and scratch buffers are reused on every child, so that the name and text of
        // each element do not each need a new string.
        const QString& name = LowerName(child, lowered);
        if (Is(name, u"op")) {
            const QString text = child->TextProp(scratch).toLower();
            // An operator that is the last child of its element is skipped, unless it is ")",
            // which closes a group. For children number, op "+", the trailing "+" is not added.
            if (lastChild && text != u")")
                continue;
            // An operator keeps the place it stands at, for the message of operands that do
            // not go together (nothing else the expression is given reads its place).
            ScAssignText(expression->SourcePos, FErrorPos);
            // AddOperator rejects an operator it does not accept, and that is reported as an
            // invalid tree.
            if (!expression->AddOperator(text))
                Fail(ScMessage(TscMessage::SInvalidProgramTree));
            // Only the element right after `is` may be a bare class name; the flag goes to
            // DoDesignator as classAllowed and is cleared after every element that is not an
            // operator.
            afterIs = text == u"is";
            continue;
        }
        if (Is(name, u"number") || Is(name, u"string")) {
            try {
                // Number and string literals become constants through TokenToValue; a conversion
                // error is reported as an invalid tree, not as a conversion error.
                expression->AddConst(TokenToValue(child->TextProp(scratch)));
            } catch (const EConvertError&) {
                Fail(ScMessage(TscMessage::SInvalidProgramTree));
            }
        } else if (Is(name, u"dsgn")) {
            expression->AddDesignator(DoDesignator(child, program, emNone, afterIs));
        } else if (Is(name, u"set")) {
            expression->AddSet(BuildSet(child, program));
        } else if (Is(name, u"new")) {
            // `new` builds its first child in emCreate mode, which requires a class that has a
            // Create member.
            expression->AddDesignator(DoDesignator(Child(child, 0), program, emCreate));
        } else if (Is(name, u"expr")) {
            // The depth is checked before the push, so the explicit stack stays bounded even
            // though it never recurses.
            if (frames.size() > kScMaxNesting)
                Fail(FormatScMessage(TscMessage::SScriptTooDeep, QString::number(kScMaxNesting)));
            frames.push_back({child, 0});
        } else {
            Fail(ScMessage(TscMessage::SInvalidProgramTree));
        }
        afterIs = false;
    }
    // Once the operands are in, the expression's position becomes the position of the whole expr
    // element, replacing the operator positions set during the walk.
    QString pos; // empty where the element has none, as Prop gives it
    expr->PosIfExists(pos);
    ScAssignText(expression->SourcePos, pos);
    // The source text is kept only on request and only when a parser is attached. It is cut
    // between the element's pos and pos1.
    if (withSource && FParser != nullptr)
        expression->Source = FParser->SourceText(expr->Prop(QStringLiteral("pos")), expr->Prop(QStringLiteral("pos1")));
    // Finalize runs before both checks. A non-empty result is a position, and it becomes FErrorPos
    // so that the type error points at the operator where the operands clash.
    const QString incompatible = expression->Finalize();
    if (expression->Depth() > kScMaxExpressionDepth)
        Fail(FormatScMessage(TscMessage::SExpressionTooDeep, QString::number(kScMaxExpressionDepth)));
    if (!incompatible.isEmpty()) {
        FErrorPos = incompatible;
        Fail(ScMessage(TscMessage::SIncompatibleTypes));
    }
    return expression;
}

// --- Access paths ---------------------------------------------------------------------------

bool TscProgramBuilder::FindInWith(const QString& name, TscScript* program, TscDesignator* designator)
{
    // Innermost `with` first: when nested `with` subjects share a member name, the inner one wins.
    for (auto entry = FWithList.rbegin(); entry != FWithList.rend(); ++entry) {
        TscCustomVariable* variable = program->FindLocal(entry->Name);
        // An entry is used only if its name still resolves in this program to the very variable
        // the with statement holds. An entry whose name now resolves to another variable is
        // skipped.
        if (variable == nullptr || variable != entry->Statement->FVariable)
            continue;
        // For a Variant subject the members are unknown. A name the program resolves itself keeps
        // its ordinary meaning, and only otherwise does the name become a late member of the
        // subject.
        if (variable->Typ == fvtVariant) {
            if (program->Find(name) != nullptr)
                return false;
            TscDesignatorItem* withItem = designator->AddItem();
            withItem->Ref = variable;
            withItem->SourcePos = FErrorPos;
            TscDesignatorItem* member = designator->AddItem();
            member->Kind = TscStepKind::LateMember;
            member->MemberName = name;
            member->SourcePos = FErrorPos;
            return true;
        }
        // A typed subject is searched through its class and that class's ancestors. An unknown
        // class or a missing member passes on to the next outer `with`.
        TscClassVariable* descriptor = FScript->FindClass(variable->TypeName);
        if (descriptor == nullptr)
            continue;
        TscCustomVariable* member = descriptor->Find(name);
        if (member == nullptr)
            continue;
        // The path starts with two steps, the subject and then its member, both placed at the
        // current error position.
        TscDesignatorItem* withItem = designator->AddItem();
        withItem->Ref = variable;
        withItem->SourcePos = FErrorPos;
        TscDesignatorItem* memberItem = designator->AddItem();
        memberItem->Ref = member;
        memberItem->SourcePos = FErrorPos;
        return true;
    }
    return false;
}

// Turns a dsgn element into a chain of steps. Each node adds or marks a step, each expr child
// becomes an argument of the step before it, and addr makes a routine-name constant. emCreate and
// emFree add a constructor or Free step, and classAllowed lets the path end at a bare class name.
std::unique_ptr<TscDesignator> TscProgramBuilder::DoDesignator(const TscXMLItem* xi, TscScript* program,
                                                               TscEmitOp emitOp, bool classAllowed)
{
    DepthScope depth(*this);
    if (!Named(xi, "dsgn"))
        Fail(ScMessage(TscMessage::SInvalidProgramTree));
    auto designator = std::make_unique<TscDesignator>(program);
    for (int i = 0; i < xi->Count(); ++i) {
        const TscXMLItem* child = xi->Items(i);
        SetPos(child);
        const QString name = Lower(child);
        // A node's text is a name or "[", which marks an index on the path so far.
        if (Is(name, u"node")) {
            const QString text = child->TextProp();
            TscDesignatorItem* previous = designator->LastItem();
            // The first node names the start of the path: `with` subjects are tried before the
            // ordinary lookup.
            if (previous == nullptr) {
                if (FindInWith(text, program, designator.get()))
                    continue;
                TscDesignatorItem* item = designator->AddItem();
                item->SourcePos = FErrorPos;
                item->Ref = LookupVariable(text, program);
                // For `new`, the first step must be a class with a Create member. It is marked as
                // a class prefix and followed by a step for the constructor.
                if (emitOp == emCreate) {
                    auto* descriptor = dynamic_cast<TscClassVariable*>(item->Ref);
                    if (descriptor == nullptr)
                        Fail(ScMessage(TscMessage::SClassRequired));
                    TscCustomVariable* constructor = descriptor->Find(QStringLiteral("Create"));
                    if (constructor == nullptr)
                        Fail(ScMessage(TscMessage::SIdUndeclared) + Quoted(QStringLiteral("Create")));
                    item->Kind = TscStepKind::ClassPrefix;
                    TscDesignatorItem* create = designator->AddItem();
                    create->Ref = constructor;
                    create->SourcePos = FErrorPos;
                }
                continue;
            }
            const bool index = text == u"[";
            // After a step whose kind only the run shows, every step is resolved at run time. An
            // index right after a late member goes to that member: an indexed property takes
            // it, anything else is indexed by it.
            if (index && previous->Kind == TscStepKind::LateMember && !previous->Flag) {
                previous->Flag = true;
                continue;
            }
            // A late or dynamic step has no known type at build time, so each step after it is
            // made late too: "[" becomes a dynamic index and any other name a late member.
            if (previous->Kind != TscStepKind::Item && previous->Kind != TscStepKind::ClassPrefix) {
                TscDesignatorItem* item = designator->AddItem();
                item->SourcePos = FErrorPos;
                item->Kind = index ? TscStepKind::DynamicIndex : TscStepKind::LateMember;
                item->MemberName = text;
                continue;
            }
            TscCustomVariable* r = previous->Ref;
            auto* method = dynamic_cast<TscMethodHelper*>(r);
            // An indexed property still without its index must be followed by "[". The Flag marks
            // the index as taken, and the expr children that follow attach to this same step as
            // its arguments.
            if (method != nullptr && method->IndexMethod && !previous->Flag) {
                // An indexed property: the index goes to the property's own step.
                if (!index)
                    Fail(ScMessage(TscMessage::SIndexRequired));
                previous->Flag = true;
                continue;
            }
            TscVarType t = r->Typ;
            QString typeName = r->TypeName;
            // A constructor's result is typed as its class, and the class is the step two places
            // back. For TFoo.Create the steps are [TFoo, Create], so Items(count - 2) is TFoo and
            // typeName becomes its name.
            if (t == fvtConstructor) {
                t = fvtClass;
                const int count = designator->Count();
                typeName = count >= 2 && designator->Items(count - 2)->Ref ? designator->Items(count - 2)->Ref->Name()
                                                                          : QString();
            }
            auto* classStep = dynamic_cast<TscClassVariable*>(r);
            // A class step without arguments followed by a name is a prefix, as in TFoo.Create,
            // and the name is looked up among the class's members and ancestors. With arguments,
            // as in the cast TFoo(x), it falls through and is treated as a class-typed value.
            if (classStep != nullptr && previous->Count() == 0 && !index) {
                // A class named before its constructor or another of its members.
                previous->Kind = TscStepKind::ClassPrefix;
                TscCustomVariable* member = classStep->Find(text);
                if (member == nullptr)
                    Fail(ScMessage(TscMessage::SIdUndeclared) + Quoted(text));
                TscDesignatorItem* item = designator->AddItem();
                item->Ref = member;
                item->SourcePos = FErrorPos;
                continue;
            }
            TscDesignatorItem* item = designator->AddItem();
            item->SourcePos = FErrorPos;
            // From here the new step depends on the type of the value the previous step gives.
            switch (t) {
            case fvtVariant:
                // What a Variant holds only the run shows: bound then, for the value it holds.
                item->Kind = index ? TscStepKind::DynamicIndex : TscStepKind::LateMember;
                item->MemberName = text;
                break;
            case fvtString:
            case fvtChar:
                if (!index)
                    Fail(ScMessage(TscMessage::SStringError));
                // Characters of a string are read through the registered __StringHelper, with the
                // index as its one argument; a dotted name after a string is an error.
                item->Ref = FScript->Find(QStringLiteral("__StringHelper"));
                if (item->Ref == nullptr)
                    Fail(ScMessage(TscMessage::SIdUndeclared) + Quoted(QStringLiteral("__StringHelper")));
                break;
            case fvtClass: {
                TscClassVariable* descriptor = FScript->FindClass(typeName);
                // An index on an object goes to its class's default property, with Flag set so the
                // index arguments attach to it. An object whose class is unknown here is indexed
                // at run time.
                if (index) {
                    if (descriptor == nullptr) {
                        item->Kind = TscStepKind::DynamicIndex;
                        break;
                    }
                    if (descriptor->DefProperty == nullptr)
                        Fail(FormatScMessage(TscMessage::SClassError, descriptor->Name()));
                    item->Flag = true;
                    item->Ref = descriptor->DefProperty;
                    break;
                }
                // A member missing from a known class is still accepted as a late member when late
                // binding is on, either for this program or for the whole script.
                TscCustomVariable* member = descriptor != nullptr ? descriptor->Find(text) : nullptr;
                if (member != nullptr) {
                    item->Ref = member;
                } else if (descriptor == nullptr || program->UseClassLateBinding || FScript->UseClassLateBinding) {
                    // The object's own class (a descendant) may have it: found at run time.
                    item->Kind = TscStepKind::LateMember;
                    item->MemberName = text;
                } else {
                    Fail(ScMessage(TscMessage::SIdUndeclared) + Quoted(text));
                }
                break;
            }
            case fvtArray:
                if (!index)
                    Fail(ScMessage(TscMessage::SIndexRequired));
                // An array variable's RefItem, when it is an array helper, serves element access;
                // otherwise the element is found at run time.
                if (dynamic_cast<TscArrayHelper*>(r->RefItem) != nullptr)
                    item->Ref = r->RefItem;
                else
                    item->Kind = TscStepKind::DynamicIndex;
                break;
            // Any other type can be neither indexed nor dotted.
            default:
                Fail(ScMessage(TscMessage::SArrayRequired));
            }
            continue;
        }
        // Arguments attach to the step made most recently, so an expr with no step before it is an
        // invalid tree. The source text is kept for each argument.
        if (Is(name, u"expr")) {
            TscDesignatorItem* last = designator->LastItem();
            if (last == nullptr)
                Fail(ScMessage(TscMessage::SInvalidProgramTree));
            last->AddArg(BuildExpression(child, program, true));
            continue;
        }
        if (Is(name, u"addr")) {
            // addr must be the first of exactly two children; the second is read here as the
            // routine's name, and the break keeps it from being handled as a node.
            if (xi->Count() != 2 || i != 0)
                Fail(ScMessage(TscMessage::SVarRequired));
            const QString routine = xi->Items(1)->TextProp();
            // The name is stored as an unnamed read-only string constant owned by the program, so
            // the path yields the routine's name.
            auto constant = std::make_unique<TscVariable>(QString(), fvtString, QString());
            constant->PValue() = Variant(routine);
            constant->IsReadOnly = true;
            TscDesignatorItem* item = designator->AddItem();
            item->Ref = program->AddItem(QString(), std::move(constant));
            item->SourcePos = FErrorPos;
            break;
        }
        Fail(ScMessage(TscMessage::SInvalidProgramTree));
    }
    if (designator->Count() == 0)
        Fail(ScMessage(TscMessage::SInvalidProgramTree));

    // For Free, the call goes to TObject.Free only when the last step is a resolved item of a
    // class or constructor type and TObject has Free. Otherwise, for example after a Variant or a
    // late step, Free is bound by name at run time.
    if (emitOp == emFree) {
        TscDesignatorItem* last = designator->LastItem();
        const TscVarType t = last->Kind == TscStepKind::Item && last->Ref ? last->Ref->Typ : fvtVariant;
        if (t != fvtClass && t != fvtVariant && t != fvtConstructor)
            Fail(ScMessage(TscMessage::SClassRequired));
        TscClassVariable* base = FScript->FindClass(QStringLiteral("TObject"));
        TscCustomVariable* free = base != nullptr ? base->Find(QStringLiteral("Free")) : nullptr;
        TscDesignatorItem* item = designator->AddItem();
        item->SourcePos = FErrorPos;
        if (free != nullptr && t != fvtVariant) {
            item->Ref = free;
        } else {
            item->Kind = TscStepKind::LateMember;
            item->MemberName = QStringLiteral("Free");
        }
    }

    // A class name alone makes nothing: it must lead to a constructor, cast one value or stand
    // right of `is`.
    TscDesignatorItem* last = designator->LastItem();
    // The check runs after any Free step is added, so it looks at the real end of the path. A
    // class step that has an argument is a cast and passes.
    if (last->Kind == TscStepKind::Item && dynamic_cast<TscClassVariable*>(last->Ref) != nullptr && last->Count() == 0 &&
        !classAllowed)
        Fail(FormatScMessage(TscMessage::SClassNameAlone, last->Ref->Name()));

    // Finalize runs before the argument check, which then fills in the missing optional arguments.
    designator->Finalize();
    CheckArguments(designator.get());
    return designator;
}

// Checks each resolved step's arguments against the parameters of what it refers to, and appends
// the defaults of omitted optional parameters. After this, each such step has exactly ParamCount
// arguments.
void TscProgramBuilder::CheckArguments(TscDesignator* designator)
{
    for (int s = 0; s < designator->Count(); ++s) {
        TscDesignatorItem* item = designator->Items(s);
        // Late and dynamic steps are left to be checked at run time.
        if (item->Kind != TscStepKind::Item || item->Ref == nullptr)
            continue;
        TscCustomVariable* ref = item->Ref;
        // Errors point at the step's position, or at the argument's own position once there is
        // one.
        FErrorPos = item->SourcePos;
        if (ref->ParamCount() == 0 && item->Count() == 0)
            continue;
        // Example: three parameters, one of them optional. With 1 argument this fails, 2 passes,
        // and 4 gives too many.
        if (item->Count() < ref->GetNumberOfRequiredParams())
            Fail(ScMessage(TscMessage::SNotEnoughParams));
        if (item->Count() > ref->ParamCount())
            Fail(ScMessage(TscMessage::STooManyParams));
        for (int p = 0; p < ref->ParamCount(); ++p) {
            TscParamItem* param = ref->Param(p);
            if (p >= item->Count()) {
                // Each omitted parameter gets a constant expression of its DefValue, so the run
                // passes the same number of arguments as there are parameters.
                auto fill = std::make_unique<TscExpression>(FScript);
                fill->AddConst(param->DefValue);
                fill->Finalize();
                item->AddArg(std::move(fill));
                continue;
            }
            TscExpression* argument = item->Arg(p);
            if (!argument->SourcePos.isEmpty())
                FErrorPos = argument->SourcePos;
            // A var parameter needs an argument that can be written to; a read-only one, such as a
            // literal, fails here.
            if (param->IsVarParam && argument->IsReadOnly)
                Fail(ScMessage(TscMessage::SVarRequired));
            // Type compatibility of the argument with the parameter is checked last, once the
            // count and var rules hold.
            CheckAssign(param, argument);
        }
    }
}
