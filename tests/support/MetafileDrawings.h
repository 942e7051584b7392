#pragma once

// What a reader nobody here wrote draws of a metafile: emf2svg-conv's SVG of an EMF drawn by
// librsvg (rsvg-convert), which clips as SVG asks (Qt SVG draws SVG Tiny, without clipPath).

#include "MetafileChecks.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace testsupport::metafiles {

// The picture emf2svg-conv makes of an EMF file, drawn by rsvg-convert at `size` on white; a
// null image when either program fails (the failure is reported).
inline QImage DrawnByEmf2Svg(const QString& path, QSize size)
{
    const QString svg = path + QStringLiteral(".svg");
    const QString png = path + QStringLiteral(".png");
    std::string output;
    if (testsupport::RunCommand("/usr/bin/emf2svg-conv -i " + Quoted(path) + " -o " + Quoted(svg), output) != 0) {
        ADD_FAILURE() << "emf2svg-conv refused " << path.toStdString() << ": " << output;
        return QImage();
    }
    if (testsupport::RunCommand("/usr/bin/rsvg-convert -w " + std::to_string(size.width()) + " -h " +
                                    std::to_string(size.height()) + " -b white -o " + Quoted(png) + " " + Quoted(svg),
                                output) != 0) {
        ADD_FAILURE() << "rsvg-convert refused the SVG of " << path.toStdString() << ": " << output;
        return QImage();
    }
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

} // namespace testsupport::metafiles
