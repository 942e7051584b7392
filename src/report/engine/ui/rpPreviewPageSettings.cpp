/*
 * Shows a report page's paper size, orientation and margins for editing, and writes them back to
 * the page. The constructor builds the controls and calls FormShow, which fills them from the page
 * while FUpdating is held. While FUpdating is false, choosing a paper or orientation puts that
 * paper's size into the width and height edits, and typing a size switches the list to the custom
 * paper. Lengths are kept in millimetres and shown in the designer's unit, which is read from the
 * report's ini file. FShown remembers the exact length behind each shown text, so FormHide writes
 * back unedited values without the rounding of their text.
 */
#include "rpPreviewPageSettings.h"

#include "rpOrientationPicture.h"

#include "report/core/Conversions.h"
#include "report/core/ScopeGuard.h"
#include "report/core/Named.h"
#include "report/core/Services.h"
#include "report/engine/rpPrinter.h"
#include "report/model/rpClass_ini.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"
#include "report/script/sc_iinterpreter_script.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Factors from millimetres, the page's unit, to the two units the edits can show.
constexpr double kMillimetresPerInch = 25.4;
constexpr double kMillimetresPerCentimetre = 10;

QString Text(const char16_t* name)
{
    return GetResourcesInstance().Get(name);
}

// Runs a control's handler so that anything it throws is shown in an error box instead of leaving
// the slot.
void Guard(const std::function<void()>& body)
{
    ReportServices::Guarded(body, [](const QString&, const QString& message) { ErrorMessageBox(message); });
}

} // namespace

// A 48x48 sheet: a portrait sheet is 28 wide and 40 tall, a landscape one 40 by 28, and its ruled
// lines are 4 pixels apart. Worked for portrait, where the top is 4 and bottom() is 43: the lines
// fall at y = 9, 13, … 37, and 41 fails y < 40.
QPixmap OrientationPicture(bool landscape)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QRect sheet = landscape ? QRect(4, 12, 40, 28) : QRect(10, 4, 28, 40);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(sheet);
    painter.setPen(Qt::gray);
    for (int y = sheet.top() + 5; y < sheet.bottom() - 3; y += 4)
        painter.drawLine(sheet.left() + 4, y, sheet.right() - 4, y);
    return pixmap;
}

TrpPageSettingsForm::TrpPageSettingsForm(TrpReport* report, TrpReportPage* page, QWidget* parent)
    : QDialog(parent), FPage(page), FReport(report)
{
    setObjectName(QStringLiteral("TrpPageSettingsForm"));
    if (report != nullptr) {
        // Without a report, or when the report has no ini file, the default settings and duCm
        // stay.
        FSettings = report->Script().Settings();
        if (const std::unique_ptr<TrpIniFile> ini = report->GetIniFile()) {
            const int32_t units = ini->ReadInteger(QStringLiteral("Form.TrpDesignerForm"), QStringLiteral("Units"), 0);
            // A stored value outside duCm..duChars, such as 7, falls back to centimetres. Pixels
            // and characters pass, but ToUnits, FromUnits and the unit labels treat every unit
            // except inches as centimetres.
            FUnits = units >= duCm && units <= duChars ? static_cast<TrpDesignerUnits>(units) : duCm;
        }
    }

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const auto label = [this](const char* name, const QString& text) { return Named(new QLabel(text, this), name); };
    const auto edit = [this](const char* name) { return Named(new QLineEdit(this), name); };
    // Six unit labels, UnitL1 to UnitL6: two for width and height, then one for each of the four
    // margins.
    for (int i = 0; i < 6; ++i)
        UnitL[i] = label(QStringLiteral("UnitL%1").arg(i + 1).toLatin1().constData(), QString());
    SizeL = label("SizeL", Text(u"403"));
    SizeCB = new QComboBox(this);
    SizeCB->setObjectName(QStringLiteral("SizeCB"));
    WidthL = label("WidthL", Text(u"401"));
    WidthE = edit("WidthE");
    HeightL = label("HeightL", Text(u"402"));
    HeightE = edit("HeightE");
    grid->addWidget(SizeL, 0, 0);
    grid->addWidget(SizeCB, 0, 1, 1, 2);
    grid->addWidget(WidthL, 1, 0);
    grid->addWidget(WidthE, 1, 1);
    grid->addWidget(UnitL[0], 1, 2);
    grid->addWidget(HeightL, 2, 0);
    grid->addWidget(HeightE, 2, 1);
    grid->addWidget(UnitL[1], 2, 2);

    OrientationL = label("OrientationL", Text(u"404"));
    PortraitRB = new QRadioButton(Text(u"410"), this);
    PortraitRB->setObjectName(QStringLiteral("PortraitRB"));
    LandscapeRB = new QRadioButton(Text(u"411"), this);
    LandscapeRB->setObjectName(QStringLiteral("LandscapeRB"));
    PortraitImg = label("PortraitImg", QString());
    PortraitImg->setPixmap(OrientationPicture(false));
    LandscapeImg = label("LandscapeImg", QString());
    LandscapeImg->setPixmap(OrientationPicture(true));
    grid->addWidget(OrientationL, 3, 0);
    grid->addWidget(PortraitRB, 4, 0);
    grid->addWidget(LandscapeRB, 5, 0);
    // Both pictures share one cell; PortraitRBClick keeps exactly one of them visible.
    grid->addWidget(PortraitImg, 4, 1, 2, 1);
    grid->addWidget(LandscapeImg, 4, 1, 2, 1);

    MarginsL = label("MarginsL", Text(u"409"));
    LeftL = label("LeftL", Text(u"405"));
    TopL = label("TopL", Text(u"406"));
    RightL = label("RightL", Text(u"407"));
    BottomL = label("BottomL", Text(u"408"));
    MarginLeftE = edit("MarginLeftE");
    MarginTopE = edit("MarginTopE");
    MarginRightE = edit("MarginRightE");
    MarginBottomE = edit("MarginBottomE");
    grid->addWidget(MarginsL, 6, 0);
    QLabel* marginLabels[] = {LeftL, TopL, RightL, BottomL};
    QLineEdit* marginEdits[] = {MarginLeftE, MarginTopE, MarginRightE, MarginBottomE};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(marginLabels[i], 7 + i, 0);
        grid->addWidget(marginEdits[i], 7 + i, 1);
        grid->addWidget(UnitL[2 + i], 7 + i, 2);
    }
    OtherL = label("OtherL", Text(u"412"));
    ApplyToCurRB = new QRadioButton(Text(u"413"), this);
    ApplyToCurRB->setObjectName(QStringLiteral("ApplyToCurRB"));
    ApplyToAllRB = new QRadioButton(Text(u"414"), this);
    ApplyToAllRB->setObjectName(QStringLiteral("ApplyToAllRB"));
    ApplyToCurRB->setChecked(true);
    // Orientation and where to apply are two choices of their own.
    auto* orientation = new QButtonGroup(this);
    orientation->addButton(PortraitRB);
    orientation->addButton(LandscapeRB);
    auto* applyTo = new QButtonGroup(this);
    applyTo->addButton(ApplyToCurRB);
    applyTo->addButton(ApplyToAllRB);
    grid->addWidget(OtherL, 11, 0);
    grid->addWidget(ApplyToCurRB, 12, 0, 1, 3);
    grid->addWidget(ApplyToAllRB, 13, 0, 1, 3);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKB = new QPushButton(Text(u"1"), this);
    OKB->setObjectName(QStringLiteral("OKB"));
    OKB->setDefault(true);
    CancelB = new QPushButton(Text(u"2"), this);
    CancelB->setAutoDefault(false); // Return belongs to OK alone
    CancelB->setObjectName(QStringLiteral("CancelB"));
    buttons->addWidget(OKB);
    buttons->addWidget(CancelB);
    layout->addLayout(buttons);

    // Both radio buttons run the same handler, since it reads PortraitRB's state itself rather
    // than which button was clicked.
    connect(PortraitRB, &QRadioButton::clicked, this, [this] { Guard([this] { PortraitRBClick(); }); });
    connect(LandscapeRB, &QRadioButton::clicked, this, [this] { Guard([this] { PortraitRBClick(); }); });
    // activated fires only on a user's choice, not on setCurrentIndex, so WidthEChange and
    // FormShow can select entries without rewriting the edits.
    connect(SizeCB, qOverload<int>(&QComboBox::activated), this, [this] { Guard([this] { SizeCBClick(); }); });
    // A change to either edit means a size of its own; the text that SetEdit writes is kept out by
    // FUpdating.
    connect(WidthE, &QLineEdit::textChanged, this, [this] { Guard([this] { WidthEChange(); }); });
    connect(HeightE, &QLineEdit::textChanged, this, [this] { Guard([this] { WidthEChange(); }); });
    // The buttons only close the dialog; the page is changed only when the caller passes the
    // result to FormHide.
    connect(OKB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

bool TrpPageSettingsForm::NeedRebuild() const
{
    // Only the radio choice is reported: FormHide itself changes just the one page it was given.
    return ApplyToAllRB->isChecked();
}

double TrpPageSettingsForm::ToUnits(double millimetres) const
{
    // Worked: 210 mm is shown as 21 in centimetres, or about 8.27 in inches.
    return FUnits == duInch ? millimetres / kMillimetresPerInch : millimetres / kMillimetresPerCentimetre;
}

double TrpPageSettingsForm::FromUnits(double value) const
{
    return FUnits == duInch ? value * kMillimetresPerInch : value * kMillimetresPerCentimetre;
}

QString TrpPageSettingsForm::UnitText(double millimetres) const
{
    return FloatToShortText(ToUnits(millimetres), FSettings);
}

// Callers hold FUpdating: otherwise the setText below would fire WidthEChange and switch the paper
// to the custom size.
void TrpPageSettingsForm::SetEdit(QLineEdit* edit, double millimetres)
{
    const QString text = UnitText(millimetres);
    FShown.Show(edit, text, millimetres);
    edit->setText(text);
}

double TrpPageSettingsForm::EditMillimetres(const QLineEdit* edit) const
{
    // A length left as shown is the page's own, not its two-decimal text.
    if (const std::optional<double> kept = FShown.Kept(edit, edit->text()))
        return *kept;
    // Typed text is read in the locale's format and converted back: for example, "21" in
    // centimetres gives 210 mm.
    return FromUnits(ParseLocaleFloat(edit->text()));
}

int32_t TrpPageSettingsForm::PaperCode() const
{
    // Without a page, and after the user has chosen an entry, the list's own code is used.
    if (ChoiceBoxes::Chosen(SizeCB) || FPage == nullptr)
        return SizeCB->currentData().toInt();
    return FPage->PaperSize();
}

void TrpPageSettingsForm::FormShow()
{
    // Held to the end, so neither the setText calls nor the handlers run below switch the paper or
    // rewrite the edits.
    FUpdating = true;
    setWindowTitle(Text(u"400"));
    // Every unit except inches is labelled as centimetres, in step with ToUnits.
    const QString unit = FUnits == duInch ? Text(u"uInch") : Text(u"uCm");
    for (QLabel* label : UnitL)
        label->setText(unit);
    SizeCB->clear();
    // The current printer's papers; a printer without names shows the table's.
    const TrpCustomPrinter* printer = GetPrintersInstance().Printer();
    if (printer != nullptr) {
        // A printer paper with an empty name is shown by the table's name for its code.
        for (const TrpPrinterItem& paper : printer->Papers())
            SizeCB->addItem(paper.Name.isEmpty() ? PaperSizeName(paper.Code) : paper.Name, paper.Code);
    } else {
        // With no printer, the custom entry comes first and the paper table follows it.
        SizeCB->addItem(Text(u"prCustom"), kPaperCustom);
        for (const TrpPaperSize& paper : PaperSizes())
            SizeCB->addItem(PaperSizeName(paper.Code), paper.Code);
    }
    if (FPage != nullptr) {
        // A paper the printer lacks stays the page's until another is chosen.
        ChoiceBoxes::Show(SizeCB, SizeCB->findData(FPage->PaperSize()), AbsentPaperText(FPage->PaperSize()));
        SetEdit(WidthE, FPage->PaperWidth());
        SetEdit(HeightE, FPage->PaperHeight());
        PortraitRB->setChecked(FPage->Orientation() == poPortrait);
        LandscapeRB->setChecked(FPage->Orientation() == poLandscape);
        SetEdit(MarginLeftE, FPage->LeftMargin);
        SetEdit(MarginTopE, FPage->TopMargin);
        SetEdit(MarginRightE, FPage->RightMargin);
        SetEdit(MarginBottomE, FPage->BottomMargin);
    }
    // Because FUpdating is still set, this only picks the orientation picture: SizeCBClick returns
    // at once, so the page's stored width and height stay in the edits instead of the table's.
    PortraitRBClick();
    FUpdating = false;
}

void TrpPageSettingsForm::PortraitRBClick()
{
    PortraitImg->setVisible(PortraitRB->isChecked());
    LandscapeImg->setVisible(!PortraitRB->isChecked());
    // Re-reading the size lets a table paper's width and height follow the new orientation.
    SizeCBClick();
}

void TrpPageSettingsForm::SizeCBClick()
{
    if (FUpdating)
        return;
    // Held for this scope only, so SetEdit's setText does not reach WidthEChange and flip the list
    // to the custom size.
    const auto updating = SetForScope(FUpdating, true);
    double width = 0;
    double height = 0;
    // A paper of the table takes its size; a size of its own stays as typed.
    if (!LookupPaperDimensions(PaperCode(), LandscapeRB->isChecked(), width, height))
        return;
    SetEdit(WidthE, width);
    SetEdit(HeightE, height);
}

void TrpPageSettingsForm::WidthEChange()
{
    if (FUpdating)
        return;
    const int custom = SizeCB->findData(kPaperCustom);
    // When the list has no custom entry, as a printer's list may not, the first entry is taken
    // instead.
    SizeCB->setCurrentIndex(custom >= 0 ? custom : 0);
}

void TrpPageSettingsForm::FormHide(bool ok)
{
    // Cancel, or a dialog with no page, leaves the page untouched.
    if (!ok || FPage == nullptr)
        return;
    // Everything is read first, so that a number that cannot be read changes nothing.
    const double width = EditMillimetres(WidthE);
    const double height = EditMillimetres(HeightE);
    const double left = EditMillimetres(MarginLeftE);
    const double top = EditMillimetres(MarginTopE);
    const double right = EditMillimetres(MarginRightE);
    const double bottom = EditMillimetres(MarginBottomE);
    // (The page's own paper, where none was chosen, before its sizes are set: setting a size
    // makes the page's paper a custom one.)
    const int32_t paper = PaperCode();
    // The orientation is set before the sizes, and the paper code after them, so the code read
    // above is the one that stays.
    FPage->SetOrientation(LandscapeRB->isChecked() ? poLandscape : poPortrait);
    FPage->SetPaperWidth(width);
    FPage->SetPaperHeight(height);
    FPage->SetPaperSize(paper);
    FPage->LeftMargin = left;
    FPage->TopMargin = top;
    FPage->RightMargin = right;
    FPage->BottomMargin = bottom;
    // Runs last, once every size and margin is in place.
    FPage->AlignChildren();
}

void TrpPageSettingsForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        Guard([] { GetResourcesInstance().Help(u"TrpPageSettingsForm"); });
        return;
    }
    QDialog::keyPressEvent(event);
}
