// The PDF export through the real export road, over prepared pages built by hand: the file's
// structure (checked by qpdf and poppler as well as by reading it), page content operators,
// the fonts (embedded subsets whose text comes back exactly), numbers under a Russian
// locale, the export texts, and rptool export as a user runs it.

#include "EngineFixtures.h"
#include "ExportFixtures.h"
#include "FileSizeLimit.h"
#include "FontTestSupport.h"
#include "GlyphLines.h"
#include "HostileFonts.h"
#include "MetafileBytes.h"
#include "PeakMemory.h"
#include "PreparedPagesBuilder.h"
#include "RecordingPaintDevice.h"
#include "RecordingSink.h"
#include "RenderedPictures.h"
#include "ReportFakes.h"
#include "RtlFallbackChecks.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/core/NumberText.h"
#include "report/core/PropertyRegistry.h"
#include "report/model/rpXMLSerializer.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportPDF.h"
#include "report/export/rpmd5.h"
#include "report/model/rpChBox.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpRes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>



#include <functional>
#include <map>
#include <set>
#include <string_view>

using namespace enginetest;
using exportfixtures::OneBandPages;

namespace {

const QString kGuid = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");

TrpMemoView* Memo(TrpBand& band, const QString& name, double left, double top, double width, double height,
                  const QString& text, const QString& font = QStringLiteral("Arial"))
{
    TrpMemoView* memo = AddMemo(&band, name, left, top, width, height, text);
    memo->Font().SetName(font);
    return memo;
}

// The PDF of a store, written into memory: uncompressed, clock and identifier pinned.
QByteArray ExportPdf(TrpReport& report, const std::function<void(TrpPDFExport&)>& set = {}, bool* result = nullptr)
{
    const reporttest::FixedReportClock clock(46000.5);
    std::unique_ptr<TrpPDFExport> filter = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
    filter->ShowDialog = false;
    filter->ShowProgress = false;
    filter->Compressed = false;
    filter->GuidText = [] { return kGuid; };
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    filter->Stream = &buffer;
    if (set)
        set(*filter);
    const bool exported = report.Export(filter.get());
    if (result != nullptr)
        *result = exported;
    else
        EXPECT_TRUE(exported) << report.Errors().join(u'\n').toStdString();
    return buffer.data();
}

QByteArray ExportPdf(PreparedReport& prepared, const std::function<void(TrpPDFExport&)>& set = {},
                     bool* result = nullptr)
{
    return ExportPdf(prepared.Report(), set, result);
}

struct Tool {
    int status = -1;
    std::string output;
};

// A poppler or qpdf command over the PDF bytes, written to a temporary file.
Tool RunOnPdf(const std::string& command, const QByteArray& pdf, const std::string& after = {})
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("t.pdf"));
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    Tool tool;
    tool.status = testsupport::RunCommand(command + " '" + name.toStdString() + "' " + after, tool.output);
    return tool;
}

// Page 1 of the PDF as poppler renders it at `dpi` (a null image when it cannot).
QImage RenderedPage(const QByteArray& pdf, int dpi)
{
    QTemporaryDir folder;
    const QString root = folder.filePath(QStringLiteral("r"));
    const Tool render = RunOnPdf("pdftoppm -r " + std::to_string(dpi) + " -png -singlefile", pdf, "'" + root.toStdString() + "'");
    EXPECT_EQ(render.status, 0) << render.output;
    return QImage(root + QStringLiteral(".png"));
}

// Every cross-reference entry points at its "n 0 obj".
void ExpectXRefPointsAtObjects(const QByteArray& pdf)
{
    const qsizetype xref = pdf.lastIndexOf("\r\nxref\r\n");
    ASSERT_GT(xref, 0);
    const QList<QByteArray> lines = pdf.mid(xref + 2).split('\n');
    ASSERT_GE(lines.size(), 3);
    const int size = lines[1].trimmed().split(' ').value(1).toInt();
    ASSERT_GT(size, 1);
    for (int n = 1; n < size; ++n) {
        const qsizetype offset = lines[2 + n].left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(n) + " 0 obj\r\n")) << "object " << n;
    }
    const QByteArray start = pdf.mid(pdf.lastIndexOf("startxref\r\n") + 11).split('\r').value(0);
    EXPECT_EQ(start.toLongLong(), xref + 2);
}

// The content stream of page N (uncompressed exports): the first stream after the (N-1)th
// page object.
QByteArray PageContent(const QByteArray& pdf, int page)
{
    qsizetype from = 0;
    for (int i = 1; i < page; ++i)
        from = pdf.indexOf("/Type /Page\r\n", from) + 1;
    const qsizetype start = pdf.indexOf("stream\r\n", from) + 8;
    const qsizetype end = pdf.indexOf("\r\nendstream", start);
    return pdf.mid(start, end - start);
}

} // namespace

// No pages make no document a reader opens (an empty page tree, which qpdf passes, poppler
// refuses: "Invalid page count 0"): the export is refused in words and writes nothing.
TEST(PdfWriter, NoPagesAreRefusedAndNothingIsWritten)
{
    PreparedReport prepared = OneBandPages(0, [](TrpBand&) {});
    bool exported = true;
    const QByteArray pdf = ExportPdf(prepared, {}, &exported);
    EXPECT_FALSE(exported);
    EXPECT_TRUE(pdf.isEmpty()) << pdf.left(40).toStdString();
    EXPECT_EQ(prepared.Report().Errors().join(u'\n').toStdString(),
              "В отчёте нет ни одной страницы: экспортировать нечего, файл не записан");
}

TEST(PdfWriter, OnePageWithOneMemo)
{
    PreparedReport prepared = OneBandPages(1, [](TrpBand& band) {
        Memo(band, QStringLiteral("M"), 10, 10, 200, 20, QStringLiteral("Часовые данные"));
    });
    const QByteArray pdf = ExportPdf(prepared, [](TrpPDFExport& f) {
        f.Title = QStringLiteral("Отчёт");
        f.Author = QStringLiteral("Автор");
    });
    ExpectXRefPointsAtObjects(pdf);
    EXPECT_TRUE(pdf.contains("/DisplayDocTitle true"));
    EXPECT_TRUE(pdf.contains("/CreationDate (D:20251209120000)\r\n")); // 46000.5
    EXPECT_TRUE(pdf.contains("/ID [<" + MD5Text(kGuid.toLatin1()) + "><"));
    // Every line ends with CR LF: no bare line feed outside binary streams.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("[^\\r]\\n")).match(QString::fromLatin1(PageContent(pdf, 1))).hasMatch());
    const Tool check = RunOnPdf("qpdf --check", pdf);
    EXPECT_EQ(check.status, 0) << check.output;
    const Tool info = RunOnPdf("pdfinfo", pdf);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("(?m)^PDF version: +1\\.5$")).match(QString::fromStdString(info.output)).hasMatch()) << info.output;
    EXPECT_NE(info.output.find("Page size:       595.5 x 842.25 pts"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Title:           Отчёт"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Author:          Автор"), std::string::npos) << info.output;
    const Tool text = RunOnPdf("pdftotext", pdf, "-");
    EXPECT_EQ(text.output.substr(0, text.output.find('\n')), "Часовые данные");
}

TEST(PdfWriter, EmptyTitleIsAByteOrderMarkOnly)
{
    PreparedReport prepared = OneBandPages(1, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 50, 20, "a"); });
    const QByteArray pdf = ExportPdf(prepared);
    EXPECT_TRUE(pdf.contains("/Title <FEFF>\r\n"));
    EXPECT_FALSE(pdf.contains("/DisplayDocTitle"));
}

TEST(PdfWriter, SecondPageListsTheFontsOfTheFirst)
{
    PreparedReport prepared = OneBandPages(
        2,
        [](TrpBand& band) {
            Memo(band, QStringLiteral("A"), 0, 0, 100, 20, "a");
            Memo(band, QStringLiteral("B"), 0, 30, 100, 20, "b", QStringLiteral("Tahoma"));
        },
        [](int page, TrpBand& band) {
            if (page == 2)
                dynamic_cast<TrpMemoView*>(band.Objects()[0])->SetText(QString());
        });
    const QByteArray pdf = ExportPdf(prepared);
    const QRegularExpression fonts(QStringLiteral("/Font << ([^>]*)>>"));
    QStringList lists;
    for (auto it = fonts.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        lists << it.next().captured(1);
    ASSERT_EQ(lists.size(), 2);
    EXPECT_TRUE(lists[0].startsWith(QStringLiteral("/F0 ")) && lists[0].contains(QStringLiteral("/F1 "))) << lists[0].toStdString();
    EXPECT_EQ(lists[1], lists[0]);
    EXPECT_FALSE(PageContent(pdf, 2).contains("/F0 "));
}

TEST(PdfWriter, AFailureOnPageThreeStillGivesACompleteFile)
{
    class Failing : public TrpPDFExport {
    public:
        using TrpPDFExport::TrpPDFExport;
        int page = 0;
        void StartPage(TrpReportPage* p, int32_t index) override
        {
            page = index;
            TrpPDFExport::StartPage(p, index);
        }
        void ExportObject(TrpComponent* object) override
        {
            TrpPDFExport::ExportObject(object);
            if (page == 2)
                throw platform::Exception("page three failed");
        }
    };
    PreparedReport prepared =
        OneBandPages(5, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 100, 20, "x"); });
    auto filter = TrpCustomExportFilter::CreateNoRegister<Failing>();
    filter->ShowDialog = false;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    filter->Stream = &buffer;
    EXPECT_FALSE(prepared.Report().Export(filter.get()));
    EXPECT_TRUE(prepared.Report().Errors().join(u' ').contains(QStringLiteral("page three failed")));
    const QByteArray pdf = buffer.data();
    EXPECT_TRUE(pdf.contains("/Count 3\r\n"));
    const Tool check = RunOnPdf("qpdf --check", pdf);
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST(PdfContent, OperatorSnippets)
{
    struct Case {
        const char* name;
        std::function<void(TrpMemoView&)> set;
        const char* expected;
        bool present;
    };
    const Case cases[] = {
        {"dash", [](TrpMemoView& m) { m.Frame().Typ = kAllFrameSides; m.Frame().TopLine().Style = fsDash; },
         "0 0 0 RG\r\n[3.00 1.50] 0 d\r\n0.75 w\r\n", true},
        {"alt dot a pixel wide as squares", [](TrpMemoView& m) { m.Frame().Typ = 1u << ftTop; m.Frame().TopLine().Style = fsAltDot; },
         "[0.75] 0 d\r\n0.75 w\r\n", true},
        {"alt dot wider as round dots", [](TrpMemoView& m) { m.Frame().Typ = 1u << ftTop; m.Frame().TopLine().Style = fsAltDot; m.Frame().TopLine().Width = 2; },
         "[0.02 2.98] 0 d\r\n1 J\r\n1.50 w\r\n", true},
        {"square as squares", [](TrpMemoView& m) { m.Frame().Typ = 1u << ftTop; m.Frame().TopLine().Style = fsSquare; },
         "[0.75] 0 d\r\n", true},
        {"empty memo has no text", [](TrpMemoView& m) { m.SetText(QString()); }, "BT", false},
        // The sides share the pen set before the top one: it is not written again.
        {"frame order top right bottom left",
         [](TrpMemoView& m) { m.Frame().Typ = kAllFrameSides; },
         "q\r\n0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n28.35 813.90 m\r\n103.35 813.90 l\r\nS\r\n103.35 813.90 m\r\n"
         "103.35 798.90 l\r\nS\r\n28.35 798.90 m\r\n103.35 798.90 l\r\nS\r\n28.35 813.90 m\r\n28.35 798.90 l\r\nS\r\n",
         true},
        {"a side's own colour, and the frame's again after it",
         [](TrpMemoView& m) { m.Frame().Typ = kAllFrameSides; m.Frame().RightLine().Color = RGBColor(255, 0, 0); },
         "S\r\n1.00 0.00 0.00 RG\r\n103.35 813.90 m\r\n103.35 798.90 l\r\nS\r\n0 0 0 RG\r\n28.35 798.90 m\r\n", true},
        {"a side's own width, its dash unchanged",
         [](TrpMemoView& m) { m.Frame().Typ = kAllFrameSides; m.Frame().RightLine().Width = 2; },
         "S\r\n1.50 w\r\n103.35 813.90 m\r\n103.35 798.90 l\r\nS\r\n0.75 w\r\n28.35 798.90 m\r\n", true},
        {"a dashed top, then solid sides",
         [](TrpMemoView& m) { m.Frame().Typ = kAllFrameSides; m.Frame().TopLine().Style = fsDash; },
         "S\r\n[] 0 d\r\n103.35 813.90 m\r\n", true},
        // The clip to the memo enlarged by its frame width only where it can cut something.
        {"text inside has no clip", [](TrpMemoView& m) { m.Frame().Typ = kAllFrameSides; }, " re\r\nW\r\nn\r\n", false},
        {"empty memo has no clip", [](TrpMemoView& m) { m.SetText(QString()); }, " re\r\nW\r\nn\r\n", false},
        {"text past the right edge is clipped",
         [](TrpMemoView& m) {
             m.WordWrap = false;
             m.SetText(QStringLiteral("Текст длиннее своей рамки"));
         },
         "q\r\n28.35 798.90 75.00 15.00 re\r\nW\r\nn\r\n", true},
        {"text below the bottom is clipped",
         [](TrpMemoView& m) { m.SetText(QStringLiteral("Текст\r\nв\r\nчетыре\r\nстроки")); },
         " re\r\nW\r\nn\r\n", true},
        {"a side wider than twice the frame is clipped",
         [](TrpMemoView& m) { m.Frame().Typ = kAllFrameSides; m.Frame().TopLine().Width = 3; },
         "q\r\n27.60 798.15 76.50 16.50 re\r\nW\r\nn\r\n", true},
        {"underlines are clipped", [](TrpMemoView& m) { m.Underlines = true; }, " re\r\nW\r\nn\r\n", true},
        {"a shadow is clipped", [](TrpMemoView& m) { m.Frame().DropShadow = true; }, " re\r\nW\r\nn\r\n", true},
        {"turned text is clipped", [](TrpMemoView& m) { m.SetRotation(90); }, " re\r\nW\r\nn\r\n", true},
        // Turned about the text's lower left corner, as the preview turns it.
        {"rotation 90 from the text's corner",
         [](TrpMemoView& m) { m.SetRotation(90); },
         "0.00 1.00 -1.00 0.00 29.76 799.53 cm\r\n", true},
        {"rotation 30 by width and height",
         [](TrpMemoView& m) { m.SetRotation(30); },
         "0.87 0.50 -0.50 0.87 ", true},
        {"underlines",
         [](TrpMemoView& m) { m.Underlines = true; },
         " l\r\nS\r\n", true},
        // The shadow's strips filled beside the box, which keeps its own width less the shadow.
        {"shadow",
         [](TrpMemoView& m) { m.Frame().DropShadow = true; },
         "0 0 0 rg\r\n100.35 798.90 3.00 12.00 re\r\nf\r\n", true},
        // A style-ignoring name is drawn in the face of its style, as the preview draws it:
        // nothing is simulated on top.
        {"bold of a style-ignoring name not simulated", [](TrpMemoView& m) {
             m.Font().SetName(QStringLiteral("MS UI Gothic"));
             m.Font().SetStyle(kTextStyleBold);
         },
         "2 Tr", false},
        {"italic of a style-ignoring name not simulated", [](TrpMemoView& m) {
             m.Font().SetName(QStringLiteral("MS UI Gothic"));
             m.Font().SetStyle(kTextStyleItalic);
         },
         " Tm\r\n", false},
        {"real bold not simulated", [](TrpMemoView& m) { m.Font().SetStyle(kTextStyleBold); }, "2 Tr", false},
        // A made-up bold ("DejaVu Sans Light" has one extra-light face) strokes its outlines
        // solid: after a dashed frame side the pattern is set solid again, where none is in
        // force nothing is set.
        {"made-up bold after a dashed side strokes solid",
         [](TrpMemoView& m) {
             m.Font().SetName(QStringLiteral("DejaVu Sans Light"));
             m.Font().SetStyle(kTextStyleBold);
             m.Frame().Typ = 1u << ftTop;
             m.Frame().TopLine().Style = fsDash;
         },
         "l\r\nS\r\n[] 0 d\r\n", true},
        {"made-up bold with no dash in force sets none",
         [](TrpMemoView& m) {
             m.Font().SetName(QStringLiteral("DejaVu Sans Light"));
             m.Font().SetStyle(kTextStyleBold);
         },
         "[] 0 d", false},
        // A slanted run's matrix places it: no move before it.
        {"made-up italic has no move before its matrix",
         [](TrpMemoView& m) {
             m.Font().SetName(QStringLiteral("DejaVu Sans Light"));
             m.Font().SetStyle(kTextStyleItalic);
         },
         " Td\r\n", false},
    };
    for (const Case& c : cases) {
        PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
            TrpMemoView* memo = Memo(band, QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("Текст"));
            c.set(*memo);
        });
        const QByteArray content = PageContent(ExportPdf(prepared), 1);
        EXPECT_EQ(content.contains(c.expected), c.present) << c.name << "\n" << content.toStdString();
    }
}

TEST(PdfContent, Colours)
{
    EXPECT_EQ(TrpPDFExport::PageColorText(RGBColor(0, 13, 128)), "0 0.05 0.50");
    EXPECT_EQ(TrpPDFExport::PageColorText(RGBColor(255, 254, 0)), "1 0.99 0");
    TrpPDFExport& filter = *TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>().release();
    std::unique_ptr<TrpPDFExport> owned(&filter);
    EXPECT_EQ(filter.ColorText(RGBColor(0, 13, 128)), "0.00 0.05 0.50");
    EXPECT_EQ(filter.ColorText(RGBColor(255, 254, 0)), "1.00 1.00 0.00");
    EXPECT_EQ(filter.ColorText(0), "0 0 0");
    EXPECT_EQ(filter.ColorText(0xFFFFFF), "1 1 1");
}

// Hundreds of memos of distinct sizes on one page: each memo's clip rectangle (kept for its
// underlines) carries its own width and height, and its frame's top line runs from its own
// left to its own right, whatever numbers the page wrote before (the writer remembers the
// texts of numbers it has written).
TEST(PdfContent, EveryMemoWritesItsOwnNumbers)
{
    constexpr int kMemos = 600;
    const auto width = [](int i) { return 10 + i * 0.37; };
    const auto height = [](int i) { return 5 + (i * 7 % 13) * 0.53; };
    PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
        for (int i = 0; i < kMemos; ++i) {
            TrpMemoView* memo = Memo(band, QStringLiteral("M%1").arg(i), (i % 40) * 17.3, (i / 40) * 11.1, width(i),
                                     height(i), QString());
            memo->Frame().Typ = kAllFrameSides;
            memo->Underlines = true;
        }
    });
    const QString content = QString::fromLatin1(PageContent(ExportPdf(prepared), 1));
    const QRegularExpression memoStart(QStringLiteral(
        R"(q\r\n(\S+) (\S+) (\S+) (\S+) re\r\nW\r\nn\r\n0 0 0 RG\r\n\[\] 0 d\r\n0\.75 w\r\n)"
        R"((\S+) (\S+) m\r\n(\S+) (\S+) l\r\n)"));
    int i = 0;
    for (auto it = memoStart.globalMatch(content); it.hasNext(); ++i) {
        const QRegularExpressionMatch m = it.next();
        ASSERT_LT(i, kMemos);
        const double f = 1; // the frame's width
        EXPECT_EQ(m.captured(3), FloatToFixedText((2 * f + width(i)) * 0.75, 2, u'.')) << "memo " << i;
        EXPECT_EQ(m.captured(4), FloatToFixedText((2 * f + height(i)) * 0.75, 2, u'.')) << "memo " << i;
        // The top line: from the memo's left edge, which lies f * 0.75 right of the clip's, to
        // its right edge, at the clip's top less f * 0.75.
        EXPECT_NEAR(m.captured(5).toDouble(), m.captured(1).toDouble() + f * 0.75, 0.011) << "memo " << i;
        EXPECT_NEAR(m.captured(7).toDouble() - m.captured(5).toDouble(), width(i) * 0.75, 0.011) << "memo " << i;
        EXPECT_EQ(m.captured(6), m.captured(8)) << "memo " << i;
        EXPECT_NEAR(m.captured(6).toDouble(),
                    m.captured(2).toDouble() + m.captured(4).toDouble() - f * 0.75, 0.011) << "memo " << i;
    }
    EXPECT_EQ(i, kMemos);
}

// A table page as reports make them (framed cells of right-aligned numbers, filled and bold
// rows, sides of their own colour, width and dash, a centred title, wrapped lines) draws the
// same, pixel for pixel, without the clips that cut nothing as with every memo clipped as it
// used to be: the clips are put back into the content and both files rendered.
TEST(PdfContent, LeftOutClipsDrawTheSame)
{
    const double kMargin = 10 * 96 / 25.4; // the page's 10 mm margins in report pixels
    struct Box {
        double left, top, width, height, f;
    };
    std::vector<Box> boxes;
    PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
        const auto add = [&](double left, double top, double width, double height, const QString& text) {
            TrpMemoView* memo = Memo(band, QStringLiteral("M%1").arg(boxes.size()), left, top, width, height, text);
            boxes.push_back({left, top, width, height, 0});
            return memo;
        };
        TrpMemoView* title = add(0, 0, 700, 30, QStringLiteral("Часовой архив теплосчётчика"));
        title->HAlign = haCenter;
        title->Font().SetSize(14);
        title->Font().SetStyle(kTextStyleBold);
        add(0, 32, 300, 60, QStringLiteral("Строки, перенесённые по словам, остаются внутри своей рамки."))
            ->Font()
            .SetSize(9);
        for (int row = 0; row < 24; ++row)
            for (int column = 0; column < 9; ++column) {
                TrpMemoView* cell = add(column * 41.7, 100 + row * 19, 41.7, 19,
                                        QString::number(row * 12.345 + column * 98.76, 'f', 2));
                cell->HAlign = haRight;
                cell->VAlign = vaCenter;
                cell->Font().SetSize(7);
                cell->Frame().Typ = kAllFrameSides;
                if (row % 5 == 0)
                    cell->Color = RGBColor(230, 240, 255);
                if (row % 7 == 0)
                    cell->Font().SetStyle(kTextStyleBold);
                if (column == 4)
                    cell->Frame().RightLine().Color = RGBColor(200, 0, 0);
                if (column == 5)
                    cell->Frame().BottomLine().Style = fsDash;
                if (row == 3) {
                    cell->Frame().SetWidth(2);
                    cell->Frame().LeftLine().Width = 3;
                }
                boxes.back().f = cell->Frame().Width();
            }
        // Too long for its cell: keeps its clip.
        TrpMemoView* overflowing = add(400, 600, 60, 19, QStringLiteral("Текст длиннее своей ячейки"));
        overflowing->WordWrap = false;
    });
    const QByteArray pdf = ExportPdf(prepared);
    const QByteArray content = PageContent(pdf, 1);
    // The overflowing memo is the one clipped: to its frame, and its text within its text's box.
    ASSERT_EQ(content.count("q\r\n"), static_cast<qsizetype>(boxes.size()) + 1);
    EXPECT_EQ(content.count(" re\r\nW\r\nn\r\n"), 2) << "only the overflowing memo is clipped";

    // Every memo clipped: the clip goes back after each memo's "q" that lacks one.
    QByteArray clipped;
    qsizetype from = 0;
    for (const Box& box : boxes) {
        const qsizetype q = content.indexOf("q\r\n", from);
        clipped += content.mid(from, q + 3 - from);
        from = q + 3;
        if (content.mid(from, content.indexOf("\r\n", from) - from).endsWith(" re"))
            continue;
        const auto fixed = [](double value) { return FloatToFixedText(value, 2, u'.').toLatin1(); };
        const double f = box.f;
        clipped += fixed((kMargin + box.left - f) * 0.75) + ' ' + fixed(1123 * 0.75 - (kMargin + box.top + box.height + f) * 0.75) +
                   ' ' + fixed((2 * f + box.width) * 0.75) + ' ' + fixed((2 * f + box.height) * 0.75) + " re\r\nW\r\nn\r\n";
    }
    clipped += content.mid(from);
    const qsizetype start = pdf.indexOf(content);
    QByteArray before = pdf.left(start) + clipped + pdf.mid(start + content.size());
    const qsizetype length = before.lastIndexOf("/Length ", start);
    const qsizetype lengthEnd = before.indexOf(' ', length + 8);
    before.replace(length + 8, lengthEnd - length - 8, QByteArray::number(clipped.size()));

    QTemporaryDir folder;
    const auto render = [&](const QByteArray& file, const QString& name) {
        const QString pdfName = folder.filePath(name + QStringLiteral(".pdf"));
        const QString fixedName = folder.filePath(name + QStringLiteral("-fixed.pdf"));
        QFile out(pdfName);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        // qpdf writes the cross-reference table anew for the file whose content grew.
        std::string output;
        const int status = testsupport::RunCommand("qpdf '" + pdfName.toStdString() + "' '" + fixedName.toStdString() + "'", output);
        EXPECT_TRUE(status == 0 || status == 3 * 256 || status == 3) << output;
        EXPECT_EQ(testsupport::RunCommand("pdftoppm -r 150 -png -singlefile '" + fixedName.toStdString() + "' '" +
                                              folder.filePath(name).toStdString() + "'",
                                          output),
                  0)
            << output;
        return QImage(folder.filePath(name + QStringLiteral(".png")));
    };
    const QImage now = render(pdf, QStringLiteral("now"));
    const QImage all = render(before, QStringLiteral("all"));
    ASSERT_FALSE(now.isNull());
    ASSERT_EQ(now.size(), all.size());
    int differing = 0;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x)
            differing += now.pixel(x, y) != all.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);

    // The comparison sees a clip that does cut: without the overflowing memo's clips (its frame's
    // and its text's), pixels change.
    QByteArray unclipped = pdf;
    for (qsizetype kept = unclipped.indexOf(" re\r\nW\r\nn\r\n", start); kept >= 0;
         kept = unclipped.indexOf(" re\r\nW\r\nn\r\n", kept + 11)) {
        const qsizetype keptStart = unclipped.lastIndexOf("\r\n", kept) + 2;
        unclipped.replace(keptStart, kept + 11 - keptStart, QByteArray(kept + 11 - keptStart, ' '));
    }
    EXPECT_NE(render(unclipped, QStringLiteral("unclipped")), now);
}

class PdfNumbers : public testsupport::UnderLocale {};

TEST_P(PdfNumbers, FixedEqualsTheFormatter)
{
    const double values[] = {0.125, -0.125, 2.675, 0, 1e9 + 0.005, 1e-9, -3, 0.75 * 2, 123456.785};
    for (double v : values)
        EXPECT_EQ(TrpPDFExport::Fixed(v), FloatToFixedText(v, 2, u'.').toLatin1()) << v;
    EXPECT_EQ(TrpPDFExport::Fixed(0.125), "0.13");
    EXPECT_EQ(TrpPDFExport::Fixed(-0.125), "-0.13");
    EXPECT_EQ(TrpPDFExport::Fixed(2.675), "2.68");
    EXPECT_EQ(TrpPDFExport::Fixed(-3), "-3.00");
}

DAX_INSTANTIATE_UNDER_LOCALES(PdfNumbers);

TEST(PdfFonts, EmbeddedSubsetsGiveTheTextBack)
{
    const QString russian = QStringLiteral("Часовые данные: ёмкость");
    const QString combined = QStringLiteral("и\u0306");
    const QString gothic = QString::fromUcs4(U"\U00010300\U00010301");
    PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
        Memo(band, QStringLiteral("R"), 0, 0, 400, 20, russian);
        Memo(band, QStringLiteral("B"), 0, 30, 400, 20, russian)->Font().SetStyle(kTextStyleBold);
        Memo(band, QStringLiteral("C"), 0, 60, 400, 20, combined);
        Memo(band, QStringLiteral("G"), 0, 90, 400, 20, gothic, QStringLiteral("Tahoma"));
    });
    const QByteArray pdf = ExportPdf(prepared, [](TrpPDFExport& f) { f.Compressed = true; });
    const Tool check = RunOnPdf("qpdf --check", pdf);
    EXPECT_EQ(check.status, 0) << check.output;
    const Tool fonts = RunOnPdf("pdffonts", pdf);
    const QStringList rows = QString::fromStdString(fonts.output).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(rows.size(), 3) << fonts.output; // Arial, Arial bold, DejaVu Sans
    for (const QString& row : rows) {
        const QStringList cells = row.split(u' ', Qt::SkipEmptyParts);
        EXPECT_EQ(cells.mid(cells.size() - 5, 3), (QStringList{"yes", "yes", "yes"})) << row.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")).match(row).hasMatch()) << row.toStdString();
    }
    EXPECT_TRUE(fonts.output.find("+Arial,Bold ") != std::string::npos) << fonts.output;
    const Tool text = RunOnPdf("pdftotext", pdf, "-");
    const QStringList lines = QString::fromStdString(text.output).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4) << text.output;
    EXPECT_EQ(lines[0], russian);
    EXPECT_EQ(lines[1], russian);
    EXPECT_EQ(lines[2].normalized(QString::NormalizationForm_D), combined);
    EXPECT_EQ(lines[3], gothic);
}

// Characters the face lacks are drawn as its missing-glyph box, one glyph for all of them:
// the text still copies back as it was written, each missing character as itself, also
// from a protected file.
// The embedded subsets are fonts of their own: fontTools reads each whole, with the glyphs and
// the character map of the text it was made for.
TEST(PdfFonts, EmbeddedSubsetsReadWholeInFontTools)
{
    const QString russian = QStringLiteral("Часовые данные: ёмкость");
    const QString other = QStringLiteral("Ёмкость ǖ №12 ") + QString::fromUcs4(U"\U00010300");
    PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
        Memo(band, QStringLiteral("R"), 0, 0, 400, 20, russian);
        Memo(band, QStringLiteral("G"), 0, 30, 400, 20, other, QStringLiteral("Tahoma"));
    });
    const std::map<QByteArray, QByteArray> fonts =
        fonttest::EmbeddedFonts(ExportPdf(prepared, [](TrpPDFExport& f) { f.Compressed = false; }));
    ASSERT_EQ(fonts.size(), 2u);
    QTemporaryDir folder;
    for (const auto& [name, file] : fonts) {
        SCOPED_TRACE(name.toStdString());
        const bool arial = name.endsWith("+Arial");
        ASSERT_TRUE(arial || name.endsWith("+Tahoma"));
        const std::string subset = folder.filePath(QString::fromLatin1(name)).toStdString();
        fonttest::WriteBytes(subset, fonttest::Bytes(file.begin(), file.end()));
        const std::string verdict = fonttest::CheckSubsetFile(arial ? fonttest::kLiberationSans : fonttest::kDejaVuSans,
                                                              subset, (arial ? russian : other).toStdString());
        EXPECT_EQ(verdict.rfind("subset ok", 0), 0u) << verdict;
    }
}

// Every subset of a document has a tag of its own, also two subsets of one face with the same
// glyphs made for two report fonts; and the same report gives the same tags every time.
TEST(PdfFonts, EverySubsetHasATagOfItsOwnAndTheSameEveryTime)
{
    PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
        int n = 0;
        for (const char* font : {"Tahoma", "Verdana", "Courier New", "Arial"}) {
            Memo(band, QStringLiteral("M%1").arg(n), 0, 30 * n, 400, 20, QStringLiteral("Итого"), QString::fromLatin1(font));
            ++n;
        }
    });
    const auto tags = [&] {
        const Tool fonts = RunOnPdf("pdffonts", ExportPdf(prepared));
        std::vector<std::string> names;
        for (const QString& row : QString::fromStdString(fonts.output).split(u'\n', Qt::SkipEmptyParts).mid(2)) {
            const QStringList cells = row.split(u' ', Qt::SkipEmptyParts);
            EXPECT_EQ(cells.mid(cells.size() - 5, 3), (QStringList{"yes", "yes", "yes"})) << row.toStdString();
            names.push_back(cells.front().toStdString());
        }
        return names;
    };
    const std::vector<std::string> first = tags();
    ASSERT_EQ(first.size(), 4u);
    std::set<std::string> distinct;
    for (const std::string& name : first) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")).match(QString::fromStdString(name)).hasMatch())
            << name;
        distinct.insert(name.substr(0, 6));
    }
    EXPECT_EQ(distinct.size(), 4u) << "Tahoma, Verdana and Courier New are all DejaVu Sans here";
    EXPECT_EQ(tags(), first);
}

TEST(PdfFonts, CharactersTheFaceLacksCopyBackAsWritten)
{
    const QString lines[] = {QStringLiteral("✓ Да ☐ Нет"), QStringLiteral("☐ Нет ✓ Да"), QStringLiteral("Узел №1 ☑")};
    PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
        int n = 0;
        for (const QString& line : lines) {
            Memo(band, QStringLiteral("M%1").arg(n), 0, n * 30, 400, 20, line);
            ++n;
        }
    });
    for (const bool protect : {false, true}) {
        SCOPED_TRACE(protect);
        const QByteArray pdf = ExportPdf(prepared, [&](TrpPDFExport& f) {
            if (protect)
                f.UserPassword = QStringLiteral("u1");
        });
        const Tool text = RunOnPdf(protect ? "pdftotext -upw u1" : "pdftotext", pdf, "-");
        EXPECT_EQ(text.status, 0) << text.output;
        EXPECT_EQ(QString::fromStdString(text.output).split(u'\n', Qt::SkipEmptyParts).mid(0, 3).join(u'|').toStdString(),
                  QStringList(std::begin(lines), std::end(lines)).join(u'|').toStdString());
    }
}


// A report may name hundreds of fonts that one face draws (every name but a few is DejaVu
// Sans): each is a font of the document, but the face's outlines are held once, not once per
// name (a hostile report of ten thousand names took gigabytes and was killed).
TEST(PdfFonts, FontsOfOneFaceShareItsTables)
{
    constexpr int kNames = 400;
    PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
        for (int i = 0; i < kNames; ++i)
            Memo(band, QStringLiteral("M%1").arg(i), (i % 8) * 90, (i / 8) * 4, 88, 4, QStringLiteral("Ш"),
                 QStringLiteral("Шрифт %1").arg(i));
    });
    ExportPdf(prepared); // the face read and measured once before
    if (!testsupport::ResetPeakResident() || testsupport::PeakResidentBytes() == 0)
        GTEST_SKIP() << "the system does not tell the peak memory";
    const uint64_t before = testsupport::PeakResidentBytes();
    const QByteArray pdf = ExportPdf(prepared, [](TrpPDFExport& f) { f.Compressed = true; });
    const uint64_t grown = testsupport::PeakGrowth(before) / 1024;
    const Tool fonts = RunOnPdf("pdffonts", pdf);
    EXPECT_EQ(QString::fromStdString(fonts.output).count(QStringLiteral("CID TrueType")), kNames);
    // The outlines of DejaVu Sans alone are over 600 KiB.
    EXPECT_LT(grown, 100u * 1024) << grown << " KiB for " << kNames << " fonts";
}

TEST(PdfFonts, GlyphsAndWidthsAreTheLayoutsOwn)
{
    const QString texts[] = {QStringLiteral("Hello"), QStringLiteral("Съешь ещё"), QStringLiteral("и\u0306"),
                             QString::fromUcs4(U"\U00010300")};
    for (const QString& text : texts) {
        TrpPDFFont font(QStringLiteral("Tahoma"), false, false);
        const QByteArray hex = font.RemapString(text);
        const QRawFont raw = ReportRawFont(ResolveReportFont(u"Tahoma", false, false), 12);
        QList<quint32> glyphs = raw.glyphIndexesForString(text);
        QByteArray expected;
        for (quint32 g : glyphs)
            expected += QByteArray::number(g, 16).toUpper().rightJustified(4, '0');
        EXPECT_EQ(hex, expected) << text.toStdString();
        const QRawFont em(ReportFontData(font.Face), 2048, QFont::PreferNoHinting);
        const QList<QPointF> advances = em.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            EXPECT_NEAR(font.GlyphWidth(static_cast<uint16_t>(glyphs[i])), advances[i].x() * 1000 / 2048, 0.5001)
                << text.toStdString();
    }
}

TEST(PdfFonts, ItalicAngleInDegrees)
{
    TrpPDFFont italic(QStringLiteral("Arial"), false, true);
    EXPECT_DOUBLE_EQ(italic.FontMetrics().ItalicAngle, -12);
}

// Every style of a font is as heavy in the PDF as the preview draws it: the ink of each memo,
// rendered by poppler, against the ink of the preview's own drawing. The names whose style
// is not part of their PDF name ("MS UI Gothic") come first in bold italic, so that their
// regular, bold and italic memos meet a font of another style already in the document.
TEST(PdfFonts, EveryStyleIsAsHeavyAsThePreviewDrawsIt)
{
    constexpr int kStyles[] = {kTextStyleBold | kTextStyleItalic, 0, kTextStyleBold, kTextStyleItalic};
    const QString names[] = {QStringLiteral("MS UI Gothic"), QStringLiteral("ＭＳ 明朝"), QStringLiteral("Arial")};
    constexpr double kPitch = 40; // one memo per strip of the page, 20 pixels high
    PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
        int n = 0;
        for (const QString& name : names)
            for (const int style : kStyles) {
                TrpMemoView* memo = Memo(band, QStringLiteral("M%1").arg(n), 20, n * kPitch, 400, 20,
                                         QStringLiteral("Шрифт Gothic 1234"), name);
                memo->Font().SetSize(12);
                memo->Font().SetStyle(style);
                ++n;
            }
        band.SetHeight(n * kPitch);
    });
    constexpr double kScale = 2; // 192 dots per inch
    QImage preview(static_cast<int>(794 * kScale), static_cast<int>(1123 * kScale), QImage::Format_RGB32);
    preview.setDotsPerMeterX(static_cast<int>(96 * kScale / 0.0254));
    preview.setDotsPerMeterY(static_cast<int>(96 * kScale / 0.0254));
    preview.fill(Qt::white);
    {
        QPainter painter(&preview);
        TrpDrawContext context;
        context.Printing = true;
        prepared.Store().DrawPage(0, painter, kScale, kScale, 0, 0, context);
    }
    const QImage exported = RenderedPage(ExportPdf(prepared), 192);
    ASSERT_FALSE(exported.isNull());
    const auto ink = [](const QImage& image, int from, int to) {
        double sum = 0;
        for (int y = std::max(0, from); y < std::min(to, image.height()); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += 255 - qGray(image.pixel(x, y));
        return sum;
    };
    // The strips start a quarter pitch above the first memo's ink.
    int first = 0;
    while (first < preview.height() && ink(preview, first, first + 1) == 0)
        ++first;
    const int start = first - static_cast<int>(kPitch * kScale / 4);
    int n = 0;
    for (const QString& name : names)
        for (const int style : kStyles) {
            const int from = start + static_cast<int>(n * kPitch * kScale);
            const int to = from + static_cast<int>(kPitch * kScale);
            const double drawn = ink(preview, from, to);
            ASSERT_GT(drawn, 0) << name.toStdString() << " style " << style;
            EXPECT_NEAR(ink(exported, from, to) / drawn, 1.0, 0.1) << name.toStdString() << " style " << style;
            ++n;
        }
}

TEST(ExportTexts, PackTexts)
{
    ExportRuntime::init();
    TrpResources& res = GetResourcesInstance();
    EXPECT_EQ(res.Get(u"PDFexport"), QStringLiteral("Документ PDF"));
    EXPECT_EQ(res.Get(u"9999"), QStringLiteral("9999"));
    EXPECT_EQ(res.Get(u"8707"), QStringLiteral("Файл Adobe PDF (*.pdf)|*.pdf"));
    // No key of the pack is in the other blocks.
    const auto keys = [](const QString& name) {
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        QSet<QString> result;
        const QRegularExpression entry(QStringLiteral("<StrRes Name=\"([^\"]*)\""));
        for (auto it = entry.globalMatch(text); it.hasNext();)
            result.insert(it.next().captured(1));
        return result;
    };
    const QSet<QString> pack = keys(QStringLiteral(":/report/export/rpExportStrings.xml"));
    EXPECT_EQ(pack.size(), 247);
    for (const char* other : {":/report/model/rpRes.xml", ":/report/model/rpModelRes.xml",
                              ":/report/engine/rpEngineRes.xml", ":/report/export/rpExportRes.xml"})
        EXPECT_TRUE(keys(QString::fromLatin1(other)).intersect(pack).isEmpty()) << other;
    TrpPDFExport filter(TrpNoRegister{});
    EXPECT_EQ(filter.GetDescription(), QStringLiteral("Документ PDF"));
    EXPECT_EQ(filter.DefaultExt, QStringLiteral(".pdf"));
    EXPECT_EQ(filter.ClassName(), QStringLiteral("TrpPDFExport"));
}

// The pack holds exactly the keys of the export windows' list, in that list's order, each
// with a text of its own (none reads as its key).
TEST(ExportTexts, PackHoldsEveryKeyInOrder)
{
    ExportRuntime::init();
    QFile list(QStringLiteral(DAX_EXPORT_DATA "/export-texts-keys.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QStringList expected = QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), 247);
    QFile pack(QStringLiteral(":/report/export/rpExportStrings.xml"));
    ASSERT_TRUE(pack.open(QIODevice::ReadOnly));
    QStringList actual;
    const QRegularExpression entry(QStringLiteral("<StrRes Name=\"([^\"]*)\" Text=\"([^\"]*)\""));
    for (auto it = entry.globalMatch(QString::fromUtf8(pack.readAll())); it.hasNext();) {
        const auto match = it.next();
        actual << match.captured(1);
        EXPECT_FALSE(match.captured(2).isEmpty()) << match.captured(1).toStdString();
    }
    EXPECT_EQ(actual, expected);
    for (const QString& key : expected)
        EXPECT_NE(GetResourcesInstance().Get(key), key) << key.toStdString();
}

namespace {

testsupport::ProgramRun Rptool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::RunProgram(argv);
}

} // namespace

TEST(RptoolExport, ArchiveEndToEnd)
{
    QTemporaryDir folder;
    const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
    const std::string zp3 = folder.filePath(QStringLiteral("a.zp3")).toStdString();
    const std::string pdf = folder.filePath(QStringLiteral("a.pdf")).toStdString();
    const auto prepare =
        Rptool({"prepare", data + "/archive.zi3", "--csv", "Hours=" + data + "/hours.csv", "--out", zp3});
    ASSERT_EQ(prepare.status, 0) << prepare.err;
    const auto run = Rptool({"export", zp3, "--format", "pdf", "--out", pdf, "--set", "Title=Архив"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("qpdf --check '" + pdf + "'", output), 0) << output;
    testsupport::RunCommand("pdftotext -f 1 -l 1 '" + pdf + "' -", output);
    EXPECT_EQ(output.substr(0, output.find('\n')), "Часовые данные");
    testsupport::RunCommand("pdfinfo '" + pdf + "'", output);
    EXPECT_NE(output.find("Title:           Архив"), std::string::npos) << output;

    const auto pages = Rptool({"export", zp3, "--format", "pdf", "--out", pdf, "--pages", "2-3"});
    ASSERT_EQ(pages.status, 0) << pages.err;
    testsupport::RunCommand("pdfinfo '" + pdf + "'", output);
    EXPECT_NE(output.find("Pages:           2"), std::string::npos) << output;
}

// Memos in Arabic, Hebrew and Hebrew with digits and Latin, right-to-left reading on and off,
// in every alignment: each line's glyphs stand left to right as the bidirectional algorithm
// orders them, Arabic letters in their joined forms (the font's own presentation-form glyphs,
// a lam-alef ligature among them), the subset holds those very glyphs, and the text reads
// back in the order it was written.
TEST(RptoolExport, RightToLeftTextIsShapedOrderedAndReadsBackAsWritten)
{
    QTemporaryDir folder;
    const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
    const std::string zp3 = folder.filePath(QStringLiteral("rtl.zp3")).toStdString();
    const std::string pdf = folder.filePath(QStringLiteral("rtl.pdf")).toStdString();
    const auto prepare = Rptool({"prepare", data + "/../../engine/data/reports/rtl.zi3", "--out", zp3});
    ASSERT_EQ(prepare.status, 0) << prepare.err;
    const auto run = Rptool({"export", zp3, "--format", "pdf", "--out", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("qpdf --check '" + pdf + "'", output), 0) << output;

    // Left to right as the page shows them; Arabic in the presentation forms whose glyphs the
    // shaping must pick (isolated letters keep their nominal glyph in this font).
    const std::vector<std::string> visual = {
        "\uFEE2\uFEDC\uFEF4\uFEE0\uFECB \u0645\uFEFC\uFEB4\uFEDF\u0627", // السلام عليكم, reading on and off
        "\u05DD\u05DC\u05D5\u05E2 \u05DD\u05D5\u05DC\u05E9",             // שלום עולם
        "\u05DD\u05DC\u05D5\u05E2 abc 123 \u05DD\u05D5\u05DC\u05E9",     // right-to-left reading
        "123 \u05DD\u05D5\u05DC\u05E9 abc \u05DD\u05DC\u05D5\u05E2",     // left-to-right reading
        "42 \u062F\uFEAA\uFECC\uFEDF\u0627",                               // العدد 42
    };
    std::string error;
    QStringList shown;
    for (const glyphlines::Line& line : glyphlines::OfPdf(DAX_EXPORT_TOOLS, pdf, true, error)) {
        shown << glyphlines::Visual(line);
        for (const glyphlines::Glyph& glyph : line)
            EXPECT_EQ(glyph.Family.toStdString(), "DejaVu Sans") << glyph.Name.toStdString();
    }
    EXPECT_EQ(error, "");
    for (const std::string& line : visual)
        EXPECT_TRUE(shown.contains(QString::fromStdString(line))) << line << "\n" << shown.join(u'\n').toStdString();

    // Copied out, the memos read as written (poppler marks the embedded left-to-right runs with
    // directional formatting characters, left out here; it orders the runs of a mixed line by
    // its own reading of the page, so those are checked word by word).
    testsupport::RunCommand("pdftotext '" + pdf + "' -", output);
    QString text = QString::fromStdString(output);
    text.remove(QRegularExpression(QStringLiteral("[\u200E\u200F\u202A-\u202E]")));
    for (const char* written : {"السلام عليكم", "שלום עולם", "العدد 42", "שלום", "עולם", "abc", "123"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(written))) << written << "\n" << output;
}

// A report its script stopped before its first page is prepared as a file of no pages (exit 0);
// exporting it, in every format, and printing it into a PDF file are refused in words with exit
// 2, and a file of the name given stays as it was; its preview shows the window saying so and
// ends with exit 2. (The PDF was written and the export answered 0: poppler refuses such a file,
// "Invalid page count 0", and the RTF had a page size of 0; printing answered 0 and "sheets=0"
// with no file and no word, and the preview ended 0 without a window.)
TEST(RptoolExport, AReportStoppedBeforeItsFirstPageIsRefusedInEveryFormat)
{
    QTemporaryDir folder;
    const auto path = [&](const QString& name) { return folder.filePath(name).toStdString(); };
    const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
    ExportRuntime::init();
    {
        TrpReport report;
        report.LoadFromFile(QString::fromStdString(data + "/archive.zi3"));
        ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join(u'\n').toStdString();
        report.SetScriptText({QStringLiteral("begin"), QStringLiteral("  Engine.StopReport"), QStringLiteral("end.")});
        report.SaveToFile(QString::fromStdString(path(QStringLiteral("stop.zi3"))));
    }
    const auto prepare = Rptool({"prepare", path(QStringLiteral("stop.zi3")), "--csv", "Hours=" + data + "/hours.csv",
                                 "--out", path(QStringLiteral("stop.zp3"))});
    ASSERT_EQ(prepare.status, 0) << prepare.err;
    const auto info = Rptool({"zp3-info", path(QStringLiteral("stop.zp3"))});
    ASSERT_EQ(info.out.substr(0, info.out.find('\n')), "pages=0") << info.out << info.err;

    for (const char* format : {"pdf", "rtf", "html", "xlsx", "print"}) {
        SCOPED_TRACE(format);
        const bool print = std::string_view(format) == "print";
        const QString out = folder.filePath(QStringLiteral("out.") + QString::fromLatin1(print ? "pdf" : format));
        {
            QFile earlier(out);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        const auto run = print ? Rptool({"print", path(QStringLiteral("stop.zp3")), "--pdf", out.toStdString()})
                               : Rptool({"export", path(QStringLiteral("stop.zp3")), "--format", format, "--out",
                                         out.toStdString()});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(print ? "В отчёте нет ни одной страницы: печатать нечего, ничего не напечатано"
                                     : "В отчёте нет ни одной страницы: экспортировать нечего, файл не записан"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find("sheets="), std::string::npos) << run.out;
        QFile kept(out);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
        kept.close();
        // Nothing else was made beside it (the HTML export's pictures, a temporary file).
        QStringList made = QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        made.removeOne(QStringLiteral("stop.zi3"));
        made.removeOne(QStringLiteral("stop.zp3"));
        EXPECT_EQ(made.join(u',').toStdString(), QFileInfo(out).fileName().toStdString());
        QFile::remove(out);
    }

    // The preview of the report itself: its window is shown, and the stop is said.
    const auto preview = Rptool({"preview", path(QStringLiteral("stop.zi3")), "--csv", "Hours=" + data + "/hours.csv",
                                 "--grab", path(QStringLiteral("stop.png"))});
    EXPECT_EQ(preview.status, 2) << preview.err;
    EXPECT_NE(preview.err.find("Отчёт остановлен сценарием, страниц нет"), std::string::npos) << preview.err;
    EXPECT_FALSE(QImage(QString::fromStdString(path(QStringLiteral("stop.png")))).isNull());
}

namespace {

// rtl-fallback.zi3 prepared and exported by rptool into `folder` as rtl-fallback.pdf.
std::string ExportRtlFallback(const QTemporaryDir& folder, const std::vector<std::string>& more = {})
{
    const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
    const std::string zp3 = folder.filePath(QStringLiteral("rtl-fallback.zp3")).toStdString();
    const std::string pdf = folder.filePath(QStringLiteral("rtl-fallback.pdf")).toStdString();
    const auto prepare = Rptool({"prepare", data + "/../../engine/data/reports/rtl-fallback.zi3", "--out", zp3});
    EXPECT_EQ(prepare.status, 0) << prepare.err;
    std::vector<std::string> arguments = {"export", zp3, "--format", "pdf", "--out", pdf};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const auto run = Rptool(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    return pdf;
}

} // namespace

// Arabic in "Arial" and "Times New Roman", whose Liberation faces have none: each line shows
// the glyphs of the face fontconfig matches for the letters (DejaVu Sans, bold for the bold
// memo) joined and in visual order, the blanks between runs of opposite direction as glyphs,
// digits, Latin and Hebrew in the memo's own face, every glyph the one the faces map to the
// letter (no missing glyph), embedded with its outline as the installed face has it; pdffonts
// lists the fallback subsets beside the report fonts; and pdftotext gives back each memo's
// words, blanks and marks as typed (the tanween and the Hebrew points on their letters).
TEST(RptoolExport, WhatTheReportFontLacksComesInTheFallbackFaceAndCopiesBackAsTyped)
{
    QTemporaryDir folder;
    const std::string pdf = ExportRtlFallback(folder);
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("qpdf --check '" + pdf + "'", output), 0) << output;

    testsupport::RunCommand("pdffonts '" + pdf + "'", output);
    for (const char* subset : {"+DejaVu Sans ", "+DejaVu Sans,Bold "}) {
        const std::size_t at = output.find(subset);
        ASSERT_NE(at, std::string::npos) << subset << "\n" << output;
        const std::string row = output.substr(at, output.find('\n', at) - at);
        EXPECT_NE(row.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos) << row;
    }

    std::string error;
    glyphlines::ExpectRtlFallbackLines(glyphlines::OfPdf(DAX_EXPORT_TOOLS, pdf, true, error));
    EXPECT_EQ(error, "");

    const std::vector<enginefixtures::RtlFallbackMemo>& memos = enginefixtures::RtlFallbackMemos();
    testsupport::RunCommand("pdftotext '" + pdf + "' -", output);
    const QStringList copied = QString::fromStdString(output).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(copied.size(), static_cast<qsizetype>(memos.size())) << output;
    for (std::size_t i = 0; i < memos.size(); ++i)
        EXPECT_EQ(glyphlines::WordsOf(copied[static_cast<qsizetype>(i)]), glyphlines::WordsOf(QString::fromUtf8(memos[i].Text)))
            << memos[i].Name << ": " << copied[static_cast<qsizetype>(i)].toStdString();
}

// Letters no installed face has (Syriac) are drawn as the memo's face's missing glyph, and the
// run gives its text back itself: as typed, whether it reads right to left or not, in a line of
// its own and beside Latin.
TEST(PdfFonts, LettersNoFaceHasCopyBackAsTyped)
{
    const char* texts[] = {"\u072B\u0720\u0721\u0710 \u0725\u0720\u0721\u0710", "abc \u072B\u0720\u0721\u0710"};
    for (const bool rightToLeft : {false, true}) {
        PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
            int top = 0;
            for (const char* text : texts) {
                Memo(band, QStringLiteral("M%1").arg(top), 10, top, 400, 20, QString::fromUtf8(text))->RTLReading =
                    rightToLeft;
                top += 30;
            }
        });
        const Tool copied = RunOnPdf("pdftotext", ExportPdf(prepared), "-");
        ASSERT_EQ(copied.status, 0) << copied.output;
        const QStringList lines = QString::fromStdString(copied.output).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2) << copied.output;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(glyphlines::WordsOf(lines[i]), glyphlines::WordsOf(QString::fromUtf8(texts[i])))
                << (rightToLeft ? "right to left: " : "left to right: ") << lines[i].toStdString();
    }
}

// A memo read right to left whose brackets are drawn mirrored, and a Latin memo with the same
// brackets, in one face, the right-to-left one first and then last: pdftotext reads each memo
// back as written in the PDF export and on paper (printed into a PDF file), whatever was drawn
// before it. A mirrored bracket is the glyph of the other bracket, and neither that glyph nor
// the other memo's bracket reads as the other's character.
TEST(PdfFonts, EveryMemoCopiesBackAsWrittenWhateverWasDrawnBefore)
{
    const QString rightToLeft = QStringLiteral("שלום (עולם) [טוב] {כן} <לא> תודה");
    const QString latin = QStringLiteral("Total (net) of [x] {y} <z> for May");
    for (const bool rightToLeftFirst : {true, false}) {
        PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
            const QString texts[2] = {rightToLeftFirst ? rightToLeft : latin, rightToLeftFirst ? latin : rightToLeft};
            for (int i = 0; i < 2; ++i) {
                TrpMemoView* memo = Memo(band, QStringLiteral("M%1").arg(i), 10, 10 + 40 * i, 500, 24, texts[i],
                                         QStringLiteral("DejaVu Sans"));
                memo->AllowExpressions = false;
                memo->RTLReading = texts[i] == rightToLeft;
                memo->HAlign = memo->RTLReading ? haRight : haLeft;
            }
        });
        QTemporaryDir folder;
        const std::string zp3 = folder.filePath(QStringLiteral("a.zp3")).toStdString();
        const std::string paper = folder.filePath(QStringLiteral("paper.pdf")).toStdString();
        QFile stored(QString::fromStdString(zp3));
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
        stored.write(enginetest::SaveStore(prepared.Store()));
        stored.close();
        const auto printed = Rptool({"print", zp3, "--pdf", paper});
        ASSERT_EQ(printed.status, 0) << printed.err;
        QFile paperFile(QString::fromStdString(paper));
        ASSERT_TRUE(paperFile.open(QIODevice::ReadOnly));
        const std::pair<const char*, QByteArray> roads[] = {{"export", ExportPdf(prepared)}, {"paper", paperFile.readAll()}};
        for (const auto& [road, pdf] : roads) {
            SCOPED_TRACE(std::string(road) + (rightToLeftFirst ? ", right to left first" : ", Latin first"));
            const Tool copied = RunOnPdf("pdftotext", pdf, "-");
            ASSERT_EQ(copied.status, 0) << copied.output;
            QStringList lines = QString::fromStdString(copied.output).split(u'\n', Qt::SkipEmptyParts);
            lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); }); // the page's end
            ASSERT_EQ(lines.size(), 2) << copied.output;
            const QString& latinLine = lines[rightToLeftFirst ? 1 : 0];
            const QString& rightToLeftLine = lines[rightToLeftFirst ? 0 : 1];
            EXPECT_EQ(latinLine.toStdString(), latin.toStdString());
            EXPECT_EQ(glyphlines::WordsOf(rightToLeftLine), glyphlines::WordsOf(rightToLeft)) << rightToLeftLine.toStdString();
        }
        // A reader that takes no /ActualText reads the export's Latin memo through the font's
        // text map alone: the glyph each bracket is drawn with maps to that bracket, though the
        // right-to-left memo drew it for the other one.
        const Tool mapped = RunOnPdf("/usr/bin/python3 " DAX_EXPORT_TOOLS "/pdf_glyph_lines.py --text-map", ExportPdf(prepared));
        ASSERT_EQ(mapped.status, 0) << mapped.output;
        const QJsonArray lines = QJsonDocument::fromJson(QByteArray::fromStdString(mapped.output)).array();
        ASSERT_EQ(lines.size(), 2) << mapped.output;
        EXPECT_EQ(lines[rightToLeftFirst ? 1 : 0].toString().toStdString(), latin.toStdString()) << mapped.output;
    }
}

// The fallback face is read with the checks of every face. A copy of DejaVu Sans in the user's
// font folder whose structures lie (a character map subtable no reader knows, an OS/2 version
// its bytes do not hold, half a cvt value; newer, so fontconfig sorts it first for Arabic) is
// embedded as a subset fontTools reads whole, with the outlines of the sound face; a copy whose
// missing glyph claims -2 contours fails the checks and is passed over for the installed face.
TEST(RptoolExport, AFallbackFaceIsReadWithTheChecksOfEveryFace)
{
    namespace hostile = testsupport::hostilefonts;
    const auto run = [](const QTemporaryDir& folder, const fonttest::Bytes& font) {
        const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
        EXPECT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("share/fonts"))));
        fonttest::WriteBytes(path("share/fonts/DejaVuSans.ttf"), font);
        const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
        const std::string rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
        const std::vector<std::string> environment = {"env", "XDG_DATA_HOME=" + path("share"),
                                                      "XDG_CACHE_HOME=" + path("cache"), rptool};
        std::vector<std::string> prepare = environment;
        prepare.insert(prepare.end(), {"prepare", data + "/../../engine/data/reports/rtl-fallback.zi3", "--out",
                                       path("a.zp3")});
        EXPECT_EQ(testsupport::RunProgram(prepare).status, 0);
        std::vector<std::string> exportPdf = environment;
        exportPdf.insert(exportPdf.end(), {"export", path("a.zp3"), "--format", "pdf", "--out", path("a.pdf"), "--set",
                                           "Compressed=False"});
        return testsupport::RunProgram(exportPdf);
    };

    QTemporaryDir lyingFolder;
    fonttest::Bytes lying = hostile::CmapWithSubtableOfFormat(fonttest::ReadBytes(fonttest::kDejaVuSans), 14);
    lying = hostile::FixChecksums(hostile::NewerRevisionUnchecked(hostile::CvtOfOddLength(hostile::OS2Version(lying, 99))));
    const auto lied = run(lyingFolder, lying);
    ASSERT_EQ(lied.status, 0) << lied.err;
    QFile pdf(lyingFolder.filePath(QStringLiteral("a.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const std::map<QByteArray, QByteArray> fonts = fonttest::EmbeddedFonts(pdf.readAll());
    const auto fallback = std::find_if(fonts.begin(), fonts.end(), [](const auto& font) { return font.first.endsWith("+DejaVu#20Sans"); });
    ASSERT_NE(fallback, fonts.end());
    const std::string subset = lyingFolder.filePath(QStringLiteral("subset.ttf")).toStdString();
    fonttest::WriteBytes(subset, fonttest::Bytes(fallback->second.begin(), fallback->second.end()));
    // The Arabic letters the regular memos draw, as the glyphs' characters.
    const QString drawn = glyphlines::ArabicOfRegularMemos();
    const std::string verdict = fonttest::CheckSubsetFile(fonttest::kDejaVuSans, subset, drawn.toStdString());
    EXPECT_EQ(verdict.rfind("subset ok", 0), 0u) << verdict;

    // The copy whose missing glyph is of no kind fails the checks: it is passed over for the
    // installed DejaVu Sans, whose outlines the subset holds, and named once, in Russian.
    QTemporaryDir brokenFolder;
    const auto passedOver =
        run(brokenFolder, hostile::FixChecksums(hostile::NewerRevisionUnchecked(
                              hostile::GlyphZeroContourCount(fonttest::ReadBytes(fonttest::kDejaVuSans), -2))));
    ASSERT_EQ(passedOver.status, 0) << passedOver.err;
    const QString broken = brokenFolder.filePath(QStringLiteral("share/fonts/DejaVuSans.ttf"));
    EXPECT_EQ(QString::fromStdString(passedOver.err).count(broken), 1) << passedOver.err;
    EXPECT_NE(passedOver.err.find("пропущен: шрифт повреждён, и экспорт в PDF не может его встроить"), std::string::npos)
        << passedOver.err;
    QFile soundPdf(brokenFolder.filePath(QStringLiteral("a.pdf")));
    ASSERT_TRUE(soundPdf.open(QIODevice::ReadOnly));
    const std::map<QByteArray, QByteArray> soundFonts = fonttest::EmbeddedFonts(soundPdf.readAll());
    const auto sound = std::find_if(soundFonts.begin(), soundFonts.end(),
                                    [](const auto& font) { return font.first.endsWith("+DejaVu#20Sans"); });
    ASSERT_NE(sound, soundFonts.end());
    const std::string soundSubset = brokenFolder.filePath(QStringLiteral("subset.ttf")).toStdString();
    fonttest::WriteBytes(soundSubset, fonttest::Bytes(sound->second.begin(), sound->second.end()));
    const std::string soundVerdict = fonttest::CheckSubsetFile(fonttest::kDejaVuSans, soundSubset, drawn.toStdString());
    EXPECT_EQ(soundVerdict.rfind("subset ok", 0), 0u) << soundVerdict;
}

TEST(RptoolExport, ErrorsAndExitCodes)
{
    QTemporaryDir folder;
    const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
    const std::string zp3 = folder.filePath(QStringLiteral("a.zp3")).toStdString();
    ASSERT_EQ(Rptool({"prepare", data + "/archive.zi3", "--csv", "Hours=" + data + "/hours.csv", "--out", zp3}).status, 0);
    const std::string out = folder.filePath(QStringLiteral("x.pdf")).toStdString();

    const auto missing = Rptool({"export", folder.filePath(QStringLiteral("none.zp3")).toStdString(), "--format", "pdf",
                                 "--out", out});
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(missing.err.empty());
    // Wrong command lines exit 2, as a refused input does.
    EXPECT_EQ(Rptool({"export", zp3, "--format", "pdf", "--out", out, "--bogus"}).status, 2);
    EXPECT_EQ(Rptool({"export", zp3, "--format", "doc", "--out", out}).status, 2);
    const auto badValue = Rptool({"export", zp3, "--format", "pdf", "--out", out, "--set", "Quality=abc"});
    EXPECT_EQ(badValue.status, 2);
    EXPECT_FALSE(badValue.err.empty());
    const auto unknown = Rptool({"export", zp3, "--format", "pdf", "--out", out, "--set", "Colour=1"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_FALSE(unknown.err.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out)));
    const auto flags = Rptool({"export", zp3, "--format", "pdf", "--out", out, "--set", "ProtectionFlags=[ePrint,eCopy]"});
    EXPECT_EQ(flags.status, 0) << flags.err;
}

// A damaged copy of the report's font in the user's font folder (its head table no longer
// matches its checksum; the copy is newer, so it is the face used) still draws: the export
// writes the file, tells the damage on stderr and ends with status 0.
TEST(RptoolExport, ADamagedFontInTheUsersFolderStillWritesTheFile)
{
    QTemporaryDir folder;
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
    ASSERT_EQ(Rptool({"prepare", data + "/archive.zi3", "--csv", "Hours=" + data + "/hours.csv", "--out", path("a.zp3")})
                  .status,
              0);
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("share/fonts"))));
    fonttest::WriteBytes(path("share/fonts/LiberationSans-Regular.ttf"),
                         testsupport::hostilefonts::NewerRevisionUnchecked(fonttest::ReadBytes(fonttest::kLiberationSans)));

    const std::string rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
    const auto run = testsupport::RunProgram({"env", "XDG_DATA_HOME=" + path("share"), "XDG_CACHE_HOME=" + path("cache"),
                                              rptool, "export", path("a.zp3"), "--format", "pdf", "--out", path("a.pdf")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Table ID \"head\" checksum error."), std::string::npos) << run.err;
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("qpdf --check '" + path("a.pdf") + "'", output), 0) << output;
    testsupport::RunCommand("pdftotext -f 1 -l 1 '" + path("a.pdf") + "' -", output);
    EXPECT_EQ(output.substr(0, output.find('\n')), "Часовые данные");
}

// A copy of the report's font in the user's font folder whose structures lie (a character map
// subtable no reader knows, an OS/2 version its bytes do not hold, half a cvt value, a table of
// its own over the outlines): the export embeds a subset that fontTools reads whole, with the
// outlines and character map of the text, as the sound font gives them.
TEST(RptoolExport, ALyingFontInTheUsersFolderIsEmbeddedAsAFontReadWhole)
{
    namespace hostile = testsupport::hostilefonts;
    QTemporaryDir folder;
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    const QString text = QStringLiteral("Часовые данные 12.50");
    PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) { Memo(band, QStringLiteral("M"), 10, 10, 300, 20, text); });
    {
        QFile file(QString::fromStdString(path("a.zp3")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SaveStore(prepared.Store()));
    }
    fonttest::Bytes lying = hostile::CmapWithSubtableOfFormat(fonttest::ReadBytes(fonttest::kLiberationSans), 14);
    lying = hostile::WithTable(lying, "MATH", fonttest::Bytes(64, 0xEE));
    lying = hostile::TablePlacedAt(lying, "MATH", hostile::Table(lying, "glyf").offset, 4096);
    lying = hostile::CvtOfOddLength(hostile::OS2Version(lying, 99));
    lying = hostile::FixChecksums(hostile::NewerRevisionUnchecked(lying));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("share/fonts"))));
    fonttest::WriteBytes(path("share/fonts/LiberationSans-Regular.ttf"), lying);

    const std::string rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
    const auto run = testsupport::RunProgram({"env", "XDG_DATA_HOME=" + path("share"), "XDG_CACHE_HOME=" + path("cache"),
                                              rptool, "export", path("a.zp3"), "--format", "pdf", "--out", path("a.pdf"),
                                              "--set", "Compressed=False"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Font "), std::string::npos) << "no damage told: " << run.err;
    QFile pdf(QString::fromStdString(path("a.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const std::map<QByteArray, QByteArray> fonts = fonttest::EmbeddedFonts(pdf.readAll());
    ASSERT_EQ(fonts.size(), 1u);
    fonttest::WriteBytes(path("subset.ttf"), fonttest::Bytes(fonts.begin()->second.begin(), fonts.begin()->second.end()));
    const std::string verdict = fonttest::CheckSubsetFile(fonttest::kLiberationSans, path("subset.ttf"), text.toStdString());
    EXPECT_EQ(verdict.rfind("subset ok", 0), 0u) << verdict;
}

TEST(RptoolExport, APageOfNoSizeIsTheSmallestPaperEverywhere)
{
    // A prepared report whose page is 0 x 0 mm (a damaged or hostile file): every export and
    // the preview's drawing take it as the smallest paper, 10 x 10 mm (38 x 38 pixels).
    PreparedReport prepared =
        OneBandPages(1, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("x")); });
    QByteArray bytes = SaveStore(prepared.Store());
    ASSERT_TRUE(bytes.contains("PaperWidth=\"210\" PaperHeight=\"297\""));
    bytes.replace("PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\"", "PaperWidth=\"0\" PaperHeight=\"0\" PaperSize=\"256\"");
    QTemporaryDir folder;
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    {
        QFile file(QString::fromStdString(path("z.zp3")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    for (const char* format : {"pdf", "rtf", "html", "xlsx"}) {
        const auto run = Rptool({"export", path("z.zp3"), "--format", format, "--out", path("z.") + format});
        EXPECT_EQ(run.status, 0) << format << ": " << run.err;
    }
    std::string info;
    ASSERT_EQ(testsupport::RunCommand("pdfinfo '" + path("z.pdf") + "'", info), 0) << info;
    EXPECT_NE(info.find("Page size:       28.5 x 28.5 pts"), std::string::npos) << info;
    QFile rtf(QString::fromStdString(path("z.rtf")));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(rtf.readAll().contains("\\pgwsxn571\\pghsxn571"));
    const auto render = Rptool({"zp3-render", path("z.zp3"), "--page", "1", "--out", path("z.png")});
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(QImage(QString::fromStdString(path("z.png"))).size(), QSize(38, 38));
}

TEST(ExportFixtures, CommittedFilesAreWhatTheGeneratorMakes)
{
    ExportRuntime::init();
    const std::pair<const char*, QByteArray> files[] = {
        {"hours.csv", exportfixtures::HoursCsv()},
        {"archive.zi3", enginefixtures::SavedReport(exportfixtures::BuildArchive)},
        {"graphics.csv", exportfixtures::GraphicsCsv()},
        {"graphics.zi3", enginefixtures::SavedReport(exportfixtures::BuildGraphics)},
        {"options.csv", exportfixtures::OptionsCsv()},
        {"options.zi3", enginefixtures::SavedReport(exportfixtures::BuildOptions)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        QFile committed(QStringLiteral(DAX_EXPORT_DATA "/") + QLatin1String(name));
        ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
        EXPECT_EQ(committed.readAll(), bytes);
    }
}

namespace {

// The words of a page as the preview draws them at the layout's measuring resolution (600 per
// inch): each drawn run's words, with the place of their first glyph's baseline origin and
// their box from the run's rectangle, in points from the page's top-left corner.
struct DrawnWord {
    QString text;
    double left = 0;     // first glyph's origin
    double right = 0;    // end of the last glyph's advance
    double center = 0;   // of the run's box, vertically
};

std::vector<DrawnWord> DrawnWords(TrpPreviewPages& store, int page, QSize pagePixels)
{
    constexpr double kScale = 600.0 / 96;
    constexpr double kPoints = 72.0 / 600;
    RecordingPaintDevice device(QSize(static_cast<int>(pagePixels.width() * kScale), static_cast<int>(pagePixels.height() * kScale)),
                                600, 600);
    RecordingSink sink;
    {
        QPainter painter(&device);
        TrpDrawContext context;
        context.Sink = &sink;
        store.DrawPage(page, painter, kScale, kScale, 0, 0, context);
    }
    const std::vector<RecordedOperation> runs = device.GlyphRuns();
    EXPECT_EQ(runs.size(), sink.runs.size());
    std::vector<DrawnWord> words;
    for (size_t r = 0; r < std::min(runs.size(), sink.runs.size()); ++r) {
        const QString& text = sink.runs[r].first;
        const QRectF& box = sink.runs[r].second;
        const QList<QPointF>& glyphs = runs[r].GlyphPositions;
        if (glyphs.size() != text.size())
            continue; // surrogate pairs: not in these texts
        for (qsizetype i = 0; i < text.size();) {
            if (text[i] == u' ') {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < text.size() && text[end] != u' ')
                ++end;
            DrawnWord word;
            word.text = text.mid(i, end - i);
            word.left = glyphs[i].x() * kPoints;
            word.right = (end < glyphs.size() ? glyphs[end].x() : box.right()) * kPoints;
            word.center = box.center().y() * kPoints;
            words.push_back(word);
            i = end;
        }
    }
    return words;
}

// The words pdftotext finds on a page of the PDF, in points.
std::vector<std::pair<QString, QRectF>> PdfWords(const QByteArray& pdf, int page)
{
    const Tool boxes = RunOnPdf("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page), pdf, "-");
    EXPECT_EQ(boxes.status, 0) << boxes.output;
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<std::pair<QString, QRectF>> found;
    for (auto it = word.globalMatch(QString::fromStdString(boxes.output)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found.emplace_back(m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                                 QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
    }
    return found;
}

// Every drawn word stands in the PDF where the preview draws it, within half a point: its
// start, its end and its height, word for word in drawing order.
void ExpectWordsWhereThePreviewDrawsThem(TrpPreviewPages& store, const QByteArray& pdf, int page, QSize pagePixels)
{
    const std::vector<DrawnWord> drawn = DrawnWords(store, page, pagePixels);
    std::vector<std::pair<QString, QRectF>> found = PdfWords(pdf, page + 1);
    ASSERT_FALSE(drawn.empty());
    // pdftotext orders words by reading order; the drawing by object: match each drawn word
    // to the nearest unmatched word of the same text.
    std::vector<bool> used(found.size(), false);
    for (const DrawnWord& word : drawn) {
        double best = 1e9;
        size_t bestIndex = found.size();
        for (size_t i = 0; i < found.size(); ++i) {
            if (used[i] || found[i].first != word.text)
                continue;
            const double distance = std::abs(found[i].second.left() - word.left) + std::abs(found[i].second.center().y() - word.center);
            if (distance < best) {
                best = distance;
                bestIndex = i;
            }
        }
        ASSERT_LT(bestIndex, found.size()) << "not in the PDF: " << word.text.toStdString();
        used[bestIndex] = true;
        const QRectF& box = found[bestIndex].second;
        EXPECT_NEAR(box.left(), word.left, 0.5) << word.text.toStdString();
        EXPECT_NEAR(box.right(), word.right, 0.5) << word.text.toStdString();
        EXPECT_NEAR(box.center().y(), word.center, 0.5) << word.text.toStdString();
    }
}

} // namespace

TEST(PdfContent, TextStandsWhereThePreviewDrawsIt)
{
    // Every alignment, frames of widths 1 and 3 (whose inner halves move the text), gaps,
    // line and character spacing, a paragraph gap, sizes from 8 to 14 points, bold, two
    // faces, and right-aligned numbers in framed cells as the archive report has them.
    struct Case {
        TrpHAlign h;
        TrpVAlign v;
        const char* text;
        int size;
        double frame;
        double gapX;
        double gapY;
    };
    const Case cases[] = {
        {haLeft, vaTop, "Левый край", 10, 0, 2, 1},
        {haCenter, vaCenter, "По центру", 12, 1, 2, 1},
        {haRight, vaBottom, "1234.567", 8, 1, 2, 1},
        {haRight, vaCenter, "-59.997", 10, 3, 4, 2},
        {haBlock, vaTop, "Ширина строки по ширине рамки текста и ещё несколько слов, чтобы строка перенеслась на вторую", 11, 1, 3, 0},
        {haLeft, vaBottom, "Первая строка\r\nвторая строка", 14, 0, 0, 0},
    };
    PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
        double top = 0;
        int n = 0;
        for (const Case& c : cases) {
            TrpMemoView* memo = Memo(band, QStringLiteral("M%1").arg(n), 20 + 13 * n, top, 330, 48, QString::fromUtf8(c.text));
            memo->HAlign = c.h;
            memo->VAlign = c.v;
            memo->Font().SetSize(c.size);
            memo->GapX = c.gapX;
            memo->GapY = c.gapY;
            if (c.frame > 0) {
                memo->Frame().Typ = kAllFrameSides;
                memo->Frame().SetWidth(c.frame);
            }
            if (n == 1)
                memo->Font().SetStyle(TrpFont::kBold);
            if (n == 4) {
                memo->Font().SetName(QStringLiteral("Times New Roman"));
                memo->LineSpacing = 3;
                memo->CharSpacing = 0.5;
                memo->ParagraphGap = 12;
            }
            top += 56.7;
            ++n;
        }
    });
    const QByteArray pdf = ExportPdf(prepared);
    ExpectWordsWhereThePreviewDrawsThem(prepared.Store(), pdf, 0, QSize(794, 1123));
}

TEST(PdfContent, RotatedTextStandsWhereThePreviewDrawsIt)
{
    // Turned a quarter and three quarters, about the text's own corner as the preview turns
    // it: the word's box (as poppler measures it) is the drawn run's box.
    for (const int rotation : {90, 270}) {
        SCOPED_TRACE(rotation);
        PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
            TrpMemoView* memo = Memo(band, QStringLiteral("R"), 40, 0, 30, 150, QStringLiteral("Повёрнутый"));
            memo->SetRotation(rotation);
            memo->VAlign = vaCenter;
        });
        constexpr double kScale = 600.0 / 96;
        RecordingPaintDevice device(QSize(static_cast<int>(794 * kScale), static_cast<int>(1123 * kScale)), 600, 600);
        RecordingSink sink;
        {
            QPainter painter(&device);
            TrpDrawContext context;
            context.Sink = &sink;
            prepared.Store().DrawPage(0, painter, kScale, kScale, 0, 0, context);
        }
        ASSERT_EQ(sink.runs.size(), 1u);
        const QRectF drawn(sink.runs[0].second.topLeft() * 72 / 600, sink.runs[0].second.size() * 72 / 600);
        const std::vector<std::pair<QString, QRectF>> found = PdfWords(ExportPdf(prepared), 1);
        ASSERT_EQ(found.size(), 1u);
        const QRectF& box = found[0].second;
        EXPECT_NEAR(box.left(), drawn.left(), 0.5);
        EXPECT_NEAR(box.right(), drawn.right(), 0.5);
        EXPECT_NEAR(box.top(), drawn.top(), 0.5);
        EXPECT_NEAR(box.bottom(), drawn.bottom(), 0.5);
    }
}

TEST(PdfContent, TheArchivesNumbersStandInTheirCells)
{
    // The archive fixture, page 1: every word of every cell where the preview draws it.
    ExportRuntime::init();
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.ShowProgress = false;
    enginefixtures::DataSets keep;
    exportfixtures::BuildArchive(report, keep);
    keep.front()->LoadFromText(exportfixtures::HoursCsv(48), QStringLiteral("Hours"));
    ASSERT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
    auto* store = dynamic_cast<TrpPreviewPages*>(report.PreviewPages());
    ASSERT_NE(store, nullptr);
    const QByteArray pdf = ExportPdf(report);
    ExpectWordsWhereThePreviewDrawsThem(*store, pdf, 0, QSize(1123, 794));
}

TEST(PdfContent, FramesAreDarkWhereTheDrawingDrewThem)
{
    PreparedReport prepared = OneBandPages(1, [](TrpBand& band) {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column) {
                TrpMemoView* cell = Memo(band, QStringLiteral("C%1_%2").arg(row).arg(column), 40 + column * 80,
                                         30 + row * 20, 80, 20, QString());
                cell->Frame().Typ = kAllFrameSides;
            }
    });
    RecordingPaintDevice device(QSize(794, 1123));
    {
        QPainter painter(&device);
        TrpDrawContext context;
        context.Printing = true;
        prepared.Store().DrawPage(0, painter, 1, 1, 0, 0, context);
    }
    const std::vector<RecordedOperation> lines = device.Operations(RecordedOperation::Line);
    ASSERT_GE(lines.size(), 48u);

    const QImage image = RenderedPage(ExportPdf(prepared), 96);
    ASSERT_FALSE(image.isNull());
    const auto darkNear = [&image](QPointF point) {
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                darkest = std::min(darkest, qGray(image.pixel(static_cast<int>(point.x()) + dx,
                                                              static_cast<int>(point.y()) + dy)));
        return darkest;
    };
    for (const RecordedOperation& line : lines) {
        const QPointF a = line.DevicePoints.value(0);
        const QPointF b = line.DevicePoints.value(1);
        for (const double t : {0.25, 0.5, 0.75})
            EXPECT_LT(darkNear(a + (b - a) * t), 128) << line.Describe().toStdString();
    }
    // Between the lines the paper stays white.
    EXPECT_GT(qGray(image.pixel(117, 78)), 250);
}

TEST(PdfWriter, AFailingFinishLeavesTheOlderFile)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("a.pdf"));
    {
        QFile older(name);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older file");
    }
    PreparedReport prepared = OneBandPages(1, [](TrpBand& band) {
        Memo(band, QStringLiteral("M"), 0, 0, 300, 20, QStringLiteral("Часовые данные, ёмкость и объём"));
    });
    auto filter = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
    filter->ShowDialog = false;
    filter->ShowProgress = false;
    filter->Compressed = false;
    filter->FileName = name;
    // Files may grow to 8 KB: the page fits, the font subset written by Finish does not.
    bool exported = true;
    {
        const testsupport::FileSizeLimit limit(8192);
        ASSERT_TRUE(limit.Ok());
        exported = prepared.Report().Export(filter.get());
    }
    EXPECT_FALSE(exported);
    EXPECT_EQ(prepared.Report().Errors(), QStringList{QStringLiteral("Файл «%1» не записан: Файл слишком велик").arg(name)});
    QFile after(name);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("older file"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.pdf")});
}

// The writer's goldens: uncompressed, clock and identifier pinned, the same bytes under every
// locale. DAX_UPDATE_GOLDENS=1 writes them anew.
class PdfGoldens : public testsupport::UnderLocale {};

TEST_P(PdfGoldens, WriterOutputIsTheGolden)
{
    struct Golden {
        const char* file;
        int pages;
        const char* text;
    };
    // (No pages give no file: NoPagesAreRefusedAndNothingIsWritten.)
    const Golden goldens[] = {{"one-memo.pdf", 1, "Часовые данные 12.50"}};
    for (const Golden& golden : goldens) {
        PreparedReport prepared = OneBandPages(golden.pages, [&](TrpBand& band) {
            TrpMemoView* memo = Memo(band, QStringLiteral("M"), 10, 10, 200, 20, QString::fromUtf8(golden.text));
            memo->Frame().Typ = kAllFrameSides;
            memo->Color = RGBColor(255, 254, 13);
        });
        const QByteArray pdf = ExportPdf(prepared, [](TrpPDFExport& f) { f.Title = QStringLiteral("Отчёт"); });
        const QString name = QStringLiteral(DAX_EXPORT_DATA "/goldens/") + QString::fromLatin1(golden.file);
        if (qEnvironmentVariableIsSet("DAX_UPDATE_GOLDENS")) {
            QFile out(name);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(pdf);
        }
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(pdf, file.readAll()) << golden.file;
    }
}

DAX_INSTANTIATE_UNDER_LOCALES(PdfGoldens);

TEST(PdfExportRegistry, OptionsArePublishedWithTheirDefaults)
{
    ExportRuntime::init();
    const RegisteredClass* cls = PropertyRegistry::Global().FindCreatable(u"TrpPDFExport");
    ASSERT_NE(cls, nullptr);
    const std::unique_ptr<ScriptObject> made = cls->Factory();
    auto* pdf = dynamic_cast<TrpPDFExport*>(made.get());
    ASSERT_NE(pdf, nullptr);
    EXPECT_TRUE(pdf->NoRegister());
    for (const char* name :
         {"ShowDialog", "FileName", "ExportNotPrintable", "UseFileCache", "DefaultPath", "ShowProgress",
          "OverwritePrompt", "CreationTime", "DataOnly", "Compressed", "EmbeddedFonts", "EmbedFontsIfProtected",
          "OpenAfterExport", "PrintOptimized", "Outline", "Background", "HTMLTags", "Quality", "Title", "Author",
          "Subject", "Keywords", "Creator", "Producer", "UserPassword", "OwnerPassword", "ProtectionFlags",
          "HideToolbar", "HideMenubar", "HideWindowUI", "FitWindow", "CenterWindow", "PrintScaling"})
        EXPECT_NE(cls->Find(QString::fromLatin1(name)), nullptr) << name;
    // A filter as made stores no option of a declared default (texts and numbers are always
    // written, as report files write them).
    TrpXMLSerializer serializer;
    const QString stored = serializer.ObjToXML(pdf);
    for (const char* name : {"Compressed", "ShowDialog", "ProtectionFlags", "Quality", "HTMLTags", "Creator"})
        EXPECT_FALSE(stored.contains(QString::fromLatin1(name) + u'=')) << stored.toStdString();
    serializer.XMLToObj(u"Compressed=\"False\" ProtectionFlags=\"5\" Title=\"Архив\" Quality=\"80\"", pdf);
    EXPECT_TRUE(serializer.Errors().isEmpty()) << serializer.Errors().join(u'\n').toStdString();
    EXPECT_FALSE(pdf->Compressed);
    EXPECT_EQ(pdf->ProtectionFlags, 5u);
    EXPECT_EQ(pdf->Title, QStringLiteral("Архив"));
    EXPECT_EQ(pdf->Quality, 80);
    EXPECT_EQ(pdf->Creator, QCoreApplication::applicationName());
    EXPECT_EQ(pdf->Author, QStringLiteral("RedaVedera"));
    EXPECT_EQ(pdf->Subject, QStringLiteral("RedaVedera PDF export"));
}

// --- protection ---------------------------------------------------------------------------------

namespace {

QByteArray Hex(const uint8_t* bytes, size_t count)
{
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count)).toHex();
}

const QByteArray kFileId = "0123456789abcdef0123456789abcdef";

} // namespace

// Re-computed independently with Python's hashlib and a ten-line RC4.
TEST(PdfSecurity, KnownAnswers)
{
    struct Case {
        const char* user;
        const char* owner;
        TrpPDFEncBits flags;
        int32_t p;
        const char* o;
        const char* u;
        const char* key;
    };
    const Case cases[] = {
        {"u1", "o1", 15, -4, "21509ea971b71b91cc59614bb095626b", "b5542d2480f158071dbca14abee8774c",
         "ab88fbd8eda45f02b065e015f5e4b266"},
        {"u1", "o1", 1, -60, "21509ea971b71b91cc59614bb095626b", "c7131d29fbebd0913f1f2b520f3e4f76",
         "db8045ed0fb5002af9efc7359110ea9b"},
        {"", "o1", 0, -64, "7cdef848719cdfa522184b1d01399c99", "b61cf8a4c37514e2ffc46179e57c79e3",
         "60a0d743dd496547b5545707c64f0468"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.owner);
        EXPECT_EQ(TrpPDFExport::PermissionValue(c.flags), c.p);
        const auto keys = TrpPDFExport::ComputeSecurityKeys(c.user, c.owner, c.p, kFileId);
        EXPECT_EQ(Hex(keys.O.data(), 16), c.o);
        EXPECT_EQ(Hex(keys.U.data(), 16), c.u);
        EXPECT_EQ(Hex(keys.U.data() + 16, 16), QByteArray(32, '0'));
        EXPECT_EQ(Hex(keys.Key.data(), 16), c.key);
    }
    const auto first = TrpPDFExport::ComputeSecurityKeys("u1", "o1", -4, kFileId);
    const auto objectKey = TrpPDFExport::ObjectKey(first.Key, 4);
    EXPECT_EQ(Hex(objectKey.data(), 16), "dcd150fc960bf3df55d408c3e8bf57d2");
}

TEST(PdfSecurity, PasswordEdgeCases)
{
    // Only a user password: it stands in for the owner password too.
    const auto userOnly = TrpPDFExport::ComputeSecurityKeys("u1", "", -4, kFileId);
    const auto same = TrpPDFExport::ComputeSecurityKeys("u1", "u1", -4, kFileId);
    EXPECT_EQ(userOnly.O, same.O);
    EXPECT_EQ(userOnly.Key, same.Key);
    // Only the first 32 bytes of a long password count.
    const QByteArray forty = "0123456789012345678901234567890123456789";
    const auto longKeys = TrpPDFExport::ComputeSecurityKeys(forty, forty, -4, kFileId);
    const auto cutKeys = TrpPDFExport::ComputeSecurityKeys(forty.left(32), forty.left(32), -4, kFileId);
    EXPECT_EQ(longKeys.O, cutKeys.O);
    EXPECT_EQ(longKeys.Key, cutKeys.Key);
    EXPECT_NE(TrpPDFExport::ComputeSecurityKeys(forty.left(31), forty.left(31), -4, kFileId).Key, cutKeys.Key);
    // Permission values: P = -64 + 4 x sum.
    EXPECT_EQ(TrpPDFExport::PermissionValue(2 | 4), -64 + 24);
    EXPECT_EQ(TrpPDFExport::PermissionValue(8), -32);
    // Literal strings keep delimiters and line ends escaped.
    EXPECT_EQ(TrpPDFExport::EscapeString(QByteArray("a(b)c\\\r\n", 8)), QByteArray("a\\(b\\)c\\\\\\r\\n"));
}

TEST(PdfSecurity, PasswordsHoldOnlyPdfTextCharacters)
{
    struct Case {
        QString password;
        bool accepted;
        QString bad;
    };
    const Case cases[] = {
        {QStringLiteral("u1"), true, {}},
        {QStringLiteral("Ünïcödé"), true, {}},
        {QStringLiteral("a€•—b"), true, {}},
        {QStringLiteral("пароль"), false, QStringLiteral("п")},
        {QStringLiteral("pass→word"), false, QStringLiteral("→")},
        {QStringLiteral("x\u00ADy"), false, QStringLiteral("\u00AD")},
    };
    for (const Case& c : cases) {
        QString bad;
        const auto bytes = TrpPDFExport::PDFDocBytes(c.password, &bad);
        EXPECT_EQ(bytes.has_value(), c.accepted) << c.password.toStdString();
        EXPECT_EQ(bad, c.bad);
    }
    EXPECT_EQ(TrpPDFExport::PDFDocBytes(QStringLiteral("Ü€")).value(), QByteArray("\xDC\xA0"));

    PreparedReport prepared = OneBandPages(1, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 10, 10, 200, 20, QStringLiteral("x")); });
    const std::pair<QString, QString> refused[] = {{QStringLiteral("пароль"), QStringLiteral("п")},
                                                   {QStringLiteral("pass→word"), QStringLiteral("→")}};
    for (const auto& [password, bad] : refused) {
        for (const bool owner : {false, true}) {
            prepared.Report().ClearErrors();
            bool exported = true;
            const QByteArray pdf = ExportPdf(
                prepared, [&](TrpPDFExport& f) { (owner ? f.OwnerPassword : f.UserPassword) = password; }, &exported);
            EXPECT_FALSE(exported);
            EXPECT_TRUE(pdf.isEmpty());
            const QString errors = prepared.Report().Errors().join(u'\n');
            EXPECT_TRUE(errors.contains(QStringLiteral("Пароль PDF не может содержать символ «") + bad + u'»'))
                << errors.toStdString();
        }
    }
}

TEST(PdfSecurity, ProtectedFileOpensWithItsPasswordsOnly)
{
    PreparedReport prepared = OneBandPages(2, [](TrpBand& band) {
        Memo(band, QStringLiteral("M"), 10, 10, 300, 20, QStringLiteral("Часовые данные (итог)"));
    });
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        const QByteArray pdf = ExportPdf(prepared, [&](TrpPDFExport& f) {
            f.Compressed = compressed;
            f.Title = QStringLiteral("Отчёт");
            f.UserPassword = QStringLiteral("u1");
            f.OwnerPassword = QStringLiteral("o1");
            f.SetProtectionFlags(1u << ePrint);
        });
        ExpectXRefPointsAtObjects(pdf);
        EXPECT_TRUE(pdf.contains("/Encrypt <<\r\n/Filter /Standard\r\n/V 2\r\n/R 3\r\n/Length 128\r\n/P -60\r\n"));
        // The dates are encrypted text strings, not plain date literals.
        EXPECT_FALSE(pdf.contains("/CreationDate (D:"));
        EXPECT_FALSE(pdf.contains("(Adobe)"));
        const Tool check = RunOnPdf("qpdf --check --password=u1", pdf);
        EXPECT_EQ(check.status, 0) << check.output;
        const Tool show = RunOnPdf("qpdf --show-encryption --password=o1", pdf);
        EXPECT_NE(show.output.find("User password = u1\n"), std::string::npos) << show.output;
        EXPECT_NE(show.output.find("R = 3\n"), std::string::npos) << show.output;
        const Tool info = RunOnPdf("pdfinfo -upw u1", pdf);
        EXPECT_NE(info.output.find("print:yes copy:no change:no addNotes:no"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("Title:           Отчёт"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("CreationDate:"), std::string::npos) << info.output;
        const Tool text = RunOnPdf("pdftotext -upw u1", pdf, "-");
        EXPECT_EQ(text.output.substr(0, text.output.find('\n')), "Часовые данные (итог)");
        const Tool locked = RunOnPdf("pdftotext", pdf, "- 2>&1");
        EXPECT_NE(locked.status, 0);
        EXPECT_NE(locked.output.find("Incorrect password"), std::string::npos) << locked.output;
    }
}

TEST(PdfSecurity, OwnerOnlyUserOnlyAndLatinPasswords)
{
    PreparedReport prepared = OneBandPages(1, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 10, 10, 200, 20, QStringLiteral("Итог")); });
    struct Case {
        QString user;
        QString owner;
        std::string open; // the password qpdf opens it with
    };
    const Case cases[] = {
        {QString(), QStringLiteral("o1"), ""},
        {QStringLiteral("u1"), QString(), "u1"},
        {QStringLiteral("Ünïcödé"), QStringLiteral("o1"), "Ünïcödé"},
        {QStringLiteral("0123456789012345678901234567890123456789"), QStringLiteral("o1"),
         "01234567890123456789012345678901"},
    };
    for (const Case& c : cases) {
        const QByteArray pdf = ExportPdf(prepared, [&](TrpPDFExport& f) {
            f.UserPassword = c.user;
            f.OwnerPassword = c.owner;
            f.SetProtectionFlags(0);
        });
        EXPECT_TRUE(pdf.contains("/P -64\r\n"));
        const Tool check = RunOnPdf("qpdf --check '--password=" + c.open + "'", pdf);
        EXPECT_EQ(check.status, 0) << c.user.toStdString() << ": " << check.output;
        // poppler hands a password over as the bytes typed; qpdf maps UTF-8 to PDF's encoding.
        if (QString::fromStdString(c.open).toLatin1() == QByteArray::fromStdString(c.open)) {
            const Tool text = RunOnPdf("pdftotext '-upw' '" + c.open + "'", pdf, "-");
            EXPECT_EQ(text.output.substr(0, text.output.find('\n')), "Итог") << c.user.toStdString();
        }
    }
}

TEST(RptoolExport, ProtectedExport)
{
    QTemporaryDir folder;
    const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
    const std::string zp3 = folder.filePath(QStringLiteral("a.zp3")).toStdString();
    ASSERT_EQ(Rptool({"prepare", data + "/archive.zi3", "--csv", "Hours=" + data + "/hours.csv", "--out", zp3}).status, 0);
    const std::string pdf = folder.filePath(QStringLiteral("e.pdf")).toStdString();
    const auto run = Rptool({"export", zp3, "--format", "pdf", "--set", "UserPassword=u1", "--set", "OwnerPassword=o1",
                             "--set", "ProtectionFlags=[ePrint]", "--out", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("qpdf --check --password=u1 '" + pdf + "'", output), 0) << output;
    testsupport::RunCommand("qpdf --show-encryption --password=o1 '" + pdf + "'", output);
    EXPECT_NE(output.find("User password = u1\n"), std::string::npos) << output;
    testsupport::RunCommand("pdftotext -upw u1 -f 1 -l 1 '" + pdf + "' -", output);
    EXPECT_EQ(output.substr(0, output.find('\n')), "Часовые данные");

    const std::string refused = folder.filePath(QStringLiteral("x.pdf")).toStdString();
    const auto bad = Rptool({"export", zp3, "--format", "pdf", "--set", "UserPassword=пароль", "--out", refused});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("«п»"), std::string::npos) << bad.err;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(refused)));
}

// --- outline ------------------------------------------------------------------------------------

namespace {

// Four pages with a three-level outline: "Глава 1" (page 1) holding "Раздел 1.1" (page 2)
// holding "Пункт" (page 2, lower), then "Глава 2" on page 4.
PreparedReport OutlinedPages()
{
    PreparedReport prepared =
        OneBandPages(4, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 10, 10, 200, 20, QStringLiteral("Текст")); });
    TrpPreviewPages& store = prepared.Store();
    TrpCustomOutline& outline = *store.Outline();
    const auto add = [&](int page, const QString& text, int top) {
        store.CurPage = page;
        outline.AddItem(text, top);
    };
    outline.LevelRoot();
    add(0, QStringLiteral("Глава 1"), 0);
    add(1, QStringLiteral("Раздел 1.1"), 100);
    add(1, QStringLiteral("Пункт"), 400);
    outline.LevelRoot();
    add(3, QStringLiteral("Глава 2"), 40);
    outline.LevelRoot();
    return prepared;
}

// The outline as qpdf reads it: "title@page" per item, children indented by two blanks.
std::string OutlineText(const QByteArray& pdf, const std::string& options = {})
{
    const Tool json = RunOnPdf("qpdf --json=2 --json-key=outlines " + options, pdf);
    EXPECT_EQ(json.status, 0) << json.output;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json.output)).object();
    std::string text;
    const std::function<void(const QJsonArray&, int)> walk = [&](const QJsonArray& items, int depth) {
        for (const QJsonValue& value : items) {
            const QJsonObject item = value.toObject();
            text += std::string(static_cast<size_t>(depth) * 2, ' ') + item.value(u"title").toString().toStdString() +
                    '@' + std::to_string(item.value(u"destpageposfrom1").toInt()) + '\n';
            walk(item.value(u"kids").toArray(), depth + 1);
        }
    };
    walk(root.value(u"outlines").toArray(), 0);
    return text;
}

} // namespace

TEST(PdfOutline, ThreeLevelsWithTheirPages)
{
    PreparedReport prepared = OutlinedPages();
    const QByteArray pdf = ExportPdf(prepared, [](TrpPDFExport& f) { f.Outline = true; });
    EXPECT_TRUE(pdf.contains("/PageMode /UseOutlines\r\n"));
    ExpectXRefPointsAtObjects(pdf);
    EXPECT_EQ(OutlineText(pdf), "Глава 1@1\n  Раздел 1.1@2\n    Пункт@2\nГлава 2@4\n");
    // The target height: page height less the top at 0.75 point a pixel.
    EXPECT_TRUE(pdf.contains(" 0 R /XYZ 0 542 0]")) << "842.25 - 400 * 0.75";
    const Tool check = RunOnPdf("qpdf --check", pdf);
    EXPECT_EQ(check.status, 0) << check.output;

    // Protected, the titles are encrypted strings that come back whole.
    const QByteArray locked = ExportPdf(prepared, [](TrpPDFExport& f) {
        f.Outline = true;
        f.UserPassword = QStringLiteral("u1");
    });
    EXPECT_FALSE(locked.contains("/Title <FEFF"));
    EXPECT_EQ(OutlineText(locked, "--password=u1"), "Глава 1@1\n  Раздел 1.1@2\n    Пункт@2\nГлава 2@4\n");
}

TEST(PdfOutline, ItemsOfPagesNotWrittenAreLeftOut)
{
    PreparedReport prepared = OutlinedPages();
    const QByteArray firstTwo = ExportPdf(prepared, [](TrpPDFExport& f) {
        f.Outline = true;
        f.PageNumbers = QStringLiteral("1,2");
    });
    EXPECT_EQ(OutlineText(firstTwo), "Глава 1@1\n  Раздел 1.1@2\n    Пункт@2\n");
    // Pages 2 and 4 only: "Глава 1" is not written, and its children go with it; page 4 is the
    // document's second page.
    const QByteArray evenPages = ExportPdf(prepared, [](TrpPDFExport& f) {
        f.Outline = true;
        f.PageNumbers = QStringLiteral("2,4");
    });
    EXPECT_EQ(OutlineText(evenPages), "Глава 2@2\n");
    const Tool check = RunOnPdf("qpdf --check", evenPages);
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST(PdfOutline, AnEmptyOutlineWritesNone)
{
    PreparedReport prepared = OneBandPages(1, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 10, 10, 200, 20, QStringLiteral("x")); });
    for (const bool outline : {false, true}) {
        const QByteArray pdf = ExportPdf(prepared, [&](TrpPDFExport& f) { f.Outline = outline; });
        EXPECT_TRUE(pdf.contains("/PageMode /UseNone\r\n"));
        EXPECT_FALSE(pdf.contains("/Outlines"));
        EXPECT_FALSE(pdf.contains("/Type /Outlines"));
        const Tool check = RunOnPdf("qpdf --check", pdf);
        EXPECT_EQ(check.status, 0) << check.output;
    }
    // An outline left empty by the page list is no outline either.
    PreparedReport outlined = OutlinedPages();
    const QByteArray third = ExportPdf(outlined, [](TrpPDFExport& f) {
        f.Outline = true;
        f.PageNumbers = QStringLiteral("3");
    });
    EXPECT_TRUE(third.contains("/PageMode /UseNone\r\n"));
    EXPECT_FALSE(third.contains("/Outlines"));
}

// --- lines, shapes, check boxes ---------------------------------------------------------------

namespace {

template <typename T>
T* AddView(TrpBand& band, double left, double top, double width, double height)
{
    auto* view = new T(&band);
    view->SetName(QStringLiteral("V%1").arg(band.Objects().size()));
    view->SetBounds(left, top, width, height);
    return view;
}

} // namespace

// The view at (0, 0) of the band is at 28.85 813.40 on the page; 100 x 20 pixels reach to
// 103.85 798.40.
TEST(PdfContent, GraphicsOperatorSnippets)
{
    struct Case {
        const char* name;
        std::function<void(TrpBand&)> build;
        const char* expected;
        bool present;
    };
    const Case cases[] = {
        {"line with a dash pattern",
         [](TrpBand& b) { AddView<TrpLineView>(b, 0, 0, 100, 0)->Frame().SetStyle(fsDash); },
         "[3.00 1.50] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n28.35 813.90 m\r\n103.35 813.90 l\r\nS\r\n", true},
        {"horizontal end arrow",
         [](TrpBand& b) { AddView<TrpLineView>(b, 0, 0, 100, 0)->ArrowEnd = true; },
         "S\r\n88.35 810.15 m\r\n103.35 813.90 l\r\n88.35 817.65 l\r\nS\r\n", true},
        // The heads of a dashed line are whole, as the screen draws them.
        {"dashed line's end arrow",
         [](TrpBand& b) {
             auto* line = AddView<TrpLineView>(b, 0, 0, 100, 0);
             line->Frame().SetStyle(fsDash);
             line->ArrowEnd = true;
         },
         "S\r\n[] 0 d\r\n88.35 810.15 m\r\n103.35 813.90 l\r\n88.35 817.65 l\r\nS\r\n", true},
        {"vertical start arrow",
         [](TrpBand& b) { AddView<TrpLineView>(b, 0, 0, 0, 100)->ArrowStart = true; },
         "32.10 798.90 m\r\n28.35 813.90 l\r\n24.60 798.90 l\r\nS\r\n", true},
        {"solid arrow",
         [](TrpBand& b) {
             auto* line = AddView<TrpLineView>(b, 0, 0, 100, 0);
             line->ArrowEnd = true;
             line->ArrowSolid = true;
         },
         "88.35 817.65 l\r\n1 j\r\n0 0 0 rg\r\nb\r\n0 j\r\n", true},
        {"filled rectangle",
         [](TrpBand& b) { AddView<TrpShapeView>(b, 0, 0, 100, 20)->Color = clWhite; },
         "1 1 1 rg\r\n28.35 798.90 \r\n75.00 15.00 re\r\nB\r\n", true},
        {"rectangle without colour is stroked",
         [](TrpBand& b) { AddView<TrpShapeView>(b, 0, 0, 100, 20)->Color = clNone; }, " re\r\nS\r\n", true},
        {"rounded rectangle, Curve 0",
         [](TrpBand& b) { AddView<TrpShapeView>(b, 0, 0, 100, 20)->Shape = skRoundRectangle; },
         "33.96 798.90 m\r\n97.74 798.90 l\r\n100.54 798.90 103.35 801.71 103.35 804.51 c\r\n", true},
        {"rounded rectangle, Curve 2",
         [](TrpBand& b) {
             auto* s = AddView<TrpShapeView>(b, 0, 0, 100, 20);
             s->Shape = skRoundRectangle;
             s->Curve = 2;
         },
         "33.96 798.90 m\r\n", true},
        {"ellipse",
         [](TrpBand& b) { AddView<TrpShapeView>(b, 0, 0, 100, 20)->Shape = skEllipse; },
         "103.35 806.40 m\r\n103.35 802.26 86.56 798.90 65.85 798.90 c\r\n", true},
        {"triangle",
         [](TrpBand& b) { AddView<TrpShapeView>(b, 0, 0, 100, 20)->Shape = skTriangle; },
         "65.85 813.90 m 103.35 798.90 l 28.35 798.90 l 65.85 813.90 l\r\n", true},
        {"diamond",
         [](TrpBand& b) { AddView<TrpShapeView>(b, 0, 0, 100, 20)->Shape = skDiamond; },
         "65.85 813.90 m 103.35 806.40 l 65.85 798.90 l 28.35 806.40 l 65.85 813.90 l\r\n", true},
        {"diagonal 1",
         [](TrpBand& b) { AddView<TrpShapeView>(b, 0, 0, 100, 20)->Shape = skDiagonal1; },
         "28.35 798.90 m\r\n103.35 813.90 l\r\nS\r\n", true},
        {"diagonal 2",
         [](TrpBand& b) { AddView<TrpShapeView>(b, 0, 0, 100, 20)->Shape = skDiagonal2; },
         "28.35 813.90 m\r\n103.35 798.90 l\r\nS\r\n", true},
        {"unchecked box writes nothing",
         [](TrpBand& b) { AddView<TrpCheckBoxView>(b, 0, 0, 20, 20)->Checked = false; }, " m\r\n", false},
        // The tick in the box's check colour, as wide as the preview's for a box of its height.
        {"checked box with its tick",
         [](TrpBand& b) {
             auto* box = AddView<TrpCheckBoxView>(b, 0, 0, 24, 28);
             box->CheckStyle = csCheck;
             box->CheckColor = RGBColor(0xFF, 0, 0);
             box->Color = clNone;
         },
         "1.00 0.00 0.00 RG\r\n2.52 w\r\n30.63 802.98 m\r\n35.67 797.94 l\r\n44.49 808.86 l\r\nS\r\n", true},
        // Its frame is the frame's lines, in the frame's width, round the whole box.
        {"checked box with four sides",
         [](TrpBand& b) {
             auto* box = AddView<TrpCheckBoxView>(b, 0, 0, 24, 28);
             box->CheckStyle = csCheck;
             box->Frame().Typ = kAllFrameSides;
             box->Color = clWhite;
         },
         "0.75 w\r\n28.35 813.90 m\r\n46.35 813.90 l\r\nS\r\n46.35 813.90 m\r\n46.35 792.90 l\r\nS\r\n", true},
        {"checked box without sides has no box",
         [](TrpBand& b) { AddView<TrpCheckBoxView>(b, 0, 0, 24, 28)->CheckStyle = csCheck; }, "46.85 813.40 l", false},
    };
    for (const Case& c : cases) {
        PreparedReport prepared = OneBandPages(1, c.build);
        const QByteArray pdf = ExportPdf(prepared);
        const QByteArray content = PageContent(pdf, 1);
        EXPECT_EQ(content.contains(c.expected), c.present) << c.name << "\n" << content.toStdString();
        const Tool check = RunOnPdf("qpdf --check", pdf);
        EXPECT_EQ(check.status, 0) << c.name << check.output;
    }
}

// A check box shows in the PDF what the preview shows: a cross is a cross, and an unticked
// box keeps its frame and the mark of its unchecked style. Both drawings are compared pixel by
// pixel over the boxes (poppler at 96 dots per inch against the page drawn at scale 1).
TEST(PdfContent, CheckBoxesShowWhatThePreviewShows)
{
    struct Case {
        const char* name;
        bool checked;
        TrpCheckStyle checkStyle;
        TrpUncheckStyle uncheckStyle;
        TrpFrameTypes sides;
    };
    const Case cases[] = {
        {"ticked cross", true, csCross, usEmpty, kAllFrameSides},
        {"ticked line cross", true, csLineCross, usEmpty, 0},
        {"ticked plus", true, csPlus, usEmpty, kAllFrameSides},
        {"unticked, empty", false, csCross, usEmpty, kAllFrameSides},
        {"unticked, cross", false, csCross, usCross, 0},
        {"unticked, minus", false, csCheck, usMinus, kAllFrameSides},
    };
    const int count = static_cast<int>(std::size(cases));
    PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
        for (int i = 0; i < count; ++i) {
            auto* box = AddView<TrpCheckBoxView>(band, 20 + i * 60, 20, 30, 30);
            box->Checked = cases[i].checked;
            box->CheckStyle = cases[i].checkStyle;
            box->UncheckStyle = cases[i].uncheckStyle;
            box->Frame().Typ = cases[i].sides;
        }
    });
    QImage preview(794, 1123, QImage::Format_RGB32);
    preview.fill(Qt::white);
    {
        QPainter painter(&preview);
        TrpDrawContext context;
        context.Printing = true;
        prepared.Store().DrawPage(0, painter, 1, 1, 0, 0, context);
    }
    const QImage image = RenderedPage(ExportPdf(prepared), 96);
    ASSERT_EQ(image.size(), preview.size());
    // Darkest grey within a pixel of the point.
    const auto darkest = [](const QImage& picture, int x, int y) {
        int value = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                value = std::min(value, qGray(picture.pixel(x + dx, y + dy)));
        return value;
    };
    // The band stands at the page's 10 mm margins.
    const int origin = static_cast<int>(std::lround(10 * 96 / 25.4));
    for (int i = 0; i < count; ++i) {
        int inkInPreview = 0;
        int missing = 0;
        int extra = 0;
        for (int y = origin + 20 - 2; y <= origin + 20 + 32; ++y)
            for (int x = origin + 20 + i * 60 - 2; x <= origin + 20 + i * 60 + 32; ++x) {
                const bool previewInk = qGray(preview.pixel(x, y)) < 128;
                const bool pdfInk = qGray(image.pixel(x, y)) < 128;
                inkInPreview += previewInk ? 1 : 0;
                if (previewInk && darkest(image, x, y) >= 160)
                    ++missing;
                if (pdfInk && darkest(preview, x, y) >= 160)
                    ++extra;
            }
        EXPECT_GT(inkInPreview, 20) << cases[i].name;
        EXPECT_EQ(missing, 0) << cases[i].name;
        EXPECT_EQ(extra, 0) << cases[i].name;
    }
}

// The base centre of an arrow lies on the segment at the arrow length from its tip, the
// corners at the half width either side, whatever the slope.
TEST(PdfContent, ArrowBaseCentres)
{
    struct Case {
        double tx, ty, fx, fy, length, half;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, 30, 40, 10, 5, "2.00 11.00 m\r\n0.00 0.00 l\r\n10.00 5.00 l\r\n"},       // sloped 3:4
        {100, 50, 0, 50, 15, 3.75, "85.00 46.25 m\r\n100.00 50.00 l\r\n85.00 53.75 l\r\n"}, // horizontal
        {10, 10, 10, 100, 20, 5, "5.00 30.00 m\r\n10.00 10.00 l\r\n15.00 30.00 l\r\n"},    // vertical, upwards
        {10, 100, 10, 10, 20, 5, "15.00 80.00 m\r\n10.00 100.00 l\r\n5.00 80.00 l\r\n"},   // vertical, downwards
        {0, 0, 1, 1000, 20, 5, "-4.98 20.00 m\r\n0.00 0.00 l\r\n5.02 19.99 l\r\n"},        // near vertical
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrpPDFExport::ArrowHead(c.tx, c.ty, c.fx, c.fy, c.length, c.half), c.expected);
    EXPECT_TRUE(TrpPDFExport::ArrowHead(5, 5, 5, 5, 10, 5).isEmpty());
}

// --- links ------------------------------------------------------------------------------------

namespace {

// The objects of qpdf's JSON reading of a PDF, by their references ("5 0 R").
QJsonObject QpdfObjects(const QJsonObject& doc)
{
    QJsonObject objects;
    for (const QJsonValue& v : doc.value(u"qpdf").toArray()) {
        const QJsonObject part = v.toObject();
        for (auto it = part.constBegin(); it != part.constEnd(); ++it)
            if (it.key().startsWith(u"obj:"))
                objects.insert(it.key().mid(4), it.value());
    }
    return objects;
}

// Annotations as qpdf reads them: "page:URI" or "page:->target page" per link, page from 1.
std::string LinksText(const QByteArray& pdf, const std::string& options = {})
{
    const Tool json = RunOnPdf("qpdf --json=2 " + options, pdf);
    EXPECT_EQ(json.status, 0) << json.output;
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.output)).object();
    QHash<QString, int> pageOf;
    const QJsonArray pages = doc.value(u"pages").toArray();
    for (int i = 0; i < pages.size(); ++i)
        pageOf.insert(pages[i].toObject().value(u"object").toString(), i + 1);
    const QJsonObject objects = QpdfObjects(doc);
    std::string text;
    for (int i = 0; i < pages.size(); ++i) {
        const QJsonObject page = objects.value(pages[i].toObject().value(u"object").toString()).toObject();
        for (const QJsonValue& a : page.value(u"value").toObject().value(u"/Annots").toArray()) {
            const QJsonObject annot = objects.value(a.toString()).toObject().value(u"value").toObject();
            text += std::to_string(i + 1) + ':';
            if (annot.contains(u"/A"))
                text += annot.value(u"/A").toObject().value(u"/URI").toString().toStdString();
            else if (annot.contains(u"/Dest"))
                text += "->" + std::to_string(pageOf.value(annot.value(u"/Dest").toArray().at(0).toString())) + ' ' +
                        std::to_string(annot.value(u"/Dest").toArray().at(3).toInt());
            else
                text += "none";
            text += '\n';
        }
    }
    return text;
}

} // namespace

TEST(PdfLinks, PagesAnchorsAndAddresses)
{
    TrpMemoView* memo = nullptr;
    PreparedReport prepared = OneBandPages(
        4, [&](TrpBand& band) { memo = Memo(band, QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("Ссылка")); },
        [&](int page, TrpBand&) {
            const QString urls[] = {QStringLiteral("@3"), QStringLiteral("#total"),
                                    QStringLiteral("http://example.org/a(1)"), QStringLiteral("@4")};
            memo->URL = urls[page - 1];
        });
    TrpPreviewPages& store = prepared.Store();
    store.CurPage = 1;
    store.AddAnchor(QStringLiteral("total"));
    const QByteArray pdf = ExportPdf(prepared);
    const std::string all = LinksText(pdf);
    EXPECT_NE(all.find("1:->3 "), std::string::npos) << all;
    EXPECT_NE(all.find("2:->2 "), std::string::npos) << all;
    EXPECT_NE(all.find("3:u:http://example.org/a(1)\n"), std::string::npos) << all;
    EXPECT_TRUE(pdf.contains("/URI (http://example.org/a(1))\r\n"));
    EXPECT_TRUE(pdf.contains("/Border [16 16 0]\r\n"));
    EXPECT_TRUE(pdf.contains("/BS << /W 0 >>\r\n"));
    // "@3" goes to the top of the page.
    EXPECT_NE(all.find("1:->3 842\n"), std::string::npos) << all;
    const Tool check = RunOnPdf("qpdf --check", pdf);
    EXPECT_EQ(check.status, 0) << check.output;

    // Pages 1 and 2 only: "@3" has no page to go to and keeps no target; the anchor on page 2
    // is the document's page 2.
    const QByteArray two = ExportPdf(prepared, [](TrpPDFExport& f) { f.PageNumbers = QStringLiteral("1,2"); });
    EXPECT_EQ(LinksText(two).substr(0, 7), "1:none\n") << LinksText(two);
    const Tool checkTwo = RunOnPdf("qpdf --check", two);
    EXPECT_EQ(checkTwo.status, 0) << checkTwo.output;
    // Pages 3 and 4: "@4" is the document's second page.
    const QByteArray last = ExportPdf(prepared, [](TrpPDFExport& f) { f.PageNumbers = QStringLiteral("3-4"); });
    EXPECT_NE(LinksText(last).find("2:->2 "), std::string::npos) << LinksText(last);

    // Protected, the address is an encrypted string that qpdf reads back.
    const QByteArray locked = ExportPdf(prepared, [](TrpPDFExport& f) { f.UserPassword = QStringLiteral("u1"); });
    EXPECT_NE(LinksText(locked, "--password=u1").find("3:u:http://example.org/a(1)\n"), std::string::npos);
}

TEST(PdfLinks, IllFormedTargetsMakeNoLink)
{
    for (const QString& url : {QStringLiteral("@"), QStringLiteral("@x"), QStringLiteral("@0"), QStringLiteral("#none")}) {
        PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
            Memo(band, QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("x"))->URL = url;
        });
        const QByteArray pdf = ExportPdf(prepared);
        EXPECT_FALSE(pdf.contains("/Annots")) << url.toStdString();
    }
    EXPECT_TRUE(TrpPDFExport::IsLiteralString(QStringLiteral("a(b)c")));
    EXPECT_FALSE(TrpPDFExport::IsLiteralString(QStringLiteral("a)b(")));
    EXPECT_FALSE(TrpPDFExport::IsLiteralString(QStringLiteral("ссылка")));
    EXPECT_EQ(TrpPDFExport::GetLiteralString(QStringLiteral("a\\b")), "(a\\\\b)");
    EXPECT_EQ(TrpPDFExport::GetHexString(QStringLiteral("яA")), "<044F0041>");
}

TEST(PdfLinks, OnlyWebAndMailAddressesLeaveTheReport)
{
    struct Case {
        const char* url;
        bool live;
    };
    const Case cases[] = {
        {"javascript:alert(1)", false},
        {"JAVASCRIPT:alert(1)", false},
        {" javascript:alert(1)", false},
        {"java\tscript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"launch.exe", false},
        {"\\\\server\\share\\a.exe", false},
        {"http://example.org/", true},
        {"Https://example.org/x", true},
        {"mailto:user@example.org", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
            Memo(band, QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("x"))->URL = QString::fromUtf8(c.url);
        });
        const QByteArray pdf = ExportPdf(prepared);
        EXPECT_EQ(pdf.contains("/Annots"), c.live);
        EXPECT_EQ(pdf.contains("/URI"), c.live);
        if (c.live) {
            EXPECT_NE(LinksText(pdf).find(std::string("1:u:") + c.url + "\n"), std::string::npos) << LinksText(pdf);
        }
    }
}

// The graphics fixture as a user runs it: prepared by rptool, exported with the outline; the
// three outline levels come from the page, the group header and the data band, the links
// from the title's memos and the summary script's anchor, and the one picture is written once.
TEST(RptoolExport, GraphicsFixtureOutlineAndLinks)
{
    QTemporaryDir folder;
    const std::string data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath().toStdString();
    const std::string zp3 = folder.filePath(QStringLiteral("g.zp3")).toStdString();
    const std::string pdf = folder.filePath(QStringLiteral("g.pdf")).toStdString();
    const auto prepare =
        Rptool({"prepare", data + "/graphics.zi3", "--csv", "Rows=" + data + "/graphics.csv", "--out", zp3});
    ASSERT_EQ(prepare.status, 0) << prepare.err;
    const auto run = Rptool({"export", zp3, "--format", "pdf", "--out", pdf, "--set", "Outline=True"});
    ASSERT_EQ(run.status, 0) << run.err;
    QFile file(QString::fromStdString(pdf));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const Tool check = RunOnPdf("qpdf --check", bytes);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(OutlineText(bytes), "Лист@1\n  A@1\n    1@1\n    2@1\n"
                                  "Лист@2\n  B@2\n    3@2\n"
                                  "Лист@3\n  C@3\n    4@3\n    5@3\n    6@3\n");
    // "@3" to the top of page 3, "#total" to the summary on page 3 below its top, the address.
    const std::string links = LinksText(bytes);
    EXPECT_EQ(links, "1:->3 842\n1:->3 782\n1:u:http://example.org/dax\n") << links;
    // The picture placed three times is one image object; the crossed box and the unticked
    // box are pictures of their own, the ticked box a path.
    const Tool images = RunOnPdf("pdfimages -list", bytes);
    const QString list = QString::fromStdString(images.output);
    EXPECT_EQ(list.count(QStringLiteral(" jpeg ")), 5) << images.output;
    QStringList pictureObjects;
    for (const QRegularExpressionMatch& m :
         QRegularExpression(QStringLiteral(" 40 +30 +rgb +3 +8 +jpeg +no +(\\d+) +0 ")).globalMatch(list))
        pictureObjects << m.captured(1);
    EXPECT_EQ(pictureObjects.size(), 3) << images.output;
    EXPECT_EQ(pictureObjects.count(pictureObjects.value(0)), 3) << images.output;
    EXPECT_EQ(list.count(QRegularExpression(QStringLiteral(" 30 +30 +rgb +3 +8 +jpeg "))), 2) << images.output;
}

// --- pictures -----------------------------------------------------------------------------------

namespace {

TrpPictureView* AddPicture(TrpBand& band, const QString& name, double left, double top)
{
    auto* picture = new TrpPictureView(&band);
    picture->SetName(name);
    picture->SetBounds(left, top, 40, 30);
    TrpPicture bmp;
    bmp.SetData(QStringLiteral("BMP"), BmpBytes());
    picture->SetPicture(bmp);
    return picture;
}

struct ImageRow {
    int page = 0;
    int width = 0;
    int height = 0;
    std::string color;
    int components = 0;
    std::string encoding;
    int object = 0;
};

// `pdfimages -list`: one row per placed image.
std::vector<ImageRow> Images(const QByteArray& pdf)
{
    const Tool list = RunOnPdf("pdfimages -list", pdf);
    EXPECT_EQ(list.status, 0) << list.output;
    std::vector<ImageRow> rows;
    const QStringList lines = QString::fromStdString(list.output).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(u' ');
        if (f.size() < 12)
            continue;
        rows.push_back(ImageRow{f[0].toInt(), f[3].toInt(), f[4].toInt(), f[5].toStdString(), f[6].toInt(),
                                f[8].toStdString(), f[10].toInt()});
    }
    return rows;
}

} // namespace

// A picture is one image object for the whole document: the pages that show it all refer to
// the object written with the first.
TEST(PdfPictures, JpegOnceForTheDocument)
{
    PreparedReport prepared = OneBandPages(2, [](TrpBand& band) {
        AddPicture(band, QStringLiteral("P1"), 0, 0);
        AddPicture(band, QStringLiteral("P2"), 100, 0);
    });
    const QByteArray pdf = ExportPdf(prepared);
    const Tool check = RunOnPdf("qpdf --check", pdf);
    EXPECT_EQ(check.status, 0) << check.output;
    const std::vector<ImageRow> rows = Images(pdf);
    ASSERT_EQ(rows.size(), 4u);
    for (const ImageRow& row : rows) {
        EXPECT_EQ(row.encoding, "jpeg");
        EXPECT_EQ(row.color, "rgb");
        EXPECT_EQ(row.components, 3);
        EXPECT_EQ(row.width, 40); // scale 1: the view's pixels, none beside them
        EXPECT_EQ(row.height, 30);
    }
    EXPECT_EQ(rows[0].page, 1);
    EXPECT_EQ(rows[0].object, rows[1].object);
    EXPECT_EQ(rows[2].page, 2);
    EXPECT_EQ(rows[2].object, rows[3].object);
    EXPECT_EQ(rows[0].object, rows[2].object);
    EXPECT_EQ(pdf.count("/XObject << /Im0 "), 2);
    EXPECT_TRUE(pdf.contains(" cm\r\n/Im0 Do\r\nQ\r\n"));
    // The picture holds the drawing: the bitmap's colour in its middle.
    {
        QTemporaryDir out;
        const Tool extract = RunOnPdf("pdfimages -j -f 1 -l 1", pdf, "'" + out.filePath(QStringLiteral("i")).toStdString() + "'");
        EXPECT_EQ(extract.status, 0) << extract.output;
        const QImage first(out.filePath(QStringLiteral("i-000.jpg")));
        ASSERT_FALSE(first.isNull());
        const QColor middle = first.pixelColor(20, 15);
        EXPECT_NEAR(middle.red(), 0x33, 12);
        EXPECT_NEAR(middle.green(), 0x66, 12);
        EXPECT_NEAR(middle.blue(), 0xCC, 12);
    }

    const std::vector<ImageRow> optimized = Images(ExportPdf(prepared, [](TrpPDFExport& f) { f.PrintOptimized = true; }));
    ASSERT_FALSE(optimized.empty());
    EXPECT_EQ(optimized[0].width, 120);
    EXPECT_EQ(optimized[0].height, 90);

    // Protected, the picture data is encrypted and still reads back.
    const QByteArray locked = ExportPdf(prepared, [](TrpPDFExport& f) { f.UserPassword = QStringLiteral("u1"); });
    const Tool lockedCheck = RunOnPdf("qpdf --check --password=u1", locked);
    EXPECT_EQ(lockedCheck.status, 0) << lockedCheck.output;
}

namespace {

// The image objects of a PDF as qpdf reads them (each with its /Width and /Height), and for
// each page the image objects its resources name.
struct ImageObjects {
    std::map<QString, QSize> Images;
    std::vector<std::set<QString>> PageImages;
};

ImageObjects ReadImageObjects(const QByteArray& pdf)
{
    const Tool json = RunOnPdf("qpdf --json=2", pdf);
    EXPECT_EQ(json.status, 0) << json.output.substr(0, 2000);
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.output)).object();
    const QJsonObject objects = QpdfObjects(doc);
    ImageObjects found;
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        const QJsonObject dict = it.value().toObject().value(u"stream").toObject().value(u"dict").toObject();
        if (dict.value(u"/Subtype").toString() == u"/Image")
            found.Images[it.key()] = QSize(dict.value(u"/Width").toInt(), dict.value(u"/Height").toInt());
    }
    for (const QJsonValue& page : doc.value(u"pages").toArray()) {
        const QJsonObject value = objects.value(page.toObject().value(u"object").toString()).toObject().value(u"value").toObject();
        std::set<QString> named;
        const QJsonObject xobjects = value.value(u"/Resources").toObject().value(u"/XObject").toObject();
        for (auto it = xobjects.constBegin(); it != xobjects.constEnd(); ++it)
            named.insert(it.value().toString());
        found.PageImages.push_back(named);
    }
    return found;
}

// The three figures of the sample pictures (a red square on the left, a blue box at the top
// right, a green ellipse below it), sampled inside `box` of a page poppler drew.
void ExpectFiguresIn(const QImage& page, const QRectF& box, const std::string& where)
{
    const auto at = [&](double fx, double fy) {
        return page.pixelColor(QPointF(box.left() + fx * box.width(), box.top() + fy * box.height()).toPoint());
    };
    const auto near = [](const QColor& c, int r, int g, int b) {
        return std::abs(c.red() - r) <= 60 && std::abs(c.green() - g) <= 60 && std::abs(c.blue() - b) <= 60;
    };
    EXPECT_TRUE(near(at(0.25, 0.5), 255, 0, 0)) << where << ": no red square, " << at(0.25, 0.5).name().toStdString();
    EXPECT_TRUE(near(at(0.75, 0.25), 0, 0, 255)) << where << ": no blue box, " << at(0.75, 0.25).name().toStdString();
    EXPECT_TRUE(near(at(0.75, 0.75), 0, 128, 0)) << where << ": no green ellipse, " << at(0.75, 0.75).name().toStdString();
}

struct PictureSample {
    const char* kind;
    QByteArray (*bytes)();
    int scale; // the pixels per report pixel of its image: metafiles are drawn at 288 per inch
};

const PictureSample kPictureSamples[] = {{"EMF", metafiletest::SampleEmf, 3}, {"PNG", metafiletest::SamplePng, 1}};

TrpPictureView* AddSamplePicture(TrpBand& band, const PictureSample& sample, const QString& name, const QRectF& bounds)
{
    auto* view = new TrpPictureView(&band);
    view->SetName(name);
    view->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
    view->KeepAspectRatio = false;
    TrpPicture picture;
    picture.SetData(QString::fromLatin1(sample.kind), sample.bytes());
    view->SetPicture(picture);
    return view;
}

// Where the page's printable area starts, in report pixels: the 10 mm margins.
constexpr double kPageMargin = 10 * 3.77953;

} // namespace

// 200 views of one picture on 50 pages: one image object, drawn and encoded once, which every
// page names and poppler draws at every place, whatever the locale writes numbers with.
class PdfSharedPictures : public testsupport::UnderLocale {};

TEST_P(PdfSharedPictures, TwoHundredViewsOfOnePictureAreOneImageObject)
{
    for (const PictureSample& sample : kPictureSamples) {
        SCOPED_TRACE(sample.kind);
        // Tops with fractions of a pixel: where a view stands does not make another image.
        const auto top = [](int k) { return 10 + k * 240.4; };
        PreparedReport prepared = OneBandPages(50, [&](TrpBand& band) {
            band.SetHeight(1000);
            for (int k = 0; k < 4; ++k)
                AddSamplePicture(band, sample, QStringLiteral("P%1").arg(k), QRectF(20, top(k), 200, 100));
        });
        const QByteArray pdf = ExportPdf(prepared);
        const ImageObjects objects = ReadImageObjects(pdf);
        ASSERT_EQ(objects.Images.size(), 1u);
        const QString image = objects.Images.begin()->first;
        EXPECT_EQ(objects.Images.begin()->second, QSize(sample.scale * 200, sample.scale * 100));
        ASSERT_EQ(objects.PageImages.size(), 50u);
        for (const std::set<QString>& named : objects.PageImages)
            EXPECT_EQ(named, std::set<QString>{image});
        const std::vector<ImageRow> rows = Images(pdf);
        ASSERT_EQ(rows.size(), 200u);
        for (const ImageRow& row : rows)
            EXPECT_EQ(row.object, rows[0].object);

        // Every occurrence as poppler draws the pages, at 24 per inch (a quarter of a report pixel).
        QTemporaryDir folder;
        const std::string root = folder.filePath(QStringLiteral("p")).toStdString();
        const Tool render = RunOnPdf("pdftoppm -r 24 -png", pdf, "'" + root + "'");
        ASSERT_EQ(render.status, 0) << render.output;
        for (int p = 1; p <= 50; ++p) {
            const QImage page(folder.filePath(QStringLiteral("p-%1.png").arg(p, 2, 10, QLatin1Char('0'))));
            ASSERT_FALSE(page.isNull()) << p;
            for (int k = 0; k < 4; ++k)
                ExpectFiguresIn(page, QRectF((kPageMargin + 20) / 4, (kPageMargin + top(k)) / 4, 50, 25),
                                    "page " + std::to_string(p) + " view " + std::to_string(k));
        }
    }
}

DAX_INSTANTIATE_UNDER_LOCALES(PdfSharedPictures);

// One picture at two sizes: two image objects, each drawn at its own size (its pixels those of
// its place), each placed where the picture stands; the same size again reuses its object.
TEST(PdfPictures, TwoSizesOfOnePictureAreTwoImagesEachDrawnAtItsSize)
{
    for (const PictureSample& sample : kPictureSamples) {
        SCOPED_TRACE(sample.kind);
        const QRectF places[] = {{20, 10, 200, 100}, {20, 150.3, 400, 100}, {300, 300.6, 200, 100}};
        PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
            band.SetHeight(500);
            for (int k = 0; k < 3; ++k)
                AddSamplePicture(band, sample, QStringLiteral("P%1").arg(k), places[k]);
        });
        const QByteArray pdf = ExportPdf(prepared);
        const ImageObjects objects = ReadImageObjects(pdf);
        std::set<std::pair<int, int>> sizes;
        for (const auto& [object, size] : objects.Images)
            sizes.insert({size.width(), size.height()});
        EXPECT_EQ(sizes, (std::set<std::pair<int, int>>{{sample.scale * 200, sample.scale * 100},
                                                        {sample.scale * 400, sample.scale * 100}}));
        const std::vector<ImageRow> rows = Images(pdf);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].object, rows[2].object);
        EXPECT_NE(rows[0].object, rows[1].object);
        const QImage page = RenderedPage(pdf, 96);
        ASSERT_FALSE(page.isNull());
        for (int k = 0; k < 3; ++k)
            ExpectFiguresIn(page, places[k].translated(kPageMargin, kPageMargin), "view " + std::to_string(k));
    }
}

TEST(PdfPictures, HatchedAndTaggedMemosArePictures)
{
    struct Case {
        const char* name;
        std::function<void(TrpMemoView&)> set;
        std::function<void(TrpPDFExport&)> options;
        int width; // of the picture, 0 for none
    };
    // Memos are drawn at scale 3 unless their brush is hatched.
    const Case cases[] = {
        {"plain memo", [](TrpMemoView&) {}, {}, 0},
        {"hatched brush", [](TrpMemoView& m) { m.BrushStyle = bsCross; }, {}, 100},
        {"HTML tags", [](TrpMemoView& m) { m.AllowHTMLTags = true; m.SetText(QStringLiteral("<b>Итог</b>")); }, {}, 300},
        {"HTML tags with HTMLTags off",
         [](TrpMemoView& m) { m.AllowHTMLTags = true; m.SetText(QStringLiteral("<b>Итог</b>")); },
         [](TrpPDFExport& f) { f.HTMLTags = false; }, 0},
    };
    for (const Case& c : cases) {
        PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
            c.set(*Memo(band, QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("Итог")));
        });
        const QByteArray pdf = ExportPdf(prepared, c.options);
        const std::vector<ImageRow> rows = Images(pdf);
        EXPECT_EQ(rows.empty() ? 0 : rows[0].width, c.width) << c.name;
    }
}

// Small coloured text in a picture keeps its colour in the PDF export: a picture of 100 x 50
// pixels holding blue 11-pixel text (drawn at scale 1 into its bitmap), read back by poppler at
// 96 and 192 per inch, shows about as many blue pixels as the screen's drawing of the view at
// that scale (with the colour at half resolution, 4:2:0, it kept 18 of 421 at 96 per inch), and
// the JPEG says so itself: each of its three components sampled at every pixel. Written under
// the C and a Russian locale alike.
class PdfPictureColours : public testsupport::UnderLocale {};

TEST_P(PdfPictureColours, SmallColouredTextInAPictureKeepsItsColour)
{
    QImage note(100, 50, QImage::Format_RGB32);
    note.fill(Qt::white);
    {
        QPainter painter(&note);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(QColor(0, 0, 255));
        painter.drawText(QPointF(4, 18), QStringLiteral("Total 12,5 kWh"));
        painter.drawText(QPointF(4, 36), QStringLiteral("Итог за май"));
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(note.save(&buffer, "PNG"));
    }
    const QRectF at(20, 10, 100, 50);
    PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
        auto* view = new TrpPictureView(&band);
        view->SetName(QStringLiteral("Note"));
        view->SetBounds(at.x(), at.y(), at.width(), at.height());
        view->KeepAspectRatio = false;
        TrpPicture picture;
        picture.SetData(QStringLiteral("PNG"), png);
        view->SetPicture(picture);
    });
    const QByteArray pdf = ExportPdf(prepared);
    const auto blue = testsupport::pictures::CountBlue;
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        const double scale = dpi / 96.0;
        QImage screen(static_cast<int>(794 * scale), static_cast<int>(1123 * scale), QImage::Format_RGB32);
        screen.fill(Qt::white);
        {
            QPainter painter(&screen);
            prepared.Store().DrawPage(0, painter, scale, scale, 0, 0, TrpDrawContext());
        }
        const QImage exported = RenderedPage(pdf, dpi).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(exported.isNull());
        const QRectF on = at.translated(kPageMargin, kPageMargin);
        const QRect part(static_cast<int>(on.left() * scale), static_cast<int>(on.top() * scale),
                         static_cast<int>(on.width() * scale), static_cast<int>(on.height() * scale));
        const int shown = blue(screen, part);
        ASSERT_GT(shown, 100);
        EXPECT_GE(blue(exported, part), shown * 7 / 10) << "blue pixels on the screen: " << shown;
    }
    // The JPEG's frame header (SOF0): three components, each sampled 1 x 1.
    QTemporaryDir out;
    const Tool extract = RunOnPdf("pdfimages -j", pdf, "'" + out.filePath(QStringLiteral("i")).toStdString() + "'");
    ASSERT_EQ(extract.status, 0) << extract.output;
    QFile jpeg(out.filePath(QStringLiteral("i-000.jpg")));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    const QByteArray bytes = jpeg.readAll();
    const qsizetype frame = bytes.indexOf(QByteArrayLiteral("\xFF\xC0"));
    ASSERT_GE(frame, 0);
    ASSERT_GT(bytes.size(), frame + 19);
    EXPECT_EQ(static_cast<uint8_t>(bytes[frame + 9]), 3) << "components";
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(static_cast<uint8_t>(bytes[frame + 11 + 3 * c]), 0x11) << "sampling of component " << c;
}

DAX_INSTANTIATE_UNDER_LOCALES(PdfPictureColours);

TEST(PdfPictures, AViewLargerThanItsPageIsDrawnAtWhatThePageShows)
{
    // A memo of 20000 x 20000 pixels with tags is a picture at three times the resolution:
    // 10.8 GB drawn whole (under a memory limit it vanished without a word). Now only the part
    // on the page is drawn, at that resolution, and placed where it stands.
    PreparedReport prepared = OneBandPages(1, [](TrpBand& band) {
        TrpMemoView* memo = Memo(band, QStringLiteral("Huge"), 0, 0, 20000, 20000, QStringLiteral("<b>Итог</b>"));
        memo->AllowHTMLTags = true;
        memo->Color = RGBColor(0xFF, 0xFF, 0xCC);
    });
    const QByteArray pdf = ExportPdf(prepared);
    const std::vector<ImageRow> rows = Images(pdf);
    ASSERT_EQ(rows.size(), 1u);
    // The page (A4, the memo from the 10 mm margins on) at scale 3.
    EXPECT_NEAR(rows[0].width, 3 * (794 - 37.8), 3);
    EXPECT_NEAR(rows[0].height, 3 * (1123 - 37.8), 3);
    // Placed from the memo's corner to the page's edge (A4 of 794 x 1123 pixels), each of the
    // bitmap's pixels a third of the report's.
    const QByteArray placed = "q\r\n" + QByteArray::number((794 - kPageMargin) * 0.75, 'f', 2) + " 0 0 " +
                              QByteArray::number((1123 - kPageMargin) * 0.75, 'f', 2) + ' ';
    EXPECT_TRUE(pdf.contains(placed)) << placed.toStdString() << PageContent(pdf, 1).left(600).toStdString();

    // The same page through rptool under a memory limit of 3 GB: the picture is there, and
    // the export ends without an error.
    QTemporaryDir folder;
    const QString zp3 = folder.filePath(QStringLiteral("huge.zp3"));
    {
        QFile file(zp3);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SaveStore(prepared.Store()));
    }
    const QString out = folder.filePath(QStringLiteral("huge.pdf"));
    std::string output;
    const int status = testsupport::RunCommand("ulimit -v 3000000; '" + QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString() +
                                                   "' export '" + zp3.toStdString() + "' --format pdf --out '" +
                                                   out.toStdString() + "' 2>&1",
                                               output);
    ASSERT_EQ(status, 0) << output;
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(Images(written.readAll()).size(), 1u);
}

TEST(PdfPictures, PageBackgroundOnlyWithBackground)
{
    PreparedReport prepared = OneBandPages(2, [](TrpBand& band) { Memo(band, QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("x")); });
    EXPECT_TRUE(Images(ExportPdf(prepared)).empty());
    const std::vector<ImageRow> rows = Images(ExportPdf(prepared, [](TrpPDFExport& f) { f.Background = true; }));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].page, 1);
    EXPECT_EQ(rows[1].page, 2);
    // The printable area of A4 less 10 mm margins, at scale 1, plus one pixel.
    EXPECT_NEAR(rows[0].width, 1 + (210 - 20) * 96 / 25.4, 2);
}

// The page rendered by poppler is dark wherever the preview's own drawing of the same page
// drew a line: lines with arrows, diagonal shapes, a ticked box.
TEST(PdfContent, GraphicsAreDarkWhereTheDrawingDrewLines)
{
    PreparedReport prepared = OneBandPages(1, [](TrpBand& band) {
        auto* h = AddView<TrpLineView>(band, 40, 30, 200, 0);
        h->ArrowEnd = true;
        h->Frame().SetWidth(2);
        auto* v = AddView<TrpLineView>(band, 300, 20, 0, 150);
        v->ArrowStart = true;
        v->Frame().SetWidth(2);
        auto* d = AddView<TrpLineView>(band, 40, 60, 200, 100);
        d->Diagonal = true;
        d->Frame().SetWidth(2);
        for (const auto& [kind, left] : {std::pair{skDiagonal1, 350.0}, std::pair{skDiagonal2, 500.0}}) {
            auto* s = AddView<TrpShapeView>(band, left, 30, 120, 80);
            s->Shape = kind;
            s->Frame().SetWidth(2);
        }
    });
    RecordingPaintDevice device(QSize(794, 1123));
    {
        QPainter painter(&device);
        TrpDrawContext context;
        context.Printing = true;
        prepared.Store().DrawPage(0, painter, 1, 1, 0, 0, context);
    }
    const std::vector<RecordedOperation> lines = device.Operations(RecordedOperation::Line);
    ASSERT_GE(lines.size(), 5u);

    const QImage image = RenderedPage(ExportPdf(prepared), 96);
    ASSERT_FALSE(image.isNull());
    const auto darkNear = [&image](QPointF point) {
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                darkest = std::min(darkest, qGray(image.pixel(static_cast<int>(point.x()) + dx,
                                                              static_cast<int>(point.y()) + dy)));
        return darkest;
    };
    for (const RecordedOperation& line : lines) {
        const QPointF a = line.DevicePoints.value(0);
        const QPointF b = line.DevicePoints.value(1);
        for (const double t : {0.25, 0.5, 0.75})
            EXPECT_LT(darkNear(a + (b - a) * t), 128) << line.Describe().toStdString();
    }
}
