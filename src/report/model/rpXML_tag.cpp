// The tag being read and the long value of digits it holds (rpXML_tag.h).

#include "rpXML_tag.h"

#include "platform/Exceptions.h"
#include "platform/HexDigits.h"
#include "report/core/ScriptErrors.h"
#include "report/core/ScopeGuard.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr qsizetype kHeldPace = 4 * 4096; // four of the reader's buffers: how often a value held grows

using Fault = TrpInvalidXMLException::Fault;

using LetterCase = TrpXMLTag::LetterCase;

// The case of a digit that is a letter; None for the others.
LetterCase CaseOf(char c)
{
    return c >= 'A' && c <= 'F' ? LetterCase::Upper : c >= 'a' && c <= 'f' ? LetterCase::Lower : LetterCase::None;
}

// Whether a digit of case `letter` goes on a value whose letters so far are of case `value`
// (updated). A value other than one that is never a text keeps one case: its digits are put back
// as the text they were (a text of digits in mixed case is read as any text).
bool KeepsCase(LetterCase letter, LetterCase& value, bool digitsOnly)
{
    if (letter == LetterCase::None || letter == value)
        return true;
    if (value == LetterCase::None) {
        value = letter;
        return true;
    }
    if (!digitsOnly)
        return false;
    value = LetterCase::Mixed;
    return true;
}

} // namespace

namespace {

constexpr qsizetype kKeptTagRoom = 1 << 20;

} // namespace

void TrpXMLTag::Start(qint64 start)
{
    // The room of a long tag (a long text) is given back, not kept for the short ones after it.
    if (bytes_.capacity() > kKeptTagRoom)
        bytes_ = QByteArray();
    else
        bytes_.resize(0);
    start_ = start;
    hexBytes_ = QByteArray();
    hexAt_ = -1;
    hexDigits_ = 0;
    passedDigits_ = 0;
    skipTo_ = -1;
    cutShort_ = false;
    heldStart_ = 0;
    scanned_ = 0;
    valueStart_ = 0;
    inValue_ = false;
    valueDigits_ = false;
    digitsOnly_ = false;
    heldDone_ = false;
    valueCase_ = LetterCase::None;
    heldCase_ = LetterCase::None;
}

bool TrpXMLTag::NamesDigitValue(qsizetype quote) const
{
    if (digitValueName_.isEmpty() || quote < 1 || bytes_[quote - 1] != '=')
        return false;
    const QByteArrayView before = QByteArrayView(bytes_).first(quote - 1);
    const QByteArrayView name = before.sliced(before.lastIndexOf(' ') + 1);
    return name == digitValueName_
           || (name.endsWith(digitValueName_) && name.size() > digitValueName_.size()
               && name[name.size() - digitValueName_.size() - 1] == '.');
}

qint64 TrpXMLTag::PositionOf(qsizetype index) const
{
    return start_ + index + (hexAt_ >= 0 && index >= hexAt_ ? hexDigits_ + passedDigits_ : 0);
}

void TrpXMLTag::Append(const char* bytes, qsizetype count, const Source& source)
{
    if (CountedLength() + count > kMaxXMLTagLength)
        throw TrpInvalidXMLException(Fault::TagTooLong, start_ - 1);
    // A long tag (a picture as hexadecimal text) grows by doubling: appended a buffer at a time
    // without it, each append could copy the whole tag again.
    if (bytes_.size() + count > bytes_.capacity())
        bytes_.reserve(std::max(2 * bytes_.capacity(), bytes_.size() + count));
    bytes_.append(bytes, count);
    ScanValues(source);
}

void TrpXMLTag::PassOver(qint64 digits)
{
    passedDigits_ += digits;
    skipTo_ = -1;
}

void TrpXMLTag::PutBack()
{
    if (hexAt_ < 0)
        return;
    // The digits passed over of a value cut short are gone: it had to be digits to the end.
    if (passedDigits_ > 0)
        throw TrpInvalidXMLException(Fault::NotDigits, PositionOf(hexAt_));
    // Rare (a long value that turned out not to be digits only): Qt's own conversion will do,
    // in the case the digits had.
    bytes_.insert(hexAt_, heldCase_ == LetterCase::Lower ? hexBytes_.toHex() : hexBytes_.toHex().toUpper());
    hexBytes_ = QByteArray();
    hexAt_ = -1;
    hexDigits_ = 0;
}

TrpXMLTag::HeldValue TrpXMLTag::TakeHeld()
{
    HeldValue held;
    if (hexAt_ < 0)
        return held;
    held.At = hexAt_;
    held.Bytes = std::move(hexBytes_);
    held.Lower = heldCase_ == LetterCase::Lower;
    if (passedDigits_ > 0) {
        held.Length = (hexDigits_ + passedDigits_) / 2;
        // The digits passed over stay in the stream, just after those held.
        held.RestAt = heldStart_ + hexDigits_;
    }
    hexBytes_ = QByteArray();
    return held;
}

qsizetype TrpXMLTag::HoldDigits(qsizetype end)
{
    const qsizetype count = (end - valueStart_) & ~qsizetype{1};
    if (count == 0)
        return end;
    // Longer than a value is kept of: its first bytes stay, the rest of its digits (ScanValues
    // has seen that they are digits) are counted and dropped as they come.
    qsizetype converted = count;
    if (cutShort_ || passedDigits_ > 0 || hexBytes_.size() + count / 2 > heldValueLimit_) {
        if (hexBytes_.size() > kCutValueStartBytes) {
            const qsizetype dropped = hexBytes_.size() - kCutValueStartBytes;
            hexBytes_.truncate(kCutValueStartBytes);
            hexBytes_.squeeze();
            hexDigits_ -= 2 * dropped;
            passedDigits_ += 2 * dropped;
        }
        converted = std::min(count, 2 * (kCutValueStartBytes - hexBytes_.size()));
        passedDigits_ += count - converted;
    }
    const auto& values = platform::kHexDigitValues;
    const auto* in = reinterpret_cast<const uint8_t*>(bytes_.constData()) + valueStart_;
    const qsizetype from = hexBytes_.size();
    // Grown by doubling (a picture's bytes arrive a buffer at a time), never past what is kept.
    if (from + converted / 2 > hexBytes_.capacity())
        hexBytes_.reserve(std::max(std::min<qsizetype>(2 * hexBytes_.capacity(), heldValueLimit_), from + converted / 2));
    hexBytes_.resize(from + converted / 2);
    char* out = hexBytes_.data() + from;
    for (qsizetype i = 0; i < converted; i += 2)
        *out++ = static_cast<char>(values[in[i]] << 4 | values[in[i + 1]]);
    // Nothing of the tag was taken out before the first digits of the one value held: they
    // stand where the tag's bytes put them.
    if (hexAt_ < 0)
        heldStart_ = start_ + valueStart_;
    bytes_.remove(valueStart_, count);
    hexAt_ = valueStart_;
    hexDigits_ += converted;
    heldCase_ = valueCase_;
    return end - count;
}

void TrpXMLTag::ScanValues(const Source& source)
{
    const auto& values = platform::kHexDigitValues;
    for (qsizetype i = scanned_; i < bytes_.size(); ++i) {
        const char c = bytes_[i];
        if (!inValue_) {
            if (c == '"') {
                inValue_ = true;
                valueStart_ = i + 1;
                valueDigits_ = !heldDone_;
                digitsOnly_ = valueDigits_ && NamesDigitValue(i);
                valueCase_ = LetterCase::None;
            }
        } else if (c == '"') {
            // A value that is never a text stands for bytes, two digits each: an odd digit is
            // one lost (or one too many), and the bytes read from it would all be shifted.
            const bool held = valueDigits_ && hexAt_ == valueStart_;
            if (valueDigits_ && digitsOnly_ && (i - valueStart_ + (held ? hexDigits_ + passedDigits_ : 0)) % 2 != 0)
                throw TrpInvalidXMLException(Fault::OddDigits, PositionOf(i));
            if (held) {
                i = HoldDigits(i);
                heldDone_ = true;
            }
            inValue_ = false;
            valueDigits_ = false;
        } else if (valueDigits_ && (values[static_cast<uint8_t>(c)] < 0 || !KeepsCase(CaseOf(c), valueCase_, digitsOnly_))) {
            valueDigits_ = false;
            if (hexAt_ >= 0) {
                // Digits passed over, or a value that is never a text: this is where the value
                // stopped being digits.
                if (passedDigits_ > 0 || digitsOnly_)
                    throw TrpInvalidXMLException(Fault::NotDigits, PositionOf(i));
                const qsizetype before = bytes_.size();
                PutBack();
                i += bytes_.size() - before;
            }
        }
    }
    // Held once the value is long enough to be worth it, then every few buffers. A value longer
    // than is held is known so before it is held: only its first bytes are, and the rest of its
    // digits, checked as they are read ahead, are passed over where they stand (SkipTo).
    if (inValue_ && valueDigits_ && bytes_.size() - valueStart_ >= (hexAt_ >= 0 ? kHeldPace : kMinHeldHexDigits)) {
        if (hexAt_ < 0 && !ReadAhead(source, PositionOf(bytes_.size())))
            valueDigits_ = false; // a text that starts with digits: read as any other
        else
            HoldDigits(bytes_.size());
    }
    scanned_ = bytes_.size();
}

bool TrpXMLTag::ReadAhead(const Source& source, qint64 from)
{
    // Digits up to here are held whole; a stream that ends before holds no longer value, and is
    // read ahead only when it ends in a digit: cut short, perhaps inside this value, which is then
    // refused at once rather than held to the end first. (A file that ends as files do, with a
    // tag's '>', costs nothing more.)
    const qint64 start = start_ + valueStart_;
    const qint64 window = start + 2 * heldValueLimit_;
    QIODevice* const stream = source.Stream;
    if (stream == nullptr || stream->isSequential() || source.Size <= from)
        return true;
    const qint64 back = stream->pos();
    const ScopeGuard restore([stream, back] { stream->seek(back); });
    const auto& values = platform::kHexDigitValues;
    if (source.Size <= window) {
        char last = 0;
        if (!stream->seek(source.Size - 1) || stream->read(&last, 1) != 1 || values[static_cast<uint8_t>(last)] < 0)
            return true;
    }
    if (!stream->seek(from))
        throw EReadError();
    constexpr qint64 kBlock = 1 << 20;
    const auto block = std::make_unique<char[]>(kBlock);
    // The first byte from `from` on that `stop` takes, and the byte itself; the stream's end
    // inside the tag is a file cut short there.
    char found = 0;
    const auto find = [&](qint64 at, auto stop) -> qint64 {
        while (at < source.Size) {
            const qint64 got = stream->read(block.get(), std::min(kBlock, source.Size - at));
            if (got < 0)
                throw EReadError();
            if (got == 0)
                break;
            for (qint64 i = 0; i < got; ++i) {
                if (stop(static_cast<uint8_t>(block[i]))) {
                    found = block[i];
                    return at + i;
                }
            }
            at += got;
        }
        throw TrpInvalidXMLException(Fault::EndInValue, at);
    };
    // The digits' case as far as read: one that changes (but in a value never a text) ends them.
    LetterCase seen = valueCase_;
    const bool digitsOnly = digitsOnly_;
    const qint64 stop = find(from, [&seen, digitsOnly](uint8_t c) {
        return platform::kHexDigitValues[c] < 0 || !KeepsCase(CaseOf(static_cast<char>(c)), seen, digitsOnly);
    });
    if (found == '"') {
        // Digits to the value's end: past what is held, passed over from the reader's next
        // buffer on; within it, held as they come.
        if (stop > window) {
            skipTo_ = stop;
            cutShort_ = true;
        }
        return true;
    }
    // Something else than a digit: digits passed over could not be put back, and a value past
    // what is held whole, that cannot be digits, is no picture a file carries: refused where it
    // stands, the file read as far as that and no further held. So is a value that is never a
    // text (a report's PropData), however long: read whole as a text it would fail only once all
    // of it was in memory, naming nothing. A shorter one of another attribute is a text; so is
    // one of digits whose case changes.
    if (stop > window || digitsOnly_)
        throw TrpInvalidXMLException(Fault::NotDigits, stop);
    if (!stream->seek(stop))
        throw EReadError();
    const qint64 end = find(stop, [](uint8_t c) { return c == '"' || c == '>' || c == '<'; });
    if (end > window)
        throw TrpInvalidXMLException(Fault::NotDigits, stop);
    return false;
}
