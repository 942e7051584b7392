#include "CommandArguments.h"

std::optional<int> ReadArguments(const char* name, const QStringList& arguments, std::span<const daxcli::Option> options,
                                 QStringList& operands, size_t least, size_t most, daxcli::CommandLine* read)
{
    daxcli::CommandLine line = daxcli::ReadCommandLine(daxcli::Utf8Arguments(arguments), options);
    line.ExpectOperands(least, most);
    if (const auto ended = daxcli::Answer(line, CommandUsage(name)))
        return ended;
    operands = daxcli::QtTexts(line.operands);
    if (read != nullptr)
        *read = std::move(line);
    StartCommandApplication();
    return std::nullopt;
}

std::optional<int> ReadOperands(const char* name, const QStringList& arguments, QStringList& operands, size_t count)
{
    return ReadArguments(name, arguments, {}, operands, count, count);
}

int WrongArguments(const char* name, std::string_view mistake)
{
    return daxcli::AnswerMistake(CommandUsage(name), mistake);
}

daxcli::Option Assignments(std::string option, std::string shape, QStringList& target)
{
    const std::string what = option;
    return {std::move(option), true, [what, shape, &target](const std::string& value) -> std::optional<std::string> {
                const size_t equals = value.find('=');
                if (equals == std::string::npos || equals == 0)
                    return what + ": expected " + shape + ", got \"" + value + "\"";
                target.append(QString::fromStdString(value));
                return std::nullopt;
            }};
}

std::vector<std::pair<QString, QString>> SplitAssignments(const QStringList& assignments)
{
    std::vector<std::pair<QString, QString>> split;
    for (const QString& text : assignments) {
        const qsizetype equals = text.indexOf(u'=');
        split.emplace_back(text.left(equals), text.mid(equals + 1));
    }
    return split;
}

daxcli::Option ScaleOption(double& scale)
{
    return daxcli::Real("--scale", 0.1, 8, scale);
}
