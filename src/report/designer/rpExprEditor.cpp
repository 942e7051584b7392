/*
 * A dialog for editing one expression with a data tree above it, where double-clicking a tree item
 * or dropping it on the text box inserts its field name at the cursor. The tree form is created
 * hidden, places its controls into the upper splitter panel, and is refitted whenever that panel
 * is resized. Hiding saves the dialog's placement and the tree's last position, and Showing
 * restores both. The position is kept in file-level variables shared by every instance.
 * RunExpressionEditor opens the dialog modally and returns the edited text after OK and an empty
 * string after Cancel.
 */
#include "rpExprEditor.h"

#include "rpDataTree.h"

#include "report/core/Services.h"
#include "report/model/rpClass.h"
#include "report/model/rpClass_services.h"
#include "report/script/ui/ChoiceBoxes.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Where the data tree stood when the editor closed last, for the next opening.
QPoint gLastPosition;
// Kept separate from the point so that the first opening does not restore the default (0,0)
// position.
bool gHasLastPosition = false;

} // namespace

TrpExprEditorForm::TrpExprEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpDesignerDialog(owner, designer, QStringLiteral("TrpExprEditorForm"))
{
    setWindowTitle(QString());
    setSizeGripEnabled(true);
    // Without a designer there is no report, and the data tree is given a null report.
    FReport = designer != nullptr ? designer->Report() : nullptr;

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Panel = new QWidget(Splitter1);
    Panel->setObjectName(QStringLiteral("Panel"));
    // Watched for resizes so that eventFilter can refit the data tree to it.
    Panel->installEventFilter(this);
    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    ExprL = new QLabel(QString(), Panel2);
    ExprL->setObjectName(QStringLiteral("ExprL"));
    ExprMemo = new QPlainTextEdit(Panel2);
    ExprMemo->setObjectName(QStringLiteral("ExprMemo"));
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(13);
    ExprMemo->setFont(font);
    ExprMemo->setFrameShape(QFrame::Box);
    ExprMemo->setAcceptDrops(true);
    // Drops arrive at the viewport and key presses at the editor itself, so both are filtered.
    ExprMemo->viewport()->installEventFilter(this);
    ExprMemo->installEventFilter(this);
    auto* exprLayout = new QVBoxLayout(Panel2);
    exprLayout->setContentsMargins(4, 4, 4, 0);
    exprLayout->addWidget(ExprL);
    exprLayout->addWidget(ExprMemo);
    // The tree panel takes all extra height when the dialog grows, and the expression panel keeps
    // its size, starting at 420 over 70 pixels.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({420, 70});

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    OkB = new QPushButton(QStringLiteral("OK"), Panel1);
    CancelB = new QPushButton(QString(), Panel1);
    MakeOkCancel(OkB, CancelB);
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->addStretch(1);
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(Panel1);
    resize(640, 546);

    DesignerDialogs::Caption(this, 4400);
    DesignerDialogs::Caption(ExprL, 4401);

    FDataTree = new TrpDataTreeForm(this);
    FDataTree->hide();
    FDataTree->SetReport(FReport);
    // Runs inside Guard, the same way the drop path does, rather than directly in the tree's
    // callback.
    FDataTree->OnDblClick = [this](QWidget*) { Guard([this] { InsertFieldName(); }); };
    FDataTree->SetControlsParent(Panel);
    // Fixes the height of the function description's container at 60 pixels.
    FDataTree->FunctionDescL->parentWidget()->setFixedHeight(60);
    FDataTree->UpdateItems();
}

TrpExprEditorForm::~TrpExprEditorForm()
{
    delete FDataTree;
}

void TrpExprEditorForm::Showing()
{
    RestorePlacement();
    // Restored only after an earlier editor has closed, so the first opening keeps the tree's own
    // starting position.
    if (gHasLastPosition)
        FDataTree->SetLastPosition(gLastPosition);
    FDataTree->UpdateSize();
    ExprMemo->setFocus();
}

void TrpExprEditorForm::Hiding(int)
{
    SavePlacement();
    // Stored at file level so that the next editor, a new instance, opens the tree where this one
    // left it.
    gLastPosition = FDataTree->GetLastPosition();
    gHasLastPosition = true;
}

void TrpExprEditorForm::InsertFieldName()
{
    const QString text = FDataTree->GetFieldName();
    // insertText replaces any selected text, so a selected part of the expression is overwritten
    // by the field name.
    ExprMemo->textCursor().insertText(text);
    ExprMemo->setFocus();
}

bool TrpExprEditorForm::DragOverFrom(const QObject* source) const
{
    // Accepts only sources that the tree reports as carrying a field. The null check covers events
    // that arrive before the tree is created at the end of the constructor.
    return FDataTree != nullptr && FDataTree->GivesFieldTo(source);
}

bool TrpExprEditorForm::DropFrom(const QObject* source)
{
    if (!DragOverFrom(source))
        return false;
    Guard([this] { InsertFieldName(); });
    return true;
}

bool TrpExprEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel && event->type() == QEvent::Resize && FDataTree != nullptr) {
        FDataTree->UpdateSize();
        // Returns false so that the panel still handles its own resize.
        return false;
    }
    if (ExprMemo != nullptr && watched == ExprMemo && event->type() == QEvent::KeyPress) {
        // The box holds one line: Enter is the dialog's OK.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    // FilterFieldDrop is given DragOverFrom as the test for whether to accept a drag and DropFrom
    // as the action on drop.
    if (ExprMemo != nullptr && (watched == ExprMemo->viewport() || watched == ExprMemo) &&
        FilterFieldDrop(
            event, [this](const QDropEvent& e) { return DragOverFrom(e.source()); },
            [this](const QDropEvent& e) { return DropFrom(e.source()); }))
        return true;
    return TrpDesignerDialog::eventFilter(watched, event);
}

QString RunExpressionEditor(QWidget* owner, TrpCustomDesigner* designer, const QString& expression)
{
    TrpExprEditorForm form(owner, designer);
    form.ExprMemo->setPlainText(expression);
    // The text is read through ChoiceBoxes::TextOf instead of directly from the box, and Cancel
    // returns an empty string.
    return form.Execute() == mrOk ? ChoiceBoxes::TextOf(*form.ExprMemo) : QString();
}
