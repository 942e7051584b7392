/*
 * Reads and rewrites the parts of a PDF that Qt's engine writes: text maps, page and catalog
 * objects, JPEG image objects, the cross-reference table and the trailer. TextMapsObjects reads
 * each named font's range-based text map, puts in the characters that its private characters stand
 * for, and writes it back as single-glyph entries; PdfUpdate appends such objects as an
 * incremental update whose trailer points back to the file's own table. RgbJpegImageIn and
 * WithGreyJpeg swap a three-channel JPEG for a one-channel one. TrpRecordingDevice records how
 * each swap shifts later bytes, so that WithOffsetsMoved can convert the engine's offsets into
 * offsets in the file.
 */
#include "rpPdfTextMaps.h"

#include <QByteArrayView>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// A text map stream's entries: each glyph (its code in the font) and the UTF-16 units it reads as.
using TextMap = std::map<uint32_t, QByteArray>;

// Reads one to eight hex digits, so the value always fits in 32 bits; for example "1F600" gives
// 0x1F600. `ok` is false when the text is empty, longer than eight digits, or holds a character
// that is not a hex digit.
uint32_t HexValue(QByteArrayView hex, bool& ok)
{
    ok = !hex.isEmpty() && hex.size() <= 8;
    uint32_t value = 0;
    for (const char c : hex) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            ok = false;
            return 0;
        }
        value = value << 4 | uint32_t(digit);
    }
    return value;
}

// The entries of Qt's text map: ranges of glyphs, each read as one character after another from
// the first given, or as the characters listed. False where the text is not such a map.
bool ReadTextMap(const QByteArray& text, TextMap& map)
{
    // Group 1 is the first glyph and group 2 the last, followed by either a starting code (group
    // 3) or a bracketed list of codes (group 4).
    static const QRegularExpression range(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(?:<([0-9A-Fa-f]+)>|\\[([^\\]]*)\\])"));
    static const QRegularExpression listed(QStringLiteral("<([0-9A-Fa-f]+)>"));
    const qsizetype begin = text.indexOf("beginbfrange");
    // Only a map made of ranges alone is taken; a single bfchar entry makes the text not such a
    // map.
    if (begin < 0 || text.contains("beginbfchar"))
        return false;
    const QString ranges = QString::fromLatin1(text.mid(begin));
    for (const QRegularExpressionMatch& entry : range.globalMatch(ranges)) {
        bool ok = true;
        const uint32_t first = HexValue(entry.captured(1).toLatin1(), ok);
        const uint32_t last = ok ? HexValue(entry.captured(2).toLatin1(), ok) : 0;
        // The last glyph may not come before the first, and a range spans at most 65536 glyphs,
        // which bounds the loop below.
        if (!ok || last < first || last - first > 0xFFFF)
            return false;
        if (!entry.captured(3).isEmpty()) {
            const uint32_t start = HexValue(entry.captured(3).toLatin1(), ok);
            if (!ok || start > 0xFFFF)
                return false;
            for (uint32_t glyph = first; glyph <= last; ++glyph) {
                // Each glyph reads as the start code plus its distance from the first glyph: with
                // first 0x10, last 0x12 and start 0x41, glyph 0x11 reads as "0042".
                const auto unit = static_cast<uint16_t>(start + (glyph - first));
                map[glyph] = QByteArray::number(unit, 16).rightJustified(4, '0').toUpper();
            }
            continue;
        }
        uint32_t glyph = first;
        for (const QRegularExpressionMatch& each : listed.globalMatch(entry.captured(4))) {
            // A list holding more codes than the range has glyphs is refused; a shorter list
            // leaves the remaining glyphs without an entry.
            if (glyph > last)
                return false;
            // A listed code is kept as given, upper-cased, so it may hold several UTF-16 units.
            map[glyph++] = each.captured(1).toLatin1().toUpper();
        }
    }
    return true;
}

// A text map of the entries, each glyph alone, as Qt's engine frames its own.
QByteArray WriteTextMap(const TextMap& map)
{
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\n"
                     "endcodespacerange\n";
    // Copied in the map's ascending glyph order so the entries can be split into blocks by index.
    std::vector<std::pair<uint32_t, QByteArray>> entries(map.begin(), map.end());
    // Writes at most 100 entries per beginbfchar block: 250 entries become blocks of 100, 100 and
    // 50.
    for (std::size_t at = 0; at < entries.size(); at += 100) {
        const std::size_t count = std::min<std::size_t>(100, entries.size() - at);
        out += QByteArray::number(qulonglong(count)) + " beginbfchar\n";
        for (std::size_t i = at; i < at + count; ++i)
            out += '<' + QByteArray::number(entries[i].first, 16).rightJustified(4, '0').toUpper() + "> <" +
                   entries[i].second + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// A character as UTF-16 code units in hexadecimal.
QByteArray Utf16Hex(char32_t c)
{
    const auto unit = [](uint32_t u) { return QByteArray::number(u, 16).rightJustified(4, '0').toUpper(); };
    if (c <= 0xFFFF)
        return unit(c);
    // Above the basic plane, a character becomes a surrogate pair: U+1F600 gives v = 0xF600, then
    // D800 + 0x3D and DC00 + 0x200, written "D83DDE00".
    const char32_t v = c - 0x10000;
    return unit(0xD800 + (v >> 10)) + unit(0xDC00 + (v & 0x3FF));
}

// The number a dictionary of the trailer gives a key (an object number for a reference).
bool TrailerNumber(const QByteArray& trailer, const char* key, QByteArray& number)
{
    // Matches "/Key N"; for a reference such as "/Root 5 0 R" it captures the object number 5.
    const QRegularExpression pattern(QStringLiteral("/%1\\s+(\\d+)").arg(QLatin1StringView(key)));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(trailer));
    if (!match.hasMatch())
        return false;
    number = match.captured(1).toLatin1();
    return true;
}

} // namespace

PdfObjects TextMapsObjects(const QByteArray& tail,
                           const std::map<QByteArray, std::map<char16_t, std::u32string>>& readings)
{
    if (readings.empty())
        return {};
    const QString text = QString::fromLatin1(tail);
    // Finds each Type0 font dictionary and captures its BaseFont name and the object number of its
    // ToUnicode stream.
    static const QRegularExpression font(
        QStringLiteral("/Subtype /Type0\\s*/BaseFont /([^\\s/<>\\[\\]()]+)[^>]*?/ToUnicode (\\d+) 0 R"));
    PdfObjects objects;
    for (const QRegularExpressionMatch& match : font.globalMatch(text)) {
        const auto found = readings.find(match.captured(1).toLatin1());
        if (found == readings.end())
            continue;
        const QByteArray number = match.captured(2).toLatin1();
        // The newline anchors the match to the start of a line, so looking for object 1 cannot hit
        // "11 0 obj".
        const qsizetype object = tail.indexOf("\n" + number + " 0 obj");
        const qsizetype stream = object < 0 ? -1 : tail.indexOf("stream\n", object);
        const qsizetype end = stream < 0 ? -1 : tail.indexOf("endstream", stream);
        TextMap map;
        // Adding 7 skips "stream\n". If any named font's map cannot be found or read, the whole
        // result is empty rather than partial.
        if (end < 0 || !ReadTextMap(tail.mid(stream + 7, end - stream - 7), map))
            return {};
        bool changed = false;
        for (auto& [glyph, units] : map) {
            bool ok = true;
            const uint32_t unit = HexValue(units, ok);
            // An entry is replaced only when it is exactly one UTF-16 unit (four hex digits) that
            // the font's readings list as a private character; it becomes the UTF-16 of the
            // characters that character stands for.
            if (const auto real = found->second.find(static_cast<char16_t>(unit)); ok && units.size() == 4 && real != found->second.end()) {
                units.clear();
                for (const char32_t c : real->second)
                    units += Utf16Hex(c);
                changed = true;
            }
        }
        if (!changed)
            continue;
        const QByteArray written = WriteTextMap(map);
        // The rewritten map keeps the old object number, so the update takes its place; the stream
        // is uncompressed and has a direct /Length.
        objects.emplace_back(number, number + " 0 obj\n<< /Length " + QByteArray::number(written.size()) + " >>\nstream\n" +
                                         written + "endstream\nendobj\n");
    }
    return objects;
}

QByteArray TextMapsUpdate(const QByteArray& tail, qint64 tailStart,
                          const std::map<QByteArray, std::map<char16_t, std::u32string>>& readings)
{
    return PdfUpdate(tail, tailStart, TextMapsObjects(tail, readings));
}

QByteArray PageObjectInUnit(const QByteArray& written, int unit)
{
    // The negative lookahead after "/Type /Page" excludes "/Type /Pages", the page tree.
    static const QRegularExpression page(QStringLiteral("(?:^|\\n)(\\d+) 0 obj\\s*<<\\s*/Type /Page(?![A-Za-z])"));
    const QRegularExpressionMatch match = page.match(QString::fromLatin1(written));
    if (!match.hasMatch())
        return {};
    // The match may begin at the newline before the number, so the object's header is searched
    // from there.
    const qsizetype from = written.indexOf(match.captured(1).toLatin1() + " 0 obj", match.capturedStart(0));
    const qsizetype end = written.indexOf("endobj", match.capturedEnd(0));
    if (from < 0 || end < 0)
        return {};
    QByteArray object = written.mid(from, end + 6 - from) + '\n';
    // Inserts /UserUnit directly after "/Type /Page", at an offset relative to the copied object.
    object.insert(match.capturedEnd(0) - from, "\n/UserUnit " + QByteArray::number(unit));
    return object;
}

QByteArray CatalogOfVersion(const QByteArray& head, const QByteArray& tail, const QByteArray& version)
{
    const qsizetype trailerAt = tail.lastIndexOf("trailer");
    QByteArray root;
    // The catalog's number comes from the last trailer in the tail.
    if (trailerAt < 0 || !TrailerNumber(tail.mid(trailerAt), "Root", root))
        return {};
    for (const QByteArray* written : {&head, &tail}) {
        // "N 0 obj" at the start of a line (the head begins with the file's header line).
        const qsizetype from = written->indexOf("\n" + root + " 0 obj");
        const qsizetype type = from < 0 ? -1 : written->indexOf("/Type /Catalog", from);
        const qsizetype end = type < 0 ? -1 : written->indexOf("endobj", type);
        // An "endobj" between the object header and "/Type /Catalog" means the catalog type
        // belongs to a later object, so this object is not taken.
        if (end < 0 || written->mid(from, type - from).contains("endobj"))
            continue;
        // Adding 1 skips the newline that anchored the search.
        QByteArray object = written->mid(from + 1, end + 6 - from - 1) + '\n';
        // Adding 14 moves past "/Type /Catalog" (14 bytes), and subtracting from + 1 makes the
        // offset relative to the copied object.
        object.insert(type + 14 - from - 1, "\n/Version /" + version);
        return object;
    }
    return {};
}

QByteArray PdfUpdate(const QByteArray& tail, qint64 tailStart, const PdfObjects& objects)
{
    if (objects.empty())
        return {};
    const qsizetype trailerAt = tail.lastIndexOf("trailer");
    const qsizetype startxrefAt = tail.lastIndexOf("startxref");
    if (trailerAt < 0 || startxrefAt < trailerAt)
        return {};
    const QByteArray trailer = tail.mid(trailerAt, startxrefAt - trailerAt);
    QByteArray size, root, info;
    if (!TrailerNumber(trailer, "Size", size) || !TrailerNumber(trailer, "Root", root))
        return {};
    const bool hasInfo = TrailerNumber(trailer, "Info", info);
    // The file's last startxref value becomes /Prev, so readers follow the chain back to the
    // original table.
    const QByteArray previous = tail.mid(startxrefAt + 9).trimmed().split('\n').value(0).trimmed();
    bool ok = true;
    previous.toLongLong(&ok);
    if (!ok)
        return {};
    // The update begins right where the tail, and with it the file so far, ends.
    const qint64 updateStart = tailStart + tail.size();
    QByteArray update;
    std::vector<std::pair<QByteArray, qint64>> placed; // object number, where it starts in the file
    for (const auto& [number, object] : objects) {
        placed.emplace_back(number, updateStart + update.size());
        update += object;
    }
    const qint64 xref = updateStart + update.size();
    update += "xref\n";
    // Each object gets a subsection of its own with one 20-byte entry: object 12 at 40960 gives
    // "12 1\n0000040960 00000 n \n".
    for (const auto& [number, at] : placed)
        update += number + " 1\n" + QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    // /Size is copied unchanged, since the update only reuses numbers already in the file.
    update += "trailer\n<<\n/Size " + size + "\n" + (hasInfo ? "/Info " + info + " 0 R\n" : QByteArray()) + "/Root " + root +
              " 0 R\n/Prev " + previous + "\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return update;
}

PdfRgbJpeg RgbJpegImageIn(const QByteArray& written)
{
    // "N 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n ... /Length L 0 R\n ... /Filter /DCTDecode\n>>\nstream\n",
    // the JPEG, "\nendstream\nendobj\nL 0 obj\n" and the JPEG's length.
    static const QRegularExpression length(QStringLiteral("/Length (\\d+) 0 R\n"));
    // The first image dictionary using DCTDecode and DeviceRGB with an indirect /Length is taken;
    // other images are skipped.
    for (qsizetype at = written.indexOf("/Subtype /Image\n"); at >= 0; at = written.indexOf("/Subtype /Image\n", at + 1)) {
        const qsizetype end = written.indexOf(">>\nstream\n", at);
        if (end < 0)
            break;
        const QByteArray dictionary = written.mid(at, end - at);
        const QRegularExpressionMatch lengthRef = length.match(QString::fromLatin1(dictionary));
        if (!dictionary.contains("/Filter /DCTDecode\n") || !dictionary.contains("/ColorSpace /DeviceRGB\n") || !lengthRef.hasMatch())
            continue;
        PdfRgbJpeg found;
        // Adding 12 skips "/ColorSpace ", so the offset lands on "/DeviceRGB".
        found.ColourSpace = at + dictionary.indexOf("/ColorSpace /DeviceRGB\n") + 12;
        // Adding 10 skips ">>\nstream\n".
        found.DataFrom = end + 10;
        const QByteArray close = "\nendstream\nendobj\n" + lengthRef.captured(1).toLatin1() + " 0 obj\n";
        // The JPEG ends where its stream closes, and the length object follows immediately after.
        const qsizetype closed = written.indexOf(close, found.DataFrom);
        if (closed < 0)
            return {};
        found.DataTo = closed;
        found.LengthFrom = closed + close.size();
        found.LengthTo = found.LengthFrom;
        while (found.LengthTo < written.size() && written[found.LengthTo] >= '0' && written[found.LengthTo] <= '9')
            ++found.LengthTo;
        bool ok = false;
        const qlonglong bytes = written.mid(found.LengthFrom, found.LengthTo - found.LengthFrom).toLongLong(&ok);
        // The length object must hold exactly the JPEG's byte count and close right after its
        // digits; otherwise the layout is not the expected one and nothing is returned.
        if (!ok || bytes != found.DataTo - found.DataFrom || !written.mid(found.LengthTo).startsWith("\nendobj\n"))
            return {};
        return found;
    }
    return {};
}

PdfGreyJpeg WithGreyJpeg(const QByteArray& written, const PdfRgbJpeg& found, const QByteArray& jpeg)
{
    PdfGreyJpeg out;
    // "/DeviceGray" is one byte longer than the 10-byte "/DeviceRGB" it replaces; the grey JPEG
    // then takes the place of the old one.
    out.Bytes = written.left(found.ColourSpace) + "/DeviceGray" +
                written.mid(found.ColourSpace + 10, found.DataFrom - found.ColourSpace - 10) + jpeg;
    // The length object after the image stands where the JPEG in its place ends.
    out.Moves.emplace_back(found.DataTo, out.Bytes.size() - found.DataTo);
    out.Bytes += written.mid(found.DataTo, found.LengthFrom - found.DataTo) + QByteArray::number(jpeg.size());
    out.Bytes += written.mid(found.LengthTo);
    // The second move, from the end of the held bytes on, also counts any change in the number of
    // the length's digits.
    out.Moves.emplace_back(written.size(), out.Bytes.size() - written.size());
    return out;
}

QByteArray WithOffsetsMoved(const QByteArray& tail, const std::function<qint64(qint64)>& inFile)
{
    constexpr qsizetype kEntryBytes = 20; // "0000000123 00000 n \n"
    // When "\nxref\n" is missing, −1 + 1 gives 0, which the next check rejects unless the tail
    // itself starts with "xref\n".
    const qsizetype table = tail.startsWith("xref\n") ? 0 : tail.lastIndexOf("\nxref\n") + 1;
    const qsizetype startxref = tail.lastIndexOf("startxref\n");
    if (table <= 0 && !tail.startsWith("xref\n"))
        return {};
    if (startxref < table)
        return {};
    const qsizetype countAt = table + 5;
    const qsizetype countEnd = tail.indexOf('\n', countAt);
    const QList<QByteArray> section = tail.mid(countAt, countEnd - countAt).trimmed().split(' ');
    // Only a single subsection starting at object 0 is taken.
    bool ok = section.size() == 2 && section[0] == "0";
    const qsizetype count = ok ? section[1].toLongLong(&ok) : 0;
    const qsizetype entries = countEnd + 1;
    // The entries, at 20 bytes each, must all fit before startxref.
    if (!ok || count <= 0 || entries + count * kEntryBytes > startxref)
        return {};
    QByteArray moved = tail;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype entry = entries + i * kEntryBytes;
        // Byte 17 of an entry is its type; free entries ('f') hold no offset to move.
        if (tail[entry + 17] != 'n')
            continue;
        const qint64 offset = tail.mid(entry, 10).toLongLong(&ok);
        if (!ok)
            return {};
        moved.replace(entry, 10, QByteArray::number(inFile(offset)).rightJustified(10, '0'));
    }
    const qsizetype numberAt = startxref + 10;
    const qsizetype numberEnd = tail.indexOf('\n', numberAt);
    const qint64 xref = tail.mid(numberAt, numberEnd - numberAt).trimmed().toLongLong(&ok);
    if (!ok || numberEnd < 0)
        return {};
    // The startxref value is moved too, so it names the table's position in the file.
    return moved.left(numberAt) + QByteArray::number(inFile(xref)) + moved.mid(numberEnd);
}

TrpRecordingDevice::TrpRecordingDevice(QIODevice* target) : target_(target) {}

void TrpRecordingDevice::Hold()
{
    holding_ = true;
    // heldFrom_ marks where the held bytes start in the engine's count, which anchors the moves
    // PutHeld records.
    held_.clear();
    heldFrom_ = engineWritten_;
}

bool TrpRecordingDevice::PutHeld(const QByteArray& bytes, const std::vector<std::pair<qsizetype, qsizetype>>& moves)
{
    // New moves add to the shift already in effect. A zero move is kept only once an earlier move
    // exists, so Moved() stays false while nothing has shifted.
    const qint64 before = moves_.empty() ? 0 : moves_.back().second;
    for (const auto& [from, by] : moves)
        if (by != 0 || !moves_.empty())
            moves_.emplace_back(heldFrom_ + from, before + by);
    holding_ = false;
    // Only bytes the target accepted count as written, and only those are recorded.
    const qint64 done = target_->write(bytes);
    if (done > 0) {
        written_ += done;
        if (recording_)
            recorded_.append(bytes.constData(), done);
    }
    held_.clear();
    // A partial write returns false.
    return done == bytes.size();
}

// upper_bound finds the first move that starts past `offset`; the move before it applies. With the
// single move (5000, −1799), offset 4000 stays 4000 and 6000 becomes 4201.
qint64 TrpRecordingDevice::InFile(qint64 offset) const
{
    // The moves are in the order of the engine's bytes.
    const auto after = std::upper_bound(moves_.begin(), moves_.end(), offset,
                                        [](qint64 at, const std::pair<qint64, qint64>& move) { return at < move.first; });
    return after == moves_.begin() ? offset : offset + std::prev(after)->second;
}

void TrpRecordingDevice::Record()
{
    recording_ = true;
    recorded_.clear();
}

void TrpRecordingDevice::StopRecording()
{
    recording_ = false;
    recorded_.clear();
}

qint64 TrpRecordingDevice::writeData(const char* data, qint64 length)
{
    // The engine's count includes held bytes, so offsets the engine later writes match this count.
    engineWritten_ += length;
    if (holding_) {
        held_.append(data, length);
        // Held bytes are reported as written so the engine continues normally.
        return length;
    }
    const qint64 done = target_->write(data, length);
    if (done > 0) {
        written_ += done;
        if (recording_)
            recorded_.append(data, done);
    }
    return done;
}
