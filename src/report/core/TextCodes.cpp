/*
 * Reads character codes written as text: a hex digit's value, the digits of a numeric reference,
 * and a left-to-right pass that turns "&#N;", "&#xN;" and the named references into characters
 * under a dialect's rules. UnescapeXMLReferences hands the digits of each "&#...;" to
 * ParseXMLCharacterCode. When they do not parse, it tries the table of named references.
 */
#include "TextCodes.h"

#include "platform/HexDigits.h"

int HexDigitValue(QChar c) noexcept
{
    return platform::HexDigitValue(c.unicode());
}

bool ParseXMLCharacterCode(QStringView digits, char32_t& code, bool hex) noexcept
{
    uint32_t base = 10;
    // The 'x' is only taken when hex is set; otherwise "x27" fails on its first character.
    if (hex && !digits.isEmpty() && (digits.front() == u'x' || digits.front() == u'X')) {
        base = 16;
        digits = digits.sliced(1);
    }
    if (digits.isEmpty())
        return false;
    uint32_t value = 0;
    for (const QChar c : digits) {
        const int digit = base == 16 ? HexDigitValue(c) : (c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1);
        if (digit < 0)
            return false;
        value = value * base + static_cast<uint32_t>(digit);
        // Checked after each digit, so the value cannot overflow: the largest it can reach is
        // 0x10FFFF * 16 + 15 = 0x10FFFFF, well inside 32 bits.
        if (value > 0x10FFFF)
            return false;
    }
    if (value == 0)
        return false;
    code = value;
    return true;
}

namespace {

struct NamedReference {
    QStringView Text;
    QChar Character;
    bool AmpLtGt; // read only where the dialect reads these
};

const NamedReference kNamedReferences[] = {
    {u"&quot;", u'"', false}, {u"&amp;", u'&', true}, {u"&lt;", u'<', true}, {u"&gt;", u'>', true}};

} // namespace

QString UnescapeXMLReferences(QStringView text, const XMLReferenceRules& rules)
{
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        // This needs three characters after the '&' ('#', a digit, ';'), so a trailing "&#;" is
        // left as text. With the default SemicolonSearchFrom of 2, the ';' search begins at the
        // first digit.
        if (n - i - 1 >= 3 && text[i + 1] == u'#') {
            const qsizetype semicolon = text.indexOf(u';', i + rules.SemicolonSearchFrom);
            if (semicolon >= 0) {
                // For "&#x41;" at i = 0, the semicolon is at 5 and the digits are mid(2, 3) =
                // "x41".
                const QStringView digits = text.mid(i + 2, semicolon - i - 2);
                char32_t code = 0;
                if (ParseXMLCharacterCode(digits, code, rules.HexReferences)) {
                    out += QChar::fromUcs4(code);
                    i = semicolon + 1;
                    continue;
                }
                // If InvalidReference returns, control falls to the named table below. No entry
                // there starts with "&#", so only the '&' is copied and the rest is read as text.
                if (rules.InvalidReference != nullptr)
                    rules.InvalidReference(digits);
            }
            // No ';' anywhere after it: the "&#" is plain text.
        }
        bool named = false;
        for (const NamedReference& reference : kNamedReferences) {
            // Only the entries marked AmpLtGt depend on the dialect flag; "&quot;" is always read.
            if ((rules.AmpLtGt || !reference.AmpLtGt) && text.mid(i, reference.Text.size()) == reference.Text) {
                out += reference.Character;
                i += reference.Text.size();
                named = true;
                break;
            }
        }
        if (!named) {
            out += c;
            ++i;
        }
    }
    return out;
}
