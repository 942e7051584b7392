#include "DeviceImages.h"

#include "RecentlyUsed.h"

#include <QHashFunctions>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

// The bitmaps kept while their pixels fit this budget (TrpRecentlyUsed).
constexpr qsizetype kKeptBytes = qsizetype{128} * 1024 * 1024;
// A photograph has at least this many pixels and more colours than this among them.
constexpr qsizetype kPhotographPixels = 48 * 48;
constexpr size_t kPhotographColours = 2048;
// The pixels looked at to count colours, at most.
constexpr qsizetype kColourSamples = 256 * 256;

struct Kept {
    QImage Source;  // the pixels drawn, shared with Image when they are sent as they are; none for a keyed picture
    QImage Image;   // what the device is given
    bool Photograph = false;
    QByteArray Key; // of a picture known by its key (DrawImageForDevice with a key)
};
// The dots a recording (any other device) is given a picture at, for each of its pixels: a
// printer's 600 an inch against 96.
constexpr double kRecordedDotsPerPixel = 600.0 / 96.0;
// The most images whose pixels' hash is remembered by their cache key.
constexpr size_t kKnownHashes = 65536;

TrpRecentlyUsed<Kept>& KeptImages()
{
    static TrpRecentlyUsed<Kept> kept(kKeptBytes, [](const Kept& k) {
        return k.Image.sizeInBytes() + (k.Source.isNull() || k.Source.cacheKey() == k.Image.cacheKey() ? 0 : k.Source.sizeInBytes());
    });
    return kept;
}

std::unordered_map<qint64, size_t>& KeptHashes()
{
    static std::unordered_map<qint64, size_t> hashes;
    return hashes;
}

size_t PixelHash(const QImage& image)
{
    size_t hash = qHashMulti(0, image.width(), image.height(), int(image.format()));
    const qsizetype used = (qsizetype(image.width()) * image.depth() + 7) / 8;
    for (int y = 0; y < image.height(); ++y)
        hash = qHashBits(image.constScanLine(y), size_t(used), hash);
    for (const QRgb colour : image.colorTable())
        hash = qHashMulti(hash, colour);
    return hash;
}

// The size the image is sent at into `target`: no more pixels than the device's dots it covers
// (a 1600 x 1200 photograph in a thumbnail was written whole, 6,400 pixels an inch), an image
// at or under them as it is.
QSize SentSize(const QPainter& painter, const QRectF& target, QSize pixels)
{
    const QTransform device = painter.deviceTransform();
    const double width = std::abs(target.width()) * std::hypot(device.m11(), device.m12());
    const double height = std::abs(target.height()) * std::hypot(device.m21(), device.m22());
    const auto most = [](double dots, int pixels) {
        return std::isfinite(dots) && dots < pixels ? std::max(1, int(std::ceil(dots))) : pixels;
    };
    return QSize(most(width, pixels.width()), most(height, pixels.height()));
}

// Where a keyed picture's bitmap is filed: its key and the size it is sent at.
size_t KeyedHash(const QByteArray& key, QSize size)
{
    return qHashMulti(qHash(key), size.width(), size.height(), 1);
}

void DrawKept(QPainter& painter, const QRectF& target, const Kept& found)
{
    const bool lossless = painter.testRenderHint(QPainter::LosslessImageRendering);
    painter.setRenderHint(QPainter::LosslessImageRendering, !found.Photograph);
    painter.drawImage(target, found.Image);
    painter.setRenderHint(QPainter::LosslessImageRendering, lossless);
}

// The image at `size`. Opaque pixels are averaged; a transparent picture's are picked, so that
// its pixels stay fully shown or fully hidden, each with its own colour: averaging mixes the
// colour hidden under a zero alpha into the edges.
QImage Sent(const QImage& image, QSize size)
{
    if (size == image.size())
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio,
                        image.hasAlphaChannel() ? Qt::FastTransformation : Qt::SmoothTransformation);
}

} // namespace

bool LooksLikeAPhotograph(const QImage& image)
{
    const qsizetype pixels = qsizetype(image.width()) * image.height();
    if (pixels < kPhotographPixels)
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Every pixel of a small image; of a large one, rows and columns spread over it.
    const int step = pixels <= kColourSamples ? 1 : int(std::ceil(std::sqrt(double(pixels) / double(kColourSamples))));
    // The colours met, in a table of twice as many places as are counted (a place free while it
    // holds no colour's value): every picture given to paper is looked at once, and a set that
    // allocated for each colour took longer than the rest of a small bitmap's drawing.
    constexpr size_t kPlaces = 2 * (kPhotographColours + 1);
    constexpr QRgb kFree = 0xFFFFFFFF;
    std::vector<QRgb> places(kPlaces, kFree);
    size_t colours = 0;
    for (int y = 0; y < rgb.height(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += step) {
            const QRgb colour = line[x] & 0x00FFFFFF;
            size_t at = (colour * 2654435761u) % kPlaces;
            while (places[at] != kFree && places[at] != colour)
                at = (at + 1) % kPlaces;
            if (places[at] == kFree) {
                places[at] = colour;
                if (++colours > kPhotographColours)
                    return true;
            }
        }
    }
    return false;
}

void DrawImageForDevice(QPainter& painter, const QRectF& target, const QImage& image)
{
    if (image.isNull() || DrawsOnABitmap(painter)) {
        painter.drawImage(target, image);
        return;
    }
    TrpRecentlyUsed<Kept>& kept = KeptImages();
    // Kept for the pixels and the size they are sent at: a picture drawn at one size on every
    // row is one image of the file.
    // On paper; a recording device may be played later at any resolution, and keeps them all.
    const QSize size = DrawsIntoAPdf(painter) ? SentSize(painter, target, image.size()) : image.size();
    const auto sameSize = [size](const Kept& k) { return k.Image.size() == size; };
    // The very image kept (a picture decoded once and drawn on every row) is found by the hash
    // its pixels had, without looking at them again.
    std::unordered_map<qint64, size_t>& hashes = KeptHashes();
    const qint64 key = image.cacheKey();
    const Kept* found = nullptr;
    if (const auto known = hashes.find(key); known != hashes.end())
        found = kept.Find(qHashMulti(known->second, size.width(), size.height()),
                          [&](const Kept& k) { return k.Source.cacheKey() == key && sameSize(k); });
    if (found == nullptr) {
        const size_t hash = PixelHash(image);
        const size_t sizedHash = qHashMulti(hash, size.width(), size.height());
        found = kept.Find(sizedHash, [&](const Kept& k) { return sameSize(k) && k.Source == image; });
        if (found == nullptr) {
            QImage sent = Sent(image, size);
            const bool photograph = LooksLikeAPhotograph(sent);
            found = &kept.Add(sizedHash, Kept{image, std::move(sent), photograph, {}});
        }
        // The images met since the bitmaps were last let go, each with its pixels' hash: a few
        // bytes each, let go when they outnumber what a budget of small bitmaps holds.
        if (hashes.size() >= kKnownHashes)
            hashes.clear();
        hashes.emplace(key, hash);
    }
    DrawKept(painter, target, *found);
}

void DrawImageForDevice(QPainter& painter, const QRectF& target, const QImage& image, const QByteArray& key, QSize full)
{
    if (image.isNull() || key.isEmpty() || DrawsOnABitmap(painter)) {
        DrawImageForDevice(painter, target, image);
        return;
    }
    TrpRecentlyUsed<Kept>& kept = KeptImages();
    const QSize size = DrawsIntoAPdf(painter) ? SentSize(painter, target, full.isValid() ? full : image.size()) : image.size();
    const size_t hash = KeyedHash(key, size);
    const auto same = [&](const Kept& k) { return k.Key == key && k.Image.size() == size; };
    const Kept* found = kept.Find(hash, same);
    if (found == nullptr) {
        // The same pixels met from another picture (a metafile's bitmap of a PNG's pixels) are
        // the same image of the file: looked for, and kept, by their pixels too.
        const size_t sizedHash = qHashMulti(PixelHash(image), size.width(), size.height());
        found = kept.Find(sizedHash, [&](const Kept& k) { return k.Image.size() == size && k.Source == image; });
        if (found == nullptr) {
            QImage sent = Sent(image, size);
            const bool photograph = LooksLikeAPhotograph(sent);
            found = &kept.Add(sizedHash, Kept{image, std::move(sent), photograph, {}});
        }
        Kept keyed{QImage(), found->Image, found->Photograph, key}; // sharing the pixels sent
        found = &kept.Add(hash, std::move(keyed));
    }
    DrawKept(painter, target, *found);
}

bool DrawKeptImageForDevice(QPainter& painter, const QRectF& target, const QByteArray& key, QSize full)
{
    if (key.isEmpty() || !full.isValid() || DrawsOnABitmap(painter))
        return false;
    const QSize size = DrawsIntoAPdf(painter) ? SentSize(painter, target, full) : full;
    const Kept* found = KeptImages().Find(KeyedHash(key, size), [&](const Kept& k) { return k.Key == key && k.Image.size() == size; });
    if (found == nullptr)
        return false;
    DrawKept(painter, target, *found);
    return true;
}

QSize PixelsNeeded(const QPainter& painter, const QRectF& target, QSize full)
{
    if (!full.isValid() || full.isEmpty())
        return full;
    // A recording (a metafile written into an export) is played later at any resolution: it
    // gets what paper would, the dots of a printer's 600 an inch under the picture (a drawing's
    // unit is a pixel of 96 an inch).
    if (DeviceKindOf(painter) == TrpDeviceKind::Other) {
        const QRectF dots(target.topLeft(), target.size() * kRecordedDotsPerPixel);
        return SentSize(painter, dots, full);
    }
    return SentSize(painter, target, full);
}

void ForgetDeviceImages()
{
    KeptImages().Clear();
    KeptHashes().clear();
}

TrpKeptCount KeptDeviceImagesCount()
{
    return {KeptImages().Count(), KeptImages().HeldSize()};
}
