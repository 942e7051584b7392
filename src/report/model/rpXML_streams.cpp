// Reading, writing, loading and saving the report XML dialect.

#include "rpXML.h"

#include "rpPictureSource.h"
#include "rpXML_tag.h"

#include "rpRes.h"
#include "rpStreams.h"
#include "platform/Files.h"
#include "platform/HexDigits.h"
#include "report/core/ScopeGuard.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

namespace {

constexpr int kBufferSize = 4096;
constexpr qsizetype kMaxNamesKept = 4096; // distinct element names shared per reader or writer
constexpr char kHeader[] = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";
constexpr char16_t kMarker[] = u" ld=\"0\""; // the partial-loading marker
constexpr qsizetype kMarkerLength = 7;

using Fault = TrpInvalidXMLException::Fault;

bool IsBlank(QChar c)
{
    return c == u' ';
}

// The position of the last partial-loading marker (blank, "ld" in any case, ="0") in the
// text, or -1. The writer puts the marker at the end, so the last one is the marker even when
// the text holds the same characters before it, and a saved file reads back as it was.
// Found through its case-free part, which keeps the search cheap on large files.
qsizetype FindMarker(const QString& text)
{
    for (qsizetype at = text.lastIndexOf(u"=\"0\""); at >= 3; at = text.lastIndexOf(u"=\"0\"", at - 1)) {
        if (text[at - 3] == u' ' && (text[at - 2] == u'l' || text[at - 2] == u'L') && (text[at - 1] == u'd' || text[at - 1] == u'D'))
            return at - 3;
    }
    return -1;
}

// The stamp of the file a stream reads; none for another stream, or one the system cannot tell.
std::optional<platform::FileStamp> StampOfFile(QIODevice& stream)
{
    const auto* file = qobject_cast<QFile*>(&stream);
    if (file == nullptr || file->handle() < 0)
        return std::nullopt;
    try {
        return platform::StampOfDescriptor(file->handle());
    } catch (const platform::Exception&) {
        return std::nullopt;
    }
}

// The name of the file a stream reads: as it was opened, or (a file opened by its descriptor)
// as the system names it now.
QString NameOfFile(QIODevice& stream)
{
    const auto* file = qobject_cast<QFile*>(&stream);
    if (file == nullptr)
        return QString();
    if (!file->fileName().isEmpty() || file->handle() < 0)
        return file->fileName();
    return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(file->handle()));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TrpXMLReader

TrpXMLReader::TrpXMLReader(QIODevice* stream)
    : stream_(stream), buffer_(new char[kBufferSize]), tag_(std::make_unique<TrpXMLTag>())
{
    if (!stream_)
        return;
    if (stream_->isSequential()) {
        size_ = std::numeric_limits<qint64>::max();
    } else {
        position_ = stream_->pos();
        size_ = stream_->size();
    }
}

TrpXMLReader::~TrpXMLReader()
{
    if (stream_ && !stream_->isSequential())
        stream_->seek(position_);
}

void TrpXMLReader::SetPosition(qint64 position)
{
    position_ = position;
    bufPos_ = bufEnd_ = 0;
    if (stream_ && !stream_->isSequential() && !stream_->seek(position))
        throw EReadError();
}

void TrpXMLReader::RaiseException()
{
    throw TrpInvalidXMLException();
}

void TrpXMLReader::EndCapture()
{
    if (captureFrom_ >= 0 && bufPos_ > captureFrom_)
        captured_.append(buffer_.get() + captureFrom_, bufPos_ - captureFrom_);
    captureFrom_ = -1;
}

bool TrpXMLReader::FillBuffer()
{
    // What the buffer held of an element being captured is consumed: kept before it goes.
    if (captureFrom_ >= 0) {
        EndCapture();
        captureFrom_ = bufPos_;
    }
    if (!stream_ || position_ >= size_)
        return false;
    // Another user of the stream (the writer of the same temporary file) may have moved it.
    if (!stream_->isSequential() && stream_->pos() != position_ && !stream_->seek(position_))
        throw EReadError();
    const qint64 wanted = std::min<qint64>(kBufferSize, size_ - position_);
    const qint64 got = stream_->read(buffer_.get(), wanted);
    if (got < 0)
        throw EReadError();
    if (got == 0) {
        size_ = position_; // the stream is shorter than it said
        return false;
    }
    bufPos_ = 0;
    bufEnd_ = static_cast<int>(got);
    if (captureFrom_ >= 0)
        captureFrom_ = 0;
    return true;
}

namespace {
// Where the tag scanner stands; it keeps this across buffer refills.
enum class TagScanState { Outside, InTag, InComment };
} // namespace

void TrpXMLReader::SetHeldValueLimit(qint64 bytes)
{
    tag_->SetHeldValueLimit(std::max<qint64>(bytes, kCutValueStartBytes));
}

void TrpXMLReader::SetDigitValueName(const QByteArray& name)
{
    tag_->SetDigitValueName(name);
}

bool TrpXMLReader::ReadTag()
{
    TagScanState state = TagScanState::Outside;
    int dashes = 0; // consecutive dashes counted inside a comment
    tag_->Start(position_);
    for (;;) {
        if (bufPos_ == bufEnd_ && !FillBuffer()) {
            if (state == TagScanState::InTag)
                throw TrpInvalidXMLException(tag_->InHeldValue() ? Fault::EndInValue : Fault::EndInTag, position_);
            return false;
        }
        const char* begin = buffer_.get() + bufPos_;
        const char* end = buffer_.get() + bufEnd_;
        const char* p = begin;
        switch (state) {
        case TagScanState::Outside: {
            const auto* open = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
            p = open ? open + 1 : end;
            if (open) {
                state = TagScanState::InTag;
                tag_->Start(position_ + (p - begin));
            }
            break;
        }
        case TagScanState::InTag:
            if (tag_->Bytes().size() < 3) {
                // The first three bytes decide whether this is a comment.
                const char c = *p++;
                if (c == '>') {
                    bufPos_ += 1;
                    position_ += 1;
                    return true;
                }
                if (c == '<')
                    throw TrpInvalidXMLException(Fault::BracketInTag, position_);
                tag_->AppendStart(c);
                if (tag_->IsCommentStart()) {
                    tag_->Start(position_ + 1);
                    dashes = 0;
                    state = TagScanState::InComment;
                }
            } else {
                const auto* close = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
                const char* stop = close ? close : end;
                if (const auto* bracket = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(stop - p))))
                    throw TrpInvalidXMLException(Fault::BracketInTag, position_ + (bracket - begin));
                // A deferred element being captured is read as it comes: nothing is read ahead.
                const TrpXMLTag::Source source{captureFrom_ < 0 ? stream_ : nullptr, size_};
                tag_->Append(p, stop - p, source);
                p = stop;
                if (close) {
                    ++p;
                    bufPos_ += static_cast<int>(p - begin);
                    position_ += p - begin;
                    return true;
                }
                if (const qint64 skipTo = tag_->SkipTo(); skipTo >= 0) {
                    // The digits the tag read ahead, passed over two at a time: the reader goes
                    // on at the last one (when odd in number) or the value's end.
                    bufPos_ = bufEnd_;
                    position_ += end - begin;
                    const qint64 passed = (skipTo - position_) & ~qint64{1};
                    tag_->PassOver(passed);
                    SetPosition(position_ + passed);
                    continue;
                }
            }
            break;
        case TagScanState::InComment:
            // "-->" closes a comment, but a third dash starts the count again.
            while (p < end && state == TagScanState::InComment) {
                const char c = *p++;
                if (c == '-')
                    dashes = dashes == 2 ? 0 : dashes + 1;
                else if (c == '>' && dashes == 2)
                    state = TagScanState::Outside;
                else
                    dashes = 0;
            }
            break;
        }
        bufPos_ += static_cast<int>(p - begin);
        position_ += p - begin;
    }
}

QString TrpXMLReader::DecodeName(QByteArrayView bytes)
{
    const QByteArray key = QByteArray::fromRawData(bytes.data(), bytes.size());
    const auto found = names_.constFind(key);
    if (found != names_.cend())
        return found.value();
    QString name = AnsiToString(bytes);
    if (names_.size() < kMaxNamesKept)
        names_.insert(QByteArray(bytes.data(), bytes.size()), name);
    return name;
}

void TrpXMLReader::SplitTag(QString& name, QString& text, qsizetype& hexAt)
{
    const auto nameLengthOf = [](QByteArrayView tag) {
        const auto* blank = static_cast<const char*>(std::memchr(tag.data(), ' ', static_cast<size_t>(tag.size())));
        return blank ? blank - tag.data() : tag.size();
    };
    QByteArrayView tag = tag_->Bytes();
    if (tag.endsWith(' '))
        tag.chop(1);
    qsizetype nameLength = nameLengthOf(tag);
    if (tag_->HeldAt() >= 0 && tag_->HeldAt() <= nameLength) {
        // Held in what turned out to be the name: the name keeps its digits.
        tag_->PutBack();
        tag = tag_->Bytes();
        if (tag.endsWith(' '))
            tag.chop(1);
        nameLength = nameLengthOf(tag);
    }
    name = DecodeName(tag.first(nameLength));
    const auto decode = [this](QByteArrayView bytes) { return oldFormat_ ? AnsiToString(bytes) : QString::fromUtf8(bytes); };
    hexAt = -1;
    const qsizetype heldAt = tag_->HeldAt();
    if (nameLength == tag.size()) {
        text.clear();
    } else if (heldAt < 0) {
        text = decode(tag.sliced(nameLength + 1));
    } else {
        // Split where the digits were: a quote stands before them, so no character is cut.
        text = decode(tag.sliced(nameLength + 1, heldAt - nameLength - 1));
        hexAt = text.size();
        text += decode(tag.sliced(heldAt));
    }
}

void TrpXMLReader::ReadHeader()
{
    oldFormat_ = false;
    QString name;
    QString text;
    qsizetype hexAt = -1;
    if (ReadTag()) {
        tag_->PutBack();
        SplitTag(name, text, hexAt);
    }
    if (!name.startsWith(u"?xml"))
        throw TrpInvalidXMLException(Fault::NoHeader, 0);
    // Version 1.0 without "standalone=" is the old format, with Windows-1251 attribute text.
    const qsizetype version = text.indexOf(u"version=");
    if (version >= 0 && QStringView(text).mid(version + 9, 3) == u"1.0" && !text.contains(u"standalone="))
        oldFormat_ = true;
}

const TrpXMLElementLimit* TrpXMLReader::LimitOf(const QString& name) const
{
    if (elementLimits_ == nullptr)
        return nullptr;
    const TrpXMLElementLimit* others = nullptr;
    for (const TrpXMLElementLimit& limit : *elementLimits_) {
        if (limit.Name.isEmpty())
            others = &limit;
        else if (limit.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &limit;
    }
    return others;
}

void TrpXMLReader::CountKept(const TrpXMLElementLimit* limit, qint64 at)
{
    if (limit == nullptr)
        return;
    const auto index = static_cast<size_t>(limit - elementLimits_->data());
    if (kept_.size() < elementLimits_->size())
        kept_.resize(elementLimits_->size(), 0);
    if (++kept_[index] <= limit->MaxElements)
        return;
    if (limit->Message.isEmpty())
        RaiseException();
    throw TrpXMLLimitError(limit->Message, at);
}

void TrpXMLReader::CheckEndTag(const QString& name)
{
    // The end of the stream closes whatever is open; the first element it closes is noted.
    if (lastName_.isEmpty()) {
        if (endedOpen_.isEmpty())
            endedOpen_ = name;
        return;
    }
    if (!(lastName_.size() == name.size() + 1 && QStringView(lastName_).sliced(1).compare(name, Qt::CaseInsensitive) == 0))
        throw TrpInvalidXMLException(Fault::EndTagMismatch, lastTagStart_, lastName_);
}

bool TrpXMLReader::ReadRootItem(TrpXMLItem& item, bool readChildren)
{
    return ReadElement(item, readChildren, item.Depth());
}

bool TrpXMLReader::ReadElement(TrpXMLItem& item, bool readChildren, int depth, bool defer)
{
    const qint64 start = position_;
    // A deferred element's bytes are kept where it is read again from (captureDeferred_).
    const bool capture = defer && captureDeferred_;
    const qsizetype captureStart = captured_.size();
    if (capture)
        BeginCapture();
    QString name;
    QString text;
    qsizetype hexAt = -1;
    if (ReadTag())
        SplitTag(name, text, hexAt);
    lastName_ = name;
    lastTagStart_ = tag_->StartPosition();
    item.at_ = lastTagStart_;
    const qint64 tagLength = tag_->CountedLength();
    const auto takeText = [&] {
        TrpXMLTag::HeldValue held = tag_->TakeHeld();
        item.text_ = std::move(text);
        item.hexAt_ = hexAt;
        item.hexBytes_ = hexAt >= 0 ? std::move(held.Bytes) : QByteArray();
        item.hexLength_ = hexAt >= 0 ? held.Length : 0;
        item.hexLower_ = hexAt >= 0 && held.Lower;
        // The digits passed over stay in the stream: a save copies them from there.
        item.hexRest_.reset();
        if (item.hexLength_ > 0)
            item.hexRest_ = TrpPictureSource::InStream(*stream_, held.RestAt, item.hexLength_ - item.hexBytes_.size(), true);
        // A marker can be read only in the whole text: a held value that ends in "0" after
        // " ld=" would look like one once its other digits are held.
        if (hexAt >= 0) {
            const qsizetype marker = FindMarker(item.text_);
            if (marker >= 0 && marker < item.hexAt_) {
                if (item.hexLength_ > 0) // digits passed over cannot be put back
                    throw TrpInvalidXMLException(Fault::NotDigits, held.RestAt);
                item.PutBackHex();
            }
        }
    };
    if (name.isEmpty() || name.startsWith(u'/')) {
        if (capture) {
            EndCapture();
            captured_.truncate(captureStart); // the parent's end tag, no element
        }
        item.name_ = std::move(name);
        takeText();
        return false;
    }
    if (depth > kMaxXMLDepth)
        throw TrpInvalidXMLException(Fault::TooDeep, start);
    held_ += tagLength + kXMLElementCost;
    // A file too large to open is told so, with the limit, not taken for a broken one.
    if (held_ > memoryLimit_)
        throw EReadError(ResourceText(u"xrDocumentTooLarge", {Variant(static_cast<int32_t>((memoryLimit_ + 1048575) / 1048576))})
                             .toStdString());
    const qint64 heldWithoutChildren = held_;

    // A closing '/' of the attribute text, or else of the name, makes the element complete.
    // The attribute text is looked at first so that every text the writer puts before a
    // closing "/>" reads back as it was, whatever the name ends with.
    bool complete = false;
    if (!text.isEmpty() && text.endsWith(u'/')) {
        text.chop(1);
        complete = true;
    } else if (name.endsWith(u'/')) {
        name.chop(1);
        complete = true;
    }
    item.name_ = std::move(name);
    takeText();
    // A child of the root counts the elements it keeps below it against its limit; children
    // that are read only to be dropped again (deferred, or left to partial loading) do not.
    const TrpXMLElementLimit* const outerLimit = limit_;
    if (depth == 2)
        limit_ = LimitOf(item.name_);
    if (defer || (!readChildren && FindMarker(item.text_) >= 0))
        limit_ = nullptr;
    const ScopeGuard restoreLimit([this, limit = depth == 2 ? nullptr : outerLimit] { limit_ = limit; });

    if (!complete && defer) {
        // Each child is read whole (so that a broken one fails here) and dropped at once.
        for (;;) {
            TrpXMLItem child;
            if (!ReadElement(child, readChildren, depth + 1))
                break;
            held_ = heldWithoutChildren;
        }
        CheckEndTag(item.name_);
        item.deferred_ = true;
        item.loaded_ = false;
        item.offset_ = capture ? captureStart : start;
        item.source_ = source_;
    } else if (!complete) {
        const bool deferChildren = depth == 2 && !deferChildrenOf_.isEmpty()
                                   && item.name_.compare(deferChildrenOf_, Qt::CaseInsensitive) == 0;
        for (;;) {
            auto child = std::make_unique<TrpXMLItem>();
            if (!ReadElement(*child, readChildren, depth + 1, deferChildren))
                break;
            child->parent_ = &item;
            const qint64 childAt = child->at_;
            item.items_.push_back(child.release());
            // The root's children themselves count against the bound without a name.
            CountKept(depth == 1 ? LimitOf(QString()) : limit_, childAt);
        }
        item.items_.shrink_to_fit();
        CheckEndTag(item.name_);
    }
    if (capture) {
        EndCapture();
        if (!item.deferred_)
            captured_.truncate(captureStart); // complete in its tag: nothing is read again
    }

    const qsizetype marker = FindMarker(item.text_);
    if (marker >= 0) {
        item.text_.remove(marker, kMarkerLength);
        // Kept also when the children are read, so that saving writes the marker again.
        item.unloadable_ = true;
        if (!readChildren && item.loaded_) {
            item.Clear();
            item.offset_ = start;
            item.loaded_ = false;
            item.source_ = source_;
            held_ = heldWithoutChildren;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// TrpXMLWriter

TrpXMLWriter::TrpXMLWriter(QIODevice* stream) : stream_(stream)
{
    if (stream_ && !stream_->isSequential())
        streamPos_ = stream_->pos();
}

void TrpXMLWriter::SetLimits(qint64 fileBytes, qint64 heldBytes, const QString& message)
{
    fileLimit_ = fileBytes;
    heldLimit_ = heldBytes;
    limitMessage_ = message;
}

void TrpXMLWriter::WriteHeader()
{
    buffer_ += kHeader;
    if (autoIndent_)
        buffer_ += "\r\n";
}

void TrpXMLWriter::WriteRootItem(TrpXMLItem& item)
{
    // A root with nothing in it is an empty document: the header alone, which loads back as
    // the same empty root.
    const bool empty = item.Name().isEmpty() && item.TextSize() == 0 && item.Count() == 0 && !item.Unloadable();
    if (!empty) {
        baseDepth_ = item.Depth();
        WriteItem(item, 0);
    }
    Flush();
}

void TrpXMLWriter::WriteItem(TrpXMLItem& item, int level)
{
    if (!(item.Unloadable() || item.Deferred()) || item.Loaded() || !document_) {
        WriteItemTags(item, level);
        return;
    }
    document_->LoadItem(&item);
    if (!item.Loaded()) {
        WriteItemTags(item, level);
        return;
    }
    // Brought in for writing only: dropped again however the writing ends.
    const ScopeGuard unload([&item] {
        item.Clear();
        item.loaded_ = false;
    });
    WriteItemTags(item, level);
}

void TrpXMLWriter::AppendName(const QString& name)
{
    const auto found = names_.constFind(name);
    if (found != names_.cend()) {
        buffer_ += found.value();
        return;
    }
    const QByteArray bytes = StringToAnsi(name);
    if (names_.size() < kMaxNamesKept)
        names_.insert(name, bytes);
    buffer_ += bytes;
}

void TrpXMLWriter::WriteItemTags(TrpXMLItem& item, int level)
{
    // What the reader could not read back is not written: a tree too deep, an element
    // without a name, named like an end tag or with a blank or bracket in its name, raw
    // attribute text holding a bracket, a tag over the length limit.
    if (baseDepth_ + level > kMaxXMLDepth)
        throw TrpInvalidXMLException();
    const QString& name = item.Name();
    // A value held as bytes (hexAt) is written as its digits straight from them.
    const QString& fullText = item.text_;
    qsizetype hexAt = item.hexAt_;
    const QByteArray& hexBytes = item.hexBytes_;
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u' ') || name.contains(u'<') || name.contains(u'>')
        || fullText.contains(u'<') || fullText.contains(u'>'))
        throw TrpInvalidXMLException();

    const QByteArray indent = autoIndent_ ? QByteArray(2 * level, ' ') : QByteArray();
    const char* lineEnd = autoIndent_ ? "\r\n" : "";
    const bool childless = item.Count() == 0;
    const bool withValue = childless && !item.Value().isEmpty();
    const bool selfClosing = childless && !withValue;
    const bool unloadable = item.Unloadable();

    // The reader takes the blank after the name as the separator, and drops one blank before
    // '>' and the blank of the marker: leading blanks, and trailing ones in those places,
    // would not read back, so they are not written.
    // (Held digits stand after a quote, never among those blanks.)
    QStringView text(fullText);
    while (!text.isEmpty() && IsBlank(text.front())) {
        text = text.sliced(1);
        --hexAt;
    }
    if (!selfClosing || unloadable)
        while (!text.isEmpty() && IsBlank(text.back()))
            text.chop(1);
    const qsizetype heldDigits = item.hexAt_ >= 0 ? 2 * hexBytes.size() : 0;
    // A value cut short as it was read goes on to its length in the digits of where the rest
    // stands (or zero digits, where that is not known), as a value written again from its source
    // does. Those the reader will pass over count neither in the tag's length nor in memory: all
    // of a value no longer than the reader keeps whole, else its first bytes only.
    const qint64 paddingDigits = item.hexAt_ >= 0 ? 2 * (item.HeldLength() - hexBytes.size()) : 0;
    const qint64 keptDigits = item.HeldLength() > kMaxHeldValueBytes
                                  ? std::max<qint64>(heldDigits, 2 * kCutValueStartBytes)
                                  : heldDigits + paddingDigits;
    const QStringView before = item.hexAt_ >= 0 ? text.first(hexAt) : text;
    const QStringView after = item.hexAt_ >= 0 ? text.sliced(hexAt) : QStringView();
    const char* const closing = selfClosing ? "/" : !unloadable && text.endsWith(u'/') ? "  " : "";

    buffer_ += indent;
    buffer_ += '<';
    const qsizetype nameStart = buffer_.size();
    AppendName(name);
    const bool withText = !text.isEmpty() || unloadable;
    // The whole tag's length, known before any of its digits are written.
    const qint64 tagLength = buffer_.size() - nameStart + (withText ? 1 + Utf8Length(before) + keptDigits + Utf8Length(after) : 0)
                             + (unloadable ? kMarkerLength : 0) + static_cast<qsizetype>(std::strlen(closing));
    if (tagLength > kMaxXMLTagLength)
        throw TrpInvalidXMLException();
    held_ += tagLength + kXMLElementCost;
    if (heldLimit_ >= 0 && held_ > heldLimit_)
        throw EWriteError(limitMessage_.toStdString());
    if (withText) {
        buffer_ += ' ';
        AppendUtf8(before);
        // In the case they were read in: a text of digits is written back as it was. (A value
        // cut short is a picture, its rest copied in upper case: its first digits are too.)
        AppendDigits(hexBytes.first(heldDigits / 2), item.hexLower_ && paddingDigits == 0);
        // The rest copied through from where it stands; without a source as it was (a value
        // read whole is never cut short), zero digits stand in for it as before.
        if (paddingDigits > 0 && item.hexRest_ != nullptr)
            AppendSourceDigits(*item.hexRest_); // EReadError when it changed: the save fails, the old file stays
        else
            AppendZeroDigits(paddingDigits);
        AppendUtf8(after);
    }
    if (unloadable)
        buffer_ += QStringView(kMarker, kMarkerLength).toLatin1();
    buffer_ += closing; // "  " after a '/': one is dropped; the other keeps it from reading as "complete"

    if (selfClosing) {
        buffer_ += '>';
        buffer_ += lineEnd;
    } else if (withValue) {
        // Escaped, so that a value can never break the tags around it.
        buffer_ += '>';
        buffer_ += EscapeXMLText(item.Value()).toUtf8();
        buffer_ += "</";
        AppendName(name);
        buffer_ += '>';
        buffer_ += lineEnd;
    } else {
        buffer_ += '>';
        buffer_ += lineEnd;
        if (buffer_.size() > kBufferSize)
            Flush();
        for (int i = 0; i < item.Count(); ++i)
            WriteItem(*item.Items(i), level + 1);
        buffer_ += indent;
        buffer_ += "</";
        AppendName(name);
        buffer_ += '>';
        buffer_ += lineEnd;
    }
    if (buffer_.size() > kBufferSize)
        Flush();
}

void TrpXMLWriter::AppendDigits(QByteArrayView bytes, bool lower)
{
    // A piece at a time, handed on as it fills: the digits of a picture are never all in memory.
    constexpr qsizetype kPiece = 16 * kBufferSize;
    for (qsizetype from = 0; from < bytes.size(); from += kPiece) {
        const qsizetype count = std::min(kPiece, bytes.size() - from);
        const qsizetype start = buffer_.size();
        buffer_.resize(start + 2 * count);
        const auto* in = reinterpret_cast<const uint8_t*>(bytes.data()) + from;
        char* out = buffer_.data() + start;
        for (qsizetype i = 0; i < count; ++i)
            out = platform::PutHexByte(in[i], out);
        if (lower)
            std::transform(buffer_.begin() + start, buffer_.end(), buffer_.begin() + start,
                           [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
        if (buffer_.size() > kBufferSize)
            Flush();
    }
}

void TrpXMLWriter::AppendZeroDigits(qint64 count)
{
    constexpr qsizetype kPiece = 32 * kBufferSize;
    for (qint64 left = count; left > 0;) {
        const qsizetype piece = static_cast<qsizetype>(std::min<qint64>(kPiece, left));
        buffer_.append(piece, '0');
        left -= piece;
        if (buffer_.size() > kBufferSize)
            Flush();
    }
}

void TrpXMLWriter::AppendSourceDigits(const TrpPictureSource& source)
{
    source.ReadDigits([this](QByteArrayView digits) {
        buffer_.append(digits);
        if (buffer_.size() > kBufferSize)
            Flush();
    });
}

namespace {

// Long texts go out in pieces of this many code units (a surrogate pair never cut).
constexpr qsizetype kTextPiece = 65536;

QStringView NextPiece(QStringView text, qsizetype from)
{
    qsizetype end = std::min(text.size(), from + kTextPiece);
    if (end < text.size() && end > from + 1 && text[end - 1].isHighSurrogate())
        --end;
    return text.sliced(from, end - from);
}

} // namespace

qint64 TrpXMLWriter::Utf8Length(QStringView text)
{
    if (text.size() <= kTextPiece)
        return text.toUtf8().size();
    qint64 bytes = 0;
    for (qsizetype from = 0; from < text.size();) {
        const QStringView piece = NextPiece(text, from);
        bytes += piece.toUtf8().size();
        from += piece.size();
    }
    return bytes;
}

void TrpXMLWriter::AppendUtf8(QStringView text)
{
    if (text.size() <= kTextPiece) {
        buffer_ += text.toUtf8();
        return;
    }
    Flush();
    for (qsizetype from = 0; from < text.size();) {
        const QStringView piece = NextPiece(text, from);
        WriteOut(piece.toUtf8());
        from += piece.size();
    }
}

void TrpXMLWriter::Flush()
{
    if (buffer_.isEmpty())
        return;
    WriteOut(buffer_);
    buffer_.resize(0);
}

void TrpXMLWriter::WriteOut(QByteArrayView bytes)
{
    if (!stream_)
        throw EWriteError();
    if (fileLimit_ >= 0 && written_ + bytes.size() > fileLimit_)
        throw EWriteError(limitMessage_.toStdString());
    // The document may have read the same stream (its temporary file) meanwhile.
    if (!stream_->isSequential() && stream_->pos() != streamPos_ && !stream_->seek(streamPos_))
        throw EWriteError();
    WriteAllBytes(*stream_, bytes);
    streamPos_ += bytes.size();
    written_ += bytes.size();
}

// ---------------------------------------------------------------------------------------------
// TrpXMLDocument

TrpXMLDocument::TrpXMLDocument() : root_(std::make_unique<TrpXMLItem>()) {}

TrpXMLDocument::~TrpXMLDocument()
{
    root_->Clear();
    DiscardSources();
}

void TrpXMLDocument::DiscardSources()
{
    loadStream_.reset();
    tempFile_.reset(); // removes the file
}

void TrpXMLDocument::Clear()
{
    root_->Clear();
    DiscardSources();
}

void TrpXMLDocument::LoadFromStream(QIODevice& stream)
{
    Load(stream, false, nullptr);
}

void TrpXMLDocument::LoadFromStream(std::unique_ptr<QIODevice> stream, bool allowPartialLoading)
{
    if (!stream)
        throw EReadError();
    QIODevice& device = *stream;
    if (allowPartialLoading)
        Load(device, true, std::move(stream));
    else
        Load(device, false, nullptr);
}

void TrpXMLDocument::LoadFromStream(std::unique_ptr<QIODevice> stream, bool allowPartialLoading,
                                    const QString& deferChildrenOf)
{
    if (!stream)
        throw EReadError();
    QIODevice& device = *stream;
    Load(device, allowPartialLoading, std::move(stream), deferChildrenOf);
}

void TrpXMLDocument::LoadFromStream(QIODevice& stream, const QString& deferChildrenOf)
{
    Load(stream, false, nullptr, deferChildrenOf);
}

void TrpXMLDocument::Load(QIODevice& stream, bool allowPartialLoading, std::unique_ptr<QIODevice> keep,
                          const QString& deferChildrenOf)
{
    // Read into a tree of its own, so that a failed load leaves the document as it was.
    auto fresh = std::make_unique<TrpXMLItem>();
    bool oldFormat = false;
    QString endedOpen;
    // Without partial loading the deferred elements are read again from their own bytes.
    const bool captured = !allowPartialLoading && !deferChildrenOf.isEmpty();
    std::unique_ptr<QBuffer> deferred;
    // A file written to while it is read holds neither what it held nor what it holds now: what
    // was read of it is not taken, whatever it looked like, and the file is named.
    const std::optional<platform::FileStamp> stamp = StampOfFile(stream);
    const auto changed = [&stream, &stamp] {
        if (!stamp || StampOfFile(stream) == stamp)
            return;
        throw EReadError(ResourceText(u"xrFileChangedWhileRead", {Variant(NameOfFile(stream))}).toStdString());
    };
    try {
        TrpXMLReader reader(&stream);
        reader.source_ = TrpXMLItem::Source::LoadStream;
        reader.deferChildrenOf_ = deferChildrenOf;
        reader.captureDeferred_ = captured;
        reader.SetElementLimits(&elementLimits_);
        reader.SetHeldValueLimit(heldValueLimit_);
        reader.SetDigitValueName(digitValueName_);
        reader.SetMemoryLimit(memoryLimit_);
        reader.ReadHeader();
        oldFormat = reader.OldFormat();
        if (!reader.ReadRootItem(*fresh, !allowPartialLoading) && (!fresh->name_.isEmpty() || !fresh->text_.isEmpty()))
            throw TrpInvalidXMLException(Fault::EndTagMismatch, reader.lastTagStart_, fresh->name_); // where the root belongs
        endedOpen = reader.endedOpen_;
        if (captured) {
            reader.captured_.squeeze();
            deferred = std::make_unique<QBuffer>();
            deferred->setData(reader.captured_);
            if (!deferred->open(QIODevice::ReadOnly))
                throw EReadError();
        }
    } catch (const platform::Exception&) {
        changed();
        throw;
    }
    changed();

    root_->Clear();
    DiscardSources();
    TrpXMLItem& root = *root_;
    root.name_ = std::move(fresh->name_);
    root.text_ = std::move(fresh->text_);
    root.hexBytes_ = std::move(fresh->hexBytes_);
    root.hexAt_ = fresh->hexAt_;
    root.hexLength_ = fresh->hexLength_;
    root.hexLower_ = fresh->hexLower_;
    root.hexRest_ = std::move(fresh->hexRest_);
    root.value_.clear();
    root.offset_ = fresh->offset_;
    root.at_ = fresh->at_;
    root.loaded_ = fresh->loaded_;
    root.unloadable_ = fresh->unloadable_;
    root.source_ = fresh->source_;
    root.items_.swap(fresh->items_);
    for (TrpXMLItem* child : root.items_)
        child->parent_ = &root;
    oldVersion_ = oldFormat;
    endedOpen_ = std::move(endedOpen);
    if (captured)
        loadStream_ = std::move(deferred);
    else if (allowPartialLoading)
        loadStream_ = std::move(keep);
}

void TrpXMLDocument::SaveToStream(QIODevice& stream)
{
    TrpXMLWriter writer(&stream);
    writer.SetAutoIndent(autoIndent_);
    writer.SetDocument(this);
    writer.SetLimits(writeFileLimit_, writeHeldLimit_, writeLimitMessage_);
    writer.WriteHeader();
    writer.WriteRootItem(*root_);
}

void TrpXMLDocument::LoadFromFile(const QString& fileName)
{
    LoadFromStream(OpenFileForReading(fileName, kMaxReportXMLFileBytes), true);
}

void TrpXMLDocument::SaveToFile(const QString& fileName)
{
    SaveFileAtomically(fileName, [&](QIODevice& file) { SaveToStream(file); });
    tempFile_.reset();
    LoadFromFile(fileName);
}

void TrpXMLDocument::LoadItem(TrpXMLItem* item)
{
    if (!item || item->loaded_ || !(item->unloadable_ || item->deferred_))
        return;
    QIODevice* source = nullptr;
    if (item->source_ == TrpXMLItem::Source::LoadStream)
        source = loadStream_.get();
    else if (item->source_ == TrpXMLItem::Source::TempFile)
        source = tempFile_.get();
    if (!source)
        return;

    const QString name = item->name_;
    const QString text = item->text_;
    const QByteArray hexBytes = item->hexBytes_;
    const qsizetype hexAt = item->hexAt_;
    const qint64 hexLength = item->HeldLength();
    const std::shared_ptr<const TrpPictureSource> hexRest = item->hexRest_;
    const bool hexLower = item->hexLower_;
    const auto restoreText = [item, &text, &hexBytes, hexAt, hexLength, &hexRest, hexLower] {
        item->SetTextWithHex(text, hexAt, hexBytes, hexLength, hexRest, hexLower);
    };
    // A failed read leaves the item as it was before: empty, under its own name.
    auto unread = ScopeGuard([item, &name, &restoreText] {
        item->Clear();
        item->name_ = name;
        restoreText();
    });
    TrpXMLReader reader(source);
    reader.source_ = item->source_;
    reader.SetHeldValueLimit(heldValueLimit_);
    reader.SetDigitValueName(digitValueName_);
    reader.SetMemoryLimit(memoryLimit_);
    // The temporary file is always written in the current format.
    reader.SetOldFormat(item->source_ == TrpXMLItem::Source::LoadStream && oldVersion_);
    const qint64 at = item->at_;
    reader.SetPosition(item->offset_);
    if (!reader.ReadRootItem(*item, true))
        TrpXMLReader::RaiseException();
    unread.Dismiss();
    restoreText();
    item->loaded_ = true;
    // Read again from where the document keeps it (the bytes kept of a deferred element start
    // elsewhere than in the file): the elements' places in the file are the item's own shifted
    // by as much; of an element written to the temporary file, none is known.
    const qint64 shift = at >= 0 && item->source_ == TrpXMLItem::Source::LoadStream ? at - item->at_ : 0;
    const bool known = at >= 0 && item->source_ == TrpXMLItem::Source::LoadStream;
    const std::function<void(TrpXMLItem&)> place = [&](TrpXMLItem& element) {
        element.at_ = known ? element.at_ + shift : -1;
        for (TrpXMLItem* child : element.items_)
            place(*child);
    };
    if (shift != 0 || !known)
        place(*item);
}

void TrpXMLDocument::ReleaseItem(TrpXMLItem* item)
{
    if (!item || !item->loaded_ || !item->deferred_ || item->source_ != TrpXMLItem::Source::LoadStream || !loadStream_)
        return;
    item->Clear();
    item->loaded_ = false;
}

void TrpXMLDocument::UnloadItem(TrpXMLItem* item)
{
    if (!item || !item->loaded_ || !item->unloadable_)
        return;
    if (!tempFile_) {
        const QString folder = !tempDir_.isEmpty() && QFileInfo(tempDir_).isDir() ? tempDir_ : QDir::tempPath();
        auto file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("rpXXXXXX")));
        if (!file->open())
            RaiseCannotCreate(file->fileTemplate(), file->errorString());
        tempFile_ = std::move(file);
    }
    if (!tempFile_->flush())
        throw EWriteError();
    const qint64 offset = tempFile_->size();
    if (!tempFile_->seek(offset))
        throw EWriteError();
    TrpXMLWriter writer(tempFile_.get());
    writer.SetDocument(this);
    writer.WriteRootItem(*item);
    if (!tempFile_->flush())
        throw EWriteError();
    item->offset_ = offset;
    item->source_ = TrpXMLItem::Source::TempFile;
    item->Clear();
}
