#include "DrawMetafile.h"

#include "DeviceImages.h"
#include "MetafilePicture.h"
#include "MetafilePlayer.h"
#include "RecentlyUsed.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

struct CacheEntry {
    QByteArray Bytes; // the key, sharing the bytes it was asked for with
    MetafileImage Image;
};

// The decoded pictures stay while their metafiles' bytes fit this budget (TrpRecentlyUsed): a
// report's distinct metafiles, however many, are decoded once while they fit, and a page of
// them is not decoded again at every paint.
constexpr qsizetype kCacheBudgetBytes = qsizetype{256} * 1024 * 1024;

TrpRecentlyUsed<CacheEntry>& Cache()
{
    static TrpRecentlyUsed<CacheEntry> cache(kCacheBudgetBytes, [](const CacheEntry& entry) { return entry.Bytes.size(); });
    return cache;
}

CacheEntry& CachedEntry(const QByteArray& bytes)
{
    TrpRecentlyUsed<CacheEntry>& cache = Cache();
    // Filed by their length: only pictures of the same length are compared.
    const size_t key = size_t(bytes.size());
    if (CacheEntry* found = cache.Find(key, [&](const CacheEntry& entry) {
            return entry.Bytes.size() == bytes.size() && (entry.Bytes.constData() == bytes.constData() || entry.Bytes == bytes);
        }))
        return *found;
    // The key and the picture share the caller's bytes: a metafile of tens of megabytes,
    // refused or not, is not copied. Bytes the array does not own (QByteArray::fromRawData)
    // are copied once, by the decoder for a picture and here for the key of a refused one.
    CacheEntry entry;
    entry.Image = DecodeMetafile(bytes);
    if (entry.Image.Picture != nullptr)
        entry.Bytes = entry.Image.Picture->Bytes;
    else
        entry.Bytes = IsRawData(bytes) ? QByteArray(bytes.constData(), bytes.size()) : bytes;
    return cache.Add(key, std::move(entry));
}

// The most pixels of one bitmap a picture is flattened on (64 MB): a larger part of the page is
// flattened a band at a time.
constexpr double kMaxFlattenedPixels = 16.0 * 1024 * 1024;
// The most pixels of all the bands of one picture: an A3 page at 600 per inch. Past it the
// picture is flattened at a lower resolution, which the caller is told (MetafilePlayed).
constexpr double kMaxFlattenedPicturePixels = 128.0 * 1024 * 1024;
constexpr double kMetresPerInch = 0.0254;

// A picture whose records combine what they draw with what is drawn already (raster
// operations, inverted regions), on a device that draws elsewhere (a PDF writer, a printer):
// played on bitmaps of the device's own pixels over the part of the target that can be seen,
// each holding what lies under the picture there (white, as the paper, where the caller does
// not say), and those bitmaps placed as they are, so that paper shows what the screen does.
// The bitmaps have the device's resolution: what the caller draws under the picture is drawn
// as on the device itself, its text at the size the page gives it.
MetafilePlayed PlayFlattened(QPainter& painter, const QRectF& target, const MetafilePicture& picture,
                             const MetafileUnderneath& underneath)
{
    const QTransform toDevice = painter.worldTransform();
    QRectF seen = toDevice.mapRect(target);
    const QPaintDevice* device = painter.device();
    if (device != nullptr)
        seen = seen.intersected(QRectF(0, 0, device->width(), device->height()));
    if (painter.hasClipping())
        seen = seen.intersected(toDevice.mapRect(painter.clipBoundingRect()));
    if (seen.isEmpty())
        return MetafilePlayed();
    const QRect pixels = seen.toAlignedRect();
    const double area = double(pixels.width()) * double(pixels.height());
    const double scale = area > kMaxFlattenedPicturePixels ? std::sqrt(kMaxFlattenedPicturePixels / area) : 1.0;
    const int width = std::max(1, int(std::ceil(pixels.width() * scale)));
    const int height = std::max(1, int(std::ceil(pixels.height() * scale)));
    const int bandRows = std::clamp(int(kMaxFlattenedPixels / width), 1, height);
    const int dotsPerMetreX = device != nullptr ? int(std::lround(device->logicalDpiX() / kMetresPerInch)) : 0;
    const int dotsPerMetreY = device != nullptr ? int(std::lround(device->logicalDpiY() / kMetresPerInch)) : 0;
    MetafilePlayed played;
    for (int top = 0; top < height; top += bandRows) {
        QImage image(width, std::min(bandRows, height - top), QImage::Format_RGB32);
        if (image.isNull())
            return PlayMetafile(painter, target, picture);
        if (dotsPerMetreX > 0 && dotsPerMetreY > 0) {
            image.setDotsPerMeterX(dotsPerMetreX);
            image.setDotsPerMeterY(dotsPerMetreY);
        }
        image.fill(Qt::white);
        // The caller's coordinates onto the band: the device's pixels from the band's corner.
        const QTransform toBand = toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top()) *
                                  QTransform::fromScale(scale, scale) * QTransform::fromTranslate(0, -top);
        MetafilePlayed band;
        {
            QPainter flat(&image);
            flat.setWorldTransform(toBand);
            if (underneath) {
                flat.save();
                flat.setClipRect(target);
                underneath(flat);
                flat.restore();
            }
            band = PlayMetafile(flat, target, picture);
        }
        // The first band's account, or the first that left something out.
        if (top == 0 || (!band.Whole && played.Whole))
            played = band;
        // Placed on the device's pixels it was drawn for, within the target.
        const QRectF placed(pixels.left() + 0.0, pixels.top() + top / scale, pixels.width(), image.height() / scale);
        painter.save();
        painter.setClipRect(target, Qt::IntersectClip);
        painter.setWorldTransform(QTransform());
        DrawImageForDevice(painter, placed, image);
        painter.restore();
    }
    if (scale < 1 && device != nullptr) {
        played.Whole = false;
        played.DeviceDpi = device->logicalDpiX();
        played.FlattenedDpi = std::max(1, int(device->logicalDpiX() * scale));
        played.FlattenedPixels = int64_t(kMaxFlattenedPicturePixels);
    }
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
