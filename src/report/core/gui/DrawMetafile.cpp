#include "DrawMetafile.h"

#include "DeviceImages.h"
#include "MetafilePicture.h"
#include "MetafilePlayer.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <list>

namespace {

struct CacheEntry {
    QByteArray Bytes; // the key, sharing the bytes it was asked for with
    MetafileImage Image;
};

// The decoded pictures stay while their metafiles' bytes fit this budget, the most recently
// used first: a report's distinct metafiles, however many, are decoded once while they fit,
// and a page of them is not decoded again at every paint. The one just used stays whatever
// its size.
constexpr qsizetype kCacheBudgetBytes = qsizetype{256} * 1024 * 1024;

std::list<CacheEntry>& Cache()
{
    static std::list<CacheEntry> cache;
    return cache;
}

CacheEntry& CachedEntry(const QByteArray& bytes)
{
    std::list<CacheEntry>& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->Bytes.size() == bytes.size() && (it->Bytes.constData() == bytes.constData() || it->Bytes == bytes)) {
            cache.splice(cache.begin(), cache, it);
            return cache.front();
        }
    }
    // The key and the picture share the caller's bytes: a metafile of tens of megabytes,
    // refused or not, is not copied. Bytes the array does not own (QByteArray::fromRawData)
    // are copied once, by the decoder for a picture and here for the key of a refused one.
    CacheEntry entry;
    entry.Image = DecodeMetafile(bytes);
    if (entry.Image.Picture != nullptr)
        entry.Bytes = entry.Image.Picture->Bytes;
    else
        entry.Bytes = IsRawData(bytes) ? QByteArray(bytes.constData(), bytes.size()) : bytes;
    cache.push_front(std::move(entry));
    qsizetype held = 0;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        held += it->Bytes.size();
        if (held > kCacheBudgetBytes && it != cache.begin()) {
            cache.erase(it, cache.end());
            break;
        }
    }
    return cache.front();
}

// The most pixels of the bitmap a picture is flattened on (64 MB).
constexpr double kMaxFlattenedPixels = 16.0 * 1024 * 1024;

// A picture whose records combine what they draw with what is drawn already (raster
// operations, inverted regions), on a device that draws elsewhere (a PDF writer, a printer):
// played on a bitmap of the device's pixels over the target, holding what lies under the
// picture (white, as the paper, where the caller does not say), and that bitmap placed as it
// is, so that paper shows what the screen does.
MetafilePlayed PlayFlattened(QPainter& painter, const QRectF& target, const MetafilePicture& picture,
                             const MetafileUnderneath& underneath)
{
    const QRectF device = painter.worldTransform().mapRect(target);
    const double pixels = device.width() * device.height();
    const double scale = pixels > kMaxFlattenedPixels ? std::sqrt(kMaxFlattenedPixels / pixels) : 1.0;
    QImage image(std::max(1, int(std::ceil(device.width() * scale))), std::max(1, int(std::ceil(device.height() * scale))),
                 QImage::Format_RGB32);
    if (image.isNull())
        return PlayMetafile(painter, target, picture);
    image.fill(Qt::white);
    MetafilePlayed played;
    {
        QPainter flat(&image);
        if (underneath) {
            // The caller's coordinates onto the bitmap: the target's device pixels are its own.
            flat.save();
            flat.setTransform(painter.worldTransform() * QTransform::fromTranslate(-device.left(), -device.top()) *
                              QTransform::fromScale(scale, scale));
            flat.setClipRect(target);
            underneath(flat);
            flat.restore();
        }
        played = PlayMetafile(flat, QRectF(image.rect()), picture);
    }
    painter.save();
    painter.drawImage(target, ImageForDevice(painter, image));
    painter.restore();
    return played;
}

} // namespace

const MetafileImage& CachedMetafile(const QByteArray& bytes)
{
    return CachedEntry(bytes).Image;
}

bool DrawMetafile(QPainter& painter, const QRectF& target, const QByteArray& bytes, MetafilePlayed* played,
                  const MetafileUnderneath& underneath)
{
    // The entry may leave the cache while the picture plays (a font hook drawing another
    // picture): the player holds the picture itself.
    const std::shared_ptr<const MetafilePicture> picture = CachedEntry(bytes).Image.Picture;
    if (picture == nullptr)
        return false;
    if (!(target.width() > 0 && target.height() > 0))
        return true;
    const MetafilePlayed result = !DrawsOnABitmap(painter) && ReadsTheDevice(*picture)
                                      ? PlayFlattened(painter, target, *picture, underneath)
                                      : PlayMetafile(painter, target, *picture);
    if (played != nullptr)
        *played = result;
    return true;
}
