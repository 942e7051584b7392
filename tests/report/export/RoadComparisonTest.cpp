// The roads' comparison sees what one drawing leaves out, either way, and not how two
// rasterisers draw the same thing: a scene of a 1-pixel line, 11-pixel text, grey text and a
// pale fill, drawn by Qt as the screen draws it, against the same scene moved a fraction of a
// pixel, through a JPEG, or drawn three times larger and brought back (as the PDF export's
// bitmaps come back from poppler), and against the scene with one of its parts left out of
// the road's drawing or of the reference's.

#include "ParamName.h"
#include "RoadComparison.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace roadcomparisontest {

enum Part : unsigned {
    kLine = 1,     // a black line one report pixel wide
    kText = 2,     // a word of 11-pixel text in black
    kGreyText = 4, // the same size in mid grey
    kPaleFill = 8, // a rectangle filled pale yellow (51 from white in blue)
    kFigure = 16,  // a filled blue ellipse
    kAll = 31,
};

// The scene at `scale` on a white bitmap of 160 x 80 report pixels, the parts in `parts`,
// everything moved by `shift` report pixels.
QImage Scene(unsigned parts, double scale, double shift = 0)
{
    QImage image(int(160 * scale), int(80 * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale, scale);
    painter.translate(shift, shift);
    if (parts & kPaleFill)
        painter.fillRect(QRectF(90, 44, 60, 28), QColor(255, 255, 204));
    if (parts & kFigure) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 255));
        painter.drawEllipse(QRectF(100, 8, 40, 24));
    }
    if (parts & kLine) {
        painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(10, 36.5), QPointF(80, 36.5));
    }
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    if (parts & kText) {
        painter.setPen(Qt::black);
        painter.drawText(QPointF(10, 20), QStringLiteral("Total 12,5"));
    }
    if (parts & kGreyText) {
        painter.setPen(QColor(128, 128, 128));
        painter.drawText(QPointF(10, 60), QStringLiteral("net weight"));
    }
    return image;
}

// The scene drawn three times larger and brought back to its size, as a reader brings back a
// bitmap the PDF export drew at 288 per inch.
QImage ResampledScene(unsigned parts, double scale)
{
    return Scene(parts, 3 * scale).scaled(int(160 * scale), int(80 * scale), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ThroughJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image));
    return QImage::fromData(bytes, "JPEG");
}

struct ComparisonCase {
    const char* name;
    roadcompare::Fineness fineness;
    double scale;
    std::function<QImage()> reference;
    std::function<QImage()> road;
    enum Seen { Alike, LeavesOut, Adds } seen; // what the road does to the reference's drawing
};

void PrintTo(const ComparisonCase& c, std::ostream* os)
{
    *os << c.name;
}

using roadcompare::kReadBack;
using roadcompare::kSameRasteriser;

const ComparisonCase kCases[] = {
    // The same scene as two roads draw it: alike.
    {"read back: the same", kReadBack, 2, [] { return Scene(kAll, 2); }, [] { return Scene(kAll, 2); }, ComparisonCase::Alike},
    {"read back: half a report pixel apart", kReadBack, 2, [] { return Scene(kAll, 2); },
     [] { return Scene(kAll, 2, 0.5); }, ComparisonCase::Alike},
    {"read back: drawn larger and brought back", kReadBack, 2, [] { return Scene(kAll, 2); },
     [] { return ResampledScene(kAll, 2); }, ComparisonCase::Alike},
    {"read back: through a JPEG of quality 90", kReadBack, 2, [] { return Scene(kAll, 2); },
     [] { return ThroughJpeg(ResampledScene(kAll, 2), 90); }, ComparisonCase::Alike},
    {"same rasteriser: a pixel apart", kSameRasteriser, 1, [] { return Scene(kAll, 1); },
     [] { return Scene(kAll, 1, 1); }, ComparisonCase::Alike},
    // A part left out of the road's drawing, or drawn by the road alone.
    {"read back: the line left out", kReadBack, 2, [] { return Scene(kAll, 2); },
     [] { return ThroughJpeg(ResampledScene(kAll & ~kLine, 2), 90); }, ComparisonCase::LeavesOut},
    {"read back: the text left out", kReadBack, 2, [] { return Scene(kAll, 2); },
     [] { return Scene(kAll & ~kText, 2, 0.5); }, ComparisonCase::LeavesOut},
    {"read back: the grey text left out", kReadBack, 2, [] { return Scene(kAll, 2); },
     [] { return ThroughJpeg(ResampledScene(kAll & ~kGreyText, 2), 90); }, ComparisonCase::LeavesOut},
    {"read back: the pale fill left out", kReadBack, 2, [] { return Scene(kAll, 2); },
     [] { return ThroughJpeg(ResampledScene(kAll & ~kPaleFill, 2), 90); }, ComparisonCase::LeavesOut},
    {"read back: a line only the road draws", kReadBack, 2, [] { return Scene(kAll & ~kLine, 2); },
     [] { return ResampledScene(kAll, 2); }, ComparisonCase::Adds},
    {"read back: text only the road draws", kReadBack, 2, [] { return Scene(kAll & ~kText, 2); },
     [] { return Scene(kAll, 2, 0.5); }, ComparisonCase::Adds},
    {"read back: grey text only the road draws", kReadBack, 2, [] { return Scene(kAll & ~kGreyText, 2); },
     [] { return ThroughJpeg(ResampledScene(kAll, 2), 90); }, ComparisonCase::Adds},
    {"read back: a pale fill only the road draws", kReadBack, 2, [] { return Scene(kAll & ~kPaleFill, 2); },
     [] { return ThroughJpeg(ResampledScene(kAll, 2), 90); }, ComparisonCase::Adds},
    {"same rasteriser: the line left out", kSameRasteriser, 1, [] { return Scene(kAll, 1); },
     [] { return Scene(kAll & ~kLine, 1); }, ComparisonCase::LeavesOut},
    {"same rasteriser: the grey text left out", kSameRasteriser, 1, [] { return Scene(kAll, 1); },
     [] { return Scene(kAll & ~kGreyText, 1); }, ComparisonCase::LeavesOut},
    {"same rasteriser: a pale fill only the road draws", kSameRasteriser, 1, [] { return Scene(kAll & ~kPaleFill, 1); },
     [] { return Scene(kAll, 1); }, ComparisonCase::Adds},
    {"same rasteriser: text only the road draws", kSameRasteriser, 1, [] { return Scene(kAll & ~kText, 1); },
     [] { return Scene(kAll, 1); }, ComparisonCase::Adds},
};

class RoadComparison : public testing::TestWithParam<ComparisonCase> {};

} // namespace roadcomparisontest

using roadcomparisontest::ComparisonCase;
using roadcomparisontest::RoadComparison;

TEST_P(RoadComparison, SeesWhatOneDrawingLeavesOutEitherWay)
{
    const ComparisonCase& c = GetParam();
    const QImage reference = c.reference();
    const QImage road = c.road();
    ASSERT_FALSE(reference.isNull());
    ASSERT_FALSE(road.isNull());
    const roadcompare::Comparison comparison(reference, road, c.fineness);
    const roadcompare::PartDifference d = comparison.In(QRect(QPoint(0, 0), comparison.Size()));
    // A part left out leaves the reference's pixels unexplained; one added, the road's (and a
    // fill or dense words either way leave the other's white unexplained too).
    switch (c.seen) {
    case ComparisonCase::Alike:
        EXPECT_FALSE(d.Differs(c.fineness)) << d.Describe();
        break;
    case ComparisonCase::LeavesOut:
        EXPECT_GE(d.referenceOnly, c.fineness.pixels) << d.Describe();
        break;
    case ComparisonCase::Adds:
        EXPECT_GE(d.roadOnly, c.fineness.pixels) << d.Describe();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RoadComparison, testing::ValuesIn(roadcomparisontest::kCases),
                         [](const testing::TestParamInfo<ComparisonCase>& info) { return testsupport::ParamName(info.param.name); });
