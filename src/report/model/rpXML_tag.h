#pragma once

// The tag TrpXMLReader is reading, between '<' and '>', with the one long value of upper-case
// hexadecimal digits it may carry (a picture) taken out as the bytes they stand for while it is
// read: the tag never holds a picture's digits whole, and a value longer than a load holds keeps
// its first bytes and its length, the rest of its digits passed over where they stand. This class
// is the one owner of that value: everything about it is written here.

#include "rpXML.h"

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

class TrpXMLTag {
public:
    // The stream the tag is read from, as far as it may be read ahead (past the digits of a value
    // longer than is held, to find where they end).
    struct Source {
        QIODevice* Stream = nullptr; // none, or a stream that cannot be read ahead: nothing is
        qint64 Size = 0;             // the stream's length as the reader knows it
    };

    // The value taken out of the tag, handed to the element read.
    struct HeldValue {
        QByteArray Bytes;  // its bytes (of one cut short, its first kCutValueStartBytes)
        qsizetype At = -1; // where its digits stood in Bytes() (-1: none held)
        qint64 Length = 0; // of a value cut short, its whole length in bytes; else 0
        qint64 RestAt = 0; // of a value cut short, the stream position of its first digit not held
        bool Lower = false; // its digits were lower-case letters (written back so)
    };

    // The case of the letters among a value's digits so far.
    enum class LetterCase : uint8_t { None, Upper, Lower, Mixed };

    // How many bytes of one value are held whole (kMaxHeldValueBytes unless set).
    void SetHeldValueLimit(qint64 bytes) { heldValueLimit_ = bytes; }
    // The attribute whose long value is digits only (TrpXMLDocument::SetDigitValueName).
    void SetDigitValueName(const QByteArray& name) { digitValueName_ = name; }

    // A new tag whose first byte (the one after '<') stands at stream position `start`.
    void Start(qint64 start);
    // Where the tag's '<' stands.
    qint64 StartPosition() const { return start_ - 1; }
    // One of the tag's first three bytes, which tell a comment: taken as they are.
    void AppendStart(char byte) { bytes_.append(byte); }
    // The tag so far is the start of a comment: it is dropped.
    bool IsCommentStart() const { return bytes_.size() == 3 && bytes_ == "!--"; }
    // More of the tag (no '<' or '>' among them): its values followed, a long value of digits
    // held as it comes. "Invalid file format" for a tag past kMaxXMLTagLength, or a long value
    // that ends with the stream or is too long to be anything but digits and is not.
    void Append(const char* bytes, qsizetype count, const Source& source);
    // Where the reader goes on after the bytes appended last: past the digits of a value cut
    // short, checked as they were read ahead (-1: at the next byte). PassOver tells the digits
    // passed over.
    qint64 SkipTo() const { return skipTo_; }
    void PassOver(qint64 digits);

    // The tag's last bytes are digits of a value being held (a file that ends here is cut short
    // inside a picture).
    bool InHeldValue() const { return inValue_ && hexAt_ >= 0 && !heldDone_; }
    // The tag's bytes as they stand (without the digits held).
    QByteArrayView Bytes() const { return bytes_; }
    // Where the held digits stood in Bytes(), -1 when none are held.
    qsizetype HeldAt() const { return hexAt_; }
    // The tag's length as the bounds count it: its bytes and the digits held, the digits passed
    // over of a value cut short not counted.
    qint64 CountedLength() const { return bytes_.size() + hexDigits_; }
    // Puts the held digits back where they stood (a value in what turned out to be the element's
    // name, the header). "Invalid file format" when digits were passed over: they are gone.
    void PutBack();
    // Hands the held value on (none when nothing is held) and forgets it.
    HeldValue TakeHeld();

private:
    // Follows the values of the bytes not yet looked at.
    void ScanValues(const Source& source);
    // The digits of the value being read, up to `end` and even in number, into the held bytes;
    // answers where `end` is afterwards.
    qsizetype HoldDigits(qsizetype end);
    // Of a value of digits long enough to be held, read ahead from stream position `from` (the
    // tag's bytes reach that far) when the stream is longer than what is held whole or ends in a
    // digit: whether it is held as digits. It is not when its digits stop within what is held
    // whole at another byte than the value's end: a text. Sets skipTo_ for a value longer than is
    // held, raises for one that ends with the stream or holds anything but digits past what is
    // held whole. Nothing is read in a stream that cannot be read ahead.
    bool ReadAhead(const Source& source, qint64 from);
    // Whether the attribute whose value opens at byte `quote` of Bytes() is digitValueName_.
    bool NamesDigitValue(qsizetype quote) const;
    // The stream position of byte `index` of Bytes(), counting the digits taken out before it.
    qint64 PositionOf(qsizetype index) const;

    QByteArray bytes_;             // the tag without '<' and '>' and without the digits held
    qint64 start_ = 0;             // stream position of the tag's first byte
    qint64 heldValueLimit_ = kMaxHeldValueBytes;
    QByteArray hexBytes_;          // a value's digits held as their bytes
    qsizetype hexAt_ = -1;         // where they stand in bytes_; -1: none
    qsizetype hexDigits_ = 0;      // how many digits they are (the tag's length counts them)
    qint64 passedDigits_ = 0;      // digits of a value cut short passed over (not counted)
    qint64 skipTo_ = -1;           // where the digits to pass over end; -1: none
    bool cutShort_ = false;        // the value being read is longer than is held
    qint64 heldStart_ = 0;         // stream position of the held value's first digit
    qsizetype scanned_ = 0;        // bytes of bytes_ looked at
    qsizetype valueStart_ = 0;     // of the value being read
    bool inValue_ = false;
    bool valueDigits_ = false;     // the value so far is hexadecimal digits only, of one case
    bool digitsOnly_ = false;      // the value being read may hold nothing else (digitValueName_)
    QByteArray digitValueName_;
    bool heldDone_ = false;        // a value of this tag was held (one a tag)
    LetterCase valueCase_ = LetterCase::None; // of the value being read (Mixed: a value never a text)
    LetterCase heldCase_ = LetterCase::None;  // of the digits held
};
