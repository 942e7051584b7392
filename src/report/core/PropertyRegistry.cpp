/*
 * Keeps the registry of native classes, their published properties and their enumerations, found
 * by case-folded names. PropertyRegistry owns its RegisteredClass entries in a deque and indexes
 * them by their ScriptClassInfo and by name. Each RegisteredClass owns its PropertyInfo entries
 * the same way and links to the nearest registered ancestor, so property look-ups and the
 * defined-property and child tests walk that chain. The Add shorthands only fill a PropertyInfo
 * and hand it to Add, which refuses a name the class or an ancestor already has. IdentifierHash
 * and IdentifierEqual make the indexes agree with SameIdentifier.
 */
#include "PropertyRegistry.h"

#include "PropertyCodec.h"
#include "Formats.h"
#include "Texts.h"

#include "ScriptErrors.h"

#include "platform/Exceptions.h"

// Splits first and trims each piece afterwards: "alNone, alTop" gives "alNone" and "alTop", and an
// empty piece between two commas is skipped.
std::vector<QString> EnumNames(const char* commaText)
{
    std::vector<QString> names;
    for (const QString& name : QString::fromLatin1(commaText).split(u',', Qt::SkipEmptyParts))
        names.push_back(name.trimmed());
    return names;
}

bool SameIdentifier(QStringView a, QStringView b)
{
    // Letter case folds one code unit to one, so names of other lengths never match; the
    // length test spares the case folding of nearly every name a look-up passes.
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The hash multiplies and xors in one folded unit at a time, then mixes in the length, so "Name"
// and "NAME" give the same hash.
size_t IdentifierHash::operator()(QStringView name) const noexcept
{
    // Each code unit folded as the comparison folds it, so names SameIdentifier takes for
    // equal hash alike. Surrogates count as nothing: the comparison folds the code points
    // they make, which keep their place and length.
    uint64_t hash = 1469598103934665603ULL;
    for (const QChar unit : name) {
        const char16_t folded = unit.isSurrogate() ? 0 : unit.toCaseFolded().unicode();
        hash = (hash ^ folded) * 1099511628211ULL;
    }
    return static_cast<size_t>(hash ^ static_cast<uint64_t>(name.size()));
}

bool IdentifierEqual::operator()(QStringView a, QStringView b) const noexcept
{
    return SameIdentifier(a, b);
}

// The texts are the enumerator names; "Unknown" answers a value cast into the enum outside its
// members.
const char* PropertyKindName(PropertyKind kind)
{
    switch (kind) {
    case PropertyKind::Integer:
        return "Integer";
    case PropertyKind::Int64:
        return "Int64";
    case PropertyKind::Char:
        return "Char";
    case PropertyKind::Enum:
        return "Enum";
    case PropertyKind::Set:
        return "Set";
    case PropertyKind::Float:
        return "Float";
    case PropertyKind::String:
        return "String";
    case PropertyKind::Variant:
        return "Variant";
    case PropertyKind::Reference:
        return "Reference";
    case PropertyKind::StringList:
        return "StringList";
    case PropertyKind::NestedObject:
        return "NestedObject";
    case PropertyKind::EventName:
        return "EventName";
    case PropertyKind::WideStringList:
        return "WideStringList";
    }
    return "Unknown";
}

// Values hold Low..High in order, so ordinal maps to index ordinal - Low: with Low 1 and three
// names, 2 gives Values[1], and 0 or 4 give an empty text.
QString EnumTypeInfo::NameOf(int ordinal) const
{
    if (ordinal < Low || ordinal > High())
        return QString();
    return Values[static_cast<size_t>(ordinal - Low)];
}

// A linear scan that returns the first name that matches, as an ordinal counted from Low.
std::optional<int> EnumTypeInfo::OrdinalOf(QStringView name) const
{
    for (size_t i = 0; i < Values.size(); ++i) {
        if (SameIdentifier(Values[i], name))
            return Low + static_cast<int>(i);
    }
    return std::nullopt;
}

// The checks run in this order. A stored test decides alone. A property with no default, or with
// no getter, is always stored. Otherwise the value is compared with the default.
bool PropertyInfo::IsStored(const ScriptObject& object) const
{
    if (Stored)
        return Stored(object);
    if (Default.IsUnassigned() || !Get)
        return true;
    const Variant value = Get(object);
    // A null set against a value of another kind counts as different without being compared.
    if (value.Kind() != Default.Kind() && (value.IsNull() || Default.IsNull()))
        return true;
    try {
        return VariantCompare(VariantRelation::NotEqual, value, Default);
    } catch (const EScriptError&) {
        return true; // values that do not compare differ
    }
}

Variant PropertyInfo::Canonical(const Variant& value) const
{
    return propertycodec::FromValue(*this, value);
}

PropertyInfo& RegisteredClass::Add(PropertyInfo property)
{
    // Find also searches the ancestors, so a name an ancestor already declares is refused here
    // too.
    if (Find(property.Name) != nullptr)
        throw platform::Exception(
            FormatText(coretexts::kPropertyDeclaredTwiceFormat, {Variant(property.Name), Variant(Info.Name)}).toStdString());
    properties_.push_back(std::move(property));
    // The index holds the address of the element just pushed; a deque keeps that address valid as
    // more properties follow.
    byName_.emplace(properties_.back().Name, &properties_.back());
    return properties_.back();
}

namespace {

// A property of the kind and type name with its default (an enum or set its elements), read and
// written through `get` and `set`.
PropertyInfo ValueProperty(const QString& name, PropertyKind kind, const QString& typeName, Variant def,
                           PropertyGetter get, PropertySetter set, const EnumTypeInfo* elements = nullptr)
{
    PropertyInfo p;
    p.Name = name;
    p.Kind = kind;
    p.TypeName = typeName;
    p.Enum = elements;
    p.Default = std::move(def);
    p.Get = std::move(get);
    p.Set = std::move(set);
    return p;
}

} // namespace

PropertyInfo& RegisteredClass::AddInteger(const QString& name, PropertyGetter get, PropertySetter set, int32_t def,
                                          const QString& typeName)
{
    return Add(ValueProperty(name, PropertyKind::Integer, typeName, Variant(def), std::move(get), std::move(set)));
}

PropertyInfo& RegisteredClass::AddBoolean(const QString& name, PropertyGetter get, PropertySetter set, bool def)
{
    // A Boolean is an Enum of the registry's "Boolean" enumeration, with its default held as a
    // Boolean variant.
    return Add(ValueProperty(name, PropertyKind::Enum, QStringLiteral("Boolean"), Variant(def), std::move(get),
                             std::move(set), &registry_.BooleanEnum()));
}

PropertyInfo& RegisteredClass::AddFloat(const QString& name, PropertyGetter get, PropertySetter set, double def,
                                        const QString& typeName)
{
    return Add(ValueProperty(name, PropertyKind::Float, typeName, Variant(def), std::move(get), std::move(set)));
}

PropertyInfo& RegisteredClass::AddString(const QString& name, PropertyGetter get, PropertySetter set,
                                         const QString& typeName)
{
    // A string's default is the empty text, so an empty value is not stored unless a stored test
    // says otherwise.
    return Add(ValueProperty(name, PropertyKind::String, typeName, Variant(QString()), std::move(get), std::move(set)));
}

PropertyInfo& RegisteredClass::AddEnum(const QString& name, const EnumTypeInfo& type, PropertyGetter get,
                                       PropertySetter set, int def)
{
    return Add(ValueProperty(name, PropertyKind::Enum, type.Name, Variant(int32_t{def}), std::move(get), std::move(set),
                             &type));
}

PropertyInfo& RegisteredClass::AddSet(const QString& name, const QString& typeName, const EnumTypeInfo& elements,
                                      PropertyGetter get, PropertySetter set, int32_t def)
{
    return Add(
        ValueProperty(name, PropertyKind::Set, typeName, Variant(def), std::move(get), std::move(set), &elements));
}

PropertyInfo& RegisteredClass::AddObject(const QString& name, PropertyKind kind, const ScriptClassInfo& objectClass,
                                         PropertyGetter get, PropertySetter set)
{
    // Only a Reference gets a default, the nil handle 0. Every other kind keeps a
    // default-constructed Variant.
    PropertyInfo p = ValueProperty(name, kind, objectClass.Name,
                                   kind == PropertyKind::Reference ? Variant::FromObject(0) : Variant(), std::move(get),
                                   std::move(set));
    p.ObjectClass = &objectClass;
    return Add(std::move(p));
}

namespace {

// A Reference or NestedObject property reached directly, with Get and Set as handles: a
// reference takes nil, an owned object stays as it is when given nil.
PropertyInfo DirectObjectProperty(const QString& name, PropertyKind kind, const ScriptClassInfo& objectClass,
                                  PropertyObjectGetter get, PropertyObjectSetter set)
{
    PropertyInfo p;
    p.Name = name;
    p.Kind = kind;
    p.TypeName = objectClass.Name;
    p.ObjectClass = &objectClass;
    if (kind == PropertyKind::Reference)
        p.Default = Variant::FromObject(0);
    // Get turns the object the getter returns into a handle variant, so script callers see the
    // same form as other object properties.
    p.Get = [get](const ScriptObject& object) { return ObjectHandles::ToVariant(get(object)); };
    if (set) {
        const ScriptClassInfo* expected = &objectClass;
        const bool nilClears = kind == PropertyKind::Reference;
        // A nonzero handle is resolved against the declared class before the setter sees it. For
        // handle 0, a Reference is set to nullptr, and a nested object is left untouched.
        p.Set = [set, expected, nilClears](ScriptObject& object, const Variant& value) {
            const uint32_t handle = ObjectHandles::HandleOf(value);
            if (handle != 0)
                set(object, &ObjectHandles::Resolve(handle, *expected));
            else if (nilClears)
                set(object, nullptr);
        };
    }
    // The raw accessors are kept as well, so the serializer and designer can reach the object
    // without going through a handle.
    p.GetObject = std::move(get);
    p.SetObject = std::move(set);
    return p;
}

} // namespace

PropertyInfo& RegisteredClass::AddReference(const QString& name, const ScriptClassInfo& objectClass,
                                            PropertyObjectGetter get, PropertyObjectSetter set)
{
    return Add(DirectObjectProperty(name, PropertyKind::Reference, objectClass, std::move(get), std::move(set)));
}

PropertyInfo& RegisteredClass::AddNested(const QString& name, const ScriptClassInfo& objectClass,
                                         PropertyObjectGetter get, PropertyObjectSetter set)
{
    return Add(DirectObjectProperty(name, PropertyKind::NestedObject, objectClass, std::move(get), std::move(set)));
}

PropertyInfo& RegisteredClass::AddLines(const QString& name, PropertyKind kind, const QString& typeName,
                                        PropertyTextGetter get, PropertyTextSetter set)
{
    // Only the two list kinds are accepted. The property gets text accessors only, and Get and Set
    // stay empty, so HasSetter answers false for it.
    if (kind != PropertyKind::StringList && kind != PropertyKind::WideStringList)
        throw platform::Exception(
            FormatText(coretexts::kPropertyNoLinesFormat, {Variant(name), Variant(Info.Name)}).toStdString());
    PropertyInfo p;
    p.Name = name;
    p.Kind = kind;
    p.TypeName = typeName;
    p.GetText = std::move(get);
    p.SetText = std::move(set);
    return Add(std::move(p));
}

PropertyInfo& RegisteredClass::AddEvent(const QString& name, const QString& typeName, PropertyGetter get,
                                        PropertySetter set)
{
    return Add(
        ValueProperty(name, PropertyKind::EventName, typeName, Variant(QString()), std::move(get), std::move(set)));
}

void RegisteredClass::WriteDefinedProperties(const ScriptObject& object, TrpValueWriter& writer) const
{
    // The chain is collected from this class up to the root, then walked in reverse so the root's
    // writer runs first.
    std::vector<const RegisteredClass*> chain;
    for (const RegisteredClass* c = this; c != nullptr; c = c->Parent)
        chain.push_back(c);
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        if ((*c)->WriteDefined)
            (*c)->WriteDefined(object, writer);
    }
}

bool RegisteredClass::ReadDefinedProperty(ScriptObject& object, const QString& name, TrpValueReader& reader) const
{
    for (const RegisteredClass* c = this; c != nullptr; c = c->Parent) {
        // The nearest class runs first, and the walk stops at the first reader that answers true.
        if (c->ReadDefined && c->ReadDefined(object, name, reader))
            return true;
    }
    return false;
}

bool RegisteredClass::HasDefinedProperties() const
{
    for (const RegisteredClass* c = this; c != nullptr; c = c->Parent) {
        if (c->WriteDefined || c->ReadDefined)
            return true;
    }
    return false;
}

bool RegisteredClass::Accepts(const ScriptObject& parent, const ScriptClassInfo& child) const
{
    for (const RegisteredClass* c = this; c != nullptr; c = c->Parent) {
        // The first class with a test decides, even when it refuses; ancestors further up are not
        // asked.
        if (c->AcceptsChild)
            return c->AcceptsChild(parent, child);
    }
    return true;
}

std::vector<const PropertyInfo*> RegisteredClass::AllProperties() const
{
    // Root first, then each class's own properties in declaration order. The pointers point into
    // the deques and stay valid while the registry lives.
    std::vector<const RegisteredClass*> chain;
    for (const RegisteredClass* c = this; c != nullptr; c = c->Parent)
        chain.push_back(c);
    std::vector<const PropertyInfo*> all;
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        for (const PropertyInfo& p : (*c)->properties_)
            all.push_back(&p);
    }
    return all;
}

const PropertyInfo* RegisteredClass::Find(QStringView name) const
{
    // The own index is searched before the parent's, so the nearest class's property is found
    // first.
    for (const RegisteredClass* c = this; c != nullptr; c = c->Parent) {
        const auto found = c->byName_.find(name);
        if (found != c->byName_.end())
            return found->second;
    }
    return nullptr;
}

PropertyRegistry& PropertyRegistry::Global()
{
    static PropertyRegistry* registry = new PropertyRegistry; // outlives every static object
    return *registry;
}

PropertyRegistry::PropertyRegistry()
{
    // With low left at 0, False is ordinal 0 and True is ordinal 1.
    boolean_ = &AddEnum(QStringLiteral("Boolean"), {QStringLiteral("False"), QStringLiteral("True")});
}

RegisteredClass& PropertyRegistry::Register(const ScriptClassInfo& info, ObjectFactory factory)
{
    // The same ScriptClassInfo is refused, and so is a different one whose name is the same under
    // SameIdentifier.
    if (byInfo_.count(&info) != 0 || FindByName(info.Name) != nullptr)
        throw platform::Exception(FormatText(coretexts::kClassRegisteredTwiceFormat, {Variant(info.Name)}).toStdString());
    const RegisteredClass* parent = nullptr;
    if (info.Ancestor != nullptr) {
        // The parent is the nearest ancestor already registered; it is none when no ancestor is
        // registered yet.
        parent = FindFor(*info.Ancestor);
    }
    // The deque keeps the addresses of earlier classes valid, and the two indexes and every Parent
    // pointer rely on that.
    classes_.emplace_back(*this, info, parent, std::move(factory));
    byInfo_[&info] = &classes_.back();
    byName_.emplace(info.Name, &classes_.back());
    return classes_.back();
}

bool PropertyRegistry::Contains(const ScriptClassInfo& info) const
{
    return byInfo_.count(&info) != 0;
}

const RegisteredClass* PropertyRegistry::Find(const ScriptClassInfo& info) const
{
    const auto found = byInfo_.find(&info);
    return found == byInfo_.end() ? nullptr : found->second;
}

const RegisteredClass* PropertyRegistry::FindByName(QStringView name) const
{
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

const RegisteredClass* PropertyRegistry::FindFor(const ScriptClassInfo& info) const
{
    for (const ScriptClassInfo* c = &info; c != nullptr; c = c->Ancestor) {
        if (const RegisteredClass* found = Find(*c))
            return found;
    }
    return nullptr;
}

const RegisteredClass* PropertyRegistry::FindCreatable(QStringView name) const
{
    const RegisteredClass* found = FindByName(name);
    // A class found by name but without a factory answers nullptr, the same as an unknown name.
    return found != nullptr && found->Factory ? found : nullptr;
}

std::vector<const RegisteredClass*> PropertyRegistry::Classes() const
{
    std::vector<const RegisteredClass*> all;
    all.reserve(classes_.size());
    for (const RegisteredClass& c : classes_)
        all.push_back(&c);
    return all;
}

const EnumTypeInfo& PropertyRegistry::AddEnum(const QString& name, std::vector<QString> values, int low)
{
    if (const EnumTypeInfo* existing = FindEnum(name)) {
        // The name matches under SameIdentifier, but the values are compared exactly:
        // {"False","True"} again returns the first, while {"false","true"} or another low raises.
        if (existing->Values == values && existing->Low == low)
            return *existing;
        throw platform::Exception(FormatText(coretexts::kEnumerationDeclaredTwiceFormat, {Variant(name)}).toStdString());
    }
    enums_.push_back(EnumTypeInfo{name, std::move(values), low});
    return enums_.back();
}

const EnumTypeInfo* PropertyRegistry::FindEnum(QStringView name) const
{
    // A linear scan over the enumerations in the order they were declared.
    for (const EnumTypeInfo& e : enums_) {
        if (SameIdentifier(e.Name, name))
            return &e;
    }
    return nullptr;
}
