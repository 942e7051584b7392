/*
 * Shows the designer's report as a tree in a tool window: the report, its pages, bands and
 * objects, each node with an image picked by the object's kind or by its class in the object
 * registry. UpdateItems rebuilds the whole tree and fills two parallel vectors, components_ and
 * nodes_, whose equal indexes pair an object with its node; UpdateSelection and TreeChange use
 * them to map between designer selection and current node. The updating_ flag keeps the tree's own
 * current-item signals, raised while rebuilding or while following the designer, from being sent
 * back as a user's choice.
 */
#include "rpReportTree.h"

#include "report/core/Services.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpDsgnIntf.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Fixed image indexes for the report and page kinds and for bands; other objects take theirs from
// the registry.
constexpr int kReportImage = 34;
constexpr int kReportPageImage = 35;
constexpr int kDialogPageImage = 36;
constexpr int kDataPageImage = 37;
constexpr int kBandImage = 40;

// The order matters: a data page is tested before the dialog and general page checks, and a dialog
// page before the general page check. Any other object gets its registered class's button image,
// or -1 when the class is not in the registry.
int ImageIndexOf(const TrpComponent& object)
{
    if (object.IsReport())
        return kReportImage;
    if (dynamic_cast<const TrpDataPage*>(&object) != nullptr)
        return kDataPageImage;
    if (object.IsDialogPage())
        return kDialogPageImage;
    if (object.IsPage())
        return kReportPageImage;
    if (object.IsBand())
        return kBandImage;
    const TrpObjectItem* item = GetObjectRegistry().FindClass(&object.ScriptClass());
    return item != nullptr ? item->ButtonImageIndex : -1;
}

// The tree of the window. A press on a node makes the designer select the node's object at
// once, and the designer then scrolls that node to the top of the tree (rebuilding the tree when
// the object lies on another page) before the press is done: the view would go on to mark the
// node that has come under the mouse. The node the press chose stays the marked one.
class ReportTreeView : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        QTreeWidget::mousePressEvent(event);
        const QModelIndex current = currentIndex();
        // The current index is the node the press made current, which the designer's
        // setCurrentItem keeps; ClearAndSelect makes that the only marked row.
        if (current.isValid() && selectionModel() != nullptr)
            selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

} // namespace

// The report is read once, here; with a null designer the tree stays empty and selection handling
// does nothing.
TrpReportTreeForm::TrpReportTreeForm(TrpCustomDesigner* designer, QWidget* parent)
    : QWidget(parent, Qt::Tool), designer_(designer), report_(designer != nullptr ? designer->Report() : nullptr)
{
    setObjectName(QStringLiteral("TrpReportTreeForm"));
    resize(179, 319);
    setWindowTitle(GetResourcesInstance().GetResourceTextById(2200));
    tree_ = new ReportTreeView(this);
    tree_->setObjectName(QStringLiteral("Tree"));
    tree_->setHeaderHidden(true);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setIndentation(19);
    tree_->setRootIsDecorated(false);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter lets Delete reach eventFilter before the tree handles it.
    tree_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
        // An error raised while passing the choice to the designer is shown in a message box
        // instead of leaving the signal handler.
        ReportServices::Guarded([this] { TreeChange(); },
                                [](const QString&, const QString& message) { ErrorMessageBox(message); });
    });
}

void TrpReportTreeForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each show rebuilds from the report, so changes made while the window was hidden appear.
    UpdateItems();
}

void TrpReportTreeForm::SetColor_(const QColor& color)
{
    QPalette palette = tree_->palette();
    palette.setColor(QPalette::Base, color);
    tree_->setPalette(palette);
    UpdateItems();
}

void TrpReportTreeForm::UpdateItems()
{
    // Clearing the tree changes its current item, which would otherwise reach TreeChange and empty
    // the designer's selection. The old value is restored rather than cleared, so a caller's own
    // guard stays in force.
    const bool wasUpdating = updating_;
    updating_ = true;
    tree_->setUpdatesEnabled(false);
    tree_->clear();
    components_.clear();
    nodes_.clear();
    if (report_ != nullptr)
        AddObject(report_, nullptr);
    tree_->expandAll();
    tree_->setUpdatesEnabled(true);
    updating_ = wasUpdating;
    // Runs after the flag is restored; UpdateSelection sets its own guard.
    UpdateSelection();
}

// Depth first, pushing to components_ and nodes_ together so both keep the same index. With
// dontEditInternalDatasets_ set, a data page and everything under it are left out; otherwise only
// its dialog components, with their subtrees, are added.
void TrpReportTreeForm::AddObject(TrpComponent* object, QTreeWidgetItem* parent)
{
    const bool dataPage = dynamic_cast<TrpDataPage*>(object) != nullptr;
    if (dataPage && dontEditInternalDatasets_)
        return;
    auto* node = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    node->setText(0, object->IsReport() ? QStringLiteral("Report") : object->Name());
    const int image = ImageIndexOf(*object);
    const QImage picture = image >= 0 ? ObjectImage(image) : QImage();
    if (!picture.isNull())
        node->setIcon(0, QIcon(QPixmap::fromImage(picture)));
    // The image index, -1 when there is none, is kept on the node.
    node->setData(0, Qt::UserRole, image);
    components_.push_back(object);
    nodes_.push_back(node);
    for (TrpComponent* child : object->Objects()) {
        if (dataPage && dynamic_cast<TrpDialogComponent*>(child) == nullptr)
            continue;
        AddObject(child, node);
    }
}

// Only the first selected object is followed; when it has no node, the current node stays as it
// was.
void TrpReportTreeForm::UpdateSelection()
{
    if (designer_ == nullptr || designer_->SelectedObjects().empty())
        return;
    const bool wasUpdating = updating_;
    updating_ = true;
    TrpComponent* first = designer_->SelectedObjects().front().data();
    for (size_t i = 0; i < components_.size(); ++i)
        if (components_[i] == first) {
            tree_->setCurrentItem(nodes_[i]);
            tree_->scrollToItem(nodes_[i], QAbstractItemView::PositionAtTop);
            break;
        }
    updating_ = wasUpdating;
}

// The designer's selection is replaced by the current node's object; with no current node the
// selection ends empty, and listeners are told either way.
void TrpReportTreeForm::TreeChange()
{
    if (updating_ || designer_ == nullptr)
        return;
    auto& selection = designer_->SelectedObjects();
    selection.clear();
    QTreeWidgetItem* current = tree_->currentItem();
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i] == current)
            selection.emplace_back(components_[i]);
    if (OnSelectionChanged)
        OnSelectionChanged(this);
}

// Delete is taken from the tree only when OnWorkspaceKey is set, and consumed so the tree does not
// act on it as well; other keys pass on.
bool TrpReportTreeForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && OnWorkspaceKey) {
            ReportServices::Guarded([&] { OnWorkspaceKey(key); },
                                    [](const QString&, const QString& message) { ErrorMessageBox(message); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
