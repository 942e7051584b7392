#pragma once

// The bytes of a raster picture as its readers take them: in order, a block at a time. A picture
// held in memory is one block; a picture too long for a report to hold is read from where it
// stands (its file, or the digits of a prepared report's file) a block at a time as the reader
// goes, never all in memory. And the pixels a reader hands on row by row, averaged down to the
// size a road needs: a photograph shown in a thumbnail or on a page is decoded at about the size
// it is drawn at, not at its own.

#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

// Where a reader takes a picture's bytes from. Next and Failed never raise: the readers run
// inside C libraries (libjpeg, libpng) that an exception may not cross.
class PictureInput {
public:
    virtual ~PictureInput() = default;
    // The next block of the picture's bytes, in order; empty at their end, or where they could
    // not be read as they were (Failed then says so).
    virtual QByteArrayView Next() noexcept = 0;
    // Whether the bytes could not be read whole as they were: a read failed, or the file they
    // stand in changed since the picture was read.
    virtual bool Failed() const noexcept { return false; }
};

// All of a picture's bytes at once, from memory.
class PictureBytesInput final : public PictureInput {
public:
    explicit PictureBytesInput(QByteArrayView bytes) : bytes_(bytes) {}
    QByteArrayView Next() noexcept override
    {
        if (given_)
            return {};
        given_ = true;
        return bytes_;
    }

private:
    QByteArrayView bytes_;
    bool given_ = false;
};

// Bytes by the count across the blocks of an input, for a reader that asks for so many at a time.
class PictureInputCursor {
public:
    explicit PictureInputCursor(PictureInput& input) : input_(input) {}

    // Copies up to `count` bytes into `out` (none: passes over them); answers how many were
    // there, fewer only at the end of the bytes.
    qint64 Read(char* out, qint64 count) noexcept;
    qint64 Skip(qint64 count) noexcept { return Read(nullptr, count); }
    // What is left of the current block (the next one when it is used up); empty at the end.
    QByteArrayView Rest() noexcept;
    // Takes `count` bytes of Rest as read.
    void Consume(qint64 count) noexcept;
    // How many bytes were read (or passed over) so far.
    qint64 Position() const noexcept { return position_; }
    bool Failed() const noexcept { return input_.Failed(); }

private:
    PictureInput& input_;
    QByteArrayView block_;
    qint64 at_ = 0;       // in block_
    qint64 position_ = 0; // in the whole picture
};

// Rows of a picture's 32-bit pixels (QImage's RGB32 or ARGB32 words) taken in order, top to
// bottom or bottom to top, shrunk as they come to `size` (at most the picture's own each way):
// each pixel of the result is the average of the part of the picture it covers, a pixel of the
// picture that straddles two of its pixels shared between them by how much of it lies in each.
// The picture at the size a road needs, without its whole size ever in memory. With alpha the
// colours are weighted by it, so that a colour hidden under a zero alpha mixes into no edge.
class AveragedRows {
public:
    AveragedRows(QSize full, QSize size, bool alpha);
    // Whether the image could be made (a null one where memory failed or a size is empty).
    bool Valid() const { return !image_.isNull(); }
    // Row `y` of the picture (full.width() pixels). Rows come in order, one way or the other.
    void AddRow(int y, const QRgb* row);
    // The shrunk picture, once every row was added.
    QImage Take();

private:
    struct Open {
        int Row = -1;              // of the result
        uint64_t Weight = 0;       // of the picture's rows in it so far, full.height() when whole
        std::vector<uint64_t> Sums; // four a column: a, r, g, b, each times its weights
    };
    void AddTo(int row, uint64_t weight);
    void Flush(Open& open);

    QSize full_;
    QSize size_;
    bool alpha_;
    bool same_;                      // the result is the picture itself: rows copied
    QImage image_;
    std::vector<int> columnTo_;      // of each column of the picture: the first column of the result it lies in
    std::vector<uint32_t> columnIn_; // and how much of it lies there (of size.width()); the rest in the next
    std::vector<uint64_t> line_;     // the row being added, shrunk across: four a column of the result
    Open open_[2];                   // the result's rows still being gathered
};

// The size a picture of size `full` is decoded at for a road that needs `needed` pixels (an
// invalid size: all of them): at most its own size each way, its proportions kept where a side
// is not asked for, and within `maxPixels` (0: no bound), shrunk in proportion to fit.
QSize DecodedSizeFor(QSize full, QSize needed, qint64 maxPixels);
