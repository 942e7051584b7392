#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TrpPictureSource;

// The tagged value encoding of component streams: the bytes of the "PropData" attribute
// (an object's defined properties) and of the report's collections. Each defined property is
// its name (one length byte, then UTF-8) followed by one value; every value starts with its
// tag. Numbers are little-endian.
enum TValueType : uint8_t {
    vaNull = 0,       // end of a list or collection; also the identifier Null
    vaList = 1,       // values up to vaNull
    vaInt8 = 2,       // 1 byte
    vaInt16 = 3,      // 2 bytes
    vaInt32 = 4,      // 4 bytes
    vaExtended = 5,   // 10-byte extended float
    vaString = 6,     // 1 length byte, 8-bit text
    vaIdent = 7,      // 1 length byte, identifier
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,    // 32-bit length, bytes
    vaSet = 11,       // identifiers (1 length byte each) up to an empty one
    vaLString = 12,   // 32-bit length, 8-bit text
    vaNil = 13,
    vaCollection = 14,// items (an optional integer order, then a list of properties) up to vaNull
    vaSingle = 15,    // 4-byte float
    vaCurrency = 16,  // 8-byte integer of ten-thousandths
    vaDate = 17,      // 8-byte float of days since 30 December 1899
    vaWString = 18,   // 32-bit count of UTF-16 units, the units
    vaInt64 = 19,     // 8 bytes
    vaUTF8String = 20,// 32-bit length, UTF-8 bytes
    vaDouble = 21,    // 8-byte float
};

inline constexpr int kValueTypeCount = 22;

// Lists and collections nested deeper than this are refused when read or skipped.
inline constexpr int kMaxValueNesting = 64;

// Bytes of a value not in the output but in a source: at `At` of the output, Source->Length()
// bytes of it stand (a picture written again from the file it was read from).
struct TrpValueSplice {
    qsizetype At = 0;
    std::shared_ptr<const TrpPictureSource> Source;
};

// Appends tagged values to a byte array.
class TrpValueWriter {
public:
    explicit TrpValueWriter(QByteArray& output) : out_(output) {}
    // With `splices`, a binary value may end in bytes that stay in their source (WriteBinarySpliced).
    TrpValueWriter(QByteArray& output, std::vector<TrpValueSplice>* splices) : out_(output), splices_(splices) {}

    // A property name: one length byte and the UTF-8 bytes (EWriteError past 255 bytes).
    void WritePropName(QStringView name);
    void WriteValue(TValueType type);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    // In the smallest of vaInt8, vaInt16, vaInt32 and vaInt64 that holds it.
    void WriteInteger(int64_t value);
    void WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }
    // UTF-8 under vaUTF8String when that is shorter than two bytes a character and some byte
    // is 128 or more; under vaString (up to 255 bytes) or vaLString when all are below 128;
    // otherwise UTF-16 under vaWString (so the empty text is an empty vaWString).
    void WriteString(QStringView value);
    // "False", "True", "nil" and "Null" as their own tags, any other name under vaIdent.
    void WriteIdent(QStringView name);
    void WriteBinary(QByteArrayView bytes);
    // A binary value of `head` followed by the source's bytes, which stay where they are (a
    // splice); false, writing nothing, without splices or for a value longer than a binary holds.
    bool WriteBinarySpliced(QByteArrayView head, const std::shared_ptr<const TrpPictureSource>& source);
    void WriteFloat(double value);            // vaExtended
    void WriteDouble(double value);           // vaDouble
    void WriteSingle(float value);            // vaSingle
    void WriteCurrency(int64_t tenThousandths);
    void WriteDate(double days);
    void WriteSet(const QStringList& names);

private:
    void WriteShortString(QByteArrayView bytes);
    void WriteInt32(int32_t value);

    QByteArray& out_;
    std::vector<TrpValueSplice>* splices_ = nullptr;
};

// Reads tagged values from bytes, checking every length against the bytes left before it
// allocates. Running out of bytes raises EReadError "Stream read error"; a value of another
// kind than the one asked for raises EReadError "Invalid property value".
class TrpValueReader {
public:
    // Keeps its own (shared) copy of the bytes.
    explicit TrpValueReader(QByteArray bytes) : bytes_(std::move(bytes)), length_(bytes_.size()) {}
    // The first bytes of values `length` bytes long in all, the rest not kept (a value longer
    // than a file may carry, cut short as it was read): whatever needs the missing bytes
    // raises EReadError, but ReadBinaryStart takes a binary value as far as it goes.
    TrpValueReader(QByteArray start, qint64 length) : bytes_(std::move(start)), length_(std::max<qsizetype>(length, bytes_.size())) {}
    // The same, the bytes after `start` standing in `rest` (the file the values were read from).
    TrpValueReader(QByteArray start, qint64 length, std::shared_ptr<const TrpPictureSource> rest)
        : bytes_(std::move(start)), length_(std::max<qsizetype>(length, bytes_.size())), rest_(std::move(rest))
    {
    }

    qsizetype Position() const { return position_; }
    bool AtEnd() const { return position_ >= length_; }

    // The tag of the next value without taking it.
    TValueType NextValue() const;
    TValueType ReadValue();
    QString ReadPropName();
    void ReadListBegin();
    void ReadListEnd();
    // True when the next value is vaNull (the end of the list being read).
    bool EndOfList() const { return NextValue() == vaNull; }

    int64_t ReadInteger();   // vaInt8, vaInt16, vaInt32, vaInt64
    int32_t ReadInt32();     // the same within 32 bits
    bool ReadBoolean();      // vaFalse, vaTrue
    // vaString and vaLString as Windows-1251, vaWString, vaUTF8String.
    QString ReadString();
    // The same as 8-bit text: the bytes of vaString and vaLString as they are, the other
    // string kinds converted to Windows-1251.
    QByteArray ReadString8();
    // vaIdent, and vaFalse, vaTrue, vaNil and vaNull by their names.
    QString ReadIdent();
    QByteArray ReadBinary();
    // A binary value's length and as many of its first bytes as the reader holds: all of them
    // unless the values were cut short. The reader moves past the whole value.
    // `at`, when given, takes where the value's bytes start among the values.
    QByteArray ReadBinaryStart(qint64& length, qsizetype* at = nullptr);
    // Where `length` bytes at `at` among the values stand: in the values themselves when the
    // reader holds them, else in the file they were read from; none when the reader was not told.
    std::shared_ptr<const TrpPictureSource> SourceOf(qsizetype at, qint64 length) const;
    // vaExtended, vaDouble, vaSingle, vaCurrency, vaDate and the integers as a float.
    double ReadFloat();
    QStringList ReadSet();
    // Passes over one value of any kind, lists and collections included.
    void SkipValue();

private:
    QByteArrayView Take(qint64 count);
    uint8_t TakeByte();
    int32_t TakeLength();
    void SkipValue(int nesting);
    QByteArrayView TakeStringBytes(TValueType type);

    QByteArray bytes_;
    qsizetype length_ = 0;   // of the values, bytes_ their start when cut short
    qsizetype position_ = 0;
    std::shared_ptr<const TrpPictureSource> rest_; // where the values after bytes_ stand
};

// The 10-byte extended float and back. Every double converts exactly; an extended value
// rounds to the nearest double (beyond the double range: an infinity or zero).
void DoubleToExtended(double value, uint8_t bytes[10]);
double ExtendedToDouble(const uint8_t bytes[10]);
