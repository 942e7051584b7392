/*
 * Parses scriptrun's command line into ScriptRunOptions and picks a script language from a file's
 * extension. ParseScriptRunOptions builds a table of option handlers bound to locals or to fields
 * of options, passes it to daxcli::ReadCommandLine, and copies language, locale, timeout and the
 * single operand into options only after help or version requests and mistakes are ruled out. The
 * script languages must already be registered, since they form the choices of --lang.
 */
#include "Options.h"

#include "QtOptions.h"

#include "report/script/sc_itools.h"

#include <QFileInfo>
#include <QStringList>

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

// --memory-limit: from 1 MiB to 1 TiB.
constexpr int64_t kLeastMemoryLimit = int64_t{1} << 20;
constexpr int64_t kMostMemoryLimit = int64_t{1} << 40;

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
    // Only the languages registered at this point are choices for --lang.
    GetLanguageList(languageNames);
    std::vector<std::string> languages;
    for (const QString& name : languageNames)
        languages.push_back(name.toStdString());
    std::string language;
    // Starting from options.locale keeps its default "C" when --locale is absent, since the value
    // is written back unconditionally below.
    std::string locale = options.locale.toStdString();
    double timeoutSeconds = 0;
    const daxcli::Option table[] = {
        daxcli::Choice("--lang", languages, language, daxcli::LetterCase::Any),
        daxcli::Flag("--parse-only", options.parseOnly),
        daxcli::Choice("--locale", {"C", "ru_RU"}, locale),
        {"--answers", true,
         [&](const std::string& value) -> Result {
             // The answers file is checked here, so an unreadable one is reported as a usage
             // error.
             const QFileInfo file(Q(value));
             if (!file.isFile() || !file.isReadable())
                 return "cannot read the answers file " + value;
             options.answersFile = Q(value);
             return std::nullopt;
         }},
        // Seconds with a fraction, up to a week: the watchdog's wait stays within the clock's range.
        daxcli::Real("--timeout", 0, kMostTimeoutSeconds, timeoutSeconds, daxcli::LowBound::Excluded),
        daxcli::ByteSize("--memory-limit", kLeastMemoryLimit, kMostMemoryLimit, options.memoryLimit),
        daxcli::Folders("--allow-files", options.allowedFolders),
    };
    // Options and the one script file in any order; "-" is the file standard input.
    daxcli::CommandLine line = daxcli::ReadCommandLine(args, table);
    // Zero operands pass here so that a missing file gets its own message below.
    line.ExpectOperands(0, 1);
    asked = line.AskedFor();
    // Help or version wins over any mistake on the same line.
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
    // Copied only when given, so timeoutSeconds stays empty and no watchdog starts otherwise.
    if (line.Given("--timeout"))
        options.timeoutSeconds = timeoutSeconds;
    options.scriptFile = Q(line.operands.front());
    options.language = Q(language);
    options.locale = Q(locale);
    return true;
}

QString LanguageOfFile(const QString& fileName)
{
    // suffix() is the part after the last dot, so "Report.tar.PAS" gives "pas".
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
