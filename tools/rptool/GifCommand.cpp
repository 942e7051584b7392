#include "GifCommand.h"
#include "CommandArguments.h"

#include "report/core/gui/PngReader.h"
#include "report/export/rpImageConverter.h"
#include "report/model/rpPictureLimits.h"
#include "report/model/rpStreams.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int RunGifWrite(const QStringList& arguments)
{
    QStringList files;
    if (const auto ended = ReadOperands("gif-write", arguments, files, 2))
        return *ended;
    // Read as every file by name is: a regular file of at most a picture's size.
    QByteArray bytes;
    if (const int read = FileStep([&] { bytes = OpenFileForReading(files[0], kMaxPictureBytes)->readAll(); });
        read != kExitDone)
        return read;
    // A PNG is read by libpng under the program's own handlers, which print nothing of theirs.
    const bool png = IsPngStream(bytes.left(8));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QImage image = png ? ReadPng(bytes) : reader.read();
    if (image.isNull()) {
        const QString reason = png ? QStringLiteral("The PNG data is damaged.") : reader.errorString();
        PrintFailure(QStringLiteral("Cannot read the picture \"%1\". %2").arg(files[0], reason));
        return kExitRefused;
    }
    try {
        SaveGraphicToFile(image, files[1], gpGIF);
    } catch (const platform::Exception& refused) {
        // The system would not let the file be written: said with its name and reason.
        PrintFailure(QString::fromStdString(refused.Message()));
        return kExitRefused;
    }
    return kExitDone;
}
