/*
 * Edits a private TrpFrame copy through three tool bars. Every button and width box carries an
 * integer tag, and each one goes through Run to BClick, which changes the copy; UpdateControls
 * then shows the copy in the controls again. The colour and line-style buttons open pop-up
 * selectors, which send their choice back through Run under the tags 70, 80 or 110. FrameLineCB
 * chooses which line the colour, style and width apply to. TakeFrameChanges carries onto each
 * target frame only the parts that differ between the frame as opened and as chosen.
 */
#include "rpFrameEditor.h"

#include "DesignerFields.h"
#include "rpDesgnCtrls.h"
#include "rpDsgnImages.h"

#include "report/core/ScopeGuard.h"
#include "report/core/Services.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpRes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An image index beyond the shared image list leaves the button without an icon.
QToolButton* Button(QToolBar* bar, const char* name, int tag, int image, bool checkable)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("tag", tag);
    button->setCheckable(checkable);
    const auto& images = MainButtonImages();
    if (image < static_cast<int>(images.size()))
        button->setIcon(QIcon(QPixmap::fromImage(images[image])));
    bar->addWidget(button);
    return button;
}

// Editable, so any width can be typed as well as picked; the list texts use a decimal comma.
QComboBox* WidthBox(QToolBar* bar, const char* name, int tag, const QStringList& items)
{
    auto* box = new QComboBox(bar);
    box->setObjectName(QString::fromLatin1(name));
    box->setProperty("tag", tag);
    box->setEditable(true);
    box->addItems(items);
    box->setMinimumWidth(60);
    bar->addWidget(box);
    return box;
}

QLabel* GroupLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TrpFrameEditorForm::TrpFrameEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpOkCancelDialog(owner, designer, QStringLiteral("TrpFrameEditorForm")), FFrame(std::make_unique<TrpFrame>())
{
    setWindowTitle(QString());
    FrameL = GroupLabel(QString(), "FrameL", this);
    LineL = GroupLabel(QString(), "LineL", this);
    ShadowL = GroupLabel(QString(), "ShadowL", this);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    FrameTopB = Button(ToolBar1, "FrameTopB", 1, 32, true);
    FrameBottomB = Button(ToolBar1, "FrameBottomB", 2, 33, true);
    FrameLeftB = Button(ToolBar1, "FrameLeftB", 3, 34, true);
    FrameRightB = Button(ToolBar1, "FrameRightB", 4, 35, true);
    ToolBar1->addSeparator();
    FrameAllB = Button(ToolBar1, "FrameAllB", 5, 36, false);
    FrameNoB = Button(ToolBar1, "FrameNoB", 6, 37, false);

    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    FrameColorB = Button(ToolBar2, "FrameColorB", 7, 39, false);
    FrameStyleB = Button(ToolBar2, "FrameStyleB", 8, 40, false);
    FrameWidthCB = WidthBox(ToolBar2, "FrameWidthCB", 9,
                            {"0,1", "0,5", "1", "1,5", "2", "3", "4", "5", "6", "7", "8", "9", "10"});

    ToolBar3 = new QToolBar(this);
    ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
    ShadowB = Button(ToolBar3, "ShadowB", 10, 60, true);
    ShadowColorB = Button(ToolBar3, "ShadowColorB", 11, 39, false);
    ShadowWidthCB = WidthBox(ToolBar3, "ShadowWidthCB", 12, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});

    FLineL = new QLabel(QString(), this);
    FLineL->setObjectName(QStringLiteral("FLineL"));
    FrameLineCB = new QComboBox(this);
    FrameLineCB->setObjectName(QStringLiteral("FrameLineCB"));
    FrameLineCB->setProperty("tag", 13);
    // The row order sets the line each row edits (see CurrentLine). Row 0 spreads the left line to
    // all four in UpdateControls.
    for (int id : {5208, 5206, 5207, 5204, 5205})
        FrameLineCB->addItem(GetResourcesInstance().GetResourceTextById(id));
    // Set before its signal is connected below, so opening on row 1 runs nothing.
    FrameLineCB->setCurrentIndex(1);

    auto* buttons = OkCancelButtons();

    auto* grid = new QGridLayout;
    grid->addWidget(FrameL, 0, 0);
    grid->addWidget(ToolBar1, 1, 0, 1, 2);
    grid->addWidget(LineL, 2, 0);
    grid->addWidget(FLineL, 3, 0);
    grid->addWidget(FrameLineCB, 3, 1);
    grid->addWidget(ToolBar2, 4, 0, 1, 2);
    grid->addWidget(ShadowL, 5, 0);
    grid->addWidget(ToolBar3, 6, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    DesignerDialogs::Captions({{this, 5200}, {FrameL, 5201}, {LineL, 2321}, {ShadowL, 5203}, {FLineL, 5202}});
    const std::pair<QWidget*, int> hints[] = {
        {FrameTopB, 5204},   {FrameBottomB, 5205}, {FrameLeftB, 5206},   {FrameRightB, 5207},
        {FrameAllB, 5208},   {FrameNoB, 5209},     {FrameColorB, 5210},  {FrameStyleB, 5211},
        {FrameWidthCB, 5212}, {ShadowB, 5213},     {ShadowColorB, 5214}, {ShadowWidthCB, 5215},
    };
    for (const auto& [widget, id] : hints)
        DesignerDialogs::Hint(widget, id);

    for (QToolButton* button : {FrameTopB, FrameBottomB, FrameLeftB, FrameRightB, FrameAllB, FrameNoB, FrameColorB,
                                FrameStyleB, ShadowB, ShadowColorB}) {
        const int tag = button->property("tag").toInt();
        connect(button, &QToolButton::clicked, this, [this, tag] { Run(tag); });
    }
    for (QComboBox* box : {FrameWidthCB, ShadowWidthCB}) {
        const int tag = box->property("tag").toInt();
        // A width picked from the list is taken at once; a typed one is taken when the box's field
        // is left.
        connect(box, &QComboBox::textActivated, this, [this, tag] { Run(tag); });
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, tag] { Run(tag); });
    }
    // Tag 13 changes nothing in BClick, but its refresh shows the width of the newly chosen line.
    connect(FrameLineCB, &QComboBox::currentIndexChanged, this, [this] { Run(13); });
}

TrpFrameEditorForm::~TrpFrameEditorForm()
{
    // Deletes the last selector opened, if it still exists.
    delete FSelector.data();
}

void TrpFrameEditorForm::SetFrame(const TrpFrame& frame)
{
    FFrame->Assign(frame);
}

void TrpFrameEditorForm::Showing()
{
    UpdateControls();
}

TrpFrameLine& TrpFrameEditorForm::CurrentLine()
{
    // Rows 0 and 1 both edit the left line; rows 2, 3 and 4 edit the right, top and bottom lines.
    switch (FrameLineCB->currentIndex()) {
    case 2:
        return FFrame->RightLine();
    case 3:
        return FFrame->TopLine();
    case 4:
        return FFrame->BottomLine();
    default:
        return FFrame->LeftLine();
    }
}

void TrpFrameEditorForm::Run(int tag, int value)
{
    // Calls that come while UpdateControls is setting the controls are dropped, so the frame is
    // not rewritten from half-refreshed controls.
    if (!FUpdating)
        Guard([&] { BClick(tag, value); });
}

void TrpFrameEditorForm::BClick(int tag, int value)
{
    // Whatever happens, the controls show the frame again afterwards (a refused width too).
    const ScopeGuard refresh([this] { UpdateControls(); });
    // Tags 1 to 4 map in this order to the side bits, e.g. tag 3 toggles bit 1u << ftLeft.
    static const TrpFrameType kSides[] = {ftTop, ftBottom, ftLeft, ftRight};
    switch (tag) {
    case 1:
    case 2:
    case 3:
    case 4: {
        const QToolButton* buttons[] = {FrameTopB, FrameBottomB, FrameLeftB, FrameRightB};
        const uint32_t bit = 1u << kSides[tag - 1];
        if (buttons[tag - 1]->isChecked())
            FFrame->Typ |= bit;
        else
            FFrame->Typ &= ~bit;
        break;
    }
    case 5:
        FFrame->Typ = kAllFrameSides;
        break;
    case 6:
        FFrame->Typ = 0;
        break;
    case 7:
    case 11: {
        // Opens a colour selector at the button, for the current line (tag 7) or the shadow (tag
        // 11). Its choice comes back as tag 70 or 110 with the colour as the value. Any earlier
        // selector is deleted first, so at most one is open.
        auto* selector = new TrpColorSelector(tag == 7 ? FrameColorB : ShadowColorB);
        selector->SetColor(tag == 7 ? CurrentLine().Color : FFrame->ShadowColor);
        selector->OnColorChanged = [this, tag](TrpColorSelector* picked) {
            Run(tag == 7 ? 70 : 110, picked->Color());
        };
        delete FSelector.data();
        FSelector = selector;
        break;
    }
    case 8: {
        auto* selector = new TrpLineSelector(FrameStyleB);
        // A chosen style comes back as tag 80, with the style as the value.
        selector->OnStyleChanged = [this](TrpLineSelector* picked) { Run(80, picked->Style()); };
        delete FSelector.data();
        FSelector = selector;
        break;
    }
    case 70:
        CurrentLine().Color = value;
        break;
    case 80:
        CurrentLine().Style = static_cast<TrpFrameStyle>(value);
        break;
    case 110:
        FFrame->ShadowColor = value;
        break;
    case 9:
        // A width the field cannot take leaves the line as it was, and the refresh shows its width
        // again.
        CurrentLine().Width = WidthOf(FrameWidthCB, LineL);
        break;
    case 10:
        FFrame->DropShadow = ShadowB->isChecked();
        break;
    case 12:
        FFrame->ShadowWidth = WidthOf(ShadowWidthCB, ShadowL);
        break;
    default:
        break;
    }
}

double TrpFrameEditorForm::WidthOf(QComboBox* box, const QLabel* group) const
{
    // The box's hint names it; without one, the group it stands in.
    // A width left as shown is the width itself, not its rounded text.
    if (const std::optional<double> kept = FShown.Kept(box, box->currentText()))
        return *kept;
    // The text is read as a number in the range 0 to kMaxFrameWidth.
    const QString name = DesignerFields::FieldName(box->toolTip().isEmpty() ? group->text() : box->toolTip());
    return DesignerFields::ReadNumber(box, box->currentText(), name, {0, kMaxFrameWidth});
}

void TrpFrameEditorForm::CheckValues()
{
    // OK takes the widths as they are typed, also when the box was not left first; both are
    // read before either is applied, since applying one shows the frame in both boxes again.
    const double lineWidth = WidthOf(FrameWidthCB, LineL);
    const double shadowWidth = WidthOf(ShadowWidthCB, ShadowL);
    CurrentLine().Width = lineWidth;
    FFrame->ShadowWidth = shadowWidth;
    // Also spreads the left line to all four when row 0 is chosen.
    UpdateControls();
}

void TrpFrameEditorForm::UpdateControls()
{
    FUpdating = true;
    FrameTopB->setChecked((FFrame->Typ & (1u << ftTop)) != 0);
    FrameBottomB->setChecked((FFrame->Typ & (1u << ftBottom)) != 0);
    FrameLeftB->setChecked((FFrame->Typ & (1u << ftLeft)) != 0);
    FrameRightB->setChecked((FFrame->Typ & (1u << ftRight)) != 0);
    ShadowB->setChecked(FFrame->DropShadow);
    // FShown records each width with the text shown for it, so that WidthOf can return the exact
    // width while that text stays untouched.
    const auto showWidth = [this](QComboBox* box, double width) {
        const QString text = DesignerDialogs::NumberText(width);
        FShown.Show(box, text, width);
        box->setEditText(text);
    };
    showWidth(FrameWidthCB, CurrentLine().Width);
    showWidth(ShadowWidthCB, FFrame->ShadowWidth);
    if (FrameLineCB->currentIndex() == 0) {
        // The frame's setters carry the left line's values to all four.
        const TrpFrameLine& left = FFrame->LeftLine();
        // Copied out first, since the setters below write the left line as well.
        const TColor color = left.Color;
        const TrpFrameStyle style = left.Style;
        const double width = left.Width;
        FFrame->SetStyle(style);
        FFrame->SetColor(color);
        FFrame->SetWidth(width);
    }
    FUpdating = false;
}

void TakeFrameChanges(const TrpFrame& opened, const TrpFrame& chosen, TrpFrame& target)
{
    // Only the sides toggled in the dialog reach the target. E.g. opened top|left and chosen
    // top|bottom give left|bottom: the target loses left, gains bottom, and keeps its own top and
    // right.
    const TrpFrameTypes sides = opened.Typ ^ chosen.Typ;
    target.Typ = (target.Typ & ~sides) | (chosen.Typ & sides);
    if (chosen.DropShadow != opened.DropShadow)
        target.DropShadow = chosen.DropShadow;
    if (chosen.ShadowWidth != opened.ShadowWidth)
        target.ShadowWidth = chosen.ShadowWidth;
    if (chosen.ShadowColor != opened.ShadowColor)
        target.ShadowColor = chosen.ShadowColor;
    // The frame's own colour, style and width reach all four lines ("all lines" in the
    // dialog); a line then changed on its own differs from what that made it.
    const bool color = chosen.Color() != opened.Color();
    const bool style = chosen.Style() != opened.Style();
    const bool width = chosen.Width() != opened.Width();
    // Style, colour and width are each applied frame-wide only when that frame-level value
    // changed, so targets keep values the dialog left alone.
    if (style)
        target.SetStyle(chosen.Style());
    if (color)
        target.SetColor(chosen.Color());
    if (width)
        target.SetWidth(chosen.Width());
    // A line is set on its own only where the chosen line differs from what the frame-wide step
    // left for it. E.g. if the frame width changed from 1 to 2, a chosen left width of 2 adds
    // nothing, but a top width of 3 is set.
    const auto line = [&](TrpFrameLine& (TrpFrame::*of)(), const TrpFrameLine& was, const TrpFrameLine& is) {
        TrpFrameLine& to = (target.*of)();
        if (is.Color != (color ? chosen.Color() : was.Color))
            to.Color = is.Color;
        if (is.Style != (style ? chosen.Style() : was.Style))
            to.Style = is.Style;
        if (is.Width != (width ? chosen.Width() : was.Width))
            to.Width = is.Width;
    };
    // Each line is compared against its own opened and chosen values.
    line(&TrpFrame::LeftLine, opened.LeftLine(), chosen.LeftLine());
    line(&TrpFrame::TopLine, opened.TopLine(), chosen.TopLine());
    line(&TrpFrame::RightLine, opened.RightLine(), chosen.RightLine());
    line(&TrpFrame::BottomLine, opened.BottomLine(), chosen.BottomLine());
}
