#include "GifCommand.h"
#include "CommandArguments.h"

#include "report/export/rpImageConverter.h"
#include "report/model/rpStreams.h"

#include <QImage>
#include <QImageReader>

#include <cstdio>

int RunGifWrite(const QStringList& arguments)
{
    QStringList files;
    if (const auto ended = ReadOperands("gif-write", arguments, files, 2))
        return *ended;
    QImageReader reader(files[0]);
    const QImage image = reader.read();
    if (image.isNull()) {
        PrintLine(stderr, QStringLiteral("Cannot read the picture \"%1\". %2").arg(files[0], reader.errorString()));
        return kExitRefused;
    }
    try {
        SaveGraphicToFile(image, files[1], gpGIF);
    } catch (const platform::Exception& failure) {
        PrintLine(stderr, QString::fromStdString(failure.Message()));
        return kExitFailure;
    }
    return kExitDone;
}
