/*
 * Shows and edits the properties and events of the selected script objects in a tool window: an
 * objects combo box, a Properties/Events tab bar, a painted grid in a scroll area and a hint panel
 * below it. SetSelectedObjects builds the common property list of the selection and moves its
 * event-typed items into a second list; BuildRows flattens the current tab's list, with expanded
 * sub-properties, into rows_. One line edit and the optional ellipsis and drop-down buttons are
 * placed over the selected row by PlaceEditControls, and typed text reaches the property editor's
 * SetValue on a row change, Enter, a list pick or the focus leaving the inspector. While
 * disableUpdate_ is set, editing controls are not placed and rows are not painted.
 */
#include "rpInsp.h"

#include "rpPopupForm.h"

#include "platform/Exceptions.h"
#include "report/core/Services.h"
#include "report/model/rpClass.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QFontMetrics>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The paint box of the grid: it draws through the inspector and hands it its mouse.
class TrpInspectorGrid : public QWidget {
public:
    // Mouse tracking sends move events without a pressed button, which the splitter cursor and the
    // hint over cut-off text need. The paint event is opaque because PaintGrid covers the whole
    // widget with an image.
    TrpInspectorGrid(TrpObjectInspector* inspector, QWidget* parent) : QWidget(parent), inspector_(inspector)
    {
        setObjectName(QStringLiteral("PB"));
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        inspector_->PaintGrid(painter);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        inspector_->Guard([&] { inspector_->GridMouseDown(event); });
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        inspector_->Guard([&] { inspector_->GridMouseMove(event); });
    }
    // Not guarded: GridMouseUp only clears the splitter drag flag.
    void mouseReleaseEvent(QMouseEvent*) override { inspector_->GridMouseUp(); }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        inspector_->Guard([&] { inspector_->GridDoubleClick(); });
    }
    void leaveEvent(QEvent*) override { inspector_->HideHint(); }

private:
    TrpObjectInspector* inspector_;
};

namespace {

// The width of the ellipsis and drop-down button panels, which the edit loses for each one shown.
constexpr int kButtonSize = 15;
// The splitter cannot be dragged within this many pixels of either edge of the grid.
constexpr int kSplitterMargin = 30;
// What a fitted name column leaves to the values.
constexpr int kFittedValueWidth = 60;

// The properties whose names stand out in bold at the top level.
bool BoldName(const QString& name, int level)
{
    static const QStringList boldNames = {QStringLiteral("Name"), QStringLiteral("Width"), QStringLiteral("Height"),
                                          QStringLiteral("Left"), QStringLiteral("Top")};
    return level == 0 && boldNames.contains(name);
}

bool HighDpi(const QWidget* widget)
{
    // Above 96 logical dpi the grid adds a 2-pixel offset per step and the tab bar is taller.
    return widget->logicalDpiX() > 96;
}

} // namespace

TrpObjectInspector::TrpObjectInspector(TrpCustomDesigner* designer, QWidget* parent, const platform::Clock& clock)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), designer_(designer), clock_(clock)
{
    // Every part of the inspector uses designer_, from the property lists to SetTab, so it refuses
    // to be built without one.
    if (designer_ == nullptr)
        throw platform::Exception("The Owner of the object inspector should be TrpCustomDesigner");
    setObjectName(QStringLiteral("TrpObjectInspector"));
    setWindowTitle(GetResourcesInstance().GetResourceTextById(2000));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    resize(198, 474);

    objectsCB_ = new QComboBox(this);
    objectsCB_->setObjectName(QStringLiteral("ObjectsCB"));
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("Tabs"));
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    // Tab 0 is properties and tab 1 is events; SetTab and SetSelectedObjects rely on that order.
    tabs_->addTab(GetResourcesInstance().Get(u"oiProp"));
    tabs_->addTab(GetResourcesInstance().Get(u"oiEvent"));

    splitter1_ = new QSplitter(Qt::Vertical, this);
    splitter1_->setObjectName(QStringLiteral("Splitter1"));
    box_ = new QScrollArea(splitter1_);
    box_->setObjectName(QStringLiteral("Box"));
    box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box_->setFrameShape(QFrame::Box);
    box_->setBackgroundRole(QPalette::Base);
    // The panel is not resized by the scroll area: FormResize sizes it to the row count, so the
    // scroll area scrolls over every row.
    box_->setWidgetResizable(false);
    panel_ = new QWidget;
    panel_->setObjectName(QStringLiteral("TInspPanel"));
    pb_ = new TrpInspectorGrid(this, panel_);
    edit1_ = new QLineEdit(panel_);
    edit1_->setObjectName(QStringLiteral("Edit1"));
    edit1_->setFrame(false);
    edit1_->setContextMenuPolicy(Qt::NoContextMenu); // cut, copy and paste are keys here
    // The filter handles the edit's key presses and the mouse presses that end a double-click; see
    // eventFilter.
    edit1_->installEventFilter(this);
    edit1_->hide();
    editPanel_ = new QWidget(panel_);
    editPanel_->setObjectName(QStringLiteral("EditPanel"));
    editBtn_ = new QToolButton(editPanel_);
    editBtn_->setObjectName(QStringLiteral("EditBtn"));
    editBtn_->setText(QStringLiteral("..."));
    comboPanel_ = new QWidget(panel_);
    comboPanel_->setObjectName(QStringLiteral("ComboPanel"));
    comboBtn_ = new QToolButton(comboPanel_);
    comboBtn_->setObjectName(QStringLiteral("ComboBtn"));
    comboBtn_->setArrowType(Qt::DownArrow);
    // The filter lets the press that closed the popup list be swallowed instead of opening the
    // list again.
    comboBtn_->installEventFilter(this);
    // Docked in the designer window the inspector never loses activation: the focus leaving it
    // for the page or another tool window is that loss, and stores a typed value as leaving a
    // floating inspector does. Its own drop-down list is part of it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The popup form and its children count as inside, so the focus moving into the list does
        // not store the typed value.
        const auto inside = [this](QWidget* w) {
            return w == this || isAncestorOf(w) || (popupForm_ != nullptr && (w == popupForm_ || popupForm_->isAncestorOf(w)));
        };
        // Only a move from inside to outside counts; the focus leaving for no widget at all also
        // counts.
        if (old == nullptr || !inside(old) || (now != nullptr && inside(now)))
            return;
        // Re-selecting the same row stores the modified text through SetItemIndex and then reads
        // the value back.
        if (!disableUpdate_ && itemIndex_ >= 0 && edit1_->isModified())
            Guard([&] { SetItemIndex(itemIndex_); });
    });
    editPanel_->hide();
    comboPanel_->hide();
    box_->setWidget(panel_);
    box_->verticalScrollBar()->setTracking(true);

    hintPanel_ = new QWidget(splitter1_);
    hintPanel_->setObjectName(QStringLiteral("HintPanel"));
    auto* hintLayout = new QVBoxLayout(hintPanel_);
    hintLayout->setContentsMargins(1, 1, 1, 1);
    hintLayout->setSpacing(0);
    propL_ = new QLabel(hintPanel_);
    propL_->setObjectName(QStringLiteral("PropL"));
    QFont bold = font;
    bold.setBold(true);
    propL_->setFont(bold);
    propL_->setAutoFillBackground(true);
    propL_->setBackgroundRole(QPalette::ToolTipBase);
    descrL_ = new QLabel(hintPanel_);
    descrL_->setObjectName(QStringLiteral("DescrL"));
    descrL_->setWordWrap(true);
    descrL_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descrL_->setAutoFillBackground(true);
    QPalette white = descrL_->palette();
    white.setColor(QPalette::Window, Qt::white);
    // The description area has a white background while the property name above it uses the
    // tooltip colour.
    descrL_->setPalette(white);
    hintLayout->addWidget(propL_);
    hintLayout->addWidget(descrL_, 1);
    splitter1_->addWidget(box_);
    splitter1_->addWidget(hintPanel_);
    splitter1_->setStretchFactor(0, 1);
    splitter1_->setStretchFactor(1, 0);
    // The grid takes all the stretch and the hint panel keeps its height when the window is
    // resized.
    splitter1_->setSizes({400, 65});

    // A tooltip-style label that shows the whole of a name or value the grid has to cut off.
    hintWindow_ = new QLabel(this, Qt::ToolTip);
    hintWindow_->setObjectName(QStringLiteral("HintWindow"));
    hintWindow_->setAutoFillBackground(true);
    hintWindow_->setBackgroundRole(QPalette::ToolTipBase);
    hintWindow_->setFont(font);
    hintWindow_->hide();

    // Row height is the text height of "Wg" plus 3 pixels for the separator line and padding: a
    // 13-pixel box gives 16-pixel rows, which every grid position divides by.
    rowHeight_ = QFontMetrics(font).boundingRect(QStringLiteral("Wg")).height() + 3;
    box_->verticalScrollBar()->setSingleStep(rowHeight_); // a wheel notch scrolls one row

    // Each entry's data is the raw ScriptObject pointer; picking one selects that object alone and
    // OnSelectionChanged tells the owner.
    connect(objectsCB_, &QComboBox::activated, this, [this](int index) {
        Guard([&] {
            if (updatingObjectsCB_)
                return;
            auto* object = static_cast<ScriptObject*>(objectsCB_->itemData(index).value<void*>());
            std::vector<ScriptObject*> selection;
            if (object != nullptr)
                selection.push_back(object);
            SetSelectedObjects(selection);
            edit1_->setFocus();
            if (OnSelectionChanged)
                OnSelectionChanged();
        });
    });
    // setCurrentIndex in SetTab emits currentChanged, which brings SetTab back with the matching
    // tab.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) { Guard([&] { SetTab(tab); }); });
    connect(editBtn_, &QToolButton::clicked, this, [this] { Guard([&] { EllipsisAction(); }); });
    connect(comboBtn_, &QToolButton::clicked, this, [this] { Guard([&] { DropDown(); }); });
    FormResize();
}

TrpObjectInspector::~TrpObjectInspector()
{
    // popupForm_ is a QPointer, so a popup already deleted, for example after a pick, reads null
    // and is skipped.
    if (popupForm_ != nullptr)
        delete popupForm_.data();
}

QWidget* TrpObjectInspector::Grid() const
{
    return pb_;
}

QWidget* TrpObjectInspector::HintWindow() const
{
    return hintWindow_;
}

void TrpObjectInspector::Guard(const std::function<void()>& body)
{
    // Errors caught by ReportServices::Guarded reach the user as an error box; the handler ignores
    // its first argument.
    ReportServices::Guarded(body, [](const QString&, const QString& message) { ErrorMessageBox(message); });
}

// ---------------------------------------------------------------------------------------------
// Objects and selection

QString TrpObjectInspector::EntryText(ScriptObject* object) const
{
    // Objects that are not components get empty text, so they sort first and show as blank
    // entries.
    auto* component = dynamic_cast<TrpComponent*>(object);
    if (component == nullptr)
        return QString();
    return component->Name() + QStringLiteral(": ") + component->ClassName();
}

void TrpObjectInspector::RefillObjectsCB()
{
    // The flag marks the rebuild so the combo's handler ignores it. stable_sort keeps objects with
    // equal text in objects_ order, and the combo ends with no entry chosen; SetSelectedObjects
    // picks one.
    updatingObjectsCB_ = true;
    objectsCB_->clear();
    std::vector<ScriptObject*> sorted = objects_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [this](ScriptObject* a, ScriptObject* b) { return EntryText(a) < EntryText(b); });
    for (ScriptObject* object : sorted)
        objectsCB_->addItem(EntryText(object), QVariant::fromValue(static_cast<void*>(object)));
    objectsCB_->setCurrentIndex(-1);
    updatingObjectsCB_ = false;
}

void TrpObjectInspector::Inspect(const std::vector<ScriptObject*>& objects)
{
    // The object list is set first so that SetSelectedObjects finds the selected object's entry.
    SetObjects(objects);
    SetSelectedObjects(objects);
}

void TrpObjectInspector::SetObjects(const std::vector<ScriptObject*>& objects)
{
    objects_ = objects;
    RefillObjectsCB();
}

void TrpObjectInspector::SetSelectedObjects(const std::vector<ScriptObject*>& objects)
{
    HideHint();
    selectedObjects_ = objects;
    // rows_ and list_ hold raw pointers into the old lists, so they are cleared before those lists
    // are replaced.
    rows_.clear();
    list_ = nullptr;
    eventList_.reset();
    propertyList_ = BuildCommonPropertyList(objects, designer_);
    if (propertyList_ != nullptr) {
        eventList_ = std::make_unique<TrpPropertyList>(designer_);
        // Walked from the end so that Take(i) does not shift items not yet visited. A type counts
        // as an event when it starts with Trp, is at least 8 characters long and ends in Event:
        // for TrpNotifyEvent (14 characters) the search starts at 9, exactly where Event begins.
        for (int i = propertyList_->Count() - 1; i >= 0; --i) {
            const QString& type = propertyList_->Items(i).Editor()->PropInfo()->TypeName;
            if (type.startsWith(QStringLiteral("Trp")) && type.size() >= 8 && type.indexOf(u"Event", type.size() - 5) >= 0)
                eventList_->Insert(propertyList_->Take(i));
        }
        // Taken from the end: put them back in their order.
        std::vector<std::unique_ptr<TrpPropertyItem>> events;
        while (eventList_->Count() > 0)
            events.push_back(eventList_->Take(eventList_->Count() - 1));
        for (auto& item : events)
            eventList_->Insert(std::move(item));
        // The new list follows the tab already shown, so changing the selection keeps the Events
        // tab open.
        list_ = tabs_->currentIndex() == 1 ? eventList_.get() : propertyList_.get();
    }

    updatingObjectsCB_ = true;
    // One object shows its own entry, added when SetObjects did not list it; several objects or
    // none leave the combo blank.
    if (objects.size() == 1) {
        int index = objectsCB_->findData(QVariant::fromValue(static_cast<void*>(objects.front())));
        if (index < 0) {
            objectsCB_->addItem(EntryText(objects.front()), QVariant::fromValue(static_cast<void*>(objects.front())));
            index = objectsCB_->count() - 1;
        }
        objectsCB_->setCurrentIndex(index);
    } else {
        objectsCB_->setCurrentIndex(-1);
    }
    updatingObjectsCB_ = false;

    // Reset before the rows change so that SetItemIndex below does not store the edit's old text
    // into a row of the new list.
    itemIndex_ = -1;
    BuildRows();
    FormResize();
    if (!rows_.empty()) {
        // Returns to the row with the property name used last, so moving between objects of one
        // class keeps the cursor on, say, Left. Otherwise row 0 is chosen but the remembered name
        // is restored, so it survives an object that lacks it.
        const int remembered = FindRow(lastPosition_);
        if (remembered >= 0) {
            SetItemIndex(remembered);
        } else {
            const QString keep = lastPosition_;
            SetItemIndex(0);
            lastPosition_ = keep;
        }
    } else {
        SetItemIndex(-1);
    }
}

void TrpObjectInspector::UpdateProperties()
{
    // Rebuilds from the same selection, reading every editor and value again.
    SetSelectedObjects(selectedObjects_);
}

void TrpObjectInspector::EnableUpdate()
{
    disableUpdate_ = false;
    PlaceEditControls();
}

void TrpObjectInspector::SetColor(const QColor& color)
{
    // The combo, the scroll area's base and window, and the grid's painted background all take the
    // colour; PaintGrid fills its image with the scroll area's base colour.
    QPalette palette = objectsCB_->palette();
    palette.setColor(QPalette::Base, color);
    objectsCB_->setPalette(palette);
    QPalette boxPalette = box_->palette();
    boxPalette.setColor(QPalette::Base, color);
    boxPalette.setColor(QPalette::Window, color);
    box_->setPalette(boxPalette);
    pb_->update();
}

int TrpObjectInspector::Tab() const
{
    return tabs_->currentIndex();
}

void TrpObjectInspector::SetTab(int tab)
{
    // The preview designer has no Events tab; switching back to tab 0 comes back here through the
    // signal.
    if (tab == 1 && designer_->IsPreviewDesigner()) {
        tabs_->setCurrentIndex(0);
        return;
    }
    if (tabs_->currentIndex() != tab) {
        tabs_->setCurrentIndex(tab); // comes back here through the signal
        return;
    }
    list_ = tab == 1 ? eventList_.get() : propertyList_.get();
    // Reset first so SetItemIndex does not write the edit's text into the other tab's rows.
    itemIndex_ = -1;
    BuildRows();
    FormResize();
    SetItemIndex(-1);
}

// ---------------------------------------------------------------------------------------------
// Rows

void TrpObjectInspector::BuildRows()
{
    // Depth-first: each item, then its sub-properties one level deeper when it is expanded, so a
    // row's index times rowHeight_ is its top in the grid. Each row keeps its list, which
    // SetItemIndex uses to find the hint's class.
    rows_.clear();
    std::function<void(TrpPropertyList*, int)> add = [&](TrpPropertyList* list, int level) {
        for (int i = 0; i < list->Count(); ++i) {
            TrpPropertyItem& item = list->Items(i);
            rows_.push_back({&item, level, list});
            if (item.SubProperty() != nullptr && item.Expanded())
                add(item.SubProperty(), level + 1);
        }
    };
    if (list_ != nullptr)
        add(list_, 0);
}

TrpPropertyItem* TrpObjectInspector::RowItem(int row) const
{
    // Rows outside 0 to VisibleRowCount() - 1 give null, so callers can pass -1 or a row below the
    // last one.
    return row >= 0 && row < VisibleRowCount() ? rows_[static_cast<size_t>(row)].Item : nullptr;
}

int TrpObjectInspector::RowLevel(int row) const
{
    return row >= 0 && row < VisibleRowCount() ? rows_[static_cast<size_t>(row)].Level : 0;
}

QString TrpObjectInspector::RowName(int row) const
{
    TrpPropertyItem* item = RowItem(row);
    return item != nullptr ? item->Editor()->GetName() : QString();
}

TrpPropertyAttributes TrpObjectInspector::RowAttributes(int row) const
{
    TrpPropertyItem* item = RowItem(row);
    return item != nullptr ? item->Editor()->GetAttributes() : 0;
}

QString TrpObjectInspector::RowValue(int row) const
{
    TrpPropertyItem* item = RowItem(row);
    if (item == nullptr)
        return QString();
    QString value;
    // An error while reading a value is swallowed and the row shows empty text.
    ReportServices::Guarded([&] { value = item->Editor()->GetValue(); }, [](const QString&, const QString&) {});
    return value;
}

int TrpObjectInspector::FindRow(QStringView name) const
{
    // Searches from the top through expanded sub-properties too, and returns the first row with
    // that name.
    for (int row = 0; row < VisibleRowCount(); ++row)
        if (RowName(row) == name)
            return row;
    return -1;
}

void TrpObjectInspector::SetItemIndex(int row)
{
    propL_->clear();
    descrL_->clear();
    // Example: with 20 rows, PageDown from row 15 by 10 asks for 25 and gets 19; anything below -1
    // becomes -1.
    row = std::max(-1, std::min(row, VisibleRowCount() - 1));
    edit1_->setVisible(VisibleRowCount() > 0);
    if (VisibleRowCount() == 0) {
        itemIndex_ = -1;
        PlaceEditControls();
        return;
    }
    // The typed text is stored before itemIndex_ changes, so it goes into the row it was typed
    // for.
    if (itemIndex_ >= 0 && edit1_->isModified()) {
        edit1_->setModified(false);
        CommitRowValue(itemIndex_, edit1_->text());
    }
    itemIndex_ = row;
    if (row >= 0) {
        const QString name = RowName(row);
        lastPosition_ = name;
        propL_->setText(name);
        // The list the row belongs to tells the class of the hint.
        ScriptObject* component = rows_[static_cast<size_t>(row)].List->Component();
        // Top-level rows of a list with no component take their hint class from the first selected
        // object.
        if (component == nullptr && !selectedObjects_.empty() && RowLevel(row) == 0)
            component = selectedObjects_.front();
        if (component != nullptr) {
            const TrpResources& texts = GetResourcesInstance();
            const QString specific = QStringLiteral("prop") + name + u'.' + component->ScriptClass().Name;
            const QString text = texts.Get(specific);
            // Get returns the key itself when it has no text, so a class-specific hint is used
            // when one exists and the plain property hint otherwise.
            descrL_->setText(text != specific ? text : texts.Get(QString(QStringLiteral("prop") + name)));
        }
    }
    PlaceEditControls();
}

void TrpObjectInspector::FitSplitterToNames()
{
    splitterPlaced_ = false;
    FormResize();
}

int TrpObjectInspector::NamesWidth() const
{
    // Names start 13 pixels in (after the expand box), 12 more per level, as the grid draws them.
    const int off = HighDpi(this) ? 2 : 0;
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics plainMetrics(font());
    const QFontMetrics boldMetrics(bold);
    int widest = 0;
    for (int row = 0; row < VisibleRowCount(); ++row) {
        const int level = RowLevel(row);
        const QString name = RowName(row);
        const QFontMetrics& metrics = BoldName(name, level) ? boldMetrics : plainMetrics;
        // Example at normal dpi: a level-1 name 40 pixels wide needs 12 + 0 + 13 + 40 + 2 = 67
        // pixels.
        widest = std::max(widest, level * (off + 12) + off + 13 + metrics.horizontalAdvance(name) + 2);
    }
    return widest;
}

void TrpObjectInspector::SetSplitterPos(int pos)
{
    // A border placed by hand is not refitted by FormResize until FitSplitterToNames clears the
    // flag.
    splitterPlaced_ = true;
    splitterPos_ = pos;
    PlaceEditControls();
}

int TrpObjectInspector::Splitter1Pos() const
{
    // The position is the hint panel's height; SetSplitter1Pos gives the rest of the splitter to
    // the grid.
    return hintPanel_->height();
}

void TrpObjectInspector::SetSplitter1Pos(int height)
{
    const int total = splitter1_->height();
    splitter1_->setSizes({std::max(0, total - height), height});
}

// ---------------------------------------------------------------------------------------------
// Layout

void TrpObjectInspector::FormResize()
{
    const int width = this->width();
    // Children are placed by hand: the combo on top, the tabs 4 pixels below it, and the splitter
    // overlapping the tab bar's last pixel.
    objectsCB_->setGeometry(0, 0, width, objectsCB_->sizeHint().height());
    const int tabsTop = objectsCB_->height() + 4;
    const int tabsHeight = HighDpi(this) ? 26 : 22;
    tabs_->setGeometry(0, tabsTop, width, tabsHeight);
    const int backTop = tabsTop + tabsHeight - 1;
    splitter1_->setGeometry(0, backTop, width, std::max(0, height() - backTop));
    const int panelWidth = box_->viewport()->width();
    // The panel is at least one pixel tall even with no rows.
    panel_->resize(panelWidth, std::max(VisibleRowCount() * rowHeight_, 1));
    pb_->setGeometry(0, 0, panelWidth, VisibleRowCount() * rowHeight_);
    // Until someone places the border: half the grid, or as much more as the names need while
    // the values keep their room.
    if (!splitterPlaced_)
        splitterPos_ = std::max(panelWidth / 2, std::min(NamesWidth(), panelWidth - kFittedValueWidth));
    PlaceEditControls();
}

void TrpObjectInspector::PlaceEditControls()
{
    // While disabled nothing moves; EnableUpdate places the controls when it clears the flag.
    if (disableUpdate_)
        return;
    if (itemIndex_ < 0) {
        editPanel_->hide();
        comboPanel_->hide();
        edit1_->hide();
        pb_->update();
        return;
    }
    // updatingPB_ makes PaintGrid skip paints while the controls move.
    updatingPB_ = true;
    const TrpPropertyAttributes attributes = RowAttributes(itemIndex_);
    const int top = itemIndex_ * rowHeight_;
    const int pbWidth = pb_->width();
    int editWidth = pbWidth - splitterPos_ - 2;
    editPanel_->setVisible((attributes & paDialog) != 0);
    comboPanel_->setVisible((attributes & paValueList) != 0);
    edit1_->setReadOnly((attributes & paReadOnly) != 0);
    // isVisibleTo the panel is used because isVisible would be false while the inspector itself is
    // hidden.
    for (QWidget* panel : {editPanel_, comboPanel_})
        if (panel->isVisibleTo(panel_)) {
            panel->setGeometry(pbWidth - kButtonSize, top, kButtonSize, rowHeight_ - 1);
            panel->findChild<QToolButton*>()->setGeometry(0, 0, kButtonSize, rowHeight_ - 1);
            editWidth -= kButtonSize;
        }
    // The edit is refilled from the row's value, so any text not yet stored is replaced; callers
    // store it first.
    edit1_->setText(RowValue(itemIndex_));
    edit1_->setModified(false);
    edit1_->setGeometry(splitterPos_ + 2, top + 1, std::max(editWidth, 0), rowHeight_ - 2);
    edit1_->show();
    edit1_->selectAll();
    updatingPB_ = false;
    QScrollBar* bar = box_->verticalScrollBar();
    const int bottom = top + 1 + rowHeight_;
    // Scrolls just enough to show the row. Example: a 100-pixel viewport at 0 and a 16-pixel row
    // at 120 give bottom 137, so the bar moves to 37.
    if (bottom > bar->value() + box_->viewport()->height())
        bar->setValue(bottom - box_->viewport()->height());
    if (top < bar->value())
        bar->setValue(top - 1);
    pb_->update();
}

void TrpObjectInspector::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TrpObjectInspector::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormResize();
}

void TrpObjectInspector::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A floating inspector losing activation stores the typed text by re-selecting its row.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !disableUpdate_ && itemIndex_ >= 0)
        Guard([&] { SetItemIndex(itemIndex_); });
}

// ---------------------------------------------------------------------------------------------
// Painting

void TrpObjectInspector::PaintGrid(QPainter& target)
{
    // The grid is drawn into an image and copied at once; the selected row is drawn last so its
    // filled name cell lies on top. While disableUpdate_ is set only the background is drawn.
    if (updatingPB_)
        return;
    QImage image(pb_->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(box_->palette().color(QPalette::Base));
    {
        QPainter painter(&image);
        painter.setFont(font());
        if (!disableUpdate_) {
            for (int row = 0; row < VisibleRowCount(); ++row)
                if (row != itemIndex_)
                    DrawRow(painter, row, false);
            if (itemIndex_ >= 0)
                DrawRow(painter, itemIndex_, true);
        }
    }
    target.drawImage(0, 0, image);
}

void TrpObjectInspector::DrawRow(QPainter& painter, int row, bool selected)
{
    const int off = HighDpi(this) ? 2 : 0;
    const int top = row * rowHeight_;
    TrpPropertyItem* item = RowItem(row);
    TrpPropertyEditor* editor = item->Editor();
    const bool hasSub = item->SubProperty() != nullptr;
    // A row with sub-properties starts 12 pixels further left and its box moves the name 12 right,
    // so names line up: with no offset both start at level times 12 plus 13.
    const int indent = hasSub ? off + 1 : off + 13;
    editor->SetItemHeight(rowHeight_);
    const QColor face = palette().color(QPalette::Button);
    painter.setPen(face);
    painter.drawLine(0, top + rowHeight_ - 1, pb_->width(), top + rowHeight_ - 1);
    // The selected row's name cell is filled; other rows get the divider at the splitter.
    if (selected)
        painter.fillRect(QRect(0, top, splitterPos_, rowHeight_ - 1), face);
    else
        painter.drawLine(splitterPos_ - 1, top, splitterPos_ - 1, top + rowHeight_ - 1);

    const int level = RowLevel(row);
    int x = level * (off + 12) + indent;
    const int y = top + 1;
    if (hasSub) {
        painter.setPen(Qt::gray);
        painter.setBrush(Qt::white);
        // A 9-pixel box with a minus sign; a collapsed item also gets the vertical stroke that
        // makes it a plus.
        painter.drawRect(QRect(QPoint(x + 1, y + off + 2), QPoint(x + 9, y + off + 10)));
        painter.setPen(Qt::black);
        painter.drawLine(x + 3, y + off + 6, x + 7, y + off + 6);
        if (!item->Expanded())
            painter.drawLine(x + 5, y + off + 4, x + 5, y + off + 8);
        painter.setBrush(Qt::NoBrush);
        x += off + 12;
    }
    const QString name = editor->GetName();
    QFont nameFont = font();
    nameFont.setBold(BoldName(name, level));
    painter.setFont(nameFont);
    painter.setPen(palette().color(QPalette::Text));
    painter.save();
    // The name is clipped at the splitter; GridMouseMove shows the whole of it as a hint.
    painter.setClipRect(QRect(0, top, splitterPos_, rowHeight_ - 1));
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), name);
    painter.restore();
    painter.setFont(font());
    // The selected row's value is not drawn because the edit shows it.
    if (!selected) {
        painter.setPen(QColor(0, 0, 0x80));
        if (editor->GetAttributes() & paOwnerDraw) {
            painter.save();
            const QRect cell(QPoint(splitterPos_ + 2, y), QPoint(pb_->width() - 1, (row + 1) * rowHeight_));
            painter.setClipRect(cell);
            // Owner-drawn editors paint inside the value cell; their errors are ignored so the
            // grid still paints.
            ReportServices::Guarded([&] { editor->OnDrawItem(painter, cell); }, [](const QString&, const QString&) {});
            painter.restore();
        } else {
            painter.drawText(QPoint(splitterPos_ + 2, y + painter.fontMetrics().ascent()), RowValue(row));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Changes

void TrpObjectInspector::CommitRowValue(int row, const QString& text)
{
    TrpPropertyItem* item = RowItem(row);
    if (item == nullptr)
        return;
    // On failure the user sees the message, the edit goes back to the stored value, and OnModify
    // is not called.
    try {
        item->Editor()->SetValue(text);
    } catch (const std::exception& error) {
        ErrorMessageBox(QString::fromUtf8(error.what()));
        edit1_->setText(RowValue(row));
        edit1_->setModified(false);
        return;
    }
    NotifyModified();
    pb_->update();
}

void TrpObjectInspector::NotifyModified()
{
    // The combo entry is refreshed because the change may have renamed the single selected object.
    if (selectedObjects_.size() == 1) {
        ScriptObject* object = selectedObjects_.front();
        const int index = objectsCB_->findData(QVariant::fromValue(static_cast<void*>(object)));
        if (index >= 0) {
            updatingObjectsCB_ = true;
            objectsCB_->setItemText(index, EntryText(object));
            objectsCB_->setCurrentIndex(index);
            updatingObjectsCB_ = false;
        }
    }
    if (OnModify)
        OnModify();
}

void TrpObjectInspector::EllipsisAction()
{
    TrpPropertyItem* item = RowItem(itemIndex_);
    if (item == nullptr)
        return;
    // Edit returns true when something changed; the row is then read again.
    if (item->Editor()->Edit()) {
        SetItemIndex(itemIndex_);
        NotifyModified();
    }
}

void TrpObjectInspector::DropDown()
{
    const auto closed = TrpPopupForm::LastCloseTime();
    // A press within 100 ms of the popup closing is the click that closed it, so it only clears
    // the flag instead of reopening.
    if (popupLBVisible_ && closed &&
        clock_.SteadyNow() - *closed < std::chrono::milliseconds(100)) {
        popupLBVisible_ = false;
        edit1_->setFocus();
        return;
    }
    TrpPropertyItem* item = RowItem(itemIndex_);
    if (item == nullptr)
        return;
    TrpPropertyEditor* editor = item->Editor();
    if (popupForm_ != nullptr)
        delete popupForm_.data();
    // The popup is built anew each time, and no popup appears when the editor has no values.
    popupForm_ = new TrpPopupForm(this, clock_);
    popupForm_->setObjectName(QStringLiteral("PopupForm"));
    popupLB_ = new QListWidget(popupForm_);
    popupLB_->setObjectName(QStringLiteral("PopupLB"));
    popupLB_->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(popupForm_);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(popupLB_);
    editor->SetItemHeight(rowHeight_);
    editor->GetValues();
    if (editor->Values().isEmpty()) {
        delete popupForm_.data();
        return;
    }
    const bool ownerDraw = (editor->GetAttributes() & paOwnerDraw) != 0;
    int widest = 0;
    const QFontMetrics metrics(font());
    for (const QString& value : editor->Values()) {
        auto* entry = new QListWidgetItem(value, popupLB_);
        entry->setSizeHint(QSize(0, rowHeight_));
        if (ownerDraw) {
            // The editor draws the entry (a colour swatch); the list shows the picture.
            QImage picture(200, rowHeight_, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            painter.setFont(font());
            // The editor draws into the first rowHeight_-pixel square only, which becomes the
            // entry's icon.
            editor->OnDrawLBItem(painter, popupLB_->count() - 1, QRect(0, 0, rowHeight_, rowHeight_), false);
            entry->setIcon(QIcon(QPixmap::fromImage(picture.copy(0, 0, rowHeight_, rowHeight_))));
        }
        widest = std::max(widest, metrics.horizontalAdvance(value));
    }
    // The entry matching the edit's current text starts selected.
    const QList<QListWidgetItem*> current = popupLB_->findItems(edit1_->text(), Qt::MatchExactly);
    if (!current.isEmpty())
        popupLB_->setCurrentItem(current.front());
    // The list is as wide as its widest entry plus 8, plus the editor's extra size when
    // owner-drawn and a scroll bar's width beyond 8 entries.
    int width = widest + 8 + (ownerDraw ? editor->GetExtraLBSize() : 0);
    const int rows = std::min<int>(8, popupLB_->count());
    if (popupLB_->count() > 8)
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int valueColumn = pb_->width() - splitterPos_;
    const QPoint editLeft = edit1_->mapToGlobal(QPoint(0, edit1_->height()));
    int x = 0;
    // Example: with a 120-pixel value column and a 68-pixel list the popup widens to 121 and
    // starts 3 pixels left of the edit; a wider list is right-aligned to the value column instead.
    if (valueColumn > width) {
        x = editLeft.x() - 3;
        width = valueColumn + 1;
    } else {
        x = editLeft.x() + valueColumn - width - 2;
    }
    const int height = rowHeight_ * rows + 2;
    int y = editLeft.y();
    if (x < 0)
        x = 0;
    // A popup that would run off the bottom of the screen is moved up to end there.
    if (QScreen* screen = this->screen())
        if (y + height > screen->geometry().bottom())
            y = screen->geometry().bottom() - height;
    popupForm_->setGeometry(x, y, width, height);
    connect(popupLB_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* entry) { Guard([&] { PickFromList(entry->text()); }); });
    // Showing the popup can move focus and activation; with disableUpdate_ set, the focus and
    // activation handlers do not store the edit's text meanwhile.
    disableUpdate_ = true;
    popupLBVisible_ = true;
    popupForm_->show();
    disableUpdate_ = false;
}

void TrpObjectInspector::PickFromList(const QString& text)
{
    edit1_->setText(text);
    if (popupForm_ != nullptr) {
        popupForm_->SetModalResult(1);
        popupForm_->hide();
        // deleteLater, since this runs inside a signal of the popup's own list.
        popupForm_->deleteLater();
    }
    popupLBVisible_ = false;
    edit1_->setFocus();
    edit1_->selectAll();
    // The pick is stored at once and the row read back, so the edit shows the value as the
    // property now holds it.
    CommitRowValue(itemIndex_, text);
    PlaceEditControls();
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

void TrpObjectInspector::HideHint()
{
    hintWindow_->hide();
}

void TrpObjectInspector::GridMouseDown(QMouseEvent* event)
{
    // Cleared on each press so only a press that toggled an expand box blocks the double-click.
    disableDblClick_ = false;
    if (VisibleRowCount() == 0)
        return;
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    // A press between 3 pixels left and 1 pixel right of the border starts dragging the splitter.
    if (splitterPos_ - 4 < x && x < splitterPos_ + 2) {
        down_ = true;
        return;
    }
    const int row = y / rowHeight_;
    TrpPropertyItem* item = RowItem(row);
    if (item == nullptr)
        return;
    // The first 15 pixels of a TrpBooleanProperty's value call its Edit straight away, without
    // selecting the row.
    if (x > splitterPos_ && x < splitterPos_ + 15 && item->Editor()->ClassName() == QStringLiteral("TrpBooleanProperty")) {
        try {
            item->Editor()->Edit();
        } catch (const std::exception& error) {
            ErrorMessageBox(QString::fromUtf8(error.what()));
            return;
        }
        NotifyModified();
        if (row == itemIndex_)
            PlaceEditControls();
        pb_->update();
        return;
    }
    SetItemIndex(row);
    edit1_->setFocus();
    // Remembered so that eventFilter can treat a second press on the edit soon after as a
    // double-click.
    rowClickTime_ = clock_.SteadyNow();
    const int level = RowLevel(row);
    // The expand box zone is 13 pixels from level times 12; disableDblClick_ keeps the second
    // click of a double-click from toggling it back.
    if (item->SubProperty() != nullptr && level * 12 < x && x < level * 12 + 13) {
        item->SetExpanded(!item->Expanded());
        BuildRows();
        FormResize();
        disableDblClick_ = true;
    }
}

void TrpObjectInspector::GridMouseMove(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    const int y = event->position().toPoint().y();
    if (down_) {
        // While dragging, the border follows the mouse only inside the margins and counts as
        // placed by hand.
        if (x > kSplitterMargin && x < pb_->width() - kSplitterMargin) {
            splitterPos_ = x;
            splitterPlaced_ = true;
            PlaceEditControls();
        }
        return;
    }
    pb_->setCursor(splitterPos_ - 4 < x && x < splitterPos_ + 2 ? Qt::SplitHCursor : Qt::ArrowCursor);
    const int row = y / rowHeight_;
    if (x <= 12 || RowItem(row) == nullptr) {
        HideHint();
        return;
    }
    const int level = RowLevel(row);
    QString text;
    int available = 0;
    int start = 0;
    // Right of the border the value is checked; the selected row gets 1000 pixels, so only very
    // long values show a hint there. Left of it the name is checked against the room after its
    // indent.
    if (x > splitterPos_ - 4) {
        text = RowValue(row);
        available = row == itemIndex_ ? 1000 : pb_->width() - splitterPos_;
        start = splitterPos_ + 1;
    } else {
        text = RowName(row);
        available = splitterPos_ - (level * 12 + 12);
        start = level * 12 + 12;
    }
    const QFontMetrics metrics(font());
    if (metrics.horizontalAdvance(text) > available) {
        hintWindow_->setText(text);
        hintWindow_->adjustSize();
        hintWindow_->move(pb_->mapToGlobal(QPoint(start - 2, row * rowHeight_ - 2)));
        hintWindow_->show();
    } else {
        HideHint();
    }
}

void TrpObjectInspector::GridMouseUp()
{
    down_ = false;
}

void TrpObjectInspector::GridDoubleClick()
{
    // A double-click that toggled an expand box on its first click does nothing more.
    if (disableDblClick_)
        return;
    TrpPropertyItem* item = RowItem(itemIndex_);
    // Double-clicking a row with sub-properties opens or closes it.
    if (item != nullptr && item->SubProperty() != nullptr) {
        item->SetExpanded(!item->Expanded());
        BuildRows();
        FormResize();
    }
}

bool TrpObjectInspector::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == comboBtn_ && event->type() == QEvent::MouseButtonPress) {
        // The press that closed the list must not open it again.
        const auto closed = TrpPopupForm::LastCloseTime();
        if (popupLBVisible_ && closed && clock_.SteadyNow() - *closed < std::chrono::milliseconds(100)) {
            popupLBVisible_ = false;
            edit1_->setFocus();
            return true;
        }
        popupLBVisible_ = false;
    }
    // The edit appears under the mouse after the row click, so the second press of a
    // double-click reaches it as a press or, on some platforms, only as the double-click.
    if (watched == edit1_ &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const auto sinceClick = clock_.SteadyNow() - rowClickTime_;
        // Every row's editor acts on the double-click, not only the rows with a dialog: a list
        // steps to its next choice and an event opens or creates its handler in the script.
        if (sinceClick < std::chrono::milliseconds(QApplication::doubleClickInterval())) {
            rowClickTime_ = {};
            Guard([&] { EllipsisAction(); });
            return true;
        }
    }
    // Keys the filter takes never reach the line edit; a key it leaves returns false and reaches
    // the edit as usual.
    if (watched == edit1_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Example: a 160-pixel viewport with 16-pixel rows pages by 10 rows.
        const int pageRows = std::max(1, box_->viewport()->height() / rowHeight_);
        bool handled = true;
        Guard([&] {
            switch (key->key()) {
            // Escape drops the typed text and shows the stored value again.
            case Qt::Key_Escape:
                edit1_->setText(RowValue(itemIndex_));
                edit1_->setModified(false);
                edit1_->selectAll();
                break;
            case Qt::Key_Up:
                if (itemIndex_ > 0)
                    SetItemIndex(itemIndex_ - 1);
                break;
            case Qt::Key_Down:
                if (itemIndex_ < VisibleRowCount() - 1)
                    SetItemIndex(itemIndex_ + 1);
                break;
            case Qt::Key_PageUp:
                SetItemIndex(std::max(0, itemIndex_ - pageRows));
                break;
            case Qt::Key_PageDown:
                // SetItemIndex clamps a page past the end to the last row.
                SetItemIndex(itemIndex_ + pageRows);
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // A row with a dialog opens its editor on Enter instead of storing the text.
                if (RowAttributes(itemIndex_) & paDialog) {
                    EllipsisAction();
                } else if (edit1_->isModified()) {
                    edit1_->setModified(false);
                    CommitRowValue(itemIndex_, edit1_->text());
                    PlaceEditControls();
                }
                edit1_->selectAll();
                break;
            default:
                // Cut, paste and copy are done here by hand, including the Shift+Delete,
                // Shift+Insert and Ctrl+Insert forms, since the context menu is off.
                if (key == QKeySequence::Cut || (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ShiftModifier)) {
                    edit1_->cut();
                } else if (key == QKeySequence::Paste ||
                           (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ShiftModifier)) {
                    edit1_->paste();
                } else if (key == QKeySequence::Copy ||
                           (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ControlModifier)) {
                    edit1_->copy();
                } else {
                    handled = false;
                }
            }
        });
        return handled;
    }
    return QWidget::eventFilter(watched, event);
}

void TrpObjectInspector::keyPressEvent(QKeyEvent* event)
{
    // Keys the inspector does not use go to the designer window's key handler.
    if (QWidget* owner = parentWidget()) {
        // The event goes to the parent and is not passed on to QWidget.
        QCoreApplication::sendEvent(owner, event);
        return;
    }
    QWidget::keyPressEvent(event);
}
