#include "MetafileDecoder.h"

#include "MetafileDecoder_checks.h"
#include "MetafileDib.h"
#include "MetafilePlayer.h"
#include "MetafileRecords.h"

#include "platform/Exceptions.h"

#include <QPainter>

#include <cmath>
#include <cstring>
#include <list>

namespace {

constexpr qsizetype kEnhancedHeaderLeast = 88;
constexpr qsizetype kPlaceableLeast = 22;

std::span<const uint8_t> BytesOf(QByteArrayView bytes)
{
    return {reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size())};
}

bool IsEnhanced(QByteArrayView bytes)
{
    const auto b = BytesOf(bytes);
    return bytes.size() >= kEnhancedHeaderLeast && platform::ReadLittleEndian<uint32_t>(b, 0) == gdi::EMR_HEADER &&
           platform::ReadLittleEndian<uint32_t>(b, 40) == gdi::kEnhancedSignature;
}

// An enhanced metafile cut short inside its header: its type and signature are there, not the rest.
bool IsEnhancedCutInHeader(QByteArrayView bytes)
{
    const auto b = BytesOf(bytes);
    return bytes.size() >= 44 && bytes.size() < kEnhancedHeaderLeast &&
           platform::ReadLittleEndian<uint32_t>(b, 0) == gdi::EMR_HEADER &&
           platform::ReadLittleEndian<uint32_t>(b, 40) == gdi::kEnhancedSignature;
}

bool IsPlaceable(QByteArrayView bytes)
{
    return bytes.size() >= kPlaceableLeast && platform::ReadLittleEndian<uint32_t>(BytesOf(bytes), 0) == gdi::kPlaceableKey;
}

// --- The cache of decoded pictures

struct CacheEntry {
    QByteArray Bytes;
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

CacheEntry& CachedEntry(QByteArrayView bytes)
{
    std::list<CacheEntry>& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->Bytes.size() == bytes.size() && QByteArrayView(it->Bytes) == bytes) {
            cache.splice(cache.begin(), cache, it);
            return cache.front();
        }
    }
    CacheEntry entry;
    entry.Image = DecodeMetafile(bytes);
    // A picture keeps its own copy of the bytes; the key shares it.
    entry.Bytes = entry.Image.Picture != nullptr ? entry.Image.Picture->Bytes : bytes.toByteArray();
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

} // namespace

MetafileImage RefusedMetafile(MetafileFault fault, int64_t record)
{
    MetafileImage image;
    image.Fault = fault;
    image.Record = record;
    return image;
}

Verdict VerdictOf(DibVerdict verdict)
{
    switch (verdict) {
    case DibVerdict::Sound:
        return Verdict::Keep;
    case DibVerdict::Unplayable:
        return Verdict::Drop;
    case DibVerdict::Lying:
        break;
    }
    return Verdict::Fail;
}

bool RegionDataIsSound(const MetafileRecordView& r, uint64_t at, uint64_t size)
{
    // The header: its size (32), the type (1, rectangles), the count, the bytes of the
    // rectangles and the bounds; then the rectangles of 16 bytes each.
    constexpr uint64_t kHeader = 32;
    if (size < kHeader || !r.Has(at, size) || r.U32(at) != kHeader || r.U32(at + 4) != 1)
        return false;
    const uint64_t count = r.U32(at + 8);
    return count <= uint64_t(kMaxMetafileRegionRects) && kHeader + count * 16 <= size;
}

qsizetype MetafileImage::Bytes() const
{
    return qsizetype(sizeof(MetafileImage)) + (Picture != nullptr ? Picture->MemoryBytes() : 0);
}

bool IsMetafileBytes(QByteArrayView bytes)
{
    return IsEnhanced(bytes) || IsPlaceable(bytes);
}

std::optional<QSizeF> MetafileFrameSize(QByteArrayView bytes)
{
    const auto b = BytesOf(bytes);
    double width = 0;
    double height = 0;
    if (IsEnhanced(bytes)) {
        // The frame: left, top, right, bottom in hundredths of a millimetre.
        const auto at = [&](size_t offset) { return double(platform::ReadLittleEndian<int32_t>(b, offset)); };
        width = std::fabs((at(32) - at(24)) * 96.0 / 2540.0);
        height = std::fabs((at(36) - at(28)) * 96.0 / 2540.0);
    } else if (IsPlaceable(bytes)) {
        // The box: left, top, right, bottom as 16-bit logical units, and the units per inch.
        const int inch = platform::ReadLittleEndian<uint16_t>(b, 14);
        if (inch == 0)
            return std::nullopt;
        const auto at = [&](size_t offset) { return double(platform::ReadLittleEndian<int16_t>(b, offset)); };
        width = std::fabs((at(10) - at(6)) * 96.0 / inch);
        height = std::fabs((at(12) - at(8)) * 96.0 / inch);
    } else {
        return std::nullopt;
    }
    if (!(width >= 1 && height >= 1 && width <= kMaxMetafileSide && height <= kMaxMetafileSide))
        return std::nullopt;
    return QSizeF(width, height);
}

MetafileImage DecodeMetafile(QByteArrayView bytes)
{
    if (bytes.size() > kMaxMetafileBytes)
        return RefusedMetafile(MetafileFault::TooLarge);
    try {
        if (IsEnhanced(bytes))
            return DecodeEnhancedMetafile(bytes);
        if (IsPlaceable(bytes))
            return DecodeWindowsMetafile(bytes);
        if (IsEnhancedCutInHeader(bytes))
            return RefusedMetafile(MetafileFault::Truncated, 0);
    } catch (const platform::Exception&) {
        // A header field outside the bytes: the records' own faults are told by their walk.
        return RefusedMetafile(MetafileFault::BadHeader, 0);
    }
    return RefusedMetafile(MetafileFault::NotMetafile);
}

const MetafileImage& CachedMetafile(QByteArrayView bytes)
{
    return CachedEntry(bytes).Image;
}

bool DrawMetafile(QPainter& painter, const QRectF& target, QByteArrayView bytes, MetafilePlayed* played)
{
    // The entry may leave the cache while the picture plays (a font hook drawing another
    // picture): the player holds the picture itself.
    const std::shared_ptr<const MetafilePicture> picture = CachedEntry(bytes).Image.Picture;
    if (picture == nullptr)
        return false;
    if (!(target.width() > 0 && target.height() > 0))
        return true;
    const MetafilePlayed result = PlayMetafile(painter, target, *picture);
    if (played != nullptr)
        *played = result;
    return true;
}
