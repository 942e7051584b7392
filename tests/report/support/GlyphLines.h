#pragma once

// The glyphs a page shows, line by line, as tests/report/export/tools/pdf_glyph_lines.py reads
// them from a PDF (the program's, or a browser's) or from a window's recorded painting: each
// glyph with the installed face it comes from (family, weight), its name in that face, the
// character the face maps to it, and the marks that stand over it. Two drawings of a text in
// one face compare equal glyph for glyph whichever program drew them. And what pdftotext gives
// back of a line: its words and blanks.

#include "RecordingPaintDevice.h"
#include "Subprocess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace glyphlines {

struct Glyph {
    QString Family;
    int Weight = 0;
    QString Name;             // in the face: "uniFEE2", "space", "a"
    QString Character;        // the face's character for it: "\uFEE2", " ", "a"; empty for none
    std::vector<Glyph> Marks; // the marks over it, in name order
};
using Line = std::vector<Glyph>;

inline std::vector<Line> ParseLines(const std::string& json, std::string& error)
{
    std::vector<Line> lines;
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isArray()) {
        error = "not the tool's lines: " + json;
        return lines;
    }
    const auto glyphOf = [](const QJsonArray& fields) {
        Glyph glyph;
        glyph.Family = fields.at(0).toString();
        glyph.Weight = fields.at(1).toInt();
        glyph.Name = fields.at(2).toString();
        glyph.Character = fields.at(3).toString();
        return glyph;
    };
    for (const QJsonValue& lineValue : document.array()) {
        Line line;
        for (const QJsonValue& glyphValue : lineValue.toArray()) {
            const QJsonArray fields = glyphValue.toArray();
            Glyph glyph = glyphOf(fields);
            for (const QJsonValue& mark : fields.at(4).toArray())
                glyph.Marks.push_back(glyphOf(mark.toArray()));
            line.push_back(std::move(glyph));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

inline std::string Tool(const std::string& tools)
{
    return tools + "/pdf_glyph_lines.py";
}

// The lines of a PDF; with `checkOutlines`, every embedded glyph must have the installed
// face's outline (else `error` says which does not).
inline std::vector<Line> OfPdf(const std::string& tools, const std::string& pdf, bool checkOutlines,
                               std::string& error)
{
    std::vector<std::string> argv = {"/usr/bin/python3", Tool(tools)};
    if (checkOutlines)
        argv.push_back("--check-outlines");
    argv.push_back(pdf);
    const testsupport::ProgramRun run = testsupport::RunProgram(argv);
    if (run.status != 0) {
        error = run.out + run.err;
        return {};
    }
    return ParseLines(run.out, error);
}

// The lines of glyph runs recorded from a window's painting (device pixels, y downwards).
inline std::vector<Line> OfDrawing(const std::string& tools, const std::vector<RecordedOperation>& glyphRuns,
                                   std::string& error)
{
    QJsonArray glyphs;
    for (const RecordedOperation& run : glyphRuns)
        for (qsizetype i = 0; i < run.Glyphs.size(); ++i)
            glyphs.append(QJsonObject{{QStringLiteral("family"), run.FontFamily},
                                      {QStringLiteral("weight"), run.FontWeight},
                                      {QStringLiteral("italic"), run.FontItalic},
                                      {QStringLiteral("glyph"), static_cast<qint64>(run.Glyphs[i])},
                                      {QStringLiteral("x"), run.GlyphPositions[i].x()},
                                      {QStringLiteral("y"), -run.GlyphPositions[i].y()},
                                      {QStringLiteral("size"), run.PixelSize}});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("glyphs.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = "cannot write " + path.toStdString();
        return {};
    }
    file.write(QJsonDocument(glyphs).toJson(QJsonDocument::Compact));
    file.close();
    const testsupport::ProgramRun run =
        testsupport::RunProgram({"/usr/bin/python3", Tool(tools), "--glyphs", path.toStdString()});
    if (run.status != 0) {
        error = run.out + run.err;
        return {};
    }
    return ParseLines(run.out, error);
}

// The characters of a line as it stands, left to right, each glyph's marks after it.
inline QString Visual(const Line& line)
{
    QString text;
    for (const Glyph& glyph : line) {
        text += glyph.Character.isEmpty() ? QStringLiteral("{%1}").arg(glyph.Name) : glyph.Character;
        for (const Glyph& mark : glyph.Marks)
            text += mark.Character.isEmpty() ? QStringLiteral("{%1}").arg(mark.Name) : mark.Character;
    }
    return text;
}

// A line as family and glyph name, marks included: what two programs drawing one text in one
// family must agree on (one may embolden a regular face where the other takes the bold one).
inline QStringList Faced(const Line& line)
{
    QStringList glyphs;
    for (const Glyph& glyph : line) {
        QString item = glyph.Family + u':' + glyph.Name;
        for (const Glyph& mark : glyph.Marks)
            item += u'+' + mark.Family + u':' + mark.Name;
        glyphs << item;
    }
    return glyphs;
}

// A line of pdftotext's output as its words (sorted) and its number of blanks. pdftotext puts
// the runs of a line in its own reading order, marking embedded runs with directional
// formatting characters: the words are split at blanks and at those marks, so that the check
// holds whatever order it chose, and a blank lost or a mark torn from its letter shows.
struct Words {
    QStringList Sorted;
    int Blanks = 0;
    bool operator==(const Words&) const = default;
};

inline Words WordsOf(const QString& line)
{
    Words words;
    QString cleaned;
    for (const QChar c : line) {
        const bool directional = (c >= QChar(0x202A) && c <= QChar(0x202E)) || c == QChar(0x200E) || c == QChar(0x200F);
        if (c == u' ')
            ++words.Blanks;
        cleaned += directional ? QChar(u'\n') : c;
    }
    for (const QString& segment : cleaned.split(u'\n'))
        words.Sorted << segment.split(u' ', Qt::SkipEmptyParts);
    words.Sorted.sort();
    return words;
}

inline void PrintTo(const Words& words, std::ostream* out)
{
    *out << words.Blanks << " blanks, words [" << words.Sorted.join(QStringLiteral(" | ")).toStdString() << "]";
}

} // namespace glyphlines
