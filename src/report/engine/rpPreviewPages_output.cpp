// A prepared page drawn on any painter, and the loop that hands every page and object to an
// export filter.

#include "rpPreviewPages.h"
#include "rpPreviewPages_internal.h"

#include "report/core/Services.h"
#include "report/core/ScopeGuard.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_exportfilter.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpDrawText.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Views this far outside what can be seen are not drawn.
constexpr int kCullMargin = 20;

// What the painter can show, in its own coordinates: the device, within its clip.
QRectF VisibleArea(const QPainter& painter)
{
    QRectF area(-1e9, -1e9, 2e9, 2e9);
    if (const QPaintDevice* device = painter.device()) {
        const QRectF deviceRect(0, 0, device->width(), device->height());
        bool invertible = false;
        const QTransform toLogical = painter.combinedTransform().inverted(&invertible);
        if (invertible)
            area = toLogical.mapRect(deviceRect);
    }
    if (painter.hasClipping())
        area = area.intersected(painter.clipBoundingRect());
    return area;
}

std::atomic<uint64_t> viewsLookedAtUnder{0};

// A view of the page and the rectangle it may draw in, in the painter's coordinates.
struct PlacedView {
    TrpView* View;
    QRectF Bounds;
};

// The views of a page on a grid of cells over them: those that reach into a rectangle are found
// by its cells, not by looking at every view of the page.
class PageViewGrid {
public:
    explicit PageViewGrid(const std::vector<PlacedView>& views) : views_(views), seen_(views.size(), 0)
    {
        for (size_t i = 0; i < views.size(); ++i) {
            index_.emplace(views[i].View, i);
            area_ = area_.united(views[i].Bounds);
        }
        // About four views a cell when they are spread evenly.
        side_ = std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(views.size()) / 4))), 1, kMaxSide);
        cells_.resize(static_cast<size_t>(side_) * static_cast<size_t>(side_));
        for (size_t i = 0; i < views.size(); ++i) {
            const CellRange r = Cells(views[i].Bounds);
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = r.left; x <= r.right; ++x)
                    cells_[static_cast<size_t>(y) * static_cast<size_t>(side_) + static_cast<size_t>(x)].push_back(i);
        }
    }

    // The views drawn before `upTo` (all when it is not on the page) that reach into `area`, in
    // drawing order.
    std::vector<size_t> Before(const TrpView* upTo, const QRectF& area)
    {
        const auto at = index_.find(upTo);
        const size_t end = at != index_.end() ? at->second : views_.size();
        std::vector<size_t> found;
        if (!area.intersects(area_))
            return found;
        ++query_;
        const CellRange r = Cells(area);
        for (int y = r.top; y <= r.bottom; ++y) {
            for (int x = r.left; x <= r.right; ++x) {
                for (const size_t i : cells_[static_cast<size_t>(y) * static_cast<size_t>(side_) + static_cast<size_t>(x)]) {
                    if (i >= end)
                        break; // a cell lists its views in drawing order
                    if (seen_[i] == query_)
                        continue;
                    seen_[i] = query_;
                    viewsLookedAtUnder.fetch_add(1, std::memory_order_relaxed);
                    if (views_[i].Bounds.intersects(area))
                        found.push_back(i);
                }
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    static constexpr int kMaxSide = 512;
    struct CellRange {
        int left, top, right, bottom;
    };
    CellRange Cells(const QRectF& rect) const
    {
        const auto cell = [this](double at, double from, double length) {
            if (!(length > 0))
                return 0;
            return std::clamp(static_cast<int>(std::floor((at - from) / length * side_)), 0, side_ - 1);
        };
        return {cell(rect.left(), area_.left(), area_.width()), cell(rect.top(), area_.top(), area_.height()),
                cell(rect.right(), area_.left(), area_.width()), cell(rect.bottom(), area_.top(), area_.height())};
    }

    const std::vector<PlacedView>& views_;
    std::unordered_map<const TrpView*, size_t> index_;
    QRectF area_;                           // all the views' rectangles together
    int side_ = 1;                          // cells along each side
    std::vector<std::vector<size_t>> cells_; // row by row, each the views reaching into it
    std::vector<uint64_t> seen_;             // the query that last met each view
    uint64_t query_ = 0;
};

QString ErrorText(const platform::Exception& error)
{
    return QString::fromStdString(error.Message());
}

} // namespace

void previewpages::ReportOutputFailure(TrpReport* report, const QString& reason)
{
    if (report == nullptr)
        return;
    report->AddError(reason);
    HandleReportError(*report, GetResourcesInstance().Get(u"clErrors") + QStringLiteral("\r\n")
                                   + report->Errors().join(QStringLiteral("\r\n")));
}

uint64_t previewpages::ViewsLookedAtUnder()
{
    return viewsLookedAtUnder.load(std::memory_order_relaxed);
}

// --- drawing -----------------------------------------------------------------------------------

void TrpPreviewPages::DrawPage(int32_t index, QPainter& painter, double scaleX, double scaleY, double offsetX,
                               double offsetY, const TrpDrawContext& context)
{
    TrpReportPage* page = GetPage(index);
    if (page == nullptr)
        return;
    // A mirrored odd page has its left and right margins swapped while it is drawn.
    const bool mirror = page->MirrorMargins && index % 2 == 1;
    if (mirror)
        std::swap(page->LeftMargin, page->RightMargin);
    const ScopeGuard unmirror([page, mirror] {
        if (mirror)
            std::swap(page->LeftMargin, page->RightMargin);
    });
    const bool printing = context.Printing;
    painter.save();
    const ScopeGuard restore([&painter] { painter.restore(); });
    if (!printing) {
        // The paper: nothing is drawn beyond it.
        const int left = RoundToDevice(offsetX);
        const int top = RoundToDevice(offsetY);
        const int right = RoundToDevice(page->PaperWidth() * kPixelsPerMillimetre * scaleX + offsetX) - 1;
        const int bottom = RoundToDevice(page->PaperHeight() * kPixelsPerMillimetre * scaleY + offsetY) - 1;
        painter.setClipRect(QRect(left, top, right - left, bottom - top), Qt::IntersectClip);
    }
    page->SetPrinting(printing);
    page->Draw(painter, scaleX, scaleY, offsetX, offsetY, context);
    page->SetPrinting(false);
    const double originX = offsetX + page->LeftMargin * kPixelsPerMillimetre * scaleX;
    const double originY = offsetY + page->TopMargin * kPixelsPerMillimetre * scaleY;
    // The page's views in drawing order, each with where it may draw.
    std::vector<PlacedView> views;
    for (TrpComponent* object : page->AllObjects()) {
        auto* view = dynamic_cast<TrpView*>(object);
        if (view == nullptr || (printing && !view->Printable))
            continue;
        const QRectF bounds(QPointF(RoundToDevice(view->AbsLeft() * scaleX - kCullMargin) + originX,
                                    RoundToDevice(view->AbsTop() * scaleY - kCullMargin) + originY),
                            QPointF(RoundToDevice((view->AbsLeft() + view->Width()) * scaleX + kCullMargin) + originX,
                                    RoundToDevice((view->AbsTop() + view->Height()) * scaleY + kCullMargin) + originY));
        views.push_back({view, bounds});
    }
    const auto drawView = [&](QPainter& on, TrpView& view, const TrpDrawContext& with) {
        if (auto* memo = dynamic_cast<TrpCustomMemoView*>(&view)) {
            memo->TotalPages = GetCount();
            memo->CopyNo = copyNo_;
        }
        view.SetPrinting(printing);
        view.Draw(on, scaleX, scaleY, originX, originY, with);
        view.SetPrinting(false);
    };
    TrpDrawContext viewContext = context;
    // Found when a picture first asks for what lies under it.
    std::unique_ptr<PageViewGrid> grid;
    if (printing && !viewContext.DrawUnder) {
        // On paper a picture that combines what it draws with what lies under it is played on
        // a bitmap of the page under it: the views before it that reach into the bitmap drawn
        // again there, quietly (their texts and pictures' faults are the page's own drawing's
        // to tell), found through a grid over the page, so that a page of many such pictures
        // costs what its views cost, not their number times itself.
        TrpDrawContext quiet = context;
        quiet.Sink = nullptr;
        quiet.PictureFaults = nullptr;
        viewContext.DrawUnder = [&, quiet](QPainter& on, const TrpView& upTo) {
            page->SetPrinting(printing);
            page->Draw(on, scaleX, scaleY, offsetX, offsetY, quiet);
            page->SetPrinting(false);
            if (grid == nullptr)
                grid = std::make_unique<PageViewGrid>(views);
            for (const size_t index : grid->Before(&upTo, VisibleArea(on)))
                drawView(on, *views[index].View, quiet);
        };
    }
    const QRectF visible = VisibleArea(painter);
    if (printing) {
        // A picture the page shows in several sizes is decoded once, for the largest.
        for (const PlacedView& placed : views) {
            if (auto* picture = dynamic_cast<TrpPictureView*>(placed.View); picture != nullptr && placed.Bounds.intersects(visible))
                picture->ExpectDrawing(painter, scaleX, scaleY, originX, originY);
        }
    }
    const ScopeGuard expected([printing] {
        if (printing)
            ForgetExpectedPictures();
    });
    for (const PlacedView& placed : views) {
        if (placed.Bounds.intersects(visible))
            drawView(painter, *placed.View, viewContext);
    }
}

// --- exporting ---------------------------------------------------------------------------------

bool TrpPreviewPages::Export(TrpCustomExportFilter* filter)
{
    copyNo_ = 0;
    if (filter == nullptr)
        return false;
    TrpReport* report = Report();
    // The files carry the time the export starts, or a time the filter was given (a stored
    // setting, a script's or rptool's --set), which stays for the exports after this one.
    if (filter->CreationTime <= 0 || filter->CreationTime == filter->RoadCreationTime) {
        filter->CreationTime = ReportServices::Clock().Now();
        filter->RoadCreationTime = filter->CreationTime;
    }
    filter->Report = report;
    // A report without pages (a run stopped before its first one) gives no document a reader
    // opens: refused before its options are asked for and before any file is made.
    if (GetCount() == 0) {
        previewpages::ReportOutputFailure(report, ResourceText(u"enNothingToExport"));
        return false;
    }
    if (filter->ShowDialog && filter->ShowModal() != mrOk)
        return false;
    TrpCustomPreview* preview = report != nullptr ? report->Preview() : nullptr;
    if (filter->CurPage)
        filter->PageNumbers = preview != nullptr ? QString::number(CurPreviewPage) : QStringLiteral("1");

    if (report != nullptr)
        report->SetTerminated(false);
    bool started = false;
    bool failed = false;
    QString error;
    std::exception_ptr passThrough;
    try {
        QList<int> pageNumbers;
        ParsePageNumbers(filter->PageNumbers, pageNumbers, GetCount());
        // Page numbers that name no page of the report ("99" or "50-60" of 45 pages, "7-5")
        // would give a file without pages, which no reader opens, or all the pages: refused
        // before the file is made.
        if (!QString(filter->PageNumbers).remove(u' ').isEmpty()
            && std::none_of(pageNumbers.begin(), pageNumbers.end(), [this](int n) { return n >= 1 && n <= GetCount(); }))
            throw EReportError(ResourceText(u"enNoExportPages", {Variant(filter->PageNumbers), Variant(GetCount())})
                                   .toStdString());
        if (filter->OnBeginExport)
            filter->OnBeginExport(*filter);
        if (!filter->Start())
            return true;
        started = true;
        // The pages go out as the preview shows them: nothing prepares the report again.
        if (preview != nullptr)
            preview->Lock();
        if (filter->ShowProgress && report != nullptr)
            report->InternalOnProgressStart(ptExporting);
        for (int32_t i = 0; i < GetCount(); ++i) {
            ExportPage(*filter, i, pageNumbers);
            ReportServices::Ui().ProcessEvents();
        }
    } catch (const EExportTerminated&) {
        // The user stopped it: what was exported stands.
    } catch (const platform::Exception& failure) {
        failed = true;
        error = ErrorText(failure);
    } catch (...) {
        passThrough = std::current_exception();
    }
    if (started) {
        try {
            if (report != nullptr)
                preview = report->Preview();
            if (preview != nullptr)
                preview->Unlock();
            if (filter->ShowProgress && report != nullptr)
                report->InternalOnProgressStop(ptExporting);
            filter->Finish();
        } catch (const platform::Exception& failure) {
            if (!failed && !passThrough) {
                failed = true;
                error = ErrorText(failure);
            }
        }
    }
    // What the export went through is given back, as printing gives it: the pages it rebuilt
    // (the file cache takes back those it keeps) and the heap it left free. Kept, they pinned
    // the heap's free pages among them: the program grew by a quarter of its size over the four
    // formats, and kept it after the preview closed. The page the preview shows stays in the
    // cache, rebuilt into the heap given back.
    if (started) {
        ReleasePageCache();
        ForgetDrawnPictures();
        ForgetShapingFaces();
        previewpages::ReturnFreedMemory();
        if (preview != nullptr && CurPreviewPage >= 1 && CurPreviewPage <= GetCount()) {
            try {
                GetPage(CurPreviewPage - 1);
            } catch (const platform::Exception&) {
                // The preview meets it again when it shows the page, and says so there.
            }
        }
    }
    // Pictures drawn as the placeholder: told once the file is written, on the preview's
    // status line, as a note and not as an error (the file holds each picture's place).
    if (const QStringList told = filter->PictureFaults.TakeNew(); !told.isEmpty() && report != nullptr)
        report->SetProgressMessage(told.join(u' '), false);
    if (passThrough)
        std::rethrow_exception(passThrough);
    if (!failed)
        return true;
    previewpages::ReportOutputFailure(report, error);
    return false;
}

void TrpPreviewPages::ExportPage(TrpCustomExportFilter& filter, int32_t index, const QList<int>& pageNumbers)
{
    if (!pageNumbers.isEmpty() && !pageNumbers.contains(index + 1))
        return;
    TrpReportPage* page = GetPage(index);
    if (page == nullptr)
        return;
    TrpReport* report = Report();
    if (filter.ShowProgress && report != nullptr)
        report->InternalOnProgress(ptExporting, index + 1);
    filter.StartPage(page, index);
    const QPointer<TrpReportPage> watched = page;
    // With a preview the page stays in the cache and goes back to its place; without one the
    // cache is emptied, so an export of a large report keeps no pages.
    const ScopeGuard putBack([&] {
        if (report != nullptr && report->Preview() != nullptr) {
            if (watched != nullptr) {
                watched->SetLeft(0);
                watched->SetTop(0);
            }
        } else {
            ClearPageCache();
        }
    });
    // FinishPage comes also after a failure; the first failure is the one reported.
    ScopeGuard finishAfterFailure([&] {
        try {
            filter.FinishPage(watched, index);
        } catch (...) {
        }
    });
    ExportPageObjects(filter, *page, index, pageNumbers);
    finishAfterFailure.Dismiss();
    filter.FinishPage(watched, index);
}

void TrpPreviewPages::ExportPageObjects(TrpCustomExportFilter& filter, TrpReportPage& page, int32_t index,
                                        const QList<int>& pageNumbers)
{
    // The page moves to its printable area, so that its objects' absolute positions include
    // the margins.
    const double leftMargin = page.MirrorMargins && index % 2 == 1 ? page.RightMargin : page.LeftMargin;
    page.SetLeft(leftMargin * kPixelsPerMillimetre);
    page.SetTop(page.TopMargin * kPixelsPerMillimetre);

    {
        TrpPictureView background;
        background.SetName(QStringLiteral("_pagebackground"));
        background.Color = page.Color();
        background.SetFrame(page.Frame());
        background.SetPicture(page.BackPicture());
        background.Stretched = true;
        background.KeepAspectRatio = false;
        background.SetBounds(page.Left(), page.Top(),
                             page.Width() - (page.LeftMargin + page.RightMargin) * kPixelsPerMillimetre,
                             page.Height() - (page.TopMargin + page.BottomMargin) * kPixelsPerMillimetre);
        ExportObject(filter, &background);
    }

    // The first and the last page exported, not of the report: a page range without the
    // report's first or last page keeps its page header and footer once.
    int32_t first = 0;
    int32_t last = GetCount() - 1;
    if (!pageNumbers.isEmpty()) {
        while (first < last && !pageNumbers.contains(first + 1))
            ++first;
        while (last > first && !pageNumbers.contains(last + 1))
            --last;
    }
    const std::vector<TrpComponent*> bands = page.Objects();
    for (TrpComponent* band : bands) {
        if (filter.SuppressPageHeadersFooters) {
            if (dynamic_cast<TrpPageHeader*>(band) != nullptr && index != first)
                continue;
            if (dynamic_cast<TrpPageFooter*>(band) != nullptr && index != last)
                continue;
        }
        ExportObject(filter, band);
        const std::vector<TrpComponent*> children = band->Objects();
        for (TrpComponent* child : children)
            ExportObject(filter, child);
    }
}

void TrpPreviewPages::ExportObject(TrpCustomExportFilter& filter, TrpComponent* object)
{
    if (filter.DataOnly && dynamic_cast<TrpDataBand*>(object->Parent()) == nullptr)
        return;
    // A dot-matrix printer command is characters for the printer, with nothing to show (the
    // page drawing draws nothing for it). The filters would take it for a picture: a blank
    // one, laid over the text that shares its character cell.
    if (dynamic_cast<const TrpDMPCommand*>(object) != nullptr)
        return;
    if (auto* memo = dynamic_cast<TrpCustomMemoView*>(object)) {
        if (memo->Highlight().Active)
            memo->SetFont(memo->Highlight().Font());
        memo->TotalPages = GetCount();
        memo->CopyNo = 1;
        memo->ExtractMacros();
        memo->ApplyAutoWidth();
    }
    filter.ExportObject(object);
    if (const TrpReport* report = Report(); report != nullptr && report->Terminated())
        throw EExportTerminated();
}
