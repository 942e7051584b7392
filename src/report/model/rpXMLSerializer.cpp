#include "rpXMLSerializer.h"

#include "rpClass.h"
#include "rpClass_register.h"
#include "rpPictureSource.h"
#include "rpRes.h"
#include "rpStreams.h"
#include "rpTaggedValues.h"
#include "rpUtils.h"
#include "rpWideStrings.h"
#include "rpXML.h"

#include "platform/DateTime.h"
#include "report/core/Conversions.h"
#include "report/core/NumberText.h"
#include "report/core/PropertyCodec.h"
#include "report/core/PropertyRegistry.h"
#include "report/core/ScopeGuard.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>

// An object's PropData is written as hexadecimal text into its element's tag, beside its other
// attributes: the largest the reader takes fits the tag the XML reader takes.
static_assert(2 * kMaxPropDataBytes + 64 * 1024 <= kMaxXMLTagLength);

namespace {

// Attribute values in error messages are cut here, so a hostile value cannot make the
// message huge.
constexpr qsizetype kMaxValueInMessage = 64;

[[noreturn]] void RaiseInvalidValue(QStringView name, const QString& value)
{
    RaiseInvalidPropertyValue(name, value);
}

const RegisteredClass* ClassOf(const ScriptObject& object)
{
    return PropertyRegistry::Global().FindFor(object.ScriptClass());
}

// The property of `ancestor` that corresponds to `prop` (the same declaration), or none when
// the ancestor's class does not have it.
bool SharesProperty(const ScriptObject* ancestor, const PropertyInfo& prop)
{
    if (ancestor == nullptr)
        return false;
    const RegisteredClass* cls = ClassOf(*ancestor);
    return cls != nullptr && cls->Find(prop.Name) == &prop;
}

QString ObjectName(const ScriptObject& object)
{
    const auto* component = dynamic_cast<const TrpComponent*>(&object);
    return component != nullptr && !component->Name().isEmpty() ? component->Name() : object.ScriptClass().Name;
}

// Marks objects as being written for the time of one ObjToXML.
class WritingFlag {
public:
    explicit WritingFlag(const ScriptObject* object)
        : component_(const_cast<TrpComponent*>(dynamic_cast<const TrpComponent*>(object)))
    {
        if (component_ != nullptr) {
            previous_ = component_->IsWriting();
            component_->SetWriting(true);
        }
    }
    ~WritingFlag()
    {
        if (component_ != nullptr)
            component_->SetWriting(previous_);
    }
    WritingFlag(const WritingFlag&) = delete;
    WritingFlag& operator=(const WritingFlag&) = delete;

private:
    TrpComponent* component_;
    bool previous_ = false;
};

// Text of old-format documents was read as Windows-1251; a memo text in them is UTF-8 bytes.
QString DecodeOldFormatText(const QString& text)
{
    return QString::fromUtf8(StringToAnsi(text));
}

} // namespace

int CountReportObjects(const TrpXMLItem& root)
{
    int count = 0;
    std::vector<const TrpXMLItem*> pending;
    for (int i = root.Count() - 1; i >= 0; --i)
        pending.push_back(root.Items(i));
    while (!pending.empty() && count <= kMaxReportObjects) {
        const TrpXMLItem* item = pending.back();
        pending.pop_back();
        ++count;
        for (int i = 0; i < item->Count(); ++i)
            pending.push_back(item->Items(i));
    }
    return count;
}

QString ReportFileTooLargeText()
{
    return FormatResource(GetResourcesInstance().Get(u"xrFileTooLarge"),
                          {Variant(static_cast<int32_t>(kMaxXMLDocumentSize / (1024 * 1024)))});
}

QString TooManyObjectsText(int limit)
{
    return FormatResource(GetResourcesInstance().Get(u"xrTooManyObjects"), {Variant(limit)});
}

QString CantPlaceClassText(QStringView className)
{
    return GetResourcesInstance().Get(u"xrCantPlaceClass") + u' ' + className.toString();
}

void CheckReportObjects(const TrpXMLItem& root)
{
    if (CountReportObjects(root) > kMaxReportObjects)
        throw EReadError(TooManyObjectsText().toStdString());
}

ScriptObject* TrpFixupItem::Object() const
{
    return ObjectHandles::Find(Obj);
}

TrpXMLSerializer::TrpXMLSerializer(QIODevice* stream) : stream_(stream) {}

TrpXMLSerializer::~TrpXMLSerializer() = default;

void TrpXMLSerializer::AddError(const QString& given)
{
    const QString message = fileName_.isEmpty() || errorAt_ < 0
                                ? given
                                : ResourceText(u"xrReportFileErrorAt", {Variant(fileName_), Variant(static_cast<int64_t>(errorAt_)), Variant(given)});
    const auto at = std::lower_bound(errors_.begin(), errors_.end(), message);
    if (at != errors_.end() && *at == message)
        return;
    if (errors_.size() >= kMaxSerializerErrors)
        return;
    errors_.insert(at, message);
}

// --- writing

QByteArray TrpXMLSerializer::DefinedPropertyBytes(const ScriptObject& obj, std::vector<TrpValueSplice>* splices) const
{
    QByteArray bytes;
    const RegisteredClass* cls = ClassOf(obj);
    if (cls == nullptr || !cls->HasDefinedProperties())
        return bytes;
    TrpValueWriter writer(bytes, splices);
    cls->WriteDefinedProperties(obj, writer);
    return bytes;
}

propertycodec::ReferenceNames TrpXMLSerializer::ReferenceNames() const
{
    propertycodec::ReferenceNames names;
    // A reference is stored as the object's path from the owner, and two references are the
    // same when their objects have the same name (an ancestor's objects live in another tree).
    names.Stored = [owner = owner_](const ScriptObject& referenced) {
        const auto* component = dynamic_cast<const TrpComponent*>(&referenced);
        return component != nullptr ? GetComponentPath(owner, component) : QString();
    };
    names.Compared = [](const ScriptObject& referenced) {
        const auto* component = dynamic_cast<const TrpComponent*>(&referenced);
        return component != nullptr ? component->Name() : QString();
    };
    return names;
}

void TrpXMLSerializer::AppendAttribute(QString& text, const QString& add, const QString& name, const QString& value)
{
    text += u' ';
    text += add;
    text += name;
    text += QStringLiteral("=\"");
    text += EscapeXMLText(value);
    text += u'"';
}

void TrpXMLSerializer::WritePublishedProperties(QString& result, const ScriptObject& obj, const QString& add,
                                                const ScriptObject* ancestor)
{
    const RegisteredClass* cls = ClassOf(obj);
    if (cls == nullptr)
        return;
    const propertycodec::ReferenceNames names = ReferenceNames();
    for (const PropertyInfo* prop : cls->AllProperties()) {
        if (!prop->StoredCondition(obj))
            continue;
        const ScriptObject* sharedAncestor = SharesProperty(ancestor, *prop) ? ancestor : nullptr;
        if (prop->Kind == PropertyKind::NestedObject) {
            // A nested object's properties are stored with the owner's, under dotted names.
            if (prop->GetObject) {
                const ScriptObject* ancestorNested = sharedAncestor != nullptr ? prop->GetObject(*sharedAncestor) : nullptr;
                result += ObjToXML(prop->GetObject(obj), add + prop->Name + u'.', ancestorNested);
            }
            continue;
        }
        if (!propertycodec::Differs(*prop, obj, sharedAncestor, SerializeDefaultValues, names))
            continue;
        if (const std::optional<QString> text = propertycodec::ToText(*prop, obj, names))
            AppendAttribute(result, add, prop->Kind == PropertyKind::StringList ? prop->Name + QStringLiteral(".Text") : prop->Name,
                            *text);
    }
}

void TrpXMLSerializer::WriteMemoText(QString& result, const ScriptObject& obj, const QString& add,
                                     const ScriptObject* ancestor)
{
    const auto* component = dynamic_cast<const TrpComponent*>(&obj);
    const TrpWideStrings* lines = component != nullptr ? component->MemoLines() : nullptr;
    if (lines == nullptr)
        return;
    const auto* ancestorComponent = dynamic_cast<const TrpComponent*>(ancestor);
    const TrpWideStrings* ancestorLines = ancestorComponent != nullptr ? ancestorComponent->MemoLines() : nullptr;
    if (ancestorLines != nullptr
        && propertycodec::StoredListText(lines->Text()) == propertycodec::StoredListText(ancestorLines->Text()))
        return;
    // The stored list (the lines with CR LF between them) escaped line by line into its room:
    // a long text is not copied whole on its way.
    constexpr QStringView kBreak = u"&#13;&#10;";
    qsizetype length = 0;
    for (int i = 0; i < lines->Count(); ++i)
        length += EscapedXMLLength(lines->Strings(i)) + (i + 1 < lines->Count() ? kBreak.size() : 0);
    result.reserve(result.size() + add.size() + length + 8);
    result += u' ';
    result += add;
    result += QStringLiteral("Text=\"");
    for (int i = 0; i < lines->Count(); ++i) {
        AppendEscapedXMLText(result, lines->Strings(i));
        if (i + 1 < lines->Count())
            result += kBreak;
    }
    result += u'"';
}

void TrpXMLSerializer::WritePropData(QString& result, const ScriptObject& obj, const QString& add,
                                     const ScriptObject* ancestor) const
{
    // Only the element's first large defined properties may leave bytes in their source (one
    // value of a tag is held as bytes).
    std::vector<TrpValueSplice> splices;
    const bool mayHold = propDataOut_ != nullptr && propDataOut_->isEmpty();
    const QByteArray defined = DefinedPropertyBytes(obj, mayHold ? &splices : nullptr);
    if (defined.isEmpty())
        return;
    if (splices.empty() && ancestor != nullptr && &ancestor->ScriptClass() == &obj.ScriptClass()) {
        QByteArray other = DefinedPropertyBytes(*ancestor);
        QByteArray mine = defined;
        QBuffer a(&mine);
        QBuffer b(&other);
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        if (StreamCRC32(a) == StreamCRC32(b))
            return;
    }
    result += u' ';
    result += add;
    result += QStringLiteral("PropData=\"");
    // An element's own defined properties (a picture) are handed over as bytes, their digits
    // made only as the element is written.
    if (mayHold && (defined.size() >= kMinHeldHexDigits / 2 || !splices.empty())) {
        *propDataOut_ = defined;
        if (propSplicesOut_ != nullptr)
            *propSplicesOut_ = std::move(splices);
        propDataName_ = add + QStringLiteral("PropData");
    } else {
        result += StreamToHexText(defined);
    }
    result += u'"';
}

QString TrpXMLSerializer::ObjToXML(const ScriptObject* obj, const QString& add, const ScriptObject* ancestor)
{
    QString result;
    AppendObjToXML(result, obj, add, ancestor);
    return result;
}

void TrpXMLSerializer::AppendObjToXML(QString& result, const ScriptObject* obj, const QString& add,
                                      const ScriptObject* ancestor)
{
    if (obj == nullptr)
        return;
    const auto* component = dynamic_cast<const TrpComponent*>(obj);
    if (component != nullptr && ancestor == nullptr && OnGetAncestor) {
        TrpComponent* found = nullptr;
        OnGetAncestor(component->Name(), found);
        ancestor = found;
    }
    const WritingFlag writing(obj);
    const WritingFlag ancestorWriting(ancestor);
    if (ClassOf(*obj) == nullptr)
        return;
    WritePublishedProperties(result, *obj, add, ancestor);
    WriteMemoText(result, *obj, add, ancestor);
    WritePropData(result, *obj, add, ancestor);
}

void TrpXMLSerializer::WriteItem(TrpXMLItem& item, TrpComponent* component, bool isRoot, bool saveChildren,
                                 bool streaming)
{
    item.SetName(component->IsAncestor() && !streaming ? QStringLiteral("inherited") : component->ClassName());
    const QString name = isRoot ? QString() : QStringLiteral("Name=\"") + EscapeXMLText(component->Name()) + u'"';
    bool placed = false;
    {
        // The first large defined properties (a picture) go into the element as bytes: they
        // stand in the text with an empty value (no other has one: empty ones are not written).
        QByteArray propData;
        std::vector<TrpValueSplice> splices;
        propDataOut_ = &propData;
        propSplicesOut_ = &splices;
        propDataName_.clear();
        const ScopeGuard done([this] {
            propDataOut_ = nullptr;
            propSplicesOut_ = nullptr;
        });
        QString text = name;
        AppendObjToXML(text, component);
        const QString empty = u' ' + propDataName_ + QStringLiteral("=\"\"");
        const qsizetype at = propData.isEmpty() ? -1 : text.lastIndexOf(empty);
        if (propData.isEmpty())
            item.SetText(text);
        else if (at >= 0 && splices.empty())
            item.SetTextWithHex(text, at + empty.size() - 1, propData);
        else if (at >= 0 && (splices.size() != 1 || splices.front().At != propData.size()))
            throw EWriteError(); // only a value's last bytes stay in their source
        else if (at >= 0)
            // The picture's bytes stay in their source; they end the value (one picture a value).
            item.SetTextWithHex(text, at + empty.size() - 1, propData.first(splices.front().At),
                                splices.front().At + splices.front().Source->Length(), splices.front().Source);
        placed = propData.isEmpty() || at >= 0;
    }
    if (!placed)
        item.SetText(name + ObjToXML(component)); // not found where they belong: as digits after all
    if (!saveChildren)
        return;
    for (TrpComponent* child : component->Objects())
        WriteItem(*item.Add(), child, false, true, streaming);
}

void TrpXMLSerializer::WriteRootComponent(TrpComponent* root, bool saveChildren, TrpXMLItem* item, bool streaming)
{
    if (owner_ == nullptr)
        owner_ = root;
    if (item != nullptr) {
        WriteItem(*item, root, true, saveChildren, streaming);
        return;
    }
    TrpXMLDocument document;
    document.SetAutoIndent(true);
    // Whatever is written loads again: past the bounds a load keeps to, nothing more is written.
    document.SetWriteLimits(kMaxReportXMLFileBytes, kMaxXMLDocumentSize, ReportFileTooLargeText());
    WriteItem(*document.Root(), root, true, saveChildren, streaming);
    if (stream_ == nullptr)
        throw EWriteError();
    document.SaveToStream(*stream_);
}

QString TrpXMLSerializer::WriteComponentStr(const TrpComponent* component)
{
    return component->ClassName() + ObjToXML(component);
}

void TrpXMLSerializer::WriteComponent(const TrpComponent* component)
{
    if (stream_ == nullptr)
        throw EWriteError();
    WriteAllBytes(*stream_, QByteArray("<") + WriteComponentStr(component).toUtf8() + QByteArray("/>"));
}

// --- reading attributes

void TrpXMLSerializer::XMLToObj(QStringView text, ScriptObject* obj)
{
    XMLToObj(text, obj, -1, QByteArray(), 0, nullptr, false);
}

void TrpXMLSerializer::XMLToObj(const TrpXMLItem& item, ScriptObject* obj)
{
    XMLToObj(item.TextWithoutHeld(), obj, item.HeldAt(), item.HeldBytes(), item.HeldLength(), item.HeldRest(),
             item.HeldLower());
}

void TrpXMLSerializer::XMLToObj(QStringView text, ScriptObject* obj, qsizetype hexAt, const QByteArray& hexBytes,
                                qint64 heldLength, const std::shared_ptr<const TrpPictureSource>& heldRest, bool heldLower)
{
    if (obj == nullptr)
        return;
    // Each attribute's name and where its quoted value opens and closes, in the order written;
    // `take` answers whether to go on.
    const auto eachAttribute = [text](const auto& take) {
        qsizetype pos = 0;
        const qsizetype n = text.size();
        while (pos < n - 1) {
            while (pos < n && text[pos].unicode() <= u' ')
                ++pos;
            const qsizetype equals = text.indexOf(u'=', pos);
            if (equals < 0)
                return;
            QStringView name = text.mid(pos, equals - pos);
            while (!name.isEmpty() && name.back().unicode() <= u' ')
                name.chop(1);
            if (name.isEmpty())
                return;
            const qsizetype open = text.indexOf(u'"', equals + 1);
            if (open < 0)
                return;
            const qsizetype close = text.indexOf(u'"', open + 1);
            if (close < 0)
                return;
            pos = close + 1;
            if (!take(name, open, close))
                return;
        }
    };
    // A report's template is its base: applying it replaces the report's content with the
    // template's, so what the file says besides is read on top of it wherever the name stands
    // (a property written before it would otherwise be lost to the template, or kept in the
    // template's copy and saved differently the next time).
    qsizetype templateAt = -1;
    if (text.contains(u"ParentReport")) {
        eachAttribute([&](QStringView name, qsizetype open, qsizetype close) {
            if (name != u"ParentReport")
                return true;
            templateAt = open;
            try {
                ApplyAttribute(obj, name, UnescapeXMLText(text.mid(open + 1, close - open - 1)));
            } catch (const platform::Exception& failure) {
                AddError(QString::fromStdString(failure.Message()));
            }
            return false;
        });
    }
    eachAttribute([&](QStringView name, qsizetype open, qsizetype close) {
        if (open == templateAt)
            return true;
        try {
            const QStringView raw = text.mid(open + 1, close - open - 1);
            if (open + 1 == hexAt) {
                // A value whose digits the reader held as bytes: defined properties take them
                // as they are (the start of them, when the value was too long to keep).
                const bool cutShort = heldLength > hexBytes.size();
                if ((name == u"PropData" || name.endsWith(u".PropData")) && raw.isEmpty())
                    ApplyAttribute(obj, name, QString(), &hexBytes, heldLength, heldRest);
                else if (cutShort)
                    RaiseInvalidValue(name, StreamToHexText(QByteArrayView(hexBytes).first(kMaxValueInMessage)));
                else
                    ApplyAttribute(obj, name,
                                   UnescapeXMLText((heldLower ? StreamToHexText(hexBytes).toLower() : StreamToHexText(hexBytes))
                                                   + raw.toString()));
                return true;
            }
            // The defined properties (a picture, as hexadecimal text) are read where they
            // stand, not copied first: they need no unescaping.
            if (name == u"PropData" && !raw.contains(u'&')) {
                ReplayPropData(obj, raw);
                return true;
            }
            ApplyAttribute(obj, name, UnescapeXMLText(raw));
        } catch (const platform::Exception& failure) {
            AddError(QString::fromStdString(failure.Message()));
        }
        return true;
    });
}

void TrpXMLSerializer::ApplyAttribute(ScriptObject* obj, QStringView name, QString value,
                                      const QByteArray* propBytes, qint64 propLength,
                                      const std::shared_ptr<const TrpPictureSource>& propRest)
{
    ScriptObject* current = obj;
    const RegisteredClass* cls = ClassOf(*current);
    if (name.count(u'.') + 1 > kMaxSerializerNesting)
        return;
    // The dotted parts walk nested objects; the rest of the name, from the first part that
    // names no property, is the name. Views of the attribute's name throughout: most names
    // have no dot, and a load meets them for every object.
    QStringView rest = name;
    for (qsizetype dot = rest.indexOf(u'.'); dot >= 0 && cls != nullptr; dot = rest.indexOf(u'.')) {
        const PropertyInfo* prop = cls->Find(rest.first(dot));
        if (prop == nullptr)
            break; // the rest of the name, from this part on, is taken as the name
        const QStringView after = rest.sliced(dot + 1);
        if (prop->Kind == PropertyKind::NestedObject) {
            ScriptObject* next = prop->GetObject ? prop->GetObject(*current) : nullptr;
            if (next == nullptr)
                return;
            current = next;
            cls = ClassOf(*current);
            rest = after;
            continue;
        }
        const bool lines = prop->Kind == PropertyKind::StringList || prop->Kind == PropertyKind::WideStringList;
        if (lines && after == u"Text") {
            if (prop->SetText)
                prop->SetText(*current, propertycodec::ListTextFromStored(value));
            return;
        }
        return; // references and values hold nothing that an attribute may reach into
    }

    // The object as a report component, asked only by the names that need it.
    const auto component = [current] { return dynamic_cast<TrpComponent*>(current); };
    if (rest.size() == 1) {
        const char16_t letter = rest[0].unicode();
        if (letter == u'l' || letter == u't' || letter == u'w' || letter == u'h') {
            TrpComponent* placed = component();
            if (placed == nullptr || !placed->InheritsFromClass(u"TrpReportComponent") || cls == nullptr)
                return;
            // Through the published property, so the short form meets the same bounds as the long.
            const QStringView full = letter == u'l'   ? QStringView(u"Left")
                                     : letter == u't' ? QStringView(u"Top")
                                     : letter == u'w' ? QStringView(u"Width")
                                                      : QStringView(u"Height");
            const PropertyInfo* prop = cls->Find(full);
            if (prop != nullptr && prop->HasSetter())
                SetValue(current, *prop, value);
            return;
        }
        if (letter == u'x' || letter == u'u') {
            TrpComponent* memo = component();
            TrpWideStrings* lines = memo != nullptr ? memo->MemoLines() : nullptr;
            if (lines != nullptr)
                lines->SetStoredText(letter == u'u' && OldFormat ? DecodeOldFormatText(value) : std::move(value));
            return;
        }
    }
    if (rest == u"Text") {
        TrpComponent* memo = component();
        TrpWideStrings* lines = memo != nullptr ? memo->MemoLines() : nullptr;
        if (lines != nullptr) {
            lines->SetStoredText(OldFormat ? DecodeOldFormatText(value) : std::move(value));
            return;
        }
    }
    if (rest == u"PropData") {
        if (propBytes != nullptr)
            ReplayPropBytes(current, *propBytes, propLength, propRest);
        else
            ReplayPropData(current, value);
        return;
    }
    if (rest == u"Name") {
        const TrpComponent* named = component();
        if (named != nullptr && named->IsReport())
            return;
    }
    if (cls == nullptr)
        return;
    const PropertyInfo* prop = cls->Find(rest);
    if (prop == nullptr)
        return;
    if (prop->Kind == PropertyKind::Reference) {
        if (prop->SetObject)
            fixups_.push_back(TrpFixupItem{current->Handle(), prop, value});
        return;
    }
    if (!prop->HasSetter())
        return;
    SetValue(current, *prop, value);
}

void TrpXMLSerializer::SetValue(ScriptObject* obj, const PropertyInfo& prop, const QString& value)
{
    propertycodec::TextRead read = propertycodec::TextRead::OutOfRange;
    try {
        read = propertycodec::FromText(prop, *obj, value);
    } catch (const EConvertError&) {
        // A number or a date that is none: the property's own words, not the conversion's
        // (English, naming no property).
        RaiseInvalidValue(prop.Name, value);
    }
    if (read == propertycodec::TextRead::OutOfRange)
        RaiseInvalidValue(prop.Name, value);
}

void TrpXMLSerializer::ReplayPropData(ScriptObject* obj, QStringView hexText)
{
    if (hexText.size() / 2 > kMaxPropDataBytes)
        RaiseInvalidValue(QStringLiteral("PropData"), hexText.toString());
    ReplayPropBytes(obj, HexTextToBytes(hexText));
}

void TrpXMLSerializer::ReplayPropBytes(ScriptObject* obj, const QByteArray& bytes, qint64 length,
                                       const std::shared_ptr<const TrpPictureSource>& rest)
{
    // As long as the digits of ReplayPropData allow; the message shows the digits' start. Bytes
    // the reader cut short (a picture longer than a file carries) are the start of longer
    // values: the defined property that may be so long (the picture's) takes what it needs of
    // them, any other fails for want of the rest.
    if (bytes.size() > kMaxPropDataBytes)
        RaiseInvalidValue(QStringLiteral("PropData"), StreamToHexText(QByteArrayView(bytes).first(kMaxValueInMessage)));

    const RegisteredClass* cls = ClassOf(*obj);
    TrpValueReader reader(bytes, length, rest);
    try {
        while (!reader.AtEnd()) {
            const QString name = reader.ReadPropName();
            if (cls == nullptr || !cls->ReadDefinedProperty(*obj, name, reader))
                throw EReadError(ResourceText(u"xrPropertyDoesNotExist", {Variant(TextInMessage(name))}).toStdString());
        }
    } catch (const platform::Exception& failure) {
        AddError(GetResourcesInstance().Get(u"xrPropDataError") + u' ' + ObjectName(*obj) + QStringLiteral(": ") +
                 QString::fromStdString(failure.Message()));
    }
}

// --- references

void TrpXMLSerializer::ResolveFixups()
{
    // References are resolved once every element is read: no one element is theirs.
    const ScopeGuard whereBefore([this, before = errorAt_] { errorAt_ = before; });
    errorAt_ = -1;
    std::vector<TrpFixupItem> pending;
    pending.swap(fixups_);
    for (const TrpFixupItem& item : pending) {
        ScriptObject* obj = item.Object();
        if (obj == nullptr || item.PropInfo == nullptr || !item.PropInfo->SetObject)
            continue;
        try {
            if (item.Value.compare(u"nil", Qt::CaseInsensitive) == 0) {
                item.PropInfo->SetObject(*obj, nullptr);
                continue;
            }
            TrpComponent* found = owner_ != nullptr ? owner_->FindObject(item.Value) : nullptr;
            if (found == nullptr) {
                try {
                    found = FindComponentByPath(owner_, item.Value);
                } catch (const platform::Exception&) {
                    found = nullptr;
                }
            }
            if (found == nullptr)
                continue;
            if (item.PropInfo->ObjectClass != nullptr && !found->ScriptClass().InheritsFrom(*item.PropInfo->ObjectClass))
                RaiseInvalidValue(item.PropInfo->Name, item.Value);
            item.PropInfo->SetObject(*obj, found);
        } catch (const platform::Exception& failure) {
            AddError(QString::fromStdString(failure.Message()));
        }
    }
}

void TrpXMLSerializer::CopyFixupList(std::vector<TrpFixupItem>* list) const
{
    if (list != nullptr)
        list->insert(list->end(), fixups_.begin(), fixups_.end());
}

// --- reading components

bool TrpXMLSerializer::CanPlace(const RegisteredClass* cls, const ScriptObject* parent)
{
    if (cls == nullptr || !cls->Info.InheritsFrom(TrpComponent::Class()))
        return false;
    if (parent == nullptr)
        return true;
    const RegisteredClass* parentClass = ClassOf(*parent);
    return parentClass == nullptr || parentClass->Accepts(*parent, cls->Info);
}

TrpComponent* TrpXMLSerializer::Create(QStringView className, TrpComponent* parent)
{
    return Create(PropertyRegistry::Global().FindCreatable(className), className, parent);
}

TrpComponent* TrpXMLSerializer::Create(const RegisteredClass* cls, QStringView className, TrpComponent* parent)
{
    // Pages are rebuilt object by object: the error text is made only when it is needed.
    const auto refuse = [&]() -> TrpComponent* {
        AddError(CantPlaceClassText(className));
        return nullptr;
    };
    if (!CanPlace(cls, parent))
        return refuse();
    std::unique_ptr<ScriptObject> made = cls->Factory();
    auto* component = dynamic_cast<TrpComponent*>(made.get());
    if (component == nullptr)
        return refuse();
    // Placed under a parent, the parent owns it; without one the caller does.
    made.release();
    component->AttachTo(parent);
    return component;
}

void TrpXMLSerializer::ReadElement(TrpXMLItem& item, TrpComponent* object, std::vector<QPointer<TrpComponent>>& read)
{
    object->SetLoading(true);
    read.emplace_back(object);
    const ScopeGuard whereBefore([this, before = errorAt_] { errorAt_ = before; });
    errorAt_ = item.At();
    XMLToObj(item, object);
    const QPointer<TrpComponent> guard(object);
    for (int i = 0; i < item.Count(); ++i) {
        if (guard.isNull())
            return;
        TrpXMLItem& child = *item.Items(i);
        errorAt_ = child.At();
        const QString& name = child.Name();
        const bool inherited = name.compare(u"inherited", Qt::CaseInsensitive) == 0;
        const RegisteredClass* cls = inherited ? nullptr : PropertyRegistry::Global().FindCreatable(name);
        if (!inherited && cls == nullptr) {
            AddError(GetResourcesInstance().Get(u"xrCantFindClass") + u' ' + name);
            continue;
        }
        TrpComponent* childObject = nullptr;
        const QString childName = child.Prop(u"Name");
        if (!childName.isEmpty() && owner_ != nullptr)
            childObject = owner_->FindObject(childName);
        if (childObject == nullptr) {
            if (inherited)
                continue;
            try {
                childObject = Create(cls, name, object);
            } catch (const platform::Exception& failure) {
                AddError(QString::fromStdString(failure.Message()));
                childObject = nullptr;
            }
            if (childObject == nullptr)
                continue;
        }
        ReadElement(child, childObject, read);
    }
}

void TrpXMLSerializer::ReadRootComponent(TrpComponent* root, TrpXMLItem* item)
{
    if (owner_ == nullptr)
        owner_ = root;
    TrpXMLDocument document;
    if (item == nullptr) {
        if (stream_ == nullptr)
            throw EReadError();
        // Defined properties are hexadecimal digits only: a long one damaged is refused where
        // it is, not read whole as a text first.
        document.SetDigitValueName(QByteArrayLiteral("PropData"));
        document.LoadFromStream(*stream_);
        OldFormat = document.OldVersion();
        item = document.Root();
    }
    CheckReportObjects(*item);
    std::vector<QPointer<TrpComponent>> read;
    ReadElement(*item, root, read);
    ResolveFixups();
    for (const QPointer<TrpComponent>& object : read) {
        if (object.isNull())
            continue;
        object->SetLoading(false);
        if (!object->IsReport())
            object->Loaded();
    }
}

void TrpXMLSerializer::FinishRead(TrpComponent* component, bool dontFixup)
{
    if (dontFixup)
        fixups_.clear();
    else
        ResolveFixups();
    component->SetLoading(false);
    if (!component->IsReport())
        component->Loaded();
}

TrpComponent* TrpXMLSerializer::ReadComponentStr(TrpComponent* root, QStringView text, bool dontFixup)
{
    owner_ = root;
    text = text.trimmed();
    if (text.isEmpty())
        return nullptr;
    const qsizetype blank = text.indexOf(u' ');
    const QStringView className = blank < 0 ? text : text.left(blank);
    const QStringView attributes = blank < 0 ? QStringView() : text.mid(blank + 1);
    const RegisteredClass* cls = PropertyRegistry::Global().FindCreatable(className);
    if (cls == nullptr)
        throw EClassNotFound(ResourceText(u"xrClassNotFound", {Variant(className.toString())}).toStdString());
    TrpComponent* component = Create(className, root);
    if (component == nullptr)
        throw EComponentError(CantPlaceClassText(className).toStdString());
    ApplyComponentStr(component, attributes, dontFixup);
    return component;
}

void TrpXMLSerializer::ApplyComponentStr(TrpComponent* component, QStringView attributeText, bool dontFixup)
{
    component->SetLoading(true);
    try {
        XMLToObj(attributeText, component);
    } catch (...) {
        FinishRead(component, dontFixup);
        throw;
    }
    FinishRead(component, dontFixup);
}

TrpComponent* TrpXMLSerializer::ReadComponent(TrpComponent* root)
{
    if (stream_ == nullptr)
        throw EReadError();
    TrpXMLItem item;
    {
        TrpXMLReader reader(stream_);
        if (!reader.ReadRootItem(item, true))
            return nullptr;
    }
    return ReadComponentStr(root, QString(item.Name() + u' ' + item.Text()));
}

void TrpXMLSerializer::ReadPersistentStr(TrpComponent* root, ScriptObject* obj, QStringView text)
{
    owner_ = root;
    XMLToObj(text, obj);
    ResolveFixups();
}

// --- copies

void TrpXMLSerializer::CopyProperties(const ScriptObject& source, ScriptObject& target, const QString& path)
{
    const RegisteredClass* cls = ClassOf(source);
    if (cls == nullptr || ClassOf(target) != cls)
        return;
    for (const PropertyInfo* prop : cls->AllProperties()) {
        if (!prop->StoredCondition(source))
            continue;
        try {
            if (prop->Kind == PropertyKind::Reference) {
                // Named as a serializer of the source's report writes it; resolved as a read
                // under the new root resolves it.
                if (!prop->GetObject || !prop->SetObject)
                    continue;
                const auto* referenced = dynamic_cast<const TrpComponent*>(prop->GetObject(source));
                const auto* sourceComponent = dynamic_cast<const TrpComponent*>(&source);
                const TrpComponent* writingOwner = sourceComponent != nullptr ? sourceComponent->Report() : nullptr;
                const QString name = referenced != nullptr ? GetComponentPath(writingOwner, referenced) : QString();
                if (!name.isEmpty())
                    fixups_.push_back(TrpFixupItem{target.Handle(), prop, name});
            } else if (prop->Kind == PropertyKind::NestedObject) {
                const ScriptObject* from = prop->GetObject ? prop->GetObject(source) : nullptr;
                ScriptObject* to = prop->GetObject ? prop->GetObject(target) : nullptr;
                if (from != nullptr && to != nullptr)
                    CopyProperties(*from, *to, path + prop->Name + u'.');
            } else {
                propertycodec::Copy(*prop, source, target, SerializeDefaultValues);
            }
        } catch (const platform::Exception& failure) {
            AddError(QString::fromStdString(failure.Message()));
        }
    }
    const auto* sourceComponent = dynamic_cast<const TrpComponent*>(&source);
    auto* targetComponent = dynamic_cast<TrpComponent*>(&target);
    if (sourceComponent != nullptr && targetComponent != nullptr) {
        const TrpWideStrings* from = sourceComponent->MemoLines();
        TrpWideStrings* to = targetComponent->MemoLines();
        if (from != nullptr && to != nullptr)
            to->SetText(propertycodec::ListTextFromStored(propertycodec::StoredListText(from->Text())));
    }
    const QByteArray defined = DefinedPropertyBytes(source);
    if (!defined.isEmpty())
        ReplayPropBytes(&target, defined);
}

TrpComponent* TrpXMLSerializer::CloneComponent(const TrpComponent& source, TrpComponent* root, bool dontFixup)
{
    owner_ = root;
    TrpComponent* copy = Create(source.ClassName(), root);
    if (copy == nullptr)
        throw EComponentError(CantPlaceClassText(source.ClassName()).toStdString());
    copy->SetLoading(true);
    const WritingFlag writing(&source);
    CopyProperties(source, *copy, QString());
    FinishRead(copy, dontFixup);
    return copy;
}
