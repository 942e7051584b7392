/*
 * Reads a font's name table and builds a smaller one from it. Load takes the header and checks
 * that the records and the start of string storage lie in the table. GetName and SubsetTable both
 * walk the records from namerecord_ptr and find each string at string_storage_ptr plus the
 * record's offset, so Load must run first. SubsetTable writes a format 0 table of the records it
 * keeps, plus the single stretch of storage their strings cover.
 */
#include "rpNameTableClass.h"

#include "report/model/rpStreams.h"

#include "platform/ByteOrder.h"

#include <algorithm>

namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kRecordSize = 12;
// Language IDs from 0x8000 refer to language-tag records, which only format 1 tables carry, so the
// format 0 subset drops them.
constexpr uint16_t kFirstLanguageTag = 0x8000;

} // namespace

void NameTableClass::Load(const TTFBytes& font)
{
    const TTFBytes t = TableBytes(font);
    name_header.TableVersion = t.UInt16(0);
    name_header.Count = t.UInt16(2);
    name_header.stringOffset = t.UInt16(4);
    namerecord_ptr = kHeaderSize;
    string_storage_ptr = name_header.stringOffset;
    t.Check(namerecord_ptr, kRecordSize * name_header.Count);
    t.Check(string_storage_ptr, 0);
}

QString NameTableClass::GetName(const TTFBytes& font, uint16_t nameID) const
{
    const TTFBytes t = TableBytes(font);
    for (size_t i = 0; i < name_header.Count; ++i) {
        const size_t record = namerecord_ptr + kRecordSize * i;
        const uint16_t platform = t.UInt16(record);
        const uint16_t encoding = t.UInt16(record + 2);
        // Only Unicode-platform records, or Windows platform 3 encoding 1 records, with the
        // requested name ID qualify; the first in record order wins.
        if (!((platform == 3 && encoding == 1) || platform == 0) || t.UInt16(record + 6) != nameID)
            continue;
        const uint16_t length = t.UInt16(record + 8);
        const uint16_t offset = t.UInt16(record + 10);
        const TTFBytes text = t.Sub(size_t{string_storage_ptr} + offset, length);
        // Two bytes make one big-endian UTF-16 unit, so an odd length drops the last byte; for
        // example, 7 bytes give 3 units.
        QString name(length / 2, Qt::Uninitialized);
        for (qsizetype k = 0; k < name.size(); ++k)
            name[k] = QChar(text.UInt16(2 * static_cast<size_t>(k)));
        // The text goes through StringToAnsi and back, so it holds only what that conversion
        // keeps.
        return AnsiToString(StringToAnsi(name));
    }
    return {};
}

std::vector<uint8_t> NameTableClass::SubsetTable(const TTFBytes& font) const
{
    const TTFBytes t = TableBytes(font);
    struct Kept {
        size_t record;
        size_t start; // of the string in the table
        uint16_t length;
    };
    std::vector<Kept> kept;
    size_t first = t.Size();
    size_t end = 0;
    // The storage offset is a 16-bit field: records beyond the ones it can follow are left out.
    constexpr size_t kMaxRecords = (0xFFFF - kHeaderSize) / kRecordSize;
    for (size_t i = 0; i < name_header.Count && kept.size() < kMaxRecords; ++i) {
        const size_t record = namerecord_ptr + kRecordSize * i;
        const uint16_t language = t.UInt16(record + 4);
        const uint16_t length = t.UInt16(record + 8);
        const size_t start = size_t{string_storage_ptr} + t.UInt16(record + 10);
        // The length test runs only once start ≤ size holds and subtracts instead of adding, so
        // start + length cannot overflow.
        if (language >= kFirstLanguageTag || start > t.Size() || length > t.Size() - start)
            continue;
        kept.push_back({record, start, length});
        first = std::min(first, start);
        end = std::max(end, start + length);
    }
    // The storage is the stretch of the old one the kept strings use, so the table never
    // grows, however the strings share or overlap their bytes.
    const size_t storage = kept.empty() ? 0 : end - first;
    std::vector<uint8_t> table;
    platform::AppendBigEndian<uint16_t>(table, 0); // format 0
    platform::AppendBigEndian<uint16_t>(table, static_cast<uint16_t>(kept.size()));
    platform::AppendBigEndian<uint16_t>(table, static_cast<uint16_t>(kHeaderSize + kRecordSize * kept.size()));
    for (const Kept& k : kept) {
        for (size_t field = 0; field < 8; field += 2) // platform, encoding, language, name
            platform::AppendBigEndian<uint16_t>(table, t.UInt16(k.record + field));
        platform::AppendBigEndian<uint16_t>(table, k.length);
        platform::AppendBigEndian<uint16_t>(table, static_cast<uint16_t>(k.start - first));
    }
    if (storage > 0) {
        const std::span<uint8_t> bytes = t.Span(first, storage);
        table.insert(table.end(), bytes.begin(), bytes.end());
    }
    return table;
}
