#include "DeviceImages.h"

#include <QHashFunctions>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>
#include <list>
#include <unordered_set>

namespace {

// The bitmaps kept while their pixels fit this budget, the most recently drawn first; the one
// just drawn stays whatever its size.
constexpr qsizetype kKeptBytes = qsizetype{128} * 1024 * 1024;
// A photograph has at least this many pixels and more colours than this among them.
constexpr qsizetype kPhotographPixels = 48 * 48;
constexpr size_t kPhotographColours = 2048;
// The pixels looked at to count colours, at most.
constexpr qsizetype kColourSamples = 256 * 256;

struct Kept {
    QImage Image;
    size_t Hash = 0;
    bool Photograph = false;
};

std::list<Kept>& KeptImages()
{
    static std::list<Kept> kept;
    return kept;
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

} // namespace

bool DrawsOnABitmap(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    return engine != nullptr && engine->type() == QPaintEngine::Raster;
}

bool LooksLikeAPhotograph(const QImage& image)
{
    const qsizetype pixels = qsizetype(image.width()) * image.height();
    if (pixels < kPhotographPixels)
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Every pixel of a small image; of a large one, rows and columns spread over it.
    const int step = pixels <= kColourSamples ? 1 : int(std::ceil(std::sqrt(double(pixels) / double(kColourSamples))));
    std::unordered_set<QRgb> colours;
    for (int y = 0; y < rgb.height(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += step) {
            colours.insert(line[x] & 0x00FFFFFF);
            if (colours.size() > kPhotographColours)
                return true;
        }
    }
    return false;
}

QImage ImageForDevice(QPainter& painter, const QImage& image)
{
    if (image.isNull() || DrawsOnABitmap(painter))
        return image;
    std::list<Kept>& kept = KeptImages();
    const size_t hash = PixelHash(image);
    auto found = kept.begin();
    while (found != kept.end() && !(found->Hash == hash && found->Image == image))
        ++found;
    if (found != kept.end()) {
        kept.splice(kept.begin(), kept, found);
    } else {
        kept.push_front(Kept{image, hash, LooksLikeAPhotograph(image)});
        qsizetype held = 0;
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            held += it->Image.sizeInBytes();
            if (held > kKeptBytes && it != kept.begin()) {
                kept.erase(it, kept.end());
                break;
            }
        }
    }
    painter.setRenderHint(QPainter::LosslessImageRendering, !kept.front().Photograph);
    return kept.front().Image;
}
