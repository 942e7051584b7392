#pragma once

// The list whose every row shows a picture: what a logo on every row, or a picture linked on
// every row, costs the prepared pages.

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <functional>

namespace testsupport {

// One A4 page (10 mm margins) whose data band "MasterData1", 48 pixels high, prints `rows` rows
// (RowCount, no data set): 21 to a page. Each row is the picture view "Logo" (48 x 48), as
// `setUp` makes it, and the memo "Row" with the row's number.
inline void BuildPictureList(TrpReport& report, int rows, const std::function<void(TrpPictureView&)>& setUp)
{
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    auto* band = new TrpMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, 700, 48);
    band->SetRowCount(rows);
    auto* view = new TrpPictureView(band);
    view->SetName(QStringLiteral("Logo"));
    view->SetBounds(0, 0, 48, 48);
    auto* memo = new TrpMemoView(band);
    memo->SetName(QStringLiteral("Row"));
    memo->SetBounds(60, 14, 200, 20);
    memo->SetText(QStringLiteral("[Line#]"));
    setUp(*view);
}

} // namespace testsupport
