// Pictures on paper (build/bench/paperbench CASE [--runs R] [--rptool PATH] [--keep DIR]), each case
// timed through `rptool`, a process of its own for every step, the median of R runs (3 by default):
//
// --stamps [--views N,...]: a page of N views (5,000 and 20,000 by default), half of them memos and
// half stamps, a transparent picture over each memo whose one record ANDs a blue square on white
// onto the memo (raster operations, which paper plays on a layer of what lies under the picture):
// `rptool print --pdf` against `rptool zp3-render` of the page (the screen), the time by the clock
// and the processor time, and the processor time per view. Goal: the time per view flat from
// 5,000 to 20,000 views.
//
// --picture-list [--rows N,...]: the list whose every row shows one PNG (42.5 KB) linked by
// FileLink, 3,000 and 20,000 rows, prepared by `rptool prepare`, then printed by `rptool print
// --pdf` against exported by `rptool export --format pdf`. Goal: the print within three times the
// export's time at 20,000 rows.
//
// --picture-list --pictures-cycled N,... [--rows R]: lists of R rows (3,000) cycling N distinct
// photographs (JPEGs of 1440 x 954 pixels; 1, 2, 3 and 30 by default) linked by FileLink with
// [<Line#> mod N]: prepared, printed and exported. Goal: the print within twice the export's time
// whatever the number of photographs.
//
// --picture-list --pictures-cycled N,... --view-sizes [--rows R]: the same lists, each row showing
// its photograph (3000 x 2000 pixels, 6 megapixels) in three views of 48 x 32, 96 x 64 and
// 144 x 96 pixels (each a size of its own on paper). Goal: the print within twice the export's
// time.
//
// --picture-list --pictures-cycled N,... --loaded-by-script [--rows R]: the lists of 1440 x 954
// photographs, each row's picture loaded by the report's script (the view's LoadFromFile in its
// OnBeforePrint) instead of linked: prepared against the same list linked by FileLink. Goal: the
// script's list prepared within twice the linked list's time.
//
// --opaque-text: a metafile of text on GDI's opaque background (cells behind its letters), against
// the same with a transparent background, on ten pages: 2,000 short labels a page, and 40 lines
// of 70 letters; the printed file of each (and the export's) and the printed ones' ratio.
//
// --photos [--pictures N]: N (40) photographs as JPEGs of 1440 x 954 pixels, one a page, printed
// in a process that then reads its own resident memory, against a report of as many pages of
// memos and no picture. Goal: the memory the print leaves within a few MB of the other's.
//
// --large-pictures: a photograph (JPEG) of 1600 x 1200 pixels in a view of 24 x 18 pixels, and one
// of 8192 x 4096 in a view of 200 x 100, printed against exported: the time, peak memory and file.
// Goal: paper given no more pixels than its 600 dots an inch need.
//
// --phone-photos [--pictures N]: N (200) photographs of a phone's 12 megapixels (JPEG), one a row
// of a list of 8 x 6 cm views linked by FileLink: prepared, previewed (its last page) and
// printed, the time and peak memory of each. Goal: all three succeed within a few hundred MB.
//
// --page-stamps [--pictures N]: N (200) A4 pages, each a line of text over a yellow shape under a
// stamp the size of the printable area ANDing a blue square onto white, opaque (a white view),
// transparent, and transparent with a grey square in the far corner too, printed against
// exported: the time and the file of each. Goal: the print near the export's time, each file of
// what the stamps paint, the squares far apart costing their squares.
//
// --photographs: photographs of a camera's or a phone's 12, 24, 48 and 100 megapixels as JPEG,
// PNG and BMP (one colour and a patch, made as the tests make them), lists of them, one
// photograph a row in a view of 8 x 6 cm, linked by FileLink: prepared, drawn as the
// screen draws a page (`zp3-render`), exported and printed, the time and peak memory of each.
// The members the test of every road leaves to this bench (the PNG of 100 megapixels, the BMPs
// of 48 and 100, 144 and 300 MB) among them. Goal: every one drawn, each road within a few
// hundred megabytes.
//
// A timed run, never a test.

#include "BenchFiles.h"
#include "OffscreenApplication.h"
#include "CommandLine.h"
#include "ExportFixtures.h"
#include "FlatPhotographs.h"
#include "Median.h"
#include "MetafileBytes.h"
#include "NoiseImages.h"
#include "PeakMemory.h"
#include "PictureLists.h"
#include "Subprocess.h"

#include "report/engine/EngineRuntime.h"
#include "report/engine/rpPreviewPages.h"
#include "report/engine/rpPrinter.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "platform/Exceptions.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::Median;

struct Timed {
    double seconds = 0;
    double processor = 0;
    double peakMegabytes = 0;
};

// The medians of R runs of a program; false, the failure told, when a run fails.
bool TimeRuns(const std::vector<std::string>& arguments, int runs, Timed& timed)
{
    std::vector<double> seconds, processor, peak;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        const testsupport::ProgramRun run = testsupport::RunProgram(arguments);
        if (run.status != 0) {
            std::fprintf(stderr, "%s %s failed (%d): %s", arguments[0].c_str(), arguments[1].c_str(), run.status,
                         run.err.c_str());
            return false;
        }
        seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        processor.push_back(run.processorSeconds);
        peak.push_back(static_cast<double>(run.peakResidentBytes) / (1024.0 * 1024.0));
    }
    timed = {Median(seconds), Median(processor), Median(peak)};
    return true;
}

bool SaveStore(TrpPreviewPages& store, const QString& fileName)
{
    QFile file(fileName);
    const QByteArray bytes = enginetest::SaveStore(store);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "paperbench: %s: %s\n", qPrintable(fileName), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

double Megabytes(const QString& fileName)
{
    return static_cast<double>(QFileInfo(fileName).size()) / (1024.0 * 1024.0);
}

// --- a page of stamps

// Each memo of 40 x 16 pixels with a stamp of its size over it, 44 x 20 pixels apart: rows of
// 50 pairs on a page as wide as they need and as high as the rows.
constexpr int kPairsPerRow = 50;
constexpr double kCellWidth = 44;
constexpr double kCellHeight = 20;

bool WriteStampPage(const QString& fileName, int views)
{
    const int pairs = std::max(1, views / 2);
    const int rows = (pairs + kPairsPerRow - 1) / kPairsPerRow;
    const QByteArray stamp = metafiletest::AndedStamp(QSize(40, 16), QRect(28, 2, 10, 10));
    const double millimetresPerPixel = 25.4 / 96;
    enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
        1,
        [&](TrpBand& band) {
            band.SetHeight(rows * kCellHeight);
            for (int k = 0; k < pairs; ++k) {
                const double left = (k % kPairsPerRow) * kCellWidth;
                const double top = (k / kPairsPerRow) * kCellHeight;
                TrpMemoView* memo = enginetest::AddMemo(&band, QStringLiteral("Memo%1").arg(k + 1), left, top, 40, 16,
                                                        QString::number(k + 1));
                memo->Font().SetSize(7);
                auto* view = new TrpPictureView(&band);
                view->SetName(QStringLiteral("Stamp%1").arg(k + 1));
                view->SetBounds(left, top, 40, 16);
                view->KeepAspectRatio = false;
                TrpPicture picture;
                picture.SetData(QStringLiteral("EMF"), stamp);
                view->SetPicture(picture);
                view->SetTransparent(true);
            }
        },
        {},
        [&](TrpReportPage& page) {
            page.SetPaperWidth(std::max(210.0, kPairsPerRow * kCellWidth * millimetresPerPixel + 20));
            page.SetPaperHeight(std::max(297.0, rows * kCellHeight * millimetresPerPixel + 20));
        });
    return SaveStore(prepared.Store(), fileName);
}

int RunStamps(const QDir& folder, const std::vector<int>& counts, int runs, const std::string& tool)
{
    std::printf("%-7s %10s %10s %12s %10s %10s %12s\n", "views", "print", "processor", "per view", "screen",
                "processor", "per view");
    double first = 0;
    double last = 0;
    for (const int views : counts) {
        const QString zp3 = folder.filePath(QStringLiteral("stamps-%1.zp3").arg(views));
        if (!WriteStampPage(zp3, views))
            return 1;
        Timed printed, screen;
        if (!TimeRuns({tool, "print", zp3.toStdString(), "--pdf", folder.filePath(QStringLiteral("stamps.pdf")).toStdString()},
                      runs, printed) ||
            !TimeRuns({tool, "zp3-render", zp3.toStdString(), "--page", "1", "--out",
                       folder.filePath(QStringLiteral("stamps.png")).toStdString()},
                      runs, screen))
            return 1;
        const double perView = printed.processor / views * 1e6;
        std::printf("%-7d %8.2f s %8.2f s %9.1f µs %8.2f s %8.2f s %9.1f µs\n", views, printed.seconds, printed.processor,
                    perView, screen.seconds, screen.processor, screen.processor / views * 1e6);
        if (first == 0)
            first = perView;
        last = perView;
    }
    std::printf("printed processor time per view, last against first: %.2f (goal: flat, about 1)\n", last / first);
    return 0;
}

// --- page-size stamps printed and exported

// N A4 pages, each a line of text of its own over a yellow shape and over both a stamp the size
// of the printable area, white but for a blue square of 20 x 20 pixels ANDed onto the page:
// opaque (a white view of its own) or transparent, and with `far` a grey square in the far
// corner too.
bool WritePageStamps(const QString& fileName, int pages, bool transparent, bool far)
{
    constexpr int kWidth = 700;
    constexpr int kHeight = 1000;
    const QByteArray dib = metafiletest::Dib(kWidth / 20, kHeight / 20, 24, [far](int x, int y) -> uint32_t {
        if (x == 2 && y == 2)
            return 0x0000FF;
        return far && x == kWidth / 20 - 3 && y == kHeight / 20 - 3 ? 0x808080 : 0xFFFFFF;
    });
    metafiletest::EmfBuilder emf(kWidth, kHeight);
    emf.Raw(metafiletest::EmfStretchDib(QRect(0, 0, kWidth, kHeight), kWidth / 20, kHeight / 20, dib, metafiletest::kSrcAnd));
    const QByteArray stamp = emf.Bytes();
    TrpMemoView* memo = nullptr;
    enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
        pages,
        [&](TrpBand& band) {
            band.SetHeight(kHeight);
            auto* shape = new TrpShapeView(&band);
            shape->SetName(QStringLiteral("Under"));
            shape->SetBounds(100, 100, 300, 60);
            shape->Color = RGBColor(0xFF, 0xFF, 0x00);
            memo = enginetest::AddMemo(&band, QStringLiteral("Text"), 100, 120, 400, 20, QString());
            auto* view = new TrpPictureView(&band);
            view->SetName(QStringLiteral("Stamp"));
            view->SetBounds(0, 0, kWidth, kHeight);
            view->KeepAspectRatio = false;
            view->Stretched = true;
            TrpPicture picture;
            picture.SetData(QStringLiteral("EMF"), stamp);
            view->SetPicture(picture);
            view->SetTransparent(transparent);
            view->Color = transparent ? clNone : clWhite;
        },
        [&](int page, TrpBand&) { memo->SetText(QStringLiteral("Строка %1 под штампом").arg(page)); });
    return SaveStore(prepared.Store(), fileName);
}

int RunPageStamps(const QDir& folder, int pages, int runs, const std::string& tool)
{
    std::printf("%-12s %6s %10s %10s %10s %10s %10s %10s %8s\n", "stamp", "pages", "print", "processor", "file", "export",
                "processor", "file", "ratio");
    struct Kind {
        const char* name;
        bool transparent;
        bool far;
    };
    for (const Kind& kind : {Kind{"opaque", false, false}, Kind{"transparent", true, false}, Kind{"far corners", true, true}}) {
        const bool transparent = kind.transparent;
        const QString zp3 = folder.filePath(QStringLiteral("page-stamps.zp3"));
        const QString printed = folder.filePath(QStringLiteral("page-stamps-printed.pdf"));
        const QString exported = folder.filePath(QStringLiteral("page-stamps-exported.pdf"));
        if (!WritePageStamps(zp3, pages, transparent, kind.far))
            return 1;
        Timed print, exporting;
        if (!TimeRuns({tool, "print", zp3.toStdString(), "--pdf", printed.toStdString()}, runs, print) ||
            !TimeRuns({tool, "export", zp3.toStdString(), "--format", "pdf", "--out", exported.toStdString()}, runs, exporting))
            return 1;
        std::printf("%-12s %6d %8.2f s %8.2f s %7.2f MB %8.2f s %8.2f s %7.2f MB %8.2f\n", kind.name,
                    pages, print.seconds, print.processor, Megabytes(printed), exporting.seconds, exporting.processor,
                    Megabytes(exported), print.seconds / exporting.seconds);
    }
    std::printf("goal: the print near the export's time, each file of what the stamps paint\n");
    return 0;
}

// --- a list of pictures printed and exported

int RunPictureList(const QDir& folder, const std::vector<int>& counts, int runs, const std::string& tool)
{
    const QString png = folder.filePath(QStringLiteral("logo.png"));
    const QByteArray pngBytes = testsupport::NoiseImage(120, 120, 2026, "PNG");
    {
        QFile file(png);
        if (!file.open(QIODevice::WriteOnly) || file.write(pngBytes) != pngBytes.size()) {
            std::fprintf(stderr, "paperbench: %s: %s\n", qPrintable(png), qPrintable(file.errorString()));
            return 1;
        }
    }
    std::printf("picture png=%.1f KB linked on every row\n", static_cast<double>(pngBytes.size()) / 1024.0);
    std::printf("%-7s %6s %10s %10s %10s %10s %10s %10s %8s\n", "rows", "pages", "print", "processor", "file", "export",
                "processor", "file", "ratio");
    for (const int rows : counts) {
        const QString zi3 = folder.filePath(QStringLiteral("list-%1.zi3").arg(rows));
        const QString zp3 = folder.filePath(QStringLiteral("list-%1.zp3").arg(rows));
        try {
            TrpReport report;
            testsupport::BuildPictureList(report, rows, [&](TrpPictureView& view) { view.FileLink = png; });
            report.SaveToFile(zi3);
        } catch (const platform::Exception& failure) {
            std::fprintf(stderr, "paperbench: %s: %s\n", qPrintable(zi3), failure.Message().c_str());
            return 1;
        }
        const testsupport::ProgramRun prepared = testsupport::RunProgram({tool, "prepare", zi3.toStdString(), "--out", zp3.toStdString()});
        if (prepared.status != 0) {
            std::fprintf(stderr, "rptool prepare failed (%d): %s", prepared.status, prepared.err.c_str());
            return 1;
        }
        const QString printedFile = folder.filePath(QStringLiteral("list-printed.pdf"));
        const QString exportedFile = folder.filePath(QStringLiteral("list-exported.pdf"));
        Timed printed, exported;
        if (!TimeRuns({tool, "print", zp3.toStdString(), "--pdf", printedFile.toStdString()}, runs, printed) ||
            !TimeRuns({tool, "export", zp3.toStdString(), "--format", "pdf", "--out", exportedFile.toStdString()}, runs,
                      exported))
            return 1;
        const int pages = (rows + 20) / 21;
        std::printf("%-7d %6d %8.2f s %8.2f s %7.2f MB %8.2f s %8.2f s %7.2f MB %8.2f\n", rows, pages, printed.seconds,
                    printed.processor, Megabytes(printedFile), exported.seconds, exported.processor, Megabytes(exportedFile),
                    printed.seconds / exported.seconds);
    }
    std::printf("goal: the print within 3 times the export's time at 20,000 rows\n");
    return 0;
}

// --- lists of several distinct photographs printed and exported

// The list of `rows` rows cycling `distinct` photographs (JPEGs of 1440 x 954 pixels, each its
// own), linked by FileLink with [<Line#> mod N]: prepared, then printed against exported. Goal:
// the print within twice the export's time whatever the number of photographs.
// How the rows of a list of several photographs show them.
enum class ListRows {
    Linked,         // one view of 72 x 48 pixels, FileLink
    InThreeSizes,   // three views of one photograph, 48, 96 and 144 pixels wide, FileLink
    LoadedByScript, // one view, its picture loaded by the script's LoadFromFile
};

// The list of `rows` rows cycling the photographs 0.jpg... of `photos`, their rows as `kind` says.
void BuildSeveralPictures(TrpReport& report, int rows, int distinct, const QDir& photos, ListRows kind)
{
    const QString link = photos.filePath(QStringLiteral("[<Line#> mod %1].jpg").arg(distinct));
    testsupport::BuildPictureList(report, rows, [&](TrpPictureView& view) {
        if (kind == ListRows::LoadedByScript) {
            view.OnBeforePrint = QStringLiteral("LogoOnBeforePrint");
            report.SetScriptText({QStringLiteral("procedure LogoOnBeforePrint(Sender: TrpComponent);"), QStringLiteral("begin"),
                                  QStringLiteral("  Logo.LoadFromFile('%1' + IntToStr(<Line#> mod %2) + '.jpg')")
                                      .arg(photos.path() + QLatin1Char('/'))
                                      .arg(distinct),
                                  QStringLiteral("end;"), QStringLiteral("begin"), QStringLiteral("end.")});
            return;
        }
        view.FileLink = link;
        if (kind == ListRows::Linked)
            return;
        view.SetBounds(0, 0, 48, 32);
        view.Parent()->SetBounds(0, 0, 700, 96);
        for (int k = 2; k <= 3; ++k) {
            auto* larger = new TrpPictureView(view.Parent());
            larger->SetName(QStringLiteral("Logo%1").arg(k));
            larger->SetBounds(300 + (k - 2) * 110, 0, 48 * k, 32 * k);
            larger->FileLink = link;
        }
    });
}

int RunSeveralPictures(const QDir& folder, const std::vector<int>& distinctCounts, int rows, int runs, const std::string& tool,
                       ListRows kind)
{
    const QSize pixels = kind == ListRows::InThreeSizes ? QSize(3000, 2000) : QSize(1440, 954);
    std::printf("%d rows cycling N photographs (JPEG, %d x %d) %s with [<Line#> mod N]\n", rows, pixels.width(),
                pixels.height(),
                kind == ListRows::InThreeSizes ? "linked, each in three views of 48, 96 and 144 pixels,"
                : kind == ListRows::LoadedByScript ? "loaded by the script's LoadFromFile (against linked)"
                                                   : "linked");
    if (kind == ListRows::LoadedByScript) {
        std::printf("%-9s %10s %10s %10s %10s %8s\n", "pictures", "script", "processor", "linked", "processor", "ratio");
    } else {
        std::printf("%-9s %10s %10s %10s %10s %10s %10s %10s %8s\n", "pictures", "prepare", "print", "processor", "file",
                    "export", "processor", "file", "ratio");
    }
    double worst = 0;
    for (const int distinct : distinctCounts) {
        const QDir photos(folder.filePath(QStringLiteral("photos-%1-%2").arg(pixels.width()).arg(distinct)));
        QDir().mkpath(photos.path());
        for (int i = 0; i < distinct; ++i) {
            const QByteArray jpeg =
                testsupport::ImageFileBytes(testsupport::PhotoImage(pixels.width(), pixels.height(), 100 + i), "JPEG");
            QFile file(photos.filePath(QStringLiteral("%1.jpg").arg(i)));
            if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) {
                std::fprintf(stderr, "paperbench: %s: %s\n", qPrintable(file.fileName()), qPrintable(file.errorString()));
                return 1;
            }
        }
        const QString zi3 = folder.filePath(QStringLiteral("several-%1.zi3").arg(distinct));
        const QString zp3 = folder.filePath(QStringLiteral("several-%1.zp3").arg(distinct));
        const QString linkedZi3 = folder.filePath(QStringLiteral("several-linked-%1.zi3").arg(distinct));
        try {
            TrpReport report;
            BuildSeveralPictures(report, rows, distinct, photos, kind);
            report.SaveToFile(zi3);
            if (kind == ListRows::LoadedByScript) {
                TrpReport linked;
                BuildSeveralPictures(linked, rows, distinct, photos, ListRows::Linked);
                linked.SaveToFile(linkedZi3);
            }
        } catch (const platform::Exception& failure) {
            std::fprintf(stderr, "paperbench: %s: %s\n", qPrintable(zi3), failure.Message().c_str());
            return 1;
        }
        Timed prepared, printed, exported;
        if (!TimeRuns({tool, "prepare", zi3.toStdString(), "--out", zp3.toStdString(), "--allow-files",
                       photos.path().toStdString()},
                      runs, prepared))
            return 1;
        if (kind == ListRows::LoadedByScript) {
            Timed linked;
            if (!TimeRuns({tool, "prepare", linkedZi3.toStdString(), "--out", zp3.toStdString()}, runs, linked))
                return 1;
            const double ratio = prepared.seconds / linked.seconds;
            worst = std::max(worst, ratio);
            std::printf("%-9d %8.2f s %8.2f s %8.2f s %8.2f s %8.2f\n", distinct, prepared.seconds, prepared.processor,
                        linked.seconds, linked.processor, ratio);
            continue;
        }
        const QString printedFile = folder.filePath(QStringLiteral("several-printed.pdf"));
        const QString exportedFile = folder.filePath(QStringLiteral("several-exported.pdf"));
        if (!TimeRuns({tool, "print", zp3.toStdString(), "--pdf", printedFile.toStdString()}, runs, printed) ||
            !TimeRuns({tool, "export", zp3.toStdString(), "--format", "pdf", "--out", exportedFile.toStdString()}, runs,
                      exported))
            return 1;
        const double ratio = printed.seconds / exported.seconds;
        worst = std::max(worst, ratio);
        std::printf("%-9d %8.2f s %8.2f s %8.2f s %7.2f MB %8.2f s %8.2f s %7.2f MB %8.2f\n", distinct, prepared.seconds,
                    printed.seconds, printed.processor, Megabytes(printedFile), exported.seconds, exported.processor,
                    Megabytes(exportedFile), ratio);
    }
    std::printf("%s at worst: %.2f (goal: within 2)\n",
                kind == ListRows::LoadedByScript ? "loaded against linked" : "print against export", worst);
    return 0;
}

// --- opaque metafile text

// A metafile of text, opaque (GDI's default background: cells behind the letters) or
// transparent: 2,000 short labels in 50 columns of 40, or 40 lines of 70 letters.
QByteArray TextMetafile(bool opaque, bool labels)
{
    using namespace metafiletest;
    EmfBuilder emf(2000, 1400);
    emf.Raw(EmfFont(1, labels ? 11 : 24, QStringLiteral("DejaVu Sans")));
    emf.Record(kEmfSetBkMode, {opaque ? kOpaque : kTransparent});
    emf.Record(kEmfSetBkColor, {kYellow});
    if (labels) {
        for (int line = 0; line < 2000; ++line)
            emf.Raw(EmfText(4 + (line / 40) * 40, 4 + (line % 40) * 34, QStringLiteral("%1 т").arg(line), {}));
    } else {
        const QString text = QStringLiteral("Архив за май: потребление тепла, температура и давление, строка ");
        for (int line = 0; line < 40; ++line)
            emf.Raw(EmfText(20, 20 + line * 34, text + QString::number(line + 1), {}));
    }
    return emf.Bytes();
}

int RunOpaqueText(const QDir& folder, const std::string& tool)
{
    std::printf("%-8s %-12s %12s %12s\n", "text", "background", "printed", "exported");
    for (const bool labels : {true, false}) {
        double sizes[2] = {0, 0};
        for (const bool opaque : {false, true}) {
            const QString name = QString::fromLatin1(labels ? "labels-" : "lines-") +
                                 (opaque ? QStringLiteral("opaque") : QStringLiteral("transparent"));
            const QString zp3 = folder.filePath(name + QStringLiteral(".zp3"));
            const QByteArray metafile = TextMetafile(opaque, labels);
            enginetest::PreparedReport prepared = exportfixtures::OneBandPages(10, [&](TrpBand& band) {
                band.SetHeight(960);
                auto* view = new TrpPictureView(&band);
                view->SetName(QStringLiteral("Text"));
                view->SetBounds(0, 0, 700, 490);
                view->KeepAspectRatio = false;
                TrpPicture picture;
                picture.SetData(QStringLiteral("EMF"), metafile);
                view->SetPicture(picture);
            });
            if (!SaveStore(prepared.Store(), zp3))
                return 1;
            const QString printedFile = folder.filePath(name + QStringLiteral("-printed.pdf"));
            const QString exportedFile = folder.filePath(name + QStringLiteral("-exported.pdf"));
            for (const auto& arguments :
                 {std::vector<std::string>{tool, "print", zp3.toStdString(), "--pdf", printedFile.toStdString()},
                  std::vector<std::string>{tool, "export", zp3.toStdString(), "--format", "pdf", "--out", exportedFile.toStdString()}}) {
                const testsupport::ProgramRun run = testsupport::RunProgram(arguments);
                if (run.status != 0) {
                    std::fprintf(stderr, "rptool %s failed (%d): %s", arguments[1].c_str(), run.status, run.err.c_str());
                    return 1;
                }
            }
            sizes[opaque ? 1 : 0] = static_cast<double>(QFileInfo(printedFile).size());
            std::printf("%-8s %-12s %9lld B %9lld B\n", labels ? "labels" : "lines", opaque ? "opaque" : "transparent",
                        static_cast<long long>(QFileInfo(printedFile).size()), static_cast<long long>(QFileInfo(exportedFile).size()));
        }
        std::printf("%-8s printed opaque against transparent: %.2f\n", labels ? "labels" : "lines", sizes[1] / sizes[0]);
    }
    return 0;
}

// --- memory after printing photographs

// A photograph of 1440 x 954 pixels as a JPEG (light and shade with grain; its own for a seed).
QByteArray PhotoJpeg(int seed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    testsupport::PhotoImage(seed).save(&buffer, "JPEG", 85);
    return bytes;
}

bool WritePhotoReport(const QString& fileName, int pictures, bool withPictures)
{
    TrpPictureView* view = nullptr;
    TrpMemoView* caption = nullptr;
    enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
        pictures,
        [&](TrpBand& band) {
            band.SetHeight(700);
            caption = enginetest::AddMemo(&band, QStringLiteral("Caption"), 0, 0, 700, 20, QString());
            if (withPictures) {
                view = new TrpPictureView(&band);
                view->SetName(QStringLiteral("Photo"));
                view->SetBounds(0, 30, 700, 464);
            }
        },
        [&](int page, TrpBand&) {
            caption->SetText(QStringLiteral("Снимок %1").arg(page));
            if (view != nullptr) {
                TrpPicture picture;
                picture.SetData(QStringLiteral("JPEG"), PhotoJpeg(page));
                view->SetPicture(picture);
            }
        });
    return SaveStore(prepared.Store(), fileName);
}

// The child: loads the prepared report, prints it into a file as `rptool print --pdf` does and
// says its resident memory before and after, in MB.
int PrintAndMeasure(const QString& zp3, const QString& pdf)
{
    try {
        auto report = std::make_unique<TrpReport>();
        report->EngineOptions().NewSilentMode = simSilent;
        auto* pages = dynamic_cast<TrpPreviewPages*>(report->PreviewPages());
        if (pages == nullptr)
            return 1;
        pages->LoadFromFile(zp3, true);
        const double before = static_cast<double>(testsupport::StatusBytes("VmRSS:")) / (1024.0 * 1024.0);
        TrpPrintOptions& options = report->PrintOptions();
        options.ShowDialog = false;
        options.Printer = PdfFilePrinterName();
        options.PrnOutFileName = pdf;
        if (!pages->Print())
            return 1;
        const double after = static_cast<double>(testsupport::StatusBytes("VmRSS:")) / (1024.0 * 1024.0);
        const double peak = static_cast<double>(testsupport::PeakResidentBytes()) / (1024.0 * 1024.0);
        std::printf("%.1f %.1f %.1f\n", before, after, peak);
    } catch (const platform::Exception& failure) {
        std::fprintf(stderr, "paperbench: %s\n", failure.Message().c_str());
        return 1;
    }
    return 0;
}

int RunPhotos(const QDir& folder, int pictures, int runs)
{
    std::printf("%d pages, one photograph of 1440 x 954 pixels (JPEG) each, against %d pages without a picture\n",
                pictures, pictures);
    std::printf("%-16s %10s %10s %10s %10s\n", "report", "loaded", "printed", "growth", "peak");
    double growth[2] = {0, 0};
    for (const bool withPictures : {false, true}) {
        const QString name = withPictures ? QStringLiteral("photographs") : QStringLiteral("no pictures");
        const QString zp3 = folder.filePath(withPictures ? QStringLiteral("photos.zp3") : QStringLiteral("plain.zp3"));
        if (!WritePhotoReport(zp3, pictures, withPictures))
            return 1;
        std::vector<double> before, after, peak;
        for (int r = 0; r < runs; ++r) {
            const testsupport::ProgramRun run =
                testsupport::RunProgram({QCoreApplication::applicationFilePath().toStdString(), "--print-and-measure",
                                         zp3.toStdString(), folder.filePath(QStringLiteral("photos.pdf")).toStdString()});
            double b = 0, a = 0, p = 0;
            if (run.status != 0 || std::sscanf(run.out.c_str(), "%lf %lf %lf", &b, &a, &p) != 3) {
                std::fprintf(stderr, "printing %s failed (%d): %s", qPrintable(zp3), run.status, run.err.c_str());
                return 1;
            }
            before.push_back(b);
            after.push_back(a);
            peak.push_back(p);
        }
        growth[withPictures ? 1 : 0] = Median(after) - Median(before);
        std::printf("%-16s %7.1f MB %7.1f MB %7.1f MB %7.1f MB\n", qPrintable(name), Median(before), Median(after),
                    Median(after) - Median(before), Median(peak));
    }
    std::printf("what printing the photographs leaves beyond printing no picture: %.1f MB (goal: a few MB)\n",
                growth[1] - growth[0]);
    return 0;
}

// --- large pictures in small views

// One page holding a view of `size` (report pixels) of a photograph of `pixels`, as a JPEG.
bool WriteLargePicturePage(const QString& fileName, QSize pixels, QSizeF size)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    testsupport::PhotoImage(pixels.width(), pixels.height(), 7).save(&buffer, "JPEG", 85);
    enginetest::PreparedReport prepared = exportfixtures::OneBandPages(1, [&](TrpBand& band) {
        band.SetHeight(size.height() + 40);
        auto* view = new TrpPictureView(&band);
        view->SetName(QStringLiteral("Photo"));
        view->SetBounds(20, 20, size.width(), size.height());
        view->KeepAspectRatio = false;
        TrpPicture picture;
        picture.SetData(QStringLiteral("JPEG"), jpeg);
        view->SetPicture(picture);
    });
    return SaveStore(prepared.Store(), fileName);
}

int RunLargePictures(const QDir& folder, int runs, const std::string& tool)
{
    struct Case {
        const char* name;
        QSize pixels;
        QSizeF view;
    };
    const Case cases[] = {
        {"1600 x 1200 in 24 x 18", {1600, 1200}, {24, 18}},
        {"8192 x 4096 in 200 x 100", {8192, 4096}, {200, 100}},
    };
    std::printf("%-26s %9s %9s %10s %9s %9s %10s\n", "photograph in its view", "print", "peak", "file", "export", "peak",
                "file");
    for (const Case& c : cases) {
        const QString zp3 = folder.filePath(QStringLiteral("large.zp3"));
        if (!WriteLargePicturePage(zp3, c.pixels, c.view))
            return 1;
        const QString printedFile = folder.filePath(QStringLiteral("large-printed.pdf"));
        const QString exportedFile = folder.filePath(QStringLiteral("large-exported.pdf"));
        Timed printed, exported;
        if (!TimeRuns({tool, "print", zp3.toStdString(), "--pdf", printedFile.toStdString()}, runs, printed) ||
            !TimeRuns({tool, "export", zp3.toStdString(), "--format", "pdf", "--out", exportedFile.toStdString()}, runs,
                      exported))
            return 1;
        std::printf("%-26s %7.2f s %6.0f MB %7.1f KB %7.2f s %6.0f MB %7.1f KB\n", c.name, printed.seconds,
                    printed.peakMegabytes, Megabytes(printedFile) * 1024, exported.seconds, exported.peakMegabytes,
                    Megabytes(exportedFile) * 1024);
    }
    return 0;
}

// --- a list of phone photographs prepared, previewed and printed

// `count` photographs of a phone's 12 megapixels (4000 x 3000, JPEG of quality 85; a few made,
// the others the same pixels with a comment of their own, so that each is a picture of its own),
// one a row of a list whose views show each at 8 x 6 cm, linked by FileLink: `rptool prepare`,
// the preview running the report and showing its last page (`preview REPORT --page N --grab`),
// and the print of the prepared file, each timed with its peak memory. Goal: all three succeed, each within a few hundred megabytes.
// A report of `count` rows, four to a page, each a picture view of 302 x 227 linking the file
// `link` names for its row; false, said, when it cannot be written.
bool WritePhotoList(const QString& zi3, int count, const QString& link)
{
    try {
        TrpReport report;
        testsupport::BuildPictureList(report, count, [&](TrpPictureView& view) {
            view.FileLink = link;
            view.SetBounds(0, 0, 302, 227);
        });
        dynamic_cast<TrpBand*>(report.FindObject(u"MasterData1"))->SetHeight(240);
        report.SaveToFile(zi3);
        return true;
    } catch (const platform::Exception& failure) {
        std::fprintf(stderr, "paperbench: %s: %s\n", qPrintable(zi3), failure.Message().c_str());
        return false;
    }
}

int RunPhonePhotos(const QDir& folder, int count, int runs, const std::string& tool)
{
    const QDir photos(folder.filePath(QStringLiteral("phone")));
    QDir().mkpath(photos.path());
    std::vector<QByteArray> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(testsupport::ImageFileBytes(testsupport::PhotoImage(4000, 3000, 300 + i), "JPEG"));
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        // A comment segment after the start of image: the same pixels, bytes of its own.
        QByteArray jpeg = made[size_t(i) % made.size()];
        const QByteArray comment = QStringLiteral("photo %1").arg(i).toLatin1();
        jpeg.insert(2, QByteArray("\xFF\xFE", 2) + char((comment.size() + 2) >> 8) + char((comment.size() + 2) & 0xFF) + comment);
        total += jpeg.size();
        QFile file(photos.filePath(QStringLiteral("%1.jpg").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) {
            std::fprintf(stderr, "paperbench: %s: %s\n", qPrintable(file.fileName()), qPrintable(file.errorString()));
            return 1;
        }
    }
    const QString zi3 = folder.filePath(QStringLiteral("phone.zi3"));
    const QString zp3 = folder.filePath(QStringLiteral("phone.zp3"));
    if (!WritePhotoList(zi3, count, photos.filePath(QStringLiteral("[<Line#> - 1].jpg"))))
        return 1;
    const int pages = (count + 3) / 4;
    std::printf("%d photographs of 4000 x 3000 (JPEG, %.1f MB in all), one a row, 4 a page (%d pages)\n", count,
                static_cast<double>(total) / 1048576.0, pages);
    Timed prepared, previewed, printed;
    const QString printedFile = folder.filePath(QStringLiteral("phone.pdf"));
    if (!TimeRuns({tool, "prepare", zi3.toStdString(), "--out", zp3.toStdString()}, runs, prepared) ||
        !TimeRuns({tool, "preview", zi3.toStdString(), "--page", std::to_string(pages), "--grab",
                   folder.filePath(QStringLiteral("phone.png")).toStdString()},
                  runs, previewed) ||
        !TimeRuns({tool, "print", zp3.toStdString(), "--pdf", printedFile.toStdString()}, runs, printed))
        return 1;
    std::printf("%-10s %9s %9s %10s\n", "road", "time", "peak", "file");
    std::printf("%-10s %7.2f s %6.0f MB %7.1f MB\n", "prepare", prepared.seconds, prepared.peakMegabytes, Megabytes(zp3));
    std::printf("%-10s %7.2f s %6.0f MB\n", "preview", previewed.seconds, previewed.peakMegabytes);
    std::printf("%-10s %7.2f s %6.0f MB %7.1f MB\n", "print", printed.seconds, printed.peakMegabytes, Megabytes(printedFile));
    return 0;
}

// --- photographs of 12 to 100 megapixels on every road

// Lists of photographs of 12, 24, 48 and 100 megapixels, one a row in a view of 8 x 6 cm, linked
// by FileLink: JPEG and PNG a list of the four each; BMP two lists, since its four files (552 MB)
// pass the prepared report's 512 MB together: the three smaller ones, and the 100-megapixel one
// alone. Each list through `rptool prepare`, `zp3-render` of its first page, the PDF export and
// the print of the prepared file, each timed with its peak memory.
int RunPhotographs(const QDir& folder, int runs, const std::string& tool)
{
    const QSize sizes[] = {{4000, 3000}, {6000, 4000}, {8000, 6000}, {12000, 8334}};
    const struct {
        const char* kind;
        int first;
        int count;
    } lists[] = {{"jpg", 0, 4}, {"png", 0, 4}, {"bmp", 0, 3}, {"bmp", 3, 1}};
    std::printf("photographs of 12, 24, 48 and 100 megapixels (0-3), one a row in a view of 8 x 6 cm\n");
    std::printf("%-9s %8s %18s %18s %18s %18s\n", "list", "files", "prepare", "zp3-render", "export", "print");
    int made = 0;
    for (const auto& list : lists) {
        const QString kind = QString::fromLatin1(list.kind);
        const QDir photos(folder.filePath(QStringLiteral("photographs-%1").arg(made++)));
        QDir().mkpath(photos.path());
        qint64 total = 0;
        for (int i = 0; i < list.count; ++i) {
            const QSize size = sizes[list.first + i];
            const testsupport::FlatPhotograph photo{size.width(), size.height()};
            const QString name = photos.filePath(QStringLiteral("%1.%2").arg(i).arg(kind));
            if (kind == u"bmp") {
                if (!testsupport::WriteFlatBmp(name.toStdString(), photo)) {
                    std::fprintf(stderr, "paperbench: %s: not written\n", qPrintable(name));
                    return 1;
                }
            } else {
                const QByteArray bytes = kind == u"jpg" ? testsupport::FlatJpeg(photo) : testsupport::FlatPng(photo);
                QFile file(name);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                    std::fprintf(stderr, "paperbench: %s: %s\n", qPrintable(name), qPrintable(file.errorString()));
                    return 1;
                }
            }
            total += QFileInfo(name).size();
        }
        const QString zi3 = folder.filePath(QStringLiteral("photographs.zi3"));
        const QString zp3 = folder.filePath(QStringLiteral("photographs.zp3"));
        if (!WritePhotoList(zi3, list.count, photos.filePath(QStringLiteral("[<Line#> - 1].%1").arg(kind))))
            return 1;
        Timed prepared, rendered, exported, printed;
        if (!TimeRuns({tool, "prepare", zi3.toStdString(), "--out", zp3.toStdString()}, runs, prepared) ||
            !TimeRuns({tool, "zp3-render", zp3.toStdString(), "--page", "1", "--out",
                       folder.filePath(QStringLiteral("photographs.png")).toStdString()},
                      runs, rendered) ||
            !TimeRuns({tool, "export", zp3.toStdString(), "--format", "pdf", "--out",
                       folder.filePath(QStringLiteral("photographs-exported.pdf")).toStdString()},
                      runs, exported) ||
            !TimeRuns({tool, "print", zp3.toStdString(), "--pdf", folder.filePath(QStringLiteral("photographs-printed.pdf")).toStdString()},
                      runs, printed))
            return 1;
        std::printf("%s %d-%d %5.0f MB", list.kind, list.first, list.first + list.count - 1, static_cast<double>(total) / 1048576.0);
        for (const Timed* t : {&prepared, &rendered, &exported, &printed})
            std::printf(" %6.2f s %6.0f MB", t->seconds, t->peakMegabytes);
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    std::string tool = DAX_RPTOOL;
    std::vector<int> views = {5000, 20000};
    std::vector<int> rows = {3000, 20000};
    int pictures = 40;
    std::vector<int> cycled;
    bool viewSizes = false;
    bool loadedByScript = false;
    // The child that prints and measures is this program again, started with
    // "--print-and-measure PREPARED PDF" alone.
    if (argc == 4 && std::strcmp(argv[1], "--print-and-measure") == 0) {
        const benchfiles::OffscreenApplication application(argv[0]);
        EngineRuntime::init(TrpPdfFilePrinterMode::Forced);
        return PrintAndMeasure(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    std::string which;
    std::string keepPath;
    std::vector<daxcli::Option> options =
        daxcli::OneOf({"--stamps", "--picture-list", "--opaque-text", "--photos", "--large-pictures", "--phone-photos",
                       "--photographs", "--page-stamps"},
                      which);
    options.insert(options.end(), {daxcli::Number("--runs", 1, 1000, runs), daxcli::Program("--rptool", tool),
                                   daxcli::Text("--keep", keepPath), daxcli::Numbers("--views", 1, 100000000, views),
                                   daxcli::Numbers("--rows", 1, 100000000, rows),
                                   daxcli::Numbers("--pictures-cycled", 1, 100000, cycled),
                                   daxcli::Number("--pictures", 1, 100000, pictures),
                                   daxcli::Flag("--view-sizes", viewSizes), daxcli::Flag("--loaded-by-script", loadedByScript)});
    const daxcli::Usage usage{
        "paperbench",
        "usage: paperbench --stamps [--views N,...] [--runs R] [--rptool PATH] [--keep DIR]\n"
        "       paperbench --picture-list [--rows N,...] [--runs R] [--rptool PATH] [--keep DIR]\n"
        "       paperbench --picture-list --pictures-cycled N,... [--view-sizes | --loaded-by-script] [--rows R] [--runs R]\n"
        "                  [--rptool PATH] [--keep DIR]\n"
        "       paperbench --opaque-text [--rptool PATH] [--keep DIR]\n"
        "       paperbench --photos [--pictures N] [--runs R] [--keep DIR]\n"
        "       paperbench --large-pictures [--runs R] [--rptool PATH] [--keep DIR]\n"
        "       paperbench --phone-photos [--pictures N] [--runs R] [--rptool PATH] [--keep DIR]\n"
        "       paperbench --photographs [--runs R] [--rptool PATH] [--keep DIR]\n"
        "       paperbench --page-stamps [--pictures N] [--runs R] [--rptool PATH] [--keep DIR]\n",
        "Printing to a PDF file against the PDF export, by kind of page: time, size and peak memory.\n"};
    daxcli::CommandLine line = daxcli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
    line.ExpectOperands(0, 0);
    if (!line.mistake && !line.help && !line.version && which.empty())
        line.mistake = "";
    if (const auto answered = daxcli::Answer(line, usage))
        return *answered;
    const bool rowsGiven = line.Given("--rows");
    const benchfiles::WorkFolder work(keepPath);
    if (const int refused = work.Refusal("paperbench"))
        return refused;
    const benchfiles::OffscreenApplication application(argv[0]);
    EngineRuntime::init(TrpPdfFilePrinterMode::Forced);
    const QDir folder = work.Dir();
    if (which == "--stamps")
        return RunStamps(folder, views, runs, tool);
    if (which == "--page-stamps")
        return RunPageStamps(folder, pictures == 40 ? 200 : pictures, runs, tool);
    if (which == "--picture-list" && !cycled.empty())
        return RunSeveralPictures(folder, cycled, rowsGiven ? rows.front() : 3000, runs, tool,
                                  viewSizes        ? ListRows::InThreeSizes
                                  : loadedByScript ? ListRows::LoadedByScript
                                                   : ListRows::Linked);
    if (which == "--picture-list")
        return RunPictureList(folder, rows, runs, tool);
    if (which == "--opaque-text")
        return RunOpaqueText(folder, tool);
    if (which == "--large-pictures")
        return RunLargePictures(folder, runs, tool);
    if (which == "--photographs")
        return RunPhotographs(folder, runs, tool);
    if (which == "--phone-photos")
        return RunPhonePhotos(folder, pictures == 40 ? 200 : pictures, runs, tool);
    return RunPhotos(folder, pictures, runs);
}
