#include "DeviceImages.h"

#include "RecentlyUsed.h"

#include <QHashFunctions>
#include <QPainter>

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The bitmaps kept while their pixels fit this budget (TrpRecentlyUsed).
constexpr qsizetype kKeptBytes = qsizetype{128} * 1024 * 1024;
// A photograph has at least this many pixels.
constexpr qsizetype kPhotographPixels = 48 * 48;
// A photograph's colour is compressed at half its resolution both ways, one colour for each
// square of 2 x 2 pixels (4:2:0). What that loses is a sharp colour edge: a square where a
// pixel's colour (either colour-difference component, 0 to 255) lies more than this from the
// square's mean, beside a flat part (two of its pixels of nearly one colour): small coloured text
// or a coloured line on its background, whose colour would run into the white around it. A
// camera's colour is smooth at that scale (its sensor and its own JPEG halve it already), and
// grain or noise has no flat part.
constexpr int kSharpColourDistance = 24;
// Two pixels are of nearly one colour when no channel of them differs by more than this.
constexpr int kNearlyOneColour = 2;
// A picture with more such squares than these (a number, or a share of its squares for a
// large picture, where a photograph's few crisp edges add up) is kept whole.
constexpr qsizetype kSharpColourSquares = 8;
constexpr qsizetype kSharpColourShare = 2000;

struct Kept {
    QImage Source;  // the pixels drawn, shared with Image when they are sent as they are; none for a keyed picture
    QImage Image;   // what the device is given
    bool Photograph = false;
    bool Grey = false; // a photograph whose every pixel is grey
    QByteArray Key; // of a picture known by its key (DrawImageForDevice with a key)
    // The PDF engine a keyed picture's Image was given to, its pixels in memory of their own
    // (InReleasableMemory): let go past the budget, the image stays with its pixels given back.
    const QPaintEngine* Engine = nullptr;
};

// A keyed picture's image let go past the budget on paper. Qt's PDF engine writes an image
// object the first time it meets a QImage and finds it again by the image's cache key alone,
// never reading its pixels again: the image stays (its cache key with it) while its pixels
// are given back, so that a list cycling more pictures than the budget holds writes each once
// and decodes each once, at the cost of an image's header. Drawn again only into that engine.
struct Retired {
    QByteArray Key;
    QImage Image; // its pixels given back (ReleasePixels)
    bool Photograph = false;
    bool Grey = false;
    const QPaintEngine* Engine = nullptr;
};

std::unordered_multimap<size_t, Retired>& RetiredImages()
{
    static std::unordered_multimap<size_t, Retired> retired;
    return retired;
}

// Pixels in memory mapped for them alone, whose pages can be given back while the QImage over
// them stays.
struct MappedPixels {
    void* Start = nullptr;
    size_t Length = 0;
};

std::unordered_set<const uchar*>& ReleasedPixels();

// A copy of `image` whose pixels lie in memory of their own; the image itself where none can be
// mapped (it is then let go past the budget as any other).
QImage InReleasableMemory(const QImage& image, bool& releasable)
{
    releasable = false;
    const qsizetype bytes = image.sizeInBytes();
    if (image.isNull() || bytes <= 0)
        return image;
    void* start = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return image;
    std::memcpy(start, image.constBits(), size_t(bytes));
    auto* mapped = new MappedPixels{start, size_t(bytes)};
    QImage copy(
        static_cast<uchar*>(start), image.width(), image.height(), image.bytesPerLine(), image.format(),
        [](void* info) {
            auto* pixels = static_cast<MappedPixels*>(info);
            // Memory mapped later at the same address holds pixels of its own.
            ReleasedPixels().erase(static_cast<const uchar*>(pixels->Start));
            munmap(pixels->Start, pixels->Length);
            delete pixels;
        },
        mapped);
    if (copy.isNull()) {
        munmap(start, size_t(bytes));
        delete mapped;
        return image;
    }
    copy.setColorTable(image.colorTable());
    releasable = true;
    return copy;
}

// The pixels given back (ReleasePixels), by where they start: an image over them is never
// compared by its pixels again (they read as zeros, as a transparent picture's do).
std::unordered_set<const uchar*>& ReleasedPixels()
{
    static std::unordered_set<const uchar*> released;
    return released;
}

bool PixelsReleased(const QImage& image)
{
    return !ReleasedPixels().empty() && ReleasedPixels().count(image.constBits()) > 0;
}

// Gives back the pages of an image made by InReleasableMemory: the image stays, its pixels read
// as zeros from then on.
void ReleasePixels(const QImage& image)
{
    madvise(const_cast<uchar*>(image.constBits()), size_t(image.sizeInBytes()), MADV_DONTNEED);
    ReleasedPixels().insert(image.constBits());
}

void LetGoOfKept(size_t hash, Kept& kept)
{
    if (kept.Engine == nullptr || kept.Key.isEmpty())
        return;
    ReleasePixels(kept.Image);
    RetiredImages().emplace(hash, Retired{kept.Key, kept.Image, kept.Photograph, kept.Grey, kept.Engine});
}

// The retired image of the picture `key` at `size` for the painter's engine; null where none.
const Retired* FindRetired(const QPainter& painter, size_t hash, const QByteArray& key, QSize size)
{
    const auto [from, to] = RetiredImages().equal_range(hash);
    for (auto it = from; it != to; ++it)
        if (it->second.Key == key && it->second.Image.size() == size && it->second.Engine == painter.paintEngine())
            return &it->second;
    return nullptr;
}
// The dots a recording (any other device) is given a picture at, for each of its pixels: a
// printer's 600 an inch against 96.
constexpr double kRecordedDotsPerPixel = 600.0 / 96.0;
// The most images whose pixels' hash is remembered by their cache key.
constexpr size_t kKnownHashes = 65536;

TrpRecentlyUsed<Kept>& KeptImages()
{
    static TrpRecentlyUsed<Kept> kept(
        kKeptBytes,
        [](const Kept& k) {
            return k.Image.sizeInBytes() + (k.Source.isNull() || k.Source.cacheKey() == k.Image.cacheKey() ? 0 : k.Source.sizeInBytes());
        },
        LetGoOfKept);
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

// How far a picture may reach across a page before only its part on the page is sent. A
// reader scales an image to its whole size on the page before it cuts it: a 1 x 1 bitmap
// stretched over a huge rectangle (an image matrix scaled by 10^9), or a picture many pages
// across, asks it for more memory than it will give ("Bogus memory allocation size" from
// poppler, the fill left out).
constexpr double kMostPagesAcross = 2;

// Whether the image drawn into `target` reaches so far past the page that only its part on the
// page is to be sent.
bool ReachesFarPastThePage(const QPainter& painter, const QRectF& target)
{
    const QRectF dots = painter.deviceTransform().mapRect(target.normalized());
    const QPaintDevice* device = painter.device();
    if (!std::isfinite(dots.width()) || !std::isfinite(dots.height()) || !std::isfinite(dots.left()) || !std::isfinite(dots.top()))
        return true;
    return dots.width() > kMostPagesAcross * std::max(1, device->width())
           || dots.height() > kMostPagesAcross * std::max(1, device->height());
}

// A piece of an image drawn far past the page: whole pixels of it and where they stand.
struct PagePiece {
    QRectF At;
    QImage Image;
};

// The pieces of `image` drawn into `target` that lie on the page and within the painter's clip:
// whole pixels of the image, each piece drawn where the whole image puts those pixels, so that
// what lands on the page is what the whole image would draw there, pixel for pixel, smoothed
// only where the painter smooths (a part cut at a fraction of a pixel and smoothed as it was
// made blurred a stamp's sharp square into one pale colour). A pixel more is taken on each side
// where there is one, for a smoothing painter to blend into the edge as the whole image does.
// Along a side whose pixels are each larger than the page, every pixel on the page is a piece
// of its own reaching a page past what is shown, no further: a pixel of a bitmap stretched over
// 10^9 units is one colour there (smoothed, blended with no neighbour). None where nothing lies.
std::vector<PagePiece> PartOnThePage(const QPainter& painter, const QRectF& target, const QImage& image)
{
    bool invertible = false;
    const QTransform fromDevice = painter.deviceTransform().inverted(&invertible);
    const QRectF whole = target.normalized();
    if (!invertible || whole.isEmpty())
        return {};
    const QRectF page = fromDevice.mapRect(QRectF(0, 0, painter.device()->width(), painter.device()->height()));
    QRectF shown = page;
    if (painter.hasClipping())
        shown &= painter.clipBoundingRect();
    shown &= whole;
    if (shown.isEmpty())
        return {};
    // Along one side: the runs of the image's pixels [first, last) and where they stand.
    struct Run {
        int First = 0;
        int Last = 0;
        double From = 0;
        double To = 0;
    };
    const auto runs = [](double start, double length, int pixels, double from, double to, double pageLength) {
        const double each = length / pixels;
        const auto at = [&](int pixel) { return start + pixel * each; };
        const auto below = [&](double x) { return int(std::clamp(std::floor((x - start) / each), 0.0, double(pixels - 1))); };
        const auto above = [&](double x) { return int(std::clamp(std::ceil((x - start) / each), 1.0, double(pixels))); };
        std::vector<Run> out;
        if (!(each > pageLength)) {
            const int first = std::max(0, below(from) - 1);
            const int last = std::min(pixels, std::max(first + 1, above(to) + 1));
            out.push_back({first, last, at(first), at(last)});
            return out;
        }
        for (int pixel = below(from); pixel < std::max(below(from) + 1, above(to)); ++pixel)
            out.push_back({pixel, pixel + 1, std::max(at(pixel), from - pageLength), std::min(at(pixel + 1), to + pageLength)});
        return out;
    };
    std::vector<PagePiece> pieces;
    for (const Run& across : runs(whole.left(), whole.width(), image.width(), shown.left(), shown.right(), page.width()))
        for (const Run& down : runs(whole.top(), whole.height(), image.height(), shown.top(), shown.bottom(), page.height()))
            pieces.push_back({QRectF(QPointF(across.From, down.From), QPointF(across.To, down.To)),
                              image.copy(across.First, down.First, across.Last - across.First, down.Last - down.First)});
    return pieces;
}

// Where a keyed picture's bitmap is filed: its key and the size it is sent at.
size_t KeyedHash(const QByteArray& key, QSize size)
{
    return qHashMulti(qHash(key), size.width(), size.height(), 1);
}

// The largest coefficient of a world transform drawn through as it is. Past it (a metafile's
// mapping that scales a pixel by 10^9), a device that writes the transform down writes it and
// the image's own tiny rectangle apart, each to the digits it keeps, and their product lands
// far from where it belongs: the two are multiplied here, in double precision, and written as one.
constexpr double kLargestWorldCoefficient = 1e5;

// Draws the image into `target`, under the painter's world transform.
void DrawImageInto(QPainter& painter, const QRectF& target, const QImage& image)
{
    const QTransform world = painter.worldTransform();
    const double largest = std::max({std::abs(world.m11()), std::abs(world.m12()), std::abs(world.m21()), std::abs(world.m22()),
                                     std::abs(world.dx()), std::abs(world.dy())});
    if (!(largest > kLargestWorldCoefficient) || image.isNull()) {
        painter.drawImage(target, image);
        return;
    }
    const QTransform toTarget(target.width() / image.width(), 0, 0, target.height() / image.height(), target.left(), target.top());
    painter.save();
    painter.setWorldTransform(toTarget * world);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(image.size())), image);
    painter.restore();
}

// The devices that write a greyscale photograph's image themselves, each with its writer.
std::vector<std::pair<const QPaintDevice*, TrpGreyPhotographs*>>& GreyPhotographWriters()
{
    static std::vector<std::pair<const QPaintDevice*, TrpGreyPhotographs*>> writers;
    return writers;
}

TrpGreyPhotographs* GreyPhotographsOf(const QPaintDevice* device)
{
    for (const auto& [of, writer] : GreyPhotographWriters())
        if (of == device)
            return writer;
    return nullptr;
}

void DrawKept(QPainter& painter, const QRectF& target, const QImage& image, bool photograph, bool grey)
{
    const bool lossless = painter.testRenderHint(QPainter::LosslessImageRendering);
    painter.setRenderHint(QPainter::LosslessImageRendering, !photograph);
    // The writer is told the drawing is done however it ends.
    struct Told {
        TrpGreyPhotographs* Writer;
        ~Told()
        {
            if (Writer != nullptr)
                Writer->After();
        }
    };
    {
        const Told told{grey && photograph ? GreyPhotographsOf(painter.device()) : nullptr};
        if (told.Writer != nullptr)
            told.Writer->Before(image);
        DrawImageInto(painter, target, image);
    }
    painter.setRenderHint(QPainter::LosslessImageRendering, lossless);
}

// Whether a photograph is written as its brightness alone: every pixel of it grey.
bool GreyPhotograph(const QImage& image, bool photograph)
{
    return photograph && !PixelsReleased(image) && image.allGray();
}

// The image at `size`, each pixel the average of those it stands for, transparent pictures
// alike: picking pixels instead dropped a 1-pixel line of every second column. A transparent
// picture is averaged with its colours weighted by their alpha (premultiplied), so that the
// colour hidden under a zero alpha adds nothing to the edges.
QImage Sent(const QImage& image, QSize size)
{
    if (size == image.size())
        return image;
    if (image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
            .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The two colour-difference components of a pixel, JPEG's Cb and Cr less their 128.
std::array<int, 2> ColourDifference(QRgb pixel)
{
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    return {(-43 * r - 85 * g + 128 * b) / 256, (128 * r - 107 * g - 21 * b) / 256};
}

bool NearlyOneColour(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= kNearlyOneColour && std::abs(qGreen(a) - qGreen(b)) <= kNearlyOneColour
           && std::abs(qBlue(a) - qBlue(b)) <= kNearlyOneColour;
}

// Whether halving the colour of a square of 2 x 2 pixels loses a sharp colour edge.
bool SharpColourEdge(const std::array<QRgb, 4>& square)
{
    // A colour-difference component moves by at most as much as the channels do: a square whose
    // channels all lie within the distance (a photograph's grain) holds no such edge.
    const auto range = [&square](int (*channel)(QRgb)) {
        const auto [least, most] = std::minmax({channel(square[0]), channel(square[1]), channel(square[2]), channel(square[3])});
        return most - least;
    };
    if (range(qRed) < kSharpColourDistance && range(qGreen) < kSharpColourDistance && range(qBlue) < kSharpColourDistance)
        return false;
    std::array<std::array<int, 2>, 4> colour{};
    std::array<int, 2> sum{};
    for (size_t k = 0; k < 4; ++k) {
        colour[k] = ColourDifference(square[k]);
        sum[0] += colour[k][0];
        sum[1] += colour[k][1];
    }
    bool far = false;
    for (size_t k = 0; k < 4 && !far; ++k)
        far = std::abs(4 * colour[k][0] - sum[0]) > 4 * kSharpColourDistance
              || std::abs(4 * colour[k][1] - sum[1]) > 4 * kSharpColourDistance;
    if (!far)
        return false;
    for (size_t a = 0; a < 4; ++a)
        for (size_t b = a + 1; b < 4; ++b)
            if (NearlyOneColour(square[a], square[b]))
                return true;
    return false;
}

} // namespace

bool LooksLikeAPhotograph(const QImage& image)
{
    if (image.isNull() || qsizetype(image.width()) * image.height() < kPhotographPixels)
        return false;
    // A transparent picture is judged as it shows on white paper: its premultiplied colours
    // over white, a row at a time; any other picture's 32-bit pixels as they are.
    const bool transparent = image.hasAlphaChannel();
    const QImage rgb = image.convertToFormat(transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    std::array<std::vector<QRgb>, 2> onWhite;
    const auto row = [&](int y, size_t buffer) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        if (!transparent)
            return line;
        std::vector<QRgb>& out = onWhite[buffer];
        out.resize(size_t(rgb.width()));
        for (int x = 0; x < rgb.width(); ++x) {
            const int white = 255 - qAlpha(line[x]);
            const auto over = [white](int channel) { return std::min(255, channel + white); };
            out[size_t(x)] = qRgb(over(qRed(line[x])), over(qGreen(line[x])), over(qBlue(line[x])));
        }
        return static_cast<const QRgb*>(out.data());
    };
    const int width = rgb.width();
    const int height = rgb.height();
    // Every pixel is looked at, in the squares of 2 x 2 pixels a JPEG's halved colour shares,
    // so that the answer is the same for a picture of any size and for every place in it.
    const qsizetype squares = qsizetype((width + 1) / 2) * ((height + 1) / 2);
    const qsizetype pairs = qsizetype(width - 1) * height;
    const qsizetype mostSharpSquares = std::max(kSharpColourSquares, squares / kSharpColourShare);
    qsizetype sharpSquares = 0;
    qsizetype samePairs = 0;
    for (int y = 0; y < height; y += 2) {
        const QRgb* upper = row(y, 0);
        const QRgb* lower = y + 1 < height ? row(y + 1, 1) : upper;
        // Pixels equal to their right neighbour: a drawing's flat fills and backgrounds.
        for (const QRgb* line : {upper, lower}) {
            if (line == lower && lower == upper)
                break;
            for (int x = 1; x < width; ++x)
                samePairs += (line[x] ^ line[x - 1]) & 0x00FFFFFF ? 0 : 1;
        }
        // Most of the picture flat: line art, a chart or a screenshot, never a photograph.
        if (samePairs * 2 > pairs)
            return false;
        for (int x = 0; x < width; x += 2) {
            const int right = std::min(x + 1, width - 1);
            const std::array<QRgb, 4> square{upper[x], upper[right], lower[x], lower[right]};
            const bool varied = ((square[0] ^ square[1]) | (square[0] ^ square[2]) | (square[0] ^ square[3])) & 0x00FFFFFF;
            if (varied && SharpColourEdge(square) && ++sharpSquares > mostSharpSquares)
                return false;
        }
    }
    return true;
}

namespace {

// DrawImageForDevice for a device that keeps what it is drawn, the image sent whole.
void DrawWholeImageForDevice(QPainter& painter, const QRectF& target, const QImage& image)
{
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
        found = kept.Find(sizedHash, [&](const Kept& k) { return sameSize(k) && !PixelsReleased(k.Source) && k.Source == image; });
        if (found == nullptr) {
            QImage sent = Sent(image, size);
            const bool photograph = LooksLikeAPhotograph(sent);
            const bool grey = GreyPhotograph(sent, photograph);
            found = &kept.Add(sizedHash, Kept{image, std::move(sent), photograph, grey, {}});
        }
        // The images met since the bitmaps were last let go, each with its pixels' hash: a few
        // bytes each, let go when they outnumber what a budget of small bitmaps holds.
        if (hashes.size() >= kKnownHashes)
            hashes.clear();
        hashes.emplace(key, hash);
    }
    DrawKept(painter, target, found->Image, found->Photograph, found->Grey);
}

} // namespace

void DrawImageForDevice(QPainter& painter, const QRectF& target, const QImage& image)
{
    if (image.isNull()) {
        painter.drawImage(target, image);
        return;
    }
    if (DrawsOnABitmap(painter)) {
        // A bitmap's painter draws no picture scaled past its fixed-point range: the part on the
        // bitmap is drawn instead, as on paper.
        if (ReachesFarPastThePage(painter, target)) {
            for (const PagePiece& piece : PartOnThePage(painter, target, image))
                DrawImageInto(painter, piece.At, piece.Image);
            return;
        }
        painter.drawImage(target, image);
        return;
    }
    if (DrawsIntoAPdf(painter) && ReachesFarPastThePage(painter, target)) {
        for (const PagePiece& piece : PartOnThePage(painter, target, image))
            DrawWholeImageForDevice(painter, piece.At, piece.Image);
        return;
    }
    DrawWholeImageForDevice(painter, target, image);
}

void DrawImageForDevice(QPainter& painter, const QRectF& target, const QImage& image, const QByteArray& key, QSize full)
{
    if (image.isNull() || key.isEmpty() || DrawsOnABitmap(painter)
        || (DrawsIntoAPdf(painter) && ReachesFarPastThePage(painter, target))) {
        DrawImageForDevice(painter, target, image);
        return;
    }
    TrpRecentlyUsed<Kept>& kept = KeptImages();
    const QSize size = DrawsIntoAPdf(painter) ? SentSize(painter, target, full.isValid() ? full : image.size()) : image.size();
    const size_t hash = KeyedHash(key, size);
    const auto same = [&](const Kept& k) { return k.Key == key && k.Image.size() == size; };
    const Kept* found = kept.Find(hash, same);
    if (found == nullptr) {
        if (const Retired* retired = FindRetired(painter, hash, key, size)) {
            DrawKept(painter, target, retired->Image, retired->Photograph, retired->Grey);
            return;
        }
        // The same pixels met from another picture (a metafile's bitmap of a PNG's pixels) are
        // the same image of the file: looked for, and kept, by their pixels too.
        const size_t sizedHash = qHashMulti(PixelHash(image), size.width(), size.height());
        found = kept.Find(sizedHash,
                          [&](const Kept& k) { return k.Image.size() == size && !PixelsReleased(k.Source) && k.Source == image; });
        bool releasable = false;
        if (found == nullptr) {
            QImage sent = Sent(image, size);
            const bool photograph = LooksLikeAPhotograph(sent);
            const bool grey = GreyPhotograph(sent, photograph);
            // On paper in pixels that can be given back past the budget (Retired), compared
            // with the next picture's as the decoded ones were, while they are there.
            QImage source = image;
            if (DrawsIntoAPdf(painter)) {
                const bool asDecoded = sent.cacheKey() == image.cacheKey();
                sent = InReleasableMemory(sent, releasable);
                if (releasable && asDecoded)
                    source = sent;
            }
            found = &kept.Add(sizedHash, Kept{std::move(source), std::move(sent), photograph, grey, {}, nullptr});
        }
        // Sharing the pixels sent; only the first keyed image of new pixels gives them back.
        Kept keyed{QImage(), found->Image, found->Photograph, found->Grey, key, releasable ? painter.paintEngine() : nullptr};
        found = &kept.Add(hash, std::move(keyed));
    }
    DrawKept(painter, target, found->Image, found->Photograph, found->Grey);
}

bool DrawKeptImageForDevice(QPainter& painter, const QRectF& target, const QByteArray& key, QSize full)
{
    if (key.isEmpty() || !full.isValid() || DrawsOnABitmap(painter) || (DrawsIntoAPdf(painter) && ReachesFarPastThePage(painter, target)))
        return false;
    const QSize size = DrawsIntoAPdf(painter) ? SentSize(painter, target, full) : full;
    const size_t hash = KeyedHash(key, size);
    const Kept* found = KeptImages().Find(hash, [&](const Kept& k) { return k.Key == key && k.Image.size() == size; });
    if (found == nullptr) {
        const Retired* retired = FindRetired(painter, hash, key, size);
        if (retired == nullptr)
            return false;
        DrawKept(painter, target, retired->Image, retired->Photograph, retired->Grey);
        return true;
    }
    DrawKept(painter, target, found->Image, found->Photograph, found->Grey);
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

void SetGreyPhotographsOf(const QPaintDevice* device, TrpGreyPhotographs* writer)
{
    auto& writers = GreyPhotographWriters();
    writers.erase(std::remove_if(writers.begin(), writers.end(), [device](const auto& each) { return each.first == device; }),
                  writers.end());
    if (writer != nullptr)
        writers.emplace_back(device, writer);
}

void ForgetDeviceImages()
{
    KeptImages().Clear();
    KeptHashes().clear();
    RetiredImages().clear();
    ReleasedPixels().clear();
}

TrpKeptCount KeptDeviceImagesCount()
{
    // The images retired past the budget are kept too, their pixels given back.
    return {KeptImages().Count() + qsizetype(RetiredImages().size()), KeptImages().HeldSize()};
}
