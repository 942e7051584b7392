// Vertical bands: data printed from left to right. A horizontal band whose objects lie over
// vertical bands becomes, when it is output, the master band: the vertical bands run over
// their data sets and each of them adds copies of its objects of that row to the master band,
// side by side; what passes the page's right edge continues on the next prepared page.

#include "rpEngine.h"

#include "report/core/ScopeGuard.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"

#include <algorithm>

// Moves each object of a horizontal band onto the first vertical band whose width holds the
// object, within 0.0001. The object's Left becomes relative to that band: an object at 60 over a
// vertical band at 50 ends up at 10. Its original band is remembered, and that band is marked as
// having vertical bands.
void TrpEngine::MoveObjectsIntoVerticalBands(TrpReportPage* page)
{
    std::vector<TrpBand*> verticalBands;
    for (TrpComponent* object : page->Objects()) {
        auto* band = dynamic_cast<TrpBand*>(object);
        if (band != nullptr && band->Vertical)
            verticalBands.push_back(band);
    }
    if (verticalBands.empty())
        return;
    // Objects moved by an earlier run (a report run without reloading) still mark their band.
    for (TrpBand* vertical : verticalBands) {
        for (TrpComponent* object : vertical->Objects()) {
            if (auto* origin = dynamic_cast<TrpBand*>(object->OriginalBand()))
                origin->HasVBands = true;
        }
    }
    // The loops go over copies of the lists as they stood before any object changed parent.
    const std::vector<TrpComponent*> children = page->Objects();
    for (TrpComponent* child : children) {
        auto* band = dynamic_cast<TrpBand*>(child);
        if (band == nullptr || band->Vertical || dynamic_cast<TrpOverlay*>(band) != nullptr)
            continue;
        const std::vector<TrpComponent*> objects = band->Objects();
        for (TrpComponent* object : objects) {
            for (TrpBand* vertical : verticalBands) {
                if (object->Left() >= vertical->Left() - 0.0001
                    && object->Left() + object->Width() <= vertical->Left() + vertical->Width() + 0.0001) {
                    object->SetOriginalBand(band);
                    object->SetParent(vertical);
                    object->SetLeft(object->Left() - vertical->Left());
                    band->HasVBands = true;
                    break;
                }
            }
        }
    }
}

// Runs the vertical bands for one row of the master band and keeps a list of where each page
// starts in the master's objects. The list begins at 0, and each page break adds the master's
// object count at that point. At the end, the final count closes the last slice. For example, if
// the master has 3 objects of its own and 4 copies fit before a break, then 5 more follow, the
// list is 0, 7, 12. That gives slices [0,7) and [7,12).
void TrpEngine::RunVerticalBands(TrpBand* master)
{
    TrpReport* report = Report();
    TrpCustomPreviewPages* store = PreviewPages();
    report->CurObject = master->Name();
    master->BeforePrint();
    report->DoBeforePrint(master);
    master->OriginalObjectsCount = static_cast<int32_t>(master->Objects().size());
    master->AllowSplit = false;
    // Saved so that AddVerticalSlices and the end of this method can return the store to the page
    // where this row began.
    vStartPage_ = store->CurPage;
    vHeaderList_.clear();
    vPageList_.assign(1, 0);
    CurVColumn = 0;
    vMasterBand_ = master;
    CurX = 0;
    PrintVerticalDataBands(page_->VSubBands);
    vPageList_.push_back(static_cast<int32_t>(master->Objects().size()));
    store->CurPage = vStartPage_;
    CurX = 0;
    CurLine = master->LineN;
    CurLineThrough = master->LineThrough;
    store->AddPageAction = apAdd;
}

// Recurses through sub bands, one level per nested data band. A row stops the loop when its data
// set ends, when RowCount is positive and LineN has passed it, or when the report is terminated.
void TrpEngine::PrintVerticalDataBands(const std::vector<QPointer<TrpBand>>& bands)
{
    const std::vector<QPointer<TrpBand>> list = bands;
    for (const QPointer<TrpBand>& entry : list) {
        auto* band = dynamic_cast<TrpDataBand*>(entry.data());
        if (band == nullptr || band->DataSet() == nullptr)
            continue;
        TrpDataSet* dataSet = StartDataBand(*band);
        CurLine = 1;
        CurLineThrough = 1;
        bool printedOne = false;
        TrpBand* header = band->Header.data();
        while (!dataSet->Eof() && !(band->RowCount() > 0 && band->LineN > band->RowCount()) && !Terminated()) {
            // The header goes out once, before the first row. A header that reprints on a new page
            // is listed so that OutputVerticalBand repeats it after a break, until this band's
            // rows are done.
            if (!printedOne) {
                ShowBand(header);
                auto* repeated = dynamic_cast<TrpHeader*>(header);
                if (repeated != nullptr && repeated->ReprintOnNewPage)
                    vHeaderList_.emplace_back(header);
            }
            // Groups are initialised on the first row and checked against the previous row on each
            // later one.
            if (band->Group != nullptr) {
                if (!printedOne)
                    InitGroups(band, true, 0);
                else
                    CheckGroups(band, 0, 0);
            }
            CurLine = band->LineN;
            CurLineThrough = band->LineThrough;
            ShowBand(band);
            NotifyObjects(band);
            ++band->LineN;
            ++band->LineThrough;
            // A row's sub bands print right after the row, to its right, before the next row is
            // read.
            PrintVerticalDataBands(band->SubBands);
            if (band->FooterAfterEach)
                ShowBand(band->Footer);
            printedOne = true;
            dataSet->Next();
        }
        // Footers print only when at least one row printed. A band with FooterAfterEach already
        // printed its footer per row, so only group footers are left here.
        if (printedOne) {
            if (band->Group != nullptr)
                ShowGroupFooters(0, band);
            vHeaderList_.erase(std::remove(vHeaderList_.begin(), vHeaderList_.end(), QPointer<TrpBand>(header)),
                               vHeaderList_.end());
            if (!band->FooterAfterEach)
                ShowBand(band->Footer);
        }
        if (Terminated())
            return;
    }
}

// Each vertical band adds copies of the objects the master lent it to the master itself, shifted
// right by CurX. CurX then grows by the band's width. Footers become the current band themselves;
// any other band works under the master.
void TrpEngine::OutputVerticalBand(TrpBand* band)
{
    TrpReport* report = Report();
    TrpCustomPreviewPages* store = PreviewPages();
    TrpBand* master = vMasterBand_.data();
    if (master == nullptr)
        return; // vertical bands print only through a horizontal band over them
    auto* dataBand = dynamic_cast<TrpDataBand*>(band);
    if (dataBand != nullptr)
        ++CurVColumn;
    const bool isFooter = dynamic_cast<TrpFooter*>(band) != nullptr || dynamic_cast<TrpGroupFooter*>(band) != nullptr;
    curBand_ = isFooter ? band : master;
    report->CurObject = band->Name();
    band->BeforePrint();
    report->DoBeforePrint(band);

    // A band breaks to a new page only if it would pass the right edge by more than the tolerance
    // and CurX > 0. A band wider than the page, placed at the left edge, stays there instead of
    // breaking again and again.
    if (band->Visible() && CurX + band->Width() > PageWidth + 0.0001 && CurX > 0) {
        if (page_->EndlessWidth) {
            PageWidth += band->Width();
        } else {
            // The next prepared page: the one there is, or a new one.
            store->AddPageAction = apWriteOver;
            if (store->CurPage + 1 < store->Count())
                store->AddPage(page_);
            else
                StartVerticalPage();
            CurX = 0;
            // From here on, the copies this band adds belong to the new page's slice.
            vPageList_.push_back(static_cast<int32_t>(master->Objects().size()));
            const std::vector<QPointer<TrpBand>> headers = vHeaderList_;
            for (const QPointer<TrpBand>& header : headers) {
                // These calls run with CurX at 0, so they cannot break the page again. The band
                // itself is skipped, so a repeated header does not print twice.
                if (header != nullptr && header != band)
                    OutputVerticalBand(header);
            }
            // The headers output just above changed curBand_, so it is set again for this band.
            curBand_ = isFooter ? band : master;
        }
    }

    if (band->Visible()) {
        const std::vector<TrpComponent*> objects = band->Objects();
        for (TrpComponent* object : objects) {
            auto* component = dynamic_cast<TrpReportComponent*>(object);
            // Only objects moved in from the master are copied. Objects another horizontal band
            // lent to this vertical band stay out of this row.
            if (component == nullptr || object->OriginalBand() != master)
                continue;
            report->CurObject = object->Name();
            component->BeforePrint();
            report->DoBeforePrint(object);
            if (object->Visible()) {
                component->GetData();
                report->DoNotifyEvent(object, component->OnAfterData);
            }
            // If no class matches the name, no copy is made. The object still gets AfterPrint, so
            // its print cycle ends the same way.
            std::unique_ptr<TrpComponent> copy = TrpComponent::CreateByName(object->ClassName());
            if (copy != nullptr) {
                copy->Assign(*object);
                copy->SetName(QString());
                copy->SetAliasName(object->AliasName());
                copy->SetOriginalComponent(object->OriginalComponent());
                copy->SetLeft(object->Left() + CurX);
                copy.release()->SetParent(master);
            }
            component->AfterPrint();
        }
        CurX += band->Width();
    }
    report->DoAfterPrint(band);
    band->AfterPrint();
    // A data band adds its values to the aggregates under its column number. A footer resets the
    // aggregates it closes.
    if (dataBand != nullptr)
        aggregates_.AddValue(dataBand, CurVColumn);
    else if (isFooter)
        aggregates_.Reset(band);
}

// Each value kept here returns to what it was when this method returns, so AddPage leaves the row
// being built where it was. Headers stay hidden on the page AddPage makes.
void TrpEngine::StartVerticalPage()
{
    // The page the rows are being built on keeps its place and state.
    const auto x = KeepForScope(CurX);
    const auto y = KeepForScope(CurY);
    const auto firstColumnY = KeepForScope(firstColumnY_);
    const auto footerHeight = KeepForScope(prevFooterHeight_);
    const auto current = KeepForScope(curBand_);
    const auto line = KeepForScope(CurLine);
    const auto lineThrough = KeepForScope(CurLineThrough);
    const auto firstPage = SetForScope(isFirstPage_, false);
    const auto dontShow = SetForScope(dontShowHeaders_, true);
    AddPage();
}

// Puts the master band out once per slice of vPageList_, each time at the same CurY. Each slice
// shows only the objects whose index falls in its range. With the list 0, 7, 12, the first page
// shows objects 0–6 and the next shows 7–11.
void TrpEngine::AddVerticalSlices(TrpBand* master)
{
    TrpCustomPreviewPages* store = PreviewPages();
    const std::vector<TrpComponent*> objects = master->Objects();
    std::vector<bool> wasVisible;
    for (TrpComponent* object : objects)
        wasVisible.push_back(object->Visible());
    // However the slices end, the master band shows all its objects again and the store is
    // back on the page where the vertical output began, adding pages.
    const ScopeGuard restore([&] {
        for (size_t i = 0; i < objects.size(); ++i)
            objects[i]->SetVisible(wasVisible[i]);
        store->CurPage = vStartPage_;
        store->AddPageAction = apAdd;
    });
    for (size_t slice = 0; slice + 1 < vPageList_.size(); ++slice) {
        // Negative entries are taken as 0, so the size_t index is never negative.
        const size_t from = static_cast<size_t>(std::max(vPageList_[slice], 0));
        const size_t to = static_cast<size_t>(std::max(vPageList_[slice + 1], 0));
        for (size_t i = 0; i < objects.size(); ++i)
            objects[i]->SetVisible(wasVisible[i] && i >= from && i < to);
        master->SetTop(CurY);
        store->AddObject(master);
        // No page follows the last slice.
        if (slice + 2 < vPageList_.size()) {
            store->AddPageAction = apWriteOver;
            store->AddPage(page_);
        }
    }
}
