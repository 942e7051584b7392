// The property editors of the report's own classes, and the way from an event to its handler.

#include "rpDsgnEditors.h"

#include "DesignerRuntime.h"
#include "rpDesgnForm.h"
#include "rpFormatEditor.h"
#include "rpFrameEditor.h"
#include "rpMemoEditor.h"
#include "rpPictureEditor.h"
#include "rpScriptTemplates.h"
#include "rpStringsEditor.h"
#include "rpSynMemo.h"

#include "platform/Exceptions.h"
#include "report/core/PropertyRegistry.h"
#include "report/core/Services.h"
#include "report/engine/rpPictureCache.h"
#include "report/engine/rpPrinter.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpPaperSizes.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"

#include <QPainter>
#include <QWidget>

#include <array>
#include <cmath>
#include <limits>

namespace {

// Looks up a resource text by its Latin-1 name, e.g. "prNotAssigned".
QString Text(const char* name)
{
    return GetResourcesInstance().Get(QString::fromLatin1(name));
}

// The script as the designer shows it: the script page of a designer window, else the report's.
QStringList ScriptLines(TrpCustomDesigner* designer)
{
    // With a code window the lines come from the editor, including edits not yet stored in the
    // report. Otherwise the report's own script is used, and with no designer or report the list
    // is empty.
    if (auto* window = dynamic_cast<TrpDesignerForm*>(designer); window != nullptr && window->CodeWindow())
        return window->CodeWindow()->Lines().List();
    return designer != nullptr && designer->Report() != nullptr ? designer->Report()->ScriptText() : QStringList();
}

void SetScriptLines(TrpCustomDesigner* designer, const QStringList& lines)
{
    // Writing to the code window also marks it modified, so the inserted handler counts as an
    // edit. Without a window the report's script text is set directly.
    if (auto* window = dynamic_cast<TrpDesignerForm*>(designer); window != nullptr && window->CodeWindow()) {
        window->CodeWindow()->SetLines(lines);
        window->CodeWindow()->SetModified(true);
        return;
    }
    if (designer != nullptr && designer->Report() != nullptr)
        designer->Report()->SetScriptText(lines);
}

QString ScriptLanguage(TrpCustomDesigner* designer)
{
    // The language is empty without a designer or report; it is passed to the handler lookup and
    // insertion functions.
    return designer != nullptr && designer->Report() != nullptr ? designer->Report()->ScriptLanguage : QString();
}

// The script page with the caret at (column, line); nothing without a designer window.
void ShowScriptAt(TrpCustomDesigner* designer, int column, int line)
{
    // Without a designer window there is no script page to show, so the caret is not moved.
    auto* window = dynamic_cast<TrpDesignerForm*>(designer);
    if (window == nullptr || window->CodeWindow() == nullptr)
        return;
    // The page is switched first, then the caret is placed in the now-visible code window.
    window->SwitchToCodeWindow();
    window->CodeWindow()->SetPos(column, line);
}

// A memo bound to a field shows the field as its text: [DataSet."Field"].
void UpdateBoundMemo(ScriptObject* object)
{
    // Nothing changes for a non-memo, for a memo with no data field, or for a memo with no data
    // set. Example: data set user name Orders and field Total give the text [Orders."Total"].
    auto* memo = dynamic_cast<TrpCustomMemoView*>(object);
    if (memo == nullptr || memo->DataField.isEmpty() || memo->DataSet() == nullptr)
        return;
    memo->SetText(QStringLiteral("[") + memo->DataSet()->UserName() + QStringLiteral(".\"") + memo->DataField +
                  QStringLiteral("\"]"));
}

// A length in units as text: whole numbers plain, others with two decimals. A value typed as a
// whole number comes back from pixels a hair off it (1 cm is 37.795... px, 0.9999999999999999
// cm again): such a value counts as whole.
QString LengthText(double value, const FormatSettings& formats)
{
    // Example: 2.4999999999999996 is within 1e-9 of 2.5's neighbour? No: its nearest whole number
    // is 2, 0.5 away, so it is passed through unchanged. Only values within 1e-9 of a whole number
    // are snapped.
    const double whole = std::round(value);
    if (std::abs(value - whole) < 1e-9)
        value = whole;
    return FloatToShortText(value, formats);
}

// Windows' Rectangle(left, top, right, bottom) leaves out the right and bottom edges.
QRect Rectangle(int left, int top, int right, int bottom)
{
    // A QRect built from two points includes both corners, so 1 is taken off the right and bottom.
    // Example: Rectangle(0, 0, 10, 10) covers 10 by 10 pixels, x and y from 0 to 9.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

std::optional<TrpDesignerUnits> DesignUnitsOf(const TrpCustomDesigner* designer)
{
    // A designer window's own units come first. Any other designer can supply units through
    // ITrpDesignUnits. With neither there are none, and the length editors then show stored
    // values.
    if (const auto* window = dynamic_cast<const TrpDesignerForm*>(designer))
        return window->Units();
    if (const auto* source = dynamic_cast<const ITrpDesignUnits*>(designer))
        return source->DesignUnits();
    return std::nullopt;
}

bool OpenEventHandler(TrpCustomDesigner* designer, const TrpEventAccess& event, bool raiseWhenMissing)
{
    // The script is a copy. AddEventHandler edits this copy, and it is written back only when the
    // insertion succeeds.
    const QString language = ScriptLanguage(designer);
    QStringList script = ScriptLines(designer);
    const QString current = event.Get();
    if (!current.isEmpty()) {
        const int header = LocateEventHandler(script, language, current);
        ShowScriptAt(designer, 1, header + 3);
        return false;
    }
    // Example: object Memo1 and event OnBeforePrint give Memo1OnBeforePrint. The name is stored
    // before the search, so the event names it even when a handler of that name already exists.
    const QString name = event.ObjectName + event.EventName;
    event.Set(name);
    int body = -1;
    const int header = LocateEventHandler(script, language, name);
    if (header >= 0) {
        body = header + 3;
    } else {
        // AddEventHandler returns the new body's line, or a negative number when it cannot insert
        // the handler.
        body = AddEventHandler(script, language, event.EventType, name);
        if (body >= 0)
            SetScriptLines(designer, script);
    }
    if (body < 0) {
        if (raiseWhenMissing) {
            // The name stored above is cleared before raising, so the object does not keep naming
            // a handler that is not in the script.
            event.Set(QString());
            throw platform::Exception(Text("dsCantFindProc").toStdString());
        }
        ShowScriptAt(designer, 1, 1);
        return false;
    }
    ShowScriptAt(designer, 3, body);
    return true;
}

// --- dialogs on objects

bool TrpMemoProperty::Edit()
{
    // Unlike the memo component editor, this leaves the memo's data field as it is.
    auto* memo = dynamic_cast<TrpCustomMemoView*>(Component());
    if (memo == nullptr)
        return false;
    TrpMemoEditorForm form(Owner(Designer()), Designer());
    form.SetMemoView(memo);
    if (form.Execute() != mrOk)
        return false;
    memo->SetText(form.Text());
    return true;
}

bool TrpFrameProperty::Edit()
{
    // The frame is the object held by the property, reached through the property's GetObject. A
    // property without GetObject yields no frame, and the result is false.
    auto* frame = dynamic_cast<TrpFrame*>(PropInfo()->GetObject ? PropInfo()->GetObject(*Component()) : nullptr);
    if (frame == nullptr)
        return false;
    TrpFrameEditorForm form(Owner(Designer()), Designer());
    form.SetFrame(*frame);
    if (form.Execute() != mrOk)
        return false;
    // OK on the frame as it opened is no choice: the other selected objects keep their own
    // frames, not the first one's.
    if (form.Frame().SameAs(*frame))
        return false;
    // The row stands for every selected object that may be modified: each takes what was
    // changed in the dialog and keeps its other sides, colours, styles and widths.
    TrpFrame opened;
    // A copy of the first object's frame as it opened. TakeFrameChanges compares it with the
    // dialog's frame to find which parts the user changed.
    opened.Assign(*frame);
    bool changed = false;
    // Each edited object is reached through its own property info. Objects the designer may not
    // modify are skipped.
    for (int i = 0; i < EditedCount(); ++i) {
        if (!MayModify(Edited(i)))
            continue;
        const PropertyInfo* info = EditedProperty(i);
        auto* target = dynamic_cast<TrpFrame*>(info->GetObject ? info->GetObject(*Edited(i)) : nullptr);
        if (target == nullptr)
            continue;
        TrpFrame before;
        before.Assign(*target);
        TakeFrameChanges(opened, form.Frame(), *target);
        // The result is true only when at least one target actually differs afterwards.
        changed = changed || !target->SameAs(before);
    }
    return changed;
}

namespace {

TrpPicture* EditedPicture(const TrpPropertyEditor& editor)
{
    const PropertyInfo* info = editor.PropInfo();
    return dynamic_cast<TrpPicture*>(info->GetObject ? info->GetObject(*editor.Component()) : nullptr);
}

bool EditPicture(TrpPropertyEditor& editor)
{
    TrpPicture* picture = EditedPicture(editor);
    if (picture == nullptr)
        return false;
    TrpPictureEditorForm form(Owner(editor.Designer()), editor.Designer());
    // When the component is not a TrpComponent, the form gets an empty name.
    const auto* owner = dynamic_cast<const TrpComponent*>(editor.Component());
    form.SetPicture(*picture, owner != nullptr ? owner->Name() : QString());
    if (form.Execute() != mrOk)
        return false;
    // Assign copies into the picture object the property already holds; that object is not
    // replaced.
    picture->Assign(form.Picture());
    auto* view = dynamic_cast<TrpPictureView*>(editor.Component());
    auto* window = dynamic_cast<TrpDesignerForm*>(editor.Designer());
    // Only a picture view is given to the cache. A picture property on any other kind of object is
    // not added.
    if (view != nullptr && window != nullptr && window->PictureCache() != nullptr)
        window->PictureCache()->AddPicture(view);
    return true;
}

} // namespace

QString TrpPictureProperty::GetValue() const
{
    const TrpPicture* picture = EditedPicture(*this);
    // An empty picture shows the same text as a missing one.
    return Text(picture != nullptr && !picture->IsEmpty() ? "prPict" : "prNotAssigned");
}

bool TrpPictureProperty::Edit()
{
    return EditPicture(*this);
}

QString TrpBitmapProperty::GetValue() const
{
    // A bitmap shows the picture text whether or not it holds an image.
    return Text("prPict");
}

bool TrpBitmapProperty::Edit()
{
    return EditPicture(*this);
}

bool TrpStringsProperty::Edit()
{
    const PropertyInfo* info = PropInfo();
    // Both the text getter and setter are needed; without either, nothing opens.
    if (!info->GetText || !info->SetText)
        return false;
    // A trailing CRLF leaves an empty last element, which is dropped. Example: "a\r\nb\r\n" gives
    // the lines a and b. On OK the lines are joined with no trailing CRLF.
    QStringList lines = info->GetText(*Component()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    TrpStringsEditorForm form(Owner(Designer()), Designer());
    form.SetLines(lines);
    if (form.Execute() != mrOk)
        return false;
    info->SetText(*Component(), form.Lines().join(QStringLiteral("\r\n")));
    return true;
}

// --- data sets and fields

namespace {

TrpDataSet* ReferencedDataSet(const TrpPropertyEditor& editor)
{
    const PropertyInfo* info = editor.PropInfo();
    return dynamic_cast<TrpDataSet*>(info->GetObject ? info->GetObject(*editor.Component()) : nullptr);
}

} // namespace

QString TrpDataSetProperty::GetValue() const
{
    TrpReport* report = Designer() != nullptr ? Designer()->Report() : nullptr;
    TrpDataSet* dataSet = ReferencedDataSet(*this);
    // The value shown is the data set's alias in the report. An unassigned data set, or one with
    // an empty alias, shows the not-assigned text.
    const QString alias = report != nullptr && dataSet != nullptr ? report->GetAlias(dataSet) : QString();
    return alias.isEmpty() ? Text("prNotAssigned") : alias;
}

void TrpDataSetProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    TrpReport* report = Designer() != nullptr ? Designer()->Report() : nullptr;
    if (report == nullptr)
        return;
    // A data set does not refer to itself.
    const auto* self = dynamic_cast<const TrpDataSet*>(Component());
    // The own alias is matched without regard to case, so a data set never lists itself.
    const QString own = self != nullptr ? report->GetAlias(self) : QString();
    for (const QString& name : DesignerDialogs::DataSetNames(*report))
        if (self == nullptr || name.compare(own, Qt::CaseInsensitive) != 0)
            AddValue(name);
}

void TrpDataSetProperty::SetValue(const QString& value)
{
    // An empty value assigns no data set, which clears it on every edited object.
    TrpDataSet* dataSet = nullptr;
    if (!value.isEmpty()) {
        // The list is refilled so the typed name can be checked against it without regard to case.
        // A name that is not listed, including the data set's own, raises an error before any
        // object changes.
        GetValues();
        TrpReport* report = Designer() != nullptr ? Designer()->Report() : nullptr;
        if (report == nullptr || !Values().contains(value, Qt::CaseInsensitive))
            RaiseInvalidValue();
        dataSet = report->GetDataset(value);
        if (dataSet == nullptr)
            RaiseInvalidValue();
    }
    for (int i = 0; i < EditedCount(); ++i) {
        const PropertyInfo* info = EditedProperty(i);
        if (info->SetObject)
            info->SetObject(*Edited(i), dataSet);
        // Each bound memo is given the new data set's name in its text.
        UpdateBoundMemo(Edited(i));
    }
}

void TrpDataFieldProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    // The fields come only from the first component's data set.
    auto* view = dynamic_cast<TrpView*>(Component());
    if (view == nullptr || view->DataSet() == nullptr)
        return;
    QStringList fields;
    view->DataSet()->GetFieldList(fields);
    for (const QString& field : fields)
        AddValue(field);
}

void TrpDataFieldProperty::SetValue(const QString& value)
{
    // The field name is stored first, so each bound memo's text can be rebuilt from the new field.
    WriteText(value);
    for (int i = 0; i < EditedCount(); ++i)
        UpdateBoundMemo(Edited(i));
}

// --- events

void TrpEventProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    QStringList handlers;
    // Only handlers whose parameters match the event's type name are listed.
    ListEventHandlers(ScriptLines(Designer()), ScriptLanguage(Designer()), PropInfo()->TypeName, handlers);
    for (const QString& handler : handlers)
        AddValue(handler);
}

bool TrpEventProperty::Edit()
{
    // When report script editing is restricted, nothing opens and the result is false.
    if (!CheckOp(drDontEditReportScript))
        return false;
    auto* component = dynamic_cast<TrpComponent*>(Component());
    TrpEventAccess event;
    event.ObjectName = component != nullptr ? component->Name() : QString();
    event.EventName = PropInfo()->Name;
    event.EventType = PropInfo()->TypeName;
    // The lambdas read and write the property through this editor. Passing true raises
    // "dsCantFindProc" when the handler can be neither found nor inserted.
    event.Get = [this] { return ReadText(); };
    event.Set = [this](const QString& value) { WriteText(value); };
    return OpenEventHandler(Designer(), event, true);
}

// --- display format, printer, style

QString TrpDisplayFormatProperty::GetValue() const
{
    // The property's type name is shown in parentheses instead of the format.
    return QStringLiteral("(") + PropInfo()->TypeName + QStringLiteral(")");
}

bool TrpDisplayFormatProperty::Edit()
{
    auto* first = dynamic_cast<TrpCustomMemoView*>(Component());
    if (first == nullptr)
        return false;
    TrpFormatEditorForm form(Owner(Designer()), Designer());
    form.SetFormat(first->DisplayFormat());
    if (form.Execute() != mrOk)
        return false;
    // OK on the format as it opened is no choice: the other selected memos keep their own.
    // Each memo takes what was changed and keeps the rest of its own.
    TrpFormat opened;
    // The first memo's format as it opened is what TakeFormatChanges compares with the dialog's
    // format.
    opened.Assign(first->DisplayFormat());
    TrpFormat probe;
    // The probe is a scratch copy. If TakeFormatChanges reports no change on it, no memo is
    // touched and the result is false.
    probe.Assign(opened);
    if (!TakeFormatChanges(opened, form.Format(), probe))
        return false;
    for (int i = 0; i < EditedCount(); ++i) {
        auto* memo = dynamic_cast<TrpCustomMemoView*>(Edited(i));
        if (memo == nullptr || !MayModify(memo))
            continue;
        TrpFormat format;
        format.Assign(memo->DisplayFormat());
        // Each memo's copy takes only the changed parts and is then set back through
        // SetDisplayFormat.
        TakeFormatChanges(opened, form.Format(), format);
        memo->SetDisplayFormat(format);
    }
    return true;
}

void TrpPrinterProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    // The default-printer entry comes first, before the names of the installed printers.
    AddValue(Text("prDefault"));
    for (const QString& name : GetPrintersInstance().Printers())
        AddValue(name);
}

void TrpStyleProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    TrpReport* report = Designer() != nullptr ? Designer()->Report() : nullptr;
    if (report == nullptr)
        return;
    // Style names are listed in the report's own order.
    for (int i = 0; i < report->Styles().Count(); ++i)
        AddValue(report->Styles().Items(i)->Name());
}

// --- lengths

double TrpLocSizeXProperty::ToUnits(double stored) const
{
    // Uses 96 pixels to the inch. Example: 96 px is 1 inch or 2.54 cm, and in characters it is 96
    // divided by FRatio. A designer with no units leaves the value in pixels.
    switch (DesignUnitsOf(Designer()).value_or(duPixels)) {
    case duCM:
        return stored / 96.0 * 2.54;
    case duInches:
        return stored / 96.0;
    case duPixels:
        return stored;
    case duChars:
        return stored / FRatio;
    }
    return stored;
}

double TrpLocSizeXProperty::FromUnits(double value) const
{
    // The inverse of ToUnits. Example: 1 cm gives 96 / 2.54 = 37.795 px.
    switch (DesignUnitsOf(Designer()).value_or(duPixels)) {
    case duCM:
        return value * 96.0 / 2.54;
    case duInches:
        return value * 96.0;
    case duPixels:
        return value;
    case duChars:
        return value * FRatio;
    }
    return value;
}

QString TrpLocSizeXProperty::GetValue() const
{
    // With no units, the base float text is shown unconverted.
    if (!DesignUnitsOf(Designer()))
        return TrpFloatProperty::GetValue();
    return LengthText(ToUnits(ReadFloat()), Formats());
}

void TrpLocSizeXProperty::SetValue(const QString& value)
{
    // A width or height is never negative, but a line's, whose sign gives its direction.
    bool size = false;
    // A Width or Height is held at 0 or above as soon as any edited object is not a line. Only
    // when every edited object is a line may the value go negative.
    if (const QString name = GetName(); name == QLatin1String("Width") || name == QLatin1String("Height")) {
        for (int i = 0; i < EditedCount(); ++i)
            size = size || dynamic_cast<const TrpCustomLineView*>(Edited(i)) == nullptr;
    }
    const double low = size ? 0 : -kMaxCoordinate;
    if (!DesignUnitsOf(Designer())) {
        WriteFloat(TypedNumber(value, low, kMaxCoordinate));
        return;
    }
    // The bounds are converted to the shown units, so the typed number is checked in the same
    // units the user sees.
    WriteFloat(FromUnits(TypedNumber(value, ToUnits(low), ToUnits(kMaxCoordinate))));
}

double TrpPaperXProperty::ToUnits(double stored) const
{
    // Millimetres at 25.4 to the inch and 96 pixels to the inch. Example: 210 mm gives 21 cm,
    // about 8.27 in, or about 793.7 px.
    switch (DesignUnitsOf(Designer()).value_or(duPixels)) {
    case duCM:
        return stored / 10.0;
    case duInches:
        return stored / 25.4;
    case duPixels:
        return stored * 96.0 / 25.4;
    case duChars:
        return stored * 96.0 / 25.4 / FRatio;
    }
    return stored;
}

double TrpPaperXProperty::FromUnits(double value) const
{
    // The inverse of ToUnits. Example: 8.5 in gives 215.9 mm.
    switch (DesignUnitsOf(Designer()).value_or(duPixels)) {
    case duCM:
        return value * 10.0;
    case duInches:
        return value * 25.4;
    case duPixels:
        return value * 25.4 / 96.0;
    case duChars:
        return value * 25.4 / 96.0 * FRatio;
    }
    return value;
}

QString TrpPaperXProperty::GetValue() const
{
    if (!DesignUnitsOf(Designer()))
        return TrpFloatProperty::GetValue();
    return LengthText(ToUnits(ReadFloat()), Formats());
}

void TrpPaperXProperty::SetValue(const QString& value)
{
    // With no units, the typed value is stored as millimetres by the base float editor.
    if (!DesignUnitsOf(Designer())) {
        TrpFloatProperty::SetValue(value);
        return;
    }
    // Paper lengths have no range check beyond the limits of double.
    WriteFloat(FromUnits(TypedNumber(value, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max())));
}

// --- paper

namespace {

TrpCustomPrinter* CurrentPrinter()
{
    return GetPrintersInstance().Printer();
}

} // namespace

QString TrpPaperProperty::GetValue() const
{
    const int32_t code = ReadOrdinal();
    TrpCustomPrinter* printer = CurrentPrinter();
    if (printer == nullptr)
        return QString::number(code);
    // A code the printer does not list shows as the custom paper's name. If even that entry is
    // missing, the code's number is shown.
    int32_t index = printer->PaperIndex(code);
    if (index < 0)
        index = printer->PaperIndex(kPaperCustom);
    if (index < 0 || index >= static_cast<int32_t>(printer->Papers().size()))
        return QString::number(code);
    return printer->Papers()[static_cast<size_t>(index)].Name;
}

void TrpPaperProperty::GetValues()
{
    TrpPropertyEditor::GetValues();
    if (TrpCustomPrinter* printer = CurrentPrinter())
        for (const TrpPrinterItem& paper : printer->Papers())
            AddValue(paper.Name);
}

void TrpPaperProperty::SetValue(const QString& value)
{
    TrpCustomPrinter* printer = CurrentPrinter();
    if (printer == nullptr) {
        // Without a printer, the value is taken as a plain paper number.
        TrpIntegerProperty::SetValue(value);
        return;
    }
    // The printer turns the chosen paper name back into its paper number.
    WriteOrdinal(printer->PaperNameToNumber(value));
}

// --- owner drawing

namespace {

Qt::BrushStyle QtBrush(int style)
{
    static const std::array<Qt::BrushStyle, 8> styles{Qt::SolidPattern,  Qt::NoBrush,       Qt::HorPattern,
                                                      Qt::VerPattern,    Qt::FDiagPattern,  Qt::BDiagPattern,
                                                      Qt::CrossPattern,  Qt::DiagCrossPattern};
    // An ordinal outside the table draws as a solid brush.
    return style >= 0 && style < static_cast<int>(styles.size()) ? styles[static_cast<size_t>(style)]
                                                                 : Qt::SolidPattern;
}

void DrawBrushBox(QPainter& painter, const QRect& box, int style)
{
    painter.setPen(Qt::black);
    painter.setBrush(QBrush(Qt::black, QtBrush(style)));
    painter.setBackground(Qt::white);
    // The opaque mode fills the gaps between the pattern's lines with the white background, rather
    // than leaving the row behind them showing.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.drawRect(box);
    // The brush is reset so that later drawing with this painter is not filled.
    painter.setBrush(Qt::NoBrush);
}

// A 32-pixel sample of a frame style: two solid lines two pixels apart for the double style,
// else two adjacent lines in the pen style of the same ordinal.
void DrawFrameSample(QPainter& painter, int x, int y, int style)
{
    static const std::array<Qt::PenStyle, 6> pens{Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                                  Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    QPen pen(Qt::black);
    pen.setWidth(1);
    if (style == fsDouble) {
        painter.setPen(pen);
        painter.drawLine(x, y - 2, x + 31, y - 2);
        painter.drawLine(x, y, x + 31, y);
        return;
    }
    // An ordinal outside the table draws as a solid line.
    pen.setStyle(style >= 0 && style < static_cast<int>(pens.size()) ? pens[static_cast<size_t>(style)]
                                                                     : Qt::SolidLine);
    painter.setPen(pen);
    painter.drawLine(x, y - 1, x + 31, y - 1);
    painter.drawLine(x, y, x + 31, y);
}

// The check mark: three polylines one pixel apart.
void DrawCheckMark(QPainter& painter, int left, int top, bool listItem)
{
    const int off = 0;
    painter.setPen(Qt::black);
    // Each polyline is one pixel lower than the one before, so the mark is three pixels thick.
    for (int k = 0; k < 3; ++k) {
        const std::array<QPoint, 3> line =
            listItem ? std::array<QPoint, 3>{QPoint(left + off + 5, top + off + 6 + k),
                                             QPoint(left + off + 7, top + off + 8 + k),
                                             QPoint(left + off + 12, top + off + 3 + k)}
                     : std::array<QPoint, 3>{QPoint(left + off + 2, top + off + 5 + k),
                                             QPoint(left + off + 4, top + off + 7 + k),
                                             QPoint(left + off + 9, top + off + 2 + k)};
        painter.drawPolyline(line.data(), static_cast<int>(line.size()));
    }
}

} // namespace

void TrpBrushProperty::OnDrawLBItem(QPainter& painter, int index, const QRect& rect, bool selected)
{
    // The base draws the item first, and the box is then drawn over the left part of the row.
    TrpPropertyEditor::OnDrawLBItem(painter, index, rect, selected);
    if (index < 0 || index >= Values().size() || PropInfo()->Enum == nullptr)
        return;
    // The listed name is mapped to its ordinal; an unknown name draws as ordinal 0.
    const int style = PropInfo()->Enum->OrdinalOf(Values()[index]).value_or(0);
    const int height = rect.height();
    // A square box inset 2 px on each side. Example: a 16-pixel row gives a 12 by 12 box.
    DrawBrushBox(painter, Rectangle(rect.left() + 2, rect.top() + 2, rect.left() + height - 2, rect.bottom() + 1 - 2),
                 style);
}

void TrpBrushProperty::OnDrawItem(QPainter& painter, const QRect& rect)
{
    TrpPropertyEditor::OnDrawItem(painter, rect);
    const int height = rect.height();
    // A square in the left part of the edit box. Example: a 16-pixel row gives an 11 by 11 box.
    DrawBrushBox(painter, Rectangle(rect.left(), rect.top() + 1, rect.left() + height - 5, rect.bottom() + 1 - 4),
                 ReadOrdinal());
}

void TrpFrameStyleProperty::OnDrawLBItem(QPainter& painter, int index, const QRect& rect, bool selected)
{
    const QPalette palette;
    // The row is filled here, without calling the base, because the text is placed to the right of
    // the sample box.
    painter.fillRect(rect, selected ? palette.highlight() : palette.base());
    if (index < 0 || index >= Values().size() || PropInfo()->Enum == nullptr)
        return;
    painter.setPen(selected ? palette.highlightedText().color() : palette.text().color());
    // The text starts 40 px in, past the sample box, which spans from left + 2 to left + 35.
    painter.drawText(QPoint(rect.left() + 40, rect.top() + 1 + painter.fontMetrics().ascent()), Values()[index]);
    painter.setPen(Qt::gray);
    painter.setBrush(Qt::white);
    painter.drawRect(Rectangle(rect.left() + 2, rect.top() + 2, rect.left() + 36, rect.bottom() + 1 - 2));
    painter.setBrush(Qt::NoBrush);
    // The sample is centred vertically in the row.
    DrawFrameSample(painter, rect.left() + 3, rect.top() + rect.height() / 2, PropInfo()->Enum->OrdinalOf(Values()[index]).value_or(0));
}

void TrpFrameStyleProperty::OnDrawItem(QPainter& painter, const QRect& rect)
{
    // The text starts 38 px in, past the box, which spans from left to left + 33.
    painter.drawText(QPoint(rect.left() + 38, rect.top() + painter.fontMetrics().ascent()), GetValue());
    painter.setPen(Qt::gray);
    painter.setBrush(Qt::white);
    painter.drawRect(Rectangle(rect.left(), rect.top() + 1, rect.left() + 34, rect.bottom() + 1 - 4));
    painter.setBrush(Qt::NoBrush);
    DrawFrameSample(painter, rect.left() + 1, rect.top() + rect.height() / 2 - 1, ReadOrdinal());
}

void TrpStdBooleanProperty::OnDrawLBItem(QPainter& painter, int index, const QRect& rect, bool selected)
{
    TrpPropertyEditor::OnDrawLBItem(painter, index, rect, selected);
    if (index < 0 || index >= Values().size())
        return;
    const int height = rect.height();
    painter.setPen(Qt::black);
    painter.setBrush(QPalette().base());
    // The same square as the brush list, filled with the palette's base colour.
    painter.drawRect(Rectangle(rect.left() + 2, rect.top() + 2, rect.left() + height - 2, rect.bottom() + 1 - 2));
    painter.setBrush(Qt::NoBrush);
    // Only the True item gets a tick, whatever its case.
    if (Values()[index].compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        DrawCheckMark(painter, rect.left(), rect.top(), true);
}

void TrpStdBooleanProperty::OnDrawItem(QPainter& painter, const QRect& rect)
{
    TrpPropertyEditor::OnDrawItem(painter, rect);
    const int height = rect.height();
    painter.setPen(Qt::black);
    painter.drawRect(Rectangle(rect.left(), rect.top() + 1, rect.left() + height - 5, rect.bottom() + 1 - 4));
    // Any nonzero ordinal counts as true and draws the tick.
    if (ReadOrdinal() != 0)
        DrawCheckMark(painter, rect.left(), rect.top(), false);
}
