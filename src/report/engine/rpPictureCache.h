#pragma once

// The pictures of prepared picture views, kept apart from the pages: picture files numbered from
// 1, each distinct picture once. A prepared view carries only its number (ImageIndex) and fetches
// its picture when its page is rebuilt; every view of the same picture (one file linked on every
// row, a logo on every page) carries the same number. The bytes stay in memory up to a budget,
// the rest (and with UseFileCache all of them) in temporary files "rpPicXXXXXX"; they go into a
// prepared-report file as hexadecimal text.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QMultiHash>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/DateTime.h" // EConvertError

class QFile;
class TrpPicture;
class TrpPictureSource;
class TrpPictureView;
class TrpXMLItem;

// A segment grows until it holds more than this many bytes; the next picture starts another.
inline constexpr qint64 kMaxPictureSegmentBytes = 1789569705;
// The bytes of pictures a cache in memory mode keeps in memory. A picture that would pass it
// goes to a temporary file instead, as in file mode: a report of fifty large pictures holds
// this much of them, not all of them, while only the pages shown need theirs.
inline constexpr qint64 kMaxPictureMemoryBytes = qint64{128} * 1024 * 1024;

// What a save does with the pictures not held whose files changed since they were read
// (SourcesChanged lists them): their kind and length only, where the user agreed to that, or else
// nothing is written and the save is refused, naming them.
enum class TrpChangedPictures { Refused, KindAndLength };

// A picture of a prepared report's file whose "stream" holds anything but hexadecimal digits:
// the conversion error "Invalid hexadecimal text", with the picture's number and where its
// element stands in the file (-1: unknown).
class EPictureNotDigits : public EConvertError {
public:
    explicit EPictureNotDigits(int32_t number, qint64 at = -1);
    int32_t Number() const { return number_; }
    qint64 At() const { return at_; }

private:
    int32_t number_;
    qint64 at_;
};

class TrpPictureCache {
public:
    TrpPictureCache();
    ~TrpPictureCache();
    TrpPictureCache(const TrpPictureCache&) = delete;
    TrpPictureCache& operator=(const TrpPictureCache&) = delete;

    // Both change only while the cache holds no picture (after construction or Clear).
    bool UseFileCache() const { return useFileCache_; }
    void SetUseFileCache(bool value);
    // The folder of the temporary files; empty: the system's temporary folder.
    const QString& TempDir() const { return tempDir_; }
    void SetTempDir(const QString& value);

    // How many pictures the cache holds.
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // The bytes of all pictures together, in memory and in temporary files.
    qint64 TotalBytes() const;
    // The bytes of the pictures not held that a file of the cache writes again from where they
    // stand (their sources as they were read), beside TotalBytes.
    qint64 CopiedThroughBytes() const;
    // The bytes of the pictures held in memory (the others are in temporary files).
    qint64 MemoryBytes() const { return memoryBytes_; }
    // How many bytes of pictures memory mode keeps in memory (kMaxPictureMemoryBytes unless set;
    // tests set small ones). Pictures already held stay where they are.
    qint64 MemoryBudget() const { return memoryBudget_; }
    void SetMemoryBudget(qint64 bytes) { memoryBudget_ = bytes; }

    // Gives the view the number of its picture, storing the picture when the cache does not
    // hold the same one yet (the same bytes, told by their digest; for a picture not held, the
    // same kind, length and source); a view without a picture gets 0 and nothing is stored,
    // unless it says why it has none (MissingPictureReason: a linked file that gives no
    // picture): that reason is stored as a picture of its own, which every road draws as the
    // placeholder saying it, and a prepared file keeps (attribute "refusal"). The
    // number is given only once the bytes are stored: when storing fails (a temporary file that
    // cannot be made) the error is raised, the view keeps 0 and the next picture gets the number
    // this one would have had.
    void AddPicture(TrpPictureView* picture);
    // The number of the picture held already that is the same as this one; 0 when there is none.
    int32_t Find(const TrpPicture& picture);
    // Stores the picture of a view without its source: as its kind and length only.
    void AddWithoutSource(TrpPictureView* picture);
    // Loads picture number ImageIndex into the view; a number outside 1..Count clears its
    // picture.
    void GetPicture(TrpPictureView* picture) const;
    // The bytes of picture `number` (1..Count), empty outside.
    QByteArray PictureBytes(int32_t number) const;
    // Frees every segment (in file mode deleting its file) and empties the index.
    void Clear();

    // The pictures as children "item" of `item`, each with the attribute "stream": the bytes
    // as two upper-case hexadecimal digits each. A picture whose bytes were not kept (longer
    // than a report holds) is written from its source when it has one as it was read and
    // `copyThrough` allows (a file saved); otherwise it has an empty "stream", its kind as "kind"
    // and its length as "omitted": a reader that does not know them takes an empty picture.
    // With copyThrough, a picture whose source changed since it was read is written so only when
    // `changed` allows it; otherwise EComponentError names it (rnPicturesLeftOutRefused).
    void SaveToXML(TrpXMLItem* item, bool copyThrough = true,
                   TrpChangedPictures changed = TrpChangedPictures::Refused) const;
    // Replaces the pictures by those of the children of `item` (whatever their names), one at
    // a time, so that the pictures past the memory budget are never all in memory at once. A
    // "stream" holding anything but hexadecimal digits raises EPictureNotDigits and leaves the
    // cache as it was; an odd last digit is dropped. A "stream" the reader cut short
    // (longer than a file carries) is a picture whose bytes are not kept, of the kind its first
    // bytes show (none: an empty picture).
    void LoadFromXML(TrpXMLItem* item);

    // The pictures not held whose files changed since they were read, which a save therefore
    // writes as their kind and length only: one line each (the picture's number, kind, length
    // and file). Their files' bytes are read again: a rewrite may keep the size and time.
    QStringList SourcesChanged() const;

    // The temporary files of the segments, in order (file mode).
    QStringList TempFiles() const;

private:
    // A picture held in memory (its own bytes, shared with the view it came from), or one in a
    // segment file at an offset; its length is the next entry's offset in the same segment,
    // or the segment's end.
    struct Entry {
        int32_t Segment = -1; // -1: held in memory
        qint64 Offset = 0;
        QByteArray Bytes;     // the picture, when held in memory
        // A picture whose bytes were not kept: its kind and length (TrpPicture::SetOmitted).
        QString OmittedKind;
        qint64 OmittedBytes = 0;
        // Where the bytes of a picture not kept stand (TrpPicture::Source), none when nowhere.
        std::shared_ptr<const TrpPictureSource> Source;
        // The digest of the picture, shared by every view it is loaded into (TrpPicture::Digest).
        std::shared_ptr<QByteArray> Digest = std::make_shared<QByteArray>();
        // Why a view has no picture (TrpPictureView::MissingPictureReason): an entry of no bytes
        // that stands for the placeholder saying it.
        QString Refusal;
    };
    struct Segment;

    // Opens a new segment: a temporary file.
    void AddSegment();
    // Appends the bytes as a new picture (in memory while they fit the budget in memory mode,
    // else in the last segment file, opening one when there is none or it is full) and answers
    // its number.
    int32_t Append(const QByteArray& bytes);
    // The number of the entry saying `refusal`, appended when there is none yet.
    int32_t RefusalNumber(const QString& refusal);
    int32_t AppendRefusal(const QString& refusal);
    // Appends a picture whose bytes were not kept, and answers its number.
    int32_t AppendOmitted(const QString& kind, qint64 bytes, std::shared_ptr<const TrpPictureSource> source);
    // Adds the pictures stored since the last call to the index by content (their digests
    // computed now: those loaded from a file are told apart only once a run adds to them).
    void IndexPictures();
    // Appends the bytes to the last segment file (opening one as needed) as a new entry.
    void AppendToFile(const QByteArray& bytes);
    // Gives the view the number of `held` (its picture, or that picture without its source),
    // storing it when the cache does not hold it yet.
    void AddAs(TrpPictureView* view, const TrpPicture& held);
    // The line of SourcesChanged of picture `number` (1..Count).
    QString LeftOutLine(int32_t number) const;
    // How many bytes picture `number` (1..Count) holds, and its first bytes (one in a file).
    qint64 EntrySize(int32_t number) const;
    QByteArray ReadStart(int32_t number) const;

    std::vector<Entry> items_;                      // one per picture, in number order
    std::vector<std::unique_ptr<Segment>> segments_; // the files; pictures follow each other in each
    QString tempDir_;
    bool useFileCache_ = false;
    qint64 memoryBytes_ = 0;                        // of the pictures held in memory
    qint64 memoryBudget_ = kMaxPictureMemoryBytes;
    QMultiHash<QByteArray, int32_t> byDigest_;      // numbers of the pictures held, by digest
    std::vector<int32_t> omittedNumbers_;           // numbers of the pictures not held
    int32_t indexed_ = 0;                           // pictures in the two indexes
};
