#pragma once

// The page canvas of the report designer. It shows the objects of one report page at a zoom
// scale over a grid, draws band captions, object edges and selection handles, keeps the bands
// of a report page stacked in their printing order and re-attaches objects to the band they
// lie on. Objects are moved, sized and inserted with the mouse (rpDesgnWorkspace_mouse.cpp)
// and the keyboard (rpDesgnWorkspace_keys.cpp), and a memo's text can be typed in place.
//
// On a report page the workspace covers only the printable area: it lies on top of a
// TMarginsPanel that stands for the whole sheet, both children of the designer's scroll box.
// Positions are doubles in page units (pixels at 96 per inch and scale 1); every conversion to
// pixels rounds half to even. Everything the mouse draws while it moves (rubber band,
// insertion rectangle, line cross, guide preview) is painted from state in paintEvent.

#include "rpDsgnUnits.h"
#include "rpUnicodeCtrls.h"

#include "report/core/Colors.h"
#include "report/model/rpClass.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpDrawContext.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPainter;
class TrpDesignerWorkspace;
class TrpPage;
struct ScriptClassInfo;

// The pencil shown while a line is drawn: the designer's own cursor, numbered apart from the
// report cursor codes (Cursors.h), which name the hand, zoom and format tools' cursors.
inline constexpr int crPencil = 11;

enum TrpGridType { gt1pt, gt1cm, gt1in, gtDialog, gtChar, gtNone };
enum TrpDesignMode { dmSelect, dmInsert, dmDrag };
// Which handle of a single selected object the mouse is on: none, the four corners, the
// middles of the right, left, top and bottom edges, the two end points of a diagonal line.
enum TrpCursorType { ct0, ct1, ct2, ct3, ct4, ct5, ct6, ct7, ct8, ct9, ct10 };

// The object class armed for insertion and the rectangle it will take (page units).
struct TrpInsertion {
    const ScriptClassInfo* ComponentClass = nullptr;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    double OriginalWidth = 0;  // the default size given when the insertion was armed
    double OriginalHeight = 0;
    uint16_t Flags = 0;        // from the object registry; lines: non-zero is a free line
};

// A place and size in page units.
struct TrpBounds {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};

// What a gesture tells the status bar: a place and size in page units (the selection's, an
// insertion's, or the mouse point's with no size); while a group is scaled, its bounds as
// scaled so far and the factors it is scaled by.
struct TrpPositionReport {
    TrpBounds Bounds;
    bool Scaling = false;
    double FactorX = 1;
    double FactorY = 1;
};

// The designer's object lists, shared with the designer (not owned by the workspace).
using TrpObjectList = std::vector<QPointer<TrpComponent>>;

// The whole sheet of paper behind the workspace: its frame, the printable outline, and mouse
// input passed on to the workspace.
class TMarginsPanel : public QWidget {
public:
    TMarginsPanel(QWidget* parent, TrpDesignerWorkspace* workspace);

    TrpDesignerWorkspace* FWorkspace;
    void PaintTo(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF ToWorkspace(const QPointF& point) const;
};

// The borderless editor that opens over a memo so that its text can be typed in place.
class TInplaceMemo : public TUnicodeMemo {
public:
    explicit TInplaceMemo(TrpDesignerWorkspace* workspace);

    // Opens over the memo with its text (the final line break dropped), font and colour.
    void Edit(TrpCustomMemoView* c);
    // Writes a changed text and size back to the memo and hides.
    void EditDone();
    // Grows to fit the lines typed.
    void AutoGrow();

    TrpDesignerWorkspace* FDesigner;
    QPointer<TrpCustomMemoView> FObject;
    QSize FOriginalSize;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool editing_ = false;
};

class TrpDesignerWorkspace : public QWidget {
    friend class TInplaceMemo;

public:
    // The mouse gesture. Declared in the class: the page's duplex modes already use dmNone.
    enum TrpDesignMode1 {
        dmNone, dmMove, dmSize, dmSizeBand, dmScale, dmInplaceEdit, dmSelectionRect, dmInsertObject, dmInsertLine,
        dmMoveGuide, dmContainer
    };

    // `owner` receives the margins panel; the workspace's parent is set with SetParent.
    explicit TrpDesignerWorkspace(QWidget* owner = nullptr);
    ~TrpDesignerWorkspace() override;

    // The margins panel gets the same parent first, then the workspace above it.
    void SetParent(QWidget* parent);

    // --- properties
    double BandHeader() const { return FBandHeader; }
    void SetBandHeader(double value) { FBandHeader = value; }
    bool FreeBandsPlacement() const { return FFreeBandsPlacement; }
    void SetFreeBandsPlacement(bool value) { FFreeBandsPlacement = value; }
    int GapBetweenBands() const { return FGapBetweenBands; }
    void SetGapBetweenBands(int value) { FGapBetweenBands = value; }
    bool GridAlign() const { return FGridAlign; }
    void SetGridAlign(bool value) { FGridAlign = value; }
    bool GridLCD() const { return FGridLCD; }
    void SetGridLCD(bool value) { FGridLCD = value; }
    double GridX() const { return FGridX; }
    void SetGridX(double value) { FGridX = value; }
    double GridY() const { return FGridY; }
    void SetGridY(double value) { FGridY = value; }
    TrpObjectList* Objects() const { return FObjects; }
    void SetObjects(TrpObjectList* value) { FObjects = value; }
    TrpObjectList* SelectedObjects() const { return FSelectedObjects; }
    void SetSelectedObjects(TrpObjectList* value) { FSelectedObjects = value; }
    double OffsetX() const { return FOffsetX; }
    void SetOffsetX(double value) { FOffsetX = value; }
    double OffsetY() const { return FOffsetY; }
    void SetOffsetY(double value) { FOffsetY = value; }
    TrpPage* Page() const { return FPage; }
    void SetPage(TrpPage* value) { FPage = value; }
    bool ShowEdges() const { return FShowEdges; }
    void SetShowEdges(bool value) { FShowEdges = value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TrpGridType GridType() const { return FGridType; }
    void SetGridType(TrpGridType value);
    double Scale() const { return FScale; }
    void SetScale(double value);
    bool ShowBandCaptions() const { return FShowBandCaptions; }
    void SetShowBandCaptions(bool value);
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool value);
    const TrpInsertion& Insertion() const { return FInsertion; }
    bool IsMouseDown() const { return FMouseDown; }
    TrpDesignMode1 Mode() const { return FMode1; }
    TrpDesignMode DesignMode() const { return FMode; }
    TrpCursorType CursorType() const { return FCT; }
    // The margins panel's top-left corner in the parent.
    QPoint Origin() const;
    void SetOrigin(const QPoint& value);
    TMarginsPanel* MarginsPanel() const { return FMarginsPanel.data(); }
    TInplaceMemo* InplaceMemo() const { return FInplaceMemo; }
    TrpCustomMemoView* InplaceObject() const { return FInplaceObject.data(); }
    const TrpRect& SelectionRect() const { return FSelectionRect; }
    // The cursor the workspace shows, as a report cursor code (Cursors.h: crDefault, the
    // standard cursors crCross to crVSplit, the tools crHand to crFormat), or crPencil.
    int CursorCode() const { return FCursorCode; }
    void SetCursorCode(int code);

    // --- events (the workspace is the sender)
    std::function<void(TrpDesignerWorkspace*)> OnModify;
    std::function<void(TrpDesignerWorkspace*)> OnEdit;
    std::function<void(TrpDesignerWorkspace*)> OnInsert;
    std::function<void(TrpDesignerWorkspace*, const TrpPositionReport&)> OnNotifyPosition;
    std::function<void(TrpDesignerWorkspace*)> OnSelectionChanged;
    std::function<void(TrpDesignerWorkspace*)> OnTopLeftChanged;
    // The context menu of a right-button press; none: no menu.
    std::function<void(TrpDesignerWorkspace*, const QPoint& globalPosition)> OnPopupMenu;
    // Pictures the page could not draw (each drawn as the placeholder with its reason), told
    // after the paint that met them, each message once.
    std::function<void(TrpDesignerWorkspace*, const QStringList& messages)> OnPictureFaults;

    // --- model
    // The sheet size and margins in pixels at scale 1; re-applies the scale and lays the
    // bands out again.
    void SetPageDimensions(int AWidth, int AHeight, const QMargins& AMargins);
    const QMargins& Margins() const { return FMargins; }
    int PageWidth() const { return FPageWidth; }
    int PageHeight() const { return FPageHeight; }
    void DisableUpdate();
    void EnableUpdate();
    bool UpdatesDisabled() const { return FDisableUpdate; }
    // Repaints, then reports the selection bounds (or an empty rectangle).
    void UpdateView();
    // Stacks the bands in printing order and re-attaches the objects to the band they lie on
    // (left on the page at their absolute positions when `AttachObjects` is false).
    void AdjustBands(bool AttachObjects = true);
    // Selected objects, a selection of only the page or the report counting as none.
    int SelectionCount() const;
    // One object's own bounds, or the absolute bounds of several.
    TrpBounds SelectionBounds() const;
    // The selected object whose bottom-right corner multi-object scaling grips.
    TrpComponent* ScaleHandleObject() const;
    // One OnModify when something changed since the last one.
    void FlushModified();
    // Selects the other members of groups, reports the new selection and repaints.
    void AfterSelectionChange();
    void RecalcBandHeader();

    // --- painting: the whole client area onto `painter` (the off-screen image in paintEvent).
    void PaintTo(QPainter& painter);
    virtual void PaintObjects();

    // --- mouse (X, Y in workspace pixels)
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, double X, double Y);
    virtual void MouseMove(Qt::KeyboardModifiers shift, double X, double Y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, double X, double Y);
    virtual void DblClick();
    // Parks the insertion marks when the mouse leaves (also called by the margins panel).
    void ClearInsertionMarks();
    virtual void SetInsertion(const ScriptClassInfo* AClass, double AWidth, double AHeight, uint16_t AFlag);
    // Hook for guide snapping, called for every adjusted mouse step.
    virtual void SnapToGuides(double& kx, double& ky, bool& skip);
    // Hook for dragging a page guide (the dmMoveGuide gesture), X, Y in workspace pixels.
    virtual void DragGuide(double X, double Y);

    // --- keyboard and object commands
    virtual void KeyDown(int key, Qt::KeyboardModifiers shift);
    virtual void KeyUp(int key, Qt::KeyboardModifiers shift);
    virtual void DeleteObjects();
    virtual void EditObject();
    void GroupObjects();
    void UngroupObjects();

    // Whether an object of the page lies in its list (not freed, not another page's).
    bool IsSelected(const TrpComponent* object) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    // Painting helpers (FCanvas is the painter during PaintTo).
    void PaintBackground();
    void PaintObject(TrpReportComponent* c);
    void PaintHandles(TrpComponent* c);
    void PaintOverlays();

    // Mouse helpers.
    bool HitTest(TrpComponent* c, double X, double Y) const;
    void AdjustDelta(Qt::KeyboardModifiers shift, double& kx, double& ky, bool& skip);
    // A length cut down to whole steps of the grid step `step` (towards zero).
    static double GridSteps(double value, double step);
    // A pending delta cut to whole grid steps; false while neither axis has reached one.
    bool CutToGrid(double& kx, double& ky) const;
    // AdjustDelta for one step of a gesture; false when the step waits (a grid step not yet
    // reached, nothing to move).
    bool AdjustedDelta(Qt::KeyboardModifiers shift, double& kx, double& ky);
    // The mouse point the gesture has been applied up to moves on by the applied step.
    void Advance(double kx, double ky);
    TrpBounds InsertionBounds() const;

    // A move with the button up, one test per gesture a press could start there; false when
    // the insertion following the mouse waits for a grid step. X, Y in workspace pixels, x, y
    // in page units.
    bool HoverStep(Qt::KeyboardModifiers shift, double X, double Y, std::optional<TrpPositionReport>& reported);
    void HoverHandles(double x, double y);
    void HoverBandEdges(double x, double y);
    void HoverInplaceMemo(double x, double y);
    bool FollowInsertion(Qt::KeyboardModifiers shift, double x, double y);
    void HoverContainers(double X, double Y);
    // A move with the button down carries the gesture chosen by the press one step further;
    // false when the step waits. Each gesture sets the rectangle the status bar shows.
    bool DragStep(Qt::KeyboardModifiers shift, double X, double Y, std::optional<TrpPositionReport>& reported);
    bool DragBandEdge(Qt::KeyboardModifiers shift, double kx, double ky, std::optional<TrpPositionReport>& reported);
    bool DragMove(Qt::KeyboardModifiers shift, double kx, double ky, std::optional<TrpPositionReport>& reported);
    // Adds the views lying within a vertical band to the selection; false for anything else.
    bool SelectViewsOfVerticalBand(TrpComponent* object);
    bool DragSize(Qt::KeyboardModifiers shift, double kx, double ky, std::optional<TrpPositionReport>& reported);
    void TurnOver(TrpComponent& o);
    bool DragScale(Qt::KeyboardModifiers shift, double kx, double ky, std::optional<TrpPositionReport>& reported);
    bool DragInsertLine(Qt::KeyboardModifiers shift, double x, double y, std::optional<TrpPositionReport>& reported);
    bool DragInsertObject(Qt::KeyboardModifiers shift, double x, double y, std::optional<TrpPositionReport>& reported);
    bool DragContainer(Qt::KeyboardModifiers shift, double X, double Y, double kx, double ky);
    // What a left release finishes.
    void FinishInsertion();
    void SelectInRubberBand();
    void FinishMoveOrSize();
    void FitBandToObjects(TrpBand* band);
    void NotifyPosition(const TrpPositionReport& report);
    void NotifyPosition(const TrpBounds& bounds) { NotifyPosition(TrpPositionReport{bounds}); }
    void RepaintNow();
    void SelectOnly(TrpComponent* object);
    void ClearSelectionToPage();
    TrpObjectList SelectionCopy() const;
    bool SelectionDiffers(const TrpObjectList& copy) const;
    void ApplyCursorForType();
    void ScrollIntoView(double X, double Y);
    void ParkInsertion();
    QWidget* ScrollingParent() const;

    // Keyboard helpers.
    void MoveSelection(int dx, int dy, Qt::KeyboardModifiers shift);
    void ResizeSelection(int dx, int dy);
    void SelectNeighbour(int dx, int dy);
    void DockToNeighbour(int dx, int dy);
    void SelectNext();
    // The nearest object in the direction (SelectNeighbour's rule); `stripOnly` keeps only
    // objects in the strip.
    TrpComponent* FindNeighbour(TrpComponent* p, int dx, int dy, bool stripOnly) const;

    // The live report components of the list, in order.
    std::vector<TrpComponent*> LiveObjects() const;
    std::vector<TrpComponent*> LiveSelection() const;
    // The first SelectionCount selected objects.
    std::vector<TrpComponent*> CountedSelection() const;

    double FBandHeader = rp01cm * 5; // height of the caption strip above each band (left of a vertical one)
    QPainter* FCanvas = nullptr;     // the off-screen painter while PaintTo runs, else null
    TrpPictureFaults FPictureFaults; // why pictures were drawn as the placeholder, until told
    bool FPictureFaultsPending = false; // telling them is queued after the paint
    TColor FColor = 0xFFFFFF;
    TrpCursorType FCT = ct0;         // the handle of the single selected object under the mouse
    bool FDblClicked = false;        // the press that follows a double click is swallowed
    bool FDisableUpdate = false;     // a rebuild is under way: paint the grid only, ignore input
    bool FFreeBandsPlacement = false;
    bool FGridAlign = true;
    bool FGridLCD = false;
    bool FShowBandCaptions = false;
    bool FShowEdges = true;
    bool FShowGrid = true;
    bool FModifyFlag = false;        // something changed: one OnModify at the end of the gesture or key
    bool FMouseDown = false;         // a gesture is under way (also a simulated press after a paste)
    int FGapBetweenBands = 0;
    TrpGridType FGridType = gt1cm;
    double FGridX = rp01cm;          // grid steps in page units
    double FGridY = rp01cm;
    TInplaceMemo* FInplaceMemo = nullptr;
    QPointer<TrpCustomMemoView> FInplaceObject; // the memo Alt offers, or the text tool opens, for typing in place
    TrpInsertion FInsertion;
    double FLastMousePointX = 0;     // page units up to which the gesture has been applied
    double FLastMousePointY = 0;
    QMargins FMargins;          // left, top, right, bottom in pixels at scale 1
    int FPageWidth = 0;         // the sheet in pixels at scale 1
    int FPageHeight = 0;
    QPointer<TMarginsPanel> FMarginsPanel;
    TrpDesignMode FMode = dmSelect;   // whether an insertion is armed or something dragged over
    TrpDesignMode1 FMode1 = dmNone;   // the gesture the hover state offers or the press started
    TrpObjectList* FObjects = nullptr;         // every object of the page, flat, then the report and the page
    TrpObjectList* FSelectedObjects = nullptr; // the page alone when nothing is selected
    double FOffsetX = 0;
    double FOffsetY = 0;
    TrpPage* FPage = nullptr;
    double FScale = 1;
    TrpRect FScaleRect;         // the group's bounds (left, top, right, bottom) as scaled so far
    TrpRect FScaleRect1;        // the same when the scaling press came
    std::vector<TrpAlign> FSavedAlign; // alignments of the moved views, restored on release in order
    TrpRect FSelectionRect;     // the rubber band in pixels
    QPointer<TrpBand> FSizedBand; // the band whose edge the mouse is on or drags
    int FCursorCode = 0;        // the cursor shown, a report cursor code or crPencil
    bool FShowLineCross = false; // the line insertion's cross is shown
};
