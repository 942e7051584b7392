// The PNG reader (libpng under the program's own handlers) on arbitrary bytes, as a picture view
// reads them: the size its header gives, the pixels, whole and shrunk to a thumbnail, and the
// reason a picture that does not read is refused. Whatever the bytes, the pixels are a picture of
// the size the header gives (or the thumbnail's), in one of the two formats the reader answers,
// within the readers' bound of pixels, or none; a picture a view reads whole, it reads as a
// thumbnail too; a picture whose header passes the bound of pixels read is refused by that
// bound, any other unread one as one whose data could not be read.

#include "FuzzTarget.h"

#include "report/core/gui/PictureBounds.h"
#include "report/core/gui/PngReader.h"
#include "report/model/ModelRuntime.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpPictureLimits.h"
#include "report/model/rpRes.h"

#include <QByteArray>
#include <QImage>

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
        const bool pastRead = header.isValid() && qint64{header.width()} * header.height() > kMaxReadPicturePixels;
        const QImage image = ReadPng(bytes);
        if (!image.isNull()) {
            daxfuzz::Require(image.size() == header, "the pixels are of the size the header gives");
            daxfuzz::Require(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32,
                             "the pixels are RGB32 or ARGB32");
            daxfuzz::Require(!pastBound, "no picture past the readers' bound of pixels is read whole");
        }
        // The road of a picture view: decoded as its kind at the size a road needs, or refused
        // in the user's words.
        const QImage thumbnail = DecodePicture(u"PNG", QByteArray(bytes), QSize(16, 16));
        if (!thumbnail.isNull())
            daxfuzz::Require(thumbnail.size() == header.boundedTo(QSize(16, 16)), "a thumbnail is of the size asked");
        daxfuzz::Require(image.isNull() || !thumbnail.isNull(), "a picture read whole is read as a thumbnail too");
        if (thumbnail.isNull() && !bytes.isEmpty()) {
            const QString refusal = PictureRefusal(u"PNG", bytes);
            const QString bound = ResourceText(u"rnPictureTooManyPixels", {Variant(static_cast<int64_t>(kMaxReadPicturePixels))});
            daxfuzz::Require(!refusal.isEmpty(), "an unread picture is refused in words");
            daxfuzz::Require((refusal == bound) == pastRead, "a sound picture past the bound is refused by the bound");
        }
    });
}
