#pragma once

#include "platform/Exceptions.h"
#include "report/core/ScriptErrors.h"
#include "report/core/FormatSettings.h"
#include "rpPictureLimits.h" // kMaxHeldPictureBytes, kMaxHeldValueBytes

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QTemporaryFile;
class Variant;

// The XML dialect of report files, prepared reports, variables, styles and resources: a tree
// of elements whose attributes stay one raw text per element (picked apart on demand by
// Prop), a document that loads and saves the tree and can keep parts of it out of memory
// (partial loading), and the buffered reader and writer of its bytes.
//
// The bytes: the header <?xml version="1.0" encoding="utf-8" standalone="no"?>; element
// names in Windows-1251, attribute text and values in UTF-8 (a header of version 1.0 without
// standalone= marks the old format, whose attribute text is Windows-1251); attribute values
// escaped by EscapeXMLText; character data between tags is never read.

// A value of at least this many hexadecimal digits (of one case) is held as its bytes while read.
inline constexpr qsizetype kMinHeldHexDigits = 64 * 1024;
// Of a value held so that is longer than kMaxHeldValueBytes only the first kCutValueStartBytes
// are kept and its length counted, the rest of its digits passed over as they are read: the
// element still loads, and the picture it holds stands as one too long.
inline constexpr qsizetype kCutValueStartBytes = 4096;

// Limits on what one load may hold, so that a broken or hostile file ends in "Invalid file
// format" instead of exhausting the stack or the memory. The writer keeps to them as well, so
// that whatever is saved loads again.
inline constexpr int kMaxXMLDepth = 256;                        // nesting levels, the root is 1
// Bytes between '<' and '>', the digits passed over of a value cut short not counted. A tag
// holds at most one picture as hexadecimal text, two digits a byte (a report object's PropData,
// an item of a prepared report's picture cache), beside the element's name and its other
// attributes: whatever picture a file may carry loads, and a picture past the drawing limits
// (or past what a file carries, cut short) is the placeholder, not a refused file.
inline constexpr qsizetype kMaxXMLTagLength = 2 * kMaxHeldPictureBytes + 1024 * 1024;
// What one load may keep in memory: the bytes of every tag kept plus kXMLElementCost for
// each element (its share of the tree). Children dropped by partial loading do not count.
inline constexpr qint64 kMaxXMLDocumentSize = qint64{512} * 1024 * 1024;
inline constexpr qint64 kXMLElementCost = 64;

// Every failure of the dialect itself: a missing or wrong header, '<' inside a tag, the end
// of the stream inside a tag, an end tag that closes another element, and the limits above.
// The message is always "Invalid file format"; what was wrong and where travel beside it, so
// that whoever opened the file can say so in its own words (TrpXMLFaultText).
class TrpInvalidXMLException : public platform::Exception {
public:
    enum class Fault : uint8_t {
        Unknown,        // found by a reader of the tree, not of the bytes
        NoHeader,       // the first tag is not the XML header
        EndInTag,       // the stream ends inside a tag
        EndInValue,     // ... inside a long value of digits (a picture)
        BracketInTag,   // a '<' inside a tag
        EndTagMismatch, // an end tag that closes another element than the open one
        TooDeep,        // elements nested past kMaxXMLDepth
        TagTooLong,     // a tag past kMaxXMLTagLength
        NotDigits,      // a value too long to hold but as digits holds something else
        OddDigits,      // a value that is never a text (a picture's bytes) has an odd number of digits
        UnknownClass,   // an element names no class (nor anything else) the file may hold there
        DamagedElement, // an element holds what the program never writes there
        Unclosed,       // the stream ends with an element open (told only where a file kind needs it)
    };
    TrpInvalidXMLException();
    // `position`: the byte of the stream where it showed (-1: unknown); `name`: the element
    // concerned (the end tag's or the one left open), where there is one.
    explicit TrpInvalidXMLException(Fault fault, qint64 position = -1, QString name = QString());

    Fault WhatIsWrong() const { return fault_; }
    qint64 Position() const { return position_; }
    const QString& ElementName() const { return name_; }

private:
    Fault fault_ = Fault::Unknown;
    qint64 position_ = -1;
    QString name_;
};

// What is wrong and where, in the program's words, for a fault the reader found at a byte of the
// file (the end of it inside a tag or a long value, a '<' inside a tag, an end tag that closes
// another element, elements nested too deep, a tag too long, a long value of digits that holds
// another character); empty for the others, which each kind of file says in its own words.
QString TrpXMLFaultText(const TrpInvalidXMLException& fault);
// What a failed load of the report file `fileName` (empty: of another stream) says: a fault the
// reader found at a byte of the file, or a file of another kind, names the file and what is
// wrong (and where); anything else in its own words.
QString TrpReportLoadFailureText(const QString& fileName, const platform::Exception& failure);

class TrpPictureSource;
class TrpXMLDocument;
class TrpXMLReader;
class TrpXMLTag;
class TrpXMLWriter;

// A bound on the elements the children of a document's root of one name keep below them,
// checked as they are read: a file of very many small elements is refused before they take many
// times its size. A name the root holds twice counts its elements together; the bound without a
// name also counts the root's own children, whatever their names, so that no part of a file goes
// unbounded.
struct TrpXMLElementLimit {
    QString Name;         // the root's child, letter case ignored; empty: every child no other limit names
    qint64 MaxElements;   // elements kept below it, at any depth (read and dropped ones do not count)
    QString Message;      // the TrpXMLLimitError raised past it; empty: "Invalid file format"
};

// A TrpXMLElementLimit passed: its message, and where the first element past it starts in the
// stream (-1: not known), for saying where a file holds too many.
class TrpXMLLimitError : public EReadError {
public:
    TrpXMLLimitError(const QString& message, qint64 at) : EReadError(message.toStdString()), at_(at) {}
    qint64 At() const { return at_; }

private:
    qint64 at_;
};

// One element: name, raw attribute text, value (written for a childless element only, never
// read) and children in document order, which it owns. An unloadable element may have its
// children out of memory (not Loaded); its Offset then says where its source stream holds it.
class TrpXMLItem {
public:
    TrpXMLItem();
    // Clears the item and takes it out of its parent's children.
    ~TrpXMLItem();
    TrpXMLItem(const TrpXMLItem&) = delete;
    TrpXMLItem& operator=(const TrpXMLItem&) = delete;

    // Destroys every child; an unloadable item is then not Loaded.
    void Clear();
    // A new last child (with the name), owned by this item.
    TrpXMLItem* Add();
    TrpXMLItem* Add(const QString& name);
    // Takes the item from its previous parent (or as a root, from its caller) and appends it;
    // InsertItem then moves it to `index`. An item cannot become a child of itself or of one
    // of its descendants.
    void AddItem(TrpXMLItem* item);
    void InsertItem(int index, TrpXMLItem* item);
    // The index of the first child of that name (case-insensitive), or -1.
    int Find(QStringView name) const;
    // The first child of that name; a new last child of that name when there is none.
    TrpXMLItem* FindItem(const QString& name);
    int IndexOf(const TrpXMLItem* item) const;
    // The topmost ancestor, the item itself when it has no parent.
    TrpXMLItem* Root();

    int Count() const { return static_cast<int>(items_.size()); }
    // The child at `index`; "List index (<index>) out of bounds" outside 0..Count-1.
    TrpXMLItem* Items(int index) const;
    TrpXMLItem* operator[](int index) const { return Items(index); }
    TrpXMLItem* Parent() const { return parent_; }

    // An attribute of the raw text, found by the pattern blank + name + '="' with the names
    // compared case-insensitively, so that Name never matches the tail of Font.Name. Prop
    // gives the unescaped value or an empty text; SetProp replaces the value in place or
    // appends the attribute, escaping the value; DeleteProp removes it with one blank.
    QString Prop(QStringView name) const;
    // The attribute's value as it stands in the raw text, escaped; empty when there is none.
    // Valid until the text changes.
    QStringView RawProp(QStringView name) const;
    void SetProp(QStringView name, const QString& value);
    bool PropExists(QStringView name) const;
    void DeleteProp(QStringView name);

    void* Data() const { return data_; }
    void SetData(void* data) { data_ = data; }
    bool Loaded() const { return loaded_; }
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    // Where the element starts in the stream that holds it while unloaded.
    qint64 Offset() const { return offset_; }
    // Where the element's '<' stands in the file (or bytes) it was read from, for saying where a
    // damaged one is; -1 when it was not read from one (made, or read back from the temporary file).
    qint64 At() const { return at_; }
    void SetOffset(qint64 offset) { offset_ = offset; }
    // The whole attribute text; a value held as bytes (below) is first put back as its digits.
    const QString& Text() const;
    void SetText(const QString& text);
    // How many characters Text() has, without putting a value held as bytes back.
    qsizetype TextSize() const { return text_.size() + 2 * hexBytes_.size(); }

    // A long value of hexadecimal digits of one case (a picture) is held as the bytes it stands
    // for: half the memory of the digits in a file and a quarter of them in a text, and no
    // conversion on the way in or out. The reader does so past kMinHeldHexDigits; the writer
    // writes the digits straight from the bytes. Text() and the operations that change or
    // return the value itself put the digits back first.
    //
    // The bytes of the attribute's value read as hexadecimal digits (either case; an odd last
    // digit is ignored): the held bytes as they are (of a value cut short, its first bytes),
    // else decoded from the text. Anything but digits raises the conversion error "Invalid
    // hexadecimal text"; no attribute: empty.
    QByteArray HexProp(QStringView name) const;
    // Whether HexProp of that attribute would succeed without raising.
    bool IsHexProp(QStringView name) const;
    // The attribute (replaced in place or appended) with the bytes' digits as its value, the
    // bytes held as they are; with `rest`, the value goes on in the source's bytes, which stay
    // where they are (a picture written again from the file it was read from).
    void SetHexProp(QStringView name, const QByteArray& bytes, std::shared_ptr<const TrpPictureSource> rest = nullptr);
    // The attribute text `text` with the digits of `bytes` at `at` (just after a value's opening
    // quote), the bytes held as they are; with a `length` past them, the value was cut short
    // and they are its first bytes, the others standing in `rest` when it is given. With `lower`
    // the digits were lower-case letters and are put back and written so.
    void SetTextWithHex(const QString& text, qsizetype at, const QByteArray& bytes, qint64 length = -1,
                        std::shared_ptr<const TrpPictureSource> rest = nullptr, bool lower = false);
    // The text without the held digits, where they stand in it (-1: none) and their bytes.
    const QString& TextWithoutHeld() const { return text_; }
    qsizetype HeldAt() const { return hexAt_; }
    const QByteArray& HeldBytes() const { return hexBytes_; }
    // Whether the held digits were lower-case letters in the text.
    bool HeldLower() const { return hexLower_; }
    // How many bytes the held value stands for: more than HeldBytes when it was cut short as it
    // was read (kMaxHeldValueBytes). Such a value is written again as its first bytes and zero
    // digits to its length, and so reads back the same; put back into the text (Text()), only
    // its first bytes' digits stand there.
    qint64 HeldLength() const { return hexAt_ >= 0 ? std::max<qint64>(hexLength_, hexBytes_.size()) : 0; }
    // Where the held value's bytes after HeldBytes stand: the file a value cut short was read
    // from, or the source a picture is written again from. The writer copies them from there
    // while it is as it was; without it (or when it changed) they are written as zero digits.
    const std::shared_ptr<const TrpPictureSource>& HeldRest() const { return hexRest_; }
    bool Unloadable() const { return unloadable_; }
    void SetUnloadable(bool unloadable) { unloadable_ = unloadable; }
    // Read on demand: the element's children were left in the document's load stream (without
    // the partial-loading marker, which is never written for it) and LoadItem reads them;
    // ReleaseItem drops them again. Cleared by anything that changes the children.
    bool Deferred() const { return deferred_; }
    void SetDeferred(bool deferred) { deferred_ = deferred; }
    const QString& Value() const { return value_; }
    void SetValue(const QString& value) { value_ = value; }

private:
    friend class TrpXMLReader;
    friend class TrpXMLWriter;
    friend class TrpXMLDocument;

    // Which stream of its document holds the children of an unloaded item: the stream of a
    // partial load (for elements never brought in) or the document's temporary file (for
    // elements unloaded since).
    enum class Source : uint8_t { None, LoadStream, TempFile };

    void Detach(TrpXMLItem* child);
    int Depth() const;
    // Finds the attribute: the index of its name in text_, or -1.
    qsizetype FindProp(QStringView name) const;
    // Where the value of the attribute found at `at` starts in text_.
    qsizetype ValueStart(QStringView name, qsizetype at) const { return at + name.size() + 2; }
    // Puts held bytes back into text_ as their digits.
    void PutBackHex() const;
    // Drops held bytes without putting them back.
    void DropHex() const
    {
        hexBytes_ = QByteArray();
        hexAt_ = -1;
        hexLength_ = 0;
        hexRest_.reset();
        hexLower_ = false;
    }

    void* data_ = nullptr;              // free for the user of the tree
    std::vector<TrpXMLItem*> items_;    // owned children
    TrpXMLItem* parent_ = nullptr;
    QString name_;
    mutable QString text_;              // everything between the name and '>' or '/>' (without held digits)
    mutable QByteArray hexBytes_;       // a value's digits held as their bytes
    mutable qsizetype hexAt_ = -1;      // where in text_ they stand (after the value's opening quote); -1: none
    mutable qint64 hexLength_ = 0;      // of a value cut short, its whole length; else 0
    mutable std::shared_ptr<const TrpPictureSource> hexRest_; // where the bytes past hexBytes_ stand
    mutable bool hexLower_ = false;     // the held digits were lower-case letters in the text
    QString value_;
    qint64 offset_ = 0;
    qint64 at_ = -1;
    bool loaded_ = true;
    bool modified_ = false;             // free for the user of the tree
    bool unloadable_ = false;
    bool deferred_ = false;
    Source source_ = Source::None;
};

// Reads the dialect through one 4096-byte buffer. The stream stays the caller's; when the
// reader goes, the stream is left just after the last tag consumed.
class TrpXMLReader {
public:
    explicit TrpXMLReader(QIODevice* stream);
    ~TrpXMLReader();
    TrpXMLReader(const TrpXMLReader&) = delete;
    TrpXMLReader& operator=(const TrpXMLReader&) = delete;

    // The position after the last byte consumed; setting it seeks and empties the buffer.
    qint64 Position() const { return position_; }
    void SetPosition(qint64 position);
    qint64 Size() const { return size_; }
    // Attribute text in Windows-1251 instead of UTF-8 (set by ReadHeader).
    bool OldFormat() const { return oldFormat_; }
    void SetOldFormat(bool oldFormat) { oldFormat_ = oldFormat; }

    // What the elements read by this reader may keep in memory (see kMaxXMLDocumentSize, the
    // default).
    void SetMemoryLimit(qint64 limit) { memoryLimit_ = limit; }
    // The bounds of the root's children (none by default); the reader keeps the pointer.
    void SetElementLimits(const std::vector<TrpXMLElementLimit>* limits) { elementLimits_ = limits; }
    // How many bytes of one value held as bytes are kept whole (kMaxHeldValueBytes unless set):
    // a longer value keeps its first kCutValueStartBytes and its length, the rest of its digits
    // passed over where they stand.
    void SetHeldValueLimit(qint64 bytes);
    // The attributes whose long values are digits only (TrpXMLDocument::SetDigitValueName).
    void SetDigitValueName(const QByteArray& name);

    // Reads the header tag and tells the format from it.
    void ReadHeader();
    // Reads the next element with its children into `item` (at the item's depth in its
    // tree). False, with the item's name and text set to what was read, when an end tag or
    // the end of the stream came instead. Without readChildren an element that carries the
    // partial-loading marker keeps only its name, text and offset.
    bool ReadRootItem(TrpXMLItem& item, bool readChildren);
    [[noreturn]] static void RaiseException();

private:
    friend class TrpXMLDocument;

    bool FillBuffer();
    // Reads the next tag into tag_; false when the stream ends before one begins.
    bool ReadTag();
    // Splits the tag into the name and the attribute text; a value held as bytes while reading
    // stays so, at `hexAt` in the text (-1: none).
    void SplitTag(QString& name, QString& text, qsizetype& hexAt);
    QString DecodeName(QByteArrayView bytes);
    // With `defer` the element's children are read one at a time, checked and dropped: the
    // element keeps only where it starts.
    bool ReadElement(TrpXMLItem& item, bool readChildren, int depth, bool defer = false);
    // The bytes consumed from here on go to captured_ (a deferred element being read), up to
    // EndCapture; the buffer is handed on before each refill.
    void BeginCapture() { captureFrom_ = bufPos_; }
    void EndCapture();
    // The limit of a child of the root of that name, none without one.
    const TrpXMLElementLimit* LimitOf(const QString& name) const;
    // One more element kept under `limit` (nothing for none): past it, its error.
    void CountKept(const TrpXMLElementLimit* limit, qint64 at);
    // The element `name` read with its children is closed by the last tag read: its own end
    // tag, or the stream's end.
    void CheckEndTag(const QString& name);

    QIODevice* stream_;                 // not owned
    std::unique_ptr<char[]> buffer_;
    int bufPos_ = 0;
    int bufEnd_ = 0;
    qint64 position_ = 0;               // logical: after the last byte consumed
    qint64 size_ = 0;                   // taken at construction
    bool oldFormat_ = false;
    std::unique_ptr<TrpXMLTag> tag_;    // the tag being read, with the long value it holds
    QString lastName_;                  // the last tag name read, for the end-tag check
    qint64 lastTagStart_ = 0;           // where the tag of lastName_ starts
    QString endedOpen_;                 // the innermost element the stream ended in; empty: none
    qint64 held_ = 0;                   // what this reader's elements keep
    qint64 memoryLimit_ = kMaxXMLDocumentSize;
    QHash<QByteArray, QString> names_;  // element names seen, shared between elements
    TrpXMLItem::Source source_ = TrpXMLItem::Source::None; // recorded in items left unloaded
    QString deferChildrenOf_;           // children of the root's child of this name (depth 2) are deferred
    // With captureDeferred_, the bytes of every deferred element are kept in captured_, one after
    // another, and its Offset is where it starts there: the elements are read again from those
    // bytes, whatever becomes of the stream.
    bool captureDeferred_ = false;
    QByteArray captured_;
    int captureFrom_ = -1;              // where the capture goes on in buffer_; -1: none
    const std::vector<TrpXMLElementLimit>* elementLimits_ = nullptr; // not owned
    const TrpXMLElementLimit* limit_ = nullptr; // of the root's child being read
    std::vector<qint64> kept_;          // elements kept so far under each of the limits
};

// Writes the dialect; output is collected and handed to the stream in blocks of 4096 bytes.
class TrpXMLWriter {
public:
    explicit TrpXMLWriter(QIODevice* stream);
    TrpXMLWriter(const TrpXMLWriter&) = delete;
    TrpXMLWriter& operator=(const TrpXMLWriter&) = delete;

    // Every line ends with CR LF and each level is indented by two blanks; otherwise no line
    // breaks at all.
    bool AutoIndent() const { return autoIndent_; }
    void SetAutoIndent(bool autoIndent) { autoIndent_ = autoIndent; }
    // The document whose streams hold the unloaded items met while writing: each is brought
    // in, written and dropped again. Without one an unloaded item is written without children.
    void SetDocument(TrpXMLDocument* document) { document_ = document; }

    // What a reader takes, kept by what is written: at most `fileBytes` bytes in all, and at most
    // `heldBytes` of tags kept by one load (each tag's bytes and kXMLElementCost, as the reader
    // counts them); -1 for no bound. Past either, EWriteError with `message` before the output
    // that passes it reaches the stream (what was handed on before stays there: a file is saved
    // atomically, so a refused save leaves the old file whole).
    void SetLimits(qint64 fileBytes, qint64 heldBytes, const QString& message);

    void WriteHeader();
    // Writes the element with everything below it, then hands all output to the stream.
    void WriteRootItem(TrpXMLItem& item);

private:
    void WriteItem(TrpXMLItem& item, int depth);
    void WriteItemTags(TrpXMLItem& item, int depth);
    void AppendName(const QString& name);
    // The bytes as hexadecimal digits, two a byte, upper-case letters unless `lower`.
    void AppendDigits(QByteArrayView bytes, bool lower = false);
    // That many zero digits (the rest of a value cut short as it was read, when it is nowhere).
    void AppendZeroDigits(qint64 count);
    // The digits of the source's bytes (the rest of a value, from where it stands).
    void AppendSourceDigits(const TrpPictureSource& source);
    // The text in UTF-8: a long one a piece at a time, straight to the stream, so that no copy
    // of it is made whole; and how many bytes that is.
    void AppendUtf8(QStringView text);
    static qint64 Utf8Length(QStringView text);
    void Flush();
    void WriteOut(QByteArrayView bytes);

    QIODevice* stream_;                 // not owned
    TrpXMLDocument* document_ = nullptr;
    bool autoIndent_ = false;
    QByteArray buffer_;                 // output not yet written
    qint64 streamPos_ = 0;              // where the next output goes (the stream may be read meanwhile)
    int baseDepth_ = 1;                 // depth of the root item written in its own tree
    QHash<QString, QByteArray> names_;  // element names already encoded
    qint64 written_ = 0;                // bytes handed to the stream
    qint64 held_ = 0;                   // what a load of the output would keep
    qint64 fileLimit_ = -1;
    qint64 heldLimit_ = -1;
    QString limitMessage_;
};

// The tree with its loading and saving. With partial loading the document keeps the load
// stream; elements it left out of memory, and those unloaded later into a temporary file,
// come back with LoadItem, and saving brings each in as it is written.
class TrpXMLDocument {
public:
    TrpXMLDocument();
    ~TrpXMLDocument();
    TrpXMLDocument(const TrpXMLDocument&) = delete;
    TrpXMLDocument& operator=(const TrpXMLDocument&) = delete;

    // Clears the root and lets go of the load stream and the temporary file.
    void Clear();

    // Loads the whole document; the stream stays the caller's. On failure the document is
    // left as it was.
    void LoadFromStream(QIODevice& stream);
    // The same, with partial loading when allowed: the document then keeps the stream as the
    // source of the elements it left out of memory.
    void LoadFromStream(std::unique_ptr<QIODevice> stream, bool allowPartialLoading);
    // The same, with the children of the root's child `deferChildrenOf` read on demand
    // (Deferred): a large document costs memory only for what is used of it. The deferred
    // elements are read once whole while loading, so that a broken one fails the load. With
    // partial loading they stay in the stream, which the document keeps; without it the document
    // keeps their bytes as they were read and lets the stream go (nothing else of it is copied:
    // a long value cut short stands in the stream as TrpPictureSource keeps it).
    void LoadFromStream(std::unique_ptr<QIODevice> stream, bool allowPartialLoading, const QString& deferChildrenOf);
    // The same without partial loading: the stream stays the caller's.
    void LoadFromStream(QIODevice& stream, const QString& deferChildrenOf);
    void SaveToStream(QIODevice& stream);
    // Loads with partial loading, keeping the file open.
    void LoadFromFile(const QString& fileName);
    // Replaces the file atomically (the old file stays whole when saving fails), then loads
    // it again with partial loading.
    void SaveToFile(const QString& fileName);

    // Brings an unloaded element's children back; nothing for an item that is loaded, not
    // unloadable (nor deferred) or whose stream the document no longer has.
    void LoadItem(TrpXMLItem* item);
    // Drops the children of a deferred element that came from the load stream; LoadItem reads
    // them again. Nothing for any other element.
    void ReleaseItem(TrpXMLItem* item);
    // Writes a loaded unloadable element to the document's temporary file and drops its
    // children. The file is "rpXXXXXX" in TempDir when that folder exists, else in the
    // system's temporary folder.
    void UnloadItem(TrpXMLItem* item);

    bool AutoIndent() const { return autoIndent_; }
    void SetAutoIndent(bool autoIndent) { autoIndent_ = autoIndent; }
    const QString& TempDir() const { return tempDir_; }
    void SetTempDir(const QString& tempDir) { tempDir_ = tempDir; }
    bool OldVersion() const { return oldVersion_; }
    // The innermost element the stream of the last load ended in, its end tag never read (the
    // dialect takes such an element as complete); empty when every element was closed.
    const QString& EndedOpen() const { return endedOpen_; }
    TrpXMLItem* Root() const { return root_.get(); }
    // The bounds the next loads apply to the root's children (none by default).
    void SetElementLimits(std::vector<TrpXMLElementLimit> limits) { elementLimits_ = std::move(limits); }
    // The longest value the next loads hold whole (TrpXMLReader::SetHeldValueLimit).
    void SetHeldValueLimit(qint64 bytes) { heldValueLimit_ = bytes; }
    // What the next loads may keep in memory (TrpXMLReader::SetMemoryLimit; kMaxXMLDocumentSize
    // unless set).
    void SetMemoryLimit(qint64 bytes) { memoryLimit_ = bytes; }
    // The attribute (by its name, or its name's last dotted part) whose value is never anything
    // but hexadecimal digits in the files the next loads read (a report file's PropData): a long
    // one that holds another character is refused there, once it is read ahead, rather than
    // read whole as a text that fails only later. Empty (the default): none.
    void SetDigitValueName(const QByteArray& name) { digitValueName_ = name; }
    // The bounds the next saves keep to (TrpXMLWriter::SetLimits; none by default).
    void SetWriteLimits(qint64 fileBytes, qint64 heldBytes, const QString& message)
    {
        writeFileLimit_ = fileBytes;
        writeHeldLimit_ = heldBytes;
        writeLimitMessage_ = message;
    }

private:
    void Load(QIODevice& stream, bool allowPartialLoading, std::unique_ptr<QIODevice> keep,
              const QString& deferChildrenOf = QString());
    void DiscardSources();

    std::unique_ptr<TrpXMLItem> root_;
    std::unique_ptr<QIODevice> loadStream_;    // the stream of a partial load
    std::unique_ptr<QTemporaryFile> tempFile_; // created by the first UnloadItem
    QString tempDir_;
    bool autoIndent_ = false;
    bool oldVersion_ = false;
    QString endedOpen_;
    std::vector<TrpXMLElementLimit> elementLimits_;
    qint64 heldValueLimit_ = kMaxHeldValueBytes;
    qint64 memoryLimit_ = kMaxXMLDocumentSize;
    QByteArray digitValueName_;
    qint64 writeFileLimit_ = -1;
    qint64 writeHeldLimit_ = -1;
    QString writeLimitMessage_;
};

// A file of one root element holding another root: which it holds, in the program's words.
class TrpXMLWrongRootError : public EReadError {
public:
    using EReadError::EReadError;
};

// Files of one root element (styles, style sheets, variables), read and written the one way.
// Reads the document from `stream` and hands its root to `load`, with whether the file is of
// the old format, when the root is named `rootName` (any letter case). Another root (a file of
// the other kind) raises EReadError saying which it holds, and `load` is not called: what the
// caller holds stays as it was, as it does when the document cannot be read.
void LoadXMLRoot(QIODevice& stream, QStringView rootName, const std::function<void(TrpXMLItem& root, bool oldFormat)>& load);
// The same from the file `fileName`; a file that is not XML, is damaged or holds another root is
// refused naming the file (and the byte, where there is one), in the program's words.
void LoadXMLRootFile(const QString& fileName, QStringView rootName,
                     const std::function<void(TrpXMLItem& root, bool oldFormat)>& load);
// Writes to `stream` the document, indented, whose root `save` fills.
void SaveXMLRoot(QIODevice& stream, const std::function<void(TrpXMLItem& root)>& save);

// Attribute-safe text: CR, LF, '"', '&', '<' and '>' become &#13; &#10; &#34; &#38; &#60;
// &#62;, an "&quot;" in the text becomes "&#34;", everything else is kept.
QString EscapeXMLText(QStringView text);
// The same appended to `out`, and the length it takes there.
void AppendEscapedXMLText(QString& out, QStringView text);
qsizetype EscapedXMLLength(QStringView text);

// One pass from left to right: &#N; (N decimal, or hexadecimal after an x: &#x27; &#X1F600;,
// 1 to 0x10FFFF; above 0xFFFF a surrogate pair) and &quot; &amp; &lt; &gt; become their
// characters; a decoded character is not looked at again. Any other reference stays as it is,
// and so does an "&#" with no ';' after it. A number of neither form or out of range raises
// the conversion error
// "\"<text>\" is an invalid integer".
QString UnescapeXMLText(QStringView text);

// The text of a value for an attribute: integers as decimal numbers, floats in the general
// format of 15 digits, a date as the short date (date part only), texts escaped, a Boolean as
// "1" or "0", anything else (Unassigned, Null, objects, arrays) as an empty text.
QString VariantToXMLText(const Variant& value, const FormatSettings& settings = FormatSettings::C());
