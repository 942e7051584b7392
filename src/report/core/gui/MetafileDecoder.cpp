#include "MetafileDecoder.h"

#include "MetafileDecoder_checks.h"
#include "MetafileDib.h"
#include "MetafileRecords.h"

#include "platform/Exceptions.h"

#include <cmath>
#include <cstring>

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
        return Verdict::Unplayable;
    case DibVerdict::TooManyPixels:
        return Verdict::BitmapTooLarge;
    case DibVerdict::PastBudget:
        return Verdict::BitmapsTooLarge;
    case DibVerdict::Lying:
        break;
    }
    return Verdict::Fail;
}

MetafileFault FaultOf(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Keep:
    case Verdict::Drop:
    case Verdict::Unplayable:
        return MetafileFault::None;
    case Verdict::BitmapTooLarge:
        return MetafileFault::BitmapTooLarge;
    case Verdict::BitmapsTooLarge:
        return MetafileFault::BitmapsTooLarge;
    case Verdict::RegionTooLarge:
        return MetafileFault::RegionTooLarge;
    case Verdict::Fail:
        break;
    }
    return MetafileFault::BadRecord;
}

Verdict RegionDataVerdict(const MetafileRecordView& r, uint64_t at, uint64_t size)
{
    // The header: its size (32), the type (1, rectangles), the count, the bytes of the
    // rectangles and the bounds; then the rectangles of 16 bytes each.
    constexpr uint64_t kHeader = 32;
    if (size < kHeader || !r.Has(at, size) || r.U32(at) != kHeader || r.U32(at + 4) != 1)
        return Verdict::Fail;
    const uint64_t count = r.U32(at + 8);
    if (count > uint64_t(kMaxMetafileRegionRects))
        return Verdict::RegionTooLarge;
    return kHeader + count * 16 <= size ? Verdict::Keep : Verdict::Fail;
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

namespace {

MetafileImage Decode(QByteArrayView bytes, const QByteArray* whole)
{
    if (bytes.size() > kMaxMetafileBytes)
        return RefusedMetafile(MetafileFault::TooLarge);
    try {
        if (IsEnhanced(bytes))
            return DecodeEnhancedMetafile(bytes, whole);
        if (IsPlaceable(bytes))
            return DecodeWindowsMetafile(bytes, whole);
        if (IsEnhancedCutInHeader(bytes))
            return RefusedMetafile(MetafileFault::Truncated, 0);
    } catch (const platform::Exception&) {
        // A header field outside the bytes: the records' own faults are told by their walk.
        return RefusedMetafile(MetafileFault::BadHeader, 0);
    }
    return RefusedMetafile(MetafileFault::NotMetafile);
}

} // namespace

MetafileImage DecodeMetafile(QByteArrayView bytes)
{
    return Decode(bytes, nullptr);
}

MetafileImage DecodeMetafile(const QByteArray& bytes)
{
    return Decode(QByteArrayView(bytes), IsRawData(bytes) ? nullptr : &bytes);
}

bool IsRawData(const QByteArray& bytes)
{
    // An array made by QByteArray::fromRawData has no data block of its own (reading its
    // pointer changes nothing; Qt declares the accessor without const).
    return !bytes.isEmpty() && const_cast<QByteArray&>(bytes).data_ptr().d_ptr() == nullptr;
}
