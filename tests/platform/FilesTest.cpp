#include "platform/Exceptions.h"
#include "platform/Files.h"

#include "Failures.h"
#include "FileSizeLimit.h"
#include "ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using testsupport::MessageOf;

class AtomicSave : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::path(std::getenv("DAXCONFIG_HOME")) / "files";
        fs::create_directories(folder_);
    }

    static void Put(const fs::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Get(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Save(const fs::path& path, const std::string& text)
    {
        platform::WriteFileAtomically(path.string(), Bytes(text.begin(), text.end()));
    }
    static mode_t Mode(const fs::path& path)
    {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status.st_mode & 07777;
    }
    // Names in the folder, to see that no temporary file stays behind.
    std::vector<std::string> Names(const fs::path& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

TEST_F(AtomicSave, TheReplacedFileKeepsItsPermissions)
{
    // Data and configuration files hold the instrument's password registers: a file the user
    // made private stays private.
    for (const mode_t mode : {0600, 0640, 0644, 0400, 0660}) {
        SCOPED_TRACE(mode);
        const fs::path path = folder_ / "data.daxdat";
        Put(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        Save(path, "new contents");
        EXPECT_EQ(Get(path), "new contents");
        EXPECT_EQ(Mode(path), mode);
        fs::remove(path);
    }
    EXPECT_TRUE(Names(folder_).empty());
}

TEST_F(AtomicSave, TheReplacedFileKeepsItsOwnerWhereTheSystemPermits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged user can give a file to another owner";
    const fs::path path = folder_ / "theirs.daxdat";
    Put(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    Save(path, "new");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
}

TEST_F(AtomicSave, ANewFileGetsTheUsualPermissions)
{
    const mode_t mask = ::umask(022);
    const fs::path path = folder_ / "fresh.daxdat";
    Save(path, "x");
    ::umask(mask);
    EXPECT_EQ(Mode(path), 0644);
}

TEST_F(AtomicSave, ASymbolicLinkStaysAndTheFileItNamesIsReplaced)
{
    fs::create_directories(folder_ / "real");
    const fs::path target = folder_ / "real" / "data.daxdat";
    Put(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    fs::create_symlink("real/data.daxdat", folder_ / "link.daxdat");
    fs::create_symlink(folder_ / "link.daxdat", folder_ / "second.daxdat");   // a chain of two, absolute
    Save(folder_ / "second.daxdat", "through the links");
    EXPECT_TRUE(fs::is_symlink(folder_ / "link.daxdat"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "second.daxdat"));
    EXPECT_EQ(fs::read_symlink(folder_ / "link.daxdat"), "real/data.daxdat");
    EXPECT_EQ(Get(target), "through the links");
    EXPECT_EQ(Mode(target), 0600);
    EXPECT_EQ(Names(folder_ / "real"), std::vector<std::string>{"data.daxdat"});
    EXPECT_EQ(Names(folder_), (std::vector<std::string>{"link.daxdat", "real", "second.daxdat"}));

    // A link to a file that does not exist yet: the file is made where the link points.
    fs::create_symlink("real/later.daxdat", folder_ / "dangling.daxdat");
    Save(folder_ / "dangling.daxdat", "made");
    EXPECT_TRUE(fs::is_symlink(folder_ / "dangling.daxdat"));
    EXPECT_EQ(Get(folder_ / "real" / "later.daxdat"), "made");

    // A loop of links is refused with the system's reason.
    fs::create_symlink("loop-b", folder_ / "loop-a");
    fs::create_symlink("loop-a", folder_ / "loop-b");
    EXPECT_EQ(MessageOf([&] { Save(folder_ / "loop-a", "x"); }),
              "Файл «" + (folder_ / "loop-a").string() + "» не записан: Слишком много символических ссылок подряд");
}

TEST_F(AtomicSave, ASaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    const fs::path path = folder_ / "kept.daxdat";
    Put(path, "old contents");
    ReadOnlyFolder readOnly(folder_);
    if (!readOnly.Ok())
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    const std::string failure = MessageOf([&] { Save(path, "new"); });
    const std::string named = "Файл «" + path.string() + "» не записан: ";
    EXPECT_TRUE(failure == named + "Отказано в доступе" || failure == named + "Операция не позволена") << failure;
    EXPECT_EQ(Get(path), "old contents");
    EXPECT_EQ(Names(folder_), std::vector<std::string>{"kept.daxdat"});
}

// A process id that no running process has: that of a child that has ended.
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(AtomicSave, LeftoversOfAnInterruptedSaveAreRemovedByTheNextSave)
{
    const pid_t gone = EndedProcess();
    const std::string leftover = "data.daxdat.tmp" + std::to_string(gone) + "_0";
    const std::string running = "data.daxdat.tmp" + std::to_string(::getppid()) + "_4";   // a live process's save
    const std::string ours = "data.daxdat.tmp" + std::to_string(::getpid()) + "_999999";
    const std::string otherFile = "other.daxdat.tmp" + std::to_string(gone) + "_0";
    const std::string notATemporary = "data.daxdat.tmp" + std::to_string(gone) + "_x";
    for (const std::string& name : {leftover, running, ours, otherFile, notATemporary})
        Put(folder_ / name, "part");
    Save(folder_ / "data.daxdat", "whole");
    EXPECT_EQ(Get(folder_ / "data.daxdat"), "whole");
    std::vector<std::string> expected = {"data.daxdat", running, ours, otherFile, notATemporary};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder_), expected);
}

// A name as long as the folder takes is saved, its temporary file beside it too: the temporary's
// name, the target's with a mark and a number after it, was past what the folder takes, and such
// a name (a long Cyrillic one is half as many letters) was refused as "Слишком длинное имя файла".
// A leftover of an interrupted save of such a name is removed by the next save, as any other.
TEST_F(AtomicSave, ANameAsLongAsTheFolderTakesIsSaved)
{
    const long longest = ::pathconf(folder_.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 16);
    std::string cyrillic;
    while (cyrillic.size() + 2 + 4 <= static_cast<size_t>(longest))
        cyrillic += "ё";
    const struct {
        const char* name;
        std::string file;
    } kNames[] = {
        {"Latin letters, the longest", std::string(static_cast<size_t>(longest) - 4, 'a') + ".zi3"},
        {"Latin letters, one short of the temporary's mark", std::string(static_cast<size_t>(longest) - 8, 'b') + ".zi3"},
        {"Cyrillic letters, two bytes each", cyrillic + ".zi3"},
    };
    for (const auto& n : kNames) {
        SCOPED_TRACE(n.name);
        ASSERT_LE(n.file.size(), static_cast<size_t>(longest));
        const fs::path path = folder_ / n.file;
        Put(path, "old");
        ASSERT_EQ(Get(path), "old");
        Save(path, "new contents");
        EXPECT_EQ(Get(path), "new contents");
        EXPECT_EQ(Names(folder_), std::vector<std::string>{n.file});
        // A save of the name interrupted: its process ends with its temporary file made.
        const pid_t interrupted = ::fork();
        if (interrupted == 0) {
            platform::AtomicFileWriter writer(path.string());
            const Bytes part = {'p', 'a', 'r', 't'};
            writer.Write(part);
            ::_exit(0);
        }
        ASSERT_GT(interrupted, 0);
        int status = 0;
        ::waitpid(interrupted, &status, 0);
        ASSERT_EQ(Names(folder_).size(), 2u) << "no temporary file of the interrupted save";
        Save(path, "next");
        EXPECT_EQ(Get(path), "next");
        EXPECT_EQ(Names(folder_), std::vector<std::string>{n.file});
        fs::remove(path);
    }
}

TEST_F(AtomicSave, PiecesAreWrittenOneAfterTheOther)
{
    const Bytes first = {'a', 'b'}, second, third = {'c'};
    const std::span<const uint8_t> pieces[] = {first, second, third};
    platform::WriteFileAtomically((folder_ / "pieces").string(), pieces);
    EXPECT_EQ(Get(folder_ / "pieces"), "abc");
}

// The writer's own rows: the file system refuses a write at the file's first byte, in its
// middle, or at its last byte only, which lies in the last write the writer makes (the flush of
// what it gathered, at Commit), for files under one buffer, of a few and of many buffers, written
// in small pieces as the report writers write. The earlier file stays byte for byte, nothing is
// left beside it, and the refusal names the file and the system's reason in the program's words.
TEST_F(AtomicSave, AWriteRefusedAnywhereLeavesTheEarlierFileByteForByte)
{
    constexpr size_t kBuffer = platform::AtomicFileWriter::kBufferBytes;
    const fs::path path = folder_ / "report.zi3";
    const std::string earlier = "the earlier file\n";
    for (const size_t size : {size_t{1000}, 3 * kBuffer + 517, 40 * kBuffer + 77}) {
        std::string text(size, '\0');
        for (size_t i = 0; i < size; ++i)
            text[i] = static_cast<char>('a' + i % 23);
        const struct {
            const char* where;
            size_t limit;
        } refusals[] = {{"the first byte", 0}, {"the middle", size / 2}, {"the last byte", size - 1}};
        for (const auto& refusal : refusals) {
            SCOPED_TRACE(std::to_string(size) + " bytes refused at " + refusal.where);
            Put(path, earlier);
            std::string failure;
            {
                testsupport::FileSizeLimit limit(refusal.limit);
                ASSERT_TRUE(limit.Ok());
                failure = MessageOf([&] {
                    platform::AtomicFileWriter file(path.string());
                    for (size_t at = 0; at < size; at += 700) {
                        const std::string_view piece = std::string_view(text).substr(at, 700);
                        file.Write(std::span(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()));
                    }
                    file.Commit();
                });
            }
            EXPECT_EQ(failure, "Файл «" + path.string() + "» не записан: Файл слишком велик");
            EXPECT_EQ(Get(path), earlier);
            EXPECT_EQ(Names(folder_), std::vector<std::string>{"report.zi3"});
        }
        // Room for the whole file: it takes the earlier one's place.
        {
            testsupport::FileSizeLimit limit(size);
            Save(path, text);
        }
        EXPECT_EQ(Get(path), text);
        EXPECT_EQ(Names(folder_), std::vector<std::string>{"report.zi3"});
    }
}

// A library that writes a file only by its name writes the writer's temporary file; the file
// takes the target's place only when it is still that file and found whole.
TEST_F(AtomicSave, AFileALibraryWritesByNameIsCheckedBeforeItReplacesTheTarget)
{
    const fs::path path = folder_ / "book.xlsx";
    const std::string whole(5000, 'w');
    const auto library = [&](const std::string& name, const std::string& bytes) {
        // As a library does: a stream of the C library, its results not looked at.
        std::FILE* file = std::fopen(name.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    };
    const auto ofItsSize = [&](int, uint64_t size) { return size == whole.size(); };
    const std::string named = "Файл «" + path.string() + "» не записан: ";

    Put(path, "earlier");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    {
        platform::AtomicFileWriter file(path.string());
        library(file.TemporaryPath(), whole);
        file.CommitWrittenByName(ofItsSize);
    }
    EXPECT_EQ(Get(path), whole);
    EXPECT_EQ(Mode(path), 0640);

    const struct {
        const char* name;
        rlim_t limit; // the process's limit on a file's size while the library writes
        std::function<void(platform::AtomicFileWriter&)> write;
        std::string reason;
    } refusals[] = {
        {"cut short by a size limit", 4096, [&](platform::AtomicFileWriter& file) { library(file.TemporaryPath(), whole); },
         "Файл слишком велик"},
        {"found incomplete with nothing to tell why", RLIM_INFINITY,
         [&](platform::AtomicFileWriter& file) { library(file.TemporaryPath(), whole.substr(1)); },
         "Ошибка ввода-вывода"},
        {"another file put in its place", RLIM_INFINITY,
         [&](platform::AtomicFileWriter& file) {
             Put(folder_ / "other", whole);
             fs::rename(folder_ / "other", file.TemporaryPath());
         },
         "Ошибка ввода-вывода"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        Put(path, "earlier");
        EXPECT_EQ(MessageOf([&] {
                      platform::AtomicFileWriter file(path.string());
                      testsupport::FileSizeLimit limit(refusal.limit);
                      refusal.write(file);
                      file.CommitWrittenByName(ofItsSize);
                  }),
                  named + refusal.reason);
        EXPECT_EQ(Get(path), "earlier");
        EXPECT_EQ(Names(folder_), std::vector<std::string>{"book.xlsx"});
    }
}

TEST(FileErrorText, TheSystemsReasonsAreSaidInTheProgramsWords)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {ENOSPC, "Нет места на устройстве"}, {EFBIG, "Файл слишком велик"},
        {EDQUOT, "Превышена дисковая квота"}, {EACCES, "Отказано в доступе"},
        {EROFS, "Файловая система доступна только для чтения"}, {EIO, "Ошибка ввода-вывода"},
        {ENOENT, "Нет такой папки"}, {EISDIR, "Это папка, а не файл"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FileErrorText(c.code), c.text) << c.code;
        EXPECT_EQ(platform::EFileWriteError("/a/b.pdf", c.code).Message(), std::string("Файл «/a/b.pdf» не записан: ") + c.text);
        EXPECT_EQ(platform::EFileWriteError("/a/b.pdf", c.code).ErrorCode(), c.code);
    }
    // A code without words of its own keeps the system's text beside its number.
    EXPECT_EQ(platform::FileErrorText(EPROTO).rfind("Ошибка " + std::to_string(EPROTO) + " (", 0), 0u);
}

TEST(InputFile, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    const fs::path folder = fs::path(std::getenv("DAXCONFIG_HOME"));
    const fs::path fifo = folder / "pipe.daxdat";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"a pipe without a writer", fifo.string(), "Файл не является обычным файлом"},
        {"a device", "/dev/zero", "Файл не является обычным файлом"},
        // The system's reason alone: the caller names the file, and no "System Error.  Code: N.".
        {"a folder", folder.string(), std::strerror(EISDIR)},
        {"nothing", (folder / "none").string(), std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes;
        EXPECT_EQ(MessageOf([&] { platform::ReadFileBytes(c.path, 1 << 20, bytes); }), c.message);
    }
}

TEST(InputFile, ReadsARegularFileWhole)
{
    const fs::path path = fs::path(std::getenv("DAXCONFIG_HOME")) / "whole";
    std::ofstream(path, std::ios::binary) << "0123456789";
    Bytes bytes;
    ASSERT_TRUE(platform::ReadFileBytes(path.string(), 10, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
    EXPECT_FALSE(platform::ReadFileBytes(path.string(), 9, bytes));   // larger than allowed: nothing read
    platform::InputFile file(path.string());
    EXPECT_EQ(file.Size(), 10u);
    Bytes part(4);
    EXPECT_EQ(file.Read(part), 4u);
    Bytes rest(8);
    EXPECT_EQ(file.Read(rest), 6u);   // the file ends first
}

} // namespace
