#include "JpegWriter.h"

#include "report/core/gui/DeviceImages.h"
#include "report/model/rpClass_report.h"

#include <QImage>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

namespace {

// libjpeg ends a failed call through its error manager: here by a jump back to the caller,
// with the message kept, instead of its default exit from the process.
struct ErrorJump {
    jpeg_error_mgr Manager; // first: libjpeg hands this back as the whole
    std::jmp_buf Back;
    char Message[JMSG_LENGTH_MAX];
};

extern "C" void JumpBack(j_common_ptr info)
{
    auto* error = reinterpret_cast<ErrorJump*>(info->err);
    (*info->err->format_message)(info, error->Message);
    std::longjmp(error->Back, 1);
}

extern "C" void NoWarning(j_common_ptr, int) {}

// Qt's 32-bit pixels as they lie in memory (0xffRRGGBB words), which libjpeg reads as they
// are: no copy of the picture in another format first.
constexpr J_COLOR_SPACE kRgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Compresses `height` rows of `width` pixels of Qt's RGB32 format into `out` (malloc'ed by
// libjpeg, freed by the caller); false with the message in `error` when libjpeg failed. Nothing
// here owns anything that a jump back past it would leave behind.
bool Compress(const uchar* pixels, qsizetype bytesPerLine, int width, int height, int quality, JpegColour colour,
              unsigned char** out, unsigned long* size, ErrorJump& error)
{
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JumpBack;
    error.Manager.emit_message = NoWarning;
    if (setjmp(error.Back) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = kRgb32;
    jpeg_set_defaults(&info);
    if (colour == JpegColour::Grey)
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    if (quality > 0)
        jpeg_set_quality(&info, quality, TRUE);
    // The defaults sample the brightness 2 x 2 against the colour (4:2:0). For full colour
    // every component is sampled at every pixel: the colour as sharp as the brightness.
    if (colour == JpegColour::Full) {
        for (int c = 0; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<qsizetype>(info.next_scanline) * bytesPerLine);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

JpegColour JpegColourFor(const QImage& image)
{
    if (!LooksLikeAPhotograph(image))
        return JpegColour::Full;
    return image.allGray() ? JpegColour::Grey : JpegColour::Halved;
}

QByteArray EncodeJpeg(const QImage& image, int quality)
{
    return EncodeJpeg(image, quality, JpegColourFor(image));
}

QByteArray EncodeJpeg(const QImage& image, int quality, JpegColour colour)
{
    // A picture with an alpha channel is written as its colours: a JPEG has no alpha.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull() || rgb.width() <= 0 || rgb.height() <= 0)
        throw EReportError("A picture without pixels cannot be written as JPEG.");
    unsigned char* out = nullptr;
    unsigned long size = 0;
    ErrorJump error{};
    const bool written =
        Compress(rgb.constBits(), rgb.bytesPerLine(), rgb.width(), rgb.height(), quality, colour, &out, &size, error);
    QByteArray bytes;
    if (written && out != nullptr)
        bytes = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    if (!written)
        throw EReportError(std::string("JPEG: ") + error.Message);
    return bytes;
}
