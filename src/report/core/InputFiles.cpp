#include "InputFiles.h"

#include "Formats.h"
#include "Texts.h"

#include "platform/Exceptions.h"
#include "platform/Files.h"

#include <unistd.h>

#include <algorithm>

namespace {

std::unique_ptr<QFile> OpenInput(const QString& path, qint64 maxBytes, QString& reason, bool programWords)
{
    int fd = -1;
    try {
        platform::InputFile file(path.toStdString());
        if (file.Size() > static_cast<uint64_t>(maxBytes)) {
            reason = FormatText(coretexts::kFileTooLargeFormat, {Variant(int64_t{maxBytes})});
            return nullptr;
        }
        fd = file.Release();
    } catch (const platform::EOSError& error) {
        reason = QString::fromStdString(programWords ? platform::FileErrorText(error.ErrorCode())
                                                     : platform::SystemErrorText(error.ErrorCode()));
        return nullptr;
    } catch (const platform::Exception& refused) {
        // The platform's check refused the kind of file (its own words are the program's).
        reason = programWords ? QString::fromStdString(refused.Message()) : QString::fromUtf8(coretexts::kNotRegularFileText);
        return nullptr;
    }
    auto opened = std::make_unique<QFile>();
    if (!opened->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        reason = opened->errorString();
        ::close(fd);
        return nullptr;
    }
    return opened;
}

} // namespace

std::unique_ptr<QFile> OpenInputFile(const QString& path, qint64 maxBytes, QString& reason)
{
    return OpenInput(path, maxBytes, reason, false);
}

std::unique_ptr<QFile> OpenInputFileInProgramWords(const QString& path, qint64 maxBytes, QString& reason)
{
    return OpenInput(path, maxBytes, reason, true);
}

bool ReadInputFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& reason)
{
    const std::unique_ptr<QFile> file = OpenInputFile(path, maxBytes, reason);
    if (file == nullptr)
        return false;
    // As much as the file holds, so that no buffer of maxBytes is set aside for a small file
    // (a read of maxBytes does, and the bytes kept would hold on to it); then whatever it
    // gained meanwhile, up to a byte past the bound.
    QByteArray content = file->read(std::min(maxBytes, file->size()) + 1);
    constexpr qint64 kChunkBytes = 65536;
    while (content.size() <= maxBytes) {
        const QByteArray more = file->read(std::min(kChunkBytes, maxBytes + 1 - content.size()));
        if (more.isEmpty())
            break;
        content += more;
    }
    if (content.size() > maxBytes) {
        reason = FormatText(coretexts::kFileTooLargeFormat, {Variant(int64_t{maxBytes})});
        return false;
    }
    bytes = std::move(content);
    return true;
}
