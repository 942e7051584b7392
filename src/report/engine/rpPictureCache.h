#pragma once

// The pictures of prepared picture views, kept apart from the pages: an append-only log of
// picture files numbered from 1. A prepared view carries only its number (ImageIndex) and
// fetches its picture when its page is rebuilt. The bytes stay in memory up to a budget, the
// rest (and with UseFileCache all of them) in temporary files "rpPicXXXXXX"; they go into a
// prepared-report file as hexadecimal text.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QFile;
class TrpPictureView;
class TrpXMLItem;

// A segment grows until it holds more than this many bytes; the next picture starts another.
inline constexpr qint64 kMaxPictureSegmentBytes = 1789569705;
// The bytes of pictures a cache in memory mode keeps in memory. A picture that would pass it
// goes to a temporary file instead, as in file mode: a report of fifty large pictures holds
// this much of them, not all of them, while only the pages shown need theirs.
inline constexpr qint64 kMaxPictureMemoryBytes = qint64{128} * 1024 * 1024;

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
    // The bytes of the pictures held in memory (the others are in temporary files).
    qint64 MemoryBytes() const { return memoryBytes_; }
    // How many bytes of pictures memory mode keeps in memory (kMaxPictureMemoryBytes unless set;
    // tests set small ones). Pictures already held stay where they are.
    qint64 MemoryBudget() const { return memoryBudget_; }
    void SetMemoryBudget(qint64 bytes) { memoryBudget_ = bytes; }

    // Stores the view's picture and gives the view its number; a view without a picture gets
    // 0 and nothing is stored. The number is given only once the bytes are stored: when
    // storing fails (a temporary file that cannot be made) the error is raised, the view
    // keeps 0 and the next picture gets the number this one would have had.
    void AddPicture(TrpPictureView* picture);
    // Loads picture number ImageIndex into the view; a number outside 1..Count clears its
    // picture.
    void GetPicture(TrpPictureView* picture) const;
    // The bytes of picture `number` (1..Count), empty outside.
    QByteArray PictureBytes(int32_t number) const;
    // Frees every segment (in file mode deleting its file) and empties the index.
    void Clear();

    // The pictures as children "item" of `item`, each with the attribute "stream": the bytes
    // as two upper-case hexadecimal digits each. A picture whose bytes were not kept (longer
    // than a report holds) has an empty "stream", its kind as "kind" and its length as
    // "omitted": a reader that does not know them takes an empty picture.
    void SaveToXML(TrpXMLItem* item) const;
    // Replaces the pictures by those of the children of `item` (whatever their names), one at
    // a time, so that the pictures past the memory budget are never all in memory at once. A
    // "stream" holding anything but hexadecimal digits raises "Invalid hexadecimal text" and
    // leaves the cache as it was; an odd last digit is dropped. A "stream" the reader cut short
    // (longer than a file carries) is a picture whose bytes are not kept, of the kind its first
    // bytes show (none: an empty picture).
    void LoadFromXML(TrpXMLItem* item);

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
        // The digest of the picture, shared by every view it is loaded into (TrpPicture::Digest).
        std::shared_ptr<QByteArray> Digest = std::make_shared<QByteArray>();
    };
    struct Segment;

    // Opens a new segment: a temporary file.
    void AddSegment();
    // Appends the bytes as a new picture (in memory while they fit the budget in memory mode,
    // else in the last segment file, opening one when there is none or it is full) and answers
    // its number.
    int32_t Append(const QByteArray& bytes);
    // Appends a picture whose bytes were not kept, and answers its number.
    int32_t AppendOmitted(const QString& kind, qint64 bytes);
    // Appends the bytes to the last segment file (opening one as needed) as a new entry.
    void AppendToFile(const QByteArray& bytes);

    std::vector<Entry> items_;                      // one per picture, in number order
    std::vector<std::unique_ptr<Segment>> segments_; // the files; pictures follow each other in each
    QString tempDir_;
    bool useFileCache_ = false;
    qint64 memoryBytes_ = 0;                        // of the pictures held in memory
    qint64 memoryBudget_ = kMaxPictureMemoryBytes;
};
