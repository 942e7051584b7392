// Pictures that cannot be drawn, through rptool as a user runs it: `preview --grab`,
// `zp3-render` and `export` draw each as the placeholder with its reason written in it, wait
// for nobody, tell the reason once (on stderr) after drawing, and draw the page's other
// pictures and memos.

#include "ExportFixtures.h"
#include "MetafileBytes.h"
#include "PreparedPagesBuilder.h"
#include "Subprocess.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

using namespace enginetest;
using exportfixtures::OneBandPages;
using namespace metafiletest;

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
     "Рисунок-метафайл (EMF) не будет нарисован: файл обрывается на записи "},
    {"WMF polygon of more points than it holds", "WMF", [] { return WmfBuilder(200, 100).Record(0x0324, {30000, 1, 1}).Bytes(); },
     "Рисунок-метафайл (WMF) не будет нарисован: запись 3 повреждена."},
    {"PNG cut short", "PNG", [] { return SamplePng().left(60); },
     "Рисунок (PNG) не будет нарисован: его данные не удалось прочитать."},
};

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
// the memo's magenta letters in theirs.
void ExpectPageDrawn(const QImage& page, const std::string& what)
{
    ASSERT_FALSE(page.isNull()) << what;
    EXPECT_GT(CountNear(page, qRgb(0xE8, 0xE8, 0xE8), 6, OnPage(kRefusedPlace)), 5000) << what << ": no placeholder";
    // The reason in small dark grey letters below the kind, in the lower half of the box.
    const QRect lower = OnPage(kRefusedPlace).adjusted(0, 55, 0, 0);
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
    }
}
