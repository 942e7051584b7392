/*
 * A page-settings dialog for the report designer. It builds a paper tab (size, width and height,
 * orientation, margins, trays) and a columns-and-flags tab, and fills both from the designer's
 * report page when shown. While open, it keeps paper choice, orientation and the typed size in
 * step. On OK it reads and range-checks every length before writing the settings to the page and
 * to the page of each subreport found among its objects. Lengths live in millimetres but are shown
 * in the designer's units. FShown pairs each shown text with its exact millimetres, and FUpdating
 * stops the change handlers from reacting to the dialog's own filling.
 */
#include "rpPageEditor.h"

#include "DesignerFields.h"
#include "rpDesgnForm.h"

#include "platform/Exceptions.h"
#include "report/core/Conversions.h"
#include "report/core/NumberText.h"
#include "report/core/ScopeGuard.h"
#include "report/core/Named.h"
#include "report/core/Services.h"
#include "report/engine/rpPrinter.h"
#include "report/engine/ui/rpOrientationPicture.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpPaperSizes.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"
#include "report/script/ui/ChoiceBoxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// A name for a field of a group: the group's title and the field's label ("Поля, слева").
QString GroupFieldName(const QGroupBox* group, const QLabel* label)
{
    return DesignerFields::FieldName(group->title()) + QStringLiteral(", ") +
           DesignerFields::FieldName(label->text()).toLower();
}

} // namespace

TrpPageEditorForm::TrpPageEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpOkCancelDialog(owner, designer, QStringLiteral("TrpPageEditorForm"))
{
    // FPage stays null when the designer's page is not a TrpReportPage; the lists are still filled
    // on show, but the fields stay empty and OK changes nothing. FUnits is only taken from a
    // TrpDesignerForm; otherwise it keeps its initial value.
    setWindowTitle(QString());
    if (designer != nullptr)
        FPage = dynamic_cast<TrpReportPage*>(designer->Page());
    if (const auto* form = dynamic_cast<const TrpDesignerForm*>(designer))
        FUnits = form->Units();

    const auto label = [this](const char* name, const QString& text) { return Named(new QLabel(text, this), name); };
    const auto edit = [this](const char* name) {
        auto* e = Named(new QLineEdit(this), name);
        e->setMaximumWidth(80);
        return e;
    };
    const auto combo = [this](const char* name) { return Named(new QComboBox(this), name); };
    const auto box = [this](const char* name, const QString& title) { return Named(new QGroupBox(title, this), name); };
    const auto check = [this](const char* name, const QString& text) { return Named(new QCheckBox(text, this), name); };
    // Seven unit labels: 0 and 1 follow width and height, 2 to 5 follow the four margins in the
    // order left, top, right, bottom, and 6 follows the column width.
    for (int i = 0; i < 7; ++i)
        UnitL[i] = label(QStringLiteral("UnitL%1").arg(i + 1).toLatin1().constData(), QString());

    PageControl = Named(new QTabWidget(this), "PageControl");
    TabSheet1 = Named(new QWidget, "TabSheet1");
    TabSheet3 = Named(new QWidget, "TabSheet3");
    PageControl->addTab(TabSheet1, QString());
    PageControl->addTab(TabSheet3, QString());

    // Paper: size, width and height, orientation, margins, trays.
    SizeL = label("SizeL", QString());
    SizeCB = combo("SizeCB");
    WidthL = label("WidthL", QString());
    WidthE = edit("WidthE");
    HeightL = label("HeightL", QString());
    HeightE = edit("HeightE");
    auto* sizeGrid = new QGridLayout;
    sizeGrid->addWidget(SizeL, 0, 0);
    sizeGrid->addWidget(SizeCB, 0, 1, 1, 2);
    sizeGrid->addWidget(WidthL, 1, 0);
    sizeGrid->addWidget(WidthE, 1, 1);
    sizeGrid->addWidget(UnitL[0], 1, 2);
    sizeGrid->addWidget(HeightL, 2, 0);
    sizeGrid->addWidget(HeightE, 2, 1);
    sizeGrid->addWidget(UnitL[1], 2, 2);

    OrientationGB = box("OrientationGB", QString());
    PortraitRB = new QRadioButton(QString(), OrientationGB);
    PortraitRB->setObjectName(QStringLiteral("PortraitRB"));
    LandscapeRB = new QRadioButton(QString(), OrientationGB);
    LandscapeRB->setObjectName(QStringLiteral("LandscapeRB"));
    auto* orientationGroup = new QButtonGroup(this);
    orientationGroup->addButton(PortraitRB);
    orientationGroup->addButton(LandscapeRB);
    PortraitImg = label("PortraitImg", QString());
    PortraitImg->setPixmap(OrientationPicture(false));
    LandscapeImg = label("LandscapeImg", QString());
    LandscapeImg->setPixmap(OrientationPicture(true));
    auto* orientationLayout = new QGridLayout(OrientationGB);
    orientationLayout->addWidget(PortraitRB, 0, 0);
    orientationLayout->addWidget(LandscapeRB, 1, 0);
    orientationLayout->addWidget(PortraitImg, 0, 1, 2, 1);
    // Both pictures share one cell; only one is made visible at a time, by FormShow and
    // PortraitRBClick.
    orientationLayout->addWidget(LandscapeImg, 0, 1, 2, 1);

    MarginsGB = box("MarginsGB", QString());
    MarginLeftL = label("MarginLeftL", QString());
    MarginTopL = label("MarginTopL", QString());
    MarginRightL = label("MarginRightL", QString());
    MarginBottomL = label("MarginBottomL", QString());
    MarginLeftE = edit("MarginLeftE");
    MarginTopE = edit("MarginTopE");
    MarginRightE = edit("MarginRightE");
    MarginBottomE = edit("MarginBottomE");
    auto* marginsLayout = new QGridLayout(MarginsGB);
    QLabel* marginLabels[] = {MarginLeftL, MarginTopL, MarginRightL, MarginBottomL};
    QLineEdit* marginEdits[] = {MarginLeftE, MarginTopE, MarginRightE, MarginBottomE};
    for (int i = 0; i < 4; ++i) {
        // Row is i % 2 and the column block is (i / 2) * 3, so left lands at (0,0), top at (1,0),
        // right at (0,3) and bottom at (1,3), each followed by its edit and unit label.
        marginsLayout->addWidget(marginLabels[i], i % 2, (i / 2) * 3);
        marginsLayout->addWidget(marginEdits[i], i % 2, (i / 2) * 3 + 1);
        marginsLayout->addWidget(UnitL[2 + i], i % 2, (i / 2) * 3 + 2);
    }

    TraysGB = box("TraysGB", QString());
    Tray1L = label("Tray1L", QString());
    Tray2L = label("Tray2L", QString());
    Tray1CB = combo("Tray1CB");
    Tray2CB = combo("Tray2CB");
    auto* traysLayout = new QGridLayout(TraysGB);
    traysLayout->addWidget(Tray1L, 0, 0);
    traysLayout->addWidget(Tray1CB, 0, 1);
    traysLayout->addWidget(Tray2L, 1, 0);
    traysLayout->addWidget(Tray2CB, 1, 1);

    auto* paperLayout = new QGridLayout(TabSheet1);
    paperLayout->addLayout(sizeGrid, 0, 0);
    paperLayout->addWidget(OrientationGB, 0, 1);
    paperLayout->addWidget(MarginsGB, 1, 0, 1, 2);
    paperLayout->addWidget(TraysGB, 2, 0, 1, 2);

    // Columns and the other settings.
    ColumnsGB = box("ColumnsGB", QString());
    ColumnsNumberL = label("ColumnsNumberL", QString());
    ColumnWidthL = label("ColumnWidthL", QString());
    ColumnPositionsL = label("ColumnPositionsL", QString());
    UpDown1 = new QSpinBox(ColumnsGB);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    // Zero columns can be chosen here; UpDown1Click treats it as one column when it divides the
    // printable width.
    UpDown1->setRange(0, kMaxColumns);
    // findChild returns null when the spin box holds no QLineEdit, so the name and the read-only
    // flag are only set when one is found.
    ColumnsNumberE = UpDown1->findChild<QLineEdit*>();
    if (ColumnsNumberE != nullptr) {
        ColumnsNumberE->setObjectName(QStringLiteral("ColumnsNumberE"));
        ColumnsNumberE->setReadOnly(true);
    }
    ColumnWidthE = edit("ColumnWidthE");
    ColumnPositionsM = new QPlainTextEdit(this);
    ColumnPositionsM->setObjectName(QStringLiteral("ColumnPositionsM"));
    ColumnPositionsM->setMaximumSize(120, 90);
    auto* columnsLayout = new QGridLayout(ColumnsGB);
    columnsLayout->addWidget(ColumnsNumberL, 0, 0);
    columnsLayout->addWidget(UpDown1, 0, 1);
    columnsLayout->addWidget(ColumnWidthL, 1, 0);
    columnsLayout->addWidget(ColumnWidthE, 1, 1);
    columnsLayout->addWidget(UnitL[6], 1, 2);
    columnsLayout->addWidget(ColumnPositionsL, 2, 0);
    columnsLayout->addWidget(ColumnPositionsM, 2, 1, 1, 2);

    OtherGB = box("OtherGB", QString());
    PrintOnPrevCB = check("PrintOnPrevCB", QString());
    MirrorMarginsCB = check("MirrorMarginsCB", QString());
    LargeHeightCB = check("LargeHeightCB", QString());
    EndlessWidthCB = check("EndlessWidthCB", QString());
    EndlessHeightCB = check("EndlessHeightCB", QString());
    DuplexL = label("DuplexL", QString());
    DuplexCB = combo("DuplexCB");
    // The item order gives the duplex indices 0 to 3 that FormShow and FormHide clamp to and cast
    // to and from TrpDuplexMode.
    for (const char16_t* name : {u"dupDefault", u"dupVert", u"dupHorz", u"dupSimpl"})
        DuplexCB->addItem(DesignerDialogs::Text(name));
    auto* otherLayout = new QGridLayout(OtherGB);
    int row = 0;
    // Each flag gets its own row spanning both columns, so the duplex label and list land on row
    // 5, below the five check boxes.
    for (QCheckBox* flag : {PrintOnPrevCB, MirrorMarginsCB, LargeHeightCB, EndlessWidthCB, EndlessHeightCB})
        otherLayout->addWidget(flag, row++, 0, 1, 2);
    otherLayout->addWidget(DuplexL, row, 0);
    otherLayout->addWidget(DuplexCB, row, 1);

    auto* sheet3Layout = new QVBoxLayout(TabSheet3);
    sheet3Layout->addWidget(ColumnsGB);
    sheet3Layout->addWidget(OtherGB);

    auto* buttons = OkCancelButtons();
    OkB->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const std::pair<QWidget*, int> captions[] = {
        {this, 2700},         {TabSheet1, 2701},      {WidthL, 2702},       {HeightL, 2703},
        {SizeL, 2704},        {OrientationGB, 2705},  {MarginLeftL, 2706},  {MarginTopL, 2707},
        {MarginRightL, 2708}, {MarginBottomL, 2709},  {MarginsGB, 2710},    {TraysGB, 2711},
        {Tray1L, 2712},       {Tray2L, 2713},         {PortraitRB, 2714},   {LandscapeRB, 2715},
        {TabSheet3, 2716},    {ColumnsGB, 2717},      {ColumnsNumberL, 2718}, {ColumnWidthL, 2719},
        {ColumnPositionsL, 2720}, {OtherGB, 2721},    {DuplexL, 2722},      {PrintOnPrevCB, 2723},
        {MirrorMarginsCB, 2724}, {LargeHeightCB, 2725}, {EndlessWidthCB, 2726}, {EndlessHeightCB, 2727},
    };
    // The tab sheets are pages of the tab widget, so their captions go through setTabText. When
    // the resource lookup gives back the id itself, the tab keeps its current text.
    for (const auto& [widget, id] : captions) {
        if (widget == TabSheet1 || widget == TabSheet3) {
            const QString name = QString::number(id);
            const QString text = GetResourcesInstance().Get(name);
            if (text != name)
                PageControl->setTabText(PageControl->indexOf(widget), text);
        } else {
            DesignerDialogs::Caption(widget, id);
        }
    }

    // Wraps a member handler so every connected signal runs it inside Guard.
    const auto guarded = [this](void (TrpPageEditorForm::*handler)()) {
        return [this, handler] { Guard([this, handler] { (this->*handler)(); }); };
    };
    // Only PortraitRB is connected: in the exclusive group, checking either button toggles
    // PortraitRB, so each orientation change reaches PortraitRBClick.
    connect(PortraitRB, &QRadioButton::toggled, this, guarded(&TrpPageEditorForm::PortraitRBClick));
    connect(SizeCB, qOverload<int>(&QComboBox::currentIndexChanged), this, guarded(&TrpPageEditorForm::SizeCBClick));
    // Any change of the text outside the dialog's own filling, typed or set by a script.
    connect(WidthE, &QLineEdit::textChanged, this, guarded(&TrpPageEditorForm::WidthEChange));
    // Height shares the width handler: a typed height also turns the paper choice into a size of
    // its own.
    connect(HeightE, &QLineEdit::textChanged, this, guarded(&TrpPageEditorForm::WidthEChange));
    connect(UpDown1, qOverload<int>(&QSpinBox::valueChanged), this, guarded(&TrpPageEditorForm::UpDown1Click));
}

QString TrpPageEditorForm::UnitsText(double millimetres, bool horizontal) const
{
    return DesignerDialogs::NumberText(mmToUnits(millimetres, FUnits, horizontal));
}

// Forgets any earlier pairing before recording the new text with its exact millimetres. A later
// read of the unchanged text then returns the stored value instead of the rounded one.
void TrpPageEditorForm::ShowLength(QLineEdit* edit, double millimetres, bool horizontal)
{
    const QString text = UnitsText(millimetres, horizontal);
    FShown.Forget(edit);
    FShown.Show(edit, text, millimetres);
    edit->setText(text);
}

// Each line is recorded with its index among the lines, so ReadLengths can match a line that was
// left alone back to its exact position.
void TrpPageEditorForm::ShowColumnPositions(const std::vector<double>& millimetres)
{
    FShown.Forget(ColumnPositionsM);
    QStringList lines;
    for (double position : millimetres) {
        lines.append(UnitsText(position, true));
        FShown.Show(ColumnPositionsM, lines.back(), position, static_cast<int>(lines.size()) - 1);
    }
    ColumnPositionsM->setPlainText(lines.join(u'\n'));
}

double TrpPageEditorForm::Millimetres(QWidget* field, const QString& text, const QString& name, bool horizontal,
                                      double lowMm, double highMm, int line) const
{
    // The range in the units the person types; a length that rounds outside it (whole
    // characters) is refused with the same words.
    const NumberRange units{mmToUnits(lowMm, FUnits, horizontal), mmToUnits(highMm, FUnits, horizontal)};
    // An unchanged text returns the remembered millimetres, still checked against the millimetre
    // range. Only a changed text is parsed in the typed units and converted.
    if (const std::optional<double> kept = FShown.Kept(field, text, line)) {
        const double millimetres = *kept;
        if (millimetres < lowMm || millimetres > highMm)
            DesignerFields::RefuseRange(field, name, units);
        return millimetres;
    }
    // ReadNumber checks the typed value against the range in units. The converted millimetres are
    // checked again because rounding in the conversion can push a value just outside. Per the OK
    // comment, a refusal raises.
    const double millimetres = UnitsTomm(DesignerFields::ReadNumber(field, text, name, units), FUnits, horizontal);
    if (millimetres < lowMm || millimetres > highMm)
        DesignerFields::RefuseRange(field, name, units);
    return millimetres;
}

double TrpPageEditorForm::Millimetres(const QLineEdit* edit, bool horizontal) const
{
    // Finds the caption used in error messages. Width and height use their own label; margins
    // combine the group title with the label. Any other edit, in practice ColumnWidthE, uses the
    // column width label.
    const QLabel* labels[] = {WidthL, HeightL, MarginLeftL, MarginTopL, MarginRightL, MarginBottomL};
    const QLineEdit* edits[] = {WidthE, HeightE, MarginLeftE, MarginTopE, MarginRightE, MarginBottomE};
    QString name = DesignerFields::FieldName(ColumnWidthL->text());
    for (int i = 0; i < 6; ++i) {
        if (edits[i] == edit)
            name = i < 2 ? DesignerFields::FieldName(labels[i]->text()) : GroupFieldName(MarginsGB, labels[i]);
    }
    // The range is 0 to the paper maximum, looser than ReadLengths, which asks for at least 1 mm
    // for width and height and keeps margins on the sheet.
    return Millimetres(const_cast<QLineEdit*>(edit), edit->text(), name, horizontal, 0, kMaxPaperMillimetres);
}

void TrpPageEditorForm::Showing()
{
    FormShow();
}

void TrpPageEditorForm::Hiding(int result)
{
    FormHide(result == mrOk);
}

void TrpPageEditorForm::FormShow()
{
    // The ScopeGuard clears FUpdating on every exit, including the early return without a page and
    // any exception. The radio button and text changes below therefore never reach the handlers'
    // logic.
    FUpdating = true;
    const ScopeGuard clear([this] { FUpdating = false; });

    static const char16_t* const kUnitNames[] = {u"uCm", u"uInch", u"uPix", u"uChar"};
    // kUnitNames is indexed by FUnits, so the four entries follow the order of the unit values.
    for (QLabel* unit : UnitL)
        unit->setText(DesignerDialogs::Text(kUnitNames[FUnits]));

    // The current printer's papers and trays; without a printer the paper table and the
    // printer's own choice of tray.
    const TrpCustomPrinter* printer = GetPrintersInstance().Printer();
    SizeCB->clear();
    Tray1CB->clear();
    Tray2CB->clear();
    const auto paperName = [](const TrpPrinterItem& paper) {
        if (!paper.Name.isEmpty())
            return paper.Name;
        return paper.Code == kPaperCustom ? DesignerDialogs::Text(u"prCustom") : PaperSizeName(paper.Code);
    };
    // A printer with papers lists only its papers, named by the printer or else by the paper
    // table. Without one, the list is the custom entry followed by the whole paper table.
    if (printer != nullptr && !printer->Papers().empty()) {
        for (const TrpPrinterItem& paper : printer->Papers())
            SizeCB->addItem(paperName(paper), paper.Code);
    } else {
        SizeCB->addItem(DesignerDialogs::Text(u"prCustom"), kPaperCustom);
        for (const TrpPaperSize& paper : PaperSizes())
            SizeCB->addItem(PaperSizeName(paper.Code), paper.Code);
    }
    // The custom entry is added when the printer's list lacks it, so WidthEChange and SizeCBClick
    // have a custom entry to fall back on.
    if (SizeCB->findData(kPaperCustom) < 0)
        SizeCB->addItem(DesignerDialogs::Text(u"prCustom"), kPaperCustom);
    if (printer != nullptr && !printer->Bins().empty()) {
        for (const TrpPrinterItem& bin : printer->Bins()) {
            Tray1CB->addItem(bin.Name, bin.Code);
            Tray2CB->addItem(bin.Name, bin.Code);
        }
    } else {
        Tray1CB->addItem(DesignerDialogs::Text(u"prDefault"), kDefaultBin);
        Tray2CB->addItem(DesignerDialogs::Text(u"prDefault"), kDefaultBin);
    }
    if (FPage == nullptr)
        return;

    // A paper or tray the printer lacks is the page's until another is chosen: shown by its
    // name, kept on OK.
    const int paper = SizeCB->findData(FPage->PaperSize());
    // findData gives -1 for a paper missing from the list; ChoiceBoxes::Show is then handed the
    // absent-paper text for it.
    ChoiceBoxes::Show(SizeCB, paper, AbsentPaperText(FPage->PaperSize()));
    ShowLength(WidthE, FPage->PaperWidth(), true);
    ShowLength(HeightE, FPage->PaperHeight(), false);
    FLandscape = FPage->Orientation() == poLandscape;
    // Setting the buttons under FUpdating only updates the pictures in PortraitRBClick; FLandscape
    // is already set, so a later click compares against the page's orientation.
    PortraitRB->setChecked(!FLandscape);
    LandscapeRB->setChecked(FLandscape);
    ShowLength(MarginLeftE, FPage->LeftMargin, true);
    ShowLength(MarginRightE, FPage->RightMargin, true);
    ShowLength(MarginTopE, FPage->TopMargin, false);
    ShowLength(MarginBottomE, FPage->BottomMargin, false);
    const auto selectBin = [](QComboBox* list, int32_t bin) {
        ChoiceBoxes::Show(list, list->findData(bin), AbsentTrayText(bin));
    };
    selectBin(Tray1CB, FPage->Bin);
    selectBin(Tray2CB, FPage->BinOtherPages);
    UpDown1->setValue(FPage->Columns());
    ShowLength(ColumnWidthE, FPage->ColumnWidth, true);
    std::vector<double> positions;
    for (const QString& position : FPage->ColumnPositions()) {
        double millimetres = 0;
        try {
            // Column positions are stored as text and parsed as locale floats; one that fails to
            // parse keeps 0.
            millimetres = ParseLocaleFloat(position);
        } catch (const platform::Exception&) {
            // A position the file holds as no number shows as the first column's.
        }
        positions.push_back(millimetres);
    }
    ShowColumnPositions(positions);
    PrintOnPrevCB->setChecked(FPage->PrintOnPreviousPage);
    MirrorMarginsCB->setChecked(FPage->MirrorMargins);
    EndlessHeightCB->setChecked(FPage->EndlessHeight);
    EndlessWidthCB->setChecked(FPage->EndlessWidth);
    LargeHeightCB->setChecked(FPage->LargeDesignHeight);
    // Duplex values outside 0 to 3 are clamped, so an out-of-range value shows as the nearest end
    // of the list.
    DuplexCB->setCurrentIndex(std::clamp(static_cast<int>(FPage->Duplex), 0, 3));
    PortraitImg->setVisible(!FLandscape);
    LandscapeImg->setVisible(FLandscape);
}

void TrpPageEditorForm::PortraitRBClick()
{
    // The pictures follow the buttons even while the dialog fills itself; only the size logic
    // below is skipped.
    PortraitImg->setVisible(PortraitRB->isChecked());
    LandscapeImg->setVisible(LandscapeRB->isChecked());
    if (FUpdating)
        return;
    const bool landscape = LandscapeRB->isChecked();
    // Toggled fires once per change of the group, but a check that leaves the orientation as
    // recorded does nothing.
    if (landscape == FLandscape)
        return;
    FLandscape = landscape;
    const int32_t code = PaperCode();
    double width = 0;
    double height = 0;
    // A table paper is re-laid by SizeCBClick, which looks up its size in the new orientation. A
    // custom or unknown size swaps the two texts instead.
    if (code != kPaperCustom && LookupPaperDimensions(code, width, height)) {
        SizeCBClick();
        return;
    }
    // A size of its own turns with the sheet.
    FUpdating = true;
    const QString widthText = WidthE->text();
    WidthE->setText(HeightE->text());
    HeightE->setText(widthText);
    // Swapping the FShown pairings keeps the exact millimetres attached to the swapped texts.
    // Example: 210 by 297 in portrait becomes width 297 and height 210 in landscape. FUpdating
    // keeps the two setText calls from turning the paper into a custom size.
    FShown.Swap(WidthE, HeightE);
    FUpdating = false;
}

void TrpPageEditorForm::SizeCBClick()
{
    if (FUpdating)
        return;
    double width = 0;
    double height = 0;
    // A paper of the table takes its size in the chosen orientation; a size of its own (or a
    // paper the table does not know) stays as typed.
    if (!LookupPaperDimensions(PaperCode(), LandscapeRB->isChecked(), width, height))
        return;
    // FUpdating stops the width and height textChanged handlers from switching the paper choice to
    // custom right after it was chosen.
    FUpdating = true;
    ShowLength(WidthE, width, true);
    ShowLength(HeightE, height, false);
    FUpdating = false;
}

void TrpPageEditorForm::WidthEChange()
{
    if (FUpdating)
        return;
    // A typed size is a size of its own.
    FUpdating = true;
    // findData gives -1 when no custom entry exists; the first entry is chosen instead. FUpdating
    // keeps SizeCBClick from overwriting the typed size.
    const int custom = SizeCB->findData(kPaperCustom);
    SizeCB->setCurrentIndex(custom >= 0 ? custom : 0);
    FUpdating = false;
}

int32_t TrpPageEditorForm::PaperCode() const
{
    // While the shown entry is the page's own paper that the list lacks, its code comes from the
    // page, so OK keeps it.
    if (ChoiceBoxes::Chosen(SizeCB) || FPage == nullptr)
        return SizeCB->currentData().toInt();
    return FPage->PaperSize();
}

int32_t TrpPageEditorForm::BinCode(const QComboBox* list, int32_t pageBin) const
{
    if (ChoiceBoxes::Chosen(list))
        return list->currentData().toInt();
    // Nothing chosen keeps the page's tray when the list has entries and a page exists; otherwise
    // the default tray.
    return list->count() > 0 && FPage != nullptr ? pageBin : kDefaultBin;
}

void TrpPageEditorForm::UpDown1Click()
{
    if (FUpdating)
        return;
    // The columns split the printable width evenly and start at zero. Example: width 210, margins
    // 10 and 10, three columns give a width of 63.33 and positions 0, 63.33 and 126.67. A field
    // that cannot be read raises, and Guard around the handler receives it.
    const int count = std::max(UpDown1->value(), 1);
    const double printable =
        Millimetres(WidthE, true) - Millimetres(MarginLeftE, true) - Millimetres(MarginRightE, true);
    const double width = printable / count;
    ShowLength(ColumnWidthE, width, true);
    std::vector<double> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(i * width);
    ShowColumnPositions(positions);
}

TrpPageEditorForm::Lengths TrpPageEditorForm::ReadLengths() const
{
    using DesignerFields::FieldName;
    Lengths lengths;
    // Width and height must be at least 1 mm; the other ranges below are bounded by them, so they
    // are read first.
    lengths.Width = Millimetres(WidthE, WidthE->text(), FieldName(WidthL->text()), true, 1, kMaxPaperMillimetres);
    lengths.Height = Millimetres(HeightE, HeightE->text(), FieldName(HeightL->text()), false, 1, kMaxPaperMillimetres);
    // Margins, the column width and the column positions lie on the sheet.
    const auto margin = [&](QLineEdit* edit, const QLabel* label, bool horizontal) {
        // Each margin is checked on its own against the sheet size along its axis; their sum is
        // not checked against the sheet.
        return Millimetres(edit, edit->text(), GroupFieldName(MarginsGB, label), horizontal, 0,
                           horizontal ? lengths.Width : lengths.Height);
    };
    lengths.Left = margin(MarginLeftE, MarginLeftL, true);
    lengths.Top = margin(MarginTopE, MarginTopL, false);
    lengths.Right = margin(MarginRightE, MarginRightL, true);
    lengths.Bottom = margin(MarginBottomE, MarginBottomL, false);
    lengths.ColumnWidth = Millimetres(ColumnWidthE, ColumnWidthE->text(), GroupFieldName(ColumnsGB, ColumnWidthL),
                                      true, 0, lengths.Width);
    const QString positionsName = GroupFieldName(ColumnsGB, ColumnPositionsL);
    int index = 0;
    // Blank lines are skipped and do not advance index, so the n-th non-blank line is matched
    // against the n-th shown position.
    for (const QString& line : ChoiceBoxes::TextOf(*ColumnPositionsM).split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const double millimetres = Millimetres(ColumnPositionsM, line, positionsName, true, 0, lengths.Width, index++);
        // Positions are stored as C-locale text with 15 significant digits, whatever the person's
        // locale.
        lengths.ColumnPositions.append(FloatToGeneralText(millimetres, 15, FormatSettings::C()));
    }
    return lengths;
}

void TrpPageEditorForm::CheckValues()
{
    // The lengths are read only so that a bad field raises before the dialog closes; the result is
    // discarded.
    ReadLengths();
}

void TrpPageEditorForm::FormHide(bool ok)
{
    // Cleared first, so a cancel, a missing page or a raising field all leave Applied false.
    FApplied = false;
    if (!ok || FPage == nullptr)
        return;
    // Every field first: a value that cannot be taken raises before anything changes.
    const int32_t paperSize = PaperCode();
    const Lengths lengths = ReadLengths();
    const int32_t bin = BinCode(Tray1CB, FPage->Bin);
    const int32_t binOtherPages = BinCode(Tray2CB, FPage->BinOtherPages);
    const int32_t columns = UpDown1->value();
    const auto duplex = static_cast<TrpDuplexMode>(std::clamp(DuplexCB->currentIndex(), 0, 3));
    const TPrinterOrientation orientation = LandscapeRB->isChecked() ? poLandscape : poPortrait;

    // The same settings go to the page and to the page of every subreport among its objects.
    // Subreports without a page are skipped.
    std::vector<TrpReportPage*> pages{FPage};
    for (TrpComponent* object : FPage->AllObjects()) {
        if (auto* subreport = dynamic_cast<TrpSubreport*>(object); subreport != nullptr && subreport->Page() != nullptr)
            pages.push_back(subreport->Page());
    }
    for (TrpReportPage* page : pages) {
        page->SetOrientation(orientation);
        page->SetSizeAndDimensions(paperSize, lengths.Width, lengths.Height);
        page->LeftMargin = lengths.Left;
        page->TopMargin = lengths.Top;
        page->RightMargin = lengths.Right;
        page->BottomMargin = lengths.Bottom;
        page->Bin = bin;
        page->BinOtherPages = binOtherPages;
        page->SetColumns(columns);
        page->ColumnWidth = lengths.ColumnWidth;
        page->SetColumnPositions(lengths.ColumnPositions);
        page->PrintOnPreviousPage = PrintOnPrevCB->isChecked();
        page->MirrorMargins = MirrorMarginsCB->isChecked();
        page->EndlessHeight = EndlessHeightCB->isChecked();
        page->EndlessWidth = EndlessWidthCB->isChecked();
        page->LargeDesignHeight = LargeHeightCB->isChecked();
        page->Duplex = duplex;
    }
    // Only reached once every page has taken the settings.
    FApplied = true;
}
