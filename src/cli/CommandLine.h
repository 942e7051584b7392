#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The command lines of the program and its developer tools, read one way: each tool (each
// rptool command) describes its options in one table, reads numbers and HOST:PORT alike,
// answers --help and -h with its usage and --version and -V with its name and version on
// standard output and exit 0, and a wrong command line with the mistake and its usage on
// standard error and exit 2. Errors are texts for the tool's usage message.
namespace daxcli {

// The exit statuses the tools share.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailure = 1; // what was asked could not be done: a file not read, an exchange failed
// What was given is refused, nothing done: a wrong command line (the mistake and the usage on
// standard error), input read and refused (its content, its script: the report tools), or a
// file the system would not let be written (a full disk, a size limit, a folder that takes no
// file: the earlier file kept). One status for all, as the tools' pages tell it.
inline constexpr int kExitRefused = 2;

// One line of text and a line break, as it is (UTF-8).
void PrintLine(std::FILE* stream, std::string_view text);
// The same for a text of Qt's (anything with toUtf8()), so that the Qt tools print through here too.
template <typename Text>
    requires requires(const Text& text) { text.toUtf8().constData(); }
void PrintLine(std::FILE* stream, const Text& text)
{
    const auto bytes = text.toUtf8();
    PrintLine(stream, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// How a tool (or one command of a tool) tells its command line. The synopsis is what a tool's
// page shows under "Synopsis": its first line begins with "usage: ", the lines that continue it
// with as many blanks, and each ends with a line break.
struct Usage {
    std::string program;  // what its messages begin with: "dax-sim", "rptool export"
    std::string synopsis;
    std::string details;  // what --help adds after the synopsis and an empty line; may be empty
};

// --help: the synopsis and the details on standard output; kExitDone. Each option of the table
// the command line was read with (ReadCommandLine) must stand in the synopsis: one that does not
// is told on standard error ("<program>: the synopsis does not show the option --x"), and the
// status is kExitFailure.
int AnswerHelp(const Usage& usage);
// --version: "<program> <version>" on standard output (an rptool command's program is "rptool
// export": the tool's name alone is said); kExitDone.
int AnswerVersion(const Usage& usage);
// A wrong command line: "<program>: <mistake>" (none for an empty mistake) and the synopsis on
// standard error; kExitRefused.
int AnswerMistake(const Usage& usage, std::string_view mistake);

enum class Radix { Decimal, DecimalOrHex }; // DecimalOrHex: "0x" or "0X" starts a hexadecimal number

// A whole number within [low, high] and nothing else; none otherwise.
std::optional<int64_t> ParseNumber(std::string_view text, int64_t low, int64_t high, Radix radix = Radix::Decimal);
// "<what>: expected a number from <low> to <high>, got "<text>"".
std::string NumberError(std::string_view what, int64_t low, int64_t high, std::string_view text);

struct HostPort {
    std::string host;
    int32_t port = 0;
};
enum class HostPortFault { None, NotHostPort, BadPort };
// "HOST:PORT", split at the last colon: a host that is not empty and a decimal port within
// [lowPort, 65535]. fault tells which part was wrong.
std::optional<HostPort> ParseHostPort(std::string_view text, int32_t lowPort, HostPortFault* fault = nullptr);
// "<option>: expected HOST:PORT, got "<text>"".
std::string HostPortError(std::string_view option, std::string_view text);

// One option of a tool. An option with a value takes the next argument; its action gets the
// value (a flag's gets an empty text) and returns an error text, or none when it took it.
struct Option {
    using Action = std::function<std::optional<std::string>(const std::string& value)>;
    std::string name;
    bool takesValue = false;
    Action action;
};

// The actions of the common kinds of option.
Option Flag(std::string name, bool& target);
Option Text(std::string name, std::string& target);
// Repeatable: each value is added.
Option Texts(std::string name, std::vector<std::string>& target);
// Options that each name what to run, one of them at most: the one given is kept in chosen
// (its name), a second is the mistake "<a> and <b> exclude each other".
std::vector<Option> OneOf(std::initializer_list<const char*> names, std::string& chosen);
// A list of whole numbers within [low, high] parted by commas ("5000,20000") into target.
Option Numbers(std::string name, int64_t low, int64_t high, std::vector<int>& target);
// Repeatable: each value a whole number within [low, high], added to target.
Option EachNumber(std::string name, int64_t low, int64_t high, std::vector<int>& target);
// NAME=VALUE: the mistake "<option>: expected <shape>, got "<value>"" for a value without a
// name before its first '=' (blanks alone name nothing), and for one with nothing after it
// where the value is needed (NAME=FILE: an empty name names no file); none otherwise.
enum class AssignedValue { MayBeEmpty, Needed };
std::optional<std::string> AssignmentMistake(std::string_view option, std::string_view shape, std::string_view value,
                                             AssignedValue assigned);
// A NAME=VALUE the reader took, its name without the blanks around it (the name is what a
// report, a property or a data set is looked up by); the value as it stands.
std::string AssignmentWithBareName(std::string_view value);
// Repeatable: each NAME=VALUE (AssignmentWithBareName) added to target.
Option Assignments(std::string name, std::string shape, std::vector<std::string>& target,
                   AssignedValue assigned = AssignedValue::MayBeEmpty);
// WxH, two whole numbers above 0 (pixels) parted by an 'x', into width and height:
// "<option>: expected WxH in pixels, got "<text>"".
Option Size(std::string name, int32_t& width, int32_t& height);
// An amount of memory: bytes, or a number with the suffix K, M or G (any letter case) for KiB,
// MiB or GiB, within [low, high] bytes, into target: "<option>: expected a size from <low> to
// <high> (bytes, or a number with K, M or G), got "<text>"", the bounds written with the
// largest suffix that divides them ("1M", "1024G").
Option ByteSize(std::string name, int64_t low, int64_t high, std::optional<int64_t>& target);
// A value that names no folder (none there, a file, a link that leads to no folder): the
// mistake "<option>: expected a folder, got "<value>""; none otherwise. (Folders of QtOptions.h.)
std::optional<std::string> FolderMistake(std::string_view option, const std::string& value);
// A folder (FolderMistake) into target: one the user names is the user's, never made.
Option Folder(std::string name, std::string& target);
// A program to run, into target: a file the user may run (a name without '/' looked for on
// PATH); else the mistake "<option>: expected a program, got "<value>"".
Option Program(std::string name, std::string& target);
// A file to be written, into target: a name that is no folder, in a folder that is there (a
// name without '/' in the current one); else the mistake "<option>: expected a file in a folder
// that is there, got "<value>"". For a file written only at the end of a long run, whose work
// a name that cannot be written would lose.
Option FileToWrite(std::string name, std::string& target);
// A calendar date written YYYY-MM-DD into day (whole days since 30 December 1899, as the
// system's dates count): "<option>: expected a date YYYY-MM-DD, got "<text>"".
Option Date(std::string name, std::optional<double>& day);
// Any of the letters given, in any order, each one or more times (a set of them): target gets
// the value; another character is the mistake "<option>: expected letters of <letters>, got
// "<text>"".
Option Letters(std::string name, std::string letters, std::string& target);
// One of the words given: "<option>: expected a, b or c, got "<text>"". With LetterCase::Any a
// word is taken in any letter case, and target gets it as the list writes it.
enum class LetterCase { Exact, Any };
Option Choice(std::string name, std::vector<std::string> words, std::string& target,
              LetterCase letterCase = LetterCase::Exact);
// Repeatable: each value one of the words given (in their letter case), added to target; the
// mistake as Choice's.
Option Choices(std::string name, std::vector<std::string> words, std::vector<std::string>& target);
// A number with an optional fraction after '.' (in every locale) within [low, high], or above
// low (not low itself) with LowBound::Excluded.
enum class LowBound { Included, Excluded };
Option Real(std::string name, double low, double high, double& target, LowBound bound = LowBound::Included);
// A number within [low, high] into target (any integer type that holds the range).
template <typename T>
Option Number(std::string name, int64_t low, int64_t high, T& target, Radix radix = Radix::Decimal)
{
    const std::string what = name;
    return {std::move(name), true, [what, low, high, &target, radix](const std::string& value) -> std::optional<std::string> {
                const auto number = ParseNumber(value, low, high, radix);
                if (!number)
                    return NumberError(what, low, high, value);
                target = static_cast<T>(*number);
                return std::nullopt;
            }};
}

// One of the numbers given, in ascending order (in the radix given), into target: "<option>:
// expected 1200, 2400 or 4800, got "<text>"", three or more in a row told as "1 to 47".
Option NumberOf(std::string name, std::vector<int64_t> numbers, int32_t& target, Radix radix = Radix::Decimal);
// Repeatable: each value one of the numbers given (decimal), added to target.
Option EachNumberOf(std::string name, std::vector<int64_t> numbers, std::vector<int>& target);

// Where a command line's operands (its arguments that are not options) may stand.
enum class OperandPlace {
    Anywhere,     // among the options, in any order
    AfterOptions, // the first operand ends the options: all that follows is operands, as they stand
};

// What a command line asks of the tool itself rather than of its work.
enum class Asked { Nothing, Help, Version };

// What a command line holds, read through a tool's option table.
struct CommandLine {
    std::vector<std::string> operands; // in their order
    std::vector<std::string> given;    // the options taken, in their order (a repeated one each time)
    bool help = false;                 // --help or -h stood where an option may
    bool version = false;              // --version or -V stood where an option may
    std::optional<std::string> mistake; // the first mistake (empty: the usage alone tells it)
    bool Given(std::string_view option) const;
    Asked AskedFor() const { return help ? Asked::Help : version ? Asked::Version : Asked::Nothing; }
    // Unless the help was asked for or a mistake found already: more operands than `most` are
    // the mistake "unexpected argument "<the first too many>"", fewer than `least` one the
    // usage alone tells.
    void ExpectOperands(size_t least, size_t most);
    // Unless the help was asked for or a mistake found already: an empty operand is the mistake
    // "an empty argument", as the reading itself tells one. For a tool that reads its command's
    // operands itself (AfterOptions), which the reading leaves as they stand.
    void RefuseEmptyOperands();
};

// Reads args: an argument is an option when it begins with a dash and is more than a dash ("-"
// alone and a negative number are operands); "--" ends the options, all that follows is
// operands. An option with a value takes the next argument, whatever it is but empty. Reading
// stops at --help or -h, at --version or -V (unless the table has them) and at the first
// mistake: "unknown option "<arg>"", "<option> needs a value" (none follows, or an empty one),
// "an empty argument" (an operand that is empty, but for those after the first with
// AfterOptions), or what an action returned.
CommandLine ReadCommandLine(const std::vector<std::string>& args, std::span<const Option> table,
                            OperandPlace place = OperandPlace::Anywhere);

// The operand at index, when the line has it and nothing ended the run before: a whole number
// within [low, high] into target, or the mistake "<what>: expected a number ...".
void OperandNumber(CommandLine& line, size_t index, std::string_view what, int64_t low, int64_t high, int64_t& target);

// The exit status when the command line ends the run: the help or the version asked for
// (answered), or a mistake (told). None when the tool goes on.
std::optional<int> Answer(const CommandLine& line, const Usage& usage);

// The help or the version asked for, answered (for a tool that reads its command line apart
// from where it answers it); kExitDone for Asked::Nothing.
int AnswerAsked(Asked asked, const Usage& usage);

// "<a> and <b> exclude each other" (or "<a>, <b> and <c> ...") when more than one of the options
// was given; none otherwise.
std::optional<std::string> Exclusive(const CommandLine& line, std::initializer_list<std::string_view> options);

// The arguments of a program that hands Qt its whole command line (a program whose user may give
// Qt's own options), without those Qt takes for itself: QGuiApplication's and QApplication's
// options and those of Qt's X11 platform, each as Qt reads it ("-style NAME", "--style NAME",
// "-style=NAME" where Qt takes that form, "-reverse"). The rest is the program's, for
// ReadCommandLine. An option of Qt's that lacks its value, or has an empty one, is left in (its
// empty value too), as Qt leaves it. Everything after "--" is the program's, as operands.
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& args);

// Qt keeps its sockets and locks in the login session's runtime folder (XDG_RUNTIME_DIR).
// Started outside a session (a build machine, a container, a job of cron), Qt falls back on
// <temporary folder>/runtime-<user> and warns of it on every start; this makes that same folder
// the runtime folder first (created private to the user when missing). A folder that is not
// the user's own private one is left to Qt, which says what is wrong with it.
void UseRuntimeFolderOutsideASession();

// What a tool hands Qt's application object: its program name and nothing else. The tool reads
// its own arguments from argv; Qt, given them, would take some for its own switches
// (--reverse, -style, -platform, ...) and remove them before the tool saw them.
class ProgramNameOnly {
public:
    explicit ProgramNameOnly(char* program) : argv_{program, nullptr} {}
    ProgramNameOnly(const ProgramNameOnly&) = delete;
    ProgramNameOnly& operator=(const ProgramNameOnly&) = delete;
    // Qt keeps references to both for the application's life: this object must outlive it.
    int& Argc() { return argc_; }
    char** Argv() { return argv_; }

private:
    int argc_ = 1;
    char* argv_[2];
};

} // namespace daxcli
