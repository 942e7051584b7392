/*
 * Implements the layout command: reads a text file, splits it into lines and lays them out with
 * TrpDrawText in a box of the given width. It prints one tab-separated line per laid-out line: its
 * width to two decimals, its flags and its text. Font name, size and width are required, and
 * --wordbreak and --html are passed on into the layout options.
 */
#include "LayoutCommand.h"

#include "CommandArguments.h"

#include "report/core/InputFiles.h"
#include "report/model/rpDrawText.h"

#include <QString>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Source files are read up to this size: the tool lays out paragraphs, not books.
constexpr qint64 kMaxLayoutFileBytes = 64 * 1024 * 1024;

// Writes the bytes as they are, with no newline added and no conversion.
void Print(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

} // namespace

int RunLayoutCommand(const QStringList& arguments)
{
    std::string fontName;
    int32_t size = 0;
    int32_t width = 0;
    bool wordBreak = false;
    bool html = false;
    const daxcli::Option options[] = {
        daxcli::Text("--font", fontName),
        daxcli::Number("--size", 1, 1000, size),
        daxcli::Number("--width", 1, 1000000, width),
        daxcli::Flag("--wordbreak", wordBreak),
        daxcli::Flag("--html", html),
    };
    QStringList files;
    if (const auto ended = ReadArguments("layout", arguments, options, files, 1, 1))
        return *ended;
    // The Number options' ranges start at 1, so a value of 0 can only mean that the option was not
    // given.
    if (fontName.empty() || size == 0 || width == 0)
        return WrongArguments("layout");
    const QString fileName = files[0];
    QByteArray bytes;
    QString reason;
    if (!ReadInputFile(fileName, kMaxLayoutFileBytes, bytes, reason)) {
        PrintFailure(QStringLiteral("cannot open \"%1\": %2").arg(fileName, reason));
        return kExitFailure;
    }
    QString text = QString::fromUtf8(bytes);
    // CR characters are dropped and one final newline is removed, so "a\r\nb\n" gives the two
    // lines a and b rather than a trailing empty line.
    text.remove(u'\r');
    if (text.endsWith(u'\n'))
        text.chop(1);
    const QStringList lines = text.split(u'\n');

    try {
        TrpDrawText layout;
        TrpDrawFont font;
        font.Name = QString::fromStdString(fontName);
        font.Size = size;
        layout.SetFont(font);
        layout.SetOptions(true, html, false, wordBreak, true, true, 0);
        layout.SetGaps(0, 0, 0);
        // A box this tall leaves the width as the bound that breaks lines.
        const QRectF box(0, 0, width, 1000000);
        layout.SetDimensions(1, 1, 1, box, box);
        layout.SetText(lines);
        for (int i = 0; i < layout.LineCount(); ++i)
            Print(stdout, QString::number(layout.LineWidth(i), 'f', 2).toStdString() + "\t" +
                              std::to_string(layout.LineFlags(i)) + "\t" + layout.Line(i).toStdString() + "\n");
    } catch (const platform::Exception& failure) {
        PrintFailure(QString::fromStdString(failure.Message()));
        return kExitRefused;
    }
    return kExitDone;
}
