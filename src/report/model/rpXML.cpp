// The element tree and the text helpers of the report XML dialect. Reading, writing and the
// document are in rpXML_streams.cpp.

#include "rpXML.h"

#include "rpPictureSource.h"

#include "rpRes.h"
#include "rpStreams.h"
#include "rpUtils.h"

#include "report/core/Conversions.h"
#include "report/core/NumberText.h"
#include "report/core/TextCodes.h"
#include "report/core/Variant.h"
#include "report/script/sc_iconsts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// The message is always the formatted "Invalid file format" with no arguments. The fault stays
// Unknown and the position stays -1, so TrpXMLFaultText gives an empty text for an exception made
// this way.
TrpInvalidXMLException::TrpInvalidXMLException()
    : platform::Exception(FormatScMessage(TscMessage::SInvalidFileFormat, QStringList()).toStdString())
{
}

// Delegates to the default constructor so the message is the same for every fault. Only the three
// fields beside it differ.
TrpInvalidXMLException::TrpInvalidXMLException(Fault fault, qint64 position, QString name)
    : TrpInvalidXMLException()
{
    fault_ = fault;
    position_ = position;
    name_ = std::move(name);
}

QString TrpXMLFaultText(const TrpInvalidXMLException& fault)
{
    using Fault = TrpInvalidXMLException::Fault;
    const Variant at(static_cast<int64_t>(fault.Position()));
    // A fault with no known byte gives an empty text whatever its kind, so the caller falls back
    // to its own words. Each text below takes the byte as its first argument; some add the
    // element's name or the limit that was passed.
    if (fault.Position() < 0)
        return QString();
    switch (fault.WhatIsWrong()) {
    case Fault::EndInTag:
        return ResourceText(u"xrFileEndsInTag", {at});
    case Fault::EndInValue:
        return ResourceText(u"xrFileEndsInValue", {at});
    case Fault::BracketInTag:
        return ResourceText(u"xrFileBracketInTag", {at});
    case Fault::EndTagMismatch:
        return ResourceText(u"xrFileWrongEndTag", {at, Variant(fault.ElementName())});
    case Fault::TooDeep:
        return ResourceText(u"xrFileTooDeep", {at, Variant(static_cast<int32_t>(kMaxXMLDepth))});
    case Fault::TagTooLong:
        return ResourceText(u"xrFileTagTooLong", {at, Variant(static_cast<int64_t>(kMaxXMLTagLength))});
    case Fault::NotDigits:
        return ResourceText(u"xrFileNotDigits", {at});
    case Fault::OddDigits:
        return ResourceText(u"xrFileOddDigits", {at});
    case Fault::UnknownClass:
        return ResourceText(u"xrFileUnknownClass", {at, Variant(fault.ElementName())});
    case Fault::DamagedElement:
        return ResourceText(u"xrFileDamagedElement", {at, Variant(fault.ElementName())});
    // These three have no text here. TrpReportLoadFailureText words NoHeader itself; Unclosed and
    // Unknown are left to each kind of file.
    case Fault::NoHeader:
    case Fault::Unclosed:
    case Fault::Unknown:
        break;
    }
    return QString();
}

QString TrpReportLoadFailureText(const QString& fileName, const platform::Exception& failure)
{
    // Only an invalid-XML fault with a file name gets the refusal text that names the file. Any
    // other exception, or a load from a stream without a name, keeps its own message.
    if (const auto* fault = dynamic_cast<const TrpInvalidXMLException*>(&failure); fault != nullptr && !fileName.isEmpty()) {
        // A file of another kind (a picture, an archive, an empty file) opened as a report.
        if (fault->WhatIsWrong() == TrpInvalidXMLException::Fault::NoHeader)
            return ResourceText(u"xrReportFileRefused", {Variant(fileName), Variant(ResourceText(u"xrFileNoHeader"))});
        if (const QString wrong = TrpXMLFaultText(*fault); !wrong.isEmpty())
            return ResourceText(u"xrReportFileRefused", {Variant(fileName), Variant(wrong)});
    }
    return QString::fromStdString(failure.Message());
}

// ---------------------------------------------------------------------------------------------
// TrpXMLItem

TrpXMLItem::TrpXMLItem() = default;

// Clear runs first, so the children are deleted while this item still exists. Detaching afterwards
// keeps the parent from holding a dangling pointer to this item.
TrpXMLItem::~TrpXMLItem()
{
    Clear();
    if (parent_)
        parent_->Detach(this);
}

void TrpXMLItem::Clear()
{
    // The children must not detach themselves from a list that is being dropped.
    std::vector<TrpXMLItem*> children;
    children.swap(items_);
    for (TrpXMLItem* child : children) {
        // With parent_ cleared, the child's destructor skips Detach and never touches this item's
        // list.
        child->parent_ = nullptr;
        delete child;
    }
    // Only an unloadable item becomes not Loaded. An ordinary item stays Loaded with no children.
    if (unloadable_)
        loaded_ = false;
}

TrpXMLItem* TrpXMLItem::Add()
{
    // The unique_ptr owns the child until push_back has succeeded, so a failed allocation leaks
    // nothing.
    auto child = std::make_unique<TrpXMLItem>();
    child->parent_ = this;
    items_.push_back(child.get());
    deferred_ = false; // the children in memory are no longer those of the stream
    return child.release();
}

TrpXMLItem* TrpXMLItem::Add(const QString& name)
{
    TrpXMLItem* child = Add();
    child->name_ = name;
    return child;
}

void TrpXMLItem::AddItem(TrpXMLItem* item)
{
    if (!item)
        return;
    // The walk starts at this item itself. Adding an item to itself, or to any of its descendants,
    // would make a cycle, and raises logic_error instead.
    for (const TrpXMLItem* ancestor = this; ancestor; ancestor = ancestor->parent_)
        if (ancestor == item)
            throw std::logic_error(ResourceText(u"xrItemInItself").toStdString());
    // Detaching from the old parent also clears that parent's deferred_ flag.
    if (item->parent_)
        item->parent_->Detach(item);
    items_.push_back(item);
    item->parent_ = this;
    deferred_ = false;
}

void TrpXMLItem::InsertItem(int index, TrpXMLItem* item)
{
    AddItem(item);
    if (!item)
        return;
    // AddItem has just appended the item, so it stands at `last`. The rotation moves it to `to`
    // and shifts the others right. Example: A B C, insert X at 1: A B C X, then rotate(1, 3, end)
    // gives A X B C. A negative index becomes 0, and one past the end leaves the item last. An
    // item that was already a child here is removed before being appended, so `index` counts the
    // positions without it.
    const int last = Count() - 1;
    const int to = std::clamp(index, 0, last);
    std::rotate(items_.begin() + to, items_.begin() + last, items_.end());
}

void TrpXMLItem::Detach(TrpXMLItem* child)
{
    // Only the first occurrence is erased. The child's parent_ is cleared even when it was not
    // found here.
    const auto found = std::find(items_.begin(), items_.end(), child);
    if (found != items_.end())
        items_.erase(found);
    child->parent_ = nullptr;
    deferred_ = false;
}

int TrpXMLItem::Find(QStringView name) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (QStringView(items_[i]->name_).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

TrpXMLItem* TrpXMLItem::FindItem(const QString& name)
{
    // Never returns null: a miss appends a new child, which also clears deferred_.
    const int index = Find(name);
    return index >= 0 ? items_[static_cast<size_t>(index)] : Add(name);
}

int TrpXMLItem::IndexOf(const TrpXMLItem* item) const
{
    const auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

TrpXMLItem* TrpXMLItem::Root()
{
    TrpXMLItem* item = this;
    while (item->parent_)
        item = item->parent_;
    return item;
}

TrpXMLItem* TrpXMLItem::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw platform::Exception(FormatScMessage(TscMessage::SListIndexError, QString::number(index)).toStdString());
    return items_[static_cast<size_t>(index)];
}

int TrpXMLItem::Depth() const
{
    // The root counts as 1, the same way kMaxXMLDepth counts.
    int depth = 1;
    for (const TrpXMLItem* ancestor = parent_; ancestor; ancestor = ancestor->parent_)
        ++depth;
    return depth;
}

qsizetype TrpXMLItem::FindProp(QStringView name) const
{
    if (name.isEmpty())
        return -1;
    // The name followed by =" (the two marks have no case), after a blank or at the start.
    const QStringView text(text_);
    qsizetype from = 0;
    // Each hit that is not preceded by a blank (or the start), or not followed by =", is skipped
    // and the search resumes one character later. Example: `Font.Name="Arial" Name="A"` searched
    // for Name: the hit at 5 follows '.', so it is rejected; the hit at 18 follows a blank and is
    // returned. Only a space counts as a blank.
    for (;;) {
        const qsizetype at = text.indexOf(name, from, Qt::CaseInsensitive);
        if (at < 0)
            return -1;
        const qsizetype after = at + name.size();
        if ((at == 0 || text[at - 1] == u' ') && after + 1 < text.size() && text[after] == u'=' &&
            text[after + 1] == u'"')
            return at;
        from = at + 1;
    }
}

const QString& TrpXMLItem::Text() const
{
    // This is const, yet it rewrites the mutable text_ and drops the held bytes. After it, the
    // value costs its full size as digits.
    PutBackHex();
    return text_;
}

void TrpXMLItem::SetText(const QString& text)
{
    // The new text replaces everything, so held bytes are dropped rather than put back.
    DropHex();
    text_ = text;
}

void TrpXMLItem::SetTextWithHex(const QString& text, qsizetype at, const QByteArray& bytes, qint64 length,
                                std::shared_ptr<const TrpPictureSource> rest, bool lower)
{
    text_ = text;
    hexBytes_ = bytes;
    hexLower_ = lower;
    const bool longer = length > bytes.size();
    // Nothing is held when there are no bytes and no longer length, or when `at` lies outside the
    // text.
    hexAt_ = (bytes.isEmpty() && !longer) || at < 0 || at > text.size() ? -1 : at;
    hexLength_ = hexAt_ >= 0 && longer ? length : 0;
    // `rest` is kept only when it covers exactly the missing bytes. Example: length 10000 with
    // 4096 bytes needs a rest of 5904; otherwise it is dropped and the writer falls back to zero
    // digits.
    hexRest_ = hexLength_ > 0 && rest != nullptr && rest->Length() == length - bytes.size() ? std::move(rest) : nullptr;
}

void TrpXMLItem::PutBackHex() const
{
    if (hexAt_ < 0)
        return;
    // Only the held bytes' digits are inserted. A value that was cut short loses its full length
    // here.
    text_.insert(hexAt_, hexLower_ ? StreamToHexText(hexBytes_).toLower() : StreamToHexText(hexBytes_));
    DropHex();
}

QByteArray TrpXMLItem::HexProp(QStringView name) const
{
    const qsizetype at = FindProp(name);
    if (at < 0)
        return {};
    const qsizetype start = ValueStart(name, at);
    // Held, and nothing else in the value: the bytes themselves.
    if (start == hexAt_ && (start == text_.size() || text_[start] == u'"'))
        return hexBytes_;
    // Digits need no unescaping: read where they stand unless the value holds references.
    const QStringView raw = RawProp(name);
    // RawProp puts the held digits back if they belonged to this attribute. A value without
    // references is decoded in place, with no unescaped copy.
    return raw.contains(u'&') ? HexTextToBytes(Prop(name)) : HexTextToBytes(raw);
}

bool TrpXMLItem::IsHexProp(QStringView name) const
{
    const qsizetype at = FindProp(name);
    if (at >= 0 && ValueStart(name, at) == hexAt_ && (hexAt_ == text_.size() || text_[hexAt_] == u'"'))
        return true;
    const QStringView raw = RawProp(name);
    if (raw.contains(u'&')) {
        try {
            HexTextToBytes(Prop(name));
        } catch (const platform::Exception&) {
            return false;
        }
        return true;
    }
    // A missing attribute gives an empty view, for which all_of is true. This matches HexProp,
    // which returns empty for it without raising.
    return std::all_of(raw.begin(), raw.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    });
}

void TrpXMLItem::SetHexProp(QStringView name, const QByteArray& bytes, std::shared_ptr<const TrpPictureSource> rest)
{
    if (name.isEmpty())
        return;
    // This creates the attribute, or empties it, and drops held bytes that were this attribute's.
    SetProp(name, QString());
    if (bytes.isEmpty() && rest == nullptr)
        return;
    // One item holds at most one value as bytes, so another attribute's held value is put back
    // first. The name is then found again because that insertion may have moved it.
    PutBackHex();
    hexAt_ = ValueStart(name, FindProp(name));
    hexBytes_ = bytes;
    // Example: 4096 bytes with a rest of 5000 give a length of 9096. A rest of length 0 counts as
    // none.
    hexLength_ = rest != nullptr && rest->Length() > 0 ? bytes.size() + rest->Length() : 0;
    hexRest_ = hexLength_ > 0 ? std::move(rest) : nullptr;
    if (hexBytes_.isEmpty() && hexLength_ == 0)
        hexAt_ = -1;
}

QString TrpXMLItem::Prop(QStringView name) const
{
    // When the attribute is the held one, this goes through RawProp, which puts its digits back
    // into the text.
    return UnescapeXMLText(RawProp(name));
}

QStringView TrpXMLItem::RawProp(QStringView name) const
{
    qsizetype at = FindProp(name);
    if (at < 0)
        return {};
    if (hexAt_ >= 0 && ValueStart(name, at) == hexAt_) {
        PutBackHex();
        at = FindProp(name);
    }
    const qsizetype start = ValueStart(name, at);
    // Without a closing quote the value runs to the end of the text.
    qsizetype end = text_.indexOf(u'"', start);
    if (end < 0)
        end = text_.size();
    return QStringView(text_).mid(start, end - start);
}

void TrpXMLItem::SetProp(QStringView name, const QString& value)
{
    if (name.isEmpty())
        return;
    qsizetype at = FindProp(name);
    if (hexAt_ >= 0 && at >= 0 && ValueStart(name, at) == hexAt_) {
        DropHex(); // the held value is the one replaced
    } else if (hexAt_ >= 0 && (at < 0 || at > hexAt_)) {
        // Another attribute after the held value (or appended): the value stays where it is.
    } else if (hexAt_ >= 0) {
        // Another attribute before it: the value moves with the text's change of length.
        const qsizetype before = text_.size();
        const qsizetype heldAt = hexAt_;
        hexAt_ = -1;
        SetProp(name, value);
        // The plain edit was made with nothing held; the held position then shifts by the text's
        // change of length. Example: held at 40, and a value before it grown by 3 characters,
        // gives 43.
        hexAt_ = heldAt + text_.size() - before;
        return;
    }
    if (at >= 0) {
        // The removal runs from the name through the closing quote, or to the end of the text when
        // no quote follows. The blank before the name stays and is reused by the insertion.
        const qsizetype close = text_.indexOf(u'"', at + name.size() + 2);
        const qsizetype end = close < 0 ? text_.size() : close + 1;
        text_.remove(at, end - at);
    } else {
        at = text_.size();
    }
    QString pair;
    pair.reserve(name.size() + value.size() + 4);
    // Only an appended pair gets a separating blank, and only when the text does not already end
    // with one.
    if (at > 0 && text_[at - 1] != u' ')
        pair += u' ';
    pair += name;
    pair += u"=\"";
    pair += EscapeXMLText(value);
    pair += u'"';
    text_.insert(at, pair);
}

bool TrpXMLItem::PropExists(QStringView name) const
{
    return FindProp(name) >= 0;
}

void TrpXMLItem::DeleteProp(QStringView name)
{
    const qsizetype at = FindProp(name);
    if (at < 0)
        return;
    // Emptying the value first leaves exactly name="" in the text, which is name.size() + 3
    // characters, plus the blank counted after it. Example: `A="1" B="2"` becomes `A="" B="2"`,
    // then `B="2"`. This also drops held bytes that were this attribute's.
    SetProp(name, QString());
    // The name, '=', the two quotes and the separating blank after them.
    text_.remove(at, name.size() + 4);
    if (hexAt_ > at)
        hexAt_ -= name.size() + 4;
}

// ---------------------------------------------------------------------------------------------
// Text helpers

namespace {

bool IsXMLSpecial(QChar c)
{
    return c == u'\r' || c == u'\n' || c == u'"' || c == u'&' || c == u'<' || c == u'>';
}

} // namespace

QString EscapeXMLText(QStringView text)
{
    // A text with none of the six characters is copied unchanged.
    if (std::none_of(text.begin(), text.end(), IsXMLSpecial))
        return text.toString();
    QString out;
    out.reserve(text.size() + 32);
    AppendEscapedXMLText(out, text);
    return out;
}

qsizetype EscapedXMLLength(QStringView text)
{
    qsizetype length = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsXMLSpecial(text[i]))
            continue;
        // A six-character "&quot;" is written as the five-character "&#34;". Every other special
        // character grows from one character to a five-character reference, which adds 4. Example:
        // `a<b` gives 3 + 4 = 7, the length of `a&#60;b`.
        if (text[i] == u'&' && text.mid(i, 6) == u"&quot;") {
            i += 5; // "&#34;" stands for all six
            length -= 1;
        } else {
            length += 4;
        }
    }
    return length;
}

void AppendEscapedXMLText(QString& out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\r':
            out += u"&#13;";
            break;
        case u'\n':
            out += u"&#10;";
            break;
        case u'"':
            out += u"&#34;";
            break;
        case u'<':
            out += u"&#60;";
            break;
        case u'>':
            out += u"&#62;";
            break;
        case u'&':
            // An "&quot;" already in the text is collapsed instead of having its '&' escaped
            // again. The i += 5 and the loop's own step skip all six characters.
            if (text.mid(i, 6) == u"&quot;") {
                out += u"&#34;";
                i += 5;
            } else {
                out += u"&#38;";
            }
            break;
        default:
            out += c;
            break;
        }
    }
}

QString UnescapeXMLText(QStringView text)
{
    // Hexadecimal references too: files written by other programs (Python's escaping writes an
    // apostrophe as "&#x27;") open as they were meant.
    static constexpr XMLReferenceRules kReportRules{3, true, [](QStringView digits) { RaiseInvalidInteger(digits); }, true};
    return UnescapeXMLReferences(text, kReportRules);
}

QString VariantToXMLText(const Variant& value, const FormatSettings& settings)
{
    switch (value.Kind()) {
    case VariantKind::Int32:
        return QString::number(value.AsInt32());
    case VariantKind::Int64:
        // The 64-bit kind has no text in the old table; an empty text would lose the value.
        return QString::number(value.AsInt64());
    case VariantKind::Double:
        return FloatToGeneralText(value.AsDouble(), 15, settings);
    case VariantKind::DateTime:
        // The value is truncated to whole days, so the time of day is never written.
        return DateToStr(std::trunc(value.AsDouble()), settings);
    case VariantKind::String:
        // A string is the only kind escaped; the other texts hold no special characters.
        return EscapeXMLText(value.AsString());
    case VariantKind::Boolean:
        return value.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return {};
    }
}

void LoadXMLRoot(QIODevice& stream, QStringView rootName, const std::function<void(TrpXMLItem& root, bool oldFormat)>& load)
{
    // The document is local, so the root given to `load` is valid only during the call. A wrong
    // root raises before `load` is called.
    TrpXMLDocument document;
    document.LoadFromStream(stream);
    TrpXMLItem* root = document.Root();
    if (root->Name().compare(rootName, Qt::CaseInsensitive) != 0)
        throw TrpXMLWrongRootError(ResourceText(u"xrFileWrongRoot", {Variant(root->Name()), Variant(rootName.toString())}).toStdString());
    load(*root, document.OldVersion());
}

void LoadXMLRootFile(const QString& fileName, QStringView rootName,
                     const std::function<void(TrpXMLItem& root, bool oldFormat)>& load)
{
    QString wrong;
    try {
        ReadFileWith(fileName, [&](QIODevice& in) { LoadXMLRoot(in, rootName, load); });
        return;
    } catch (const TrpInvalidXMLException& fault) {
        wrong = fault.WhatIsWrong() == TrpInvalidXMLException::Fault::NoHeader ? ResourceText(u"xrFileNoXMLHeader")
                                                                                 : TrpXMLFaultText(fault);
        if (wrong.isEmpty())
            throw;
    } catch (const TrpXMLWrongRootError& other) {
        wrong = QString::fromStdString(other.Message());
    }
    // Both caught cases end in one EReadError that names the file and says what is wrong.
    throw EReadError(ResourceText(u"xrFileRefused", {Variant(fileName), Variant(wrong)}).toStdString());
}

void SaveXMLRoot(QIODevice& stream, const std::function<void(TrpXMLItem& root)>& save)
{
    TrpXMLDocument document;
    // Indenting is set before `save` fills the root, so the written file is always indented.
    document.SetAutoIndent(true);
    save(*document.Root());
    document.SaveToStream(stream);
}
