#pragma once

// The option kinds of CommandLine.h with Qt's texts as targets, for the tools built on Qt. The
// command line's bytes are UTF-8, as Qt reads a local 8-bit text here.

#include "CommandLine.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace daxcli {

inline Option Text(std::string name, QString& target)
{
    return {std::move(name), true, [&target](const std::string& value) -> std::optional<std::string> {
                target = QString::fromStdString(value);
                return std::nullopt;
            }};
}

// Repeatable: each value is added.
inline Option Texts(std::string name, QStringList& target)
{
    return {std::move(name), true, [&target](const std::string& value) -> std::optional<std::string> {
                target.append(QString::fromStdString(value));
                return std::nullopt;
            }};
}

// Repeatable: each NAME=VALUE (AssignmentMistake, AssignmentWithBareName) added to target.
inline Option Assignments(std::string name, std::string shape, QStringList& target,
                          AssignedValue assigned = AssignedValue::MayBeEmpty)
{
    const std::string what = name;
    return {std::move(name), true, [what, shape, &target, assigned](const std::string& value) -> std::optional<std::string> {
                if (auto mistake = AssignmentMistake(what, shape, value, assigned))
                    return mistake;
                target.append(QString::fromStdString(AssignmentWithBareName(value)));
                return std::nullopt;
            }};
}

// Repeatable: each value a folder (FolderMistake) added to target.
inline Option Folders(std::string name, QStringList& target)
{
    const std::string what = name;
    return {std::move(name), true, [what, &target](const std::string& value) -> std::optional<std::string> {
                if (auto mistake = FolderMistake(what, value))
                    return mistake;
                target.append(QString::fromStdString(value));
                return std::nullopt;
            }};
}

inline std::vector<std::string> Utf8Arguments(const QStringList& arguments)
{
    std::vector<std::string> args;
    args.reserve(static_cast<size_t>(arguments.size()));
    for (const QString& argument : arguments)
        args.push_back(argument.toStdString());
    return args;
}

inline QStringList QtTexts(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const std::string& text : texts)
        list.append(QString::fromStdString(text));
    return list;
}

} // namespace daxcli
