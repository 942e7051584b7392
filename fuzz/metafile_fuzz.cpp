// The metafile decoder and player on arbitrary bytes: the record checks of enhanced and
// placeable Windows metafiles, then the checked records played onto a small bitmap (and onto
// one the picture is stretched far past, which must make no image larger than the bitmap).
// Whatever the bytes, the decoder answers a picture within its bounds or a refusal with its
// reason, and playing ends without a memory error.

#include "FuzzTarget.h"

#include "report/core/gui/DrawMetafile.h"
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

// Two caches outlive every run and the leak checker misreads them, so they alone are left out,
// by the function that fills them: fontconfig's configuration, loaded once for the process and
// freed only by FcFini (which Qt never calls), and the fallback patterns Qt's multi-face engine
// keeps for the engine's life (fontconfig links a pattern to its values by offsets, not
// pointers, so a live pattern's values look unreferenced). Any other leak, the decoder's and the
// player's own through Qt's containers included, stays reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QFontEngineMultiFontConfig::getMatchPatternForFallback\n"
           "leak:FcInitLoadConfigAndFonts\n";
}

// fontconfig is built without frame pointers, so the quick unwinder stops inside it, before the
// function a suppression names; the full one reaches it (a run goes about half as fast).
// The leak checker of this compiler takes a dynamic thread-local block (of a library loaded at
// run time: Qt's image plugins) whose address falls at a given offset in its page for the header
// of an old C library, reads a bogus range from it and dies at exit after every test passed; it
// need not follow those blocks (the sanitizer build of scripts/test sets the same).
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0:intercept_tls_get_addr=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureGuiApplication();
    return daxfuzz::RunDecoder([&] {
        // Raw data, as a reader that does not copy its input holds it: the cache of decoded pictures
        // keeps its own copy of such bytes, never a reference to them.
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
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
