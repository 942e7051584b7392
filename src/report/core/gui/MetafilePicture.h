#pragma once

// What the metafile decoder hands the player: the metafile's bytes with the list of its
// records that passed the checks, in drawing order, and the facts of its header that place
// the picture. Every field a record's check vouches for lies inside that record.

#include "platform/ByteOrder.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <span>
#include <vector>

// One checked record: its type (an EMF record type or a WMF function), where it starts in
// the bytes and how many bytes it holds, its type and size fields included, and its number in
// the file (1 the first after the header).
struct MetafileRecordRef {
    uint32_t Type = 0;
    uint32_t Offset = 0;
    uint32_t Size = 0;
    uint32_t Number = 0;
};

struct MetafilePicture {
    bool Enhanced = false;                  // EMF, else placeable WMF
    QByteArray Bytes;                       // the metafile as it came
    std::vector<MetafileRecordRef> Records; // checked, in order; the header and the end left out
    QSizeF Size;                            // the frame in pixels at 96 per inch
    int Objects = 0;                        // slots of the object table (EMF handles, WMF objects)
    // EMF: the frame in pixels of the reference device, and that device's pixels per millimetre.
    QRectF DeviceFrame;
    double PixelsPerMmX = 96 / 25.4;
    double PixelsPerMmY = 96 / 25.4;
    // WMF: the placeable header's box, in the metafile's logical units.
    QRectF PlaceableBox;
    // Records left out because their bitmap is in a form not drawn here (sound, but an old
    // header, or JPEG or PNG rows Qt's readers cannot size): how many, and the first one's number.
    int64_t Unplayable = 0;
    int64_t FirstUnplayable = -1;

    // What the picture holds in memory, for a cache that counts bytes.
    qsizetype MemoryBytes() const
    {
        return qsizetype(sizeof(MetafilePicture)) + Bytes.size() +
               qsizetype(Records.capacity() * sizeof(MetafileRecordRef));
    }
};

// The bytes of one record, read at offsets from its start. A field that does not lie wholly
// inside the record throws platform::Exception, so a check that forgets a bound refuses the
// record instead of reading past it.
class MetafileRecordView {
public:
    explicit MetafileRecordView(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    MetafileRecordView(const MetafilePicture& picture, const MetafileRecordRef& record)
        : bytes_(reinterpret_cast<const uint8_t*>(picture.Bytes.constData()) + record.Offset, record.Size)
    {
    }

    size_t Size() const { return bytes_.size(); }
    bool Has(uint64_t at, uint64_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
    std::span<const uint8_t> Bytes() const { return bytes_; }
    // The `count` bytes at `at`; throws when they are not all inside the record.
    std::span<const uint8_t> Span(uint64_t at, uint64_t count) const
    {
        if (!Has(at, count))
            platform::ThrowFieldOutsideData(size_t(at), size_t(count), bytes_.size());
        return bytes_.subspan(size_t(at), size_t(count));
    }

    uint8_t U8(uint64_t at) const { return platform::ReadLittleEndian<uint8_t>(bytes_, Offset(at)); }
    uint16_t U16(uint64_t at) const { return platform::ReadLittleEndian<uint16_t>(bytes_, Offset(at)); }
    int16_t I16(uint64_t at) const { return platform::ReadLittleEndian<int16_t>(bytes_, Offset(at)); }
    uint32_t U32(uint64_t at) const { return platform::ReadLittleEndian<uint32_t>(bytes_, Offset(at)); }
    int32_t I32(uint64_t at) const { return platform::ReadLittleEndian<int32_t>(bytes_, Offset(at)); }
    float F32(uint64_t at) const { return platform::ReadLittleEndian<float>(bytes_, Offset(at)); }

private:
    // An offset past what size_t holds is outside any record.
    size_t Offset(uint64_t at) const { return at > bytes_.size() ? bytes_.size() + 1 : size_t(at); }

    std::span<const uint8_t> bytes_;
};
