#pragma once

// What the font subsetter's tests share: the installed fonts the report fonts resolve to,
// fonts built with fontTools, and the independent checks written in Python.

#include "report/export/rpTrueTypeCollection.h"

#include "Subprocess.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace fonttest {

using Bytes = std::vector<uint8_t>;

// Debian's Python, which has the Debian fontTools (another python3 in PATH may not).
inline const std::string kPython = "/usr/bin/python3";
inline const std::string kTools = DAX_EXPORT_TOOLS;

inline std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The faces the report fonts resolve to ("Arial" Liberation Sans, any other name DejaVu Sans),
// from the Debian packages fonts-liberation2 and fonts-dejavu-core.
inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const std::string kLiberationSansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

inline Bytes ReadBytes(const std::string& fileName)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

inline void WriteBytes(const std::string& fileName, const Bytes& bytes)
{
    QFile file(QString::fromStdString(fileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << fileName;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Runs one of the Python tools; its output, and its exit status in `status`.
inline std::string RunTool(const std::string& tool, const std::vector<std::string>& arguments, int& status)
{
    std::string command = kPython + " " + Quoted(kTools + "/" + tool);
    for (const std::string& argument : arguments)
        command += " " + Quoted(argument);
    std::string output;
    status = testsupport::RunCommand(command, output);
    return output;
}

// Builds the fonts of make_test_fonts.py ("short", "collection") in a folder of their own.
class BuiltFonts {
public:
    explicit BuiltFonts(const std::vector<std::string>& which)
    {
        std::vector<std::string> arguments = {folder_.path().toStdString()};
        arguments.insert(arguments.end(), which.begin(), which.end());
        int status = 0;
        const std::string output = RunTool("make_test_fonts.py", arguments, status);
        EXPECT_EQ(status, 0) << output;
    }
    std::string Path(const char* name) const { return folder_.filePath(QString::fromLatin1(name)).toStdString(); }

private:
    QTemporaryDir folder_;
};

// "key value" lines as font_facts.py prints them.
inline std::map<std::string, std::string> Facts(const std::string& output)
{
    std::map<std::string, std::string> facts;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = output.substr(start, end - start);
        const size_t blank = line.find(' ');
        if (blank != std::string::npos)
            facts[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return facts;
}

// Facts of every file by one run of font_facts.py (--each): one map a file, in their order.
inline std::vector<std::map<std::string, std::string>> FactsOfEach(const std::vector<std::string>& fontFiles, int& status)
{
    std::vector<std::string> arguments = {"--each"};
    arguments.insert(arguments.end(), fontFiles.begin(), fontFiles.end());
    const std::string output = RunTool("font_facts.py", arguments, status);
    std::vector<std::map<std::string, std::string>> each;
    size_t start = 0;
    for (size_t next; start < output.size(); start = next) {
        next = output.find("\nfont ", start);
        next = next == std::string::npos ? output.size() : next + 1;
        each.push_back(Facts(output.substr(start, next - start)));
    }
    return each;
}

// A face's bands as its tables give them (fontTools' reading): the top of each above the
// baseline and its thickness, in font units, and the face's units per em.
struct FaceBands {
    double unitsPerEm = 0;
    double underlineTop = 0;
    double underlineSize = 0;
    double strikeOutTop = 0;
    double strikeOutSize = 0;
};

inline FaceBands BandsOf(const std::string& fontFile)
{
    int status = 0;
    const auto facts = Facts(RunTool("font_facts.py", {fontFile}, status));
    EXPECT_EQ(status, 0);
    const auto number = [&](const char* key) {
        const auto found = facts.find(key);
        EXPECT_NE(found, facts.end()) << key;
        return found != facts.end() ? std::stod(found->second) : 0.0;
    };
    return {number("head.unitsPerEm"), number("post.underlinePosition"), number("post.underlineThickness"),
            number("OS/2.yStrikeoutPosition"), number("OS/2.yStrikeoutSize")};
}

// The glyphs a text maps to through the face's character map, as the PDF export's layout
// hands them over.
inline std::vector<int> GlyphsOf(const TrueTypeFont& face, const QString& text)
{
    std::vector<int> glyphs;
    for (const char32_t character : text.toUcs4())
        glyphs.push_back(face.cmap_table->GlyphOf(character));
    return glyphs;
}

inline std::span<const uint8_t> View(const Bytes& bytes)
{
    return std::span<const uint8_t>(bytes);
}

// check_subset.py's verdict on a subset file: its output, which starts with "subset ok" when
// every check passed.
inline std::string CheckSubsetFile(const std::string& fontFile, const std::string& subsetFile, const std::string& text,
                                   int index = 0)
{
    int status = 0;
    const std::string output =
        RunTool("check_subset.py", {fontFile, subsetFile, text, "--index", std::to_string(index)}, status);
    return (status == 0 ? "" : "exit " + std::to_string(status) + ": ") + output;
}

// The embedded font files of an uncompressed export, by the font's PDF name (its subset tag
// included): each descriptor's /FontName and the stream its /FontFile2 refers to.
inline std::map<QByteArray, QByteArray> EmbeddedFonts(const QByteArray& pdf)
{
    std::map<QByteArray, QByteArray> fonts;
    static const QRegularExpression descriptor(
        QStringLiteral("/FontName /(\\S+)\r\n(?:.*\r\n)*?/FontFile2 (\\d+) 0 R\r\n"));
    const QString text = QString::fromLatin1(pdf);
    for (auto match = descriptor.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const qsizetype object = pdf.indexOf("\r\n" + found.captured(2).toLatin1() + " 0 obj\r\n");
        const qsizetype length = pdf.indexOf("/Length ", object) + 8;
        const qsizetype start = pdf.indexOf("stream\r\n", object) + 8;
        fonts[found.captured(1).toLatin1()] = pdf.mid(start, pdf.mid(length, 12).split(' ').value(0).toLongLong());
    }
    return fonts;
}

#ifdef DAX_RPTOOL
// The rptool the tests run, as a user runs it.
inline std::string Rptool()
{
    return QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
}

// A program run with these variables added to its environment.
inline testsupport::ProgramRun RunWith(const std::vector<std::string>& environment, const std::vector<std::string>& argv)
{
    std::vector<std::string> line = {"env"};
    line.insert(line.end(), environment.begin(), environment.end());
    line.insert(line.end(), argv.begin(), argv.end());
    return testsupport::RunProgram(line);
}

// rptool ttf-subset with these arguments, as a user runs it.
inline testsupport::ProgramRun RptoolTtfSubset(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString(), "ttf-subset"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::RunProgram(argv);
}
#endif

} // namespace fonttest
