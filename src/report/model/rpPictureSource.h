#pragma once

#include "report/core/ScriptErrors.h"
#include "report/core/gui/PictureInput.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

// The file a picture was being copied from changed while it was read (written to, cut short or
// grown): what was copied is not the picture, and whatever was being written stops. The message
// names the file and the picture's length.
class EPictureSourceChanged : public EReadError {
public:
    EPictureSourceChanged(const QString& fileName, qint64 length);
};

// Where the bytes of a picture too long for a report to hold (kMaxHeldPictureBytes) stand, so
// that a save writes them again from there instead of leaving the picture out: a span of a
// file that was open when the picture was read (a picture file as it is, or the hexadecimal
// digits of a report or prepared report file), or of the bytes of a stream read whole.
//
// A file keeps a descriptor of its own, so a file renamed or replaced since (a save over the
// report it came from) still reads the same; a file written to in place since no longer holds
// the picture. Its size or modification time tell most such writes (Available); a rewrite that
// keeps both (a tool that puts the time back, two writes within the file system's tick) shows
// only in the bytes, which a span therefore reads once when it is made and keeps a digest of,
// block by block: every later read of them (Unchanged, ReadDigits) compares them with it.
class TrpPictureSource {
public:
    // Of the open file `fd` (a descriptor of its own is taken; `fd` stays the caller's), from
    // `offset` bytes into it, `length` picture bytes long: the bytes themselves, or with `digits`
    // two hexadecimal digits a byte. None when the system cannot hand out the descriptor.
    static std::shared_ptr<const TrpPictureSource> InFile(int fd, qint64 offset, qint64 length, bool digits);
    // Of the bytes (shared, not copied), likewise.
    static std::shared_ptr<const TrpPictureSource> InBytes(const QByteArray& bytes, qint64 offset, qint64 length,
                                                           bool digits);
    // Of what a stream holds: a file's descriptor, a buffer's bytes; none for any other stream.
    static std::shared_ptr<const TrpPictureSource> InStream(QIODevice& stream, qint64 offset, qint64 length,
                                                            bool digits);

    // The span `from` picture bytes further on (back, for a negative `from`: the bytes before a
    // value's rest in the same file), `length` bytes long. None when it would start before the
    // file.
    std::shared_ptr<const TrpPictureSource> Part(qint64 from, qint64 length) const;

    // How many picture bytes the span holds.
    qint64 Length() const { return length_; }
    // The file's path as the system names it now, for messages; empty for bytes in memory.
    QString FileName() const;
    // Whether the file is still as it was when the picture was read, as far as its size and
    // modification time tell and no read of the span since found its bytes otherwise (bytes in
    // memory always are). Cheap: for drawing, and before a save reads the bytes.
    bool Available() const;
    // Whether the span's bytes are still those it was made of: Available, and every one of them
    // read again matches its digest. It reads the whole span, so it is for the question before a
    // save, not for drawing; a span found otherwise is not Available from then on.
    bool Unchanged() const;
    // Hands the picture's bytes on as upper-case hexadecimal digits, a block at a time, each
    // block compared with its digest before it is handed on (the sink may take its time: the
    // file is checked again after each block). Of a file: EPictureSourceChanged when the span is
    // not Available before or after, ends early, reads otherwise than it was made of or (for
    // digits) holds anything but digits; of bytes in memory, EReadError for anything but digits.
    void ReadDigits(const std::function<void(QByteArrayView)>& sink) const;
    // The same place: the same file (or bytes) and span.
    bool SamePlace(const TrpPictureSource& other) const;
    // The picture's bytes for a reader that decodes them as it goes (a picture too long to hold,
    // drawn from where it stands), a block at a time, each block of a file compared with its
    // digest first (digits turned into bytes): the input fails (PictureInput::Failed) where the
    // span is not Available, reads short, reads otherwise than it was made of, or holds anything
    // but digits. The input holds the span's file open while it lives.
    std::unique_ptr<PictureInput> OpenInput() const;

    // A short reference standing for the source within this process (a random key of the process
    // and a number), by which a picture written to memory and read back (a copy, an undo step)
    // finds its source again; FromReference answers none for a reference of another process or
    // of a source that no picture holds any more.
    static QByteArray Reference(const std::shared_ptr<const TrpPictureSource>& source);
    static std::shared_ptr<const TrpPictureSource> FromReference(QByteArrayView reference);
    static constexpr qsizetype kReferenceBytes = 24;

    // Called as a span of a file is made, after each block of its bytes is read for its digest,
    // with how many were read so far: tests write to the file there, as another program may
    // while a long picture is read. None (the default) calls nothing.
    static void SetBlockReadHook(std::function<void(qint64 read)> hook);
    // Calls the hook, for whoever else reads a picture's file a block at a time (a linked
    // picture file read whole, TrpLinkedPictures).
    static void BlockRead(qint64 read);

private:
    struct Store;
    class Input;
    // Of a file, the span's bytes are read to take their digests.
    TrpPictureSource(std::shared_ptr<const Store> store, qint64 offset, qint64 length, bool digits);

    // How many bytes (or digits) of the file or bytes the span takes.
    qint64 Extent() const { return digits_ ? 2 * length_ : length_; }
    // Reads the span a block at a time, handing each on to `block` (none: only compared) once it
    // matches its digest; false when a block reads short or otherwise than it was made of.
    bool ReadBlocks(const std::function<void(QByteArrayView)>& block) const;

    std::shared_ptr<const Store> store_;
    qint64 offset_ = 0; // of the span's first byte or digit in the file (or bytes)
    qint64 length_ = 0; // picture bytes
    bool digits_ = false;
    std::vector<size_t> digests_;              // of a file's span as it was made, kDigestBlock bytes each
    mutable std::atomic<bool> rewritten_ = false; // a read found the span's bytes otherwise
};

// While one is alive on a thread, a report written there writes each picture it does not hold
// with its bytes copied through from its source (a save of the report); elsewhere such a picture
// is written as its kind, length and a reference to its source (a copy within this process).
// A picture whose source changed since it was read is written as its kind and length only where
// `leaveOutChanged` says the user agreed to that; otherwise the save stops with
// EPictureSourceChanged, naming the file: no picture is left out unasked.
class TrpPictureCopyThrough {
public:
    explicit TrpPictureCopyThrough(bool leaveOutChanged = false);
    ~TrpPictureCopyThrough();
    TrpPictureCopyThrough(const TrpPictureCopyThrough&) = delete;
    TrpPictureCopyThrough& operator=(const TrpPictureCopyThrough&) = delete;

    static bool InUse();
    static bool LeavesOutChanged();

private:
    bool previous_;
    bool previousLeaveOut_;
};
