// The difference text of prepared pages: the attributes of a printed object that differ from
// its template object. The prepared pages store these texts and read them back byte for byte.

#include "rpClass.h"

#include "rpXML.h"
#include "rpXMLSerializer.h"

#include "report/core/FormatSettings.h"
#include "report/core/NumberText.h"

#include <cmath>

namespace {

// Floats closer than this are no difference.
constexpr double kDiffTolerance = 0.0001;

} // namespace

// Writes the value with the C format settings, so the stored text reads back the same whatever the
// user's locale.
QString TrpComponent::DiffFloatText(double value)
{
    return FloatToGeneralText(value, 15, FormatSettings::C());
}

// Differences of 0.0001 or less count as equal: a left of 10.00005 against 10 writes no "l".
bool TrpComponent::FloatsDiffer(double a, double b)
{
    return std::fabs(a - b) > kDiffTolerance;
}

QString TrpComponent::DiffBooleanText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Appends ` name="value"` with its leading space; the value goes in as given, so a caller escapes
// text itself, as DiffFont does for the font name.
void TrpComponent::AppendAttribute(QString& text, QStringView name, const QString& value)
{
    text += u' ';
    text += name;
    text += QStringLiteral("=\"");
    text += value;
    text += u'"';
}

// Each of the five font fields that differs from the reference is appended as prefix plus
// "Font.<field>"; the prefix supplies the separating space.
void TrpComponent::DiffFont(QString& text, const TrpFont& font, const TrpFont& reference, QStringView prefix)
{
    const auto append = [&](QStringView name, const QString& value) {
        text += prefix;
        text += name;
        text += QStringLiteral("=\"");
        text += value;
        text += u'"';
    };
    if (font.Name() != reference.Name())
        append(u"Font.Name", EscapeXMLText(font.Name()));
    if (font.Size() != reference.Size())
        append(u"Font.Size", QString::number(font.Size()));
    if (font.Color() != reference.Color())
        append(u"Font.Color", QString::number(font.Color()));
    if (font.Style() != reference.Style())
        append(u"Font.Style", QString::number(font.Style()));
    if (font.Charset() != reference.Charset())
        append(u"Font.Charset", QString::number(font.Charset()));
}

QString TrpComponent::DiffCommon(const TrpComponent& original) const
{
    QString text;
    if (FloatsDiffer(left_, original.left_))
        AppendAttribute(text, u"l", DiffFloatText(left_));
    // A band always writes its top, even when unchanged.
    if (FloatsDiffer(top_, original.top_) || IsBand())
        AppendAttribute(text, u"t", DiffFloatText(top_));
    // An object with auto width never writes its width.
    if (FloatsDiffer(width_, original.width_) && !HasAutoWidth())
        AppendAttribute(text, u"w", DiffFloatText(width_));
    if (FloatsDiffer(height_, original.height_))
        AppendAttribute(text, u"h", DiffFloatText(height_));
    if (visible_ != original.visible_)
        AppendAttribute(text, u"Visible", DiffBooleanText(visible_));
    // The font is compared only while the object keeps a font of its own; with ParentFont on, no
    // font field is written.
    if (!parentFont_)
        DiffFont(text, *font_, *original.font_, u" ");
    if (parentFont_ != original.parentFont_)
        AppendAttribute(text, u"ParentFont", DiffBooleanText(parentFont_));
    if (tag_ != original.tag_)
        AppendAttribute(text, u"Tag", QString::number(tag_));
    return text;
}

// The base difference is just the common attributes; kinds such as the group header append theirs
// after it.
QString TrpComponent::Diff(const TrpComponent& original) const
{
    return DiffCommon(original);
}

// The object's full attributes come first, then its difference from the original when one is
// given.
QString TrpComponent::AllDiff(const TrpComponent* original) const
{
    TrpXMLSerializer serializer;
    serializer.SetOwner(Report());
    // The attributes of the object alone, as its empty element carries them.
    QString text = serializer.ObjToXML(this);
    if (text.startsWith(u' '))
        text.remove(0, 1);
    if (original != nullptr) {
        text += u' ';
        text += Diff(*original);
    }
    // A null band always ends with its l and t.
    if (IsNullBand()) {
        AppendAttribute(text, u"l", DiffFloatText(left_));
        AppendAttribute(text, u"t", DiffFloatText(top_));
    }
    return text;
}
