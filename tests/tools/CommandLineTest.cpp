// The command-line pieces every tool shares: numbers, HOST:PORT, the options table, operands,
// the help and the mistakes.
#include "CommandLine.h"

#include "UnderLocale.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

TEST(CommandLine, Numbers)
{
    using daxcli::Radix;
    const struct {
        const char* text;
        Radix radix;
        std::optional<int64_t> value;
    } cases[] = {
        {"0", Radix::Decimal, 0},          {"254", Radix::Decimal, 254},      {"255", Radix::Decimal, std::nullopt},
        {"-1", Radix::Decimal, std::nullopt}, {"", Radix::Decimal, std::nullopt}, {"+5", Radix::Decimal, std::nullopt},
        {"5 ", Radix::Decimal, std::nullopt}, {"0x10", Radix::Decimal, std::nullopt}, {"0x10", Radix::DecimalOrHex, 16},
        {"0XfE", Radix::DecimalOrHex, 254}, {"0x", Radix::DecimalOrHex, std::nullopt}, {"0xFF", Radix::DecimalOrHex, std::nullopt},
        {"99999999999999999999", Radix::Decimal, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(daxcli::ParseNumber(c.text, 0, 254, c.radix), c.value) << c.text;
    EXPECT_EQ(daxcli::NumberError("--addr", 0, 254, "x"), "--addr: expected a number from 0 to 254, got \"x\"");
}

TEST(CommandLine, HostAndPort)
{
    using Fault = daxcli::HostPortFault;
    const struct {
        const char* text;
        int32_t lowPort;
        const char* host;  // none: refused with the fault
        int32_t port;
        Fault fault;
    } cases[] = {
        {"127.0.0.1:4001", 1, "127.0.0.1", 4001, Fault::None},
        {"localhost:0", 0, "localhost", 0, Fault::None},
        {"[::1]:5100", 1, "[::1]", 5100, Fault::None}, // split at the last colon
        {"localhost:0", 1, nullptr, 0, Fault::BadPort},
        {"h:65536", 0, nullptr, 0, Fault::BadPort},
        {"h:", 0, nullptr, 0, Fault::BadPort},
        {"4001", 0, nullptr, 0, Fault::NotHostPort},
        {":4001", 0, nullptr, 0, Fault::NotHostPort},
    };
    for (const auto& c : cases) {
        Fault fault = Fault::None;
        const auto address = daxcli::ParseHostPort(c.text, c.lowPort, &fault);
        EXPECT_EQ(fault, c.fault) << c.text;
        ASSERT_EQ(address.has_value(), c.host != nullptr) << c.text;
        if (address) {
            EXPECT_EQ(address->host, c.host);
            EXPECT_EQ(address->port, c.port);
        }
    }
    EXPECT_EQ(daxcli::HostPortError("--tcp", "x"), "--tcp: expected HOST:PORT, got \"x\"");
}

TEST(CommandLine, OptionsTable)
{
    bool flag = false;
    std::string text;
    uint8_t number = 0;
    std::vector<std::string> texts;
    const daxcli::Option table[] = {
        daxcli::Flag("--flag", flag),
        daxcli::Text("--text", text),
        daxcli::Number("--number", 1, 200, number),
        daxcli::Texts("--each", texts),
    };
    using Place = daxcli::OperandPlace;
    const struct {
        std::vector<std::string> args;
        Place place;
        std::optional<std::string> mistake;
        std::vector<std::string> operands;
        std::vector<std::string> given;
        bool help = false;
        bool version = false;
    } cases[] = {
        {{"--flag", "--text", "a b", "--number", "7"}, Place::Anywhere, std::nullopt, {}, {"--flag", "--text", "--number"}},
        {{"a", "--flag", "b", "-"}, Place::Anywhere, std::nullopt, {"a", "b", "-"}, {"--flag"}},
        // The first operand ends the options: what follows is the tool's command.
        {{"--flag", "read", "--text", "-h"}, Place::AfterOptions, std::nullopt, {"read", "--text", "-h"}, {"--flag"}},
        {{"--each", "x", "--each", "--flag"}, Place::Anywhere, std::nullopt, {}, {"--each", "--each"}},
        // A value is whatever the next argument is, "-5" and "--flag" too.
        {{"--text", "-5"}, Place::Anywhere, std::nullopt, {}, {"--text"}},
        {{"--text"}, Place::Anywhere, "--text needs a value", {}, {}},
        {{"--number", "0"}, Place::Anywhere, "--number: expected a number from 1 to 200, got \"0\"", {}, {"--number"}},
        {{"x", "--other", "--help"}, Place::Anywhere, "unknown option \"--other\"", {"x"}, {}},
        // --help and -h stop the reading wherever an option may stand, mistakes after them unread.
        {{"x", "--help", "--other"}, Place::Anywhere, std::nullopt, {"x"}, {}, true},
        {{"--flag", "-h", "--number", "0"}, Place::Anywhere, std::nullopt, {}, {"--flag"}, true},
        // A dash and more is an option, known or not; a dash alone and a negative number are not.
        {{"-x"}, Place::Anywhere, "unknown option \"-x\"", {}, {}},
        {{"-5", "-.5", "-"}, Place::Anywhere, std::nullopt, {"-5", "-.5", "-"}, {}},
        // "--" ends the options: what follows is operands, dashes and all.
        {{"--flag", "--", "--flag", "-x", "--help"}, Place::Anywhere, std::nullopt, {"--flag", "-x", "--help"}, {"--flag"}},
        {{"--", "--"}, Place::Anywhere, std::nullopt, {"--"}, {}},
        // --version and -V stop the reading as --help does.
        {{"x", "--version", "--other"}, Place::Anywhere, std::nullopt, {"x"}, {}, false, true},
        {{"-V", "-h"}, Place::Anywhere, std::nullopt, {}, {}, false, true},
        {{"--", "--version"}, Place::Anywhere, std::nullopt, {"--version"}, {}},
        // An empty argument is none: an option's value "" is a missing one, an operand "" a
        // mistake of its own; after a command's name (AfterOptions) the command reads them.
        {{"--text", ""}, Place::Anywhere, "--text needs a value", {}, {}},
        {{"--each", "", "x"}, Place::Anywhere, "--each needs a value", {}, {}},
        {{"a", ""}, Place::Anywhere, "an empty argument", {"a"}, {}},
        {{"--", ""}, Place::Anywhere, "an empty argument", {}, {}},
        {{""}, Place::AfterOptions, "an empty argument", {}, {}},
        {{"read", "", "--text"}, Place::AfterOptions, std::nullopt, {"read", "", "--text"}, {}},
    };
    for (const auto& c : cases) {
        const daxcli::CommandLine line = daxcli::ReadCommandLine(c.args, table, c.place);
        std::string name;
        for (const std::string& arg : c.args)
            name += arg + " ";
        EXPECT_EQ(line.mistake, c.mistake) << name;
        EXPECT_EQ(line.operands, c.operands) << name;
        EXPECT_EQ(line.given, c.given) << name;
        EXPECT_EQ(line.help, c.help) << name;
        EXPECT_EQ(line.version, c.version) << name;
    }
    EXPECT_TRUE(flag);
    EXPECT_EQ(text, "-5");
    EXPECT_EQ(number, 7);
    EXPECT_EQ(texts, (std::vector<std::string>{"x", "--flag"}));
}

TEST(CommandLine, OperandCountsAndExclusiveOptions)
{
    bool a = false;
    bool b = false;
    bool c = false;
    const daxcli::Option table[] = {daxcli::Flag("--a", a), daxcli::Flag("--b", b), daxcli::Flag("--c", c)};
    const struct {
        std::vector<std::string> args;
        size_t least, most;
        std::optional<std::string> mistake; // "": the usage alone tells it
    } counts[] = {
        {{"x"}, 1, 1, std::nullopt},
        {{}, 1, 1, ""},
        {{"x", "y", "z"}, 0, 1, "unexpected argument \"y\""},
        {{"--help", "x", "y"}, 0, 0, std::nullopt}, // the help is answered whatever follows
        {{"--d", "x", "y"}, 0, 0, "unknown option \"--d\""}, // the first mistake stays
    };
    for (const auto& count : counts) {
        daxcli::CommandLine line = daxcli::ReadCommandLine(count.args, table);
        line.ExpectOperands(count.least, count.most);
        EXPECT_EQ(line.mistake, count.mistake) << count.args.size();
    }
    // A tool that reads its command's operands itself (AfterOptions) refuses an empty one as the
    // reading refuses one before the command.
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> mistake;
    } commandOperands[] = {
        {{"read", "x", ""}, "an empty argument"},
        {{"--a", "identify", ""}, "an empty argument"},
        {{"read", "x", "y"}, std::nullopt},
        {{"--help", "read", ""}, std::nullopt}, // the help is answered whatever follows
        {{"--d", "read", ""}, "unknown option \"--d\""}, // the first mistake stays
    };
    for (const auto& command : commandOperands) {
        daxcli::CommandLine line = daxcli::ReadCommandLine(command.args, table, daxcli::OperandPlace::AfterOptions);
        line.RefuseEmptyOperands();
        EXPECT_EQ(line.mistake, command.mistake) << testing::PrintToString(command.args);
    }
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> mistake;
    } exclusive[] = {
        {{"--a", "--a"}, std::nullopt},
        {{"--c", "--a"}, "--a and --c exclude each other"},
        {{"--b", "--c", "--a"}, "--a, --b and --c exclude each other"},
    };
    for (const auto& e : exclusive)
        EXPECT_EQ(daxcli::Exclusive(daxcli::ReadCommandLine(e.args, table), {"--a", "--b", "--c"}), e.mistake)
            << e.args.front();
}

// Options that name what to run: one at most (the same one twice is one); a list of counts is
// read whole, each part a number within the range.
TEST(CommandLine, OneOfAndNumberLists)
{
    const struct {
        std::vector<std::string> args;
        std::string chosen;
        std::vector<int> counts;
        std::optional<std::string> mistake;
    } cases[] = {
        {{}, "", {7}, std::nullopt},
        {{"--x", "--counts", "5,20000"}, "--x", {5, 20000}, std::nullopt},
        {{"--y", "--y"}, "--y", {7}, std::nullopt},
        {{"--x", "--y"}, "--x", {7}, "--x and --y exclude each other"},
        {{"--counts", "5,,6"}, "", {7}, "--counts: expected a number from 1 to 100000, got \"\""},
        {{"--counts", "5,0"}, "", {7}, "--counts: expected a number from 1 to 100000, got \"0\""},
        {{"--counts", "12x"}, "", {7}, "--counts: expected a number from 1 to 100000, got \"12x\""},
        {{"--counts", ""}, "", {7}, "--counts needs a value"},
    };
    for (const auto& c : cases) {
        std::string chosen;
        std::vector<int> counts = {7};
        std::vector<daxcli::Option> table = daxcli::OneOf({"--x", "--y"}, chosen);
        table.push_back(daxcli::Numbers("--counts", 1, 100000, counts));
        const daxcli::CommandLine line = daxcli::ReadCommandLine(c.args, table);
        EXPECT_EQ(line.mistake, c.mistake) << testing::PrintToString(c.args);
        EXPECT_EQ(chosen, c.chosen) << testing::PrintToString(c.args);
        EXPECT_EQ(counts, c.counts) << testing::PrintToString(c.args);
    }
}

// A choice of words: as written, or in any letter case, taken as the list writes it.
TEST(CommandLine, Choices)
{
    std::string exact;
    std::string any;
    const daxcli::Option table[] = {daxcli::Choice("--exact", {"C", "ru_RU"}, exact),
                                    daxcli::Choice("--any", {"JScript", "R++Idirud"}, any, daxcli::LetterCase::Any)};
    EXPECT_EQ(daxcli::ReadCommandLine({"--exact", "ru_RU", "--any", "r++IDIRUD"}, table).mistake, std::nullopt);
    EXPECT_EQ(exact, "ru_RU");
    EXPECT_EQ(any, "R++Idirud");
    EXPECT_EQ(daxcli::ReadCommandLine({"--exact", "c"}, table).mistake, "--exact: expected C or ru_RU, got \"c\"");
    EXPECT_EQ(daxcli::ReadCommandLine({"--any", "JScrip"}, table).mistake,
              "--any: expected JScript or R++Idirud, got \"JScrip\"");
    EXPECT_EQ(any, "R++Idirud");
    // Repeatable: each value a word of the list as it is written; the first other one refused.
    std::vector<std::string> cases;
    const daxcli::Option repeated[] = {daxcli::Choices("--case", {"objects", "polylines", "savelevels"}, cases)};
    EXPECT_EQ(daxcli::ReadCommandLine({"--case", "savelevels", "--case", "objects"}, repeated).mistake, std::nullopt);
    EXPECT_EQ(cases, (std::vector<std::string>{"savelevels", "objects"}));
    cases.clear();
    EXPECT_EQ(daxcli::ReadCommandLine({"--case", "objects", "--case", "Polylines"}, repeated).mistake,
              "--case: expected objects, polylines or savelevels, got \"Polylines\"");
    EXPECT_EQ(cases, std::vector<std::string>{"objects"});
}

// NAME=VALUE and NAME=FILE: a name before the first '=' (not blanks alone), kept without the
// blanks around it; a file after it, the value as it stands.
TEST(CommandLine, Assignments)
{
    using daxcli::AssignedValue;
    const struct {
        const char* value;
        AssignedValue assigned;
        const char* kept; // none: refused
    } cases[] = {
        {"Title=Архив", AssignedValue::MayBeEmpty, "Title=Архив"},
        {"Title=", AssignedValue::MayBeEmpty, "Title="},
        {"A=b=c", AssignedValue::MayBeEmpty, "A=b=c"},
        {" A =b", AssignedValue::MayBeEmpty, "A=b"},
        {"\tHeading\t= Отчёт за день ", AssignedValue::MayBeEmpty, "Heading= Отчёт за день "},
        {"Title", AssignedValue::MayBeEmpty, nullptr},
        {"=b", AssignedValue::MayBeEmpty, nullptr},
        {" =b", AssignedValue::MayBeEmpty, nullptr},
        {"\t=b", AssignedValue::MayBeEmpty, nullptr},
        {"Rows=rows.csv", AssignedValue::Needed, "Rows=rows.csv"},
        {" Rows =a=b.csv", AssignedValue::Needed, "Rows=a=b.csv"},
        {"Rows=", AssignedValue::Needed, nullptr},
        {"=rows.csv", AssignedValue::Needed, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> kept;
        const daxcli::Option table[] = {daxcli::Assignments("--set", "NAME=VALUE", kept, c.assigned)};
        const auto mistake = daxcli::ReadCommandLine({"--set", c.value}, table).mistake;
        EXPECT_EQ(kept, c.kept ? std::vector<std::string>{c.kept} : std::vector<std::string>{}) << c.value;
        EXPECT_EQ(mistake, c.kept ? std::nullopt
                                  : std::optional<std::string>(std::string("--set: expected NAME=VALUE, got \"") +
                                                               c.value + "\""))
            << c.value;
    }
}

// WxH in pixels: two whole numbers above 0 and nothing else.
TEST(CommandLine, Sizes)
{
    const struct {
        const char* value;
        int32_t width, height; // 0: refused
    } cases[] = {
        {"1280x800", 1280, 800}, {"1x1", 1, 1},   {"0x600", 0, 0},  {"800", 0, 0},     {"800x", 0, 0},
        {"x600", 0, 0},          {"+8x6", 0, 0},  {" 8x6", 0, 0},   {"8x6x2", 0, 0},   {"8X6", 0, 0},
        {"2147483648x1", 0, 0},
    };
    for (const auto& c : cases) {
        int32_t width = 0;
        int32_t height = 0;
        const daxcli::Option table[] = {daxcli::Size("--size", width, height)};
        const auto mistake = daxcli::ReadCommandLine({"--size", c.value}, table).mistake;
        EXPECT_EQ(width, c.width) << c.value;
        EXPECT_EQ(height, c.height) << c.value;
        EXPECT_EQ(mistake, c.width != 0 ? std::nullopt
                                        : std::optional<std::string>(std::string("--size: expected WxH in pixels, got \"") +
                                                                     c.value + "\""))
            << c.value;
    }
}

// An amount of memory: bytes or a number with K, M or G in any letter case, within the bounds
// the option gives; the bounds are told as the largest suffix writes them.
TEST(CommandLine, ByteSizes)
{
    const struct {
        const char* value;
        std::optional<int64_t> bytes; // none: refused
    } cases[] = {
        {"1048576", 1048576},         {"1M", 1048576},           {"1m", 1048576},
        {"1024k", 1048576},           {"1024K", 1048576},        {"3g", 3221225472},
        {"1024G", 1099511627776},     {"1073741824K", 1099511627776}, {"1048575", std::nullopt},
        {"1023K", std::nullopt},      {"1025G", std::nullopt},   {"2T", std::nullopt},
        {"1099511627777", std::nullopt}, {"0", std::nullopt},    {"M", std::nullopt},
        {"-5M", std::nullopt},        {"+5M", std::nullopt},     {" 5M", std::nullopt},
        {"5 M", std::nullopt},        {"5MB", std::nullopt},     {"5.5M", std::nullopt},
        {"18014398509481984G", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<int64_t> bytes;
        const daxcli::Option table[] = {daxcli::ByteSize("--memory-limit", 1048576, 1099511627776, bytes)};
        const auto mistake = daxcli::ReadCommandLine({"--memory-limit", c.value}, table).mistake;
        EXPECT_EQ(bytes, c.bytes) << c.value;
        EXPECT_EQ(mistake, c.bytes ? std::nullopt
                                   : std::optional<std::string>(
                                         std::string("--memory-limit: expected a size from 1M to 1024G (bytes, or a "
                                                     "number with K, M or G), got \"") +
                                         c.value + "\""))
            << c.value;
    }
    // Bounds no suffix divides are told in the largest that does, bytes at the least.
    std::optional<int64_t> bytes;
    const daxcli::Option odd[] = {daxcli::ByteSize("--cache", 1536, 3 * 1048576 + 1, bytes)};
    EXPECT_EQ(daxcli::ReadCommandLine({"--cache", "1K"}, odd).mistake,
              "--cache: expected a size from 1536 to 3145729 (bytes, or a number with K, M or G), got \"1K\"");
    const daxcli::Option kilobytes[] = {daxcli::ByteSize("--cache", 2048, 3072 * 1024, bytes)};
    EXPECT_EQ(daxcli::ReadCommandLine({"--cache", "1K"}, kilobytes).mistake,
              "--cache: expected a size from 2K to 3M (bytes, or a number with K, M or G), got \"1K\"");
}

// A folder is a folder that is there, or a link to one; anything else is named as no folder.
TEST(CommandLine, Folders)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("cli-folders-" + std::to_string(::getpid()));
    fs::remove_all(root);
    ASSERT_TRUE(fs::create_directories(root / "folder"));
    std::ofstream(root / "file") << "x";
    fs::create_directory_symlink(root / "folder", root / "to-folder");
    fs::create_symlink(root / "file", root / "to-file");
    fs::create_symlink(root / "gone", root / "dangling");
    const struct {
        std::string value;
        bool folder;
    } cases[] = {
        {(root / "folder").string(), true},  {(root / "folder/").string(), true}, {(root / "to-folder").string(), true},
        {root.string() + "/folder/../folder", true}, {(root / "file").string(), false}, {(root / "to-file").string(), false},
        {(root / "dangling").string(), false}, {(root / "missing").string(), false}, {(root / "file/sub").string(), false},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> told =
            c.folder ? std::nullopt : std::optional<std::string>("--allow-files: expected a folder, got \"" + c.value + "\"");
        EXPECT_EQ(daxcli::FolderMistake("--allow-files", c.value), told) << c.value;
        // The option of one folder refuses the same values in the same words, and keeps only a folder.
        std::string kept = "before";
        const daxcli::Option table[] = {daxcli::Folder("--allow-files", kept)};
        EXPECT_EQ(daxcli::ReadCommandLine({"--allow-files", c.value}, table).mistake, told) << c.value;
        EXPECT_EQ(kept, c.folder ? c.value : "before") << c.value;
    }
    // A file to write: a name that is no folder, in a folder that is there (a link to one too).
    const struct {
        std::string value;
        bool taken;
    } written[] = {
        {(root / "folder/new.daxdat").string(), true}, {(root / "to-folder/new.daxdat").string(), true},
        {(root / "file").string(), true},              {(root / "dangling").string(), true},
        {"relative-name.daxdat", true},                {(root / "folder").string(), false},
        {(root / "folder/").string(), false},          {(root / "to-folder").string(), false},
        {(root / "missing/new.daxdat").string(), false}, {(root / "file/new.daxdat").string(), false},
        {"/", false},
    };
    for (const auto& c : written) {
        std::string kept = "before";
        const daxcli::Option table[] = {daxcli::FileToWrite("--save-data", kept)};
        EXPECT_EQ(daxcli::ReadCommandLine({"--save-data", c.value}, table).mistake,
                  c.taken ? std::nullopt
                          : std::optional<std::string>("--save-data: expected a file in a folder that is there, got \"" +
                                                       c.value + "\""))
            << c.value;
        EXPECT_EQ(kept, c.taken ? c.value : "before") << c.value;
    }
    fs::remove_all(root);
}

// One of a list of numbers: the list told with its runs of three or more as ranges.
TEST(CommandLine, NumbersOfAList)
{
    const struct {
        std::vector<int64_t> numbers;
        const char* value;
        std::optional<int32_t> taken; // none: refused
        const char* told;
    } cases[] = {
        {{1200, 2400, 4800}, "2400", 2400, ""},
        {{1200, 2400, 4800}, "0x960", std::nullopt, "--n: expected 1200, 2400 or 4800, got \"0x960\""},
        {{1200, 2400, 4800}, "2401", std::nullopt, "--n: expected 1200, 2400 or 4800, got \"2401\""},
        {{1, 2, 3, 5, 6, 8, 9, 10, 11, 256}, "7", std::nullopt, "--n: expected 1 to 3, 5, 6, 8 to 11 or 256, got \"7\""},
        {{1, 2, 3, 5, 6, 8, 9, 10, 11, 256}, "6", 6, ""},
        {{1, 2, 3, 5, 6, 8, 9, 10, 11, 256}, "256", 256, ""},
        {{5}, "+5", std::nullopt, "--n: expected 5, got \"+5\""},
    };
    for (const auto& c : cases) {
        int32_t kept = -1;
        const daxcli::Option table[] = {daxcli::NumberOf("--n", c.numbers, kept)};
        EXPECT_EQ(daxcli::ReadCommandLine({"--n", c.value}, table).mistake,
                  c.taken ? std::nullopt : std::optional<std::string>(c.told))
            << c.value;
        EXPECT_EQ(kept, c.taken.value_or(-1)) << c.value;
    }
    // In hexadecimal where the radix allows it; repeatable, each added.
    int32_t speed = 0;
    const daxcli::Option hex[] = {daxcli::NumberOf("--speed", {9600, 19200}, speed, daxcli::Radix::DecimalOrHex)};
    EXPECT_EQ(daxcli::ReadCommandLine({"--speed", "0x4B00"}, hex).mistake, std::nullopt);
    EXPECT_EQ(speed, 19200);
    std::vector<int> bauds;
    const daxcli::Option each[] = {daxcli::EachNumberOf("--baud", {9600, 19200}, bauds)};
    EXPECT_EQ(daxcli::ReadCommandLine({"--baud", "19200", "--baud", "9600", "--baud", "1"}, each).mistake,
              "--baud: expected 9600 or 19200, got \"1\"");
    EXPECT_EQ(bauds, (std::vector<int>{19200, 9600}));
}

// A program is a file that may be run, by its path or a name on PATH.
TEST(CommandLine, Programs)
{
    const struct {
        std::string value;
        bool program;
    } cases[] = {
        {"/bin/sh", true},     {"sh", true},          {"/etc/passwd", false}, {"/no/such/program", false},
        {"/bin", false},       {"/bin/", false},      {"no-such-program-anywhere", false},
    };
    for (const auto& c : cases) {
        std::string kept = "before";
        const daxcli::Option table[] = {daxcli::Program("--rptool", kept)};
        EXPECT_EQ(daxcli::ReadCommandLine({"--rptool", c.value}, table).mistake,
                  c.program ? std::nullopt
                            : std::optional<std::string>("--rptool: expected a program, got \"" + c.value + "\""))
            << c.value;
        EXPECT_EQ(kept, c.program ? c.value : "before") << c.value;
    }
}

// A calendar date as YYYY-MM-DD and nothing else, counted in days from 30 December 1899.
TEST(CommandLine, Dates)
{
    const struct {
        const char* value;
        std::optional<double> day; // none: refused
    } cases[] = {
        {"2024-06-14", 45457},     {"2024-02-29", 45351},     {"1899-12-30", 0},
        {"9999-12-31", 2958465},   {"2023-02-29", std::nullopt}, {"2024-13-01", std::nullopt},
        {"2024-06-31", std::nullopt}, {"0000-01-01", std::nullopt}, {"2024-6-14", std::nullopt},
        {"2024-06-14 ", std::nullopt}, {"2024-+6-14", std::nullopt}, {"2024/06/14", std::nullopt},
        {"14.06.2024", std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<double> day;
        const daxcli::Option table[] = {daxcli::Date("--from", day)};
        const auto mistake = daxcli::ReadCommandLine({"--from", c.value}, table).mistake;
        EXPECT_EQ(day, c.day) << c.value;
        EXPECT_EQ(mistake, c.day ? std::nullopt
                                 : std::optional<std::string>(std::string("--from: expected a date YYYY-MM-DD, got \"") +
                                                              c.value + "\""))
            << c.value;
    }
}

// A set of letters: any of them, in any order, a letter given twice as once; nothing else.
TEST(CommandLine, Letters)
{
    const struct {
        const char* value;
        std::optional<std::string> mistake;
    } cases[] = {
        {"MVP", std::nullopt},
        {"PM", std::nullopt},
        {"MM", std::nullopt},
        {"MX", "--channels: expected letters of MVP, got \"MX\""},
        {"mvp", "--channels: expected letters of MVP, got \"mvp\""},
        {"", "--channels needs a value"},
    };
    for (const auto& c : cases) {
        std::string channels = "unset";
        const daxcli::Option table[] = {daxcli::Letters("--channels", "MVP", channels)};
        EXPECT_EQ(daxcli::ReadCommandLine({"--channels", c.value}, table).mistake, c.mistake) << c.value;
        EXPECT_EQ(channels, c.mistake ? "unset" : c.value) << c.value;
    }
}

// Qt's own options, in each form Qt reads them, are left to Qt; everything else stays, an option
// of Qt's that lacks its value or has an empty one too, and all after "--".
TEST(CommandLine, QtsOwnOptionsAreLeftToQt)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> rest;
    } cases[] = {
        {{}, {}},
        {{"-platform", "offscreen", "--style", "Fusion", "-reverse", "--widgetcount"}, {}},
        {{"-style=Fusion", "--stylesheet=a.qss", "-qmljsdebugger=port:1234"}, {}},
        {{"-qwindowgeometry", "800x600+0+0", "-qwindowtitle", "--help", "-display", ":1"}, {}},
        {{"--help", "-reverse", "-h"}, {"--help", "-h"}},
        {{"--bogus", "-style", "Fusion", "file.daxdat"}, {"--bogus", "file.daxdat"}},
        {{"-platform=offscreen", "-bogus", "-", "--"}, {"-platform=offscreen", "-bogus", "-", "--"}},
        {{"-reverse", "-style"}, {"-style"}},
        {{"-platform", "", "-style", "Fusion"}, {"-platform", ""}},
        // "--" ends the options, Qt's too: what follows is operands, for the program to judge.
        {{"-reverse", "--", "-style", "Fusion", "-reverse"}, {"--", "-style", "Fusion", "-reverse"}},
        {{"--", "--", "-platform=offscreen"}, {"--", "--", "-platform=offscreen"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(daxcli::WithoutQtOptions(c.args), c.rest) << testing::PrintToString(c.args);
}

// Numbers with a fraction read and are told the same under every locale: "0,5" is no number.
class CommandLineReals : public testsupport::UnderLocale {};

TEST_P(CommandLineReals, AreReadWithAPointOnly)
{
    double scale = 1;
    double zoom = 1;
    std::string units;
    int32_t speed = 0;
    const daxcli::Option table[] = {
        daxcli::Real("--scale", 0.1, 8, scale),
        daxcli::Real("--zoom", 0, 100, zoom, daxcli::LowBound::Excluded),
        daxcli::Choice("--units", {"cm", "in", "px"}, units),
        daxcli::NumberOf("--speed", {1200, 2400, 4800, 115200}, speed),
    };
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> mistake;
    } cases[] = {
        {{"--scale", "0.5", "--zoom", "100", "--units", "px"}, std::nullopt},
        {{"--scale", "0,5"}, "--scale: expected a number from 0.1 to 8, got \"0,5\""},
        {{"--scale", "8.01"}, "--scale: expected a number from 0.1 to 8, got \"8.01\""},
        {{"--scale", "1e0"}, "--scale: expected a number from 0.1 to 8, got \"1e0\""},
        {{"--scale", "nan"}, "--scale: expected a number from 0.1 to 8, got \"nan\""},
        {{"--zoom", "0"}, "--zoom: expected a number above 0 up to 100, got \"0\""},
        {{"--units", "km"}, "--units: expected cm, in or px, got \"km\""},
        // The list is told without a group separator, as a number is read.
        {{"--speed", "115200"}, std::nullopt},
        {{"--speed", "115 200"}, "--speed: expected 1200, 2400, 4800 or 115200, got \"115 200\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(daxcli::ReadCommandLine(c.args, table).mistake, c.mistake) << c.args[1];
    EXPECT_EQ(scale, 0.5);
    EXPECT_EQ(zoom, 100);
    EXPECT_EQ(units, "px");
    EXPECT_EQ(speed, 115200);
}

DAX_INSTANTIATE_UNDER_LOCALES(CommandLineReals);

} // namespace
