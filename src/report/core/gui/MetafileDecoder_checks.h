#pragma once

// What the two formats' record checks share (MetafileDecoder_emf.cpp, MetafileDecoder_wmf.cpp):
// the verdicts, the region check and the refusal.

#include "MetafileDecoder.h"
#include "MetafileLimits.h"
#include "MetafilePicture.h"

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <span>

enum class Verdict {
    Keep, // sound: the player plays it
    Drop, // sound but nothing to play (EMF+ and other comments, escapes, palettes, unknown types)
    Fail, // contradicts itself or its file: the metafile is refused
    Unplayable, // sound, but its bitmap is in a form not drawn here: left out, and counted
    // Sound, but past a limit of what is drawn: the metafile is refused, saying which.
    BitmapTooLarge,  // a bitmap of more than kMaxMetafileBitmapPixels
    BitmapsTooLarge, // past the pixels all its bitmaps may have together
    RegionTooLarge,  // a region of more than kMaxMetafileRegionRects rectangles
};

// The refusal a record's verdict gives the metafile.
MetafileFault FaultOf(Verdict verdict);

enum class DibVerdict;

// What a bitmap's check makes of its record: a sound bitmap is kept, one the player cannot draw
// leaves out its record only, a lying one fails the metafile.
Verdict VerdictOf(DibVerdict verdict);

// A region's data (RGNDATA: a 32-byte header, then its rectangles) of `size` bytes at `at`:
// a rectangle list that the header counts and the size holds (Keep), kMaxMetafileRegionRects
// at most (RegionTooLarge), else Fail.
Verdict RegionDataVerdict(const MetafileRecordView& record, uint64_t at, uint64_t size);

MetafileImage RefusedMetafile(MetafileFault fault, int64_t record = -1);

// What a format's walk reads at the start of a record: its type and its size in bytes, or the
// fault of a record that cannot be there, or the end of the metafile.
struct RecordHead {
    uint32_t Type = 0;
    uint64_t Size = 0;
    MetafileFault Fault = MetafileFault::None;
    bool End = false;
};

// Walks the records from `at` (the first is number 1): `head` reads each record's head from the
// file's view, `check` judges the record (a field it reads past the record fails it), and the
// records kept join the picture, which is the answer when the walk reaches the end. The
// picture then takes the bytes: `whole` shared when given (the bytes `all` views), else a
// copy; a refused one takes none.
template <class Head, class Check>
MetafileImage WalkRecords(std::span<const uint8_t> all, const QByteArray* whole, uint64_t at,
                          std::shared_ptr<MetafilePicture> picture, Head head, Check check)
{
    const MetafileRecordView file(all);
    for (int64_t index = 1;; ++index) {
        if (index > kMaxMetafileRecords)
            return RefusedMetafile(MetafileFault::TooManyRecords, index);
        const RecordHead record = head(file, at);
        if (record.Fault != MetafileFault::None)
            return RefusedMetafile(record.Fault, index);
        if (record.End)
            break;
        Verdict verdict = Verdict::Fail;
        try {
            verdict = check(MetafileRecordView(all.subspan(size_t(at), size_t(record.Size))), record.Type);
        } catch (const platform::Exception&) {
            verdict = Verdict::Fail;
        }
        if (verdict == Verdict::Unplayable) {
            if (picture->Unplayable++ == 0)
                picture->FirstUnplayable = index;
        } else if (verdict != Verdict::Keep && verdict != Verdict::Drop) {
            return RefusedMetafile(FaultOf(verdict), index);
        }
        if (verdict == Verdict::Keep)
            picture->Records.push_back(
                MetafileRecordRef{record.Type, uint32_t(at), uint32_t(record.Size), uint32_t(index)});
        at += record.Size;
    }
    picture->Records.shrink_to_fit();
    picture->Bytes =
        whole != nullptr ? *whole : QByteArray(reinterpret_cast<const char*>(all.data()), qsizetype(all.size()));
    MetafileImage image;
    image.Size = picture->Size;
    image.Picture = std::move(picture);
    return image;
}

// The checks of each format: the picture, or the refusal with the record at fault.
MetafileImage DecodeEnhancedMetafile(QByteArrayView bytes, const QByteArray* whole);
MetafileImage DecodeWindowsMetafile(QByteArrayView bytes, const QByteArray* whole);
