// Pages larger than PDF readers take (a side past 14,400 points, 200 inches; the page settings
// allow paper up to 10,000 mm) from every PDF writer: the export, printing into a PDF file and
// a queue's printing into a file (the print dialog's "Печать в файл").
// Such a page is written in a unit of its own (/UserUnit), its MediaBox within the bound and
// its printed size kept, the document of PDF 1.6; a page at the bound or under it is written
// as before. qpdf checks the file and reads each page's box and unit; poppler draws each page,
// and the frame drawn across it lands where it stands on the page, as does its link. Under the C locale and a
// Russian one: the numbers the writers add are the file's, never the locale's.

#include "MetafilePages.h"
#include "OwnQueue.h"
#include "PreparedPagesBuilder.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/engine/EngineServices.h"
#include "report/engine/ui/rpPrinterQt.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportPDF.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace largepagestest {

using namespace enginetest;

namespace {

struct Row {
    const char* name;
    double width, height; // paper, millimetres
    int unit;             // the page's /UserUnit (1: none written)
};

// Each side just under the bound (5079 mm, 14,397 pt), at it (5080 mm, 14,400 pt) and past it
// (5081 mm, 14,403 pt), and the largest paper the page settings allow.
const Row kRows[] = {
    {"width under the bound", 5079, 100, 1},  {"width at the bound", 5080, 100, 1},
    {"width past the bound", 5081, 100, 2},   {"height under the bound", 100, 5079, 1},
    {"height at the bound", 100, 5080, 1},    {"height past the bound", 100, 5081, 2},
    {"the largest paper", kMaxPaperMillimetres, kMaxPaperMillimetres, 2},
};

constexpr double kPointsPerMillimetre = 72 / 25.4;
constexpr int kRendered = 400; // poppler's picture of each page, pixels along each side

std::string Tool(const std::string& command)
{
    std::string output;
    const int status = testsupport::RunCommand(command, output);
    EXPECT_EQ(status, 0) << command << "\n" << output.substr(0, 2000);
    return output;
}

std::string Quoted(const QString& path)
{
    return "'" + path.toStdString() + "'";
}

// What qpdf reads of the file: each page's dictionary in page order, the catalog's, and the
// rectangle of each page's first annotation (empty where it has none).
struct Read {
    std::vector<QJsonObject> pages;
    QJsonObject catalog;
    std::vector<QJsonArray> links;
};

Read ReadByQpdf(const QString& pdf)
{
    Read read;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(Tool("qpdf --json --json-key=qpdf --json-key=pages " + Quoted(pdf))))
            .object();
    const QJsonObject objects = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    const auto value = [&](const QString& reference) {
        return objects.value(QStringLiteral("obj:") + reference).toObject().value(QStringLiteral("value")).toObject();
    };
    for (const QJsonValue page : json.value(QStringLiteral("pages")).toArray()) {
        read.pages.push_back(value(page.toObject().value(QStringLiteral("object")).toString()));
        const QJsonArray annots = read.pages.back().value(QStringLiteral("/Annots")).toArray();
        read.links.push_back(annots.isEmpty() ? QJsonArray()
                                              : value(annots[0].toString()).value(QStringLiteral("/Rect")).toArray());
    }
    const QJsonObject trailer = objects.value(QStringLiteral("trailer")).toObject().value(QStringLiteral("value")).toObject();
    read.catalog = value(trailer.value(QStringLiteral("/Root")).toString());
    return read;
}

class LargePages : public testsupport::UnderLocale {
protected:
    static TrpEngineServices Forced()
    {
        ExportRuntime::init();
        TrpEngineServices services;
        services.PdfFilePrinter = TrpPdfFilePrinterMode::Forced;
        return services;
    }

    LargePages() : printers_(Forced())
    {
        std::vector<PaperPage> pages;
        for (const Row& row : kRows) {
            PaperPage paper;
            paper.paperSize = kPaperCustom;
            paper.width = row.width;
            paper.height = row.height;
            paper.frameUrl = QStringLiteral("https://example.com/");
            pages.push_back(paper);
        }
        prepared_ = std::make_unique<PreparedReport>(BuildPaperStore(pages));
        prepared_->Report().EngineOptions().NewSilentMode = simSilent;
        prepared_->Report().ShowProgress = false;
    }

    QString Exported()
    {
        const QString pdf = folder_.filePath(QStringLiteral("export.pdf"));
        std::unique_ptr<TrpPDFExport> filter = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
        filter->ShowDialog = false;
        filter->ShowProgress = false;
        filter->FileName = pdf;
        EXPECT_TRUE(prepared_->Report().Export(filter.get())) << prepared_->Report().Errors().join(u'\n').toStdString();
        return pdf;
    }

    QString Printed()
    {
        const QString pdf = folder_.filePath(QStringLiteral("print.pdf"));
        TrpPrintOptions& options = prepared_->Report().PrintOptions();
        options.ShowDialog = false;
        options.PrnOutFileName = pdf;
        EXPECT_TRUE(prepared_->Store().Print()) << prepared_->Report().Errors().join(u'\n').toStdString();
        return pdf;
    }

    // Printed into a file through a queue of a scheduler of the test's own, as the print dialog
    // prints with "Печать в файл" ticked: the queue's printer writes the file itself.
    QString PrintedThroughAQueue()
    {
        apptest::OwnQueue queue(QStringLiteral("Capture"));
        EXPECT_TRUE(queue.Ready()) << queue.Log();
        TrpEngineServices services;
        services.PrinterNames = [] { return QPrinterInfo::availablePrinterNames(); };
        services.CreatePrinter = [](const QString& name) -> std::unique_ptr<TrpCustomPrinter> {
            return std::make_unique<TrpPrinter>(QPrinterInfo::printerInfo(name));
        };
        services.PdfFilePrinter = TrpPdfFilePrinterMode::Off;
        const EngineServicesScope queues(std::move(services));
        const QString pdf = folder_.filePath(QStringLiteral("queue.pdf"));
        TrpPrintOptions& options = prepared_->Report().PrintOptions();
        options.ShowDialog = false;
        options.Printer = queue.Name();
        options.PrnOutFileName = pdf;
        EXPECT_TRUE(prepared_->Store().Print()) << prepared_->Report().Errors().join(u'\n').toStdString();
        EXPECT_TRUE(queue.Jobs().isEmpty()) << "printed into the file, not onto the queue";
        return pdf;
    }

    // The checks of one writer's file; `links`: the frame's link is written (the export).
    void Check(const QString& pdf, bool links)
    {
        ASSERT_NE(Tool("qpdf --check " + Quoted(pdf)).find("No syntax or stream encoding errors"), std::string::npos);
        const Read read = ReadByQpdf(pdf);
        ASSERT_EQ(read.pages.size(), std::size(kRows));
        EXPECT_EQ(read.catalog.value(QStringLiteral("/Version")).toString(), QStringLiteral("/1.6"))
            << "pages in a unit of their own make a document of PDF 1.6";
        const QString root = folder_.filePath(QStringLiteral("page"));
        Tool("pdftoppm -png -scale-to-x " + std::to_string(kRendered) + " -scale-to-y " + std::to_string(kRendered) + " " +
            Quoted(pdf) + " " + Quoted(root));
        for (size_t i = 0; i < std::size(kRows); ++i) {
            const Row& row = kRows[i];
            SCOPED_TRACE(row.name);
            const QJsonObject& page = read.pages[i];
            const QJsonArray box = page.value(QStringLiteral("/MediaBox")).toArray();
            ASSERT_EQ(box.size(), 4);
            const double unit = page.contains(QStringLiteral("/UserUnit")) ? page.value(QStringLiteral("/UserUnit")).toDouble() : 1;
            EXPECT_EQ(unit, row.unit);
            EXPECT_EQ(page.contains(QStringLiteral("/UserUnit")), row.unit != 1) << "a unit of 1 is not written";
            const double width = box[2].toDouble() - box[0].toDouble();
            const double height = box[3].toDouble() - box[1].toDouble();
            EXPECT_LE(std::max(width, height), 14400.5) << "within what readers take";
            // The printed size kept, to the point Qt's engine rounds a page to.
            EXPECT_NEAR(width * unit, row.width * kPointsPerMillimetre, 1.5);
            EXPECT_NEAR(height * unit, row.height * kPointsPerMillimetre, 1.5);

            // The frame lands where it stands on the page: the content is in the page's unit.
            const QImage drawn(root + QStringLiteral("-%1.png").arg(i + 1, 1, 10, QChar(u'0')));
            ASSERT_FALSE(drawn.isNull()) << (root + QStringLiteral("-%1.png").arg(i + 1)).toStdString();
            const QRect ink = metafilepages::InkBox(drawn.convertToFormat(QImage::Format_RGB32));
            ASSERT_TRUE(ink.isValid());
            const double inset = kPaperStoreMargins + kPaperStoreFrameInset / kPixelsPerMillimetre; // millimetres
            const double sx = double(drawn.width()) / row.width;
            const double sy = double(drawn.height()) / row.height;
            EXPECT_NEAR(ink.left(), inset * sx, 3);
            EXPECT_NEAR(ink.top(), inset * sy, 3);
            EXPECT_NEAR(ink.right() + 1, (row.width - inset) * sx, 3);
            EXPECT_NEAR(ink.bottom() + 1, (row.height - inset) * sy, 3);

            // The frame's link covers the frame in the page's unit: the content's scaling does
            // not reach a page's annotations.
            if (!links)
                continue;
            const QJsonArray rect = read.links[i];
            ASSERT_EQ(rect.size(), 4);
            const double k = kPointsPerMillimetre / unit; // millimetres to the page's unit
            EXPECT_NEAR(rect[0].toDouble(), inset * k, 1);
            EXPECT_NEAR(rect[1].toDouble(), inset * k, 1);
            EXPECT_NEAR(rect[2].toDouble(), (row.width - inset) * k, 1);
            EXPECT_NEAR(rect[3].toDouble(), (row.height - inset) * k, 1);
        }
    }

    EngineServicesScope printers_;
    QTemporaryDir folder_;
    std::unique_ptr<PreparedReport> prepared_;
};

} // namespace

TEST_P(LargePages, TheExportWritesAPagePastWhatReadersTakeInAUnitOfItsOwn)
{
    Check(Exported(), true);
}

TEST_P(LargePages, PrintingIntoAPdfFileWritesAPagePastWhatReadersTakeInAUnitOfItsOwn)
{
    Check(Printed(), false);
}

TEST_P(LargePages, PrintingIntoAFileThroughAQueueWritesAPagePastWhatReadersTakeInAUnitOfItsOwn)
{
    Check(PrintedThroughAQueue(), false);
}

DAX_INSTANTIATE_UNDER_LOCALES(LargePages);

} // namespace largepagestest
