// Compiling, loading and saving compiled code, and Evaluate: the script object's work with
// the parser and the program builder.

#include "sc_iconsts.h"
#include "sc_iexpression.h"
#include "sc_iilparser.h"
#include "sc_iilparser_build.h"
#include "sc_iinterpreter_script.h"
#include "sc_iinterpreter_statements.h"
#include "sc_xml.h"

#include "report/core/ScopeGuard.h"
#include "report/core/ScriptErrors.h"

#include <QIODevice>

#include <new>

namespace {

// Copies the script's parser settings (extended charset, include path, unit callback, syntax) into
// a fresh parser. Compile, GetILCode, SetILCode and each new evaluation parser all go through it,
// so text is always read the way the script is configured. The unit callback is handed over only
// when one is set.
void PrepareParser(TscScript* script, TscILParser& parser)
{
    parser.SetExtendedCharset(script->ExtendedCharset);
    parser.SetIncludePath(script->IncludePath);
    if (script->OnGetUnit)
        parser.SetOnGetUnit(script->OnGetUnit);
    parser.SelectLanguage(script->SyntaxType);
}

// Moves the parser's error into the script's error fields. A parser that failed without a message
// yields the generic syntax-error text, so a failed parse never leaves ErrorMsg empty.
void TakeParseError(TscScript* script, const TscILParser& parser)
{
    script->ErrorMsg = parser.ErrorMsg().isEmpty() ? ScMessage(TscMessage::SSyntaxError) : parser.ErrorMsg();
    script->ErrorPos = parser.ErrorPos();
    script->ErrorUnit = parser.ErrorUnit();
}

} // namespace

// Undoes a failed Compile or SetILCode. keep is the item count taken before the attempt, and items
// at or beyond it are removed from the end backwards: with 5 items before and 8 after, indexes 7,
// 6 and 5 go. FCompileFailed stays set until the next Compile or SetILCode clears it.
void TscScript::RollBack(size_t keep)
{
    // What the failed build added is newest: it goes first, and nothing else is touched.
    ClearProgram();
    while (FItems.size() > keep)
        RemoveAt(FItems.size() - 1, true);
    FCompileFailed = true;
}

// The builder turns the IL tree under root into this script's items; the parser goes along with it
// for its settings.
bool TscScript::BuildTree(const TscXMLItem* root, const TscILParser* parser)
{
    TscProgramBuilder builder(this, parser);
    return builder.ParseILScript(root);
}

// Compiles Lines joined with CRLF in two stages: parse to IL, then build items from the IL root.
// The error fields are cleared and FItems.size() is recorded first, so a failure in either stage
// rolls the script back to what it held before.
bool TscScript::Compile()
{
    ErrorMsg.clear();
    ErrorPos.clear();
    ErrorUnit.clear();
    FCompileFailed = false;
    const size_t keep = FItems.size();
    TscILParser parser;
    PrepareParser(this, parser);
    if (!parser.MakeILScript(Lines.join(QStringLiteral("\r\n")))) {
        TakeParseError(this, parser);
        RollBack(keep);
        return false;
    }
    // No parser error is taken here: whatever the build reported stays, and only the roll-back is
    // done.
    if (!BuildTree(parser.ILScript().Root(), &parser)) {
        RollBack(keep);
        return false;
    }
    // Cleared again on success, so a position set during the build does not outlive a compile that
    // succeeded.
    ErrorPos.clear();
    return true;
}

// Execute runs only after a successful Compile. A failed compile returns false with the error
// fields set and the roll-back already done.
bool TscScript::Run()
{
    if (!Compile())
        return false;
    Execute();
    return true;
}

// Writes the IL of the current Lines to stream without building anything, so FItems and
// FCompileFailed are untouched. A parse error fills the error fields and writes nothing.
bool TscScript::GetILCode(QIODevice& stream)
{
    ErrorMsg.clear();
    ErrorPos.clear();
    ErrorUnit.clear();
    TscILParser parser;
    PrepareParser(this, parser);
    if (!parser.MakeILScript(Lines.join(QStringLiteral("\r\n")))) {
        TakeParseError(this, parser);
        return false;
    }
    parser.ILScript().SaveToStream(stream);
    return true;
}

// Builds from IL saved by GetILCode instead of from source text. A load failure thrown as
// platform::Exception becomes ErrorMsg and is rolled back like a build failure.
bool TscScript::SetILCode(QIODevice& stream)
{
    ErrorMsg.clear();
    ErrorPos.clear();
    ErrorUnit.clear();
    FCompileFailed = false;
    const size_t keep = FItems.size();
    TscXMLDocument tree;
    try {
        tree.LoadFromStream(stream);
    } catch (const platform::Exception& error) {
        ErrorMsg = QString::fromStdString(error.Message());
        RollBack(keep);
        return false;
    }
    // The grammar still tells whether names must be declared and how && and || decide.
    TscILParser parser;
    PrepareParser(this, parser);
    if (!BuildTree(tree.Root(), &parser)) {
        RollBack(keep);
        return false;
    }
    ErrorPos.clear();
    return true;
}

// Compiles and runs one expression. Compiled expressions are cached by exact text in the running
// program when one is running, else in this script, so repeated text is parsed once. A failure
// returns Null, sets EvaluteRiseError and copies the message to error when error is given.
// Exceptions thrown while the expression runs are not caught here.
Variant TscScript::Evaluate(const QString& expression, QString* error)
{
    EvaluteRiseError = false;
    TscScript* context = FProgRunning != nullptr ? FProgRunning : this;
    std::shared_ptr<TscExpression> compiled = context->FEvaluateCache.ByText.value(expression);
    if (!compiled) {
        QString message;
        try {
            // The parser of the last text, unless the settings it was made with changed (an
            // evaluation inside this one makes its own).
            std::unique_ptr<TscILParser> reused = std::move(FEvaluateParser);
            // The parser has been moved out of FEvaluateParser, so a nested Evaluate finds it
            // empty and makes its own. A new parser is also made when the language, charset or
            // include path differ, and every time OnGetUnit is set.
            if (!reused || reused->LangName() != SyntaxType || reused->ExtendedCharset() != ExtendedCharset ||
                reused->IncludePath() != IncludePath || OnGetUnit) {
                reused = std::make_unique<TscILParser>();
                PrepareParser(this, *reused);
            }
            TscILParser& parser = *reused;
            // The guard returns the parser to FEvaluateParser on every exit, exceptions included,
            // so the next evaluation can reuse it.
            const ScopeGuard giveBack([this, &reused] { FEvaluateParser = std::move(reused); });
            if (!parser.MakeILScript(expression, QStringLiteral("expression"), true)) {
                message = parser.ErrorMsg().isEmpty() ? ScMessage(TscMessage::SSyntaxError) : parser.ErrorMsg();
            } else {
                const TscXMLItem* root = parser.ILScript().Root();
                // The expression is the first element, as the parser names it.
                const int index = root->Count() > 0 && root->Items(0)->Name() == QLatin1String("expr")
                                      ? 0
                                      : root->Find(QStringLiteral("expr"));
                // A tree with no expr element produced no expression and is reported as a syntax
                // error.
                if (index < 0) {
                    message = ScMessage(TscMessage::SSyntaxError);
                } else {
                    TscProgramBuilder builder(this, &parser);
                    // Built against context, the same program whose cache will hold the result.
                    compiled = builder.BuildExpression(root->Items(index), context);
                }
            }
        } catch (const std::bad_alloc&) {
            // Out-of-memory and script exceptions during parsing or building become the returned
            // message instead of propagating.
            message = QString::fromStdString(EOutOfMemory().Message());
        } catch (const platform::Exception& failure) {
            message = QString::fromStdString(failure.Message());
        }
        if (!compiled) {
            EvaluteRiseError = true;
            if (error != nullptr)
                *error = message;
            return Variant::NullValue();
        }
        // Only expressions that were built are cached; a failing text is parsed again on its next
        // call.
        context->FEvaluateCache.Add(expression, compiled);
    }
    // No debugger stops inside an evaluation; a terminate request still ends it.
    const ScopeGuard off([this, saved = FOnRunLine]() mutable { SetOnRunLine(std::move(saved)); });
    // The handler is cleared after being saved, and the guard puts the saved one back when
    // RunExpression returns or throws.
    SetOnRunLine({});
    return RunExpression(*compiled);
}

// Keeps at most kScMaxEvaluateCache texts and evicts them in insertion order: Order fills up
// first, then Oldest walks it as a ring. With Order full and Oldest at 0, a new text evicts
// Order[0], takes its slot and moves Oldest to 1; after the last slot Oldest wraps back to 0.
void TscScript::EvaluateCache::Add(const QString& text, const std::shared_ptr<TscExpression>& compiled)
{
    const qsizetype before = ByText.size();
    ByText.insert(text, compiled);
    if (ByText.size() == before)
        return; // kept already (made again while it was being made): its place stays
    if (Order.size() < static_cast<size_t>(kScMaxEvaluateCache)) {
        Order.push_back(text);
        return;
    }
    ByText.remove(Order[Oldest]);
    Order[Oldest] = text;
    Oldest = (Oldest + 1) % Order.size();
}

// Empties both the map and the ring and restarts eviction at slot 0, so the two stay in step.
void TscScript::EvaluateCache::Clear()
{
    ByText.clear();
    Order.clear();
    Oldest = 0;
}
