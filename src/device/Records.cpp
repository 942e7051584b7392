/*
 * Implements the record helpers declared in Records.h: the throwing range checks behind field and
 * index access, the archive marker, date and check word, and the decoding of a journal time stamp.
 * JournalTime tries the date-time in bytes 0..5 first and looks at bytes 0..3 only when that
 * decode fails.
 */
#include "Records.h"

#include "Daxutil.h"
#include "comm/Crc16.h"
#include "comm/Sysutil.h"

namespace dax_namespace {

namespace record_detail {

void ThrowFieldOutsideRecord(size_t offset, size_t width, size_t size)
{
    throw platform::Exception(FormatText(kRecordFieldFormat, offset, width, size));
}

size_t CheckIndex(size_t number, size_t count)
{
    // Numbers are 1-based, so callers subtract 1 to get the offset. With count 6, both 0 and 7
    // throw, while 6 is returned unchanged.
    if (number < 1 || number > count)
        throw platform::Exception(FormatText(kRecordFieldNumberFormat, number, count));
    return number;
}

ArchiveRecordMarker ArchiveMarkerOf(std::span<const uint8_t> bytes)
{
    const auto head = bytes.first(4);
    if (AllBytesEqual(head, 0x00))
        return ArchiveRecordMarker::Skipped;
    if (AllBytesEqual(head, 0xFF))
        return ArchiveRecordMarker::Empty;
    return ArchiveRecordMarker::None;
}

DateTimeValue ArchiveDateOf(std::span<const uint8_t> bytes)
{
    return DeviceDateToDateTime(bytes.first<3>());
}

uint16_t ArchiveCheckWordOf(std::span<const uint8_t> bytes)
{
    return Crc16Ccitt(bytes.first(kArchiveCheckedSize));
}

} // namespace record_detail

std::string JournalDateTimeText(DateTimeValue value)
{
    return FormatDateTime("dd'/'mm'/'yy hh:nn:ss", value);
}

JournalTimeStamp JournalTime(const JournalStruct& record)
{
    JournalTimeStamp stamp;
    DateTimeValue value = 0;
    // On failure the decoder may already have left the date alone in stamp.time, and the fallback
    // branches keep it. On success the full value replaces it and kind stays Valid.
    if (DeviceDateTimeToDateTime(std::span<const uint8_t>(record.bytes).first<6>(), value, &stamp.time)) {
        stamp.time = value;
        stamp.text = JournalDateTimeText(value);
        return stamp;
    }
    // Only a failed decode reaches here. Bytes 0..3 then separate page markers from a merely
    // incorrect time.
    const auto head = std::span<const uint8_t>(record.bytes).first(4);
    if (AllBytesEqual(head, 0x00)) {
        stamp.kind = JournalTimeKind::SkippedPage;
        stamp.text = kSkippedPageText;
    } else if (AllBytesEqual(head, 0xFF)) {
        stamp.kind = JournalTimeKind::EmptyPage;
        stamp.text = kEmptyPageText;
    } else {
        stamp.kind = JournalTimeKind::IncorrectTime;
        stamp.text = kIncorrectTimeText;
    }
    return stamp;
}

std::string JournalTimeText(const JournalStruct& record)
{
    return JournalTime(record).text;
}

} // namespace dax_namespace
