// exportbench [--runs N] [--stress-pages P] [--matrix-only | --pdf-only | --pictures-only | --photos-only |
// --arabic-only | --synthetic-only]: the PDF
// export timed
// against Qt's own PDF writer.
// The archive fixture (744 hour rows) and a stress run of about P pages (1,000 by default) are
// prepared once (not timed); the PDF lines take the archive (20 pages) and stress runs of about
// 200 and 1,000 pages whatever P, and end in the speed ratio of each length. For the same pages,
// our writer exports them into memory and
// Qt's QPdfWriter draws them as a plain Qt program would (fills, frame lines, pictures and each
// memo's text with QPainter::drawText, so Qt lays the text out itself and embeds its fonts), the
// median of N runs each. Both sides run over the same export road (every page rebuilt from the
// store and handed over object by object). It prints the pages per second and bytes of both,
// their ratios and what our file is made of; then the same pages printed into a file by the
// PDF-file printer (text as text), against our export; then the same for a protected export
// (both passwords) and for the archive with two pictures on every page. Before that, the
// export matrix of the table exports over the same two reports: the time to hand it every page,
// the time of Prepare and the heap it holds when prepared, per page, to show it grows about
// linearly (--matrix-only stops there). Then the HTML export of both reports, into one file and
// into one file per page: pages per second and the bytes written; the RTF export of both
// reports into memory: pages per second and bytes; the spreadsheet export with both writers:
// pages per second and workbook bytes. --pdf-only runs the PDF lines of the three lengths and
// nothing else. Then 200 views of one picture on 50 pages, a chart as EMF and the same chart
// as PNG, and a photograph-like PNG of about 1 MB, ours against Qt's writer drawing the same
// pictures, each also printed into a file by the PDF-file printer; and twelve metafiles each
// holding a 1440 x 954 photograph, two to a page, exported and printed, the printed file held to
// the export's; and 200 pages of transparent pictures (a PNG with an alpha channel, a stamp of
// raster operations) over text, exported transparent against opaque (--pictures-only runs only
// these, --photos-only the last two). Then Arabic memos in "Arial" and in "Times New
// Roman" (letters from their faces' fallback), 20 and 200 pages, against Qt's writer drawing
// the same strings (--arabic-only runs only these). And lists of about 200 pages of bold, italic
// and bold italic memos in a family whose styles are made up against the same design's real
// faces, printed and exported (--synthetic-only runs only these). A timed run, never a test. The
// picture runs are in exportbench_pictures.cpp.

#include "CommandLine.h"
#include "exportbench.h"

#include "EngineFixtures.h"
#include "ExportFixtures.h"
#include "RegularOnlyFamily.h"

#include "report/core/gui/DrawMetafile.h"
#include "report/core/gui/QtConversions.h"
#include "report/engine/EngineRuntime.h"
#include "report/engine/rpPreviewPages.h"
#include "report/engine/rpPrinter.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportDefaults.h"
#include "report/export/rpExportHTML.h"
#include "report/export/rpExportMatrix.h"
#include "report/export/rpExportPDF.h"
#include "report/export/rpExportRTF.h"
#include "report/export/rpExportXLS.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpFontResolver.h"
#include "report/model/rpGraphicUtils.h"

#include <functional>
#include <map>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <malloc.h>

namespace exportbench {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Result Ours(TrpReport& report, const Options& options)
{
    auto filter = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
    ApplyDeviceFrameSettings(*filter);
    if (options)
        options(*filter);
    filter->ShowDialog = false;
    filter->ShowProgress = false;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    filter->Stream = &buffer;
    QElapsedTimer timer;
    timer.start();
    if (!report.Export(filter.get()))
        std::fprintf(stderr, "export failed: %s\n", qPrintable(report.Errors().join(u'\n')));
    Result result;
    result.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    result.file = buffer.data();
    result.bytes = result.file.size();
    return result;
}

} // namespace exportbench

namespace {

using namespace exportbench;

constexpr int kRowsPerDay = 24;

// The same pages as a plain Qt program draws them on Qt's PDF writer: each view's fill, the
// lines of its frame, a picture's image and, for a memo, its text with QPainter::drawText in
// the installed face the report font maps to, laid out by Qt, which embeds the fonts it uses.
class QtDrawing : public TrpCustomExportFilter {
public:
    explicit QtDrawing(QIODevice& output) : TrpCustomExportFilter(TrpNoRegister{}), writer_(&output)
    {
        ShowDialog = false;
        ShowProgress = false;
        writer_.setResolution(96); // report pixels
        writer_.setPageMargins(QMarginsF(0, 0, 0, 0));
    }
    void StartPage(TrpReportPage* page, int32_t) override
    {
        writer_.setPageSize(QPageSize(QSizeF(page->Width() * 0.75, page->Height() * 0.75), QPageSize::Point));
        if (!painter_.isActive())
            painter_.begin(&writer_);
        else
            writer_.newPage();
        // Qt's PDF writer learns of the pen only when it changes: the page's first pen must
        // reach it, or it draws every line as a filled outline.
        painter_.setPen(Qt::NoPen);
    }
    void ExportObject(TrpComponent* object) override
    {
        auto* view = dynamic_cast<TrpView*>(object);
        if (view == nullptr || !(view->Printable || ExportNotPrintable))
            return;
        const QRectF box(view->AbsLeft(), view->AbsTop(), view->Width(), view->Height());
        if (view->Color != clNone)
            painter_.fillRect(box, ToQColor(view->Color));
        if (auto* memo = dynamic_cast<TrpCustomMemoView*>(view); memo != nullptr && memo->Memo().Count() != 0)
            DrawText(*memo, box);
        if (auto* picture = dynamic_cast<TrpPictureView*>(view); picture != nullptr) {
            // A metafile as a program shows one: its vectors drawn on the writer.
            if (IsMetafileKind(picture->Picture().Kind()))
                DrawMetafile(painter_, box, picture->Picture().Data());
            else
                painter_.drawImage(box, Image(picture->Picture().Data()));
        }
        const TrpFrame& frame = view->Frame();
        if (frame.Typ != 0) {
            painter_.setPen(QPen(ToQColor(frame.Color()), frame.Width()));
            const auto side = [&](TrpFrameType type, QPointF from, QPointF to) {
                if (frame.Typ & (1 << type))
                    painter_.drawLine(from, to);
            };
            side(ftLeft, box.topLeft(), box.bottomLeft());
            side(ftRight, box.topRight(), box.bottomRight());
            side(ftTop, box.topLeft(), box.topRight());
            side(ftBottom, box.bottomLeft(), box.bottomRight());
        }
    }
    void Finish() override { painter_.end(); }

private:
    void DrawText(const TrpCustomMemoView& memo, const QRectF& box)
    {
        const TrpFont& reportFont = memo.Font();
        QFont font(ReportFontFamily(reportFont.Name()));
        font.setPointSize(reportFont.Size());
        font.setBold(reportFont.Style() & kFontStyleBold);
        font.setItalic(reportFont.Style() & kFontStyleItalic);
        painter_.setFont(font);
        painter_.setPen(ToQColor(reportFont.Color()));
        int flags = memo.WordWrap ? Qt::TextWordWrap : 0;
        flags |= memo.HAlign == haRight ? Qt::AlignRight : memo.HAlign == haCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        flags |= memo.VAlign == vaBottom ? Qt::AlignBottom : memo.VAlign == vaCenter ? Qt::AlignVCenter : Qt::AlignTop;
        painter_.drawText(box.adjusted(memo.GapX, memo.GapY, -memo.GapX, -memo.GapY), flags, memo.Text().trimmed());
    }

    // A picture decoded once, as a program keeps its images: Qt's writer then stores it once.
    const QImage& Image(const QByteArray& data)
    {
        auto found = images_.find(data);
        if (found == images_.end())
            found = images_.emplace(data, QImage::fromData(data)).first;
        return found->second;
    }

    QPdfWriter writer_;
    QPainter painter_;
    std::map<QByteArray, QImage> images_;
};

} // namespace

namespace exportbench {

Result QtWriter(TrpReport& report)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QElapsedTimer timer;
    timer.start();
    {
        QtDrawing drawing(buffer);
        if (!report.Export(&drawing))
            std::fprintf(stderr, "Qt drawing failed: %s\n", qPrintable(report.Errors().join(u'\n')));
    }
    Result result;
    result.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    result.bytes = buffer.size();
    return result;
}

// The same pages printed into a PDF file by the PDF-file printer, as `rptool print --pdf` does.
Result Printed(TrpReport& report, const QString& file)
{
    TrpPrintOptions& options = report.PrintOptions();
    options.ShowDialog = false;
    options.Printer = PdfFilePrinterName();
    options.PrnOutFileName = file;
    QElapsedTimer timer;
    timer.start();
    if (!report.PreviewPages()->Print())
        std::fprintf(stderr, "printing failed\n");
    Result result;
    result.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    result.bytes = QFileInfo(file).size();
    return result;
}

void Composition(const char* name, const QByteArray& pdf)
{
    qint64 content = 0;
    qint64 fonts = 0;
    const QString text = QString::fromLatin1(pdf);
    for (auto it = QRegularExpression(QStringLiteral("<< /Filter /FlateDecode /Length (\\d+) ")).globalMatch(text);
         it.hasNext();)
        content += it.next().captured(1).toLongLong();
    for (auto it = QRegularExpression(QStringLiteral("<< /Length (\\d+)  /Filter")).globalMatch(text); it.hasNext();)
        fonts += it.next().captured(1).toLongLong();
    std::printf("pdf-composition %s total=%lld page-content=%lld fonts-and-maps=%lld structure=%lld bytes\n", name,
                static_cast<long long>(pdf.size()), static_cast<long long>(content), static_cast<long long>(fonts),
                static_cast<long long>(pdf.size() - content - fonts));
}

} // namespace exportbench

namespace {

using namespace exportbench;

// A 240 x 90 colour gradient as BMP bytes: a picture the JPEG encoder has work with.
QByteArray GradientBmp()
{
    QImage image(240, 90, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, (x + y) % 256, y * 2));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Two pictures in the page header of the archive: on every page, the same twice.
void AddPictures(TrpReport& report)
{
    auto* header = dynamic_cast<TrpBand*>(report.FindObject(u"PageHeader1"));
    if (header == nullptr)
        return;
    header->SetHeight(100);
    TrpPicture picture;
    picture.SetData(QStringLiteral("BMP"), GradientBmp());
    for (int i = 0; i < 2; ++i) {
        auto* view = new TrpPictureView(header);
        view->SetName(QStringLiteral("Logo%1").arg(i + 1));
        view->SetBounds(400 + i * 250, 20, 240, 90);
        view->SetPicture(picture);
    }
}

// Each PDF run's pages and speed ratio (ours / Qt's), for the lines by document length.
struct SpeedRatio {
    int pages = 0;
    double ratio = 0;
};
std::vector<SpeedRatio> gPdfRatios;

bool Run(const char* name, int rows, int runs, const Options& options = {}, bool pictures = false,
         bool print = false)
{
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.ShowProgress = false;
    enginefixtures::DataSets keep;
    exportfixtures::BuildArchive(report, keep);
    if (pictures)
        AddPictures(report);
    keep.front()->LoadFromText(exportfixtures::HoursCsv(rows), QStringLiteral("Hours"));
    if (!report.PrepareReport()) {
        std::fprintf(stderr, "%s\n", qPrintable(report.Errors().join(u'\n')));
        return false;
    }
    const int pages = report.PreviewPages()->Count();
    QTemporaryDir folder;
    const QString printedFile = folder.filePath(QStringLiteral("printed.pdf"));
    std::vector<double> ours;
    std::vector<double> qt;
    std::vector<double> printed;
    Result last;
    qint64 qtBytes = 0;
    qint64 printedBytes = 0;
    for (int r = 0; r < runs; ++r) {
        last = Ours(report, options);
        ours.push_back(last.seconds);
        const Result drawn = QtWriter(report);
        qt.push_back(drawn.seconds);
        qtBytes = drawn.bytes;
        if (print) {
            const Result sheets = Printed(report, printedFile);
            printed.push_back(sheets.seconds);
            printedBytes = sheets.bytes;
        }
    }
    const double oursSpeed = pages / Median(ours);
    const double qtSpeed = pages / Median(qt);
    std::printf("pdf-speed %s pages=%d ours=%.1f pages/s qt=%.1f pages/s ratio=%.2f (goal >= 1)\n", name, pages,
                oursSpeed, qtSpeed, oursSpeed / qtSpeed);
    gPdfRatios.push_back({pages, oursSpeed / qtSpeed});
    std::printf("pdf-size %s pages=%d ours=%lld bytes qt=%lld bytes ratio=%.2f (goal <= 1)\n", name, pages,
                static_cast<long long>(last.bytes), static_cast<long long>(qtBytes),
                static_cast<double>(last.bytes) / static_cast<double>(qtBytes));
    Composition(name, last.file);
    if (print) {
        const double printedSpeed = pages / Median(printed);
        std::printf("pdf-print %s pages=%d printed=%.1f pages/s %lld bytes, against ours: time=%.2f size=%.2f "
                    "(goal <= 2)\n",
                    name, pages, printedSpeed, static_cast<long long>(printedBytes), oursSpeed / printedSpeed,
                    static_cast<double>(printedBytes) / static_cast<double>(last.bytes));
    }
    return true;
}

// Arabic in a report font without Arabic letters ("Arial", "Times New Roman": their faces'
// fallback draws the letters): pages of 40 memos each, right to left, of words with blanks,
// digits and punctuation between them, ours against Qt's writer drawing the same strings.
bool RunArabic(const char* name, const QString& font, int pageCount, int runs)
{
    static const QString kLines[] = {
        QStringLiteral("السلام عليكم ورحمة الله، في البيت 42 كيلو"),
        QStringLiteral("قراءة العداد رقم 2024 بتاريخ 15 يناير: الطاقة 381 ميغاواط"),
        QStringLiteral("درجة الحرارة في خط الإمداد 95 وفي خط العودة 70 درجة"),
        QStringLiteral("مجموع ساعات التشغيل 8760 ساعة، وساعات التوقف 12 ساعة"),
    };
    enginetest::PreparedReport prepared = exportfixtures::OneBandPages(pageCount, [&](TrpBand& band) {
        band.SetHeight(1000);
        for (int k = 0; k < 40; ++k) {
            auto* memo = new TrpMemoView(&band);
            memo->SetName(QStringLiteral("Arabic%1").arg(k + 1));
            memo->SetBounds(20, 10 + k * 24, 680, 22);
            memo->SetText(kLines[k % std::size(kLines)]);
            memo->Font().SetName(font);
            memo->Font().SetSize(10);
            memo->RTLReading = true;
            memo->HAlign = haRight;
        }
    });
    TrpReport& report = prepared.Report();
    report.EngineOptions().NewSilentMode = simSilent;
    const int pages = report.PreviewPages()->Count();
    std::vector<double> ours;
    std::vector<double> qt;
    for (int r = 0; r < runs; ++r) {
        ours.push_back(Ours(report, {}).seconds);
        qt.push_back(QtWriter(report).seconds);
    }
    const double oursSpeed = pages / Median(ours);
    const double qtSpeed = pages / Median(qt);
    std::printf("pdf-speed %s pages=%d ours=%.1f pages/s qt=%.1f pages/s ratio=%.2f (goal >= 1)\n", name, pages,
                oursSpeed, qtSpeed, oursSpeed / qtSpeed);
    return true;
}

// The family of the made-up styles: a copy of DejaVu Sans Book renamed by fontTools, its one
// face, in a font folder of the bench's own that fontconfig adds to the system's (set up before
// the application starts fontconfig). The real styles are DejaVu Sans's own faces: the same
// design on both sides.
const char* const kMadeUpFamily = "Dax Solo Sans";

// The bench's font folder, made once before the application starts; false (and why on stderr)
// where it cannot be made.
bool SetUpMadeUpFamily(const QTemporaryDir& folder)
{
    const QString fonts = folder.filePath(QStringLiteral("fonts"));
    QDir().mkpath(fonts);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kRegularOnlyFamilyScript),
                  QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                  fonts + QStringLiteral("/DaxSoloSans-Regular.ttf"), QString::fromLatin1(kMadeUpFamily)});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        std::fprintf(stderr, "the made-up styles' family was not made (python3-fonttools): %s\n",
                     python.readAllStandardError().constData());
        return false;
    }
    QFile conf(folder.filePath(QStringLiteral("fonts.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    conf.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
               "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n"
               "  <cachedir>" + folder.filePath(QStringLiteral("cache")).toUtf8() + "</cachedir>\n"
               "  <dir>" + fonts.toUtf8() + "</dir>\n</fontconfig>\n");
    conf.close();
    qputenv("FONTCONFIG_FILE", conf.fileName().toUtf8());
    return true;
}

// A list of memos of about 200 pages (bold-list.zi3 made longer) in each style a face may lack,
// bold, italic and bold italic: in DejaVu Sans, whose styles are faces of their own, and in a
// family of DejaVu Sans Book alone (kMadeUpFamily), whose styles are made up as fontconfig asks:
// printed into a PDF file by the PDF-file printer and exported by ours (compressed, as the
// export writes by default, and uncompressed, where what each memo costs shows), the median
// time of N runs and the bytes of each, and the made-up style's over the real face's. Goal: at
// most 1.15 in size in the export, 1.3 in time.
bool SyntheticStyleRuns(int runs)
{
    if (ResolveReportFont(QString::fromLatin1(kMadeUpFamily), false, false).Family != QString::fromLatin1(kMadeUpFamily)) {
        std::fprintf(stderr, "the family %s is not installed\n", kMadeUpFamily);
        return false;
    }
    struct Side {
        QString Family;
        int Pages = 0;
        double Paper = 0, Export = 0;            // seconds, the median
        qint64 PaperBytes = 0, ExportBytes = 0, PlainBytes = 0;
    };
    const struct {
        const char* Name;
        uint32_t Style;
    } styles[] = {{"bold", kFontStyleBold}, {"italic", kFontStyleItalic}, {"bold-italic", kFontStyleBold | kFontStyleItalic}};
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("printed.pdf"));
    const Options plain = [](TrpPDFExport& f) { f.Compressed = false; };
    for (const auto& style : styles) {
        Side sides[] = {{QStringLiteral("DejaVu Sans")}, {QString::fromLatin1(kMadeUpFamily)}};
        TrpReport reports[2];
        for (int i = 0; i < 2; ++i) {
            TrpReport& report = reports[i];
            report.EngineOptions().NewSilentMode = simSilent;
            report.ShowProgress = false;
            enginefixtures::BuildBoldList(report, sides[i].Family, 52 * 200, style.Style);
            if (!report.PrepareReport()) {
                std::fprintf(stderr, "%s\n", qPrintable(report.Errors().join(u'\n')));
                return false;
            }
            sides[i].Pages = report.PreviewPages()->Count();
        }
        // The two faces by turns, so that a machine's changing load falls on both alike.
        std::vector<double> paper[2];
        std::vector<double> exported[2];
        for (int r = 0; r < runs; ++r) {
            for (int i = 0; i < 2; ++i) {
                const Result printed = Printed(reports[i], file);
                paper[i].push_back(printed.seconds);
                sides[i].PaperBytes = printed.bytes;
                const Result ours = Ours(reports[i], {});
                exported[i].push_back(ours.seconds);
                sides[i].ExportBytes = ours.bytes;
            }
        }
        for (int i = 0; i < 2; ++i) {
            sides[i].Paper = Median(paper[i]);
            sides[i].Export = Median(exported[i]);
            sides[i].PlainBytes = Ours(reports[i], plain).bytes;
        }
        const Side& real = sides[0];
        const Side& made = sides[1];
        const auto ratio = [](qint64 a, qint64 b) { return static_cast<double>(a) / static_cast<double>(b); };
        std::printf("synthetic-%s paper pages=%d real=%.2f s %lld bytes made-up=%.2f s %lld bytes time=%.2f size=%.2f\n",
                    style.Name, made.Pages, real.Paper, static_cast<long long>(real.PaperBytes), made.Paper,
                    static_cast<long long>(made.PaperBytes), made.Paper / real.Paper, ratio(made.PaperBytes, real.PaperBytes));
        std::printf("synthetic-%s export pages=%d real=%.2f s %lld bytes made-up=%.2f s %lld bytes time=%.2f size=%.2f "
                    "uncompressed real=%lld made-up=%lld size=%.2f (goal: size <= 1.15, time <= 1.3)\n",
                    style.Name, made.Pages, real.Export, static_cast<long long>(real.ExportBytes), made.Export,
                    static_cast<long long>(made.ExportBytes), made.Export / real.Export,
                    ratio(made.ExportBytes, real.ExportBytes), static_cast<long long>(real.PlainBytes),
                    static_cast<long long>(made.PlainBytes), ratio(made.PlainBytes, real.PlainBytes));
    }
    return true;
}

bool ArabicRuns(int runs)
{
    return RunArabic("arabic-arial-20", QStringLiteral("Arial"), 20, runs) &&
           RunArabic("arabic-arial-200", QStringLiteral("Arial"), 200, std::max(1, runs / 2)) &&
           RunArabic("arabic-times-20", QStringLiteral("Times New Roman"), 20, runs) &&
           RunArabic("arabic-times-200", QStringLiteral("Times New Roman"), 200, std::max(1, runs / 2));
}

// Hands the matrix the views of each page as the HTML export does and closes each page.
class MatrixCollector : public TrpCustomExportFilter {
public:
    explicit MatrixCollector(TrpIEMatrix& matrix) : TrpCustomExportFilter(TrpNoRegister{}), matrix_(matrix)
    {
        ShowDialog = false;
        ShowProgress = false;
    }
    void ExportObject(TrpComponent* object) override
    {
        auto* view = dynamic_cast<TrpView*>(object);
        if (view != nullptr && (view->Printable || ExportNotPrintable))
            matrix_.AddObject(*view);
    }
    void FinishPage(TrpReportPage* page, int32_t index) override
    {
        matrix_.AddPage(page->Orientation(), page->Width(), page->Height(), page->LeftMargin, page->TopMargin,
                        page->RightMargin, page->BottomMargin, page->MirrorMargins, index);
    }

private:
    TrpIEMatrix& matrix_;
};

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct MatrixResult {
    int pages = 0;
    double fill = 0;      // seconds, median
    double prepare = 0;   // seconds, median
    double heap = 0;      // bytes held by the prepared matrix
};

bool MatrixRun(const char* name, int rows, int runs, MatrixResult& result)
{
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.ShowProgress = false;
    enginefixtures::DataSets keep;
    exportfixtures::BuildArchive(report, keep);
    keep.front()->LoadFromText(exportfixtures::HoursCsv(rows), QStringLiteral("Hours"));
    if (!report.PrepareReport()) {
        std::fprintf(stderr, "%s\n", qPrintable(report.Errors().join(u'\n')));
        return false;
    }
    auto* store = dynamic_cast<TrpPreviewPages*>(report.PreviewPages());
    result.pages = store->Count();
    std::vector<double> fill;
    std::vector<double> prepare;
    int32_t width = 0;
    int32_t height = 0;
    int32_t objects = 0;
    for (int r = 0; r < runs; ++r) {
        malloc_trim(0);
        const size_t before = HeapInUse();
        TrpIEMatrix matrix;
        ApplyHTMLMatrixOptions(matrix, &report, false, false, false, true);
        MatrixCollector collector(matrix);
        QElapsedTimer timer;
        timer.start();
        if (!report.Export(&collector)) {
            std::fprintf(stderr, "matrix fill failed: %s\n", qPrintable(report.Errors().join(u'\n')));
            return false;
        }
        fill.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        matrix.Prepare();
        prepare.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        result.heap = static_cast<double>(HeapInUse() - std::min(before, HeapInUse()));
        width = matrix.Width();
        height = matrix.Height();
        objects = matrix.ObjectsCount();
    }
    result.fill = Median(fill);
    result.prepare = Median(prepare);
    std::printf("matrix %s pages=%d grid=%dx%d objects=%d fill=%.3f s prepare=%.3f s (%.2f ms/page) "
                "heap=%.1f MB (%.1f KB/page)\n",
                name, result.pages, width, height, objects, result.fill, result.prepare,
                result.prepare * 1000 / result.pages, result.heap / 1048576, result.heap / 1024 / result.pages);
    return true;
}

bool MatrixBench(int runs, int stressRows)
{
    MatrixResult archive;
    MatrixResult stress;
    if (!MatrixRun("archive", 744, runs, archive) || !MatrixRun("stress", stressRows, std::max(1, runs / 2), stress))
        return false;
    const auto perPage = [](double value, const MatrixResult& r) { return value / r.pages; };
    std::printf("matrix growth stress/archive per page: fill=%.2f prepare=%.2f heap=%.2f (about 1 when linear)\n",
                perPage(stress.fill, stress) / perPage(archive.fill, archive),
                perPage(stress.prepare, stress) / perPage(archive.prepare, archive),
                perPage(stress.heap, stress) / perPage(archive.heap, archive));
    return true;
}

// The HTML export of the archive fixture with `rows` rows into a temporary folder, one file or
// one file per page (with the navigator), the median of N runs: pages per second and the bytes
// of every file written.
bool HtmlRun(const char* name, int rows, int runs)
{
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.ShowProgress = false;
    enginefixtures::DataSets keep;
    exportfixtures::BuildArchive(report, keep);
    keep.front()->LoadFromText(exportfixtures::HoursCsv(rows), QStringLiteral("Hours"));
    if (!report.PrepareReport()) {
        std::fprintf(stderr, "%s\n", qPrintable(report.Errors().join(u'\n')));
        return false;
    }
    const int pages = dynamic_cast<TrpPreviewPages*>(report.PreviewPages())->Count();
    for (const bool multipage : {false, true}) {
        std::vector<double> seconds;
        qint64 bytes = 0;
        int files = 0;
        for (int r = 0; r < runs; ++r) {
            QTemporaryDir folder;
            auto filter = TrpCustomExportFilter::CreateNoRegister<TrpHTMLExport>();
            ApplyDeviceFrameSettings(*filter);
            filter->ShowDialog = false;
            filter->ShowProgress = false;
            filter->Multipage = multipage;
            filter->Navigator = multipage;
            filter->FileName = folder.filePath(QStringLiteral("r.html"));
            QElapsedTimer timer;
            timer.start();
            if (!report.Export(filter.get()) || !report.Errors().isEmpty()) {
                std::fprintf(stderr, "HTML export failed: %s\n", qPrintable(report.Errors().join(u'\n')));
                return false;
            }
            seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
            bytes = 0;
            files = static_cast<int>(filter->Files()->size());
            for (const QString& file : *filter->Files())
                bytes += QFileInfo(file).size();
        }
        std::printf("html %s %s pages=%d speed=%.1f pages/s bytes=%lld (%.1f KB/page) files=%d\n", name,
                    multipage ? "page-files" : "one-file", pages, pages / Median(seconds),
                    static_cast<long long>(bytes), static_cast<double>(bytes) / 1024 / pages, files);
    }
    return true;
}

// The RTF export of the archive fixture with `rows` rows into memory, the median of N runs:
// pages per second and the bytes of the document.
bool RtfRun(const char* name, int rows, int runs)
{
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.ShowProgress = false;
    enginefixtures::DataSets keep;
    exportfixtures::BuildArchive(report, keep);
    keep.front()->LoadFromText(exportfixtures::HoursCsv(rows), QStringLiteral("Hours"));
    if (!report.PrepareReport()) {
        std::fprintf(stderr, "%s\n", qPrintable(report.Errors().join(u'\n')));
        return false;
    }
    const int pages = dynamic_cast<TrpPreviewPages*>(report.PreviewPages())->Count();
    std::vector<double> seconds;
    qint64 bytes = 0;
    for (int r = 0; r < runs; ++r) {
        auto filter = TrpCustomExportFilter::CreateNoRegister<TrpRTFExport>();
        ApplyDeviceFrameSettings(*filter);
        filter->ShowDialog = false;
        filter->ShowProgress = false;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        filter->Stream = &buffer;
        QElapsedTimer timer;
        timer.start();
        if (!report.Export(filter.get()) || !report.Errors().isEmpty()) {
            std::fprintf(stderr, "RTF export failed: %s\n", qPrintable(report.Errors().join(u'\n')));
            return false;
        }
        seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        bytes = buffer.size();
    }
    std::printf("rtf %s pages=%d speed=%.1f pages/s bytes=%lld (%.1f KB/page)\n", name, pages, pages / Median(seconds),
                static_cast<long long>(bytes), static_cast<double>(bytes) / 1024 / pages);
    return true;
}

// The spreadsheet export of the same pages into a workbook file, with both writers: pages per
// second (median of N runs) and the workbook's bytes.
bool RunXlsx(const char* name, int rows, int runs)
{
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.ShowProgress = false;
    enginefixtures::DataSets keep;
    exportfixtures::BuildArchive(report, keep);
    keep.front()->LoadFromText(exportfixtures::HoursCsv(rows), QStringLiteral("Hours"));
    if (!report.PrepareReport()) {
        std::fprintf(stderr, "%s\n", qPrintable(report.Errors().join(u'\n')));
        return false;
    }
    const int pages = dynamic_cast<TrpPreviewPages*>(report.PreviewPages())->Count();
    QTemporaryDir folder;
    for (const bool fast : {true, false}) {
        std::vector<double> times;
        qint64 bytes = 0;
        for (int r = 0; r < runs; ++r) {
            auto filter = TrpCustomExportFilter::CreateNoRegister<TrpXLSExport>();
            ApplyDeviceFrameSettings(*filter);
            filter->ShowDialog = false;
            filter->ShowProgress = false;
            filter->FastExport = fast;
            filter->FileName = folder.filePath(QStringLiteral("bench.xlsx"));
            QElapsedTimer timer;
            timer.start();
            if (!report.Export(filter.get()) || !report.Errors().isEmpty()) {
                std::fprintf(stderr, "export failed: %s\n", qPrintable(report.Errors().join(u'\n')));
                return false;
            }
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
            bytes = QFileInfo(filter->FileName).size();
        }
        std::printf("xlsx %s %s pages=%d speed=%.1f pages/s size=%lld bytes\n", name,
                    fast ? "fast-writer" : "cell-writer", pages, pages / Median(times), static_cast<long long>(bytes));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    int stressPages = 1000;
    // The one part asked for ("--pdf-only" and the like), or every part.
    std::string only;
    std::vector<daxcli::Option> options = daxcli::OneOf(
        {"--matrix-only", "--pdf-only", "--pictures-only", "--photos-only", "--arabic-only", "--synthetic-only"}, only);
    options.insert(options.end(),
                   {daxcli::Number("--runs", 1, 1000, runs), daxcli::Number("--stress-pages", 1, 100000, stressPages)});
    const daxcli::Usage usage{"exportbench",
                              "usage: exportbench [--runs N] [--stress-pages P] [--matrix-only | --pdf-only | --pictures-only\n"
                              "                   | --photos-only | --arabic-only | --synthetic-only]\n",
                              "The exports' speed and size against Qt's PDF writer and printing, by kind of report.\n"};
    daxcli::CommandLine line = daxcli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
    line.ExpectOperands(0, 0);
    if (const auto answered = daxcli::Answer(line, usage))
        return *answered;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The made-up styles' family, before anything starts fontconfig.
    const QTemporaryDir fontFolder;
    if ((only.empty() || only == "--synthetic-only") && !SetUpMadeUpFamily(fontFolder))
        return 2;
    daxcli::ProgramNameOnly qtArguments(argv[0]);
    QGuiApplication application(qtArguments.Argc(), qtArguments.Argv());
    // Printing goes into a file only, whatever printers the machine has.
    EngineRuntime::init(TrpPdfFilePrinterMode::Forced);
    ExportRuntime::init();
    // The archive lays out 37.2 rows a page (744 rows on 20 pages).
    const auto rowsFor = [](int pages) { return pages * 744 / 20 / kRowsPerDay * kRowsPerDay; };
    const int rows = rowsFor(stressPages);
    // The PDF speeds of three lengths, 20, 200 and 1,000 pages: each page costs our writer
    // about the same, Qt's less on a longer document, so one length does not tell the lead.
    const auto pdfLengths = [&] {
        gPdfRatios.clear();
        if (!Run("archive", 744, runs, {}, false, true) || !Run("stress-200", rowsFor(200), std::max(1, runs / 2)) ||
            !Run("stress-1000", rowsFor(1000), std::max(1, runs / 2)))
            return false;
        std::printf("pdf-speed by length:");
        for (const SpeedRatio& r : gPdfRatios)
            std::printf(" pages=%d ratio=%.2f", r.pages, r.ratio);
        std::printf(" (goal >= 1)\n");
        return true;
    };
    if (only == "--pdf-only")
        return pdfLengths() ? 0 : 2;
    if (only == "--pictures-only")
        return exportbench::PictureRuns(runs) ? 0 : 2;
    if (only == "--photos-only")
        return exportbench::PhotoRuns(runs) ? 0 : 2;
    if (only == "--arabic-only")
        return ArabicRuns(runs) ? 0 : 2;
    if (only == "--synthetic-only")
        return SyntheticStyleRuns(runs) ? 0 : 2;
    if (!MatrixBench(runs, rows))
        return 2;
    if (only == "--matrix-only")
        return 0;
    if (!HtmlRun("archive", 744, runs) || !HtmlRun("stress", rows, std::max(1, runs / 2)))
        return 2;
    if (!pdfLengths())
        return 2;
    if (!RtfRun("archive", 744, runs) || !RtfRun("stress", rows, std::max(1, runs / 2)))
        return 2;
    if (!RunXlsx("archive", 744, runs) || !RunXlsx("stress", rows, std::max(1, runs / 2)))
        return 2;
    const Options protect = [](TrpPDFExport& f) {
        f.UserPassword = QStringLiteral("u1");
        f.OwnerPassword = QStringLiteral("o1");
    };
    if (!Run("archive-protected", 744, runs, protect))
        return 2;
    if (!Run("archive-pictures", 744, runs, {}, true))
        return 2;
    if (!Run("archive-pictures-protected", 744, runs, protect, true))
        return 2;
    if (!exportbench::PictureRuns(runs))
        return 2;
    if (!ArabicRuns(runs))
        return 2;
    if (!SyntheticStyleRuns(runs))
        return 2;
    return 0;
}
