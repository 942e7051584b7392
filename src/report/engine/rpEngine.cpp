// The run of a report: its passes, the band tree of every report page, the dialog pages and
// the run of one report page.

#include "rpEngine.h"

#include "rpPreviewPages.h"

#include "report/core/Services.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpRes.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Band numbers of the band tree (TrpBand::BandNumber).
constexpr int kHeaderNumber = 4;
constexpr int kFooterNumber = 5;
// Data bands are numbered 6 to 11, master first. attachDetails takes a band numbered one higher as
// a detail, so 7 goes under 6, 8 under 7, and so on down to 11.
constexpr int kMasterNumber = 6;
constexpr int kLastDataNumber = 11;
constexpr int kGroupHeaderNumber = 12;
constexpr int kGroupFooterNumber = 13;

// True for 6 through 11, the master and each deeper detail level. For example, 11 counts as a data
// band and 12 (group header) does not.
bool IsDataNumber(int number)
{
    return number >= kMasterNumber && number <= kLastDataNumber;
}

QString ResourceWithName(const char16_t* resource, const TrpComponent& object)
{
    // The band-tree error text: the resource's localised text, one space, then the object's name.
    return GetResourcesInstance().Get(QStringView(resource)) + u' ' + object.Name();
}

} // namespace

// --- header list -------------------------------------------------------------------------------

void TrpHeaderList::AddItem(TrpBand* band, bool isInKeepList, double left)
{
    // The list owns its items. The same band can be added twice, and a null band is stored as
    // given, because StartPage adds the title and page header straight from PageBand.
    auto item = std::make_unique<TrpHeaderListItem>();
    item->Band = band;
    item->IsInKeepList = isInKeepList;
    item->Left = left;
    items_.push_back(std::move(item));
}

void TrpHeaderList::ReleaseKeptItems()
{
    // Only the keep flags are cleared; every item stays in the list.
    for (const auto& item : items_)
        item->IsInKeepList = false;
}

void TrpHeaderList::RemoveItem(TrpBand* band)
{
    // Only the first item holding the band is erased; a band added twice keeps its later item.
    // Returning right after erase means the invalidated iterator is never advanced. A band that is
    // not in the list changes nothing.
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if ((*it)->Band == band) {
            items_.erase(it);
            return;
        }
    }
}

// --- the engine --------------------------------------------------------------------------------

const ScriptClassInfo& TrpEngine::Class()
{
    // Built once and chained to TrpCustomEngine's class info, so script type checks see TrpEngine
    // as a kind of custom engine.
    static const ScriptClassInfo info{QStringLiteral("TrpEngine"), &TrpCustomEngine::Class()};
    return info;
}

TrpEngine::TrpEngine(TrpReport* report) : TrpCustomEngine(report), aggregates_(report) {}

TrpEngine::~TrpEngine() = default;

bool TrpEngine::Terminated() const
{
    return Report()->Terminated();
}

double TrpEngine::GetPageHeight()
{
    // An endless-height page grows with its content: the height is the footers plus the current Y.
    // For example, CurY 400 with footers of 50 gives 450.
    if (page_ != nullptr && page_->EndlessHeight)
        return FooterHeight() + CurY;
    return TrpCustomEngine::GetPageHeight();
}

TrpBand* TrpEngine::PageBand(const ScriptClassInfo& bandClass) const
{
    // Looks for the first horizontal band of the current page whose class is bandClass or derives
    // from it, in the page's object order. Vertical bands are skipped. Returns null when there is
    // no page or no match.
    if (page_ == nullptr)
        return nullptr;
    for (TrpComponent* object : page_->Objects()) {
        auto* band = dynamic_cast<TrpBand*>(object);
        if (band != nullptr && !band->Vertical && band->ScriptClass().InheritsFrom(bandClass))
            return band;
    }
    return nullptr;
}

double TrpEngine::HeaderHeight()
{
    double height = 0;
    // Only the headers have children counted; FooterHeight below adds the two footers' own heights
    // only.
    for (TrpBand* band : {PageBand(TrpColumnHeader::Class()), PageBand(TrpPageHeader::Class())}) {
        // The band and its chain of children (a chain never comes back: SetChild refuses it).
        for (int depth = 0; band != nullptr && depth < 1000; ++depth) {
            // The depth cap of 1000 bounds the walk even if a chain were longer than expected.
            height += band->Height();
            band = band->Child();
        }
    }
    return height;
}

double TrpEngine::FooterHeight()
{
    double height = 0;
    // A missing band adds nothing, so a page without footers gives 0.
    if (TrpBand* band = PageBand(TrpColumnFooter::Class()))
        height += band->Height();
    if (TrpBand* band = PageBand(TrpPageFooter::Class()))
        height += band->Height();
    return height;
}

double TrpEngine::FreeSpace()
{
    // On an endless-height page any band fits, so a fixed large amount is reported instead of a
    // real measure.
    if (page_ != nullptr && page_->EndlessHeight)
        return 1000000;
    // A nonzero prevFooterHeight_ takes the place of the current footers. For example, PageHeight
    // 1000, CurY 700 and footers of 80 leave 220.
    return PageHeight() - CurY - (prevFooterHeight_ != 0 ? prevFooterHeight_ : FooterHeight());
}

Variant TrpEngine::GetAggregateValue(const QString& name, const QString& expression, TrpBand* band, int32_t flags)
{
    // Aggregates are looked up against the band being shown and the current vertical column.
    return aggregates_.GetValue(curBand_.data(), CurVColumn, name, expression, band, flags);
}

void TrpEngine::ShowBand(const ScriptClassInfo& bandClass)
{
    ShowBand(PageBand(bandClass));
}

void TrpEngine::NotifyObjects(TrpBand* band)
{
    // The list is copied first, so an OnNotify handler that adds or removes entries does not
    // disturb this loop. Entries whose objects were deleted read as null and are skipped.
    const std::vector<QPointer<TrpComponent>> list = NotifyList;
    for (const QPointer<TrpComponent>& object : list) {
        if (object != nullptr)
            object->OnNotify(band);
    }
}

// --- the run -----------------------------------------------------------------------------------

// Every way out of a run, exceptions included: the report's OnStopReport once Initialize has
// succeeded, the data sets finalised, the store finished, Running cleared.
class RunGuard {
public:
    explicit RunGuard(TrpEngine& engine) : engine_(engine) {}
    ~RunGuard()
    {
        TrpReport* report = engine_.Report();
        // initialized_ is set only after Initialize succeeds, so OnStopReport fires only for a run
        // that really started. The flag is cleared first, so the event fires once. The event's
        // errors are recorded rather than rethrown, because an exception escaping this destructor
        // during unwinding would call std::terminate.
        if (engine_.initialized_) {
            engine_.initialized_ = false;
            try {
                report->DoNotifyEvent(report, report->OnStopReport);
            } catch (const std::exception& error) {
                report->AddError(QString::fromUtf8(error.what()));
            }
        }
        // Runs on every exit, including the early returns before Initialize succeeds.
        engine_.FinishRun();
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
    TrpEngine& engine_;
};

void TrpEngine::FinishRun()
{
    TrpReport* report = Report();
    // Each step catches and records its own std::exception, so a failure in one still lets the
    // store finish and Running be cleared.
    try {
        report->DataSets().Finalize();
    } catch (const std::exception& error) {
        report->AddError(QString::fromUtf8(error.what()));
    }
    if (TrpCustomPreviewPages* store = PreviewPages()) {
        try {
            store->Finish();
        } catch (const std::exception& error) {
            report->AddError(QString::fromUtf8(error.what()));
        }
    }
    buildingPages_.clear();
    keeping_ = false;
    Running = false;
}

bool TrpEngine::Run()
{
    TrpReport* report = Report();
    TrpCustomPreviewPages* store = PreviewPages();
    // With no page store nothing starts, and the guard is never built, so FinishRun does not run
    // either.
    if (store == nullptr)
        return false;
    // The guard is built before Initialize, which sets Running. Its destructor then undoes that
    // even when Initialize fails or the dialogs are cancelled.
    RunGuard guard(*this);
    if (!Initialize())
        return false;
    initialized_ = true;

    // Data sets are opened only once the band tree and checks have passed.
    report->DataSets().Initialize();
    report->DoNotifyEvent(report, report->OnStartReport);
    if (!ShowDialogPages())
        return false;

    // Every report page, subreport pages included, is registered with the store and the aggregates
    // once per run, before either pass.
    for (int i = 0; i < report->PagesCount(); ++i) {
        if (auto* page = dynamic_cast<TrpReportPage*>(report->Pages(i))) {
            store->AddSourcePage(page);
            aggregates_.AddItems(page);
        }
    }
    // With two passes the first is not final; scripts can tell the counting pass by FinalPass.
    FinalPass = !DoublePass();
    TotalPages = 0;
    store->BeginPass();
    try {
        RunAllPages();
    } catch (...) {
        // The first of two passes lays pages out only to count them: a run that ends there on
        // an error (a limit of the run, a script's) has no pages to show, as a stopped one.
        if (DoublePass())
            store->ClearFirstPassPages();
        throw;
    }
    if (DoublePass() && Terminated()) {
        // The first of two passes only lays pages out to count them: its pages hold the
        // objects' places but not their texts, so a run stopped there has nothing to show.
        store->ClearFirstPassPages();
        return true;
    }
    if (DoublePass()) {
        // The second pass knows the total from the first pass's page count, so page-of-total texts
        // can be filled in.
        TotalPages = store->Count();
        store->CurPage = store->Count() - 1;
        store->ClearFirstPassPages();
        // Aggregate values from the counting pass are dropped, so totals are not added twice.
        aggregates_.ClearValues();
        FinalPass = true;
        RunAllPages();
    }
    return true;
}

bool TrpEngine::Initialize()
{
    TrpReport* report = Report();
    TrpCustomPreviewPages* store = PreviewPages();
    prevFooterHeight_ = 0;
    store->AddPageAction = apAdd;
    store->Initialize();
    // The whole part of the clock value goes to StartDate and the fraction to StartTime. For
    // example, 45000.75 gives 45000 and 0.75.
    const double now = ReportServices::Clock().Now();
    StartDate = std::floor(now);
    StartTime = now - std::floor(now);
    Running = true;
    keeping_ = false;
    keepHeader_ = false;
    keepFooter_ = false;
    CurVColumn = 0;
    aggregates_.Clear();
    headerList_.Clear();
    hBandNamesTree_.clear();
    buildingPages_.clear();

    // Each report page gets its horizontal tree first, then its vertical one.
    // MoveObjectsIntoVerticalBands therefore runs during the horizontal build.
    for (int i = 0; i < report->PagesCount(); ++i) {
        if (auto* page = dynamic_cast<TrpReportPage*>(report->Pages(i))) {
            BuildBandTree(page, false);
            BuildBandTree(page, true);
        }
    }
    CheckDataSets();
    CheckSubreportCycles();
    // Succeeds only when the report's error list is empty after the tree building and checks, so
    // any unconnected band, data-set clash or subreport cycle stops the run.
    return report->Errors().isEmpty();
}

void TrpEngine::CheckSubreportCycles()
{
    TrpReport* report = Report();
    // Depth-first over the pages the subreports print: a page met again while it is still on
    // the path closes a cycle, and the subreport that leads there is named.
    enum class Mark { Unvisited, OnPath, Done };
    // A new key read through operator[] starts as Unvisited (value 0).
    std::map<const TrpReportPage*, Mark> marks;
    std::vector<TrpSubreport*> cyclic;
    // Suppose page A prints B through a subreport and B prints A. Visiting A marks it OnPath, then
    // B is marked OnPath. B's subreport leads back to A, which is still OnPath, so B's subreport
    // is recorded. One error is raised per closing subreport.
    const auto visit = [&](const auto& self, TrpReportPage* page) -> void {
        marks[page] = Mark::OnPath;
        for (TrpComponent* object : page->AllObjects()) {
            auto* subreport = dynamic_cast<TrpSubreport*>(object);
            if (subreport == nullptr || subreport->Page() == nullptr)
                continue;
            TrpReportPage* target = subreport->Page();
            const Mark mark = marks[target];
            if (mark == Mark::OnPath)
                cyclic.push_back(subreport);
            else if (mark == Mark::Unvisited)
                self(self, target);
        }
        marks[page] = Mark::Done;
    };
    for (int i = 0; i < report->PagesCount(); ++i) {
        auto* page = dynamic_cast<TrpReportPage*>(report->Pages(i));
        if (page != nullptr && marks[page] == Mark::Unvisited)
            visit(visit, page);
    }
    for (TrpSubreport* subreport : cyclic)
        report->AddError(ResourceText(u"enSubreportCycle", {Variant(subreport->Name())}));
}

void TrpEngine::CheckDataSets()
{
    TrpReport* report = Report();
    TrpDataSet* reportDataSet = report->DataSet();
    for (int i = 0; i < report->PagesCount(); ++i) {
        auto* page = dynamic_cast<TrpReportPage*>(report->Pages(i));
        if (page == nullptr)
            continue;
        // A clash between a page and the report's data set ends the whole check at once. A band
        // clash below only ends that page's band loop.
        if (reportDataSet != nullptr && page->DataSet() == reportDataSet) {
            report->AddError(QStringLiteral("Cannot use the same dataset for Report.DataSet and Page.DataSet"));
            return;
        }
        // Only the page's top-level data bands (the masters in SubBands) are compared; deeper
        // details are not.
        for (const QPointer<TrpBand>& band : page->SubBands) {
            auto* dataBand = dynamic_cast<TrpDataBand*>(band.data());
            if (dataBand == nullptr)
                continue;
            TrpDataSet* dataSet = dataBand->DataSet();
            if (reportDataSet != nullptr && dataSet == reportDataSet) {
                report->AddError(QStringLiteral("Cannot use the same dataset for Report.DataSet and Band.DataSet"));
                break;
            }
            if (page->DataSet() != nullptr && dataSet == page->DataSet()) {
                report->AddError(QStringLiteral("Cannot use the same dataset for Page.DataSet and Band.DataSet"));
                break;
            }
        }
    }
}

void TrpEngine::BuildBandTree(TrpReportPage* page, bool vertical)
{
    TrpReport* report = Report();
    // Children are aligned before their positions are read for the sort.
    page->AlignChildren();
    std::vector<QPointer<TrpBand>>& pageList = vertical ? page->VSubBands : page->SubBands;
    // The list is rebuilt from scratch on each run.
    pageList.clear();

    std::vector<TrpBand*> list;
    for (TrpComponent* object : page->Objects()) {
        auto* band = dynamic_cast<TrpBand*>(object);
        if (band == nullptr || band->Vertical != vertical)
            continue;
        // Links left by a previous run are cleared, so no stale header, footer or group survives.
        band->ShiftChildren.clear();
        band->SubBands.clear();
        band->Header = nullptr;
        band->Footer = nullptr;
        band->Group = nullptr;
        band->HasVBands = false;
        if (auto* dataBand = dynamic_cast<TrpDataBand*>(band)) {
            // A data band with rows but no data set gets its own virtual data set, so it counts as
            // having data below.
            if (dataBand->DataSet() == nullptr && dataBand->RowCount() > 0) {
                dataBand->SetDataSet(&dataBand->VirtualDataSet());
                dataBand->VirtualDataSet().Initialize();
            }
        }
        const int number = band->BandNumber();
        // Only band numbers 4 to 13 (headers, footers, data and group bands) enter the tree; bands
        // with other numbers stay out of it.
        if (number >= kHeaderNumber && number <= kGroupFooterNumber)
            list.push_back(band);
    }
    if (!vertical)
        MoveObjectsIntoVerticalBands(page);
    // By position, numerically; bands at the same position keep the page's order, and every
    // band is kept.
    std::stable_sort(list.begin(), list.end(), [vertical](const TrpBand* a, const TrpBand* b) {
        // Vertical bands are ordered left to right, horizontal ones top to bottom.
        return vertical ? a->Left() < b->Left() : a->Top() < b->Top();
    });

    std::vector<bool> removed(list.size(), false);
    const auto number = [&](size_t i) { return list[i]->BandNumber(); };

    // Groups: a run of group headers belongs to the next data band.
    for (size_t i = 0; i < list.size(); ++i) {
        if (removed[i] || number(i) != kGroupHeaderNumber)
            continue;
        // For the sorted order [GH1, GH2, Master], GH1 collects itself and GH2 in SubBands, both
        // leave the list, and Master gets Group = GH1. If no data band follows, an
        // unconnected-group error is raised.
        TrpBand* first = list[i];
        first->SubBands.clear();
        first->SubBands.push_back(first);
        removed[i] = true;
        size_t j = i + 1;
        for (; j < list.size() && number(j) == kGroupHeaderNumber; ++j) {
            first->SubBands.push_back(list[j]);
            removed[j] = true;
        }
        bool connected = false;
        for (size_t k = j; k < list.size(); ++k) {
            if (!removed[k] && IsDataNumber(number(k))) {
                list[k]->Group = first;
                connected = true;
                break;
            }
        }
        if (!connected)
            report->AddError(ResourceWithName(u"enUnconnGroup", *first));
        // Resumes after the run of headers just collected.
        i = j - 1;
    }
    std::vector<bool> paired(list.size(), false);
    for (size_t i = 0; i < list.size(); ++i) {
        if (number(i) != kGroupFooterNumber)
            continue;
        bool found = false;
        // Counts down from i-1 to 0 without wrapping the unsigned index. For [GH1, GH2, Master,
        // GF2, GF1], GF2 pairs with the nearest unpaired header, GH2, and GF1 pairs with GH1.
        for (size_t k = i; k-- > 0;) {
            if (number(k) == kGroupHeaderNumber && !paired[k]) {
                paired[k] = true;
                list[k]->Footer = list[i];
                found = true;
                break;
            }
        }
        if (!found)
            report->AddError(ResourceWithName(u"enUnconnGFooter", *list[i]));
        // Group footers leave the list whether or not they found a header.
        removed[i] = true;
    }

    std::vector<TrpBand*> rest;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!removed[i])
            rest.push_back(list[i]);
    }

    // Headers and footers directly around their data band.
    std::vector<bool> gone(rest.size(), false);
    for (size_t i = 0; i < rest.size(); ++i) {
        if (!IsDataNumber(rest[i]->BandNumber()))
            continue;
        // A header must sit directly before its data band and a footer directly after it. For
        // example, [Header, Master, Footer] links both to Master.
        if (i > 0 && !gone[i - 1] && rest[i - 1]->BandNumber() == kHeaderNumber) {
            rest[i]->Header = rest[i - 1];
            gone[i - 1] = true;
        }
        if (i + 1 < rest.size() && rest[i + 1]->BandNumber() == kFooterNumber) {
            rest[i]->Footer = rest[i + 1];
            gone[i + 1] = true;
        }
    }
    // Headers and footers not claimed by a neighbour become errors; everything else left is a data
    // band.
    std::vector<TrpBand*> bands;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (gone[i])
            continue;
        const int n = rest[i]->BandNumber();
        if (n == kHeaderNumber || n == kFooterNumber)
            report->AddError(ResourceWithName(u"enUnconnHeader", *rest[i]));
        else
            bands.push_back(rest[i]);
    }

    // Masters and their details; data bands without a data set are dropped silently.
    std::vector<bool> taken(bands.size(), false);
    const auto hasDataSet = [](TrpBand* band) {
        auto* dataBand = dynamic_cast<TrpDataBand*>(band);
        return dataBand != nullptr && dataBand->DataSet() != nullptr;
    };
    // Walks forward from a band and stops at the first untaken band numbered at or below its own
    // level. It takes each band exactly one level deeper and recurses, so that band's details
    // follow it. For [M6, D7, D8, D7b, M6b], M6 takes D7, D7 takes D8, then M6 takes D7b and stops
    // at M6b.
    const auto attachDetails = [&](const auto& self, size_t index) -> void {
        TrpBand* band = bands[index];
        const int level = band->BandNumber();
        for (size_t k = index + 1; k < bands.size(); ++k) {
            if (taken[k])
                continue;
            const int n = bands[k]->BandNumber();
            if (n <= level)
                return;
            if (n == level + 1 && n <= kLastDataNumber) {
                taken[k] = true;
                // A band without a data set is still marked taken, so it raises no position error.
                // It is not linked into its parent, but its own details still attach to it.
                if (hasDataSet(bands[k]))
                    band->SubBands.push_back(bands[k]);
                self(self, k);
            }
        }
    };
    // Only master bands start a chain. A detail before any master, or one more than a level deeper
    // than the band before it, stays untaken.
    for (size_t i = 0; i < bands.size(); ++i) {
        if (taken[i] || bands[i]->BandNumber() != kMasterNumber)
            continue;
        taken[i] = true;
        if (hasDataSet(bands[i]))
            pageList.push_back(bands[i]);
        attachDetails(attachDetails, i);
    }
    // Every band that no chain took is reported by name.
    for (size_t i = 0; i < bands.size(); ++i) {
        if (!taken[i])
            report->AddError(ResourceWithName(u"enBandPos", *bands[i]));
    }
}

bool TrpEngine::ShowDialogPages()
{
    TrpReport* report = Report();
    // A script OnRunDialogs replaces the dialog pages entirely. Its single parameter starts as
    // true, and the value the handler leaves there decides whether the run goes on.
    if (!report->OnRunDialogs.trimmed().isEmpty()) {
        std::vector<Variant> parameters{Variant(true)};
        report->DoParamEvent(report->OnRunDialogs, parameters);
        return parameters[0].ToBoolean();
    }
    // Hidden dialog pages and pages with no objects are skipped; the others are shown in page
    // order.
    for (int i = 0; i < report->PagesCount(); ++i) {
        auto* page = dynamic_cast<TrpDialogPage*>(report->Pages(i));
        if (page == nullptr || !page->Visible() || page->Objects().empty())
            continue;
        int32_t result = 0;
        // A host callback shows the page itself, and its result is read back from the page's
        // ModalResult.
        if (OnRunDialog) {
            OnRunDialog(*page);
            result = page->ModalResult();
        } else {
            result = page->ShowModal();
        }
        // Only a cancel stops the run; any other result moves on to the next dialog.
        if (result == mrCancel)
            return false;
    }
    return true;
}

void TrpEngine::RunAllPages()
{
    firstReportPage_ = true;
    // With a report data set, all report pages are built again for each of its records.
    if (TrpDataSet* dataSet = Report()->DataSet()) {
        dataSet->First();
        while (!dataSet->Eof() && !Terminated()) {
            RunReportPages();
            dataSet->Next();
        }
    } else {
        RunReportPages();
    }
}

void TrpEngine::RunReportPages()
{
    TrpReport* report = Report();
    for (int i = 0; i < report->PagesCount(); ++i) {
        auto* page = dynamic_cast<TrpReportPage*>(report->Pages(i));
        // Subreport pages are printed only through their subreports, never on their own.
        if (page == nullptr || page->IsSubReport() || !page->Visible())
            continue;
        BuildPage(page);
        if (Terminated())
            return;
        // Cleared only after a page is actually built, so StartPage records FirstPage only for the
        // first page built in the pass.
        firstReportPage_ = false;
    }
}

void TrpEngine::BuildPage(TrpReportPage* page)
{
    TrpReport* report = Report();
    isFirstBand_ = true;
    report->DoNotifyEvent(page, page->OnBeforePrint);
    // A page data set builds the page once per record. Otherwise PageCount copies are built, and a
    // count of 0 or less still builds one.
    if (TrpDataSet* dataSet = page->DataSet()) {
        dataSet->First();
        while (!dataSet->Eof() && !Terminated()) {
            RunPage(page);
            dataSet->Next();
        }
    } else {
        for (int32_t i = 0; i < std::max(page->PageCount(), 1) && !Terminated(); ++i)
            RunPage(page);
    }
    report->DoNotifyEvent(page, page->OnAfterPrint);
}

bool TrpEngine::BandHasData(TrpDataBand* band)
{
    // A band with no details, or one allowed to print without them, always counts as having data.
    if (band->SubBands.empty() || band->PrintIfDetailEmpty)
        return true;
    TrpReport* report = Report();
    // Each detail's OnMasterDetail fires before its data set is read. The walk recurses down the
    // chain and returns at the first record of any detail that has data. Data set cursors are left
    // wherever the search stopped.
    for (const QPointer<TrpBand>& sub : band->SubBands) {
        auto* detail = dynamic_cast<TrpDataBand*>(sub.data());
        if (detail == nullptr || detail->DataSet() == nullptr)
            continue;
        report->DoNotifyEvent(detail, detail->OnMasterDetail);
        TrpDataSet* dataSet = detail->DataSet();
        dataSet->First();
        while (!dataSet->Eof()) {
            if (BandHasData(detail))
                return true;
            if (Terminated())
                return false;
            dataSet->Next();
        }
    }
    return false;
}

// Like BandHasData, but over the page's masters: true as soon as any master record has data below
// it.
bool TrpEngine::MastersHaveData(TrpReportPage* page)
{
    TrpReport* report = Report();
    for (const QPointer<TrpBand>& band : page->SubBands) {
        auto* master = dynamic_cast<TrpDataBand*>(band.data());
        if (master == nullptr || master->DataSet() == nullptr)
            continue;
        report->DoNotifyEvent(master, master->OnMasterDetail);
        TrpDataSet* dataSet = master->DataSet();
        dataSet->First();
        while (!dataSet->Eof()) {
            if (BandHasData(master))
                return true;
            if (Terminated())
                return false;
            dataSet->Next();
        }
    }
    return false;
}

void TrpEngine::RunPage(TrpReportPage* page)
{
    TrpReport* report = Report();
    page_ = page;
    // page_ is set before the check, so the page is skipped only when empty pages are off and no
    // master has data.
    if (!report->EngineOptions().PrintIfEmpty && !MastersHaveData(page))
        return;
    buildingPages_.assign(1, page);
    StartPage();
    PrintPageObjects();
    // The host's manual build comes first, then the page's script; the band tree prints only when
    // neither is set.
    if (report->OnManualBuild)
        report->OnManualBuild(*page);
    else if (!page->OnManualBuild.trimmed().isEmpty())
        report->DoNotifyEvent(page, page->OnManualBuild);
    else
        PrintDataBands(page->SubBands);

    // isLastPage_ holds only across the endless resize and EndPage.
    isLastPage_ = true;
    // An endless dimension is measured from content plus the margins in millimetres converted to
    // pixels. A fixed one keeps the paper size.
    if (page->EndlessHeight || page->EndlessWidth) {
        if (page->EndlessHeight)
            SetPageHeight(FooterHeight() + CurY);
        const double width = page->EndlessWidth
                                 ? (page->LeftMargin + page->RightMargin) * kPixelsPerMillimetre + PageWidth
                                 : page->PaperWidth() * kPixelsPerMillimetre;
        const double height = page->EndlessHeight ? TrpCustomEngine::GetPageHeight()
                                                        + (page->TopMargin + page->BottomMargin) * kPixelsPerMillimetre
                                                  : page->PaperHeight() * kPixelsPerMillimetre;
        ResizeCurrentPage(width, height);
    }
    EndPage();
    isLastPage_ = false;
}

void TrpEngine::ResizeCurrentPage(double width, double height)
{
    // The page as built so far, stored whole with its own paper (custom, in millimetres).
    TrpCustomPreviewPages* store = PreviewPages();
    // Does nothing when the current page index is outside the store or the stored page is missing.
    const int32_t index = store->CurPage;
    if (index < 0 || index >= store->Count())
        return;
    TrpReportPage* page = store->GetPage(index);
    if (page == nullptr)
        return;
    // Pixels are turned back into millimetres for the custom paper, and the page is written back
    // to the store.
    page->SetSizeAndDimensions(kPaperCustom, width / kPixelsPerMillimetre, height / kPixelsPerMillimetre);
    store->ModifyPage(index, page);
}

void TrpEngine::StartPage()
{
    TrpReport* report = Report();
    TrpCustomPreviewPages* store = PreviewPages();
    TrpBand* title = PageBand(TrpReportTitle::Class());
    TrpBand* pageHeader = PageBand(TrpPageHeader::Class());
    headerList_.Clear();
    // TitleBeforeHeader decides which of title and page header comes first in the header list.
    if (page_->TitleBeforeHeader) {
        headerList_.AddItem(title, false, 0);
        headerList_.AddItem(pageHeader, false, 0);
    } else {
        headerList_.AddItem(pageHeader, false, 0);
        headerList_.AddItem(title, false, 0);
    }

    SetPageHeight(page_->PrintableHeight());
    PageWidth = page_->PrintableWidth();
    CurX = 0;
    CurY = 0;
    pageCurX_ = 0;
    CurColumn = 1;
    isFirstPage_ = true;
    isLastPage_ = false;
    titlePrinted_ = false;
    // The outline starts each page at its root level.
    store->Outline()->LevelRoot();

    if (page_->ResetPageNumbers)
        store->ResetLogicalPageNumber();
    continuedStart_.Pending = false;
    // A page that prints on the previous one continues the last stored sheet at its last Y instead
    // of adding a sheet.
    if (store->Count() > 0 && page_->PrintOnPreviousPage) {
        store->CurPage = store->Count() - 1;
        CurY = store->GetLastY(0);
        // The title is shown directly here, so it is not repeated as a header.
        headerList_.RemoveItem(title);
        // The page's bands start below what the sheet already holds, not at the top of a fresh
        // sheet: the first data band keeps its header (or first group) with its rows like any
        // other, and takes this title along when they go over to the next sheet.
        isFirstBand_ = false;
        continuedStart_ = {true, CurY, store->GetCurPosition(), store->Outline()->GetCurPosition(),
                           store->GetAnchorCurPosition()};
        ShowBand(title);
    } else {
        AddPage();
    }
    if (firstReportPage_)
        store->FirstPage = store->CurPage;

    // Columns start below whatever the title and headers took.
    firstColumnY_ = CurY;
    TrpBand* columnHeader = PageBand(TrpColumnHeader::Class());
    ShowBand(columnHeader);
    // The column header is added to the header list after being shown, so it repeats on later
    // sheets while the title is removed.
    headerList_.AddItem(columnHeader, false, 0);
    headerList_.RemoveItem(title);

    // The outline text is evaluated as an expression and added at level 0 under the root.
    if (!page_->OutlineText.trimmed().isEmpty()) {
        store->Outline()->LevelRoot();
        report->CurObject = page_->Name();
        store->Outline()->AddItem(report->Calc(page_->OutlineText).ToString(), 0);
    }
}

void TrpEngine::PrintPageObjects()
{
    std::vector<std::pair<TrpComponent*, int>> objects;
    const std::vector<TrpComponent*> children = page_->Objects();
    for (int i = 0; i < static_cast<int>(children.size()); ++i) {
        if (!children[i]->IsBand())
            objects.emplace_back(children[i], i);
    }
    if (objects.empty())
        return;
    // The carrier lives on the page while it prints, so that expressions find the report.
    auto* carrier = new TrpNullBand(page_);
    // The page's non-band objects, with their original indices, are lent to a temporary band
    // covering the printable area and printed as one band. owned takes the carrier back once
    // detached, so it is destroyed when this method returns.
    std::unique_ptr<TrpComponent> owned;
    const double savedY = CurY;
    const auto restore = [&] {
        // Objects go back in ascending index order. For a page [Band0, Memo1, Band2, Memo3], Memo1
        // is moved to 1 first and then Memo3 to 3, so each lands at its old index.
        for (const auto& [object, index] : objects) {
            object->SetParent(page_);
            const auto& now = page_->Objects();
            const auto it = std::find(now.begin(), now.end(), object);
            page_->MoveObject(static_cast<int>(it - now.begin()), index);
        }
        owned = carrier->Detach();
        // CurY is restored, so page objects never push the data bands down.
        CurY = savedY;
    };
    try {
        for (const auto& entry : objects)
            entry.first->SetParent(carrier);
        carrier->SetBounds(0, 0, PageWidth, PageHeight());
        ShowBand(carrier);
    } catch (...) {
        // The objects go back to the page before the error propagates, so a failed print never
        // leaves them on the carrier.
        restore();
        throw;
    }
    restore();
}
