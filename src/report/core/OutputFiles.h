#pragma once

#include "platform/Files.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

// The one way the report libraries and their tools write a file by name (reports and
// templates, prepared reports, variable and style files, ini and XML files, every export,
// printing into a file, pictures): a device over platform::AtomicFileWriter. The bytes go into
// a temporary file beside the target, and only Commit puts them in its place, once every write,
// the last flush and the close have succeeded; a device dropped without Commit removes its
// temporary file, so an earlier file of the name stays byte for byte.
//
// A refused write is kept: the write returns -1 (a library that does not look at it writes on,
// in vain), every later write too, and Commit raises the refusal. Raised refusals are
// EFCreateError (a script catches them by that name) with the writer's message, the file as
// the caller named it and the system's reason in the program's words.
class CheckedSaveFile : public QIODevice {
public:
    // Makes the temporary file, open for writing; EFCreateError when it cannot be made.
    explicit CheckedSaveFile(const QString& fileName);
    ~CheckedSaveFile() override;

    // Puts the file in the target's place; EFCreateError when any step was or is refused.
    void Commit();
    // For a library that writes a file only by its name: the temporary file it writes, and the
    // commit that checks it (platform::AtomicFileWriter::CommitWrittenByName).
    QString TemporaryPath() const;
    void CommitWrittenByName(const std::function<bool(int fd, uint64_t size)>& whole,
                             const QStringList& otherFolders = {});

    // Whether a write was refused, and the refusal raised.
    bool Refused() const { return writer_ == nullptr || writer_->FailureCode() != 0; }
    [[noreturn]] void RaiseRefusal() const;

    const QString& FileName() const { return fileName_; }

    bool isSequential() const override { return false; }
    qint64 size() const override;
    // Only where the file ends: what is written cannot be gone back over.
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QString fileName_;
    std::unique_ptr<platform::AtomicFileWriter> writer_;
};

// The refusal of a file as the report libraries raise it: EFCreateError with the writer's
// message ("Файл «NAME» не записан: REASON").
[[noreturn]] void RaiseNotWritten(const QString& fileName, int errorCode);
// The same with a reason of the caller's own (a library that is not there).
[[noreturn]] void RaiseNotWritten(const QString& fileName, const QString& reason);

// A write the device took short: a CheckedSaveFile's refusal as RaiseRefusal raises it (the
// file named, the system's reason), any other device's failure as a platform::Exception with
// its error text.
[[noreturn]] void RaiseWriteFailure(const QIODevice& device);

// Writes a file through `write` (into a CheckedSaveFile) and puts it in place of the old one
// only when everything was written: a failure (an exception of `write`, or a write, the last
// flush or the close refused) leaves the old file whole and nothing beside it. A refusal of
// the file is EFCreateError "Файл «NAME» не записан: REASON".
void SaveFileAtomically(const QString& fileName, const std::function<void(QIODevice&)>& write);
