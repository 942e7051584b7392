// A stamp costs what it paints: stamps ANDed onto a page (white but for a blue square of 20 x 20
// report pixels) the size of a cell, of half a page and of a whole page, and ones of half and a
// whole page with a grey square in the far corner too, and of a whole page with one at the far
// end of the blue square's row, over a line of text of the page's own and a yellow
// shape, exported (rptool export, and the preview window's "Экспорт" as a user exports) and
// printed (rptool print --pdf). pdfimages lists every image
// each road writes: none larger than a square at the road's resolution with a little room around
// it (never a picture of the page under a soft mask, nor of the page between two squares far
// apart; the export draws an opaque view whole, its background being its own), one image object
// a square, and an opaque page-size stamp repeated on three pages is one image object; pdftotext
// reads each page's text under its stamp. Written under the C and a Russian locale alike.

#include "EngineFixtures.h"
#include "ExportFixtures.h"
#include "MetafileBytes.h"
#include "MetafilePages.h"
#include "Subprocess.h"
#include "UiScope.h"
#include "UnderLocale.h"

#include "report/desktop/ReportDesktop.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/export/rpDeviceFrameExports.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_views.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using testsupport::WithLocale;

namespace stampcost {

// The square's side and the stamp's cells, report pixels: the stamp is a bitmap of one pixel a
// cell stretched over its view, the square its cell (1, 1).
constexpr int kCell = 20;

// Where a stamp's second square stands: none, in the far corner, at the far end of the first's row.
enum class Far { None, Corner, RowEnd };

struct Stamp {
    const char* name;
    QSize size;           // of the view, report pixels
    bool opaque = false;  // a white view of its own, not transparent
    Far far = Far::None;  // a grey square far from the blue one too
};

// Each on a page of its own, in this order; the opaque one on three pages.
const std::vector<Stamp>& Stamps()
{
    static const std::vector<Stamp> stamps = {
        {"a cell", QSize(160, 40)},
        {"half a page", QSize(320, 240)},
        {"a whole page", QSize(320, 480)},
        {"two squares in far corners of a whole page", QSize(320, 480), false, Far::Corner},
        {"two squares in far corners of half a page", QSize(320, 240), false, Far::Corner},
        {"two squares at the ends of one row of a whole page", QSize(320, 480), false, Far::RowEnd},
        {"an opaque whole page", QSize(320, 480), true},
    };
    return stamps;
}
constexpr int kOpaquePages = 3;

// The squares a stamp paints.
size_t Squares(const Stamp& stamp)
{
    return stamp.far != Far::None ? 2 : 1;
}

QByteArray StampBytes(const Stamp& stamp)
{
    using namespace metafiletest;
    const QSize size = stamp.size;
    const int columns = size.width() / kCell;
    const int rows = size.height() / kCell;
    const int farRow = stamp.far == Far::RowEnd ? 1 : rows - 2;
    const bool far = stamp.far != Far::None;
    const QByteArray dib = Dib(columns, rows, 24, [=](int x, int y) -> uint32_t {
        if (x == 1 && y == 1)
            return 0x0000FF;
        return far && x == columns - 2 && y == farRow ? 0x808080 : 0xFFFFFF;
    });
    EmfBuilder emf(size.width(), size.height());
    emf.Raw(EmfStretchDib(QRect(QPoint(0, 0), size), columns, rows, dib, kSrcAnd));
    return emf.Bytes();
}

// The page text under stamp `k` (the text of its row in pdftotext's reading).
QString PageText(size_t k)
{
    return QStringLiteral("Итог %1 за май").arg(k + 1);
}

// Page N (from 1) shows the stamp of this index.
size_t StampOfPage(int page)
{
    const size_t plain = Stamps().size() - 1;
    return size_t(page - 1) < plain ? size_t(page - 1) : plain;
}

QByteArray StampStore()
{
    const int pages = int(Stamps().size()) - 1 + kOpaquePages;
    TrpPictureView* stamp = nullptr;
    TrpMemoView* text = nullptr;
    enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
        pages,
        [&](TrpBand& band) {
            band.SetHeight(480);
            auto* shape = new TrpShapeView(&band);
            shape->SetName(QStringLiteral("Under"));
            shape->SetBounds(60, 8, 90, 30);
            shape->Color = RGBColor(0xFF, 0xE0, 0x40);
            text = enginetest::AddMemo(&band, QStringLiteral("Text"), 50, 12, 100, 24, QString());
            text->Font().SetSize(10);
            stamp = new TrpPictureView(&band);
            stamp->SetName(QStringLiteral("Stamp"));
            stamp->KeepAspectRatio = false;
            stamp->Stretched = true;
        },
        [&](int page, TrpBand&) {
            const size_t k = StampOfPage(page);
            const Stamp& row = Stamps()[k];
            text->SetText(PageText(k));
            stamp->SetBounds(0, 0, row.size.width(), row.size.height());
            TrpPicture data;
            data.SetData(QStringLiteral("EMF"), StampBytes(row));
            stamp->SetPicture(data);
            stamp->SetTransparent(!row.opaque);
            stamp->Color = row.opaque ? clWhite : clNone;
        },
        // A page of 105 x 148 mm (320 x 483 pixels inside its margins): a whole page's stamp
        // costs what an A4 one does, in a quarter of the pixels.
        [](TrpReportPage& page) {
            page.SetPaperWidth(105);
            page.SetPaperHeight(148);
        });
    return enginetest::SaveStore(prepared.Store());
}

// An image pdfimages lists: its page, size and object.
struct Listed {
    int page = 0;
    std::string type;
    int width = 0;
    int height = 0;
    int object = 0;
};

std::vector<Listed> ListImages(const std::string& pdf)
{
    std::string list;
    EXPECT_EQ(testsupport::RunCommand("pdfimages -list '" + pdf + "'", list), 0) << list;
    std::vector<Listed> images;
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Listed image;
        int number = 0;
        std::string colour, components, bits, encoding, interpolated;
        if (fields >> image.page >> number >> image.type >> image.width >> image.height >> colour >> components >> bits >>
            encoding >> interpolated >> image.object)
            images.push_back(image);
    }
    return images;
}

// The prepared report `zp3` opened in the preview window and exported through its "Экспорт"
// menu into `pdf`, as the program's user does: the PDF item, its options window answered OK,
// the file named in the save dialog.
void ExportFromThePreview(const QString& zp3, const QString& pdf)
{
    ReportDesktop::start();
    const TrpDeviceFrameExports exports;
    UiScope user({QStringLiteral("mrOk"), QStringLiteral("ok ") + pdf});
    TrpReport report;
    report.EngineOptions().NewSilentMode = simSilent;
    report.PreviewPages()->LoadFromFile(zp3, true);
    TrpPreviewForm form;
    report.SetPreview(form.PreviewControl());
    form.Initialize(false);
    form.show();
    QApplication::processEvents();
    QAction* item = nullptr;
    for (QAction* offered : form.findChild<QMenu*>(QStringLiteral("ExportPopup"))->actions())
        if (offered->text().contains(QLatin1String("PDF")))
            item = offered;
    ASSERT_NE(item, nullptr) << "no PDF item in the export menu";
    item->trigger();
    EXPECT_TRUE(user.ui.Messages.isEmpty()) << user.ui.Messages.join(u'\n').toStdString();
    EXPECT_EQ(user.ui.AnswersLeft(), 0);
}

class StampCost : public testsupport::UnderLocale {};

} // namespace stampcost

using stampcost::StampCost;

TEST_P(StampCost, AStampCostsWhatItPaintsOnEveryRoad)
{
    metafilepages::CaseFolder folder;
    folder.Write(QStringLiteral("s.zp3"), stampcost::StampStore());
    const std::string rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
    struct Road {
        const char* name;
        std::vector<std::string> arguments; // of rptool; none: written in this process
        double dpi;                         // of the bitmaps it draws a stamp on
        bool exported;                      // the export's writer
    };
    const std::vector<Road> roads = {
        {"export", {"export", folder.Path("s.zp3"), "--format", "pdf", "--out", folder.Path("export.pdf")}, 288, true},
        {"preview export", {}, 288, true},
        {"paper", {"print", folder.Path("s.zp3"), "--pdf", folder.Path("paper.pdf")}, 600, false},
    };
    for (const Road& road : roads) {
        const std::string pdf = folder.Path(QString::fromLatin1(road.name) + ".pdf");
        if (road.arguments.empty()) {
            stampcost::ExportFromThePreview(folder.Folder() + QStringLiteral("/s.zp3"), QString::fromStdString(pdf));
            ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(pdf))) << road.name << ": no file written";
        } else {
            std::vector<std::string> arguments = road.arguments;
            arguments.insert(arguments.begin(), rptool);
            const auto run = testsupport::RunProgram(WithLocale(GetParam(), arguments));
            ASSERT_EQ(run.status, 0) << road.name << ": " << run.err;
        }
        // A square at the road's resolution, with room for the edges around it.
        const int most = int(2 * stampcost::kCell * road.dpi / 96);
        std::map<size_t, int> images;
        std::map<size_t, std::set<int>> objects;
        for (const stampcost::Listed& image : stampcost::ListImages(pdf)) {
            const size_t k = stampcost::StampOfPage(image.page);
            const char* name = stampcost::Stamps()[k].name;
            ++images[k];
            objects[k].insert(image.object);
            EXPECT_NE(image.type, "smask") << name << " on the " << road.name << ": a soft mask, page " << image.page;
            // The export draws an opaque view whole, its background and all, once for every page.
            if (road.exported && stampcost::Stamps()[k].opaque)
                continue;
            EXPECT_LE(image.width, most) << name << " on the " << road.name << ": an image " << image.width << " x "
                                         << image.height << " on page " << image.page;
            EXPECT_LE(image.height, most) << name << " on the " << road.name << ": an image " << image.width << " x "
                                          << image.height << " on page " << image.page;
}
        for (size_t k = 0; k < stampcost::Stamps().size(); ++k) {
            const stampcost::Stamp& stamp = stampcost::Stamps()[k];
            EXPECT_GE(images[k], int(stampcost::Squares(stamp))) << stamp.name << " on the " << road.name << ": its squares are not drawn";
            EXPECT_EQ(objects[k].size(), stampcost::Squares(stamp))
                << stamp.name << " on the " << road.name << ": one image object a square for all its pages";
        }
        std::string text;
        ASSERT_EQ(testsupport::RunCommand("pdftotext -layout '" + pdf + "' -", text), 0) << text;
        for (size_t k = 0; k < stampcost::Stamps().size(); ++k)
            EXPECT_NE(text.find(stampcost::PageText(k).toStdString()), std::string::npos)
                << stampcost::Stamps()[k].name << " on the " << road.name << ": the page's text under it is not read back\n"
                << text;
    }
}

DAX_INSTANTIATE_UNDER_LOCALES(StampCost);
