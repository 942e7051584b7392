/*
 * Builds and serves the object inspector's rows: each row is a property editor that turns one
 * property's value into display text and back, reading through PropInfo() and Component() and
 * writing to every object added with AddEdited. BuildCommonPropertyList drives the rest:
 * SetComponent clears a list and CollectProperties picks an editor class for each registered
 * property, lets the editor registry override or hide it, and creates it through the factory table
 * filled by RegisterPropertyEditorClass. For several selected objects, Intersect and Join reduce
 * the lists to the rows all of them share and merge their edited objects into the first list's
 * editors. Editor classes must be registered before lists are built, since an unknown class name
 * yields no row. Component editors are chosen the same way, by class, from a second factory table.
 */
#include "rpDsgnIntfEditors.h"

#include "DesignerFields.h"
#include "DesignerRuntime.h"
#include "rpDsgnEditors.h"
#include "rpFontDialog.h"

#include "platform/Exceptions.h"
#include "report/core/Charsets.h"
#include "report/core/Colors.h"
#include "report/core/Conversions.h"
#include "report/core/Cursors.h"
#include "report/core/KeyCodes.h"
#include "report/core/ScriptFont.h"
#include "report/core/Services.h"
#include "report/core/gui/QtConversions.h"
#include "report/model/rpClass.h"
#include "report/model/rpDsgnIntf.h"
#include "report/model/rpFontResolver.h"
#include "report/model/rpRes.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <limits>
#include <map>

namespace {

// Ordinal values as the property registry gives them: Booleans as 0 and 1.
int32_t OrdinalOf(const Variant& value)
{
    // Boolean values become 0 and 1 so that Boolean enum properties can be shown and compared as
    // ordinals like any other enum; every other kind goes through ToInt32.
    if (value.Kind() == VariantKind::Boolean)
        return value.AsBoolean() ? 1 : 0;
    return value.ToInt32();
}

// A function-local static is built on first call, so registrations made from other static
// initialisers do not depend on initialisation order. Keys are class names, and registering a name
// again replaces its factory.
std::map<QString, PropertyEditorFactory>& PropertyEditorClasses()
{
    static std::map<QString, PropertyEditorFactory> table;
    return table;
}

std::map<QString, ComponentEditorFactory>& ComponentEditorClasses()
{
    static std::map<QString, ComponentEditorFactory> table;
    return table;
}

// The array index is the modal result's ordinal, 0 to 10; TrpModalResultProperty relies on exactly
// these eleven entries.
const char* const kModalResults[] = {"mrNone", "mrOk",  "mrCancel",  "mrAbort",   "mrRetry",   "mrIgnore",
                                     "mrYes",  "mrNo",  "mrAll",     "mrNoToAll", "mrYesToAll"};

QString PropertyText(const QString& key)
{
    return GetResourcesInstance().Get(key);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TrpPropertyEditor

TrpPropertyEditor::TrpPropertyEditor(TrpCustomDesigner* designer) : designer_(designer) {}

TrpPropertyEditor::~TrpPropertyEditor() = default;

const FormatSettings& TrpPropertyEditor::Formats()
{
    return DesignerRuntime::Formats();
}

// Yields null when the component is a ScriptObject that is not a TrpComponent; callers such as
// TrpComponentProperty check for that.
TrpComponent* TrpPropertyEditor::rpComponent() const
{
    return dynamic_cast<TrpComponent*>(Component());
}

// compList_ and propList_ are parallel: entry i holds an edited object and the property info of
// that object's own class. The write loops index both by the same i, so they must only grow
// together here.
void TrpPropertyEditor::AddEdited(ScriptObject* object, const PropertyInfo* property)
{
    compList_.push_back(object);
    propList_.push_back(property);
}

// A row without property info has an empty name, which Find will never match against a real name.
QString TrpPropertyEditor::GetName() const
{
    return PropInfo() != nullptr ? PropInfo()->Name : QString();
}

// The base list is empty; subclasses call this first and then append their choices with AddValue.
void TrpPropertyEditor::GetValues()
{
    values_.clear();
}

void TrpPropertyEditor::SetValue(const QString&) {}

// Cycles to the next offered value. With values {"False","True"} and current "True", indexOf gives
// 1, plus 1 is 2, which wraps to 0, so "False" is written. A current value not in the list gives
// -1 + 1 = 0, the first value. An empty list returns false and writes nothing.
bool TrpPropertyEditor::Edit()
{
    GetValues();
    if (values_.isEmpty())
        return false;
    int index = values_.indexOf(GetValue()) + 1;
    if (index >= values_.size())
        index = 0;
    SetValue(values_[index]);
    return true;
}

// The text starts ItemHeight() + 4 pixels in, leaving room at the left for a picture a subclass
// draws; the pen is left grey so that such a subclass outlines its swatch in grey.
void TrpPropertyEditor::OnDrawLBItem(QPainter& painter, int index, const QRect& rect, bool selected)
{
    const QPalette palette;
    painter.fillRect(rect, selected ? palette.highlight() : palette.base());
    painter.setPen(selected ? palette.highlightedText().color() : palette.text().color());
    if (index >= 0 && index < values_.size())
        painter.drawText(QPoint(rect.left() + ItemHeight() + 4, rect.top() + 1 + painter.fontMetrics().ascent()),
                         values_[index]);
    painter.setPen(Qt::gray);
}

// The same left gap as in the drop-down list, slightly tighter; the grey pen again serves the
// swatch TrpColorProperty draws afterwards.
void TrpPropertyEditor::OnDrawItem(QPainter& painter, const QRect& rect)
{
    painter.drawText(QPoint(rect.left() + ItemHeight() - 2, rect.top() + painter.fontMetrics().ascent()), GetValue());
    painter.setPen(Qt::gray);
}

// Reads come from Component() only, so with several objects selected the row shows that one
// object's value.
int32_t TrpPropertyEditor::ReadOrdinal() const
{
    return OrdinalOf(PropInfo()->Get(*Component()));
}

double TrpPropertyEditor::ReadFloat() const
{
    return PropInfo()->Get(*Component()).ToDouble();
}

QString TrpPropertyEditor::ReadText() const
{
    return PropInfo()->Get(*Component()).ToString();
}

// Each edited object is written through its own property info; objects whose property has no
// setter are skipped without an error, and the value passes through Canonical before Set.
void TrpPropertyEditor::WriteOrdinal(int32_t value)
{
    for (size_t i = 0; i < compList_.size(); ++i)
        if (propList_[i]->HasSetter())
            propList_[i]->Set(*compList_[i], propList_[i]->Canonical(Variant(value)));
}

void TrpPropertyEditor::WriteFloat(double value)
{
    for (size_t i = 0; i < compList_.size(); ++i)
        if (propList_[i]->HasSetter())
            propList_[i]->Set(*compList_[i], propList_[i]->Canonical(Variant(value)));
}

void TrpPropertyEditor::WriteText(const QString& value)
{
    for (size_t i = 0; i < compList_.size(); ++i)
        if (propList_[i]->HasSetter())
            propList_[i]->Set(*compList_[i], propList_[i]->Canonical(Variant(value)));
}

// Throws, so a SetValue that calls this stops before any Write call and no selected object
// changes.
void TrpPropertyEditor::RaiseInvalidValue()
{
    throw platform::Exception(PropertyText(QStringLiteral("prInvProp")).toStdString());
}

// The bounds and the property's name go to DesignerFields::ReadNumber, which parses the text
// against that range.
double TrpPropertyEditor::TypedNumber(const QString& text, double low, double high) const
{
    return DesignerFields::ReadNumber(text, GetName(), {low, high});
}

// The range is the full int32 range, given as doubles because ReadInteger takes a numeric range of
// doubles.
int32_t TrpPropertyEditor::TypedInteger(const QString& text) const
{
    return DesignerFields::ReadInteger(text, GetName(),
                                       {static_cast<double>(std::numeric_limits<int32_t>::min()),
                                        static_cast<double>(std::numeric_limits<int32_t>::max())});
}

// ---------------------------------------------------------------------------------------------
// The standard editors

QString TrpIntegerProperty::GetValue() const
{
    return QString::number(ReadOrdinal());
}

void TrpIntegerProperty::SetValue(const QString& value)
{
    WriteOrdinal(TypedInteger(value));
}

QString TrpFloatProperty::GetValue() const
{
    return FloatToStr(ReadFloat(), Formats());
}

void TrpFloatProperty::SetValue(const QString& value)
{
    // Any finite double is accepted; only text that does not parse is refused.
    WriteFloat(TypedNumber(value, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()));
}

// Codes 33 to 255 show as the character itself; anything else shows as "#" and its number. A space
// (32) shows as "#32", and an empty value shows as "#0".
QString TrpCharProperty::GetValue() const
{
    const QString text = ReadText();
    const int code = text.isEmpty() ? 0 : text.at(0).unicode();
    if (code >= 33 && code <= 255)
        return QString(QChar(code));
    return QStringLiteral("#%1").arg(code);
}

// Reverses GetValue: a single character is taken as it is, "#65" gives code 65 and writes "A", and
// empty text gives code 0, written as an empty string. Longer text without "#" or a code above
// 0xFFFF throws.
void TrpCharProperty::SetValue(const QString& value)
{
    int code = 0;
    if (value.size() == 1) {
        code = value.at(0).unicode();
    } else if (value.size() > 1) {
        if (!value.startsWith(u'#'))
            RaiseInvalidValue();
        code = StrToInt(QStringView(value).mid(1));
        if (code < 0 || code > 0xFFFF)
            RaiseInvalidValue();
    }
    WriteText(code == 0 ? QString() : QString(QChar(code)));
}

// Without enum type info the row shows empty text.
QString TrpEnumProperty::GetValue() const
{
    return PropInfo()->Enum != nullptr ? PropInfo()->Enum->NameOf(ReadOrdinal()) : QString();
}

// Offers every name from Low to High, then sorts them alphabetically, so the list order is not
// ordinal order.
void TrpEnumProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    if (const EnumTypeInfo* type = PropInfo()->Enum)
        for (int i = type->Low; i <= type->High(); ++i)
            AddValue(type->NameOf(i));
    MutableValues().sort();
}

// An unknown name, missing enum info or a negative ordinal throws before anything is written.
void TrpEnumProperty::SetValue(const QString& value)
{
    const EnumTypeInfo* type = PropInfo()->Enum;
    const std::optional<int> ordinal = type != nullptr ? type->OrdinalOf(value) : std::nullopt;
    if (!ordinal || *ordinal < 0)
        RaiseInvalidValue();
    WriteOrdinal(*ordinal);
}

// Lists the names of the set bits in ascending bit order: bits 0b101 show as "[n0,n2]" with the
// enum's names for ordinals 0 and 2, or "[0,2]" without enum info. Only the 32 bits of the ordinal
// are looked at.
QString TrpSetProperty::GetValue() const
{
    const auto bits = static_cast<uint32_t>(ReadOrdinal());
    const EnumTypeInfo* type = PropInfo()->Enum;
    QStringList names;
    for (int i = 0; i < 32; ++i)
        if (bits & (1u << i))
            names.append(type != nullptr ? type->NameOf(i) : QString::number(i));
    return u'[' + names.join(u',') + u']';
}

// Each element row is named after its ordinal's enum name, which is what tells element rows of one
// set apart in SameProperty.
QString TrpSetElementProperty::GetName() const
{
    const EnumTypeInfo* type = PropInfo()->Enum;
    return type != nullptr ? type->NameOf(element_) : QString::number(element_);
}

// An element outside 0..31 always shows "False", since its bit cannot be held in the 32-bit
// ordinal.
QString TrpSetElementProperty::GetValue() const
{
    const auto bits = static_cast<uint32_t>(ReadOrdinal());
    const bool member = element_ >= 0 && element_ < 32 && (bits & (1u << element_)) != 0;
    return member ? QStringLiteral("True") : QStringLiteral("False");
}

void TrpSetElementProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    AddValue(QStringLiteral("False"));
    AddValue(QStringLiteral("True"));
}

// Reads the whole set from Component(), changes the one bit and writes the whole set to every
// edited object. "True" and "False" match regardless of case; an element outside 0..31 writes the
// bits unchanged.
void TrpSetElementProperty::SetValue(const QString& value)
{
    auto bits = static_cast<uint32_t>(ReadOrdinal());
    const bool inRange = element_ >= 0 && element_ < 32;
    if (value.compare(u"True", Qt::CaseInsensitive) == 0) {
        if (inRange)
            bits |= 1u << element_;
    } else if (value.compare(u"False", Qt::CaseInsensitive) == 0) {
        if (inRange)
            bits &= ~(1u << element_);
    } else {
        RaiseInvalidValue();
    }
    WriteOrdinal(static_cast<int32_t>(bits));
}

// Nested objects and string lists show only their type name in parentheses; their contents appear
// in the sub-list, if any.
QString TrpClassProperty::GetValue() const
{
    return u'(' + PropInfo()->TypeName + u')';
}

// Shows empty text when the property has no object getter or the referenced object is not a
// TrpComponent.
QString TrpComponentProperty::GetValue() const
{
    const ScriptObject* object = PropInfo()->GetObject ? PropInfo()->GetObject(*Component()) : nullptr;
    const auto* component = dynamic_cast<const TrpComponent*>(object);
    return component != nullptr ? component->Name() : QString();
}

// Candidates come from the page when the edited object is a view on a page, otherwise from the
// object itself; the object never refers to itself, and only classes inheriting from ObjectClass
// qualify when one is set.
void TrpComponentProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    TrpComponent* self = rpComponent();
    if (self == nullptr)
        return;
    TrpComponent* root = self->Page() != nullptr && self->IsView() ? self->Page() : self;
    const ScriptClassInfo* wanted = PropInfo()->ObjectClass;
    for (TrpComponent* object : root->AllObjects())
        if (object != self && (wanted == nullptr || object->ScriptClass().InheritsFrom(*wanted)))
            AddValue(object->Name());
    MutableValues().sort();
}

// Empty text clears the reference. Any other name is looked up in the edited object's report, and
// an unknown name or a wrong class throws before any object is touched.
void TrpComponentProperty::SetValue(const QString& value)
{
    TrpComponent* found = nullptr;
    if (!value.isEmpty()) {
        TrpComponent* self = rpComponent();
        TrpComponent* report = self != nullptr ? self->Report() : nullptr;
        found = report != nullptr ? report->FindObject(value) : nullptr;
        const ScriptClassInfo* wanted = PropInfo()->ObjectClass;
        if (found == nullptr || (wanted != nullptr && !found->ScriptClass().InheritsFrom(*wanted)))
            RaiseInvalidValue();
    }
    for (int i = 0; i < EditedCount(); ++i) {
        // Every edited object takes the reference through its own property.
        const PropertyInfo* info = nullptr;
        // The selected objects may be of different classes, so each one's own property info is
        // found by name; objects whose class lacks the property or its setter keep their old
        // reference.
        if (const RegisteredClass* cls = PropertyRegistry::Global().FindFor(Edited(i)->ScriptClass()))
            info = cls->Find(GetName());
        if (info != nullptr && info->SetObject && info->HasSetter())
            info->SetObject(*Edited(i), found);
    }
}

// A registered colour shows by name, any other as "$" plus eight uppercase hex digits: 0x00C0FFC0
// gives "$00c0ffc0" from arg, then "$00C0FFC0" after toUpper.
QString TrpColorProperty::GetValue() const
{
    const auto color = static_cast<TColor>(ReadOrdinal());
    if (const ColorIdentifier* id = FindColorIdentifier(color))
        return QString::fromLatin1(id->Name);
    return QStringLiteral("$%1").arg(static_cast<uint32_t>(color), 8, 16, QChar(u'0')).toUpper().replace(0, 1, u'$');
}

// Only named colours are offered, in ColorIdentifiers order and without sorting.
void TrpColorProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    for (const ColorIdentifier& id : ColorIdentifiers())
        AddValue(QString::fromLatin1(id.Name));
}

// A colour name is tried first; other text goes to StrToInt, whose failure propagates to the
// caller.
void TrpColorProperty::SetValue(const QString& value)
{
    if (const ColorIdentifier* id = FindColorIdentifier(value))
        WriteOrdinal(static_cast<int32_t>(id->Color));
    else
        WriteOrdinal(StrToInt(value));
}

// ChooseColor changes color in place and returns false on cancel, in which case nothing is
// written.
bool TrpColorProperty::Edit()
{
    // OK on the colour the dialog opened on is no choice: the other selected objects keep
    // their own colours too.
    auto color = static_cast<TColor>(ReadOrdinal());
    if (!ChooseColor(color))
        return false;
    WriteOrdinal(static_cast<int32_t>(color));
    return true;
}

namespace {

// Text that is neither a colour name nor a number leaves color at 0, since the parse exception is
// caught here and only the swatch is affected.
QColor SwatchColor(const QString& name)
{
    TColor color = 0;
    if (const ColorIdentifier* id = FindColorIdentifier(name)) {
        color = id->Color;
    } else {
        // A colour without a name shows as its number ("$00C0FFC0"): the swatch shows that colour.
        try {
            color = static_cast<TColor>(StrToInt(name));
        } catch (const platform::Exception&) {
        }
    }
    return ToQColor(color);
}

} // namespace

// The swatch is a square almost the row's height, drawn in the gap the base class leaves left of
// the text, with the base class's grey pen as outline.
void TrpColorProperty::OnDrawLBItem(QPainter& painter, int index, const QRect& rect, bool selected)
{
    TrpPropertyEditor::OnDrawLBItem(painter, index, rect, selected);
    if (index < 0 || index >= Values().size())
        return;
    const int height = rect.height();
    painter.setBrush(SwatchColor(Values()[index]));
    painter.drawRect(QRect(QPoint(rect.left() + 2, rect.top() + 2),
                           QPoint(rect.left() + height - 2 - 1, rect.bottom() - 2)));
}

// The closed row's swatch is a little smaller than the list's and sits at the very left edge.
void TrpColorProperty::OnDrawItem(QPainter& painter, const QRect& rect)
{
    TrpPropertyEditor::OnDrawItem(painter, rect);
    const int height = rect.height();
    painter.setBrush(SwatchColor(GetValue()));
    painter.drawRect(QRect(QPoint(rect.left(), rect.top() + 1), QPoint(rect.left() + height - 5 - 1, rect.bottom() - 4)));
}

// The dialog works on a copy of the font read from Component(), so nothing changes until OK.
// TakeFontChanges applies to each target only what differs between opened and chosen, and
// comparing with a snapshot detects whether that target really changed.
bool TrpFontProperty::Edit()
{
    const ScriptObject* object = PropInfo()->GetObject ? PropInfo()->GetObject(*Component()) : nullptr;
    const auto* font = dynamic_cast<const ScriptFont*>(object);
    if (font == nullptr)
        return false;
    ScriptFont opened;
    opened.Assign(*font);
    ScriptFont chosen;
    if (!ExecuteFontDialog(Owner(Designer()), Designer(), opened, chosen))
        return false;
    // The row stands for every selected object that may be modified: each takes what was
    // changed in the dialog, and OK without a change is no change.
    bool changed = false;
    for (int i = 0; i < EditedCount(); ++i) {
        if (!MayModify(Edited(i)))
            continue;
        const RegisteredClass* cls = PropertyRegistry::Global().FindFor(Edited(i)->ScriptClass());
        const PropertyInfo* info = cls != nullptr ? cls->Find(GetName()) : nullptr;
        auto* target = info != nullptr && info->GetObject ? dynamic_cast<ScriptFont*>(info->GetObject(*Edited(i)))
                                                          : nullptr;
        if (target == nullptr)
            continue;
        ScriptFont before;
        before.Assign(*target);
        TakeFontChanges(opened, chosen, *target);
        if (target->SameAs(before))
            continue;
        changed = true;
        if (info->SetObject && info->HasSetter())
            info->SetObject(*Edited(i), target); // lets the owner notice the change
    }
    return changed;
}

// The list holds only the families given by ReportDrawableFamilies, sorted by name.
void TrpFontNameProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    // The families a report draws as themselves, as the designer's font list offers them.
    for (const QString& family : ReportDrawableFamilies())
        AddValue(family);
    MutableValues().sort();
}

// Values 0 to 255 with a known charset show by name; everything else shows as a number.
QString TrpFontCharsetProperty::GetValue() const
{
    const int32_t value = ReadOrdinal();
    if (value >= 0 && value <= 255)
        if (const CharsetInfo* info = FindCharset(static_cast<uint8_t>(value)))
            return QString::fromLatin1(info->Name);
    return QString::number(value);
}

void TrpFontCharsetProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    for (const CharsetInfo& info : Charsets())
        AddValue(QString::fromLatin1(info.Name));
    MutableValues().sort();
}

// A charset name is tried first, then the text is parsed as a number.
void TrpFontCharsetProperty::SetValue(const QString& value)
{
    if (const CharsetInfo* info = FindCharset(QStringView(value)))
        WriteOrdinal(info->Charset);
    else
        WriteOrdinal(StrToInt(value));
}

// Ordinals 0 to 10 show as their kModalResults names; others as plain numbers.
QString TrpModalResultProperty::GetValue() const
{
    const int32_t value = ReadOrdinal();
    if (value >= 0 && value <= 10)
        return QString::fromLatin1(kModalResults[value]);
    return QString::number(value);
}

void TrpModalResultProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    for (const char* name : kModalResults)
        AddValue(QString::fromLatin1(name));
}

// Names match regardless of case. Empty text becomes "0", which matches no name and so is written
// as 0 through StrToInt.
void TrpModalResultProperty::SetValue(const QString& value)
{
    const QString text = value.isEmpty() ? QStringLiteral("0") : value;
    for (int i = 0; i <= 10; ++i)
        if (text.compare(QLatin1String(kModalResults[i]), Qt::CaseInsensitive) == 0) {
            WriteOrdinal(i);
            return;
        }
    WriteOrdinal(StrToInt(text));
}

// Only the low 16 bits are a shortcut; 0 shows as "(None)", the same text SetValue turns back into
// 0.
QString TrpShortCutProperty::GetValue() const
{
    const auto value = static_cast<uint16_t>(ReadOrdinal() & 0xFFFF);
    if (value == 0)
        return QStringLiteral("(None)");
    return ShortCutToText(value);
}

void TrpShortCutProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    AddValue(QStringLiteral("(None)"));
    for (uint16_t shortCut : StandardShortCuts())
        AddValue(ShortCutToText(shortCut));
}

// Empty text and "(None)" in any case both clear the shortcut to 0.
void TrpShortCutProperty::SetValue(const QString& value)
{
    if (value.isEmpty() || value.compare(u"(None)", Qt::CaseInsensitive) == 0)
        WriteOrdinal(0);
    else
        WriteOrdinal(TextToShortCut(value));
}

// Linear search by code; a code without a name shows as its number, which SetValue parses back.
QString TrpCursorProperty::GetValue() const
{
    const int32_t value = ReadOrdinal();
    for (const CursorInfo& info : CursorNames())
        if (info.Code == value)
            return QString::fromLatin1(info.Name);
    return QString::number(value);
}

void TrpCursorProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    for (const CursorInfo& info : CursorNames())
        AddValue(QString::fromLatin1(info.Name));
    MutableValues().sort();
}

void TrpCursorProperty::SetValue(const QString& value)
{
    for (const CursorInfo& info : CursorNames())
        if (value.compare(QLatin1String(info.Name), Qt::CaseInsensitive) == 0) {
            WriteOrdinal(info.Code);
            return;
        }
    WriteOrdinal(StrToInt(value));
}

// A value of 0 shows as empty text and empty text writes 0, so an unset date and time round-trips;
// the date and time editors below follow the same rule.
QString TrpDateTimeProperty::GetValue() const
{
    const double value = ReadFloat();
    return value == 0 ? QString() : DateTimeToStr(value, Formats());
}

void TrpDateTimeProperty::SetValue(const QString& value)
{
    WriteFloat(value.isEmpty() ? 0.0 : StrToDateTime(value, Formats()));
}

QString TrpDateProperty::GetValue() const
{
    const double value = ReadFloat();
    return value == 0 ? QString() : DateToStr(value, Formats());
}

void TrpDateProperty::SetValue(const QString& value)
{
    WriteFloat(value.isEmpty() ? 0.0 : StrToDate(value, Formats()));
}

QString TrpTimeProperty::GetValue() const
{
    const double value = ReadFloat();
    return value == 0 ? QString() : TimeToStr(value, Formats());
}

void TrpTimeProperty::SetValue(const QString& value)
{
    WriteFloat(value.isEmpty() ? 0.0 : StrToTime(value, Formats()));
}

// ---------------------------------------------------------------------------------------------
// Property lists

TrpPropertyItem::~TrpPropertyItem() = default;

TrpPropertyList::TrpPropertyList(TrpCustomDesigner* designer, TrpPropertyList* parent)
    : designer_(designer), parent_(parent)
{
}

TrpPropertyList::~TrpPropertyList() = default;

// Counts the parent chain: a top list is 0, a set's element list or a nested object's list is 1,
// and so on.
int TrpPropertyList::Depth() const
{
    int depth = 0;
    for (const TrpPropertyList* list = parent_; list != nullptr; list = list->parent_)
        ++depth;
    return depth;
}

// The list owns its items through unique_ptr; the returned reference stays valid only until the
// item is deleted or taken.
TrpPropertyItem& TrpPropertyList::Add()
{
    items_.push_back(std::make_unique<TrpPropertyItem>());
    return *items_.back();
}

// index must lie in 0..Count()-1; nothing here checks it.
void TrpPropertyList::Delete(int index)
{
    items_.erase(items_.begin() + index);
}

// Hands ownership of the item to the caller and closes the gap in the list.
std::unique_ptr<TrpPropertyItem> TrpPropertyList::Take(int index)
{
    std::unique_ptr<TrpPropertyItem> item = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    return item;
}

// Inserted items always go to the end, whatever their name.
void TrpPropertyList::Insert(std::unique_ptr<TrpPropertyItem> item)
{
    items_.push_back(std::move(item));
}

// Returns the first item whose editor name equals name exactly, case-sensitively; items without an
// editor are skipped.
TrpPropertyItem* TrpPropertyList::Find(QStringView name) const
{
    for (const auto& item : items_)
        if (item->Editor() != nullptr && item->Editor()->GetName() == name)
            return item.get();
    return nullptr;
}

// Setting a component discards every existing item, editor and sub-list before collecting afresh.
void TrpPropertyList::SetComponent(ScriptObject* component)
{
    component_ = component;
    items_.clear();
    CollectProperties(component);
}

namespace {

// The editor of a property: the registry's entry, else the default class of its kind; none
// when the registry hides it or the class name is unknown.
std::unique_ptr<TrpPropertyEditor> MakeEditor(const PropertyInfo& property, ScriptObject& object,
                                              const QString& defaultClass, TrpCustomDesigner* designer)
{
    // A registry entry overrides the default class, and an entry with an empty editor class hides
    // the property. An unregistered class name makes CreatePropertyEditor return null, which also
    // leaves the property out.
    const TrpPropertyEditorCollection& registry = GetPropertyEditorRegistry();
    const int entry = registry.GetPropertyEditor(property.TypeName, &object.ScriptClass(), property.Name);
    QString className = defaultClass;
    if (entry >= 0)
        className = registry.Items(entry).EditorClass;
    if (className.isEmpty())
        return nullptr;
    std::unique_ptr<TrpPropertyEditor> editor = CreatePropertyEditor(className, designer);
    if (editor)
        editor->AddEdited(&object, &property);
    return editor;
}

// Boolean enums are recognised by pointer identity with the registry's BooleanEnum; Int64 and
// Variant properties get no class and so are never listed.
QString DefaultEditorClass(const PropertyInfo& property)
{
    switch (property.Kind) {
    case PropertyKind::Integer:
        return QStringLiteral("TrpIntegerProperty");
    case PropertyKind::Char:
        return QStringLiteral("TrpCharProperty");
    case PropertyKind::Enum:
        if (property.Enum == &PropertyRegistry::Global().BooleanEnum())
            return QStringLiteral("TrpBooleanProperty");
        return QStringLiteral("TrpEnumProperty");
    case PropertyKind::Float:
        return QStringLiteral("TrpFloatProperty");
    case PropertyKind::String:
    case PropertyKind::EventName:
        return QStringLiteral("TrpStringProperty");
    case PropertyKind::Set:
        return QStringLiteral("TrpSetProperty");
    case PropertyKind::Reference:
        return QStringLiteral("TrpComponentProperty");
    case PropertyKind::NestedObject:
    case PropertyKind::StringList:
    case PropertyKind::WideStringList:
        return QStringLiteral("TrpClassProperty");
    case PropertyKind::Int64:
    case PropertyKind::Variant:
        break;
    }
    return QString();
}

} // namespace

// A null object or an unregistered class leaves the list empty.
void TrpPropertyList::CollectProperties(ScriptObject* object)
{
    if (object == nullptr)
        return;
    const RegisteredClass* cls = PropertyRegistry::Global().FindFor(object->ScriptClass());
    if (cls == nullptr)
        return;
    std::vector<const PropertyInfo*> properties = cls->AllProperties();
    // Sorted by name ignoring case; stable_sort keeps registry order for names that differ only in
    // case.
    std::stable_sort(properties.begin(), properties.end(), [](const PropertyInfo* a, const PropertyInfo* b) {
        return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
    });
    for (const PropertyInfo* property : properties) {
        const QString defaultClass = DefaultEditorClass(*property);
        if (defaultClass.isEmpty())
            continue;
        std::unique_ptr<TrpPropertyEditor> editor = MakeEditor(*property, *object, defaultClass, designer_);
        if (!editor)
            continue;
        auto item = std::make_unique<TrpPropertyItem>();
        // A set with enum info gets a sub-list with one element row per ordinal from MinValue to
        // MaxValue.
        if (property->Kind == PropertyKind::Set && property->Enum != nullptr) {
            item->subProperty_ = std::make_unique<TrpPropertyList>(designer_, this);
            // component_ is set directly: SetComponent would fill the element list with the
            // object's own properties.
            item->subProperty_->component_ = object;
            for (int ordinal = property->MinValue(); ordinal <= property->MaxValue(); ++ordinal) {
                std::unique_ptr<TrpPropertyEditor> element =
                    MakeEditor(*property, *object, QStringLiteral("TrpSetElementProperty"), designer_);
                auto* setElement = dynamic_cast<TrpSetElementProperty*>(element.get());
                if (setElement == nullptr)
                    continue;
                setElement->SetElement(ordinal);
                TrpPropertyItem& sub = item->subProperty_->Add();
                sub.editor_ = std::move(element);
            }
        } else if (property->IsOwnedObject()) {
            ScriptObject* value = property->GetObject ? property->GetObject(*object) : nullptr;
            auto sub = std::make_unique<TrpPropertyList>(designer_, this);
            // A null nested object gives an empty list, which is dropped, so the row then has no
            // sub-list.
            sub->SetComponent(value);
            if (sub->Count() > 0)
                item->subProperty_ = std::move(sub);
        }
        item->editor_ = std::move(editor);
        items_.push_back(std::move(item));
    }
}

namespace {

// Kind and name must both match; the names tell set elements apart, as they share their set's
// property info.
bool SameProperty(const TrpPropertyItem& a, const TrpPropertyItem& b)
{
    const PropertyInfo* pa = a.Editor()->PropInfo();
    const PropertyInfo* pb = b.Editor()->PropInfo();
    // Set elements share their set's property: their names tell them apart.
    return pa->Kind == pb->Kind && a.Editor()->GetName() == b.Editor()->GetName();
}

const TrpPropertyItem* Matching(const TrpPropertyList& list, const TrpPropertyItem& item)
{
    for (int i = 0; i < list.Count(); ++i)
        if (SameProperty(list.Items(i), item))
            return &list.Items(i);
    return nullptr;
}

// Keeps in `target` the multi-select items `other` has too, and the reverse.
void Intersect(TrpPropertyList& target, TrpPropertyList& other)
{
    // Walks backwards so that Delete does not shift items not yet visited. Rows without
    // paMultiSelect leave both lists.
    for (int i = target.Count() - 1; i >= 0; --i) {
        const TrpPropertyItem& item = target.Items(i);
        if ((item.Editor()->GetAttributes() & paMultiSelect) == 0 || Matching(other, item) == nullptr)
            target.Delete(i);
    }
    // The second pass checks against the already trimmed target, so both lists end with the same
    // rows.
    for (int i = other.Count() - 1; i >= 0; --i) {
        const TrpPropertyItem& item = other.Items(i);
        if ((item.Editor()->GetAttributes() & paMultiSelect) == 0 || Matching(target, item) == nullptr)
            other.Delete(i);
    }
}

// Adds the objects of `other`'s editors to those of `target`, item by item by property name,
// and so on down the sub-lists (sub-lists of different classes keep their common rows).
void Join(TrpPropertyList& target, TrpPropertyList& other)
{
    // After Intersect each target row has a match; its editor gains the other editor's edited
    // objects, so later writes reach every selected object.
    Intersect(target, other);
    for (int i = 0; i < target.Count(); ++i) {
        TrpPropertyItem& item = target.Items(i);
        const TrpPropertyItem* match = Matching(other, item);
        if (match == nullptr)
            continue;
        TrpPropertyEditor* from = match->Editor();
        for (int k = 0; k < from->EditedCount(); ++k)
            item.Editor()->AddEdited(from->Edited(k), from->EditedProperty(k));
        // Sub-lists are joined only when both rows have one; otherwise the target row keeps its
        // own sub-list unchanged.
        if (item.SubProperty() != nullptr && match->SubProperty() != nullptr)
            Join(*item.SubProperty(), *match->SubProperty());
    }
}

} // namespace

// Null for an empty selection. The first object's list is kept; each further object's list is
// built, joined into it and then destroyed, having passed its edited objects on. With three
// objects, each surviving editor ends with three edited objects.
std::unique_ptr<TrpPropertyList> BuildCommonPropertyList(const std::vector<ScriptObject*>& objects,
                                                        TrpCustomDesigner* designer)
{
    if (objects.empty())
        return nullptr;
    auto first = std::make_unique<TrpPropertyList>(designer);
    first->SetComponent(objects.front());
    for (size_t i = 1; i < objects.size(); ++i) {
        TrpPropertyList other(designer);
        other.SetComponent(objects[i]);
        Join(*first, other);
    }
    return first;
}

// Names are split on ";", with empty parts skipped and spaces trimmed, so "A; B;" hides A and B.
// Each is registered with an empty editor class, which MakeEditor takes as hidden.
void RegisterHiddenProperties(const ScriptClassInfo* classRef, const QString& names)
{
    for (const QString& name : names.split(u';', Qt::SkipEmptyParts))
        GetPropertyEditorRegistry().Register(QString(), classRef, name.trimmed(), QString());
}

// Forwards to ParseLocaleFloat.
double TolerantStrToFloat(const QString& text)
{
    return ParseLocaleFloat(text);
}

// ---------------------------------------------------------------------------------------------
// Component editors

TrpComponentEditor::TrpComponentEditor(TrpComponent* component, TrpCustomDesigner* designer, QMenu* menu)
    : component_(component), designer_(designer), menu_(menu)
{
}

// The base editor handles no command and reports that by returning false.
bool TrpComponentEditor::Execute(int, bool)
{
    return false;
}

// Without a menu nothing is added and null is returned. Actions are parented to the menu, which
// owns and deletes them.
QAction* TrpComponentEditor::AppendMenuItem(const QString& caption, int tag, bool checked)
{
    if (menu_ == nullptr)
        return nullptr;
    auto* action = new QAction(caption, menu_);
    // "-" stands for a separator, tagged -1 so that no Execute takes it for a switch.
    if (caption == u"-") {
        action->setSeparator(true);
        action->setData(-1);
        menu_->addAction(action);
        return action;
    }
    // Every ordinary item is checkable; the tag in data tells Execute which command was picked.
    action->setCheckable(true);
    action->setChecked(checked);
    action->setData(tag);
    menu_->addAction(action);
    return action;
}

// A name registered again replaces its previous factory.
void RegisterPropertyEditorClass(const QString& name, PropertyEditorFactory factory)
{
    PropertyEditorClasses()[name] = std::move(factory);
}

void RegisterComponentEditorClass(const QString& name, ComponentEditorFactory factory)
{
    ComponentEditorClasses()[name] = std::move(factory);
}

void ClearEditorClasses()
{
    PropertyEditorClasses().clear();
    ComponentEditorClasses().clear();
}

// An unregistered class name yields null, and callers then leave the property out.
std::unique_ptr<TrpPropertyEditor> CreatePropertyEditor(QStringView className, TrpCustomDesigner* designer)
{
    const auto& table = PropertyEditorClasses();
    const auto it = table.find(className.toString());
    return it != table.end() ? it->second(designer) : nullptr;
}

// An entry for the component's exact class wins at once. Otherwise the last entry whose class is
// an ancestor wins, by registry order rather than by closeness, so with entries for two ancestors
// the later one is chosen.
std::unique_ptr<TrpComponentEditor> GetComponentEditor(TrpComponent* component, TrpCustomDesigner* designer,
                                                       QMenu* menu)
{
    if (component == nullptr)
        return nullptr;
    const TrpComponentEditorCollection& registry = GetComponentEditorRegistry();
    const ScriptClassInfo& cls = component->ScriptClass();
    int chosen = -1;
    for (int i = 0; i < registry.Count(); ++i) {
        const ScriptClassInfo* entry = registry.Items(i).ComponentClass;
        if (entry == nullptr)
            continue;
        if (entry == &cls) {
            chosen = i;
            break;
        }
        if (cls.InheritsFrom(*entry))
            chosen = i;
    }
    if (chosen < 0)
        return nullptr;
    const auto& table = ComponentEditorClasses();
    const auto it = table.find(registry.Items(chosen).ComponentEditor);
    // A registry entry whose editor class name was never registered yields null, as does a
    // component matching no entry.
    return it != table.end() ? it->second(component, designer, menu) : nullptr;
}
