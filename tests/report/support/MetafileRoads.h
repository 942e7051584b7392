#pragma once

// Metafile pictures drawn on every road a user has, as the tools draw them: the screen's bitmap
// (rptool zp3-render, which draws a page as the preview does) and the designer (rptool
// render-design) at a scale, the PDF export and the printer's PDF file (rptool export, rptool
// print --pdf) read back by poppler at that scale's resolution (pdftoppm, or pdftocairo, whose
// tiling patterns keep the phase the file gives them where pdftoppm's are a pixel off). The pictures stand in cells
// on A4 pages, as many as fit on each, stretched into their cells; each road's pages are cut
// back into the cells, so that a test compares one picture across the roads.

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

enum class Road { Screen, Designer, PdfExport, Paper };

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
    }
    return "?";
}

// The band's room on an A4 page with margins of 10 mm (pixels at 96 per inch), and the room
// kept clear along its edges, where the designer outlines the band.
inline constexpr double kBandWidth = 718;
inline constexpr double kBandHeight = 1040;
inline constexpr double kBandInset = 10;
inline constexpr double kCellGap = 8;

class RoadSheets {
public:
    RoadSheets(std::vector<RoadPicture> pictures, QSizeF cell) : pictures_(std::move(pictures)), cell_(cell)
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
        enginetest::PreparedReport prepared = exportfixtures::OneBandPages(
            Pages(),
            [&](TrpBand& band) {
                band.SetHeight(kBandHeight);
                for (int slot = 0; slot < PerPage(); ++slot)
                    Place(band, size_t(slot), slot);
            },
            [&](int page, TrpBand& band) {
                for (int slot = 0; slot < PerPage(); ++slot) {
                    auto* view = dynamic_cast<TrpPictureView*>(band.Objects()[size_t(slot)]);
                    const size_t i = size_t(page - 1) * size_t(PerPage()) + size_t(slot);
                    TrpPicture data;
                    if (i < pictures_.size())
                        data.SetData(pictures_[i].kind, pictures_[i].bytes);
                    view->SetPicture(data);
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
            for (size_t i = size_t(page) * size_t(PerPage()); i < pictures_.size() && PageOf(i) == page; ++i) {
                TrpPictureView* view = Place(*band, i, int(i));
                TrpPicture data;
                data.SetData(pictures_[i].kind, pictures_[i].bytes);
                view->SetPicture(data);
            }
        }
        report.SaveToFile(QString::fromStdString(folder.Path("m.zi3")));
    }

    // Every page as the road draws it at `scale` (the PDF files read back at 96 x scale per
    // inch); a page the road did not give is a null image, and a failure says why.
    std::vector<QImage> Draw(const CaseFolder& folder, Road road, double scale, PdfReader reader = PdfReader::Pdftoppm) const
    {
        const std::string tag = std::to_string(int(road)) + "-" + std::to_string(int(std::lround(scale * 100)));
        std::vector<QImage> pages;
        const auto failed = [&](const testsupport::ProgramRun& run, const char* what) {
            ADD_FAILURE() << RoadName(road) << ": " << what << " failed (" << run.status << "): " << run.err;
        };
        if (road == Road::Screen || road == Road::Designer) {
            for (int page = 1; page <= Pages(); ++page) {
                const std::string out = folder.Path(QString::fromStdString(tag + "-" + std::to_string(page) + ".png"));
                const auto run = road == Road::Screen
                                     ? metafilepages::Rptool({"zp3-render", folder.Path("m.zp3"), "--page", std::to_string(page),
                                                              "--scale", std::to_string(scale), "--out", out})
                                     : metafilepages::Rptool({"render-design", folder.Path("m.zi3"), "--page",
                                                              std::to_string(page), "--scale", std::to_string(scale),
                                                              "--out", out});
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

    // Picture i as a road drew it: its cell cut from its page drawn at `scale`; null when the
    // page is missing.
    QImage Cut(const std::vector<QImage>& pages, size_t i, double scale) const
    {
        const size_t page = size_t(PageOf(i));
        if (page >= pages.size() || pages[page].isNull())
            return QImage();
        const QRectF at = At(i).translated(metafilepages::kMargin, metafilepages::kMargin);
        const QRect pixels(int(std::lround(at.left() * scale)), int(std::lround(at.top() * scale)),
                           int(std::lround(at.width() * scale)), int(std::lround(at.height() * scale)));
        return pages[page].copy(pixels);
    }

private:
    // A picture view of slot `slot` in picture i's cell, stretched into it.
    TrpPictureView* Place(TrpBand& band, size_t i, int slot) const
    {
        auto* view = new TrpPictureView(&band);
        view->SetName(QStringLiteral("Picture%1").arg(slot + 1));
        const QRectF at = At(i);
        view->SetBounds(at.x(), at.y(), at.width(), at.height());
        view->KeepAspectRatio = false;
        return view;
    }

    std::vector<RoadPicture> pictures_;
    QSizeF cell_;
    int columns_ = 1;
    int rows_ = 1;
};

} // namespace metafileroads
