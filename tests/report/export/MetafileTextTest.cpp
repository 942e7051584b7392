// Metafile text as GDI draws it: a run placed by its alignment, clipped to its rectangle,
// read in its character set, and underlined and struck out where the face's own tables put
// the bands (fontTools reads the same tables as the reference), turned with the text.

#include "FontMatch.h"
#include "FontTestSupport.h"
#include "MetafileBytes.h"
#include "MetafilePlaying.h"
#include "RecordingPaintDevice.h"

#include "report/core/gui/DrawMetafile.h"
#include "report/model/ModelRuntime.h"

#include "platform/Cp1251.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace metafiletest;

namespace playertest {

// A font of 20 pixels and "HHH" at (100, 50), 12 pixels a letter, with the alignment given.
QImage AlignedText(uint32_t align, uint32_t options = 0, QRect rect = QRect())
{
    return Play(EmfBuilder(200, 100)
                    .Record(kEmfSetBkMode, {kTransparent})
                    .Record(kEmfSetTextAlign, {align})
                    .Raw(EmfFont(1, 20, QStringLiteral("Arial")))
                    .Raw(EmfText(100, 50, QStringLiteral("HHH"), {12}, options, rect))
                    .Bytes(),
                {200, 100});
}

TEST(MetafileText, AlignmentPlacesTheRunAroundItsReference)
{
    // TA_LEFT | TA_TOP: right of and below the reference.
    const QRect topLeft = InkBox(AlignedText(0));
    EXPECT_GE(topLeft.left(), 99);
    EXPECT_GE(topLeft.top(), 50);
    EXPECT_NEAR(topLeft.width(), 34, 4);
    // TA_RIGHT: the run ends at the reference.
    const QRect right = InkBox(AlignedText(2));
    EXPECT_LE(right.right(), 101);
    EXPECT_GE(right.left(), 60);
    // TA_CENTER: the run's middle at the reference.
    const QRect centre = InkBox(AlignedText(6));
    EXPECT_NEAR(centre.center().x(), 100, 3);
    // TA_BASELINE: the capitals stand on the reference; TA_BOTTOM: the descent lies above it.
    const QRect baseline = InkBox(AlignedText(24));
    EXPECT_NEAR(baseline.bottom(), 49, 1);
    EXPECT_NEAR(baseline.height(), 14, 2);
    const QRect bottom = InkBox(AlignedText(8));
    EXPECT_LE(bottom.bottom(), 47);
    EXPECT_GE(bottom.bottom(), 42);
}

TEST(MetafileText, SmallAndPolyTextOut)
{
    // SMALLTEXTOUT of 8-bit "HH" without a rectangle, and POLYTEXTOUTW of "H" twice.
    RecordBuilder small = RecordBuilder::Emf(kEmfSmallTextOut);
    small.I32(20).I32(50).U32(2).U32(0x100 | 0x200).U32(1).F32(0).F32(0).Bytes("HH");
    RecordBuilder poly = RecordBuilder::Emf(kEmfPolyTextOutW);
    poly.I32(0).I32(0).I32(-1).I32(-1).U32(1).F32(0).F32(0).U32(2);
    for (const int x : {120, 160})
        poly.I32(x).I32(50).U32(1).U32(x == 120 ? 120 : 124).U32(0).I32(0).I32(0).I32(0).I32(0).U32(x == 120 ? 128 : 132);
    poly.U16('H').U16(0).U16('H').U16(0).I32(12).I32(12);
    const QImage image = Play(EmfBuilder(200, 100)
                                  .Record(kEmfSetBkMode, {kTransparent})
                                  .Record(kEmfSetTextAlign, {24})
                                  .Raw(EmfFont(1, 20, QStringLiteral("Arial")))
                                  .Raw(small.Take())
                                  .Raw(poly.Take())
                                  .Bytes(),
                              {200, 100});
    const QRect left = InkBox(image.copy(0, 0, 100, 100));
    const QRect right = InkBox(image.copy(100, 0, 100, 100));
    EXPECT_NEAR(left.left(), 21, 2);
    EXPECT_NEAR(left.width(), 26, 3);
    EXPECT_NEAR(left.bottom(), 49, 1);
    EXPECT_NEAR(right.left(), 21, 2);
    EXPECT_NEAR(right.right(), 73, 3);
    EXPECT_NEAR(right.bottom(), 49, 1);
}

TEST(MetafileText, ClippedRunStaysInItsRectangle)
{
    const QRect clip(90, 45, 20, 12);
    const QRect ink = InkBox(AlignedText(0, 0x4, clip));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(clip.adjusted(-1, -1, 1, 1).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                                                           << ink.height();
    // Without ETO_CLIPPED the same run reaches past it.
    EXPECT_FALSE(clip.adjusted(-1, -1, 1, 1).contains(InkBox(AlignedText(0, 0, clip))));
}

// The text drawn by Qt from its characters, in the face the report resolves "Arial" to, on
// the baseline at (x, y): the reference for a run of the same characters.
QImage ReferenceText(const QString& text, QSize size, int x, int y, int pixels)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(x, y), text);
    return image;
}

// A run matches its reference: the same ink box, and nearly the same pixels, while the run's
// bytes read in another code page would not be.
void ExpectText(const QImage& played, const QString& text, const QString& misread, int x, int y, int pixels)
{
    const QImage reference = ReferenceText(text, played.size(), x, y, pixels);
    const QRect got = InkBox(played);
    const QRect want = InkBox(reference);
    EXPECT_NEAR(got.left(), want.left(), 2);
    EXPECT_NEAR(got.right(), want.right(), 3);
    EXPECT_NEAR(got.top(), want.top(), 2);
    EXPECT_NEAR(got.bottom(), want.bottom(), 2);
    const double same = MeanDifference(played, reference);
    const double other = MeanDifference(played, ReferenceText(misread, played.size(), x, y, pixels));
    EXPECT_LT(same, 4.0);
    EXPECT_GT(other, 2 * same + 2);
}

const QString kCounter = QStringLiteral("Счётчик");

TEST(MetafileText, WindowsMetafileCyrillicInWindows1251)
{
    const QByteArray bytes = QByteArray::fromStdString(platform::Utf8ToCp1251(kCounter.toStdString()));
    // RUSSIAN_CHARSET, as LibreOffice writes it, and DEFAULT_CHARSET, the system's code page.
    for (uint8_t charset : {uint8_t(204), uint8_t(1)}) {
        SCOPED_TRACE(int(charset));
        WmfBuilder wmf(300, 60);
        wmf.Objects(1).Record(kWmfSetBkMode, {kTransparent}).Record(kWmfSetTextAlign, {24});
        WmfFont(wmf, 0, 24, "Arial", charset).Raw(WmfTextOut(10, 40, bytes));
        ExpectText(Play(wmf.Bytes(), {300, 60}), kCounter, QString::fromLatin1(bytes), 10, 40, 24);
    }
}

TEST(MetafileText, WindowsMetafileAnsiCharsetIsWindows1252)
{
    // "Façade" in Windows-1252: the ç is 0xE7, which Windows-1251 reads as "з".
    const QByteArray bytes("Fa\xE7" "ade");
    WmfBuilder wmf(300, 60);
    wmf.Objects(1).Record(kWmfSetBkMode, {kTransparent}).Record(kWmfSetTextAlign, {24});
    WmfFont(wmf, 0, 24, "Arial", 0).Raw(WmfTextOut(10, 40, bytes));
    ExpectText(Play(wmf.Bytes(), {300, 60}), QStringLiteral("Façade"), QStringLiteral("Faзade"), 10, 40, 24);
}

// SETTEXTJUSTIFICATION spreads its extra space over the blanks of the runs after it, the count
// of blanks it was given a run (GDI's rule, the record's count before its extra): "H H H" is as
// much wider as the extra says, the leftover unit going to the first blank; a negative extra
// narrows it, and a count of none ends the justification.
TEST(MetafileText, WindowsMetafileJustificationSpreadsItsExtraOverTheBlanks)
{
    const auto width = [](std::optional<std::pair<int, int>> justification, bool reset = false) {
        WmfBuilder wmf(300, 60);
        wmf.Objects(1).Record(kWmfSetBkMode, {kTransparent}).Record(kWmfSetTextAlign, {24});
        if (justification)
            wmf.Record(kWmfSetTextJustification,
                       {uint16_t(justification->second), uint16_t(int16_t(justification->first))});
        if (reset)
            wmf.Record(kWmfSetTextJustification, {0, 0});
        WmfFont(wmf, 0, 24, "Arial", 0).Raw(WmfTextOut(10, 40, "H H H"));
        const QImage image = Play(wmf.Bytes(), {300, 60});
        return InkBox(image).width();
    };
    const int plain = width(std::nullopt);
    ASSERT_GT(plain, 40);
    const struct {
        int extra;
        int count;
        int wider;
    } rows[] = {{40, 2, 40}, {41, 2, 41}, {-10, 2, -10}, {30, 3, 20}, {40, 0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "extra " << row.extra << " count " << row.count);
        EXPECT_NEAR(width(std::make_pair(row.extra, row.count)) - plain, row.wider, 1);
    }
    EXPECT_NEAR(width(std::make_pair(40, 2), true), plain, 1);
}

TEST(MetafileText, EnhancedMetafileCyrillic)
{
    // The advances Liberation Sans gives each letter at 24 pixels, so the run is the reference's.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(24);
    font.setHintingPreference(QFont::PreferNoHinting);
    const std::vector<int> advances = WholePixelAdvances(kCounter, font);
    RecordBuilder text = RecordBuilder::Emf(kEmfTextOutW);
    const QByteArray bytes = EmfBuilder(300, 60)
                                 .Record(kEmfSetBkMode, {kTransparent})
                                 .Record(kEmfSetTextAlign, {24})
                                 .Raw(EmfFont(1, 24, QStringLiteral("Arial")))
                                 .Raw(EmfText(10, 40, kCounter, advances))
                                 .Bytes();
    ExpectText(Play(bytes, {300, 60}), kCounter, QStringLiteral("Cxetynr"), 10, 40, 24);
}

// --- Underline and strike-out

// Where a band of a run lies on the canvas: `top` font units above the baseline and `size`
// thick (a device pixel at least), along the run's `length` pixels from `reference` on the
// baseline, upright or turned a quarter counter-clockwise.
QRectF BandRect(QPointF reference, double length, double em, const fonttest::FaceBands& face, double top, double size,
                bool turned)
{
    const double scale = em / face.unitsPerEm;
    const double below = -top * scale; // from the baseline down to the band's top
    const double thick = std::max(size * scale, 1.0);
    if (!turned)
        return QRectF(reference.x(), reference.y() + below, length, thick);
    // Turned: the run goes up from the reference, and "down" is to the right.
    return QRectF(reference.x() + below, reference.y() - length, thick, length);
}

// The picture shows the band and nothing else: all its ink within the band's pixels, along
// the whole run, and as much ink across the band's middle as the band is thick (a band of a
// pixel at a fraction of one is shared by two pixels).
void ExpectOnlyBand(const QImage& image, const QRectF& band)
{
    const QRect ink = InkBox(image);
    ASSERT_FALSE(ink.isEmpty()) << "no band drawn";
    const QRectF drawn(ink.x(), ink.y(), ink.width(), ink.height());
    EXPECT_TRUE(band.adjusted(-1.01, -1.01, 1.01, 1.01).contains(drawn))
        << "ink at " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height() << ", the band at "
        << band.x() << "," << band.y() << " " << band.width() << "x" << band.height();
    EXPECT_LE(drawn.left(), band.left() + 1);
    EXPECT_GE(drawn.right(), band.right() - 1);
    EXPECT_LE(drawn.top(), band.top() + 1);
    EXPECT_GE(drawn.bottom(), band.bottom() - 1);
    const bool across = band.height() > band.width(); // a turned band: count along a row
    const double thick = across ? band.width() : band.height();
    double inked = 0;
    for (int i = -2; i <= int(std::ceil(thick)) + 2; ++i) {
        const QPoint at = across ? QPoint(int(band.left()) + i, int(band.center().y()))
                                 : QPoint(int(band.center().x()), int(band.top()) + i);
        if (image.rect().contains(at))
            inked += (255 - qGray(image.pixel(at))) / 255.0;
    }
    EXPECT_NEAR(inked, thick, std::max(0.5, thick * 0.25)) << "the ink across the band's middle";
}

struct BandCase {
    int em;
    bool strikeOut;
    bool turned;
    bool windows; // a WMF rather than an EMF
};

// A run of four spaces (no glyph ink: only the bands show), an em apart, from (10, 150) on
// the baseline, or from (150, 198) turned a quarter.
QImage Spaces(const BandCase& c)
{
    const FontLook look{!c.strikeOut, c.strikeOut, c.turned ? 900 : 0};
    const QPoint reference = c.turned ? QPoint(150, 198) : QPoint(10, 150);
    if (c.windows) {
        WmfBuilder wmf(420, 200);
        wmf.Objects(1).Record(kWmfSetBkMode, {kTransparent}).Record(kWmfSetTextAlign, {24});
        WmfFont(wmf, 0, int16_t(c.em), "Arial", 1, look);
        RecordBuilder text = RecordBuilder::Wmf(0x0A32); // EXTTEXTOUT with advances
        text.I16(int16_t(reference.y())).I16(int16_t(reference.x())).U16(4).U16(0).Bytes("    ");
        for (int i = 0; i < 4; ++i)
            text.I16(int16_t(c.em));
        return Play(wmf.Raw(text.Take()).Bytes(), {420, 200});
    }
    return Play(EmfBuilder(420, 200)
                    .Record(kEmfSetBkMode, {kTransparent})
                    .Record(kEmfSetTextAlign, {24})
                    .Raw(EmfFont(1, c.em, QStringLiteral("Arial"), 1, look))
                    .Raw(EmfText(reference.x(), reference.y(), QStringLiteral("    "), {c.em}))
                    .Bytes(),
                {420, 200});
}

TEST(MetafileText, UnderlineAndStrikeOutLieWhereTheFaceTablesPutThem)
{
    // "Arial" is drawn in Liberation Sans, the face the report resolves it to.
    const fonttest::FaceBands face = fonttest::BandsOf(fonttest::kLiberationSans);
    ASSERT_GT(face.unitsPerEm, 0);
    const BandCase cases[] = {
        {12, false, false, false}, {24, false, false, false}, {48, false, false, false}, {96, false, false, false},
        {12, true, false, false},  {24, true, false, false},  {48, true, false, false},  {96, true, false, false},
        {24, false, true, false},  {48, true, true, false},   {24, false, false, true},  {24, true, false, true},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.em) + (c.strikeOut ? " px struck out" : " px underlined") +
                     (c.turned ? ", turned" : "") + (c.windows ? ", WMF" : ", EMF"));
        const QPointF reference = c.turned ? QPointF(150, 198) : QPointF(10, 150);
        const QRectF band = BandRect(reference, 4.0 * c.em, c.em, face, c.strikeOut ? face.strikeOutTop : face.underlineTop,
                                     c.strikeOut ? face.strikeOutSize : face.underlineSize, c.turned);
        ExpectOnlyBand(Spaces(c), band);
    }
}

// A picture's text names its font as a report does: each run is drawn in the face fc-match
// gives for that name, an installed family by its own name ("Liberation Serif", "DejaVu Serif",
// "DejaVu Sans Mono"), a name fontconfig aliases in its metric-compatible family.
TEST(MetafileText, EachRunIsDrawnInTheFaceItsFontNameResolvesTo)
{
    ModelRuntime::init();
    const char* const names[] = {"Liberation Serif", "DejaVu Serif", "DejaVu Sans Mono", "Times New Roman", "Arial"};
    RecordingPaintDevice device(QSize(300, 40 * static_cast<int>(std::size(names))));
    {
        QPainter painter(&device);
        int top = 0;
        for (const char* name : names) {
            const QByteArray picture = EmfBuilder(300, 40)
                                           .Record(kEmfSetBkMode, {kTransparent})
                                           .Record(kEmfSetTextAlign, {24})
                                           .Raw(EmfFont(1, 24, QString::fromLatin1(name)))
                                           .Raw(EmfText(10, 30, QStringLiteral("Hamburg"), std::vector<int>(7, 16)))
                                           .Bytes();
            ASSERT_TRUE(DrawMetafile(painter, QRectF(0, top, 300, 40), picture)) << name;
            top += 40;
        }
    }
    const std::vector<RecordedOperation> runs = device.GlyphRuns();
    ASSERT_EQ(runs.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(runs[i].FontFamily.toStdString(), testsupport::FcMatch(names[i], false, false).Family) << names[i];
}

} // namespace playertest
