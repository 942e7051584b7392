#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kKey = "\\Software\\Morvel\\DaxConfig\\TcpChanel";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(RegistryStore, CurrentUserLivesUnderDaxconfigHome)
{
    EXPECT_EQ(platform::RegistryStore::DefaultFile(),
              std::filesystem::path(std::getenv("DAXCONFIG_HOME")) / "registry.json");
}

TEST(RegistryStore, ValuesRoundTripThroughTheFile)
{
    auto store = platform::RegistryStore::CurrentUser();
    ASSERT_TRUE(store.WriteString(kKey, "Address", "192.168.0.7"));
    ASSERT_TRUE(store.WriteInteger(kKey, "Port", 4001));
    ASSERT_TRUE(store.WriteInteger(kKey, "Negative", -2147483647 - 1));

    const platform::RegistryStore other(store.File());
    EXPECT_EQ(other.ReadString(kKey, "Address", "x"), "192.168.0.7");
    EXPECT_EQ(other.ReadInteger(kKey, "Port", 0), 4001);
    EXPECT_EQ(other.ReadInteger(kKey, "Negative", 0), -2147483647 - 1);
    // One key, however its backslashes are written.
    EXPECT_EQ(other.ReadInteger("Software\\Morvel\\DaxConfig\\TcpChanel\\", "Port", 0), 4001);
}

TEST(RegistryStore, ReadsCheckTheTypeAndFallBackToTheDefault)
{
    auto store = platform::RegistryStore::CurrentUser();
    WriteFile(store.File(), R"({"Software\\Morvel\\DaxConfig": {
        "Text": "1", "Number": 7, "TooBig": 4294967296, "Fraction": 1.5, "Flag": true, "List": [1] }})");
    const char* key = "\\Software\\Morvel\\DaxConfig";
    struct Case {
        const char* name;
        int32_t integer;
        const char* text;
    };
    const Case cases[] = {
        {"Text", -1, "1"},        // a string where an integer is expected gives the default
        {"Number", 7, "dflt"},    // an integer where a string is expected gives the default
        {"TooBig", -1, "dflt"},   // not a 32-bit integer
        {"Fraction", -1, "dflt"},
        {"Flag", -1, "dflt"},
        {"List", -1, "dflt"},
        {"Missing", -1, "dflt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.ReadInteger(key, c.name, -1), c.integer) << c.name;
        EXPECT_EQ(store.ReadString(key, c.name, "dflt"), c.text) << c.name;
    }
    EXPECT_EQ(store.ReadInteger("\\Software\\Nobody", "Number", 5), 5);
}

TEST(RegistryStore, CreatesKeysAndDeletesValues)
{
    auto store = platform::RegistryStore::CurrentUser();
    EXPECT_FALSE(store.KeyExists(kKey));
    ASSERT_TRUE(store.CreateKey(kKey));
    EXPECT_TRUE(store.KeyExists(kKey));
    ASSERT_TRUE(store.WriteInteger(kKey, "Port", 1));
    EXPECT_TRUE(store.ValueExists(kKey, "Port"));
    ASSERT_TRUE(store.DeleteValue(kKey, "Port"));
    EXPECT_FALSE(store.ValueExists(kKey, "Port"));
}

TEST(RegistryStore, AWriteThatCannotBeMadeIsReportedAndChangesNothing)
{
    // No temporary file can be made under /proc, whoever runs the test.
    platform::RegistryStore store("/proc/daxconfig-test/registry.json");
    EXPECT_FALSE(store.WriteInteger(kKey, "Port", 5000));
    EXPECT_FALSE(store.CreateKey(kKey));
    EXPECT_EQ(store.ReadInteger(kKey, "Port", 7), 7);
}

// A settings file that is there but may not be read holds what the user saved: a write is
// refused, named, and leaves it as it is rather than putting one value in its place.
TEST(RegistryStore, AWriteOverAFileThatCannotBeReadIsRefusedAndKeepsIt)
{
    auto store = platform::RegistryStore::CurrentUser();
    const std::string saved = R"({"Software\\Morvel\\DaxConfig\\TcpChanel": {"Address": "10.0.0.1", "Port": 1111}})";
    WriteFile(store.File(), saved);
    std::filesystem::permissions(store.File(), std::filesystem::perms::none);
    // The superuser reads any file: the write is made as an ordinary user would make it, in a
    // folder that user may write in.
    const bool superuser = ::geteuid() == 0;
    if (superuser) {
        std::filesystem::permissions(store.File().parent_path(), std::filesystem::perms::all);
        ASSERT_EQ(::seteuid(65534), 0);
    }
    std::string told;
    platform::RegistryStore::SetRefusalListener([&](const std::string& message) { told = message; });
    const bool written = store.WriteInteger(kKey, "Port", 2222);
    platform::RegistryStore::SetRefusalListener(nullptr);
    if (superuser) {
        ASSERT_EQ(::seteuid(0), 0);
        std::filesystem::permissions(store.File().parent_path(), std::filesystem::perms::owner_all);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(told, "Файл «" + store.File().string() + "» не записан: Отказано в доступе");
    std::filesystem::permissions(store.File(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadFile(store.File()), saved);
    EXPECT_EQ(store.ReadString(kKey, "Address", ""), "10.0.0.1");
}

TEST(RegistryStore, AWriteReplacesTheFileAndLeavesNoTemporaryBehind)
{
    auto store = platform::RegistryStore::CurrentUser();
    ASSERT_TRUE(store.WriteInteger(kKey, "Port", 1));
    struct stat before {};
    ASSERT_EQ(::stat(store.File().c_str(), &before), 0);
    ASSERT_TRUE(store.WriteInteger(kKey, "Port", 2));
    struct stat after {};
    ASSERT_EQ(::stat(store.File().c_str(), &after), 0);
    // A rename puts a new file in place; writing in place would keep the inode.
    EXPECT_NE(before.st_ino, after.st_ino);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(store.File().parent_path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(RegistryStore, AChangeThatChangesNothingLeavesTheFileAsItIs)
{
    auto store = platform::RegistryStore::CurrentUser();
    ASSERT_TRUE(store.CreateKey(kKey));
    ASSERT_TRUE(store.WriteInteger(kKey, "Port", 1));
    ASSERT_TRUE(store.WriteString(kKey, "Address", "10.0.0.1"));
    // A second name for the file as it is now keeps its inode from being reused by a
    // replacement, so that a replaced file always shows as another inode.
    const std::filesystem::path held = store.File().string() + ".held";
    ASSERT_EQ(::link(store.File().c_str(), held.c_str()), 0);
    const auto sameFile = [&] { return std::filesystem::equivalent(store.File(), held); };
    // The same key and values again: reported as done, the file not replaced.
    EXPECT_TRUE(store.CreateKey(kKey));
    EXPECT_TRUE(store.WriteInteger(kKey, "Port", 1));
    EXPECT_TRUE(store.WriteString(kKey, "Address", "10.0.0.1"));
    EXPECT_TRUE(store.DeleteValue(kKey, "Missing"));
    EXPECT_TRUE(sameFile());
    // A value of another type is a change.
    EXPECT_TRUE(store.WriteString(kKey, "Port", "1"));
    EXPECT_FALSE(sameFile());
    EXPECT_EQ(store.ReadString(kKey, "Port", ""), "1");
    std::filesystem::remove(held);
}

TEST(RegistryStore, AnUnreadableFileGivesDefaultsAndIsKeptAsideOnTheNextWrite)
{
    auto store = platform::RegistryStore::CurrentUser();
    WriteFile(store.File(), "{ not json");
    EXPECT_EQ(store.ReadInteger(kKey, "Port", 4001), 4001);
    ASSERT_TRUE(store.WriteInteger(kKey, "Port", 5));
    EXPECT_EQ(store.ReadInteger(kKey, "Port", 0), 5);
    EXPECT_EQ(ReadFile(store.File().string() + ".corrupt"), "{ not json");
}

// Files that are not ours by their shape: read as defaults at once, kept aside on the next
// write. A file of 100,000 nested objects once stalled start-up (and crashed it).
TEST(RegistryStore, AFileNestedTooDeepOrTooLargeIsTreatedAsCorrupt)
{
    struct Case {
        const char* name;
        std::string text;
    };
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "{\"a\":";
    nested += "1" + std::string(100000, '}');
    std::string arrays = "{\"k\":" + std::string(20, '[') + std::string(20, ']') + "}";
    std::string large = "{\"k\":{\"v\":\"" + std::string(size_t{2} << 20, 'x') + "\"}}";
    const Case cases[] = {
        {"100,000 nested objects", nested},
        {"arrays nested 20 deep", arrays},
        {"2 MB", large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = platform::RegistryStore::CurrentUser();
        std::filesystem::remove(store.File().string() + ".corrupt");
        WriteFile(store.File(), c.text);
        EXPECT_EQ(store.ReadInteger(kKey, "Port", 4001), 4001);
        EXPECT_FALSE(store.KeyExists(kKey));
        ASSERT_TRUE(store.WriteInteger(kKey, "Port", 5));
        EXPECT_EQ(store.ReadInteger(kKey, "Port", 0), 5);
        EXPECT_EQ(ReadFile(store.File().string() + ".corrupt"), c.text);
    }
}

// The settings as the program writes them, a key path of a few levels, stay readable.
TEST(RegistryStore, TheProgramsOwnShapeIsWithinTheBounds)
{
    auto store = platform::RegistryStore::CurrentUser();
    WriteFile(store.File(), "{\"Software\\\\Morvel\\\\DaxConfig\\\\Options\":{\"CommaSeparator\":1}}");
    EXPECT_EQ(store.ReadInteger("\\Software\\Morvel\\DaxConfig\\Options", "CommaSeparator", 0), 1);
}

} // namespace

TEST(RegistryStore, ValueNamesOfAKeyAndTheSystemFile)
{
    auto store = platform::RegistryStore::CurrentUser();
    EXPECT_TRUE(store.ValueNames("\\Software\\Nowhere").empty());
    ASSERT_TRUE(store.WriteString("\\Software\\Zuvo Dideziz\\Connections", "Orders", "db=orders"));
    ASSERT_TRUE(store.WriteInteger("\\Software\\Zuvo Dideziz\\Connections", "Ages", 3));
    ASSERT_TRUE(store.CreateKey("\\Software\\Zuvo Dideziz\\Connections\\Below"));
    EXPECT_EQ(store.ValueNames("\\Software\\Zuvo Dideziz\\Connections"),
              (std::vector<std::string>{"Ages", "Orders"}));
    const std::filesystem::path system = store.File().parent_path() / "system" / "registry.json";
    WriteFile(system, R"({"Software\\Zuvo Dideziz\\Connections": {"Shared": "db=shared"}})");
    setenv("DAXCONFIG_SYSTEM_FILE", system.c_str(), 1);
    EXPECT_EQ(platform::RegistryStore::SystemFile(), system);
    EXPECT_EQ(platform::RegistryStore::LocalMachine().ValueNames("\\Software\\Zuvo Dideziz\\Connections"),
              std::vector<std::string>{"Shared"});
    unsetenv("DAXCONFIG_SYSTEM_FILE");
    EXPECT_EQ(platform::RegistryStore::SystemFile(), std::filesystem::path("/etc/xdg/daxconfig/registry.json"));
}

namespace {

// A file's time of change set well in the past, as a settings file left by an earlier run.
void SetOldTime(const std::filesystem::path& file, time_t seconds)
{
    const timespec old[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
}

} // namespace

// A value read once from a settled file is read anew after every way the file can change
// between two reads: another instance's write, an edit in place of the same size, a file of the
// same size and time put in its place, an edit in place to another size with its time set back,
// an edit in place of the same size with its time kept, its rights taken away, its removal.
TEST(RegistryStore, EveryChangeOfTheFileBetweenReadsIsRead)
{
    const auto store = platform::RegistryStore::CurrentUser();
    const std::filesystem::path file = store.File();
    const std::string before = R"({"Software\\Morvel\\DaxConfig\\TcpChanel": {"Port": 1111}})";
    const std::string after = R"({"Software\\Morvel\\DaxConfig\\TcpChanel": {"Port": 2222}})";
    struct Case {
        const char* name;
        std::function<void()> change;
        int32_t expected;
    };
    const std::filesystem::path other = file.string() + ".new";
    // Each row's file of its own time: the rows do not follow from one another.
    time_t settled = 1577836800; // 2020-01-01
    const Case cases[] = {
        {"another instance writes", [&] { ASSERT_TRUE(platform::RegistryStore(file).WriteInteger(kKey, "Port", 2222)); },
         2222},
        {"edited in place, same size",
         [&] { std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << after; }, 2222},
        {"replaced, same size and time",
         [&] {
             WriteFile(other, after);
             SetOldTime(other, settled);
             std::filesystem::rename(other, file);
         },
         2222},
        {"edited in place to another size, time set back",
         [&] {
             WriteFile(file, R"({"Software\\Morvel\\DaxConfig\\TcpChanel": {"Port": 33333}})");
             SetOldTime(file, settled);
         },
         33333},
        {"edited in place, same size, time kept",
         [&] {
             std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << after;
             SetOldTime(file, settled);
         },
         2222},
        // Read as a file that is not there (the superuser reads it still).
        {"its rights taken away",
         [&] { std::filesystem::permissions(file, std::filesystem::perms::none); }, ::geteuid() == 0 ? 1111 : 7},
        {"removed", [&] { std::filesystem::remove(file); }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A second name keeps the settled file's inode from being reused by its replacement.
        const std::filesystem::path held = file.string() + ".held";
        std::filesystem::remove(held);
        ++settled;
        std::filesystem::remove(file);
        WriteFile(file, before);
        SetOldTime(file, settled);
        ASSERT_EQ(::link(file.c_str(), held.c_str()), 0);
        EXPECT_EQ(store.ReadInteger(kKey, "Port", 7), 1111);
        EXPECT_EQ(store.ReadInteger(kKey, "Port", 7), 1111);
        c.change();
        EXPECT_EQ(store.ReadInteger(kKey, "Port", 7), c.expected);
        std::filesystem::remove(held);
    }
}
