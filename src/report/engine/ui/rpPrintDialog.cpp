/*
 * Lets the user choose a printer, a print-to-file option, the page range, copies and collation,
 * the print mode with its target sheet, odd or even pages, the order and the duplex mode.
 * FormCreate builds the controls and fills the printer list, FormShow loads the report's print
 * options, the handlers keep the sheet list, pictures and tray note in step, and FormHide writes
 * the choices into the report's options and the printer. Choosing a printer in the list switches
 * the global printer at once, so OldIndex keeps the one to return to when the dialog is cancelled.
 * absentSheet_ holds a sheet code that the current printer's list lacks, so that it stays chosen
 * until the user picks another sheet.
 */
#include "rpPrintDialog.h"

#include "report/core/Services.h"
#include "report/engine/rpPreviewPages.h"
#include "report/engine/rpPrinter.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"
#include "report/script/ui/ChoiceBoxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A text from the resources, by its name.
QString Text(const char16_t* name)
{
    return GetResourcesInstance().Get(name);
}

// Runs a handler so that nothing it throws crosses the event loop: the error is shown.
void Guard(const std::function<void()>& body)
{
    ReportServices::Guarded(body, [](const QString&, const QString& message) { ErrorMessageBox(message); });
}

// One sheet of paper drawn at (x, y), optionally with a number on it.
void DrawSheet(QPainter& painter, const QRectF& rect, const QString& number = QString())
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(rect);
    painter.setPen(QPen(Qt::gray, 1));
    for (double y = rect.top() + 4; y < rect.bottom() - 3; y += 3)
        painter.drawLine(QPointF(rect.left() + 3, y), QPointF(rect.right() - 3, y));
    if (!number.isEmpty()) {
        // A number is centred on the sheet in a bold 9-pixel font.
        painter.setPen(Qt::black);
        QFont font = painter.font();
        font.setPixelSize(9);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(rect, Qt::AlignCenter, number);
    }
}

// The printer picture of the printer list.
QPixmap PrinterPicture()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(4, 1, 7, 5);
    painter.setBrush(QColor(0xC0, 0xC0, 0xC0));
    painter.drawRect(1, 6, 13, 6);
    painter.setBrush(Qt::white);
    painter.drawRect(4, 10, 7, 4);
    painter.fillRect(11, 8, 2, 1, Qt::green);
    return pixmap;
}

// The pictures of the print modes: a page as it is, one page cut over sheets, two pages on one
// sheet, a page stretched onto a sheet.
QPixmap ModePicture(int mode)
{
    QPixmap pixmap(64, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The mode is the index of the item in PrintModeCB; pmScale, and any other value, gets the
    // stretched-page picture.
    switch (mode) {
    case pmDefault:
        DrawSheet(painter, QRectF(8, 4, 18, 24));
        DrawSheet(painter, QRectF(36, 4, 18, 24));
        break;
    case pmSplit:
        DrawSheet(painter, QRectF(2, 2, 22, 28));
        painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
        painter.drawLine(2, 16, 24, 16);
        DrawSheet(painter, QRectF(32, 2, 28, 13));
        DrawSheet(painter, QRectF(32, 17, 28, 13));
        break;
    case pmJoin:
        DrawSheet(painter, QRectF(2, 8, 10, 14));
        DrawSheet(painter, QRectF(14, 8, 10, 14));
        DrawSheet(painter, QRectF(32, 6, 28, 20));
        painter.setPen(Qt::gray);
        painter.drawLine(46, 6, 46, 26);
        break;
    default:
        DrawSheet(painter, QRectF(6, 10, 12, 16));
        painter.drawLine(20, 16, 28, 16);
        DrawSheet(painter, QRectF(34, 2, 22, 28));
        break;
    }
    return pixmap;
}

// The copies picture: two stacks 1-2-3 collated; stacks 1-1, 2-2, 3-3 not.
QPixmap CopiesPicture(bool collated)
{
    QPixmap pixmap(100, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (collated) {
        for (int stack = 0; stack < 2; ++stack) {
            // Sheets are drawn from the last to the first, so the sheet numbered 1 lies on top of
            // each stack.
            for (int sheet = 2; sheet >= 0; --sheet)
                DrawSheet(painter, QRectF(stack * 50 + sheet * 7, 2 + sheet * 5, 18, 24), QString::number(sheet + 1));
        }
    } else {
        for (int stack = 0; stack < 3; ++stack) {
            for (int sheet = 1; sheet >= 0; --sheet)
                DrawSheet(painter, QRectF(stack * 33 + sheet * 6, 4 + sheet * 5, 18, 24), QString::number(stack + 1));
        }
    }
    return pixmap;
}

} // namespace

// OldIndex is taken here and taken again in FormCreate, after the list has set the printer.
TrpPrintDialog::TrpPrintDialog(TrpReport* report, TrpDuplexMode duplexMode, QWidget* parent)
    : QDialog(parent), AReport(report), OldIndex(GetPrintersInstance().PrinterIndex()), ADuplexMode(duplexMode)
{
    setObjectName(QStringLiteral("TrpPrintDialog"));
    FormCreate();
    FormShow();
}

void TrpPrintDialog::FormCreate()
{
    setWindowTitle(Text(u"200"));
    auto* layout = new QVBoxLayout(this);

    Label12 = new QGroupBox(Text(u"201"), this);
    Label12->setObjectName(QStringLiteral("Label12"));
    auto* printerLayout = new QGridLayout(Label12);
    NameL = new QLabel(Text(u"212"), Label12);
    NameL->setObjectName(QStringLiteral("NameL"));
    PrintersCB = new QComboBox(Label12);
    PrintersCB->setObjectName(QStringLiteral("PrintersCB"));
    PrintersCB->setIconSize(QSize(16, 16));
    PropButton = new QPushButton(Text(u"209"), Label12);
    PropButton->setAutoDefault(false); // Return belongs to OK alone
    PropButton->setObjectName(QStringLiteral("PropButton"));
    WhereL = new QLabel(Text(u"208"), Label12);
    WhereL->setObjectName(QStringLiteral("WhereL"));
    WhereL1 = new QLabel(Label12);
    WhereL1->setObjectName(QStringLiteral("WhereL1"));
    FileCB = new QCheckBox(Text(u"210"), Label12);
    FileCB->setObjectName(QStringLiteral("FileCB"));
    printerLayout->addWidget(NameL, 0, 0);
    printerLayout->addWidget(PrintersCB, 0, 1);
    printerLayout->addWidget(PropButton, 0, 2);
    printerLayout->addWidget(WhereL, 1, 0);
    printerLayout->addWidget(WhereL1, 1, 1);
    printerLayout->addWidget(FileCB, 1, 2);
    TrayNoteL = new QLabel(Label12);
    TrayNoteL->setObjectName(QStringLiteral("TrayNoteL"));
    TrayNoteL->setWordWrap(true);
    // Stays hidden until PrintersCBClick finds a note to show.
    TrayNoteL->setStyleSheet(QStringLiteral("color: #800000"));
    TrayNoteL->hide();
    printerLayout->addWidget(TrayNoteL, 2, 0, 1, 3);
    printerLayout->setColumnStretch(1, 1);
    layout->addWidget(Label12);

    auto* middle = new QHBoxLayout;
    Label1 = new QGroupBox(Text(u"202"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto* pagesLayout = new QGridLayout(Label1);
    AllRB = new QRadioButton(Text(u"3"), Label1);
    AllRB->setObjectName(QStringLiteral("AllRB"));
    CurPageRB = new QRadioButton(Text(u"4"), Label1);
    CurPageRB->setObjectName(QStringLiteral("CurPageRB"));
    PageNumbersRB = new QRadioButton(Text(u"5"), Label1);
    PageNumbersRB->setObjectName(QStringLiteral("PageNumbersRB"));
    PageNumbersE = new QLineEdit(Label1);
    PageNumbersE->setObjectName(QStringLiteral("PageNumbersE"));
    // Focusing the page-number edit selects the page-numbers choice; see eventFilter.
    PageNumbersE->installEventFilter(this);
    DescrL = new QLabel(Text(u"9"), Label1);
    DescrL->setObjectName(QStringLiteral("DescrL"));
    DescrL->setWordWrap(true);
    AllRB->setChecked(true);
    auto* pagesGroup = new QButtonGroup(this);
    pagesGroup->addButton(AllRB);
    pagesGroup->addButton(CurPageRB);
    pagesGroup->addButton(PageNumbersRB);
    pagesLayout->addWidget(AllRB, 0, 0, 1, 2);
    pagesLayout->addWidget(CurPageRB, 1, 0, 1, 2);
    pagesLayout->addWidget(PageNumbersRB, 2, 0);
    pagesLayout->addWidget(PageNumbersE, 2, 1);
    pagesLayout->addWidget(DescrL, 3, 0, 1, 2);
    middle->addWidget(Label1, 1);

    Label2 = new QGroupBox(Text(u"205"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto* copiesLayout = new QGridLayout(Label2);
    CopiesL = new QLabel(Text(u"203"), Label2);
    CopiesL->setObjectName(QStringLiteral("CopiesL"));
    CopiesE = new QSpinBox(Label2);
    CopiesE->setObjectName(QStringLiteral("CopiesE"));
    // Copies are limited to 1..kMaxCopies, and FormShow clamps the stored count into the same
    // range.
    CopiesE->setRange(1, kMaxCopies);
    CollateCB = new QCheckBox(Text(u"204"), Label2);
    CollateCB->setObjectName(QStringLiteral("CollateCB"));
    CollateCB->setChecked(true);
    CopiesPB = new QLabel(Label2);
    CopiesPB->setObjectName(QStringLiteral("CopiesPB"));
    copiesLayout->addWidget(CopiesL, 0, 0);
    copiesLayout->addWidget(CopiesE, 0, 1);
    copiesLayout->addWidget(CopiesPB, 1, 0);
    copiesLayout->addWidget(CollateCB, 1, 1);
    middle->addWidget(Label2, 1);
    layout->addLayout(middle);

    auto* lower = new QHBoxLayout;
    ScaleGB = new QGroupBox(Text(u"213"), this);
    ScaleGB->setObjectName(QStringLiteral("ScaleGB"));
    auto* scaleLayout = new QVBoxLayout(ScaleGB);
    PrintModeCB = new QComboBox(ScaleGB);
    PrintModeCB->setObjectName(QStringLiteral("PrintModeCB"));
    PrintModeCB->setIconSize(QSize(64, 32));
    const char16_t* modes[] = {u"pmDefault", u"pmSplit", u"pmJoin", u"pmScale"};
    // The item order gives each mode's index, which FormShow and FormHide use directly as the
    // TrpPrintMode value.
    for (int mode = 0; mode < 4; ++mode)
        PrintModeCB->addItem(QIcon(ModePicture(mode)), Text(modes[mode]));
    PagSizeL = new QLabel(Text(u"214"), ScaleGB);
    PagSizeL->setObjectName(QStringLiteral("PagSizeL"));
    PagPageSizeCB = new QComboBox(ScaleGB);
    PagPageSizeCB->setObjectName(QStringLiteral("PagPageSizeCB"));
    scaleLayout->addWidget(PrintModeCB);
    scaleLayout->addWidget(PagSizeL);
    scaleLayout->addWidget(PagPageSizeCB);
    lower->addWidget(ScaleGB, 1);

    OtherGB = new QGroupBox(Text(u"207"), this);
    OtherGB->setObjectName(QStringLiteral("OtherGB"));
    auto* otherLayout = new QGridLayout(OtherGB);
    PrintL = new QLabel(Text(u"206"), OtherGB);
    PrintL->setObjectName(QStringLiteral("PrintL"));
    PrintPagesCB = new QComboBox(OtherGB);
    PrintPagesCB->setObjectName(QStringLiteral("PrintPagesCB"));
    // The indexes are used directly as values, as with the modes: PrintPages takes this list's
    // index, Reverse is index 1 of the order list, and the duplex index is the TrpDuplexMode
    // value.
    PrintPagesCB->addItems({Text(u"ppAll"), Text(u"ppOdd"), Text(u"ppEven")});
    OrderL = new QLabel(Text(u"211"), OtherGB);
    OrderL->setObjectName(QStringLiteral("OrderL"));
    OrderCB = new QComboBox(OtherGB);
    OrderCB->setObjectName(QStringLiteral("OrderCB"));
    OrderCB->addItems({Text(u"poDirect"), Text(u"poReverse")});
    DuplexL = new QLabel(Text(u"216"), OtherGB);
    DuplexL->setObjectName(QStringLiteral("DuplexL"));
    DuplexCB = new QComboBox(OtherGB);
    DuplexCB->setObjectName(QStringLiteral("DuplexCB"));
    DuplexCB->addItems({Text(u"dupDefault"), Text(u"dupVert"), Text(u"dupHorz"), Text(u"dupSimpl")});
    otherLayout->addWidget(PrintL, 0, 0);
    otherLayout->addWidget(PrintPagesCB, 0, 1);
    otherLayout->addWidget(OrderL, 1, 0);
    otherLayout->addWidget(OrderCB, 1, 1);
    otherLayout->addWidget(DuplexL, 2, 0);
    otherLayout->addWidget(DuplexCB, 2, 1);
    lower->addWidget(OtherGB, 1);
    layout->addLayout(lower);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkB = new QPushButton(Text(u"1"), this);
    OkB->setObjectName(QStringLiteral("OkB"));
    OkB->setDefault(true);
    CancelB = new QPushButton(Text(u"2"), this);
    CancelB->setAutoDefault(false);
    CancelB->setObjectName(QStringLiteral("CancelB"));
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    layout->addLayout(buttons);

    // Defaults for a dialog without a report; FormShow replaces them from the report's options.
    PrintPagesCB->setCurrentIndex(0);
    OrderCB->setCurrentIndex(0);
    DuplexCB->setCurrentIndex(0);
    const QPixmap printer = PrinterPicture();
    TrpPrinters& printers = GetPrintersInstance();
    for (const QString& name : printers.Printers())
        PrintersCB->addItem(QIcon(printer), name);
    // The list follows the order of Printers(), so a list index is the global printer index.
    PrintersCB->setCurrentIndex(printers.PrinterIndex());
    PrintersCBClick();
    // Taken after PrintersCBClick has switched to the listed printer, so that Cancel returns to
    // it.
    OldIndex = printers.PrinterIndex();
    // Draws the copies picture once; the toggled connection keeps it current after this.
    CollateCBClick();

    // activated fires only on a user's choice, so the setCurrentIndex calls in FormShow do not run
    // these handlers.
    connect(PrintersCB, qOverload<int>(&QComboBox::activated), this, [this] { Guard([this] { PrintersCBClick(); }); });
    connect(PrintModeCB, qOverload<int>(&QComboBox::activated), this, [this] { Guard([this] { PrintModeCBClick(); }); });
    connect(PropButton, &QPushButton::clicked, this, [this] { Guard([this] { PropButtonClick(); }); });
    connect(PageNumbersRB, &QRadioButton::clicked, this, [this] { Guard([this] { PageNumbersRBClick(); }); });
    // toggled also fires for FormShow's setChecked, so the picture follows the stored collate
    // flag.
    connect(CollateCB, &QCheckBox::toggled, this, [this] { Guard([this] { CollateCBClick(); }); });
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
}

// When the code is not in the list, the current entry stays as it is and false is returned.
bool TrpPrintDialog::SelectSheet(int32_t code)
{
    const int index = PagPageSizeCB->findData(code);
    if (index < 0)
        return false;
    PagPageSizeCB->setCurrentIndex(index);
    return true;
}

void TrpPrintDialog::ShowSheet(int32_t code)
{
    const int index = PagPageSizeCB->findData(code);
    // An absent code is remembered and shown as an extra entry by ChoiceBoxes; a code that is
    // listed clears absentSheet_ to -1.
    absentSheet_ = index < 0 ? code : -1;
    ChoiceBoxes::Show(PagPageSizeCB, index, AbsentPaperText(code));
}

void TrpPrintDialog::PrintersCBClick()
{
    TrpPrinters& printers = GetPrintersInstance();
    int32_t remembered = -1;
    // The sheet chosen is carried over to the new printer. A listed entry is turned back into its
    // code by the old printer, since the switch comes later. For example, Letter chosen on one
    // printer stays chosen if the next one lists it, and otherwise the default entry is taken.
    if (PagPageSizeCB->currentIndex() > 0 && printers.Printer() != nullptr)
        remembered = printers.Printer()->PaperNameToNumber(PagPageSizeCB->currentText());
    else if (!ChoiceBoxes::Chosen(PagPageSizeCB) && absentSheet_ >= 0)
        remembered = absentSheet_;
    printers.SetPrinterIndex(PrintersCB->currentIndex());
    TrpCustomPrinter* printer = printers.Printer();
    WhereL1->setText(printer != nullptr ? printer->Port() : QString());
    PagPageSizeCB->clear();
    // The default entry stands for no paper: the first entry's code, the custom size's.
    PagPageSizeCB->addItem(Text(u"pgDefault"), kPaperCustom);
    if (printer != nullptr) {
        for (const TrpPrinterItem& paper : printer->Papers()) {
            // Skipped because the default entry already carries the custom code, so that findData
            // finds only one entry for it.
            if (paper.Code == kPaperCustom)
                continue;
            PagPageSizeCB->addItem(paper.Name.isEmpty() ? PaperSizeName(paper.Code) : paper.Name, paper.Code);
        }
    }
    // The absent sheet is shown again; ShowSheet clears it if the new printer lists it.
    if (remembered >= 0 && remembered == absentSheet_)
        ShowSheet(remembered);
    else if (remembered < 0 || !SelectSheet(remembered))
        PagPageSizeCB->setCurrentIndex(0);
    // The pages print anyway, from the printer's default tray: the user is told before choosing.
    auto* store = AReport != nullptr ? dynamic_cast<TrpPreviewPages*>(AReport->PreviewPages()) : nullptr;
    const QString note = store != nullptr && printer != nullptr ? store->MissingTrayNote(*printer) : QString();
    TrayNoteL->setText(note);
    TrayNoteL->setVisible(!note.isEmpty());
    // The tray note may have appeared or gone, so the dialog's height is fitted again.
    FitTexts();
}

void TrpPrintDialog::FitTexts()
{
    QLayout* whole = layout();
    if (whole == nullptr)
        return;
    // A text just shown or hidden has told its group's layout only by a posted event, and each
    // layout keeps the sizes its widgets last gave it (a wrapped text's height for a width among
    // them) until a widget says they changed: every widget and every layout is measured afresh,
    // else the dialog grows for a text that has gone.
    for (QWidget* child : findChildren<QWidget*>())
        child->updateGeometry();
    for (QLayout* nested : findChildren<QLayout*>())
        nested->invalidate();
    whole->invalidate();
    whole->activate();
    const int needed = whole->totalHeightForWidth(width());
    // The dialog grows to fit and shrinks back only to the height it had before, and only while
    // the user has not resized it. Worked: 400 tall with a note needing 440 gives
    // heightBeforeGrowing_ = 400 and a height of 440; when the note goes and 380 is needed,
    // max(380, 400) brings it back to 400 and the saved height is cleared. At 500 after a drag, it
    // stays.
    if (needed > height()) {
        if (heightBeforeGrowing_ < 0)
            heightBeforeGrowing_ = height();
        resize(width(), needed);
        // The height is read back rather than taken as needed, since resize can be held to the
        // window's limits.
        grownHeight_ = height();
    } else if (heightBeforeGrowing_ >= 0 && height() == grownHeight_) {
        resize(width(), std::max(needed, heightBeforeGrowing_));
        grownHeight_ = height();
        if (height() == heightBeforeGrowing_)
            heightBeforeGrowing_ = -1;
    }
}

void TrpPrintDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Fitted again once the dialog has its real width, which totalHeightForWidth depends on.
    FitTexts();
}

void TrpPrintDialog::FormShow()
{
    // Without a report, the defaults from FormCreate stay.
    if (AReport == nullptr)
        return;
    const TrpPrintOptions& options = AReport->PrintOptions();
    CopiesE->setValue(std::clamp(options.Copies, 1, kMaxCopies));
    CollateCB->setChecked(options.Collate);
    PageNumbersE->setText(options.PageNumbers);
    if (!options.PageNumbers.isEmpty())
        PageNumbersRB->setChecked(true);
    PrintPagesCB->setCurrentIndex(options.PrintPages);
    OrderCB->setCurrentIndex(options.Reverse ? 1 : 0);
    PrintModeCB->setCurrentIndex(options.PrintMode);
    DuplexCB->setCurrentIndex(ADuplexMode);
    // A mode other than the default enables the sheet list and shows the stored sheet, even one
    // the printer lacks. The default mode lets PrintModeCBClick, reading the index set above,
    // reset and disable the list.
    if (options.PrintMode != pmDefault) {
        PagPageSizeCB->setEnabled(true);
        ShowSheet(options.PrintOnSheet);
    } else {
        PrintModeCBClick();
    }
}

void TrpPrintDialog::PrintModeCBClick()
{
    // The default mode prints each page as it is, so no sheet is chosen and the list is disabled.
    if (PrintModeCB->currentIndex() == pmDefault) {
        PagPageSizeCB->setCurrentIndex(0);
        PagPageSizeCB->setEnabled(false);
        return;
    }
    PagPageSizeCB->setEnabled(true);
    // A sheet is needed: A4 unless one is chosen or kept.
    if (PagPageSizeCB->currentIndex() == 0)
        SelectSheet(kPaperA4);
}

void TrpPrintDialog::PropButtonClick()
{
    TrpCustomPrinter* printer = GetPrintersInstance().Printer();
    if (printer == nullptr)
        return;
    printer->PropertiesDlg();
    // The device's duplex (1 one-sided, 2 long edge, 3 short edge) as the dialog's modes.
    int mode = 0;
    switch (printer->Duplex()) {
    case 1: mode = dmSimplex; break;
    case 2: mode = dmVertical; break;
    case 3: mode = dmHorizontal; break;
    default: break;
    }
    // Any other duplex value, shown here as mode 0, leaves the dialog's choice as it was.
    if (mode > 0) {
        ADuplexMode = static_cast<TrpDuplexMode>(mode);
        DuplexCB->setCurrentIndex(mode);
    }
}

void TrpPrintDialog::PageNumbersRBClick()
{
    // The focus is moved only while the dialog is shown.
    if (isVisible())
        PageNumbersE->setFocus();
}

void TrpPrintDialog::CollateCBClick()
{
    CopiesPB->setPixmap(CopiesPicture(CollateCB->isChecked()));
}

// Returns whether printing should go on. Either a cancel or declining the file choice restores the
// printer that was set before the dialog opened.
bool TrpPrintDialog::FormHide(bool ok)
{
    TrpPrinters& printers = GetPrintersInstance();
    TrpCustomPrinter* printer = printers.Printer();
    QString fileName;
    // The PDF-file printer writes nothing without a file: it asks for one, as printing to a
    // file does, unless the report names one already.
    const bool pdfFilePrinter = printer != nullptr && printer->Name() == PdfFilePrinterName();
    // The PDF-file printer, when print-to-file is not checked, uses the file name already stored
    // in the report; if that is empty, the user is asked below.
    if (ok && pdfFilePrinter && !FileCB->isChecked() && AReport != nullptr)
        fileName = AReport->PrintOptions().PrnOutFileName;
    if (ok && (FileCB->isChecked() || (pdfFilePrinter && fileName.isEmpty()))) {
        UiFileDialog dialog;
        dialog.Title = Text(u"507");
        dialog.Filter = Text(u"prPdfFilter");
        dialog.DefaultExt = QStringLiteral("pdf");
        dialog.OverwritePrompt = true;
        // The file holds the report printed: its name is proposed.
        if (const QString base = AReport != nullptr ? ReportFileBaseName(*AReport) : QString(); !base.isEmpty())
            dialog.FileName = base + QStringLiteral(".pdf");
        if (ReportServices::ChooseSaveFile(dialog)) {
            const QFileInfo chosen(dialog.FileName);
            // Any extension typed is replaced: "/tmp/out/sales.txt" becomes "/tmp/out/sales.pdf".
            fileName = chosen.path() + u'/' + chosen.completeBaseName() + QStringLiteral(".pdf");
            // The dialog asked about the name chosen; the file printed to may be another one
            // ("отчет 17.03.24" prints into "отчет 17.03.pdf"), replaced only when the user says so.
            if (fileName != dialog.FileName && QFileInfo::exists(fileName)
                && ReportServices::Ui().ConfirmOverwrite(dialog.Title, fileName) != mrYes)
                ok = false;
        } else {
            ok = false;
        }
    }
    if (!ok) {
        printers.SetPrinterIndex(OldIndex);
        return false;
    }
    if (printer != nullptr)
        printer->FileName = fileName;
    if (AReport == nullptr)
        return true;
    TrpPrintOptions& options = AReport->PrintOptions();
    // Printing sets the printer's file from the options: the chosen file goes there too.
    options.PrnOutFileName = fileName;
    options.Copies = CopiesE->value();
    options.Collate = CollateCB->isChecked();
    if (AllRB->isChecked()) {
        options.PageNumbers.clear();
    } else if (CurPageRB->isChecked()) {
        TrpCustomPreviewPages* pages = AReport->PreviewPages();
        // The current preview page is printed as a single page number, or page 1 when the report
        // has no preview pages.
        options.PageNumbers = QString::number(pages != nullptr ? pages->CurPreviewPage : 1);
    } else {
        options.PageNumbers = PageNumbersE->text();
    }
    options.PrintPages = static_cast<TrpPrintPages>(PrintPagesCB->currentIndex());
    // Kept for the caller, since the duplex mode is not among the report's options.
    ADuplexMode = static_cast<TrpDuplexMode>(DuplexCB->currentIndex());
    options.Reverse = OrderCB->currentIndex() == 1;
    options.PrintMode = static_cast<TrpPrintMode>(PrintModeCB->currentIndex());
    // The code of the chosen entry, where the default entry gives the custom code, or the absent
    // sheet while the list still shows it unreplaced.
    options.PrintOnSheet = ChoiceBoxes::Chosen(PagPageSizeCB) || absentSheet_ < 0 ? PagPageSizeCB->currentData().toInt()
                                                                                : absentSheet_;
    return true;
}

void TrpPrintDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        Guard([] { GetResourcesInstance().Help(u"TrpPrintDialog"); });
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TrpPrintDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The event is passed on, so the edit still gets its focus.
    if (watched == PageNumbersE && event->type() == QEvent::FocusIn)
        PageNumbersRB->setChecked(true);
    return QDialog::eventFilter(watched, event);
}
