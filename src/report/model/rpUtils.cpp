/*
 * Shared helpers for report code: overlap tests on rectangles with a small tolerance, a zlib
 * CRC-32 over a whole stream, splitting and hexadecimal conversion of text, short number text,
 * quote-aware bracket matching, print-range parsing, colour text, temporary files, program paths
 * and a check of link schemes. The functions share no state and may be called in any order. The
 * ones that take a QIODevice seek to position 0 themselves, so they ignore where the stream stood;
 * the CRC puts that position back afterwards.
 */
#include "rpUtils.h"

#include "rpRes.h"
#include "rpStreams.h"

#include "platform/DateTime.h"
#include "platform/HexDigits.h"
#include "report/core/Conversions.h"
#include "report/core/NumberText.h"
#include "report/core/TextCodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>
#include <QUrl>

#include <zlib.h>

#include <array>
#include <cmath>

TrpRect MakeRpRect(double left, double top, double right, double bottom)
{
    return TrpRect{left, top, right, bottom};
}

TrpPoint MakeRpPoint(double x, double y)
{
    return TrpPoint{x, y};
}

// Overlap must exceed the tolerance on both sides, so edges that merely touch do not count: this
// [0,10] and a [10,20] give 10 < 9.9999, which is false.
bool TrpRectArea::InterceptsX(const TrpRectArea& a) const
{
    return a.X < X1 - kRectAreaTolerance && a.X1 > X + kRectAreaTolerance;
}

bool TrpRectArea::InterceptsY(const TrpRectArea& a) const
{
    return a.Y < Y1 - kRectAreaTolerance && a.Y1 > Y + kRectAreaTolerance;
}

std::unique_ptr<TrpRectArea> TrpRectArea::InterceptX(const TrpRectArea& a) const
{
    if (!InterceptsX(a))
        return nullptr;
    // The overlap runs from the larger left edge to the smaller right edge: [0,10] and [5,20] give
    // [5,10].
    return std::make_unique<TrpRectArea>(Max(a.X, X), 0, Min(a.X1, X1), 0);
}

std::unique_ptr<TrpRectArea> TrpRectArea::InterceptY(const TrpRectArea& a) const
{
    if (!InterceptsY(a))
        return nullptr;
    return std::make_unique<TrpRectArea>(0, Max(a.Y, Y), 0, Min(a.Y1, Y1));
}

uint32_t StreamCRC32(QIODevice& stream)
{
    // The position is saved because the whole stream is read from 0 and the caller's position is
    // put back on both the normal and the failing path.
    const qint64 position = stream.pos();
    if (!stream.seek(0))
        throw EReadError();
    // Called with no data, crc32 returns the initial CRC value that the chunks are then folded
    // into.
    uLong crc = crc32(0, nullptr, 0);
    char chunk[65536];
    for (;;) {
        const qint64 n = stream.read(chunk, sizeof chunk);
        if (n < 0) {
            stream.seek(position);
            throw EReadError();
        }
        // A read of 0 bytes is taken as the end of the stream; a negative count is a read failure
        // and raises after the position is restored.
        if (n == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk), static_cast<uInt>(n));
    }
    stream.seek(position);
    return static_cast<uint32_t>(crc);
}

// Traced: "a,,b," gives "a", "" and "b"; ",a" gives "" and "a"; the empty text gives an empty
// list.
void SplitToList(QStringView text, QStringList& list, QChar delimiter)
{
    list.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == delimiter) {
            list.append(text.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    if (start < text.size())
        list.append(text.mid(start).toString());
}

QString StreamToHexText(QByteArrayView bytes)
{
    QString text(2 * bytes.size(), Qt::Uninitialized);
    // Through the text's own storage: a picture is tens of millions of digits.
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out = platform::PutHexByte(in[i], out);
    return text;
}

QByteArray HexTextToBytes(QStringView text)
{
    // Only codes below 256 index the table; anything else counts as -1, not a digit.
    const auto value = [](char16_t c) { return c < 256 ? platform::kHexDigitValues[c] : -1; };
    // The size is halved and rounded down, so for "4A1" one byte (0x4A) is made and the lone last
    // digit is only checked.
    QByteArray bytes(text.size() / 2, Qt::Uninitialized);
    const char16_t* in = text.utf16();
    char* out = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = value(in[2 * i]);
        const int low = value(in[2 * i + 1]);
        // OR-ing the two values is negative exactly when either one is -1.
        if ((high | low) < 0)
            throw EConvertError(ResourceText(u"xrInvalidHexText").toStdString());
        out[i] = static_cast<char>(high << 4 | low);
    }
    if (text.size() % 2 != 0 && value(text.back().unicode()) < 0)
        throw EConvertError(ResourceText(u"xrInvalidHexText").toStdString());
    return bytes;
}

void HexTextToStream(QStringView text, QIODevice& stream)
{
    // The whole text is converted before the stream is touched, so bad text raises before anything
    // is written.
    const QByteArray bytes = HexTextToBytes(text);
    if (!stream.seek(0))
        throw EWriteError();
    WriteAllBytes(stream, bytes);
}

QString FloatToShortText(double value, const FormatSettings& settings)
{
    // 2.5 has a fractional part (trunc gives 2) and becomes fixed text with two decimals; 3.0 goes
    // to the general form with up to 15 significant digits.
    if (std::trunc(value) != value)
        return FloatToFixedText(value, 2, settings.DecimalSeparator);
    return FloatToGeneralText(value, 15, settings);
}

QString FindBracketedText(QStringView text, QStringView open, QStringView close, int& start, int& end,
                          bool* closed)
{
    if (closed != nullptr)
        *closed = false;
    if (text.isEmpty() || start < 0 || start >= text.size() || open.isEmpty() || close.isEmpty())
        return {};
    const int last = static_cast<int>(text.size()) - 1;
    int depth = 0;
    bool inDouble = false;
    bool inSingle = false;
    int j = start;
    for (;;) {
        // Brackets are looked for only outside quotes; a quote inside the other kind of quote does
        // not toggle, so "it's" between double quotes leaves single quoting off.
        if (!inDouble && !inSingle) {
            if (text.mid(j).startsWith(open)) {
                if (depth == 0)
                    start = j;
                ++depth;
            } else if (text.mid(j).startsWith(close)) {
                --depth;
            }
        }
        if (!inSingle && text[j] == u'"')
            inDouble = !inDouble;
        if (!inDouble && text[j] == u'\'')
            inSingle = !inSingle;
        // The test comes after the first character is examined, so a plain character at `start`
        // stops the scan at once with depth 0.
        if (depth == 0 || j >= last)
            break;
        ++j;
    }
    if (closed != nullptr)
        *closed = depth == 0 && j != start;
    const qsizetype length = j - start - open.size();
    const QString result = length > 0 ? text.mid(start + open.size(), length).toString() : QString();
    end = j;
    // j stops on the first character of the closing bracket; `end` moves to its last character.
    if (j != start)
        end += static_cast<int>(close.size()) - 1;
    return result;
}

namespace {

int ParsePageNumber(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        RaiseInvalidInteger(text);
    // The sum is kept in 64 bits and stopped just past INT32_MAX, so "-2147483648" still parses
    // and a long run of digits cannot overflow.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            RaiseInvalidInteger(text);
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > INT32_MAX + int64_t{1})
            RaiseInvalidInteger(text);
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX)
        RaiseInvalidInteger(text);
    return static_cast<int>(value);
}

} // namespace

void ParsePageNumbers(QStringView text, QList<int>& list, int lastPage)
{
    list.clear();
    QString plain;
    // Only the space character is dropped; tabs and other blanks reach the number parser and
    // raise.
    for (const QChar c : text)
        if (c != u' ')
            plain += c;
    if (plain.isEmpty())
        return;
    // "4-" with last page 10 becomes "4-10"; with last page 0 it becomes "4-0", which lists
    // nothing.
    if (plain.endsWith(u'-'))
        plain += QString::number(lastPage);
    for (const QStringView item : QStringView(plain).split(u',')) {
        if (list.size() >= kMaxPageNumbers)
            return;
        // The first dash splits the item, so "-3" leaves an empty start and raises, while "5--3"
        // reads 5 to -3 and lists nothing.
        const qsizetype dash = item.indexOf(u'-');
        if (dash < 0) {
            list.append(ParsePageNumber(item));
            continue;
        }
        const int first = ParsePageNumber(item.first(dash));
        int last = ParsePageNumber(item.sliced(dash + 1));
        if (lastPage > 0 && last > lastPage)
            last = lastPage;
        // The counter is 64-bit so that stepping past a last page of INT32_MAX cannot overflow.
        for (int64_t page = first; page <= last && list.size() < kMaxPageNumbers; ++page)
            list.append(static_cast<int>(page));
    }
}

QString ColorToHexText(uint32_t color)
{
    // The low byte is red: 0x00336699 gives "#996633".
    return QStringLiteral("#%1%2%3")
        .arg(color & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(color >> 8 & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(color >> 16 & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString GetTempFolder()
{
    QString folder = QDir::tempPath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString CreateTempFile()
{
    return CreateTempFileIn(QString());
}

QString CreateTempFileIn(const QString& folder, const QString& madeFor, const QString& extension)
{
    QString where = folder.isEmpty() ? GetTempFolder() : folder;
    if (!where.endsWith(u'/'))
        where += u'/';
    QTemporaryFile file(where + QStringLiteral("rpXXXXXX") + extension);
    // Without this the file would be deleted when `file` goes out of scope; the caller owns it
    // from here.
    file.setAutoRemove(false);
    if (!file.open())
        RaiseCannotCreate(madeFor.isEmpty() ? file.fileTemplate() : madeFor, file.errorString());
    // After a successful open, fileName answers the real name, with the X's replaced.
    return file.fileName();
}

QString GetProgramFileName()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Before the application object exists (tools and tests): the running executable.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString GetModuleFolder()
{
    QString folder = QFileInfo(GetProgramFileName()).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString ReplaceChar(QStringView text, QChar character, QChar replacement)
{
    QString copy = text.toString();
    copy.replace(character, replacement);
    return copy;
}

bool IsOpenableLink(const QString& url)
{
    // The scheme is read from the text itself: a reader strips blanks and control characters
    // around and inside a scheme ("java\tscript:") before it looks, so nothing may precede it.
    const bool web = url.startsWith(u"http:", Qt::CaseInsensitive) || url.startsWith(u"https:", Qt::CaseInsensitive) ||
                     url.startsWith(u"mailto:", Qt::CaseInsensitive);
    // Passing the prefix check is not enough; QUrl must also parse the whole text as valid.
    return web && QUrl(url).isValid();
}

QString SlashesToBackslashes(QStringView text)
{
    return ReplaceChar(text, u'/', u'\\');
}
