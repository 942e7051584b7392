/*
 * Reads the command lines of the program's tools. ReadCommandLine walks the arguments against a
 * table of Option entries, each pairing a name with an action that checks its value and stores it,
 * and it collects operands, the options given and the first mistake into a CommandLine. The Option
 * makers build those actions over references to the caller's variables, so every target must
 * outlive the read. The caller then checks operands and passes the line to Answer, which prints
 * help, the version or the mistake and returns an exit status, or returns none when the tool
 * should go on. ReadCommandLine records the table's names, which AnswerHelp checks later, so the
 * read comes first.
 */
#include "CommandLine.h"

#include "AppInfo.h"

#include "platform/DateTime.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace daxcli {

namespace {

// "a", "a or b", "a, b or c": the words as a list the user reads.
std::string Alternatives(const std::vector<std::string>& words, std::string_view last)
{
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        // Before the last word the separator is the given word, and before the others it is a
        // comma: {"a","b","c"} with "or" gives "a, b or c". A single word gets no separator.
        if (i > 0)
            text += i + 1 == words.size() ? " " + std::string(last) + " " : ", ";
        text += words[i];
    }
    return text;
}

// The shortest text that reads back as the number, in every locale.
std::string RealText(double value)
{
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // to_chars without a format gives the shortest text that round-trips. If it fails, the range
    // message gets an empty string in place of the number.
    return error == std::errc() ? std::string(buffer.data(), end) : std::string();
}

bool IsHelp(const std::string& argument)
{
    return argument == "--help" || argument == "-h";
}

bool IsVersion(const std::string& argument)
{
    return argument == "--version" || argument == "-V";
}

// A dash and more, but not a negative number: "-v" is an option the tool does not know rather
// than a file of that name ("./-v" or "-- -v" names such a file).
bool IsOptionLike(const std::string& argument)
{
    if (argument.size() < 2 || argument[0] != '-')
        return false;
    const char next = argument[1];
    // A digit or dot in second place marks a negative number, so "-5" and "-.5" are operands and
    // "-x" is an option. A lone "-" is an operand too, because it is shorter than 2.
    return !((next >= '0' && next <= '9') || next == '.');
}

// The options of the table the last command line was read with. A tool is one command line
// read once; --help checks its synopsis against them.
std::vector<std::string>& OptionsRead()
{
    static std::vector<std::string> names;
    return names;
}

// An empty operand names nothing: a file "" is not the current folder, nor a value left to its
// default.
constexpr std::string_view kEmptyArgument = "an empty argument";

bool IsOptionCharacter(char c)
{
    // These are letters, digits and the dash: the characters that can continue an option name. A
    // match that borders on one of them is part of a longer word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Whether the synopsis shows the option as a word of its own ("--page" is not in "--pages").
bool ShowsOption(std::string_view synopsis, std::string_view option)
{
    // Each occurrence is tried, not only the first. In "[--pages N] [--page N]" the first hit of
    // "--page" is inside "--pages", and the second stands alone.
    for (size_t at = synopsis.find(option); at != std::string_view::npos; at = synopsis.find(option, at + 1)) {
        const size_t end = at + option.size();
        if ((at == 0 || !IsOptionCharacter(synopsis[at - 1])) && (end == synopsis.size() || !IsOptionCharacter(synopsis[end])))
            return true;
    }
    return false;
}

} // namespace

void UseRuntimeFolderOutsideASession()
{
    // A runtime folder that is already set and non-empty is left as it is. Only a missing or empty
    // one is filled in.
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set != nullptr && *set != '\0')
        return;
    const char* temporary = std::getenv("TMPDIR");
    std::string folder = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
    // Trailing slashes are dropped but a lone "/" is kept, so "/tmp/" becomes "/tmp" before
    // "/runtime-NAME" is appended.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const uid_t uid = ::geteuid();
    const passwd* user = ::getpwuid(uid);
    // The suffix is the user's name, or the numeric effective uid when the user database has no
    // entry, giving for example "/tmp/runtime-1000".
    folder += "/runtime-" + (user != nullptr ? std::string(user->pw_name) : std::to_string(uid));
    // A folder that already exists (EEXIST) is accepted here and checked below. Any other mkdir
    // failure leaves the variable unset.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat info {};
    // lstat does not follow a symbolic link. The path must be a real directory owned by this uid
    // with mode exactly 0700, or the variable stays unset.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid ||
        (info.st_mode & 0777) != 0700)
        return;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

void PrintLine(std::FILE* stream, std::string_view text)
{
    // Writes the exact bytes of the view, so it needs no terminating zero, then ends the line.
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}

int AnswerHelp(const Usage& usage)
{
    // Help goes to stdout: the synopsis, then a blank line and the details when there are any.
    // Stdout is flushed before any stderr complaint follows.
    std::fputs(usage.synopsis.c_str(), stdout);
    if (!usage.details.empty()) {
        std::fputc('\n', stdout);
        std::fputs(usage.details.c_str(), stdout);
    }
    std::fflush(stdout);
    // An option the tool reads that its synopsis leaves out is missing from its page too: the
    // tool's own fault, which its help tells rather than hides.
    int status = kExitDone;
    // Each option of the latest table that is not shown as a whole word in the synopsis is named
    // on stderr. The exit status becomes kExitFailure even though the help was printed.
    for (const std::string& option : OptionsRead()) {
        if (ShowsOption(usage.synopsis, option))
            continue;
        PrintLine(stderr, usage.program + ": the synopsis does not show the option " + option);
        status = kExitFailure;
    }
    return status;
}

int AnswerVersion(const Usage& usage)
{
    // Only the first word of the program text is printed with the version, so a usage named "tool
    // command" prints "tool" followed by the version.
    const std::string tool = usage.program.substr(0, usage.program.find(' '));
    PrintLine(stdout, tool + " " + DAXCONFIG_VERSION);
    std::fflush(stdout);
    return kExitDone;
}

int AnswerMistake(const Usage& usage, std::string_view mistake)
{
    // What the tool printed before goes out first: the mistake comes last, above the usage.
    std::fflush(stdout);
    // An empty mistake prints no line of its own, only the synopsis. ExpectOperands sets such a
    // mistake when there are too few operands.
    if (!mistake.empty())
        PrintLine(stderr, usage.program + ": " + std::string(mistake));
    std::fputs(usage.synopsis.c_str(), stderr);
    std::fflush(stderr);
    return kExitRefused;
}

std::optional<int64_t> ParseNumber(std::string_view text, int64_t low, int64_t high, Radix radix)
{
    int base = 10;
    // Only DecimalOrHex accepts a "0x" or "0X" prefix, which switches from_chars to base 16, so
    // "0x1F" reads as 31.
    if (radix == Radix::DecimalOrHex && (text.starts_with("0x") || text.starts_with("0X"))) {
        base = 16;
        text.remove_prefix(2);
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be digits of the base within [low, high]. Empty text, trailing
    // characters, int64 overflow or an out-of-range value all give none. A bare "0x" leaves empty
    // text and fails. from_chars takes a leading '-' but not '+', so "-3" passes when low allows
    // it.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::string NumberError(std::string_view what, int64_t low, int64_t high, std::string_view text)
{
    // Gives, for example, "--port: expected a number from 1 to 65535, got \"x\"". It quotes the
    // text exactly as typed.
    return std::string(what) + ": expected a number from " + std::to_string(low) + " to " + std::to_string(high) +
           ", got \"" + std::string(text) + "\"";
}

std::optional<HostPort> ParseHostPort(std::string_view text, int32_t lowPort, HostPortFault* fault)
{
    // The fault is written only when the caller passes a pointer. It is set on success as well, to
    // None.
    const auto fail = [fault](HostPortFault why) -> std::optional<HostPort> {
        if (fault)
            *fault = why;
        return std::nullopt;
    };
    // The last colon splits the host from the port, so "::1:502" gives host "::1" and port 502. No
    // colon, or an empty host as in ":502", is NotHostPort.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return fail(HostPortFault::NotHostPort);
    // The port must lie from lowPort to 65535. The host is not checked beyond being non-empty.
    const auto port = ParseNumber(text.substr(colon + 1), lowPort, 65535);
    if (!port)
        return fail(HostPortFault::BadPort);
    if (fault)
        *fault = HostPortFault::None;
    return HostPort{std::string(text.substr(0, colon)), static_cast<int32_t>(*port)};
}

std::string HostPortError(std::string_view option, std::string_view text)
{
    return std::string(option) + ": expected HOST:PORT, got \"" + std::string(text) + "\"";
}

// A flag takes no value and sets its target to true each time it is given. Giving it twice is not
// a mistake.
Option Flag(std::string name, bool& target)
{
    return {std::move(name), false, [&target](const std::string&) -> std::optional<std::string> {
                target = true;
                return std::nullopt;
            }};
}

Option Text(std::string name, std::string& target)
{
    // Text keeps the value of the last time the option is given, while Texts below appends every
    // value in order.
    return {std::move(name), true, [&target](const std::string& value) -> std::optional<std::string> {
                target = value;
                return std::nullopt;
            }};
}

Option Texts(std::string name, std::vector<std::string>& target)
{
    return {std::move(name), true, [&target](const std::string& value) -> std::optional<std::string> {
                target.push_back(value);
                return std::nullopt;
            }};
}

std::optional<std::string> AssignmentMistake(std::string_view option, std::string_view shape, std::string_view value,
                                             AssignedValue assigned)
{
    const size_t equals = value.find('=');
    // Names are read without the blanks around them.
    const bool named = equals != std::string_view::npos && value.find_first_not_of(" \t") < equals;
    // A value is accepted only with a non-blank name before its first '='. Under
    // AssignedValue::Needed it also needs something after the '='. So "rate=5" passes, "=5" and "
    // =5" fail, and "rate=" fails only under Needed.
    if (named && !(assigned == AssignedValue::Needed && equals + 1 == value.size()))
        return std::nullopt;
    return std::string(option) + ": expected " + std::string(shape) + ", got \"" + std::string(value) + "\"";
}

std::string AssignmentWithBareName(std::string_view value)
{
    // Only the blanks and tabs around the name are removed, and the value after '=' is kept as
    // typed: " rate\t= 5" becomes "rate= 5".
    const size_t equals = std::min(value.find('='), value.size());
    std::string_view name = value.substr(0, equals);
    name.remove_prefix(std::min(name.find_first_not_of(" \t"), name.size()));
    // When the name was already emptied, npos + 1 wraps to 0 and nothing more is removed.
    name.remove_suffix(name.size() - (name.find_last_not_of(" \t") + 1));
    return std::string(name) + std::string(value.substr(equals));
}

Option Assignments(std::string name, std::string shape, std::vector<std::string>& target, AssignedValue assigned)
{
    const std::string what = name;
    return {std::move(name), true, [what, shape, &target, assigned](const std::string& value) -> std::optional<std::string> {
                if (auto mistake = AssignmentMistake(what, shape, value, assigned))
                    return mistake;
                target.push_back(AssignmentWithBareName(value));
                return std::nullopt;
            }};
}

Option Size(std::string name, int32_t& width, int32_t& height)
{
    const std::string what = name;
    return {std::move(name), true, [what, &width, &height](const std::string& value) -> std::optional<std::string> {
                // Both sides of the first 'x' must be whole numbers from 1 up. "800x600" sets 800
                // and 600, while "800", "x600", "800X600" and "8x6x2" are refused. Neither target
                // changes on refusal.
                const size_t x = value.find('x');
                const auto wide = ParseNumber(std::string_view(value).substr(0, x), 1, INT32_MAX);
                const auto high = x == std::string::npos ? std::nullopt
                                                         : ParseNumber(std::string_view(value).substr(x + 1), 1, INT32_MAX);
                if (!wide || !high)
                    return what + ": expected WxH in pixels, got \"" + value + "\"";
                width = static_cast<int32_t>(*wide);
                height = static_cast<int32_t>(*high);
                return std::nullopt;
            }};
}

namespace {

// The suffixes are ordered largest first, so SizeText picks the biggest unit that divides evenly.
// Each is a power-of-two shift, so K is 1024 bytes.
constexpr std::pair<char, int> kSizeSuffixes[] = {{'G', 30}, {'M', 20}, {'K', 10}};

// "1024G", "1M", "1536K", "100": the largest suffix that divides the bytes.
std::string SizeText(int64_t bytes)
{
    // Zero and negative values get no suffix. 1572864 bytes is not a whole number of M but is
    // 1536K, and 100 stays "100".
    for (const auto& [suffix, shift] : kSizeSuffixes)
        if (bytes > 0 && bytes % (int64_t{1} << shift) == 0)
            return std::to_string(bytes >> shift) + suffix;
    return std::to_string(bytes);
}

} // namespace

Option ByteSize(std::string name, int64_t low, int64_t high, std::optional<int64_t>& target)
{
    const std::string what = name;
    return {std::move(name), true, [what, low, high, &target](const std::string& value) -> std::optional<std::string> {
                std::string_view digits = value;
                int shift = 0;
                if (!digits.empty()) {
                    // The last character is upper-cased and looked up among G, M and K. A match
                    // sets the shift and is dropped, so "4k" and "4K" both mean 4096. A value of
                    // "K" alone leaves no digits and is refused.
                    const char last = digits.back() >= 'a' && digits.back() <= 'z' ? char(digits.back() - 'a' + 'A')
                                                                                   : digits.back();
                    for (const auto& [suffix, bits] : kSizeSuffixes)
                        if (last == suffix)
                            shift = bits;
                    if (shift != 0)
                        digits.remove_suffix(1);
                }
                // Digits alone: a sign or a blank is no part of a size. The count is bounded before
                // the shift, so that no size wraps into the range.
                const auto count = digits.find_first_not_of("0123456789") == std::string_view::npos
                                       ? ParseNumber(digits, 0, high >> shift)
                                       : std::nullopt;
                // With high 1G, "2G" is bounded as 2 against 1G >> 30 = 1 and refused rather than
                // overflowing. low is checked after the shift, so "0K" is refused when low is 1.
                if (!count || (*count << shift) < low)
                    return what + ": expected a size from " + SizeText(low) + " to " + SizeText(high) +
                           " (bytes, or a number with K, M or G), got \"" + value + "\"";
                target = *count << shift;
                return std::nullopt;
            }};
}

std::optional<std::string> FolderMistake(std::string_view option, const std::string& value)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as a folder. A missing path, or
    // any path that is not a directory, is the mistake.
    if (::stat(value.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return std::nullopt;
    return std::string(option) + ": expected a folder, got \"" + value + "\"";
}

Option Folder(std::string name, std::string& target)
{
    const std::string what = name;
    return {std::move(name), true, [what, &target](const std::string& value) -> std::optional<std::string> {
                if (auto mistake = FolderMistake(what, value))
                    return mistake;
                target = value;
                return std::nullopt;
            }};
}

namespace {

bool IsRunnableFile(const std::string& path)
{
    struct stat info {};
    // The file must be a regular file that this process may execute, as access() judges by the
    // real user.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool IsProgram(const std::string& value)
{
    // A value containing a slash is checked as the path it names. A bare name is looked for in
    // each PATH entry in order.
    if (value.find('/') != std::string::npos)
        return IsRunnableFile(value);
    const char* path = std::getenv("PATH");
    // With PATH unset the loop still runs once over an empty entry, which means the current
    // folder.
    std::string_view folders = path != nullptr ? path : "";
    while (true) {
        const size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // An empty entry is the current folder, as the shell takes it.
        if (IsRunnableFile((folder.empty() ? std::string(".") : std::string(folder)) + "/" + value))
            return true;
        if (colon == std::string_view::npos)
            return false;
        folders.remove_prefix(colon + 1);
    }
}

} // namespace

Option Program(std::string name, std::string& target)
{
    const std::string what = name;
    return {std::move(name), true, [what, &target](const std::string& value) -> std::optional<std::string> {
                if (!IsProgram(value))
                    return what + ": expected a program, got \"" + value + "\"";
                target = value;
                return std::nullopt;
            }};
}

Option FileToWrite(std::string name, std::string& target)
{
    const std::string what = name;
    return {std::move(name), true, [what, &target](const std::string& value) -> std::optional<std::string> {
                const size_t slash = value.rfind('/');
                // The folder is the part before the last slash: "out.csv" gives ".", "/a.csv"
                // gives "/", and "dir/a.csv" gives "dir".
                const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : value.substr(0, slash);
                struct stat info {};
                const bool isFolder = ::stat(value.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
                // The value is refused when it ends in a slash, names an existing folder, or lies
                // in a folder that is not there. An existing file is accepted.
                if (slash + 1 == value.size() || isFolder || FolderMistake(what, folder))
                    return what + ": expected a file in a folder that is there, got \"" + value + "\"";
                target = value;
                return std::nullopt;
            }};
}

Option Date(std::string name, std::optional<double>& day)
{
    const std::string what = name;
    return {std::move(name), true, [what, &day](const std::string& value) -> std::optional<std::string> {
                const auto part = [&value](size_t at, size_t length) -> std::optional<int64_t> {
                    // Digits only: a sign or a blank is no part of a date.
                    const std::string_view digits = std::string_view(value).substr(at, length);
                    if (digits.find_first_not_of("0123456789") != std::string_view::npos)
                        return std::nullopt;
                    return ParseNumber(digits, 0, 9999);
                };
                // Only the ten-character form with dashes at positions 4 and 7 is read. Each part
                // is read only if the one before it succeeded, and TryEncodeDate then decides
                // whether the three numbers form a date.
                const auto year = value.size() == 10 && value[4] == '-' && value[7] == '-' ? part(0, 4) : std::nullopt;
                const auto month = year ? part(5, 2) : std::nullopt;
                const auto dayOfMonth = month ? part(8, 2) : std::nullopt;
                DateTimeValue encoded = 0;
                if (!dayOfMonth || !TryEncodeDate(int(*year), int(*month), int(*dayOfMonth), encoded))
                    return what + ": expected a date YYYY-MM-DD, got \"" + value + "\"";
                day = encoded;
                return std::nullopt;
            }};
}

Option Letters(std::string name, std::string letters, std::string& target)
{
    const std::string what = name;
    return {std::move(name), true, [what, letters = std::move(letters), &target](const std::string& value) -> std::optional<std::string> {
                // Every character must be one of `letters`. An empty value never arrives, because
                // ReadCommandLine refuses empty values before any action runs.
                if (value.find_first_not_of(letters) != std::string::npos)
                    return what + ": expected letters of " + letters + ", got \"" + value + "\"";
                target = value;
                return std::nullopt;
            }};
}

namespace {

// The word of `words` the value names (LetterCase::Any: in any letter case), as the list writes
// it; none when it names none.
std::optional<std::string> ChosenWord(const std::vector<std::string>& words, const std::string& value, LetterCase letterCase)
{
    const auto same = [&](const std::string& word) {
        if (letterCase == LetterCase::Exact)
            return word == value;
        // Case folding covers ASCII letters only. std::equal over both ranges also requires equal
        // lengths, so "ye" does not match "yes".
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return std::equal(word.begin(), word.end(), value.begin(), value.end(),
                          [&](char a, char b) { return lower(a) == lower(b); });
    };
    const auto found = std::find_if(words.begin(), words.end(), same);
    if (found == words.end())
        return std::nullopt;
    // The word comes back as the list spells it, so "YES" under LetterCase::Any stores "yes" when
    // the list has "yes".
    return *found;
}

std::string ChoiceMistake(const std::string& what, const std::vector<std::string>& words, const std::string& value)
{
    return what + ": expected " + Alternatives(words, "or") + ", got \"" + value + "\"";
}

} // namespace

Option Choice(std::string name, std::vector<std::string> words, std::string& target, LetterCase letterCase)
{
    const std::string what = name;
    return {std::move(name), true,
            [what, words = std::move(words), &target, letterCase](const std::string& value) -> std::optional<std::string> {
                const auto found = ChosenWord(words, value, letterCase);
                if (!found)
                    return ChoiceMistake(what, words, value);
                target = *found;
                return std::nullopt;
            }};
}

Option Choices(std::string name, std::vector<std::string> words, std::vector<std::string>& target)
{
    const std::string what = name;
    return {std::move(name), true, [what, words = std::move(words), &target](const std::string& value) -> std::optional<std::string> {
                // Choices compares exactly and appends every accepted word, so a repeated word is
                // kept twice.
                const auto found = ChosenWord(words, value, LetterCase::Exact);
                if (!found)
                    return ChoiceMistake(what, words, value);
                target.push_back(*found);
                return std::nullopt;
            }};
}

namespace {

// The action of an option whose value is one of `numbers`: `take` gets it.
Option::Action NumberOfAction(const std::string& what, std::vector<int64_t> numbers, Radix radix,
                              std::function<void(int32_t)> take)
{
    // Three or more numbers in a row are told as a range: "1 to 47, 50 to 68 or 256".
    std::vector<std::string> words;
    // Runs of three or more consecutive numbers become a range. {1,2,3,5,7,8} gives "1 to 3", "5",
    // "7" and "8"; two numbers in a row stay separate.
    for (size_t first = 0; first < numbers.size();) {
        size_t last = first;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1)
            ++last;
        if (last >= first + 2) {
            words.push_back(std::to_string(numbers[first]) + " to " + std::to_string(numbers[last]));
            first = last + 1;
        } else {
            words.push_back(std::to_string(numbers[first++]));
        }
    }
    return [what, numbers = std::move(numbers), words = std::move(words), radix,
            take = std::move(take)](const std::string& value) -> std::optional<std::string> {
        // The value is parsed over the full int32 range and then looked up in the list. An
        // unparsable value and an unlisted number get the same "expected ..." message.
        const auto number = ParseNumber(value, INT32_MIN, INT32_MAX, radix);
        if (!number || std::find(numbers.begin(), numbers.end(), *number) == numbers.end())
            return ChoiceMistake(what, words, value);
        take(static_cast<int32_t>(*number));
        return std::nullopt;
    };
}

} // namespace

Option NumberOf(std::string name, std::vector<int64_t> numbers, int32_t& target, Radix radix)
{
    Option::Action action = NumberOfAction(name, std::move(numbers), radix, [&target](int32_t number) { target = number; });
    return {std::move(name), true, std::move(action)};
}

Option EachNumberOf(std::string name, std::vector<int64_t> numbers, std::vector<int>& target)
{
    Option::Action action =
        NumberOfAction(name, std::move(numbers), Radix::Decimal, [&target](int32_t number) { target.push_back(number); });
    return {std::move(name), true, std::move(action)};
}

std::vector<Option> OneOf(std::initializer_list<const char*> names, std::string& chosen)
{
    std::vector<Option> options;
    for (const char* name : names)
        options.push_back({name, false, [name = std::string(name), &chosen](const std::string&) -> std::optional<std::string> {
                               // Each flag records its name in `chosen`. Repeating the same flag
                               // is allowed, but a different one is a mistake: "--a --b" gives
                               // "--a and --b exclude each other". `chosen` must be empty before
                               // the read.
                               if (!chosen.empty() && chosen != name)
                                   return chosen + " and " + name + " exclude each other";
                               chosen = name;
                               return std::nullopt;
                           }});
    return options;
}

Option Numbers(std::string name, int64_t low, int64_t high, std::vector<int>& target)
{
    const std::string what = name;
    return {std::move(name), true, [what, low, high, &target](const std::string& value) -> std::optional<std::string> {
                std::vector<int> numbers;
                size_t start = 0;
                while (true) {
                    const size_t comma = value.find(',', start);
                    // The value is split at commas and each part must lie in [low, high], so an
                    // empty part such as in "1,,3" or a trailing comma is refused.
                    const std::string part = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                    const auto number = ParseNumber(part, low, high);
                    if (!number)
                        return NumberError(what, low, high, part);
                    numbers.push_back(int(*number));
                    if (comma == std::string::npos)
                        break;
                    start = comma + 1;
                }
                // The whole list replaces the target only when every part is good. A later use of
                // the option replaces an earlier one, whereas EachNumber appends one number per
                // use.
                target = std::move(numbers);
                return std::nullopt;
            }};
}

Option EachNumber(std::string name, int64_t low, int64_t high, std::vector<int>& target)
{
    const std::string what = name;
    return {std::move(name), true, [what, low, high, &target](const std::string& value) -> std::optional<std::string> {
                const auto number = ParseNumber(value, low, high);
                if (!number)
                    return NumberError(what, low, high, value);
                target.push_back(int(*number));
                return std::nullopt;
            }};
}

Option Real(std::string name, double low, double high, double& target, LowBound bound)
{
    // Excluded gives text such as "above 0 up to 1", meaning 0 itself is refused.
    const std::string range = bound == LowBound::Included ? "from " + RealText(low) + " to " + RealText(high)
                                                          : "above " + RealText(low) + " up to " + RealText(high);
    const std::string what = name;
    return {std::move(name), true,
            [what, range, low, high, bound, &target](const std::string& value) -> std::optional<std::string> {
                double number = 0;
                const char* end = value.data() + value.size();
                // chars_format::fixed refuses exponents, so "1e3" fails, and stop must reach the
                // end. isfinite then refuses "inf" and "nan", which from_chars parses.
                const auto [stop, error] = std::from_chars(value.data(), end, number, std::chars_format::fixed);
                const bool inRange = bound == LowBound::Included ? number >= low : number > low;
                if (value.empty() || error != std::errc() || stop != end || !std::isfinite(number) || !inRange ||
                    number > high)
                    return what + ": expected a number " + range + ", got \"" + value + "\"";
                target = number;
                return std::nullopt;
            }};
}

bool CommandLine::Given(std::string_view option) const
{
    // Matches the option name exactly as it was given, and only for options that were found in the
    // table.
    return std::find(given.begin(), given.end(), option) != given.end();
}

void CommandLine::ExpectOperands(size_t least, size_t most)
{
    // Once help, version or a mistake is set, it stands, and these checks add nothing.
    if (help || version || mistake)
        return;
    // Too many operands names the first extra one. Too few sets an empty mistake, for which
    // AnswerMistake prints only the synopsis.
    if (operands.size() > most)
        mistake = "unexpected argument \"" + operands[most] + "\"";
    else if (operands.size() < least)
        mistake = std::string();
}

void CommandLine::RefuseEmptyOperands()
{
    if (help || version || mistake)
        return;
    // An empty operand can still reach here when OperandPlace::AfterOptions lets one through after
    // the command.
    if (std::find(operands.begin(), operands.end(), std::string()) != operands.end())
        mistake = std::string(kEmptyArgument);
}

CommandLine ReadCommandLine(const std::vector<std::string>& args, std::span<const Option> table, OperandPlace place)
{
    // The recorded names are replaced on every read, so AnswerHelp checks only the latest table.
    OptionsRead().clear();
    for (const Option& option : table)
        OptionsRead().push_back(option.name);
    CommandLine line;
    bool optionsEnded = false;
    for (size_t position = 0; position < args.size(); ++position) {
        const std::string& argument = args[position];
        // After "--" nothing is an option, so "-- -v" makes "-v" an operand.
        const bool option = !optionsEnded && IsOptionLike(argument);
        if (option && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!option) {
            // What follows a command (AfterOptions) is the command's own to read.
            const bool commandsOwn = place == OperandPlace::AfterOptions && !line.operands.empty();
            if (argument.empty() && !commandsOwn) {
                line.mistake = std::string(kEmptyArgument);
                return line;
            }
            line.operands.push_back(argument);
            optionsEnded = optionsEnded || place == OperandPlace::AfterOptions;
            continue;
        }
        const auto found = std::find_if(table.begin(), table.end(), [&](const Option& o) { return o.name == argument; });
        // --help and --version are answered only when the table does not define them. The read
        // stops at the first of them or at an unknown option, so anything after it is not checked.
        if (found == table.end()) {
            if (IsHelp(argument))
                line.help = true;
            else if (IsVersion(argument))
                line.version = true;
            else
                line.mistake = "unknown option \"" + argument + "\"";
            return line;
        }
        std::string value;
        if (found->takesValue) {
            if (position + 1 >= args.size()) {
                line.mistake = argument + " needs a value";
                return line;
            }
            value = args[++position];
            // An empty value is none, as though the option ended the line: never a default,
            // a file of no name or a host of no address.
            if (value.empty()) {
                line.mistake = argument + " needs a value";
                return line;
            }
        }
        // The option is recorded as given before its action runs, so Given reports it even when
        // its value was refused.
        line.given.push_back(argument);
        if (auto error = found->action(value)) {
            line.mistake = std::move(error);
            return line;
        }
    }
    return line;
}

std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& args)
{
    // As Qt 6 documents and reads them (QGuiApplication, QApplication, the xcb platform).
    static const std::set<std::string_view> kWithValue = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
        "geometry", "title", "icon", "session", "display", "name", "visual", "style", "stylesheet"};
    static const std::set<std::string_view> kFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
    static const std::set<std::string_view> kWithValueAfterEquals = {"style", "stylesheet", "qmljsdebugger"};
    std::vector<std::string> rest;
    for (size_t position = 0; position < args.size(); ++position) {
        std::string_view option = args[position];
        // "--" ends the options, Qt's too: what follows is operands, which the program judges
        // (and refuses) before Qt reads its arguments.
        if (option == "--") {
            // From "--" on everything is kept, the "--" included, for ReadCommandLine to read.
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(position), args.end());
            break;
        }
        if (!option.starts_with('-') || option == "-") {
            rest.push_back(args[position]);
            continue;
        }
        // "-style" and "--style" name the same Qt option.
        option.remove_prefix(option.starts_with("--") ? 2 : 1);
        const size_t equals = option.find('=');
        // The "=" form is dropped only for the options in this set. "-style=fusion" is removed,
        // while "-platform=xcb" is kept and later refused as an unknown option.
        if (equals != std::string_view::npos && kWithValueAfterEquals.contains(option.substr(0, equals)))
            continue;
        if (kFlags.contains(option))
            continue;
        // An empty value is none, as for the programs' own options ("-platform ''" would
        // stop Qt with no platform at all).
        if (kWithValue.contains(option) && position + 1 < args.size() && !args[position + 1].empty()) {
            ++position;
            continue;
        }
        // A value option at the end of the line, or one followed by an empty argument, is kept
        // here and refused later as unknown.
        rest.push_back(args[position]);
    }
    return rest;
}

std::optional<int> Answer(const CommandLine& line, const Usage& usage)
{
    // A request for help or the version is answered before any mistake. A result of none means the
    // tool should run.
    if (line.AskedFor() != Asked::Nothing)
        return AnswerAsked(line.AskedFor(), usage);
    if (line.mistake)
        return AnswerMistake(usage, *line.mistake);
    return std::nullopt;
}

int AnswerAsked(Asked asked, const Usage& usage)
{
    switch (asked) {
    case Asked::Help:
        return AnswerHelp(usage);
    case Asked::Version:
        return AnswerVersion(usage);
    case Asked::Nothing:
        break;
    }
    return kExitDone;
}

void OperandNumber(CommandLine& line, size_t index, std::string_view what, int64_t low, int64_t high, int64_t& target)
{
    // An absent operand changes nothing, so an optional operand leaves its target at the caller's
    // default.
    if (line.help || line.version || line.mistake || index >= line.operands.size())
        return;
    const auto number = ParseNumber(line.operands[index], low, high);
    if (number)
        target = *number;
    else
        line.mistake = NumberError(what, low, high, line.operands[index]);
}

std::optional<std::string> Exclusive(const CommandLine& line, std::initializer_list<std::string_view> options)
{
    std::vector<std::string> given;
    for (const std::string_view option : options)
        if (line.Given(option))
            given.emplace_back(option);
    if (given.size() < 2)
        return std::nullopt;
    // The names follow the order of `options`, not the command line, giving text such as "--a, --b
    // and --c exclude each other". A single one is not a mistake.
    return Alternatives(given, "and") + " exclude each other";
}

} // namespace daxcli
