/*
 * Encodes and decodes a tagged binary value stream, in which each value is a one-byte TValueType
 * tag followed by a little-endian payload. TrpValueWriter appends to out_, picking the narrowest
 * integer tag and a string form by content. It can also record splice points where a picture
 * source's bytes belong without copying them. TrpValueReader walks bytes_ with position_ and
 * raises EReadError on truncation and the invalid-value error on an unexpected tag. The file also
 * converts between doubles and the 10-byte extended float used by vaExtended.
 */
#include "rpTaggedValues.h"

#include "rpPictureSource.h"

#include "rpRes.h"
#include "rpStreams.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using platform::AppendLittleEndian;

// The little-endian number the bytes begin with.
template <typename T>
T LittleEndian(QByteArrayView bytes)
{
    // Reads at offset 0; callers pass views made by Take of exactly the type's size.
    return platform::ReadLittleEndian<T>(platform::ByteSpan(bytes), 0);
}

[[noreturn]] void RaiseInvalidValue()
{
    // The message is a resource text, so it follows the loaded language.
    throw EReadError(ResourceText(u"xrInvalidPropertyValue").toStdString());
}

bool IsStringType(TValueType type)
{
    // These four tags share TakeStringBytes for their length prefixes.
    return type == vaString || type == vaLString || type == vaWString || type == vaUTF8String;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Extended floats: 64-bit significand with an explicit integer bit, 15-bit exponent biased by
// 16383, sign bit.

void DoubleToExtended(double value, uint8_t bytes[10])
{
    // For example, 1.0 has exponent 1023 and fraction 0, which gives biased 0x3FFF and significand
    // 0x8000000000000000. The bytes come out as seven 00s, then 80, then FF 3F.
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint16_t sign = static_cast<uint16_t>(bits >> 63) << 15;
    const int exponent = static_cast<int>(bits >> 52 & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    uint64_t significand = 0;
    uint16_t biased = 0;
    // Infinity and NaN keep their fraction bits, so a NaN stays a NaN and infinity gets only the
    // integer bit.
    if (exponent == 0x7FF) {
        biased = 0x7FFF;
        significand = uint64_t{1} << 63 | fraction << 11;
    } else if (exponent != 0) {
        biased = static_cast<uint16_t>(exponent - 1023 + 16383);
        significand = uint64_t{1} << 63 | fraction << 11;
    } else if (fraction != 0) {
        // A subnormal double is a normal extended value.
        const int top = 63 - std::countl_zero(fraction); // highest set bit, 0..51
        // The smallest subnormal has fraction 1 and top 0, which gives significand 1<<63 and
        // biased -1074+16383 = 15309. Both forms then stand for 2^-1074.
        significand = fraction << (63 - top);
        biased = static_cast<uint16_t>(top - 1074 + 16383);
    }
    // When both the exponent and the fraction are zero, everything stays zero apart from the sign,
    // so -0.0 keeps its sign.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(significand >> (8 * i));
    const uint16_t top = sign | biased;
    bytes[8] = static_cast<uint8_t>(top);
    bytes[9] = static_cast<uint8_t>(top >> 8);
}

double ExtendedToDouble(const uint8_t bytes[10])
{
    uint64_t significand = 0;
    for (int i = 0; i < 8; ++i)
        significand |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    const uint16_t top = static_cast<uint16_t>(bytes[8] | bytes[9] << 8);
    const bool negative = (top & 0x8000) != 0;
    const int biased = top & 0x7FFF;
    double magnitude;
    if (biased == 0x7FFF) {
        // The shift drops the explicit integer bit: a zero fraction means infinity, and any other
        // fraction means NaN.
        magnitude = (significand << 1) == 0 ? std::numeric_limits<double>::infinity()
                                            : std::numeric_limits<double>::quiet_NaN();
    } else if (significand == 0) {
        magnitude = 0;
    } else {
        // The conversion of the significand rounds to nearest; the scaling is then exact
        // within the normal range of doubles.
        magnitude = std::ldexp(static_cast<double>(significand), std::max(biased, 1) - 16383 - 63);
    }
    // The sign is applied last, so -0 and negative infinity come back negative.
    return negative ? -magnitude : magnitude;
}

// ---------------------------------------------------------------------------------------------
// TrpValueWriter

void TrpValueWriter::WriteValue(TValueType type)
{
    out_.append(static_cast<char>(type));
}

void TrpValueWriter::WriteShortString(QByteArrayView bytes)
{
    // The length is one byte, so anything longer than 255 bytes cannot be encoded.
    if (bytes.size() > 255)
        throw EWriteError();
    out_.append(static_cast<char>(bytes.size()));
    out_.append(bytes);
}

void TrpValueWriter::WriteInt32(int32_t value)
{
    AppendLittleEndian(out_, value);
}

void TrpValueWriter::WritePropName(QStringView name)
{
    WriteShortString(name.toUtf8());
}

void TrpValueWriter::WriteInteger(int64_t value)
{
    // Picks the narrowest tag: 100 and -128 take vaInt8, 200 takes vaInt16 with bytes C8 00, and
    // 70000 takes vaInt32.
    if (value >= INT8_MIN && value <= INT8_MAX) {
        WriteValue(vaInt8);
        AppendLittleEndian(out_, static_cast<int8_t>(value));
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        WriteValue(vaInt16);
        AppendLittleEndian(out_, static_cast<int16_t>(value));
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        WriteValue(vaInt32);
        WriteInt32(static_cast<int32_t>(value));
    } else {
        WriteValue(vaInt64);
        AppendLittleEndian(out_, value);
    }
}

void TrpValueWriter::WriteString(QStringView value)
{
    const QByteArray utf8 = value.toUtf8();
    // UTF-8 is used only when it is shorter than UTF-16. "abc" (3 < 6) becomes vaString; "Жa" (3 <
    // 4) becomes vaUTF8String; a lone "Ж" (2, not < 2) becomes vaWString. An empty string (0, not
    // < 0) also becomes a vaWString of length 0.
    if (utf8.size() < 2 * value.size()) {
        const bool eightBit = std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<uint8_t>(c) >= 128; });
        if (eightBit) {
            WriteValue(vaUTF8String);
            WriteInt32(static_cast<int32_t>(utf8.size()));
        } else if (utf8.size() <= 255) {
            WriteValue(vaString);
            out_.append(static_cast<char>(utf8.size()));
        } else {
            WriteValue(vaLString);
            WriteInt32(static_cast<int32_t>(utf8.size()));
        }
        out_.append(utf8);
        return;
    }
    WriteValue(vaWString);
    WriteInt32(static_cast<int32_t>(value.size()));
    // Writes UTF-16 code units, including surrogate halves, and the length counts units rather
    // than characters.
    for (const QChar c : value)
        AppendLittleEndian(out_, static_cast<uint16_t>(c.unicode()));
}

void TrpValueWriter::WriteIdent(QStringView name)
{
    // These four words are written as bare tags, case-insensitively, so "true" reads back from
    // ReadIdent as "True".
    if (name.compare(u"False", Qt::CaseInsensitive) == 0)
        WriteValue(vaFalse);
    else if (name.compare(u"True", Qt::CaseInsensitive) == 0)
        WriteValue(vaTrue);
    else if (name.compare(u"nil", Qt::CaseInsensitive) == 0)
        WriteValue(vaNil);
    else if (name.compare(u"Null", Qt::CaseInsensitive) == 0)
        WriteValue(vaNull);
    else {
        WriteValue(vaIdent);
        WriteShortString(name.toUtf8());
    }
}

void TrpValueWriter::WriteBinary(QByteArrayView bytes)
{
    WriteValue(vaBinary);
    WriteInt32(static_cast<int32_t>(bytes.size()));
    out_.append(bytes);
}

bool TrpValueWriter::WriteBinarySpliced(QByteArrayView head, const std::shared_ptr<const TrpPictureSource>& source)
{
    // Returns false without writing anything, leaving out_ unchanged, when there is no splice list
    // or source or when the total would exceed int32.
    if (splices_ == nullptr || source == nullptr || head.size() + source->Length() > std::numeric_limits<int32_t>::max())
        return false;
    WriteValue(vaBinary);
    WriteInt32(static_cast<int32_t>(head.size() + source->Length()));
    out_.append(head);
    // The length written counts the source's bytes, which are not in out_; the splice records the
    // offset right after the head, where they belong.
    splices_->push_back(TrpValueSplice{out_.size(), source});
    return true;
}

void TrpValueWriter::WriteFloat(double value)
{
    WriteValue(vaExtended);
    uint8_t bytes[10];
    DoubleToExtended(value, bytes);
    out_.append(reinterpret_cast<const char*>(bytes), 10);
}

void TrpValueWriter::WriteDouble(double value)
{
    WriteValue(vaDouble);
    AppendLittleEndian(out_, std::bit_cast<uint64_t>(value));
}

void TrpValueWriter::WriteSingle(float value)
{
    WriteValue(vaSingle);
    AppendLittleEndian(out_, std::bit_cast<uint32_t>(value));
}

void TrpValueWriter::WriteCurrency(int64_t tenThousandths)
{
    WriteValue(vaCurrency);
    // Currency is a count of ten-thousandths, so 1.5 is stored as 15000.
    AppendLittleEndian(out_, tenThousandths);
}

void TrpValueWriter::WriteDate(double days)
{
    WriteValue(vaDate);
    // Has the same payload as vaDouble; only the tag tells them apart.
    AppendLittleEndian(out_, std::bit_cast<uint64_t>(days));
}

void TrpValueWriter::WriteSet(const QStringList& names)
{
    WriteValue(vaSet);
    for (const QString& name : names)
        if (!name.isEmpty())
            WriteShortString(name.toUtf8());
    out_.append('\0');
}

// ---------------------------------------------------------------------------------------------
// TrpValueReader

QByteArrayView TrpValueReader::Take(qint64 count)
{
    // Bounds are checked against the bytes held in bytes_. The returned view points into bytes_,
    // so it is valid only while bytes_ is unchanged.
    if (count < 0 || count > bytes_.size() - position_)
        throw EReadError();
    const QByteArrayView taken = QByteArrayView(bytes_).sliced(position_, static_cast<qsizetype>(count));
    position_ += static_cast<qsizetype>(count);
    return taken;
}

uint8_t TrpValueReader::TakeByte()
{
    return static_cast<uint8_t>(Take(1)[0]);
}

int32_t TrpValueReader::TakeLength()
{
    const int32_t length = LittleEndian<int32_t>(Take(4));
    // A negative length prefix raises rather than reaching Take as a huge or negative count.
    if (length < 0)
        throw EReadError();
    return length;
}

TValueType TrpValueReader::NextValue() const
{
    // Peeks without advancing, so callers can choose a reading path before consuming the tag.
    if (AtEnd() || position_ >= bytes_.size())
        throw EReadError();
    const uint8_t tag = static_cast<uint8_t>(bytes_[position_]);
    if (tag >= kValueTypeCount)
        RaiseInvalidValue();
    return static_cast<TValueType>(tag);
}

TValueType TrpValueReader::ReadValue()
{
    const TValueType type = NextValue();
    ++position_;
    return type;
}

QString TrpValueReader::ReadPropName()
{
    // Mirrors WritePropName: a length byte followed by that many UTF-8 bytes.
    const uint8_t length = TakeByte();
    return QString::fromUtf8(Take(length));
}

void TrpValueReader::ReadListBegin()
{
    if (ReadValue() != vaList)
        RaiseInvalidValue();
}

void TrpValueReader::ReadListEnd()
{
    // A vaNull tag closes a list.
    if (ReadValue() != vaNull)
        RaiseInvalidValue();
}

int64_t TrpValueReader::ReadInteger()
{
    // Every width is widened to int64; a non-integer tag raises, and the missing return is fine
    // because RaiseInvalidValue never returns.
    switch (ReadValue()) {
    case vaInt8:
        return LittleEndian<int8_t>(Take(1));
    case vaInt16:
        return LittleEndian<int16_t>(Take(2));
    case vaInt32:
        return LittleEndian<int32_t>(Take(4));
    case vaInt64:
        return LittleEndian<int64_t>(Take(8));
    default:
        RaiseInvalidValue();
    }
}

int32_t TrpValueReader::ReadInt32()
{
    const int64_t value = ReadInteger();
    // Accepts any integer tag whose value fits in int32.
    if (value < INT32_MIN || value > INT32_MAX)
        RaiseInvalidValue();
    return static_cast<int32_t>(value);
}

bool TrpValueReader::ReadBoolean()
{
    switch (ReadValue()) {
    case vaFalse:
        return false;
    case vaTrue:
        return true;
    default:
        RaiseInvalidValue();
    }
}

QByteArrayView TrpValueReader::TakeStringBytes(TValueType type)
{
    switch (type) {
    case vaString:
        return Take(TakeByte());
    case vaLString:
    case vaUTF8String:
        return Take(TakeLength());
    case vaWString:
        // A vaWString length counts 16-bit units, so twice as many bytes are taken; qint64 keeps
        // the doubling of a large length from overflowing.
        return Take(qint64{TakeLength()} * 2);
    default:
        RaiseInvalidValue();
    }
}

QString TrpValueReader::ReadString()
{
    const TValueType type = ReadValue();
    const QByteArrayView bytes = TakeStringBytes(type);
    switch (type) {
    case vaWString: {
        QString text(bytes.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(LittleEndian<uint16_t>(bytes.sliced(2 * i, 2)));
        return text;
    }
    case vaUTF8String:
        return QString::fromUtf8(bytes);
    default:
        // vaString and vaLString are decoded as Windows-1251, so the ASCII strings WriteString
        // emits read back unchanged.
        return AnsiToString(bytes);
    }
}

QByteArray TrpValueReader::ReadString8()
{
    const TValueType type = NextValue();
    // The 8-bit tags return their raw bytes undecoded; other string tags are decoded and converted
    // to the ANSI code page.
    if (type == vaString || type == vaLString) {
        ReadValue();
        return TakeStringBytes(type).toByteArray();
    }
    return StringToAnsi(ReadString());
}

QString TrpValueReader::ReadIdent()
{
    // Mirrors WriteIdent, turning the four bare tags back into their words.
    switch (ReadValue()) {
    case vaIdent:
        return QString::fromUtf8(Take(TakeByte()));
    case vaFalse:
        return QStringLiteral("False");
    case vaTrue:
        return QStringLiteral("True");
    case vaNil:
        return QStringLiteral("nil");
    case vaNull:
        return QStringLiteral("Null");
    default:
        RaiseInvalidValue();
    }
}

QByteArray TrpValueReader::ReadBinary()
{
    if (ReadValue() != vaBinary)
        RaiseInvalidValue();
    return Take(TakeLength()).toByteArray();
}

// bytes_ may hold only the start of the value, while length_ is the whole stream's length.
// position_ moves past the full payload, and `at` records where the payload starts, for SourceOf.
QByteArray TrpValueReader::ReadBinaryStart(qint64& length, qsizetype* at)
{
    if (ReadValue() != vaBinary)
        RaiseInvalidValue();
    length = TakeLength();
    if (at != nullptr)
        *at = position_;
    if (length > length_ - position_)
        throw EReadError();
    // With 100 bytes held, position 90 and length 50, held is 10, and position_ becomes 140.
    const qsizetype held = std::clamp<qsizetype>(bytes_.size() - position_, 0, static_cast<qsizetype>(length));
    QByteArray start = bytes_.mid(position_, held);
    position_ += static_cast<qsizetype>(length);
    return start;
}

std::shared_ptr<const TrpPictureSource> TrpValueReader::SourceOf(qsizetype at, qint64 length) const
{
    // With rest_, the offset passed is counted from the end of bytes_.
    if (rest_ != nullptr)
        return rest_->Part(at - bytes_.size(), length);
    // Values read whole: the bytes stand in them.
    if (at >= 0 && length >= 0 && at + length <= bytes_.size())
        return TrpPictureSource::InBytes(bytes_, at, length, false);
    return nullptr;
}

double TrpValueReader::ReadFloat()
{
    // Accepts every float tag, as well as integers through ReadInteger, which raises on any other
    // tag.
    switch (NextValue()) {
    case vaExtended: {
        ReadValue();
        uint8_t bytes[10];
        std::memcpy(bytes, Take(10).data(), 10);
        return ExtendedToDouble(bytes);
    }
    case vaDouble:
    case vaDate:
        ReadValue();
        return std::bit_cast<double>(LittleEndian<uint64_t>(Take(8)));
    case vaSingle:
        ReadValue();
        return std::bit_cast<float>(LittleEndian<uint32_t>(Take(4)));
    case vaCurrency:
        ReadValue();
        // 15000 ten-thousandths read back as 1.5.
        return static_cast<double>(LittleEndian<int64_t>(Take(8))) / 10000.0;
    default:
        return static_cast<double>(ReadInteger());
    }
}

QStringList TrpValueReader::ReadSet()
{
    if (ReadValue() != vaSet)
        RaiseInvalidValue();
    QStringList names;
    for (;;) {
        // A zero length byte ends the set, matching the terminator WriteSet writes.
        const uint8_t length = TakeByte();
        if (length == 0)
            return names;
        names.append(QString::fromUtf8(Take(length)));
    }
}

void TrpValueReader::SkipValue()
{
    SkipValue(0);
}

void TrpValueReader::SkipValue(int nesting)
{
    // Bounds the recursion through nested lists and collections; deeper input raises a localised
    // EReadError.
    if (nesting > kMaxValueNesting)
        throw EReadError(ResourceText(u"xrValueNestingTooDeep").toStdString());
    const TValueType type = NextValue();
    if (IsStringType(type)) {
        ReadValue();
        TakeStringBytes(type);
        return;
    }
    switch (type) {
    case vaList:
        ReadValue();
        while (!EndOfList())
            SkipValue(nesting + 1);
        ReadListEnd();
        return;
    case vaCollection:
        ReadValue();
        while (!EndOfList()) {
            const TValueType next = NextValue();
            // A collection item may be preceded by an integer giving its order, followed by its
            // property list.
            if (next == vaInt8 || next == vaInt16 || next == vaInt32 || next == vaInt64)
                ReadInteger(); // the item's order
            ReadListBegin();
            while (!EndOfList()) {
                ReadPropName();
                SkipValue(nesting + 1);
            }
            ReadListEnd();
        }
        ReadListEnd();
        return;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
        ReadInteger();
        return;
    case vaExtended:
    case vaDouble:
    case vaDate:
    case vaSingle:
    case vaCurrency:
        ReadFloat();
        return;
    case vaIdent:
    case vaFalse:
    case vaTrue:
    case vaNil:
    case vaNull:
        ReadIdent();
        return;
    case vaBinary:
        ReadBinary();
        return;
    case vaSet:
        ReadSet();
        return;
    default:
        // Any tag not listed above raises.
        RaiseInvalidValue();
    }
}
