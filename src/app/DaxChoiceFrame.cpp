/*
 * A dialog for picking which items are included and in what order. TDataListView is a one-column
 * table that only accepts drags from itself and reports the row a drop lands on. The form keeps
 * the order as a vector of ids and the choice as a 32-bit mask. FillList writes order_ and mask_
 * into the rows, and ReadList reads the rows back. The refreshing_ flag stops the item-changed
 * signal, the drop handler and the tristate box's click from re-entering one another while the
 * rows are being rewritten.
 */
#include "DaxChoiceFrame.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Rows keep their id in a role of their own, so the text can change without losing which item the
// row stands for.
constexpr int kIdRole = Qt::UserRole + 1; // the item id a row carries
} // namespace

TDataListView::TDataListView(QWidget* parent) : QTableWidget(0, 1, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Последовательность")});
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->hide();
    // Rows as high as a line of a report-view list: the header's own default, made for
    // editable cells, is nearly twice that, and the write-all dialog, sized for its twenty
    // items, then hid a third of them behind a scroll bar.
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // Lowered first, so the header's minimum cannot hold the rows above the size set on the next
    // line.
    verticalHeader()->setMinimumSectionSize(1);
    // For example, a 13-pixel font line and a 13-pixel indicator give rows 17 pixels high.
    verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height(), indicator) + 4);
    setShowGrid(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
}

// Drags from anywhere else are refused, so the list can only be reordered, never filled from
// outside.
void TDataListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDataListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDataListView::dropEvent(QDropEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // rowAt gives -1 below the last row, and MoveSelectedBefore takes -1 as the end of the list.
    emit DroppedOnRow(rowAt(event->position().toPoint().y()));
    // The dialog has moved the rows; a move action would make the view remove its source rows.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// A click only toggles between checked and unchecked; the partial state is only ever set by
// UpdateAllParamsCheckBox.
void TAllParamsCheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// The dialog starts with the design's default order and every item chosen.
TDaxChoiceForm::TDaxChoiceForm(const Design& design, QWidget* parent)
    : QDialog(parent), order_(design.DefaultOrder), mask_(design.FullMask), fullMask_(design.FullMask),
      names_(design.Names)
{
    setObjectName(QString::fromUtf8(design.ObjectName));
    setWindowTitle(QString::fromUtf8(design.Caption));
    setFixedSize(design.ClientSize);

    GroupBox = new QGroupBox(QString::fromUtf8(design.BoxCaption), this);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    DataListView = new TDataListView(GroupBox);
    DataListView->setObjectName(QStringLiteral("DataListView"));
    AllParamsCheckBox = new TAllParamsCheckBox(QStringLiteral("Все данные"), GroupBox);
    AllParamsCheckBox->setObjectName(QStringLiteral("AllParamsCheckBox"));
    AllParamsCheckBox->setTristate(true);
    auto* boxLayout = new QVBoxLayout(GroupBox);
    boxLayout->addWidget(DataListView, 1);
    boxLayout->addWidget(AllParamsCheckBox);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setAutoDefault(false); // Return belongs to OK alone
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox, 1);
    layout->addLayout(buttons);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(DataListView, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) { DataListViewChange(); });
    connect(DataListView, &TDataListView::DroppedOnRow, this, &TDaxChoiceForm::DataListViewDragDrop);
    connect(AllParamsCheckBox, &QCheckBox::clicked, this, [this] { AllParamsCheckBoxClick(); });

    FormCreate();
}

std::string TDaxChoiceForm::ItemText(uint32_t id) const
{
    // An id with no name gets an empty row text instead of an out-of-range read.
    return id < names_.size() ? names_[id] : "";
}

void TDaxChoiceForm::FormCreate()
{
    // The re-entrance flag has been set since construction.
    FillList();
    // The flag is cleared before DataListViewChange, which would otherwise return at once and
    // leave the all-data box unset.
    refreshing_ = 0;
    DataListViewChange();
}

void TDaxChoiceForm::FillList()
{
    // Setting items raises the list's change signal, which must not read a half-filled list.
    if (!refreshing_) {
        BoolLock lock(refreshing_);
        FillRows();
        return;
    }
    FillRows();
}

void TDaxChoiceForm::FillRows()
{
    DataListView->clearContents();
    DataListView->setRowCount(static_cast<int>(order_.size()));
    for (size_t row = 0; row < order_.size(); ++row) {
        const uint32_t id = order_[row];
        auto* item = new QTableWidgetItem(QString::fromStdString(ItemText(id)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setData(kIdRole, id);
        // Ids of 32 and above have no bit in the mask and so always start unchecked; for example,
        // id 3 with mask 0b1000 is checked.
        item->setCheckState(id < 32 && ((mask_ >> id) & 1) != 0 ? Qt::Checked : Qt::Unchecked);
        DataListView->setItem(static_cast<int>(row), 0, item);
    }
}

// Rebuilds order_ and mask_ from the rows in the order they are shown. A row with no item is
// skipped, and a checked id of 32 or more keeps its place in the order but adds no bit.
void TDaxChoiceForm::ReadList()
{
    order_.clear();
    mask_ = 0;
    for (int row = 0; row < DataListView->rowCount(); ++row) {
        const QTableWidgetItem* item = DataListView->item(row, 0);
        if (!item)
            continue;
        const uint32_t id = item->data(kIdRole).toUInt();
        order_.push_back(id);
        if (item->checkState() == Qt::Checked && id < 32)
            mask_ |= 1u << id;
    }
}

void TDaxChoiceForm::DataListViewChange()
{
    // Rewriting the rows raises itemChanged for each item, and the guard skips these until the
    // rewrite is finished.
    if (refreshing_)
        return;
    BoolLock lock(refreshing_);
    ReadList();
    UpdateAllParamsCheckBox();
}

// For example, with fullMask_ 0x7: a mask of 0x5 gives partially checked, 0 gives unchecked, and
// 0x7 gives checked.
void TDaxChoiceForm::UpdateAllParamsCheckBox()
{
    Qt::CheckState state = Qt::PartiallyChecked;
    if (mask_ == 0)
        state = Qt::Unchecked;
    else if (mask_ == fullMask_)
        state = Qt::Checked;
    AllParamsCheckBox->setCheckState(state);
}

void TDaxChoiceForm::AllParamsCheckBoxClick()
{
    if (refreshing_)
        return;
    BoolLock lock(refreshing_);
    // clicked comes after nextCheckState, so the state read here is already the new one.
    mask_ = AllParamsCheckBox->checkState() == Qt::Checked ? fullMask_ : 0;
    // refreshing_ is already set here, so FillList fills the rows without locking again, and the
    // item changes do not feed back into ReadList.
    FillList();
}

void TDaxChoiceForm::DataListViewDragDrop(int row)
{
    MoveSelectedBefore(row);
}

// Moves the selected rows, keeping their relative order, in front of the drop row. For example,
// with rows A B C D E, B and D selected and a drop on D, the target passes on to E, and the result
// is A C B D E.
void TDaxChoiceForm::MoveSelectedBefore(int row)
{
    std::vector<int> selected;
    for (const QModelIndex& index : DataListView->selectionModel()->selectedRows())
        selected.push_back(index.row());
    if (selected.empty())
        return;
    std::sort(selected.begin(), selected.end());
    const auto isSelected = [&selected](int r) { return std::binary_search(selected.begin(), selected.end(), r); };

    // A selected target would be taken out with the rows it is to receive.
    int target = row >= 0 && row < DataListView->rowCount() ? row : -1;
    while (target >= 0 && isSelected(target))
        target = target + 1 < DataListView->rowCount() ? target + 1 : -1;

    {
        BoolLock lock(refreshing_);
        // The item is held instead of its row number, because taking out earlier rows shifts that
        // number; its new row is looked up after the removal.
        const QTableWidgetItem* targetItem = target >= 0 ? DataListView->item(target, 0) : nullptr;
        std::vector<QTableWidgetItem*> moved;
        for (const int r : selected)
            moved.push_back(DataListView->takeItem(r, 0));
        // Rows are removed from the highest down, so the lower row numbers stay valid.
        for (auto r = selected.rbegin(); r != selected.rend(); ++r)
            DataListView->removeRow(*r);
        int at = targetItem ? DataListView->row(targetItem) : DataListView->rowCount();
        for (QTableWidgetItem* item : moved) {
            DataListView->insertRow(at);
            DataListView->setItem(at, 0, item);
            ++at;
        }
        DataListView->clearSelection();
    }
    // Runs after the lock is released, so the new order and checks reach order_, mask_ and the
    // all-data box.
    DataListViewChange();
}

void TDaxChoiceForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the main window.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    // A hidden owner has no useful place, so the dialog keeps the position the window system gives
    // it.
    if (owner && owner->isVisible())
        move(owner->frameGeometry().center() - rect().center());
}
