// How the designer window shows the state of the selection and the report: the formatting
// controls, which commands are enabled, the status bar, recent files and caption, and the two
// view settings that change the geometry, scale and units.

#include "rpDesgnForm.h"

#include "DesignerFields.h"
#include "DesignerRuntime.h"
#include "rpDesgnCtrls.h"
#include "rpDesgnForm_internal.h"
#include "rpDataTree.h"
#include "rpDsgnImages.h"
#include "rpInsp.h"
#include "rpReportTree.h"
#include "rpSynMemo.h"

#include "report/core/NumberText.h"
#include "report/core/PropertyRegistry.h"
#include "report/core/Rounding.h"
#include "report/core/gui/QtConversions.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpRes.h"
#include "report/model/ui/rpFontWarningsLine.h"
#include "report/script/ui/ChoiceBoxes.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>

#include <optional>

namespace {

// True only when the object's script class has a registration in the global property registry and
// that registration lists the property. A null object, or a class with no registration, publishes
// nothing.
bool Publishes(const TrpComponent* object, QStringView property)
{
    if (object == nullptr)
        return false;
    const RegisteredClass* registered = PropertyRegistry::Global().FindFor(object->ScriptClass());
    return registered != nullptr && registered->Find(property) != nullptr;
}

QComboBox* Combo(QWidget* widget)
{
    // The cast checks no type. Every caller passes one of the controls whose name ends in CB.
    return static_cast<QComboBox*>(widget);
}

} // namespace

// An action of the given name wins over a control of the same name. A control that is disabled and
// is a checkable tool button is also released, so a disabled toggle never shows as down.
void TrpDesignerForm::Enable(const QString& name, bool enabled)
{
    if (QAction* action = Action(name)) {
        // What the state allows, kept for the command's handler, which not every command has yet.
        action->setProperty("allowed", enabled);
        // The action is enabled only if the state allows it and a handler exists. For example,
        // enabled = true with no handler leaves the action disabled while "allowed" reads true.
        action->setEnabled(enabled && HasHandler(name));
        return;
    }
    if (QWidget* control = Control(name)) {
        control->setEnabled(enabled);
        if (!enabled)
            if (auto* button = qobject_cast<QToolButton*>(control); button != nullptr && button->isCheckable())
                button->setChecked(false);
    }
}

void TrpDesignerForm::SetDown(const QString& name, bool down)
{
    // Does nothing when the name is not a tool button.
    if (auto* button = qobject_cast<QToolButton*>(Control(name)))
        button->setChecked(down);
}

// The tool bars, commands and status bar follow the selection: the controls show the look of a
// single selected object, are enabled for what the selection has, and the status bar names it.
void TrpDesignerForm::UpdateControls()
{
    if (FCodeWindow == nullptr)
        return;
    // The formatting handler ignores the boxes and buttons while they are set from here.
    FUpdatingControls = true;
    // The first selected object decides what is enabled; only a single selection decides the shown
    // look and the status text. With three objects selected, c is the first of them and single is
    // null, so the boxes are emptied while the formatting controls stay enabled through "many".
    const size_t n = SelectedObjects().size();
    TrpComponent* c = n > 0 ? SelectedObjects().front().data() : nullptr;
    TrpComponent* single = n == 1 ? c : nullptr;
    ShowLookOf(single);
    EnableFormatControls(c, n > 1);
    UpdateDMPControls();
    EnableSelectionCommands(c, n);
    ShowSelectedObject(single);
    FUpdatingControls = false;
}

// The font, alignment, style and frame of one object in the Text and Frame tool bars; without
// one the boxes are empty and the toggle buttons up.
void TrpDesignerForm::ShowLookOf(TrpComponent* c)
{
    auto* fontName = Combo(Control(QStringLiteral("FontNameCB")));
    auto* fontSize = Combo(Control(QStringLiteral("FontSizeCB")));
    auto* style = Combo(Control(QStringLiteral("StyleCB")));
    auto* frameWidth = Combo(Control(QStringLiteral("FrameWidthCB")));
    // With no single object every box is emptied and all fifteen toggle buttons are released.
    if (c == nullptr) {
        static const char* const kToggles[] = {"BoldB", "ItalicB", "UnderlineB", "TextAlignLeftB", "TextAlignCenterB",
                                               "TextAlignRightB", "TextAlignBlockB", "TextAlignTopB",
                                               "TextAlignMiddleB", "TextAlignBottomB", "FrameTopB", "FrameBottomB",
                                               "FrameLeftB", "FrameRightB", "ShadowB"};
        fontName->setCurrentIndex(-1);
        fontSize->setCurrentIndex(-1);
        fontSize->setEditText(QString());
        // No width is shown for no object or several: one left from an earlier selection
        // would make the same width typed for these no change.
        frameWidth->setCurrentIndex(-1);
        frameWidth->setEditText(QString());
        ChoiceBoxes::Show(style, -1, QString());
        for (const char* name : kToggles)
            SetDown(QString::fromLatin1(name), false);
        // Each box's text, as set here, is kept under kShownTextProperty, for both the empty case
        // and the filled one.
        for (QComboBox* box : {fontName, fontSize, frameWidth, style})
            box->setProperty(kShownTextProperty, box->currentText());
        return;
    }
    // The index first: choosing none empties the edit text. The entry is the object's own
    // family (a name in another case is that family); a font the list lacks takes none, so that
    // the open list highlights nothing the object is not in.
    fontName->setCurrentIndex(fontName->findText(c->Font().Name(), Qt::MatchFixedString));
    // The edit text is written after the index, so the object's own spelling shows even when
    // findText matched the family in another case.
    fontName->setEditText(c->Font().Name());
    fontSize->setEditText(QString::number(c->Font().Size()));
    const uint32_t fontStyle = c->Font().Style();
    SetDown(QStringLiteral("BoldB"), fontStyle & kFontStyleBold);
    SetDown(QStringLiteral("ItalicB"), fontStyle & kFontStyleItalic);
    SetDown(QStringLiteral("UnderlineB"), fontStyle & kFontStyleUnderline);
    if (auto* memo = dynamic_cast<TrpCustomMemoView*>(c)) {
        SetDown(QStringLiteral("TextAlignLeftB"), memo->HAlign == haLeft);
        SetDown(QStringLiteral("TextAlignCenterB"), memo->HAlign == haCenter);
        SetDown(QStringLiteral("TextAlignRightB"), memo->HAlign == haRight);
        SetDown(QStringLiteral("TextAlignBlockB"), memo->HAlign == haBlock);
        SetDown(QStringLiteral("TextAlignTopB"), memo->VAlign == vaTop);
        SetDown(QStringLiteral("TextAlignMiddleB"), memo->VAlign == vaCenter);
        SetDown(QStringLiteral("TextAlignBottomB"), memo->VAlign == vaBottom);
        // Dot-matrix memos leave the style box as it was.
        if (dynamic_cast<TrpDMPMemoView*>(memo) == nullptr) {
            // A style the report lacks is shown by its name, no entry taken for it: the next
            // entry below is not "chosen" by stepping from the first.
            const int index = memo->Style().isEmpty() ? 0 : style->findText(memo->Style());
            ChoiceBoxes::Show(style, index, memo->Style());
        }
    }
    // Only views and report pages have a frame here. For other objects frame stays null and the
    // frame buttons are not set from this method.
    const TrpFrame* frame = nullptr;
    if (auto* view = dynamic_cast<TrpView*>(c))
        frame = &view->Frame();
    else if (auto* reportPage = dynamic_cast<TrpReportPage*>(c))
        frame = &reportPage->Frame();
    // The width list is rebuilt on each call, so its entries follow the current decimal separator.
    // With a comma, 0.5 shows as "0,5" and 10.0 as "10".
    frameWidth->clear();
    // The widths as short as they are, with the locale's decimal separator.
    const auto widthText = [](double width) {
        return QString::number(width).replace(u'.', DesignerRuntime::Formats().DecimalSeparator);
    };
    for (double width : {0.1, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0})
        frameWidth->addItem(widthText(width));
    if (frame != nullptr) {
        SetDown(QStringLiteral("FrameTopB"), frame->Typ & SetBit(ftTop));
        SetDown(QStringLiteral("FrameBottomB"), frame->Typ & SetBit(ftBottom));
        SetDown(QStringLiteral("FrameLeftB"), frame->Typ & SetBit(ftLeft));
        SetDown(QStringLiteral("FrameRightB"), frame->Typ & SetBit(ftRight));
        SetDown(QStringLiteral("ShadowB"), frame->DropShadow);
        frameWidth->setEditText(widthText(frame->Width()));
    }
    for (QComboBox* box : {fontName, fontSize, frameWidth, style})
        box->setProperty(kShownTextProperty, box->currentText());
}

// The formatting controls are enabled for what the first selected object publishes (any of
// them for several objects); a dot-matrix page has only the font button, for its own menu.
void TrpDesignerForm::EnableFormatControls(TrpComponent* c, bool many)
{
    const bool pageShown = Page() != nullptr;
    const bool dotMatrixPage = dynamic_cast<TrpDMPPage*>(Page()) != nullptr;
    const bool cIsDMPPage = dynamic_cast<TrpDMPPage*>(c) != nullptr;
    // Each ability depends on the first object publishing the property, on that object not being a
    // dot-matrix page, and on a page being shown. A line or shape may take a frame colour but not
    // the frame buttons.
    const bool fontCapable = Publishes(c, u"Font") && !cIsDMPPage && pageShown;
    const bool memoShown = dynamic_cast<TrpCustomMemoView*>(c) != nullptr && pageShown;
    const bool isLineOrShape =
        dynamic_cast<TrpCustomLineView*>(c) != nullptr || dynamic_cast<TrpShapeView*>(c) != nullptr;
    const bool frameCapable = Publishes(c, u"Frame") && !isLineOrShape && !cIsDMPPage && pageShown;
    const bool frameColourCapable = Publishes(c, u"Frame") && !cIsDMPPage && pageShown;
    const bool fillCapable = Publishes(c, u"Color") && !cIsDMPPage && pageShown;
    // On a dot-matrix page the font name, size, style and colour controls stay disabled even when
    // several objects are selected. FontB is still enabled for dot-matrix objects.
    for (const char* name : {"FontNameCB", "FontSizeCB", "BoldB", "ItalicB", "UnderlineB", "FontColorB"})
        Enable(QString::fromLatin1(name), (fontCapable || many) && !dotMatrixPage);
    const bool dmpObject = dynamic_cast<TrpDMPMemoView*>(c) != nullptr || dynamic_cast<TrpDMPLineView*>(c) != nullptr ||
                           dynamic_cast<TrpDMPCommand*>(c) != nullptr || cIsDMPPage;
    Enable(QStringLiteral("FontB"), fontCapable || dmpObject || many);
    for (const char* name : {"TextAlignLeftB", "TextAlignCenterB", "TextAlignRightB", "TextAlignBlockB",
                             "TextAlignTopB", "TextAlignMiddleB", "TextAlignBottomB"})
        Enable(QString::fromLatin1(name), memoShown || many);
    for (const char* name : {"StyleCB", "HighlightB", "RotateB"})
        Enable(QString::fromLatin1(name), (memoShown || many) && !dotMatrixPage);
    for (const char* name : {"FrameTopB", "FrameBottomB", "FrameLeftB", "FrameRightB", "FrameAllB", "FrameNoB",
                             "ShadowB"})
        Enable(QString::fromLatin1(name), frameCapable || many);
    for (const char* name : {"FrameColorB", "FrameStyleB", "FrameWidthCB"})
        Enable(QString::fromLatin1(name), (frameColourCapable || many) && !dotMatrixPage);
    // Unlike the groups above, FillColorB ignores "many": with several objects selected it is
    // enabled only when the first publishes Color.
    Enable(QStringLiteral("FillColorB"), fillCapable && !dotMatrixPage);
}

// The commands that act on the selection, the clipboard and the shown page.
void TrpDesignerForm::EnableSelectionCommands(TrpComponent* c, size_t n)
{
    const bool pageShown = Page() != nullptr;
    // True when something is selected and the first selected object is not the shown page itself.
    const bool somethingButPage = c != nullptr && c != Page();
    UpdateUndoCommands();
    // With no page shown, Cut, Copy and Paste stay enabled whatever the selection.
    Enable(QStringLiteral("CutCmd"), !pageShown || somethingButPage);
    Enable(QStringLiteral("CopyCmd"), !pageShown || somethingButPage);
    Enable(QStringLiteral("PasteCmd"), !pageShown || (FClipboard != nullptr && FClipboard->PasteAvailable()));
    Enable(QStringLiteral("PageSettingsCmd"), IsReportPageShown() && CheckOp(drDontChangePageOptions));
    const bool inherited = Page() != nullptr && Page()->IsAncestor();
    // Deleting a page needs at least three pages; with two the command is disabled. It also needs
    // a shown page that is not the data page, permission from CheckOp, and a page that is not
    // inherited.
    Enable(QStringLiteral("DeletePageCmd"), Report()->PagesCount() >= 3 && pageShown && !IsDataPageShown() &&
                                                CheckOp(drDontDeletePage) && !inherited);
    Enable(QStringLiteral("SaveCmd"), Modified() && CheckOp(drDontSaveReport));
    for (const char* name : {"DeleteCmd", "BringToFrontCmd", "SendToBackCmd", "SetToGridB"})
        Enable(QString::fromLatin1(name), somethingButPage);
    // Select All is disabled on a shown page whose Objects() holds two entries or fewer.
    Enable(QStringLiteral("SelectAllCmd"), !(pageShown && Objects().size() <= 2));
    Enable(QStringLiteral("EditCmd"), n == 1 && pageShown);
    Enable(QStringLiteral("GroupCmd"), somethingButPage && c != Report());
    Enable(QStringLiteral("UngroupCmd"), somethingButPage && c != Report());
    for (const char* name : {"ScaleCB", "HandToolB", "ZoomToolB", "TextToolB"})
        Enable(QString::fromLatin1(name), IsReportPageShown());
    // The tab-order menu item is only hidden or shown, never disabled, and appears only on a
    // dialog page.
    if (auto* tabOrder = findChild<QAction*>(QStringLiteral("TabOrderMI")))
        tabOrder->setVisible(IsDialogPageShown());
}

// Status panel 2: the one selected object's name and what it shows or reads, on one line.
void TrpDesignerForm::ShowSelectedObject(TrpComponent* c)
{
    QString text;
    if (c != nullptr) {
        text = c->Name();
        // A data-field view named Memo1, bound to a dataset with alias Cust and to field Name,
        // shows as Memo1: Cust."Name".
        if (auto* view = dynamic_cast<TrpView*>(c); view != nullptr && view->IsDataField()) {
            text += QStringLiteral(": ") + Report()->GetAlias(view->DataSet()) + QStringLiteral(".\"") +
                    view->DataField + u'"';
        } else if (auto* memo = dynamic_cast<TrpCustomMemoView*>(c)) {
            // Only the first 128 characters of a memo's text are used, counted before line breaks
            // are turned into blanks.
            text += QStringLiteral(": ") + memo->Text().left(128);
        } else if (auto* band = dynamic_cast<TrpDataBand*>(c); band != nullptr && band->DataSet() != nullptr) {
            text += QStringLiteral(": ") + Report()->GetAlias(band->DataSet());
        } else if (auto* group = dynamic_cast<TrpGroupHeader*>(c)) {
            text += QStringLiteral(": ") + group->Condition;
        }
    }
    // Line breaks of a memo's text show as blanks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    FStatusObject->setText(text);
}

void TrpDesignerForm::TimerTimer()
{
    // Only Paste is refreshed, with the same test as in EnableSelectionCommands, so it follows the
    // clipboard while the selection stays the same.
    Enable(QStringLiteral("PasteCmd"), Page() == nullptr || (FClipboard != nullptr && FClipboard->PasteAvailable()));
}

// --- scale ---

void TrpDesignerForm::SetScale(double value)
{
    // A scale of 0 becomes 1, and anything above 20 is capped at 20; for example, 25 gives 20.
    if (value == 0)
        value = 1;
    if (value > 20)
        value = 20;
    FScale = value;
    FTopRuler->SetScale(value);
    FLeftRuler->SetScale(value);
    // The rulers always take the new scale; the workspace takes it only for a shown page that is
    // neither a dialog page nor the data page.
    if (Page() != nullptr && !IsDialogPageShown() && !IsDataPageShown())
        FWorkspace->SetScale(value);
    auto* scale = Combo(Control(QStringLiteral("ScaleCB")));
    // The box shows the percentage rounded half to even: a scale of 1.125 gives 112.5, shown as
    // "112%".
    scale->setEditText(QString::number(static_cast<int64_t>(RoundHalfEven(value * 100))) + u'%');
    UpdatePageDimensions();
}

void TrpDesignerForm::ScaleCBClick()
{
    auto* scale = Combo(Control(QStringLiteral("ScaleCB")));
    const int index = scale->currentIndex();
    auto* page = dynamic_cast<TrpReportPage*>(Page());
    // The box speaks in percent; a typed number outside the scales a page takes is refused, a
    // scale computed from a tiny window is brought into them.
    const NumberRange percents{DesignerFields::kScale.Low * 100, DesignerFields::kScale.High * 100};
    const int boxWidth = FScrollBox->viewport()->width();
    const int boxHeight = FScrollBox->viewport()->height();
    std::optional<int64_t> computed;
    // The fitted scales are computed only while the text still equals the entry's own text, so a
    // number typed over entry 6 or 7 is read as a number. For entry 6 with a 840-pixel viewport
    // and a paper width of 210, the page takes 210 × 96 / 25.4 ≈ 793.7, and 800 / 793.7 × 100
    // rounds to 101.
    if (index == 6 && page != nullptr && scale->currentText() == scale->itemText(6)) {
        computed = static_cast<int64_t>(RoundHalfEven((boxWidth - 40) / (page->PaperWidth() * 96 / 25.4) * 100));
    } else if (index == 7 && page != nullptr && scale->currentText() == scale->itemText(7)) {
        const auto byWidth = static_cast<int64_t>(RoundHalfEven(double(boxWidth - 20) / FWorkspace->PageWidth() * 100));
        const auto byHeight =
            static_cast<int64_t>(RoundHalfEven(double(boxHeight - 20) / FWorkspace->PageHeight() * 100));
        // The smaller of the two percentages wins, so both directions fit: width 620 over 600
        // gives 103, height 480 over 800 gives 60, and 60 is used.
        computed = byWidth < byHeight ? byWidth : byHeight;
    }
    QString text;
    double number = 0;
    if (computed) {
        number = std::clamp(static_cast<double>(*computed), percents.Low, percents.High);
        text = QString::number(static_cast<int64_t>(number));
    } else {
        text = scale->currentText();
        // Only the first '%' becomes a blank, and then every blank is removed, so "150 %" reads as
        // "150".
        const qsizetype percent = text.indexOf(u'%');
        if (percent >= 0)
            text[percent] = u' ';
        text.remove(u' ');
        // An empty text leaves the scale unchanged.
        if (text.isEmpty())
            return;
        // The field name handed to ReadNumber comes from the box's tooltip, or from its object
        // name when the tooltip is empty.
        const QString name =
            DesignerFields::FieldName(scale->toolTip().isEmpty() ? scale->objectName() : scale->toolTip());
        number = DesignerFields::ReadNumber(scale, text, name, percents);
    }
    SetScale(number / 100);
    // This overwrites the rounded text SetScale wrote with the text read here: a typed "87.5 %"
    // ends as "87.5%".
    scale->setEditText(text + u'%');
    FScrollBox->setFocus();
}

void TrpDesignerForm::ScaleByWheel(int notches)
{
    if (Page() == nullptr)
        return;
    // Each wheel notch changes the scale by five percent, and the result never goes below 0.3; the
    // upper limit of 20 comes from SetScale. For example, 0.32 with one notch down gives 0.27,
    // raised to 0.3.
    double value = FScale + 0.05 * notches;
    if (value < 0.3)
        value = 0.3;
    SetScale(value);
    Combo(Control(QStringLiteral("ScaleCB")))
        ->setEditText(QString::number(static_cast<int64_t>(RoundHalfEven(FScale * 100))) + u'%');
    FScrollBox->setFocus();
}

// --- units ---

void TrpDesignerForm::SetUnits(TrpDesignerUnits value)
{
    FUnits = value;
    // The names are picked by the unit's value, and the same value is cast to the ruler units.
    // This relies on both enums keeping the order cm, inches, pixels, chars.
    static const char16_t* const kNames[] = {u"dsCm", u"dsInch", u"dsPix", u"dsChars"};
    FStatusUnits->setText(ResourceText(kNames[value]));
    FTopRuler->SetUnits(static_cast<TrpRulerUnits>(value));
    FLeftRuler->SetUnits(static_cast<TrpRulerUnits>(value));
    UpdateWorkspaceGrid();
    FWorkspace->update();
    if (!SelectedObjects().empty())
        SelectionChanged(nullptr);
}

void TrpDesignerForm::StatusBarMouseDown(int panel)
{
    // Remembers whether the last press was on panel 0. TrpStatusPanel reports panel 1, so a double
    // click on it changes nothing.
    FUnitsClicked = panel == 0;
}

void TrpDesignerForm::StatusBarDblClick()
{
    if (!FUnitsClicked)
        return;
    FUnitsClicked = false;
    // Character units never cycle. The others step cm → inches → pixels → cm; pixels reaches cm
    // through the default case.
    if (IsDialogPageShown() || FUnits == duChars || Page() == nullptr || IsDataPageShown())
        return;
    switch (FUnits) {
    case duCM:
        SetUnits(duInches);
        break;
    case duInches:
        SetUnits(duPixels);
        break;
    default:
        SetUnits(duCM);
        break;
    }
    // Units chosen here also become FOldUnits.
    FOldUnits = FUnits;
}

// --- status bar ---

TrpStatusPanel::TrpStatusPanel(TrpDesignerForm* form) : QWidget(form), form_(form)
{
    setObjectName(QStringLiteral("StatusBarPanel1"));
    // CreateStatusBar widens this to 280 when the logical DPI is above 96.
    setFixedWidth(230);
}

void TrpStatusPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto& images = MainButtonImages();
    // Icons are 16 pixels high and centred vertically; text sits 13 pixels below the icon's top.
    // The third coordinate is drawn where the second's icon would be, and NotifyPosition never
    // fills FCoord2 and FCoord3 at once, so the two never overlap.
    const int top = (height() - 16) / 2;
    const int baseline = top + 13;
    if (!form_->Coord(1).isEmpty()) {
        if (images.size() > 62)
            painter.drawImage(2, top - 1, images[62]);
        painter.drawText(20, baseline, form_->Coord(1));
    }
    if (!form_->Coord(2).isEmpty()) {
        if (images.size() > 63)
            painter.drawImage(110, top - 1, images[63]);
        painter.drawText(130, baseline, form_->Coord(2));
    }
    if (!form_->Coord(3).isEmpty())
        painter.drawText(110, baseline, form_->Coord(3));
}

void TrpStatusPanel::mousePressEvent(QMouseEvent*)
{
    form_->StatusBarMouseDown(1);
}

void TrpStatusPanel::mouseDoubleClickEvent(QMouseEvent*)
{
    form_->StatusBarDblClick();
}

void TrpDesignerForm::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    FStatusUnits = new QLabel(bar);
    FStatusUnits->setObjectName(QStringLiteral("StatusBarPanel0"));
    FStatusUnits->setFixedWidth(75);
    FStatusUnits->installEventFilter(this);
    FStatusCoords = new TrpStatusPanel(this);
    FStatusObject = new QLabel(bar);
    FStatusObject->setObjectName(QStringLiteral("StatusBarPanel2"));
    FStatusObject->setMinimumWidth(50);
    bar->addWidget(FStatusUnits);
    bar->addWidget(FStatusCoords);
    bar->addWidget(FStatusObject, 1);
    FStatusFonts = new QLabel(bar);
    FStatusFonts->setObjectName(QStringLiteral("StatusBarPanel3"));
    // A long line of font warnings is cut at the window's edge rather than widening the window
    // past the screen; the tooltip has them whole.
    FStatusFonts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Relative to the object panel's stretch of 1, the font panel takes three parts of the spare
    // width.
    bar->addWidget(FStatusFonts, 3); // its sentence names several fonts; the object's name is short
    // The line says as much as fits the panel, fitted again as it widens.
    RefitOnResize(*FStatusFonts, [this] { ShowFontWarnings(); });
    ShowFontWarnings();
    // Above 96 logical DPI the units and coordinate panels are widened and the bar's height is
    // fixed at 24.
    if (logicalDpiX() > 96) {
        FStatusUnits->setFixedWidth(100);
        FStatusCoords->setFixedWidth(280);
        bar->setFixedHeight(24);
    }
}

void TrpDesignerForm::ShowFontWarnings()
{
    // Returns before the status bar has created the label; RefitOnResize and CreateStatusBar both
    // call this.
    if (FStatusFonts == nullptr)
        return;
    // The line names every font concerned; the tooltip has each warning whole.
    const QString text = FittedFontWarningsLine(*FStatusFonts);
    FStatusFonts->setText(text);
    FStatusFonts->setToolTip(ReportFontWarnings().join(u'\n'));
    // The label is hidden whenever the fitted line is empty.
    FStatusFonts->setVisible(!text.isEmpty());
}

QString TrpDesignerForm::StatusText(int panel) const
{
    switch (panel) {
    case 0:
        return FStatusUnits->text();
    case 1:
        // The three coordinates are joined by blanks and trimmed, so empty ones at either end
        // leave no blanks there.
        return QStringList({FCoord1, FCoord2, FCoord3}).join(u' ').trimmed();
    case 2:
        return FStatusObject->text();
    case 3:
        return FStatusFonts->text();
    default:
        return QString();
    }
}

QString TrpDesignerForm::Coord(int index) const
{
    switch (index) {
    case 1:
        return FCoord1;
    case 2:
        return FCoord2;
    case 3:
        return FCoord3;
    default:
        return QString();
    }
}

void TrpDesignerForm::NotifyPosition(const QRectF& bounds, int mode, bool mouseDown)
{
    double factorX = 1;
    double factorY = 1;
    // Positions arrive in pixels and are divided per unit. In cm, 75.59 becomes 2.00; in inches,
    // 144 becomes 1.50; in characters, x is divided by 9.6 and y by 17.
    switch (FUnits) {
    case duCM:
        factorX = factorY = 1 / 37.7953;
        break;
    case duInches:
        factorX = factorY = 1.0 / 96;
        break;
    case duPixels:
        break;
    case duChars:
        factorX = 1 / 9.6;
        factorY = 1.0 / 17;
        break;
    }
    using W = TrpDesignerWorkspace;
    constexpr int kScaleMode = W::dmScale;
    double left = bounds.left() * factorX;
    double top = bounds.top() * factorY;
    double width = bounds.width();
    double height = bounds.height();
    // In scale mode the width and height are not converted; they are shown multiplied by 100 after
    // a '%', so 1.25 shows as "%125.00".
    if (mode != kScaleMode) {
        width *= factorX;
        height *= factorY;
    }
    // Character units show whole numbers, rounded half to even: 2.5 gives 2 and 3.5 gives 4.
    if (FUnits == duChars) {
        left = RoundHalfEven(left);
        top = RoundHalfEven(top);
        width = RoundHalfEven(width);
        height = RoundHalfEven(height);
    }
    const QChar separator = DesignerRuntime::Formats().DecimalSeparator;
    const auto pair = [&](double a, double b) {
        return FloatToFixedText(a, 2, separator) + QStringLiteral("; ") + FloatToFixedText(b, 2, separator);
    };
    FCoord1.clear();
    FCoord2.clear();
    FCoord3.clear();
    // While the mouse is down, only the listed drag modes and scale mode fill coordinates; any
    // other mode leaves all three empty.
    if (mouseDown) {
        if (mode == W::dmMove || mode == W::dmSize || mode == W::dmSizeBand || mode == W::dmInsertObject ||
            mode == W::dmInsertLine) {
            FCoord1 = pair(left, top);
            FCoord2 = pair(width, height);
        } else if (mode == kScaleMode) {
            FCoord1 = pair(left, top);
            FCoord3 = QStringLiteral("%") + FloatToFixedText(width * 100, 2, separator) + QStringLiteral("; %") +
                      FloatToFixedText(height * 100, 2, separator);
        }
    } else {
        FCoord1 = pair(left, top);
        // At rest the size is left out when the first selected object is the page itself.
        if (SelectedObjects().empty() || SelectedObjects().front() != Page())
            FCoord2 = pair(width, height);
    }
    // A ruler's position is in the designer's units (it turns them into pixels itself) and its
    // length is the whole sheet: giving it the selection's size in pixels shrank the rulers to
    // the selected object and put the mark far off the sheet.
    FLeftRuler->SetPosition(top);
    FTopRuler->SetPosition(left);
    UpdateRulerOffsets();
    FStatusCoords->update();
}

void TrpDesignerForm::UpdateRulerOffsets()
{
    if (FScrollBox == nullptr || FWorkspace == nullptr)
        return;
    // The sheet's position inside the scroll box's view.
    QWidget* panel = FWorkspace->MarginsPanel();
    if (panel == nullptr || !FScrollBox->viewport()->isAncestorOf(panel))
        return;
    // The sheet panel's top-left corner in viewport coordinates. It is negative once the sheet has
    // scrolled past the viewport's edge.
    const QPoint corner = panel->mapTo(FScrollBox->viewport(), QPoint(0, 0));
    const int left = corner.x();
    const int top = corner.y();
    FTopRuler->SetSize(panel->width());
    FLeftRuler->SetSize(panel->height());
    const int originX = 0;
    const int originY = 0;
    // A visible sheet edge moves the ruler's offset; a hidden one keeps the offset at 2 and starts
    // the ruler part way. Left 30 gives offset 32 and start 0; left -150 gives offset 2 and start
    // 150.
    if (left >= 0) {
        FTopRuler->SetOffset(left + originX + 2);
        FTopRuler->SetStart(0);
    } else {
        FTopRuler->SetOffset(originX + 2);
        FTopRuler->SetStart(-left);
    }
    if (top >= 0) {
        FLeftRuler->SetOffset(top + originY + 2);
        FLeftRuler->SetStart(0);
    } else {
        FLeftRuler->SetOffset(originY + 2);
        FLeftRuler->SetStart(-top);
    }
}

// --- caption, recent files, styles ---

void TrpDesignerForm::UpdateCaption()
{
    setWindowTitle(QStringLiteral("RedaVedera - ") + GetReportDisplayName());
}

void TrpDesignerForm::UpdateRecentFiles(const QString& fileName)
{
    if (!fileName.isEmpty()) {
        // The full name: a report opened as "g/v.zi3" reopens from any folder.
        const QString full = QFileInfo(fileName).absoluteFilePath();
        // An entry already listed moves to the end, so the newest is last. At most eight are kept,
        // the oldest dropped first.
        FRecentFiles.removeAll(full);
        FRecentFiles.append(full);
        while (FRecentFiles.size() > 8)
            FRecentFiles.removeFirst();
    }
    auto* file = findChild<QMenu*>(QStringLiteral("FileMenu"));
    QAction* sep11 = nullptr;
    QAction* sep4 = nullptr;
    for (QAction* item : file->actions()) {
        if (item->objectName() == QLatin1String("SepMI11"))
            sep11 = item;
        else if (item->objectName() == QLatin1String("SepMI4"))
            sep4 = item;
    }
    sep11->setVisible(!FRecentFiles.isEmpty());
    for (QAction* item : file->actions()) {
        // Entries tagged 100 are exactly those this method adds. All of them are removed before
        // the rebuild, so entries never pile up across calls.
        if (item->property("tag").toInt() == 100) {
            file->removeAction(item);
            item->deleteLater();
        }
    }
    // When this check fails the old entries are already gone, so the menu lists none, while
    // SepMI11 still follows the list.
    if (!CheckOp(drDontShowRecentFiles))
        return;
    // Going from newest to oldest and inserting each before SepMI4 puts the newest file at the
    // top.
    for (qsizetype i = FRecentFiles.size() - 1; i >= 0; --i) {
        auto* item = new QAction(FRecentFiles[i], file);
        item->setProperty("tag", 100);
        // The path is copied into the handler so it stays fixed when FRecentFiles changes later.
        const QString name = FRecentFiles[i];
        connect(item, &QAction::triggered, this, [this, name] {
            Guard([&] {
                if (CheckOp(drDontLoadReport))
                    LoadFile(name, true);
            });
        });
        file->insertAction(sep4, item);
    }
}

void TrpDesignerForm::UpdateStyleList()
{
    auto* style = Combo(Control(QStringLiteral("StyleCB")));
    QStringList names;
    Report()->Styles().GetList(names);
    style->clear();
    // The no-style entry is always index 0. ShowLookOf relies on this for an empty style, and
    // report styles follow it in the order GetList gives.
    style->addItem(ResourceText(u"dsNoStyle"));
    style->addItems(names);
}

// --- view settings ---

void TrpDesignerForm::SetShowGrid(bool value)
{
    FShowGrid = value;
    SetDown(QStringLiteral("ShowGridB"), value);
    FWorkspace->SetShowGrid(value);
}

void TrpDesignerForm::SetGridAlign(bool value)
{
    FGridAlign = value;
    SetDown(QStringLiteral("AlignToGridB"), value);
    if (FWorkspace != nullptr)
        FWorkspace->SetGridAlign(value);
}

void TrpDesignerForm::SetShowRulers(bool value)
{
    FShowRulers = value;
    FTopRuler->setVisible(value);
    FLeftRuler->setVisible(value);
    Action(QStringLiteral("ShowRulersCmd"))->setChecked(value);
}

void TrpDesignerForm::SetShowGuides(bool value)
{
    FShowGuides = value;
    Action(QStringLiteral("ShowGuidesCmd"))->setChecked(value);
    FWorkspace->SetShowGuides(value);
}

void TrpDesignerForm::SetWorkspaceColor(int32_t value)
{
    FWorkspaceColor = value;
    // On a dialog page the colour is only stored, not passed to the workspace.
    if (!IsDialogPageShown())
        FWorkspace->SetColor(value);
}

void TrpDesignerForm::SetToolsColor(int32_t value)
{
    FToolsColor = value;
    // The tools colour is converted once, with white as ToQColor's fallback, and the same colour
    // goes to the inspector and both trees.
    const QColor colour = ToQColor(value, Qt::white);
    FInspector->SetColor(colour);
    FDataTree->SetColor_(colour);
    FReportTree->SetColor_(colour);
}

void TrpDesignerForm::UpdateUndoCommands()
{
    // Undo needs more than one entry, so an UndoCount of 1 leaves it disabled. Redo also needs a
    // shown page.
    Enable(QStringLiteral("UndoCmd"), FUndoBuffer != nullptr && FUndoBuffer->UndoCount() > 1);
    Enable(QStringLiteral("RedoCmd"), FUndoBuffer != nullptr && FUndoBuffer->RedoCount() > 0 && Page() != nullptr);
}
