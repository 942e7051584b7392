#include "DrawMetafile.h"

#include "DeviceImages.h"
#include "MetafilePicture.h"
#include "MetafilePlayer.h"
#include "RecentlyUsed.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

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
// The most pixels of one bitmap the reach of a picture is found on (4 MB): filled, played on and
// looked at while it stays in the processor's cache, and taken once for both grounds. A bitmap
// of the page's size, tens of megabytes taken anew for each ground, cost more in filling fresh
// memory than in playing the picture.
constexpr double kMaxReachBandPixels = 1024.0 * 1024;
constexpr double kMetresPerInch = 0.0254;

// A picture whose records combine what they draw with what is drawn already (raster
// operations, inverted regions), on a device that draws elsewhere (a PDF writer, a printer):
// played on bitmaps of the device's own pixels over the part of the target that can be seen,
// each holding what lies under the picture there (white, as the paper, where the caller does
// not say), and those bitmaps placed as they are, so that paper shows what the screen does.
// The bitmaps have the device's resolution: what the caller draws under the picture is drawn
// as on the device itself, its text at the size the page gives it.
// The rectangle around the pixels `rowSame(y)(x)` does not take for the ground; empty where
// it takes them all. `rowSame(y)` gives the test of row y, so that a row's lines are found once.
template <typename RowSame>
QRect PixelsNotOfTheGround(int width, int height, RowSame rowSame)
{
    int left = width;
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto same = rowSame(y);
        int first = 0;
        while (first < width && same(first))
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (same(last))
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    if (top < 0)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The part of a flattened band the picture changed: the rectangle around the pixels that differ
// from what lay under it, grown by a pixel for the edges a reader smooths; empty where it changed
// none. The rest of the band is what the page draws there itself.
QRect ChangedPart(const QImage& band, const QImage& under)
{
    const QRect changed = PixelsNotOfTheGround(band.width(), band.height(), [&](int y) {
        const auto* drawn = reinterpret_cast<const QRgb*>(band.constScanLine(y));
        const auto* before = reinterpret_cast<const QRgb*>(under.constScanLine(y));
        return [drawn, before](int x) { return drawn[x] == before[x]; };
    });
    if (changed.isNull())
        return QRect();
    return changed.adjusted(-1, -1, 1, 1).intersected(band.rect());
}

// Walks a bitmap of `size` a band of at most `bandPixels` pixels at a time, from the top, on
// `band` (32 bits a pixel): taken once for all the bands of its height and kept by the caller
// for its next walk, as a page's bitmaps are tens of megabytes and the system zeroes every page
// of memory taken anew. `each(band, top)` is told each band and the row it starts at. False,
// having stopped, where a band could not be had.
template <typename Each>
bool WalkBands(QImage& band, QSize size, double bandPixels, Each each)
{
    const int bandRows = std::clamp(int(bandPixels / size.width()), 1, size.height());
    for (int top = 0; top < size.height(); top += bandRows) {
        const int rows = std::min(bandRows, size.height() - top);
        if (band.width() != size.width() || band.height() != rows) {
            band = QImage(size.width(), rows, QImage::Format_RGB32);
            if (band.isNull())
                return false;
        }
        each(band, top);
    }
    return true;
}

// A picture played band by band tells the first band's account, or that of the first band
// that left something out.
void TakeAccount(MetafilePlayed& played, const MetafilePlayed& drawn, bool first)
{
    if (first || (!drawn.Whole && played.Whole))
        played = drawn;
}

// A band flattened for the device: the part of it placed, where it stands in the band.
struct FlatPart {
    QImage Image;
    QPoint At;
};

// The bands of a picture flattened over what lies under it, kept while what lies under it is
// told by a key of the caller's (a view's own opaque background): the same picture drawn at
// the same size and place within a device pixel over the same background is placed from them,
// not played again, and being the same QImages, a device that keeps what it is drawn holds
// each once however many pages repeat it.
// Kept the same way, without a key of what lies under it: the picture's reach, the part of its
// bitmap where playing it can change anything at all, whatever lies under it (IsReach).
struct Flattened {
    std::shared_ptr<const MetafilePicture> Picture;
    QByteArray UnderKey;
    QTransform Linear;  // the caller's coordinates to the bitmap's, without their translation
    QRectF Target;      // the target in the bitmap's pixels
    QSize Pixels;       // the bitmap's size
    std::vector<FlatPart> Parts;
    MetafilePlayed Played;
    bool IsReach = false;
    std::vector<QRect> Reach; // in the bitmap's pixels; none where the picture changes nothing
};

std::atomic<uint64_t> flattenedPlays{0};
std::atomic<uint64_t> flattenedPixels{0};
std::atomic<uint64_t> flattenedUnderPixels{0};
std::atomic<uint64_t> largestReachBand{0};

constexpr qsizetype kFlattenedBudgetBytes = qsizetype{64} * 1024 * 1024;

TrpRecentlyUsed<Flattened>& FlattenedPictures()
{
    static TrpRecentlyUsed<Flattened> kept(kFlattenedBudgetBytes, [](const Flattened& flat) {
        qsizetype bytes = qsizetype(sizeof(Flattened));
        for (const FlatPart& part : flat.Parts)
            bytes += part.Image.sizeInBytes();
        return bytes;
    });
    return kept;
}

// A picture whose records combine what they draw with what is drawn already (raster
// operations, inverted regions), on a device that draws elsewhere (a PDF writer, a printer):
// played on bitmaps of the device's own pixels over the part of the target that can be seen and
// that the picture can change, each holding what lies under the picture there (white, as the
// paper, where the caller does not say), and of those bitmaps only the part the picture changed
// placed on the device, so that paper shows what the screen does and a page-size stamp costs
// what it paints: what it leaves as it was is the page's own drawing. The bitmaps have the device's resolution: what
// the caller draws under the picture is drawn as on the device itself, its text at the size
// the page gives it.
MetafilePlayed PlayFlattened(QPainter& painter, const QRectF& target, const std::shared_ptr<const MetafilePicture>& picture,
                             const MetafileUnderneath& underneath, const QByteArray& underKey)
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
    const int dotsPerMetreX = device != nullptr ? int(std::lround(device->logicalDpiX() / kMetresPerInch)) : 0;
    const int dotsPerMetreY = device != nullptr ? int(std::lround(device->logicalDpiY() / kMetresPerInch)) : 0;
    // Placed on the device's pixels it was drawn for, within the target.
    const auto place = [&](const FlatPart& part) {
        const QRectF placed(pixels.left() + part.At.x() / scale, pixels.top() + part.At.y() / scale,
                            part.Image.width() / scale, part.Image.height() / scale);
        painter.save();
        painter.setClipRect(target, Qt::IntersectClip);
        painter.setWorldTransform(QTransform());
        DrawImageForDevice(painter, placed, part.Image);
        painter.restore();
    };
    const QTransform toBitmap = toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top());
    // Where the target lies in the bitmap says the rest: a stamp at another place on the page,
    // or on another page, draws the same bitmap.
    const QRectF inBitmap = toBitmap.mapRect(target);
    const QTransform linear(toBitmap.m11(), toBitmap.m12(), toBitmap.m21(), toBitmap.m22(), 0, 0);
    const auto sameBitmap = [&](const Flattened& flat) {
        return flat.Picture == picture && flat.Pixels == QSize(width, height) && flat.Linear == linear && flat.Target == inBitmap;
    };
    // A band of the bitmap at the device's resolution (what is drawn on it before the picture,
    // its text at the size the page gives it, too), counted.
    const auto ofTheDevice = [&](QImage& band) {
        if (dotsPerMetreX > 0 && dotsPerMetreY > 0) {
            band.setDotsPerMeterX(dotsPerMetreX);
            band.setDotsPerMeterY(dotsPerMetreY);
        }
        flattenedPixels.fetch_add(uint64_t(band.width()) * uint64_t(band.height()), std::memory_order_relaxed);
    };
    // The caller's coordinates onto a band: the device's pixels from the band's corner in the bitmap.
    const auto toBand = [&](const QPoint& corner) {
        return toBitmap * QTransform::fromScale(scale, scale) * QTransform::fromTranslate(-corner.x(), -corner.y());
    };
    // Plays the picture on a band whose corner stands at `corner` in the bitmap; what it told
    // is taken into `played` (TakeAccount).
    const auto playOnBand = [&](QImage& band, const QPoint& corner, bool first, MetafilePlayed& played) {
        MetafilePlayed drawn;
        {
            QPainter flat(&band);
            flat.setWorldTransform(toBand(corner));
            drawn = PlayMetafile(flat, target, *picture);
        }
        TakeAccount(played, drawn, first);
    };
    // Played on bitmaps of `region` (the bitmap's pixels), a band at a time, each first filled by
    // `fill` (what lies under the picture, or a plain colour); `band` is told of each as played,
    // where it lies in the bitmap.
    QImage image;
    const auto playOn = [&](const QRect& region, double bandPixels, const std::function<void(QImage&, const QTransform&)>& fill,
                            const std::function<void(const QImage&, const QPoint&)>& band) -> std::optional<MetafilePlayed> {
        MetafilePlayed played;
        const bool walked = WalkBands(image, region.size(), bandPixels, [&](QImage& bandImage, int top) {
            const QPoint corner = region.topLeft() + QPoint(0, top);
            ofTheDevice(bandImage);
            fill(bandImage, toBand(corner));
            playOnBand(bandImage, corner, top == 0, played);
            band(bandImage, corner);
        });
        if (!walked)
            return std::nullopt;
        return played;
    };
    std::optional<Flattened> keep;
    size_t keepKey = 0;
    if (!underKey.isEmpty()) {
        // Kept once played (a picture a font hook draws while this one plays may add its own).
        const size_t key = qHashMulti(0, picture.get(), underKey, width, height);
        if (const Flattened* found = FlattenedPictures().Find(key, [&](const Flattened& flat) {
                return !flat.IsReach && flat.UnderKey == underKey && sameBitmap(flat);
            })) {
            for (const FlatPart& part : found->Parts)
                place(part);
            return found->Played;
        }
        keep = Flattened{picture, underKey, linear, inBitmap, QSize(width, height), {}, {}, false, {}};
        keepKey = key;
    }
    // Of the bitmap, only the part the picture can change at all is played over what lies under
    // it (on every page where that differs from page to page). That part is found once for the
    // picture at this size and place within a device pixel, by playing it over white and over
    // black: a raster operation works on each bit of what lies under it, so one that leaves both
    // all ones and all zeros as they were leaves every colour so, and a page-size stamp that
    // paints a square costs the square, not the page (DrawingReach).
    const size_t reachKey = qHashMulti(1, picture.get(), width, height);
    std::vector<QRect> reach;
    MetafilePlayed reachPlayed;
    if (const Flattened* found = FlattenedPictures().Find(reachKey, [&](const Flattened& flat) { return flat.IsReach && sameBitmap(flat); })) {
        reach = found->Reach;
        reachPlayed = found->Played;
    } else {
        const auto drawnReach = DrawingReach(QSize(width, height), [&](QImage& band, int top, QRgb ground) {
            ofTheDevice(band);
            // The account over white is the picture's.
            MetafilePlayed overBlack;
            playOnBand(band, QPoint(0, top), top == 0, ground == 0xFFFFFFFF ? reachPlayed : overBlack);
        });
        if (!drawnReach)
            return PlayMetafile(painter, target, *picture);
        reach = *drawnReach;
        FlattenedPictures().Add(reachKey, Flattened{picture, {}, linear, inBitmap, QSize(width, height), {}, reachPlayed, true, reach});
    }
    // A picture flattened at a lower resolution than the device's is not drawn whole.
    const auto told = [&](MetafilePlayed played) {
        if (scale < 1 && device != nullptr) {
            played.Whole = false;
            played.DeviceDpi = device->logicalDpiX();
            played.FlattenedDpi = std::max(1, int(device->logicalDpiX() * scale));
            played.FlattenedPixels = int64_t(kMaxFlattenedPicturePixels);
        }
        return played;
    };
    if (reach.empty())
        return told(reachPlayed);
    flattenedPlays.fetch_add(1, std::memory_order_relaxed);
    std::vector<FlatPart> parts;
    // What lay under the picture in each band, to tell what it changed.
    QImage under;
    std::optional<MetafilePlayed> played;
    for (const QRect& region : reach) {
        const auto playedHere = playOn(
            region, kMaxFlattenedPixels,
            [&](QImage& image, const QTransform& toBand) {
                flattenedUnderPixels.fetch_add(uint64_t(image.width()) * uint64_t(image.height()), std::memory_order_relaxed);
                image.fill(Qt::white);
                if (underneath) {
                    QPainter flat(&image);
                    flat.setWorldTransform(toBand);
                    flat.setClipRect(target);
                    underneath(flat);
                }
                if (under.size() != image.size())
                    under = QImage(image.size(), QImage::Format_RGB32);
                std::memcpy(under.bits(), image.constBits(), size_t(image.sizeInBytes()));
            },
            [&](const QImage& band, const QPoint& at) {
                const QRect changed = ChangedPart(band, under);
                if (changed.isEmpty())
                    return;
                FlatPart part{changed.size() == band.size() ? band : band.copy(changed), changed.topLeft() + at};
                place(part);
                parts.push_back(std::move(part));
            });
        if (!playedHere) {
            played.reset();
            break;
        }
        // The first part's account, or the first that left something out.
        if (!played || (!playedHere->Whole && played->Whole))
            played = playedHere;
    }
    if (!played || under.isNull())
        return PlayMetafile(painter, target, *picture);
    const MetafilePlayed result = told(*played);
    if (keep) {
        keep->Parts = std::move(parts);
        keep->Played = result;
        FlattenedPictures().Add(keepKey, std::move(*keep));
    }
    return result;
}

} // namespace

std::optional<std::vector<QRect>> DrawingReach(QSize size, const ReachDrawing& draw)
{
    if (size.isEmpty())
        return std::vector<QRect>();
    const QRect whole(QPoint(0, 0), size);
    // The band, taken once for both grounds and all the bands of its height: a bitmap of the
    // drawing's size, tens of megabytes taken anew for each ground, cost more in filling fresh
    // memory than in drawing.
    QImage band;
    // Of each band, the first and last row each column changes (none: the last before the
    // first), over either ground: marks side by side in one band (a row's two ends, two corners
    // of a stamp smaller than a band) are told apart by the columns between them.
    struct Columns {
        std::vector<int> First;
        std::vector<int> Last;
    };
    std::map<int, Columns> byBand;
    for (const QRgb ground : {QRgb(0xFFFFFFFF), QRgb(0xFF000000)}) {
        const bool walked = WalkBands(band, size, kMaxReachBandPixels, [&](QImage& strip, int top) {
            const int rows = strip.height();
            const uint64_t pixels = uint64_t(strip.width()) * uint64_t(strip.height());
            uint64_t largest = largestReachBand.load(std::memory_order_relaxed);
            while (pixels > largest && !largestReachBand.compare_exchange_weak(largest, pixels, std::memory_order_relaxed)) {
            }
            strip.fill(ground);
            draw(strip, top, ground);
            Columns& columns = byBand[top];
            if (columns.First.empty()) {
                columns.First.assign(size_t(size.width()), rows);
                columns.Last.assign(size_t(size.width()), -1);
            }
            for (int y = 0; y < rows; ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(strip.constScanLine(y));
                for (int x = 0; x < size.width(); ++x) {
                    if (row[x] != ground) {
                        columns.First[size_t(x)] = std::min(columns.First[size_t(x)], y);
                        columns.Last[size_t(x)] = std::max(columns.Last[size_t(x)], y);
                    }
                }
            }
        });
        if (!walked)
            return std::nullopt;
    }
    const auto area = [](const QRect& r) { return qint64(r.width()) * qint64(r.height()); };
    // Two parts are one where the rectangle around both costs at most a quarter more than the two.
    const auto cheaplyJoined = [&](const QRect& a, const QRect& b) { return area(a | b) * 4 <= (area(a) + area(b)) * 5; };
    // The parts of a band: runs of the columns it changes, a run joining the one before it where
    // that costs little, and at most this many (the closest joined first): a band of marks
    // scattered all over it is kept as the one rectangle around them.
    constexpr size_t kMostPartsABand = 16;
    std::vector<QRect> reach;
    std::vector<size_t> above; // the parts of reach the band above joined or added
    for (const auto& [top, columns] : byBand) {
        std::vector<QRect> parts;
        for (int x = 0; x < size.width(); ++x) {
            if (columns.Last[size_t(x)] < 0)
                continue;
            const QRect column(x, top + columns.First[size_t(x)], 1, columns.Last[size_t(x)] - columns.First[size_t(x)] + 1);
            if (!parts.empty() && (parts.back().right() + 1 == x || cheaplyJoined(parts.back(), column)))
                parts.back() |= column;
            else
                parts.push_back(column);
        }
        while (parts.size() > kMostPartsABand) {
            size_t closest = 0;
            for (size_t k = 1; k + 1 < parts.size(); ++k)
                if (parts[k + 1].left() - parts[k].right() < parts[closest + 1].left() - parts[closest].right())
                    closest = k;
            parts[closest] |= parts[closest + 1];
            parts.erase(parts.begin() + qsizetype(closest) + 1);
        }
        std::vector<size_t> here;
        for (const QRect& part : parts) {
            const QRect grown = part.adjusted(-2, -2, 2, 2).intersected(whole);
            // A mark straddling two bands is one part.
            const auto joined = std::find_if(above.begin(), above.end(), [&](size_t k) { return cheaplyJoined(reach[k], grown); });
            if (joined != above.end()) {
                reach[*joined] |= grown;
                if (std::find(here.begin(), here.end(), *joined) == here.end())
                    here.push_back(*joined);
                continue;
            }
            here.push_back(reach.size());
            reach.push_back(grown);
        }
        above = std::move(here);
    }
    return reach;
}

QRect PixelsOtherThan(const QImage& image, QRgb ground)
{
    return PixelsNotOfTheGround(image.width(), image.height(), [&](int y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        return [row, ground](int x) { return row[x] == ground; };
    });
}

const MetafileImage& CachedMetafile(const QByteArray& bytes)
{
    return CachedEntry(bytes).Image;
}

bool DrawMetafile(QPainter& painter, const QRectF& target, const QByteArray& bytes, MetafilePlayed* played,
                  const MetafileUnderneath& underneath, const QByteArray& underKey)
{
    // The entry may leave the cache while the picture plays (a font hook drawing another
    // picture): the player holds the picture itself.
    const std::shared_ptr<const MetafilePicture> picture = CachedEntry(bytes).Image.Picture;
    if (picture == nullptr)
        return false;
    if (!(target.width() > 0 && target.height() > 0))
        return true;
    const MetafilePlayed result = !DrawsOnABitmap(painter) && ReadsTheDevice(*picture)
                                      ? PlayFlattened(painter, target, picture, underneath, underKey)
                                      : PlayMetafile(painter, target, *picture);
    if (played != nullptr)
        *played = result;
    return true;
}

void ForgetFlattenedPictures()
{
    FlattenedPictures().Clear();
}

void ForgetDecodedMetafiles()
{
    Cache().Clear();
    FlattenedPictures().Clear();
    ForgetMetafileFallbackFaces();
}

TrpKeptCount KeptMetafilesCount()
{
    return {Cache().Count(), Cache().HeldSize()};
}

TrpKeptCount KeptFlattenedCount()
{
    return {FlattenedPictures().Count(), FlattenedPictures().HeldSize()};
}

uint64_t FlattenedPlays()
{
    return flattenedPlays.load(std::memory_order_relaxed);
}

uint64_t FlattenedPixels()
{
    return flattenedPixels.load(std::memory_order_relaxed);
}

uint64_t FlattenedUnderPixels()
{
    return flattenedUnderPixels.load(std::memory_order_relaxed);
}

uint64_t LargestReachBand()
{
    return largestReachBand.load(std::memory_order_relaxed);
}
