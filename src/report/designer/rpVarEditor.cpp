/*
 * Edits a working copy of the report's variables, copied in at construction and copied back only
 * when the dialog closes with OK. The tree has one root, then categories, then variables; a
 * category's stored name carries a leading blank that its shown text drops. The expression box
 * shows the current variable's value, and its text is written back into the working copy when the
 * tree selection leaves that variable, so every action that must see finished edits selects the
 * root first. FUpdating is raised around changes the code makes itself, so the tree and box signal
 * handlers ignore them. An embedded data tree supplies field names to the box by double-click or
 * drag and drop.
 */
#include "rpVarEditor.h"

#include "rpDataTree.h"
#include "rpDsgnImages.h"
#include "rpStringsEditor.h"

#include "report/core/ScopeGuard.h"
#include "report/core/Services.h"
#include "report/model/rpClass_ini.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"
#include "report/model/rpVariables.h"
#include "report/script/ui/ChoiceBoxes.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Stored under kKindRole on every node; the root is the only kRootNode.
enum NodeKind { kRootNode, kCategoryNode, kVariableNode };
constexpr int kKindRole = Qt::UserRole + 1;
// For example, the category "Totals" is stored as " Totals" and shown as "Totals".
constexpr int kNameRole = Qt::UserRole + 2; // the stored name, a category's with its blank
// Renaming cuts the typed text to this length, and the list editor cuts variable names to it.
constexpr int kMaxName = 255;

// The data tree's last position, kept across instances of this dialog: saved on Hiding and handed
// back on the next Showing.
QPoint gLastPosition;
bool gHasLastPosition = false;

QIcon Image(int index)
{
    const auto& images = MainButtonImages();
    // An index at or past the end of the image list yields an empty icon.
    return index < static_cast<int>(images.size()) ? QIcon(QPixmap::fromImage(images[index])) : QIcon();
}

QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, NodeKind kind, const QString& storedName)
{
    auto* node = new QTreeWidgetItem(parent);
    node->setData(0, kKindRole, kind);
    node->setData(0, kNameRole, storedName);
    // A category's shown text drops the stored leading blank.
    node->setText(0, kind == kCategoryNode ? storedName.mid(1) : storedName);
    node->setIcon(0, Image(kind == kVariableNode ? 80 : 66));
    // Editable only through editItem, since the tree has no edit triggers.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

int KindOf(const QTreeWidgetItem* node)
{
    // Null gives -1, which matches no node kind.
    return node == nullptr ? -1 : node->data(0, kKindRole).toInt();
}

QString FileFilter(int id)
{
    // The id is turned into the text key of the filter string.
    return DesignerDialogs::QtFilter(DesignerDialogs::Text(QString::number(id)));
}

} // namespace

TrpVarEditorForm::TrpVarEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpDesignerDialog(owner, designer, QStringLiteral("TrpVarEditorForm")), FVariables(std::make_unique<TrpVariables>())
{
    setWindowTitle(QString());
    setSizeGripEnabled(true);
    FReport = designer != nullptr ? designer->Report() : nullptr;
    // With no report, the dialog edits an empty collection that is never copied anywhere.
    if (FReport != nullptr)
        FVariables->Assign(FReport->Variables());

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    NewCategoryB = DesignerDialogs::ToolButton(ToolBar, "NewCategoryB", 65, 2901, QString());
    NewVarB = DesignerDialogs::ToolButton(ToolBar, "NewVarB", 67, 2902, QString());
    EditB = DesignerDialogs::ToolButton(ToolBar, "EditB", 68, 2903, QString());
    DeleteB = DesignerDialogs::ToolButton(ToolBar, "DeleteB", 81, 2904, QString());
    EditListB = DesignerDialogs::ToolButton(ToolBar, "EditListB", 69, 2905, QString());
    ToolBar->addSeparator();
    LoadB = DesignerDialogs::ToolButton(ToolBar, "LoadB", 1, 2906, QString());
    SaveB = DesignerDialogs::ToolButton(ToolBar, "SaveB", 2, 2907, QString());
    ToolBar->addSeparator();
    CancelB = DesignerDialogs::ToolButton(ToolBar, "CancelB", 55, 2, QString());
    OkB = DesignerDialogs::ToolButton(ToolBar, "OkB", 56, 1, QStringLiteral("OK"));

    Splitter2 = new QSplitter(Qt::Horizontal, this);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter1 = new QSplitter(Qt::Vertical, Splitter2);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    VarTree = new QTreeWidget(Splitter1);
    VarTree->setObjectName(QStringLiteral("VarTree"));
    VarTree->setHeaderHidden(true);
    VarTree->setRootIsDecorated(false);
    // Renaming therefore starts only from EditBClick (its button, Enter or F2).
    VarTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The filter handles the tree's keys, drops on the expression box and resizes of Panel.
    VarTree->installEventFilter(this);
    ExprPanel = new QWidget(Splitter1);
    ExprPanel->setObjectName(QStringLiteral("ExprPanel"));
    auto* exprLabel = new QLabel(u' ' + DesignerDialogs::Text(QStringLiteral("2908")),
                                 ExprPanel);
    ExprMemo = new QPlainTextEdit(ExprPanel);
    ExprMemo->setObjectName(QStringLiteral("ExprMemo"));
    ExprMemo->setAcceptDrops(true);
    ExprMemo->viewport()->installEventFilter(this);
    auto* exprLayout = new QVBoxLayout(ExprPanel);
    exprLayout->setContentsMargins(0, 0, 0, 0);
    exprLayout->setSpacing(0);
    exprLayout->addWidget(exprLabel);
    exprLayout->addWidget(ExprMemo, 1);
    Panel = new QWidget(Splitter2);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->installEventFilter(this);
    // The tree takes what the window gains or loses (a splitter's handle included), so the
    // expression box and the data tree keep the sizes they were given.
    Splitter1->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(Splitter2, 1);
    resize(640, 420);
    DesignerDialogs::Caption(this, 2900);

    FDataTree = new TrpDataTreeForm(this);
    FDataTree->hide();
    FDataTree->SetReport(FReport);
    FDataTree->OnDblClick = [this](QWidget*) { InsertFieldName(); };
    // The data tree form itself stays hidden; its controls live in Panel.
    FDataTree->SetControlsParent(Panel);
    // Keeps the function description area 64 pixels high.
    FDataTree->FunctionDescL->parentWidget()->setFixedHeight(64);
    FDataTree->UpdateItems();

    connect(OkB, &QToolButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QToolButton::clicked, this, &QDialog::reject);
    // Ctrl+Enter is OK wherever the focus stands (Escape is Cancel already).
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QDialog::accept);
    const std::pair<QToolButton*, void (TrpVarEditorForm::*)()> actions[] = {
        {NewCategoryB, &TrpVarEditorForm::NewCategoryBClick}, {NewVarB, &TrpVarEditorForm::NewVarBClick},
        {EditB, &TrpVarEditorForm::EditBClick},               {DeleteB, &TrpVarEditorForm::DeleteBClick},
        {EditListB, &TrpVarEditorForm::EditListBClick},       {LoadB, &TrpVarEditorForm::LoadBClick},
        {SaveB, &TrpVarEditorForm::SaveBClick},
    };
    for (const auto& [button, handler] : actions)
        connect(button, &QToolButton::clicked, this, [this, handler = handler] { Guard([this, handler] { (this->*handler)(); }); });
    connect(VarTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                // Ignored while the tree is rebuilt or edited by code, so no stale box text is
                // written into a variable and the box is not reloaded.
                if (FUpdating)
                    return;
                // Commits the box to the variable being left before loading the new one.
                VarTreeChanging(previous);
                VarTreeChange(current);
            });
    // Fires for user renames and also for code changes to a node's text or data, which FUpdating
    // suppresses.
    connect(VarTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node) {
        if (!FUpdating)
            Guard([this, node] { RenameNode(node, node->text(0)); });
    });
    connect(ExprMemo, &QPlainTextEdit::textChanged, this, [this] {
        // Only user typing marks the expression modified; code loads of the box do not.
        if (!FUpdating)
            FExprModified = true;
    });
}

TrpVarEditorForm::~TrpVarEditorForm()
{
    delete FDataTree;
}

// The node BuildTree creates first; null before the first BuildTree.
QTreeWidgetItem* TrpVarEditorForm::Root() const
{
    return VarTree->topLevelItem(0);
}

void TrpVarEditorForm::Showing()
{
    RestorePlacement();
    // split1 is the expression panel's height and split2 the data panel's width; the first part of
    // each splitter gets the rest, at least 40. With a height of 420 and split1 76, Splitter1 gets
    // 344 and 76.
    int split1 = 76;
    int split2 = 400;
    if (std::unique_ptr<TrpIniFile> settings = Settings()) {
        split1 = settings->ReadInteger(Section(), QStringLiteral("Split1Pos"), 76);
        split2 = settings->ReadInteger(Section(), QStringLiteral("Split2Pos"), 400);
    }
    Splitter1->setSizes({std::max(40, height() - split1), split1});
    Splitter2->setSizes({std::max(40, width() - split2), split2});
    BuildTree();
    VarTree->setFocus();
    if (gHasLastPosition)
        FDataTree->SetLastPosition(gLastPosition);
    FDataTree->UpdateSize();
}

void TrpVarEditorForm::Hiding(int result)
{
    SavePlacement();
    // A window that never showed (a scripted run) was never laid out: its sizes are no one's.
    std::unique_ptr<TrpIniFile> settings = windowHandle() != nullptr ? Settings() : nullptr;
    if (settings) {
        settings->WriteInteger(Section(), QStringLiteral("Split1Pos"), ExprPanel->height());
        settings->WriteInteger(Section(), QStringLiteral("Split2Pos"), Panel->width());
    }
    gLastPosition = FDataTree->GetLastPosition();
    gHasLastPosition = true;
    if (result == mrOk) {
        // Selecting the root fires the selection change, which commits any unsaved expression
        // before the copy back.
        SelectRoot();
        if (FReport != nullptr)
            FReport->Variables().Assign(*FVariables);
    }
}

void TrpVarEditorForm::BuildTree()
{
    FUpdating = true;
    VarTree->clear();
    auto* root = new QTreeWidgetItem(VarTree);
    root->setData(0, kKindRole, kRootNode);
    root->setIcon(0, Image(66));
    QStringList categories;
    FVariables->GetCategoriesList(categories);
    QStringList variables;
    // Without categories the variables of the empty category hang directly under the root.
    if (categories.isEmpty()) {
        FVariables->GetVariablesList(QString(), variables);
        for (const QString& name : variables)
            AddNode(root, kVariableNode, name);
    }
    for (const QString& category : categories) {
        QTreeWidgetItem* node = AddNode(root, kCategoryNode, u' ' + category);
        FVariables->GetVariablesList(category, variables);
        for (const QString& name : variables)
            AddNode(node, kVariableNode, name);
    }
    SetRootText();
    VarTree->expandAll();
    VarTree->scrollToItem(root);
    FUpdating = false;
}

void TrpVarEditorForm::SetRootText()
{
    QTreeWidgetItem* root = Root();
    // Restores the caller's flag, since BuildTree calls this with FUpdating already raised and
    // must keep it raised.
    const bool wasUpdating = FUpdating;
    FUpdating = true;
    // Setting the root's text would otherwise reach the rename handler.
    root->setText(0, GetResourcesInstance().Get(root->childCount() > 0 ? u"vaVar" : u"vaNoVar"));
    FUpdating = wasUpdating;
}

void TrpVarEditorForm::SelectRoot()
{
    VarTree->setCurrentItem(Root());
}

void TrpVarEditorForm::VarTreeChanging(QTreeWidgetItem* previous)
{
    // Looked up by the stored name; a name no longer in the collection writes nothing.
    if (FExprModified && KindOf(previous) == kVariableNode) {
        const int index = FVariables->IndexOf(previous->data(0, kNameRole).toString());
        if (index >= 0)
            FVariables->Items(index)->Value = Variant(ChoiceBoxes::TextOf(*ExprMemo));
    }
}

void TrpVarEditorForm::VarTreeChange(QTreeWidgetItem* current)
{
    FUpdating = true;
    QString text;
    if (KindOf(current) == kVariableNode) {
        const Variant value = FVariables->GetValue(current->data(0, kNameRole).toString());
        // Null and unassigned values show as an empty box.
        text = value.IsNull() || value.IsUnassigned() ? QString() : value.ToString();
    }
    ExprMemo->setPlainText(text);
    // The text just loaded counts as unchanged.
    FExprModified = false;
    FUpdating = false;
}

QTreeWidgetItem* TrpVarEditorForm::FindNode(const QString& text) const
{
    const auto found = VarTree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QString TrpVarEditorForm::FreeName(const QString& base) const
{
    // Tries 1, 2, 3 and so on: with " New Category1" taken the result is " New Category2". The
    // base keeps the category's leading blank, so the check is made against stored names.
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (FVariables->IndexOf(name) < 0)
            return name;
    }
}

void TrpVarEditorForm::NewCategoryBClick()
{
    const QString name = FreeName(QStringLiteral(" New Category"));
    FUpdating = true;
    QTreeWidgetItem* node = AddNode(Root(), kCategoryNode, name);
    // The category is added to the collection as an item under its blank-prefixed name.
    FVariables->Add()->Name = name;
    VarTree->expandAll();
    FUpdating = false;
    SetRootText();
    VarTree->setCurrentItem(node);
}

void TrpVarEditorForm::NewVarBClick()
{
    QTreeWidgetItem* root = Root();
    // With an empty tree there is no category to take the variable.
    if (root->childCount() == 0)
        return;
    QTreeWidgetItem* selected = VarTree->currentItem();
    QTreeWidgetItem* category = nullptr;
    if (KindOf(selected) == kCategoryNode)
        category = selected;
    else if (KindOf(selected) == kVariableNode)
        category = selected->parent();
    else
        category = root->child(root->childCount() - 1);
    // Reached when the chosen parent is the root, as when the variables have no categories.
    if (KindOf(category) != kCategoryNode)
        return; // no category to hold it: the collection adds nothing either
    const QString name = FreeName(QStringLiteral("New Variable"));
    // Takes the category's shown text, without the blank.
    FVariables->AddVariable(category->text(0), name, Variant(QString()));
    FUpdating = true;
    QTreeWidgetItem* node = AddNode(category, kVariableNode, name);
    category->setExpanded(true);
    FUpdating = false;
    VarTree->setCurrentItem(node);
}

void TrpVarEditorForm::EditBClick()
{
    QTreeWidgetItem* node = VarTree->currentItem();
    if (node != nullptr && node != Root())
        VarTree->editItem(node);
}

void TrpVarEditorForm::RenameNode(QTreeWidgetItem* node, const QString& text)
{
    // The root, or a tree with no children, is never renamed.
    if (node == nullptr || KindOf(node) == kRootNode || Root()->childCount() == 0)
        return;
    const bool category = KindOf(node) == kCategoryNode;
    const QString oldName = node->data(0, kNameRole).toString();
    // Example: renaming the category " Totals" to "Sums" stores " Sums".
    const QString newName = (category ? QStringLiteral(" ") : QString()) + text.left(kMaxName);
    if (newName == oldName)
        return;
    // The rename goes through only if the new name is free and the old one is still in the
    // collection.
    if (FVariables->IndexOf(newName) < 0 && FVariables->IndexOf(oldName) >= 0) {
        FVariables->Items(FVariables->IndexOf(oldName))->Name = newName;
        FUpdating = true;
        node->setData(0, kNameRole, newName);
        node->setText(0, text.left(kMaxName));
        FUpdating = false;
        return;
    }
    FUpdating = true;
    // A duplicate name puts the node's old shown text back before the error.
    node->setText(0, category ? oldName.mid(1) : oldName);
    FUpdating = false;
    ErrorMessageBox(GetResourcesInstance().Get(u"vaDupName"));
}

void TrpVarEditorForm::DeleteBClick()
{
    QTreeWidgetItem* node = VarTree->currentItem();
    if (node == nullptr || node == Root())
        return;
    const QString name = node->data(0, kNameRole).toString();
    if (KindOf(node) == kCategoryNode)
        FVariables->DeleteCategory(name.mid(1));
    else
        FVariables->DeleteVariable(name);
    // Deleting the node changes the tree's current item; the handler is held off so nothing is
    // written into the deleted variable, and the box is then reloaded for the new current item.
    FUpdating = true;
    delete node;
    FUpdating = false;
    SetRootText();
    VarTreeChange(VarTree->currentItem());
}

void TrpVarEditorForm::EditListBClick()
{
    // Commits any unsaved expression before the names are read.
    SelectRoot();
    QStringList lines;
    for (int i = 0; i < FVariables->Count(); ++i) {
        const QString& name = FVariables->Items(i)->Name;
        // The blank convention is inverted in the list: categories have no blank and variables
        // have one, so " Totals" and "Sum" appear as "Totals" and " Sum".
        lines.append(name.startsWith(u' ') ? name.mid(1) : u' ' + name);
    }
    TrpStringsEditorForm editor(this, Designer());
    editor.SetLines(lines);
    if (editor.Execute() == mrOk) {
        TrpVariables edited;
        // The edited lines, in their order, become the new collection; blank lines are dropped.
        for (const QString& line : editor.Lines()) {
            if (line.trimmed().isEmpty())
                continue;
            const QString name = line.startsWith(u' ') ? line.mid(1, kMaxName) : u' ' + line;
            TrpVariable* item = edited.Add();
            item->Name = name;
            const int existing = FVariables->IndexOf(name);
            // A name already present keeps its value; a new one gets an empty string.
            item->Value = existing >= 0 ? FVariables->Items(existing)->Value : Variant(QString());
        }
        FVariables->Assign(edited);
        BuildTree();
    }
    // Reselects the root in the rebuilt tree.
    SelectRoot();
}

void TrpVarEditorForm::LoadBClick()
{
    UiFileDialog dialog;
    dialog.Filter = FileFilter(2909);
    dialog.InitialDir = DesignerDialogs::OpenDir();
    // Cancelling the file dialog leaves the variables and the tree as they were.
    if (!ReportServices::Ui().OpenFileDialog(dialog))
        return;
    // The tree shows the variables there are, loaded or not.
    const ScopeGuard rebuild([this] { BuildTree(); });
    FVariables->LoadFromFile(dialog.FileName);
}

void TrpVarEditorForm::SaveBClick()
{
    // Commits any unsaved expression so the file gets the current text.
    SelectRoot();
    UiFileDialog dialog;
    dialog.Filter = FileFilter(2910);
    dialog.InitialDir = DesignerDialogs::SaveDir();
    dialog.DefaultExt = QStringLiteral("fd3");
    dialog.OverwritePrompt = true;
    if (ReportServices::ChooseSaveFile(dialog))
        FVariables->SaveToFile(dialog.FileName);
}

void TrpVarEditorForm::InsertFieldName()
{
    // Inserts at the cursor and replaces any selected text.
    ExprMemo->textCursor().insertText(FDataTree->GetFieldName());
    FExprModified = true;
}

bool TrpVarEditorForm::DragOverFrom(const QObject* source) const
{
    // Only what the data tree gives as a field name is accepted.
    return FDataTree != nullptr && FDataTree->GivesFieldTo(source);
}

bool TrpVarEditorForm::DropFrom(const QObject* source)
{
    if (!DragOverFrom(source))
        return false;
    InsertFieldName();
    return true;
}

bool TrpVarEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel && event->type() == QEvent::Resize && FDataTree != nullptr) {
        FDataTree->UpdateSize();
        // Returns false so Panel still gets its resize.
        return false;
    }
    if (watched == VarTree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // When the first child of the root is a category, Insert adds a variable; otherwise it
        // adds a category.
        const bool categories = KindOf(Root() != nullptr && Root()->childCount() > 0 ? Root()->child(0) : nullptr) ==
                                kCategoryNode;
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            Guard([this] { EditBClick(); });
            return true;
        case Qt::Key_Insert:
            Guard([this, categories] { categories ? NewVarBClick() : NewCategoryBClick(); });
            return true;
        case Qt::Key_Delete:
            Guard([this] { DeleteBClick(); });
            return true;
        default:
            break;
        }
    }
    // Drags and drops on the expression box go through FilterFieldDrop, which accepts only what
    // DragOverFrom allows and inserts through DropFrom.
    if (ExprMemo != nullptr && watched == ExprMemo->viewport() &&
        FilterFieldDrop(
            event, [this](const QDropEvent& e) { return DragOverFrom(e.source()); },
            [this](const QDropEvent& e) { return DropFrom(e.source()); }))
        return true;
    // Keys not handled above and all other events go to the base filter.
    return TrpDesignerDialog::eventFilter(watched, event);
}
