#pragma once

// The command line of scriptrun, its options as kScriptRunSynopsis shows them.

#include "CommandLine.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct ScriptRunOptions {
    QString language;      // empty: from the file's extension
    bool parseOnly = false;
    QString locale = QStringLiteral("C"); // "C" or "ru_RU"
    QString answersFile;   // answers to the script's dialogs, one per line
    std::optional<double> timeoutSeconds;
    std::optional<int64_t> memoryLimit; // bytes the script may hold (none: the engine's default)
    QStringList allowedFolders; // the folders a script may touch (none: no file at all)
    QString scriptFile;    // "-" is standard input
};

// Reads the arguments (without the program name); --lang takes the languages registered
// (InitScriptLanguages), in any letter case. Returns false when the help or the version
// was asked for (asked set) and on a usage error (the reason in error).
bool ParseScriptRunOptions(const QStringList& arguments, ScriptRunOptions& options, QString& error,
                           daxcli::Asked& asked);

// The language a script file is written in, by its extension: .pas RireroRidoze, .cpp
// R++Idirud, .js JScript, .vb ZuvivUradur (any letter case); empty when unknown.
QString LanguageOfFile(const QString& fileName);

// The synopsis of the usage that --help and usage errors print.
extern const char* const kScriptRunSynopsis;
