#pragma once

// A transparent stamp over a page's own line of text, one page a row, on pages of 105 x 148 mm:
// what lies under it differs from page to page, so every road draws it over that on every page,
// and each is to do so only over the part of it the stamp can change. Each row a stamp: of a
// cell, of half a page, of a whole page, ANDing a blue square onto what lies under it (and a grey
// one in the far corner, or at the far end of the blue one's row), inverting a square of it, or
// changing nothing.

#include "MetafileBytes.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QRect>
#include <QSize>

#include <vector>

namespace pagestamps {

struct PageStamp {
    const char* name;
    QSize size;          // of the view, report pixels
    bool inverting;      // inverts what lies under its square, else ANDs a blue square onto it
    QRect square;        // what it changes, report pixels of the view; empty: nothing
    QRect far = QRect(); // a second mark of the square's size, ANDed grey, far from the first
};

inline const std::vector<PageStamp>& PageStamps()
{
    static const std::vector<PageStamp> stamps = {
        {"an ANDed square in a cell", QSize(160, 40), false, QRect(20, 10, 20, 20)},
        {"an ANDed square in half a page", QSize(320, 240), false, QRect(20, 20, 20, 20)},
        {"an ANDed square in a whole page", QSize(320, 480), false, QRect(200, 300, 20, 20)},
        {"an inverted square in a whole page", QSize(320, 480), true, QRect(20, 20, 20, 20)},
        {"a whole page ANDed white", QSize(320, 480), false, QRect()},
        {"ANDed squares in two corners of a whole page", QSize(320, 480), false, QRect(20, 20, 20, 20), QRect(280, 440, 20, 20)},
        {"ANDed squares at the two ends of one row of a whole page", QSize(320, 480), false, QRect(20, 20, 20, 20), QRect(280, 20, 20, 20)},
        {"ANDed squares in two corners of half a page", QSize(320, 240), false, QRect(20, 20, 20, 20), QRect(280, 200, 20, 20)},
    };
    return stamps;
}

// The report of `pages` rows, a page each: the row's number in a line of text, the stamp over it
// (`opaque`: on a white view of its own, which is then all that lies under it).
inline void BuildReport(TrpReport& report, const PageStamp& row, int pages, bool opaque = false)
{
    report.EngineOptions().DoublePass = false;
    report.ShowProgress = false;
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetPaperWidth(105);
    page->SetPaperHeight(148);
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    auto* band = new TrpMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, 320, 480);
    band->SetRowCount(pages);
    auto* memo = new TrpMemoView(band);
    memo->SetName(QStringLiteral("Row"));
    memo->SetBounds(10, 12, 200, 24);
    memo->SetText(QStringLiteral("Итог [Line#] за май"));
    auto* stamp = new TrpPictureView(band);
    stamp->SetName(QStringLiteral("Stamp"));
    stamp->KeepAspectRatio = false;
    stamp->SetBounds(0, 0, row.size.width(), row.size.height());
    TrpPicture emf;
    emf.SetData(QStringLiteral("EMF"), row.inverting ? metafiletest::InvertingStamp(row.size, row.square)
                                                     : metafiletest::AndedStamp(row.size, row.square, row.far));
    stamp->SetPicture(emf);
    stamp->SetTransparent(!opaque);
    if (opaque)
        stamp->Color = clWhite;
}

} // namespace pagestamps
