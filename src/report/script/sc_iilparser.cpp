/*
 * Compiles a grammar held as an XML document into a flat table of elements, then matches script
 * text against it by recursive descent and builds an XML intermediate script from what the matched
 * elements emit. TscGrammar::Compile registers every rule and flattens each rule's subtree into
 * FElements, where elements refer to one another by index. It resolves references, reads the lexer
 * settings and lets FindStarts compute, by fixed-point passes, which characters each element can
 * begin with. TscILParser::SelectLanguage takes a compiled grammar and configures the lexer, and
 * MakeILScript runs Match from the start rule. Output collects in FOutput: Wrap groups it into
 * nodes and IncludeUnits replaces file mentions with parsed units. Every nested unit parser points
 * at the top-level parser's Budget, so the limits on source size, depth, nesting, steps and units
 * hold for the whole compilation.
 */
#include "sc_iilparser.h"

#include "sc_iconsts.h"
#include "sc_istack.h"
#include "sc_itools.h"

#include "platform/Cp1251.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

#include "report/core/ScopeGuard.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Throws the generic invalid-language error. Compile uses it for an unresolved reference or an
// error without text, and MakeILScript uses it when there is no grammar or no start rule.
[[noreturn]] void RaiseInvalidLanguage()
{
    throw platform::Exception(ScMessage(TscMessage::SInvalidLanguage).toStdString());
}

// Maps a lower-cased XML tag to its element kind. Any tag not in the table is taken as a reference
// to a rule of that name, so Compile must then resolve it or reject the grammar.
TscGrammar::Kind KindOf(const QString& lowerName)
{
    using Kind = TscGrammar::Kind;
    static const QHash<QString, Kind> kBuiltIn{
        {QStringLiteral("char"), Kind::Char},
        {QStringLiteral("keyword"), Kind::Keyword},
        {QStringLiteral("ident"), Kind::Ident},
        {QStringLiteral("number"), Kind::Number},
        {QStringLiteral("string"), Kind::String},
        {QStringLiteral("frstring"), Kind::FrString},
        {QStringLiteral("eol"), Kind::Eol},
        {QStringLiteral("eof"), Kind::Eof},
        {QStringLiteral("sequence"), Kind::Sequence},
        {QStringLiteral("switch"), Kind::Switch},
        {QStringLiteral("optionalswitch"), Kind::OptionalSwitch},
        {QStringLiteral("loop"), Kind::Loop},
        {QStringLiteral("optionalloop"), Kind::OptionalLoop},
        {QStringLiteral("optional"), Kind::Optional},
    };
    return kBuiltIn.value(lowerName, Kind::Reference);
}

// These two top-level sections hold lexer settings and type data rather than rules. Compile skips
// them, and ReadLexerSettings and Types read them instead.
bool IsNonRuleSection(const QString& lowerName)
{
    return lowerName == QLatin1String("parser") || lowerName == QLatin1String("types");
}

// Returns null when item is null or has no child of that name. This lets lookups be chained, as in
// Compile's parser/errors lookup, with no checks in between.
const TscXMLItem* ChildNamed(const TscXMLItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    const int index = item->Find(name);
    return index >= 0 ? item->Items(index) : nullptr;
}

// "row:col" -> (column, row); (0, 0) when it is not one.
QPoint ParsePosition(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    bool rowOk = false;
    bool columnOk = false;
    const int row = text.left(colon).toInt(&rowOk);
    const int column = text.mid(colon + 1).toInt(&columnOk);
    // Example: "12:5" has its colon at 2, so it gives row 12, column 5 and QPoint(5, 12). Without
    // a colon, indexOf gives -1 and the colon > 0 test fails, as it also does for a leading colon.
    return colon > 0 && rowOk && columnOk ? QPoint(column, row) : QPoint();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TscGrammar

std::shared_ptr<const TscGrammar> TscGrammar::Compile(const QString& grammarText)
{
    // The grammar owns the document, and FTypes later points into it, so that pointer lives
    // exactly as long as the grammar.
    auto grammar = std::make_shared<TscGrammar>();
    grammar->FDocument.LoadFromBytes(grammarText.toUtf8());
    const TscXMLItem* root = grammar->FDocument.Root();
    // errors is null when there is no parser section or it has no errors child. Any element that
    // names an err then raises the invalid-language error.
    const TscXMLItem* errors = ChildNamed(ChildNamed(root, QStringLiteral("parser")), QStringLiteral("errors"));

    // First the rule definitions, so that references can be resolved while compiling.
    std::vector<std::pair<const TscXMLItem*, int>> pending;
    for (int i = 0; i < root->Count(); ++i) {
        const TscXMLItem* rule = root->Items(i);
        const QString lower = rule->Name().toLower();
        if (IsNonRuleSection(lower))
            continue;
        Element element;
        element.kind = Kind::Rule;
        element.name = rule->Name();
        grammar->FElements.push_back(element);
        // Elements are addressed by index because FElements keeps growing during compilation,
        // which would invalidate pointers or references into it.
        const int index = static_cast<int>(grammar->FElements.size()) - 1;
        // Only the first definition of a name is ever used; later ones are still checked.
        if (!grammar->FRules.contains(rule->Name().toCaseFolded()))
            grammar->FRules.insert(rule->Name().toCaseFolded(), index);
        pending.emplace_back(rule, index);
    }

    // Then every element below them, breadth first (no recursion: grammars are data).
    while (!pending.empty()) {
        // pending is used as a stack, so the last pushed item is handled next. Order does not
        // affect the result, because each child gets its slot and its kind when it is pushed.
        const auto [item, index] = pending.back();
        pending.pop_back();
        Element& element = grammar->FElements[static_cast<size_t>(index)];
        // hasText tells a missing text attribute, under which any token matches, from a present
        // one.
        element.hasText = item->PropExists(QStringLiteral("text"));
        // Tokens and separators are compared against the text in lower case.
        element.text = item->Prop(QStringLiteral("text")).toLower();
        element.node = item->Prop(QStringLiteral("node")).toLower();
        // A "uses" node makes Wrap include units; an "expr" node also records the end position.
        element.usesNode = element.node == QLatin1String("uses");
        element.exprNode = element.node == QLatin1String("expr");
        element.add = item->Prop(QStringLiteral("add"));
        element.addText = item->Prop(QStringLiteral("addtext"));
        const QString err = item->Prop(QStringLiteral("err"));
        if (!err.isEmpty()) {
            // err names a child of parser/errors, and that child's text attribute is the message.
            const TscXMLItem* entry = ChildNamed(errors, err);
            element.hasErr = true;
            element.errMessage = entry ? entry->Prop(QStringLiteral("text")) : QString();
            if (element.errMessage.isEmpty())
                RaiseInvalidLanguage(); // an error without its text could never be reported
        }
        // term="1" sets FTermFlag when this element's error is recorded. A loop that ends after a
        // complete pass then drops that error.
        element.term = item->Prop(QStringLiteral("term")) == QLatin1String("1");
        const QString skip = item->Prop(QStringLiteral("skip"));
        // skip="0" on a char reads it without skipping blanks first; skip="1" on a loop drops the
        // error of its final failing pass.
        element.noSkip = skip == QLatin1String("0");
        element.loopSkip = skip == QLatin1String("1");
        // Every rule was registered before this loop, so references can point forward or back to
        // any rule. An unknown name rejects the grammar.
        if (element.kind == Kind::Reference) {
            element.rule = grammar->FindRule(element.name);
            if (element.rule < 0)
                RaiseInvalidLanguage();
        }
        for (int c = 0; c < item->Count(); ++c) {
            const TscXMLItem* childItem = item->Items(c);
            Element child;
            child.name = childItem->Name();
            child.kind = KindOf(child.name.toLower());
            grammar->FElements.push_back(child);
            const int childIndex = static_cast<int>(grammar->FElements.size()) - 1;
            grammar->FElements[static_cast<size_t>(index)].children.push_back(childIndex);
            pending.emplace_back(childItem, childIndex);
        }
    }
    // A bare reference adds nothing of its own: no node, leaf, children or error. Match therefore
    // follows it straight into its rule within the same call.
    for (Element& element : grammar->FElements)
        element.bareReference = element.kind == Kind::Reference && element.node.isEmpty() && element.add.isEmpty() &&
                                element.children.empty() && !element.hasErr;
    grammar->FTypes = ChildNamed(root, QStringLiteral("types"));
    // Must come before FindStarts, which reads FLexer's case sensitivity, blank skipping,
    // identifier charset, quotes and hex sequence.
    grammar->ReadLexerSettings(grammar->FLexer, grammar->FDeclareVars);
    grammar->FindStarts();
    return grammar;
}

namespace {

using Start = TscGrammar::Start;

// The bit of a character in a start set.
size_t StartBit(QChar c)
{
    // Each code below 128 has its own bit; every other character shares kOtherCharacter. For
    // example, 'a' maps to bit 97, while any Cyrillic letter maps to kOtherCharacter.
    return c.unicode() < 128 ? c.unicode() : TscGrammar::kOtherCharacter;
}

// A token's first character, in both letter cases unless the lexer tells case.
void AddFirstCharacter(Start& start, QChar c, bool caseSensitive)
{
    // Example: a case-insensitive lexer with the text "Begin" sets the bits of both 'B' and 'b'.
    start.first.set(StartBit(c));
    if (!caseSensitive) {
        start.first.set(StartBit(c.toLower()));
        start.first.set(StartBit(c.toUpper()));
    }
}

// Whether the parser passes over an element without trying anything of it where its body
// cannot begin: an optional part or a loop whose body is a known, silent start (see
// TscILParser::CannotStart, which Match and MatchLoop ask before anything else).
bool PassedOverWhereItCannotBegin(const TscGrammar::Element& element)
{
    using Kind = TscGrammar::Kind;
    if (element.kind != Kind::Optional && element.kind != Kind::OptionalLoop && element.kind != Kind::Loop)
        return false;
    // This is the same test CannotStart makes on the body (known, not empty, silent), so the
    // answer agrees with what the parser will do.
    return !element.body.unknown && !element.body.empty && element.body.silent;
}

// Parts matched one after another: what the first of them that must consume can begin with.
// Trying the parts where none of them can begin tries every part up to that one.
Start SequenceStart(const std::vector<std::pair<Start, int>>& parts, const std::vector<bool>& makesOutput,
                    const std::vector<TscGrammar::Element>& elements)
{
    // The first set collects the parts up to and including the first one that cannot be empty. If
    // every part can be empty, or there are none, empty stays true. Example: an optional '@'
    // followed by an ident gives '@' plus the identifier letters, with empty false.
    Start start;
    start.empty = true;
    for (const auto& [part, index] : parts) {
        start.first |= part.first;
        start.unknown = start.unknown || part.unknown;
        start.silent = start.silent && part.silent;
        if (!part.empty) {
            start.empty = false;
            break;
        }
        // A part that can match nothing may leave output (a node, a leaf) behind even then,
        // unless nothing of it is tried there: an optional "@" before a name makes none
        // where neither can begin.
        if (index >= 0 && makesOutput[static_cast<size_t>(index)] &&
            !PassedOverWhereItCannotBegin(elements[static_cast<size_t>(index)]))
            start.silent = false;
    }
    return start;
}

} // namespace

void TscGrammar::FindStarts()
{
    const bool caseSensitive = FLexer.CaseSensitive();
    const bool skipsBlanks = FLexer.SkipSpace();
    Start identStart;
    // The bits for 127 and for every character above 127 are set unconditionally. The sets
    // therefore stay valid whatever higher identifier characters the lexer accepts, such as the
    // codes 128 to 255 that SelectLanguage adds under FExtendedCharset.
    for (char16_t u = 0; u < 128; ++u) {
        if (FLexer.IdentifierCharset().test(u) && !(u >= '0' && u <= '9'))
            identStart.first.set(u);
    }
    identStart.first.set(127);
    identStart.first.set(kOtherCharacter);
    Start numberStart;
    for (char16_t u = '0'; u <= '9'; ++u)
        numberStart.first.set(u);
    // A number may also begin with the first character of the hex sequence, in both cases unless
    // the lexer tells case.
    if (!FLexer.HexSequence().isEmpty())
        AddFirstCharacter(numberStart, FLexer.HexSequence().front(), caseSensitive);
    Start stringStart;
    // A string may begin with the first quote character or with '#'.
    if (!FLexer.StringQuotes().isEmpty())
        stringStart.first.set(StartBit(FLexer.StringQuotes().front()));
    stringStart.first.set('#');
    Start punctuation; // what the lexer reads as one character
    // Printable ASCII from 33 to 126, except digits 48 to 57, upper-case letters 65 to 90 and
    // lower-case letters 97 to 122.
    for (char16_t u = 33; u < 127; ++u) {
        if (u <= 47 || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || u >= 123)
            punctuation.first.set(u);
    }

    // Whether an element (or anything below it) can make output: a leaf or a node.
    std::vector<bool> makesOutput(FElements.size(), false);
    // Repeated until a pass changes nothing, because references may point at later rules or
    // recurse. Flags only ever turn on, so the passes end.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < FElements.size(); ++i) {
            const Element& element = FElements[i];
            bool output = !element.add.isEmpty() || !element.node.isEmpty();
            for (const int child : element.children)
                output = output || makesOutput[static_cast<size_t>(child)];
            if (element.rule >= 0)
                output = output || makesOutput[static_cast<size_t>(element.rule)];
            if (output && !makesOutput[i]) {
                makesOutput[i] = true;
                changed = true;
            }
        }
    }

    // A token whose first character cannot be predicted gets this. Being unknown and empty, it
    // makes CannotStart always answer false, so such tokens are always tried.
    Start unknown;
    unknown.unknown = true;
    unknown.empty = true;
    unknown.silent = false;
    // Sets only grow and flags only turn one way, so this ends.
    const auto merge = [](const Start& old, const Start& found) {
        Start merged = old;
        merged.first |= found.first;
        merged.unknown = old.unknown || found.unknown;
        merged.empty = old.empty || found.empty;
        merged.silent = old.silent && found.silent;
        return merged;
    };
    // Each pass recomputes every element's start and body from its children's current values and
    // merges them into the old ones. A rule's start can depend on itself through references, so
    // the passes repeat until none changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < FElements.size(); ++i) {
            Element& element = FElements[i];
            std::vector<std::pair<Start, int>> children;
            for (const int child : element.children)
                children.emplace_back(FElements[static_cast<size_t>(child)].start, child);
            // body is the start of the children taken as a sequence. Optional parts and loops
            // consult it through CannotStart(element.body).
            const Start body = SequenceStart(children, makesOutput, FElements);
            // A token fails at once, reporting the element's own error.
            const auto token = [&element](Start tokenStart) {
                // A token with an error of its own must be tried, so that its error gets reported.
                // It is therefore silent only without one.
                tokenStart.silent = !element.hasErr;
                return tokenStart;
            };
            const auto firstOf = [&](const QString& text) {
                Start first;
                AddFirstCharacter(first, text.front(), caseSensitive);
                return token(first);
            };
            Start start;
            switch (element.kind) {
            case Kind::Rule:
            case Kind::Sequence:
                start = body; // a sequence reports no error of its own
                break;
            case Kind::Char:
                // A char marked noSkip is read without skipping blanks, but CannotStart peeks past
                // blanks, so the peeked character may not be the one read.
                if (element.noSkip)
                    start = unknown;
                else
                    start = element.hasText && !element.text.isEmpty() ? firstOf(element.text) : token(punctuation);
                break;
            case Kind::Keyword:
                // CannotStart's peek looks past blanks. That only matches what the word reader
                // sees when the lexer skips blanks itself.
                if (!skipsBlanks)
                    start = unknown;
                else
                    start = element.hasText && !element.text.isEmpty() ? firstOf(element.text) : token(identStart);
                break;
            case Kind::Ident:
                start = skipsBlanks ? token(identStart) : unknown;
                break;
            case Kind::Number:
                start = skipsBlanks ? token(numberStart) : unknown;
                break;
            case Kind::String:
                start = skipsBlanks ? token(stringStart) : unknown;
                break;
            case Kind::FrString:
            case Kind::Eol:
            case Kind::Eof:
                start = unknown;
                break;
            case Kind::Switch:
            case Kind::OptionalSwitch:
                // Every alternative is tried; a switch that none matches reports its own error.
                start.silent = element.kind == Kind::OptionalSwitch || !element.hasErr;
                start.empty = element.kind == Kind::OptionalSwitch || element.children.empty();
                for (const auto& [child, index] : children) {
                    start.first |= child.first;
                    start.unknown = start.unknown || child.unknown;
                    start.silent = start.silent && child.silent;
                    start.empty = start.empty || child.empty;
                }
                break;
            case Kind::Loop:
            case Kind::OptionalLoop:
            case Kind::Optional:
                start = body; // loops and optional parts report no error of their own
                // Only a plain Loop needs a pass, and only when its body cannot be empty. Optional
                // parts and OptionalLoop can always match nothing.
                start.empty = body.empty || element.kind != Kind::Loop;
                break;
            case Kind::Reference: {
                // The rule, then the children; a rule that fails reports the reference's error.
                std::vector<std::pair<Start, int>> parts{{FElements[static_cast<size_t>(element.rule)].start, element.rule}};
                parts.insert(parts.end(), children.begin(), children.end());
                start = SequenceStart(parts, makesOutput, FElements);
                start.silent = start.silent && !element.hasErr;
                break;
            }
            }
            const Start mergedStart = merge(element.start, start);
            const Start mergedBody = merge(element.body, body);
            // Only a real change starts another pass; merge never shrinks a set or turns a flag
            // back.
            if (!(mergedStart == element.start) || !(mergedBody == element.body)) {
                element.start = mergedStart;
                element.body = mergedBody;
                changed = true;
            }
        }
    }
}


int TscGrammar::FindRule(const QString& name) const
{
    // Returns -1 for an unknown name. Lookup is case-insensitive through case folding.
    return FRules.value(name.toCaseFolded(), -1);
}

const TscXMLItem* TscGrammar::Types() const
{
    return FTypes;
}

// needDeclareVars is only ever turned off here, never on, so the caller's value stands unless the
// grammar disables declarations.
void TscGrammar::Configure(TscParser& lexer, bool& needDeclareVars) const
{
    lexer.CopySettingsFrom(FLexer);
    if (!FDeclareVars)
        needDeclareVars = false;
}

// Keyword names come from the children of parser/keywords; each other setting is a child of parser
// whose text attribute is its value. Unrecognized names are ignored. Declarevars and skipeol only
// change with "0", and casesensitive only with "1".
void TscGrammar::ReadLexerSettings(TscParser& lexer, bool& needDeclareVars) const
{
    const TscXMLItem* parser = ChildNamed(Root(), QStringLiteral("parser"));
    if (!parser)
        return;
    if (const TscXMLItem* keywords = ChildNamed(parser, QStringLiteral("keywords")))
        for (int i = 0; i < keywords->Count(); ++i)
            lexer.AddKeyword(keywords->Items(i)->Name());
    for (int i = 0; i < parser->Count(); ++i) {
        const TscXMLItem* setting = parser->Items(i);
        const QString name = setting->Name().toLower();
        const QString value = setting->Prop(QStringLiteral("text"));
        if (name == QLatin1String("identchars"))
            lexer.ConstructCharset(value);
        else if (name == QLatin1String("commentline1"))
            lexer.SetCommentLine1(value);
        else if (name == QLatin1String("commentline2"))
            lexer.SetCommentLine2(value);
        else if (name == QLatin1String("commentblock1"))
            lexer.SetCommentBlock1(value);
        else if (name == QLatin1String("commentblock2"))
            lexer.SetCommentBlock2(value);
        else if (name == QLatin1String("stringquotes"))
            lexer.SetStringQuotes(value);
        else if (name == QLatin1String("hexsequence"))
            lexer.SetHexSequence(value);
        else if (name == QLatin1String("skipchar"))
            lexer.SetSkiPChar(value);
        else if (name == QLatin1String("specstrchar"))
            lexer.SetSpecStrChar(value == QLatin1String("1"));
        else if (name == QLatin1String("declarevars")) {
            if (value == QLatin1String("0"))
                needDeclareVars = false;
        } else if (name == QLatin1String("skipeol")) {
            if (value == QLatin1String("0"))
                lexer.SetSkipEOL(false);
        } else if (name == QLatin1String("casesensitive")) {
            if (value == QLatin1String("1"))
                lexer.SetCaseSensitive(true);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// TscILParser

// A named limit was passed somewhere in the compilation (also inside a unit): the whole parse
// stops with this error.
class TscILParser::LimitReached {
public:
    // Carried by the exception so that the top-level MakeILScript can record it as its error.
    RecordedError error;
};

namespace {

// Counts one level of rule matching for as long as it lives.
class DepthScope {
public:
    // Raises the counter for the lifetime of the scope. IncludeUnit uses it for unitDepth, so the
    // count drops again even when the nested parse throws.
    explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
    ~DepthScope() { --depth_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& depth_;
};

} // namespace

TscILParser::TscILParser() = default;

TscILParser::~TscILParser() = default;

void TscILParser::SelectLanguage(const QString& langName)
{
    // FStartGrammar is reset so that the next MakeILScript looks its start rule up again in the
    // new grammar.
    FParser.Clear();
    FLangName = langName;
    FGrammar = GetCompiledLanguageGrammar(langName);
    FStartGrammar = nullptr;
    FGrammar->Configure(FParser, FNeedDeclareVars);
    // Runs after Configure, which copies the grammar's lexer settings over the parser's own.
    if (FExtendedCharset) {
        TscIdentifierCharset set = FParser.IdentifierCharset();
        for (int code = 128; code < 256; ++code)
            set.set(static_cast<size_t>(code));
        FParser.SetIdentifierCharset(set);
    }
}

const TscXMLItem* TscILParser::GrammarTypes() const
{
    return FGrammar ? FGrammar->Types() : nullptr;
}

const TscXMLItem* TscILParser::GrammarRoot() const
{
    return FGrammar ? FGrammar->Root() : nullptr;
}

void TscILParser::LimitError(const QString& message)
{
    // Only the top-level MakeILScript catches this, so a limit passed inside a unit still ends the
    // whole parse.
    throw LimitReached{RecordedError{message, FParser.GetXYPosition(), FUnitName}};
}

bool TscILParser::MakeILScript(const QString& text, const QString& startRule, bool wholeText)
{
    // Only a parser whose budget is its own resets it. Unit parsers get the parent's budget from
    // IncludeUnit, so they add to its counts.
    const bool topLevel = FBudget == &FOwnBudget;
    if (topLevel) {
        FOwnBudget = Budget{};
        ScInitStackGuard();
    }
    FOutput.clear();
    FError = RecordedError{};
    FTermFlag = false;
    FErrorMsg.clear();
    FErrorPos.clear();
    FErrorUnit.clear();

    bool matched = false;
    try {
        if (text.size() > FBudget->sourceLeft) {
            FParser.SetText(QString());
            // Drops CannotStart's cached peek, which belongs to the previous text.
            FPeekFrom = -1;
            LimitError(FormatScMessage(TscMessage::SScriptTooLarge, QString::number(kScMaxSourceLength)));
        }
        // The step limit grows with all source taken so far, units included. For example, after
        // 1000 characters in total it is kScMinMatchSteps plus 1000 times kScMatchStepsPerUnit.
        FBudget->sourceLeft -= text.size();
        FBudget->stepLimit = kScMinMatchSteps + kScMatchStepsPerUnit * (kScMaxSourceLength - FBudget->sourceLeft);

        // The source always ends with a line end, as the lines of a script did. It is made in
        // the buffer of the last one: the lexer lets go of that first, so that it is not shared.
        FParser.SetText(QString());
        QString& source = FSource;
        // Example: "a := 1" becomes "a := 1\r\n". Empty text, or text already ending in CR or LF,
        // is used as it is.
        if (!text.isEmpty() && text.back() != QChar(13) && text.back() != QChar(10)) {
            // resize(0) keeps FSource's capacity, so the buffer is reused from call to call.
            source.resize(0);
            source.reserve(text.size() + 2);
            source.append(text);
            source.append(u"\r\n");
        } else {
            source = text;
        }
        FParser.SetText(source);
        FPeekFrom = -1;
        if (!FGrammar)
            RaiseInvalidLanguage();

        int start = 1;
        if (FParser.GetChar() == QLatin1String("#") &&
            FParser.GetWord().compare(QLatin1String("language"), Qt::CaseInsensitive) == 0) {
            // "#language NAME": the rest of the text is in that language; positions still
            // count this first line.
            const int nameStart = FParser.Position();
            int end = nameStart;
            // Example: for "#language abc\r\n" with nameStart at 10, the scan stops at the CR in
            // column 14. The name is then mid(9, 4), " abc", trimmed to "abc", and start ends at
            // 16.
            while (end <= source.size() && source[end - 1] != QChar(13) && source[end - 1] != QChar(10))
                ++end;
            const QString name = source.mid(nameStart - 1, end - nameStart).trimmed();
            // Switches the grammar and lexer settings for the rest of the text and forces the
            // start rule to be looked up again.
            SelectLanguage(name);
            if (end <= source.size() && source[end - 1] == QChar(13))
                ++end;
            if (end <= source.size() && source[end - 1] == QChar(10))
                ++end;
            start = end;
        }
        FParser.SetPosition(start);

        // Expressions are parsed one after another with the same grammar and start rule.
        if (FStartGrammar != FGrammar.get() || FStartRuleName != startRule) {
            FStartRule = FGrammar->FindRule(startRule);
            FStartGrammar = FGrammar.get();
            FStartRuleName = startRule;
        }
        const int rule = FStartRule;
        if (rule < 0)
            RaiseInvalidLanguage();
        matched = Match(rule);
        // With wholeText, text left after a successful match is a syntax error at its first
        // non-blank character.
        if (matched && FError.message.isEmpty() && wholeText && !FParser.AtEndOfText()) {
            FParser.SkipSpaces();
            FError = RecordedError{ScMessage(TscMessage::SSyntaxError), FParser.GetXYPosition(), FUnitName};
        }
        if (!matched && FError.message.isEmpty()) {
            // Failed where no rule names an error: say so rather than fail silently.
            FParser.SetPosition(start);
            FParser.SkipSpaces();
            FError = RecordedError{ScMessage(TscMessage::SSyntaxError), FParser.GetXYPosition(), FUnitName};
        }
    } catch (const LimitReached& limit) {
        // A unit parser passes the limit on upward, so it reaches the top-level call.
        if (!topLevel)
            throw;
        matched = false;
        FError = limit.error;
    }

    // A match can still fail here: a loop may keep the error of its final failing pass.
    const bool success = matched && FError.message.isEmpty();
    if (success) {
        TscXMLItem* root = FILScript.Root();
        // Reuses the previous tree's items through FSpareItems, keeping at most kSpareItems of
        // them, then moves this parse's output in.
        root->ClearInto(FSpareItems, kSpareItems);
        root->SetName(QStringLiteral("program"));
        root->SetText(QString());
        root->AddItems(FOutput, 0);
        std::unique_ptr<TscXMLItem> types = TscXMLItem::MakeParsed(FSpareItems, QStringLiteral("types"), nullptr, QString());
        if (const TscXMLItem* grammarTypes = FGrammar->Types())
            types->Assign(grammarTypes);
        else
            types->SetText(QString()); // a plain element without attributes
        root->AddItem(std::move(types));
    } else {
        // On failure FILScript keeps its previous content, and the error is copied to the public
        // fields.
        FErrorMsg = FError.message;
        FErrorPos = FError.pos;
        FErrorUnit = FError.unit;
    }
    FOutput.clear();
    return success;
}

bool TscILParser::TokenMatches(const TscGrammar::Element& element, const QString& token) const
{
    // An empty token means the reader found nothing of its kind.
    if (token.isEmpty())
        return false;
    if (!element.hasText)
        return true;
    if (token == element.text)
        return true; // the usual match, and the only one when the lexer tells case
    // Element text was lower-cased in Compile, so when the lexer tells case only lower-case tokens
    // can match a text.
    return !FParser.CaseSensitive() && token.compare(element.text, Qt::CaseInsensitive) == 0;
}

bool TscILParser::Match(int index)
{
    using Kind = TscGrammar::Kind;
    // A bare reference is its rule: the rule is matched in the same call, the reference still
    // counted as a level of its own, so that every limit is met where it was.
    int entered = 0;
    // The guard takes back every depth level and the nesting level counted below, on every return
    // and every throw.
    bool nested = false;
    const ScopeGuard levels([budget = FBudget, &entered, &nested] {
        budget->depth -= entered;
        if (nested)
            --budget->nesting;
    });
    const TscGrammar::Element* current = &FGrammar->At(index);
    // Each bare reference followed here counts its own level and step before its rule's element is
    // taken.
    for (;;) {
        ++entered;
        if (++FBudget->depth > kScMaxRuleDepth)
            LimitError(FormatScMessage(TscMessage::SRulesTooDeep, QString::number(kScMaxRuleDepth)));
        // The stack guard only matters on a thread with a small stack: the limits above keep
        // the recursion within the usual ones.
        if (ScStackIsShort())
            LimitError(ScMessage(TscMessage::SStackTooShort));
        // An element that makes a tree node is one level of the script's nesting (the program
        // itself is the first).
        if (!current->node.isEmpty()) {
            ++FBudget->nesting;
            nested = true;
        }
        // Checked at every level, even where this element adds no node.
        if (FBudget->nesting >= kScMaxNesting)
            LimitError(FormatScMessage(TscMessage::SScriptTooDeep, QString::number(kScMaxNesting)));
        if (++FBudget->steps > FBudget->stepLimit)
            LimitError(FormatScMessage(TscMessage::SScriptTooComplex, QString::number(FBudget->stepLimit)));
        if (!current->bareReference)
            break;
        current = &FGrammar->At(current->rule);
    }
    const TscGrammar::Element& element = *current;

    // entry and mark are where backtracking returns: the lexer position and the output length.
    const int entry = FParser.Position();
    const size_t mark = FOutput.size();
    bool matched = false;
    bool tokenRead = false;
    QString token;

    switch (element.kind) {
    case Kind::Rule:
    case Kind::Sequence:
        // A rule or sequence matches through its children below.
        matched = true;
        break;
    case Kind::Char:
        if (!element.noSkip)
            FParser.SkipSpaces();
        token = FParser.GetChar();
        tokenRead = true;
        break;
    case Kind::Keyword:
        // Words, identifiers, numbers and strings are read without an explicit SkipSpaces; any
        // blank handling is left to the lexer.
        token = FParser.GetWord();
        tokenRead = true;
        break;
    case Kind::Ident:
        token = FParser.GetIdent();
        tokenRead = true;
        break;
    case Kind::Number:
        token = FParser.GetNumber();
        tokenRead = true;
        break;
    case Kind::String:
        token = FParser.GetString();
        tokenRead = true;
        break;
    case Kind::FrString:
        token = FParser.GetFRString();
        // The report expression is emitted before the token is checked.
        EmitReportExpression(token);
        tokenRead = true;
        break;
    case Kind::Eol:
        matched = FParser.GetEOL();
        break;
    case Kind::Eof:
        matched = FParser.AtEndOfText();
        break;
    case Kind::Switch:
    case Kind::OptionalSwitch:
        // The first alternative that matches wins. Alternatives whose start rules them out at the
        // next character are passed over without being tried.
        for (const int child : element.children)
            if (!CannotStart(FGrammar->At(child).start) && Match(child))
                return true;
        // An optional switch, or one with no alternatives, succeeds without consuming anything.
        if (element.kind == Kind::OptionalSwitch || element.children.empty())
            return true;
        ReportError(element, entry);
        return false;
    case Kind::Loop:
    case Kind::OptionalLoop:
        return MatchLoop(element, entry);
    case Kind::Optional:
        if (CannotStart(element.body))
            return true;
        // The children form a sequence. If any of them fails, the position goes back to entry, but
        // the optional part still succeeds.
        for (const int child : element.children) {
            if (!Match(child)) {
                FParser.SetPosition(entry);
                break;
            }
        }
        return true;
    case Kind::Reference:
        matched = Match(element.rule);
        break;
    }
    if (tokenRead)
        matched = TokenMatches(element, token);
    // ReportError keeps only the first error, and the position goes back so that the caller can
    // try something else.
    if (!matched) {
        ReportError(element, entry);
        FParser.SetPosition(entry);
        return false;
    }

    const bool isRule = element.kind == Kind::Rule;
    // A non-rule element wraps only what it matched so far, such as its rule's output. Its leaf
    // and its children's output then follow that node as siblings.
    if (!isRule)
        Wrap(element, mark, entry, true);
    if (!element.add.isEmpty())
        EmitLeaf(element.add, element.addText.isEmpty() ? token : element.addText);
    bool ok = true;
    for (const int child : element.children) {
        if (!Match(child)) {
            ok = false;
            break;
        }
    }
    if (!ok)
        FParser.SetPosition(entry);
    // A rule wraps all its children's output after they ran, or drops it through Wrap when they
    // failed.
    if (isRule)
        Wrap(element, mark, entry, ok);
    return ok;
}

bool TscILParser::CannotStart(const TscGrammar::Start& start)
{
    // Only a known, non-empty, silent start can rule an element out; any other start is always
    // tried.
    if (start.unknown || start.empty || !start.silent)
        return false;
    const int here = FParser.Position();
    // Several alternatives often ask at the same position, so the first non-blank character is
    // peeked once per position and cached in FPeekFrom and FPeekBit. The position is restored
    // after the peek.
    if (here != FPeekFrom) {
        FParser.SkipSpaces();
        const int at = FParser.Position();
        FParser.SetPosition(here);
        FPeekFrom = here;
        // Past the end of the text the bit is -1, and every known start is then ruled out.
        FPeekBit = at > FParser.Size() ? -1 : static_cast<int>(StartBit(FParser.Text()[at - 1]));
    }
    return FPeekBit < 0 || !start.first.test(static_cast<size_t>(FPeekBit)); // at the end no token is left
}

bool TscILParser::MatchLoop(const TscGrammar::Element& element, int entry)
{
    // Each pass checks that the body can start, then matches the children in order. If the element
    // has text, that text is a separator read after each pass. Example with separator ",": in "a,
    // b" pass 1 matches a and reads ","; pass 2 matches b, finds no ",", returns to just after b
    // and stops with ok true.
    int iterations = 0;
    int after = entry;
    bool ok = false;
    for (;;) {
        ++iterations;
        const int start = FParser.Position();
        ok = !CannotStart(element.body);
        for (size_t c = 0; ok && c < element.children.size(); ++c)
            ok = Match(element.children[c]);
        after = FParser.Position();
        if (ok && !element.text.isEmpty()) {
            FParser.SkipSpaces();
            if (FParser.GetChar() != element.text) {
                FParser.SetPosition(after);
                break;
            }
        }
        // A pass that consumes nothing ends the loop; otherwise it would repeat forever.
        if (FParser.Position() == start || !ok)
            break;
    }
    if (iterations >= 2) {
        // At least one complete pass: the failed last pass only ends the list. Its error is
        // dropped when the loop says so or the failing element was marked as a list end.
        if (element.loopSkip || FTermFlag)
            FError = RecordedError{};
        FParser.SetPosition(after);
        ok = true;
    }
    if (!ok)
        FParser.SetPosition(entry);
    // An optional loop succeeds even when not even one pass matched.
    return ok || element.kind == TscGrammar::Kind::OptionalLoop;
}

void TscILParser::ReportError(const TscGrammar::Element& element, int entry)
{
    // The first error recorded is the one reported; later ones are ignored until MakeILScript
    // clears FError.
    if (!element.hasErr || !FError.message.isEmpty())
        return;
    const int saved = FParser.Position();
    // The error is placed at the first non-blank character from the element's entry, and the
    // current position is restored afterwards.
    FParser.SetPosition(entry);
    FParser.SkipSpaces();
    FError = RecordedError{element.errMessage, FParser.GetXYPosition(), FUnitName};
    FTermFlag = element.term;
    FParser.SetPosition(saved);
}

void TscILParser::EmitLeaf(const QString& name, const QString& text)
{
    FOutput.push_back(TscXMLItem::MakeParsed(FSpareItems, name, &text, FParser.GetXYPosition()));
}

void TscILParser::EmitReportExpression(const QString& expression)
{
    // <dsgn><node text="Get"/><expr><string text="'expression'"/></expr></dsgn>, all placed
    // behind the expression text: the expression is evaluated at run time through Get.
    const QString pos = FParser.GetXYPosition();
    const QString posText = QLatin1String("pos=\"") + pos + QLatin1Char('"');
    auto dsgn = std::make_unique<TscXMLItem>(QStringLiteral("dsgn"), posText);
    dsgn->Add(QStringLiteral("node"), QLatin1String("text=\"Get\" ") + posText);
    TscXMLItem* expr = dsgn->Add(QStringLiteral("expr"), posText);
    // The expression is wrapped in single quotes and escaped so that it fits the text attribute.
    expr->Add(QStringLiteral("string"), QLatin1String("text=\"") + ScXMLEscape(QLatin1Char('\'') + expression + QLatin1Char('\'')) +
                                            QLatin1String("\" ") + posText);
    FOutput.push_back(std::move(dsgn));
}

void TscILParser::Wrap(const TscGrammar::Element& element, size_t mark, int entry, bool success)
{
    if (element.node.isEmpty())
        return;
    // A uses node makes no node of its own; the file items emitted since mark are turned into
    // included units.
    if (element.usesNode) {
        IncludeUnits(mark);
        return;
    }
    // On failure everything emitted since mark is dropped.
    if (!success) {
        FOutput.resize(mark);
        return;
    }
    // The node's position is the first non-blank character from entry; an expr node also records
    // the current position as its end.
    const int saved = FParser.Position();
    FParser.SetPosition(entry);
    FParser.SkipSpaces();
    QString pos = FParser.GetXYPosition();
    FParser.SetPosition(saved);
    std::unique_ptr<TscXMLItem> node = TscXMLItem::MakeParsed(FSpareItems, element.node, nullptr, std::move(pos),
                                                              element.exprNode ? FParser.GetXYPosition() : QString());
    // The items emitted since mark become the node's children, and the node takes their place in
    // the output.
    node->AddItems(FOutput, mark);
    FOutput.push_back(std::move(node));
}

void TscILParser::IncludeUnits(size_t mark)
{
    std::vector<std::unique_ptr<TscXMLItem>> emitted;
    for (size_t i = mark; i < FOutput.size(); ++i)
        emitted.push_back(std::move(FOutput[i]));
    FOutput.resize(mark);
    // Units are taken from the last mentioned to the first; each one's element is placed
    // behind the ones before it, so they stand in reverse order of mention.
    std::vector<std::unique_ptr<TscXMLItem>> kept;
    // Items other than "file" are kept in their order and placed after all the units.
    for (size_t i = emitted.size(); i-- > 0;) {
        if (emitted[i]->Name().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) {
            kept.insert(kept.begin(), std::move(emitted[i]));
            continue;
        }
        const QString quoted = emitted[i]->Prop(QStringLiteral("text"));
        // Strips the first and last characters, the quotes: "'lib.pas'" gives "lib.pas". A text
        // shorter than 2 gives an empty name, which IncludeUnit rejects.
        const QString unitName = quoted.size() >= 2 ? quoted.mid(1, quoted.size() - 2) : QString();
        // IncludeUnit gives null for a unit already included, so each unit appears once.
        if (auto uses = IncludeUnit(unitName))
            FOutput.push_back(std::move(uses));
    }
    for (auto& item : kept)
        FOutput.push_back(std::move(item));
}

namespace {

// A unit is named relative to where units are looked for: no absolute path, no way up.
bool IsAllowedUnitName(const QString& name)
{
    // Examples: "/x", "\x", "C:x" and "a/../b" are rejected, while "lib/x.pas" is accepted.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    if (name.size() >= 2 && name[1] == QLatin1Char(':'))
        return false;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const QString& part : name.split(separators))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

} // namespace

std::unique_ptr<TscXMLItem> TscILParser::IncludeUnit(const QString& unitName)
{
    // Names compare case-insensitively. A name is listed before it is checked, so a repeat of a
    // rejected name returns null instead of throwing again.
    if (FUsesList.contains(unitName, Qt::CaseInsensitive))
        return nullptr;
    FUsesList.append(unitName);
    if (!IsAllowedUnitName(unitName))
        throw platform::Exception(FormatScMessage(TscMessage::SUnitNotAllowed, unitName).toStdString());
    if (++FBudget->units > kScMaxUnits)
        LimitError(FormatScMessage(TscMessage::STooManyUnits, QString::number(kScMaxUnits)));
    if (FBudget->unitDepth >= kScMaxUnitDepth)
        LimitError(FormatScMessage(TscMessage::SUnitsTooDeep, QString::number(kScMaxUnitDepth)));

    const QString text = ReadUnitText(unitName);
    auto uses = std::make_unique<TscXMLItem>(QStringLiteral("uses"));
    uses->SetProp(QStringLiteral("unit"), unitName);
    // A unit with no text still yields an empty uses element.
    if (text.isEmpty())
        return uses;

    TscILParser unit;
    // The shared budget makes the unit's MakeILScript a nested call, so its limits propagate
    // through here to the top.
    unit.FBudget = FBudget;
    unit.FUnitName = unitName;
    unit.FOnGetUnit = FOnGetUnit;
    unit.FIncludePath = FIncludePath;
    unit.FExtendedCharset = FExtendedCharset;
    // The unit is parsed in the including script's language, unless its own first line names
    // another.
    unit.SelectLanguage(FLangName);
    // The unit sees every unit named so far and hands its list back on success, so nothing is
    // included twice across units.
    unit.FUsesList = FUsesList;
    DepthScope nesting(FBudget->unitDepth);
    if (unit.MakeILScript(text)) {
        FUsesList = unit.FUsesList;
        auto program = std::make_unique<TscXMLItem>(QStringLiteral("program"));
        TscXMLItem* unitRoot = unit.FILScript.Root();
        while (unitRoot->Count() > 0)
            program->AddItem(unitRoot->TakeItem(0));
        uses->AddItem(std::move(program));
    } else if (FError.message.isEmpty()) {
        FError = RecordedError{unit.FErrorMsg, unit.FErrorPos, unit.FErrorUnit};
    }
    return uses;
}

QString TscILParser::ReadUnitText(const QString& unitName) const
{
    // A callback, when set, supplies the text; the include path is then not searched.
    if (FOnGetUnit) {
        QString text;
        FOnGetUnit(unitName, text);
        return text;
    }
    QString path;
    // When no candidate exists, path is the last one tried, or empty when there are no folders,
    // and the read below then fails.
    for (const QString& folder : FIncludePath) {
        path = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder + unitName
                                                                       : folder + QLatin1Char('/') + unitName;
        if (QFileInfo::exists(path))
            break;
    }
    std::vector<uint8_t> bytes;
    try {
        // A file over kScMaxSourceFileBytes gives the too-large error; an operating-system error
        // becomes the cannot-open error with its text.
        if (!platform::ReadFileBytes(path.toStdString(), static_cast<size_t>(kScMaxSourceFileBytes), bytes))
            throw platform::Exception(
                FormatScMessage(TscMessage::SScriptTooLarge, QString::number(kScMaxSourceLength)).toStdString());
    } catch (const platform::EOSError& error) {
        throw platform::Exception(FormatScMessage(TscMessage::SCannotOpenFile,
                                                  {unitName, QString::fromStdString(platform::SystemErrorText(error.ErrorCode()))})
                                      .toStdString());
    }
    return ScriptTextFromBytes(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

QString TscILParser::SourceText(const QString& fromPos, const QString& toPos) const
{
    // Both "row:col" positions are turned into 1-based offsets. The text runs from the first
    // offset up to, but not including, the second, and is empty when from is invalid or to lies
    // before from.
    const int from = FParser.GetPlainPosition(ParsePosition(fromPos));
    const int to = FParser.GetPlainPosition(ParsePosition(toPos));
    if (from < 1 || to < from)
        return QString();
    return FParser.Text().mid(from - 1, to - from);
}

QString ScriptTextFromBytes(const QByteArray& bytes)
{
    // Strict UTF-8 decoding comes first; bytes that are not valid UTF-8 are read as Cp1251
    // instead.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromStdString(platform::Cp1251ToUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
}
