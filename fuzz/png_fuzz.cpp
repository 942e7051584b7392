// The PNG reader (libpng under the program's own handlers) on arbitrary bytes, as a picture view
// reads them: the size its header gives, the pixels, and the reason a picture that does not
// read is refused. Whatever the bytes, the pixels are a picture of the size the header gives,
// in one of the two formats the reader answers, within the readers' bound of pixels, or none;
// a picture whose header passes that bound is refused by the bound, any other unread one as
// one whose data could not be read.

#include "FuzzTarget.h"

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
        const bool pastBound = header.isValid() && most > 0 && qint64{header.width()} * header.height() > most;
        const QImage image = ReadPng(bytes);
        if (!image.isNull()) {
            daxfuzz::Require(image.size() == header, "the pixels are of the size the header gives");
            daxfuzz::Require(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32,
                             "the pixels are RGB32 or ARGB32");
            daxfuzz::Require(!pastBound, "no picture past the readers' bound of pixels is read");
        }
        // The road of a picture view: decoded as its kind, or refused in the user's words.
        const QImage decoded = DecodePicture(u"PNG", bytes);
        daxfuzz::Require(decoded.isNull() == (image.isNull() || bytes.size() > kMaxPictureBytes),
                         "a picture view reads what the reader reads");
        if (decoded.isNull() && !bytes.isEmpty() && bytes.size() <= kMaxPictureBytes) {
            const QString refusal = PictureRefusal(u"PNG", bytes);
            const QString bound = ResourceText(u"rnPictureTooManyPixels", {Variant(static_cast<int64_t>(most))});
            daxfuzz::Require(!refusal.isEmpty(), "an unread picture is refused in words");
            daxfuzz::Require((refusal == bound) == pastBound, "a sound picture past the bound is refused by the bound");
        }
    });
}
