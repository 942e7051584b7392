/*
 * Tells which kind of device a painter draws on from its paint engine's type: raster is a bitmap,
 * PDF is a PDF, anything else is other.
 */
#include "DeviceKind.h"

#include <QPaintEngine>
#include <QPainter>

TrpDeviceKind DeviceKindOf(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    // An inactive painter has no engine, so it counts as Other.
    if (engine == nullptr)
        return TrpDeviceKind::Other;
    switch (engine->type()) {
    case QPaintEngine::Raster:
        return TrpDeviceKind::Bitmap;
    case QPaintEngine::Pdf:
        return TrpDeviceKind::Pdf;
    default:
        return TrpDeviceKind::Other;
    }
}
