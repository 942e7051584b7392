/*
 * Implements TrpWideStrings, an ordered list of text lines each paired with an int32 value,
 * together with code-page conversion helpers. Lines are joined into one text with CRLF after every
 * line. ReadLine splits text back, ending a line at CR, LF, CRLF or the line separator and the
 * whole text at a character of code 0. Streams are written as UTF-16 little-endian behind its
 * two-byte mark; reading recognizes that mark or the UTF-8 one and otherwise assumes UTF-8. The
 * helpers map a charset id to a code page and encode or decode through Qt's codecs.
 */
#include "rpWideStrings.h"

#include "rpRes.h"
#include "rpStreams.h"
#include "rpTaggedValues.h"

#include "report/core/Charsets.h"
#include "report/core/CodePageText.h"
#include "report/script/sc_iconsts.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>

namespace {

constexpr char16_t kLineSeparator = 0x2028;

// Each pair of bytes gives one UTF-16 code unit, low byte first, and an odd last byte is dropped.
// Example: bytes 41 00 give the unit 0x0041.
QString Utf16LittleEndian(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return text;
}

} // namespace

int TrpWideStrings::Add(const QString& text)
{
    // New lines carry the value 0; the result is the new line's index.
    entries_.push_back({text, 0});
    return Count() - 1;
}

int TrpWideStrings::AddObject(const QString& text, int32_t value)
{
    const int index = Add(text);
    PutObject(index, value);
    return index;
}

void TrpWideStrings::AddStrings(const TrpWideStrings& strings)
{
    // std::vector::insert may not take a range from the vector itself, so the entries are copied
    // first; the list then holds its lines twice.
    if (&strings == this) {
        const std::vector<Entry> copy = entries_;
        entries_.insert(entries_.end(), copy.begin(), copy.end());
        return;
    }
    entries_.insert(entries_.end(), strings.entries_.begin(), strings.entries_.end());
}

QString TrpWideStrings::Strings(int index) const
{
    // Out-of-range indices give an empty string here and 0 in Objects rather than throwing;
    // PutObject likewise ignores them.
    return index >= 0 && index < Count() ? entries_[static_cast<size_t>(index)].Text : QString();
}

int32_t TrpWideStrings::Objects(int index) const
{
    return index >= 0 && index < Count() ? entries_[static_cast<size_t>(index)].Value : 0;
}

void TrpWideStrings::PutObject(int index, int32_t value)
{
    if (index >= 0 && index < Count())
        entries_[static_cast<size_t>(index)].Value = value;
}

void TrpWideStrings::Insert(int index, const QString& text)
{
    // An index inside the list replaces that line's text and keeps its value; only Count appends,
    // and any other index throws.
    if (index >= 0 && index < Count())
        entries_[static_cast<size_t>(index)].Text = text;
    else if (index == Count())
        Add(text);
    else
        throw platform::Exception(ResourceText(u"wsOutOfBounds").toStdString());
}

void TrpWideStrings::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw platform::Exception(FormatScMessage(TscMessage::SListIndexError, QString::number(index)).toStdString());
    entries_.erase(entries_.begin() + index);
}

int TrpWideStrings::IndexOf(QStringView text) const
{
    // Exact, case-sensitive comparison; the first match wins.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Text == text)
            return static_cast<int>(i);
    return -1;
}

void TrpWideStrings::Assign(const TrpWideStrings& source)
{
    if (&source != this)
        entries_ = source.entries_;
}

void TrpWideStrings::Assign(const QStringList& source)
{
    // Lines taken from a QStringList get the value 0, and AssignTo drops the values.
    entries_.clear();
    for (const QString& line : source)
        Add(line);
}

void TrpWideStrings::AssignTo(QStringList& destination) const
{
    destination.clear();
    for (const Entry& entry : entries_)
        destination.append(entry.Text);
}

QString TrpWideStrings::Text() const
{
    // Every line, the last included, is followed by CRLF; an empty list gives an empty string.
    QString text;
    for (const Entry& entry : entries_) {
        text += entry.Text;
        text += u"\r\n";
    }
    return text;
}

// Returns the text up to `characters` characters, counting a surrogate pair as one and an empty
// line as one, while breaks after non-empty lines cost nothing. Example: lines "ab", "", "cd" with
// 3 give "ab\r\n\r\n" and cut true: "ab" takes two, the empty line the third, and "cd" gets none.
// A budget ending exactly at a line's end appends that line with its break without setting cut.
QString TrpWideStrings::Text(qsizetype characters, bool& cut) const
{
    cut = false;
    qsizetype units = 0;
    for (const Entry& entry : entries_)
        units += entry.Text.size() + 2;
    QString text;
    // The reserve is capped by the full length and otherwise allows two units per character plus a
    // break per line.
    text.reserve(std::min(units, 2 * characters + 2 * static_cast<qsizetype>(entries_.size())));
    for (const Entry& entry : entries_) {
        const QString& line = entry.Text;
        // An empty line takes its line break's character, as a layout counts it.
        if (line.isEmpty()) {
            if (characters == 0) {
                cut = true;
                return text;
            }
            --characters;
        }
        qsizetype i = 0;
        while (i < line.size() && characters > 0) {
            const bool pair = line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate();
            i += pair ? 2 : 1;
            --characters;
        }
        if (i < line.size()) {
            text += QStringView(line).first(i);
            cut = true;
            return text;
        }
        text += line;
        text += u"\r\n";
    }
    return text;
}

bool TrpWideStrings::Contains(QStringView what) const
{
    // A needle holding a break is searched in the CRLF-joined text so it can span lines; any other
    // needle is searched line by line, so its match never crosses a break.
    if (what.contains(u'\r') || what.contains(u'\n') || what.contains(QChar(kLineSeparator)))
        return Text().contains(what);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.Text.contains(what); });
}

void TrpWideStrings::SetStoredText(QString stored)
{
    const qsizetype n = stored.size();
    // The final break must be noted before SetText, which drops it.
    const bool endsWithBreak = n > 0 && (stored[n - 1] == u'\r' || stored[n - 1] == u'\n' || stored[n - 1] == QChar(kLineSeparator));
    QStringView line;
    const qsizetype next = ReadLine(stored, 0, line);
    // The string is one line only when ReadLine consumed all of it without a break or a character
    // of code 0; it is then moved in without copying. An empty string fails n > 0 and ends as an
    // empty list through SetText.
    if (next == n && line.size() == n && n > 0) {
        // One line, nothing else: it is the text.
        entries_.clear();
        entries_.push_back(Entry{std::move(stored), 0});
        return;
    }
    // Example: "a\r\n" splits to "a", then the empty line is added, giving "a" and "".
    SetText(stored);
    // The break put back ends the last line, after which the text held one more, empty; a text
    // that a character of code 0 ends has no more lines.
    if (endsWithBreak && !stored.contains(QChar(0)))
        Add(QString());
}

// Returns the index after the line's break, or -1 at the end of the text or at a character of code
// 0. At most one CR, then one LF, then one separator are consumed in that order, so CRLF is one
// break while "a\n\rb" gives "a", "" and "b".
qsizetype TrpWideStrings::ReadLine(QStringView text, qsizetype from, QStringView& line)
{
    const qsizetype n = text.size();
    qsizetype i = from;
    if (i < 0 || i >= n || text[i] == QChar(0))
        return -1;
    while (i < n && text[i] != QChar(0) && text[i] != u'\r' && text[i] != u'\n' && text[i] != QChar(kLineSeparator))
        ++i;
    line = text.sliced(from, i - from);
    if (i < n && text[i] == u'\r')
        ++i;
    if (i < n && text[i] == u'\n')
        ++i;
    if (i < n && text[i] == QChar(kLineSeparator))
        ++i;
    return i;
}

void TrpWideStrings::SetText(QStringView text)
{
    entries_.clear();
    QStringView line;
    // A text ending in a break gives no trailing empty line, since the next ReadLine starts at the
    // end and returns -1; all values restart at 0.
    for (qsizetype next = ReadLine(text, 0, line); next >= 0; next = ReadLine(text, next, line))
        Add(line.toString());
}

void TrpWideStrings::SaveToStream(QIODevice& stream) const
{
    // Text() ends the file with CRLF after the last line; values are not saved.
    const QString text = Text();
    QByteArray bytes;
    bytes.reserve(2 + 2 * text.size());
    bytes.append("\xFF\xFE", 2);
    for (const QChar c : text) {
        // Each UTF-16 code unit is written low byte first, matching Utf16LittleEndian on loading.
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    WriteAllBytes(stream, bytes);
}

void TrpWideStrings::SaveToFile(const QString& fileName) const
{
    SaveFileAtomically(fileName, [&](QIODevice& file) { SaveToStream(file); });
}

void TrpWideStrings::LoadFromStream(QIODevice& stream)
{
    // At most kMaxWideStringsStreamSize bytes are read; text without either mark is decoded as
    // UTF-8.
    const QByteArray bytes = ReadRemainingBytes(stream, kMaxWideStringsStreamSize);
    const QByteArrayView view(bytes);
    if (view.startsWith("\xFF\xFE"))
        SetText(Utf16LittleEndian(view.sliced(2)));
    else if (view.startsWith("\xEF\xBB\xBF"))
        SetText(QString::fromUtf8(view.sliced(3)));
    else
        SetText(QString::fromUtf8(view));
}

void TrpWideStrings::LoadFromFile(const QString& fileName)
{
    ReadFileWith(fileName, [this](QIODevice& file) { LoadFromStream(file); }, kMaxWideStringsStreamSize);
}

void TrpWideStrings::LoadFromWStream(QIODevice& stream)
{
    // No mark is looked for: all bytes are read as UTF-16 little-endian, so a mark that is present
    // becomes the first character of the first line.
    SetText(Utf16LittleEndian(ReadRemainingBytes(stream, kMaxWideStringsStreamSize)));
}

bool TrpWideStrings::ReadDefinedProperty(QStringView name, TrpValueReader& reader)
{
    enum class Form { Strings, Utf8, Utf8W };
    Form form;
    // An unknown name returns false before anything is read from `reader`.
    if (name.compare(u"Strings", Qt::CaseInsensitive) == 0)
        form = Form::Strings;
    else if (name.compare(u"UTF8", Qt::CaseInsensitive) == 0)
        form = Form::Utf8;
    else if (name.compare(u"UTF8W", Qt::CaseInsensitive) == 0)
        form = Form::Utf8W;
    else
        return false;
    // Lines are read into a temporary list and moved in only at the end, so an exception from the
    // reader leaves the current lines unchanged; values restart at 0.
    TrpWideStrings read;
    reader.ReadListBegin();
    while (!reader.EndOfList())
        read.Add(form == Form::Utf8 ? QString::fromUtf8(reader.ReadString8()) : reader.ReadString());
    reader.ReadListEnd();
    entries_ = std::move(read.entries_);
    return true;
}

void TrpWideStrings::WriteDefinedProperties(TrpValueWriter& writer) const
{
    // An empty list writes no property at all; otherwise lines are always written in the "UTF8W"
    // form, without their values.
    if (entries_.empty())
        return;
    writer.WritePropName(u"UTF8W");
    writer.WriteListBegin();
    for (const Entry& entry : entries_)
        writer.WriteString(entry.Text);
    writer.WriteListEnd();
}

// ---------------------------------------------------------------------------------------------
// Code pages

int CharsetToCodePage(uint8_t charset)
{
    // The default, Mac and OEM charsets map to fixed code pages without a table lookup; any other
    // charset must be in the charset table, or win_error(EINVAL) is thrown.
    switch (charset) {
    case DEFAULT_CHARSET:
        return kSystemAnsiCodePage;
    case MAC_CHARSET:
        return CP_MACCP;
    case OEM_CHARSET:
        return CP_OEMCP;
    default:
        break;
    }
    const CharsetInfo* info = FindCharset(charset);
    if (!info)
        throw win_error(EINVAL);
    return info->CodePage;
}

QString AnsiToWideByCharset(QByteArrayView text, uint8_t charset, int codePage)
{
    // Empty text returns at once, so even an unknown charset does not throw; a nonzero codePage
    // overrides the charset.
    if (text.isEmpty())
        return {};
    return DecodeCodePageText(text, ResolveCodePage(codePage == 0 ? CharsetToCodePage(charset) : codePage));
}

QByteArray WideToAnsiByCharset(QStringView text, uint8_t charset, int codePage)
{
    if (text.isEmpty())
        return {};
    const int page = ResolveCodePage(codePage == 0 ? CharsetToCodePage(charset) : codePage);
    // The symbol code page is mapped by hand, one byte per unit: units below 0x20 stay, units
    // 0xF020 to 0xF0FF lose 0xF000, and all others become '?'. Example: 0xF041 becomes 0x41.
    if (page == CP_SYMBOL) {
        QByteArray out(text.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            out[i] = static_cast<char>(c < 0x20 ? c : c >= 0xF020 && c <= 0xF0FF ? c - 0xF000 : '?');
        }
        return out;
    }
    // A code page without a codec name, or one Qt cannot encode, gives an empty result instead of
    // an exception.
    const char* codec = CodePageCodecName(page);
    if (!codec)
        return {};
    QStringEncoder encoder(codec);
    if (!encoder.isValid())
        return {};
    return QByteArray(encoder.encode(text));
}

QByteArray OemToAnsiText(QByteArrayView text)
{
    // Both code pages give one character per byte, and a character Windows-1251 lacks
    // becomes one '?', so the length stays.
    QStringDecoder decoder(CodePageCodecName(kSystemOemCodePage));
    // Decoded with the system OEM code page, then re-encoded by StringToAnsi.
    const QString wide = decoder.decode(text);
    return StringToAnsi(wide);
}

int CharsetToLocale(uint8_t charset)
{
    const CharsetInfo* info = FindCharset(charset);
    // Unlike CharsetToCodePage, an unknown charset does not throw: it, or a table entry with
    // locale 0, gives kSystemLocale.
    return info && info->Locale != 0 ? info->Locale : kSystemLocale;
}
