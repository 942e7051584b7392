/*
 * Byte-level helpers for the report files. They write a device in full and read one up to a size
 * bound, turning short writes, read errors and oversized input into the stream exceptions. They
 * also save pictures through SaveFileAtomically, raise the "cannot open" and "cannot create"
 * errors with the script engine's message texts, open size-limited input files for a reader
 * callback, and convert between Windows-1251 and UTF-16 with a fast path for ASCII.
 */
#include "rpStreams.h"

#include "rpRes.h"

#include "platform/Cp1251.h"
#include "report/core/InputFiles.h"
#include "report/core/OutputFiles.h"
#include "report/script/sc_iconsts.h"
#include "report/core/Texts.h"

#include <QFile>
#include <QImage>
#include <QIODevice>

#include <algorithm>

void WriteAllBytes(QIODevice& device, QByteArrayView bytes)
{
    qsizetype done = 0;
    // A device may take fewer bytes than offered, so the loop resumes at the offset done; a result
    // of 0 or -1 raises instead of looping forever.
    while (done < bytes.size()) {
        const qint64 written = device.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            throw EWriteError();
        done += written;
    }
}

QByteArray ReadRemainingBytes(QIODevice& device, qint64 maxSize)
{
    QByteArray bytes;
    // A random-access device is checked against maxSize before anything is read; a sequential one
    // is checked chunk by chunk below.
    if (!device.isSequential()) {
        const qint64 left = device.size() - device.pos();
        if (left > maxSize)
            throw EReadError();
        // The clamp keeps the reservation at zero when the position lies past the end of the
        // device.
        bytes.reserve(static_cast<qsizetype>(std::max<qint64>(left, 0)));
    }
    char chunk[65536];
    for (;;) {
        const qint64 n = device.read(chunk, sizeof chunk);
        if (n < 0)
            throw EReadError();
        if (n == 0)
            break;
        // The check comes before the append: with maxSize 100 and two 64-byte chunks, the second
        // would make 128 bytes, so it raises and never holds more than the limit.
        if (bytes.size() + n > maxSize)
            throw EReadError();
        bytes.append(chunk, static_cast<qsizetype>(n));
    }
    return bytes;
}

void SaveImageAtomically(const QImage& image, const QString& fileName, const char* format)
{
    SaveFileAtomically(fileName, [&](QIODevice& out) {
        // An encoding failure leaves the writer callback as EWriteError.
        if (!image.save(&out, format))
            throw EWriteError();
    });
}

void RaiseCannotOpen(const QString& fileName, const QString& reason)
{
    // The message comes from the script engine's message table and is converted to std::string for
    // the exception.
    throw EFOpenError(FormatScMessage(TscMessage::SCannotOpenFile, {fileName, reason}).toStdString());
}

void RaiseCannotCreate(const QString& fileName, const QString& reason)
{
    throw EFCreateError(FormatScMessage(TscMessage::SCannotCreateFile, {fileName, reason}).toStdString());
}

QString AnsiToString(QByteArrayView bytes)
{
    // Pure ASCII reads the same in Latin-1 and Windows-1251, so such bytes skip the code-page
    // conversion.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    const std::string utf8 = platform::Cp1251ToUtf8(std::string_view(bytes.data(), static_cast<size_t>(bytes.size())));
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QByteArray StringToAnsi(QStringView text)
{
    // The same shortcut in the other direction: text below 0x80 maps one to one onto bytes.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    const QByteArray utf8 = text.toUtf8();
    const std::string ansi = platform::Utf8ToCp1251(std::string_view(utf8.data(), static_cast<size_t>(utf8.size())));
    return QByteArray(ansi.data(), static_cast<qsizetype>(ansi.size()));
}

std::unique_ptr<QFile> OpenFileForReading(const QString& fileName, qint64 maxBytes)
{
    QString reason;
    std::unique_ptr<QFile> file = OpenInputFile(fileName, maxBytes, reason);
    // RaiseCannotOpen never returns, so the returned pointer is never null.
    if (file == nullptr)
        RaiseCannotOpen(fileName, reason);
    return file;
}

void ReadFileWith(const QString& fileName, const std::function<void(QIODevice&)>& read, qint64 maxBytes)
{
    const std::unique_ptr<QFile> file = OpenFileForReading(fileName, maxBytes);
    // The file closes when the unique_ptr leaves scope, also when `read` throws.
    read(*file);
}
