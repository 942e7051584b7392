#pragma once

#include "report/core/OutputFiles.h"
#include "report/core/ScriptErrors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

class QImage;
class QIODevice;

// The stream failures of the report files (a stream that ends early or refuses bytes, a file
// that cannot be opened or created) are the run-time library's stream errors, EReadError,
// EWriteError, EFOpenError and EFCreateError, which a script can catch by name.

// Writes all bytes at the device's position; EWriteError when it takes fewer.
void WriteAllBytes(QIODevice& device, QByteArrayView bytes);

// Reads the device from its position to its end; EReadError on a read failure, and when
// more than maxSize bytes would be read (checked before they are kept).
QByteArray ReadRemainingBytes(QIODevice& device, qint64 maxSize);

// A picture written as a file of the format (Qt's writer's name for it, "PNG") through
// SaveFileAtomically (report/core/OutputFiles.h):
// EFCreateError naming the file when the system refuses it, EWriteError when the picture
// cannot be encoded.
void SaveImageAtomically(const QImage& image, const QString& fileName, const char* format);

// Report XML files (reports, templates, variables, styles, prepared reports) larger than this
// are not opened. Loads keep far less in memory (the XML reader has its own limits), and
// partial loading reads a large file piece by piece.
inline constexpr qint64 kMaxReportXMLFileBytes = qint64{4} * 1024 * 1024 * 1024;

// Opens a regular file of at most maxBytes for reading (OpenInputFile of report/core) and
// hands it to `read`; "Cannot open file ..." with the reason when it cannot be opened.
void ReadFileWith(const QString& fileName, const std::function<void(QIODevice&)>& read,
                  qint64 maxBytes = kMaxReportXMLFileBytes);
// The file as OpenInputFile opens it, or "Cannot open file ..." with the reason.
std::unique_ptr<QFile> OpenFileForReading(const QString& fileName, qint64 maxBytes);

// "Cannot open file \"<name>\". <reason>" and "Cannot create file ..." with the device's reason.
[[noreturn]] void RaiseCannotOpen(const QString& fileName, const QString& reason);
[[noreturn]] void RaiseCannotCreate(const QString& fileName, const QString& reason);

// Text in the system's ANSI code page (Windows-1251) to UTF-16 and back; a character the
// code page lacks becomes '?'.
QString AnsiToString(QByteArrayView bytes);
QByteArray StringToAnsi(QStringView text);
