// Prepared pages as page objects: rebuilding a page from its element, the page cache, page
// sizes, the preview's page editing, appending another report's pages, and what happens under
// the mouse in the preview.

#include "rpPreviewPages.h"

#include "rpPreviewPages_internal.h"

#include "report/core/Cursors.h"
#include "report/core/PropertyRegistry.h"
#include "report/core/Services.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"
#include "report/model/rpStreams.h"
#include "report/model/rpXML.h"
#include "report/model/rpXMLSerializer.h"

#include <QUrl>

#include <algorithm>

using previewpages::IntProp;

// --- the page list -----------------------------------------------------------------------------

int32_t TrpPreviewPages::GetCount()
{
    // Each child of the "previewpages" root element is one prepared page, so the child count is
    // the page count.
    return RootItem(QStringLiteral("previewpages"))->Count();
}

// The element name decides how the page is rebuilt: either a whole-page class name, or "pageN",
// which names a source page that the element's contents modify.
QString TrpPreviewPages::PageElementName(int32_t index) const
{
    return PageItem(index)->Name();
}

bool TrpPreviewPages::IsWholePage(QStringView elementName)
{
    // The match ignores case. Elements with these two names hold a complete page. Any other
    // element name is read by SourceIndexOf.
    return elementName.compare(u"TrpReportPage", Qt::CaseInsensitive) == 0
           || elementName.compare(u"TrpDMPPage", Qt::CaseInsensitive) == 0;
}

// TrpReportPage is built directly. TrpDMPPage comes from the property registry's factory, and the
// made object must be a TrpReportPage. Ownership moves from the ScriptObject pointer to the
// returned one by release and rewrap. Any other name, an unregistered class or a made object of
// another type throws EClassNotFound with the name.
std::unique_ptr<TrpReportPage> TrpPreviewPages::NewWholePage(QStringView elementName)
{
    if (elementName.compare(u"TrpReportPage", Qt::CaseInsensitive) == 0)
        return std::make_unique<TrpReportPage>();
    if (IsWholePage(elementName)) {
        const RegisteredClass* registered = PropertyRegistry::Global().FindCreatable(elementName);
        if (registered != nullptr) {
            std::unique_ptr<ScriptObject> made = registered->Factory();
            if (auto* page = dynamic_cast<TrpReportPage*>(made.get())) {
                made.release();
                return std::unique_ptr<TrpReportPage>(page);
            }
        }
    }
    throw EClassNotFound(ResourceText(u"xrClassNotFound", {Variant(elementName.toString())}).toStdString());
}

// Accepts "page" in any case followed by one to five ASCII digits. For example, "Page12" gives 12,
// while "page", "page1a" and "page123456" give -1. Five digits cap the value at 99999, so the sum
// cannot overflow.
int32_t TrpPreviewPages::SourceIndexOf(QStringView elementName)
{
    if (!elementName.startsWith(u"page", Qt::CaseInsensitive))
        return -1;
    const QStringView digits = elementName.sliced(4);
    if (digits.isEmpty() || digits.size() > 5)
        return -1;
    int32_t index = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        index = index * 10 + (c.unicode() - u'0');
    }
    return index;
}

// --- rebuilding ------------------------------------------------------------------------------

const TrpComponent& TrpPreviewPages::Prototype(TrpComponent* source)
{
    // Prototypes are kept per source object. Each one is read once from the source's base text
    // with no parent and then owned by prototypes_. The reference stays valid while that entry
    // stays in the map. If the text cannot be read, TrpInvalidXMLException is thrown.
    const auto found = prototypes_.find(source);
    if (found != prototypes_.end())
        return *found->second;
    TrpXMLSerializer serializer;
    std::unique_ptr<TrpComponent> prototype(serializer.ReadComponentStr(nullptr, source->BaseName(), true));
    if (prototype == nullptr)
        throw TrpInvalidXMLException();
    const TrpComponent& result = *prototype;
    prototypes_.emplace(source, std::move(prototype));
    return result;
}

// Rebuilds the objects under an element and then descends into each new object's own children. An
// element whose name is in dictionary_ becomes a copy of that source's prototype with the element
// text applied on top. Any other element is read whole from its name and text.
void TrpPreviewPages::RebuildChildren(TrpXMLItem* item, TrpComponent* parent)
{
    TrpXMLSerializer serializer;
    for (int i = 0; i < item->Count(); ++i) {
        TrpXMLItem* child = item->Items(i);
        TrpComponent* object = nullptr;
        if (TrpComponent* source = dictionary_.GetObject(child->Name())) {
            // The source as its base text reads, copied, with the element's differences on top.
            object = serializer.CloneComponent(Prototype(source), parent, true);
            serializer.ApplyComponentStr(object, child->Text(), true);
            // The object takes the source's name, and the element name is kept as the alias.
            object->SetName(source->Name());
            object->SetAliasName(child->Name());
            // An empty picture is filled from pictureCache_ instead of being carried in every page
            // element.
            if (auto* picture = dynamic_cast<TrpPictureView*>(object); picture != nullptr && picture->Picture().IsEmpty())
                pictureCache_->GetPicture(picture);
        } else {
            // Without a dictionary source, the element name and its text, joined by a space, must
            // form a complete component text.
            object = serializer.ReadComponentStr(parent, child->Name() + u' ' + child->Text(), true);
        }
        if (object != nullptr)
            RebuildChildren(child, object);
    }
}

std::unique_ptr<TrpReportPage> TrpPreviewPages::RebuildPage(TrpXMLItem* item)
{
    // The element may have been unloaded to the file cache, so it is loaded before anything is
    // read from it.
    xmlDoc_->LoadItem(item);
    // A page of a hostile file could hold millions of objects; no prepared page does.
    CheckReportObjects(*item);
    const QString& name = item->Name();
    if (IsWholePage(name)) {
        std::unique_ptr<TrpReportPage> page = NewWholePage(name);
        TrpXMLSerializer serializer;
        // The serializer reads with the document's old-format setting, so older files still
        // rebuild.
        serializer.OldFormat = xmlDoc_->OldVersion();
        // Names are looked up in an empty owner: a prepared page holds many objects of one
        // name (every row's memos), and each element is an object of its own.
        TrpComponent noObjects;
        serializer.SetOwner(&noObjects);
        serializer.ReadRootComponent(page.get(), item);
        xmlDoc_->ReleaseItem(item);
        return page;
    }
    // The page differs from a source page. Its index must name an existing entry in sourcePages_,
    // or the file is rejected.
    const int32_t sourceIndex = SourceIndexOf(name);
    if (sourceIndex < 0 || static_cast<size_t>(sourceIndex) >= sourcePages_.size())
        throw TrpInvalidXMLException();
    const TrpReportPage& source = *sourcePages_[static_cast<size_t>(sourceIndex)];
    TrpXMLSerializer serializer;
    // The source page is cloned without a parent. The clone must be a TrpReportPage, and ownership
    // moves to the returned pointer.
    std::unique_ptr<TrpComponent> made(serializer.CloneComponent(source, nullptr, true));
    auto* page = dynamic_cast<TrpReportPage*>(made.get());
    if (page == nullptr)
        throw TrpInvalidXMLException();
    made.release();
    std::unique_ptr<TrpReportPage> owned(page);
    // The source's name is set explicitly on the clone before its children are rebuilt from the
    // element.
    page->SetName(source.Name());
    RebuildChildren(item, page);
    // A page read from a file for this is dropped again: the rebuilt page is what is kept.
    xmlDoc_->ReleaseItem(item);
    return owned;
}

// --- the page cache --------------------------------------------------------------------------

void TrpPreviewPages::ClearPageCache()
{
    // Only the rebuilt pages go here; their XML elements stay as they are. ReleasePageCache also
    // unloads those elements.
    pageCache_.clear();
    cachedBytes_ = 0;
    // Whatever empties the cache may have changed the pages: their objects are counted again.
    pageObjects_.clear();
}

// Estimates the memory of a rebuilt page. Each object and the page itself count as one fixed unit,
// memo text adds two bytes per character and pictures add their data size. For example, a page
// with two 10-character memos costs 3 units plus 40 bytes.
qint64 TrpPreviewPages::RebuiltPageBytes(const TrpReportPage& page)
{
    qint64 bytes = kRebuiltObjectBytes;
    for (const TrpComponent* object : page.AllObjects()) {
        bytes += kRebuiltObjectBytes;
        if (const auto* memo = dynamic_cast<const TrpCustomMemoView*>(object))
            bytes += memo->Memo().Text().size() * qsizetype(sizeof(QChar));
        else if (const auto* picture = dynamic_cast<const TrpPictureView*>(object))
            bytes += picture->Picture().Data().size();
    }
    return bytes;
}

void TrpPreviewPages::MovePageToCacheFront(size_t position)
{
    // Rotation moves the entry at position to the front and keeps the rest in order. For example,
    // [A,B,C,D] at position 2 becomes [C,A,B,D]. The vector thus runs from most to least recently
    // used, so the back is the first one evicted.
    std::rotate(pageCache_.begin(), pageCache_.begin() + static_cast<std::ptrdiff_t>(position),
                pageCache_.begin() + static_cast<std::ptrdiff_t>(position) + 1);
}

void TrpPreviewPages::InsertIntoCache(int32_t index, std::unique_ptr<TrpReportPage> page)
{
    const qint64 bytes = RebuiltPageBytes(*page);
    pageCache_.insert(pageCache_.begin(), CachedPage{index, std::move(page), bytes});
    cachedBytes_ += bytes;
    TrpReport* report = Report();
    // PagesInCache is used, raised to at least 1, or 1 when there is no report.
    const size_t limit = static_cast<size_t>(std::max(report != nullptr ? report->PreviewOptions().PagesInCache : 1, 1));
    // The pages behind the newest one are kept while they fit the budget by bytes: a page
    // costs far more rebuilt than in the store, and a long report shown page after page
    // would otherwise hold PagesInCache of them. The newest always stays.
    while (pageCache_.size() > 1 &&
           (pageCache_.size() > limit || cachedBytes_ - pageCache_.front().Bytes > pageCacheBudget_)) {
        const int32_t dropped = pageCache_.back().Index;
        cachedBytes_ -= pageCache_.back().Bytes;
        pageCache_.pop_back();
        // The evicted page's element may also go to the file cache, since its rebuilt copy no
        // longer holds the data.
        UnloadPageItem(dropped);
    }
}

void TrpPreviewPages::UnloadPageItem(int32_t index)
{
    // A large report keeps in memory only the cached pages and those never unloaded.
    const TrpReport* report = Report();
    // Nothing is unloaded unless the report uses the file cache, the index is valid and the
    // element allows unloading. ModifyPage marks edited pages so that they are never unloaded.
    if (report == nullptr || !report->EngineOptions().UseFileCache || index < 0 || index >= GetCount())
        return;
    TrpXMLItem* item = PageItem(index);
    if (!item->Unloadable())
        return;
    try {
        xmlDoc_->UnloadItem(item);
    } catch (const platform::Exception&) {
        // It stays in memory.
    }
}

void TrpPreviewPages::ReleasePageCache()
{
    // The indices are copied first because ClearPageCache empties the vector they come from.
    std::vector<int32_t> held;
    for (const CachedPage& cached : pageCache_)
        held.push_back(cached.Index);
    ClearPageCache();
    for (const int32_t index : held)
        UnloadPageItem(index);
}

TrpReportPage* TrpPreviewPages::GetPage(int32_t index)
{
    // An empty list gives nullptr.
    if (GetCount() == 0)
        return nullptr;
    // While the engine runs a page may still grow: it is always rebuilt.
    if (!EngineRunning()) {
        for (size_t i = 0; i < pageCache_.size(); ++i) {
            if (pageCache_[i].Index == index) {
                // On a hit, the page moves to the front, so it becomes the last candidate for
                // eviction.
                MovePageToCacheFront(i);
                return pageCache_.front().Page.get();
            }
        }
    }
    // On a miss, the page is rebuilt from its element, its children are aligned, and it is put at
    // the cache front. The returned pointer is owned by the cache. A later GetPage may evict it,
    // and ClearPageCache frees it.
    std::unique_ptr<TrpReportPage> page = RebuildPage(PageItem(index));
    page->AlignChildren();
    InsertIntoCache(index, std::move(page));
    return pageCache_.front().Page.get();
}

const TrpReportPage* TrpPreviewPages::PageLayout(int32_t index)
{
    // A page that differs from a source page takes its layout from that source without being
    // rebuilt. Only whole pages need GetPage.
    if (index < 0 || index >= GetCount())
        return nullptr;
    const TrpXMLItem* item = PageItem(index);
    if (IsWholePage(item->Name()))
        return GetPage(index);
    const int32_t sourceIndex = SourceIndexOf(item->Name());
    if (sourceIndex >= 0 && static_cast<size_t>(sourceIndex) < sourcePages_.size())
        return sourcePages_[static_cast<size_t>(sourceIndex)].get();
    return nullptr;
}

QPoint TrpPreviewPages::GetPageSize(int32_t index)
{
    // Width and height are rounded to device units. Without a layout, the result is (0,0).
    const TrpReportPage* page = PageLayout(index);
    if (page == nullptr)
        return QPoint(0, 0);
    return QPoint(RoundToDevice(page->Width()), RoundToDevice(page->Height()));
}

// --- page editing ----------------------------------------------------------------------------

void TrpPreviewPages::AddEmptyPage(int32_t index)
{
    // The new element copies only the name of the page at index, so it rebuilds either as a bare
    // copy of the same source page or as a default whole page. index must name an existing page.
    // The cache is cleared because it is keyed by index.
    if (GetCount() == 0)
        return;
    TrpXMLItem* pages = RootItem(QStringLiteral("previewpages"));
    auto item = std::make_unique<TrpXMLItem>();
    item->SetName(pages->Items(index)->Name());
    pages->InsertItem(index, item.release());
    ClearPageCache();
}

void TrpPreviewPages::DeletePage(int32_t index)
{
    // At least one page is always kept.
    if (GetCount() <= 1)
        return;
    delete PageItem(index);
    // A value of -1 makes the object total be counted again.
    totalObjects_ = -1;
    ClearPageCache();
}

void TrpPreviewPages::WriteWholePage(TrpXMLItem* item, TrpReportPage* page)
{
    TrpXMLSerializer serializer;
    // The page is written complete, with its properties and all its objects, into the given
    // element.
    serializer.WriteRootComponent(page, true, item);
}

void TrpPreviewPages::ModifyPage(int32_t index, TrpReportPage* page)
{
    if (page == nullptr)
        return;
    TrpXMLItem* item = PageItem(index);
    // The element is loaded, marked so it is never unloaded (so the edit stays in memory), and
    // emptied before the edited page is written in.
    xmlDoc_->LoadItem(item);
    item->SetUnloadable(false);
    item->Clear();
    // Written before the cache goes: the page is usually one of its objects.
    WriteWholePage(item, page);
    totalObjects_ = -1;
    ClearPageCache();
}

void TrpPreviewPages::AddFrom(TrpReport& report)
{
    TrpCustomPreviewPages* other = report.PreviewPages();
    // Nothing happens when the other report has no preview pages or when it shares this one.
    if (other == nullptr || other == this)
        return;
    // base is the count before appending, and the anchors and outline items of the other report
    // are shifted by it.
    const int32_t base = GetCount();
    pagesItem_ = RootItem(QStringLiteral("previewpages"));
    totalObjects_ = -1;
    for (int32_t i = 0; i < other->GetCount(); ++i) {
        // Each page is rebuilt by the other report and stored here as a whole page, so it does not
        // depend on this report's source pages.
        TrpReportPage* page = other->GetPage(i);
        if (page == nullptr)
            continue;
        WriteWholePage(pagesItem_->Add(), page);
    }
    if (auto* pages = dynamic_cast<TrpPreviewPages*>(other)) {
        TrpXMLItem* anchors = RootItem(QStringLiteral("anchors"));
        TrpXMLItem* theirs = pages->RootItem(QStringLiteral("anchors"));
        for (int i = 0; i < theirs->Count(); ++i) {
            TrpXMLItem* anchor = anchors->Add(QStringLiteral("item"));
            anchor->SetText(theirs->Items(i)->Text());
            // Example: with base 10, an anchor on page 3 lands on page 13.
            anchor->SetProp(u"page", previewpages::IntText(int64_t{IntProp(anchor, u"page")} + base));
        }
    }
    TrpCustomOutline* from = other->Outline();
    TrpCustomOutline* to = Outline();
    if (from != nullptr && to != nullptr) {
        from->LevelRoot();
        to->LevelRoot();
        // The lambda takes itself as an argument so it can recurse over outline levels. For each
        // item, the source descends into the item's children and comes back up afterwards.
        const auto copyLevel = [&](const auto& self) -> void {
            const int32_t count = from->GetCount();
            for (int32_t i = 0; i < count; ++i) {
                QString text;
                int32_t page = 0;
                int32_t top = 0;
                from->GetItem(i, text, page, top);
                // CurPage holds the shifted page, base + page. For example, page 2 with base 10
                // becomes 12.
                CurPage = base + page;
                to->AddItem(text, top);
                from->LevelDown(i);
                self(self);
                from->LevelUp();
                to->LevelUp();
            }
        };
        copyLevel(copyLevel);
    }
    if (other->GetCount() > 0) {
        // The other report's last page is made current just long enough to read its last Y
        // position, and then CurPage is set back to -1.
        other->CurPage = other->GetCount() - 1;
        lastY_ = other->GetLastY(0);
        other->CurPage = -1;
    }
    ClearPageCache();
}

// --- the mouse -----------------------------------------------------------------------------

void TrpPreviewPages::ObjectOver(int32_t index, int32_t x, int32_t y, int32_t button, uint32_t shift, double scale,
                                 int32_t offsetX, int32_t offsetY, bool click, int32_t& cursor, bool doubleClick)
{
    // Nothing reacts while the engine runs or when the index is out of range.
    if (index < 0 || index >= GetCount() || EngineRunning())
        return;
    // A click handler may empty the page cache (and free the page) or close the report's
    // window (and free the report): both are watched.
    const QPointer<TrpReport> report = Report();
    const QPointer<TrpReportPage> page = GetPage(index);
    if (page == nullptr || report == nullptr)
        return;
    TrpCustomPreview* preview = report->Preview();
    const bool reportHints = preview != nullptr && preview->UseReportHints;

    // With mirrored margins, odd indices (the second, fourth and later pages) use the right margin
    // as their left.
    const double leftMargin = page->MirrorMargins && index % 2 == 1 ? page->RightMargin : page->LeftMargin;
    const int left0 = RoundToDevice(offsetX + scale * leftMargin * kPixelsPerMillimetre);
    const int top0 = RoundToDevice(offsetY + page->TopMargin * kPixelsPerMillimetre * scale);
    // Both progress messages are cleared first, so text left from an object under the mouse
    // earlier does not stay.
    report->SetProgressMessage(QString(), false);
    report->SetProgressMessage(QString(), true);

    const auto contains = [&](const TrpComponent& object) {
        const int left = RoundToDevice(object.AbsLeft() * scale) + left0;
        const int top = RoundToDevice(object.AbsTop() * scale) + top0;
        const int right = RoundToDevice((object.AbsLeft() + object.Width()) * scale) + left0;
        const int bottom = RoundToDevice((object.AbsTop() + object.Height()) * scale) + top0;
        // The rectangle is half-open: a point on the right or bottom edge is outside.
        return x >= left && x < right && y >= top && y < bottom;
    };

    QPointer<TrpGroupHeader> drill;
    const std::vector<TrpComponent*> objects = page->AllObjects();
    // Objects are walked from last to first, and the loop stops at the first view containing the
    // point.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        TrpComponent* object = *it;
        const bool inside = contains(*object);
        if (auto* group = dynamic_cast<TrpGroupHeader*>(object); group != nullptr && group->DrillDown && inside)
            drill = group;
        auto* view = dynamic_cast<TrpView*>(object);
        if (view == nullptr || !inside) {
            // Passing over a hinted view that does not contain the point clears the hint.
            if (view != nullptr && view->ShowHint && reportHints)
                preview->SetObjectHint(QString(), false);
            continue;
        }
        if (auto* group = dynamic_cast<TrpGroupHeader*>(view->Parent()); group != nullptr && group->DrillDown)
            drill = group;
        if (view->Cursor != crDefault)
            cursor = view->Cursor;
        // A link shows in the status line. It sets the hand cursor unless the view sets its own
        // cursor.
        if (!view->URL.isEmpty()) {
            report->SetProgressMessage(view->URL, false);
            if (view->Cursor == crDefault)
                cursor = crHandPoint;
        }
        if (!view->Hint.isEmpty() && view->ShowHint && reportHints) {
            // The hint's short part shows by the mouse, the long one in the status line.
            const qsizetype bar = view->Hint.indexOf(u'|');
            // Example: "Total|Sum of all rows" shows "Total" by the mouse and "Sum of all rows" in
            // the status line. Without a bar, both show the whole hint.
            const QString shortHint = bar < 0 ? view->Hint : view->Hint.left(bar);
            const QString longHint = bar < 0 ? view->Hint : view->Hint.mid(bar + 1);
            report->SetProgressMessage(longHint, true);
            preview->SetObjectHint(shortHint, true);
        }
        // A hover, or a click over a drill-down group, only raises OnMouseOverObject. A drill-down
        // click is handled after the loop.
        if (!click || drill != nullptr) {
            if (report->OnMouseOverObject)
                report->OnMouseOverObject(*view);
        } else {
            const QString url = view->URL;
            if (url.startsWith(u'@')) {
                bool ok = false;
                // "@5" turns the preview to page 5. At most 255 characters after the marker are
                // read.
                const int32_t number = url.mid(1, 255).trimmed().toInt(&ok);
                if (ok && preview != nullptr)
                    preview->SetPageNo(number);
            } else if (url.startsWith(u'#')) {
                if (const TrpXMLItem* anchor = FindAnchor(url.mid(1, 255)); anchor != nullptr && preview != nullptr)
                    preview->SetPosition(IntProp(anchor, u"page") + 1, IntProp(anchor, u"top"));
            } else if (!url.isEmpty()) {
                if (IsOpenableLink(url))
                    ReportServices::Ui().OpenUrl(QUrl(url));
            }
            bool modified = false;
            report->DoPreviewClick(view, button, shift, modified, doubleClick);
            // The click handler may have freed the report. The QPointer then reads null, and
            // nothing more is touched.
            if (report == nullptr)
                return;
            preview = report->Preview();
            if (modified && page != nullptr) {
                // A page the handler changed is written back while the QPointer shows it is still
                // alive, and then the preview redraws it.
                ModifyPage(index, page);
                if (preview != nullptr)
                    preview->InvalidatePage();
            }
        }
        break;
    }

    if (drill != nullptr) {
        cursor = crHandPoint;
        // A left click toggles the group's DrillName in DrillState, adding it if absent and
        // removing it if present, and the report is refreshed to show the change.
        if (click && button == kMouseButtonLeft) {
            const QString name = drill->DrillName;
            const qsizetype at = report->DrillState.indexOf(name);
            if (at < 0)
                report->DrillState.append(name);
            else
                report->DrillState.removeAt(at);
            // The handler of the mouse may have given the report another preview, or none.
            if (TrpCustomPreview* current = report->Preview())
                current->RefreshReport();
        }
    }
}
