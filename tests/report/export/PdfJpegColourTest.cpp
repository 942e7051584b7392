// Pictures in the PDF export follow paper's rule for their colour: a photograph is compressed
// as a photograph, its colour at half resolution both ways (4:2:0) and its JPEG no larger than
// the usual writer (Qt's, which the export used before it kept every picture's colour whole)
// makes of the same pixels; a line drawing with coloured text keeps every colour component at
// every pixel (4:4:4). One page a case, exported by rptool, the JPEGs taken out by pdfimages
// and their sampling read by Pillow. And one rule on both roads for every kind of picture at
// every size: photographs (colour, grey, 16 bits a channel) compressed as photographs (4:2:0 in
// the export, a grey one in one channel, a JPEG on paper), charts on white and on gradients, a grey and a palette chart, a
// screenshot, a transparent logo and a photograph crossed by coloured hairlines kept sharp
// (4:4:4 in the export, every pixel on paper), each at sizes either side of where the rule
// used to look at fewer pixels, the labels' saturation read back; and a transparent picture of
// hairlines shrunk for paper keeps every line, as the same picture without alpha does; and
// bitmaps stretched far past their page print what lies on it, read back by poppler without a
// word. Written under the C and a Russian locale alike.

#include "ChartImages.h"
#include "MetafileBytes.h"
#include "MetafilePages.h"
#include "NoiseImages.h"
#include "ParamName.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/core/gui/Metafile.h"
#include "report/export/rpExportDefaults.h"
#include "report/export/rpExportPDF.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_views.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using testsupport::Chart;
using testsupport::DrawChart;
using testsupport::WithLocale;

namespace {

QByteArray Png(const QImage& image)
{
    return testsupport::ImageFileBytes(image, "PNG");
}

// The photograph of the first case, 480 x 320 pixels, drawn at its own size.
QImage Photograph()
{
    return testsupport::PhotoImage(480, 320, 3);
}

// The same photograph in stronger colours: its edge against a white background beside it is a
// sharp colour edge.
QImage VividPhotograph()
{
    QImage photo = Photograph();
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const auto vivid = [](int channel) { return std::clamp(128 + 2 * (channel - 128), 0, 255); };
            line[x] = qRgb(vivid(qRed(line[x])), vivid(qGreen(line[x])), vivid(qBlue(line[x])));
        }
    }
    return photo;
}

// Where DrawChart's labels lie.
QRect ChartLabels(QSize size)
{
    return QRect(6, 2, std::min(size.width() - 8, 200), 44);
}

struct ColourCase {
    const char* name;
    QString kind;
    std::function<QByteArray()> bytes;
    QSizeF view;        // report pixels
    int sampling;       // Pillow's: 0 for 4:4:4, 2 for 4:2:0
    QImage drawn;       // the bitmap the export draws, when known: its JPEG by Qt's writer
    // How the view fits it: in its proportions (in a view of others, the view's background
    // beside it), centred, stretched (false: at its own size in a larger view).
    bool keepProportions = false;
    bool centred = false;
    bool stretched = true;
};

std::vector<ColourCase> ColourCases()
{
    return {
        {"a photograph as PNG", QStringLiteral("PNG"), [] { return Png(Photograph()); }, {480, 320}, 2, Photograph()},
        {"a photograph in a metafile", QStringLiteral("EMF"),
         [] {
             MetafileCanvas canvas(QSize(480, 320));
             {
                 QPainter painter(&canvas);
                 painter.drawImage(QRect(0, 0, 480, 320), Photograph());
             }
             return WriteEnhancedMetafile(canvas.TakeDrawing());
         },
         {240, 160}, 2, QImage()},
        {"a chart with small coloured text as PNG", QStringLiteral("PNG"),
         [] {
             QImage chart(400, 200, QImage::Format_RGB32);
             QPainter painter(&chart);
             DrawChart(painter, chart.size());
             painter.end();
             return Png(chart);
         },
         {400, 200}, 0, QImage()},
        {"a chart with small coloured text in a metafile", QStringLiteral("EMF"),
         [] {
             MetafileCanvas canvas(QSize(400, 200));
             {
                 QPainter painter(&canvas);
                 DrawChart(painter, QSize(400, 200));
             }
             return WriteEnhancedMetafile(canvas.TakeDrawing());
         },
         {400, 200}, 0, QImage()},
        // The background beside the picture is no part of it: the edge between them (on an odd
        // column, within a square of four pixels the halved colour shares) is no colour edge of
        // the photograph's.
        {"a photograph kept in its proportions in a wider view", QStringLiteral("PNG"), [] { return Png(VividPhotograph()); },
         {480, 242}, 2, QImage(), true},
        {"a photograph kept in its proportions in a wider view, centred", QStringLiteral("JPEG"),
         [] { return testsupport::ImageFileBytes(VividPhotograph(), "JPEG"); }, {523, 320}, 2, QImage(), true, true},
        {"a photograph at its own size in a larger view, centred", QStringLiteral("PNG"), [] { return Png(VividPhotograph()); },
         {503, 331}, 2, QImage(), false, true, false},
    };
}

// A kind of picture, made at any size: its data kind and bytes, the pixels it shows, whether it
// is a photograph, and where its coloured labels lie (none for a kind without).
struct PictureKind {
    const char* name;
    bool photograph;
    std::function<QImage(QSize)> pixels;
    const char* format = "PNG";       // the file it is given in
    std::function<QImage(const QImage&)> stored = {}; // the pixels as that file holds them
    bool labels = false;
    int pngDepth = 8;                 // the PNG's bits a channel, and its colour type
    int pngColourType = 2;
};

// A crop of a window: a title bar shaded from dark to light blue with white words, a grey frame,
// a white client area with small black and blue words and a grey button.
QImage Screenshot(QSize size)
{
    QImage shot(size, QImage::Format_RGB32);
    shot.fill(QColor(240, 240, 240));
    QPainter painter(&shot);
    QLinearGradient title(0, 0, size.width(), 0);
    title.setColorAt(0, QColor(10, 36, 106));
    title.setColorAt(1, QColor(166, 202, 240));
    painter.fillRect(0, 0, size.width(), 20, title);
    painter.fillRect(4, 24, size.width() - 8, size.height() - 28, Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(6, 14), QStringLiteral("Настройка вычислителя"));
    for (int y = 40, k = 0; y < size.height() - 30; y += 15, ++k) {
        painter.setPen(k % 3 == 2 ? QColor(0, 0, 200) : Qt::black);
        painter.drawText(QPointF(10, y), QStringLiteral("Канал %1: расход 7,5 т/ч, t = 64,2 °C").arg(k + 1));
    }
    painter.fillRect(size.width() - 80, size.height() - 26, 70, 20, QColor(225, 225, 225));
    painter.setPen(Qt::black);
    painter.drawText(QPointF(size.width() - 66, size.height() - 11), QStringLiteral("Записать"));
    return shot;
}

// A transparent logo: blue and red hairlines, a green ring and small dark words on nothing.
QImage Logo(QSize size)
{
    QImage logo(size, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 60, 200), 1));
    for (int x = 3; x < size.width(); x += 9)
        painter.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, size.height() / 3.0));
    painter.setPen(QPen(QColor(220, 0, 0), 1));
    for (int y = size.height() / 2; y < size.height(); y += 7)
        painter.drawLine(QPointF(0, y + 0.5), QPointF(size.width(), y + 0.5));
    painter.setPen(QPen(QColor(0, 150, 0), 3));
    painter.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), size.width() / 5.0, size.height() / 5.0);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(QPointF(6, size.height() / 2.0 - 4), QStringLiteral("ДАКС"));
    return logo;
}

// A photograph crossed by red hairlines on its odd rows only (a measuring grid drawn on it):
// its colour at half resolution would run the lines into the photograph.
QImage GriddedPhotograph(QSize size)
{
    QImage photo = testsupport::PhotoImage(size.width(), size.height(), 4);
    for (int y = 11; y < size.height(); y += 20) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(230, 0, 0);
    }
    return photo;
}

std::vector<PictureKind> PictureKinds()
{
    const auto photograph = [](QSize size) { return testsupport::PhotoImage(size.width(), size.height(), 3); };
    return {
        {"colour photograph", true, photograph},
        {"greyscale photograph", true, photograph, "PNG",
         [](const QImage& image) { return image.convertToFormat(QImage::Format_Grayscale8); }, false, 8, 0},
        {"16-bit photograph", true, photograph, "PNG", [](const QImage& image) { return image.convertToFormat(QImage::Format_RGBX64); },
         false, 16, 2},
        {"photograph as JPEG", true, photograph, "JPEG"},
        {"chart on white", false, [](QSize size) { return Chart(size, false); }, "PNG", {}, true},
        {"chart on a two-way gradient", false, [](QSize size) { return Chart(size, true); }, "PNG", {}, true},
        {"greyscale chart", false, [](QSize size) { return Chart(size, false); }, "PNG",
         [](const QImage& image) { return image.convertToFormat(QImage::Format_Grayscale8); }, false, 8, 0},
        {"palette chart", false, [](QSize size) { return Chart(size, false); }, "PNG",
         [](const QImage& image) { return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither); }, true, 8, 3},
        {"screenshot with small text", false, Screenshot},
        {"transparent logo with hairlines", false, Logo, "PNG", {}, false, 8, 6},
        {"photograph crossed by coloured hairlines", false, GriddedPhotograph},
    };
}

// The sizes each kind is drawn at: either side of 65,536 pixels, where the rule looked at every
// second row and column above, and wider than high, and a large one.
const std::array<QSize, 6> kKindSizes = {QSize(255, 255), QSize(256, 256), QSize(257, 257), QSize(300, 200), QSize(400, 200), QSize(520, 680)};

class PdfJpegColour : public testsupport::UnderLocale {};

} // namespace

TEST_P(PdfJpegColour, PhotographsAreCompressedAsPhotographsAndDrawingsKeepTheirColour)
{
    const std::vector<ColourCase> cases = ColourCases();
    metafilepages::CaseFolder folder;
    {
        // A view for each way of fitting a picture: a page holds the fitting of its case, the
        // others empty and of no size.
        std::vector<TrpPictureView*> views;
        const auto fitting = [](const ColourCase& c) { return std::array<bool, 3>{c.keepProportions, c.centred, c.stretched}; };
        std::vector<std::array<bool, 3>> fittings;
        for (const ColourCase& c : cases)
            if (std::find(fittings.begin(), fittings.end(), fitting(c)) == fittings.end())
                fittings.push_back(fitting(c));
        enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
            int(cases.size()),
            [&](TrpBand& band) {
                band.SetHeight(340);
                for (size_t f = 0; f < fittings.size(); ++f) {
                    auto* view = new TrpPictureView(&band);
                    view->SetName(QStringLiteral("Picture%1").arg(f));
                    view->KeepAspectRatio = fittings[f][0];
                    view->Center = fittings[f][1];
                    view->Stretched = fittings[f][2];
                    views.push_back(view);
                }
            },
            [&](int page, TrpBand&) {
                const ColourCase& c = cases[size_t(page - 1)];
                for (size_t f = 0; f < fittings.size(); ++f) {
                    TrpPictureView* view = views[f];
                    if (fittings[f] != fitting(c)) {
                        view->SetBounds(10, 10, 0, 0);
                        view->SetPicture(TrpPicture());
                        continue;
                    }
                    view->SetBounds(10, 10, c.view.width(), c.view.height());
                    TrpPicture picture;
                    picture.SetData(c.kind, c.bytes());
                    view->SetPicture(picture);
                }
            });
        folder.Write(QStringLiteral("c.zp3"), enginetest::SaveStore(prepared.Store()));
    }
    const auto run = testsupport::RunProgram(WithLocale(
        GetParam(), {QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString(), "export", folder.Path("c.zp3"),
                     "--format", "pdf", "--out", folder.Path("c.pdf")}));
    ASSERT_EQ(run.status, 0) << run.err;
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("pdfimages -j -p '" + folder.Path("c.pdf") + "' '" + folder.Path("i") + "'", output), 0)
        << output;
    // Each page's JPEG, and the sampling PIL reads of each, one line a file, in one run.
    std::vector<std::string> jpegs;
    std::string files;
    for (size_t k = 0; k < cases.size(); ++k) {
        const QStringList found =
            QDir(folder.Folder()).entryList({QStringLiteral("i-%1-*.jpg").arg(k + 1, 3, 10, QLatin1Char('0'))}, QDir::Files);
        ASSERT_EQ(found.size(), 1) << cases[k].name << ": " << output;
        jpegs.push_back(folder.Path(found.front()));
        files += " '" + jpegs.back() + "'";
    }
    std::string samplings;
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image, JpegImagePlugin; "
                                      "[print(JpegImagePlugin.get_sampling(Image.open(f))) for f in sys.argv[1:]]\"" + files,
                                      samplings),
              0)
        << samplings;
    std::vector<std::string> samplingOf;
    for (size_t at = 0, end; (end = samplings.find('\n', at)) != std::string::npos; at = end + 1)
        samplingOf.push_back(samplings.substr(at, end - at + 1));
    ASSERT_EQ(samplingOf.size(), cases.size()) << samplings;
    bool keep = false;
    for (size_t k = 0; k < cases.size(); ++k) {
        const ColourCase& c = cases[k];
        SCOPED_TRACE(c.name);
        const std::string& jpeg = jpegs[k];
        const std::string& sampling = samplingOf[k];
        EXPECT_EQ(sampling, std::to_string(c.sampling) + "\n");
        keep = keep || sampling != std::to_string(c.sampling) + "\n";
        if (!c.drawn.isNull()) {
            // The same pixels through Qt's writer at the quality rptool exports with (the
            // device frame's).
            auto exporter = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
            ApplyDeviceFrameSettings(*exporter);
            QByteArray usual;
            QBuffer buffer(&usual);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(exporter->Quality);
            ASSERT_TRUE(writer.write(c.drawn.convertToFormat(QImage::Format_RGB888)));
            const qint64 ours = QFileInfo(QString::fromStdString(jpeg)).size();
            EXPECT_LE(double(ours), 1.05 * double(usual.size())) << "Qt's writer: " << usual.size() << " bytes";
            keep = keep || double(ours) > 1.05 * double(usual.size());
        }
    }
    if (keep)
        folder.Keep();
}

// Every kind at every size, one page each, and the prepared report of them: made once for the
// locales' runs alike.
struct KindRow {
    const PictureKind* kind;
    QSize size;
    QByteArray bytes;
    QByteArray original; // a PNG of the pixels it shows, for its labels
};
struct KindPages {
    std::vector<PictureKind> kinds = PictureKinds();
    std::vector<KindRow> rows;
    QByteArray prepared;
};

const KindPages& EveryKindAtEverySize()
{
    static const KindPages pages = [] {
        KindPages made;
        for (const PictureKind& kind : made.kinds)
            for (const QSize size : kKindSizes) {
                const QImage shown = kind.pixels(size);
                const QImage stored = kind.stored ? kind.stored(shown) : shown;
                made.rows.push_back({&kind, size, testsupport::ImageFileBytes(stored, kind.format),
                                     kind.labels ? testsupport::ImageFileBytes(shown, "PNG") : QByteArray()});
            }
        TrpPictureView* view = nullptr;
        enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
            int(made.rows.size()),
            [&](TrpBand& band) {
                band.SetHeight(700);
                view = new TrpPictureView(&band);
                view->SetName(QStringLiteral("Picture"));
                view->KeepAspectRatio = false;
            },
            [&](int page, TrpBand&) {
                const KindRow& row = made.rows[size_t(page - 1)];
                // At its own size: a report pixel a pixel in the export, and more dots than
                // pixels on paper, so both roads are given the picture's own pixels.
                view->SetBounds(0, 0, row.size.width(), row.size.height());
                TrpPicture picture;
                picture.SetData(QString::fromLatin1(row.kind->format), row.bytes);
                view->SetPicture(picture);
            });
        made.prepared = enginetest::SaveStore(prepared.Store());
        return made;
    }();
    return pages;
}

TEST_P(PdfJpegColour, EveryKindOfPictureAtEverySizeIsCompressedByItsKindOnBothRoads)
{
    const KindPages& pages = EveryKindAtEverySize();
    const std::vector<KindRow>& rows = pages.rows;
    metafilepages::CaseFolder folder;
    folder.Write(QStringLiteral("k.zp3"), pages.prepared);
    for (const KindRow& row : rows)
        if (QByteArray(row.kind->format) == "PNG") {
            // The file is of the kind named: its bits a channel and its colour type.
            ASSERT_GE(row.bytes.size(), 26);
            EXPECT_EQ(int(uchar(row.bytes[24])), row.kind->pngDepth) << row.kind->name;
            EXPECT_EQ(int(uchar(row.bytes[25])), row.kind->pngColourType) << row.kind->name;
        }
    std::ostringstream jobs;
    for (size_t k = 0; k < rows.size(); ++k) {
        const QRect labels = ChartLabels(rows[k].size);
        std::string original;
        if (rows[k].kind->labels) {
            original = folder.Path(QStringLiteral("o%1.png").arg(k + 1));
            folder.Write(QStringLiteral("o%1.png").arg(k + 1), rows[k].original);
        }
        jobs << k + 1 << '\t' << original << '\t';
        if (rows[k].kind->labels)
            jobs << labels.left() << ' ' << labels.top() << ' ' << labels.width() << ' ' << labels.height();
        jobs << '\n';
    }
    folder.Write(QStringLiteral("jobs.txt"), QByteArray::fromStdString(jobs.str()));
    const std::string rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{rptool, "export", folder.Path("k.zp3"), "--format", "pdf", "--out", folder.Path("export.pdf")},
          std::vector<std::string>{rptool, "print", folder.Path("k.zp3"), "--pdf", folder.Path("paper.pdf")}}) {
        const auto run = testsupport::RunProgram(WithLocale(GetParam(), arguments));
        ASSERT_EQ(run.status, 0) << arguments[1] << ": " << run.err;
    }
    bool keep = false;
    for (const char* road : {"export", "paper"}) {
        const std::string pdf = folder.Path(QString::fromLatin1(road) + ".pdf");
        // Read back without a word from poppler.
        std::string output;
        ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 10 -f 1 -l 1 -png '" + pdf + "' '" + folder.Path("probe") + "' 2>&1", output), 0);
        EXPECT_EQ(output, "") << road;
        const std::string outFolder = folder.Path(QString::fromLatin1(road));
        QDir().mkpath(QString::fromStdString(outFolder));
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 '" DAX_EXPORT_TOOLS "/pdf_picture_kinds.py' '" + pdf + "' '" + outFolder +
                                              "' '" + folder.Path("jobs.txt") + "'",
                                          output),
                  0)
            << output;
        std::istringstream lines(output);
        for (const KindRow& row : rows) {
            SCOPED_TRACE(std::string(road) + ": " + row.kind->name + " of " + std::to_string(row.size.width()) + " x " +
                         std::to_string(row.size.height()));
            int page = 0;
            std::string encoding;
            int sampling = 0;
            double saturation = 0;
            ASSERT_TRUE(lines >> page >> encoding >> sampling >> saturation) << output;
            const bool jpeg = encoding == "jpeg";
            bool right = true;
            if (std::string(road) == "export") {
                // Every picture is a JPEG there, its colour halved for a photograph only, and a
                // grey photograph its brightness alone (one channel: no sampling).
                const bool grey = row.kind->photograph && row.kind->pngColourType == 0;
                const int expected = grey ? -1 : row.kind->photograph ? 2 : 0;
                right = jpeg && sampling == expected;
                EXPECT_TRUE(jpeg) << encoding;
                EXPECT_EQ(sampling, expected);
            } else {
                // Qt's JPEG for a photograph (its colour always halved), every pixel otherwise.
                right = jpeg == row.kind->photograph;
                EXPECT_EQ(jpeg, row.kind->photograph) << encoding;
            }
            if (row.kind->labels) {
                // Halved colour takes a quarter of the small labels' saturation.
                EXPECT_GE(saturation, 0.9);
                right = right && saturation >= 0.9;
            }
            keep = keep || !right;
        }
    }
    if (keep)
        folder.Keep();
}

// Hairlines: 75 vertical blue lines a pixel wide in a picture of 1,200 x 300 pixels, every
// second one on an odd column, shrunk to half for paper (a view of 96 x 24 pixels, 600 x 150
// dots at the PDF-file printer's 600 per inch): as a PNG (which its reader shrinks) and as a
// metafile's bitmap (which paper shrinks), each opaque and with alpha. Each line is half a dot's
// ink there, with its own colour; none is lost.
TEST_P(PdfJpegColour, HairlinesOfATransparentPictureShrunkForPaperAreEachKept)
{
    constexpr int kLines = 75;
    constexpr QSize kHairlines(1200, 300);
    const auto line = [](int x) {
        for (int k = 0; k < kLines; ++k)
            if (x == 16 * k + k % 2)
                return true;
        return false;
    };
    const auto png = [&](bool alpha) {
        QImage image(kHairlines, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, line(x) ? qRgb(0, 0, 200) : alpha ? qRgba(0, 0, 0, 0) : qRgb(255, 255, 255));
        return testsupport::ImageFileBytes(image, "PNG");
    };
    const auto emf = [&](bool alpha) {
        using namespace metafiletest;
        EmfBuilder builder(kHairlines.width(), kHairlines.height());
        const QRect all(QPoint(0, 0), kHairlines);
        if (alpha)
            builder.Raw(EmfAlphaBlend(all, all.width(), all.height(), 255, true,
                                      Dib(all.width(), all.height(), 32, [&](int x, int) { return line(x) ? 0xFF0000C8u : 0u; })));
        else
            builder.Raw(EmfStretchDib(all, all.width(), all.height(),
                                      Dib(all.width(), all.height(), 24, [&](int x, int) { return line(x) ? 0x0000C8u : 0xFFFFFFu; })));
        return builder.Bytes();
    };
    const struct {
        const char* name;
        const char* kind;
        bool alpha;
    } cases[] = {{"PNG", "PNG", false}, {"PNG with alpha", "PNG", true}, {"metafile's bitmap", "EMF", false},
                 {"metafile's bitmap with alpha", "EMF", true}};
    metafilepages::CaseFolder folder;
    {
        TrpPictureView* view = nullptr;
        enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
            int(std::size(cases)),
            [&](TrpBand& band) {
                band.SetHeight(60);
                view = new TrpPictureView(&band);
                view->SetName(QStringLiteral("Hairlines"));
                view->KeepAspectRatio = false;
                view->SetBounds(10, 10, 96, 24);
            },
            [&](int page, TrpBand&) {
                const auto& c = cases[page - 1];
                TrpPicture picture;
                picture.SetData(QString::fromLatin1(c.kind), QByteArray(c.kind) == "PNG" ? png(c.alpha) : emf(c.alpha));
                view->SetPicture(picture);
            });
        folder.Write(QStringLiteral("h.zp3"), enginetest::SaveStore(prepared.Store()));
    }
    const auto run = testsupport::RunProgram(WithLocale(
        GetParam(), {QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString(), "print", folder.Path("h.zp3"), "--pdf",
                     folder.Path("paper.pdf")}));
    ASSERT_EQ(run.status, 0) << run.err;
    // Each page read back by poppler at the printer's 600 dots an inch, the picture's part
    // (the view's dots from the page's corner: its margin and place, 6.25 dots a pixel).
    const int corner = int(std::floor((metafilepages::kMargin + 10) * 6.25)) - 8;
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 600 -x " + std::to_string(corner) + " -y " + std::to_string(corner) +
                                          " -W 620 -H 170 -png '" + folder.Path("paper.pdf") + "' '" + folder.Path("h") + "' 2>&1",
                                      output),
              0)
        << output;
    EXPECT_EQ(output, "");
    bool keep = false;
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        const QImage drawn = metafilepages::ReadPicture(folder.Path(QStringLiteral("h-%1.png").arg(k + 1)));
        ASSERT_FALSE(drawn.isNull());
        // The lines met along the picture's middle row: runs of ink on the white page (a
        // reader blends a transparent picture's hidden colour into its edges as it resamples).
        const int y = 8 + kHairlines.height() / 4;
        int lines = 0;
        bool inLine = false;
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb c = drawn.pixel(x, y);
            const bool ink = std::min({qRed(c), qGreen(c), qBlue(c)}) < 230;
            lines += ink && !inLine ? 1 : 0;
            inLine = ink;
        }
        EXPECT_EQ(lines, kLines);
        keep = keep || lines != kLines;
    }
    if (keep)
        folder.Keep();
}

// Pictures whose matrices on paper would pass what readers take: a bitmap of a pixel or a few
// stretched by a metafile over a rectangle of 2 * 10^9 units (square, and a line a unit high),
// with alpha too, and a picture of 64 x 64 pixels over a million units. Each prints and exports
// what lies on its page (the view red where the bitmap covers it) and poppler reads the files
// back without a word.
TEST_P(PdfJpegColour, PicturesStretchedFarPastTheirPageAreReadBackWithoutComplaint)
{
    using namespace metafiletest;
    constexpr int kHuge = 2000000000;
    const auto emf = [](const QByteArray& record) {
        EmfBuilder builder(100, 50);
        builder.Raw(record);
        return builder.Bytes();
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a pixel over 2 * 10^9 units", emf(EmfStretchDib(QRect(-kHuge / 2, -kHuge / 2, kHuge, kHuge), 1, 1, Solid(1, 1, 0xFFE00000u)))},
        {"a pixel over a line of 2 * 10^9 units", emf(EmfStretchDib(QRect(-kHuge / 2, 0, kHuge, 50), 1, 1, Solid(1, 1, 0xFFE00000u)))},
        {"2 x 2 pixels with alpha over 2 * 10^9 units",
         emf(EmfAlphaBlend(QRect(-kHuge / 2, -kHuge / 2, kHuge, kHuge), 2, 2, 255, true, Solid(2, 2, 0xFFE00000u, 32)))},
        {"64 x 64 pixels over 10^6 units", emf(EmfStretchDib(QRect(-500000, -500000, 1000000, 1000000), 64, 64, Solid(64, 64, 0xFFE00000u)))},
    };
    const QRectF view(10, 10, 200, 100);
    metafilepages::CaseFolder folder;
    {
        TrpPictureView* picture = nullptr;
        enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
            int(std::size(cases)),
            [&](TrpBand& band) {
                band.SetHeight(120);
                picture = new TrpPictureView(&band);
                picture->SetName(QStringLiteral("Stretched"));
                picture->KeepAspectRatio = false;
                picture->SetBounds(view.x(), view.y(), view.width(), view.height());
            },
            [&](int page, TrpBand&) {
                TrpPicture data;
                data.SetData(QStringLiteral("EMF"), cases[page - 1].bytes);
                picture->SetPicture(data);
            });
        folder.Write(QStringLiteral("s.zp3"), enginetest::SaveStore(prepared.Store()));
    }
    const std::string rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{rptool, "export", folder.Path("s.zp3"), "--format", "pdf", "--out", folder.Path("export.pdf")},
          std::vector<std::string>{rptool, "print", folder.Path("s.zp3"), "--pdf", folder.Path("paper.pdf")}}) {
        const auto run = testsupport::RunProgram(WithLocale(GetParam(), arguments));
        ASSERT_EQ(run.status, 0) << arguments[1] << ": " << run.err;
    }
    bool keep = false;
    for (const char* road : {"export", "paper"}) {
        SCOPED_TRACE(road);
        // Through both of poppler's renderers at two resolutions (Splash refuses the memory a
        // matrix scaled by 10^9 asks for at 72 dots an inch and leaves the fill out at 150), the
        // words they say kept apart, Splash's pages at 150 dots an inch looked at.
        const std::string pdf = folder.Path(QString::fromLatin1(road) + ".pdf");
        const std::string pages = folder.Path(QString::fromLatin1(road));
        for (const std::string& command : {"pdftoppm -r 150 -png '" + pdf + "' '" + pages + "'",
                                           "pdftoppm -r 72 '" + pdf + "' '" + pages + "-72'",
                                           "pdftocairo -r 72 -png '" + pdf + "' '" + pages + "-cairo'"}) {
            std::string said;
            ASSERT_EQ(testsupport::RunCommand("(" + command + " 2>&1 >/dev/null)", said), 0) << said;
            EXPECT_EQ(said, "") << command;
            keep = keep || !said.empty();
        }
        for (size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(cases[k].name);
            const QImage drawn = metafilepages::ReadPicture(folder.Path(QStringLiteral("%1-%2.png").arg(QLatin1String(road)).arg(k + 1)));
            ASSERT_FALSE(drawn.isNull());
            const double scale = 150.0 / 96.0;
            const QPoint middle = ((view.center() + QPointF(metafilepages::kMargin, metafilepages::kMargin)) * scale).toPoint();
            const QColor colour = drawn.pixelColor(middle);
            EXPECT_TRUE(metafilepages::Near(colour, 224, 0, 0)) << colour.name().toStdString();
            keep = keep || !metafilepages::Near(colour, 224, 0, 0);
        }
    }
    if (keep)
        folder.Keep();
}

DAX_INSTANTIATE_UNDER_LOCALES(PdfJpegColour);
