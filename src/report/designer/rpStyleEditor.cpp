/*
 * Edits the report's styles on a private copy: Showing copies them into FStyles, every button
 * changes that copy, and only Hiding with OK writes it back through SetStyles, so Cancel leaves
 * the report as it was. The tree lists the styles in FStyles order, so a top-level row index is
 * the style's index; FillTree rebuilds the rows and Selected maps the current row back. FFilling
 * keeps the tree signals raised by code during rebuilds and name resets from reaching
 * UpdateControls and the rename handler. Button handlers run inside Guard, and the preview is
 * painted from the event filter with a sample memo in the selected style.
 */
#include "rpStyleEditor.h"

#include "rpDesgnCtrls.h"
#include "rpDsgnImages.h"
#include "rpFontDialog.h"
#include "rpFrameEditor.h"

#include "report/core/ScopeGuard.h"
#include "report/core/Services.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpFont.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The file filter for style files with the .fs3 extension, its label taken from the resource text.
QString StyleFilter()
{
    return DesignerDialogs::QtFilter(DesignerDialogs::Text(QStringLiteral("dsStyleFile")) +
                                     QStringLiteral(" (*.fs3)|*.fs3"));
}

} // namespace

TrpStyleEditorForm::TrpStyleEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpDesignerDialog(owner, designer, QStringLiteral("TrpStyleEditorForm")), FStyles(std::make_unique<TrpStyles>())
{
    setWindowTitle(QString());
    // A null report means Showing starts from an empty list and Hiding writes nothing back.
    FReport = designer != nullptr ? designer->Report() : nullptr;
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    AddB = DesignerDialogs::ToolButton(ToolBar, "AddB", 89, 5104, QString());
    DeleteB = DesignerDialogs::ToolButton(ToolBar, "DeleteB", 88, 5105, QString());
    EditB = DesignerDialogs::ToolButton(ToolBar, "EditB", 68, 5106, QString());
    ToolBar->addSeparator();
    LoadB = DesignerDialogs::ToolButton(ToolBar, "LoadB", 1, 5107, QString());
    SaveB = DesignerDialogs::ToolButton(ToolBar, "SaveB", 2, 5108, QString());
    ToolBar->addSeparator();
    CancelB = DesignerDialogs::ToolButton(ToolBar, "CancelB", 55, 2, QString());
    OkB = DesignerDialogs::ToolButton(ToolBar, "OkB", 56, 1, QStringLiteral("OK"));

    StylesTV = new QTreeWidget(this);
    StylesTV->setObjectName(QStringLiteral("StylesTV"));
    StylesTV->setHeaderHidden(true);
    StylesTV->setRootIsDecorated(false);
    // Rows are renamed only through the edit key, F2 in the event filter or editItem calls.
    StylesTV->setEditTriggers(QAbstractItemView::EditKeyPressed);
    StylesTV->installEventFilter(this);
    PaintBox = new QWidget(this);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    PaintBox->setFixedSize(216, 78);
    PaintBox->installEventFilter(this);
    ColorB = new QPushButton(QString(), this);
    ColorB->setObjectName(QStringLiteral("ColorB"));
    // The tags 2, 3 and 4 pick BClick's colour, font and frame branches.
    ColorB->setProperty("tag", 2);
    FontB = new QPushButton(QString(), this);
    FontB->setObjectName(QStringLiteral("FontB"));
    FontB->setProperty("tag", 3);
    FrameB = new QPushButton(QString(), this);
    FrameB->setObjectName(QStringLiteral("FrameB"));
    FrameB->setProperty("tag", 4);
    DefCB = new QCheckBox(DesignerDialogs::Text(QStringLiteral("dsDefCharset")), this);
    DefCB->setObjectName(QStringLiteral("DefCB"));

    auto* right = new QVBoxLayout;
    right->addWidget(PaintBox);
    right->addWidget(ColorB);
    right->addWidget(FontB);
    right->addWidget(FrameB);
    right->addWidget(DefCB);
    right->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(StylesTV, 1);
    body->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(ToolBar);
    layout->addLayout(body, 1);
    resize(389, 251);

    DesignerDialogs::Captions({{this, 5100}, {ColorB, 5101}, {FontB, 5102}, {FrameB, 5103}});

    connect(OkB, &QToolButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QToolButton::clicked, this, &QDialog::reject);
    connect(AddB, &QToolButton::clicked, this, [this] { Guard([this] { AddBClick(); }); });
    connect(DeleteB, &QToolButton::clicked, this, [this] { Guard([this] { DeleteBClick(); }); });
    connect(EditB, &QToolButton::clicked, this, [this] { Guard([this] { EditBClick(); }); });
    connect(LoadB, &QToolButton::clicked, this, [this] { Guard([this] { LoadBClick(); }); });
    connect(SaveB, &QToolButton::clicked, this, [this] { Guard([this] { SaveBClick(); }); });
    for (QPushButton* button : {ColorB, FontB, FrameB}) {
        const int tag = button->property("tag").toInt();
        connect(button, &QPushButton::clicked, this, [this, tag] { Guard([this, tag] { BClick(tag); }); });
    }
    connect(DefCB, &QCheckBox::clicked, this, [this] { Guard([this] { DefCBClick(); }); });
    connect(StylesTV, &QTreeWidget::currentItemChanged, this, [this] {
        // Skipped during FillTree, which calls UpdateControls once itself at the end.
        if (!FFilling)
            UpdateControls();
    });
    connect(StylesTV, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        // Only in-place renames reach StylesTVEdited; changes made by code under FFilling are
        // ignored.
        if (!FFilling)
            Guard([this, item] { StylesTVEdited(item); });
    });
}

TrpStyleEditorForm::~TrpStyleEditorForm()
{
    // FSelector holds the last colour selector BClick made; deleting a null one does nothing.
    delete FSelector.data();
}

void TrpStyleEditorForm::Showing()
{
    if (FReport != nullptr)
        FStyles->Assign(FReport->Styles());
    // Row 0 becomes current when there is any style.
    FillTree(0);
}

void TrpStyleEditorForm::Hiding(int result)
{
    if (result == mrOk && FReport != nullptr)
        FReport->SetStyles(FStyles.get());
}

TrpStyleItem* TrpStyleEditorForm::Selected() const
{
    // No current item gives -1 and so null; so does a row with no matching style.
    const int index = StylesTV->indexOfTopLevelItem(StylesTV->currentItem());
    return index >= 0 && index < FStyles->Count() ? FStyles->Items(index) : nullptr;
}

// Rebuilds all rows and makes the row at index current, clamped to the last row: deleting the
// third of three styles calls FillTree(2) with two rows, which selects row 1. An empty list clamps
// to -1 and leaves no row current.
void TrpStyleEditorForm::FillTree(int index)
{
    FFilling = true;
    StylesTV->clear();
    for (int i = 0; i < FStyles->Count(); ++i) {
        auto* item = new QTreeWidgetItem(StylesTV, QStringList{FStyles->Items(i)->Name()});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    index = std::min(index, StylesTV->topLevelItemCount() - 1);
    if (index >= 0)
        StylesTV->setCurrentItem(StylesTV->topLevelItem(index));
    FFilling = false;
    UpdateControls();
}

void TrpStyleEditorForm::UpdateControls()
{
    TrpStyleItem* style = Selected();
    for (QWidget* button : std::initializer_list<QWidget*>{ColorB, FontB, FrameB})
        button->setEnabled(style != nullptr);
    // The box shows whether the style's font uses kDefaultCharset and is unchecked when no style
    // is selected.
    DefCB->setChecked(style != nullptr && style->Font().Charset() == kDefaultCharset);
    PaintBox->update();
}

// Draws the bordered background, then a sample memo in the selected style, sized to its text plus
// gaps of 20 and 10 and centred: a sample 100 wide in the 216-wide box starts at (216 − 100) / 2 =
// 58.
void TrpStyleEditorForm::PaintBoxPaint()
{
    QPainter painter(PaintBox);
    painter.setBrush(palette().color(QPalette::Base));
    painter.setPen(QPen(Qt::gray, 1, Qt::SolidLine));
    painter.drawRect(PaintBox->rect().adjusted(0, 0, -1, -1));
    TrpStyleItem* style = Selected();
    if (style == nullptr)
        return;
    TrpMemoView sample;
    sample.ApplyStyle(style);
    sample.SetText(DesignerDialogs::Text(QStringLiteral("dsStyleSample")));
    sample.GapX = 20;
    sample.GapY = 10;
    sample.SetWidth(sample.CalcWidth());
    sample.SetHeight(sample.CalcHeight());
    const double left = (PaintBox->width() - sample.Width()) / 2;
    const double top = (PaintBox->height() - sample.Height()) / 2;
    sample.Draw(painter, 1, 1, left, top, TrpDrawContext());
}

// Stores the colour on whichever style is selected when the selector reports it.
void TrpStyleEditorForm::ColorPicked(int color)
{
    if (TrpStyleItem* style = Selected())
        style->Color = color;
    PaintBox->update();
}

void TrpStyleEditorForm::BClick(int tag)
{
    TrpStyleItem* style = Selected();
    if (style == nullptr)
        return;
    switch (tag) {
    case 2: {
        // The selector is not waited for; its colour arrives later through OnColorChanged. The
        // previous selector is deleted first, so at most one is open.
        auto* selector = new TrpColorSelector(ColorB);
        selector->SetColor(style->Color);
        selector->OnColorChanged = [this](TrpColorSelector* picked) {
            const int color = picked->Color();
            Guard([this, color] { ColorPicked(color); });
        };
        delete FSelector.data();
        FSelector = selector;
        break;
    }
    case 3: {
        TrpFont& font = style->Font();
        TrpFont chosen;
        // The font changes only when the dialog is confirmed, but with DefCB checked the charset
        // is forced to the default even after a cancel.
        if (ExecuteFontDialog(this, Designer(), font, chosen))
            font.Assign(chosen);
        if (DefCB->isChecked())
            font.SetCharset(kDefaultCharset);
        break;
    }
    case 4: {
        // The frame is replaced only when the frame editor ends with OK.
        TrpFrameEditorForm editor(this, Designer());
        editor.SetFrame(style->Frame());
        if (editor.Execute() == mrOk)
            style->SetFrame(editor.Frame());
        break;
    }
    default:
        break;
    }
    UpdateControls();
}

// The new style goes to the end with a unique name, becomes current and opens for renaming in
// place.
void TrpStyleEditorForm::AddBClick()
{
    TrpStyleItem* style = FStyles->Add();
    style->CreateUniqueName();
    FillTree(FStyles->Count() - 1);
    StylesTV->editItem(StylesTV->currentItem());
}

void TrpStyleEditorForm::DeleteBClick()
{
    const int index = StylesTV->indexOfTopLevelItem(StylesTV->currentItem());
    if (index < 0 || index >= FStyles->Count())
        return;
    FStyles->Delete(index);
    // The row at the same index becomes current: the next style, or the new last one when the last
    // was deleted.
    FillTree(index);
}

void TrpStyleEditorForm::EditBClick()
{
    if (QTreeWidgetItem* item = StylesTV->currentItem())
        StylesTV->editItem(item);
}

// If SetName throws, the guard puts the old name back in the row with FFilling set, so the reset
// does not call this again, and the error goes on to Guard; Dismiss keeps the new text after a
// successful rename.
void TrpStyleEditorForm::StylesTVEdited(QTreeWidgetItem* item)
{
    const int index = StylesTV->indexOfTopLevelItem(item);
    if (index < 0 || index >= FStyles->Count())
        return;
    TrpStyleItem* style = FStyles->Items(index);
    // A refused name: the tree shows the style's own name again.
    auto refused = ScopeGuard([this, item, style] {
        const auto filling = SetForScope(FFilling, true);
        item->setText(0, style->Name());
    });
    style->SetName(item->text(0));
    refused.Dismiss();
}

void TrpStyleEditorForm::DefCBClick()
{
    // Checking forces the default charset; unchecking leaves the font's charset as it is.
    if (TrpStyleItem* style = Selected(); style != nullptr && DefCB->isChecked())
        style->Font().SetCharset(kDefaultCharset);
    PaintBox->update();
}

void TrpStyleEditorForm::LoadBClick()
{
    UiFileDialog dialog;
    dialog.Filter = StyleFilter();
    dialog.InitialDir = DesignerDialogs::OpenDir();
    if (!ReportServices::Ui().OpenFileDialog(dialog))
        return;
    // The tree shows the styles there are, loaded or not.
    const ScopeGuard refill([this] { FillTree(0); });
    FStyles->LoadFromFile(dialog.FileName);
}

void TrpStyleEditorForm::SaveBClick()
{
    UiFileDialog dialog;
    dialog.Filter = StyleFilter();
    dialog.InitialDir = DesignerDialogs::SaveDir();
    dialog.DefaultExt = QStringLiteral("fs3");
    dialog.OverwritePrompt = true;
    if (!ReportServices::ChooseSaveFile(dialog))
        return;
    QString name = dialog.FileName;
    // ".fs3" is added when the name lacks it in any letter case: "styles.FS3" stays, "styles.txt"
    // becomes "styles.txt.fs3".
    if (QFileInfo(name).suffix().compare(QStringLiteral("fs3"), Qt::CaseInsensitive) != 0)
        name += QStringLiteral(".fs3");
    FStyles->SaveToFile(name);
}

bool TrpStyleEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    // PaintBox is a plain widget, so its painting is done here, and returning true stops its own
    // paint.
    if (watched == PaintBox && event->type() == QEvent::Paint) {
        PaintBoxPaint();
        return true;
    }
    if (watched == StylesTV && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
        EditBClick();
        return true;
    }
    return TrpDesignerDialog::eventFilter(watched, event);
}
