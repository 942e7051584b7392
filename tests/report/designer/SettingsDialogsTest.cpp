// The settings dialogs of the designer: page settings, report options and designer options,
// answered through the scripted modal seam, with the built-in PDF-file printer as the only one.

#include "DialogTestSupport.h"

#include "report/designer/rpDesgnForm.h"
#include "report/designer/rpDesgnWorkspace.h"
#include "report/designer/rpDsgnDialog.h"
#include "report/designer/rpOptionsEditor.h"
#include "report/designer/rpInheritErrorForm.h"
#include "report/designer/rpPageEditor.h"
#include "report/designer/rpReportEditor.h"
#include "report/engine/EngineServices.h"
#include "report/engine/rpPrinter.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpPaperSizes.h"

#include <QAction>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "RptoolRun.h"

#include <gtest/gtest.h>

namespace {

// Builds the engine services that each fixture installs through its EngineServicesScope member.
// The result differs from a default TrpEngineServices only in PdfFilePrinter being Forced, so
// every printer list the dialogs show below holds the built-in PDF-file printer alone.
TrpEngineServices PdfFilePrinterOnly()
{
    // The runtime first, so that its printer services do not replace these later.
    DesignerRuntime::init();
    TrpEngineServices services;
    services.PdfFilePrinter = TrpPdfFilePrinterMode::Forced;
    return services;
}

// Fixture for the page editor dialog, run against a StandInDesigner rather than the full designer
// window. Numbers are formatted with a comma as decimal separator, so expected texts such as
// "29,70" carry the comma.
class PageSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The formats are set before the page and dialog exist, so the form formats its values
        // with the comma. TearDown puts C formats back so that later fixtures start from them
        // again.
        FormatSettings formats = FormatSettings::C();
        formats.DecimalSeparator = u',';
        DesignerRuntime::SetFormats(formats);
        page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        // SetDefaults gives the starting state the tests count on: A4 in portrait with 10 mm left
        // and right margins, as the checks on PaperSize, Orientation, LeftMargin and RightMargin
        // show.
        page->SetDefaults();
        designer.SetPage(page);
    }
    void TearDown() override { DesignerRuntime::SetFormats(FormatSettings::C()); }

    // Runs the dialog with one step; answers its result.
    int Run(std::function<void(TrpPageEditorForm&)> step, bool* applied = nullptr)
    {
        // The step is queued with modal.Then before Execute because the scripted seam runs it only
        // once the dialog is shown modally. Execute returns the modal result (mrOk or mrCancel),
        // and Applied reports whether the form wrote its values to the page.
        TrpPageEditorForm form(nullptr, &designer);
        modal.Then<TrpPageEditorForm>(std::move(step));
        const int result = form.Execute();
        if (applied != nullptr)
            *applied = form.Applied();
        return result;
    }

    EngineServicesScope printers{PdfFilePrinterOnly()};
    ModalScript modal;
    TrpReport report;
    StandInDesigner designer{&report};
    TrpReportPage* page = nullptr;
};

TEST_F(PageSettings, ShowsThePageInCentimetresAndThePrintersLists)
{
    page->LeftMargin = 15;
    page->Bin = 12345; // a tray the printer lacks: shown by its number, kept until a choice
    page->Duplex = dmHorizontal;
    // Page millimetres are shown in centimetres: 210 mm gives "21" with no decimals, 297 mm gives
    // "29,70", and the 15 mm left margin gives "1,50".
    Run([&](TrpPageEditorForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Настройки страницы"));
        EXPECT_EQ(form.SizeCB->currentData().toInt(), kPaperA4);
        EXPECT_EQ(form.WidthE->text(), QStringLiteral("21"));
        EXPECT_EQ(form.HeightE->text(), QStringLiteral("29,70"));
        EXPECT_EQ(form.MarginLeftE->text(), QStringLiteral("1,50"));
        EXPECT_TRUE(form.PortraitRB->isChecked());
        // The landscape picture stays hidden while portrait is checked.
        EXPECT_FALSE(form.LandscapeImg->isVisibleTo(&form));
        EXPECT_EQ(form.Tray1CB->currentIndex(), -1);
        EXPECT_EQ(form.Tray1CB->placeholderText(), QStringLiteral("Лоток 12345 (нет у принтера)"));
        EXPECT_EQ(form.DuplexCB->currentText(), QStringLiteral("Горизонтальный"));
        EXPECT_EQ(form.UnitL[0]->text(), QStringLiteral("см"));
        SaveScreenshot(form, QStringLiteral("page-settings-paper"));
        // Switches to the third tab so that the second screenshot shows the other settings page.
        form.PageControl->setCurrentWidget(form.TabSheet3);
        SaveScreenshot(form, QStringLiteral("page-settings-other"));
        form.CancelB->click();
    });
}

// The edge cases of the size: a size of its own turns with the sheet, a paper of the table
// takes the table's size in the chosen orientation, typing makes the size one of its own.
TEST_F(PageSettings, SizesFollowThePaperTableAndTheOrientation)
{
    // Each case holds a starting paper number and size in millimetres, an action on the open form,
    // and the paper, size and orientation the page must hold after OK.
    struct Case {
        const char* name;
        int32_t startPaper;
        double startWidth, startHeight;
        std::function<void(TrpPageEditorForm&)> act;
        int32_t paper;
        double width, height;
        TPrinterOrientation orientation;
    };
    // Worked cases: "A5 chosen in landscape" starts from A4 210x297, turns to landscape, then
    // picks paper 11. The page ends at 210x148, the table's A5 in landscape. "A4 turned" only
    // swaps 210x297 to 297x210. "typed height then landscape" types 30 cm, which is 300 mm and
    // makes the paper custom, and the turn then gives 300x210.
    const Case cases[] = {
        {"custom turns to landscape", kPaperCustom, 120, 80,
         [](TrpPageEditorForm& f) { f.LandscapeRB->click(); }, kPaperCustom, 80, 120, poLandscape},
        {"custom turns there and back", kPaperCustom, 120, 80,
         [](TrpPageEditorForm& f) {
             f.LandscapeRB->click();
             f.PortraitRB->click();
         },
         kPaperCustom, 120, 80, poPortrait},
        {"A5 chosen in landscape", kPaperA4, 210, 297,
         [](TrpPageEditorForm& f) {
             f.LandscapeRB->click();
             f.SizeCB->setCurrentIndex(f.SizeCB->findData(11));
         },
         11, 210, 148, poLandscape},
        {"A4 turned", kPaperA4, 210, 297, [](TrpPageEditorForm& f) { f.LandscapeRB->click(); }, kPaperA4, 297, 210,
         poLandscape},
        {"typed width", kPaperA4, 210, 297, [](TrpPageEditorForm& f) { f.WidthE->setText(QStringLiteral("20")); },
         kPaperCustom, 200, 297, poPortrait},
        {"typed height then landscape", kPaperA4, 210, 297,
         [](TrpPageEditorForm& f) {
             f.HeightE->setText(QStringLiteral("30"));
             f.LandscapeRB->click();
         },
         kPaperCustom, 300, 210, poLandscape},
    };
    // The same page object is reused, so each case first resets the orientation to portrait and
    // the paper and size to its own start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->SetOrientation(poPortrait);
        page->SetSizeAndDimensions(c.startPaper, c.startWidth, c.startHeight);
        // ASSERT stops the loop at the first case that does not close with mrOk, since the page
        // checks after it would mean nothing.
        ASSERT_EQ(Run([&](TrpPageEditorForm& form) {
                      c.act(form);
                      form.OkB->click();
                  }),
                  mrOk);
        EXPECT_EQ(page->PaperSize(), c.paper);
        EXPECT_DOUBLE_EQ(page->PaperWidth(), c.width);
        EXPECT_DOUBLE_EQ(page->PaperHeight(), c.height);
        EXPECT_EQ(page->Orientation(), c.orientation);
    }
}

// With 10 mm side margins on the 210 mm page, the printable width is 190 mm, shown as "19" cm.
// Both 0 and 1 columns give that full width and a single position at 0, yet the page stores the
// count typed.
TEST_F(PageSettings, NoColumnAndOneColumnGiveOneFullWidthColumnAtZero)
{
    page->LeftMargin = 10;
    page->RightMargin = 10;
    for (int columns : {0, 1}) {
        SCOPED_TRACE(columns);
        // Each round resets to three columns, so the spin box starts at 3 and setting 0 or 1 is a
        // real change on the form.
        page->SetColumns(3);
        ASSERT_EQ(Run([&](TrpPageEditorForm& form) {
                      EXPECT_EQ(form.UpDown1->value(), 3);
                      form.UpDown1->setValue(columns);
                      EXPECT_EQ(form.ColumnWidthE->text(), QStringLiteral("19"));
                      EXPECT_EQ(form.ColumnPositionsM->toPlainText(), QStringLiteral("0"));
                      form.OkB->click();
                  }),
                  mrOk);
        EXPECT_EQ(page->Columns(), columns);
        EXPECT_DOUBLE_EQ(page->ColumnWidth, 190);
        EXPECT_EQ(page->ColumnPositions(), QStringList{QStringLiteral("0")});
    }
    // Two columns split the 190 mm into 95 mm each. The second column starts at 95 mm, shown as
    // "9,50" cm in the memo and stored as "95" on the page.
    ASSERT_EQ(Run([&](TrpPageEditorForm& form) {
                  form.UpDown1->setValue(2);
                  EXPECT_EQ(form.ColumnPositionsM->toPlainText(), QStringLiteral("0\n9,50"));
                  form.OkB->click();
              }),
              mrOk);
    EXPECT_EQ(page->ColumnPositions(), (QStringList{QStringLiteral("0"), QStringLiteral("95")}));
}

// Settings made on the main page must also reach the page of a subreport placed on one of its
// bands.
TEST_F(PageSettings, ASubreportsPageTakesPaperMarginsColumnsAndFlags)
{
    // Builds the chain page, master data band, subreport, then a second report page that the
    // subreport points to through SetPage.
    auto* band = new TrpMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    auto* subreport = new TrpSubreport(band);
    subreport->SetName(QStringLiteral("Subreport1"));
    auto* inner = new TrpReportPage(&report);
    inner->SetName(QStringLiteral("Page2"));
    inner->SetDefaults();
    subreport->SetPage(inner);
    // Picks paper 11 and landscape, types a 2 cm top margin, then sets two columns, endless height
    // and duplex entry 3.
    ASSERT_EQ(Run([&](TrpPageEditorForm& form) {
                  form.SizeCB->setCurrentIndex(form.SizeCB->findData(11));
                  form.LandscapeRB->click();
                  form.MarginTopE->setText(QStringLiteral("2"));
                  form.UpDown1->setValue(2);
                  form.EndlessHeightCB->setChecked(true);
                  form.DuplexCB->setCurrentIndex(3);
                  form.OkB->click();
              }),
              mrOk);
    // Both pages must end with the same values. They get A5 in landscape at 210x148, a top margin
    // of 20 mm, and the untouched left margin of 10 mm. Column width is (210 - 10 - 10) / 2 = 95,
    // and duplex entry 3 is stored as dmSimplex.
    for (TrpReportPage* edited : {page, inner}) {
        SCOPED_TRACE(edited->Name().toStdString());
        EXPECT_EQ(edited->PaperSize(), 11);
        EXPECT_EQ(edited->Orientation(), poLandscape);
        EXPECT_DOUBLE_EQ(edited->PaperWidth(), 210);
        EXPECT_DOUBLE_EQ(edited->PaperHeight(), 148);
        EXPECT_DOUBLE_EQ(edited->TopMargin, 20);
        EXPECT_DOUBLE_EQ(edited->LeftMargin, 10);
        EXPECT_EQ(edited->Columns(), 2);
        EXPECT_DOUBLE_EQ(edited->ColumnWidth, 95);
        EXPECT_TRUE(edited->EndlessHeight);
        EXPECT_EQ(edited->Duplex, dmSimplex);
    }
}

TEST_F(PageSettings, BrowsingSizesThenCancelLeavesPrinterAndPage)
{
    // Records the current printer's paper, size and orientation before the dialog runs. After
    // Cancel the test can then show that neither the printer nor the page kept the browsed A3
    // landscape choice.
    TrpCustomPrinter* printer = GetPrintersInstance().Printer();
    ASSERT_NE(printer, nullptr);
    // The current printer is the PDF-file printer forced by PdfFilePrinterOnly.
    EXPECT_EQ(printer->Name(), PdfFilePrinterName());
    const int32_t paper = printer->Paper();
    const double width = printer->PaperWidth();
    const double height = printer->PaperHeight();
    const TPrinterOrientation orientation = printer->Orientation();
    ASSERT_EQ(Run([&](TrpPageEditorForm& form) {
                  form.SizeCB->setCurrentIndex(form.SizeCB->findData(8)); // A3
                  form.LandscapeRB->click();
                  // A3 turned to landscape shows its 420 mm long side as the width "42" cm.
                  EXPECT_EQ(form.WidthE->text(), QStringLiteral("42"));
                  form.CancelB->click();
              }),
              mrCancel);
    EXPECT_EQ(printer->Paper(), paper);
    EXPECT_EQ(printer->PaperWidth(), width);
    EXPECT_EQ(printer->PaperHeight(), height);
    EXPECT_EQ(printer->Orientation(), orientation);
    EXPECT_EQ(page->PaperSize(), kPaperA4);
    EXPECT_EQ(page->Orientation(), poPortrait);
}

// Each case first changes the orientation and the right margin, then puts one bad text into one
// field. This shows that a refused OK keeps every typed value on the form and writes none of them
// to the page.
TEST_F(PageSettings, ABadFieldShowsTheErrorAndChangesNothing)
{
    struct Case {
        const char* field;
        const char* text;
    };
    // The cases cover plain text, an empty field, a malformed number, a zero width, a negative
    // height and a 20000 cm margin.
    const Case cases[] = {{"MarginLeftE", "abc"}, {"MarginBottomE", ""}, {"ColumnWidthE", "1..2"},
                          {"WidthE", "0"},        {"HeightE", "-5"},     {"MarginTopE", "20000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Errors collects messages across runs, so it is cleared for each case before counting.
        modal.ui.Errors.clear();
        // Starts as true, so a false after the run can only come from the form.
        bool applied = true;
        ASSERT_EQ(Run(
                      [&](TrpPageEditorForm& form) {
                          form.LandscapeRB->click();
                          form.MarginRightE->setText(QStringLiteral("3"));
                          // findChild looks the field up by object name, so each name in the cases
                          // must match a child name of the form.
                          auto* field = form.findChild<QLineEdit*>(QString::fromLatin1(c.field));
                          field->setText(QString::fromLatin1(c.text));
                          form.OkB->click();
                          // Refused: the dialog stays with every value typed, the bad field
                          // holding the focus.
                          EXPECT_NE(form.result(), QDialog::Accepted);
                          EXPECT_TRUE(form.LandscapeRB->isChecked());
                          // The ternary expects the bad text only when the case's field is
                          // MarginRightE itself. With the cases above it always expects "3".
                          EXPECT_EQ(form.MarginRightE->text(), c.field == std::string("MarginRightE")
                                                                   ? QString::fromLatin1(c.text)
                                                                   : QStringLiteral("3"));
                          EXPECT_EQ(field->text(), QString::fromLatin1(c.text));
                          // Focus is reported only for the active window, so where the form is not
                          // active this check passes on that alone.
                          EXPECT_TRUE(field->hasFocus() || !form.isActiveWindow());
                          form.CancelB->click();
                      },
                      &applied),
                  mrCancel);
        EXPECT_FALSE(applied);
        // A refused OK must record exactly one error, and its text must open with the field prefix
        // that names the field.
        ASSERT_EQ(modal.ui.Errors.size(), 1);
        EXPECT_TRUE(modal.ui.Errors.front().startsWith(QStringLiteral("Поле '"))) << modal.ui.Errors.front().toStdString();
        // The page keeps portrait, a 210 mm width and a 10 mm right margin, so neither the turn
        // nor the typed margin reached it.
        EXPECT_EQ(page->Orientation(), poPortrait);
        EXPECT_DOUBLE_EQ(page->PaperWidth(), 210);
        EXPECT_DOUBLE_EQ(page->RightMargin, 10);
    }
}

// The designer window with its settings in a file of the test's own.
class DesignerSettings : public ::testing::Test {
protected:
    // C formats here, so the designer shows numbers with a dot, such as "0.10" and "8.27".
    void SetUp() override
    {
        DesignerRuntime::SetFormats(FormatSettings::C());
        ASSERT_TRUE(folder.isValid());
        // IniFile points into the temporary folder, so the designer reads and writes its settings
        // in a file of this test alone.
        report.IniFile = folder.filePath(QStringLiteral("designer.ini"));
        page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->SetDefaults();
        // The designer form is created on the report, registered as the report's designer and
        // started before a page is set on it.
        form = std::make_unique<TrpDesignerForm>(&report, false);
        report.SetDesigner(form.get());
        form->Start();
        form->SetPage(page);
    }
    void TearDown() override
    {
        // CloseNow closes the window before the unique_ptr deletes the form.
        form->CloseNow();
        form.reset();
    }

    // Triggering the named action runs the command as a menu click would. The step queued before
    // the call answers the modal dialog that the command opens.
    void Trigger(const char* command) { form->Action(QString::fromLatin1(command))->trigger(); }

    EngineServicesScope printers{PdfFilePrinterOnly()};
    QTemporaryDir folder;
    ModalScript modal;
    TrpReport report;
    TrpReportPage* page = nullptr;
    std::unique_ptr<TrpDesignerForm> form;
};

// In inches, the 210 mm width shows as 210 / 25.4 = 8.267, rounded to "8.27". A left margin typed
// as 1 is stored as 25.4 mm.
TEST_F(DesignerSettings, PageSettingsCommandShowsTheDesignersUnitsAndMarksTheChange)
{
    ASSERT_TRUE(form->Action(QStringLiteral("PageSettingsCmd"))->isEnabled());
    form->SetUnits(duInches);
    form->SetModified(false);
    modal.Then<TrpPageEditorForm>([](TrpPageEditorForm& dialog) {
        EXPECT_EQ(dialog.WidthE->text(), QStringLiteral("8.27"));
        EXPECT_EQ(dialog.UnitL[6]->text(), QStringLiteral("in"));
        dialog.MarginLeftE->setText(QStringLiteral("1"));
        dialog.OkB->click();
    });
    Trigger("PageSettingsCmd");
    // Shown lists each dialog class the seam ran, so exactly one page editor was opened by the
    // command.
    EXPECT_EQ(modal.Shown, QStringList{QStringLiteral("TrpPageEditorForm")});
    EXPECT_DOUBLE_EQ(page->LeftMargin, 25.4);
    EXPECT_TRUE(form->Modified());
    // Cancel marks nothing.
    form->SetModified(false);
    modal.Then<TrpPageEditorForm>([](TrpPageEditorForm& dialog) { dialog.CancelB->click(); });
    Trigger("PageSettingsCmd");
    EXPECT_FALSE(form->Modified());
}

TEST_F(DesignerSettings, OptionsApplyEveryFieldOnOk)
{
    // ColorAnswer is what the scripted colour chooser returns when WorkspaceB opens it. 0x00FF00
    // comes back as RGBColor(0, 0xFF, 0).
    modal.ui.ColorAnswer = 0x00FF00;
    modal.Then<TrpOptionsEditor>([](TrpOptionsEditor& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройки дизайнера"));
        EXPECT_TRUE(dialog.CMRB->isChecked());
        EXPECT_TRUE(dialog.CMRB->isEnabled());
        EXPECT_EQ(dialog.CME->text(), QStringLiteral("0.10"));
        EXPECT_EQ(dialog.CodeWindowSizeCB->count(), 6);
        EXPECT_FALSE(dialog.StartupCB->isVisibleTo(&dialog));
        dialog.InchesRB->setChecked(true);
        // The comma in "0,25" is accepted although the formats are C, as the expected grid step of
        // 0.25 inches shows.
        dialog.InchesE->setText(QStringLiteral("0,25"));
        dialog.ShowGridCB->setChecked(false);
        dialog.LCDCB->setChecked(true);
        dialog.FreeBandsCB->setChecked(true);
        dialog.GapE->setText(QStringLiteral("7"));
        dialog.BandsCaptionsCB->setChecked(false);
        // Sizes are typed into the editable combo boxes rather than picked from their entries.
        dialog.CodeWindowSizeCB->setEditText(QStringLiteral("12"));
        dialog.MemoEditorSizeCB->setEditText(QStringLiteral("14"));
        dialog.WorkspaceB->click();
        EXPECT_EQ(dialog.WorkspaceColor(), RGBColor(0, 0xFF, 0));
        SaveScreenshot(dialog, QStringLiteral("designer-options"));
        dialog.OkB->click();
    });
    Trigger("OptionsCmd");
    // Units and OldUnits both become inches. The workspace grid step is the 0.25 inch step times
    // 96, so 24.
    EXPECT_EQ(form->Units(), duInches);
    EXPECT_EQ(form->OldUnits(), duInches);
    EXPECT_DOUBLE_EQ(form->GridSize2(), 0.25);
    EXPECT_DOUBLE_EQ(form->Workspace()->GridX(), 0.25 * 96);
    EXPECT_FALSE(form->ShowGrid());
    EXPECT_TRUE(form->GridLCD());
    EXPECT_TRUE(form->Workspace()->GridLCD());
    EXPECT_TRUE(form->Workspace()->FreeBandsPlacement());
    EXPECT_EQ(form->Workspace()->GapBetweenBands(), 7);
    EXPECT_FALSE(form->Workspace()->ShowBandCaptions());
    EXPECT_EQ(form->ScriptFontSize(), 12);
    EXPECT_EQ(form->MemoFontSize, 14);
    EXPECT_EQ(form->WorkspaceColor(), RGBColor(0, 0xFF, 0));
}

TEST_F(DesignerSettings, OnADialogPageOnlyTheDialogGridStepApplies)
{
    auto* dialogPage = new TrpDialogPage(&report);
    dialogPage->SetName(QStringLiteral("Dialog1"));
    // The dialog page is added after the designer started, so the page list is reloaded before
    // switching to it.
    form->ReloadPages(-2);
    form->SetPage(dialogPage);
    // gtDialog shows that the workspace took the dialog page before the options dialog is opened.
    ASSERT_EQ(form->Workspace()->GridType(), gtDialog);
    modal.Then<TrpOptionsEditor>([](TrpOptionsEditor& dialog) {
        // On a dialog page the unit radios and their grid fields are disabled. The texts set next
        // therefore go into controls a user could not change.
        for (QWidget* unitControl : std::initializer_list<QWidget*>{dialog.CMRB, dialog.InchesRB, dialog.PixelsRB,
                                                                  dialog.CME, dialog.InchesE, dialog.PixelsE})
            EXPECT_FALSE(unitControl->isEnabled()) << unitControl->objectName().toStdString();
        dialog.CME->setText(QStringLiteral("0,5"));
        dialog.PixelsRB->setChecked(true);
        dialog.DialogFormE->setText(QStringLiteral("8"));
        dialog.OkB->click();
    });
    Trigger("OptionsCmd");
    // GridSize1 stays 0.1 and OldUnits stays duCM although CME and PixelsRB were changed. Only the
    // dialog grid step of 8 is applied, to both grid axes.
    EXPECT_DOUBLE_EQ(form->GridSize1(), 0.1);
    EXPECT_DOUBLE_EQ(form->GridSize4(), 8);
    EXPECT_EQ(form->OldUnits(), duCM);
    EXPECT_DOUBLE_EQ(form->Workspace()->GridX(), 8);
    EXPECT_DOUBLE_EQ(form->Workspace()->GridY(), 8);
}

TEST_F(DesignerSettings, RestoreDefaultsAppliesTheDefaults)
{
    // Non-default values are set first, so each expectation after the dialog proves a reset.
    form->SetUnits(duPixels);
    form->SetOldUnits(duPixels);
    form->SetGridSize1(0.5);
    form->SetShowGrid(false);
    form->SetBandsGap(12);
    form->SetScriptFont(QStringLiteral("DejaVu Sans"), 14);
    modal.Then<TrpOptionsEditor>([](TrpOptionsEditor& dialog) {
        EXPECT_TRUE(dialog.PixelsRB->isChecked());
        // The step never presses OK: the click on RestoreDefaultsB alone leaves the defaults
        // applied. These are centimetres, grid 0.1, grid shown, band gap 4 and script font size
        // 10.
        dialog.RestoreDefaultsB->click();
        EXPECT_TRUE(dialog.CMRB->isChecked());
    });
    Trigger("OptionsCmd");
    EXPECT_EQ(form->Units(), duCM);
    EXPECT_EQ(form->OldUnits(), duCM);
    EXPECT_DOUBLE_EQ(form->GridSize1(), 0.1);
    EXPECT_TRUE(form->ShowGrid());
    EXPECT_EQ(form->BandsGap(), 4);
    EXPECT_EQ(form->ScriptFontSize(), 10);
}

TEST_F(DesignerSettings, ABadOptionShowsTheErrorAndChangesNothing)
{
    // Each bad field gets "x1" along with grid and unit changes. Afterwards one error is recorded
    // and ShowGrid and Units keep their earlier values, so a refused OK applies none of the
    // fields.
    for (const char* field : {"GapE", "DialogFormE", "CME"}) {
        SCOPED_TRACE(field);
        modal.ui.Errors.clear();
        modal.Then<TrpOptionsEditor>([field](TrpOptionsEditor& dialog) {
            dialog.ShowGridCB->setChecked(false);
            dialog.PixelsRB->setChecked(true);
            dialog.findChild<QLineEdit*>(QString::fromLatin1(field))->setText(QStringLiteral("x1"));
            dialog.OkB->click();
        });
        Trigger("OptionsCmd");
        EXPECT_EQ(modal.ui.Errors.size(), 1);
        EXPECT_TRUE(form->ShowGrid());
        EXPECT_EQ(form->Units(), duCM);
    }
}

// Fixture for the report options dialog on a report with one page, one master data band and one
// memo.
class ReportOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesignerRuntime::SetFormats(FormatSettings::C());
        ASSERT_TRUE(folder.isValid());
        page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->SetDefaults();
        band = new TrpMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        // The memo's text "own" lets the inheritance test count the edited report's own memo after
        // the merge.
        auto* memo = new TrpMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetText(QStringLiteral("own"));
        designer.SetPage(page);
    }

    // Works like PageSettings::Run, for the report options dialog.
    int Run(std::function<void(TrpReportEditorForm&)> step, bool* applied = nullptr)
    {
        TrpReportEditorForm form(nullptr, &designer);
        modal.Then<TrpReportEditorForm>(std::move(step));
        const int result = form.Execute();
        if (applied != nullptr)
            *applied = form.Applied();
        return result;
    }

    // A base report whose band shares its name with the edited report's.
    QString WriteTemplate(const QString& name)
    {
        TrpReport base;
        auto* basePage = new TrpReportPage(&base);
        basePage->SetName(QStringLiteral("Page1"));
        auto* baseBand = new TrpMasterData(basePage);
        baseBand->SetName(QStringLiteral("MasterData1"));
        auto* memo = new TrpMemoView(baseBand);
        memo->SetName(QStringLiteral("TemplateMemo"));
        // Saves under the fixture's temporary folder with the given name, so each call adds one
        // file to the folder the dialog lists. The memo named TemplateMemo is how the tests find
        // the inherited object.
        const QString path = QDir(folder.path()).filePath(name);
        base.SaveToFile(path);
        return path;
    }

    EngineServicesScope printers{PdfFilePrinterOnly()};
    QTemporaryDir folder;
    ModalScript modal;
    TrpReport report;
    StandInDesigner designer{&report};
    TrpReportPage* page = nullptr;
    TrpBand* band = nullptr;
};

TEST_F(ReportOptions, ShowsAndStoresPrinterEngineAndDescription)
{
    // Values set before the dialog are checked as shown on the form. CreateDate 45000.5 is shown
    // through DateTimeToStr with C formats.
    report.PrintOptions().Copies = 2;
    report.ReportOptions().Name = QStringLiteral("Отчет");
    report.ReportOptions().CreateDate = 45000.5;
    ASSERT_EQ(Run([](TrpReportEditorForm& form) {
                  EXPECT_EQ(form.windowTitle(), QStringLiteral("Настройки отчета"));
                  // Two rows are expected: the default entry and the single PDF-file printer, with
                  // row 0 current at the start.
                  ASSERT_EQ(form.PrintersLB->count(), 2);
                  EXPECT_EQ(form.PrintersLB->item(0)->text(), QStringLiteral("По умолчанию"));
                  EXPECT_EQ(form.PrintersLB->currentRow(), 0);
                  EXPECT_EQ(form.CopiesE->text(), QStringLiteral("2"));
                  EXPECT_EQ(form.NameE->text(), QStringLiteral("Отчет"));
                  EXPECT_EQ(form.Created1L->text(), DateTimeToStr(45000.5, FormatSettings::C()));
                  EXPECT_TRUE(form.PasswordE->isEnabled());
                  // Choosing row 1 stores the PDF-file printer's name in PrintOptions().Printer.
                  form.PrintersLB->setCurrentRow(1);
                  form.CopiesE->setText(QStringLiteral("3"));
                  form.CollateCB->setChecked(false);
                  form.DoublePassCB->setChecked(true);
                  form.PrintIfEmptyCB->setChecked(false);
                  form.PasswordE->setText(QStringLiteral("pw"));
                  form.AuthorE->setText(QStringLiteral("Автор"));
                  form.DescriptionE->setPlainText(QStringLiteral("one\ntwo"));
                  form.MajorE->setText(QStringLiteral("1"));
                  form.BuildE->setText(QStringLiteral("42"));
                  SaveScreenshot(form, QStringLiteral("report-options-general"));
                  form.PageControl->setCurrentWidget(form.DescriptionTS);
                  SaveScreenshot(form, QStringLiteral("report-options-description"));
                  form.OkB->click();
              }),
              mrOk);
    EXPECT_EQ(report.PrintOptions().Printer, PdfFilePrinterName());
    EXPECT_EQ(report.PrintOptions().Copies, 3);
    EXPECT_FALSE(report.PrintOptions().Collate);
    EXPECT_TRUE(report.EngineOptions().DoublePass);
    EXPECT_FALSE(report.EngineOptions().PrintIfEmpty);
    EXPECT_EQ(report.ReportOptions().Password, QStringLiteral("pw"));
    EXPECT_EQ(report.ReportOptions().Author, QStringLiteral("Автор"));
    // The description text is split at its line break into a two-item list.
    EXPECT_EQ(report.ReportOptions().Description(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(report.ReportOptions().VersionMajor, QStringLiteral("1"));
    EXPECT_EQ(report.ReportOptions().VersionBuild, QStringLiteral("42"));
}

// Copies "two" is refused with an error naming the field and the value. Nothing else typed is
// applied: Copies stays 1, DoublePass stays off and Author stays empty.
TEST_F(ReportOptions, BadCopiesShowTheErrorAndChangeNothing)
{
    bool applied = true;
    ASSERT_EQ(Run(
                  [](TrpReportEditorForm& form) {
                      form.CopiesE->setText(QStringLiteral("two"));
                      form.AuthorE->setText(QStringLiteral("Автор"));
                      form.DoublePassCB->setChecked(true);
                      form.OkB->click();
                      // Refused: the dialog stays with what was typed.
                      EXPECT_NE(form.result(), QDialog::Accepted);
                      EXPECT_EQ(form.CopiesE->text(), QStringLiteral("two"));
                      EXPECT_EQ(form.AuthorE->text(), QStringLiteral("Автор"));
                      form.CancelB->click();
                  },
                  &applied),
              mrCancel);
    EXPECT_FALSE(applied);
    EXPECT_EQ(modal.ui.Errors, QStringList{QStringLiteral("Поле 'Копии': 'two' не является целым числом")});
    EXPECT_EQ(report.PrintOptions().Copies, 1);
    EXPECT_FALSE(report.EngineOptions().DoublePass);
    EXPECT_TRUE(report.ReportOptions().Author.isEmpty());
}

TEST_F(ReportOptions, AHiddenPasswordIsKept)
{
    // With a hidden password the field is disabled and shown empty, and text put into it anyway is
    // not stored.
    report.ReportOptions().HiddenPassword = QStringLiteral("program");
    report.ReportOptions().Password = QStringLiteral("program");
    ASSERT_EQ(Run([](TrpReportEditorForm& form) {
                  EXPECT_FALSE(form.PasswordE->isEnabled());
                  EXPECT_TRUE(form.PasswordE->text().isEmpty());
                  form.PasswordE->setText(QStringLiteral("changed"));
                  form.OkB->click();
              }),
              mrOk);
    EXPECT_EQ(report.ReportOptions().Password, QStringLiteral("program"));
}

TEST_F(ReportOptions, DetachIsOfferedOnlyWithAParent)
{
    // Without a parent report, Detach is disabled and "don't change" is checked.
    ASSERT_EQ(Run([](TrpReportEditorForm& form) {
                  EXPECT_FALSE(form.DetachRB->isEnabled());
                  EXPECT_TRUE(form.DontChangeRB->isChecked());
                  EXPECT_EQ(form.InheritStateL->text(), QStringLiteral("Этот отчет не наследован."));
                  form.CancelB->click();
              }),
              mrCancel);
    const QString base = WriteTemplate(QStringLiteral("base.zi3"));
    // The conflict step is queued before InheritFromTemplate because the shared band name
    // MasterData1 makes the merge open TrpInheritErrorForm. It is answered with OK as it stands.
    modal.Then<TrpInheritErrorForm>([](TrpInheritErrorForm& conflict) { conflict.OkB->click(); });
    ASSERT_TRUE(report.InheritFromTemplate(base));
    ASSERT_FALSE(report.ParentReport().isEmpty());
    ASSERT_EQ(Run([&](TrpReportEditorForm& form) {
                  EXPECT_TRUE(form.DetachRB->isEnabled());
                  EXPECT_EQ(form.InheritStateL->text(),
                            QStringLiteral("Этот отчет наследован от базового: ") + report.ParentReport());
                  // Detach followed by OK clears ParentReport.
                  form.DetachRB->click();
                  form.OkB->click();
              }),
              mrOk);
    EXPECT_TRUE(report.ParentReport().isEmpty());
}

TEST_F(ReportOptions, InheritsATemplateFromAChosenFolderThroughTheConflictDialog)
{
    const QString base = WriteTemplate(QStringLiteral("base.zi3"));
    // Two templates are written, so the list must show both: another.zi3 first, then base.zi3.
    WriteTemplate(QStringLiteral("another.zi3"));
    // Both steps are queued before Execute, in the order the dialogs appear: the report options
    // first, then the conflict dialog opened by its OK.
    modal.Then<TrpReportEditorForm>([&](TrpReportEditorForm& form) {
        // The folder chooser is answered by the scripted service.
        ScriptedUi folderUi({QStringLiteral("ok ") + folder.path()});
        // The UI service is swapped to the folder script only around the Browse click and restored
        // right after. That way the later conflict dialog still goes through the modal script.
        ReportServices::SetUi(&folderUi);
        form.BrowseB->click();
        ReportServices::SetUi(&modal.ui);
        ASSERT_EQ(folderUi.Prompts.size(), 1u);
        EXPECT_EQ(folderUi.Prompts[0].Kind, QStringLiteral("SelectFolder"));
        EXPECT_EQ(folderUi.Prompts[0].Caption, QStringLiteral("Select folder"));
        EXPECT_EQ(form.PathE->text(), folder.path());
        ASSERT_EQ(form.InheritLV->count(), 2);
        EXPECT_EQ(form.InheritLV->item(0)->text(), QStringLiteral("another.zi3"));
        QListWidgetItem* chosen = form.InheritLV->item(1);
        form.InheritLV->setCurrentItem(chosen);
        // setCurrentItem does not emit itemClicked, so the signal is emitted by hand to run the
        // form's click handler, which checks InheritRB.
        emit form.InheritLV->itemClicked(chosen);
        EXPECT_TRUE(form.InheritRB->isChecked());
        form.PageControl->setCurrentWidget(form.InheritTS);
        EXPECT_FALSE(form.OkB->isDefault());
        SaveScreenshot(form, QStringLiteral("report-options-inheritance"));
        form.NameE->setText(QStringLiteral("Наследник"));
        form.OkB->click();
    });
    modal.Then<TrpInheritErrorForm>([](TrpInheritErrorForm& conflict) {
        // Rename settles the name clash while keeping both sides. After the merge TemplateMemo
        // exists and exactly one memo still starts with "own".
        conflict.RenameRB->setChecked(true);
        conflict.OkB->click();
    });
    TrpReportEditorForm form(nullptr, &designer);
    ASSERT_EQ(form.Execute(), mrOk);
    EXPECT_TRUE(form.Applied());
    EXPECT_EQ(modal.Shown, (QStringList{QStringLiteral("TrpReportEditorForm"), QStringLiteral("TrpInheritErrorForm")}));
    EXPECT_EQ(report.ParentReport(), base);
    EXPECT_NE(report.FindObject(u"TemplateMemo"), nullptr);
    int own = 0;
    // Counts memos whose text starts with "own" over every object, so a duplicated or lost own
    // memo shows as a count other than 1.
    for (TrpComponent* object : report.AllObjects()) {
        if (auto* memo = dynamic_cast<TrpMemoView*>(object); memo != nullptr && memo->Text().startsWith(u"own"))
            ++own;
    }
    EXPECT_EQ(own, 1);
    EXPECT_EQ(report.ReportOptions().Name, QStringLiteral("Наследник"));
}

TEST_F(ReportOptions, CancelledFolderChoiceKeepsThePath)
{
    modal.Then<TrpReportEditorForm>([&](TrpReportEditorForm& form) {
        // before holds the path the form opened with, which a cancelled folder choice must leave
        // unchanged.
        const QString before = form.PathE->text();
        ScriptedUi folderUi({QStringLiteral("cancel")});
        ReportServices::SetUi(&folderUi);
        form.BrowseB->click();
        ReportServices::SetUi(&modal.ui);
        EXPECT_EQ(form.PathE->text(), before);
        // A typed folder that exists is taken with Enter; one that does not is not.
        form.PathE->setText(folder.filePath(QStringLiteral("missing")));
        emit form.PathE->returnPressed();
        // Enter on a missing folder leaves TemplatePath at before. With the existing temporary
        // folder the path is taken.
        EXPECT_EQ(form.TemplatePath(), before);
        form.PathE->setText(folder.path());
        emit form.PathE->returnPressed();
        EXPECT_EQ(form.TemplatePath(), folder.path());
        form.CancelB->click();
    });
    TrpReportEditorForm form(nullptr, &designer);
    EXPECT_EQ(form.Execute(), mrCancel);
}

TEST_F(DesignerSettings, ReportOptionsCommandMarksTheChange)
{
    // Cancel leaves the designer unmodified. OK with a changed author marks it modified and stores
    // the author, and Shown then holds both runs.
    form->SetModified(false);
    modal.Then<TrpReportEditorForm>([](TrpReportEditorForm& dialog) { dialog.CancelB->click(); });
    Trigger("ReportOptionsCmd");
    EXPECT_FALSE(form->Modified());
    modal.Then<TrpReportEditorForm>([](TrpReportEditorForm& dialog) {
        dialog.AuthorE->setText(QStringLiteral("Автор"));
        dialog.OkB->click();
    });
    Trigger("ReportOptionsCmd");
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(report.ReportOptions().Author, QStringLiteral("Автор"));
    EXPECT_EQ(modal.Shown.size(), 2);
}

TEST_F(DesignerSettings, ReportOptionsListTheDesignersTemplatesAndBrowseChangesItsFolder)
{
    // Empty reports are saved as t.zi3 in the designer's template folder and u.zi3 in a second
    // temporary folder. Each listing therefore holds exactly one entry.
    TrpReport base;
    base.SaveToFile(folder.filePath(QStringLiteral("t.zi3")));
    QTemporaryDir other;
    TrpReport second;
    second.SaveToFile(QDir(other.path()).filePath(QStringLiteral("u.zi3")));
    // The dialog starts from the designer's template path, as its PathE and list show.
    form->SetTemplatePath(folder.path());
    modal.Then<TrpReportEditorForm>([&](TrpReportEditorForm& dialog) {
        EXPECT_EQ(dialog.PathE->text(), folder.path());
        ASSERT_EQ(dialog.InheritLV->count(), 1);
        EXPECT_EQ(dialog.InheritLV->item(0)->text(), QStringLiteral("t.zi3"));
        ScriptedUi folderUi({QStringLiteral("ok ") + other.path()});
        ReportServices::SetUi(&folderUi);
        dialog.BrowseB->click();
        ReportServices::SetUi(&modal.ui);
        ASSERT_EQ(dialog.InheritLV->count(), 1);
        EXPECT_EQ(dialog.InheritLV->item(0)->text(), QStringLiteral("u.zi3"));
        dialog.CancelB->click();
    });
    Trigger("ReportOptionsCmd");
    // The folder chosen by Browse reaches the designer's TemplatePath even though the dialog was
    // cancelled.
    EXPECT_EQ(form->TemplatePath(), other.path());
}

// Runs the rptool program: design opens page 1 of a sample report, runs the page editor with
// LandscapeRB checked, answers ok and saves into a temporary home folder.
TEST(RptoolDesignSettingsDialogs, PageSettingsTurnThePageAndBadActionsFail)
{
    QTemporaryDir home;
    // The macro's string literal is joined to the relative path at compile time, then made
    // absolute.
    const QString views = QFileInfo(QStringLiteral(DAX_REPORT_MODEL_DATA "/reports/views.zi3")).absoluteFilePath();
    const QString saved = home.filePath(QStringLiteral("l.zi3"));
    const ToolRun design =
        Rptool({QStringLiteral("design"), views, QStringLiteral("--page"), QStringLiteral("1"), QStringLiteral("--dialog"),
                QStringLiteral("TrpPageEditorForm"), QStringLiteral("--in-dialog"), QStringLiteral("check LandscapeRB"),
                QStringLiteral("--answer"), QStringLiteral("ok"), QStringLiteral("--save"), saved},
               home.path());
    ASSERT_EQ(design.exitCode, 0) << design.err.toStdString();
    // props prints the properties of Page1 as tab-separated lines. The saved page must be
    // landscape with a width of 297.
    const ToolRun props = Rptool({QStringLiteral("props"), saved, QStringLiteral("Page1")}, home.path());
    ASSERT_EQ(props.exitCode, 0) << props.err.toStdString();
    EXPECT_TRUE(props.out.split(u'\n').contains(QStringLiteral("0\tOrientation\tpoLandscape\tvsm"))) << props.out.toStdString();
    EXPECT_TRUE(props.out.split(u'\n').contains(QStringLiteral("0\tPaperWidth\t297\tm"))) << props.out.toStdString();

    // A step naming a control the dialog lacks ends with exit code 2 and an error naming that
    // control.
    const ToolRun unknown = Rptool({QStringLiteral("design"), views, QStringLiteral("--page"), QStringLiteral("1"),
                                    QStringLiteral("--dialog"), QStringLiteral("TrpOptionsEditor"),
                                    QStringLiteral("--in-dialog"), QStringLiteral("click NoSuchB")},
                                   home.path());
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("No control named NoSuchB"))) << unknown.err.toStdString();
    // An --answer given with no --dialog to answer ends with exit code 2 and the usage text of the
    // design command.
    const ToolRun orphan = Rptool({QStringLiteral("design"), views, QStringLiteral("--answer"), QStringLiteral("ok")},
                                  home.path());
    EXPECT_EQ(orphan.exitCode, 2);
    EXPECT_TRUE(orphan.err.contains(QStringLiteral("usage: rptool design"))) << orphan.err.toStdString();
}

} // namespace
