#include "PngReader.h"

#include "PictureBounds.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1A\n";
constexpr qsizetype kSignatureSize = 8;

// What a reading is given and what it gives back. It lives in the caller's frame: libpng leaves
// a reading by a long jump, which no object of the reading function's own may outlive.
struct Reading {
    PictureInputCursor* Cursor = nullptr;
    bool WantPixels = false;
    QSize Wanted;                 // the size the pixels are shrunk to (AveragedRows); invalid: the picture's own
    bool Said = false;            // libpng warned or failed
    QSize Size;                   // from the header
    QImage Image;                 // the pixels, when wanted
    std::vector<png_bytep> Rows;  // the image's rows, for libpng
    std::vector<QRgb> Row;        // one row read, to be averaged
    std::unique_ptr<AveragedRows> Averaged;
};

[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    static_cast<Reading*>(png_get_error_ptr(png))->Said = true;
    png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp)
{
    static_cast<Reading*>(png_get_error_ptr(png))->Said = true;
}

void ReadBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto& reading = *static_cast<Reading*>(png_get_io_ptr(png));
    if (reading.Cursor->Read(reinterpret_cast<char*>(out), qint64(count)) != qint64(count))
        png_error(png, "the stream ends early");
}

// Reads the header, and the pixels when wanted, into `reading`; false when libpng refused the
// stream. Nothing here owns anything a long jump would skip.
bool Read(Reading& reading, png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &reading, &ReadBytes);
    // libpng's own bound (1,000,000 pixels a side) refused a sound 1,000,001 x 4 picture as
    // unreadable. The header is read up to the format's bound, so that a picture past ours is
    // refused by ours, in its words; the pixels only within it.
    const png_uint_32 side = reading.WantPixels ? png_uint_32(std::min<qint64>(kMaxReadPicturePixels, PNG_UINT_31_MAX))
                                                : png_uint_32(PNG_UINT_31_MAX);
    png_set_user_limits(png, side, side);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    reading.Size = QSize(int(width), int(height));
    if (!reading.WantPixels)
        return true;
    // An interlaced picture's rows come in seven passes over the whole picture: it is read
    // whole, then shrunk.
    const QSize full{int(width), int(height)};
    const QSize wanted = reading.Wanted.isValid() ? reading.Wanted.boundedTo(full) : full;
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const bool shrunk = wanted != full && !interlaced;
    const QSize kept = shrunk ? wanted : full;
    if (uint64_t{width} * height > uint64_t(kMaxReadPicturePixels)
        || qint64{kept.width()} * kept.height() > kMaxDecodedPicturePixels)
        return false;
    // Every kind of pixel as 8-bit red, green, blue and alpha (or a filler), in the byte order
    // of QImage's 32-bit words.
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_scale_16(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    const int fillerAt = PNG_FILLER_AFTER;
#else
    png_set_swap_alpha(png);
    const int fillerAt = PNG_FILLER_BEFORE;
#endif
    if (!alpha)
        png_set_filler(png, 0xFF, fillerAt);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t{width} * 4)
        return false;
    if (shrunk) {
        reading.Averaged = std::make_unique<AveragedRows>(full, wanted, alpha);
        if (!reading.Averaged->Valid())
            return false;
        reading.Row.resize(width);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(reading.Row.data()), nullptr);
            reading.Averaged->AddRow(int(y), reading.Row.data());
        }
        png_read_end(png, nullptr);
        reading.Image = reading.Averaged->Take();
        return true;
    }
    reading.Image = QImage(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (reading.Image.isNull())
        return false;
    reading.Rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        reading.Rows[y] = reading.Image.scanLine(int(y));
    png_read_image(png, reading.Rows.data());
    png_read_end(png, nullptr);
    return true;
}

void Run(Reading& reading, PictureInput& input)
{
    PictureInputCursor cursor(input);
    reading.Cursor = &cursor;
    char signature[kSignatureSize];
    if (cursor.Read(signature, kSignatureSize) != kSignatureSize || !IsPngStream(QByteArrayView(signature, kSignatureSize)))
        return;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, &OnError, &OnWarning);
    if (png == nullptr)
        return;
    png_infop info = png_create_info_struct(png);
    // The signature was read here already.
    png_set_sig_bytes(png, kSignatureSize);
    const bool read = info != nullptr && Read(reading, png, info);
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (!read || reading.Said || cursor.Failed()) {
        reading.Size = QSize();
        reading.Image = QImage();
    } else if (reading.WantPixels && reading.Wanted.isValid() && reading.Image.size() != reading.Wanted.boundedTo(reading.Size)) {
        // Interlaced: read whole, now shrunk.
        AveragedRows rows(reading.Size, reading.Wanted, reading.Image.hasAlphaChannel());
        if (rows.Valid()) {
            for (int y = 0; y < reading.Image.height(); ++y)
                rows.AddRow(y, reinterpret_cast<const QRgb*>(reading.Image.constScanLine(y)));
        }
        reading.Image = rows.Valid() ? rows.Take() : QImage();
    }
    reading.Rows = {};
    reading.Row = {};
    reading.Averaged.reset();
}

} // namespace

qint64 MaxPicturePixels()
{
    return kMaxDecodedPicturePixels;
}

bool IsPngStream(QByteArrayView bytes)
{
    return bytes.size() >= kSignatureSize && bytes.first(kSignatureSize) == QByteArrayView(kSignature, kSignatureSize);
}

QSize PngSize(QByteArrayView bytes)
{
    PictureBytesInput input(bytes);
    return PngSize(input);
}

QSize PngSize(PictureInput& input)
{
    Reading reading;
    Run(reading, input);
    return reading.Size;
}

QImage ReadPng(QByteArrayView bytes)
{
    PictureBytesInput input(bytes);
    return ReadPngAt(input, QSize());
}

QImage ReadPngAt(PictureInput& input, QSize size)
{
    Reading reading;
    reading.WantPixels = true;
    reading.Wanted = size;
    Run(reading, input);
    return reading.Image;
}
