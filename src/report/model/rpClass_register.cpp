/*
 * Builds the invalid-property error from a resource text, the property name and a cleaned-up
 * value, and turns a list of lines into one text and back. The splitting of text into lines is
 * done by TrpWideStrings.
 */
#include "rpClass_register.h"

#include "rpRes.h"
#include "rpWideStrings.h"

namespace {

// Values in messages are cut here, so a hostile value cannot make the message huge.
constexpr qsizetype kMaxValueInMessage = 64;

} // namespace

QString TextInMessage(const QString& value)
{
    QString shown;
    // Only the first kMaxValueInMessage characters are looked at. The reserve fits the common case
    // where every kept character is printable.
    const QStringView kept = QStringView(value).left(kMaxValueInMessage);
    shown.reserve(kept.size());
    for (const QChar c : kept) {
        if (c.isPrint() && c != QChar::ReplacementCharacter)
            shown += c;
        else
            shown += (c.unicode() < 0x100 ? QStringLiteral("\\x") : QStringLiteral("\\u"))
                     + QString::number(c.unicode(), 16).toUpper().rightJustified(c.unicode() < 0x100 ? 2 : 4, u'0');
    }
    // Three dots mark a value that was cut. A 70-character value shows its first 64 characters and
    // then "...".
    if (value.size() > kMaxValueInMessage)
        shown += QStringLiteral("...");
    return shown;
}

void RaiseInvalidPropertyValue(QStringView name, const QString& value)
{
    throw EComponentError(
        (GetResourcesInstance().Get(u"prInvProp") + u' ' + name.toString() + QStringLiteral("=\"") + TextInMessage(value) + u'"')
            .toStdString());
}

QString LinesToText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

QStringList TextToLines(const QString& text)
{
    TrpWideStrings split;
    split.SetText(text);
    QStringList lines;
    split.AssignTo(lines);
    return lines;
}
