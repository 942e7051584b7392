/*
 * Holds a script-side XML tree and moves it to and from byte streams. TscXMLItem nodes own their
 * children through unique_ptr and keep attributes either as one raw text string or, when built by
 * MakeParsed, as separate text, pos and pos1 fields that MakeText turns into attribute text.
 * TscXMLReader pulls bytes through a peek buffer, splits each tag into a name and attribute text,
 * and builds the tree with an explicit stack. TscXMLWriter walks the tree the same way and buffers
 * its output until Flush. TscXMLDocument owns the root, reads into a fresh tree before replacing
 * its own, and flushes after writing. Freeing, copying, measuring, reading and writing all work
 * without recursion, so very deep trees cannot exhaust the stack.
 */
#include "sc_xml.h"

#include "ScriptObjects.h"

#include "sc_iconsts.h"

#include "platform/Exceptions.h"
#include "report/core/OutputFiles.h"
#include "report/core/TextCodes.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>

namespace {

// Raises the invalid-file-format message, tied to a source name, line and column.
[[noreturn]] void RaiseFormatError(const QString& source, int line, int column)
{
    throw platform::ELocatedError(ScMessage(TscMessage::SInvalidFileFormat).toStdString(), source.toStdString(),
                                  line, column);
}

// Compares two UTF-16 units without regard to case, by comparing their upper-case forms.
bool SameLetters(QChar a, QChar b)
{
    return a == b || a.toUpper() == b.toUpper();
}

// Where the attribute name starts in text (at its start or after a blank, followed by '="'),
// or -1. Letters are compared one UTF-16 unit at a time, so positions never shift.
qsizetype FindAttribute(const QString& text, const QString& name)
{
    const qsizetype n = name.size();
    // An empty name would match any '="' and is refused.
    if (n == 0)
        return -1;
    // The bound leaves room for the name plus '=' and '"'. For example, in `a="1" pos="2"` the
    // name pos is found at 6, because index 5 is a blank and indices 9 and 10 hold '=' and '"'.
    for (qsizetype at = 0; at + n + 2 <= text.size(); ++at) {
        if (at > 0 && text[at - 1] != QLatin1Char(' '))
            continue;
        if (text[at + n] != QLatin1Char('=') || text[at + n + 1] != QLatin1Char('"'))
            continue;
        bool same = true;
        for (qsizetype k = 0; k < n && same; ++k)
            same = SameLetters(text[at + k], name[k]);
        if (same)
            return at;
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Escaping

QString ScXMLEscape(const QString& value)
{
    // A unit is plain unless it is a line feed, carriage return, quote, ampersand, angle bracket
    // or either surrogate half.
    const auto plain = [](QChar c) {
        const char16_t u = c.unicode();
        return !(u == 10 || u == 13 || u == '"' || u == '&' || u == '<' || u == '>' || c.isSurrogate());
    };
    if (std::all_of(value.begin(), value.end(), plain))
        return value; // the usual case: nothing to escape, nothing to copy
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const char16_t u = c.unicode();
        bool special = u == 10 || u == 13 || u == '"' || u == '&' || u == '<' || u == '>';
        if (c.isSurrogate()) {
            // A well-formed pair goes out as UTF-8; a lone half could not, so it travels as a
            // numeric entity and reads back as the same unit.
            const bool pair = c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate();
            if (pair) {
                out += c;
                out += value[++i];
                continue;
            }
            special = true;
        }
        // Special units become decimal numeric entities, so "a<b" comes out as "a&#60;b" and a
        // line break inside a value survives inside the quoted attribute.
        if (special)
            out += QLatin1String("&#") + QString::number(u) + QLatin1Char(';');
        else
            out += c;
    }
    return out;
}

QString ScXMLUnescape(const QString& value)
{
    // The rules object is built once. Its callback raises an invalid-file-format error that
    // carries no source name or position.
    static constexpr XMLReferenceRules kScriptRules{2, false, [](QStringView) { RaiseFormatError(QString(), 0, 0); }};
    return UnescapeXMLReferences(value, kScriptRules);
}

// ---------------------------------------------------------------------------------------------
// TscXMLItem

TscXMLItem::TscXMLItem(const QString& name, const QString& text) : FName(name), FText(text) {}

// Builds an item in parsed form, with its attributes kept as fields. A null textValue means there
// is no text attribute, which is not the same as an empty one.
std::unique_ptr<TscXMLItem> TscXMLItem::MakeParsed(const QString& name, const QString* textValue, const QString& pos,
                                                   const QString& pos1)
{
    auto item = std::make_unique<TscXMLItem>(name);
    item->FParsed = true;
    if (textValue != nullptr) {
        item->FHasTextValue = true;
        item->FTextValue = *textValue;
    }
    item->FPos = pos;
    item->FPos1 = pos1;
    return item;
}

// Reuses an item from spare when there is one and resets every field a parsed item depends on,
// including its data pointer and built text, so nothing of its previous use survives. Items that
// ClearInto leaves in spare have no parent or children.
std::unique_ptr<TscXMLItem> TscXMLItem::MakeParsed(std::vector<std::unique_ptr<TscXMLItem>>& spare, const QString& name,
                                                   const QString* textValue, const QString& pos, const QString& pos1)
{
    if (spare.empty())
        return MakeParsed(name, textValue, pos, pos1);
    std::unique_ptr<TscXMLItem> item = std::move(spare.back());
    spare.pop_back();
    // isSharedWith skips the assignment when both strings already share their data.
    if (!item->FName.isSharedWith(name))
        item->FName = name; // the grammar's names: often the very text the item had
    item->FText.clear();
    item->FData = nullptr;
    item->FParsed = true;
    item->FTextMade = false;
    item->FHasTextValue = textValue != nullptr;
    if (textValue != nullptr)
        item->FTextValue = *textValue;
    else
        item->FTextValue.clear();
    item->FPos = pos;
    item->FPos1 = pos1;
    return item;
}

// Turns the parsed fields into attribute text in the fixed order text, pos, pos1, escaping each
// value. An empty pos or pos1 is omitted, while a present text is written even when it is empty.
// FText is changed from a const method, and FTextMade records that it now mirrors the fields.
void TscXMLItem::MakeText() const
{
    QString text;
    const auto append = [&text](QLatin1String name, const QString& value) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += name;
        text += QLatin1String("=\"");
        text += ScXMLEscape(value);
        text += QLatin1Char('"');
    };
    if (FHasTextValue)
        append(QLatin1String("text"), FTextValue);
    if (!FPos.isEmpty())
        append(QLatin1String("pos"), FPos);
    if (!FPos1.isEmpty())
        append(QLatin1String("pos1"), FPos1);
    FText = text;
    FTextMade = true;
}

// Switches the item to raw-text form: the parsed fields are dropped, so later lookups read only
// the given string.
void TscXMLItem::SetText(const QString& text)
{
    FParsed = false;
    FHasTextValue = false;
    FTextValue.clear();
    FPos.clear();
    FPos1.clear();
    FText = text;
}

// Maps a requested name onto the parsed fields, case-insensitively. An empty pos or pos1 counts as
// absent, matching MakeText, which never writes them.
const QString* TscXMLItem::ParsedProp(const QString& name) const
{
    const auto is = [&name](QLatin1String attribute) {
        if (name.size() != attribute.size())
            return false;
        for (qsizetype k = 0; k < name.size(); ++k) {
            if (!SameLetters(name[k], QLatin1Char(attribute[k])))
                return false;
        }
        return true;
    };
    if (FHasTextValue && is(QLatin1String("text")))
        return &FTextValue;
    if (!FPos.isEmpty() && is(QLatin1String("pos")))
        return &FPos;
    if (!FPos1.isEmpty() && is(QLatin1String("pos1")))
        return &FPos1;
    return nullptr;
}

// The class info is a function-local static, made on first use and shared by every call.
const ScriptClassInfo& TscXMLItem::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TscXMLItem"), &ScriptPlainObject::ObjectClass()};
    return info;
}

const ScriptClassInfo& TscXMLDocument::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TscXMLDocument"), &ScriptPlainObject::ObjectClass()};
    return info;
}

// Clear first frees the whole subtree without recursion, so the destruction of children costs no
// stack depth here.
TscXMLItem::~TscXMLItem()
{
    Clear();
    if (FParent) {
        // Deleted directly, not by its parent (which releases a child before freeing it):
        // leave the parent's list without being freed a second time.
        auto& list = FParent->FItems;
        const auto slot = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
        if (slot != list.end()) {
            (void)slot->release();
            list.erase(slot);
        }
        FParent = nullptr;
    }
}

void TscXMLItem::Clear()
{
    // Freed without recursion: deep trees (a long chain of nested elements) must not exhaust
    // the stack. Every item taken here is released from its parent before it is deleted.
    std::vector<std::unique_ptr<TscXMLItem>> pending;
    pending.swap(FItems);
    while (!pending.empty()) {
        std::unique_ptr<TscXMLItem> item = std::move(pending.back());
        pending.pop_back();
        // Clearing FParent before the item dies keeps its destructor from searching a parent list.
        // Emptying its FItems gives its own Clear nothing to do.
        item->FParent = nullptr;
        for (auto& child : item->FItems)
            pending.push_back(std::move(child));
        item->FItems.clear();
    }
}

// Detaches all descendants of this item into spare, where MakeParsed can reuse them; the item's
// own fields stay.
void TscXMLItem::ClearInto(std::vector<std::unique_ptr<TscXMLItem>>& spare, size_t limit)
{
    // spare itself is the work list: each item taken gives up its children behind it.
    const size_t first = spare.size();
    for (auto& child : FItems)
        spare.push_back(std::move(child));
    FItems.clear();
    for (size_t i = first; i < spare.size(); ++i) {
        TscXMLItem* item = spare[i].get();
        item->FParent = nullptr;
        for (auto& child : item->FItems)
            spare.push_back(std::move(child));
        item->FItems.clear();
    }
    // Every item taken has no children now: freeing one is freeing just that one.
    size_t kept = first;
    // An item is kept while spare stays below limit and HasHandle is false. For example, with two
    // items already in spare, limit 4 and three taken items that have no handle, two are kept and
    // the third is freed.
    for (size_t i = first; i < spare.size(); ++i) {
        if (kept < limit && !spare[i]->HasHandle()) {
            if (kept != i)
                spare[kept] = std::move(spare[i]);
            ++kept;
        } else {
            spare[i].reset();
        }
    }
    // The resize drops the moved-from and reset slots at the end.
    spare.resize(kept);
}

// An out-of-range index throws a list-index error naming the index rather than returning null.
TscXMLItem* TscXMLItem::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw platform::Exception(FormatScMessage(TscMessage::SListIndexError, QString::number(index)).toStdString());
    return FItems[static_cast<size_t>(index)].get();
}

TscXMLItem* TscXMLItem::Add()
{
    return AddItem(std::make_unique<TscXMLItem>());
}

TscXMLItem* TscXMLItem::Add(const QString& name, const QString& text)
{
    return AddItem(std::make_unique<TscXMLItem>(name, text));
}

// Each adopted child is charged kScriptObjectBytes of script memory before it is linked. An index
// at or past the end appends.
void TscXMLItem::AdoptAt(size_t index, std::unique_ptr<TscXMLItem> item)
{
    ChargeScriptMemory(kScriptObjectBytes);
    item->FParent = this;
    if (index >= FItems.size())
        FItems.push_back(std::move(item));
    else
        FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
}

void TscXMLItem::CountMemory(ScriptMemoryCounter& counter) const
{
    // Without recursion: a tree may be thousands of levels deep.
    std::vector<const TscXMLItem*> pending{this};
    while (!pending.empty()) {
        const TscXMLItem* item = pending.back();
        pending.pop_back();
        // Each item counts a fixed object size plus one pointer per reserved child slot, then the
        // length of each of its five strings.
        counter.AddBytes(kScriptObjectBytes + static_cast<int64_t>(item->FItems.capacity() * sizeof(void*)));
        counter.AddText(item->FName);
        counter.AddText(item->FText);
        counter.AddText(item->FTextValue);
        counter.AddText(item->FPos);
        counter.AddText(item->FPos1);
        for (const auto& child : item->FItems)
            pending.push_back(child.get());
    }
}

TscXMLItem* TscXMLItem::AddItem(std::unique_ptr<TscXMLItem> item)
{
    return InsertItem(Count(), std::move(item));
}

// Moves items from position from onward under this item, skipping null entries and entries that
// already have a parent. It then shrinks the vector back to from, so the moved-from slots
// disappear.
void TscXMLItem::AddItems(std::vector<std::unique_ptr<TscXMLItem>>& items, size_t from)
{
    if (from >= items.size())
        return;
    FItems.reserve(FItems.size() + (items.size() - from));
    for (size_t i = from; i < items.size(); ++i) {
        if (!items[i] || items[i]->FParent)
            continue;
        ChargeScriptMemory(kScriptObjectBytes);
        items[i]->FParent = this;
        FItems.push_back(std::move(items[i]));
    }
    items.resize(from);
}

// Refuses a null item, or one that still has a parent, by returning null.
TscXMLItem* TscXMLItem::InsertItem(int index, std::unique_ptr<TscXMLItem> item)
{
    if (!item || item->FParent)
        return nullptr;
    TscXMLItem* raw = item.get();
    // The index is clamped: with four children, -3 inserts first and 99 appends.
    AdoptAt(static_cast<size_t>(std::clamp(index, 0, Count())), std::move(item));
    return raw;
}

std::unique_ptr<TscXMLItem> TscXMLItem::TakeItem(int index)
{
    if (index < 0 || index >= Count())
        throw platform::Exception(FormatScMessage(TscMessage::SListIndexError, QString::number(index)).toStdString());
    std::unique_ptr<TscXMLItem> item = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
    // Clearing FParent makes the caller the sole owner, so destroying the item later does not
    // touch this list.
    item->FParent = nullptr;
    return item;
}

// Moves the item to the end of newParent's children. It refuses when there is no new parent, when
// this item has no parent (a root cannot be moved), or when newParent is this item or one of its
// descendants, which would make a cycle.
bool TscXMLItem::SetParent(TscXMLItem* newParent)
{
    if (!newParent || !FParent)
        return false;
    for (const TscXMLItem* p = newParent; p; p = p->FParent)
        if (p == this)
            return false;
    std::unique_ptr<TscXMLItem> self = FParent->TakeItem(FParent->IndexOf(this));
    newParent->AddItem(std::move(self));
    return true;
}

// Returns the index of the first child whose name matches case-insensitively, or -1 if none does.
int TscXMLItem::Find(const QString& name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->FName.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Unlike Find, this never fails: a missing child is added at the end with that name.
TscXMLItem* TscXMLItem::FindItem(const QString& name)
{
    const int index = Find(name);
    return index >= 0 ? FItems[static_cast<size_t>(index)].get() : Add(name);
}

int TscXMLItem::IndexOf(const TscXMLItem* item) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

// Follows FParent links up to the item that has none.
TscXMLItem* TscXMLItem::Root()
{
    TscXMLItem* item = this;
    while (item->FParent)
        item = item->FParent;
    return item;
}

// Replaces this item's fields and children with copies of item's. FData is copied as a pointer, so
// both trees refer to the same data. A null item leaves this item without children but keeps its
// own fields.
void TscXMLItem::Assign(const TscXMLItem* item)
{
    if (item == this)
        return;
    Clear();
    if (!item)
        return;
    FName = item->FName;
    FText = item->FText;
    FTextValue = item->FTextValue;
    FPos = item->FPos;
    FPos1 = item->FPos1;
    FParsed = item->FParsed;
    FHasTextValue = item->FHasTextValue;
    FTextMade = item->FTextMade;
    FData = item->FData;
    if (item->FItems.empty())
        return;
    // Copied without recursion: pairs of (source, copy whose children are still to be made).
    std::vector<std::pair<const TscXMLItem*, TscXMLItem*>> pending{{item, this}};
    while (!pending.empty()) {
        const auto [source, copy] = pending.back();
        pending.pop_back();
        for (const auto& child : source->FItems) {
            // Add charges memory for each copy and sets its parent. The stack holds only pairs
            // whose source still has children to copy.
            TscXMLItem* made = copy->Add(child->FName, child->FText);
            made->FTextValue = child->FTextValue;
            made->FPos = child->FPos;
            made->FPos1 = child->FPos1;
            made->FParsed = child->FParsed;
            made->FHasTextValue = child->FHasTextValue;
            made->FTextMade = child->FTextMade;
            made->FData = child->FData;
            if (!child->FItems.empty())
                pending.emplace_back(child.get(), made);
        }
    }
}

// Parsed items answer from their fields, while raw items search FText.
bool TscXMLItem::PropExists(const QString& name) const
{
    if (FParsed)
        return ParsedProp(name) != nullptr;
    return FindAttribute(FText, name) >= 0;
}

// Returns an empty string both for a missing attribute and for an empty one; PropIfExists tells
// the two apart.
QString TscXMLItem::Prop(const QString& name) const
{
    QString value;
    PropIfExists(name, value);
    return value;
}

bool TscXMLItem::PropIfExists(const QString& name, QString& value) const
{
    if (FParsed) {
        const QString* found = ParsedProp(name);
        if (found == nullptr)
            return false;
        value = *found;
        return true;
    }
    const qsizetype at = FindAttribute(FText, name);
    if (at < 0)
        return false;
    // The value starts after the name, '=' and the opening quote. For pos in `a="1" pos="2"` it
    // starts at 6+3+2 = 11 and runs to the quote at 12, giving "2". A missing closing quote makes
    // the value take the rest of the text.
    const qsizetype valueStart = at + name.size() + 2;
    qsizetype valueEnd = FText.indexOf(QLatin1Char('"'), valueStart);
    if (valueEnd < 0)
        valueEnd = FText.size();
    value = ScXMLUnescape(FText.mid(valueStart, valueEnd - valueStart));
    return true;
}

// A parsed item with no text attribute returns an empty string.
QString TscXMLItem::TextProp() const
{
    if (!FParsed)
        return Prop(QStringLiteral("text"));
    return FHasTextValue ? FTextValue : QString();
}

bool TscXMLItem::PosIfExists(QString& value) const
{
    if (!FParsed)
        return PropIfExists(QStringLiteral("pos"), value);
    if (FPos.isEmpty())
        return false;
    value = FPos;
    return true;
}

// An existing attribute of the same name, found case-insensitively, is cut out together with its
// quoted value, and the new pair goes in its place, so attribute order is kept. Otherwise the pair
// is appended. The name is written as given, not in the case it had before.
void TscXMLItem::SetProp(const QString& name, const QString& value)
{
    if (FParsed)
        SetText(Text()); // from here on the raw text is what holds the attributes
    qsizetype insertAt = FindAttribute(FText, name);
    if (insertAt >= 0) {
        const qsizetype close = FText.indexOf(QLatin1Char('"'), insertAt + name.size() + 2);
        const qsizetype end = close < 0 ? FText.size() : close + 1;
        FText.remove(insertAt, end - insertAt);
    } else {
        insertAt = FText.size();
    }
    QString pair = name + QLatin1String("=\"") + ScXMLEscape(value) + QLatin1Char('"');
    // A blank is added only when the pair would otherwise touch the preceding character; after a
    // removal, FindAttribute guarantees a blank or the start of the text there.
    if (insertAt > 0 && FText[insertAt - 1] != QLatin1Char(' '))
        pair.prepend(QLatin1Char(' '));
    FText.insert(insertAt, pair);
}

// ---------------------------------------------------------------------------------------------
// TscXMLReader

TscXMLReader::TscXMLReader(QIODevice& stream, const QString& sourceName)
    : FStream(stream), FSourceName(sourceName), FSize(stream.isSequential() ? -1 : stream.size())
{
}

// NextByte only peeks, so the bytes consumed are skipped here, leaving the stream just after the
// last byte read.
TscXMLReader::~TscXMLReader()
{
    // Bytes peeked but not used stay in the stream.
    if (FBufPos > 0)
        FStream.skip(FBufPos);
}

// Reads through a peek window: bytes leave the stream only when the whole window has been used, by
// skipping it before the next window is peeked. Returns -1 at the end of the stream.
int TscXMLReader::NextByte()
{
    if (FBufPos == FBufEnd) {
        if (FBufEnd > 0)
            FStream.skip(FBufEnd);
        FBufPos = 0;
        FBufEnd = std::max<int64_t>(0, FStream.peek(FBuffer, sizeof FBuffer));
        if (FBufEnd == 0)
            return -1;
    }
    // The limit is checked before the byte is counted, so the first byte past
    // kScXMLMaxDocumentBytes raises a too-large error.
    if (FPosition >= kScXMLMaxDocumentBytes)
        Raise(FormatScMessage(TscMessage::SXMLTooLarge, QString::number(kScXMLMaxDocumentBytes)));
    const auto byte = static_cast<unsigned char>(FBuffer[FBufPos++]);
    ++FPosition;
    // Line and column count bytes, not characters. The column is one past the last byte read,
    // which Raise corrects by reporting FColumn - 1.
    if (byte == '\n') {
        ++FLine;
        FColumn = 1;
    } else {
        ++FColumn;
    }
    return byte;
}

void TscXMLReader::Raise(const QString& message) const
{
    throw platform::ELocatedError(message.toStdString(), FSourceName.toStdString(), FLine,
                                  std::max(1, FColumn - 1));
}

void TscXMLReader::RaiseException() const
{
    Raise(ScMessage(TscMessage::SInvalidFileFormat));
}

// Reads up to the next tag and returns its name and attribute text. Anything between tags is
// skipped, and comments are dropped whole. At the end of the stream it returns EndOfStream with
// both strings empty, unless the end falls inside a tag or comment, which raises.
TscXMLReader::TagEnd TscXMLReader::ReadTag(QString& name, QString& text)
{
    enum class State { Outside, InTag, Comment } state = State::Outside;
    QByteArray tag;
    int dashes = 0;
    for (;;) {
        const int c = NextByte();
        if (c < 0) {
            if (state != State::Outside)
                RaiseException();
            name.clear();
            text.clear();
            return TagEnd::EndOfStream;
        }
        switch (state) {
        case State::Outside:
            if (c == '<') {
                state = State::InTag;
                tag.clear();
            }
            break;
        case State::InTag:
            if (c == '<')
                RaiseException();
            if (c == '>') {
                if (tag.endsWith(' '))
                    tag.chop(1);
                // The tag splits at its first blank: `<item pos="3"/>` yields name "item" and text
                // `pos="3"/`. The bytes are decoded as UTF-8 only at this point.
                const qsizetype blank = tag.indexOf(' ');
                if (blank < 0) {
                    name = QString::fromUtf8(tag);
                    text.clear();
                } else {
                    name = QString::fromUtf8(tag.left(blank));
                    text = QString::fromUtf8(tag.mid(blank + 1));
                }
                return TagEnd::Tag;
            }
            tag.append(static_cast<char>(c));
            // A tag whose first three bytes are "!--" becomes a comment, whatever follows.
            if (tag.size() == 3 && tag == "!--") {
                state = State::Comment;
                dashes = 0;
            }
            break;
        case State::Comment:
            // A comment ends at the first "-->", also when more dashes come before the '>'.
            if (c == '-')
                dashes = std::min(dashes + 1, 2);
            else if (c == '>' && dashes == 2)
                state = State::Outside;
            else
                dashes = 0;
            break;
        }
    }
}

// The first tag must be the XML declaration; an empty stream yields an empty name and fails as
// well.
void TscXMLReader::ReadHeader()
{
    QString name;
    QString text;
    ReadTag(name, text);
    if (!name.startsWith(QLatin1String("?xml")))
        RaiseException();
}

namespace {

// An element closed in its own tag: a slash at the end of the name or of the attributes
// (one trailing blank was dropped already). The slash is removed.
bool TakeSelfClosing(QString& name, QString& text)
{
    if (name.endsWith(QLatin1Char('/'))) {
        name.chop(1);
        return true;
    }
    if (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
        return true;
    }
    return false;
}

// An empty name stands for the end of the stream or for "<>", and both are treated like closing
// tags.
bool IsEndMarker(const QString& name)
{
    return name.isEmpty() || name.startsWith(QLatin1Char('/'));
}

} // namespace

// Reads the root element's name and text into item and appends its descendants, tracking open
// elements on an explicit stack.
void TscXMLReader::ReadRootItem(TscXMLItem& item, bool lenient)
{
    QString name;
    QString text;
    const TagEnd first = ReadTag(name, text);
    if (IsEndMarker(name)) {
        // No root element: an empty document, or (refused unless lenient) a stray closing tag.
        if (first == TagEnd::Tag && !lenient)
            RaiseException();
        item.SetName(QString());
        item.SetText(QString());
        return;
    }
    const bool rootClosed = TakeSelfClosing(name, text);
    item.SetName(name);
    item.SetText(text);
    if (rootClosed)
        return;

    // Elements whose children are being read, innermost last.
    std::vector<TscXMLItem*> open{&item};
    while (!open.empty()) {
        const TagEnd end = ReadTag(name, text);
        // A closing tag must match the innermost open name, case-insensitively. At the end of the
        // stream a strict read raises, while a lenient one closes one open element per pass until
        // none remain.
        if (IsEndMarker(name)) {
            TscXMLItem* closed = open.back();
            open.pop_back();
            if (end == TagEnd::EndOfStream) {
                if (!lenient)
                    RaiseException();
                continue;
            }
            if (name.compare(QLatin1Char('/') + closed->Name(), Qt::CaseInsensitive) != 0)
                RaiseException();
            continue;
        }
        // The root is not counted; every other element is, whether self-closing or not.
        if (++FElements > kScXMLMaxElements)
            Raise(FormatScMessage(TscMessage::SXMLTooLarge, QString::number(kScXMLMaxElements)));
        const bool closed = TakeSelfClosing(name, text);
        TscXMLItem* child = open.back()->Add(name, text);
        if (!closed) {
            // Depth is checked only for elements that will hold children, and open already
            // contains the root.
            if (static_cast<int>(open.size()) >= kScXMLMaxDepth)
                Raise(FormatScMessage(TscMessage::SXMLTooDeep, QString::number(kScXMLMaxDepth)));
            open.push_back(child);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// TscXMLWriter

TscXMLWriter::TscXMLWriter(QIODevice& stream) : FStream(stream) {}

TscXMLWriter::~TscXMLWriter() = default;

// Writes the buffer and empties it; a failed write raises with the device's error string.
void TscXMLWriter::Flush()
{
    if (FBuffer.isEmpty())
        return;
    const qint64 written = FStream.write(FBuffer);
    FBuffer.clear();
    if (written < 0)
        throw platform::Exception(FStream.errorString().toStdString());
}

// Each level indents by two spaces, and lines end in CRLF only with auto-indent; without it the
// lines run together. The buffer is flushed once it passes 4096 bytes.
void TscXMLWriter::WriteLine(const QByteArray& line, int depth)
{
    if (FAutoIndent)
        FBuffer.append(QByteArray(2 * depth, ' '));
    FBuffer.append(line);
    if (FAutoIndent)
        FBuffer.append("\r\n");
    if (FBuffer.size() > 4096)
        Flush();
}

void TscXMLWriter::WriteHeader()
{
    WriteLine("<?xml version=\"1.0\"?>", 0);
}

void TscXMLWriter::WriteRootItem(const TscXMLItem& rootItem)
{
    // An item's text is written as stored, with a blank put before it when it has none. A
    // childless item closes in its own tag.
    auto openTag = [](const TscXMLItem& item) {
        QByteArray line = "<" + item.Name().toUtf8();
        if (!item.Text().isEmpty()) {
            if (!item.Text().startsWith(QLatin1Char(' ')))
                line += ' ';
            line += item.Text().toUtf8();
        }
        line += item.Count() > 0 ? ">" : "/>";
        return line;
    };
    // (item, index of the next child to write); an item is closed when all are written.
    std::vector<std::pair<const TscXMLItem*, int>> open;
    WriteLine(openTag(rootItem), 0);
    if (rootItem.Count() > 0)
        open.emplace_back(&rootItem, 0);
    // For example, a root with one childless child c gives "<root>", then "  <c/>" at depth 1,
    // then "</root>" at depth 0 once the root's child index passes its count.
    while (!open.empty()) {
        auto& [item, next] = open.back();
        if (next >= item->Count()) {
            const int depth = static_cast<int>(open.size()) - 1;
            WriteLine("</" + item->Name().toUtf8() + ">", depth);
            open.pop_back();
            continue;
        }
        const TscXMLItem* child = item->Items(next++);
        WriteLine(openTag(*child), static_cast<int>(open.size()));
        if (child->Count() > 0)
            open.emplace_back(child, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// TscXMLDocument

TscXMLDocument::TscXMLDocument() : FRoot(std::make_unique<TscXMLItem>()) {}

// FRoot is made in the constructor and never reset in this code, so it is dereferenced without
// checks.
void TscXMLDocument::CountMemory(ScriptMemoryCounter& counter) const
{
    FRoot->CountMemory(counter);
}

TscXMLDocument::~TscXMLDocument() = default;

// Removes only the root's children; its name and text stay.
void TscXMLDocument::Clear()
{
    FRoot->Clear();
}

namespace {

// Reading goes into a fresh item, so an error thrown by the reader leaves root unchanged. The
// block ends the reader, which skips the consumed bytes, before root is rebuilt.
void LoadDocument(QIODevice& stream, const QString& sourceName, bool lenient, TscXMLItem& root)
{
    auto fresh = std::make_unique<TscXMLItem>();
    {
        TscXMLReader reader(stream, sourceName);
        reader.ReadHeader();
        reader.ReadRootItem(*fresh, lenient);
    }
    // The whole document was sound: only now does it replace the old tree.
    root.Clear();
    root.SetName(fresh->Name());
    root.SetText(fresh->Text());
    // Children move over one by one, and AddItem charges script memory for each moved top-level
    // child.
    while (fresh->Count() > 0)
        root.AddItem(fresh->TakeItem(0));
}

} // namespace

// Errors from this path carry an empty source name.
void TscXMLDocument::LoadFromStream(QIODevice& stream, bool lenient)
{
    LoadDocument(stream, QString(), lenient, *FRoot);
}

// A file that cannot be opened raises a cannot-open message with its name and the device's error
// text. Otherwise the name labels any read errors.
void TscXMLDocument::LoadFromFile(const QString& fileName, bool lenient)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Exception(
            FormatScMessage(TscMessage::SCannotOpenFile, {fileName, file.errorString()}).toStdString());
    LoadDocument(file, fileName, lenient, *FRoot);
}

// Parses the bytes through a read-only in-memory buffer, with the same rules as any other stream.
void TscXMLDocument::LoadFromBytes(const QByteArray& bytes, bool lenient)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadFromStream(buffer, lenient);
}

// Flush is required: the writer's destructor is defaulted and would leave the buffered tail
// unwritten.
void TscXMLDocument::SaveToStream(QIODevice& stream) const
{
    TscXMLWriter writer(stream);
    writer.SetAutoIndent(FAutoIndent);
    writer.WriteHeader();
    writer.WriteRootItem(*FRoot);
    writer.Flush();
}

QByteArray TscXMLDocument::SaveToBytes() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(buffer);
    return buffer.data();
}

// The file is handled by SaveFileAtomically, which is given SaveToStream as the writer for the
// device it supplies.
void TscXMLDocument::SaveToFile(const QString& fileName) const
{
    SaveFileAtomically(fileName, [this](QIODevice& file) { SaveToStream(file); });
}
