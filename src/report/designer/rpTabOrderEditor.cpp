/*
 * Shows the windowed dialog controls among one parent's children as a list and reorders both the
 * list and the parent's children with Up and Down. Showing picks the parent (the first live
 * selected object, else the designer's page), records every child in FOldOrder and lists only
 * controls that have a widget. Each swap through Exchange moves the two children in the parent,
 * moves the list row and then renumbers every listed control's tab order from its row. Hiding with
 * anything but OK walks FOldOrder to move the surviving children back to their recorded places.
 */
#include "rpTabOrderEditor.h"

#include "report/core/Services.h"
#include "report/model/rpClass.h"
#include "report/model/rpClass_services.h"
#include "report/model/ui/rpClass_dialogcontrol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each list item keeps its control here as a QObject pointer, read back by ControlOf.
constexpr int kControlRole = Qt::UserRole + 1;

TrpDialogControl* ControlOf(const QListWidgetItem* item)
{
    // A null item or one whose stored object is not a TrpDialogControl yields null, which Exchange
    // treats as nothing to swap.
    return item == nullptr ? nullptr : dynamic_cast<TrpDialogControl*>(item->data(kControlRole).value<QObject*>());
}

// Position of the child in the parent's object list, or -1 when it is not there.
int IndexIn(const TrpComponent* parent, const TrpComponent* child)
{
    const auto& objects = parent->Objects();
    const auto it = std::find(objects.begin(), objects.end(), child);
    return it == objects.end() ? -1 : static_cast<int>(it - objects.begin());
}

} // namespace

TrpTabOrderEditorForm::TrpTabOrderEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpOkCancelDialog(owner, designer, QStringLiteral("TrpTabOrderEditorForm"))
{
    setWindowTitle(QString());
    Label1 = new QLabel(QString(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ControlsLB = new QListWidget(this);
    ControlsLB->setObjectName(QStringLiteral("ControlsLB"));
    UpB = new QPushButton(QString(), this);
    UpB->setObjectName(QStringLiteral("UpB"));
    DownB = new QPushButton(QString(), this);
    DownB->setObjectName(QStringLiteral("DownB"));
    auto* buttons = OkCancelButtons();
    auto* side = new QVBoxLayout;
    side->addWidget(UpB);
    side->addWidget(DownB);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(ControlsLB, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(300, 280);
    DesignerDialogs::Captions({{this, 5400}, {Label1, 5401}, {UpB, 5402}, {DownB, 5403}});
    // Both buttons run their handler through Guard.
    connect(UpB, &QPushButton::clicked, this, [this] { Guard([this] { UpBClick(); }); });
    connect(DownB, &QPushButton::clicked, this, [this] { Guard([this] { DownBClick(); }); });
}

void TrpTabOrderEditorForm::Showing()
{
    // The first non-null selected object becomes the parent; with none, or with an empty
    // selection, the page is used.
    FParent = nullptr;
    if (Designer() != nullptr) {
        for (const auto& selected : Designer()->SelectedObjects())
            if (selected) {
                FParent = selected.data();
                break;
            }
        if (FParent == nullptr)
            FParent = Designer()->Page();
    }
    ControlsLB->clear();
    FOldOrder.clear();
    if (FParent == nullptr)
        return;
    // Every child goes into FOldOrder, even those not listed, so Cancel can restore the full
    // order.
    for (TrpComponent* child : FParent->Objects()) {
        FOldOrder.emplace_back(child);
        auto* control = dynamic_cast<TrpDialogControl*>(child);
        if (control == nullptr || control->Control() == nullptr)
            continue;
        auto* item = new QListWidgetItem(control->Name() + QStringLiteral(": ") + control->GetDescription(), ControlsLB);
        item->setData(kControlRole, QVariant::fromValue(static_cast<QObject*>(control)));
    }
    // On an empty list this selects nothing, and Up and Down then find no row to move.
    ControlsLB->setCurrentRow(0);
}

void TrpTabOrderEditorForm::UpBClick()
{
    const int row = ControlsLB->currentRow();
    if (row > 0)
        Exchange(row, row - 1);
}

void TrpTabOrderEditorForm::DownBClick()
{
    const int row = ControlsLB->currentRow();
    if (row >= 0 && row < ControlsLB->count() - 1)
        Exchange(row, row + 1);
}

void TrpTabOrderEditorForm::Exchange(int row, int other)
{
    // Either row may be out of range; item() then gives null and nothing moves.
    TrpDialogControl* moved = ControlOf(ControlsLB->item(row));
    TrpDialogControl* neighbour = ControlOf(ControlsLB->item(other));
    if (moved == nullptr || neighbour == nullptr || FParent == nullptr)
        return;
    const int from = IndexIn(FParent, moved);
    const int to = IndexIn(FParent, neighbour);
    if (from >= 0 && to >= 0) {
        // The first move takes the moved control to the neighbour's index; if the neighbour then
        // stands anywhere but the moved control's old index it is moved there, so the two children
        // trade places even with unlisted children between them.
        FParent->MoveObject(from, to);
        const int back = IndexIn(FParent, neighbour);
        const int place = from;
        if (back >= 0 && back != place)
            FParent->MoveObject(back, place);
    }
    // The row moves in the list whether or not the parent's order changed, and the tab orders
    // follow the list.
    QListWidgetItem* item = ControlsLB->takeItem(row);
    ControlsLB->insertItem(other, item);
    ControlsLB->setCurrentRow(other);
    Renumber();
}

void TrpTabOrderEditorForm::Renumber()
{
    // Two passes, so that no two controls ever share a tab order on the way.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < ControlsLB->count(); ++i) {
            if (TrpDialogControl* control = ControlOf(ControlsLB->item(i))) {
                // With three controls the first pass gives 1000, 1001 and 1002, the second 0, 1
                // and 2; OnRenumbered is called after each single change.
                control->SetTabOrder(i + (pass == 0 ? 1000 : 0));
                if (OnRenumbered)
                    OnRenumbered();
            }
        }
    }
}

void TrpTabOrderEditorForm::Hiding(int result)
{
    if (result == mrOk || FParent == nullptr)
        return;
    // Back to the old order: each remembered child in turn to its old place.
    int place = 0;
    // Example: old order A, B, C and now C, A, B: A moves from 1 to 0, B is already at 1, C is
    // already at 2. Deleted children are skipped without taking a place.
    for (const auto& child : FOldOrder) {
        if (!child)
            continue;
        const int now = IndexIn(FParent, child.data());
        if (now >= 0) {
            if (now != place)
                FParent->MoveObject(now, place);
            ++place;
        }
    }
}
