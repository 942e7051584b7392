#pragma once

// Metafile pictures drawn on every road a user has, as the tools draw them: the screen's bitmap
// (rptool zp3-render, which draws a page as the preview does) and the designer (rptool
// render-design) at a scale, the preview window and the designer window themselves at a zoom
// (rptool preview --grab, rptool design --grab, on a screen large enough for a whole page), the
// PDF export and the printer's PDF file (rptool export, rptool print --pdf) read back by poppler
// at that scale's resolution (pdftoppm, or pdftocairo, whose tiling patterns keep the phase the
// file gives them where pdftoppm's are a pixel off). The pictures stand in cells on A4 pages, as
// many as fit on each, stretched into their cells, each with framed neighbours when asked: a
// framed box of its size under it and framed rectangles filling the gaps on its right and
// below it, touching it and the next picture; each road's pages are cut back into the cells,
// so that a test compares one picture across the roads.

#include "ExportFixtures.h"
#include "MetafilePages.h"
#include "Subprocess.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace metafileroads {

using metafilepages::CaseFolder;

// A picture drawn on every road, named as a failure names it.
struct RoadPicture {
    std::string name;
    QString kind; // "EMF" or "WMF", as a picture names its data
    QByteArray bytes;
};

enum class Road { Screen, Designer, PdfExport, Paper, PreviewWindow, DesignerWindow };

// How a PDF file is read back.
enum class PdfReader { Pdftoppm, Pdftocairo };

inline const char* RoadName(Road road)
{
    switch (road) {
    case Road::Screen:
        return "the screen (zp3-render)";
    case Road::Designer:
        return "the designer (render-design)";
    case Road::PdfExport:
        return "the PDF export";
    case Road::Paper:
        return "paper (print --pdf)";
    case Road::PreviewWindow:
        return "the preview window (preview --grab)";
    case Road::DesignerWindow:
        return "the designer window (design --grab)";
    }
    return "?";
}

// The band's room on an A4 page with margins of 10 mm (pixels at 96 per inch), and the room
// kept clear along its edges, where the designer outlines the band.
inline constexpr double kBandWidth = 718;
inline constexpr double kBandHeight = 1040;
inline constexpr double kBandInset = 10;
inline constexpr double kCellGap = 8;

// The windows are grabbed on a screen this large (the offscreen platform's configuration), so
// that a whole A4 page shows at a zoom of 1.5 beside the windows' panes.
inline constexpr int kGrabScreenWidth = 2400;
inline constexpr int kGrabScreenHeight = 2600;

class RoadSheets {
public:
    RoadSheets(std::vector<RoadPicture> pictures, QSizeF cell, bool neighbours = false)
        : pictures_(std::move(pictures)), cell_(cell), neighbours_(neighbours)
    {
        columns_ = std::max(1, int((kBandWidth - 2 * kBandInset + kCellGap) / (cell.width() + kCellGap)));
        rows_ = std::max(1, int((kBandHeight - 2 * kBandInset + kCellGap) / (cell.height() + kCellGap)));
    }

    size_t Count() const { return pictures_.size(); }
    const RoadPicture& Picture(size_t i) const { return pictures_[i]; }
    int PerPage() const { return columns_ * rows_; }
    int Pages() const { return int((pictures_.size() + size_t(PerPage()) - 1) / size_t(PerPage())); }
    int PageOf(size_t i) const { return int(i / size_t(PerPage())); }
    // The cell of picture i on its page's band.
    QRectF At(size_t i) const
    {
        const int slot = int(i % size_t(PerPage()));
        return QRectF(kBandInset + (slot % columns_) * (cell_.width() + kCellGap),
                      kBandInset + (slot / columns_) * (cell_.height() + kCellGap), cell_.width(), cell_.height());
    }

    // The prepared report (m.zp3) and the report (m.zi3) of the pages, into the folder.
    void Write(const CaseFolder& folder) const
    {
        std::vector<TrpPictureView*> views;
        enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
            Pages(),
            [&](TrpBand& band) {
                band.SetHeight(kBandHeight);
                if (neighbours_)
                    for (int slot = 0; slot < PerPage(); ++slot)
                        PlaceNeighbours(band, size_t(slot), slot);
                for (int slot = 0; slot < PerPage(); ++slot)
                    views.push_back(Place(band, size_t(slot), slot));
            },
            [&](int page, TrpBand&) {
                for (int slot = 0; slot < PerPage(); ++slot) {
                    const size_t i = size_t(page - 1) * size_t(PerPage()) + size_t(slot);
                    TrpPicture data;
                    if (i < pictures_.size())
                        data.SetData(pictures_[i].kind, pictures_[i].bytes);
                    views[size_t(slot)]->SetPicture(data);
                }
            });
        folder.Write(QStringLiteral("m.zp3"), enginetest::SaveStore(prepared.Store()));

        TrpReport report;
        for (int page = 0; page < Pages(); ++page) {
            auto* sheet = new TrpReportPage(&report);
            sheet->SetName(QStringLiteral("Page%1").arg(page + 1));
            sheet->LeftMargin = sheet->RightMargin = sheet->TopMargin = sheet->BottomMargin = 10;
            auto* band = new TrpReportTitle(sheet);
            band->SetName(QStringLiteral("Title%1").arg(page + 1));
            band->SetBounds(0, 0, kBandWidth, kBandHeight);
            const auto onPage = [&](size_t i) { return i < pictures_.size() && PageOf(i) == page; };
            if (neighbours_)
                for (size_t i = size_t(page) * size_t(PerPage()); onPage(i); ++i)
                    PlaceNeighbours(*band, i, int(i));
            for (size_t i = size_t(page) * size_t(PerPage()); onPage(i); ++i) {
                TrpPictureView* view = Place(*band, i, int(i));
                TrpPicture data;
                data.SetData(pictures_[i].kind, pictures_[i].bytes);
                view->SetPicture(data);
            }
        }
        report.SaveToFile(QString::fromStdString(folder.Path("m.zi3")));
        // The screen the windows are grabbed on.
        folder.Write(QStringLiteral("screen.json"),
                     QStringLiteral("{\"screens\": [{\"name\": \"grab\", \"x\": 0, \"y\": 0, \"width\": %1, "
                                    "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                         .arg(kGrabScreenWidth)
                         .arg(kGrabScreenHeight)
                         .toUtf8());
    }

    // Every page as the road draws it at `scale` (the PDF files read back at 96 x scale per
    // inch; the windows' grabs as they show the page, the page somewhere within them); a page
    // the road did not give is a null image, and a failure says why. What the tool said on
    // stderr is added to `said`, when given.
    std::vector<QImage> Draw(const CaseFolder& folder, Road road, double scale, PdfReader reader = PdfReader::Pdftoppm,
                             std::string* said = nullptr) const
    {
        const std::string tag = std::to_string(int(road)) + "-" + std::to_string(int(std::lround(scale * 100)));
        std::vector<QImage> pages;
        const auto failed = [&](const testsupport::ProgramRun& run, const char* what) {
            ADD_FAILURE() << RoadName(road) << ": " << what << " failed (" << run.status << "): " << run.err;
        };
        if (road != Road::PdfExport && road != Road::Paper) {
            const std::string screen = "QT_QPA_PLATFORM=offscreen:configfile=" + folder.Path("screen.json");
            for (int page = 1; page <= Pages(); ++page) {
                const std::string out = folder.Path(QString::fromStdString(tag + "-" + std::to_string(page) + ".png"));
                const std::string number = std::to_string(page);
                const std::string zoom = std::to_string(scale);
                std::vector<std::string> arguments;
                switch (road) {
                case Road::Screen:
                    arguments = {"zp3-render", folder.Path("m.zp3"), "--page", number, "--scale", zoom, "--out", out};
                    break;
                case Road::Designer:
                    arguments = {"render-design", folder.Path("m.zi3"), "--page", number, "--scale", zoom, "--out", out};
                    break;
                case Road::PreviewWindow:
                    arguments = {"preview", folder.Path("m.zp3"), "--page", number, "--zoom", zoom, "--grab", out};
                    break;
                default:
                    arguments = {"design", folder.Path("m.zi3"), "--page", number, "--scale", zoom, "--size",
                                 std::to_string(kGrabScreenWidth - 200) + "x" + std::to_string(kGrabScreenHeight - 200),
                                 "--grab", out};
                    break;
                }
                std::vector<std::string> argv = {"env", screen, QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString()};
                argv.insert(argv.end(), arguments.begin(), arguments.end());
                const auto run = testsupport::RunProgram(argv);
                if (said != nullptr)
                    *said += run.err;
                if (run.status != 0)
                    failed(run, "drawing a page");
                pages.push_back(metafilepages::ReadPicture(out));
            }
            return pages;
        }
        const std::string pdf = folder.Path(QString::fromStdString(tag + ".pdf"));
        const auto run =
            road == Road::PdfExport
                ? metafilepages::Rptool({"export", folder.Path("m.zp3"), "--format", "pdf", "--out", pdf})
                : metafilepages::Rptool({"print", folder.Path("m.zp3"), "--pdf", pdf});
        if (said != nullptr)
            *said += run.err;
        if (run.status != 0)
            failed(run, road == Road::PdfExport ? "rptool export" : "rptool print");
        const std::string prefix = folder.Path(QString::fromStdString(tag + "-pdf"));
        std::string output;
        const std::string tool = reader == PdfReader::Pdftoppm ? "pdftoppm" : "pdftocairo";
        if (testsupport::RunCommand(tool + " -r " + std::to_string(int(std::lround(96 * scale))) + " -png '" + pdf + "' '" +
                                        prefix + "'",
                                    output) != 0)
            ADD_FAILURE() << RoadName(road) << ": " << tool << " failed: " << output;
        // Both number the pages with as many digits as the last one has.
        const int digits = int(std::to_string(Pages()).size());
        for (int page = 1; page <= Pages(); ++page) {
            std::string number = std::to_string(page);
            number.insert(0, size_t(digits) - number.size(), '0');
            pages.push_back(metafilepages::ReadPicture(prefix + "-" + number + ".png"));
        }
        return pages;
    }

    // Picture i's cell in the page drawn at `scale`, in the page's pixels.
    QRect CellPixels(size_t i, double scale) const
    {
        const QRectF at = At(i).translated(metafilepages::kMargin, metafilepages::kMargin);
        return QRect(int(std::lround(at.left() * scale)), int(std::lround(at.top() * scale)),
                     int(std::lround(at.width() * scale)), int(std::lround(at.height() * scale)));
    }

    // What a comparison of picture i looks at in the page drawn at `scale`: its cell, and with
    // neighbours also half the gaps around it, where the frame lines beside it stand.
    QRect Part(size_t i, double scale) const
    {
        const int around = neighbours_ ? int(std::lround(kCellGap / 2 * scale)) : 0;
        return CellPixels(i, scale).adjusted(-around, -around, around, around);
    }

    // Picture i as a road drew it: its cell cut from its page drawn at `scale`; null when the
    // page is missing.
    QImage Cut(const std::vector<QImage>& pages, size_t i, double scale) const
    {
        const size_t page = size_t(PageOf(i));
        if (page >= pages.size() || pages[page].isNull())
            return QImage();
        return pages[page].copy(CellPixels(i, scale));
    }

private:
    // A picture view of slot `slot` in picture i's cell, stretched into it. Its frame has every
    // side but no colour: nothing is drawn of it on any road, and the designer does not mark
    // its corners as it marks a view without a frame.
    TrpPictureView* Place(TrpBand& band, size_t i, int slot) const
    {
        auto* view = new TrpPictureView(&band);
        view->SetName(QStringLiteral("Picture%1").arg(slot + 1));
        const QRectF at = At(i);
        view->SetBounds(at.x(), at.y(), at.width(), at.height());
        view->KeepAspectRatio = false;
        if (neighbours_) {
            view->Frame().Typ = kAllFrameSides;
            view->Frame().SetColor(clNone);
        }
        return view;
    }

    // Picture i's neighbours, placed before it: a framed box of its cell under it, and framed
    // rectangles filling the gaps on its right and below it.
    void PlaceNeighbours(TrpBand& band, size_t i, int slot) const
    {
        const QRectF at = At(i);
        auto* box = enginetest::AddMemo(&band, QStringLiteral("Under%1").arg(slot + 1), at.x(), at.y(), at.width(),
                                        at.height(), QString());
        box->Frame().Typ = kAllFrameSides;
        const QRectF gaps[] = {{at.right(), at.top(), kCellGap, at.height()}, {at.left(), at.bottom(), at.width(), kCellGap}};
        int n = 0;
        for (const QRectF& gap : gaps) {
            auto* shape = new TrpShapeView(&band);
            shape->SetName(QStringLiteral("Beside%1_%2").arg(slot + 1).arg(++n));
            shape->SetBounds(gap.x(), gap.y(), gap.width(), gap.height());
            shape->Frame().Typ = kAllFrameSides; // no corner marks in the designer
        }
    }

    std::vector<RoadPicture> pictures_;
    QSizeF cell_;
    bool neighbours_ = false;
    int columns_ = 1;
    int rows_ = 1;
};

} // namespace metafileroads
