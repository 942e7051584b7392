#pragma once

#include <QByteArray>

// SVG of a checked metafile copy (see Metafile.cpp); empty when the converter gives up or its
// SVG would pass kMaxMetafileSvgBytes. The copy is passed writable because the converters'
// interfaces are not const-correct; they do not change it.
QByteArray ConvertEmfToSvg(QByteArray& copy);
QByteArray ConvertWmfToSvg(QByteArray& copy);
