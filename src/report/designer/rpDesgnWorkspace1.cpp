/*
 * Extends the inherited designer workspace with the hand, zoom, text and format-painter tools,
 * page guides, alignment lines, a field drop-down on data-band memos, and drops from rulers and
 * the data tree. MouseDown, MouseMove and MouseUp first act on FTool and then hand the event to
 * the inherited versions. FMode1 holds the current gesture across these calls. Page guides are
 * kept as text lines on a report page: they are parsed again on each read and written back as a
 * whole list. FVirtualGuideObjects is a snapshot of the objects, taken at a press or an insertion
 * and cleared at every release; the alignment lines are measured against it.
 */
#include "rpDesgnWorkspace1.h"

#include "rpDataTree.h"
#include "rpDesgnCtrls.h"
#include "rpDsgnImages.h"
#include "rpPopupForm.h"

#include "report/core/Conversions.h"
#include "report/core/Cursors.h"
#include "report/core/FormatSettings.h"
#include "report/core/NumberText.h"
#include "report/core/Rounding.h"
#include "report/core/gui/QtConversions.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Inclusive test in page units against the absolute box, so a point on the right or bottom edge
// counts as inside. With AbsLeft 10 and Width 20, x = 30 is inside and x = 30.01 is not.
bool Contains(const TrpComponent* c, double x, double y)
{
    return x >= c->AbsLeft() && x <= c->AbsLeft() + c->Width() && y >= c->AbsTop() && y <= c->AbsTop() + c->Height();
}

// A component name made of the field text's Latin letters, digits and underscores; "Memo"
// when less than two thirds of the text would remain.
QString NameFromFieldText(const QString& text)
{
    QString name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const bool letter = (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || ch == u'_';
        const bool digit = ch >= u'0' && ch <= u'9';
        // A digit is dropped only at index 0 of the text, not at the start of the name being
        // built.
        if (letter || (digit && i > 0))
            name += ch;
    }
    // Integer arithmetic. For "<Orders.Name>" (13 characters), 10 characters are kept and the
    // limit is 26 / 3 = 8, so the name is "OrdersName".
    if (name.size() < text.size() * 2 / 3)
        return QStringLiteral("Memo");
    return name;
}

} // namespace

TDesignerWorkspace::TDesignerWorkspace(ITrpWorkspaceHost* designer, QWidget* owner)
    : TrpDesignerWorkspace(owner), FDesigner(designer)
{
    // Without this, Qt does not deliver drag events to dragEnterEvent, dragMoveEvent or dropEvent
    // below.
    setAcceptDrops(true);
}

TDesignerWorkspace::~TDesignerWorkspace()
{
    // Deletes the field drop-down popup, if one was made, together with the workspace.
    delete FPopupForm.data();
}

void TDesignerWorkspace::SetShowGuides(bool value)
{
    FShowGuides = value;
    // Repaints because PaintObjects draws the page guides only while FShowGuides is set.
    // SnapToGuides also does nothing while it is off.
    update();
}

std::vector<double> TDesignerWorkspace::HorizontalGuides() const
{
    std::vector<double> result;
    // Only report pages have guides; any other page gives an empty list. The values are in page
    // units and are multiplied by FScale when painted.
    if (auto* page = dynamic_cast<TrpReportPage*>(FPage)) {
        for (const QString& line : page->HGuides())
            result.push_back(ParseLocaleFloat(line));
    }
    return result;
}

std::vector<double> TDesignerWorkspace::VerticalGuides() const
{
    std::vector<double> result;
    // Same as HorizontalGuides, but for the vertical guide lines.
    if (auto* page = dynamic_cast<TrpReportPage*>(FPage)) {
        for (const QString& line : page->VGuides())
            result.push_back(ParseLocaleFloat(line));
    }
    return result;
}

void TDesignerWorkspace::WriteGuide(bool vertical, int index, double value)
{
    auto* page = dynamic_cast<TrpReportPage*>(FPage);
    if (page == nullptr)
        return;
    // Works on a copy of the list and writes the whole list back, because the page's lists are set
    // through its setters only.
    QStringList lines = vertical ? page->VGuides() : page->HGuides();
    // Written in the C locale, so that the file reads the same everywhere.
    const QString text = FloatToGeneralText(value, 15, FormatSettings::C());
    // An index out of range, such as the -1 that DropFrom passes, appends a new guide; any other
    // index replaces that guide.
    if (index < 0 || index >= lines.size())
        lines.append(text);
    else
        lines[index] = text;
    if (vertical)
        page->SetVGuides(lines);
    else
        page->SetHGuides(lines);
}

void TDesignerWorkspace::DeleteGuide(bool vertical, int index)
{
    auto* page = dynamic_cast<TrpReportPage*>(FPage);
    if (page == nullptr)
        return;
    QStringList lines = vertical ? page->VGuides() : page->HGuides();
    // An index out of range leaves the list as it was, but it is still written back.
    if (index >= 0 && index < lines.size())
        lines.removeAt(index);
    if (vertical)
        page->SetVGuides(lines);
    else
        page->SetHGuides(lines);
}

void TDesignerWorkspace::SetInsertion(const ScriptClassInfo* AClass, double AWidth, double AHeight, uint16_t AFlag)
{
    TrpDesignerWorkspace::SetInsertion(AClass, AWidth, AHeight, AFlag);
    // Snapshots the objects, so that alignment lines shown while the new object follows the mouse
    // are measured against the current objects.
    TakeGuideObjects();
}

void TDesignerWorkspace::TakeGuideObjects()
{
    // Each entry is a guarded pointer; LinesAtHorizontalEdge and LinesAtVerticalEdge skip entries
    // whose object has since been destroyed.
    if (FObjects != nullptr)
        FVirtualGuideObjects.assign(FObjects->begin(), FObjects->end());
    else
        FVirtualGuideObjects.clear();
}

void TDesignerWorkspace::DeleteObjects()
{
    // Pasted objects deleted while they follow the mouse are dropped first, as Escape drops
    // them: the workspace must not go on moving a selection that is gone.
    if (FSimulateMove)
        MouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0);
    // The selection is checked before the inherited delete, because after it the selected objects
    // are gone.
    bool subreport = false;
    for (TrpComponent* c : CountedSelection())
        subreport = subreport || dynamic_cast<TrpSubreport*>(c) != nullptr;
    // Clears the hovered memo, so that no drop-down button is painted for, or opened on, a memo
    // that may have been deleted.
    FMemo = nullptr;
    TrpDesignerWorkspace::DeleteObjects();
    // Once a subreport is deleted, the designer reloads its pages at the current page's position
    // among the parent's objects, or at 0 if the page is not found there.
    if (subreport && FDesigner != nullptr && FPage != nullptr && FPage->Parent() != nullptr) {
        const std::vector<TrpComponent*>& pages = FPage->Parent()->Objects();
        const auto at = std::find(pages.begin(), pages.end(), FPage);
        FDesigner->ReloadPages(at != pages.end() ? static_cast<int>(at - pages.begin()) : 0);
    }
}

void TDesignerWorkspace::SimulateMove()
{
    FMode1 = dmMove;
    const TrpBounds b = SelectionBounds();
    // Fakes a press 20 pixels inside the selection's top-left corner, at the current scale. With
    // Left 100 and scale 1.5, the press is at x = 170. FSimulateMove is set after the press, and
    // MouseUp clears it.
    MouseDown(Qt::LeftButton, Qt::NoModifier, RoundPixel(b.Left * FScale) + 20, RoundPixel(b.Top * FScale) + 20);
    FSimulateMove = true;
}

void TDesignerWorkspace::KeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Escape during a simulated move first releases the drag. It is then turned into Delete, so
    // the pasted objects are removed. DeleteObjects then finds FSimulateMove already false and
    // does not release a second time.
    if (key == Qt::Key_Escape && FSimulateMove) {
        MouseUp(Qt::LeftButton, Qt::NoModifier, 0, 0);
        key = Qt::Key_Delete;
    }
    TrpDesignerWorkspace::KeyDown(key, shift);
}

void TDesignerWorkspace::DblClick()
{
    // Double-clicks reach the inherited handling only with the select tool.
    if (FTool == dtSelect)
        TrpDesignerWorkspace::DblClick();
}

// --- press

void TDesignerWorkspace::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, double X, double Y)
{
    // Presses are ignored while updates are disabled. MouseMove and MouseUp check the same flag.
    if (FDisableUpdate)
        return;
    const double S = FScale;
    // The hand scrolls the page: the press only remembers where it came, in pixels.
    if (FTool == dtHand) {
        FMode1 = dmNone;
        FMouseDown = true;
        FLastMousePointX = X;
        FLastMousePointY = Y;
        return;
    }
    // The zoom and text tools draw a rectangle: the part to zoom to, the place of a new memo. The
    // format painter acts on the release alone.
    if (FTool == dtZoom || FTool == dtText) {
        FMode1 = dmSelectionRect;
        // The rectangle is kept in workspace pixels and starts with zero size at the press point;
        // the inherited press still runs after this.
        FSelectionRect = TrpRect{X, Y, X, Y};
    } else if (FTool == dtFormat) {
        FMode1 = dmNone;
        return;
    }
    // The button of a data band's memo drops down its data set's fields instead of a gesture.
    if (FMode == dmSelect && FMemo != nullptr && FDesigner != nullptr && FDesigner->DropFields()) {
        TrpMemoView* memo = FMemo.data();
        const double x = X / S;
        const double y = Y / S;
        // The hit square is 16 page units at the memo's top-right corner. For Left 100 and Width
        // 50, x must lie in [134, 150] and y within 16 of AbsTop.
        if (x >= memo->Left() + memo->Width() - 16 && x <= memo->Left() + memo->Width() && y >= memo->AbsTop() &&
            y <= memo->AbsTop() + 16) {
            ShowFieldDropDown();
            FMode1 = dmNone;
            FMouseDown = false;
            return;
        }
    }
    // A right click with the zoom tool zooms out and selects nothing.
    if (!(button == Qt::RightButton && FTool == dtZoom))
        TrpDesignerWorkspace::MouseDown(button, shift, X, Y);
    // The inherited press is skipped for a right click with the zoom tool, so FMouseDown is set
    // here; ReleaseZoom clears it.
    if (FTool == dtZoom && button == Qt::RightButton)
        FMouseDown = true;
    // Alignment lines are measured against the objects as the press found them.
    TakeGuideObjects();
}

void TDesignerWorkspace::ShowFieldDropDown()
{
    TrpMemoView* memo = FMemo.data();
    auto* band = memo != nullptr ? dynamic_cast<TrpDataBand*>(memo->Parent()) : nullptr;
    // The drop-down is offered only for a memo whose parent is a data band with a data set.
    if (band == nullptr || band->DataSet() == nullptr)
        return;
    // Any earlier popup is replaced, so there is at most one field list at a time.
    delete FPopupForm.data();
    auto* popup = new TrpPopupForm(this, platform::Clock::System());
    FPopupForm = popup;
    // Clears the visible flag when the popup is destroyed, so hovering over guides and memos in
    // MouseMove starts again.
    QObject::connect(popup, &QObject::destroyed, this, [this] { FPopupFormVisible = false; });
    auto* list = new QListWidget(popup);
    list->setObjectName(QStringLiteral("FieldList"));
    list->setFrameStyle(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    FListBox = list;
    QStringList fields;
    band->DataSet()->GetFieldList(fields);
    const std::vector<QImage>& images = MainButtonImages();
    // The image at that index is used only when the list is long enough; otherwise the items have
    // no icon.
    const QIcon icon = images.size() > 54 ? QIcon(QPixmap::fromImage(images[54])) : QIcon();
    for (const QString& field : fields)
        list->addItem(new QListWidgetItem(icon, field));
    // indexOf gives -1 when the memo's field is not in the list, and then no row is current.
    const int at = static_cast<int>(fields.indexOf(memo->DataField));
    list->setCurrentRow(at);
    const double S = FScale;
    const int right = RoundPixel((memo->Left() + memo->Width()) * S);
    // The 140 by 162 pixel popup is right-aligned to the memo's right edge, kept at or after the
    // workspace's left edge, and placed 18 pixels below the memo's top. For a right edge at 120
    // pixels, left would be -20 and becomes 0.
    int left = right - 140;
    if (left < 0)
        left = 0;
    const QPoint topLeft = mapToGlobal(QPoint(left, RoundPixel(memo->AbsTop() * S) + 18));
    popup->setGeometry(topLeft.x(), topLeft.y(), 140, 162);
    QObject::connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) {
        ChooseField(list->row(item));
    });
    popup->show();
    FPopupFormVisible = true;
}

void TDesignerWorkspace::ChooseField(int row)
{
    TrpMemoView* memo = FMemo.data();
    QListWidget* list = FListBox.data();
    // Returns if the memo or the list is gone, or the row is out of range, because the popup can
    // outlive the memo it was opened for.
    if (memo == nullptr || list == nullptr || row < 0 || row >= list->count())
        return;
    auto* band = dynamic_cast<TrpDataBand*>(memo->Parent());
    // The memo takes the band's data set as well as the field, so the field it stores belongs to
    // that data set.
    if (band != nullptr)
        memo->SetDataSet(band->DataSet());
    memo->DataField = list->item(row)->text();
    if (FPopupForm != nullptr)
        FPopupForm->hide();
    FPopupFormVisible = false;
    FModifyFlag = true;
    // Raises the modified flag and flushes it at once, because this change does not end in a mouse
    // release that would flush it.
    FlushModified();
    update();
}

// --- move

void TDesignerWorkspace::UpdateDropDownMemo(double X, double Y)
{
    const double x = X / FScale;
    const double y = Y / FScale;
    TrpMemoView* found = nullptr;
    // The last memo in LiveObjects order that matches wins. The memo's rightmost 4 units are
    // excluded, and so is any memo whose band's data set has no fields.
    for (TrpComponent* c : LiveObjects()) {
        auto* memo = dynamic_cast<TrpMemoView*>(c);
        if (memo == nullptr)
            continue;
        if (!(x >= memo->Left() && x <= memo->Left() + memo->Width() - 4 && y >= memo->AbsTop() &&
              y <= memo->AbsTop() + memo->Height()))
            continue;
        auto* band = dynamic_cast<TrpDataBand*>(memo->Parent());
        if (band != nullptr && band->DataSet() != nullptr && band->DataSet()->FieldsCount() > 0)
            found = memo;
    }
    // Repaints only when the hovered memo changes, since PaintObjects draws its button.
    if (found != FMemo.data()) {
        FMemo = found;
        update();
    }
}

// The inherited move carries the gesture (a guide drag included, DragGuide); the tools then
// show their cursors, the hand scrolls, and with the button up a guide or a data band's memo
// under the mouse is offered.
void TDesignerWorkspace::MouseMove(Qt::KeyboardModifiers shift, double X, double Y)
{
    if (FDisableUpdate)
        return;
    // The inherited move runs first, so the cursor set below replaces the one it chose.
    TrpDesignerWorkspace::MouseMove(shift, X, Y);
    switch (FTool) {
    case dtHand:
        SetCursorCode(crHand);
        ScrollByHand(X, Y);
        break;
    case dtZoom:
        SetCursorCode(crZoom);
        break;
    case dtText:
        SetCursorCode(crIBeam);
        break;
    case dtFormat:
        SetCursorCode(crFormat);
        break;
    case dtSelect:
        break;
    }
    // Guides and memos are offered only with the button up, in select mode, with no gesture other
    // than a guide hover, and with no popup showing.
    if (!FMouseDown && FMode == dmSelect && (FMode1 == dmNone || FMode1 == dmMoveGuide) && !FPopupFormVisible)
        HoverGuides(X, Y);
}

// The hand scrolls the page by the pixels the mouse went since the last point; on an axis that
// stands at its limit the last point catches up with the mouse, so that the way back scrolls at
// once.
void TDesignerWorkspace::ScrollByHand(double X, double Y)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(ScrollingParent());
    if (!FMouseDown || area == nullptr)
        return;
    const double dx = X - FLastMousePointX;
    const double dy = Y - FLastMousePointY;
    QScrollBar* h = area->horizontalScrollBar();
    QScrollBar* v = area->verticalScrollBar();
    const int oldH = h->value();
    const int oldV = v->value();
    // Scroll bars clamp the values they are given. A 30-pixel move to the right lowers the
    // horizontal value by 30, and at 0 the value stays at 0.
    h->setValue(oldH - RoundPixel(dx));
    v->setValue(oldV - RoundPixel(dy));
    if (h->value() == oldH)
        FLastMousePointX = X;
    if (v->value() == oldV)
        FLastMousePointY = Y;
}

// Off every other gesture, a page guide under the mouse can be dragged (the last one found
// wins), else a data band's memo offers its field drop-down.
void TDesignerWorkspace::HoverGuides(double X, double Y)
{
    // Resets any earlier guide hover, so that a guide no longer under the mouse is not dragged.
    if (FMode1 == dmMoveGuide)
        FMode1 = dmNone;
    if (dynamic_cast<TrpReportPage*>(FPage) != nullptr) {
        const double S = FScale;
        const auto find = [&](const std::vector<double>& guides, double at, bool vertical) {
            for (size_t i = 0; i < guides.size(); ++i) {
                // A guide is hit within 5 page units on either side, edges excluded. Vertical
                // guides are checked after horizontal ones, so a vertical guide wins when both are
                // hit.
                if (guides[i] - 5 < at && at < guides[i] + 5) {
                    FMode1 = dmMoveGuide;
                    SetCursorCode(vertical ? crHSplit : crVSplit);
                    FGuide = static_cast<int>(i);
                    FGuideVertical = vertical;
                }
            }
        };
        find(HorizontalGuides(), Y / S, false);
        find(VerticalGuides(), X / S, true);
    }
    // The memo's drop-down is offered only when no guide is under the mouse.
    if (FMode1 == dmNone)
        UpdateDropDownMemo(X, Y);
}

// A guide moves across its own direction only, by grid steps when aligning (Alt does not
// invert it here).
void TDesignerWorkspace::DragGuide(double X, double Y)
{
    const double S = FScale;
    // Only the coordinate across the guide moves: x for a vertical guide, y for a horizontal one.
    // Both are measured in page units from the last point.
    double kx = FGuideVertical ? X / S - FLastMousePointX : 0;
    double ky = FGuideVertical ? 0 : Y / S - FLastMousePointY;
    // CutToGrid reporting false means the step did not reach a grid step, so nothing moves this
    // time.
    if (FGridAlign && !CutToGrid(kx, ky))
        return;
    if (kx == 0 && ky == 0)
        return;
    FModifyFlag = true;
    const std::vector<double> guides = FGuideVertical ? VerticalGuides() : HorizontalGuides();
    if (FGuide >= 0 && FGuide < static_cast<int>(guides.size()))
        WriteGuide(FGuideVertical, FGuide,
                   RoundTo8Decimals(guides[static_cast<size_t>(FGuide)] + (FGuideVertical ? kx : ky)));
    Advance(kx, ky);
    update();
}

// --- release

// The tools finish their own gestures first; the text tool's ends there. A guide drag ends
// with the guide gone when it was left at or past the workspace's edge; then the inherited
// release.
void TDesignerWorkspace::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, double X, double Y)
{
    if (FDisableUpdate)
        return;
    // Every release ends a simulated move and drops the alignment snapshot, whatever the tool.
    FSimulateMove = false;
    FVirtualGuideObjects.clear();
    switch (FTool) {
    case dtZoom:
        ReleaseZoom(button, X, Y);
        break;
    case dtText:
        ReleaseText(X, Y);
        // The text tool returns here, so neither the guide handling nor the inherited release
        // runs.
        return;
    case dtFormat:
        ReleaseFormat(X, Y);
        break;
    case dtHand:
    case dtSelect:
        break;
    }
    if (FMode1 == dmMoveGuide)
        FinishGuideDrag();
    TrpDesignerWorkspace::MouseUp(button, shift, X, Y);
}

void TDesignerWorkspace::NormaliseSelectionRect()
{
    const TrpRect& r = FSelectionRect;
    // Orders the corners, so a drag up and to the left gives the same rectangle as the opposite
    // drag: {50,40,10,10} becomes {10,10,50,40}. All four values are read before the assignment.
    FSelectionRect = TrpRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                             std::max(r.Top, r.Bottom)};
}

// A rectangle zooms to fit it in the window; a click zooms in (left) or out by steps around the
// clicked point.
void TDesignerWorkspace::ReleaseZoom(Qt::MouseButton button, double X, double Y)
{
    FMode1 = dmNone;
    FMouseDown = false;
    NormaliseSelectionRect();
    if (FDesigner == nullptr)
        return;
    const double rw = FSelectionRect.Right - FSelectionRect.Left;
    const double rh = FSelectionRect.Bottom - FSelectionRect.Top;
    // Counts as a rectangle only when it is more than 5 pixels both ways; anything smaller is a
    // click.
    if (rw > 5 && rh > 5)
        ZoomToRectangle();
    else
        ZoomByStep(button, X, Y);
}

// The scroll area's positions that bring a point (workspace pixels at the scale `before`) to
// the viewport's top-left corner at the current scale, less `centre` pixels of the viewport.
QPoint TDesignerWorkspace::ScrollPositionOf(double X, double Y, double before, QSizeF centre) const
{
    auto* page = dynamic_cast<TrpReportPage*>(FPage);
    const double leftMargin = page != nullptr ? page->LeftMargin : 0;
    const double topMargin = page != nullptr ? page->TopMargin : 0;
    // With no page margins, X = 200 at before = 2 is 100 units; at FScale 3 that is position 300,
    // less the centre offset.
    return QPoint(RoundPixel((X / before + leftMargin * rp01cm) * FScale - centre.width()),
                  RoundPixel((Y / before + topMargin * rp01cm) * FScale - centre.height()));
}

void TDesignerWorkspace::ZoomToRectangle()
{
    const double s0 = FScale;
    auto* area = qobject_cast<QAbstractScrollArea*>(ScrollingParent());
    const double rw = FSelectionRect.Right - FSelectionRect.Left;
    const double rh = FSelectionRect.Bottom - FSelectionRect.Top;
    // The target is the viewport, less 16 pixels on each axis; without a scroll area, the
    // workspace's own size is used.
    const double W = (area != nullptr ? area->viewport()->width() : width()) - 16;
    const double H = (area != nullptr ? area->viewport()->height() : height()) - 16;
    // The axis that needs more room decides the scale. A 200 by 100 rectangle in 600 by 400 gives
    // 0.333 against 0.25, so the new scale is 600 / 200 × s0 = 3 × s0.
    FDesigner->SetScale(rw / W >= rh / H ? W / rw * s0 : H / rh * s0);
    if (area == nullptr)
        return;
    // The rectangle is in pixels at the old scale s0, so s0 is what converts it back to page
    // units.
    const QPoint at = ScrollPositionOf(FSelectionRect.Left, FSelectionRect.Top, s0, QSizeF(0, 0));
    area->horizontalScrollBar()->setValue(at.x());
    area->verticalScrollBar()->setValue(at.y());
}

void TDesignerWorkspace::ZoomByStep(Qt::MouseButton button, double X, double Y)
{
    const double s0 = FScale;
    double scale = FDesigner->Scale();
    if (button == Qt::LeftButton)
        scale += scale >= 1 ? 1 : 0.25;
    else if (scale >= 2)
        scale -= 1;
    else if (scale > 0.4)
        scale -= 0.25;
    FDesigner->SetScale(scale);
    auto* area = qobject_cast<QAbstractScrollArea*>(ScrollingParent());
    if (area == nullptr)
        return;
    const QSizeF half(area->viewport()->width() * 0.5, area->viewport()->height() * 0.5);
    // The clicked point is brought to the centre of the viewport.
    const QPoint at = ScrollPositionOf(X, Y, s0, half);
    area->horizontalScrollBar()->setValue(at.x());
    area->verticalScrollBar()->setValue(at.y());
}

// A rectangle makes a new memo there, a click picks the memo under it; either opens for typing
// in place. The inherited release does not run for the text tool.
void TDesignerWorkspace::ReleaseText(double X, double Y)
{
    // With no press seen there is no rectangle to use, so the release is ignored.
    if (!FMouseDown)
        return;
    FMode1 = dmNone;
    FMouseDown = false;
    NormaliseSelectionRect();
    if (FInplaceMemo->isVisible())
        FInplaceMemo->EditDone();
    FInplaceObject = nullptr;
    const double rw = FSelectionRect.Right - FSelectionRect.Left;
    const double rh = FSelectionRect.Bottom - FSelectionRect.Top;
    // Here 5 pixels is enough, unlike the zoom tool, which needs more than 5.
    if (rw >= 5 && rh >= 5) {
        InsertTextMemo();
    } else {
        const double x = X / FScale;
        const double y = Y / FScale;
        for (TrpComponent* c : LiveObjects()) {
            // The last custom memo under the click, in LiveObjects order, is the one edited.
            if (auto* memo = dynamic_cast<TrpCustomMemoView*>(c); memo != nullptr && Contains(memo, x, y))
                FInplaceObject = memo;
        }
    }
    if (FInplaceObject != nullptr) {
        SelectOnly(FInplaceObject.data());
        AfterSelectionChange();
        FInplaceMemo->Edit(FInplaceObject.data());
    }
}

// The text tool's rectangle, in page units cut to the grid when aligning, becomes a memo that
// the designer makes; it is the one to type into.
void TDesignerWorkspace::InsertTextMemo()
{
    const double S = FScale;
    double l = FSelectionRect.Left / S;
    double t = FSelectionRect.Top / S;
    double r = FSelectionRect.Right / S;
    double b = FSelectionRect.Bottom / S;
    if (FGridAlign) {
        l = GridSteps(l, FGridX);
        r = GridSteps(r, FGridX);
        t = GridSteps(t, FGridY);
        b = GridSteps(b, FGridY);
    }
    FInsertion.ComponentClass =
        dynamic_cast<TrpDMPPage*>(FPage) != nullptr ? &TrpDMPMemoView::Class() : &TrpMemoView::Class();
    FInsertion.Left = l;
    FInsertion.Top = t;
    FInsertion.Width = r - l;
    FInsertion.Height = b - t;
    if (OnInsert)
        OnInsert(this);
    AdjustBands(true);
    const std::vector<TrpComponent*> selected = LiveSelection();
    // The first selected object is taken as the new memo. If it is not a custom memo, the cast
    // gives null and nothing is opened for typing.
    if (!selected.empty())
        FInplaceObject = dynamic_cast<TrpCustomMemoView*>(selected[0]);
}

// The format painter gives the memo clicked the look of the selected memo.
void TDesignerWorkspace::ReleaseFormat(double X, double Y)
{
    // Leaves a one-pixel selection rectangle at the click.
    FSelectionRect = TrpRect{X, Y, X + 1, Y + 1};
    const std::vector<TrpComponent*> selected = LiveSelection();
    // The look is copied only from a first selected object that is a custom memo.
    auto* source = selected.empty() ? nullptr : dynamic_cast<TrpCustomMemoView*>(selected[0]);
    if (source == nullptr)
        return;
    const double S = FScale;
    const std::vector<TrpComponent*> objects = LiveObjects();
    // Searched from the end of the list backward. Only the first memo hit is restyled, and only
    // when MayModify allows it.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        auto* target = dynamic_cast<TrpMemoView*>(*it);
        if (target == nullptr || target == source || !Contains(target, X / S, Y / S) ||
            !MayModify(target))
            continue;
        target->Color = source->Color;
        target->SetFont(source->Font());
        target->SetFrame(source->Frame());
        target->BrushStyle = source->BrushStyle;
        target->HAlign = source->HAlign;
        target->VAlign = source->VAlign;
        FModifyFlag = true;
        return;
    }
}

// A guide dragged to within 3 units of the workspace's edge, or past it, is deleted.
void TDesignerWorkspace::FinishGuideDrag()
{
    const std::vector<double> guides = FGuideVertical ? VerticalGuides() : HorizontalGuides();
    // With a width of 800 pixels at scale 2, the limit is 397, so guides below 3 or above 397 are
    // deleted.
    const double limit = (FGuideVertical ? width() : height()) / FScale - 3;
    if (FGuide >= 0 && FGuide < static_cast<int>(guides.size())) {
        const double value = guides[static_cast<size_t>(FGuide)];
        if (value < 3 || value > limit) {
            DeleteGuide(FGuideVertical, FGuide);
            FModifyFlag = true;
        }
    }
    update();
}

// --- guides and alignment lines

void TDesignerWorkspace::SnapX(double x, double& kx)
{
    for (double g : VerticalGuides()) {
        // The first vertical guide within 6 units of the moved edge pulls the step onto it. With x
        // 100, kx 3 and a guide at 105, kx becomes 5. Later calls see the step already changed.
        if (std::fabs(x + kx - g) < 6) {
            kx = g - x;
            return;
        }
    }
}

void TDesignerWorkspace::SnapY(double y, double& ky)
{
    for (double g : HorizontalGuides()) {
        // Same as SnapX, using the horizontal guides and y.
        if (std::fabs(y + ky - g) < 6) {
            ky = g - y;
            return;
        }
    }
}

void TDesignerWorkspace::LinesAtHorizontalEdge(TrpComponent* moving, double left, double y, double ky)
{
    for (const QPointer<TrpComponent>& pointer : FVirtualGuideObjects) {
        TrpComponent* o = pointer.data();
        // The moving object, pages, the report, bands and objects destroyed since the snapshot are
        // never aligned against.
        if (o == nullptr || o == moving || o->IsPage() || o->IsReport() || o->IsBand())
            continue;
        for (double edge : {o->AbsTop(), o->AbsTop() + o->Height()}) {
            // An alignment line is added when the moved edge meets another object's top or bottom
            // within 0.001. It runs from `left` to that object's left, at the moved height.
            if (std::fabs(y + ky - edge) < 0.001)
                FVirtualGuides.Add(left, y + ky, o->AbsLeft(), y + ky);
        }
    }
}

void TDesignerWorkspace::LinesAtVerticalEdge(TrpComponent* moving, double top, double x, double kx)
{
    for (const QPointer<TrpComponent>& pointer : FVirtualGuideObjects) {
        TrpComponent* o = pointer.data();
        if (o == nullptr || o == moving || o->IsPage() || o->IsReport() || o->IsBand())
            continue;
        for (double edge : {o->AbsLeft(), o->AbsLeft() + o->Width()}) {
            // Same rule for left and right edges. The line runs vertically from the other object's
            // top to `top`, at the moved x.
            if (std::fabs(x + kx - edge) < 0.001)
                FVirtualGuides.Add(x + kx, o->AbsTop(), x + kx, top);
        }
    }
}

void TDesignerWorkspace::SnapToGuides(double& kx, double& ky, bool& skip)
{
    // With guides hidden, the step, `skip` and the earlier alignment lines are all left as they
    // are.
    if (!FShowGuides)
        return;
    FVirtualGuides.Clear();
    const double startX = kx;
    const double startY = ky;
    if (FMouseDown && FMode1 == dmSizeBand && FSizedBand != nullptr) {
        // Resizing a band snaps only its bottom edge.
        SnapY(FSizedBand->Top() + FSizedBand->Height(), ky);
    } else if (!FMouseDown && (FMode1 == dmInsertObject || FMode1 == dmInsertLine)) {
        SnapX(FInsertion.Left, kx);
        SnapY(FInsertion.Top, ky);
        LinesAtVerticalEdge(nullptr, FInsertion.Top + ky, FInsertion.Left, kx);
        LinesAtHorizontalEdge(nullptr, FInsertion.Left + kx, FInsertion.Top, ky);
        SnapX(FInsertion.Left + FInsertion.Width, kx);
        SnapY(FInsertion.Top + FInsertion.Height, ky);
        LinesAtVerticalEdge(nullptr, FInsertion.Top + ky, FInsertion.Left + FInsertion.Width, kx);
        LinesAtHorizontalEdge(nullptr, FInsertion.Left + kx, FInsertion.Top + FInsertion.Height, ky);
    } else if (FMouseDown && (FMode1 == dmInsertObject || FMode1 == dmInsertLine)) {
        // After the press, only the insertion's top-left corner snaps; the lines are taken at the
        // unmoved position.
        SnapX(FInsertion.Left, kx);
        SnapY(FInsertion.Top, ky);
        LinesAtVerticalEdge(nullptr, FInsertion.Top, FInsertion.Left, kx);
        LinesAtHorizontalEdge(nullptr, FInsertion.Left, FInsertion.Top, ky);
    } else if (FMouseDown && FMode1 == dmMove) {
        // Each selected object snaps both of its corners, and the adjusted step carries on to the
        // next object.
        for (TrpComponent* c : CountedSelection()) {
            SnapX(c->Left(), kx);
            LinesAtVerticalEdge(c, c->AbsTop() + ky, c->AbsLeft(), kx);
            LinesAtHorizontalEdge(c, c->AbsLeft() + kx, c->AbsTop(), ky);
            SnapY(c->AbsTop(), ky);
            SnapY(c->Top(), ky);
            SnapX(c->Left() + c->Width(), kx);
            LinesAtVerticalEdge(c, c->AbsTop() + ky, c->AbsLeft() + c->Width(), kx);
            LinesAtHorizontalEdge(c, c->AbsLeft() + kx, c->AbsTop() + c->Height(), ky);
            SnapY(c->AbsTop() + c->Height(), ky);
        }
    } else if (FMouseDown && FMode1 == dmSize) {
        const std::vector<TrpComponent*> selected = CountedSelection();
        // Only a single selected object snaps while sizing. The value of FCT decides which edges
        // follow: ct1, ct4 and ct6 the left edge; ct1, ct3 and ct7 the top; ct2, ct3 and ct5 the
        // right; ct2, ct4 and ct8 the bottom.
        if (selected.size() == 1) {
            TrpComponent* c = selected[0];
            if (FCT == ct1 || FCT == ct4 || FCT == ct6) {
                SnapX(c->Left(), kx);
                LinesAtVerticalEdge(c, c->AbsTop(), c->AbsLeft(), kx);
            }
            if (FCT == ct1 || FCT == ct3 || FCT == ct7) {
                SnapY(c->AbsTop(), ky);
                LinesAtHorizontalEdge(c, c->AbsLeft(), c->AbsTop(), ky);
            }
            if (FCT == ct2 || FCT == ct3 || FCT == ct5) {
                SnapX(c->Left() + c->Width(), kx);
                LinesAtVerticalEdge(c, c->AbsTop(), c->AbsLeft() + c->Width(), kx);
            }
            if (FCT == ct2 || FCT == ct4 || FCT == ct8) {
                SnapY(c->AbsTop() + c->Height(), ky);
                LinesAtHorizontalEdge(c, c->AbsLeft(), c->AbsTop() + c->Height(), ky);
            }
        }
    }
    // A snap that changed the step decides on its own whether anything moves.
    if (kx != startX || ky != startY)
        skip = kx == 0 && ky == 0;
}

void TDesignerWorkspace::PaintObjects()
{
    QPainter& canvas = *FCanvas;
    const double S = FScale;
    auto* page = dynamic_cast<TrpReportPage*>(FPage);
    // Pages with more than one column get a grey line at each column position; a position that
    // rounds to pixel 0 is not drawn.
    if (page != nullptr && page->Columns() > 1) {
        canvas.setPen(QPen(ToQColor(0xC0C0C0), 1));
        for (const QString& entry : page->ColumnPositions()) {
            const int x = RoundPixel(ParseLocaleFloat(entry) * rp01cm * S);
            if (x != 0)
                canvas.drawLine(x, 0, x, height());
        }
    }
    if (FShowGuides && page != nullptr) {
        canvas.setPen(QPen(ToQColor(0xFFCC00), 1, Qt::SolidLine));
        // Guides run across the whole workspace, at their page-unit value times the scale.
        for (double g : HorizontalGuides())
            canvas.drawLine(0, RoundPixel(g * S), width(), RoundPixel(g * S));
        for (double g : VerticalGuides())
            canvas.drawLine(RoundPixel(g * S), 0, RoundPixel(g * S), height());
    }
    // The inherited paint runs after the column lines and guides, so objects are drawn over them.
    TrpDesignerWorkspace::PaintObjects();
    if (FMemo != nullptr && FDesigner != nullptr && FDesigner->DropFields()) {
        // The drop-down button is a 16-pixel square at the hovered memo's right edge, 2 pixels
        // below its top, with a small down triangle.
        const int left = RoundPixel((FMemo->Left() + FMemo->Width()) * S) - 16;
        const int top = RoundPixel(FMemo->AbsTop() * S) + 2;
        canvas.fillRect(QRect(left, top, 16, 16), palette().button());
        canvas.setPen(QPen(palette().dark().color(), 1));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRect(left, top, 15, 15));
        canvas.setPen(Qt::black);
        canvas.setBrush(Qt::black);
        const QPoint triangle[] = {{left + 4, top + 6}, {left + 7, top + 9}, {left + 10, top + 6}};
        canvas.drawPolygon(triangle, 3);
        canvas.setBrush(Qt::NoBrush);
    }
    // Alignment lines are drawn only during a press or while inserting, so stale lines stay hidden
    // otherwise.
    if (FVirtualGuides.Count() > 0 && (FMouseDown || FMode1 == dmInsertObject || FMode1 == dmInsertLine)) {
        canvas.setPen(QPen(ToQColor(0xFFCC00), 1));
        for (int i = 0; i < FVirtualGuides.Count(); ++i) {
            const TrpGuideItem& g = FVirtualGuides.Items(i);
            canvas.drawLine(RoundPixel(g.Left * S), RoundPixel(g.Top * S), RoundPixel(g.Right * S),
                            RoundPixel(g.Bottom * S));
        }
    }
    // FGuidePreview is the pixel position of a ruler drag in progress; a negative value means
    // there is none.
    if (FGuidePreview >= 0) {
        canvas.setPen(QPen(Qt::black, 1));
        if (FGuidePreviewVertical)
            canvas.drawLine(FGuidePreview, 0, FGuidePreview, height());
        else
            canvas.drawLine(0, FGuidePreview, width(), FGuidePreview);
    }
}

// --- drag and drop

bool TDesignerWorkspace::IsRuler(QObject* source, bool* left) const
{
    auto* ruler = qobject_cast<TrpRuler*>(source);
    // `*left` is written only when the source is a ruler; a left ruler gives vertical guides.
    if (ruler != nullptr && left != nullptr)
        *left = ruler->IsLeft();
    return ruler != nullptr;
}

bool TDesignerWorkspace::IsDataTree(QObject* source) const
{
    TrpDataTreeForm* tree = FDesigner != nullptr ? FDesigner->DataTree() : nullptr;
    // A drag counts as coming from the data tree only when the designer has a data tree and that
    // tree owns the source.
    return tree != nullptr && tree->OwnsTree(source);
}

bool TDesignerWorkspace::DragOverFrom(QObject* source, double X, double Y)
{
    // Drops are taken only on report pages, and only with a designer.
    if (dynamic_cast<TrpReportPage*>(FPage) == nullptr || FDesigner == nullptr)
        return false;
    bool leftRuler = false;
    const bool ruler = IsRuler(source, &leftRuler);
    TrpDataTreeForm* tree = FDesigner->DataTree();
    // A data-tree drag needs CheckOp(drDontInsertObject) to return true and a field name chosen in
    // the tree.
    const bool fromTree = IsDataTree(source) && FDesigner->CheckOp(drDontInsertObject) && tree != nullptr &&
                          !tree->GetFieldName().isEmpty();
    if (!(fromTree || (ruler && FShowGuides)))
        return false;
    FMode = dmDrag;
    const double S = FScale;
    if (ruler) {
        double x = X;
        double y = Y;
        if (FGridAlign) {
            // Grid alignment here rounds in pixels, with a grid step scaled by S.
            x = RoundPixel(GridSteps(X, FGridX * S));
            y = RoundPixel(GridSteps(Y, FGridY * S));
        }
        FGuidePreviewVertical = leftRuler;
        FGuidePreview = leftRuler ? RoundPixel(x) : RoundPixel(y);
        update();
        // The inherited move is fed the preview point, so the workspace follows the drag as it
        // does a mouse move.
        TrpDesignerWorkspace::MouseMove(Qt::NoModifier, x, y);
        return true;
    }
    const bool insField = tree->InsFieldCB != nullptr && tree->InsFieldCB->isChecked();
    const bool insCaption = tree->InsCaptionCB != nullptr && tree->InsCaptionCB->isChecked();
    // The insertion is set up only once per drag, while no class is set. After that, later drag
    // moves only move it.
    if (FInsertion.ComponentClass == nullptr && (insField || insCaption || !tree->IsDataField())) {
        const QString text = tree->GetFieldName();
        TrpDataSet* dataSet = nullptr;
        QString field;
        if (auto* report = dynamic_cast<TrpReport*>(FPage->Report()))
            report->GetDatasetAndField(text.mid(1, text.size() - 2), dataSet, field);
        int characters = 10;
        if (dataSet != nullptr && !field.isEmpty()) {
            try {
                characters = dataSet->GetDisplayWidth(field);
            } catch (...) {
                characters = 10;
            }
        }
        // A display width of 12 gives 96; with a grid of 10 this rounds to 100. The width is
        // capped at 50 characters and falls back to 10 when the data set throws.
        characters = std::min(characters, 50);
        double w = characters * 8;
        w = RoundHalfEven(w / FGridX) * FGridX;
        TrpDesignerWorkspace::SetInsertion(&TrpMemoView::Class(), w, FDesigner->GetDefaultObjectSize().height(), 0);
        FMode = dmDrag;
        TakeGuideObjects();
    }
    // The object's corner sits 8 pixels above and to the left of the cursor.
    TrpDesignerWorkspace::MouseMove(Qt::NoModifier, X - 8, Y - 8);
    return true;
}

void TDesignerWorkspace::DropFrom(QObject* source, double X, double Y)
{
    if (FObjects == nullptr || FSelectedObjects == nullptr || FDesigner == nullptr)
        return;
    const double S = FScale;
    bool leftRuler = false;
    // The ruler preview ends with any drop.
    FGuidePreview = -1;
    if (IsRuler(source, &leftRuler)) {
        if (dynamic_cast<TrpReportPage*>(FPage) == nullptr)
            return;
        double x = X / S;
        double y = Y / S;
        if (FGridAlign) {
            x = GridSteps(x, FGridX);
            y = GridSteps(y, FGridY);
        }
        // A left ruler adds a vertical guide at x, any other ruler a horizontal guide at y; both
        // are appended.
        WriteGuide(leftRuler, -1, RoundTo8Decimals(leftRuler ? x : y));
        FMode = dmSelect;
    } else if (IsDataTree(source)) {
        TrpDataTreeForm* tree = FDesigner->DataTree();
        const bool insField = tree->InsFieldCB != nullptr && tree->InsFieldCB->isChecked();
        const bool insCaption = tree->InsCaptionCB != nullptr && tree->InsCaptionCB->isChecked();
        const bool dataField = tree->IsDataField();
        // A data field with neither checkbox ticked inserts nothing.
        if (!(insField || insCaption || !dataField))
            return;
        auto* report = dynamic_cast<TrpReport*>(FPage->Report());
        const bool dotMatrix = dynamic_cast<TrpDMPPage*>(FPage) != nullptr;
        auto makeMemo = [&]() -> TrpCustomMemoView* {
            if (dotMatrix)
                return new TrpDMPMemoView(FPage);
            return new TrpMemoView(FPage);
        };
        FSelectedObjects->clear();
        const QString text = tree->GetFieldName();
        TrpCustomMemoView* last = nullptr;
        TrpCustomMemoView* memo = makeMemo();
        const QString name = NameFromFieldText(text);
        // The name is used as given only when it is not "Memo" and no object in the report has it;
        // otherwise it becomes the base for a unique name.
        if (name == QStringLiteral("Memo") || (report != nullptr && report->FindObject(name) != nullptr)) {
            memo->SetBaseName(name);
            memo->CreateUniqueName();
        } else {
            memo->SetName(name);
        }
        memo->SetDesigning(true);
        const QString inner = text.mid(1, text.size() - 2);
        TrpDataSet* dataSet = nullptr;
        QString field;
        if (report != nullptr)
            report->GetDatasetAndField(inner, dataSet, field);
        // The field memo is made unless a data field is dropped without the field checkbox.
        if (!(dataField && !insField)) {
            memo->SetDataSet(dataSet);
            memo->DataField = field;
            if (dataSet == nullptr && field.isEmpty()) {
                // With no data set and no field resolved, the memo shows an expression instead:
                // "<Total>" becomes "[Total]", and a text not starting with '<' is wrapped whole.
                const QString expression = text.startsWith(u'<') ? QStringLiteral("[") + inner + u']'
                                                                  : QStringLiteral("[") + text + u']';
                memo->Memo().SetText(expression);
            }
            memo->SetBounds(RoundTo8Decimals(FInsertion.Left), RoundTo8Decimals(FInsertion.Top),
                            RoundTo8Decimals(FInsertion.Width), RoundTo8Decimals(FInsertion.Height));
            FDesigner->ApplySample(*memo);
            FObjects->push_back(memo);
            FSelectedObjects->push_back(memo);
            // The next memo, the caption, is placed one height above this one.
            FInsertion.Top -= FInsertion.Height;
            last = memo;
        } else {
            delete memo;
        }
        if (dataField && insCaption) {
            TrpCustomMemoView* caption = makeMemo();
            caption->CreateUniqueName();
            caption->SetDesigning(true);
            // The caption shows the resolved field name, or the stripped text when no field was
            // found.
            caption->Memo().SetText(field.isEmpty() ? inner : field);
            caption->SetBounds(RoundTo8Decimals(FInsertion.Left), RoundTo8Decimals(FInsertion.Top),
                               RoundTo8Decimals(FInsertion.Width), RoundTo8Decimals(FInsertion.Height));
            FDesigner->ApplySample(*caption);
            FObjects->push_back(caption);
            FSelectedObjects->push_back(caption);
            last = caption;
        }
        // The designer is told of the last object made only, which is the caption when there is
        // one.
        if (last != nullptr)
            FDesigner->InsertedObject(last);
        // The insertion is cleared, so the next drag over the workspace sets it up again.
        TrpDesignerWorkspace::SetInsertion(nullptr, 0, 0, 0);
    } else {
        return;
    }
    FMode = dmSelect;
    FMode1 = dmNone;
    FModifyFlag = true;
    FMouseDown = true;
    // The drop ends as a left-button release in select mode. FMouseDown is set so that the
    // inherited release completes the selection.
    MouseUp(Qt::LeftButton, Qt::NoModifier, X, Y);
    AfterSelectionChange();
}

void TDesignerWorkspace::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepting the drag depends on DragOverFrom, which also moves the preview or the insertion.
    if (DragOverFrom(event->source(), event->position().x(), event->position().y()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDesignerWorkspace::dragMoveEvent(QDragMoveEvent* event)
{
    if (DragOverFrom(event->source(), event->position().x(), event->position().y()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDesignerWorkspace::dragLeaveEvent(QDragLeaveEvent* event)
{
    Q_UNUSED(event);
    FGuidePreview = -1;
    // Leaving the workspace removes the ruler preview and the marks of the object being inserted.
    ClearInsertionMarks();
}

void TDesignerWorkspace::dropEvent(QDropEvent* event)
{
    // The drop is always accepted, even when DropFrom finds nothing to do.
    DropFrom(event->source(), event->position().x(), event->position().y());
    event->acceptProposedAction();
}
