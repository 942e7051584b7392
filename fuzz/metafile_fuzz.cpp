// The metafile decoder on arbitrary bytes: the record checks of enhanced and placeable Windows
// metafiles and the converters behind them (libemf2svg, libwmf). Whatever the bytes, the
// decoder answers a picture within its bounds or a refusal with its reason.

#include "FuzzTarget.h"

#include "report/core/gui/MetafileDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return daxfuzz::RunDecoder([&] {
        const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        const MetafileImage image = DecodeMetafile(bytes);
        if (image.Fault != MetafileFault::None) {
            daxfuzz::Require(image.Svg.isEmpty(), "a refused metafile gives no drawing");
            return;
        }
        daxfuzz::Require(!image.Svg.isEmpty(), "an accepted metafile gives a drawing");
        daxfuzz::Require(image.Svg.size() <= kMaxMetafileSvgBytes, "the drawing stays within its bound");
        daxfuzz::Require(image.Size.width() >= 1 && image.Size.width() <= kMaxMetafileSide && image.Size.height() >= 1 &&
                             image.Size.height() <= kMaxMetafileSide,
                         "the frame stays within its bound");
    });
}
