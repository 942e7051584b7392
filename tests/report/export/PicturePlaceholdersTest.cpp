// Pictures that cannot be drawn, through rptool as a user runs it: `preview --grab`,
// `zp3-render`, `export` and `print` draw each as the placeholder with its reason written in it, wait
// for nobody, tell the reason once (on stderr) after drawing, and draw the page's other
// pictures and memos. And pictures as long as the metafile limits allow, or longer, in a
// prepared report and in a report file: each loads, the report is never refused for them, and
// a picture past the limits is the placeholder.

#include "ExportFixtures.h"
#include "LongPictures.h"
#include "MetafileBytes.h"
#include "PeakMemory.h"
#include "PngStreams.h"
#include "PreparedPagesBuilder.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/core/gui/MetafileDecoder.h"
#include "report/engine/rpPreviewPages.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportPDF.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpPictureLimits.h"
#include "report/model/rpPictureSource.h"
#include "report/model/rpXML.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Texts.h"

#include <QFile>
#include <QImageReader>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace enginetest;
using exportfixtures::OneBandPages;
using namespace metafiletest;
using testsupport::PutLongPicture;
using testsupport::WithLocale;

namespace {

constexpr TColor kMagentaText = 0xFF00FF;

struct RefusedPicture {
    const char* name;
    const char* kind;
    std::function<QByteArray()> bytes;
    const char* told; // the start of what the user is told
};

const RefusedPicture kRefusedPictures[] = {
    {"EMF cut short", "EMF", [] { return SampleEmf().left(200); },
     "Рисунок-метафайл «Broken» (EMF) не будет нарисован: файл обрывается на записи "},
    {"WMF polygon of more points than it holds", "WMF", [] { return WmfBuilder(200, 100).Record(0x0324, {30000, 1, 1}).Bytes(); },
     "Рисунок-метафайл «Broken» (WMF) не будет нарисован: запись 3 повреждена."},
    {"PNG cut short", "PNG", [] { return SamplePng().left(60); },
     "Рисунок «Broken» (PNG) не будет нарисован: его данные не удалось прочитать."},
};

// What the user is told of the picture of view `view`: the message of a picture without its
// view's name, the name put after its first word ("Рисунок «Chart» (PNG) не будет нарисован").
std::string OfView(const std::string& view, const std::string& told)
{
    const size_t word = told.find(' ');
    return told.substr(0, word) + " «" + view + "»" + told.substr(word);
}

// Where the three things stand on the band: the refused picture, the sample metafile, the
// memo (report pixels, from the band's corner).
const QRect kRefusedPlace(20, 10, 200, 100);
const QRect kChartPlace(20, 130, 200, 100);
const QRect kMemoPlace(20, 250, 300, 40);

TrpPictureView* AddPictureView(TrpBand& band, const QString& name, const QRect& place, const QString& kind, const QByteArray& bytes)
{
    auto* view = new TrpPictureView(&band);
    view->SetName(name);
    view->SetBounds(place.left(), place.top(), place.width(), place.height());
    view->KeepAspectRatio = false;
    TrpPicture data;
    data.SetData(kind, bytes);
    view->SetPicture(data);
    return view;
}

TrpMemoView* AddMagentaMemo(TrpComponent& parent)
{
    TrpMemoView* memo = AddMemo(&parent, QStringLiteral("Total"), kMemoPlace.left(), kMemoPlace.top(), kMemoPlace.width(),
                                kMemoPlace.height(), QStringLiteral("Итого 12345"));
    memo->Font().SetName(QStringLiteral("Arial"));
    memo->Font().SetSize(20);
    memo->Font().SetColor(kMagentaText);
    return memo;
}

class Folder {
public:
    std::string Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }
    void Write(const char* name, const QByteArray& bytes) const
    {
        QFile file(QString::fromStdString(Path(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QImage Image(const char* name) const
    {
        return QImage(QString::fromStdString(Path(name))).convertToFormat(QImage::Format_RGB32);
    }

private:
    QTemporaryDir dir_;
};

// The pixels of `image` within `box` (the whole image when empty) within `tolerance` of the colour.
int CountNear(const QImage& image, QRgb colour, int tolerance, QRect box = QRect())
{
    box = box.isEmpty() ? image.rect() : box.intersected(image.rect());
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                     std::abs(qBlue(p) - qBlue(colour)) <= tolerance;
        }
    }
    return count;
}

// Whether stderr holds a line of Qt's image readers (libpng's, libjpeg's), which the program
// keeps off it: it says in its own words what it could not draw.
bool HasReaderLine(const std::string& err)
{
    for (const char* said : {"libpng", "libjpeg", "qt.gui.imageio", "Corrupt JPEG", "Premature end"})
        if (err.find(said) != std::string::npos)
            return true;
    return false;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A page drawn at 96 per inch (zp3-render, pdftoppm): where the band's places land.
QRect OnPage(const QRect& place)
{
    const int margin = 38; // 10 mm
    return place.translated(margin, margin);
}

// The placeholder's grey in the refused picture's place, the sample's red square in its own,
// the memo's magenta letters in theirs. The reason is written below the kind, in the lower half
// of the box, or (`kindless`: a picture whose kind is not known) anywhere in it.
void ExpectPageDrawn(const QImage& page, const std::string& what, bool kindless = false)
{
    ASSERT_FALSE(page.isNull()) << what;
    EXPECT_GT(CountNear(page, qRgb(0xE8, 0xE8, 0xE8), 6, OnPage(kRefusedPlace)), 5000) << what << ": no placeholder";
    // The reason in small dark grey letters.
    const QRect lower = OnPage(kRefusedPlace).adjusted(4, kindless ? 4 : 55, -4, -4);
    EXPECT_GT(CountNear(page, qRgb(0x60, 0x60, 0x60), 50, lower), 20) << what << ": no reason in the placeholder";
    EXPECT_GT(CountNear(page, qRgb(255, 0, 0), 40, OnPage(kChartPlace)), 8000) << what << ": the other picture is missing";
    EXPECT_GT(CountNear(page, qRgb(255, 0, 255), 80, OnPage(kMemoPlace)), 40) << what << ": the memo is missing";
}

} // namespace

TEST(RptoolPicturePlaceholders, EveryRoadDrawsThePlaceholderAndTellsWhyOnce)
{
    for (const RefusedPicture& refused : kRefusedPictures) {
        SCOPED_TRACE(refused.name);
        Folder folder;
        PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
            band.SetHeight(400);
            AddPictureView(band, QStringLiteral("Broken"), kRefusedPlace, QString::fromLatin1(refused.kind), refused.bytes());
            AddPictureView(band, QStringLiteral("Chart"), kChartPlace, QStringLiteral("EMF"), SampleEmf());
            AddMagentaMemo(band);
        });
        folder.Write("m.zp3", SaveStore(prepared.Store()));

        // The page as zp3-render draws it.
        const auto render = testsupport::RunProgram({DAX_RPTOOL, "zp3-render", folder.Path("m.zp3"), "--page", "1", "--out",
                                                     folder.Path("m.png")});
        ASSERT_EQ(render.status, 0) << render.err;
        EXPECT_EQ(Occurrences(render.err, refused.told), 1u) << render.err;
        EXPECT_EQ(Occurrences(render.err, "не будет нарисован"), 1u) << render.err;
        EXPECT_FALSE(HasReaderLine(render.err)) << render.err;
        ExpectPageDrawn(folder.Image("m.png"), "zp3-render");

        // The preview window: it returns by itself, with the page drawn.
        const auto preview = testsupport::RunProgram({DAX_RPTOOL, "preview", folder.Path("m.zp3"), "--zoom", "1", "--grab",
                                                      folder.Path("grab.png")});
        ASSERT_EQ(preview.status, 0) << preview.err;
        const QImage grab = folder.Image("grab.png");
        ASSERT_FALSE(grab.isNull());
        EXPECT_GT(CountNear(grab, qRgb(0xE8, 0xE8, 0xE8), 2), 5000);
        EXPECT_GT(CountNear(grab, qRgb(255, 0, 0), 10), 9000);
        EXPECT_GT(CountNear(grab, qRgb(255, 0, 255), 80), 40);

        // Every export: written, the reason told once.
        for (const char* format : {"pdf", "html", "rtf", "xlsx"}) {
            const auto run = testsupport::RunProgram(
                {DAX_RPTOOL, "export", folder.Path("m.zp3"), "--format", format, "--out", folder.Path("m.") + format});
            ASSERT_EQ(run.status, 0) << format << ": " << run.err;
            EXPECT_EQ(Occurrences(run.err, refused.told), 1u) << format << ": " << run.err;
        }
        std::string output;
        ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 96 -png -singlefile '" + folder.Path("m.pdf") + "' '" +
                                              folder.Path("pdfpage") + "'",
                                          output),
                  0)
            << output;
        ExpectPageDrawn(folder.Image("pdfpage.png"), "pdf");

        // Paper: printed, the reason told once, as the other tools tell it.
        const auto print = testsupport::RunProgram({DAX_RPTOOL, "print", folder.Path("m.zp3"), "--pdf", folder.Path("paper.pdf")});
        ASSERT_EQ(print.status, 0) << print.err;
        EXPECT_EQ(Occurrences(print.err, refused.told), 1u) << "print: " << print.err;
        EXPECT_FALSE(HasReaderLine(print.err)) << "print: " << print.err;
        ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 96 -png -singlefile '" + folder.Path("paper.pdf") + "' '" +
                                              folder.Path("paperpage") + "'",
                                          output),
                  0)
            << output;
        ExpectPageDrawn(folder.Image("paperpage.png"), "paper");
    }
}

// A prepared report whose picture is not there to draw (its item in the file emptied, bytes of no
// picture kind, a number past the items the file holds): zp3-render, the PDF export and paper
// draw the placeholder in its place with the reason, and tell it once, in the program's words;
// the page's other picture and memo are drawn. Such a picture was drawn blank without a word.
TEST(RptoolPicturePlaceholders, APreparedPictureThatIsNotThereIsThePlaceholderAndSaid)
{
    struct Missing {
        const char* name;
        std::function<QByteArray(QByteArray)> damage; // the prepared file's text, damaged
        const char* told;
    };
    // The picture's item in the file: the first, the refused place's picture's.
    const auto firstItem = [](QByteArray text, const QByteArray& digits) {
        const qsizetype from = text.indexOf("<item stream=\"") + qsizetype(std::strlen("<item stream=\""));
        return text.replace(from, text.indexOf('"', from) - from, digits);
    };
    const Missing cases[] = {
        {"an item emptied", [&](QByteArray text) { return firstItem(text, QByteArray()); },
         "Рисунок «Gone» подготовленного отчёта не будет нарисован: рисунок № 1 в файле пуст."},
        {"an item of no picture kind", [&](QByteArray text) { return firstItem(text, "0102030405060708"); },
         "Рисунок «Gone» подготовленного отчёта не будет нарисован: данные рисунка № 1 в файле не похожи ни на один вид рисунков."},
        {"a number past the items", [](QByteArray text) { return text.replace("ImageIndex=\"1\"", "ImageIndex=\"7\""); },
         "Рисунок «Gone» подготовленного отчёта не будет нарисован: в файле нет рисунка № 7 (в нём их 2)."},
    };
    for (const Missing& missing : cases) {
        SCOPED_TRACE(missing.name);
        Folder folder;
        PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
            band.SetHeight(400);
            AddPictureView(band, QStringLiteral("Gone"), kRefusedPlace, QStringLiteral("PNG"), SamplePng());
            AddPictureView(band, QStringLiteral("Chart"), kChartPlace, QStringLiteral("EMF"), SampleEmf());
            AddMagentaMemo(band);
        });
        const QByteArray text = SaveStore(prepared.Store());
        const QByteArray damaged = missing.damage(text);
        ASSERT_NE(damaged, text);
        folder.Write("m.zp3", damaged);
        const std::vector<std::pair<const char*, std::vector<std::string>>> roads = {
            {"zp3-render", {DAX_RPTOOL, "zp3-render", folder.Path("m.zp3"), "--page", "1", "--out", folder.Path("screen.png")}},
            {"export", {DAX_RPTOOL, "export", folder.Path("m.zp3"), "--format", "pdf", "--out", folder.Path("export.pdf")}},
            {"print", {DAX_RPTOOL, "print", folder.Path("m.zp3"), "--pdf", folder.Path("paper.pdf")}},
        };
        for (const auto& [road, arguments] : roads) {
            const auto run = testsupport::RunProgram(arguments);
            ASSERT_EQ(run.status, 0) << road << ": " << run.err;
            EXPECT_EQ(Occurrences(run.err, missing.told), 1u) << road << ": " << run.err;
        }
        ExpectPageDrawn(folder.Image("screen.png"), "zp3-render", true);
        for (const char* pdf : {"export", "paper"}) {
            std::string output;
            ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 96 -png -singlefile '" + folder.Path((std::string(pdf) + ".pdf").c_str()) +
                                                  "' '" + folder.Path(pdf) + "'",
                                              output),
                      0)
                << output;
            ExpectPageDrawn(folder.Image((std::string(pdf) + ".png").c_str()), pdf, true);
        }
    }
}

// Three prepared pictures not there to draw on one page (an item emptied, two of no picture
// kind): every road names each of them once. The PDF export named only the first: the bitmap of
// one picture's placeholder was taken for the others', each kindless and of the same size.
TEST(RptoolPicturePlaceholders, EveryPictureNotThereIsNamedOnEveryRoad)
{
    Folder folder;
    {
        PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
            band.SetHeight(400);
            for (int n = 0; n < 3; ++n)
                AddPictureView(band, QStringLiteral("Gone%1").arg(n + 1), kRefusedPlace.translated(n * 220, 0),
                               QStringLiteral("PNG"), testsupport::RedPng(40 + n, 20));
        });
        QByteArray text = SaveStore(prepared.Store());
        const QByteArray opening = "<item stream=\"";
        qsizetype from = 0;
        for (const QByteArray& digits : {QByteArray(), QByteArray("0102030405060708"), QByteArray("1112131415161718")}) {
            from = text.indexOf(opening, from);
            ASSERT_GE(from, 0) << text.toStdString();
            from += opening.size();
            text.replace(from, text.indexOf('"', from) - from, digits);
        }
        folder.Write("m.zp3", text);
    }
    const std::vector<std::string> reasons = {
        "Рисунок «Gone1» подготовленного отчёта не будет нарисован: рисунок № 1 в файле пуст.",
        "Рисунок «Gone2» подготовленного отчёта не будет нарисован: данные рисунка № 2 в файле не похожи ни на один вид рисунков.",
        "Рисунок «Gone3» подготовленного отчёта не будет нарисован: данные рисунка № 3 в файле не похожи ни на один вид рисунков."};
    std::vector<std::pair<std::string, std::vector<std::string>>> roads = {
        {"zp3-render", {DAX_RPTOOL, "zp3-render", folder.Path("m.zp3"), "--page", "1", "--out", folder.Path("screen.png")}},
        {"print", {DAX_RPTOOL, "print", folder.Path("m.zp3"), "--pdf", folder.Path("paper.pdf")}},
    };
    for (const char* format : {"pdf", "html", "rtf", "xlsx"})
        roads.push_back({std::string("export ") + format, {DAX_RPTOOL, "export", folder.Path("m.zp3"), "--format", format,
                                                           "--out", folder.Path("m.") + format}});
    for (const auto& [road, arguments] : roads) {
        const auto run = testsupport::RunProgram(arguments);
        ASSERT_EQ(run.status, 0) << road << ": " << run.err;
        for (const std::string& reason : reasons)
            EXPECT_EQ(Occurrences(run.err, reason), 1u) << road << ": " << run.err;
    }
}

// PNG pictures damaged in every way libpng refuses or warns about (checksums, compression, the
// header's rules, a missing palette, a stream cut short), beside a sound one, in a report file
// run by `prepare` (which reads the sizes of those set to size themselves), then drawn by
// `zp3-render` and the PDF export: no line of libpng reaches stderr on any road, each damaged
// picture is the placeholder, the sound one is drawn, and the user is told once in the
// program's words. libpng wrote "libpng error: IHDR: CRC error" and the like from all three.
TEST(RptoolPicturePlaceholders, DamagedPngsAreToldInTheProgramsWordsOnly)
{
    const std::vector<testsupport::DamagedPng> damaged = testsupport::DamagedPngs();
    const QSize cell(130, 80);
    const auto place = [&](size_t i) { return QRect(QPoint(int(i % 5) * (cell.width() + 10), int(i / 5) * (cell.height() + 10)), cell); };
    const size_t sound = damaged.size(); // the last place
    Folder folder;
    {
        // Alone in its process the report's properties are not registered otherwise, and the file
        // is saved without them.
        ExportRuntime::init();
        TrpReport report;
        auto* page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
        auto* band = AddBand<TrpMasterData>(page, QStringLiteral("Band1"), 0, 400);
        band->SetRowCount(1);
        for (size_t i = 0; i < damaged.size(); ++i) {
            AddPictureView(*band, QStringLiteral("Damaged%1").arg(i), place(i), QStringLiteral("PNG"), damaged[i].bytes);
            // The same picture again, sizing itself: the run reads its size.
            TrpPictureView* sized = AddPictureView(*band, QStringLiteral("Sized%1").arg(i), QRect(int(i) * 20, 300, 10, 10),
                                                   QStringLiteral("PNG"), damaged[i].bytes);
            sized->SetAutoSize(true);
        }
        AddPictureView(*band, QStringLiteral("Sound"), place(sound), QStringLiteral("PNG"), testsupport::RedPng(40, 20));
        report.SaveToFile(QString::fromStdString(folder.Path("damaged.zi3")));
    }
    // Each damaged picture's view named once on every road.
    const auto expectTold = [&](const std::string& err) {
        for (size_t i = 0; i < damaged.size(); ++i)
            EXPECT_EQ(Occurrences(err, OfView("Damaged" + std::to_string(i),
                                              "Рисунок (PNG) не будет нарисован: его данные не удалось прочитать.")),
                      1u)
                << damaged[i].name << ": " << err;
    };
    for (const char* locale : {"C", "ru_RU.UTF-8"}) {
        SCOPED_TRACE(locale);
        const auto prepare = testsupport::RunProgram(testsupport::WithLocale(
            locale, {DAX_RPTOOL, "prepare", folder.Path("damaged.zi3"), "--out", folder.Path("damaged.zp3")}));
        ASSERT_EQ(prepare.status, 0) << prepare.err;
        EXPECT_FALSE(HasReaderLine(prepare.err)) << prepare.err;

        const auto render = testsupport::RunProgram(testsupport::WithLocale(
            locale, {DAX_RPTOOL, "zp3-render", folder.Path("damaged.zp3"), "--page", "1", "--out", folder.Path("page.png")}));
        ASSERT_EQ(render.status, 0) << render.err;
        EXPECT_FALSE(HasReaderLine(render.err)) << render.err;
        expectTold(render.err);

        const auto exported = testsupport::RunProgram(testsupport::WithLocale(
            locale, {DAX_RPTOOL, "export", folder.Path("damaged.zp3"), "--format", "pdf", "--out", folder.Path("damaged.pdf")}));
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_FALSE(HasReaderLine(exported.err)) << exported.err;
        expectTold(exported.err);
        std::string output;
        ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 96 -png -singlefile '" + folder.Path("damaged.pdf") + "' '" +
                                              folder.Path("pdfpage") + "'",
                                          output),
                  0)
            << output;

        for (const char* drawn : {"page.png", "pdfpage.png"}) {
            const QImage image = folder.Image(drawn);
            ASSERT_FALSE(image.isNull()) << drawn;
            for (size_t i = 0; i < damaged.size(); ++i) {
                EXPECT_GT(CountNear(image, qRgb(0xE8, 0xE8, 0xE8), 6, OnPage(place(i))), 3000) << drawn << ": " << damaged[i].name;
                EXPECT_EQ(CountNear(image, qRgb(255, 0, 0), 40, OnPage(place(i))), 0) << drawn << ": " << damaged[i].name;
            }
            EXPECT_GT(CountNear(image, qRgb(255, 0, 0), 40, OnPage(place(sound))), 9000) << drawn << ": the sound picture";
        }
    }
}

namespace {

// The arguments of a program run without the right to read what its user may not read: as any
// other user's, for root too (its capabilities to pass over a file's permissions dropped).
std::vector<std::string> WithoutOverridingPermissions(std::vector<std::string> arguments)
{
    if (::geteuid() == 0)
        arguments.insert(arguments.begin(), {"setpriv", "--inh-caps=-dac_override,-dac_read_search",
                                             "--bounding-set=-dac_override,-dac_read_search"});
    return arguments;
}

// What picture_reference.py makes.
QByteArray MadeByPillow(const Folder& folder, const char* kind)
{
    std::string output;
    const std::string out = folder.Path("made");
    EXPECT_EQ(testsupport::RunCommand(std::string("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB', (40, 30), (9, 99, 199)).save('")
                                          + out + "', '" + kind + "')\"",
                                      output),
              0)
        << output;
    QFile file(QString::fromStdString(out));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A FileLink whose file gives no picture (the user may not read it, it holds a kind the program
// does not read, a WebP, a TIFF, a text named .png) is the placeholder with its reason on every
// road: `prepare` says it as the picture joins the pages, the prepared file keeps the reason, and
// zp3-render, the preview, each export and paper draw the placeholder and say it once. Such a
// view was empty on every road with nothing said. A PNG damaged in its header is said by
// `prepare` too, and drawn as the placeholder with its reason, as one held in the report is.
TEST(RptoolPicturePlaceholders, ALinkedFileThatGivesNoPictureIsItsPlaceholderOnEveryRoad)
{
    struct Unread {
        const char* name;
        const char* file;
        std::function<QByteArray(const Folder&)> bytes;
        bool unreadable; // its permissions let nobody read it
        std::function<std::string(const std::string&)> reason;
        std::function<bool(const std::string&)> make = nullptr; // no file of bytes but this in its place
    };
    const std::string notDrawn = "Рисунок подготовленного отчёта не будет нарисован: ";
    const auto kindOf = [](const std::string& path) {
        QImageReader reader(QString::fromStdString(path));
        const QByteArray format = reader.format().toUpper();
        return format.isEmpty() ? "в файле «" + path + "» нет рисунка: программа читает рисунки BMP, JPEG, PNG, GIF, ICO, WMF и EMF"
                                : "в файле «" + path + "» рисунок вида " + format.toStdString()
                                      + ", а программа читает рисунки BMP, JPEG, PNG, GIF, ICO, WMF и EMF";
    };
    QByteArray badHeader = testsupport::RedPng(40, 20);
    badHeader[20] = char(badHeader[20] ^ 0x40); // the header's height, its checksum left as it was
    const Unread cases[] = {
        {"a file nobody may read", "locked.png", [](const Folder&) { return testsupport::RedPng(40, 20); }, true,
         [&](const std::string& path) {
             return notDrawn + "файл «" + path + "» не прочитан: " + platform::FileErrorText(EACCES) + ".";
         }},
        // The reasons in the program's words, whatever language the system speaks (they were the
        // C library's, and "Not a regular file" in English).
        {"a folder named .png", "folder.png", nullptr, false,
         [&](const std::string& path) { return notDrawn + "файл «" + path + "» не прочитан: Это папка, а не файл."; },
         [](const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }},
        {"a pipe named .png", "pipe.png", nullptr, false,
         [&](const std::string& path) {
             return notDrawn + "файл «" + path + "» не прочитан: " + platform::kNotRegularFileText + ".";
         },
         [](const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }},
        {"a WebP", "photo.webp", [](const Folder& f) { return MadeByPillow(f, "WEBP"); }, false,
         [&](const std::string& path) { return notDrawn + kindOf(path) + "."; }},
        {"a TIFF", "scan.tif", [](const Folder& f) { return MadeByPillow(f, "TIFF"); }, false,
         [&](const std::string& path) { return notDrawn + kindOf(path) + "."; }},
        {"a text named .png", "notes.png", [](const Folder&) { return QByteArray("Это не рисунок, а заметка.\n"); }, false,
         [&](const std::string& path) { return notDrawn + kindOf(path) + "."; }},
        {"a PNG damaged in its header", "damaged.png", [&](const Folder&) { return badHeader; }, false,
         [](const std::string&) { return std::string("Рисунок (PNG) не будет нарисован: его данные не удалось прочитать."); }},
        // A path the system will not follow is no missing file (which draws nothing): its reason
        // is said as the file's own would be.
        {"a file in a folder nobody may search", "locked/inside.png", nullptr, false,
         [&](const std::string& path) {
             return notDrawn + "файл «" + path + "» не прочитан: " + platform::FileErrorText(EACCES) + ".";
         },
         [](const std::string& path) {
             const std::string locked = std::filesystem::path(path).parent_path();
             QFile file(QString::fromStdString(path));
             return ::mkdir(locked.c_str(), 0755) == 0 && file.open(QIODevice::WriteOnly)
                    && file.write(testsupport::RedPng(40, 20)) > 0 && (file.close(), ::chmod(locked.c_str(), 0) == 0);
         }},
        {"a link to itself", "loop.png", nullptr, false,
         [&](const std::string& path) {
             return notDrawn + "файл «" + path + "» не прочитан: " + platform::FileErrorText(ELOOP) + ".";
         },
         [](const std::string& path) { return ::symlink(path.c_str(), path.c_str()) == 0; }},
    };
    // The views below the picture and the memo of ExpectPageDrawn's page.
    const auto place = [](size_t i) { return QRect(20 + int(i % 3) * 230, 300 + int(i / 3) * 110, 200, 100); };
    Folder folder;
    std::vector<std::string> told;
    {
        ExportRuntime::init();
        TrpReport report;
        auto* page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
        auto* band = AddBand<TrpReportTitle>(page, QStringLiteral("Title1"), 0, 640);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const std::string linked = folder.Path(cases[i].file);
            if (cases[i].make) {
                ASSERT_TRUE(cases[i].make(linked)) << linked;
            } else {
                folder.Write(cases[i].file, cases[i].bytes(folder));
            }
            if (cases[i].unreadable) {
                ASSERT_EQ(::chmod(linked.c_str(), 0), 0);
            }
            told.push_back(OfView("Linked" + std::to_string(i), cases[i].reason(linked)));
            auto* view = new TrpPictureView(band);
            view->SetName(QStringLiteral("Linked%1").arg(i));
            const QRect at = place(i);
            view->SetBounds(at.left(), at.top(), at.width(), at.height());
            view->KeepAspectRatio = false;
            view->FileLink = QString::fromStdString(linked);
        }
        // The picture the tests of placeholders draw as one, so that the page reads as theirs.
        AddPictureView(*band, QStringLiteral("Broken"), kRefusedPlace, QStringLiteral("PNG"), SamplePng().left(60));
        AddPictureView(*band, QStringLiteral("Chart"), kChartPlace, QStringLiteral("EMF"), SampleEmf());
        AddMagentaMemo(*band);
        report.SaveToFile(QString::fromStdString(folder.Path("linked.zi3")));
    }
    const auto expectTold = [&](const std::string& road, const std::string& err) {
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(Occurrences(err, told[i]), 1u) << road << ", " << cases[i].name << ": " << err;
        EXPECT_FALSE(HasReaderLine(err)) << road << ": " << err;
    };
    const auto expectPlaceholders = [&](const char* road, const QImage& image) {
        ExpectPageDrawn(image, road);
        for (size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_GT(CountNear(image, qRgb(0xE8, 0xE8, 0xE8), 6, OnPage(place(i))), 5000) << road << ", " << cases[i].name;
            EXPECT_GT(CountNear(image, qRgb(0x60, 0x60, 0x60), 50, OnPage(place(i)).adjusted(4, 4, -4, -4)), 20)
                << road << ", " << cases[i].name << ": no reason in the placeholder";
        }
    };
    const auto prepare = testsupport::RunProgram(
        WithoutOverridingPermissions({DAX_RPTOOL, "prepare", folder.Path("linked.zi3"), "--out", folder.Path("linked.zp3")}));
    ASSERT_EQ(prepare.status, 0) << prepare.err;
    expectTold("prepare", prepare.err);

    const auto render = testsupport::RunProgram(
        {DAX_RPTOOL, "zp3-render", folder.Path("linked.zp3"), "--page", "1", "--out", folder.Path("screen.png")});
    ASSERT_EQ(render.status, 0) << render.err;
    expectTold("zp3-render", render.err);
    expectPlaceholders("zp3-render", folder.Image("screen.png"));

    const auto preview = testsupport::RunProgram({DAX_RPTOOL, "preview", folder.Path("linked.zp3"), "--zoom", "1", "--grab",
                                                  folder.Path("grab.png")});
    ASSERT_EQ(preview.status, 0) << preview.err;
    EXPECT_GT(CountNear(folder.Image("grab.png"), qRgb(0xE8, 0xE8, 0xE8), 2), 6 * 5000) << "no placeholders in the preview";

    for (const char* format : {"pdf", "html", "rtf", "xlsx"}) {
        const auto run = testsupport::RunProgram(
            {DAX_RPTOOL, "export", folder.Path("linked.zp3"), "--format", format, "--out", folder.Path("linked.") + format});
        ASSERT_EQ(run.status, 0) << format << ": " << run.err;
        expectTold(std::string("export ") + format, run.err);
    }
    const auto print = testsupport::RunProgram({DAX_RPTOOL, "print", folder.Path("linked.zp3"), "--pdf", folder.Path("paper.pdf")});
    ASSERT_EQ(print.status, 0) << print.err;
    expectTold("print", print.err);
    std::string output;
    for (const char* pdf : {"linked", "paper"}) {
        ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 96 -png -singlefile '" + folder.Path((std::string(pdf) + ".pdf").c_str())
                                              + "' '" + folder.Path((std::string(pdf) + "-page").c_str()) + "'",
                                          output),
                  0)
            << output;
        expectPlaceholders(pdf, folder.Image((std::string(pdf) + "-page.png").c_str()));
    }
    ::chmod(folder.Path("locked.png").c_str(), 0644);
    ::chmod(folder.Path("locked").c_str(), 0755);
}

namespace {

// An EMF of `records` records of 12 bytes that change nothing drawn (a background mode), then
// the red square of the samples.
QByteArray LongMetafile(qsizetype records)
{
    QByteArray body(records * 12, Qt::Uninitialized);
    const char mode[12] = {18, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0};
    for (qsizetype i = 0; i < records; ++i)
        std::memcpy(body.data() + i * 12, mode, sizeof mode);
    return EmfBuilder(200, 100).Raw(body, static_cast<int>(records)).SolidBrush(1, kRed).Rectangle(0, 0, 100, 100).Bytes();
}

QByteArray ReadAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The placeholder's grey in `place`, nothing of the picture, and the reason told once in `err`.
void ExpectPlaceholderIn(const QImage& page, const std::string& err, const QRect& place, const char* told)
{
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(CountNear(page, qRgb(0xE8, 0xE8, 0xE8), 6, place), 5000) << "no placeholder";
    EXPECT_EQ(CountNear(page, qRgb(255, 0, 0), 40, place), 0);
    EXPECT_EQ(Occurrences(err, told), 1u) << err;
}

// What a page drawn with `bytes` in the chart's place shows there: the red square when the
// metafile is within its limits, the placeholder when it is not; the memo either way. `err`
// is what the drawing printed.
void ExpectLongPictureDrawn(const QImage& page, const std::string& err, const QByteArray& bytes, const QRect& place,
                            const char* told)
{
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(CountNear(page, qRgb(255, 0, 255), 80, OnPage(kMemoPlace)), 40) << "the memo is missing";
    const int64_t records = (bytes.size() - 108) / 12;
    if (bytes.size() <= kMaxMetafileBytes && records <= kMaxMetafileRecords) {
        EXPECT_GT(CountNear(page, qRgb(255, 0, 0), 40, place), 8000) << err;
        EXPECT_EQ(err.find("не будет нарисован"), std::string::npos) << err;
    } else {
        ExpectPlaceholderIn(page, err, place, told);
    }
}

// A prepared report of one page holding `bytes` in the chart's place beside the memo, written as
// long.zp3 (and, with `reportFile`, the report itself as long.zi3), its page drawn by
// zp3-render: the picture as its limits decide, the memo either way.
void WriteAndRender(const Folder& folder, const QByteArray& bytes, const std::string& told, bool reportFile)
{
    {
        PreparedReport prepared = OneBandPages(1, [&](TrpBand& band) {
            band.SetHeight(400);
            AddPictureView(band, QStringLiteral("Chart"), kChartPlace, QStringLiteral("EMF"), bytes);
            AddMagentaMemo(band);
        });
        folder.Write("long.zp3", SaveStore(prepared.Store()));
        if (reportFile)
            prepared.Report().SaveToFile(QString::fromStdString(folder.Path("long.zi3")));
    }
    const auto render = testsupport::RunProgram(
        {DAX_RPTOOL, "zp3-render", folder.Path("long.zp3"), "--page", "1", "--out", folder.Path("long.png")});
    ASSERT_EQ(render.status, 0) << render.err;
    ExpectLongPictureDrawn(folder.Image("long.png"), render.err, bytes, OnPage(kChartPlace), told.c_str());
}

} // namespace

// A metafile of 36 MB in 3,000,000 records is 72 MB of hexadecimal text in a file: it loads
// from a prepared report and from a report file, is drawn or (past the record limit) is the
// placeholder with its reason, and a report file saved again keeps it as it came.
TEST(RptoolPictureLimits, AMetafileOfThreeMillionRecordsLoadsFromEveryFile)
{
    const QByteArray bytes = LongMetafile(3000000);
    ASSERT_GT(bytes.size(), 36000000);
    const std::string told =
        "Рисунок-метафайл «Chart» (EMF) не будет нарисован: в нём больше " + std::to_string(kMaxMetafileRecords) + " записей.";
    Folder folder;
    WriteAndRender(folder, bytes, told, true);
    if (testing::Test::HasFatalFailure())
        return;
    const auto design = testsupport::RunProgram(
        {DAX_RPTOOL, "render-design", folder.Path("long.zi3"), "--page", "1", "--out", folder.Path("design.png")});
    ASSERT_EQ(design.status, 0) << design.err;
    ExpectLongPictureDrawn(folder.Image("design.png"), design.err, bytes, OnPage(kChartPlace), told.c_str());
    const auto saved =
        testsupport::RunProgram({DAX_RPTOOL, "report-roundtrip", folder.Path("long.zi3"), folder.Path("again.zi3")});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(ReadAll(folder.Path("again.zi3")).contains(bytes.toHex().toUpper()));
}

// A metafile longer than the metafile limit in a prepared report: the report loads and shows
// its page, the picture is the placeholder saying why.
TEST(RptoolPictureLimits, AMetafilePastTheByteLimitIsThePlaceholder)
{
    const QByteArray bytes = LongMetafile(kMaxMetafileBytes / 12 + 1);
    ASSERT_GT(bytes.size(), kMaxMetafileBytes);
    const std::string told =
        "Рисунок-метафайл «Chart» (EMF) не будет нарисован: он длиннее " + std::to_string(kMaxMetafileBytes) + " байт.";
    Folder folder;
    WriteAndRender(folder, bytes, told, false);
}

namespace {

// The report (.zi3) of one page whose title band holds the magenta memo and, in the chart's
// place, the picture view "Chart" as `setUp` makes it.
void SaveReportWithPicture(const std::string& path, const std::function<void(TrpPictureView&)>& setUp)
{
    ExportRuntime::init();
    TrpReport report;
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    auto* band = AddBand<TrpReportTitle>(page, QStringLiteral("Title1"), 0, 400);
    auto* view = new TrpPictureView(band);
    view->SetName(QStringLiteral("Chart"));
    view->SetBounds(kChartPlace.left(), kChartPlace.top(), kChartPlace.width(), kChartPlace.height());
    view->KeepAspectRatio = false;
    setUp(*view);
    AddMagentaMemo(*band);
    report.SaveToFile(QString::fromStdString(path));
}

// What rptool tells of an EMF picture not drawn for its length, which a save keeps as it is.
std::string TooLongEmfText()
{
    return "Рисунок-метафайл «Chart» (EMF) не будет нарисован: он длиннее " + std::to_string(kMaxPictureBytes)
           + " байт. Он сохраняется в отчёте как есть";
}

// `zp3` prepared by rptool: its page drawn by zp3-render and in the PDF export, the picture the
// placeholder saying why (once each), the memo beside it.
void ExpectPlaceholderAfterTheRun(const Folder& folder, const char* locale, const char* zp3)
{
    const std::string told = TooLongEmfText();
    const auto render = testsupport::RunProgram(
        WithLocale(locale, {DAX_RPTOOL, "zp3-render", folder.Path(zp3), "--page", "1", "--out", folder.Path("after.png")}));
    ASSERT_EQ(render.status, 0) << render.err;
    const QImage page = folder.Image("after.png");
    ExpectPlaceholderIn(page, render.err, OnPage(kChartPlace), told.c_str());
    EXPECT_GT(CountNear(page, qRgb(255, 0, 255), 80, OnPage(kMemoPlace)), 40) << "the memo is missing";

    const auto pdf = testsupport::RunProgram(
        WithLocale(locale, {DAX_RPTOOL, "export", folder.Path(zp3), "--format", "pdf", "--out", folder.Path("after.pdf")}));
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    std::string output;
    ASSERT_EQ(testsupport::RunCommand("pdftoppm -r 96 -png -singlefile '" + folder.Path("after.pdf") + "' '" +
                                          folder.Path("pdfpage") + "'",
                                      output),
              0)
        << output;
    ExpectPlaceholderIn(folder.Image("pdfpage.png"), pdf.err, OnPage(kChartPlace), told.c_str());
}

class RptoolPicturePastWhatAReportHolds : public testsupport::UnderLocale {};

// A sparse EMF file: the sample's header, then a hole to `length` bytes.
void WriteSparseEmf(const std::string& path, qint64 length)
{
    QFile big(QString::fromStdString(path));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(SampleEmf().left(108));
    ASSERT_TRUE(big.resize(length));
}

} // namespace

// A picture file longer than a report holds, named by the picture view's FileLink: the run
// keeps its kind and length and where it stands, the prepared report shows it as the
// placeholder with its reason, in zp3-render, the PDF export and the preview, rather than
// nothing without a word, and the prepared file holds the picture's bytes as the file has them.
TEST_P(RptoolPicturePastWhatAReportHolds, AFileLinkIsThePlaceholderAfterTheRun)
{
    Folder folder;
    WriteSparseEmf(folder.Path("big.emf"), kMaxHeldPictureBytes + 1);
    SaveReportWithPicture(folder.Path("link.zi3"), [&](TrpPictureView& view) {
        view.FileLink = QString::fromStdString(folder.Path("big.emf"));
    });
    const auto prepared = testsupport::RunProgram(
        WithLocale(GetParam(), {DAX_RPTOOL, "prepare", folder.Path("link.zi3"), "--out", folder.Path("link.zp3")}));
    ASSERT_EQ(prepared.status, 0) << prepared.err;
    const std::string linked = testsupport::LongPictureDigest("EMF", SampleEmf().left(108), kMaxHeldPictureBytes + 1);
    EXPECT_EQ(testsupport::PictureInFile(folder.Path("link.zp3"), true), linked.substr(4));
    ExpectPlaceholderAfterTheRun(folder, GetParam(), "link.zp3");

    const auto preview = testsupport::RunProgram(WithLocale(
        GetParam(), {DAX_RPTOOL, "preview", folder.Path("link.zp3"), "--zoom", "1", "--grab", folder.Path("grab.png")}));
    ASSERT_EQ(preview.status, 0) << preview.err;
    EXPECT_GT(CountNear(folder.Image("grab.png"), qRgb(0xE8, 0xE8, 0xE8), 2), 5000) << "no placeholder";
}

// A prepared report holding a picture a little longer than a report holds (its digits past what
// is kept of a value): it opens, its page is drawn with the placeholder, it exports and it is
// saved again whole, while the picture's bytes are held nowhere (the process grows by less than
// half of them at its peak, where reading the file whole and then holding the picture came to
// three times them): its first bytes tell its kind, its digits are read once to check them and
// copied from the file into the file saved.
TEST_P(RptoolPicturePastWhatAReportHolds, APreparedFileOfSuchAPictureIsReadWithoutHoldingIt)
{
    Folder folder;
    const qint64 length = kMaxHeldPictureBytes + 4;
    WriteSparseEmf(folder.Path("big.emf"), length);
    SaveReportWithPicture(folder.Path("link.zi3"), [&](TrpPictureView& view) {
        view.FileLink = QString::fromStdString(folder.Path("big.emf"));
    });
    const auto prepared = testsupport::RunProgram(
        WithLocale(GetParam(), {DAX_RPTOOL, "prepare", folder.Path("link.zi3"), "--out", folder.Path("link.zp3")}));
    ASSERT_EQ(prepared.status, 0) << prepared.err;

    ExportRuntime::init();
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.ShowProgress = false;
    auto* store = dynamic_cast<TrpPreviewPages*>(report.PreviewPages());
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(testsupport::ResetPeakResident());
    const uint64_t before = testsupport::PeakResidentBytes();

    ASSERT_TRUE(store->LoadFromFile(QString::fromStdString(folder.Path("link.zp3")), true));
    ASSERT_EQ(store->GetCount(), 1);
    QImage page(QSize(794, 1123), QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        TrpDrawContext context;
        store->DrawPage(0, painter, 1, 1, 0, 0, context);
    }
    std::unique_ptr<TrpPDFExport> pdf = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
    pdf->ShowDialog = false;
    pdf->ShowProgress = false;
    pdf->FileName = QString::fromStdString(folder.Path("link.pdf"));
    EXPECT_TRUE(store->Export(pdf.get())) << report.Errors().join(u'\n').toStdString();
    store->SaveToFile(QString::fromStdString(folder.Path("again.zp3")));

    ASSERT_GT(before, 0u) << "the system tells no peak";
    const uint64_t grown = testsupport::PeakGrowth(before);
    EXPECT_LT(grown, static_cast<uint64_t>(length / 2))
        << "the peak grew by " << grown / 1048576 << " MB for a picture of " << length / 1048576 << " MB";
    EXPECT_GT(CountNear(page, qRgb(0xE8, 0xE8, 0xE8), 6, OnPage(kChartPlace)), 5000) << "no placeholder";
    EXPECT_GT(QFileInfo(QString::fromStdString(folder.Path("link.pdf"))).size(), 0);
    const std::string linked = testsupport::LongPictureDigest("EMF", SampleEmf().left(108), length);
    EXPECT_EQ(testsupport::PictureInFile(folder.Path("again.zp3"), true), linked.substr(4));
}

// A report file whose picture is longer than a report holds (past the longest tag the reader
// keeps, as a foreign or hand-made file may be): the report loads, the picture is the
// placeholder with its reason in the designer's drawing, after the run, and in the report
// saved again, which holds the picture as the file it was read from does (copied from there).
// Once that file changed after the read, a save nobody can be asked about refuses.
TEST_P(RptoolPicturePastWhatAReportHolds, AReportFileLoadsWithThePlaceholder)
{
    Folder folder;
    SaveReportWithPicture(folder.Path("long.zi3"), [](TrpPictureView& view) {
        TrpPicture picture;
        picture.SetData(QStringLiteral("EMF"), SampleEmf());
        view.SetPicture(picture);
    });
    const qint64 length = kMaxHeldPictureBytes + 1024 * 1024;
    PutLongPicture(folder.Path("long.zi3"), "EMF", SampleEmf(), length);
    if (HasFatalFailure())
        return;
    ASSERT_GT(QFileInfo(QString::fromStdString(folder.Path("long.zi3"))).size(), kMaxXMLTagLength);
    const std::string told = TooLongEmfText();

    const auto design = testsupport::RunProgram(WithLocale(
        GetParam(), {DAX_RPTOOL, "render-design", folder.Path("long.zi3"), "--page", "1", "--out", folder.Path("design.png")}));
    ASSERT_EQ(design.status, 0) << design.err;
    ExpectPlaceholderIn(folder.Image("design.png"), design.err, OnPage(kChartPlace), told.c_str());

    const auto prepared = testsupport::RunProgram(
        WithLocale(GetParam(), {DAX_RPTOOL, "prepare", folder.Path("long.zi3"), "--out", folder.Path("long.zp3")}));
    ASSERT_EQ(prepared.status, 0) << prepared.err;
    ExpectPlaceholderAfterTheRun(folder, GetParam(), "long.zp3");

    const auto saved = testsupport::RunProgram(
        WithLocale(GetParam(), {DAX_RPTOOL, "report-roundtrip", folder.Path("long.zi3"), folder.Path("again.zi3")}));
    ASSERT_EQ(saved.status, 0) << saved.err;
    const std::string held = testsupport::LongPictureDigest("EMF", SampleEmf(), length);
    EXPECT_EQ(testsupport::PictureInFile(folder.Path("long.zi3")), held);
    EXPECT_EQ(testsupport::PictureInFile(folder.Path("again.zi3")), held);
    const auto again = testsupport::RunProgram(WithLocale(
        GetParam(), {DAX_RPTOOL, "render-design", folder.Path("again.zi3"), "--page", "1", "--out", folder.Path("again.png")}));
    ASSERT_EQ(again.status, 0) << again.err;
    ExpectPlaceholderIn(folder.Image("again.png"), again.err, OnPage(kChartPlace), told.c_str());

    // The file the report was read from written to after the read: its bytes are no longer the
    // picture's. A save where nobody can be asked (report-roundtrip's) refuses, naming the
    // picture, and leaves the file it would have replaced as it was; a save the user agreed to
    // writes the picture's kind and length only.
    TrpReport opened;
    opened.LoadFromFile(QString::fromStdString(folder.Path("long.zi3")));
    ASSERT_TRUE(opened.Errors().isEmpty()) << opened.Errors().join(u'|').toStdString();
    const std::string source = QFileInfo(QString::fromStdString(folder.Path("long.zi3"))).canonicalFilePath().toStdString();
    // The file written to while a save copies the picture from it (the save's output took its
    // time, and meanwhile another program appended to the file): the save stops there, saying
    // so in the program's words.
    {
        testsupport::SlowOutput output(1 << 20, [&] {
            QFile file(QString::fromStdString(folder.Path("long.zi3")));
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write("\n");
        });
        const TrpPictureCopyThrough copyThrough;
        try {
            opened.SaveToStream(output);
            ADD_FAILURE() << "the save went on";
        } catch (const EPictureSourceChanged& changed) {
            EXPECT_EQ(changed.Message(), "Отчёт не записан: файл «" + source +
                                             "», из которого копировался рисунок длиной " + std::to_string(length) +
                                             " байт, изменился, пока из него читался");
        }
    }
    {
        QFile file(QString::fromStdString(folder.Path("long.zi3")));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("\n");
    }
    const QString target = QString::fromStdString(folder.Path("again.zi3"));
    const auto stamp = [&target] {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
        return std::to_string(status.st_ino) + " " + std::to_string(status.st_size) + " " +
               std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
    };
    const std::string before = stamp();
    try {
        opened.SaveToFile(target, TrpReport::LeftOutPictures::Refused);
        ADD_FAILURE() << "the save was not refused";
    } catch (const EComponentError& refused) {
        EXPECT_EQ(refused.Message(),
                  "Отчёт не записан: эти рисунки длиннее, чем отчёт держит в памяти, а файлы, из которых они "
                  "сохраняются, с тех пор изменились:\nChart: EMF, " +
                      std::to_string(length) + " байт, файл «" +
                      QFileInfo(QString::fromStdString(folder.Path("long.zi3"))).canonicalFilePath().toStdString() + "»");
    }
    EXPECT_EQ(stamp(), before) << "the refused save wrote the file";
    opened.SaveToFile(target, TrpReport::LeftOutPictures::KindAndLength);
    EXPECT_EQ(testsupport::PictureInFile(folder.Path("again.zi3")), "EMF " + std::to_string(length) + " kind and length only");
}

// A report file whose picture is a little longer than a report holds, within what a file's value
// carries, so that it is read whole and held in memory: every tool that saves it keeps the
// picture byte for byte: report-roundtrip a report that holds it as the file did (Python reads
// it), design --save the same (the designer lays its bands out again), report-roundtrip again,
// into another file and over itself, the same bytes (cmp), prepare and zp3-roundtrip a prepared
// report that holds the picture as the report did. (Every save of such a report ended the program
// with "std::bad_function_call", exit 134, the file it would have replaced left as it was.)
TEST_P(RptoolPicturePastWhatAReportHolds, APictureHeldInMemoryIsSavedByteForByteByEveryTool)
{
    Folder folder;
    SaveReportWithPicture(folder.Path("held.zi3"), [](TrpPictureView& view) {
        TrpPicture picture;
        picture.SetData(QStringLiteral("EMF"), SampleEmf());
        view.SetPicture(picture);
    });
    const qint64 length = kMaxHeldPictureBytes + 4;
    PutLongPicture(folder.Path("held.zi3"), "EMF", SampleEmf(), length);
    if (HasFatalFailure())
        return;
    ASSERT_LT(QFileInfo(QString::fromStdString(folder.Path("held.zi3"))).size(), 2 * kMaxHeldValueBytes);
    // What cmp says of two files: nothing when they are the same.
    const auto cmp = [&folder](const char* a, const char* b) {
        std::string output;
        testsupport::RunCommand("cmp '" + folder.Path(a) + "' '" + folder.Path(b) + "' 2>&1", output);
        return output;
    };
    const auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), DAX_RPTOOL);
        return testsupport::RunProgram(WithLocale(GetParam(), std::move(arguments)));
    };

    const std::string held = testsupport::LongPictureDigest("EMF", SampleEmf(), length);
    auto done = run({"report-roundtrip", folder.Path("held.zi3"), folder.Path("again.zi3")});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(testsupport::PictureInFile(folder.Path("again.zi3")), held);
    done = run({"design", folder.Path("again.zi3"), "--save", folder.Path("designed.zi3")});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(testsupport::PictureInFile(folder.Path("designed.zi3")), held);
    done = run({"report-roundtrip", folder.Path("again.zi3"), folder.Path("twice.zi3")});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(cmp("again.zi3", "twice.zi3"), "");
    done = run({"report-roundtrip", folder.Path("twice.zi3"), folder.Path("twice.zi3")});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(cmp("again.zi3", "twice.zi3"), "");

    done = run({"prepare", folder.Path("held.zi3"), "--out", folder.Path("held.zp3")});
    ASSERT_EQ(done.status, 0) << done.err;
    done = run({"zp3-roundtrip", folder.Path("held.zp3"), folder.Path("again.zp3")});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(cmp("held.zp3", "again.zp3"), "");
    EXPECT_EQ(testsupport::PictureInFile(folder.Path("again.zp3"), true), held.substr(4));
}

DAX_INSTANTIATE_UNDER_LOCALES(RptoolPicturePastWhatAReportHolds);

