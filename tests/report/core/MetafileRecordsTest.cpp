// The records of an enhanced metafile that carry bitmaps, regions, clip regions, gradients and
// alpha blending, and the rules of the device context a picture relies on (restore, fill mode,
// arc direction, the null pen, the current position, the text background, palettes, the
// layout, JPEG and PNG rows, the device bitmaps of old WMFs), each in a small EMF (or WMF)
// made byte by byte and drawn by the program at one pixel a unit. A record that emf2svg-conv draws as GDI plays it is checked against that reader's
// picture (its SVG drawn by rsvg-convert); the others against the pixels GDI's published rules
// give: the raster operations' bit arithmetic, a region's inside, FrameRgn's border inside the
// region's edge, the clip modes' set arithmetic, gradients interpolated linearly per channel,
// and the blend dst = src + (1 - alpha) x dst of premultiplied pixels.

#include "MetafileDrawings.h"
#include "MetafileRecordCases.h"
#include "ParamName.h"

#include "report/core/gui/DrawMetafile.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace metafiletest;

namespace {

using namespace metafilerecords;

QColor Pixel(uint32_t rgb)
{
    return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

std::string Name(const QColor& c)
{
    return c.name().toStdString();
}

bool Near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The picture as the program draws it: 100 x 100 pixels on white.
QImage DrawnByUs(const QByteArray& bytes)
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_TRUE(DrawMetafile(painter, QRectF(0, 0, kSide, kSide), bytes)) << "the picture was refused";
    painter.end();
    return image;
}

class MetafileRecords : public ::testing::TestWithParam<RecordCase> {};

} // namespace

TEST_P(MetafileRecords, AreDrawnAsGdiPlaysThem)
{
    const RecordCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    const MetafileImage decoded = DecodeMetafile(bytes);
    ASSERT_EQ(decoded.Fault, MetafileFault::None) << "refused at record " << decoded.Record;
    QTemporaryDir folder;
    const QImage ours = DrawnByUs(bytes);
    ours.save(folder.filePath(QStringLiteral("ours.png")));

    QImage reference;
    if (c.reference == Reference::Emf2Svg) {
        const QString path = folder.filePath(QStringLiteral("case.emf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        reference = testsupport::metafiles::DrawnByEmf2Svg(path, QSize(kSide, kSide));
        ASSERT_FALSE(reference.isNull());
    }
    bool failed = false;
    for (const Sample& s : c.samples) {
        const QColor expected = Pixel(s.rgb);
        const QColor got = ours.pixelColor(s.x, s.y);
        if (c.reference == Reference::Emf2Svg) {
            // The reference itself first: a reader that changed its mind must not pass for one
            // that agrees.
            const QColor read = reference.pixelColor(s.x, s.y);
            EXPECT_TRUE(Near(read, expected, s.tolerance)) << "emf2svg-conv no longer draws " << Name(expected)
                                                           << " at (" << s.x << ", " << s.y << "): " << Name(read);
            EXPECT_TRUE(Near(got, read, s.tolerance + 2))
                << "at (" << s.x << ", " << s.y << ") drawn " << Name(got) << ", emf2svg-conv draws " << Name(read);
            failed |= !Near(got, read, s.tolerance + 2);
        } else {
            EXPECT_TRUE(Near(got, expected, s.tolerance))
                << "at (" << s.x << ", " << s.y << ") drawn " << Name(got) << ", GDI gives " << Name(expected);
            failed |= !Near(got, expected, s.tolerance);
        }
    }
    if (failed) {
        folder.setAutoRemove(false);
        ADD_FAILURE() << "the pictures are kept in " << folder.path().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Emf, MetafileRecords, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                             return testsupport::ParamName(info.param.name);
                         });
