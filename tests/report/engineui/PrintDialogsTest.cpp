// The print dialog and the page settings offscreen, with a stand-in printer back end and file
// chooser; printing through the dialog runner; the script print dialogs.

#include "FindChild.h"
#include "PreparedPagesBuilder.h"
#include "RecordingPrinter.h"

#include "report/engine/EngineServices.h"
#include "report/engine/rpPrinter.h"
#include "report/engine/ui/EngineUi.h"
#include "report/engine/ui/rpPreviewPageSettings.h"
#include "report/engine/ui/rpPrintDialog.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpRes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace enginetest;

namespace {

// The user: a file chooser answering `chosenFile` (none: refused) and a modal seam that hands
// the dialog to `onModal`.
class StandInUser : public IUiService {
public:
    // Construction registers this object as the engine's UI service and destruction clears it.
    // Members are destroyed in reverse order, so user_ goes before scope_, and any dialog in a
    // test body is gone before either.
    StandInUser() { ReportServices::SetUi(this); }
    ~StandInUser() override { ReportServices::SetUi(nullptr); }
    void ShowMessage(const QString& text) override { messages << text; }
    // Records the text and answers mrNone whatever buttons are offered, so any question the engine
    // asks gets neither yes nor no.
    int MessageDlg(const QString&, const QString& text, UiMessageType, uint32_t) override
    {
        messages << text;
        return mrNone;
    }
    // Each call logs "Title|Filter" so tests can check which file dialog was asked for. An empty
    // chosenFile refuses it; otherwise the dialog's FileName is overwritten with chosenFile and
    // the dialog counts as accepted.
    bool SaveFileDialog(UiFileDialog& dialog) override
    {
        fileDialogs << dialog.Title + u'|' + dialog.Filter;
        if (chosenFile.isEmpty())
            return false;
        dialog.FileName = chosenFile;
        return true;
    }
    // The caption is logged first. Without an onModal handler the answer is mrCancel, so a print
    // that reaches this point unhandled is cancelled.
    int RunModal(QObject& dialog, const QString& caption) override
    {
        modals << caption;
        return onModal ? onModal(dialog) : mrCancel;
    }

    // The file name every save dialog answers with; set it before FormHide or Print runs.
    QString chosenFile;
    // Given the real dialog object, so a handler can change its widgets before returning the modal
    // result.
    std::function<int(QObject&)> onModal;
    QStringList messages;
    QStringList fileDialogs;
    QStringList modals;
};

// Two recording printers, One (the default) and Two, and the PDF-file printer; the engine's
// own dialog runner.
class DialogFixture : public testing::Test {
protected:
    // log_ is declared before scope_, so the log already exists when Table's printer factory
    // captures it by reference.
    DialogFixture() : scope_(Table(log_)) {}

    // EngineUi::init runs before the default table is taken. The PDF-file printer is listed after
    // the two named printers, so the dialog's list reads One, Two, then the PDF printer. Every
    // printer created writes into the shared log under its name.
    static TrpEngineServices Table(QStringList& log)
    {
        EngineUi::init();
        TrpEngineServices services = EngineServices();
        services.PdfFilePrinter = TrpPdfFilePrinterMode::Listed;
        services.PrinterNames = [] { return QStringList{QStringLiteral("One"), QStringLiteral("Two")}; };
        services.DefaultPrinterName = [] { return QStringLiteral("One"); };
        services.CreatePrinter = [&log](const QString& name) -> std::unique_ptr<TrpCustomPrinter> {
            return std::make_unique<RecordingPrinter>(log, name);
        };
        return services;
    }

    QStringList log_;
    // Holds the changed services for the fixture's lifetime; a test may open a narrower scope of
    // its own, as the duplex test does.
    EngineServicesScope scope_;
    StandInUser user_;
};

// OldIndex is taken at construction. FormHide(false) cancels: it returns false and puts printer
// index 1 back to 0 even though PrintersCBClick had already applied it.
TEST_F(DialogFixture, CancelAfterSwitchingPrinterRestoresTheOldOne)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    TrpPrintDialog dialog(&prepared.Report(), dmNone);
    EXPECT_EQ(dialog.OldIndex, 0);
    auto* printers = Find<QComboBox>(dialog, "PrintersCB");
    ASSERT_EQ(printers->count(), 3);
    EXPECT_EQ(printers->itemText(2), PdfFilePrinterName());
    printers->setCurrentIndex(1);
    dialog.PrintersCBClick();
    EXPECT_EQ(GetPrintersInstance().PrinterIndex(), 1);
    EXPECT_FALSE(dialog.FormHide(false));
    EXPECT_EQ(GetPrintersInstance().PrinterIndex(), 0);
}

// Split mode enables the sheet list. Switching to the PDF printer at index 2 rebuilds that list,
// yet the chosen paper 8 survives because the new printer offers it. The default entry stays
// first.
TEST_F(DialogFixture, TheSheetPaperIsKeptWhenTheNewPrinterHasIt)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    TrpPrintDialog dialog(&prepared.Report(), dmNone);
    auto* mode = Find<QComboBox>(dialog, "PrintModeCB");
    auto* sheet = Find<QComboBox>(dialog, "PagPageSizeCB");
    mode->setCurrentIndex(pmSplit);
    dialog.PrintModeCBClick();
    sheet->setCurrentIndex(sheet->findData(8));
    auto* printers = Find<QComboBox>(dialog, "PrintersCB");
    printers->setCurrentIndex(2);
    dialog.PrintersCBClick();
    EXPECT_EQ(sheet->currentData().toInt(), 8);
    EXPECT_EQ(sheet->itemText(0), GetResourcesInstance().Get(u"pgDefault"));
}

// With FileCB checked, FormHide(true) asks for exactly one file, using title resource 507 and the
// PDF filter. The refusal makes FormHide return false.
TEST_F(DialogFixture, ARefusedFileDialogCancelsThePrint)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    TrpPrintDialog dialog(&prepared.Report(), dmNone);
    Find<QCheckBox>(dialog, "FileCB")->setChecked(true);
    EXPECT_FALSE(dialog.FormHide(true));
    ASSERT_EQ(user_.fileDialogs.size(), 1);
    EXPECT_EQ(user_.fileDialogs[0], GetResourcesInstance().Get(u"507") + u'|' + GetResourcesInstance().Get(u"prPdfFilter"));
}

// The chosen ".prn" extension is replaced by ".pdf". Both the printer's FileName and the report's
// PrnOutFileName receive the same result.
TEST_F(DialogFixture, PrintToFileWritesAPdfNamedSo)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    TrpPrintDialog dialog(&prepared.Report(), dmNone);
    Find<QCheckBox>(dialog, "FileCB")->setChecked(true);
    user_.chosenFile = QStringLiteral("/tmp/out/report.prn");
    EXPECT_TRUE(dialog.FormHide(true));
    EXPECT_EQ(GetPrintersInstance().Printer()->FileName, QStringLiteral("/tmp/out/report.pdf"));
    EXPECT_EQ(prepared.Report().PrintOptions().PrnOutFileName, QStringLiteral("/tmp/out/report.pdf"));
}

// The test has three rounds. In the first, a refused save dialog returns false and restores
// printer index 0. In the second, a name without an extension gains ".pdf". In the third, a file
// already named in the report is used as is, and no dialog is asked for.
TEST_F(DialogFixture, ThePdfFilePrinterAsksForItsFileUnlessTheReportNamesOne)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    // Picks the PDF-file printer by its shown name and applies it as a click would.
    const auto choosePdf = [](TrpPrintDialog& dialog) {
        auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("PrintersCB"));
        printers->setCurrentIndex(printers->findText(PdfFilePrinterName()));
        dialog.PrintersCBClick();
    };
    {
        TrpPrintDialog dialog(&prepared.Report(), dmNone);
        choosePdf(dialog);
        EXPECT_FALSE(dialog.FormHide(true)) << "a refused save dialog prints nothing";
        EXPECT_EQ(user_.fileDialogs.size(), 1);
        EXPECT_EQ(GetPrintersInstance().PrinterIndex(), 0);
    }
    {
        TrpPrintDialog dialog(&prepared.Report(), dmNone);
        choosePdf(dialog);
        user_.chosenFile = QStringLiteral("/tmp/out/report");
        EXPECT_TRUE(dialog.FormHide(true));
        EXPECT_EQ(prepared.Report().PrintOptions().PrnOutFileName, QStringLiteral("/tmp/out/report.pdf"));
    }
    // Clearing the log makes the last round's empty check count only its own dialogs.
    user_.fileDialogs.clear();
    prepared.Report().PrintOptions().PrnOutFileName = QStringLiteral("/tmp/named.pdf");
    TrpPrintDialog dialog(&prepared.Report(), dmNone);
    choosePdf(dialog);
    EXPECT_TRUE(dialog.FormHide(true));
    EXPECT_TRUE(user_.fileDialogs.isEmpty());
    EXPECT_EQ(prepared.Report().PrintOptions().PrnOutFileName, QStringLiteral("/tmp/named.pdf"));
    EXPECT_EQ(GetPrintersInstance().Printer()->FileName, QStringLiteral("/tmp/named.pdf"));
}

// Current page takes CurPreviewPage, so page 3 of three gives PageNumbers "3". Order index 1 sets
// Reverse. The duplex choice lands on the dialog's ADuplexMode, not in the options. The default
// sheet entry yields the first page's paper code, which this test expects to be kPaperCustom.
TEST_F(DialogFixture, CurrentPageTakesThePreviewsPage)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}, PaperPage{}, PaperPage{}});
    prepared.Store().CurPreviewPage = 3;
    TrpPrintDialog dialog(&prepared.Report(), dmNone);
    Find<QRadioButton>(dialog, "CurPageRB")->setChecked(true);
    Find<QSpinBox>(dialog, "CopiesE")->setValue(4);
    Find<QCheckBox>(dialog, "CollateCB")->setChecked(false);
    Find<QComboBox>(dialog, "OrderCB")->setCurrentIndex(1);
    Find<QComboBox>(dialog, "PrintPagesCB")->setCurrentIndex(ppEven);
    Find<QComboBox>(dialog, "DuplexCB")->setCurrentIndex(dmHorizontal);
    ASSERT_TRUE(dialog.FormHide(true));
    const TrpPrintOptions& options = prepared.Report().PrintOptions();
    EXPECT_EQ(options.PageNumbers, QStringLiteral("3"));
    EXPECT_EQ(options.Copies, 4);
    EXPECT_FALSE(options.Collate);
    EXPECT_TRUE(options.Reverse);
    EXPECT_EQ(options.PrintPages, ppEven);
    EXPECT_EQ(dialog.ADuplexMode, dmHorizontal);
    EXPECT_EQ(options.PrintMode, pmDefault);
    EXPECT_EQ(options.PrintOnSheet, kPaperCustom) << "the default entry gives the first paper's code";
}

// A stored count of 5000 is shown clamped to kMaxCopies, and typing 0 is raised to 1.
TEST_F(DialogFixture, CopiesStayWithinTheirRange)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    prepared.Report().PrintOptions().Copies = 5000;
    TrpPrintDialog dialog(&prepared.Report(), dmNone);
    auto* copies = Find<QSpinBox>(dialog, "CopiesE");
    EXPECT_EQ(copies->value(), TrpPrintDialog::kMaxCopies);
    copies->setValue(0);
    EXPECT_EQ(copies->value(), 1);
}

// In default mode the sheet list is disabled. Scale mode enables it and preselects A4. Returning
// to default disables the list again and resets it to index 0.
TEST_F(DialogFixture, ScalingChoosesA4AndDefaultDisablesTheSheetList)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    TrpPrintDialog dialog(&prepared.Report(), dmNone);
    auto* mode = Find<QComboBox>(dialog, "PrintModeCB");
    auto* sheet = Find<QComboBox>(dialog, "PagPageSizeCB");
    EXPECT_FALSE(sheet->isEnabled());
    EXPECT_EQ(mode->itemText(pmScale), QStringLiteral("Масштабировать"));
    mode->setCurrentIndex(pmScale);
    dialog.PrintModeCBClick();
    EXPECT_TRUE(sheet->isEnabled());
    EXPECT_EQ(sheet->currentData().toInt(), kPaperA4);
    mode->setCurrentIndex(pmDefault);
    dialog.PrintModeCBClick();
    EXPECT_FALSE(sheet->isEnabled());
    EXPECT_EQ(sheet->currentIndex(), 0);
    EXPECT_EQ(mode->itemText(pmDefault), QStringLiteral("По умолчанию"));
}

// Options stored before construction appear in the widgets. A page range checks PageNumbersRB and
// fills its line edit. Sheet 8 is selected by its data. The duplex index comes from the
// constructor argument.
TEST_F(DialogFixture, TheDialogShowsTheOptions)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    TrpPrintOptions& options = prepared.Report().PrintOptions();
    options.PageNumbers = QStringLiteral("2-3");
    options.PrintMode = pmJoin;
    options.PrintOnSheet = 8;
    options.Copies = 3;
    TrpPrintDialog dialog(&prepared.Report(), dmVertical);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Печать"));
    EXPECT_TRUE(Find<QRadioButton>(dialog, "PageNumbersRB")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(dialog, "PageNumbersE")->text(), QStringLiteral("2-3"));
    EXPECT_EQ(Find<QComboBox>(dialog, "PagPageSizeCB")->currentData().toInt(), 8);
    EXPECT_EQ(Find<QComboBox>(dialog, "DuplexCB")->currentIndex(), dmVertical);
    EXPECT_EQ(Find<QSpinBox>(dialog, "CopiesE")->value(), 3);
    EXPECT_EQ(Find<QLabel>(dialog, "DescrL")->text(), GetResourcesInstance().Get(u"9"));
}

// With ShowDialog set, Print runs the dialog through RunModal under the caption "TrpPrintDialog".
// The handler asks for 2 copies on printer Two, so two pages give 4 sheets. The report's Copies
// stays 1, while the printer choice is kept. A cancelled dialog prints nothing and logs nothing.
TEST_F(DialogFixture, PrintingShowsTheDialogThroughTheModalSeam)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}, PaperPage{}});
    TrpPrintOptions& options = prepared.Report().PrintOptions();
    ASSERT_TRUE(options.ShowDialog);
    user_.onModal = [](QObject& window) {
        window.findChild<QSpinBox*>(QStringLiteral("CopiesE"))->setValue(2);
        window.findChild<QComboBox*>(QStringLiteral("PrintersCB"))->setCurrentIndex(1);
        static_cast<TrpPrintDialog&>(window).PrintersCBClick();
        return static_cast<int>(mrOk);
    };
    EXPECT_TRUE(prepared.Store().Print());
    EXPECT_EQ(user_.modals, QStringList{QStringLiteral("TrpPrintDialog")});
    EXPECT_EQ(prepared.Store().PrintedSheets(), 4);
    EXPECT_TRUE(log_.contains(QStringLiteral("begin Бумага")));
    EXPECT_EQ(GetPrintersInstance().PrinterIndex(), 1) << "the chosen printer stays current";
    EXPECT_EQ(options.Copies, 1) << "the choice lasts for this print only";

    log_.clear();
    user_.onModal = [](QObject&) { return static_cast<int>(mrCancel); };
    EXPECT_FALSE(prepared.Store().Print());
    EXPECT_TRUE(log_.isEmpty());
}

// A printer whose own settings dialog chooses one-sided printing (device duplex 1).
class OneSidedPrinter : public RecordingPrinter {
public:
    using RecordingPrinter::RecordingPrinter;
    // Device duplex 1 is the value the dialog must map to dmSimplex.
    void PropertiesDlg() override { duplex_ = 1; }
};

// A scope of its own replaces the fixture's table for this test, so every printer created here is
// a OneSidedPrinter. Opening the printer's properties overrides the dmVertical the dialog was
// built with.
TEST_F(DialogFixture, ThePrintersOwnDuplexChoiceReachesTheDuplexList)
{
    QStringList log;
    TrpEngineServices services = EngineServices();
    services.CreatePrinter = [&log](const QString& name) -> std::unique_ptr<TrpCustomPrinter> {
        return std::make_unique<OneSidedPrinter>(log, name);
    };
    const EngineServicesScope scope(std::move(services));
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    TrpPrintDialog dialog(&prepared.Report(), dmVertical);
    dialog.PropButtonClick();
    EXPECT_EQ(dialog.ADuplexMode, dmSimplex);
    EXPECT_EQ(Find<QComboBox>(dialog, "DuplexCB")->currentIndex(), dmSimplex);
}

// --- page settings ------------------------------------------------------------------------------

TEST_F(DialogFixture, TypingAWidthChoosesTheCustomSizeAndThePrinterIsUntouched)
{
    // A4 shows width "21" in centimetres. Browsing to paper 8 shows height 42 while the printer
    // keeps A4. Typing "15,5" with a comma is read as a number and switches the size to custom.
    // FormHide stores millimetres: 15.5 × 10 = 155 and 42 × 10 = 420.
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    TrpReportPage page;
    page.SetPaperSize(kPaperA4);
    page.LeftMargin = 10;
    TrpPageSettingsForm form(&prepared.Report(), &page);
    auto* size = Find<QComboBox>(form, "SizeCB");
    auto* width = Find<QLineEdit>(form, "WidthE");
    EXPECT_EQ(size->currentData().toInt(), kPaperA4);
    EXPECT_EQ(width->text(), QStringLiteral("21"));
    // Browsing sizes leaves the printer's paper alone.
    size->setCurrentIndex(size->findData(8));
    form.SizeCBClick();
    EXPECT_EQ(Find<QLineEdit>(form, "HeightE")->text(), QStringLiteral("42"));
    EXPECT_EQ(GetPrintersInstance().Printer()->Paper(), kPaperA4);
    width->setText(QStringLiteral("15,5"));
    EXPECT_EQ(size->currentData().toInt(), kPaperCustom);
    form.FormHide(true);
    EXPECT_EQ(page.PaperSize(), kPaperCustom);
    EXPECT_DOUBLE_EQ(page.PaperWidth(), 155);
    EXPECT_DOUBLE_EQ(page.PaperHeight(), 420);
}

// A fresh page is A4. Landscape swaps the table size, so width shows 297 mm as "29.70" with two
// decimals, and the portrait image is hidden. Choosing to apply to all pages makes NeedRebuild
// true.
TEST_F(DialogFixture, LandscapeTakesTheTableSizeTurned)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    TrpReportPage page;
    TrpPageSettingsForm form(&prepared.Report(), &page);
    Find<QRadioButton>(form, "LandscapeRB")->setChecked(true);
    form.PortraitRBClick();
    EXPECT_EQ(Find<QLineEdit>(form, "WidthE")->text(), QStringLiteral("29.70"));
    EXPECT_FALSE(Find<QLabel>(form, "PortraitImg")->isVisibleTo(&form));
    Find<QRadioButton>(form, "ApplyToAllRB")->setChecked(true);
    EXPECT_TRUE(form.NeedRebuild());
    form.FormHide(true);
    EXPECT_EQ(page.Orientation(), poLandscape);
    EXPECT_EQ(page.PaperSize(), kPaperA4);
    EXPECT_DOUBLE_EQ(page.PaperWidth(), 297);
}

// The lambda rewrites the ini with the given Units value before each form is built. Units 2 means
// pixels, shown in centimetres, so 297 mm reads "29.70". Units 1 means inches, so 210 / 25.4 ≈
// 8.267 reads "8.27".
TEST_F(DialogFixture, PixelUnitsAreShownInCentimetresAndInchesInInches)
{
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("report.ini"));
    const auto units = [&](int value) {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Form.TrpDesignerForm]\nUnits=" + QByteArray::number(value) + "\n");
    };
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    prepared.Report().IniFile = ini;
    TrpReportPage page;
    page.SetPaperSize(kPaperA4);
    units(2);
    {
        TrpPageSettingsForm form(&prepared.Report(), &page);
        EXPECT_EQ(form.Units(), duPixels);
        EXPECT_EQ(Find<QLabel>(form, "UnitL1")->text(), QStringLiteral("см"));
        EXPECT_EQ(Find<QLineEdit>(form, "HeightE")->text(), QStringLiteral("29.70"));
    }
    units(1);
    TrpPageSettingsForm form(&prepared.Report(), &page);
    EXPECT_EQ(Find<QLabel>(form, "UnitL6")->text(), QStringLiteral("in"));
    EXPECT_EQ(Find<QLineEdit>(form, "WidthE")->text(), QStringLiteral("8.27"));
}

// FormHide throws on the margin "abc" before writing anything, so the landscape choice made
// alongside is not applied either.
TEST_F(DialogFixture, AnUnreadableNumberChangesNothing)
{
    PreparedReport prepared = BuildPaperStore({PaperPage{}});
    TrpReportPage page;
    page.LeftMargin = 10;
    TrpPageSettingsForm form(&prepared.Report(), &page);
    Find<QLineEdit>(form, "MarginLeftE")->setText(QStringLiteral("abc"));
    Find<QRadioButton>(form, "LandscapeRB")->setChecked(true);
    EXPECT_THROW(form.FormHide(true), platform::Exception);
    EXPECT_EQ(page.Orientation(), poPortrait);
    EXPECT_DOUBLE_EQ(page.LeftMargin, 10);
}

// --- the script print dialogs -------------------------------------------------------------------

class AnsweringService : public QtPrintingUiService {
public:
    // Records "caption:class name" and returns answer without showing the Qt dialog.
    int RunModal(QObject& dialog, const QString& caption) override
    {
        captions << caption + u':' + dialog.metaObject()->className();
        return answer;
    }
    QStringList captions;
    int answer = mrOk;
};

TEST(ScriptPrintDialogs, TheyComeAsQtsDialogs)
{
    // Never the machine's printers: no scheduler answers there.
    QTemporaryDir folder;
    // The socket path names nothing inside the fresh, empty folder.
    qputenv("CUPS_SERVER", folder.filePath(QStringLiteral("none")).toLocal8Bit());
    AnsweringService service;
    UiPrintDialog dialog;
    dialog.Copies = 3;
    dialog.MinPage = 1;
    dialog.MaxPage = 9;
    dialog.FromPage = 2;
    dialog.ToPage = 4;
    dialog.PrintRange = 2;
    // Accepting the dialog keeps the values that were set: copies 3, from page 2 and range 2.
    // Cancelling makes both dialogs return false. Four modal runs happen in all, the first a
    // QPrintDialog and the second a QPageSetupDialog.
    EXPECT_TRUE(service.PrintDialog(dialog));
    EXPECT_EQ(dialog.Copies, 3);
    EXPECT_EQ(dialog.FromPage, 2);
    EXPECT_EQ(dialog.PrintRange, 2);
    EXPECT_TRUE(service.PrinterSetupDialog());
    service.answer = mrCancel;
    EXPECT_FALSE(service.PrintDialog(dialog));
    EXPECT_FALSE(service.PrinterSetupDialog());
    ASSERT_EQ(service.captions.size(), 4);
    EXPECT_TRUE(service.captions[0].startsWith(u"QPrintDialog:")) << service.captions[0].toStdString();
    EXPECT_TRUE(service.captions[1].startsWith(u"QPageSetupDialog:")) << service.captions[1].toStdString();
}

} // namespace
