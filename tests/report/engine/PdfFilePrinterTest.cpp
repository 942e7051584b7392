// The built-in PDF-file printer, read back by poppler: page count and sizes, where the ink is on
// each page against the same page drawn into a picture, views that are not printable left out,
// and failures that leave an earlier file whole.
//
// DAX_WRITE_ENGINE_FIXTURES=1 writes data/zp3/a3.zp3 again instead of comparing it.

#include "EngineTestSupport.h"
#include "PreparedPagesBuilder.h"

#include "report/core/gui/DerivedFaces.h"
#include "report/engine/EngineRuntime.h"
#include "report/engine/EngineServices.h"
#include "report/engine/rpPdfFilePrinter.h"
#include "report/engine/rpPrinter.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpRes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace enginetest;

namespace {

// The resolution pdftoppm renders at; drawing takes a scale of kPictureDpi / 96.0, so both
// pictures have the same pixel grid. For example, an A4 width of 595.28 points becomes about
// 595.28 / 72 * 50 ≈ 413 pixels.
constexpr int kPictureDpi = 50;

// poppler's output, or none when the program fails.
std::optional<QString> RunTool(const QString& program, const QStringList& arguments)
{
    // The process has two minutes to finish. A timeout, a crash or a nonzero exit code all give
    // std::nullopt, and only standard output is returned.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The smallest rectangle holding every pixel that is not white (nearly).
QRect InkBox(const QImage& image)
{
    // The box starts inverted, and right stays -1 until a pixel with gray below 200 is found.
    int left = image.width();
    int top = image.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // A page with no ink gives a null QRect, whose isValid() is false.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

class PdfFilePrinterTest : public testing::Test {
protected:
    // dir_ is declared before scope_, so the temporary folder exists before the services scope is
    // built. Forced() runs EngineRuntime::init before the services value is made.
    PdfFilePrinterTest() : scope_(Forced()) {}

    static TrpEngineServices Forced()
    {
        EngineRuntime::init();
        TrpEngineServices services;
        services.PdfFilePrinter = TrpPdfFilePrinterMode::Forced;
        return services;
    }

    // Prints the store into `file` without a dialog.
    bool PrintInto(PreparedReport& prepared, const QString& file)
    {
        // The options live on the report, so they must be set before the store prints. The result
        // is Print's own, and exceptions from the job pass through.
        TrpPrintOptions& options = prepared.Report().PrintOptions();
        options.ShowDialog = false;
        options.PrnOutFileName = file;
        return prepared.Store().Print();
    }

    QTemporaryDir dir_;
    EngineServicesScope scope_;
};

TEST_F(PdfFilePrinterTest, PagesKeepTheirPaperAndTheirInkLandsWhereDrawingPutsIt)
{
    // The three pages are the default paper, that paper turned to landscape, and paperSize 11.
    // Their sizes are checked against the three rows of expected, in points.
    PaperPage landscape;
    landscape.orientation = poLandscape;
    PaperPage a5;
    a5.paperSize = 11;
    PreparedReport prepared = BuildPaperStore({PaperPage{}, landscape, a5});
    const QString pdf = dir_.filePath(QStringLiteral("three.pdf"));
    ASSERT_TRUE(PrintInto(prepared, pdf));
    EXPECT_EQ(prepared.Store().PrintedSheets(), 3);

    // -f 1 -l 3 makes pdfinfo print one "Page N size:" line for each of the three pages, beside
    // the Pages count.
    const QString info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("3"), pdf})
                             .value_or(QString());
    ASSERT_FALSE(info.isEmpty());
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    // The page number is matched as a single digit, which is enough for three pages. Width and
    // height are captured as decimals.
    const QRegularExpression sizeLine(QStringLiteral("Page\\s+(\\d) size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    const double expected[3][2] = {{595.28, 841.89}, {841.89, 595.28}, {419.53, 595.28}};
    int pages = 0;
    for (auto match = sizeLine.globalMatch(info); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        // pdfinfo numbers pages from 1, and expected is indexed from 0.
        const int index = m.captured(1).toInt() - 1;
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 3);
        // A tolerance of one point allows for the rounding in pdfinfo's output.
        EXPECT_NEAR(m.captured(2).toDouble(), expected[index][0], 1) << "page " << index + 1;
        EXPECT_NEAR(m.captured(3).toDouble(), expected[index][1], 1) << "page " << index + 1;
        ++pages;
    }
    // This check fails if any page's size line is missing, which the loop alone would not catch.
    EXPECT_EQ(pages, 3) << info.toStdString();

    const QString prefix = dir_.filePath(QStringLiteral("page"));
    // pdftoppm writes one PNG per page, named prefix-1.png, prefix-2.png and so on, which the loop
    // below opens.
    ASSERT_TRUE(RunTool(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(kPictureDpi), pdf, prefix})
                    .has_value());
    for (int index = 0; index < 3; ++index) {
        const QImage printed(prefix + QStringLiteral("-%1.png").arg(index + 1));
        ASSERT_FALSE(printed.isNull()) << "page " << index + 1;
        TrpReportPage* page = prepared.Store().GetPage(index);
        ASSERT_NE(page, nullptr);
        // The reference picture has the printed page's pixel size and a white ground. Setting
        // Printing in the context leaves out the views that are not printable, as the PDF does.
        QImage drawn(printed.size(), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            TrpDrawContext context;
            context.Printing = true;
            prepared.Store().DrawPage(index, painter, kPictureDpi / 96.0, kPictureDpi / 96.0, 0, 0, context);
        }
        // Each side of the printed ink box must lie within 2 pixels of the drawn one.
        const QRect printedInk = InkBox(printed);
        const QRect drawnInk = InkBox(drawn);
        // An empty drawn page would make every comparison meaningless, so it stops the test.
        ASSERT_TRUE(drawnInk.isValid());
        EXPECT_LE(std::abs(printedInk.left() - drawnInk.left()), 2) << "page " << index + 1;
        EXPECT_LE(std::abs(printedInk.top() - drawnInk.top()), 2) << "page " << index + 1;
        EXPECT_LE(std::abs(printedInk.right() - drawnInk.right()), 2) << "page " << index + 1;
        EXPECT_LE(std::abs(printedInk.bottom() - drawnInk.bottom()), 2) << "page " << index + 1;
        // The framed memo that is not printable stands at the printable corner, before the
        // printed frame.
        const double frameLeft =
            (kPaperStoreMargins * kPixelsPerMillimetre + kPaperStoreFrameInset) * kPictureDpi / 96.0;
        // The print's ink must not start before the frame's position. That position is the margin
        // in millimetres converted at 96 per inch, plus the frame inset, scaled to 50 dpi. Ink
        // left of or above it would mean the non-printable memo was printed.
        EXPECT_GE(printedInk.left(), frameLeft - 2) << "page " << index + 1;
        EXPECT_GE(printedInk.top(), frameLeft - 2) << "page " << index + 1;
    }
}

// One A3 portrait page, for rptool print --mode split.
TEST(PaperFixtures, A3StoreIsTheCommittedFixture)
{
    PaperPage a3;
    a3.paperSize = 8;
    PreparedReport prepared = BuildPaperStore({a3});
    // The saved store is compared with the committed file byte for byte. With
    // DAX_WRITE_ENGINE_FIXTURES set, the file is rewritten instead and nothing is compared.
    const QByteArray saved = SaveStore(prepared.Store());
    const QString fileName = kEngineData + QStringLiteral("zp3/a3.zp3");
    if (qEnvironmentVariableIsSet("DAX_WRITE_ENGINE_FIXTURES")) {
        WriteFileBytes(fileName, saved);
        return;
    }
    EXPECT_EQ(saved.toStdString(), ReadFileBytes(fileName).toStdString());
}

// The faces a print makes for its text (each page's memo is text in a copy of its face in
// Qt's font list, which the PDF writer embeds) are the job's only: when the print has ended,
// none is left in Qt's font list or held.
TEST_F(PdfFilePrinterTest, APrintGivesBackTheFacesItMadeForItsText)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}, PaperPage{}});
    std::optional<TrpMadeFacesUse> whilePrinting;
    // The hook runs while the job still holds its faces, so this snapshot shows what the print
    // made.
    prepared.Report().OnAfterPrintReport = [&](TrpReport&) { whilePrinting = MadeFacesUse(); };
    ASSERT_TRUE(PrintInto(prepared, dir_.filePath(QStringLiteral("faces.pdf"))));
    ASSERT_TRUE(whilePrinting.has_value());
    EXPECT_GE(whilePrinting->Copies, 1) << "the memos' face is in the job";
    EXPECT_GT(whilePrinting->Bytes, 0);
    // By the time Print returns, every counter must be back to zero.
    const TrpMadeFacesUse after = MadeFacesUse();
    EXPECT_EQ(after.Copies, 0);
    EXPECT_EQ(after.Faces, 0);
    EXPECT_EQ(after.Bytes, 0);
    EXPECT_EQ(after.UnhintedFaces, 0);
    // The "-" argument sends pdftotext's output to standard output. The second page's memo text
    // must come back, so the embedded copies of the face still carry readable text.
    const std::optional<QString> text = RunTool(QStringLiteral("pdftotext"), {dir_.filePath(QStringLiteral("faces.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->contains(QStringLiteral("Страница 2"))) << text->toStdString();
}

TEST_F(PdfFilePrinterTest, CopiesAreRepeatedSheets)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}, PaperPage{}});
    // Two pages printed as three uncollated copies give 2 × 3 = 6 sheets. Both the store's count
    // and the PDF's page count must show this.
    prepared.Report().PrintOptions().Copies = 3;
    prepared.Report().PrintOptions().Collate = false;
    const QString pdf = dir_.filePath(QStringLiteral("copies.pdf"));
    ASSERT_TRUE(PrintInto(prepared, pdf));
    EXPECT_EQ(prepared.Store().PrintedSheets(), 6);
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {pdf}).value_or(QString()).contains(QRegularExpression(QStringLiteral("Pages:\\s+6\\n"))));
}

TEST_F(PdfFilePrinterTest, WithoutAFileNameItRefuses)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    // An empty file name must throw. If Print returns without throwing, the test fails, and the
    // message must equal the prNoPdfFileName resource.
    try {
        PrintInto(prepared, QString());
        FAIL() << "printed without a file";
    } catch (const platform::Exception& failure) {
        EXPECT_EQ(QString::fromStdString(failure.Message()), GetResourcesInstance().Get(u"prNoPdfFileName"));
    }
}

TEST_F(PdfFilePrinterTest, AFailedJobLeavesTheEarlierFileWhole)
{
    const QString pdf = dir_.filePath(QStringLiteral("kept.pdf"));
    {
        // The earlier file holds the seven bytes "earlier", which must survive the failed job
        // unchanged.
        QFile earlier(pdf);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    PreparedReport prepared = BuildPaperStore({PaperPage{}, PaperPage{}});
    int pages = 0;
    // The page counter lives outside the hook, so the exception comes on the second printed page,
    // after the first has been written.
    prepared.Report().OnPrintPage = [&](TrpReportPage&, int32_t) {
        if (++pages == 2)
            throw platform::Exception("broken");
    };
    EXPECT_THROW(PrintInto(prepared, pdf), platform::Exception);
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
    // Only kept.pdf may remain in the folder, so whatever the job wrote while printing was removed
    // on failure.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1) << "no temporary file is left";

    prepared.Report().OnPrintPage = nullptr;
    // With the hook cleared, a target folder that does not exist must also end in an exception.
    EXPECT_THROW(PrintInto(prepared, dir_.filePath(QStringLiteral("missing/out.pdf"))), platform::Exception);
}

TEST_F(PdfFilePrinterTest, APrintStoppedByTheUserWritesNoFile)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}, PaperPage{}, PaperPage{}});
    // The stop is requested on the first page. Print still reports success, but no file may
    // appear.
    prepared.Report().OnPrintPage = [&](TrpReportPage&, int32_t) { prepared.Report().SetTerminated(true); };
    const QString pdf = dir_.filePath(QStringLiteral("stopped.pdf"));
    EXPECT_TRUE(PrintInto(prepared, pdf));
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
