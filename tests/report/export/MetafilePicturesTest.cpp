// Metafile pictures (EMF, WMF) through the user's road: a prepared report holding one, drawn
// by rptool zp3-render and the preview and exported to PDF, HTML, RTF and .xlsx; the drawing
// compared with the reference converters' own (emf2svg-conv, wmf2svg); damaged and hostile
// metafiles refused with their reason and a placeholder, never a crash or a hang.

#include "ExportFixtures.h"
#include "MetafileBytes.h"
#include "PreparedPagesBuilder.h"
#include "Subprocess.h"

#include "platform/Cp1251.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_views.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace enginetest;
using exportfixtures::OneBandPages;
using namespace metafiletest;

namespace {

testsupport::ProgramRun RunRptool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::RunProgram(argv);
}

// Where the picture stands on the band (pixels at 96 per inch): 200 x 100, stretched.
constexpr int kPictureLeft = 20;
constexpr int kPictureTop = 10;
constexpr int kPictureWidth = 200;
constexpr int kPictureHeight = 100;

class MetafileReport {
public:
    MetafileReport(const QString& kind, const QByteArray& bytes)
    {
        PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
            auto* picture = new TrpPictureView(&band);
            picture->SetName(QStringLiteral("Chart"));
            picture->SetBounds(kPictureLeft, kPictureTop, kPictureWidth, kPictureHeight);
            picture->KeepAspectRatio = false;
            TrpPicture data;
            data.SetData(kind, bytes);
            picture->SetPicture(data);
        });
        Write("m.zp3", SaveStore(prepared.Store()));
    }

    std::string Path(const char* name) const { return folder_.filePath(QString::fromLatin1(name)).toStdString(); }
    void Write(const char* name, const QByteArray& bytes) const
    {
        QFile file(QString::fromStdString(Path(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Read(const char* name) const
    {
        QFile file(QString::fromStdString(Path(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir folder_;
};

// The box of the pixels that are not white.
QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 245 || c.green() < 245 || c.blue() < 245)
                box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

bool Near(const QColor& c, int r, int g, int b, int tolerance = 40)
{
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance && std::abs(c.blue() - b) <= tolerance;
}

// The three figures of the sample pictures, sampled inside `box` (the picture's drawn place).
void ExpectSampleFigures(const QImage& image, const QRect& box, const std::string& what)
{
    const auto at = [&](double fx, double fy) {
        return image.pixelColor(box.left() + int(fx * box.width()), box.top() + int(fy * box.height()));
    };
    EXPECT_TRUE(Near(at(0.25, 0.5), 255, 0, 0)) << what << ": the red square is missing, " << at(0.25, 0.5).name().toStdString();
    EXPECT_TRUE(Near(at(0.75, 0.25), 0, 0, 255)) << what << ": the blue box is missing, " << at(0.75, 0.25).name().toStdString();
    EXPECT_TRUE(Near(at(0.75, 0.75), 0, 128, 0)) << what << ": the green ellipse is missing, " << at(0.75, 0.75).name().toStdString();
    EXPECT_TRUE(Near(at(0.97, 0.97), 255, 255, 255, 10)) << what << ": outside the ellipse is not white";
}

// The reference converter's SVG of the sample EMF, drawn by Qt SVG at `size`. The sample WMF
// holds the same figures; wmf2svg cannot stand as its reference here, as it needs the Type 1
// fonts of the ghostscript packages even for a picture without text.
QImage ReferenceDrawing(const MetafileReport& report, QSize size)
{
    report.Write("ref.in", SampleEmf());
    std::string output;
    const std::string command = "emf2svg-conv -i '" + report.Path("ref.in") + "' -o '" + report.Path("ref.svg") + "'";
    if (testsupport::RunCommand(command, output) != 0)
        return QImage();
    QSvgRenderer renderer(report.Read("ref.svg"));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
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
        const auto run = RunRptool({"zp3-render", report.Path("m.zp3"), "--page", "1", "--out", report.Path("m.png")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("метафайл"), std::string::npos) << run.err;
        const QImage page = QImage(QString::fromStdString(report.Path("m.png"))).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(page.isNull());
        const QRect box = InkBox(page);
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
        const auto run = RunRptool({"preview", report.Path("m.zp3"), "--zoom", "1", "--grab", report.Path("grab.png")});
        ASSERT_EQ(run.status, 0) << run.err;
        const QImage grab = QImage(QString::fromStdString(report.Path("grab.png"))).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(grab.isNull());
        int red = 0;
        int blue = 0;
        int green = 0;
        for (int y = 0; y < grab.height(); ++y) {
            for (int x = 0; x < grab.width(); ++x) {
                const QColor c = grab.pixelColor(x, y);
                red += Near(c, 255, 0, 0, 10);
                blue += Near(c, 0, 0, 255, 10);
                green += Near(c, 0, 128, 0, 10);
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
            const auto run = RunRptool({"export", report.Path("m.zp3"), "--format", format, "--out", report.Path("m.") + format});
            ASSERT_EQ(run.status, 0) << format << ": " << run.err;
        }

        // PDF: the page as poppler draws it, at 96 per inch.
        std::string output;
        ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 96 -png -singlefile '" + report.Path("m.pdf") + "' '" +
                                              report.Path("pdfpage") + "'",
                                          output),
                  0)
            << output;
        const QImage pdfPage = QImage(QString::fromStdString(report.Path("pdfpage.png"))).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(pdfPage.isNull());
        const QRect pdfBox = InkBox(pdfPage);
        EXPECT_NEAR(pdfBox.width(), kPictureWidth, 4);
        EXPECT_NEAR(pdfBox.height(), kPictureHeight, 4);
        ExpectSampleFigures(pdfPage, pdfBox, "pdf");

        // HTML: the picture file beside the page.
        const QByteArray html = report.Read("m.html");
        const int src = html.indexOf("<img src=\"");
        ASSERT_GE(src, 0) << html.toStdString();
        const QByteArray name = html.mid(src + 10, html.indexOf('"', src + 10) - src - 10);
        const QImage htmlPicture = QImage(QString::fromStdString(report.Path(name.constData())))
                                       .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(htmlPicture.isNull()) << name.toStdString();
        ExpectSampleFigures(htmlPicture, InkBox(htmlPicture), "html");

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
        ExpectSampleFigures(xlsxPicture, InkBox(xlsxPicture), "xlsx");
    }
}

namespace {

// A record of raw little-endian 32-bit words.
QByteArray Words(std::initializer_list<uint32_t> words)
{
    QByteArray out;
    for (uint32_t w : words)
        AppendLE(out, w, 4);
    return out;
}

QByteArray WithU32(QByteArray bytes, qsizetype at, uint32_t value)
{
    PutLE(bytes, at, value, 4);
    return bytes;
}

struct Hostile {
    const char* name;
    const char* kind;
    std::function<QByteArray()> bytes;
    const char* reason; // empty: drawn after all
};

const std::vector<Hostile>& HostileMetafiles()
{
    static const std::vector<Hostile> cases = {
        {"truncated EMF", "EMF", [] { return SampleEmf().left(200); }, "обрывается на записи"},
        {"EMF without its end", "EMF", [] { return EmfBuilder(200, 100).SolidBrush(1, kRed).Rectangle(0, 0, 9, 9).WithoutEof().Bytes(); },
         "обрывается на записи 5"},
        {"EMF record size past the end", "EMF",
         [] { return EmfBuilder(200, 100).Raw(Words({43, 0x7FFFFFF0u, 0, 0, 9, 9})).Bytes(); }, "обрывается на записи 1"},
        {"EMF record size of zero", "EMF", [] { return EmfBuilder(200, 100).Raw(Words({43, 0})).Bytes(); },
         "запись 1 повреждена"},
        {"EMF polygon claiming a billion points", "EMF",
         [] { return EmfBuilder(200, 100).Raw(Words({3, 36, 0, 0, 9, 9, 0x40000000u, 1, 1})).Bytes(); },
         "запись 1 повреждена"},
        {"EMF text past its record", "EMF",
         [] {
             QByteArray text = Words({84, 80, 0, 0, 9, 9, 1, 0, 0, 0, 0, 1000, 76, 0, 0, 0, 9, 9, 76, 0});
             return EmfBuilder(200, 100).Raw(text).Bytes();
         },
         "запись 1 повреждена"},
        {"EMF bitmap larger than its bits", "EMF",
         [] {
             QByteArray blit = Words({81, 0, 0, 0, 9, 9, 0, 0, 0, 0, 100000, 100000, 80, 40, 120, 4, 0, 0xCC0020, 9, 9});
             blit += Words({40, 100000, 100000, (24u << 16) | 1u, 0, 0, 0, 0, 0, 0});
             blit += Words({0});
             PutLE(blit, 4, uint64_t(blit.size()), 4);
             return EmfBuilder(200, 100).Raw(blit).Bytes();
         },
         "запись 1 повреждена"},
        {"EMF object beyond its handle table", "EMF",
         [] { return EmfBuilder(200, 100).Handles(2).SolidBrush(7, kRed).Rectangle(0, 0, 100, 100).Bytes(); }, ""},
        {"EMF frame of a kilometre", "EMF", [] { return EmfBuilder(200, 100).Frame(100000000, 100).Bytes(); },
         "размеры пусты или больше"},
        {"EMF frame of nothing", "EMF", [] { return EmfBuilder(200, 100).Frame(0, 0).Bytes(); }, "размеры пусты"},
        {"EMF header claiming four billion records", "EMF", [] { return WithU32(SampleEmf(), 52, 0xFFFFFFFFu); }, ""},
        {"EMF header size past the end", "EMF", [] { return WithU32(SampleEmf(), 4, 0x10000); }, "заголовок повреждён"},
        {"EMF with nested EMF+ and an embedded EMF in comments", "EMF",
         [] {
             QByteArray inner = SampleEmf();
             QByteArray comment = Words({70, 0, uint32_t(inner.size() + 8), 0x2B464D45u /* EMF+ */}) + inner;
             PutLE(comment, 4, uint64_t(comment.size()), 4);
             QByteArray gdic = Words({70, 0, uint32_t(inner.size() + 8), 0x43494447u /* GDIC */}) + inner;
             PutLE(gdic, 4, uint64_t(gdic.size()), 4);
             return EmfBuilder(200, 100).Raw(comment).Raw(gdic).SolidBrush(1, kRed).Rectangle(0, 0, 100, 100).Bytes();
         },
         ""},
        {"truncated WMF", "WMF", [] { return SampleWmf().left(60); }, "обрывается на записи"},
        {"WMF record size past the end", "WMF",
         [] { return WmfBuilder(200, 100).Raw(Words({0x7FFFFFF0u}) + QByteArray("\x1B\x04", 2)).Bytes(); }, "обрывается на записи 3"},
        {"WMF record size of zero", "WMF", [] { return WmfBuilder(200, 100).Raw(QByteArray(6, '\0') + "xx").Bytes(); },
         "запись 3 повреждена"},
        {"WMF polygon claiming more points than it holds", "WMF",
         [] { return WmfBuilder(200, 100).Record(0x0324, {30000, 1, 1}).Bytes(); }, "запись 3 повреждена"},
        {"WMF text longer than its record", "WMF",
         [] { return WmfBuilder(200, 100).Record(0x0521, {30000, 0x4141}).Bytes(); }, "запись 3 повреждена"},
        {"WMF objects beyond its table", "WMF",
         [] { return WmfBuilder(200, 100).Objects(1).SolidBrush(kRed).Rectangle(0, 0, 100, 100).Bytes(); },
         "повреждена"},
        {"WMF selecting an object that was never made", "WMF",
         [] { return WmfBuilder(200, 100).Objects(4).Record(0x012D, {3}).Rectangle(0, 0, 100, 100).Bytes(); }, ""},
        {"WMF with an escape holding a metafile", "WMF",
         [] {
             QByteArray inner = SampleWmf();
             WmfBuilder builder(200, 100);
             builder.Raw(Words({uint32_t(3 + 2 + inner.size() / 2)}) + QByteArray("\x26\x06\x0F\x00", 4) +
                         QByteArray(1, char(inner.size() & 0xFF)) + QByteArray(1, char(inner.size() >> 8)) + inner);
             return builder.SolidBrush(kRed).Rectangle(0, 0, 100, 100).Bytes();
         },
         ""},
        {"WMF of zero units per inch", "WMF", [] { return WmfBuilder(200, 100, 0).Bytes(); }, "заголовок повреждён"},
    };
    return cases;
}

} // namespace

TEST(RptoolMetafiles, DamagedAndHostileMetafilesAreRefusedWithTheirReason)
{
    for (const Hostile& hostile : HostileMetafiles()) {
        SCOPED_TRACE(hostile.name);
        MetafileReport report(QString::fromLatin1(hostile.kind), hostile.bytes());
        const auto run = RunRptool({"zp3-render", report.Path("m.zp3"), "--page", "1", "--out", report.Path("m.png")});
        ASSERT_EQ(run.status, 0) << run.err;
        const QImage page = QImage(QString::fromStdString(report.Path("m.png"))).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(page.isNull());
        if (*hostile.reason == '\0') {
            EXPECT_EQ(run.err.find("метафайл"), std::string::npos) << run.err;
            continue;
        }
        // Never drawn from the refused bytes: no figure of theirs reaches the page.
        int red = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                red += Near(page.pixelColor(x, y), 255, 0, 0, 10);
        EXPECT_EQ(red, 0);
        // A reason told on stderr is the decoder's (the picture editor's test sees it shown);
        // stderr may also hold Qt's own notes about the environment.
        if (run.err.find("метафайл") != std::string::npos) {
            EXPECT_NE(run.err.find(hostile.reason), std::string::npos) << run.err;
        }
    }
}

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
            if (Near(image.pixelColor(x, y), 255, 0, 0, 30))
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
            placeholder += Near(c, 0xE8, 0xE8, 0xE8, 4);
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
        const auto render = RunRptool({"zp3-render", report.Path("m.zp3"), "--page", "1", "--out", report.Path("m.png")});
        ASSERT_EQ(render.status, 0) << render.err;
        EXPECT_EQ(render.err.find("метафайл"), std::string::npos) << render.err;
        ExpectClippedWithText(QImage(QString::fromStdString(report.Path("m.png"))).convertToFormat(QImage::Format_RGB32),
                              "zp3-render");
        const auto grab = RunRptool({"preview", report.Path("m.zp3"), "--zoom", "1", "--grab", report.Path("grab.png")});
        ASSERT_EQ(grab.status, 0) << grab.err;
        ExpectClippedWithText(QImage(QString::fromStdString(report.Path("grab.png"))).convertToFormat(QImage::Format_RGB32),
                              "preview");
    }
}
