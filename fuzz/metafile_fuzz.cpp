// The metafile decoder and player on arbitrary bytes: the record checks of enhanced and
// placeable Windows metafiles, then the checked records played onto a small bitmap (and onto
// one the picture is stretched far past, which must make no image larger than the bitmap).
// Whatever the bytes, the decoder answers a picture within its bounds or a refusal with its
// reason, and playing ends without a memory error.

#include "FuzzTarget.h"

#include "report/core/gui/MetafileDecoder.h"
#include "report/model/ModelRuntime.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace {

// Text needs the font database, which a GUI application brings (on the offscreen platform),
// and the faces the report model's start-up hands the player, as in the program.
void EnsureGuiApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "metafile_fuzz";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* application = new QGuiApplication(argc, argv);
        (void)application;
    }
    ModelRuntime::init();
}

} // namespace

// fontconfig keeps its configuration and font cache for the life of the process and frees them
// only when told to (FcFini, which Qt never calls); the leak checker at exit would report those
// as leaks of every run that drew text. Our own allocations stay checked.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureGuiApplication();
    return daxfuzz::RunDecoder([&] {
        const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        const MetafileImage image = DecodeMetafile(bytes);
        if (image.Fault != MetafileFault::None) {
            daxfuzz::Require(image.Picture == nullptr, "a refused metafile gives no picture");
            QImage canvas(8, 8, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&canvas);
            daxfuzz::Require(!DrawMetafile(painter, QRectF(0, 0, 8, 8), bytes), "a refused metafile is not drawn");
            return;
        }
        daxfuzz::Require(image.Picture != nullptr, "an accepted metafile gives a picture");
        daxfuzz::Require(image.Bytes() >= bytes.size(), "the picture counts the bytes it keeps");
        daxfuzz::Require(image.Size.width() >= 1 && image.Size.width() <= kMaxMetafileSide && image.Size.height() >= 1 &&
                             image.Size.height() <= kMaxMetafileSide,
                         "the frame stays within its bound");
        QImage canvas(64, 48, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            daxfuzz::Require(DrawMetafile(painter, QRectF(4, 4, 56, 40), bytes), "an accepted metafile is drawn");
            // Stretched a thousandfold past the bitmap: only what the bitmap shows is drawn.
            DrawMetafile(painter, QRectF(-20000, -20000, 40000, 40000), bytes);
        }
    });
}
