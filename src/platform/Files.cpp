#include "Files.h"

#include "Exceptions.h"
#include "Format.h"
#include "Texts.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <filesystem>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {


namespace {

constexpr int kMaxLinkHops = 40;           // as the system's own limit on symbolic link chains
constexpr int kMaxTemporaryAttempts = 100;
constexpr const char* kTemporaryMark = ".tmp";

// Closes a descriptor once, on every path.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};

// The file a save replaces: a symbolic link is followed to the file it names (which need not
// exist yet), so that the link itself stays as the user made it.
std::filesystem::path SaveTarget(const std::string& fileName)
{
    std::filesystem::path path = fileName;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
            throw win_error(error.value());
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    throw win_error(ELOOP);
}

std::filesystem::path FolderOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// What a temporary's name holds after the mark: the process id, "_" and the counter (at most
// ten digits each).
constexpr size_t kTemporaryNumbersBytes = 24;

// The start of the names of the target's temporary files: the target's name and the mark, the
// name cut (at a character's first byte) where the numbers after it would take the whole past
// the longest name the folder takes. A name as long as the folder takes is saved as any other.
std::string TemporaryPrefix(const std::filesystem::path& target)
{
    std::string name = target.filename().string();
    long longest = ::pathconf(FolderOf(target).c_str(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    const size_t reserved = std::char_traits<char>::length(kTemporaryMark) + kTemporaryNumbersBytes;
    const size_t room = static_cast<size_t>(longest) > reserved ? static_cast<size_t>(longest) - reserved : 1;
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name + kTemporaryMark;
}

std::string TemporaryName(const std::filesystem::path& target)
{
    static std::atomic<unsigned> counter{0};
    return (target.parent_path() / (TemporaryPrefix(target) + std::to_string(::getpid()) + "_"
                                     + std::to_string(counter.fetch_add(1))))
        .string();
}

// The process id in a temporary name "<file>.tmp<pid>_<n>" of the target, or 0.
pid_t TemporaryOwner(const std::string& name, const std::string& prefix)
{
    if (!name.starts_with(prefix))
        return 0;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    const size_t separator = rest.find('_');
    if (separator == std::string_view::npos || separator == 0 || separator + 1 == rest.size())
        return 0;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + separator, pid);
    if (error != std::errc() || end != rest.data() + separator || pid <= 0)
        return 0;
    for (const char c : rest.substr(separator + 1))
        if (c < '0' || c > '9')
            return 0;
    return pid;
}

// Removes what interrupted saves of the target left: temporaries of processes that are gone.
// A save in progress in a running process (this one included) keeps its file.
void RemoveLeftovers(const std::filesystem::path& target)
{
    const std::string prefix = TemporaryPrefix(target);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FolderOf(target), error)) {
        const pid_t owner = TemporaryOwner(entry.path().filename().string(), prefix);
        if (owner == 0 || owner == ::getpid())
            continue;
        if (::kill(owner, 0) == 0 || errno == EPERM)
            continue;
        std::error_code ignored;
        if (entry.is_regular_file(ignored))
            std::filesystem::remove(entry.path(), ignored);
    }
}

void SyncFolder(const std::filesystem::path& folder)
{
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened for reading, or a file system that cannot flush folders,
    // leaves the rename as durable as the system makes it.
    if (directory.get() < 0)
        return;
    if (::fsync(directory.get()) != 0 && errno != EINVAL)
        throw win_error(errno);
}

} // namespace

namespace {

// A file that cannot be opened or read: the system's reason alone, beside its code. The caller
// names the file; a failed system call's "System Error.  Code: N." would only say a number.
[[noreturn]] void FailRead(int errorCode)
{
    throw EOSError(errorCode, SystemErrorText(errorCode));
}

} // namespace

InputFile::InputFile(const std::string& fileName)
{
    // Not blocking: opening a pipe for reading would otherwise wait for a writer.
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        FailRead(errno);
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        const int error = errno;
        ::close(fd_);
        FailRead(error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd_);
        if (S_ISDIR(status.st_mode))
            FailRead(EISDIR);
        throw Exception(kNotRegularFileText);
    }
    size_ = static_cast<uint64_t>(status.st_size);
}

InputFile::~InputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int InputFile::Release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

namespace {

// Fills the buffer through `readSome` (a read, or a read at an offset: it is told how many bytes
// are done), retrying an interrupted call, until the buffer is full or the file ends; throws
// EOSError when a read fails.
template <typename ReadSome>
size_t ReadFully(std::span<uint8_t> buffer, ReadSome readSome)
{
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = readSome(buffer.data() + done, buffer.size() - done, done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FailRead(errno);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

} // namespace

size_t InputFile::Read(std::span<uint8_t> buffer)
{
    return ReadFully(buffer, [this](uint8_t* at, size_t count, size_t) { return ::read(fd_, at, count); });
}

std::string FileErrorText(int errorCode)
{
    switch (errorCode) {
    case ENOSPC: return kNoSpaceText;
    case EFBIG: return kFileTooLargeText;
    case EDQUOT: return kQuotaExceededText;
    case EACCES: return kAccessDeniedText;
    case EPERM: return kNotPermittedText;
    case EROFS: return kReadOnlyFileSystemText;
    case EIO: return kInputOutputErrorText;
    case ENOENT: return kNoSuchFolderText;
    case ENOTDIR: return kNotAFolderText;
    case EISDIR: return kIsAFolderText;
    case ENAMETOOLONG: return kNameTooLongText;
    case ELOOP: return kLinkLoopText;
    case EMFILE:
    case ENFILE: return kTooManyFilesText;
    case EBUSY:
    case ETXTBSY: return kFileBusyText;
    case ENOMEM: return kNoMemoryText;
    case EEXIST: return kFileExistsText;
    default: return Format(kOtherFileErrorFormat, errorCode, SystemErrorText(errorCode).c_str());
    }
}

EFileWriteError::EFileWriteError(const std::string& fileName, int errorCode)
    : EOSError(errorCode, Format(kFileNotWrittenFormat, fileName.c_str(), FileErrorText(errorCode).c_str())),
      fileName_(fileName)
{
}

AtomicFileWriter::AtomicFileWriter(std::string fileName) : fileName_(std::move(fileName))
{
    try {
        target_ = SaveTarget(fileName_);
    } catch (const EOSError& error) {
        Fail(error.ErrorCode());
    }
    RemoveLeftovers(target_);
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    // A folder in the target's place is refused before anything is made beside it.
    if (exists && S_ISDIR(old.st_mode))
        Fail(EISDIR);
    const bool replacing = exists && S_ISREG(old.st_mode);

    // Readable by the owner alone until it has the old file's permissions.
    for (int attempt = 0; attempt < kMaxTemporaryAttempts && fd_ < 0; ++attempt) {
        temporary_ = TemporaryName(target_);
        // Read and write: a file a library wrote by its name is read back through this descriptor.
        fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
        if (fd_ < 0 && errno != EEXIST) {
            const int error = errno;
            temporary_.clear();
            Fail(error);
        }
    }
    if (fd_ < 0) {
        temporary_.clear();
        Fail(EEXIST);
    }
    if (replacing) {
        // Owner and group first: changing them clears the set-id bits that the mode restores.
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // This user may give the file neither owner nor group: it stays the user's own.
        }
        if (::fchmod(fd_, old.st_mode & 07777) != 0)
            Fail(errno);
    }
    buffer_.reserve(kBufferBytes);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!committed_)
        Discard();
}

void AtomicFileWriter::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    buffer_.clear();
}

void AtomicFileWriter::Fail(int errorCode)
{
    if (failure_ == 0)
        failure_ = errorCode;
    Discard();
    throw EFileWriteError(fileName_, failure_);
}

void AtomicFileWriter::ThrowIfFailed()
{
    if (failure_ != 0)
        throw EFileWriteError(fileName_, failure_);
    if (committed_ || fd_ < 0)
        Fail(EBADF);
}

void AtomicFileWriter::Write(std::span<const uint8_t> bytes)
{
    ThrowIfFailed();
    if (buffer_.size() + bytes.size() > kBufferBytes) {
        Flush();
        if (bytes.size() >= kBufferBytes) {
            WriteOut(bytes);
            size_ += bytes.size();
            return;
        }
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    size_ += bytes.size();
}

void AtomicFileWriter::Flush()
{
    if (buffer_.empty())
        return;
    WriteOut(buffer_);
    buffer_.clear();
}

void AtomicFileWriter::WriteOut(std::span<const uint8_t> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        // A system that takes nothing and says nothing would never end the loop.
        if (n == 0)
            Fail(EIO);
        done += static_cast<size_t>(n);
    }
}

void AtomicFileWriter::Commit()
{
    ThrowIfFailed();
    // The last bytes are the ones a full disk most often refuses: they are written, and
    // checked, like every other.
    Flush();
    Finish();
}

void AtomicFileWriter::Finish()
{
    // Data a file system takes into its cache may still be refused when it reaches the disk:
    // the flush and the close say so.
    if (::fsync(fd_) != 0)
        Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        Fail(errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        Fail(errno);
    temporary_.clear();
    committed_ = true;
    // The new file is in place whatever the folder's flush answers.
    try {
        SyncFolder(FolderOf(target_));
    } catch (const EOSError&) {
    }
}

namespace {

// Why a library's file came out incomplete when the library did not say: a size limit the
// process runs under (met by this file or by one of the library's own), a file system with no
// room left, or else an input/output error.
int ReasonOfIncompleteFile(uint64_t size, const std::vector<std::filesystem::path>& folders)
{
    struct rlimit limit {};
    const bool limited = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    if (limited && size >= limit.rlim_cur)
        return EFBIG;
    for (const std::filesystem::path& folder : folders) {
        struct statvfs space {};
        if (::statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0)
            return ENOSPC;
    }
    return limited ? EFBIG : EIO;
}

} // namespace

void AtomicFileWriter::CommitWrittenByName(const std::function<bool(int fd, uint64_t size)>& whole,
                                           const std::vector<std::string>& otherFolders)
{
    ThrowIfFailed();
    Flush();
    struct stat ours {};
    struct stat named {};
    if (::fstat(fd_, &ours) != 0 || ::stat(temporary_.c_str(), &named) != 0)
        Fail(errno);
    // The library may have put another file in the name's place: only this writer's file goes.
    if (named.st_dev != ours.st_dev || named.st_ino != ours.st_ino)
        Fail(EIO);
    const auto size = static_cast<uint64_t>(ours.st_size);
    bool complete = false;
    try {
        complete = whole(fd_, size);
    } catch (const EOSError& error) {
        Fail(error.ErrorCode());
    }
    if (!complete) {
        std::vector<std::filesystem::path> folders = {FolderOf(target_)};
        for (const std::string& folder : otherFolders)
            folders.emplace_back(folder);
        Fail(ReasonOfIncompleteFile(size, folders));
    }
    Finish();
}

void WriteFileAtomically(const std::string& fileName, std::span<const std::span<const uint8_t>> pieces)
{
    AtomicFileWriter file(fileName);
    for (const std::span<const uint8_t> piece : pieces)
        file.Write(piece);
    file.Commit();
}

void WriteFileAtomically(const std::string& fileName, std::span<const uint8_t> bytes)
{
    const std::span<const uint8_t> pieces[] = {bytes};
    WriteFileAtomically(fileName, pieces);
}

bool ReadFileBytes(const std::string& fileName, size_t maxSize, std::vector<uint8_t>& bytes)
{
    InputFile file(fileName);
    if (file.Size() > maxSize)
        return false;
    std::vector<uint8_t> content(static_cast<size_t>(file.Size()));
    // The file may shrink meanwhile: what was read is what there is.
    content.resize(file.Read(content));
    bytes = std::move(content);
    return true;
}

namespace {

FileStamp StampOf(const struct stat& status)
{
    FileStamp stamp;
    stamp.Device = static_cast<uint64_t>(status.st_dev);
    stamp.Inode = static_cast<uint64_t>(status.st_ino);
    stamp.Size = static_cast<uint64_t>(status.st_size);
    stamp.ModifiedNanoseconds = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return stamp;
}

} // namespace

bool StampOfPath(const std::string& fileName, FileStamp& stamp, int* errorCode)
{
    struct stat status {};
    if (::stat(fileName.c_str(), &status) != 0) {
        if (errorCode != nullptr)
            *errorCode = errno;
        return false;
    }
    stamp = StampOf(status);
    return true;
}

FileStamp StampOfDescriptor(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throw win_error(errno);
    return StampOf(status);
}

int DuplicateDescriptor(int fd)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        throw win_error(errno);
    return copy;
}

size_t ReadAt(int fd, uint64_t offset, std::span<uint8_t> buffer)
{
    return ReadFully(buffer, [fd, offset](uint8_t* at, size_t count, size_t done) {
        return ::pread(fd, at, count, static_cast<off_t>(offset + done));
    });
}

} // namespace platform
