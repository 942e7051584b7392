// Band output: preparing a band (data, stretching, shifting), placing it, splitting it across
// pages, page and column breaks with their headers and footers, and keep-together blocks.

#include "rpDMPClass.h"
#include "rpEngine.h"
#include "rpEngine_shift.h"

#include "rpPreviewPages.h"

#include "report/core/NumberText.h"
#include "report/core/Rounding.h"
#include "report/core/ScopeGuard.h"
#include "report/core/Services.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

// Rounds half to even, so 2.5 gives 2 and 3.5 gives 4, and returns 0 for any value that does not
// fit strictly inside the int32 range; the results are used as vertical offsets for outline items
// and anchors.
int32_t RoundedTop(double value)
{
    const double rounded = RoundHalfEven(value);
    // Both tests are negated so that a NaN, which fails every comparison, also falls to 0, as do
    // the two range limits themselves.
    if (!(rounded > std::numeric_limits<int32_t>::min()) || !(rounded < std::numeric_limits<int32_t>::max()))
        return 0;
    return static_cast<int32_t>(rounded);
}

// Returns a copy of the parent's object list ordered by Top; the stable sort keeps the list's own
// order among objects with equal tops, which the shift tree and the split rely on.
std::vector<TrpComponent*> ObjectsByTop(const TrpComponent& parent)
{
    std::vector<TrpComponent*> objects = parent.Objects();
    std::stable_sort(objects.begin(), objects.end(),
                     [](const TrpComponent* a, const TrpComponent* b) { return a->Top() < b->Top(); });
    return objects;
}

// Builds the object's rectangle in its parent's coordinates, from left/top to right/bottom.
TrpRectArea AreaOf(const TrpComponent& object)
{
    return TrpRectArea(object.Left(), object.Top(), object.Left() + object.Width(), object.Top() + object.Height());
}

} // namespace

// --- showing a band ----------------------------------------------------------------------------

void TrpEngine::ShowBand(TrpBand* band)
{
    if (band == nullptr)
        return;
    const QPointer<TrpBand> guard(band);
    // Opens a keep block before the band so the band and its child chain move to a new page
    // together; StartKeep ignores this when a block is already open or the first band is being
    // shown.
    if (band->KeepChild)
        StartKeep(band);
    OutputBand(band);
    auto* dataBand = dynamic_cast<TrpDataBand*>(band);
    // The child chain is shown by recursion, each child handling its own child; a data band past
    // its first column skips its child here.
    if ((band->Visible() || band->PrintChildIfInvisible) && !(dataBand != nullptr && dataBand->CurColumn() > 1))
        ShowBand(band->Child());
    if (band->KeepChild)
        EndKeep(band);
    // The data band's aggregate value is added only after the band and its whole child chain are
    // out, and only for horizontal bands.
    if (dataBand != nullptr && !band->Vertical)
        aggregates_.AddValue(dataBand, 0);
}

bool TrpEngine::IsPageHeaderBand(const TrpBand* band) const
{
    return dynamic_cast<const TrpPageHeader*>(band) != nullptr;
}

// While AddPage repeats headers, a band already stored on the page is not added a second time;
// CurY advances by the band height either way.
void TrpEngine::PlaceAndAdd(TrpBand* band)
{
    TrpCustomPreviewPages* store = PreviewPages();
    if (callFromAddPage_) {
        if (!store->BandExists(band))
            store->AddObject(band);
    } else {
        store->AddObject(band);
    }
    CurY += band->Height();
}

void TrpEngine::OutputBand(TrpBand* band)
{
    if (band->Vertical) {
        OutputVerticalBand(band);
        return;
    }
    TrpCustomPreviewPages* store = PreviewPages();
    auto* dataBand = dynamic_cast<TrpDataBand*>(band);
    auto* groupHeader = dynamic_cast<TrpGroupHeader*>(band);

    // A data band or group header breaks before its second and later records or groups.
    if (band->Visible() && band->StartNewPage && !callFromAddPage_ && outputTo_ == nullptr
        && ((dataBand == nullptr && groupHeader == nullptr) || band->LineN != 1)) {
        if (groupHeader != nullptr && groupHeader->ResetPageNumbers)
            store->ResetLogicalPageNumber();
        // AddPage skips this band in the header list, so a header that starts its own page is not
        // printed twice on it; the field is cleared once the page is made.
        startNewPageBand_ = band;
        NewPage();
        startNewPageBand_ = nullptr;
    }

    // Only the first band with vertical bands becomes the master; CurX is saved because the
    // vertical run moves it, and restored after FinishBand.
    const bool verticalMaster = band->HasVBands && !IsPageHeaderBand(band) && vMasterBand_ == nullptr;
    const double savedX = CurX;
    if (verticalMaster)
        RunVerticalBands(band);

    PrepareBand(band);
    // StretchedHeight keeps the prepared height; AddPage reads it from a page header to set where
    // columns start.
    band->StretchedHeight = band->Height();

    bool split = false;
    const bool multiColumn = dataBand != nullptr && dataBand->Columns() > 1;
    const bool overlay = dynamic_cast<TrpOverlay*>(band) != nullptr;
    // Bands printed again at the top of a new page do not break it: a header list higher than
    // a page would otherwise start new pages for ever; it runs off the page instead. The report
    // title prints once, so it goes on over the next pages like any other band.
    if (band->Visible() && !multiColumn && !overlay && !band->IsNullBand() && outputTo_ == nullptr
        && (!callFromAddPage_ || titleOutput_) && FreeSpace() < band->Height()) {
        const double pageSpace = PageHeight() - FooterHeight();
        // A band also splits without AllowSplit when it is taller than a page. Example: page
        // height 1000 with a footer of 50 leaves 950, so a 1200-high band without vertical bands
        // is split rather than moved to a page it could never fit.
        if ((band->AllowSplit && !keep_.Open) || (band->Height() > pageSpace && !band->HasVBands)) {
            // A band that may not split but is not the first line through moves to the next column
            // first and is split there.
            if (!band->AllowSplit && band->LineThrough > 1 && !band->StartNewPage) {
                NewColumn();
                curBand_ = band;
            }
            // A keep block opened by this band is closed before splitting, so a page break inside
            // the split does not cut and move the parts already placed.
            if (keep_.Open && keep_.Band == band)
                EndKeep(band);
            SplitBand(band);
            split = true;
        } else {
            // Suppressed repeated memo values are reset before the band moves, so they print again
            // at the top of the new column or page.
            if (!keep_.Open)
                CheckSuppress(band);
            // A child band shown as part of the page header does not break; it stays on the page
            // even when it runs past the free space.
            if (!(dynamic_cast<TrpChild*>(band) != nullptr && callFromPHeader_)) {
                NewColumn();
                curBand_ = band;
            }
        }
    }

    if (!split) {
        if (!band->IsNullBand()) {
            // A multi-column data band keeps its own Left as an offset inside the column; a null
            // band is never moved.
            band->SetLeft(multiColumn ? band->Left() + CurX : CurX);
            band->SetTop(CurY);
        }
        if (band->Visible() && outputTo_ != nullptr) {
            // A subreport printed on its parent band: the band goes to the collector.
            std::unique_ptr<TrpComponent> copy = TrpComponent::CreateByName(band->ClassName());
            if (copy != nullptr) {
                copy->AssignAll(*band);
                // What ties each object to its source is no published property: it is carried
                // over by hand, also for the rows a nested subreport collected onto this band.
                const std::vector<TrpComponent*> sources = band->Objects();
                const std::vector<TrpComponent*> copies = copy->Objects();
                // Objects are paired by index, so the names and sources are copied only when both
                // lists have the same length.
                if (sources.size() == copies.size()) {
                    for (size_t i = 0; i < copies.size(); ++i) {
                        copies[i]->SetAliasName(sources[i]->AliasName());
                        copies[i]->SetOriginalComponent(sources[i]->OriginalComponent());
                    }
                }
                copy->SetLeft(band->Left());
                copy->SetTop(band->Top());
                copy->SetHeight(band->Height());
                copy.release()->SetParent(outputTo_);
            }
            // The collecting page still advances its CurY, even though nothing is added to the
            // preview pages.
            CurY += band->Height();
        } else if (band->Visible()) {
            if (verticalMaster) {
                // The vertical master is placed at left 0 and its slices are added by
                // AddVerticalSlices instead of the band itself.
                band->SetLeft(0);
                AddVerticalSlices(band);
                CurY += band->Height();
            } else {
                PlaceAndAdd(band);
            }
        }
    }
    // FinishBand runs the after-print events and removes the objects added while printing, so it
    // runs for invisible and split bands too.
    FinishBand(band);
    if (verticalMaster) {
        CurX = savedX;
        vMasterBand_ = nullptr;
    }
    // Aggregates that sum into this band start again for the next time it prints.
    aggregates_.Reset(band);
    if (band->Visible())
        ShowSubreports(band);
}

// --- preparing a band --------------------------------------------------------------------------

void TrpEngine::PrepareBand(TrpBand* band)
{
    TrpReport* report = Report();
    curBand_ = band;
    // The shift tree is built once and cached in ShiftChildren; a band whose tree came out empty
    // builds it again on every print.
    if (band->ShiftChildren.empty())
        BuildShiftTree(band);
    // For the vertical master only its before-print events are skipped and only its original
    // objects are prepared; the copies added for the vertical bands are left alone.
    const bool master = band == vMasterBand_;
    if (!master) {
        report->CurObject = band->Name();
        band->BeforePrint();
        report->DoBeforePrint(band);
    }

    const std::vector<TrpComponent*> objects = band->Objects();
    for (size_t i = 0; i < objects.size(); ++i) {
        // Objects past OriginalObjectsCount were added during this run and are skipped; -1 means
        // none were added.
        if (master && band->OriginalObjectsCount >= 0 && static_cast<int32_t>(i) >= band->OriginalObjectsCount)
            break;
        TrpComponent* object = objects[i];
        auto* component = dynamic_cast<TrpReportComponent*>(object);
        if (component == nullptr)
            continue;
        report->CurObject = object->Name();
        // BeforePrint runs for every component, but the report event only when the band is
        // visible, and data is fetched only for objects still visible afterwards.
        component->BeforePrint();
        if (band->Visible())
            report->DoBeforePrint(object);
        if (object->Visible()) {
            component->GetData();
            report->DoNotifyEvent(object, component->OnAfterData);
        }
    }

    bool grew = false;
    if (band->Visible()) {
        for (TrpComponent* object : objects) {
            auto* stretchable = dynamic_cast<TrpStretcheable*>(object);
            // Only visible stretchable objects whose StretchMode allows it take part in growing.
            if (stretchable == nullptr || !stretchable->Visible() || stretchable->StretchMode == smDontStretch)
                continue;
            const double height = stretchable->CalcHeight();
            // Objects only grow here. Example: height 20 with a calculated 35 becomes 35 with
            // ShiftAmount 15; a calculated 10 leaves height 20 and ShiftAmount 0.
            if (height > stretchable->Height()) {
                stretchable->ShiftAmount = height - stretchable->Height();
                stretchable->SetHeight(height);
                grew = true;
            } else {
                stretchable->ShiftAmount = 0;
            }
        }
    }
    // An invisible band still ran its events and fetched data above, but gets no shifting and no
    // new height.
    if (!band->Visible())
        return;
    // Shifting starts at the band with no move of its own; each object passes its growth to the
    // objects it shifts.
    if (grew)
        ShiftObjects(band, 0);
    // Also inside a page that is itself collected onto a band: the rows then travel up with
    // the band that holds them.
    CollectParentSubreports(band);

    // A dot-matrix text's bottom frame line lies half a line below its text: the band keeps a
    // line for it.
    double bottom = 0;
    const TrpComponent* lowest = nullptr;
    for (TrpComponent* object : band->Objects()) {
        // The lowest object is the first one with the greatest bottom; on an empty band bottom
        // stays 0 and lowest stays null.
        if (lowest == nullptr || object->Top() + object->Height() > bottom) {
            bottom = object->Top() + object->Height();
            lowest = object;
        }
    }
    if (IsDMPMemoWithBottomLine(lowest))
        bottom += kDotMatrixRow;
    // A stretched band takes the lowest bottom as its height, which can also shrink it. Example:
    // objects ending at 80 on a 100-high band give a height of 80.
    if (band->Stretched)
        band->SetHeight(bottom);
    report->CurObject = band->Name();
    // The after-calc-height event sees the final band height, but smMaxHeight objects have not yet
    // been stretched to it.
    report->DoNotifyEvent(band, band->OnAfterCalcHeight);
    for (TrpComponent* object : band->Objects()) {
        auto* stretchable = dynamic_cast<TrpStretcheable*>(object);
        // Each smMaxHeight object reaches down to the band bottom, less the extra row a dot-matrix
        // memo keeps for its frame. Example: bottom 120 and top 30 give a height of 90.
        if (stretchable != nullptr && stretchable->StretchMode == smMaxHeight)
            stretchable->SetHeight(bottom - stretchable->Top() - (IsDMPMemoWithBottomLine(object) ? kDotMatrixRow : 0));
    }
}

void TrpEngine::BuildShiftTree(TrpBand* band)
{
    // Sorted by top numerically and stably (page order among equal tops); an auxiliary area
    // above everything stands for the band, whose shift children are the objects it moves.
    const std::vector<TrpComponent*> objects = ObjectsByTop(*band);
    std::vector<TrpRectArea> areas;
    areas.reserve(objects.size() + 1);
    // The auxiliary area sits at tops -2 to -1 and spans the band's width, so it lies above every
    // object and becomes index 0.
    areas.emplace_back(0, -2, band->Width(), -1);
    for (TrpComponent* object : objects)
        areas.push_back(AreaOf(*object));
    // ShiftTreeChildren returns, for each area, the indices of the areas it shifts, in the same
    // order as the areas.
    const std::vector<std::vector<int>> children = ShiftTreeChildren(areas);
    const auto componentsOf = [&](const std::vector<int>& indices) {
        std::vector<QPointer<TrpComponent>> components;
        components.reserve(indices.size());
        for (const int index : indices)
            components.emplace_back(objects[static_cast<size_t>(index) - 1]);
        return components;
    };
    band->ShiftChildren = componentsOf(children.front());
    for (size_t i = 0; i < objects.size(); ++i)
        if (auto* component = dynamic_cast<TrpReportComponent*>(objects[i]))
            component->ShiftChildren = componentsOf(children[i + 1]);
}

void TrpEngine::ShiftObjects(TrpComponent* parent, double distance)
{
    // Every object takes the largest move any of its shifters asks for: an object below two
    // growing neighbours follows the taller growth once, not the sum of both. Parents come
    // before their children in top order, so one pass in that order settles everything.
    struct Move {
        double top = 0;
        double pass = 0;
        bool set = false;
    };
    // One Move per object, keyed by the object and created on its first offer; objects never
    // offered are not moved.
    std::map<TrpComponent*, Move> moves;
    // Offers each shift child of parentObject a new top and the distance it passes on to its own
    // children. parentObject already stands at its final top when it offers.
    const auto offer = [&](TrpComponent* parentObject, double parentPass) {
        auto* component = dynamic_cast<TrpReportComponent*>(parentObject);
        if (component == nullptr)
            return;
        const double parentBottom = parentObject->Top() + parentObject->Height();
        for (const QPointer<TrpComponent>& childPointer : component->ShiftChildren) {
            TrpComponent* child = childPointer.data();
            auto* childComponent = dynamic_cast<TrpReportComponent*>(child);
            if (child == nullptr || childComponent == nullptr)
                continue;
            const auto* view = dynamic_cast<TrpView*>(child);
            const TrpShiftMode mode = view != nullptr ? view->ShiftMode : smAlways;
            Move move;
            move.set = true;
            switch (mode) {
            // smAlways moves the child down by the parent's pass and passes on that amount plus
            // the child's own growth.
            case smAlways:
                move.top = child->Top() + parentPass;
                move.pass = parentPass + childComponent->ShiftAmount;
                break;
            // smDontShift leaves the child where it is but still passes the parent's pass on to
            // the objects below it.
            case smDontShift:
                move.top = child->Top();
                move.pass = parentPass + childComponent->ShiftAmount;
                break;
            // smWhenOverlapped moves the child only when the moved parent now covers it. Example:
            // a parent at 10 grown to height 50 ends at 60; a child at 40 moves to 60 and passes
            // 20 plus its own growth.
            case smWhenOverlapped:
                if (parentObject->IsBand() || child->Top() >= parentBottom) {
                    move.top = child->Top();
                    move.pass = childComponent->ShiftAmount;
                } else {
                    move.top = parentBottom;
                    move.pass = parentBottom - child->Top() + childComponent->ShiftAmount;
                }
                break;
            }
            Move& best = moves[child];
            // The larger pass wins, and a tie goes to the lower top. Example: when A grows by 10
            // and B by 25 and C lies below both with smAlways, C is offered +10 and +25 and moves
            // by 25 once.
            if (!best.set || move.pass > best.pass || (move.pass == best.pass && move.top > best.top))
                best = move;
        }
    };
    const std::vector<TrpComponent*> order = ObjectsByTop(*parent);
    // The band offers first, passing on the distance the caller gives.
    offer(parent, distance);
    for (TrpComponent* object : order) {
        const auto it = moves.find(object);
        if (it == moves.end())
            continue;
        object->SetTop(it->second.top);
        offer(object, it->second.pass);
    }
    // Growth is cleared so the next print of the band starts from zero.
    for (TrpComponent* object : order) {
        if (auto* component = dynamic_cast<TrpReportComponent*>(object))
            component->ShiftAmount = 0;
    }
}

void TrpEngine::FinishBand(TrpBand* band)
{
    TrpReport* report = Report();
    const std::vector<TrpComponent*> objects = band->Objects();
    if (band->Visible()) {
        // After-print events go out only for a visible band, but every original component gets its
        // own AfterPrint below.
        for (TrpComponent* object : objects) {
            report->CurObject = object->Name();
            report->DoAfterPrint(object);
        }
    }
    // Objects added during the run (vertical copies, subreports on the parent) go below.
    for (size_t i = 0; i < objects.size(); ++i) {
        if (band->OriginalObjectsCount >= 0 && static_cast<int32_t>(i) >= band->OriginalObjectsCount)
            break;
        if (auto* component = dynamic_cast<TrpReportComponent*>(objects[i]))
            component->AfterPrint();
    }
    report->DoAfterPrint(band);
    band->AfterPrint();
    // Added objects are taken from the end until only the original ones remain; the loop relies on
    // Detach removing the object from the band's list. -1 marks that the count is no longer being
    // tracked.
    if (band->OriginalObjectsCount != -1) {
        while (static_cast<int32_t>(band->Objects().size()) > band->OriginalObjectsCount)
            band->Objects().back()->Detach();
        band->OriginalObjectsCount = -1;
    }
}

// --- splitting a band across pages -------------------------------------------------------------

void TrpEngine::SplitBand(TrpBand* band)
{
    TrpReport* report = Report();
    TrpCustomPreviewPages* store = PreviewPages();
    // One entry per object still to be printed; fullHeight is the height the object still needs,
    // and index points into the visibility list.
    struct Piece {
        TrpComponent* object;
        TrpStretcheable* stretchable;
        double fullHeight;
        size_t index;         // in the band's objects
        bool printedAny = false;
        bool moved = false;   // moved down for the part being made
    };
    const std::vector<TrpComponent*> all = band->Objects();
    std::vector<bool> wasVisible;
    std::map<const TrpComponent*, size_t> indexOf;
    for (size_t i = 0; i < all.size(); ++i) {
        wasVisible.push_back(all[i]->Visible());
        indexOf.emplace(all[i], i);
    }
    std::vector<Piece> remaining;
    // Subreports are not split; they stay hidden in every part, since only printed pieces are made
    // visible again.
    for (TrpComponent* object : ObjectsByTop(*band)) {
        if (dynamic_cast<TrpSubreport*>(object) != nullptr)
            continue;
        Piece piece{object, dynamic_cast<TrpStretcheable*>(object), object->Height(), indexOf.at(object)};
        if (piece.stretchable != nullptr) {
            // Each stretchable starts its parts from the beginning, and SaveHeight holds the
            // height it still needs.
            piece.stretchable->InitPart();
            piece.stretchable->SaveHeight = object->Height();
        }
        remaining.push_back(piece);
    }
    // A band that fails part-way gets its height back; its objects show as they did however
    // the split ends.
    const double savedHeight = band->Height();
    // On a normal end the guard is dismissed and the last part's height stays; only an exception
    // restores the height the band had before.
    ScopeGuard heightOnFailure([band, savedHeight] { band->SetHeight(savedHeight); });
    const ScopeGuard restoreVisibility([&] {
        for (size_t i = 0; i < all.size(); ++i)
            all[i]->SetVisible(wasVisible[i]);
    });

    bool freshColumn = false;
    int32_t parts = 0;
    while (!remaining.empty() && !Terminated()) {
        // A hard limit on parts turns a split that never ends into an engine error naming the band
        // and the first object left.
        if (++parts > kMaxSplitParts)
            throw EEngineError(ResourceText(u"enSplitNoProgress", {Variant(band->Name()),
                                                                    Variant(remaining.front().object->Name())})
                                   .toStdString());
        // Object tops are in part-local coordinates, so space is also the boundary where this part
        // ends.
        const double space = FreeSpace();
        const double pageSpace = PageHeight() - FooterHeight();
        std::vector<const Piece*> printed;
        for (Piece& piece : remaining)
            piece.moved = false;
        // Pushes down the objects below above that overlap it horizontally; each object moves at
        // most once per part.
        const auto moveBelow = [&](const TrpComponent& above, double by) {
            const TrpRectArea area = AreaOf(above);
            for (Piece& other : remaining) {
                TrpComponent* object = other.object;
                if (object == &above || object->Top() <= above.Top() || other.moved)
                    continue;
                if (!area.InterceptsX(AreaOf(*object)))
                    continue;
                object->SetTop(object->Top() + by);
                other.moved = true;
            }
        };
        std::vector<Piece> next;
        for (Piece& piece : remaining) {
            TrpComponent* object = piece.object;
            const double top = object->Top();
            double full = piece.fullHeight;
            double unused = 0;
            bool more = false;
            if (piece.stretchable != nullptr) {
                piece.stretchable->SavedTop = top;
                // A stretchable starting inside the part is given the room left in it and draws
                // what fits; DrawPart returns the space it left unused.
                if (top < space) {
                    piece.stretchable->SetHeight(space - top);
                    unused = piece.stretchable->DrawPart();
                    more = piece.stretchable->HasNextDataPart();
                }
                // Taken after the part: an object whose content ends in it says what it needs.
                full = piece.stretchable->SaveHeight;
            }
            // An object printed whole here leaves the split; the tolerance keeps a rounding error
            // from sending it to the next part.
            if (top + full <= space + kRectAreaTolerance && !more) {
                object->SetHeight(full);
                printed.push_back(&piece);
                continue;
            }
            if (piece.stretchable != nullptr && top < space) {
                // What the part printed of it: a memo's frame and gaps come again on the next
                // part, so counting them as printed would leave its last lines out of the last
                // part's height, the more the more parts it has. The objects below keep their
                // distance from its bottom.
                const double printedPart = piece.stretchable->PrintedPartHeight(space - top, unused);
                // Example: space 300, a memo at 100 with 500 to print gets 200; if it printed 180,
                // the objects below move down by 20 and SaveHeight becomes 320 for the next part.
                moveBelow(*object, (space - top) - printedPart);
                // When the memo left its whole room unused it printed nothing: it moves to the
                // next part with its full height and is not shown here.
                if (std::fabs(unused - (space - top)) < kRectAreaTolerance) {
                    object->SetTop(space);
                    object->SetHeight(full);
                } else {
                    printed.push_back(&piece);
                    piece.stretchable->SaveHeight = full - printedPart;
                    piece.printedAny = true;
                }
                next.push_back(piece);
                continue;
            }
            object->SetHeight(full);
            // A plain object that does not fit but would fit on a page moves to the next part, and
            // the objects below move with it; one taller than a page prints here and runs off.
            if (full <= pageSpace) {
                if (top < space) {
                    moveBelow(*object, space - top);
                    object->SetTop(space);
                }
                next.push_back(piece);
            } else {
                printed.push_back(&piece);
            }
        }

        // A part on a fresh page or column that prints nothing would repeat for ever.
        if (printed.empty() && freshColumn && !next.empty())
            throw EEngineError(ResourceText(u"enSplitNoProgress", {Variant(band->Name()),
                                                                    Variant(next.front().object->Name())})
                                   .toStdString());

        double bottom = 0;
        // All objects are hidden and only those printed in this part are shown again, with the
        // visibility each had before the split.
        for (TrpComponent* object : all)
            object->SetVisible(false);
        for (const Piece* piece : printed) {
            TrpComponent* object = piece->object;
            object->SetVisible(wasVisible[piece->index]);
            bottom = std::max(bottom, object->Top() + object->Height());
        }
        band->SetHeight(bottom);
        // Only on the last part are bottom-aligned objects and smMaxHeight objects fitted to the
        // part's height.
        if (next.empty()) {
            for (const Piece* piece : printed) {
                TrpComponent* object = piece->object;
                if (object->GetAlign() == baBottom)
                    object->SetTop(bottom - object->Height());
                auto* stretchable = dynamic_cast<TrpStretcheable*>(object);
                if (stretchable != nullptr && stretchable->StretchMode == smMaxHeight)
                    stretchable->SetHeight(bottom - stretchable->Top());
            }
        }
        band->SetLeft(CurX);
        band->SetTop(CurY);
        // A part with nothing printed is not stored, but CurY still advances by its bottom.
        if (!printed.empty())
            store->AddObject(band);
        CurY += bottom;
        remaining = std::move(next);
        if (!remaining.empty()) {
            // The UI gets to process events between parts unless the report runs in thread-safe
            // mode.
            if (!report->EngineOptions().EnableThreadSafe)
                ReportServices::Ui().ProcessEvents();
            NewColumn();
            curBand_ = band;
            freshColumn = true;
            for (Piece& piece : remaining) {
                TrpComponent* object = piece.object;
                // Tops move into the next part's coordinates by subtracting this part's space,
                // never going above 0; stretchables take back the height they still need.
                object->SetTop(std::max(0.0, object->Top() - space));
                if (piece.stretchable != nullptr)
                    object->SetHeight(piece.stretchable->SaveHeight);
            }
        }
    }
    heightOnFailure.Dismiss();
}

void TrpEngine::CheckSuppress(TrpBand* band)
{
    bool any = false;
    // Every memo with SuppressRepeated has its suppression reset, even when the band then returns
    // early.
    for (TrpComponent* object : band->Objects()) {
        auto* memo = dynamic_cast<TrpCustomMemoView*>(object);
        if (memo != nullptr && memo->SuppressRepeated) {
            memo->ResetSuppress();
            any = true;
        }
    }
    // Bands with vertical bands are not prepared again here.
    if (!any || band->HasVBands)
        return;
    // The first preparation is finished before the second, so its added objects are removed and
    // its after-print events run before BeforePrint runs again.
    FinishBand(band);
    // The band's own line numbers are restored, since NewColumn may have shown headers with
    // theirs.
    CurLine = band->LineN;
    CurLineThrough = band->LineThrough;
    {
        SecondScriptCall = true;
        // The guard clears SecondScriptCall even when PrepareBand throws.
        const ScopeGuard prepared([this] { SecondScriptCall = false; });
        PrepareBand(band);
    }
    band->StretchedHeight = band->Height();
}

// --- pages and columns -------------------------------------------------------------------------

void TrpEngine::AddPage()
{
    TrpCustomPreviewPages* store = PreviewPages();
    // The footer height kept from the last page is cleared for the new page.
    prevFooterHeight_ = 0;
    store->AddPage(page_);
    CurY = 0;
    auto* overlay = dynamic_cast<TrpOverlay*>(PageBand(TrpOverlay::Class()));
    // An overlay not printed on top goes first, under everything, and CurY goes back to 0 so it
    // takes no space.
    if (overlay != nullptr && !overlay->PrintOnTop) {
        ShowBand(overlay);
        CurY = 0;
    }
    firstColumnY_ = 0;
    const double savedX = CurX;
    // A repeated header shows its own line numbers; the band whose break started this page
    // still has to see its own afterwards (its child, its totals).
    const int32_t savedLine = CurLine;
    const int32_t savedLineThrough = CurLineThrough;
    for (int i = 0; i < headerList_.Count(); ++i) {
        TrpHeaderListItem& entry = headerList_.Items(i);
        TrpBand* band = entry.Band.data();
        // CurX is set from each entry before the skip checks, so it ends at the last entry's left
        // until it is restored below.
        CurX = entry.Left;
        if (band == nullptr || band == startNewPageBand_)
            continue;
        if (auto* pageHeader = dynamic_cast<TrpPageHeader*>(band)) {
            // On the first page, a page header that does not print there is replaced by its child,
            // and only when PrintChildIfInvisible is set.
            if (isFirstPage_ && !pageHeader->PrintOnFirstPage) {
                if (!pageHeader->PrintChildIfInvisible)
                    continue;
                band = pageHeader->Child();
                if (band == nullptr)
                    continue;
            }
        }
        const bool isHeader = dynamic_cast<TrpHeader*>(band) != nullptr;
        // Headers belonging to an open keep block are left out, since the block brings them along,
        // unless the keep has a footer.
        if (((isHeader && keep_.Header) || entry.IsInKeepList) && !keep_.Footer)
            continue;
        // The header whose own break started this page is not printed again by the header list.
        if (isHeader && (dontShowHeaders_ || band == lastBandOnPage_))
            continue;
        if (dynamic_cast<TrpGroupHeader*>(band) != nullptr && dontShowHeaders_)
            continue;
        const bool isPageHeader = IsPageHeaderBand(band);
        const bool isTitle = dynamic_cast<TrpReportTitle*>(band) != nullptr;
        // The title prints once: its entry goes before it is shown, so that a page it breaks
        // (it may go on over the next pages) does not print it again.
        if (isTitle)
            headerList_.Items(i).Band = nullptr;
        // The page before showing tells whether the band broke the page while being shown.
        const int32_t pageBefore = store->CurPage;
        // Overflow marks the band as shown again on a new page; the guard clears it however
        // ShowBand ends.
        band->Overflow = true;
        CurLine = band->LineN;
        CurLineThrough = band->LineThrough;
        {
            const ScopeGuard shown([band] { band->Overflow = false; });
            // The flags are restored when the block ends, so ShowBand sees them only for this
            // band.
            const auto fromAddPage = SetForScope(callFromAddPage_, true);
            const auto fromPHeader = SetForScope(callFromPHeader_, isPageHeader);
            const auto title = SetForScope(titleOutput_, isTitle);
            ShowBand(band);
        }
        if (isTitle && isFirstBand_)
            titlePrinted_ = true;
        // Columns of this page start below the page header.
        if (isPageHeader)
            firstColumnY_ = band->StretchedHeight;
        // A title that went on over the next pages: the page it ends on has its headers already.
        if (store->CurPage != pageBefore)
            break;
    }
    CurX = savedX;
    CurLine = savedLine;
    CurLineThrough = savedLineThrough;
}

void TrpEngine::EndPage()
{
    TrpCustomPreviewPages* store = PreviewPages();
    // A row broken off by other bands (its details, a child) stays on this page with its totals.
    if (!movingRow_)
        ReleaseRowTotals();
    // While the summary is being shown, a page it breaks does not get another column footer.
    if (!callFromEndPage_)
        ShowColumnFooter();
    if (!isLastPage_) {
        // A page that is not the last starts again from the first column at the page's left.
        CurX = pageCurX_;
        CurColumn = 1;
    }
    if (isLastPage_ && !callFromEndPage_) {
        {
            // The flag keeps a page break inside the summary from showing the summary again on the
            // next page.
            const auto inSummary = SetForScope(callFromEndPage_, true);
            ShowBand(PageBand(TrpReportSummary::Class()));
        }
        if (page_ != nullptr && page_->EndlessHeight) {
            // A page with endless height is given its full height plus margins, converted from
            // millimetres.
            ResizeCurrentPage(PageWidth + (page_->LeftMargin + page_->RightMargin) * kPixelsPerMillimetre,
                              PageHeight() + (page_->TopMargin + page_->BottomMargin) * kPixelsPerMillimetre);
        }
    }

    if (auto* footer = dynamic_cast<TrpPageFooter*>(PageBand(TrpPageFooter::Class()))) {
        // The footer is placed at the bottom of the page whatever CurY was.
        CurY = PageHeight() - footer->Height();
        // prevFooterHeight_ keeps the footer height only when the last page prints its footer.
        prevFooterHeight_ =
            isLastPage_ && footer->PrintOnLastPage && !callFromEndPage_ ? footer->Height() : 0;
        // The footer is prepared even on pages where it does not print, so its events and data run
        // on every page.
        PrepareBand(footer);
        if (footer->Visible()) {
            const bool notHere = (isFirstPage_ && !footer->PrintOnFirstPage)
                                 || (isLastPage_ && !footer->PrintOnLastPage && !callFromEndPage_);
            if (notHere) {
                FinishBand(footer);
            } else {
                footer->SetLeft(0);
                footer->SetTop(CurY);
                // A footer already stored on this page is not added again.
                if (!store->BandExists(footer))
                    store->AddObject(footer);
                CurY += footer->Height();
                FinishBand(footer);
                aggregates_.Reset(footer);
            }
        } else {
            FinishBand(footer);
        }
    }

    // An overlay printed on top comes after the footer, so it is drawn over every band; CurY is
    // kept around it.
    if (auto* overlay = dynamic_cast<TrpOverlay*>(PageBand(TrpOverlay::Class())); overlay != nullptr && overlay->PrintOnTop) {
        const double savedY = CurY;
        CurY = 0;
        PrepareBand(overlay);
        if (overlay->Visible()) {
            overlay->SetLeft(0);
            overlay->SetTop(0);
            store->AddObject(overlay);
        }
        FinishBand(overlay);
        CurY = savedY;
    }
    isFirstPage_ = false;
}

void TrpEngine::NewPage()
{
    TrpCustomPreviewPages* store = PreviewPages();
    TrpCustomOutline* outline = store->Outline();
    const QPointer<TrpBand> band = curBand_;
    const double bandHeight = band != nullptr ? band->Height() : 0;
    // A keep block that would no longer fit even on an empty page is given up. Example: a block
    // starting at 100 with CurY 900 and a band of 200 needs 1000, more than the 950 a 1000-high
    // page with a 50 footer leaves.
    if (keep_.Open && CurY - keep_.Start.CurY + bandHeight > PageHeight() - FooterHeight()) {
        // Higher than a page: the block is given up and breaks where it stands.
        CloseKeep();
        aggregates_.EndKeep();
    }
    TrpBand* takenHeader = nullptr;
    auto* keptDataBand = dynamic_cast<TrpDataBand*>(keep_.Band.data());
    if (keep_.Open) {
        // The kept data band's last value is taken out of its aggregates before the block moves,
        // and added back once it is placed.
        if (keep_.Footer && keptDataBand != nullptr)
            aggregates_.DeleteValue(keptDataBand);
        // The block's objects are cut from this page and pasted below the headers of the next one.
        store->CutObjects(keep_.Start.Position);
        // The header moves with the block only when the block holds it (a kept header with the
        // first record); a block that starts below it (a group kept together) moves under the
        // header the new page repeats.
        auto* dataBand = dynamic_cast<TrpDataBand*>(band.data());
        if (keep_.Header && dataBand != nullptr && dataBand->Header != nullptr &&
            std::fabs(store->GetLastY(0) - CurY) >= 1e-4) {
            takenHeader = dataBand->Header;
            // The header is taken out of the list so the new page does not print it; the block
            // brings its own copy.
            headerList_.RemoveItem(takenHeader);
        }
    }
    // EndPage and AddPage see the band that caused the break, and AddPage skips printing it as a
    // header.
    lastBandOnPage_ = band;
    EndPage();
    if (page_ != nullptr && page_->EndlessHeight) {
        // An endless page ends just below its content: footer, CurY and margins.
        ResizeCurrentPage(PageWidth + (page_->LeftMargin + page_->RightMargin) * kPixelsPerMillimetre,
                          FooterHeight() + CurY + (page_->TopMargin + page_->BottomMargin) * kPixelsPerMillimetre);
    }
    AddPage();
    lastBandOnPage_ = nullptr;
    if (keep_.Open) {
        aggregates_.EndKeep();
        // The block is pasted at the CurY left by the repeated headers; outline items and anchors
        // from the block move by the same amount, rounded.
        store->PasteObjects(0, CurY);
        outline->ShiftItems(keep_.Start.Outline, RoundedTop(CurY));
        store->ShiftAnchors(keep_.Start.Anchor, RoundedTop(CurY));
        // CurY goes on from the bottom of the pasted block.
        CurY = store->GetLastY(0);
        if (keep_.Footer && keptDataBand != nullptr)
            aggregates_.AddValue(keptDataBand, 0);
        auto* header = dynamic_cast<TrpHeader*>(takenHeader);
        if (header != nullptr && header->ReprintOnNewPage)
            headerList_.AddItem(header, false, pageCurX_);
    }
    // The keep block is always closed after a page break, and its start is cleared.
    CloseKeep();
    keep_.Start.CurY = 0;
    // A page outline text adds a root-level outline item for every new page.
    if (page_ != nullptr && !page_->OutlineText.trimmed().isEmpty()) {
        TrpReport* report = Report();
        report->CurObject = page_->Name();
        outline->LevelRoot();
        outline->AddItem(report->Calc(page_->OutlineText).ToString(), 0);
    }
    // curBand_ is restored because AddPage shows bands, and PrepareBand sets curBand_ to each of
    // them.
    curBand_ = band;
}

void TrpEngine::NewColumn()
{
    const int32_t columns = page_ != nullptr ? page_->Columns() : 0;
    // Without a page the column count is 0, so every column break becomes a page break, as does
    // one from the last column.
    if (CurColumn >= columns) {
        NewPage();
        return;
    }
    TrpCustomPreviewPages* store = PreviewPages();
    TrpCustomOutline* outline = store->Outline();
    const QPointer<TrpBand> band = curBand_;
    auto* keptDataBand = dynamic_cast<TrpDataBand*>(keep_.Band.data());
    if (keep_.Open) {
        if (keep_.Footer && keptDataBand != nullptr)
            aggregates_.DeleteValue(keptDataBand);
        store->CutObjects(keep_.Start.Position);
        // After cutting the block, CurY goes back to the lowest object left in the current column.
        CurY = store->GetLastY(CurX);
    }
    lastBandOnPage_ = band;
    ShowColumnFooter();
    StartColumn();
    lastBandOnPage_ = nullptr;
    if (keep_.Open) {
        aggregates_.EndKeep();
        // The block is pasted in the new column at its CurX, below the headers StartColumn
        // repeated.
        store->PasteObjects(CurX, CurY);
        outline->ShiftItems(keep_.Start.Outline, RoundedTop(CurY));
        store->ShiftAnchors(keep_.Start.Anchor, RoundedTop(CurY));
        CurY = store->GetLastY(CurX);
        if (keep_.Footer && keptDataBand != nullptr)
            aggregates_.AddValue(keptDataBand, 0);
    }
    CloseKeep();
    curBand_ = band;
}

void TrpEngine::StartColumn()
{
    TrpCustomPreviewPages* store = PreviewPages();
    ++CurColumn;
    double x = 0;
    // Column positions are texts in millimetres, and a comma counts as a decimal point. Example:
    // "12,5" becomes 12.5 mm; a missing or unreadable entry leaves the column at 0.
    const QStringList& positions = page_->ColumnPositions();
    if (CurColumn - 1 < positions.size()) {
        QString text = positions[CurColumn - 1].trimmed();
        text.replace(u',', u'.');
        bool ok = false;
        const double millimetres = text.toDouble(&ok);
        if (ok && std::isfinite(millimetres))
            x = millimetres * kPixelsPerMillimetre;
    }
    // Columns start below the page header, at the height AddPage recorded.
    CurY = firstColumnY_;
    for (int i = 0; i < headerList_.Count(); ++i) {
        TrpHeaderListItem& entry = headerList_.Items(i);
        TrpBand* band = entry.Band.data();
        CurX = entry.Left + x;
        // Page headers, the band that caused the break, kept entries and every header while a kept
        // header moves are not repeated in a column.
        if (band == nullptr || IsPageHeaderBand(band) || band == lastBandOnPage_ || entry.IsInKeepList || keep_.Header)
            continue;
        // Each header is shown with its child chain; the depth limit stops a chain that loops back
        // on itself.
        for (int depth = 0; band != nullptr && depth < 1000; ++depth) {
            band->Overflow = true;
            PrepareBand(band);
            if (band->Visible()) {
                band->SetLeft(CurX);
                band->SetTop(CurY);
                store->AddObject(band);
                CurY += band->Height();
            }
            FinishBand(band);
            band->Overflow = false;
            band = band->Visible() || band->PrintChildIfInvisible ? band->Child() : nullptr;
        }
    }
    // The column's own left comes from the page's left plus the column position, whatever the last
    // header entry set.
    CurX = pageCurX_ + x;
}

void TrpEngine::ShowColumnFooter()
{
    TrpBand* footer = PageBand(TrpColumnFooter::Class());
    if (footer == nullptr)
        return;
    PrepareBand(footer);
    if (footer->Visible()) {
        // The column footer's left is relative to the page's left.
        footer->SetLeft(CurX - pageCurX_);
        footer->SetTop(CurY);
        PreviewPages()->AddObject(footer);
        CurY += footer->Height();
    }
    FinishBand(footer);
    // Aggregates that sum into the column footer start again for the next column.
    aggregates_.Reset(footer);
}

// --- keep-together -----------------------------------------------------------------------------

void TrpEngine::StartKeep(TrpBand* band, int32_t position)
{
    // A keep block never nests, and none opens for the first band.
    if (keep_.Open || isFirstBand_)
        return;
    TrpCustomPreviewPages* store = PreviewPages();
    keep_.Band = band;
    // A position of 0 means the current end of the preview pages; the outline and anchor positions
    // are taken so that a move can shift what the block added.
    keep_.Start = {CurY, position != 0 ? position : store->GetCurPosition(), store->Outline()->GetCurPosition(),
                   store->GetAnchorCurPosition()};
    // A pending continued start overrides the start just taken, and is used once.
    if (continuedStart_.Pending) {
        keep_.Start = continuedStart_.Start;
        continuedStart_.Pending = false;
    }
    keep_.Open = true;
    aggregates_.StartKeep();
}

void TrpEngine::EndKeep(TrpBand* band)
{
    // Only the band that opened the block closes it; an end from any other band is ignored.
    if (!keep_.Open || keep_.Band != band)
        return;
    CloseKeep();
    aggregates_.EndKeep();
}

void TrpEngine::BreakAllKeep()
{
    if (!keep_.Open)
        return;
    CloseKeep();
    aggregates_.EndKeep();
}

// Headers entered while the block was open are left out of a new page only while the block
// moves there holding them; once it is closed they repeat on every later page or column.
void TrpEngine::CloseKeep()
{
    // The three fields are reset together, and the kept header entries go back to being ordinary
    // ones.
    keep_.Open = false;
    keep_.Header = false;
    headerList_.ReleaseKeptItems();
}
