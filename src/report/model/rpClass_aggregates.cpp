/*
 * Finds the aggregate calls (SUM, AVG, MIN, MAX, COUNT) in an expression by walking it left to
 * right. ScanText skips separators and quoted parts, descends into each closed parenthesis or
 * matched angle bracket, and records a word that names an aggregate and is directly followed by a
 * closed parenthesis. ScanExpression is the single point of recursion: it checks the depth bound,
 * replaces a report variable by its text through ScanVariable, and drops data-field references
 * before falling back to ScanText. variablePath_ holds the chain of variables being expanded, and
 * Scan clears it before each top-level run.
 */
#include "rpClass_aggregates.h"

#include "rpRes.h"
#include "rpUtils.h"

#include "platform/Exceptions.h"
#include "report/core/QuotedText.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// Every code unit up to and including the space counts as blank.
bool IsControlOrBlank(QChar c)
{
    return c.unicode() <= u' ';
}

// Characters skipped between words.
bool IsSeparator(QChar c)
{
    // Digits are skipped as well, so a word never starts with one. "(" is not a separator because
    // ScanText gives it its own branch.
    if (IsControlOrBlank(c) || (c >= u'0' && c <= u'9'))
        return true;
    switch (c.unicode()) {
    case u'!': case u'#': case u'$': case u'%': case u'&': case u'*': case u'+': case u',': case u'-':
    case u'.': case u'/': case u'=': case u'[': case u']': case u'^': case u'|':
        return true;
    default:
        return false;
    }
}

// Characters that end a word.
bool IsTerminator(QChar c)
{
    // Unlike IsSeparator, digits do not end a word, so "SUM2" stays one word. "(" does end a word,
    // so a call name stops right before its argument list. A quote, "<" or ")" ends nothing and
    // becomes part of the word.
    if (IsControlOrBlank(c))
        return true;
    switch (c.unicode()) {
    case u'!': case u'#': case u'$': case u'%': case u'&': case u'(': case u'*': case u'+': case u',':
    case u'-': case u'.': case u'/': case u'=': case u'[': case u']': case u'^': case u'|':
        return true;
    default:
        return false;
    }
}

// Where each "<" of a text closes, as the bracket search finds it from that "<" (quotes
// hide brackets; -1 when it never closes). One pass from a "<" answers every later "<" it
// meets outside quotes as well, so a text of many unclosed "<" is not searched to its end
// once for each of them.
class AngleMatches {
public:
    explicit AngleMatches(QStringView text) : text_(text) {}

    // A cached answer is returned at once. Otherwise a pass from start records start, closed or
    // -1, together with every other "<" it met.
    qsizetype Find(qsizetype start)
    {
        if (const auto known = matches_.find(start); known != matches_.end())
            return known->second;
        Pass(start);
        return matches_[start];
    }

private:
    // A stack keeps the open "<" positions, and each ">" outside quotes closes the innermost one.
    // Example: "<a<b>" from 0 stores 2→4, then 0→-1 at the end, so a later Find(2) hits the cache.
    void Pass(qsizetype start)
    {
        std::vector<qsizetype> open;
        bool inDouble = false;
        bool inSingle = false;
        for (qsizetype j = start; j < text_.size(); ++j) {
            const QChar c = text_[j];
            if (!inDouble && !inSingle) {
                if (c == u'<') {
                    open.push_back(j);
                } else if (c == u'>' && !open.empty()) {
                    matches_[open.back()] = j;
                    open.pop_back();
                }
            }
            // A double quote toggles only outside single quotes and a single quote only outside
            // double ones, so "'" inside "..." is plain text.
            if (!inSingle && c == u'"')
                inDouble = !inDouble;
            if (!inDouble && c == u'\'')
                inSingle = !inSingle;
        }
        // Storing -1 for a "<" still open at the end lets later Find calls for it return without
        // another pass.
        for (const qsizetype unclosed : open)
            matches_[unclosed] = -1;
    }

    QStringView text_;
    std::unordered_map<qsizetype, qsizetype> matches_;
};

// The message quotes at most the first 100 characters of the text.
[[noreturn]] void RaiseTooDeep(QStringView text)
{
    throw platform::Exception(
        FormatResource(GetResourcesInstance().Get(u"rnExprTooDeep"), {Variant(text.left(100).toString())})
            .toStdString());
}

} // namespace

bool TrpAggregateScanner::IsAggregateName(QStringView upperName)
{
    return upperName == u"SUM" || upperName == u"AVG" || upperName == u"MIN" || upperName == u"MAX" ||
           upperName == u"COUNT";
}

// The loop runs one position past the end, so the last piece is emitted by the same branch as a
// comma-ended one. Example: "x, (a,b), 2" gives "x", "(a,b)" and "2", because that comma sits at
// depth 1.
QStringList TrpAggregateScanner::SplitArguments(QStringView arguments)
{
    QStringList pieces;
    // A blank list gives no pieces rather than one empty piece.
    if (arguments.trimmed().isEmpty())
        return pieces;
    int depth = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= arguments.size(); ++i) {
        if (i == arguments.size() || (arguments[i] == u',' && depth == 0)) {
            pieces << arguments.mid(from, i - from).trimmed().toString();
            // Once three pieces exist the rest is dropped: "a,b,c,d" gives "a", "b" and "c".
            if (pieces.size() == kMaxAggregateArguments)
                break;
            from = i + 1;
            continue;
        }
        const QChar c = arguments[i];
        // Commas and parentheses inside a quoted part are skipped whole, so they neither split nor
        // change the depth.
        if (IsQuoteCharacter(c)) {
            i = QuotedPartEnd(arguments, i) - 1; // the loop steps behind the part
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && depth > 0) {
            --depth;
        }
    }
    return pieces;
}

void TrpAggregateScanner::Scan(const QString& expression, std::vector<TrpAggregateCall>& calls)
{
    // Clearing here means names left behind by a Scan that raised inside a nested variable do not
    // block this run.
    variablePath_.clear();
    ScanExpression(expression, 0, calls);
}

void TrpAggregateScanner::ScanExpression(const QString& expression, int depth, std::vector<TrpAggregateCall>& calls)
{
    if (depth > kMaxAggregateScanDepth)
        RaiseTooDeep(expression);
    // The trimmed text is tried first as a variable name and then as a data field. Only when it is
    // neither is it scanned as text.
    const QString name = expression.trimmed();
    if (VariableText) {
        if (std::optional<QString> value = VariableText(name)) {
            ScanVariable(name, *value, depth, calls);
            return;
        }
    }
    if (IsDataField && IsDataField(name))
        return;
    ScanText(expression, depth, calls);
}

void TrpAggregateScanner::ScanVariable(const QString& name, const QString& value, int depth,
                                       std::vector<TrpAggregateCall>& calls)
{
    // A variable met again inside its own text adds nothing the first visit does not.
    if (variablePath_.contains(name, Qt::CaseInsensitive))
        return;
    // A name stays on the path only while its own text is scanned. Example: if A's text is
    // "SUM(x)+A", scanning A finds SUM(x) and then stops at the inner A.
    variablePath_ << name;
    ScanExpression(value, depth + 1, calls);
    variablePath_.removeLast();
}

void TrpAggregateScanner::ScanText(QStringView text, int depth, std::vector<TrpAggregateCall>& calls)
{
    const qsizetype size = text.size();
    // The matcher is built only when a "<" occurs, and it is shared by every "<" of this text.
    std::optional<AngleMatches> angles;
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        if (IsSeparator(c)) {
            ++i;
        } else if (IsQuoteCharacter(c)) {
            i = QuotedPartEnd(text, i);
        } else if (c == u'(') {
            int start = static_cast<int>(i);
            int end = start;
            bool closed = false;
            const QString inner = FindBracketedText(text, u"(", u")", start, end, &closed);
            if (closed) {
                ScanExpression(inner, depth + 1, calls);
                i = end + 1;
            } else {
                // An unclosed parenthesis holds the rest of the text.
                ScanExpression(text.mid(i + 1).toString(), depth + 1, calls);
                i = size;
            }
        } else if (c == u'<') {
            if (!angles)
                angles.emplace(text);
            const qsizetype end = angles->Find(i);
            if (end >= 0) {
                // Example: "<SUM(x)>" at i=0 has end 7. The scanner scans "SUM(x)" one level
                // deeper and resumes at 8.
                ScanExpression(text.mid(i + 1, end - i - 1).toString(), depth + 1, calls);
                i = end + 1;
            } else {
                // A "<" without its ">" is a comparison.
                ++i;
            }
        } else {
            // This branch always consumes at least one character: the only terminator that is not
            // also a separator is "(", which has its own branch.
            qsizetype wordEnd = i;
            while (wordEnd < size && !IsTerminator(text[wordEnd]))
                ++wordEnd;
            const QString word = text.mid(i, wordEnd - i).toString();
            const QString upper = word.toUpper();
            if (IsAggregateName(upper)) {
                int start = static_cast<int>(wordEnd);
                int end = start;
                bool closed = false;
                // A name not directly followed by "(", as in "SUM (x)", leaves closed false and
                // records no call. The "(x)" is then scanned as a nested expression.
                const QString arguments = wordEnd < size && text[wordEnd] == u'('
                                              ? FindBracketedText(text, u"(", u")", start, end, &closed)
                                              : QString();
                // An unclosed call is no call (the expression will not compile either).
                if (closed) {
                    TrpAggregateCall call;
                    // Example: "Sum(Price)" at i=0 has end 9. Text is "Sum(Price)" and Name is
                    // "SUM".
                    call.Text = text.mid(i, end - i + 1).toString();
                    call.Name = upper;
                    call.Arguments = SplitArguments(arguments);
                    calls.push_back(std::move(call));
                    // Resuming after the closing parenthesis means the arguments are not scanned
                    // again, so SUM(MAX(x)) yields only the SUM call.
                    wordEnd = end + 1;
                }
            } else if (VariableText) {
                if (std::optional<QString> value = VariableText(word))
                    ScanVariable(word, *value, depth, calls);
            }
            i = wordEnd;
        }
    }
}
