/*
 * Writes files by name through CheckedSaveFile, a QIODevice that passes every write to a
 * platform::AtomicFileWriter and turns that writer's refusals into EFCreateError. The constructor
 * makes the writer and opens the device unbuffered. writeData forwards bytes until the writer
 * keeps a failure code, and after that each write returns -1. Commit or CommitWrittenByName then
 * either raises the refusal or puts the file in place and closes the device. SaveFileAtomically
 * runs these steps in order: make the file, let the caller write, then commit.
 */
#include "OutputFiles.h"

#include "ScriptErrors.h"

#include "platform/Format.h"
#include "platform/Texts.h"

#include <QFile>
#include <QStringList>

#include <cerrno>

namespace {

// The name in the system's encoding, as QFile would hand it to the system; used for the target and
// for the other folders alike.
std::string SystemName(const QString& fileName)
{
    return QFile::encodeName(fileName).toStdString();
}

} // namespace

void RaiseNotWritten(const QString& fileName, int errorCode)
{
    throw EFCreateError(platform::EFileWriteError(fileName.toStdString(), errorCode).Message());
}

void RaiseNotWritten(const QString& fileName, const QString& reason)
{
    throw EFCreateError(
        platform::Format(platform::kFileNotWrittenFormat, fileName.toUtf8().constData(), reason.toUtf8().constData()));
}

CheckedSaveFile::CheckedSaveFile(const QString& fileName) : fileName_(fileName)
{
    try {
        writer_ = std::make_unique<platform::AtomicFileWriter>(SystemName(fileName));
    } catch (const platform::EOSError& refused) {
        RaiseNotWritten(fileName, refused.ErrorCode());
    }
    // Unbuffered, so each write reaches writeData at once and a refusal shows in the return of the
    // very write that met it.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

CheckedSaveFile::~CheckedSaveFile() = default;

qint64 CheckedSaveFile::readData(char*, qint64)
{
    return -1;
}

qint64 CheckedSaveFile::writeData(const char* data, qint64 size)
{
    if (Refused())
        return -1;
    try {
        writer_->Write(std::span(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size)));
    } catch (const platform::EOSError& refused) {
        setErrorString(QString::fromStdString(refused.Message()));
        return -1;
    }
    return size;
}

qint64 CheckedSaveFile::size() const
{
    return writer_ != nullptr ? static_cast<qint64>(writer_->Size()) : 0;
}

bool CheckedSaveFile::seek(qint64 position)
{
    // Only a seek to the current end succeeds: with 10 bytes written, seek(10) goes on to
    // QIODevice and seek(0) answers false.
    return position == size() && QIODevice::seek(position);
}

void CheckedSaveFile::RaiseRefusal() const
{
    if (writer_ == nullptr)
        RaiseNotWritten(fileName_, EBADF);
    // A commit that threw while the writer kept no code raises EIO; a device without a writer
    // raises EBADF.
    RaiseNotWritten(fileName_, writer_->FailureCode() != 0 ? writer_->FailureCode() : EIO);
}

void CheckedSaveFile::Commit()
{
    if (Refused())
        RaiseRefusal();
    try {
        writer_->Commit();
    } catch (const platform::EOSError&) {
        RaiseRefusal();
    }
    QIODevice::close();
}

QString CheckedSaveFile::TemporaryPath() const
{
    return writer_ != nullptr ? QFile::decodeName(QByteArray::fromStdString(writer_->TemporaryPath())) : QString();
}

void CheckedSaveFile::CommitWrittenByName(const std::function<bool(int fd, uint64_t size)>& whole,
                                          const QStringList& otherFolders)
{
    if (Refused())
        RaiseRefusal();
    std::vector<std::string> folders;
    for (const QString& folder : otherFolders)
        folders.push_back(SystemName(folder));
    try {
        writer_->CommitWrittenByName(whole, folders);
    } catch (const platform::EOSError&) {
        RaiseRefusal();
    }
    QIODevice::close();
}

void RaiseWriteFailure(const QIODevice& device)
{
    if (const auto* file = dynamic_cast<const CheckedSaveFile*>(&device); file != nullptr && file->Refused())
        file->RaiseRefusal();
    throw platform::Exception(device.errorString().toStdString());
}

void SaveFileAtomically(const QString& fileName, const std::function<void(QIODevice&)>& write)
{
    CheckedSaveFile file(fileName);
    try {
        write(file);
    } catch (const platform::Exception&) {
        // The file refused a write (a full disk, a size limit): whatever the writer made of
        // it, said naming the file and the system's reason. A limit the writer itself met
        // carries its own words and goes on.
        if (file.Refused())
            file.RaiseRefusal();
        // Any other exception of `write` also goes on, and the file is dropped without being
        // committed.
        throw;
    }
    file.Commit();
}
