#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "Exceptions.h"

namespace platform {

// A regular file opened for reading. The kind of file is checked before anything is read, so
// a pipe or a device can never hold the caller in a read that does not end.
class InputFile {
public:
    // Throws EOSError, the system's reason alone, when it cannot be opened (EISDIR for a
    // folder), and kNotRegularFileText (Texts.h) for anything else that is not a regular file.
    explicit InputFile(const std::string& fileName);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The size when opened.
    uint64_t Size() const { return size_; }
    // Hands the open descriptor to the caller, who closes it; the object holds none after.
    int Release();
    // Reads the next buffer.size() bytes and returns the count read, which is less only when
    // the file ends first (it shrank since it was opened); throws EOSError when a read fails.
    size_t Read(std::span<uint8_t> buffer);

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// The reason of a refused write, or of a file that could not be made, in the program's words
// (Texts.h), whatever language the system speaks.
std::string FileErrorText(int errorCode);

// A file the system would not let be written whole: "Файл «NAME» не записан: REASON", with the
// file as the caller named it and the system's code beside the message.
class EFileWriteError : public EOSError {
public:
    EFileWriteError(const std::string& fileName, int errorCode);
    const std::string& FileName() const noexcept { return fileName_; }

private:
    std::string fileName_;
};

// The one writer of the files the program saves. What is written goes into a new temporary
// file in the target's folder, and Commit puts it in the target's place only once every write,
// the last flush, the flush to the disk and the close have succeeded: the target is either the
// old file byte for byte or the complete new one, never a part, and a writer that is not
// committed (a failure, an exception of the caller, a cancel) removes its temporary file.
// The new file keeps the old one's permissions (and owner and group where the system
// permits); a symbolic link stays and the file it names is replaced. Temporary files that an
// interrupted save of the same file left behind are removed first.
//
// Every refusal throws EFileWriteError naming the file as the caller gave it, and the writer
// stays refused: each later call throws the same.
class AtomicFileWriter {
public:
    // Bytes gathered before they go to the system in one write.
    static constexpr size_t kBufferBytes = 64 * 1024;

    explicit AtomicFileWriter(std::string fileName);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::span<const uint8_t> bytes);
    // Writes what is gathered, flushes the file to the disk, closes it, renames it over the
    // target and flushes the folder.
    void Commit();

    // For a library that writes a file only by its name: it writes TemporaryPath() (the file
    // this writer made and holds open), and CommitWrittenByName checks that the file there is
    // still this writer's, that `whole` finds it complete (it reads the open descriptor; the
    // size is the file's), flushes, closes and renames it as Commit does. A library that does
    // not tell a refused write leaves a file cut short or with a gap; its reason is then read
    // from the system's state: a size limit of the process, a full file system (the target's,
    // or one of `otherFolders`, where the library keeps its own temporary files), or else an
    // input/output error.
    const std::string& TemporaryPath() const { return temporary_; }
    void CommitWrittenByName(const std::function<bool(int fd, uint64_t size)>& whole,
                             const std::vector<std::string>& otherFolders = {});

    // Refuses the file with the system's code: the temporary file goes, EFileWriteError.
    [[noreturn]] void Fail(int errorCode);

    const std::string& FileName() const { return fileName_; }
    // The bytes given so far.
    uint64_t Size() const { return size_; }
    // The code of the refusal that stopped this writer; 0 while none did.
    int FailureCode() const { return failure_; }

private:
    void ThrowIfFailed();
    void Flush();
    void WriteOut(std::span<const uint8_t> bytes);
    // Flushes to the disk, closes, renames; the temporary file becomes the target.
    void Finish();
    void Discard();

    std::string fileName_;          // as the caller named it, for the messages
    std::filesystem::path target_;  // the file replaced: symbolic links followed
    std::string temporary_;
    int fd_ = -1;
    std::vector<uint8_t> buffer_;   // bytes not yet written
    uint64_t size_ = 0;
    int failure_ = 0;
    bool committed_ = false;
};

// Writes the pieces, one after the other, through an AtomicFileWriter and commits them.
void WriteFileAtomically(const std::string& fileName, std::span<const std::span<const uint8_t>> pieces);
void WriteFileAtomically(const std::string& fileName, std::span<const uint8_t> bytes);

// Reads a whole regular file. Returns false, reading nothing, when it is larger than maxSize;
// throws as InputFile does, and EOSError when a read fails.
bool ReadFileBytes(const std::string& fileName, size_t maxSize, std::vector<uint8_t>& bytes);

// What tells one state of a file from another: which file it is (device and inode), its size
// and its modification time to the nanosecond. A file written again, or another file put in
// its place, has another stamp.
struct FileStamp {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
    int64_t ModifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file a path names now (symbolic links followed); false when there is none,
// with the system's reason in *errorCode when asked (ENOENT where no such file exists).
bool StampOfPath(const std::string& fileName, FileStamp& stamp, int* errorCode = nullptr);
// The stamp of an open file; throws win_error when the system cannot tell it.
FileStamp StampOfDescriptor(int fd);

// A descriptor of its own for the file `fd` has open (closed on exec), which the caller closes:
// it reads the same file, whatever happens meanwhile to the name it was opened by. Throws
// win_error.
int DuplicateDescriptor(int fd);
// Reads buffer.size() bytes at `offset` without moving the descriptor's position, and returns
// the count read, which is less only when the file ends first; throws EOSError when a read
// fails.
size_t ReadAt(int fd, uint64_t offset, std::span<uint8_t> buffer);

} // namespace platform
