#include "Options.h"

#include "CommandLine.h"

#include "report/script/sc_itools.h"

#include <QFileInfo>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

const char* const kScriptRunSynopsis =
    "usage: scriptrun [--lang L] [--parse-only] [--locale C|ru_RU] [--answers FILE] [--timeout S]\n"
    "                 [--memory-limit SIZE] [--allow-files DIR]... FILE|-\n";

namespace {

using Result = std::optional<std::string>;

// --timeout: a week at most.
constexpr double kMostTimeoutSeconds = 7 * 24 * 3600;

// Bytes, or with the suffix K, M or G (any letter case) KiB, MiB or GiB; between 1 MiB and
// 1 TiB.
std::optional<int64_t> ParseSize(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    int shift = 0;
    std::string digits = text;
    switch (text.back()) {
    case 'k':
    case 'K':
        shift = 10;
        break;
    case 'm':
    case 'M':
        shift = 20;
        break;
    case 'g':
    case 'G':
        shift = 30;
        break;
    default:
        break;
    }
    if (shift != 0)
        digits.pop_back();
    int64_t count = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, failure] = std::from_chars(digits.data(), end, count);
    constexpr int64_t kMost = int64_t{1} << 40;
    if (failure != std::errc() || stop != end || digits.empty() || count <= 0 || count > (kMost >> shift))
        return std::nullopt;
    const int64_t bytes = count << shift;
    if (bytes < (int64_t{1} << 20))
        return std::nullopt;
    return bytes;
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

bool ParseScriptRunOptions(const QStringList& arguments, ScriptRunOptions& options, QString& error,
                           daxcli::Asked& asked)
{
    std::vector<std::string> args;
    for (const QString& argument : arguments)
        args.push_back(argument.toStdString());
    // A language is known before the file is read: a wrong one is a wrong command line.
    QStringList languageNames;
    GetLanguageList(languageNames);
    std::vector<std::string> languages;
    for (const QString& name : languageNames)
        languages.push_back(name.toStdString());
    std::string language;
    std::string locale = options.locale.toStdString();
    double timeoutSeconds = 0;
    const daxcli::Option table[] = {
        daxcli::Choice("--lang", languages, language, daxcli::LetterCase::Any),
        daxcli::Flag("--parse-only", options.parseOnly),
        daxcli::Choice("--locale", {"C", "ru_RU"}, locale),
        {"--answers", true,
         [&](const std::string& value) -> Result {
             const QFileInfo file(Q(value));
             if (!file.isFile() || !file.isReadable())
                 return "cannot read the answers file " + value;
             options.answersFile = Q(value);
             return std::nullopt;
         }},
        // Seconds with a fraction, up to a week: the watchdog's wait stays within the clock's range.
        daxcli::Real("--timeout", 0, kMostTimeoutSeconds, timeoutSeconds, daxcli::LowBound::Excluded),
        {"--memory-limit", true,
         [&](const std::string& value) -> Result {
             options.memoryLimit = ParseSize(value);
             if (!options.memoryLimit)
                 return "--memory-limit needs a size from 1M to 1024G (bytes, or a number with K, M or G)";
             return std::nullopt;
         }},
        {"--allow-files", true,
         [&](const std::string& value) -> Result {
             if (!QFileInfo(Q(value)).isDir())
                 return "--allow-files needs a folder: " + value;
             options.allowedFolders.append(Q(value));
             return std::nullopt;
         }},
    };
    // Options and the one script file in any order; "-" is the file standard input.
    daxcli::CommandLine line = daxcli::ReadCommandLine(args, table);
    line.ExpectOperands(0, 1);
    asked = line.AskedFor();
    if (asked != daxcli::Asked::Nothing)
        return false;
    if (line.mistake) {
        error = Q(*line.mistake);
        return false;
    }
    if (line.operands.empty()) {
        error = QStringLiteral("no script file");
        return false;
    }
    if (line.Given("--timeout"))
        options.timeoutSeconds = timeoutSeconds;
    options.scriptFile = Q(line.operands.front());
    options.language = Q(language);
    options.locale = Q(locale);
    return true;
}

QString LanguageOfFile(const QString& fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == QLatin1String("pas"))
        return QStringLiteral("RireroRidoze");
    if (extension == QLatin1String("cpp"))
        return QStringLiteral("R++Idirud");
    if (extension == QLatin1String("js"))
        return QStringLiteral("JScript");
    if (extension == QLatin1String("vb"))
        return QStringLiteral("ZuvivUradur");
    return QString();
}
