/*
 * Turns text carrying a small set of HTML-like tags into plain text plus one style record per
 * plain character. TrpHTMLTagsList keeps the running colour, size, style bits, vertical shift and
 * no-wrap flag. ExpandHTMLTags walks the source: at each '<' MatchTag tries to read a tag,
 * changing that state and returning how many characters it used; every other character gets a
 * record from NextTag. NextTag marks a record Default when nothing changed since the previous one.
 * SetDefaults resets the state and position counter, so it has to run before a new text is
 * expanded.
 */
#include "rpDrawText.h"

#include "rpDrawText_internal.h"

#include "rpUtils.h"

#include "report/core/Rounding.h"
#include "report/core/TextCodes.h"

#include <algorithm>
#include <optional>

namespace {


enum class TagEffect { AddStyle, RemoveStyle, SmallSub, SmallSup, NormalSize, NoWrapOn, NoWrapOff, DefaultColor };

struct FixedTag {
    const char16_t* Text;
    TagEffect Effect;
    uint32_t Style;
};

// Tried in this order with case ignored; the first entry whose text starts at the position wins,
// and no entry is a prefix of another.
const FixedTag kFixedTags[] = {
    {u"<b>", TagEffect::AddStyle, kTextStyleBold},
    {u"<i>", TagEffect::AddStyle, kTextStyleItalic},
    {u"<u>", TagEffect::AddStyle, kTextStyleUnderline},
    {u"</b>", TagEffect::RemoveStyle, kTextStyleBold},
    {u"</i>", TagEffect::RemoveStyle, kTextStyleItalic},
    {u"</u>", TagEffect::RemoveStyle, kTextStyleUnderline},
    {u"<strike>", TagEffect::AddStyle, kTextStyleStrikeOut},
    {u"</strike>", TagEffect::RemoveStyle, kTextStyleStrikeOut},
    {u"<sub>", TagEffect::SmallSub, 0},
    {u"<sup>", TagEffect::SmallSup, 0},
    {u"</sub>", TagEffect::NormalSize, 0},
    {u"</sup>", TagEffect::NormalSize, 0},
    {u"<nowrap>", TagEffect::NoWrapOn, 0},
    {u"</nowrap>", TagEffect::NoWrapOff, 0},
    {u"</font>", TagEffect::DefaultColor, 0},
};

constexpr QStringView kFontColorTag = u"<font color=";

// Gives false when fewer than what.size() characters remain, so the slice never runs past the end;
// `at` must not exceed the text's size.
bool StartsWithAt(QStringView text, int at, QStringView what)
{
    return text.size() - at >= what.size() && text.sliced(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// The colour a <font color=...> value stands for: "#RRGGBB" in double quotes, or a colour
// identifier without its "cl". Anything else (digits that are not hexadecimal included) is
// no colour, and the tag stays text.
std::optional<TColor> ParseColorValue(QStringView value)
{
    // A quoted hex colour, exactly nine characters: "\"#FF8000\"" gives parts 255, 128 and 0; a
    // negative digit value rejects the whole value.
    if (value.size() == 9 && value[0] == u'"' && value[1] == u'#' && value[8] == u'"') {
        int parts[3];
        for (int i = 0; i < 3; ++i) {
            const int high = HexDigitValue(value[2 + 2 * i]);
            const int low = HexDigitValue(value[3 + 2 * i]);
            if (high < 0 || low < 0)
                return std::nullopt;
            parts[i] = high * 16 + low;
        }
        return RGBColor(parts[0], parts[1], parts[2]);
    }
    if (value.isEmpty() || value[0] == u'"' || value[0] == u'#')
        return std::nullopt;
    // A bare name such as Red is looked up as clRed.
    if (const ColorIdentifier* entry = FindColorIdentifier(QStringLiteral("cl") + value.toString()))
        return entry->Color;
    return std::nullopt;
}

// Two thirds of the size, rounded: 10 gives 6.67, so 7. With an integer size the fraction is never
// exactly one half.
int32_t SmallSize(int32_t size)
{
    return static_cast<int32_t>(RoundHalfEven(size / 1.5));
}

} // namespace

void TrpHTMLTag::Assign(const TrpHTMLTag& source)
{
    // Copies everything from the source except this tag's own DontWRAP flag.
    const bool dontWrap = DontWRAP;
    *this = source;
    DontWRAP = dontWrap;
}

TrpHTMLTags TrpHTMLTags::Slice(int first, int count) const
{
    TrpHTMLTags slice;
    // Nothing checks the range: first and first + count must lie inside FItems.
    slice.FItems.assign(FItems.begin() + first, FItems.begin() + first + count);
    return slice;
}

TrpHTMLTagsList::TrpHTMLTagsList()
{
    SetDefaults(0, 10, 0);
}

void TrpHTMLTagsList::Truncate(int count)
{
    // Only shrinks the list; a larger count leaves it unchanged.
    if (count < Count())
        FItems.resize(static_cast<std::size_t>(count));
}

void TrpHTMLTagsList::SetDefaults(TColor DefColor, int32_t DefSize, uint32_t DefStyle)
{
    FDefColor = DefColor;
    FDefSize = DefSize;
    FDefStyle = DefStyle;
    FColor = DefColor;
    FSize = DefSize;
    FStyle = DefStyle;
    FAddY = 0;
    FDontWRAP = false;
    // Positions count from 1. FPrevious starts as the default tag, so the first character is
    // Default unless a tag came before it.
    FPosition = 1;
    FPrevious = CurrentTag();
}

TrpHTMLTag TrpHTMLTagsList::CurrentTag() const
{
    TrpHTMLTag tag;
    tag.Position = FPosition;
    tag.Size = FSize;
    tag.AddY = FAddY;
    tag.Style = FStyle;
    tag.Color = FColor;
    // Small is true whenever the size differs from the default, whether through sub or sup.
    tag.Small = FSize != FDefSize;
    tag.DontWRAP = FDontWRAP;
    return tag;
}

int TrpHTMLTagsList::MatchTag(QStringView text, int at)
{
    for (const FixedTag& fixed : kFixedTags) {
        const QStringView tagText(fixed.Text);
        if (!StartsWithAt(text, at, tagText))
            continue;
        switch (fixed.Effect) {
        case TagEffect::AddStyle:
            FStyle |= fixed.Style;
            break;
        case TagEffect::RemoveStyle:
            FStyle &= ~fixed.Style;
            break;
        case TagEffect::SmallSub:
            // Sub and sup size from the default size, not the current one, so a sub inside a sup
            // does not shrink further; only sub sets the downward shift.
            FSize = SmallSize(FDefSize);
            FAddY = 1;
            break;
        case TagEffect::SmallSup:
            FSize = SmallSize(FDefSize);
            FAddY = 0;
            break;
        case TagEffect::NormalSize:
            FSize = FDefSize;
            FAddY = 0;
            break;
        case TagEffect::NoWrapOn:
            FDontWRAP = true;
            break;
        case TagEffect::NoWrapOff:
            FDontWRAP = false;
            break;
        case TagEffect::DefaultColor:
            FColor = FDefColor;
            break;
        }
        // The number of characters the tag used; 0 means no tag here, and the '<' stays text.
        return static_cast<int>(tagText.size());
    }
    if (!StartsWithAt(text, at, kFontColorTag))
        return 0;
    int valueStart = at + static_cast<int>(kFontColorTag.size());
    while (valueStart < text.size() && text[valueStart] == u' ')
        ++valueStart;
    // The closing '>' is looked for only within kMaxTagLength of the '<'; past that the whole tag
    // stays text.
    const int searchEnd = std::min(static_cast<int>(text.size()), at + drawtext::kMaxTagLength);
    for (int end = valueStart; end < searchEnd; ++end) {
        if (text[end] != u'>')
            continue;
        const std::optional<TColor> color = ParseColorValue(text.sliced(valueStart, end - valueStart));
        if (!color)
            return 0;
        FColor = *color;
        // For `<font color="#00FF00">` at 0, '>' is at 21, so 22 characters are used.
        return end + 1 - at;
    }
    return 0;
}

TrpHTMLTag TrpHTMLTagsList::NextTag(int32_t position)
{
    TrpHTMLTag tag = CurrentTag();
    tag.Position = position;
    // Position is left out of the comparison, so consecutive characters with the same style are
    // Default.
    tag.Default = !FAllowTags || (tag.Style == FPrevious.Style && tag.Color == FPrevious.Color &&
                                  tag.Size == FPrevious.Size && tag.AddY == FPrevious.AddY &&
                                  tag.DontWRAP == FPrevious.DontWRAP);
    FPrevious = tag;
    return tag;
}

void TrpHTMLTagsList::ExpandHTMLTags(QStringView source, QString& plain, TrpHTMLTags& tags)
{
    plain.reserve(plain.size() + source.size());
    for (int i = 0; i < source.size();) {
        if (FAllowTags && source[i] == u'<') {
            if (const int length = MatchTag(source, i); length > 0) {
                i += length;
                // Tag characters advance FPosition too, so positions count characters of the
                // source, not of the plain text.
                FPosition += length;
                continue;
            }
        }
        tags.Add(NextTag(FPosition));
        plain.append(source[i]);
        ++i;
        ++FPosition;
    }
}

TrpHTMLTags TrpHTMLTagsList::BlankLineTags(int32_t lineStart)
{
    // The blank stands for the whole line, so a split before it keeps the line's tags.
    TrpHTMLTags tags;
    tags.Add(NextTag(lineStart));
    return tags;
}

TrpHTMLTags TrpHTMLTagsList::ExpandHTMLTags(QString& text)
{
    TrpHTMLTags tags;
    const int32_t lineStart = FPosition;
    QString plain;
    ExpandHTMLTags(QStringView(text), plain, tags);
    // An empty line, or one of tags only, becomes a single blank with one record at the line's
    // start.
    if (plain.isEmpty()) {
        tags = BlankLineTags(lineStart);
        plain = QStringLiteral(" ");
    }
    text = plain;
    return tags;
}

QString TrpDrawText::DeleteTags(const QString& Txt)
{
    TrpHTMLTagsList list;
    QString text = Txt;
    list.ExpandHTMLTags(text);
    // Tells a text of tags only from a real single space: "" and "<b></b>" both give "", while " "
    // stays " ".
    if (text == u" " && Txt != u" ")
        return QString(); // a text of tags only
    return text;
}
