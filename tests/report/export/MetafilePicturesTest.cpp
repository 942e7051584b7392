// Metafile pictures (EMF, WMF) through the user's road: a prepared report holding one, drawn
// by rptool zp3-render and the preview and exported to PDF, HTML, RTF and .xlsx; the drawing
// compared with the reference converters' own (emf2svg-conv, wmf2svg); damaged and hostile
// metafiles refused with their reason and a placeholder, never a crash or a hang.

#include "FontTestSupport.h"
#include "HostileMetafiles.h"
#include "MetafileBytes.h"
#include "MetafileDrawings.h"
#include "MetafilePages.h"
#include "ParamName.h"
#include "Subprocess.h"

#include "platform/Cp1251.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mp = metafilepages;
using namespace metafiletest;

namespace {

// Where the picture stands on the band (pixels at 96 per inch): 200 x 100, stretched.
constexpr int kPictureLeft = 20;
constexpr int kPictureTop = 10;
constexpr int kPictureWidth = 200;
constexpr int kPictureHeight = 100;
const QRectF kPicture(kPictureLeft, kPictureTop, kPictureWidth, kPictureHeight);

// A case's folder with the prepared report of one page holding the picture.
class MetafileReport : public mp::CaseFolder {
public:
    MetafileReport(const QString& kind, const QByteArray& bytes)
    {
        Write(QStringLiteral("m.zp3"), mp::PreparedPage({{kind, bytes, kPicture}}, {}));
    }
};

// The three figures of the sample pictures, sampled inside `box` (the picture's drawn place).
void ExpectSampleFigures(const QImage& image, const QRect& box, const std::string& what)
{
    const auto at = [&](double fx, double fy) {
        return image.pixelColor(box.left() + int(fx * box.width()), box.top() + int(fy * box.height()));
    };
    EXPECT_TRUE(mp::Near(at(0.25, 0.5), 255, 0, 0))
        << what << ": the red square is missing, " << at(0.25, 0.5).name().toStdString();
    EXPECT_TRUE(mp::Near(at(0.75, 0.25), 0, 0, 255))
        << what << ": the blue box is missing, " << at(0.75, 0.25).name().toStdString();
    EXPECT_TRUE(mp::Near(at(0.75, 0.75), 0, 128, 0))
        << what << ": the green ellipse is missing, " << at(0.75, 0.75).name().toStdString();
    EXPECT_TRUE(mp::Near(at(0.97, 0.97), 255, 255, 255, 10)) << what << ": outside the ellipse is not white";
}

// The reference converter's SVG of the sample EMF, drawn by librsvg at `size`. The sample WMF
// holds the same figures; wmf2svg cannot stand as its reference here, as it needs the Type 1
// fonts of the ghostscript packages even for a picture without text.
QImage ReferenceDrawing(const MetafileReport& report, QSize size)
{
    report.Write(QStringLiteral("ref.emf"), SampleEmf());
    return testsupport::metafiles::DrawnByEmf2Svg(QString::fromStdString(report.Path("ref.emf")), size);
}

// The mean difference of two images of one size, per channel.
double MeanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

struct Sample {
    const char* kind;
    QByteArray (*bytes)();
};

const Sample kSamples[] = {{"EMF", SampleEmf}, {"WMF", SampleWmf}};

} // namespace

TEST(RptoolMetafiles, Zp3RenderDrawsThePictureAsTheReferenceConverterDoes)
{
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.kind);
        const QString kind = QString::fromLatin1(sample.kind);
        MetafileReport report(kind, sample.bytes());
        const auto run = mp::Rptool({"zp3-render", report.Path("m.zp3"), "--page", "1", "--out", report.Path("m.png")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("метафайл"), std::string::npos) << run.err;
        const QImage page = QImage(QString::fromStdString(report.Path("m.png"))).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(page.isNull());
        const QRect box = mp::InkBox(page);
        // The drawn figures' outlines may reach a pixel or two past the picture's box.
        EXPECT_NEAR(box.width(), kPictureWidth, 4);
        EXPECT_NEAR(box.height(), kPictureHeight, 4);
        ExpectSampleFigures(page, box, "zp3-render");
        const QImage reference = ReferenceDrawing(report, box.size());
        ASSERT_FALSE(reference.isNull());
        EXPECT_LT(MeanDifference(page.copy(box), reference), 12.0);
    }
}

TEST(RptoolMetafiles, ThePreviewShowsThePicture)
{
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.kind);
        MetafileReport report(QString::fromLatin1(sample.kind), sample.bytes());
        const auto run =
            mp::Rptool({"preview", report.Path("m.zp3"), "--zoom", "1", "--grab", report.Path("grab.png")});
        ASSERT_EQ(run.status, 0) << run.err;
        const QImage grab =
            QImage(QString::fromStdString(report.Path("grab.png"))).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(grab.isNull());
        int red = 0;
        int blue = 0;
        int green = 0;
        for (int y = 0; y < grab.height(); ++y) {
            for (int x = 0; x < grab.width(); ++x) {
                const QColor c = grab.pixelColor(x, y);
                red += mp::Near(c, 255, 0, 0, 10);
                blue += mp::Near(c, 0, 0, 255, 10);
                green += mp::Near(c, 0, 128, 0, 10);
            }
        }
        // At zoom 1: the square 100 x 100, the box 100 x 50, the ellipse about 80 x 40.
        EXPECT_GT(red, 9000);
        EXPECT_GT(blue, 4500);
        EXPECT_GT(green, 2000);
    }
}

TEST(RptoolMetafiles, ExportsCarryThePicture)
{
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.kind);
        const QString kind = QString::fromLatin1(sample.kind);
        const QByteArray bytes = sample.bytes();
        MetafileReport report(kind, bytes);
        for (const char* format : {"pdf", "html", "rtf", "xlsx"}) {
            const auto run =
                mp::Rptool({"export", report.Path("m.zp3"), "--format", format, "--out", report.Path("m.") + format});
            ASSERT_EQ(run.status, 0) << format << ": " << run.err;
        }

        // PDF: the page as poppler draws it, at 96 per inch.
        std::string output;
        ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 96 -png -singlefile '" + report.Path("m.pdf") + "' '" +
                                              report.Path("pdfpage") + "'",
                                          output),
                  0)
            << output;
        const QImage pdfPage =
            QImage(QString::fromStdString(report.Path("pdfpage.png"))).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(pdfPage.isNull());
        const QRect pdfBox = mp::InkBox(pdfPage);
        EXPECT_NEAR(pdfBox.width(), kPictureWidth, 4);
        EXPECT_NEAR(pdfBox.height(), kPictureHeight, 4);
        ExpectSampleFigures(pdfPage, pdfBox, "pdf");

        // HTML: the picture file beside the page.
        const QByteArray html = report.Read("m.html");
        const int src = html.indexOf("<img src=\"");
        ASSERT_GE(src, 0) << html.toStdString();
        const QByteArray name = html.mid(src + 10, html.indexOf('"', src + 10) - src - 10);
        const QImage htmlPicture =
            QImage(QString::fromStdString(report.Path(name.constData()))).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(htmlPicture.isNull()) << name.toStdString();
        ExpectSampleFigures(htmlPicture, mp::InkBox(htmlPicture), "html");

        // RTF: the metafile itself, as RTF holds each kind.
        const QByteArray rtf = report.Read("m.rtf");
        const QByteArray hex = (kind == u"EMF" ? bytes : bytes.mid(22)).toHex().toUpper();
        const int pict = rtf.indexOf(kind == u"EMF" ? "\\emfblip\r\n" : "\\wmetafile8\\picw");
        ASSERT_GE(pict, 0);
        QByteArray written = rtf.mid(rtf.indexOf("\r\n", pict) + 2);
        written = written.left(written.indexOf('}')).replace("\r\n", "");
        EXPECT_EQ(written, hex);
        EXPECT_FALSE(rtf.contains("\\pngblip"));

        // The workbook: its picture, as the user's spreadsheet program reads it.
        ASSERT_EQ(testsupport::RunCommand("cd '" + report.Path("") + "' && unzip -o -q m.xlsx 'xl/media/*'", output), 0)
            << output;
        QImage xlsxPicture(QString::fromStdString(report.Path("xl/media/image1.png")));
        ASSERT_FALSE(xlsxPicture.isNull());
        xlsxPicture = xlsxPicture.convertToFormat(QImage::Format_RGB32);
        ExpectSampleFigures(xlsxPicture, mp::InkBox(xlsxPicture), "xlsx");
    }
}

namespace {

// The page of a hostile picture: the picture, a sound picture of colours no hostile one has
// (an orange square and a purple disc) and a memo, side by side (band pixels at 96 per inch).
const QRectF kHostileAt(20, 10, 200, 100);
const QRectF kSoundAt(240, 10, 200, 100);
const mp::PageMemo kMemo{QStringLiteral("Память 42: текст рядом с рисунками"), QRectF(20, 130, 300, 24)};

QByteArray SoundNeighbour()
{
    return EmfBuilder(200, 100)
        .SolidBrush(1, 0x0080FF) // orange
        .Rectangle(0, 0, 100, 100)
        .SolidBrush(2, 0x800080) // purple
        .Ellipse(110, 10, 190, 90)
        .Bytes();
}

// What the program says of a refused picture: the decoder's fault and record in its words.
std::string Reason(const HostileMetafile& m)
{
    const std::string record = std::to_string(m.record);
    switch (m.fault) {
    case MetafileFault::Truncated:
        return "обрывается на записи " + record;
    case MetafileFault::BadRecord:
        return "запись " + record + " повреждена";
    case MetafileFault::BadFrame:
        return "размеры пусты или больше";
    case MetafileFault::BadHeader:
        return "заголовок повреждён";
    default:
        return "";
    }
}

// A box of band pixels (at 96 per inch) where it falls on a page at 96 dots per inch whose top
// left corner is at `corner`.
QRect OnPage(const QRectF& band, QPoint corner = {0, 0})
{
    return QRectF(band.translated(mp::kMargin + corner.x(), mp::kMargin + corner.y())).toAlignedRect();
}

// What a page of the hostile case must show whatever the hostile picture is: the sound picture
// whole and the memo's text; and, when the picture is refused, nothing of its own figures (all
// of them red, blue or green) but a placeholder in its place.
void ExpectTheRestOfThePage(const QImage& page, QPoint corner, const HostileMetafile& m, const std::string& road)
{
    ASSERT_FALSE(page.isNull()) << road;
    const QRect sound = OnPage(kSoundAt, corner);
    EXPECT_GT(mp::CountNear(page, sound, 255, 128, 0, 16), 8000)
        << road << ": the orange square of the sound picture is missing";
    EXPECT_GT(mp::CountNear(page, sound, 128, 0, 128, 16), 4000)
        << road << ": the purple disc of the sound picture is missing";
    const QRect memo = OnPage(kMemo.at, corner);
    EXPECT_GT(mp::CountNear(page, memo, 0, 0, 0, 100), 60) << road << ": the memo's text is missing";
    if (m.fault == MetafileFault::None)
        return;
    const QRect hostile = OnPage(kHostileAt, corner);
    EXPECT_EQ(mp::CountNear(page, hostile, 255, 0, 0), 0) << road << ": a refused picture drawn from its bytes";
    EXPECT_EQ(mp::CountNear(page, hostile, 0, 0, 255), 0) << road << ": a refused picture drawn from its bytes";
    EXPECT_FALSE(mp::InkBox(page, hostile).isEmpty()) << road << ": no placeholder where the picture was refused";
}

class HostileMetafilePages : public ::testing::TestWithParam<HostileMetafile> {};

} // namespace

// Each hostile picture on a page beside a sound picture and a memo: zp3-render and the preview
// draw the rest of the page, never the refused picture's figures, and say why it was refused
// (its fault and record) where they speak of it; the preview's picture is taken without a user,
// within the time limit, for every one of them.
TEST_P(HostileMetafilePages, AreRefusedWithTheirReasonAndTheRestOfThePageIsDrawn)
{
    const HostileMetafile& m = GetParam();
    mp::CaseFolder folder;
    folder.Write(QStringLiteral("m.zp3"), mp::PreparedPage({{QString::fromLatin1(m.kind), m.bytes(), kHostileAt},
                                                            {QStringLiteral("EMF"), SoundNeighbour(), kSoundAt}},
                                                           {kMemo}));
    const std::string zp3 = folder.Path("m.zp3");
    const auto render = mp::Rptool({"zp3-render", zp3, "--page", "1", "--out", folder.Path("m.png")});
    ASSERT_EQ(render.status, 0) << render.err;
    ExpectTheRestOfThePage(mp::ReadPicture(folder.Path("m.png")), QPoint(0, 0), m, "zp3-render");
    // A reason told on stderr is the decoder's, at its record; stderr may also hold Qt's own
    // notes about the environment.
    if (m.fault == MetafileFault::None) {
        EXPECT_EQ(render.err.find("метафайл"), std::string::npos) << render.err;
    } else if (render.err.find("метафайл") != std::string::npos) {
        EXPECT_NE(render.err.find(Reason(m)), std::string::npos) << render.err;
    }

    // The preview takes its picture without a user: a window waiting for one is stopped by the
    // time limit.
    const auto grab = mp::RptoolWithin(60, {"preview", zp3, "--zoom", "1", "--grab", folder.Path("grab.png")});
    ASSERT_NE(grab.status, mp::kTimedOut) << "rptool preview --grab did not return within 60 s: it waits for a user";
    ASSERT_EQ(grab.status, 0) << grab.err;
    const QImage window = mp::ReadPicture(folder.Path("grab.png"));
    const QPoint corner = mp::PageCorner(window);
    ASSERT_GE(corner.x(), 0) << "no page in the preview's window";
    ExpectTheRestOfThePage(window, corner, m, "the preview");
    if (HasFailure())
        folder.Keep();
}

INSTANTIATE_TEST_SUITE_P(Table, HostileMetafilePages, ::testing::ValuesIn(HostileMetafiles()),
                         [](const ::testing::TestParamInfo<HostileMetafile>& info) {
                             return testsupport::ParamName(info.param.name);
                         });

namespace {

// A picture whose rules only a player of the GDI model gets right: a black frame around it,
// a red box cut by a clip to the picture's left half (saved and restored around it), and a
// Cyrillic text on the right, in Windows-1251 for the WMF (as LibreOffice writes it, under
// RUSSIAN_CHARSET) and in UTF-16 for the EMF.
QByteArray ClippedWithCyrillicWmf()
{
    const QByteArray text = QByteArray::fromStdString(platform::Utf8ToCp1251("Счётчик"));
    WmfBuilder wmf(200, 100);
    wmf.Objects(4)
        .Record(kWmfSetBkMode, {kTransparent})
        .Record(0x02FA, {0, 0, 0, 0, 0}) // slot 0: a solid black pen of one pixel
        .Record(kWmfSelectObject, {0})
        .Record(kWmfCreateBrush, {1, 0, 0, 0}) // slot 1: a hollow brush
        .Record(kWmfSelectObject, {1})
        .Rectangle(0, 0, 200, 100)
        .Record(0x001E, {}) // SAVEDC
        .Record(kWmfIntersectClipRect, {100, 100, 0, 0})
        .Record(kWmfCreateBrush, {0, 0x00FF, 0x0000, 0}) // slot 2: red
        .Record(kWmfSelectObject, {2})
        .Rectangle(10, 10, 190, 60)
        .Record(0x0127, {uint16_t(-1)}) // RESTOREDC
        .Record(kWmfSetTextAlign, {24});
    WmfFont(wmf, 3, 20, "Arial", 204).Raw(WmfTextOut(110, 90, text));
    return wmf.Bytes();
}

QByteArray ClippedWithCyrillicEmf()
{
    return EmfBuilder(200, 100)
        .Record(kEmfSetBkMode, {kTransparent})
        .Record(kEmfCreatePen, {1, 0, 0, 0, 0})
        .Record(kEmfSelectObject, {1})
        .Record(kEmfSelectObject, {0x80000005}) // NULL_BRUSH
        .Rectangle(0, 0, 200, 100)
        .Record(kEmfSaveDc, {})
        .Record(kEmfIntersectClipRect, {0, 0, 100, 100})
        .Record(kEmfCreateBrush, {2, 0, kRed, 0})
        .Record(kEmfSelectObject, {2})
        .Rectangle(10, 10, 190, 60)
        .Record(kEmfRestoreDc, {uint32_t(-1)})
        .Record(kEmfSetTextAlign, {24})
        .Raw(EmfFont(3, 20, QStringLiteral("Arial")))
        .Raw(EmfText(110, 90, QStringLiteral("Счётчик"), {11, 10, 10, 10, 10, 11, 10}))
        .Bytes();
}

const Sample kRuleSamples[] = {{"WMF", ClippedWithCyrillicWmf}, {"EMF", ClippedWithCyrillicEmf}};

// The red box (180 x 50 pixels from (10, 10) of the picture) is cut at the picture's middle
// (90 pixels of it left), the text is drawn below its right half, and nothing of the
// placeholder is there. The image may hold more than the page (the preview's window).
void ExpectClippedWithText(const QImage& image, const std::string& what)
{
    QRect red;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (mp::Near(image.pixelColor(x, y), 255, 0, 0, 30))
                red = red.united(QRect(x, y, 1, 1));
    ASSERT_FALSE(red.isEmpty()) << what << ": the red box is missing";
    EXPECT_NEAR(red.width(), 90, 3) << what << ": the red box is not cut by its clip";
    EXPECT_NEAR(red.height(), 50, 3) << what;
    // The picture's place: 10 pixels left of and above the red box, 200 x 100.
    const QRect picture(red.left() - 10, red.top() - 10, kPictureWidth, kPictureHeight);
    int textInk = 0;
    int placeholder = 0;
    for (int y = std::max(0, picture.top()); y <= std::min(image.height() - 1, picture.bottom()); ++y) {
        for (int x = std::max(0, picture.left()); x <= std::min(image.width() - 1, picture.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            textInk += y > picture.top() + 65 && y < picture.bottom() - 2 && x > picture.left() + 105 &&
                       x < picture.right() - 2 && c.lightness() < 100;
            placeholder += mp::Near(c, 0xE8, 0xE8, 0xE8, 4);
        }
    }
    EXPECT_GT(textInk, 150) << what << ": the text is missing";
    // Antialiased text has a few pixels of its grey; the placeholder fills the whole box with it.
    EXPECT_LT(placeholder, kPictureWidth * kPictureHeight / 10) << what << ": the placeholder is drawn";
}

} // namespace

TEST(RptoolMetafiles, Zp3RenderAndThePreviewClipAndDrawTheText)
{
    for (const Sample& sample : kRuleSamples) {
        SCOPED_TRACE(sample.kind);
        MetafileReport report(QString::fromLatin1(sample.kind), sample.bytes());
        const auto render = mp::Rptool({"zp3-render", report.Path("m.zp3"), "--page", "1", "--out", report.Path("m.png")});
        ASSERT_EQ(render.status, 0) << render.err;
        EXPECT_EQ(render.err.find("метафайл"), std::string::npos) << render.err;
        ExpectClippedWithText(QImage(QString::fromStdString(report.Path("m.png"))).convertToFormat(QImage::Format_RGB32),
                              "zp3-render");
        const auto grab = mp::Rptool({"preview", report.Path("m.zp3"), "--zoom", "1", "--grab", report.Path("grab.png")});
        ASSERT_EQ(grab.status, 0) << grab.err;
        ExpectClippedWithText(QImage(QString::fromStdString(report.Path("grab.png"))).convertToFormat(QImage::Format_RGB32),
                              "preview");
    }
}

namespace {

// An underlined run of four spaces (only its band shows) in an EMF of 200 x 100 pixels: Arial
// of 24 pixels on the baseline at (10, 60), an advance of 24 a space.
QByteArray UnderlinedSpaces()
{
    return EmfBuilder(200, 100)
        .Record(kEmfSetBkMode, {kTransparent})
        .Record(kEmfSetTextAlign, {24})
        .Raw(EmfFont(1, 24, QStringLiteral("Arial"), 1, FontLook{true, false, 0}))
        .Raw(EmfText(10, 60, QStringLiteral("    "), {24}))
        .Bytes();
}

// Where that underline lies on a page drawn at `scale` times 96 dots per inch: Liberation
// Sans's band (the face "Arial" is drawn in) as fontTools reads its post table.
QRectF UnderlineOnPage(double scale)
{
    const fonttest::FaceBands face = fonttest::BandsOf(fonttest::kLiberationSans);
    const double em = 24;
    const QPointF start(mp::kMargin + kPictureLeft + 10, mp::kMargin + kPictureTop + 60 - face.underlineTop * em / face.unitsPerEm);
    const double thick = face.underlineSize * em / face.unitsPerEm;
    return QRectF(start * scale, QSizeF(4 * em * scale, std::max(thick * scale, 1.0)));
}

// The page shows the band where it lies and nothing else in the picture's place.
void ExpectUnderline(const QImage& page, QPoint corner, double scale, const std::string& road)
{
    ASSERT_FALSE(page.isNull()) << road;
    const QRectF band = UnderlineOnPage(scale).translated(corner);
    const QRectF picture(QPointF(mp::kMargin + kPictureLeft, mp::kMargin + kPictureTop) * scale + QPointF(corner),
                         QSizeF(kPictureWidth, kPictureHeight) * scale);
    const QRect ink = mp::InkBox(page, picture.toAlignedRect());
    ASSERT_FALSE(ink.isEmpty()) << road << ": no underline";
    const QRectF drawn(ink.x(), ink.y(), ink.width(), ink.height());
    EXPECT_TRUE(band.adjusted(-2, -2, 2, 2).contains(drawn))
        << road << ": ink at " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height()
        << ", the underline at " << band.x() << "," << band.y() << " " << band.width() << "x" << band.height();
    EXPECT_LE(drawn.left(), band.left() + 2) << road;
    EXPECT_GE(drawn.right(), band.right() - 2) << road;
}

} // namespace

// The underline of a metafile's text in one place on every road: zp3-render and the preview
// at 100 % and 300 %, and the PDF export as poppler draws it, with no line anywhere else.
TEST(RptoolMetafiles, AnUnderlineLiesWhereTheFaceTablesPutItOnEveryRoad)
{
    MetafileReport report(QStringLiteral("EMF"), UnderlinedSpaces());
    for (const int scale : {1, 3}) {
        SCOPED_TRACE(scale);
        const std::string render = report.Path(QStringLiteral("render%1.png").arg(scale));
        const auto run = mp::Rptool({"zp3-render", report.Path("m.zp3"), "--page", "1", "--scale", std::to_string(scale),
                                     "--out", render});
        ASSERT_EQ(run.status, 0) << run.err;
        ExpectUnderline(mp::ReadPicture(render), QPoint(0, 0), scale, "zp3-render");
        const std::string grab = report.Path(QStringLiteral("grab%1.png").arg(scale));
        const auto preview = mp::Rptool({"preview", report.Path("m.zp3"), "--zoom", std::to_string(scale), "--grab", grab});
        ASSERT_EQ(preview.status, 0) << preview.err;
        const QImage window = mp::ReadPicture(grab);
        const QPoint corner = mp::PageCorner(window);
        ASSERT_GE(corner.x(), 0) << "no page in the preview's window";
        ExpectUnderline(window, corner, scale, "the preview");
    }
    const std::string pdf = report.Path("m.pdf");
    const auto run = mp::Rptool({"export", report.Path("m.zp3"), "--format", "pdf", "--out", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 288 -png -singlefile '" + pdf + "' '" + report.Path("pdf") + "'", output), 0)
        << output;
    ExpectUnderline(mp::ReadPicture(report.Path("pdf.png")), QPoint(0, 0), 3, "the PDF export");
}
