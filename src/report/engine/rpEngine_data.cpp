// Data bands over their data sets: headers, footers and details, groups and drill-down,
// multi-column data bands, outline items and subreports.

#include "rpEngine.h"

#include "report/core/Rounding.h"
#include "report/core/ScopeGuard.h"
#include "report/core/Services.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Group conditions are compared with this. A comparison that throws counts as a change of value,
// so a condition whose new value cannot be compared with the last one starts a new group.
bool SameValue(const Variant& a, const Variant& b)
{
    try {
        return VariantCompare(VariantRelation::Equal, a, b);
    } catch (const platform::Exception&) {
        return false; // values that cannot be compared differ
    }
}

// Returns the group headers among the SubBands of the band's group, in their stored order,
// skipping any other entries. The index in this list is the level that InitGroups, CheckGroups and
// ShowGroupFooters count from. A band with no group gets an empty list.
std::vector<TrpGroupHeader*> GroupsOf(const TrpDataBand& band)
{
    std::vector<TrpGroupHeader*> groups;
    if (band.Group == nullptr)
        return groups;
    for (const QPointer<TrpBand>& entry : band.Group->SubBands) {
        if (auto* header = dynamic_cast<TrpGroupHeader*>(entry.data()))
            groups.push_back(header);
    }
    return groups;
}

} // namespace

// Only memo views directly among the band's objects are reset. This lets a new run of records or a
// new group start without the values printed before it.
void TrpEngine::ForgetLastValues(TrpBand* band)
{
    for (TrpComponent* object : band->Objects()) {
        if (auto* memo = dynamic_cast<TrpCustomMemoView*>(object))
            memo->ResetSuppress();
    }
}

// The checks and counters here are shared by horizontal and vertical data bands. LineN numbers the
// records within the current group, since CheckGroups sets it back to 1 on a group change, while
// LineThrough keeps counting over the whole run of the band.
TrpDataSet* TrpEngine::StartDataBand(TrpDataBand& band)
{
    TrpDataSet* dataSet = band.DataSet();
    // Group footers are printed with the last record of their group current, which needs a
    // step back; a data set that cannot give the previous record's values again would print
    // the next group's values under the footer.
    if (band.Group != nullptr && !dataSet->CanStepBack())
        throw EEngineError(ResourceText(u"enGroupNoStepBack", {Variant(band.Group->Name())}).toStdString());
    dataSet->First();
    band.LineN = 1;
    band.LineThrough = 1;
    band.SetCurColumn(1);
    ForgetLastValues(&band);
    return dataSet;
}

// Prints each data band of the list over its data set. The first record that has data shows the
// header, and groups are opened or checked before each record. The record is then shown, its
// multi-column row is advanced, and its detail bands are printed by recursion while it is current.
// After the last record, the band closes its groups, its last row and its footer.
void TrpEngine::PrintDataBands(const std::vector<QPointer<TrpBand>>& bands)
{
    TrpReport* report = Report();
    TrpCustomPreviewPages* store = PreviewPages();
    // This keeps the user interface responsive during long runs. It is skipped in thread-safe
    // mode.
    if (!report->EngineOptions().EnableThreadSafe)
        ReportServices::Ui().ProcessEvents();
    if (Terminated())
        return;
    // The loop runs over a copy, so changes to the given vector while bands print do not disturb
    // it.
    const std::vector<QPointer<TrpBand>> list = bands;
    for (const QPointer<TrpBand>& entry : list) {
        auto* band = dynamic_cast<TrpDataBand*>(entry.data());
        if (band == nullptr || band->DataSet() == nullptr)
            continue;
        TrpDataSet* dataSet = StartDataBand(*band);
        bool printedOne = false;
        // KeepFooter updates this before every record with data. After the loop it holds the store
        // position before the last record, so the footer's block takes that record along.
        int32_t footerPosition = 0;
        int32_t rowPosition = 0;
        double rowStart = CurY;
        auto* header = dynamic_cast<TrpHeader*>(band->Header.data());

        // A RowCount above zero ends the band once LineN passes it. For example, with RowCount 3
        // and no groups, the loop stops after the third printed record, when LineN has become 4.
        while (!dataSet->Eof() && !(band->RowCount() > 0 && band->LineN > band->RowCount()) && !Terminated()) {
            if (BandHasData(band)) {
                const bool keepsHeader = band->KeepHeader && header != nullptr;
                if (!printedOne) {
                    if (keepsHeader) {
                        // The header belongs to the block unless this is the first band of the
                        // loop and no title has been printed.
                        if (isFirstBand_)
                            isFirstBand_ = !titlePrinted_;
                        keep_.Header = !isFirstBand_;
                        StartKeep(band);
                    }
                    // A header printed inside an open block (a kept header, or a detail
                    // header under a master kept together) moves with the block.
                    if (header != nullptr && header->ReprintOnNewPage)
                        headerList_.AddItem(header, keep_.Open, pageCurX_);
                    ShowBand(header);
                    if (band->KeepTogether)
                        StartKeep(band);
                } else if (band->KeepTogether && band->Group == nullptr) {
                    StartKeep(band);
                }
                // The first printed record opens every group level. Later records only compare the
                // group conditions.
                if (band->Group != nullptr) {
                    if (!printedOne)
                        InitGroups(band, true, 0);
                    else
                        CheckGroups(band, rowStart, rowPosition);
                }
                if (band->KeepFooter)
                    footerPosition = store->GetCurPosition();
                // The row's store position and the held page-footer totals are taken at column 1
                // only. The later columns of the row share them.
                if (band->Columns() > 1 && band->CurColumn() == 1) {
                    rowPosition = store->GetCurPosition();
                    // A row that does not fit moves whole to the next page: its records count
                    // in the page footer of the page they print on, as a kept block's do.
                    if (!keep_.Open && !rowTotalsHeld_) {
                        aggregates_.StartKeep();
                        rowTotalsHeld_ = true;
                    }
                }
                // For a column after the first, NextDataColumn has already put CurY back to the
                // row top. So rowStart stays the top of the whole row.
                rowStart = CurY;

                // Expressions in the band see the record's own numbers through these.
                CurLine = band->LineN;
                CurLineThrough = band->LineThrough;
                ShowBand(band);
                // A first group that took the header's block over still holds the header.
                if (!keep_.Open || keep_.Band == band)
                    keep_.Header = false;
                NotifyObjects(band);
                // Closing here makes the header and the first record move as one block.
                if (!printedOne && keepsHeader)
                    EndKeep(band);

                // The entry is added before the counters step, so it carries the number of the
                // record just printed. For example, record 3 of band Master gives "Master.3".
                // CheckDrill of the detail bands builds drill names from these entries.
                hBandNamesTree_.append(band->Name() + u'.' + QString::number(band->LineThrough));
                ++band->LineN;
                ++band->LineThrough;
                NextDataColumn(band, rowPosition, rowStart);
                AddOutlineItem(band, band->OutlineText);

                PrintDataBands(band->SubBands);

                if (!hBandNamesTree_.isEmpty())
                    hBandNamesTree_.removeLast();
                if (!band->OutlineText.trimmed().isEmpty())
                    store->Outline()->LevelUp();
                isFirstBand_ = false;
                // The continued page's start serves only the first block. Once a record has
                // printed, it no longer applies.
                continuedStart_.Pending = false;
                if (band->FooterAfterEach)
                    ShowBand(band->Footer);
                printedOne = true;
            }
            if (band->Group == nullptr && band->KeepTogether)
                EndKeep(band);
            dataSet->Next();
        }

        // Forcing the last column makes NextDataColumn finish a partly filled last row as a full
        // row. For example, with 3 columns and 7 records, record 7 stands alone in column 1, and
        // its row still sets CurY below its tallest column or moves as a whole.
        if (band->Columns() > 1) {
            band->SetCurColumn(band->Columns());
            NextDataColumn(band, rowPosition, rowStart);
        }
        if (printedOne) {
            if (band->Group != nullptr)
                ShowGroupFooters(0, band);
            // With a block still open, the header stops repeating before the footer prints.
            if (keep_.Open)
                headerList_.RemoveItem(header);
            if (!band->FooterAfterEach) {
                {
                    // The guard resets the flag even when ShowBand throws.
                    keep_.Footer = true;
                    const ScopeGuard footerShown([this] { keep_.Footer = false; });
                    if (band->KeepFooter)
                        StartKeep(band, footerPosition);
                    ShowBand(band->Footer);
                }
                if (band->KeepFooter)
                    EndKeep(band);
            }
            headerList_.RemoveItem(header);
            // This closes the block that the first record of a grouped, kept-together band opened.
            if (band->Group != nullptr && band->KeepTogether)
                EndKeep(band);
        }
        if (Terminated())
            break;
        isFirstBand_ = false;
    }
}

// With firstTime, every level from fromLevel gets counters of 1. Otherwise, each of those levels
// counts one more group, and the level below it is set to 0 just before its own increment makes it
// 1. For example, with fromLevel 1 of three levels, level 1 goes from 4 to 5 and level 2 restarts
// at 1. LineThrough keeps counting at every level.
void TrpEngine::InitGroups(TrpDataBand* band, bool firstTime, int fromLevel)
{
    TrpReport* report = Report();
    const std::vector<TrpGroupHeader*> groups = GroupsOf(*band);
    for (size_t i = static_cast<size_t>(fromLevel); i < groups.size(); ++i) {
        TrpGroupHeader* group = groups[i];
        if (firstTime) {
            group->LineN = 1;
            group->LineThrough = 1;
            ForgetLastValues(group);
        } else {
            ++group->LineN;
            ++group->LineThrough;
            if (i + 1 < groups.size())
                groups[i + 1]->LineN = 0;
        }
    }
    // Drill visibility is set before the headers print, so collapsed levels and the band are
    // hidden in time.
    CheckDrill(band);
    for (size_t i = static_cast<size_t>(fromLevel); i < groups.size(); ++i) {
        TrpGroupHeader* group = groups[i];
        CurLine = group->LineN;
        CurLineThrough = group->LineThrough;
        report->CurObject = group->Name();
        // CheckGroups compares each later record's condition with this value.
        group->LastValue = report->Calc(group->Condition);
        if (group->KeepTogether) {
            // The first group of a band that keeps its header with its first record: the
            // group's block takes that block over, so the header goes with the whole group.
            if (keep_.Open && keep_.Header && keep_.Band == band)
                keep_.Band = group;
            else
                StartKeep(group);
        }
        ShowBand(group);
        AddOutlineItem(group, group->OutlineText);
        // Vertical headers are repeated through their own list, horizontal ones through
        // headerList_ with the block flag.
        if (group->ReprintOnNewPage) {
            if (group->Vertical)
                vHeaderList_.emplace_back(group);
            else
                headerList_.AddItem(group, keep_.Open, pageCurX_);
        }
    }
}

// Only the first level whose condition changed matters. Its footers, and those of all levels below
// it, are printed, and InitGroups opens those levels again, so the loop returns after the first
// change.
void TrpEngine::CheckGroups(TrpDataBand* band, double rowStart, int32_t rowPosition)
{
    TrpReport* report = Report();
    CheckDrill(band);
    const std::vector<TrpGroupHeader*> groups = GroupsOf(*band);
    for (size_t i = 0; i < groups.size(); ++i) {
        TrpGroupHeader* group = groups[i];
        report->CurObject = group->Name();
        const Variant value = report->Calc(group->Condition);
        if (SameValue(value, group->LastValue))
            continue;
        // A multi-column row is closed first, so the footers start below the row.
        if (band->Columns() > 1) {
            band->SetCurColumn(band->Columns());
            NextDataColumn(band, rowPosition, rowStart);
        }
        TrpDataSet* dataSet = band->DataSet();
        // The footers print with the last record of the ended group current, and then the data set
        // returns to the record that began the new group.
        dataSet->Prior();
        ShowGroupFooters(static_cast<int>(i), band);
        dataSet->Next();
        InitGroups(band, false, static_cast<int>(i));
        // Record numbering restarts in the new group, while LineThrough goes on.
        band->LineN = 1;
        ForgetLastValues(band);
        return;
    }
}

void TrpEngine::ShowGroupFooters(int fromLevel, TrpDataBand* band)
{
    TrpCustomPreviewPages* store = PreviewPages();
    const std::vector<TrpGroupHeader*> groups = GroupsOf(*band);
    // Footers print innermost first, from the last level down to fromLevel.
    for (int i = static_cast<int>(groups.size()) - 1; i >= fromLevel; --i) {
        TrpGroupHeader* group = groups[static_cast<size_t>(i)];
        if (auto* footer = dynamic_cast<TrpGroupFooter*>(group->Footer.data())) {
            // LineN has already stepped past the last record. So 2 means the group had one record,
            // and its footer is left out with its totals reset.
            if (footer->HideIfSingleDataRecord && band->LineN < 3)
                aggregates_.Reset(footer);
            else
                ShowBand(footer);
        }
        if (!group->OutlineText.trimmed().isEmpty())
            store->Outline()->LevelUp();
        if (group->Vertical)
            vHeaderList_.erase(std::remove(vHeaderList_.begin(), vHeaderList_.end(), QPointer<TrpBand>(group)),
                               vHeaderList_.end());
        else
            headerList_.RemoveItem(group);
        if (group->KeepTogether)
            EndKeep(group);
    }
}

// Each drill-down level gets a name made from the enclosing records' path, its own name and its
// LineThrough. For example, ["Master.2"], GroupHeader1 and 5 give "Master.2.GroupHeader1.5". The
// level is expanded when DrillState holds that name, and ExpandDrillDown inverts this.
void TrpEngine::CheckDrill(TrpDataBand* band)
{
    TrpReport* report = Report();
    const std::vector<TrpGroupHeader*> groups = GroupsOf(*band);
    QString path;
    for (const QString& entry : hBandNamesTree_)
        path += entry + u'.';
    for (size_t i = 0; i < groups.size(); ++i) {
        TrpGroupHeader* group = groups[i];
        if (!group->DrillDown)
            continue;
        group->DrillName = path + group->Name() + u'.' + QString::number(group->LineThrough);
        bool expanded = report->DrillState.contains(group->DrillName);
        if (group->ExpandDrillDown)
            expanded = !expanded;
        if (TrpChild* child = group->Child(); child != nullptr && !groups.front()->ShowChildIfDrillDown)
            child->SetVisible(expanded);
        // An expanded or collapsed level sets the visibility of every level below it and of the
        // band. The first collapsed level ends the walk, so everything below it stays hidden.
        for (size_t j = i + 1; j < groups.size(); ++j) {
            groups[j]->SetVisible(expanded);
            if (groups[j]->Footer != nullptr)
                groups[j]->Footer->SetVisible(expanded);
        }
        band->SetVisible(expanded);
        if (group->Footer != nullptr && !group->ShowFooterIfDrillDown)
            group->Footer->SetVisible(expanded);
        if (!expanded)
            return;
    }
}

// This runs after each record of a multi-column band. A column before the last returns CurY to the
// row top. The last column moves CurY below the tallest column when there is room or the page is
// endless. Otherwise the row goes to the next column or page: through the open block, or else by
// cutting and pasting the row itself.
void TrpEngine::NextDataColumn(TrpDataBand* band, int32_t rowPosition, double rowStart)
{
    if (band->Columns() <= 1 || !band->Visible())
        return;
    TrpCustomPreviewPages* store = PreviewPages();
    // MaxY keeps the bottom of the tallest column of the row.
    band->MaxY = std::max(band->MaxY, CurY);
    if (band->CurColumn() < band->Columns()) {
        CurY = rowStart;
    } else if (PageHeight() - FooterHeight() - band->MaxY > 1e-4 || (page_ != nullptr && page_->EndlessHeight)) {
        CurY = band->MaxY;
    } else if (keep_.Open) {
        NewColumn();
    } else {
        // The row does not fit: it moves whole to the next column or page.
        const double rowHeight = band->MaxY - rowStart;
        store->CutObjects(rowPosition);
        {
            movingRow_ = true;
            const ScopeGuard moved([this] { movingRow_ = false; });
            NewColumn();
        }
        store->PasteObjects(CurX, CurY);
        CurY += rowHeight;
    }
    // The row's page-footer totals are released once its last column has its place.
    if (band->CurColumn() >= band->Columns())
        ReleaseRowTotals();
    band->SetCurColumn(band->CurColumn() + 1);
}

void TrpEngine::ReleaseRowTotals()
{
    if (!rowTotalsHeld_)
        return;
    rowTotalsHeld_ = false;
    // A block kept together since the row began takes the row's totals along when it ends.
    if (!keep_.Open)
        aggregates_.EndKeep();
}

// The item points at the band's top, which is CurY minus the printed height, rounded half to even.
// For example, 250.5 − 40 gives 210. A value outside int32, or a NaN, becomes 0. CurObject is set
// even for an invisible band, which adds no item.
void TrpEngine::AddOutlineItem(TrpBand* band, const QString& outlineText)
{
    if (outlineText.trimmed().isEmpty())
        return;
    TrpReport* report = Report();
    report->CurObject = band->Name();
    if (!band->Visible())
        return;
    const double top = RoundHalfEven(CurY - band->StretchedHeight);
    const int32_t rounded = top > std::numeric_limits<int32_t>::min() && top < std::numeric_limits<int32_t>::max()
                                ? static_cast<int32_t>(top)
                                : 0;
    PreviewPages()->Outline()->AddItem(report->Calc(outlineText).ToString(), rounded);
}

// --- subreports --------------------------------------------------------------------------------

void TrpEngine::RunSubreportPage(TrpSubreport* subreport)
{
    TrpReportPage* page = subreport->Page();
    if (page == nullptr)
        return;
    // The stack holds the report pages being built. Meeting one of them again means the subreport
    // leads back into itself.
    if (std::find(buildingPages_.begin(), buildingPages_.end(), page) != buildingPages_.end())
        throw EEngineError(ResourceText(u"enSubreportCycle", {Variant(subreport->Name())}).toStdString());
    buildingPages_.push_back(page);
    // The guard pops the page even when printing throws.
    const ScopeGuard built([this] { buildingPages_.pop_back(); });
    PrintDataBands(page->SubBands);
}

// Each subreport that does not print on its parent starts on the same page and column, at the
// band's top plus its own Top. The subreport that ends furthest decides where the output
// continues: the later page first, then the later column, then the lower CurY.
void TrpEngine::ShowSubreports(TrpBand* band)
{
    std::vector<TrpSubreport*> subreports;
    for (TrpComponent* object : band->Objects()) {
        auto* subreport = dynamic_cast<TrpSubreport*>(object);
        if (subreport != nullptr && subreport->Visible() && !subreport->PrintOnParent && subreport->Page() != nullptr)
            subreports.push_back(subreport);
    }
    if (subreports.empty())
        return;
    TrpCustomPreviewPages* store = PreviewPages();
    const int32_t startPage = store->CurPage;
    const int32_t startColumn = CurColumn;
    const double startX = CurX;
    const double bandTop = CurY - band->StretchedHeight;
    const double savedOffset = pageCurX_;
    int32_t bestPage = startPage;
    int32_t bestColumn = startColumn;
    double bestY = CurY;
    {
        const auto offset = KeepForScope(pageCurX_);
        // The subreports' rows set the line numbers; the band's child and its totals, which
        // come after them, must see the band's own again.
        const auto line = KeepForScope(CurLine);
        const auto lineThrough = KeepForScope(CurLineThrough);
        // The rows of a title's subreports are printed once, like the title: they break pages
        // as any rows do, and are not the headers a new page prints again.
        const auto fromAddPage = KeepForScope(callFromAddPage_);
        const auto fromPHeader = KeepForScope(callFromPHeader_);
        if (titleOutput_)
            callFromAddPage_ = callFromPHeader_ = false;
        for (TrpSubreport* subreport : subreports) {
            store->CurPage = startPage;
            CurColumn = startColumn;
            pageCurX_ = savedOffset + subreport->Left();
            CurX = startX + subreport->Left();
            CurY = bandTop + subreport->Top();
            RunSubreportPage(subreport);
            const bool further = store->CurPage > bestPage || (store->CurPage == bestPage && CurColumn > bestColumn)
                                 || (store->CurPage == bestPage && CurColumn == bestColumn && CurY > bestY);
            if (further) {
                bestPage = store->CurPage;
                bestColumn = CurColumn;
                bestY = CurY;
            }
        }
    }
    store->CurPage = bestPage;
    CurColumn = bestColumn;
    CurY = bestY;
    // The scope has restored pageCurX_, so CurX goes back to the run's offset. A later column adds
    // its ColumnPositions entry, given in millimetres and accepting a comma as the decimal sign:
    // "95,5" adds 95.5 × kPixelsPerMillimetre.
    CurX = pageCurX_;
    if (CurColumn > 1 && page_ != nullptr && CurColumn - 1 < page_->ColumnPositions().size()) {
        QString text = page_->ColumnPositions()[CurColumn - 1].trimmed();
        text.replace(u',', u'.');
        bool ok = false;
        const double millimetres = text.toDouble(&ok);
        if (ok && std::isfinite(millimetres))
            CurX += millimetres * kPixelsPerMillimetre;
    }
}

// Subreports that print on their parent send their bands to a collector, through outputTo_, at
// places relative to the band. Their views then become objects of the band itself.
void TrpEngine::CollectParentSubreports(TrpBand* band)
{
    std::vector<TrpSubreport*> subreports;
    for (TrpComponent* object : band->Objects()) {
        auto* subreport = dynamic_cast<TrpSubreport*>(object);
        if (subreport != nullptr && subreport->Visible() && subreport->PrintOnParent && subreport->Page() != nullptr)
            subreports.push_back(subreport);
    }
    if (subreports.empty())
        return;
    TrpReport* report = Report();
    // -1 means the count of the band's own objects has not yet been taken. It is taken once,
    // before any collected view is added.
    if (band->OriginalObjectsCount == -1)
        band->OriginalObjectsCount = static_cast<int32_t>(band->Objects().size());
    auto collector = std::make_unique<TrpNullBand>();
    {
        // The band being prepared, its place and its line numbers are as they were once the
        // subreports have printed into the collector.
        const double savedOffset = pageCurX_;
        const auto offset = KeepForScope(pageCurX_);
        const auto x = KeepForScope(CurX);
        const auto y = KeepForScope(CurY);
        const auto current = KeepForScope(curBand_);
        const auto line = KeepForScope(CurLine);
        const auto lineThrough = KeepForScope(CurLineThrough);
        const auto output = SetForScope(outputTo_, collector.get());
        for (TrpSubreport* subreport : subreports) {
            pageCurX_ = savedOffset + subreport->Left();
            CurX = subreport->Left();
            CurY = subreport->Top();
            RunSubreportPage(subreport);
        }
    }

    // The collected views move into the band at their place, as they were printed.
    const std::vector<TrpComponent*> copies = collector->Objects();
    for (TrpComponent* copy : copies) {
        const std::vector<TrpComponent*> children = copy->Objects();
        for (TrpComponent* child : children) {
            if (!child->IsView() || dynamic_cast<TrpSubreport*>(child) != nullptr)
                continue;
            // Rows a nested subreport collected keep what they were given (they have no name).
            const TrpComponent* original = child->Name().isEmpty() ? nullptr : report->FindObject(child->Name());
            if (original != nullptr) {
                child->SetAliasName(original->AliasName());
                child->SetOriginalComponent(original->OriginalComponent());
            }
            child->SetName(QString());
            const double left = copy->Left() + child->Left();
            const double top = copy->Top() + child->Top();
            child->SetParent(band);
            child->SetLeft(left);
            child->SetTop(top);
            child->SetParentFont(false);
            // The collected views already have their printed size, so they no longer stretch.
            if (auto* stretchable = dynamic_cast<TrpStretcheable*>(child))
                stretchable->StretchMode = smDontStretch;
        }
    }
}
