/*
 * Expands delimited expressions in a text through a callback, splits the format that follows " #"
 * in an expression, replaces the page-count and copy-name macros and the "[TOTALPAGES]" field, and
 * turns numeric and boolean values into text. The format split gives a kind letter, a format
 * string and a decimal separator, which are the kinds of inputs FormatNumericValue and
 * FormatBooleanValue take.
 */
#include "rpClass_expressions.h"

#include "rpUtils.h"

#include "report/core/Formats.h"

#include <array>

QString ExpandBracketedExpressions(QStringView text, QStringView open, QStringView close,
                                   const std::function<QString(const QString& expression)>& evaluate)
{
    // An empty delimiter would match at every position, so the text is returned unchanged.
    if (open.isEmpty() || close.isEmpty())
        return text.toString();
    // The result is built piece by piece: the search goes on in the text behind each
    // expression (a value is never searched again), and a text of many expressions is not
    // moved once for each of them.
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype position = text.indexOf(open, from);
        if (position < 0)
            break;
        int start = static_cast<int>(position);
        int end = start;
        const QString expression = FindBracketedText(text, open, close, start, end);
        // The bracket finder stops at the end of the text when the expression is never
        // closed; such a text is left as it stands instead of evaluating a cut-off piece.
        const qsizetype closeStart = end - close.size() + 1;
        // FindBracketedText leaves `end` on the last character of the close delimiter. For
        // example, with "a[x]b", "[" and "]": start=1, end=3, closeStart=3 and the text there is
        // "]". The result is "a" plus the value, then from=4 copies "b".
        const bool closed = closeStart >= start + open.size() && text.mid(closeStart, close.size()) == close;
        // An unclosed or empty expression such as "[]" ends the expansion, so everything from it
        // on is copied as it stands.
        if (!closed || expression.isEmpty())
            break;
        const QString value = evaluate(expression);
        result += text.mid(from, start - from);
        result += value;
        from = end + 1;
    }
    result += text.mid(from);
    return result;
}

TrpExpressionFormat SplitExpressionFormat(const QString& text)
{
    TrpExpressionFormat format;
    format.Expression = text;
    const qsizetype mark = text.indexOf(u" #");
    if (mark < 0)
        return format;
    const QString specification = text.mid(mark + 2);
    // A specification holding ')' is taken as part of the expression, and no format is split off.
    if (specification.contains(u')'))
        return format;
    format.Expression = text.left(mark);
    format.HasFormat = true;
    if (specification.isEmpty())
        return format;
    // The kind letter is dropped and the rest is cut to kMaxFormatSpecification characters. For
    // "Sum #N%2,2n": Expression "Sum", FormatStr "%2,2n", which the N case turns into "%2.2n" with
    // DecimalSeparator ",".
    format.FormatStr = specification.mid(1, kMaxFormatSpecification);
    // Letters other than N, D, T and B keep HasFormat set but leave KindLetter unset.
    switch (specification[0].toUpper().unicode()) {
    case u'N':
        format.KindLetter = u'N';
        for (QChar& c : format.FormatStr) {
            // Each of these characters becomes '.', and the last one found is kept as the
            // separator.
            if (c == u',' || c == u'-' || c == u'.') {
                format.DecimalSeparator = QString(c);
                c = u'.';
            }
        }
        break;
    case u'D':
    case u'T':
    case u'B':
        format.KindLetter = specification[0].toUpper();
        break;
    default:
        break;
    }
    return format;
}

QString MacroOfExpression(QStringView expression)
{
    if (expression.compare(u"TOTALPAGES#", Qt::CaseInsensitive) == 0)
        return QString::fromUtf16(kTotalPagesMacro);
    if (expression.compare(u"COPYNAME#", Qt::CaseInsensitive) == 0)
        return QString::fromUtf16(kCopyNameMacro);
    return QString();
}

QString ReplaceMacros(QStringView text, int totalPages, const QString& copyName, bool& replaced)
{
    QString result = text.toString();
    const QString pages = QString::number(totalPages);
    int count = 0;
    for (qsizetype at = result.indexOf(QStringView(kTotalPagesMacro), 0, Qt::CaseInsensitive); at >= 0;
         at = result.indexOf(QStringView(kTotalPagesMacro), at + pages.size(), Qt::CaseInsensitive)) {
        result.replace(at, QStringView(kTotalPagesMacro).size(), pages);
        ++count;
    }
    for (qsizetype at = result.indexOf(QStringView(kCopyNameMacro), 0, Qt::CaseInsensitive); at >= 0;
         at = result.indexOf(QStringView(kCopyNameMacro), at + copyName.size(), Qt::CaseInsensitive)) {
        result.replace(at, QStringView(kCopyNameMacro).size(), copyName);
        ++count;
    }
    replaced = count > 0;
    return result;
}

QString ReplaceTotalPagesField(QStringView text, int totalPages)
{
    QString result = text.toString();
    const qsizetype at = result.indexOf(u"[TOTALPAGES]", 0, Qt::CaseInsensitive);
    if (at >= 0)
        result.replace(at, 12, QString::number(totalPages));
    return result;
}

QString FormatNumericValue(const Variant& value, const QString& formatStr, const QString& decimalSeparator,
                           const QString& thousandSeparator, const FormatSettings& settings)
{
    QString text;
    // A picture with '#' or a leading '0' goes to FormatFloat. A specifier with 'd' or 'u' gets
    // the value as an integer, and any other specifier gets it as a double.
    if (formatStr.contains(u'#') || formatStr.startsWith(u'0')) {
        text = FormatFloat(formatStr, value.ToDouble(settings), settings);
    } else if (formatStr.contains(u'd') || formatStr.contains(u'u')) {
        const std::array<Variant, 1> arguments{Variant(value.ToInt64(settings))};
        text = Format(formatStr, arguments, settings);
    } else {
        const std::array<Variant, 1> arguments{Variant(value.ToDouble(settings))};
        text = Format(formatStr, arguments, settings);
    }
    // The decimal separator's place is taken before the thousands separators change, so a
    // format may swap the two.
    qsizetype decimalAt = -1;
    // Only single-character separators that differ from the settings apply. The last settings
    // decimal separator in the text marks the decimal position.
    if (decimalSeparator.size() == 1 && decimalSeparator[0] != settings.DecimalSeparator)
        decimalAt = text.lastIndexOf(settings.DecimalSeparator);
    if (thousandSeparator.size() == 1 && thousandSeparator[0] != settings.ThousandSeparator)
        text.replace(settings.ThousandSeparator, thousandSeparator[0]);
    if (decimalAt >= 0)
        text[decimalAt] = decimalSeparator[0];
    return text;
}

QString FormatBooleanValue(const Variant& value, const QString& words, const FormatSettings& settings)
{
    // With "No,Yes", a value equal to true gives "Yes" and anything else gives "No". Without a
    // comma, true gives the whole text and anything else gives an empty string.
    const qsizetype comma = words.indexOf(u',');
    if (VariantCompare(VariantRelation::Equal, value, Variant(true), settings))
        return words.mid(comma + 1);
    return comma < 0 ? QString() : words.left(comma);
}

bool IsZeroValue(const Variant& value, const FormatSettings& settings)
{
    // Strings never count as zero, and a comparison that throws counts as not zero.
    if (value.IsString())
        return false;
    try {
        return VariantCompare(VariantRelation::Equal, value, Variant(int32_t{0}), settings);
    } catch (const std::exception&) {
        return false;
    }
}
