#pragma once

// Checks of the metafiles the system writes, by readers nobody here wrote: a Python walker of
// the header fields and records (tests/report/export/tools/metafile_records.py), and the SVG
// that libemf2svg (emf2svg-conv) and libwmf (wmf2svg) make of a file.

#include "Subprocess.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

namespace testsupport::metafiles {

inline std::string Quoted(const QString& path)
{
    return "'" + path.toStdString() + "'";
}

// The header fields and records of a metafile as the Python walker reads them.
// `tools` is the folder of the export tests' Python tools.
inline QJsonObject MetafileRecords(const QString& path, const QString& tools)
{
    std::string output;
    const std::string tool = QFileInfo(tools + QStringLiteral("/metafile_records.py")).absoluteFilePath().toStdString();
    EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + tool + "' " + Quoted(path), output), 0) << output;
    return QJsonDocument::fromJson(QByteArray::fromStdString(output)).object();
}

// The SVG an independent reader makes of a metafile (emf2svg-conv for EMF, wmf2svg for WMF,
// pictures inline), and the characters of its text elements joined in order.
struct SvgReadBack {
    QString svg;   // lower case
    QString texts; // as drawn, in drawing order
};

inline SvgReadBack ReadBackAsSvg(const QString& path)
{
    const QString svgName = path + QStringLiteral(".svg");
    const bool windows = path.endsWith(QStringLiteral(".wmf"));
    std::string command;
    if (windows) {
        // libwmf finds its fonts through a Ghostscript font map: the standard names map to the
        // Liberation fonts the tests use everywhere.
        const QString fontmap = path + QStringLiteral(".Fontmap");
        QFile map(fontmap);
        EXPECT_TRUE(map.open(QIODevice::WriteOnly));
        const char* const faces[][2] = {
            {"Times-Roman", "Serif-Regular"},    {"Times-Italic", "Serif-Italic"},
            {"Times-Bold", "Serif-Bold"},        {"Times-BoldItalic", "Serif-BoldItalic"},
            {"Helvetica", "Sans-Regular"},       {"Helvetica-Oblique", "Sans-Italic"},
            {"Helvetica-Bold", "Sans-Bold"},     {"Helvetica-BoldOblique", "Sans-BoldItalic"},
            {"Courier", "Mono-Regular"},         {"Courier-Oblique", "Mono-Italic"},
            {"Courier-Bold", "Mono-Bold"},       {"Courier-BoldOblique", "Mono-BoldItalic"},
            {"Symbol", "Sans-Regular"},          {"ZapfDingbats", "Sans-Regular"},
        };
        for (const auto& face : faces)
            map.write(QByteArray("/") + face[0] + " (/usr/share/fonts/truetype/liberation2/Liberation" + face[1] +
                      ".ttf) ;\n");
        map.close();
        command = "/usr/bin/wmf2svg --inline --wmf-gs-fontmap=" + Quoted(fontmap) + " -o " + Quoted(svgName) + " " +
                  Quoted(path) + " 2>&1";
    } else {
        command = "/usr/bin/emf2svg-conv -i " + Quoted(path) + " -o " + Quoted(svgName) + " 2>&1";
    }
    std::string output;
    EXPECT_EQ(testsupport::RunCommand(command, output), 0) << output;
    QFile file(svgName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QString svg;
    if (windows) {
        // libwmf writes a text's 8-bit characters as they are: Windows-1251 here.
        for (const char byte : bytes) {
            const uchar b = uchar(byte);
            if (b < 0x80)
                svg += QChar(b);
            else if (b >= 0xC0)
                svg += QChar(0x0410 + (b - 0xC0));
            else if (b == 0xA8)
                svg += QChar(0x0401);
            else if (b == 0xB8)
                svg += QChar(0x0451);
            else
                svg += QChar(0xFFFD);
        }
    } else {
        svg = QString::fromUtf8(bytes);
    }
    SvgReadBack result;
    static const QRegularExpression text(QStringLiteral("<text[^>]*>\\s*(?:<!\\[CDATA\\[)?(.*?)(?:\\]\\]>)?\\s*</text>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    for (const QRegularExpressionMatch& match : text.globalMatch(svg))
        result.texts += match.captured(1);
    result.svg = svg.toLower();
    return result;
}

// A colour as the SVG readers write it, in lower case: "#rrggbb".
inline QString HexColour(int red, int green, int blue)
{
    return QStringLiteral("#%1%2%3").arg(red, 2, 16, QChar(u'0')).arg(green, 2, 16, QChar(u'0')).arg(blue, 2, 16, QChar(u'0'));
}

// Whether the SVG paints in the colour: "#rrggbb", "rgb(r,g,b)" or libwmf's colour name.
inline bool HasColour(const SvgReadBack& read, int red, int green, int blue)
{
    const QString hex = HexColour(red, green, blue);
    if (read.svg.contains(hex) || read.svg.contains(QStringLiteral("rgb(%1,%2,%3)").arg(red).arg(green).arg(blue)))
        return true;
    const std::pair<const char*, const char*> names[] = {{"#ff0000", "red"},   {"#00ff00", "lime"},
                                                         {"#0000ff", "blue"},  {"#008000", "green"},
                                                         {"#ffff00", "yellow"}, {"#000000", "black"}};
    for (const auto& [value, name] : names)
        if (hex == QLatin1String(value))
            return read.svg.contains(QStringLiteral("fill:") + QLatin1String(name)) ||
                   read.svg.contains(QStringLiteral("stroke:") + QLatin1String(name));
    return false;
}

inline QList<int> Types(const QJsonObject& records)
{
    QList<int> types;
    for (const QJsonValue& value : records.value(QStringLiteral("types")).toArray())
        types.append(value.toInt());
    return types;
}

inline QStringList Texts(const QJsonObject& records)
{
    QStringList texts;
    for (const QJsonValue& value : records.value(QStringLiteral("texts")).toArray())
        texts.append(value.toString());
    return texts;
}

// The output options of each text record, in order (0x80: the run reads right to left).
inline QList<int> TextOptions(const QJsonObject& records)
{
    QList<int> options;
    for (const QJsonValue& value : records.value(QStringLiteral("textOptions")).toArray())
        options.append(value.toInt());
    return options;
}

// The straight lines an SVG strokes in the colour (the "M x,y L x,y" pieces of its unfilled
// paths, as emf2svg-conv writes a poly-polyline), each as its direction (0 across, 1 down,
// 2 falling to the right, 3 rising to the right) and its place modulo 8 among the lines of that
// direction: y, x, x - y or x + y.
inline std::set<std::pair<int, int>> StrokedLines(const SvgReadBack& read, int red, int green, int blue)
{
    const QString colour = HexColour(red, green, blue);
    static const QRegularExpression path(QStringLiteral("<path d=\"([^\"]*)\"([^>]*)>"));
    static const QRegularExpression piece(
        QStringLiteral("m\\s*([-0-9.]+),([-0-9.]+)\\s*l\\s*([-0-9.]+),([-0-9.]+)"));
    std::set<std::pair<int, int>> lines;
    for (const QRegularExpressionMatch& match : path.globalMatch(read.svg)) {
        const QString attributes = match.captured(2);
        if (!attributes.contains(QStringLiteral("stroke=\"") + colour) || !attributes.contains(QStringLiteral("fill=\"none\"")))
            continue;
        const QString d = match.captured(1);
        for (const QRegularExpressionMatch& p : piece.globalMatch(d)) {
            const double x1 = p.captured(1).toDouble();
            const double y1 = p.captured(2).toDouble();
            const double dx = p.captured(3).toDouble() - x1;
            const double dy = p.captured(4).toDouble() - y1;
            int direction = -1;
            double place = 0;
            if (std::abs(dy) < 1e-3) {
                direction = 0;
                place = y1;
            } else if (std::abs(dx) < 1e-3) {
                direction = 1;
                place = x1;
            } else if (std::abs(dx - dy) < 1e-3) {
                direction = 2;
                place = x1 - y1;
            } else if (std::abs(dx + dy) < 1e-3) {
                direction = 3;
                place = x1 + y1;
            }
            const int whole = int(std::lround(place));
            lines.insert({direction, std::abs(place - whole) < 1e-3 ? ((whole % 8) + 8) % 8 : -1});
        }
    }
    return lines;
}

// Whether the records fill the file exactly and the header counts and sizes match them.
inline void ExpectSoundStructure(const QJsonObject& r, QSize size)
{
    EXPECT_TRUE(r.value(QStringLiteral("filled")).toBool());
    if (r.value(QStringLiteral("kind")).toString() == QStringLiteral("emf")) {
        EXPECT_EQ(r.value(QStringLiteral("type")).toInt(), 1);
        EXPECT_EQ(r.value(QStringLiteral("headerSize")).toInt(), 108);
        EXPECT_EQ(r.value(QStringLiteral("signature")).toInteger(), 0x464D4520);
        EXPECT_EQ(r.value(QStringLiteral("bytes")).toInt(), r.value(QStringLiteral("fileSize")).toInt());
        EXPECT_EQ(r.value(QStringLiteral("records")).toInt(), r.value(QStringLiteral("walked")).toInt());
        EXPECT_EQ(Types(r).value(0), 1);
        EXPECT_EQ(Types(r).back(), 14);
        EXPECT_EQ(r.value(QStringLiteral("bounds")).toArray(),
                  QJsonArray({0, 0, size.width() - 1, size.height() - 1}));
        // The frame in hundredths of a millimetre at 96 pixels per inch.
        EXPECT_EQ(r.value(QStringLiteral("frame")).toArray(),
                  QJsonArray({0, 0, qRound(size.width() * 2540.0 / 96), qRound(size.height() * 2540.0 / 96)}));
    } else {
        EXPECT_EQ(r.value(QStringLiteral("key")).toInteger(), 0x9AC6CDD7);
        EXPECT_TRUE(r.value(QStringLiteral("checksumOk")).toBool());
        EXPECT_EQ(r.value(QStringLiteral("headerWords")).toInt(), 9);
        EXPECT_EQ(r.value(QStringLiteral("version")).toInt(), 0x300);
        EXPECT_EQ(r.value(QStringLiteral("sizeWords")).toInt(), r.value(QStringLiteral("fileWords")).toInt());
        EXPECT_EQ(r.value(QStringLiteral("maxRecord")).toInt(), r.value(QStringLiteral("largest")).toInt());
        EXPECT_EQ(Types(r).back(), 0);
        // The box at the file's units per inch is the picture's size at 96 per inch.
        const QJsonArray box = r.value(QStringLiteral("box")).toArray();
        const int inch = r.value(QStringLiteral("inch")).toInt();
        ASSERT_GT(inch, 0);
        EXPECT_EQ(box[0].toInt(), 0);
        EXPECT_EQ(box[1].toInt(), 0);
        EXPECT_EQ(box[2].toInt() * 96 / inch, size.width());
        EXPECT_EQ(box[3].toInt() * 96 / inch, size.height());
    }
}

} // namespace testsupport::metafiles
