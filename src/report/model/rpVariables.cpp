/*
 * Implements the variable entries, the owning list with index-checked insert and delete, the
 * category-based TrpVariables and the text-keyed TrpArray. Categories exist only by position: a
 * heading is found by its leading blank, and the entries up to the next heading form its run. Any
 * insert or removal can therefore change which category its neighbours fall in. Loading clears the
 * list and builds one variable per "item" element through TrpXMLSerializer. Saving writes one
 * element per entry in list order, and GlobalVariables hands out a single process-wide list.
 */
#include "rpVariables.h"

#include "rpStreams.h"
#include "rpXML.h"
#include "rpXMLSerializer.h"

#include "report/core/PropertyRegistry.h"
#include "report/script/sc_iconsts.h"

namespace {

// Category headings begin with a blank.
bool IsCategory(const QString& name)
{
    return name.startsWith(u' ');
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The names of category headings are cut here when listed.
constexpr qsizetype kMaxCategoryName = 255;

} // namespace

// --- TrpVariable

const ScriptClassInfo& TrpVariables::Class()
{
    // Both list classes report ScriptCollection as their script base class; TrpVariable reports
    // none.
    static const ScriptClassInfo info{QStringLiteral("TrpVariables"), &ScriptCollection::Class()};
    return info;
}

const ScriptClassInfo& TrpArray::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpArray"), &ScriptCollection::Class()};
    return info;
}

const ScriptClassInfo& TrpVariable::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpVariable"), nullptr};
    return info;
}

// Copies name and value only; the list's Assign uses this on freshly added entries, so no entry is
// shared between two lists.
void TrpVariable::Assign(const TrpVariable& source)
{
    Name = source.Name;
    Value = source.Value;
}

void TrpVariable::RegisterClass(PropertyRegistry& registry)
{
    // A registry is filled once; a second call returns without touching it.
    if (registry.Contains(Class()))
        return;
    using V = TrpVariable;
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpVariable>(); });
    c.AddString(QStringLiteral("Name"), GetterOf<V>([](const V& o) { return Variant(o.Name); }),
                SetterOf<V>([](V& o, const Variant& v) { o.Name = v.ToString(); }));
    // Value is added as a Variant-kind property whose getter and setter pass the Variant through
    // unchanged, whatever type it holds.
    PropertyInfo value;
    value.Name = QStringLiteral("Value");
    value.Kind = PropertyKind::Variant;
    value.TypeName = QStringLiteral("Variant");
    value.Get = GetterOf<V>([](const V& o) { return o.Value; });
    value.Set = SetterOf<V>([](V& o, const Variant& v) { o.Value = v; });
    c.Add(std::move(value));
}

// --- TrpVariableList

TrpVariable* TrpVariableList::Add()
{
    items_.push_back(std::make_unique<TrpVariable>());
    return items_.back().get();
}

TrpVariable* TrpVariableList::Insert(int index)
{
    // The index may equal Count, which appends; anything outside 0..Count throws the list index
    // error naming the index.
    if (index < 0 || index > Count())
        throw platform::Exception(FormatScMessage(TscMessage::SListIndexError, QString::number(index)).toStdString());
    return items_.insert(items_.begin() + index, std::make_unique<TrpVariable>())->get();
}

void TrpVariableList::Delete(int index)
{
    // Unlike Insert, Count itself is out of range here.
    if (index < 0 || index >= Count())
        throw platform::Exception(FormatScMessage(TscMessage::SListIndexError, QString::number(index)).toStdString());
    items_.erase(items_.begin() + index);
}

void TrpVariableList::Assign(const TrpVariableList& source)
{
    // Without this check the clear below would destroy the source's entries before they were
    // copied.
    if (&source == this)
        return;
    items_.clear();
    for (const auto& item : source.items_)
        Add()->Assign(*item);
}

// --- TrpVariables

int TrpVariables::IndexOf(const QString& name) const
{
    // Linear scan, first case-insensitive match in list order; a heading matches only a name given
    // with its leading blank.
    for (int i = 0; i < Count(); ++i) {
        if (SameName(Items(i)->Name, name))
            return i;
    }
    return -1;
}

Variant TrpVariables::GetValue(const QString& name) const
{
    const int index = IndexOf(name);
    return index >= 0 ? Items(index)->Value : Variant::NullValue();
}

void TrpVariables::SetValue(const QString& name, const Variant& value)
{
    const int index = IndexOf(name);
    // A new entry is appended at the very end of the list, so when any heading exists
    // GetVariablesList lists it under the last category.
    TrpVariable* variable = index >= 0 ? Items(index) : Add();
    if (index < 0)
        variable->Name = name;
    variable->Value = value;
}

void TrpVariables::GetCategoriesList(QStringList& list, bool clearList) const
{
    if (clearList)
        list.clear();
    for (int i = 0; i < Count(); ++i) {
        const QString& name = Items(i)->Name;
        if (IsCategory(name))
            list.append(name.mid(1, kMaxCategoryName));
    }
}

void TrpVariables::GetVariablesList(const QString& category, QStringList& list) const
{
    list.clear();
    int i = 0;
    // An empty category starts at index 0, giving the entries before the first heading; a missing
    // category leaves the list empty. Example: for [" A", "x", "y", " B", "z"], category "A" finds
    // the heading at 0 and lists x and y.
    if (!category.isEmpty()) {
        i = IndexOf(u' ' + category);
        if (i < 0)
            return;
        ++i;
    }
    // The run ends at the next heading, or at an entry with an empty name (a variable just
    // added and not yet named).
    for (; i < Count(); ++i) {
        const QString& name = Items(i)->Name;
        if (name.isEmpty() || IsCategory(name))
            break;
        list.append(name);
    }
}

void TrpVariables::DeleteCategory(const QString& name)
{
    const int heading = IndexOf(u' ' + name);
    if (heading < 0)
        return;
    // This run stops only at the next heading, so unnamed entries inside it are erased too.
    // Example: in [" A", "x", " B"], deleting "A" erases indices 0 and 1 and leaves [" B"].
    int end = heading + 1;
    while (end < Count() && !IsCategory(Items(end)->Name))
        ++end;
    items_.erase(items_.begin() + heading, items_.begin() + end);
}

void TrpVariables::DeleteVariable(const QString& name)
{
    // Passing a name with its blank removes only that heading, so its variables then join the
    // previous category's run.
    const int index = IndexOf(name);
    if (index >= 0)
        Delete(index);
}

void TrpVariables::AddVariable(const QString& category, const QString& name, const Variant& value)
{
    const int heading = IndexOf(u' ' + category);
    if (heading < 0)
        return;
    const int existing = IndexOf(name);
    // An existing variable keeps its place, even when it sits in another category; only its value
    // changes.
    if (existing >= 0) {
        Items(existing)->Value = value;
        return;
    }
    int end = heading + 1;
    while (end < Count() && !IsCategory(Items(end)->Name))
        ++end;
    // Inserting at the first index past the run puts the new variable just before the next
    // heading, or at the end of the list.
    TrpVariable* variable = Insert(end);
    variable->Name = name;
    variable->Value = value;
}

void TrpVariables::LoadFromFile(const QString& fileName)
{
    // The callback receives the root element and the old-format flag from the loader, which
    // LoadFromXMLItem hands on to the serializer.
    LoadXMLRootFile(fileName, u"variables", [this](TrpXMLItem& root, bool oldFormat) { LoadFromXMLItem(root, oldFormat); });
}

void TrpVariables::LoadFromStream(QIODevice& stream)
{
    LoadXMLRoot(stream, u"variables", [this](TrpXMLItem& root, bool oldFormat) { LoadFromXMLItem(root, oldFormat); });
}

void TrpVariables::LoadFromXMLItem(TrpXMLItem& item, bool oldXMLFormat)
{
    // Loading replaces rather than merges: the list is emptied first.
    Clear();
    TrpXMLSerializer serializer;
    serializer.OldFormat = oldXMLFormat;
    for (int i = 0; i < item.Count(); ++i) {
        TrpXMLItem& child = *item.Items(i);
        if (child.Name().compare(u"item", Qt::CaseInsensitive) == 0)
            serializer.XMLToObj(child.Text(), Add());
    }
}

void TrpVariables::SaveToXMLItem(TrpXMLItem& item) const
{
    TrpXMLSerializer serializer;
    for (int i = 0; i < Count(); ++i) {
        // Children are appended to `item` as it stands; existing children are kept.
        TrpXMLItem* child = item.Add(QStringLiteral("item"));
        child->SetText(serializer.ObjToXML(Items(i)));
    }
}

void TrpVariables::SaveToStream(QIODevice& stream) const
{
    SaveXMLRoot(stream, [this](TrpXMLItem& root) {
        // The root is named here so that SaveToXMLItem only adds the item elements.
        root.SetName(QStringLiteral("variables"));
        SaveToXMLItem(root);
    });
}

void TrpVariables::SaveToFile(const QString& fileName) const
{
    SaveFileAtomically(fileName, [this](QIODevice& out) { SaveToStream(out); });
}

// --- TrpArray

int TrpArray::IndexOf(const Variant& key) const
{
    // Keys compare by their ToString text ignoring case, so two keys whose text matches reach the
    // same entry.
    const QString name = key.ToString();
    for (int i = 0; i < Count(); ++i) {
        if (SameName(Items(i)->Name, name))
            return i;
    }
    return -1;
}

Variant TrpArray::GetValue(const Variant& key) const
{
    const int index = IndexOf(key);
    return index >= 0 ? Items(index)->Value : Variant::NullValue();
}

void TrpArray::SetValue(const Variant& key, const Variant& value)
{
    const int index = IndexOf(key);
    TrpVariable* variable = index >= 0 ? Items(index) : Add();
    if (index < 0)
        variable->Name = key.ToString();
    variable->Value = value;
}

TrpVariables& GlobalVariables()
{
    static TrpVariables* variables = new TrpVariables; // outlives every report
    return *variables;
}
