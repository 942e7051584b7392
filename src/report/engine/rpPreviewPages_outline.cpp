// The outline of prepared pages and the dictionary of aliases.

#include "rpPreviewPages.h"

#include "rpPreviewPages_internal.h"

#include "rpEngine.h"

#include "report/model/rpRes.h"
#include "report/model/rpXML.h"

using previewpages::IntProp;
using previewpages::IntText;

// --- TrpOutline ------------------------------------------------------------------------------

const ScriptClassInfo& TrpOutline::Class()
{
    // Built once on first call: the script class record names TrpOutline and points to the record
    // of TrpCustomOutline.
    static const ScriptClassInfo info{QStringLiteral("TrpOutline"), &TrpCustomOutline::Class()};
    return info;
}

TrpOutline::TrpOutline(TrpPreviewPages* previewPages) : TrpCustomOutline(previewPages), store_(previewPages) {}

// Counts every descendant of `item` but not `item` itself: a root with two entries, one of which
// holds three, gives 2 + 3 = 5.
int32_t TrpOutline::CountOutlineItems(const TrpXMLItem& item)
{
    int32_t count = 0;
    for (int i = 0; i < item.Count(); ++i)
        count += 1 + CountOutlineItems(*item.Items(i));
    return count;
}

TrpXMLItem* TrpOutline::Root()
{
    return store_->RootItem(QStringLiteral("outline"));
}

int32_t TrpOutline::GetCount()
{
    // Only the current entry's direct children are counted, and zero before any level is chosen.
    return CurItem != nullptr ? CurItem->Count() : 0;
}

void TrpOutline::AddItem(const QString& text, int32_t top)
{
    // The engine starts every report page at the root; an entry before that goes there too.
    if (CurItem == nullptr)
        LevelRoot();
    // No more entries than a file may hold: the run ends here, as at its other limits.
    int32_t& entries = store_->outlineItems_;
    // Below zero means not yet counted: the first AddItem walks the stored outline once, and later
    // calls only add one.
    if (entries < 0)
        entries = CountOutlineItems(*Root());
    // The limit is checked before anything is added, so a throw leaves the outline as it was.
    if (entries >= kMaxOutlineItems)
        throw EEngineError(ResourceText(u"enTooManyOutlineItems", {Variant(kMaxOutlineItems)}).toStdString());
    store_->CountOutlineItem(text);
    ++entries;
    // The new entry becomes current, so the next AddItem nests under it unless LevelUp or
    // LevelRoot is called first.
    TrpXMLItem* item = CurItem->Add(QStringLiteral("item"));
    // The attributes are written as raw text, so only the caller's text is escaped; the page is
    // the store's current page.
    item->SetText(QStringLiteral("text=\"") + EscapeXMLText(text) + QStringLiteral("\" page=\"")
                  + IntText(store_->CurPage) + QStringLiteral("\" top=\"") + IntText(top) + u'"');
    CurItem = item;
}

void TrpOutline::LevelDown(int32_t index)
{
    if (CurItem != nullptr)
        CurItem = CurItem->Items(index);
}

void TrpOutline::LevelRoot()
{
    CurItem = Root();
}

void TrpOutline::LevelUp()
{
    // LevelUp never climbs above the outline's root.
    if (CurItem != nullptr && CurItem != Root() && CurItem->Parent() != nullptr)
        CurItem = CurItem->Parent();
}

void TrpOutline::GetItem(int32_t index, QString& text, int32_t& page, int32_t& top)
{
    if (CurItem == nullptr)
        return;
    const TrpXMLItem* item = CurItem->Items(index);
    text = item->Prop(u"text");
    // The page and top passed in stay as they were when the attribute is missing or holds no
    // 32-bit number.
    page = IntProp(item, u"page", page);
    top = IntProp(item, u"top", top);
}

TrpOutlinePosition TrpOutline::GetCurPosition()
{
    // The position holds the current parent and its child count now, so entries added later start
    // at that index.
    return TrpOutlinePosition{CurItem, CurItem != nullptr ? CurItem->Count() : 0};
}

void TrpOutline::ShiftItems(const TrpOutlinePosition& from, int32_t newTop)
{
    TrpXMLItem* parent = from.Parent;
    if (parent == nullptr || from.Count < 0 || from.Count >= parent->Count())
        return;
    // The delta comes from the first entry added after the position: a top of 120 with a newTop of
    // 40 gives -80, applied to it, to its later siblings and to all their descendants, which also
    // move to the current page.
    const int32_t delta = newTop - IntProp(parent->Items(from.Count), u"top");
    const int32_t page = store_->CurPage;
    const auto shift = [&](const auto& self, TrpXMLItem* item) -> void {
        item->SetProp(u"page", IntText(page));
        item->SetProp(u"top", IntText(int64_t{IntProp(item, u"top")} + delta));
        for (int i = 0; i < item->Count(); ++i)
            self(self, item->Items(i));
    };
    for (int i = from.Count; i < parent->Count(); ++i)
        shift(shift, parent->Items(i));
}

// --- TrpDictionary ---------------------------------------------------------------------------

void TrpDictionary::Clear()
{
    names_.clear();
    sourceNames_.clear();
    sources_.clear();
    countedTo_.clear();
}

void TrpDictionary::Add(const QString& name, const QString& sourceName, TrpComponent* obj)
{
    // The index points into the parallel lists sourceNames_ and sources_, and names_ maps each
    // name to it.
    const auto index = static_cast<int32_t>(sourceNames_.size());
    sourceNames_.append(sourceName);
    sources_.emplace_back(obj);
    names_.emplace(name, index);
}

QString TrpDictionary::AddUnique(const QString& base, const QString& sourceName, TrpComponent* obj)
{
    const QString name = CreateUniqueName(base);
    Add(name, sourceName, obj);
    return name;
}

bool TrpDictionary::Contains(QStringView name) const
{
    return names_.find(name) != names_.end();
}

QString TrpDictionary::CreateUniqueName(const QString& base) const
{
    const auto taken = [&](int number) {
        // Each probe is counted, even though the method is const.
        ++lookUps_;
        return Contains(base + IntText(number));
    };
    // Halving from 10000 stops at the first taken number: with Memo1 to Memo300 taken, 10000
    // through 312 are free and 156 is taken.
    int number = 10000;
    while (number > 1 && !taken(number))
        number /= 2;
    int& countedTo = countedTo_[{base, number}];
    // The count remembered for (base, 156) lets a later call start after the last result instead
    // of probing upward from 156 again; here the upward probe returns 301.
    number = std::max(number, countedTo);
    while (taken(number))
        ++number;
    countedTo = number;
    return base + IntText(number);
}

TrpComponent* TrpDictionary::GetObject(QStringView name) const
{
    const auto found = names_.find(name);
    return found != names_.end() ? sources_[static_cast<size_t>(found->second)].data() : nullptr;
}

QString TrpDictionary::GetSourceName(QStringView name) const
{
    const auto found = names_.find(name);
    return found != names_.end() ? sourceNames_[found->second] : QString();
}

QStringList TrpDictionary::Names() const
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(names_.size()));
    // The names come out in the order names_ iterates them, not in the order they were added.
    for (const auto& [name, index] : names_)
        names << name;
    return names;
}
