// Photographs of the sizes cameras and phones make (12, 24, 48 and 100 megapixels) as JPEG, PNG
// and BMP files, each linked by a picture view's FileLink in a cell of one page, on every road:
// the run keeps each once and says nothing of them; the screen, the PDF export, paper (the
// PDF-file printer) and the HTML, RTF and spreadsheet exports draw each, its patch in its corner
// and its colour elsewhere, as pdftoppm and Qt's reader read the files back. They were grey boxes
// past 33,554,432 pixels (a quarter of Qt's allocation limit) and a BMP past 64 MiB of bytes.
// Each is decoded once for the screen at about the size its cell shows it (the decodes counted,
// and the memory: a decoding of the larger ones at their own size would hold hundreds of MB),
// and paper is given no more pixels than its dots under each cell.

#include "ExportFixtures.h"
#include "FlatPhotographs.h"
#include "PeakMemory.h"
#include "Subprocess.h"

#include "report/engine/EngineRuntime.h"
#include "report/engine/EngineServices.h"
#include "report/engine/rpPreviewPages.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportHTML.h"
#include "report/export/rpExportPDF.h"
#include "report/export/rpExportRTF.h"
#include "report/export/rpExportXLS.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpGraphicUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::FlatPhotograph;

struct PhotoSize {
    const char* name;
    int width;
    int height;
};

const PhotoSize kPhotoSizes[] = {
    {"12 megapixels", 4000, 3000},
    {"24 megapixels", 6000, 4000},
    {"48 megapixels", 8000, 6000},
    {"100 megapixels", 12000, 8334},
};
const char* const kPhotoKinds[] = {"jpg", "png", "bmp"};

// Which photographs the page holds: every size of JPEG, PNG up to 48 megapixels, BMP up to 24
// (a file of 72 MB, past 64 MiB, drawn from where it stands). The 100-megapixel PNG and the BMPs
// of 48 and 100 megapixels (144 and 300 MB) cost seconds on each road and go through
// `paperbench --photographs` instead, with the others (docs/benchmarks.md).
bool OnThePage(int kind, int size)
{
    const std::string name = kPhotoKinds[kind];
    return name == "jpg" || (name == "png" && size < 3) || (name == "bmp" && size < 2);
}
constexpr int kPhotosOnThePage = 4 + 3 + 2;

// The cells of the page: three kinds across, four sizes down, in report pixels from the band's
// corner; the page's margins are 10 mm (38 pixels).
constexpr int kCellWidth = 230;
constexpr int kCellHeight = 230;
constexpr int kPageMargin = 38;

QRect PhotoCell(int kind, int size)
{
    return QRect(kind * (kCellWidth + 10), size * (kCellHeight + 10), kCellWidth, kCellHeight);
}

// Where a photograph of `photo`'s proportions lands in its cell, kept in proportion from the
// cell's corner.
QRectF PhotoDrawn(const QRect& cell, const PhotoSize& photo)
{
    const double kx = double(cell.width()) / photo.width;
    const double ky = double(cell.height()) / photo.height;
    const double k = std::min(kx, ky);
    return QRectF(cell.left(), cell.top(), photo.width * k, photo.height * k);
}

class PhotoFolder {
public:
    std::string Path(const QString& name) const { return dir_.filePath(name).toStdString(); }
    QString File(const PhotoSize& size, const char* kind) const
    {
        return dir_.filePath(QStringLiteral("%1x%2.%3").arg(size.width).arg(size.height).arg(QString::fromLatin1(kind)));
    }

private:
    QTemporaryDir dir_;
};

bool WritePhotographs(const PhotoFolder& folder)
{
    for (int s = 0; s < 4; ++s) {
        const PhotoSize& size = kPhotoSizes[s];
        FlatPhotograph photo{size.width, size.height};
        for (int k = 0; k < 3; ++k) {
            if (!OnThePage(k, s))
                continue;
            const char* kind = kPhotoKinds[k];
            const QString file = folder.File(size, kind);
            if (std::string(kind) == "bmp") {
                if (!testsupport::WriteFlatBmp(file.toStdString(), photo))
                    return false;
                continue;
            }
            QFile out(file);
            const QByteArray bytes = std::string(kind) == "jpg" ? testsupport::FlatJpeg(photo) : testsupport::FlatPng(photo);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return false;
        }
    }
    return true;
}

// The colour a photograph shows away from its patch: a BMP is black there (its rows unwritten).
QRgb MainColour(int kind)
{
    return std::string(kPhotoKinds[kind]) == "bmp" ? qRgb(0, 0, 0) : FlatPhotograph{}.colour;
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Each photograph on the page `image` (`scale` of its pixels to a report pixel): its patch in
// its top-left corner, its colour beyond, nothing grey. Answers what is wrong, empty when none.
std::string PhotographsOnPage(const QImage& image, double scale)
{
    std::string wrong;
    for (int k = 0; k < 3; ++k) {
        for (int s = 0; s < 4; ++s) {
            if (!OnThePage(k, s))
                continue;
            const QRectF drawn = PhotoDrawn(PhotoCell(k, s), kPhotoSizes[s]).translated(kPageMargin, kPageMargin);
            const auto at = [&](double fx, double fy) {
                return image.pixel(int((drawn.left() + fx * drawn.width()) * scale), int((drawn.top() + fy * drawn.height()) * scale));
            };
            const QRgb patch = at(0.12, 0.12);
            const QRgb main = at(0.62, 0.62);
            const QRgb far = at(0.95, 0.95);
            if (!Near(patch, FlatPhotograph{}.patchColour, 24) || !Near(main, MainColour(k), 24) || !Near(far, MainColour(k), 24))
                wrong += std::string(kPhotoKinds[k]) + " of " + kPhotoSizes[s].name + ": patch " +
                         QColor(patch).name().toStdString() + ", colour " + QColor(main).name().toStdString() + " and " +
                         QColor(far).name().toStdString() + "; ";
        }
    }
    return wrong;
}

QImage PdfPage(const PhotoFolder& folder, const std::string& pdf, const char* name)
{
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + folder.Path(QString::fromLatin1(name)) + "'",
                                      output),
              0)
        << output;
    return QImage(QString::fromStdString(folder.Path(QString::fromLatin1(name) + QStringLiteral(".png"))))
        .convertToFormat(QImage::Format_RGB32);
}

// The page of photographs: a report title holding the twelve cells, each a picture view linking
// its file, kept in proportion.
void BuildPhotographPage(TrpReport& report, const PhotoFolder& folder)
{
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    auto* band = enginetest::AddBand<TrpReportTitle>(page, QStringLiteral("Title1"), 0, 4 * (kCellHeight + 10));
    for (int k = 0; k < 3; ++k) {
        for (int s = 0; s < 4; ++s) {
            if (!OnThePage(k, s))
                continue;
            auto* view = new TrpPictureView(band);
            view->SetName(QStringLiteral("Photo%1%2").arg(k).arg(s));
            const QRect cell = PhotoCell(k, s);
            view->SetBounds(cell.left(), cell.top(), cell.width(), cell.height());
            view->FileLink = folder.File(kPhotoSizes[s], kPhotoKinds[k]);
        }
    }
}

} // namespace

TEST(LargePhotographs, EveryRoadDrawsThemDecodedAtTheSizeItShowsThem)
{
    PhotoFolder folder;
    ASSERT_TRUE(WritePhotographs(folder));
    ExportRuntime::init();
    TrpEngineServices services;
    services.PdfFilePrinter = TrpPdfFilePrinterMode::Forced;
    const EngineServicesScope printers(services);
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.EngineOptions().DoublePass = false;
    report.ShowProgress = false;
    BuildPhotographPage(report, folder);

    // The run: each photograph read once and kept once, nothing said of any.
    ASSERT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
    auto& store = *dynamic_cast<TrpPreviewPages*>(report.PreviewPages());
    EXPECT_EQ(store.RunPictureFaults().TakeNew().join(u'\n').toStdString(), "");
    EXPECT_EQ(store.PictureCache().Count(), kPhotosOnThePage);

    // The screen at twice the size: one decode each, at most a few megabytes each, and none again
    // when the page is drawn once more.
    QImage screen(QSize(1588, 2246), QImage::Format_RGB32);
    screen.fill(Qt::white);
    ASSERT_TRUE(testsupport::ResetPeakResident());
    const uint64_t before = testsupport::PeakResidentBytes();
    const uint64_t decodes = DecodedPictureCount();
    TrpPictureFaults faults;
    {
        QPainter painter(&screen);
        TrpDrawContext context;
        context.PictureFaults = &faults;
        store.DrawPage(0, painter, 2, 2, 0, 0, context);
    }
    EXPECT_EQ(DecodedPictureCount() - decodes, uint64_t(kPhotosOnThePage));
    EXPECT_LT(testsupport::PeakGrowth(before), uint64_t{160} * 1024 * 1024);
    EXPECT_EQ(faults.TakeNew().join(u'\n').toStdString(), "");
    EXPECT_EQ(PhotographsOnPage(screen, 2), "");
    {
        QPainter painter(&screen);
        store.DrawPage(0, painter, 2, 2, 0, 0, TrpDrawContext());
    }
    EXPECT_EQ(DecodedPictureCount() - decodes, uint64_t(kPhotosOnThePage));

    // The PDF export, read back by pdftoppm.
    const std::string exported = folder.Path(QStringLiteral("photos.pdf"));
    {
        std::unique_ptr<TrpPDFExport> pdf = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
        pdf->ShowDialog = false;
        pdf->ShowProgress = false;
        pdf->FileName = QString::fromStdString(exported);
        ASSERT_TRUE(store.Export(pdf.get())) << report.Errors().join(u'\n').toStdString();
        EXPECT_EQ(pdf->PictureFaults.Told().join(u'\n').toStdString(), "");
    }
    EXPECT_EQ(PhotographsOnPage(PdfPage(folder, exported, "exported"), 1), "");

    // Paper: the PDF-file printer's file, each photograph one image no denser than the page's
    // 600 dots an inch under its cell.
    const std::string paper = folder.Path(QStringLiteral("paper.pdf"));
    report.PrintOptions().ShowDialog = false;
    report.PrintOptions().PrnOutFileName = QString::fromStdString(paper);
    ASSERT_TRUE(store.Print());
    EXPECT_TRUE(store.PrintPictureFaults().Told().isEmpty()) << store.PrintPictureFaults().Told().join(u'\n').toStdString();
    EXPECT_EQ(PhotographsOnPage(PdfPage(folder, paper, "paper"), 1), "");
    std::string images;
    ASSERT_EQ(testsupport::RunCommand("pdfimages -list '" + paper + "'", images), 0) << images;
    int listed = 0;
    for (const QString& line : QString::fromStdString(images).split(u'\n').mid(2)) {
        const QStringList fields = line.simplified().split(u' ');
        if (fields.size() < 5 || fields[2] != u"image")
            continue;
        ++listed;
        EXPECT_LE(fields[3].toInt(), kCellWidth * 600 / 96 + 1) << line.toStdString();
        EXPECT_LE(fields[4].toInt(), kCellHeight * 600 / 96 + 1) << line.toStdString();
    }
    EXPECT_EQ(listed, kPhotosOnThePage) << images;

    // The exports of cells: written, each photograph's bitmap showing it.
    const QString html = QString::fromStdString(folder.Path(QStringLiteral("html/photos.html")));
    QDir().mkpath(QFileInfo(html).path());
    std::unique_ptr<TrpHTMLExport> htmlExport = TrpCustomExportFilter::CreateNoRegister<TrpHTMLExport>();
    htmlExport->ShowDialog = false;
    htmlExport->ShowProgress = false;
    htmlExport->FileName = html;
    ASSERT_TRUE(store.Export(htmlExport.get())) << report.Errors().join(u'\n').toStdString();
    int bitmaps = 0;
    QDirIterator files(QFileInfo(html).path(), {QStringLiteral("*.png"), QStringLiteral("*.jpg")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        const QImage bitmap(file.filePath());
        if (bitmap.width() < 100)
            continue;
        ++bitmaps;
        EXPECT_TRUE(Near(bitmap.pixel(bitmap.width() / 10, bitmap.height() / 10), FlatPhotograph{}.patchColour, 24))
            << file.fileName().toStdString();
    }
    EXPECT_EQ(bitmaps, kPhotosOnThePage);
    std::unique_ptr<TrpRTFExport> rtf = TrpCustomExportFilter::CreateNoRegister<TrpRTFExport>();
    rtf->ShowDialog = false;
    rtf->ShowProgress = false;
    rtf->FileName = QString::fromStdString(folder.Path(QStringLiteral("photos.rtf")));
    EXPECT_TRUE(store.Export(rtf.get())) << report.Errors().join(u'\n').toStdString();
    EXPECT_EQ(rtf->PictureFaults.Told().join(u'\n').toStdString(), "");
    std::unique_ptr<TrpXLSExport> xlsx = TrpCustomExportFilter::CreateNoRegister<TrpXLSExport>();
    xlsx->ShowDialog = false;
    xlsx->ShowProgress = false;
    xlsx->FileName = QString::fromStdString(folder.Path(QStringLiteral("photos.xlsx")));
    EXPECT_TRUE(store.Export(xlsx.get())) << report.Errors().join(u'\n').toStdString();
    EXPECT_EQ(xlsx->PictureFaults.Told().join(u'\n').toStdString(), "");
}
