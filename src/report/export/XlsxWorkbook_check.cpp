// Whether a workbook file libxlsxwriter wrote is whole. The library does not tell every write
// the system refused: a part it kept in a temporary file of its own may come out cut short
// (the sheet's XML ending in the middle of a row) and still be packed into a sound zip, and
// the zip itself may be cut short or miss a piece. So the file is read back as a reader would:
// its central directory, at the end, must lie where the end record says; each entry's local
// header where the directory says; each entry must inflate to its size and checksum; and each
// XML part must be well-formed to its end, each picture end with its last chunk.
#include "XlsxWorkbook.h"

#include "platform/Files.h"

#include <QXmlStreamReader>

#include <zlib.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndBytes = 22;
constexpr size_t kMaxComment = 0xFFFF;
constexpr uint32_t kWide32 = 0xFFFFFFFF; // a field whose value is in the zip64 extra field
constexpr size_t kChunk = 64 * 1024;

std::vector<uint8_t> ReadAt(int fd, uint64_t offset, size_t count)
{
    std::vector<uint8_t> bytes(count);
    bytes.resize(platform::ReadAt(fd, offset, bytes));
    return bytes;
}

uint64_t Little(const std::vector<uint8_t>& bytes, size_t at, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
    return value;
}

struct Entry {
    std::string name;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t packed = 0;
    uint64_t size = 0;
    uint64_t local = 0;
};

// What the content of one entry must be, checked as it inflates.
class ContentCheck {
public:
    explicit ContentCheck(const std::string& name)
        : xml_(name.ends_with(".xml") || name.ends_with(".rels")), png_(name.ends_with(".png"))
    {
    }
    void Add(const char* bytes, size_t count)
    {
        if (xml_) {
            reader_.addData(QByteArray(bytes, static_cast<qsizetype>(count)));
            Read();
        }
        if (png_) {
            tail_.append(bytes, count);
            if (tail_.size() > kPngEnd.size())
                tail_.erase(0, tail_.size() - kPngEnd.size());
        }
    }
    bool Whole()
    {
        if (xml_) {
            Read();
            // The root element closed, and nothing damaged before it.
            return !failed_ && seenRoot_ && depth_ == 0;
        }
        return !png_ || tail_ == std::string(kPngEnd.data(), kPngEnd.size());
    }

private:
    // The picture's last chunk: IEND, empty, with its checksum.
    static constexpr std::array<char, 12> kPngEnd = {0, 0, 0, 0, 'I', 'E', 'N', 'D', '\xAE', '\x42', '\x60', '\x82'};

    void Read()
    {
        while (!reader_.atEnd()) {
            const QXmlStreamReader::TokenType token = reader_.readNext();
            if (token == QXmlStreamReader::StartElement) {
                seenRoot_ = true;
                ++depth_;
            } else if (token == QXmlStreamReader::EndElement) {
                --depth_;
            }
            if (token == QXmlStreamReader::Invalid) {
                // More data may finish what the reader stopped at; anything else is damage.
                if (reader_.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                    failed_ = true;
                return;
            }
        }
    }

    bool xml_;
    bool png_;
    QXmlStreamReader reader_;
    bool seenRoot_ = false;
    int depth_ = 0; // elements open
    bool failed_ = false;
    std::string tail_;
};

bool EntryIsWhole(int fd, const Entry& entry, uint64_t dataEnd)
{
    const std::vector<uint8_t> local = ReadAt(fd, entry.local, 30);
    if (local.size() < 30 || Little(local, 0, 4) != kLocalSignature)
        return false;
    const uint64_t data = entry.local + 30 + Little(local, 26, 2) + Little(local, 28, 2);
    if (data > dataEnd || entry.packed > dataEnd - data)
        return false;
    ContentCheck content(entry.name);
    uLong crc = crc32(0, nullptr, 0);
    uint64_t produced = 0;
    z_stream zip{};
    const bool deflated = entry.method == Z_DEFLATED;
    if (!deflated && (entry.method != 0 || entry.packed != entry.size))
        return false;
    if (deflated && inflateInit2(&zip, -MAX_WBITS) != Z_OK)
        return false;
    std::vector<uint8_t> out(kChunk);
    bool ended = !deflated;
    bool sound = true;
    for (uint64_t done = 0; sound && done < entry.packed;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kChunk, entry.packed - done));
        std::vector<uint8_t> in = ReadAt(fd, data + done, count);
        if (in.size() != count) {
            sound = false;
            break;
        }
        done += count;
        if (!deflated) {
            crc = crc32(crc, in.data(), static_cast<uInt>(in.size()));
            produced += in.size();
            content.Add(reinterpret_cast<const char*>(in.data()), in.size());
            continue;
        }
        zip.next_in = in.data();
        zip.avail_in = static_cast<uInt>(in.size());
        while (sound && !ended && (zip.avail_in > 0 || zip.avail_out == 0)) {
            zip.next_out = out.data();
            zip.avail_out = static_cast<uInt>(out.size());
            const int status = inflate(&zip, Z_NO_FLUSH);
            const size_t made = out.size() - zip.avail_out;
            crc = crc32(crc, out.data(), static_cast<uInt>(made));
            produced += made;
            content.Add(reinterpret_cast<const char*>(out.data()), made);
            if (status == Z_STREAM_END)
                ended = true;
            else if (status != Z_OK && !(status == Z_BUF_ERROR && zip.avail_in == 0))
                sound = false;
            if (made == 0 && zip.avail_in == 0)
                break;
        }
    }
    if (deflated)
        inflateEnd(&zip);
    return sound && ended && produced == entry.size && crc == entry.crc && content.Whole();
}

// The value of a 32-bit field, from the zip64 extra field when it is full.
bool WideValue(const std::vector<uint8_t>& extra, size_t& at, uint64_t& value)
{
    if (value != kWide32)
        return true;
    if (at + 8 > extra.size())
        return false;
    value = Little(extra, at, 8);
    at += 8;
    return true;
}

bool ReadZip64Fields(const std::vector<uint8_t>& extra, Entry& entry)
{
    if (entry.size != kWide32 && entry.packed != kWide32 && entry.local != kWide32)
        return true;
    for (size_t at = 0; at + 4 <= extra.size();) {
        const uint64_t id = Little(extra, at, 2);
        const size_t length = static_cast<size_t>(Little(extra, at + 2, 2));
        if (at + 4 + length > extra.size())
            return false;
        if (id == 1) {
            const std::vector<uint8_t> field(extra.begin() + static_cast<ptrdiff_t>(at + 4),
                                             extra.begin() + static_cast<ptrdiff_t>(at + 4 + length));
            size_t in = 0;
            return WideValue(field, in, entry.size) && WideValue(field, in, entry.packed) &&
                   WideValue(field, in, entry.local);
        }
        at += 4 + length;
    }
    return false;
}

} // namespace

bool WorkbookFileIsWhole(int fd, uint64_t size)
{
    if (size < kEndBytes)
        return false;
    // The end record, found from the file's end over the longest comment it may carry.
    const uint64_t searchFrom = size > kEndBytes + kMaxComment ? size - kEndBytes - kMaxComment : 0;
    const std::vector<uint8_t> tail = ReadAt(fd, searchFrom, static_cast<size_t>(size - searchFrom));
    std::optional<uint64_t> end;
    for (size_t at = tail.size() - kEndBytes + 1; at-- > 0;) {
        if (Little(tail, at, 4) == kEndSignature && at + kEndBytes + Little(tail, at + 20, 2) == tail.size()) {
            end = searchFrom + at;
            break;
        }
    }
    if (!end)
        return false;
    const size_t e = static_cast<size_t>(*end - searchFrom);
    uint64_t entries = Little(tail, e + 10, 2);
    uint64_t directorySize = Little(tail, e + 12, 4);
    uint64_t directory = Little(tail, e + 16, 4);
    uint64_t directoryEnd = *end;
    if (entries == 0xFFFF || directorySize == kWide32 || directory == kWide32) {
        if (*end < 20)
            return false;
        const std::vector<uint8_t> locator = ReadAt(fd, *end - 20, 20);
        if (locator.size() < 20 || Little(locator, 0, 4) != kZip64LocatorSignature)
            return false;
        directoryEnd = Little(locator, 8, 8);
        const std::vector<uint8_t> end64 = ReadAt(fd, directoryEnd, 56);
        if (end64.size() < 56 || Little(end64, 0, 4) != kZip64EndSignature)
            return false;
        entries = Little(end64, 32, 8);
        directorySize = Little(end64, 40, 8);
        directory = Little(end64, 48, 8);
    }
    if (directory > directoryEnd || directoryEnd - directory != directorySize || entries == 0)
        return false;
    const std::vector<uint8_t> central = ReadAt(fd, directory, static_cast<size_t>(directorySize));
    if (central.size() != directorySize)
        return false;
    size_t at = 0;
    for (uint64_t i = 0; i < entries; ++i) {
        if (at + 46 > central.size() || Little(central, at, 4) != kCentralSignature)
            return false;
        Entry entry;
        entry.method = static_cast<uint16_t>(Little(central, at + 10, 2));
        entry.crc = static_cast<uint32_t>(Little(central, at + 16, 4));
        entry.packed = Little(central, at + 20, 4);
        entry.size = Little(central, at + 24, 4);
        const size_t nameLength = static_cast<size_t>(Little(central, at + 28, 2));
        const size_t extraLength = static_cast<size_t>(Little(central, at + 30, 2));
        const size_t commentLength = static_cast<size_t>(Little(central, at + 32, 2));
        entry.local = Little(central, at + 42, 4);
        const size_t next = at + 46 + nameLength + extraLength + commentLength;
        if (next > central.size())
            return false;
        entry.name.assign(reinterpret_cast<const char*>(central.data()) + at + 46, nameLength);
        const std::vector<uint8_t> extra(central.begin() + static_cast<ptrdiff_t>(at + 46 + nameLength),
                                         central.begin() + static_cast<ptrdiff_t>(at + 46 + nameLength + extraLength));
        if (!ReadZip64Fields(extra, entry) || !EntryIsWhole(fd, entry, directory))
            return false;
        at = next;
    }
    return at == central.size();
}
