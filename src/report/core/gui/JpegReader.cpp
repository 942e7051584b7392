#include "JpegReader.h"

#include "PictureBounds.h"

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <vector>

namespace {

// What libjpeg is handed when the bytes end before the picture does: an end of image, after a
// warning (a picture cut short is unreadable here).
constexpr JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// What a reading is given and what it gives back. It lives in the caller's frame: libjpeg
// leaves a reading by a long jump, which no object of the reading function's own may outlive.
struct Reading {
    jpeg_error_mgr Errors{};
    jpeg_source_mgr Source{};
    std::jmp_buf Jump{};
    PictureInputCursor* Cursor = nullptr;
    bool Said = false;         // libjpeg warned
    bool Ended = false;        // the bytes ended early
    QSize Wanted;              // the size wanted; invalid: the picture's own
    bool WantPixels = false;
    QSize Size;                // from the header
    QImage Image;              // the pixels, when wanted
    std::vector<JOCTET> Row;   // one decoded row of four-component pixels (CMYK)
    std::vector<QRgb> Pixels;  // one decoded row, to be shrunk
    std::unique_ptr<AveragedRows> Shrunk;
};

Reading& ReadingOf(j_common_ptr info)
{
    return *static_cast<Reading*>(info->client_data);
}

[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(ReadingOf(info).Jump, 1);
}

void OnMessage(j_common_ptr info, int level)
{
    // Level -1 is a warning about the data (damaged, cut short); the others are traces.
    if (level < 0)
        ReadingOf(info).Said = true;
}

void OnOutput(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}

boolean FillBuffer(j_decompress_ptr info)
{
    Reading& reading = ReadingOf(reinterpret_cast<j_common_ptr>(info));
    PictureInputCursor& cursor = *reading.Cursor;
    const QByteArrayView rest = cursor.Rest();
    if (rest.isEmpty()) {
        reading.Ended = true;
        reading.Said = true;
        info->src->next_input_byte = kEndOfImage;
        info->src->bytes_in_buffer = sizeof kEndOfImage;
        return TRUE;
    }
    info->src->next_input_byte = reinterpret_cast<const JOCTET*>(rest.data());
    info->src->bytes_in_buffer = size_t(rest.size());
    cursor.Consume(rest.size());
    return TRUE;
}

void SkipData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& source = *info->src;
    auto left = size_t(count);
    while (left > source.bytes_in_buffer) {
        left -= source.bytes_in_buffer;
        source.bytes_in_buffer = 0;
        FillBuffer(info);
        if (ReadingOf(reinterpret_cast<j_common_ptr>(info)).Ended)
            return;
    }
    source.next_input_byte += left;
    source.bytes_in_buffer -= left;
}

void TermSource(j_decompress_ptr) {}

// Reads the header, and the pixels when wanted, into `reading`; false when libjpeg refused the
// picture. Nothing here owns anything a long jump would skip.
bool Read(Reading& reading, jpeg_decompress_struct& info)
{
    if (setjmp(reading.Jump))
        return false;
    jpeg_create_decompress(&info);
    info.src = &reading.Source;
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    reading.Size = QSize(int(info.image_width), int(info.image_height));
    if (!reading.WantPixels)
        return true;
    if (qint64{info.image_width} * info.image_height > kMaxReadPicturePixels)
        return false;
    const QSize full = reading.Size;
    const QSize wanted = reading.Wanted.isValid() ? reading.Wanted.boundedTo(full) : full;
    if (wanted.isEmpty() || qint64{wanted.width()} * wanted.height() > kMaxDecodedPicturePixels)
        return false;
    info.scale_num = unsigned(JpegScaleFor(full, wanted));
    info.scale_denom = 8;
    const bool fourComponents = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (fourComponents) {
        info.out_color_space = JCS_CMYK;
    } else {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        info.out_color_space = JCS_EXT_BGRX;
#else
        info.out_color_space = JCS_EXT_XRGB;
#endif
    }
    jpeg_calc_output_dimensions(&info);
    if (info.output_components != 4)
        return false;
    const QSize decoded(int(info.output_width), int(info.output_height));
    // What libjpeg's eighths leave over is shrunk as the rows come, never held whole.
    const bool shrunk = decoded != wanted;
    if (shrunk) {
        reading.Shrunk = std::make_unique<AveragedRows>(decoded, wanted, false);
        if (!reading.Shrunk->Valid())
            return false;
        reading.Pixels.resize(size_t(decoded.width()));
    } else {
        reading.Image = QImage(decoded, QImage::Format_RGB32);
        if (reading.Image.isNull())
            return false;
    }
    if (fourComponents)
        reading.Row.resize(size_t(info.output_width) * 4);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        auto* pixels = shrunk ? reading.Pixels.data() : reinterpret_cast<QRgb*>(reading.Image.scanLine(y));
        JSAMPROW row = fourComponents ? reading.Row.data() : reinterpret_cast<JSAMPROW>(pixels);
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return false;
        if (fourComponents) {
            // Adobe's CMYK, inverted as its programs write it: each colour times the black.
            const JOCTET* in = reading.Row.data();
            for (JDIMENSION x = 0; x < info.output_width; ++x, in += 4)
                pixels[x] = qRgb(in[0] * in[3] / 255, in[1] * in[3] / 255, in[2] * in[3] / 255);
        }
        if (shrunk)
            reading.Shrunk->AddRow(y, pixels);
    }
    jpeg_finish_decompress(&info);
    if (shrunk)
        reading.Image = reading.Shrunk->Take();
    return true;
}

void Run(Reading& reading, PictureInput& input)
{
    PictureInputCursor cursor(input);
    reading.Cursor = &cursor;
    jpeg_decompress_struct info{};
    info.client_data = &reading;
    info.err = jpeg_std_error(&reading.Errors);
    reading.Errors.error_exit = &OnError;
    reading.Errors.emit_message = &OnMessage;
    reading.Errors.output_message = &OnOutput;
    reading.Source.init_source = &InitSource;
    reading.Source.fill_input_buffer = &FillBuffer;
    reading.Source.skip_input_data = &SkipData;
    reading.Source.resync_to_restart = &jpeg_resync_to_restart;
    reading.Source.term_source = &TermSource;
    const bool read = Read(reading, info);
    jpeg_destroy_decompress(&info);
    if (!read || reading.Said || cursor.Failed()) {
        reading.Size = QSize();
        reading.Image = QImage();
    }
    reading.Row = {};
    reading.Pixels = {};
    reading.Shrunk.reset();
}

} // namespace

QSize JpegSize(PictureInput& input)
{
    Reading reading;
    Run(reading, input);
    return reading.Size;
}

int JpegScaleFor(QSize full, QSize needed)
{
    if (full.isEmpty() || needed.width() <= 0 || needed.height() <= 0)
        return 8;
    for (int eighths = 1; eighths < 8; ++eighths) {
        // libjpeg rounds each side of a scaled picture up.
        const qint64 width = (qint64{full.width()} * eighths + 7) / 8;
        const qint64 height = (qint64{full.height()} * eighths + 7) / 8;
        if (width >= needed.width() && height >= needed.height())
            return eighths;
    }
    return 8;
}

QImage ReadJpegAt(PictureInput& input, QSize size)
{
    Reading reading;
    reading.WantPixels = true;
    reading.Wanted = size;
    Run(reading, input);
    return reading.Image;
}
