// The PNG reader (libpng under the program's own handlers) on arbitrary bytes, as a picture view
// reads them: the size its header gives, the pixels, whole and shrunk to a thumbnail, and the
// reason a picture that does not read is refused. Whatever the bytes, the pixels are a picture of
// the size the header gives (or the thumbnail's), in one of the two formats the reader answers,
// within the readers' bound of pixels, or none; a picture a view reads whole, it reads as a
// thumbnail too; a picture whose header passes a bound of pixels is refused by that bound, any
// other unread one as one whose data could not be read. The view takes a picture said to be PNG
// for what its content is (a JPEG, a BMP, a GIF, an icon...), so the bounds are judged on the
// header of the kind it recognises.

#include "FuzzTarget.h"

#include "report/core/gui/BmpReader.h"
#include "report/core/gui/ImageReaderMessages.h"
#include "report/core/gui/JpegReader.h"
#include "report/core/gui/PictureBounds.h"
#include "report/core/gui/PictureInput.h"
#include "report/core/gui/PngReader.h"
#include "report/model/ModelRuntime.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpPictureLimits.h"
#include "report/model/rpRes.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace {

// The header of the picture the view recognises in bytes said to be PNG: a PNG stream, a JPEG and
// a BMP of rows are read by their own readers, at any size a road asks; anything else by Qt's
// readers, which know its kind by its content and decode it whole only.
struct RecognisedHeader {
    QSize Size; // invalid where no reader reads a header
    bool WholeOnly = false;
};

RecognisedHeader Recognise(const QByteArray& bytes)
{
    if (IsPngStream(bytes))
        return {PngSize(bytes), false};
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(bytes[at]); };
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xD8) {
        PictureBytesInput input(bytes);
        return {JpegSize(input), false};
    }
    if (bytes.size() >= 2 && byte(0) == 'B' && byte(1) == 'M') {
        PictureBytesInput input(bytes);
        if (const BmpHeader header = ReadBmpHeader(input); header.RowsHere)
            return {header.Size, false};
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const ImageReaderMessages quiet;
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    return {quiet.Heard() ? QSize() : size, true};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = [] {
        ModelRuntime::init();
        return true;
    }();
    (void)initialized;
    return daxfuzz::RunDecoder([&] {
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        const QSize header = PngSize(bytes);
        daxfuzz::Require(!header.isValid() || (header.width() > 0 && header.height() > 0), "a size read is a size");
        daxfuzz::Require(IsPngStream(bytes) || !header.isValid(), "only a PNG stream has a size");
        const qint64 most = MaxPicturePixels();
        const bool pastBound = header.isValid() && qint64{header.width()} * header.height() > most;
        const QImage image = ReadPng(bytes);
        if (!image.isNull()) {
            daxfuzz::Require(image.size() == header, "the pixels are of the size the header gives");
            daxfuzz::Require(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32,
                             "the pixels are RGB32 or ARGB32");
            daxfuzz::Require(!pastBound, "no picture past the readers' bound of pixels is read whole");
        }
        // The road of a picture view: decoded as the kind its content is at the size a road needs,
        // or refused in the user's words.
        const RecognisedHeader seen = Recognise(bytes);
        const qint64 pixels = seen.Size.isValid() ? qint64{seen.Size.width()} * seen.Size.height() : 0;
        const bool pastRead = pixels > kMaxReadPicturePixels;
        const bool pastDecoded = !pastRead && seen.WholeOnly && pixels > kMaxDecodedPicturePixels;
        const QImage thumbnail = DecodePicture(u"PNG", QByteArray(bytes), QSize(16, 16));
        if (!thumbnail.isNull()) {
            daxfuzz::Require(seen.Size.isValid() && !pastRead && !pastDecoded, "a picture drawn is one whose header is within the bounds");
            daxfuzz::Require(thumbnail.size() == (seen.WholeOnly ? seen.Size : seen.Size.boundedTo(QSize(16, 16))),
                             "a thumbnail is of the size asked, or whole where its reader reads only whole pictures");
        }
        daxfuzz::Require(image.isNull() || !thumbnail.isNull(), "a picture read whole is read as a thumbnail too");
        if (thumbnail.isNull() && !bytes.isEmpty()) {
            const QString refusal = PictureRefusal(u"PNG", bytes);
            const QString readBound = ResourceText(u"rnPictureTooManyPixels", {Variant(static_cast<int64_t>(kMaxReadPicturePixels))});
            const QString decodedBound =
                ResourceText(u"rnPictureTooManyPixels", {Variant(static_cast<int64_t>(kMaxDecodedPicturePixels))});
            daxfuzz::Require(!refusal.isEmpty(), "an unread picture is refused in words");
            daxfuzz::Require((refusal == readBound) == pastRead, "a picture past the bound of pixels read is refused by that bound");
            daxfuzz::Require((refusal == decodedBound) == pastDecoded,
                             "a picture read whole only past the bound of pixels decoded is refused by that bound");
        }
    });
}
