/*
 * Gives report objects their common base. It provides a tree of owned children with a name index
 * kept at the root, and names checked against the report. It also applies design-time move and
 * size locks, makes positions absolute and passes fonts down from parent to child. Each object
 * owns its children through objects_ and frees them in its destructor. SetParentDirect links and
 * unlinks an object, moving its names between root indexes and reapplying an inherited font. Data
 * sets are searched for in the report first and, outside a report, through a process-wide lookup
 * set from outside. TrpReportComponent adds the print pass, which saves the bounds before printing
 * and restores them afterwards.
 */
#include "rpClass.h"
#include "rpClass_names.h"

#include "rpRes.h"

#include "report/core/PropertyRegistry.h"
#include "report/core/Rounding.h"

#include <algorithm>
#include <cmath>

namespace {

// Empty until SetGlobalDataSetLookup fills it; while it is empty, FindDataSet returns the data set
// it was given.
TrpComponent::DataSetLookup& GlobalDataSetLookup()
{
    static TrpComponent::DataSetLookup lookup;
    return lookup;
}

QString DefaultBaseName(const QString& className)
{
    return ClassNameStem(className, u"View");
}

} // namespace

// Drops the first "Trp" and then the first occurrence of word, case-sensitively. "TrpMemoView"
// with "View" gives "Memo"; a name holding neither comes back unchanged.
QString ClassNameStem(QString className, QStringView word)
{
    const qsizetype trp = className.indexOf(QLatin1String("Trp"));
    if (trp >= 0)
        className.remove(trp, 3);
    const qsizetype at = className.indexOf(word);
    if (at >= 0)
        className.remove(at, word.size());
    return className;
}

// Null is refused and any object that is not a TrpComponent is allowed. A component is allowed
// only without the rfDontModify restriction.
bool MayModify(const ScriptObject* object)
{
    if (object == nullptr)
        return false;
    const auto* component = dynamic_cast<const TrpComponent*>(object);
    return component == nullptr || !component->Restricted(rfDontModify);
}

// Accepts ASCII letters, digits and underscore only, with no digit first. "_a1" passes, while
// "1a", any non-ASCII character and an empty name all fail.
bool IsValidIdent(QStringView name) noexcept
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// Scales to whole hundred-millionths, rounds ties to even and scales back, so a scaled 2.5 becomes
// 2 and a scaled 3.5 becomes 4.
double RoundTo8Decimals(double value) noexcept
{
    return RoundHalfEven(value * 1e8) / 1e8;
}

// --- TrpComponent

const ScriptClassInfo& TrpComponent::Class()
{
    // The root of the class chain: its null ancestor ends the InheritsFromClass walk.
    static const ScriptClassInfo info{QStringLiteral("TrpComponent"), nullptr};
    return info;
}

// Walks from the object's own class up the Ancestor links, comparing names without regard to case.
bool TrpComponent::InheritsFromClass(QStringView className) const
{
    for (const ScriptClassInfo* c = &ScriptClass(); c != nullptr; c = c->Ancestor) {
        if (c->Name.compare(className, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TrpComponent::TrpComponent() : font_(std::make_unique<TrpFont>())
{
    font_->OnChange = [this] { FontChanged(); };
    visible_ = true;
    // There is no parent yet, so this only sets the flag; the font is copied when SetParentDirect
    // links the object.
    SetParentFont(true);
}

TrpComponent::TrpComponent(TrpComponent* owner) : TrpComponent()
{
    AttachTo(owner);
}

TrpComponent::~TrpComponent()
{
    // The font may not call back into a half-destroyed object.
    font_->OnChange = nullptr;
    // The names below go with the object: out of the index of the tree it leaves, and its own
    // index is dropped first, so that the children freed below find none to update.
    nameIndex_.reset();
    // Only an object with a parent has names in another tree's index; a root's own index was
    // already reset above.
    if (parent_ != nullptr) {
        IndexSubtree(Root(), false);
        parent_->RemoveChild(this);
    }
    parent_ = nullptr;
    // Each child takes itself out of objects_ as it goes.
    while (!objects_.empty())
        delete objects_.back();
}

void TrpComponent::AttachTo(TrpComponent* owner)
{
    if (owner == nullptr)
        return;
    // owner_ is the report that owner belongs to, not owner itself, and is null if owner has none;
    // FindDataSet falls back on it.
    owner_ = owner->Report();
    SetParent(owner);
}

// Returns null when the name is not a creatable class, when the class does not derive from
// TrpComponent, or when its factory makes something else. In that last case made frees the
// product.
std::unique_ptr<TrpComponent> TrpComponent::CreateByName(QStringView className)
{
    const RegisteredClass* cls = PropertyRegistry::Global().FindCreatable(className);
    if (cls == nullptr || !cls->Info.InheritsFrom(Class()))
        return nullptr;
    std::unique_ptr<ScriptObject> made = cls->Factory();
    auto* component = dynamic_cast<TrpComponent*>(made.get());
    if (component == nullptr)
        return nullptr;
    // Ownership moves from the ScriptObject pointer to a TrpComponent one without freeing the
    // object.
    made.release();
    return std::unique_ptr<TrpComponent>(component);
}

TrpComponent* TrpComponent::CreateForDesign(const RegisteredClass& cls, TrpComponent* owner, uint16_t flags)
{
    std::unique_ptr<TrpComponent> made = CreateByName(cls.Name());
    if (made == nullptr)
        return nullptr;
    made->SetDesigning(true);
    made->DesignCreate(flags);
    // With no owner the caller owns the result. With an owner, the owner's children list holds it,
    // and the owner's destructor frees it.
    if (owner == nullptr)
        return made.release();
    TrpComponent* raw = made.release();
    raw->AttachTo(owner);
    return raw;
}

// --- names

void TrpComponent::SetName(const QString& value)
{
    // Names are compared without regard to case, so a rename that only changes case, such as
    // "Memo1" to "MEMO1", is ignored.
    if (value.compare(name_, Qt::CaseInsensitive) == 0)
        return;
    // An empty name skips every check. A non-empty name is checked for duplicates and the ancestor
    // rule only inside a report, but is always checked as an identifier.
    if (!value.isEmpty()) {
        if (const TrpComponent* report = Report()) {
            const TrpComponent* other = report->FindObject(value);
            if (other != nullptr && other != this)
                throw EComponentError(ResourceText(u"prDupl").toStdString());
            if (IsAncestor())
                throw EComponentError(ResourceText(u"clCantRen", {Variant(name_)}).toStdString());
        }
        if (!IsValidIdent(value))
            throw EComponentError(ResourceText(u"clInvalidName", {Variant(value)}).toStdString());
    }
    const TrpComponent* root = Root();
    // The old name leaves the root's index before name_ changes, and the new name enters it
    // afterwards. A root's own name, or a tree without an index, needs only the assignment.
    if (root != this && root->nameIndex_ != nullptr) {
        root->nameIndex_->Remove(this, name_);
        name_ = value;
        root->nameIndex_->Add(this);
        return;
    }
    name_ = value;
}

// Tries the stem with 1, 2, 3 and so on, and takes the first name the scope lacks: with Memo1 and
// Memo2 present, a memo gets Memo3. With no report and no parent, the first try is taken.
void TrpComponent::CreateUniqueName()
{
    const TrpComponent* scope = Report();
    if (scope == nullptr)
        scope = parent_;
    const QString stem = BaseName();
    for (int i = 1;; ++i) {
        const QString candidate = stem + QString::number(i);
        if (scope == nullptr || scope->FindObject(candidate) == nullptr) {
            SetName(candidate);
            return;
        }
    }
}

QString TrpComponent::BaseName() const
{
    // A set baseName_ wins; otherwise the class name is used with Trp and View cut out.
    return baseName_.isEmpty() ? DefaultBaseName(ClassName()) : baseName_;
}

// --- tree

void TrpComponent::RemoveChild(TrpComponent* child)
{
    // From the end: children are freed last first, so freeing a parent stays linear.
    const auto found = std::find(objects_.rbegin(), objects_.rend(), child);
    // std::next(found).base() turns the reverse iterator into a forward one on the same element. A
    // child that is not in the list is ignored.
    if (found != objects_.rend())
        objects_.erase(std::next(found).base());
}

void TrpComponent::SetParentDirect(TrpComponent* value)
{
    // Relinking to the same parent does nothing. The walk below starts at the new parent itself,
    // so making an object its own parent is refused as well.
    if (value == parent_)
        return;
    // An object cannot hold itself: that would own a cycle.
    for (const TrpComponent* p = value; p != nullptr; p = p->parent_) {
        if (p == this)
            throw EComponentError(ResourceText(u"clCirParent", {Variant(name_)}).toStdString());
    }
    // The old root is taken before unlinking, because afterwards Root() would give this object.
    const TrpComponent* oldRoot = Root();
    if (parent_ != nullptr)
        parent_->RemoveChild(this);
    parent_ = value;
    // Appended, so a new child comes last among its siblings.
    if (value != nullptr)
        value->objects_.push_back(this);
    // The names move to the index of the tree the object now belongs to (a root's own index
    // goes: the object is no root any more, and a new root builds one when searched).
    const TrpComponent* newRoot = Root();
    if (newRoot != oldRoot) {
        if (oldRoot != this)
            IndexSubtree(oldRoot, false);
        nameIndex_.reset();
        IndexSubtree(newRoot, true);
    }
    // While inheritance is on, this reapplies the font from the new parent; with inheritance off,
    // SetParentFont(false) only keeps the flag.
    if (value != nullptr)
        SetParentFont(parentFont_);
}

void TrpComponent::SetParent(TrpComponent* value)
{
    SetParentDirect(value);
}

std::unique_ptr<TrpComponent> TrpComponent::Detach()
{
    // The object becomes a root with its names reindexed, and the caller owns it, which requires
    // the object to be heap-allocated.
    SetParent(nullptr);
    return std::unique_ptr<TrpComponent>(this);
}

void TrpComponent::MoveObject(int from, int to)
{
    // Out-of-range or equal indexes are ignored. to is the final position: in [A, B, C], moving 0
    // to 2 erases A and inserts it after C.
    const int count = static_cast<int>(objects_.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    TrpComponent* moved = objects_[static_cast<size_t>(from)];
    objects_.erase(objects_.begin() + from);
    objects_.insert(objects_.begin() + to, moved);
}

std::vector<TrpComponent*> TrpComponent::AllObjects() const
{
    std::vector<TrpComponent*> all;
    // Depth first without recursion, so a deep tree cannot exhaust the stack.
    std::vector<std::pair<const TrpComponent*, size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        // node and next refer into the stack, so they are read and advanced before emplace_back,
        // which may move the stack's storage.
        auto& [node, next] = stack.back();
        // The walk is pre-order, and this object itself is left out.
        if (next >= node->objects_.size()) {
            stack.pop_back();
            continue;
        }
        TrpComponent* child = node->objects_[next++];
        all.push_back(child);
        stack.emplace_back(child, 0);
    }
    return all;
}

std::vector<TrpComponent*> TrpComponent::GetContainerObjects() const
{
    // Returns only the direct children, as a copy the caller can keep while the tree changes.
    return objects_;
}

TrpComponent* TrpComponent::Page() const
{
    // The search starts with the object itself, so a page returns itself; the result is null when
    // nothing up the chain is a page.
    for (const TrpComponent* c = this; c != nullptr; c = c->parent_) {
        if (c->IsPage())
            return const_cast<TrpComponent*>(c);
    }
    return nullptr;
}

TrpComponent* TrpComponent::Report() const
{
    for (const TrpComponent* c = this; c != nullptr; c = c->parent_) {
        if (c->IsReport())
            return const_cast<TrpComponent*>(c);
    }
    return nullptr;
}

void TrpComponent::Clear()
{
    // The kept children stay listed; the others are taken off the list before they are freed,
    // so that freeing many children does not search and shift the list each time.
    std::vector<TrpComponent*> children;
    children.swap(objects_);
    for (TrpComponent* child : children) {
        if (child->IsAncestor())
            objects_.push_back(child);
    }
    // Kept ancestor children are emptied in turn. Every other child is freed, and its destructor
    // finds that it is no longer listed.
    for (TrpComponent* child : children) {
        if (child->IsAncestor())
            child->Clear();
        else
            delete child;
    }
}

// --- geometry

void TrpComponent::SetLeft(double value)
{
    // Locks apply only while designing; at run time every value is taken.
    if (isDesigning_ && (restrictions_ & SetBit(rfDontMove)) != 0)
        return;
    left_ = value;
}

void TrpComponent::SetTop(double value)
{
    if (isDesigning_ && (restrictions_ & SetBit(rfDontMove)) != 0)
        return;
    top_ = value;
}

void TrpComponent::SetWidth(double value)
{
    if (isDesigning_ && (restrictions_ & SetBit(rfDontSize)) != 0)
        return;
    width_ = value;
}

void TrpComponent::SetHeight(double value)
{
    if (isDesigning_ && (restrictions_ & SetBit(rfDontSize)) != 0)
        return;
    height_ = value;
}

void TrpComponent::SetBounds(double left, double top, double width, double height)
{
    // Each edge goes through its own setter, so a move lock still leaves the size settable, and a
    // size lock still leaves the position settable.
    SetLeft(left);
    SetTop(top);
    SetWidth(width);
    SetHeight(height);
}

double TrpComponent::AbsLeft() const
{
    double result = left_;
    // Adds each parent's offset up to, but not including, a dialog page. An object at 10 inside a
    // band at 5 on a page at 0 gives 15.
    for (const TrpComponent* p = parent_; p != nullptr && !p->IsDialogPage(); p = p->parent_)
        result += p->left_;
    return result;
}

double TrpComponent::AbsTop() const
{
    double result = top_;
    for (const TrpComponent* p = parent_; p != nullptr && !p->IsDialogPage(); p = p->parent_)
        result += p->top_;
    return result;
}

// --- font

void TrpComponent::SetFont(const TrpFont& value)
{
    font_->Assign(value);
    // An explicit font ends inheritance from the parent.
    parentFont_ = false;
}

void TrpComponent::SetParentFont(bool value)
{
    if (value && parent_ != nullptr)
        SetFont(parent_->Font());
    // The flag is set after SetFont, which clears it, so inheritance stays on.
    parentFont_ = value;
}

void TrpComponent::FontChanged()
{
    // Inheritance is cleared here; SetParentFont sets the flag only after its SetFont, so a copied
    // parent font stays inherited.
    parentFont_ = false;
    // A copy: a child's font change cannot change this list, but a derived hook might.
    const std::vector<TrpComponent*> children = objects_;
    for (TrpComponent* child : children) {
        // Only children that still inherit take the new font.
        if (child->parentFont_)
            child->SetParentFont(true);
    }
}

void TrpComponent::SetVisible(bool value)
{
    visible_ = value;
}

// --- hooks

void TrpComponent::DesignCreate(uint16_t) {}
void TrpComponent::Loaded() {}

QString TrpComponent::GetDescription() const
{
    return QString();
}

void TrpComponent::OnNotify(TrpComponent*) {}
void TrpComponent::OnPaste() {}

// The base takes no child and handles no mouse press, so it answers false.
bool TrpComponent::ContainerAdd(TrpComponent*)
{
    return false;
}

bool TrpComponent::ContainerMouseDown(TrpComponent*, int, int)
{
    return false;
}

void TrpComponent::ContainerMouseMove(TrpComponent*, int, int) {}
void TrpComponent::ContainerMouseUp(TrpComponent*, int, int) {}
void TrpComponent::AddSourceObjects() {}
void TrpComponent::BeforeStartReport() {}

void TrpComponent::AddErrors(const QStringList& errors)
{
    loadErrors_ += errors;
}

TrpComponent* TrpComponent::AncestorOf(const QString&) const
{
    return nullptr;
}

TrpComponent* TrpComponent::FindReportDataSet(TrpComponent* dataSet, const QString&) const
{
    // The base has no data sets of its own and hands back the data set it was given.
    return dataSet;
}

void TrpComponent::SetGlobalDataSetLookup(DataSetLookup lookup)
{
    GlobalDataSetLookup() = std::move(lookup);
}

// Searches the report the object sits in, then the report that owns it, then the process-wide
// lookup with no report. With no lookup set, the data set passed in is returned.
TrpComponent* TrpComponent::FindDataSet(TrpComponent* dataSet, const QString& name) const
{
    TrpComponent* report = Report();
    // An object read before it is placed (one being pasted) looks in the report that owns it.
    auto* owner = dynamic_cast<TrpComponent*>(owner_.data());
    if (report == nullptr && owner != nullptr && owner->IsReport())
        report = owner;
    if (report != nullptr)
        return report->FindReportDataSet(dataSet, name);
    const DataSetLookup& lookup = GlobalDataSetLookup();
    return lookup ? lookup(dataSet, name, nullptr) : dataSet;
}

// --- TrpReportComponent

const ScriptClassInfo& TrpReportComponent::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpReportComponent"), &TrpComponent::Class()};
    return info;
}

TrpReportComponent::TrpReportComponent() = default;

TrpReportComponent::TrpReportComponent(TrpComponent* owner) : TrpReportComponent()
{
    AttachTo(owner);
}

void TrpReportComponent::BeforePrint()
{
    // The saved rect holds the width and height in Right and Bottom, not edges, and AfterPrint
    // reads them back the same way.
    SetOriginalRect(TrpRect{Left(), Top(), Width(), Height()});
}

void TrpReportComponent::GetData() {}

void TrpReportComponent::AfterPrint()
{
    const TrpRect& saved = OriginalRect();
    // Goes through SetBounds, so while designing, a move or size lock can keep part of the saved
    // rect from coming back.
    SetBounds(saved.Left, saved.Top, saved.Right, saved.Bottom);
}

QString TrpReportComponent::GetComponentText() const
{
    return QString();
}

TrpRect TrpReportComponent::GetRealBounds() const
{
    const double left = AbsLeft();
    const double top = AbsTop();
    // Gives edges, not sizes: an object at absolute left 15 with width 20 gets Right 35.
    return TrpRect{left, top, left + Width(), top + Height()};
}
