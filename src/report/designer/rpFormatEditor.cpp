/*
 * Edits a private TrpFormat copy through a category list, a list of the category's sample formats,
 * a format-string field and a decimal-separator field. Fill loads the controls from the copy and
 * WriteBack writes them into it again. Both run as a pair, either from Showing and Hiding when the
 * form is its own dialog, or from HostControls and UnhostControls when its groups sit on another
 * page. TakeFormatChanges then carries only what was changed from the copy onto each target
 * format.
 */
#include "rpFormatEditor.h"

#include "report/core/Named.h"
#include "report/core/Services.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpRes.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Each sample row keeps its format string under this role, apart from the text it shows.
constexpr int kFormatStringRole = Qt::UserRole + 1;
// A sample's format string is cut to at most this many characters.
constexpr int kMaxFormatString = 255;
// Resource names of the categories. A row's index is taken as the TrpFormatKind value, so this
// order must follow that enumeration; row 0 has no samples.
const char* const kCategories[] = {"fkText", "fkNumber", "fkDateTime", "fkBoolean"};

} // namespace

TrpFormatEditorForm::TrpFormatEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpOkCancelDialog(owner, designer, QStringLiteral("TrpFormatEditorForm")), FFormat(std::make_unique<TrpFormat>())
{
    setWindowTitle(QString());
    FGroups = new QWidget(this);
    CategoryL = Named(new QGroupBox(QString(), FGroups), "CategoryL");
    CategoryLB = Named(new QListWidget(CategoryL), "CategoryLB");
    (new QVBoxLayout(CategoryL))->addWidget(CategoryLB);
    FormatL = Named(new QGroupBox(QString(), FGroups), "FormatL");
    FormatLB = Named(new QListWidget(FormatL), "FormatLB");
    (new QVBoxLayout(FormatL))->addWidget(FormatLB);
    GroupBox1 = Named(new QGroupBox(FGroups), "GroupBox1");
    FormatStrL = Named(new QLabel(QString(), GroupBox1), "FormatStrL");
    SeparatorL = Named(new QLabel(QString(), GroupBox1), "SeparatorL");
    FormatE = Named(new QLineEdit(GroupBox1), "FormatE");
    SeparatorE = Named(new QLineEdit(GroupBox1), "SeparatorE");
    SeparatorE->setMaximumWidth(40);
    auto* editRows = new QGridLayout(GroupBox1);
    editRows->addWidget(FormatStrL, 0, 0);
    editRows->addWidget(FormatE, 0, 1);
    editRows->addWidget(SeparatorL, 1, 0);
    editRows->addWidget(SeparatorE, 1, 1, Qt::AlignLeft);
    editRows->setColumnStretch(1, 1);
    auto* lists = new QHBoxLayout;
    lists->addWidget(CategoryL, 2);
    lists->addWidget(FormatL, 3);
    auto* groupsLayout = new QVBoxLayout(FGroups);
    groupsLayout->setContentsMargins(0, 0, 0, 0);
    groupsLayout->addLayout(lists, 1);
    groupsLayout->addWidget(GroupBox1);

    auto* buttons = OkCancelButtons();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FGroups, 1);
    layout->addLayout(buttons);
    resize(316, 264);

    DesignerDialogs::Captions({
        {this, 4500}, {CategoryL, 4501}, {FormatL, 4502}, {FormatStrL, 4503}, {SeparatorL, 4504},
    });
    if (logicalDpiY() >= 120) {
        // The samples keep their designed row height on large fonts.
        FormatLB->setStyleSheet(QStringLiteral("QListWidget::item { height: 17px; }"));
    }
    // A new category refills the sample list. Clicks on a sample and row changes both copy its
    // string into FormatE, because clicking the row that is already current changes no row and so
    // raises no row change.
    connect(CategoryLB, &QListWidget::currentRowChanged, this, [this] { Guard([this] { CategoryLBClick(); }); });
    connect(FormatLB, &QListWidget::itemClicked, this, [this] { Guard([this] { FormatLBClick(); }); });
    connect(FormatLB, &QListWidget::currentRowChanged, this, [this] { Guard([this] { FormatLBClick(); }); });
}

TrpFormatEditorForm::~TrpFormatEditorForm() = default;

void TrpFormatEditorForm::SetFormat(const TrpFormat& format)
{
    FFormat->Assign(format);
}

void TrpFormatEditorForm::Showing()
{
    Fill();
}

void TrpFormatEditorForm::Hiding(int)
{
    WriteBack();
}

void TrpFormatEditorForm::HostControls(QWidget* host)
{
    HostWidget(FGroups, host);
    Fill();
}

void TrpFormatEditorForm::UnhostControls()
{
    WriteBack();
}

void TrpFormatEditorForm::Fill()
{
    // Blocked so that setting the row raises no refill; CategoryLBClick is then called once
    // directly.
    const QSignalBlocker block(CategoryLB);
    CategoryLB->clear();
    for (const char* name : kCategories)
        CategoryLB->addItem(GetResourcesInstance().Get(QString::fromLatin1(name)));
    // A kind outside 0..3 is shown on the nearest row, e.g. a kind of 7 opens on row 3.
    CategoryLB->setCurrentRow(std::clamp(static_cast<int>(FFormat->Kind), 0, 3));
    CategoryLBClick();
    {
        // Picks the sample that matches the stored string. FormatE is set from the format itself
        // just below, so a string that matches no sample is kept too.
        const QSignalBlocker blockFormats(FormatLB);
        for (int i = 0; i < FormatLB->count(); ++i) {
            if (FormatLB->item(i)->data(kFormatStringRole).toString() == FFormat->FormatStr) {
                FormatLB->setCurrentRow(i);
                break;
            }
        }
    }
    FormatE->setText(FFormat->FormatStr);
    SeparatorE->setText(FFormat->DecimalSeparator);
}

void TrpFormatEditorForm::CategoryLBClick()
{
    const QSignalBlocker block(FormatLB);
    FormatLB->clear();
    const int category = CategoryLB->currentRow();
    // Only the number category (row 1) takes a decimal separator.
    SeparatorE->setEnabled(category == 1);
    SeparatorL->setEnabled(category == 1);
    // The text category and no category (row -1) get no samples.
    if (category < 1 || category > 3)
        return;
    const QString base = QString::fromLatin1(kCategories[category]);
    // Reads up to ten resources per category, e.g. "fkNumber1" to "fkNumber10". A text that
    // contains "fk" is skipped.
    for (int i = 1; i <= 10; ++i) {
        const QString text = GetResourcesInstance().Get(base + QString::number(i));
        if (text.contains(QStringLiteral("fk")))
            continue;
        // A resource "shown text;format" shows the part before the first ';' and stores the rest.
        // A text with no ';' is shown whole and stores an empty format string.
        const qsizetype semicolon = text.indexOf(u';');
        auto* item = new QListWidgetItem(semicolon < 0 ? text : text.left(semicolon), FormatLB);
        item->setData(kFormatStringRole, semicolon < 0 ? QString() : text.mid(semicolon + 1, kMaxFormatString));
    }
}

void TrpFormatEditorForm::FormatLBClick()
{
    if (QListWidgetItem* item = FormatLB->currentItem())
        FormatE->setText(item->data(kFormatStringRole).toString());
}

void TrpFormatEditorForm::WriteBack()
{
    // No category chosen (row -1) is written as kind 0.
    const int kind = std::clamp(CategoryLB->currentRow(), 0, 3);
    FFormat->Kind = static_cast<TrpFormatKind>(kind);
    FFormat->FormatStr = kind == 0 ? QString() : FormatE->text();
    const QString separator = SeparatorE->text();
    // Only the first character of the separator field is kept, e.g. ", " becomes ",".
    FFormat->DecimalSeparator = separator.isEmpty() ? QString() : separator.left(1);
    // Plain text carries no format string and no separators. Otherwise ThousandSeparator is left
    // as it was, since this form shows no field for it.
    if (kind == 0) {
        FFormat->DecimalSeparator.clear();
        FFormat->ThousandSeparator.clear();
    }
}

bool TakeFormatChanges(const TrpFormat& opened, const TrpFormat& chosen, TrpFormat& target)
{
    const bool kind = chosen.Kind != opened.Kind || chosen.FormatStr != opened.FormatStr;
    const bool decimal = chosen.DecimalSeparator != opened.DecimalSeparator;
    const bool thousand = chosen.ThousandSeparator != opened.ThousandSeparator;
    if (!kind && !decimal && !thousand)
        return false;
    if (kind) {
        target.Kind = chosen.Kind;
        target.FormatStr = chosen.FormatStr;
    }
    if (decimal)
        target.DecimalSeparator = chosen.DecimalSeparator;
    if (thousand)
        target.ThousandSeparator = chosen.ThousandSeparator;
    return true;
}
