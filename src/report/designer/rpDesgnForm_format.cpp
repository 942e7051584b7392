// The designer window's formatting of the selected objects: the Text and Frame tool bars with
// their colour and line selectors, the dot-matrix font menu, the highlight button and the
// alignment palette.

#include "rpDesgnForm.h"

#include "DesignerFields.h"
#include "rpDesgnCtrls.h"
#include "rpDesgnForm_internal.h"
#include "rpFontDialog.h"
#include "rpHighlightEditor.h"

#include "report/core/Rounding.h"
#include "report/core/Services.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpRes.h"
#include "report/model/ui/rpClass_dialogcontrol.h"

#include <QAction>
#include <QComboBox>
#include <QLocale>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>

namespace {

// The tags of the formatting controls, named after the controls. Each control carries its tag
// as the "tag" property (a selector copies its button's), and ToolButtonClick dispatches on it.
enum TrpFormatTag : int {
    // Text tool bar: the font.
    tagFontNameCB = 0,
    tagFontSizeCB = 1,
    tagBoldB = 2,
    tagItalicB = 3,
    tagUnderlineB = 4,
    tagFontColorB = 5,
    // Text tool bar: the alignment of a memo's text.
    tagTextAlignLeftB = 7,
    tagTextAlignCenterB = 8,
    tagTextAlignRightB = 9,
    tagTextAlignBlockB = 10,
    tagTextAlignTopB = 11,
    tagTextAlignMiddleB = 12,
    tagTextAlignBottomB = 13,
    // Frame tool bar.
    tagFrameTopB = 20,
    tagFrameBottomB = 21,
    tagFrameLeftB = 22,
    tagFrameRightB = 23,
    tagFrameAllB = 24,
    tagFrameNoB = 25,
    tagFillColorB = 26,
    tagFrameColorB = 27,
    tagFrameStyleB = 28,
    tagFrameWidthCB = 29,
    // A memo's rotation (the items of RotationPopup), the alignment palette's grid button, the
    // shadow, a memo's style.
    tagRotationPopup = 30,
    tagSetToGridB = 31,
    tagShadowB = 32,
    tagStyleCB = 33,
    // The dot-matrix font menu, Bold to 15 cpi, one bit of the font style each.
    tagDMPBoldMI = 34,
    tagDMPN15cpiMI = 42,
    // The font dialog.
    tagFontB = 43,
};

// The buttons that act on a click, and the boxes that act on a choice, with their tags.
struct TaggedControl {
    const char* Name;
    TrpFormatTag Tag;
};

constexpr TaggedControl kFormatButtons[] = {
    {"BoldB", tagBoldB},
    {"ItalicB", tagItalicB},
    {"UnderlineB", tagUnderlineB},
    {"TextAlignLeftB", tagTextAlignLeftB},
    {"TextAlignCenterB", tagTextAlignCenterB},
    {"TextAlignRightB", tagTextAlignRightB},
    {"TextAlignBlockB", tagTextAlignBlockB},
    {"TextAlignTopB", tagTextAlignTopB},
    {"TextAlignMiddleB", tagTextAlignMiddleB},
    {"TextAlignBottomB", tagTextAlignBottomB},
    {"FrameTopB", tagFrameTopB},
    {"FrameBottomB", tagFrameBottomB},
    {"FrameLeftB", tagFrameLeftB},
    {"FrameRightB", tagFrameRightB},
    {"FrameAllB", tagFrameAllB},
    {"FrameNoB", tagFrameNoB},
    {"SetToGridB", tagSetToGridB},
    {"ShadowB", tagShadowB},
    {"FontB", tagFontB},
};

constexpr TaggedControl kFormatBoxes[] = {
    {"FontNameCB", tagFontNameCB},
    {"FontSizeCB", tagFontSizeCB},
    {"FrameWidthCB", tagFrameWidthCB},
    {"StyleCB", tagStyleCB},
};

// The button a tag belongs to, whose down state switches what the tag changes; null for tags
// of boxes, menus and selectors.
const char* ButtonOf(int tag)
{
    for (const TaggedControl& control : kFormatButtons) {
        if (control.Tag == tag)
            return control.Name;
    }
    return nullptr;
}

int TagOf(QObject* sender)
{
    if (auto* selector = dynamic_cast<TrpCustomSelector*>(sender))
        return selector->Tag();
    return sender != nullptr ? sender->property("tag").toInt() : -1;
}

// The frame that the frame buttons and selectors change: a view's or a report page's.
TrpFrame* FrameOf(TrpComponent* object)
{
    if (auto* view = dynamic_cast<TrpView*>(object))
        return &view->Frame();
    if (auto* page = dynamic_cast<TrpReportPage*>(object))
        return &page->Frame();
    return nullptr;
}

// The dot-matrix font style of a memo, line or page; false for other objects.
bool DMPStyleOf(TrpComponent* object, TrpDMPFontStyles& style)
{
    if (auto* memo = dynamic_cast<TrpDMPMemoView*>(object))
        style = memo->FontStyle();
    else if (auto* line = dynamic_cast<TrpDMPLineView*>(object))
        style = line->FontStyle();
    else if (auto* page = dynamic_cast<TrpDMPPage*>(object))
        style = page->FontStyle();
    else
        return false;
    return true;
}

void SetDMPStyle(TrpComponent* object, TrpDMPFontStyles style)
{
    if (auto* memo = dynamic_cast<TrpDMPMemoView*>(object))
        memo->SetFontStyle(style);
    else if (auto* line = dynamic_cast<TrpDMPLineView*>(object))
        line->SetFontStyle(style);
    else if (auto* page = dynamic_cast<TrpDMPPage*>(object))
        page->SetFontStyle(style);
}

// A tool bar box's name for its messages: its hint.
QString BoxName(const QWidget* box)
{
    return DesignerFields::FieldName(box->toolTip().isEmpty() ? box->objectName() : box->toolTip());
}

double ToGrid(double value, double step)
{
    return RoundHalfEven(value / step) * step;
}

const char* const kDMPItems[] = {"BoldMI",      "ItalicMI", "UnderlineMI", "SuperScriptMI", "SubScriptMI",
                                 "CondensedMI", "WideMI",   "N12cpiMI",    "N15cpiMI"};

bool IsTextAlignment(int tag)
{
    return tag >= tagTextAlignLeftB && tag <= tagTextAlignBottomB;
}

bool IsFontTag(int tag)
{
    return (tag >= tagFontNameCB && tag <= tagFontColorB) || tag == tagFontB;
}

bool IsDMPStyle(int tag)
{
    return tag >= tagDMPBoldMI && tag <= tagDMPN15cpiMI;
}

// A memo formatted by hand with these no longer follows its style: the font and the frame
// lines, colours, style and width are what a style sets.
bool ClearsMemoStyle(int tag)
{
    return (tag >= tagFontNameCB && tag <= tagFontColorB) || (tag >= tagFrameTopB && tag <= tagFrameWidthCB) ||
           tag == tagShadowB;
}

// After these the buttons and boxes no longer show the object's look: all or no frame lines
// change four buttons at once, a style brings its own font and frame, the dot-matrix menu
// ticks its items, the font dialog sets the whole font.
bool RefreshesControls(int tag)
{
    return tag == tagFrameAllB || tag == tagFrameNoB || tag == tagStyleCB || IsDMPStyle(tag) || tag == tagFontB;
}

// What one click of a formatting control sets, read from the controls once for every selected
// object.
struct FormatChange {
    int Tag = -1;
    bool Unchanged = false;      // a box applied with the text the window gave it to show
    bool Down = false;           // the tag's button is down
    QString Name;                // the font name box's text; the chosen style, empty for none
    int FontSize = 0;
    double FrameWidth = 0;
    int32_t Color = 0;           // the colour picked in the selector
    int LineStyle = 0;           // the frame style picked in the selector
    int Rotation = 0;            // the rotation item's angle
    bool Ticked = false;         // the dot-matrix menu item was ticked before the click
    double GridX = 1;            // the workspace's grid steps
    double GridY = 1;
    std::unique_ptr<TrpFont> Font; // the font dialog's answer; null when cancelled
    std::unique_ptr<TrpFont> OpenedFont; // the font the dialog opened on
};

// The font dialog starts from the first object's font; what is changed there goes to every
// object.
void AskFont(TrpDesignerForm& form, const TrpFont& font, FormatChange& change)
{
    change.OpenedFont = std::make_unique<TrpFont>();
    change.OpenedFont->Assign(font);
    change.Font = std::make_unique<TrpFont>();
    if (!ExecuteFontDialog(&form, &form, *change.OpenedFont, *change.Font))
        change.Font.reset();
}

// Reads what the tag sets. A number its box cannot take is refused with an error before
// anything changes.
FormatChange ReadFormatChange(TrpDesignerForm& form, QObject* sender, int tag, const TrpComponent& first)
{
    const auto boxText = [&](const char* name) {
        auto* box = qobject_cast<QComboBox*>(form.Control(QString::fromLatin1(name)));
        return box != nullptr ? box->currentText() : QString();
    };
    FormatChange change;
    change.Tag = tag;
    if (tag == tagFontNameCB || tag == tagFontSizeCB || tag == tagFrameWidthCB || tag == tagStyleCB) {
        auto* box = qobject_cast<QComboBox*>(sender);
        if (box != nullptr && box->currentText() == box->property(kShownTextProperty).toString()) {
            change.Unchanged = true;
            return change;
        }
    }
    if (tag == tagFontB)
        AskFont(form, first.Font(), change);
    // A menu item of the dot-matrix font menu has already changed its tick when this runs.
    if (auto* item = qobject_cast<QAction*>(sender); item != nullptr && IsDMPStyle(tag))
        change.Ticked = item->isCheckable() ? !item->isChecked() : false;
    if (tag == tagFontSizeCB) {
        QWidget* box = form.Control(QStringLiteral("FontSizeCB"));
        change.FontSize =
            DesignerFields::ReadInteger(box, boxText("FontSizeCB"), BoxName(box), DesignerFields::kObjectFontSize);
    }
    if (tag == tagFrameWidthCB) {
        QWidget* box = form.Control(QStringLiteral("FrameWidthCB"));
        change.FrameWidth = DesignerFields::ReadNumber(box, boxText("FrameWidthCB"), BoxName(box), {0, kMaxFrameWidth});
    }
    if (const char* name = ButtonOf(tag)) {
        auto* button = qobject_cast<QToolButton*>(form.Control(QString::fromLatin1(name)));
        change.Down = button != nullptr && button->isChecked();
    }
    if (tag == tagFontNameCB)
        change.Name = boxText("FontNameCB");
    if (tag == tagStyleCB) {
        auto* box = qobject_cast<QComboBox*>(form.Control(QStringLiteral("StyleCB")));
        change.Name = box == nullptr || box->currentIndex() <= 0 ? QString() : box->currentText();
    }
    change.Color = form.PickedColor();
    change.LineStyle = form.PickedLineStyle();
    change.Rotation = sender->property("helpContext").toInt();
    if (const TrpDesignerWorkspace* workspace = form.Workspace()) {
        change.GridX = workspace->GridX() > 0 ? workspace->GridX() : 1;
        change.GridY = workspace->GridY() > 0 ? workspace->GridY() : 1;
    }
    return change;
}

// The Text tool bar's font controls and the font dialog.
void ApplyFont(const FormatChange& change, TrpComponent& c)
{
    const auto styleBit = [&](uint32_t bit) {
        c.Font().SetStyle(change.Down ? (c.Font().Style() | bit) : (c.Font().Style() & ~bit));
    };
    switch (change.Tag) {
    case tagFontNameCB:
        // The family the object is already in, whatever the case of its name, is no change.
        if (c.Font().Name().compare(change.Name, Qt::CaseInsensitive) != 0)
            c.Font().SetName(change.Name);
        break;
    case tagFontSizeCB:
        c.Font().SetSize(change.FontSize);
        break;
    case tagBoldB:
        styleBit(kFontStyleBold);
        break;
    case tagItalicB:
        styleBit(kFontStyleItalic);
        break;
    case tagUnderlineB:
        styleBit(kFontStyleUnderline);
        break;
    case tagFontColorB:
        c.Font().SetColor(change.Color);
        break;
    case tagFontB:
        if (change.Font != nullptr)
            TakeFontChanges(*change.OpenedFont, *change.Font, c.Font());
        break;
    default:
        break;
    }
}

// The Text tool bar's alignment buttons act like radio buttons without a "none": a button let
// up leaves the text justified (horizontally) or at the bottom (vertically).
void ApplyTextAlignment(const FormatChange& change, TrpComponent& c)
{
    auto* memo = dynamic_cast<TrpCustomMemoView*>(&c);
    if (memo == nullptr)
        return;
    static const TrpHAlign kHorizontal[] = {haLeft, haCenter, haRight, haBlock};
    static const TrpVAlign kVertical[] = {vaTop, vaCenter, vaBottom};
    if (change.Tag <= tagTextAlignBlockB)
        memo->HAlign = change.Down ? kHorizontal[change.Tag - tagTextAlignLeftB] : haBlock;
    else
        memo->VAlign = change.Down ? kVertical[change.Tag - tagTextAlignTopB] : vaBottom;
}

// The fill colour reaches whatever has one: a view, a page (a dialog page's shows in the
// workspace at once), a dialog control.
void ApplyFill(const FormatChange& change, TrpComponent& c, TrpDesignerWorkspace* workspace)
{
    if (auto* view = dynamic_cast<TrpView*>(&c)) {
        view->Color = change.Color;
    } else if (auto* reportPage = dynamic_cast<TrpReportPage*>(&c)) {
        reportPage->SetColor(change.Color);
    } else if (auto* dialogPage = dynamic_cast<TrpDialogPage*>(&c)) {
        dialogPage->SetColor(change.Color);
        if (workspace != nullptr)
            workspace->SetColor(change.Color);
    } else if (auto* control = dynamic_cast<TrpDialogControl*>(&c)) {
        control->SetColor(change.Color);
    }
}

// The Frame tool bar's lines, colour, style, width and shadow, on a view's or a report page's
// frame.
void ApplyFrame(const FormatChange& change, TrpComponent& c)
{
    TrpFrame* frame = FrameOf(&c);
    if (frame == nullptr)
        return;
    static const TrpFrameType kLines[] = {ftTop, ftBottom, ftLeft, ftRight};
    switch (change.Tag) {
    case tagFrameTopB:
    case tagFrameBottomB:
    case tagFrameLeftB:
    case tagFrameRightB: {
        const uint32_t line = 1u << kLines[change.Tag - tagFrameTopB];
        frame->Typ = change.Down ? (frame->Typ | line) : (frame->Typ & ~line);
        break;
    }
    case tagFrameAllB:
        frame->Typ = kAllFrameSides;
        break;
    case tagFrameNoB:
        frame->Typ = 0;
        break;
    case tagFrameColorB:
        frame->SetColor(change.Color);
        break;
    case tagFrameStyleB:
        frame->SetStyle(static_cast<TrpFrameStyle>(change.LineStyle));
        break;
    case tagFrameWidthCB:
        frame->SetWidth(change.FrameWidth);
        break;
    case tagShadowB:
        frame->DropShadow = change.Down;
        break;
    default:
        break;
    }
}

// Left, top, width and height to whole grid steps; a size that would vanish keeps one step.
void SetToGrid(const FormatChange& change, TrpComponent& c)
{
    double width = ToGrid(c.Width(), change.GridX);
    double height = ToGrid(c.Height(), change.GridY);
    if (width == 0)
        width = change.GridX;
    if (height == 0)
        height = change.GridY;
    c.SetBounds(ToGrid(c.Left(), change.GridX), ToGrid(c.Top(), change.GridY), width, height);
}

// The dot-matrix font menu switches one printer mode: off when its item was ticked.
void ApplyDMPStyle(const FormatChange& change, TrpComponent& c)
{
    TrpDMPFontStyles style = 0;
    if (!DMPStyleOf(&c, style))
        return;
    const auto bit = static_cast<TrpDMPFontStyles>(1u << (change.Tag - tagDMPBoldMI));
    SetDMPStyle(&c, change.Ticked ? (style & ~bit) : (style | bit));
}

// One object, by the tool bar group the tag belongs to.
void ApplyFormat(const FormatChange& change, TrpComponent& c, TrpDesignerWorkspace* workspace)
{
    const int tag = change.Tag;
    auto* memo = dynamic_cast<TrpCustomMemoView*>(&c);
    if (IsFontTag(tag))
        ApplyFont(change, c);
    else if (IsTextAlignment(tag))
        ApplyTextAlignment(change, c);
    else if (tag == tagFillColorB)
        ApplyFill(change, c, workspace);
    else if ((tag >= tagFrameTopB && tag <= tagFrameWidthCB) || tag == tagShadowB)
        ApplyFrame(change, c);
    else if (tag == tagRotationPopup && memo != nullptr)
        memo->SetRotation(change.Rotation);
    else if (tag == tagStyleCB && memo != nullptr)
        memo->SetStyle(change.Name);
    else if (tag == tagSetToGridB)
        SetToGrid(change, c);
    else if (IsDMPStyle(tag))
        ApplyDMPStyle(change, c);
}

} // namespace

// --- the formatting controls

// Every formatting control of the Text and Frame tool bars, their selectors, the rotation and
// dot-matrix menus comes here with its tag; each selected object that may be modified takes
// the change, and a formatted memo becomes the look of the next memo inserted.
void TrpDesignerForm::ToolButtonClick(QObject* sender)
{
    if (FUpdatingControls || sender == nullptr)
        return;
    const int tag = TagOf(sender);
    std::vector<TrpComponent*> selected;
    for (const QPointer<TrpComponent>& object : SelectedObjects()) {
        if (object != nullptr)
            selected.push_back(object.data());
    }
    if (selected.empty())
        return;
    // On a dot-matrix report the font button only drops down the dot-matrix font menu.
    if (tag == tagFontB && Report()->DotMatrixReport)
        return;
    const FormatChange change = ReadFormatChange(*this, sender, tag, *selected.front());
    if (change.Unchanged)
        return;
    bool changed = false;
    for (TrpComponent* c : selected) {
        if (!MayModify(c))
            continue;
        // A font control that leaves the font as it was (the family the object is in chosen
        // again, the font dialog closed with OK unchanged) changes nothing of the object.
        TrpFont before;
        before.Assign(c->Font());
        ApplyFormat(change, *c, FWorkspace);
        if (IsFontTag(tag) && c->Font().SameAs(before))
            continue;
        auto* memo = dynamic_cast<TrpCustomMemoView*>(c);
        if (memo != nullptr && ClearsMemoStyle(tag)) {
            memo->SetStyle(QString());
            if (auto* box = qobject_cast<QComboBox*>(Control(QStringLiteral("StyleCB"))))
                box->setCurrentIndex(box->count() > 0 ? 0 : -1);
        }
        if (memo != nullptr && FSampleFormat != nullptr)
            FSampleFormat->SetAsSample(*memo);
        changed = true;
    }
    if (!changed)
        return;
    // The box shows what the objects now hold.
    if (auto* box = qobject_cast<QComboBox*>(sender);
        box != nullptr && (tag == tagFontNameCB || tag == tagFontSizeCB || tag == tagFrameWidthCB || tag == tagStyleCB))
        box->setProperty(kShownTextProperty, box->currentText());
    FModifiedBy = this;
    SetModified(true);
    if (RefreshesControls(tag))
        UpdateControls();
}

TrpColorSelector* TrpDesignerForm::FontColorBClick(QObject* sender)
{
    auto* button = qobject_cast<QWidget*>(sender);
    if (button == nullptr)
        return nullptr;
    auto* selector = new TrpColorSelector(button);
    selector->SetBtnCaption(ResourceText(u"dsColorOth"));
    // It starts with the first selected view's colour of the kind its button changes.
    TrpView* first = nullptr;
    for (const QPointer<TrpComponent>& object : SelectedObjects()) {
        if ((first = dynamic_cast<TrpView*>(object.data())) != nullptr)
            break;
    }
    if (first != nullptr) {
        const int tag = selector->Tag();
        FColor = tag == tagFontColorB ? first->Font().Color()
                                      : (tag == tagFrameColorB ? first->Frame().Color() : first->Color);
        selector->SetColor(FColor);
    }
    QPointer<TrpDesignerForm> self(this);
    selector->OnColorChanged = [this, self](TrpColorSelector* picked) {
        if (self == nullptr)
            return;
        FColor = picked->Color();
        Guard([&] { ToolButtonClick(picked); });
    };
    return selector;
}

TrpLineSelector* TrpDesignerForm::FrameStyleBClick()
{
    auto* selector = new TrpLineSelector(Control(QStringLiteral("FrameStyleB")));
    QPointer<TrpDesignerForm> self(this);
    selector->OnStyleChanged = [this, self](TrpLineSelector* picked) {
        if (self == nullptr)
            return;
        FLineStyle = picked->Style();
        Guard([&] { ToolButtonClick(picked); });
    };
    return selector;
}

void TrpDesignerForm::HighlightBClick()
{
    std::vector<TrpCustomMemoView*> memos;
    for (const QPointer<TrpComponent>& object : SelectedObjects()) {
        if (auto* memo = dynamic_cast<TrpCustomMemoView*>(object.data()))
            memos.push_back(memo);
    }
    if (memos.empty())
        return;
    TrpHighlightEditorForm editor(this, this);
    editor.SetMemoView(memos.front());
    TrpHighlight opened;
    opened.Assign(memos.front()->Highlight());
    if (editor.Execute() != mrOk)
        return;
    // The editor worked on the first memo's own highlight: one that may not be modified gets
    // its own back, and stands for the others only as the value the dialog opened on.
    TrpHighlight chosen;
    chosen.Assign(memos.front()->Highlight());
    if (!MayModify(memos.front()))
        memos.front()->Highlight().Assign(opened);
    // The other memos take what was changed and keep their own condition, colours and styles.
    const uint32_t styles = opened.Font().Style() ^ chosen.Font().Style();
    for (TrpCustomMemoView* memo : memos) {
        if (memo == memos.front() || !MayModify(memo))
            continue;
        TrpHighlight& highlight = memo->Highlight();
        if (chosen.Condition != opened.Condition)
            highlight.Condition = chosen.Condition;
        if (chosen.Color != opened.Color)
            highlight.Color = chosen.Color;
        if (chosen.Font().Color() != opened.Font().Color())
            highlight.Font().SetColor(chosen.Font().Color());
        if (styles != 0)
            highlight.Font().SetStyle((highlight.Font().Style() & ~styles) | (chosen.Font().Style() & styles));
    }
    ModifiedIfChanged();
}

void TrpDesignerForm::UpdateDMPControls()
{
    auto* fontButton = qobject_cast<QToolButton*>(Control(QStringLiteral("FontB")));
    auto* menu = findChild<QMenu*>(QStringLiteral("DMPPopup"));
    if (fontButton == nullptr || menu == nullptr)
        return;
    if (Report()->DotMatrixReport) {
        fontButton->setMenu(menu);
        fontButton->setPopupMode(QToolButton::InstantPopup);
    } else {
        fontButton->setMenu(nullptr);
    }
    TrpComponent* first = SelectedObjects().empty() ? nullptr : SelectedObjects().front().data();
    TrpDMPFontStyles style = 0;
    const bool styled = first != nullptr && DMPStyleOf(first, style);
    int bit = 0;
    for (const char* name : kDMPItems) {
        if (auto* item = menu->findChild<QAction*>(QString::fromLatin1(name)))
            item->setChecked(styled && (style & (1u << bit)) != 0);
        ++bit;
    }
}

// --- the alignment palette

std::vector<TrpComponent*> TrpDesignerForm::AlignTargets() const
{
    std::vector<TrpComponent*> result;
    for (const QPointer<TrpComponent>& object : const_cast<TrpDesignerForm*>(this)->SelectedObjects()) {
        TrpComponent* c = object.data();
        if (c != nullptr && c != Page() && c != Report())
            result.push_back(c);
    }
    return result;
}

namespace {

// Runs `move` on every object but the reference that may move, when enough are selected.
template <class Move>
bool AlignOthers(const std::vector<TrpComponent*>& objects, size_t needed, TrpRestriction restriction, Move move)
{
    if (objects.size() < needed)
        return false;
    TrpComponent* reference = objects.front();
    for (size_t i = 1; i < objects.size(); ++i) {
        if (!objects[i]->Restricted(restriction))
            move(*reference, *objects[i]);
    }
    return true;
}

// Spreads the objects evenly between the first and the last by position: sorted by the
// numbers themselves (stably, so equal positions keep the selection's order), never by text.
// False, nothing done, for fewer than three objects.
bool Space(std::vector<TrpComponent*> objects, bool horizontal)
{
    if (objects.size() < 3)
        return false;
    const auto position = [horizontal](const TrpComponent* c) { return horizontal ? c->Left() : c->Top(); };
    std::stable_sort(objects.begin(), objects.end(),
                     [&](const TrpComponent* a, const TrpComponent* b) { return position(a) < position(b); });
    const double step = (position(objects.back()) - position(objects.front())) / double(objects.size() - 1);
    for (size_t i = 1; i + 1 < objects.size(); ++i) {
        if (objects[i]->Restricted(rfDontMove))
            continue;
        const double value = position(objects[i - 1]) + step;
        if (horizontal)
            objects[i]->SetLeft(value);
        else
            objects[i]->SetTop(value);
    }
    return true;
}

// Centres each view that may move in its band, or outside a band in the page's width or height
// as the workspace shows it (`pageExtent`), across or down. False, nothing done, for none.
bool Center(const std::vector<TrpComponent*>& objects, bool horizontal, double pageExtent)
{
    if (objects.empty())
        return false;
    for (TrpComponent* c : objects) {
        if (!c->IsView() || c->Restricted(rfDontMove))
            continue;
        const TrpComponent* parent = c->Parent();
        const bool inBand = parent != nullptr && parent->IsBand();
        if (horizontal)
            c->SetLeft(((inBand ? parent->Width() : pageExtent) - c->Width()) * 0.5);
        else
            c->SetTop(((inBand ? parent->Height() : pageExtent) - c->Height()) * 0.5);
    }
    return true;
}

} // namespace

void TrpDesignerForm::AlignLeftsBClick()
{
    if (AlignOthers(AlignTargets(), 2, rfDontMove, [](TrpComponent& r, TrpComponent& c) { c.SetLeft(r.Left()); }))
        SetModified(true);
}

void TrpDesignerForm::AlignRightsBClick()
{
    if (AlignOthers(AlignTargets(), 2, rfDontMove, [](TrpComponent& r, TrpComponent& c) {
            c.SetLeft(r.Left() + r.Width() - c.Width());
        }))
        SetModified(true);
}

void TrpDesignerForm::AlignTopsBClick()
{
    if (AlignOthers(AlignTargets(), 2, rfDontMove, [](TrpComponent& r, TrpComponent& c) {
            if (std::fabs(c.Top() - c.AbsTop()) < 0.0001)
                c.SetTop(r.AbsTop());
            else
                c.SetTop(r.AbsTop() - c.AbsTop() + c.Top());
        }))
        SetModified(true);
}

void TrpDesignerForm::AlignBottomsBClick()
{
    if (AlignOthers(AlignTargets(), 2, rfDontMove, [](TrpComponent& r, TrpComponent& c) {
            if (std::fabs(c.Top() - c.AbsTop()) < 0.0001)
                c.SetTop(r.AbsTop() + r.Height() - c.Height());
            else
                c.SetTop(r.AbsTop() - c.AbsTop() + c.Top() + r.Height() - c.Height());
        }))
        SetModified(true);
}

void TrpDesignerForm::AlignHorzCentersBClick()
{
    if (AlignOthers(AlignTargets(), 2, rfDontMove, [](TrpComponent& r, TrpComponent& c) {
            c.SetLeft(r.Width() / 2 + r.Left() - c.Width() / 2);
        }))
        SetModified(true);
}

void TrpDesignerForm::AlignVertCentersBClick()
{
    if (AlignOthers(AlignTargets(), 2, rfDontMove, [](TrpComponent& r, TrpComponent& c) {
            c.SetTop(r.Height() / 2 + r.Top() - c.Height() / 2);
        }))
        SetModified(true);
}

void TrpDesignerForm::CenterHorzBClick()
{
    if (Center(AlignTargets(), true, FWorkspace->width() / FScale))
        SetModified(true);
}

void TrpDesignerForm::CenterVertBClick()
{
    if (Center(AlignTargets(), false, FWorkspace->height() / FScale))
        SetModified(true);
}

void TrpDesignerForm::SpaceHorzBClick()
{
    if (Space(AlignTargets(), true))
        SetModified(true);
}

void TrpDesignerForm::SpaceVertBClick()
{
    if (Space(AlignTargets(), false))
        SetModified(true);
}

void TrpDesignerForm::SameWidthBClick()
{
    if (AlignOthers(AlignTargets(), 2, rfDontSize, [](TrpComponent& r, TrpComponent& c) { c.SetWidth(r.Width()); }))
        SetModified(true);
}

void TrpDesignerForm::SameHeightBClick()
{
    if (AlignOthers(AlignTargets(), 2, rfDontSize, [](TrpComponent& r, TrpComponent& c) { c.SetHeight(r.Height()); }))
        SetModified(true);
}

// --- connections

void TrpDesignerForm::ConnectFormatTools()
{
    const auto tagged = [&](const char* name, int tag) {
        QWidget* control = Control(QString::fromLatin1(name));
        if (control != nullptr)
            control->setProperty("tag", tag);
        return control;
    };
    const auto onClickUntagged = [&](QWidget* control, const std::function<void(QObject*)>& handler) {
        auto* button = qobject_cast<QToolButton*>(control);
        if (button != nullptr)
            connect(button, &QToolButton::clicked, this, [this, button, handler] { Guard([&] { handler(button); }); });
    };
    const auto onClick = [&](const char* name, int tag, const std::function<void(QObject*)>& handler) {
        onClickUntagged(tagged(name, tag), handler);
    };
    // The Text and Frame tool bars' buttons and the grid button change the selection at once.
    const auto format = [this](QObject* sender) { ToolButtonClick(sender); };
    for (const TaggedControl& control : kFormatButtons)
        onClick(control.Name, control.Tag, format);
    // The colour and line-style buttons drop down a selector, which changes the selection when a
    // choice is made.
    const auto colour = [this](QObject* sender) { FontColorBClick(sender); };
    onClick("FontColorB", tagFontColorB, colour);
    onClick("FillColorB", tagFillColorB, colour);
    onClick("FrameColorB", tagFrameColorB, colour);
    onClick("FrameStyleB", tagFrameStyleB, [this](QObject*) { FrameStyleBClick(); });
    // The highlight and rotation buttons open their own editor or menu.
    onClickUntagged(Control(QStringLiteral("HighlightB")), [this](QObject*) { HighlightBClick(); });
    auto* rotation = findChild<QMenu*>(QStringLiteral("RotationPopup"));
    onClickUntagged(Control(QStringLiteral("RotateB")), [this, rotation](QObject* sender) {
        auto* button = qobject_cast<QWidget*>(sender);
        if (rotation != nullptr && button != nullptr)
            rotation->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    // The boxes act on a choice from their list or Enter in their edit.
    for (const TaggedControl& control : kFormatBoxes) {
        auto* box = qobject_cast<QComboBox*>(tagged(control.Name, control.Tag));
        if (box != nullptr)
            connect(box, &QComboBox::activated, this, [this, box] { Guard([&] { ToolButtonClick(box); }); });
    }
    if (rotation != nullptr) {
        for (QAction* item : rotation->actions()) {
            // The item's help context is its angle, which its name carries ("R90MI").
            item->setProperty("tag", tagRotationPopup);
            item->setProperty("helpContext", item->objectName().mid(1).chopped(2).toInt());
            item->setEnabled(true);
            connect(item, &QAction::triggered, this, [this, item] { Guard([&] { ToolButtonClick(item); }); });
        }
    }
    // The dot-matrix font menu: one printer mode per item, in the order of their bits.
    if (auto* dmp = findChild<QMenu*>(QStringLiteral("DMPPopup"))) {
        int tag = tagDMPBoldMI;
        for (const char* name : kDMPItems) {
            if (QAction* item = dmp->findChild<QAction*>(QString::fromLatin1(name))) {
                item->setProperty("tag", tag);
                item->setEnabled(true);
                connect(item, &QAction::triggered, this, [this, item] { Guard([&] { ToolButtonClick(item); }); });
            }
            ++tag;
        }
    }
    // The alignment palette: each button its own command.
    const std::pair<const char*, void (TrpDesignerForm::*)()> align[] = {
        {"AlignLeftsB", &TrpDesignerForm::AlignLeftsBClick},
        {"AlignRightsB", &TrpDesignerForm::AlignRightsBClick},
        {"AlignTopsB", &TrpDesignerForm::AlignTopsBClick},
        {"AlignBottomsB", &TrpDesignerForm::AlignBottomsBClick},
        {"AlignHorzCentersB", &TrpDesignerForm::AlignHorzCentersBClick},
        {"AlignVertCentersB", &TrpDesignerForm::AlignVertCentersBClick},
        {"CenterHorzB", &TrpDesignerForm::CenterHorzBClick},
        {"CenterVertB", &TrpDesignerForm::CenterVertBClick},
        {"SpaceHorzB", &TrpDesignerForm::SpaceHorzBClick},
        {"SpaceVertB", &TrpDesignerForm::SpaceVertBClick},
        {"SameWidthB", &TrpDesignerForm::SameWidthBClick},
        {"SameHeightB", &TrpDesignerForm::SameHeightBClick}};
    for (const auto& [name, handler] : align) {
        auto* button = qobject_cast<QToolButton*>(Control(QString::fromLatin1(name)));
        if (button == nullptr)
            continue;
        button->setEnabled(true);
        const auto method = handler;
        connect(button, &QToolButton::clicked, this, [this, method] { Guard([&] { (this->*method)(); }); });
    }
}
