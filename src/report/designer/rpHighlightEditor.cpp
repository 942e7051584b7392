/*
 * Edits the highlight of a memo: its condition, its font style and colour, and its background.
 * Fill copies the highlight into the controls and into the two colour fields; WriteBack copies
 * them back into the memo's highlight. Fill runs from Showing or from HostControls, when the
 * groups are shown on another widget; WriteBack runs only on an OK result, from Hiding or from
 * UnhostControls. The colours live in FFontColor and FBackColor between the pickers and WriteBack,
 * and UpdateGlyphs repaints both button icons after each change. With no memo set, both Fill and
 * WriteBack do nothing.
 */
#include "rpHighlightEditor.h"

#include "report/core/Named.h"
#include "report/core/Services.h"
#include "report/core/gui/QtConversions.h"
#include "report/engine/ui/rpCtrls.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpFont.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The pen of the border drawn round every colour glyph.
constexpr uint32_t kGlyphOutline = 8421504; // grey

} // namespace

TrpHighlightEditorForm::TrpHighlightEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpOkCancelDialog(owner, designer, QStringLiteral("TrpHighlightEditorForm"))
{
    setWindowTitle(QString());
    // All three groups sit on FGroups so that HostControls can place them on a host widget as one
    // unit.
    FGroups = new QWidget(this);
    ConditionL = Named(new QGroupBox(QString(), FGroups), "ConditionL");
    ConditionE = Named(new TrpComboEdit(ConditionL), "ConditionE");
    (new QVBoxLayout(ConditionL))->addWidget(ConditionE);

    FontL = Named(new QGroupBox(QString(), FGroups), "FontL");
    FontColorB = Named(new QToolButton(FontL), "FontColorB");
    FontColorB->setText(QString());
    // The icon is the colour swatch; the caption set below shows beside it.
    FontColorB->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BoldCB = Named(new QCheckBox(QString(), FontL), "BoldCB");
    ItalicCB = Named(new QCheckBox(QString(), FontL), "ItalicCB");
    UnderlineCB = Named(new QCheckBox(QString(), FontL), "UnderlineCB");
    auto* fontLayout = new QVBoxLayout(FontL);
    fontLayout->addWidget(FontColorB);
    fontLayout->addWidget(BoldCB);
    fontLayout->addWidget(ItalicCB);
    fontLayout->addWidget(UnderlineCB);

    BackgroundL = Named(new QGroupBox(QString(), FGroups), "BackgroundL");
    TransparentRB = Named(new QRadioButton(QString(), BackgroundL), "TransparentRB");
    OtherRB = Named(new QRadioButton(QString(), BackgroundL), "OtherRB");
    BackColorB = Named(new QToolButton(BackgroundL), "BackColorB");
    BackColorB->setText(QString());
    BackColorB->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* backLayout = new QVBoxLayout(BackgroundL);
    backLayout->addWidget(TransparentRB);
    backLayout->addWidget(OtherRB);
    backLayout->addWidget(BackColorB);
    backLayout->addStretch(1);

    auto* row = new QHBoxLayout;
    row->addWidget(FontL);
    row->addWidget(BackgroundL);
    auto* groupsLayout = new QVBoxLayout(FGroups);
    groupsLayout->setContentsMargins(0, 0, 0, 0);
    groupsLayout->addWidget(ConditionL);
    groupsLayout->addLayout(row);
    groupsLayout->addStretch(1);

    auto* buttons = OkCancelButtons();
    OkB->setObjectName(QStringLiteral("OKB"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FGroups, 1);
    layout->addLayout(buttons);

    DesignerDialogs::Captions({
        {this, 4600}, {FontColorB, 4601}, {BackColorB, 4602}, {ConditionL, 4603}, {FontL, 4604},
        {BackgroundL, 4605}, {BoldCB, 4606}, {ItalicCB, 4607}, {UnderlineCB, 4608}, {TransparentRB, 4609},
        {OtherRB, 4610},
    });

    // clicked fires only on user clicks, so the setChecked calls in Fill do not run these
    // handlers. Both radio buttons share TransparentRBClick because either click decides the
    // background state.
    connect(FontColorB, &QToolButton::clicked, this, [this] { Guard([this] { FontColorBClick(); }); });
    connect(BackColorB, &QToolButton::clicked, this, [this] { Guard([this] { BackColorBClick(); }); });
    connect(TransparentRB, &QRadioButton::clicked, this, [this] { Guard([this] { TransparentRBClick(); }); });
    connect(OtherRB, &QRadioButton::clicked, this, [this] { Guard([this] { TransparentRBClick(); }); });
    ConditionE->OnButtonClick = [this] { Guard([this] { ConditionEButtonClick(); }); };
}

QPixmap TrpHighlightEditorForm::ColorGlyph(TColor color)
{
    // The glyph is one pixel taller than the square; the spare area keeps the button face colour.
    QPixmap glyph(14, 15);
    glyph.fill(QPalette().color(QPalette::Button));
    QPainter painter(&glyph);
    painter.setPen(ToQColor(RgbToColor(kGlyphOutline)));
    painter.setBrush(ToQColor(color, Qt::transparent));
    // With a one-pixel pen this rectangle covers pixels 0 to 13, a 14-pixel square.
    painter.drawRect(0, 0, 13, 13);
    return glyph;
}

void TrpHighlightEditorForm::Showing()
{
    Fill();
}

void TrpHighlightEditorForm::Hiding(int result)
{
    if (result == mrOk)
        WriteBack();
}

void TrpHighlightEditorForm::HostControls(QWidget* host)
{
    // Fill runs here as well as in Showing, so the hosted groups show the memo's highlight.
    HostWidget(FGroups, host);
    Fill();
}

void TrpHighlightEditorForm::UnhostControls(int modalResult)
{
    // Only writes back; FGroups stays on the host that HostControls gave it.
    if (modalResult == mrOk)
        WriteBack();
}

void TrpHighlightEditorForm::Fill()
{
    // With no memo the controls keep their previous values.
    if (FMemoView == nullptr)
        return;
    const TrpHighlight& highlight = FMemoView->Highlight();
    FBackColor = highlight.Color;
    FFontColor = highlight.Font().Color();
    ConditionE->setEditText(highlight.Condition);
    // The style is a bit set; each check box reads its own bit.
    const uint32_t style = highlight.Font().Style();
    BoldCB->setChecked((style & kFontStyleBold) != 0);
    ItalicCB->setChecked((style & kFontStyleItalic) != 0);
    UnderlineCB->setChecked((style & kFontStyleUnderline) != 0);
    // clNone stands for a transparent background, and the colour button is enabled only while
    // Other is chosen.
    TransparentRB->setChecked(FBackColor == clNone);
    OtherRB->setChecked(FBackColor != clNone);
    BackColorB->setEnabled(OtherRB->isChecked());
    UpdateGlyphs();
}

void TrpHighlightEditorForm::UpdateGlyphs()
{
    FontColorB->setIcon(ColorGlyph(FFontColor));
    BackColorB->setIcon(ColorGlyph(FBackColor));
}

void TrpHighlightEditorForm::FontColorBClick()
{
    ChooseColor(FFontColor);
    UpdateGlyphs();
}

void TrpHighlightEditorForm::BackColorBClick()
{
    ChooseColor(FBackColor, 0xFFFFFF);
    UpdateGlyphs();
}

void TrpHighlightEditorForm::TransparentRBClick()
{
    // Choosing Transparent drops the chosen colour; choosing Other keeps FBackColor, so it stays
    // clNone until the user picks a colour with BackColorB.
    if (TransparentRB->isChecked())
        FBackColor = clNone;
    BackColorB->setEnabled(OtherRB->isChecked());
    UpdateGlyphs();
}

void TrpHighlightEditorForm::ConditionEButtonClick()
{
    EditExpression(ConditionE);
}

void TrpHighlightEditorForm::WriteBack()
{
    // Without a memo there is nothing to write.
    if (FMemoView == nullptr)
        return;
    TrpHighlight& highlight = FMemoView->Highlight();
    highlight.Condition = ConditionE->currentText();
    TrpFont font;
    // The font starts from the memo's own font, so the highlight keeps the memo's face and size.
    // Example: a memo in a 10-point face with Bold and Underline checked gets a 10-point bold
    // underlined highlight font in FFontColor.
    font.Assign(FMemoView->Font());
    // An unchecked box adds 0, so the style holds exactly the bits of the checked boxes.
    font.SetStyle((BoldCB->isChecked() ? kFontStyleBold : 0u) | (ItalicCB->isChecked() ? kFontStyleItalic : 0u) |
                  (UnderlineCB->isChecked() ? kFontStyleUnderline : 0u));
    font.SetColor(FFontColor);
    highlight.SetFont(font);
    highlight.Color = FBackColor;
}
