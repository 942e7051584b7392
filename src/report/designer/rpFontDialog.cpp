#include "rpFontDialog.h"

#include "DesignerFields.h"

#include "report/model/rpFontResolver.h"
#include "report/model/rpRes.h"

#include "platform/Exceptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The sizes offered, as the Text tool bar's size box offers them.
constexpr int kSizes[] = {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The style list's rows: the style bits each stands for.
constexpr uint32_t kStyles[] = {0, ScriptFont::kItalic, ScriptFont::kBold, ScriptFont::kBold | ScriptFont::kItalic};
constexpr uint32_t kBoldItalic = ScriptFont::kBold | ScriptFont::kItalic;
// The sample is drawn no larger than this, whatever the size: it shows the face, not the size.
constexpr int kLargestSample = 28;

QLabel* Label(const QString& text, const char* name, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    return label;
}

QListWidget* List(const char* name, int width, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setMinimumWidth(width);
    list->setMinimumHeight(150);
    return list;
}

// The row of `list` whose text is `text` (without regard to case), or null.
QListWidgetItem* RowOf(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchFixedString);
    return found.isEmpty() ? nullptr : found.front();
}

// Makes `item` the list's one current and selected row (none for null), in view.
void Choose(QListWidget* list, QListWidgetItem* item)
{
    if (item == nullptr) {
        list->setCurrentRow(-1, QItemSelectionModel::Clear);
        list->clearSelection();
        return;
    }
    list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

} // namespace

TrpFontDialog::TrpFontDialog(QWidget* owner, TrpCustomDesigner* designer)
    : TrpOkCancelDialog(owner, designer, QStringLiteral("TrpFontDialog"))
{
    setWindowTitle(DesignerDialogs::Text(u"dsFontDialog"));
    FamilyE = new QLineEdit(this);
    FamilyE->setObjectName(QStringLiteral("FamilyE"));
    FamilyLB = List("FamilyLB", 220, this);
    // The families the font list offers, by the names it gives them.
    for (const QString& family : ReportDrawableFamilies()) {
        auto* item = new QListWidgetItem(family, FamilyLB);
        item->setToolTip(family);
    }
    StyleLB = List("StyleLB", 130, this);
    for (const char16_t* name : {u"dsFontRegular", u"dsFontItalic", u"dsFontBold", u"dsFontBoldItalic"})
        StyleLB->addItem(DesignerDialogs::Text(name));
    SizeE = new QLineEdit(this);
    SizeE->setObjectName(QStringLiteral("SizeE"));
    SizeE->setValidator(new QIntValidator(0, 99999, SizeE));
    SizeLB = List("SizeLB", 60, this);
    for (int size : kSizes)
        SizeLB->addItem(QString::number(size));
    FamilyL = Label(DesignerDialogs::Text(u"dsFontFamily"), "FamilyL", FamilyLB, this);
    StyleL = Label(DesignerDialogs::Text(u"dsFontStyle"), "StyleL", StyleLB, this);
    SizeL = Label(DesignerDialogs::Text(u"dsFontSize"), "SizeL", SizeE, this);

    EffectsGB = new QGroupBox(DesignerDialogs::Text(u"dsFontEffects"), this);
    EffectsGB->setObjectName(QStringLiteral("EffectsGB"));
    StrikeOutCB = new QCheckBox(DesignerDialogs::Text(u"dsFontStrikeOut"), EffectsGB);
    StrikeOutCB->setObjectName(QStringLiteral("StrikeOutCB"));
    UnderlineCB = new QCheckBox(DesignerDialogs::Text(u"dsFontUnderline"), EffectsGB);
    UnderlineCB->setObjectName(QStringLiteral("UnderlineCB"));
    auto* effects = new QVBoxLayout(EffectsGB);
    effects->addWidget(StrikeOutCB);
    effects->addWidget(UnderlineCB);
    effects->addStretch();

    SampleGB = new QGroupBox(DesignerDialogs::Text(u"dsFontSample"), this);
    SampleGB->setObjectName(QStringLiteral("SampleGB"));
    SampleL = new QLabel(SampleGB);
    SampleL->setObjectName(QStringLiteral("SampleL"));
    SampleL->setAlignment(Qt::AlignCenter);
    SampleL->setMinimumSize(260, 70);
    auto* sample = new QVBoxLayout(SampleGB);
    sample->addWidget(SampleL);

    auto* buttons = OkCancelButtons();
    OkB->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(FamilyL, 0, 0);
    grid->addWidget(StyleL, 0, 1);
    grid->addWidget(SizeL, 0, 2);
    grid->addWidget(FamilyE, 1, 0);
    grid->addWidget(SizeE, 1, 2);
    grid->addWidget(FamilyLB, 2, 0);
    grid->addWidget(StyleLB, 1, 1, 2, 1);
    grid->addWidget(SizeLB, 2, 2);
    grid->addWidget(EffectsGB, 3, 0);
    grid->addWidget(SampleGB, 3, 1, 1, 2);
    grid->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(FamilyLB, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (FFilling)
            return;
        FamilyE->setText(item != nullptr ? item->text() : FFont.Name());
        ShowSample();
    });
    connect(SizeLB, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (FFilling || item == nullptr)
            return;
        SizeE->setText(item->text());
        ShowSample();
    });
    // A family typed: the list shows its row where it holds one (in any letter case), else none.
    connect(FamilyE, &QLineEdit::textEdited, this, [this](const QString& text) {
        FFilling = true;
        Choose(FamilyLB, RowOf(FamilyLB, text.trimmed()));
        FFilling = false;
        ShowSample();
    });
    connect(SizeE, &QLineEdit::textEdited, this, [this](const QString& text) {
        FFilling = true;
        Choose(SizeLB, RowOf(SizeLB, text.trimmed()));
        FFilling = false;
        ShowSample();
    });
    connect(StyleLB, &QListWidget::currentRowChanged, this, [this] { ShowSample(); });
    connect(StrikeOutCB, &QCheckBox::toggled, this, [this] { ShowSample(); });
    connect(UnderlineCB, &QCheckBox::toggled, this, [this] { ShowSample(); });
}

void TrpFontDialog::SetFont(const ScriptFont& font)
{
    FFont.Assign(font);
    FFilling = true;
    // The family: the list's row of that name where it has one; a name it lacks is shown as it
    // is, with no row taken for it.
    FamilyE->setText(font.Name());
    Choose(FamilyLB, RowOf(FamilyLB, font.Name()));
    const uint32_t style = font.Style() & kBoldItalic;
    for (int row = 0; row < StyleLB->count(); ++row)
        if (kStyles[row] == style)
            Choose(StyleLB, StyleLB->item(row));
    SizeE->setText(QString::number(font.Size()));
    Choose(SizeLB, RowOf(SizeLB, SizeE->text()));
    StrikeOutCB->setChecked(font.Style() & ScriptFont::kStrikeOut);
    UnderlineCB->setChecked(font.Style() & ScriptFont::kUnderline);
    FFilling = false;
    ShowSample();
}

void TrpFontDialog::Showing()
{
    RestorePlacement();
    if (QListWidgetItem* family = FamilyLB->currentItem())
        FamilyLB->scrollToItem(family, QAbstractItemView::PositionAtCenter);
    FamilyLB->setFocus();
}

void TrpFontDialog::Hiding(int)
{
    SavePlacement();
}

QString TrpFontDialog::ChosenName() const
{
    // The family field holds the row picked or what was typed; a family the list holds is
    // named as the list names it, and an empty field chooses none.
    const QString typed = FamilyE->text().trimmed();
    if (typed.isEmpty() || typed.compare(FFont.Name(), Qt::CaseInsensitive) == 0)
        return FFont.Name();
    const QListWidgetItem* family = RowOf(FamilyLB, typed);
    return family != nullptr ? family->text() : typed;
}

bool TrpFontDialog::FamilyListed(const QString& name) const
{
    return name == FFont.Name() || RowOf(FamilyLB, name) != nullptr;
}

void TrpFontDialog::ShowSample()
{
    if (FFilling)
        return;
    const uint32_t style = StyleLB->currentRow() >= 0 ? kStyles[StyleLB->currentRow()] : 0;
    QFont font(ChosenName());
    bool whole = false;
    const int size = SizeE->text().trimmed().toInt(&whole);
    font.setPointSize(whole && size > 0 ? std::min(size, kLargestSample) : 10);
    font.setBold(style & ScriptFont::kBold);
    font.setItalic(style & ScriptFont::kItalic);
    font.setUnderline(UnderlineCB->isChecked());
    font.setStrikeOut(StrikeOutCB->isChecked());
    SampleL->setFont(font);
    SampleL->setText(QStringLiteral("АаБбЯя AaBbYyZz"));
}

void TrpFontDialog::CheckValues()
{
    // Only a font that exists is taken: a family typed that the list lacks is refused, the field
    // keeping it to be corrected. (The font's own family, shown as it came, is no choice.)
    const QString name = ChosenName();
    if (!FamilyListed(name)) {
        FamilyE->setFocus(Qt::OtherFocusReason);
        FamilyE->selectAll();
        throw platform::Exception(ResourceText(u"dsFontNotListed", {Variant(name)}).toStdString());
    }
    const QString sizeText = SizeE->text().trimmed();
    const int32_t size = sizeText == QString::number(FFont.Size())
                             ? FFont.Size()
                             : DesignerFields::ReadInteger(SizeE, sizeText, DesignerFields::FieldName(SizeL->text()),
                                                           DesignerFields::kObjectFontSize);
    if (name != FFont.Name())
        FFont.SetName(name);
    if (size != FFont.Size())
        FFont.SetSize(size);
    uint32_t style = StyleLB->currentRow() >= 0 ? kStyles[StyleLB->currentRow()] : (FFont.Style() & kBoldItalic);
    if (UnderlineCB->isChecked())
        style |= ScriptFont::kUnderline;
    if (StrikeOutCB->isChecked())
        style |= ScriptFont::kStrikeOut;
    if (style != FFont.Style())
        FFont.SetStyle(style);
}

bool ExecuteFontDialog(QWidget* owner, TrpCustomDesigner* designer, const ScriptFont& font, ScriptFont& chosen)
{
    TrpFontDialog dialog(owner, designer);
    dialog.SetFont(font);
    if (dialog.Execute() != mrOk)
        return false;
    chosen.Assign(dialog.Font());
    return true;
}

void TakeFontChanges(const ScriptFont& opened, const ScriptFont& chosen, ScriptFont& target)
{
    const bool name = chosen.Name() != opened.Name();
    const bool height = chosen.Height() != opened.Height();
    const uint32_t styles = chosen.Style() ^ opened.Style();
    if (name)
        target.SetName(chosen.Name());
    if (height)
        target.SetHeight(chosen.Height());
    if (styles != 0)
        target.SetStyle((target.Style() & ~styles) | (chosen.Style() & styles));
}
