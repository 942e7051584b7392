#include "GifCommand.h"
#include "CommandArguments.h"

#include "report/core/gui/PngReader.h"
#include "report/export/rpImageConverter.h"
#include "report/model/rpStreams.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int RunGifWrite(const QStringList& arguments)
{
    QStringList files;
    if (const auto ended = ReadOperands("gif-write", arguments, files, 2))
        return *ended;
    QImageReader reader(files[0]);
    // A PNG is read by libpng under the program's own handlers, which print nothing of theirs.
    QFile file(files[0]);
    const bool png = file.open(QIODevice::ReadOnly) && IsPngStream(file.peek(8));
    const QImage image = png ? ReadPng(file.readAll()) : reader.read();
    if (image.isNull()) {
        const QString reason = png ? QStringLiteral("The PNG data is damaged.") : reader.errorString();
        PrintLine(stderr, QStringLiteral("Cannot read the picture \"%1\". %2").arg(files[0], reason));
        return kExitRefused;
    }
    try {
        SaveGraphicToFile(image, files[1], gpGIF);
    } catch (const platform::Exception& refused) {
        // The system would not let the file be written: said with its name and reason.
        PrintLine(stderr, QString::fromStdString(refused.Message()));
        return kExitRefused;
    }
    return kExitDone;
}
