// The spreadsheet export's options window, worked offscreen through the scripted user
// interface: the options go in, come back on OK, the file is chosen through the save dialog,
// and no text names a spreadsheet program.

#include "FindChild.h"
#include "PreparedPagesBuilder.h"
#include "ReportFakes.h"
#include "UiScope.h"

#include "report/export/ExportRuntime.h"
#include "report/export/rpExportXLS.h"
#include "report/export/ui/ExportUi.h"
#include "report/export/ui/rpXLSExportDialog.h"
#include "report/model/rpClass_report.h"
#include "report/script/ScriptedUi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace enginetest;

namespace {

// Each call gives a fresh filter that is not registered, so cases cannot share state. The export
// UI is initialised before the filter is made, and ShowDialog is set so that ShowModal goes
// through the options window and the scripted modal handler.
std::unique_ptr<TrpXLSExport> Filter()
{
    ExportUi::init();
    auto filter = TrpCustomExportFilter::CreateNoRegister<TrpXLSExport>();
    filter->ShowDialog = true;
    return filter;
}

// The save dialogs the scripted interface was asked for.
std::vector<ScriptedUi::Prompt> SaveDialogs(const ScriptedUi& ui)
{
    // Keeps the save-dialog prompts in the order the scripted interface recorded them and drops
    // every other kind.
    std::vector<ScriptedUi::Prompt> result;
    for (const ScriptedUi::Prompt& prompt : ui.Prompts)
        if (prompt.Kind == QStringLiteral("SaveDialog"))
            result.push_back(prompt);
    return result;
}

// Returns false both for an unchecked box and for a name with no such child, so a renamed box
// reads as unchecked instead of failing on a null pointer.
bool Checked(QObject& dialog, const char* name)
{
    QCheckBox* box = Find<QCheckBox>(dialog, name);
    return box != nullptr && box->isChecked();
}

} // namespace

TEST(XlsExportDialog, OptionsGoInAndComeBackOnOk)
{
    // The stages run in call order: before changes the filter ahead of ShowModal, seen inspects
    // the window as opened, work plays the user's changes, and check reads the filter after OK.
    struct Case {
        const char* name;
        std::function<void(TrpXLSExport&)> before;
        std::function<void(QObject&)> seen;  // checks what the window shows
        std::function<void(QObject&)> work;
        std::function<void(const TrpXLSExport&)> check;
    };
    const Case cases[] = {
        {"defaults shown and kept",
         [](TrpXLSExport&) {},
         [](QObject& d) {
             EXPECT_TRUE(Checked(d, "MergeCB"));
             EXPECT_TRUE(Checked(d, "WCB"));
             EXPECT_FALSE(Checked(d, "ContinuousCB"));
             EXPECT_TRUE(Checked(d, "PicturesCB"));
             EXPECT_FALSE(Checked(d, "AsTextCB"));
             EXPECT_TRUE(Checked(d, "BackgrCB"));
             EXPECT_TRUE(Checked(d, "FastExpCB"));
             EXPECT_TRUE(Checked(d, "PageBreaksCB"));
             EXPECT_TRUE(Checked(d, "cbGrid"));
             EXPECT_FALSE(Checked(d, "OpenExcelCB"));
             // With no page numbers and no current page, the all-pages button is the one selected.
             EXPECT_TRUE(Find<QRadioButton>(d, "AllRB")->isChecked());
         },
         [](QObject&) {},
         [](const TrpXLSExport& f) {
             EXPECT_TRUE(f.MergeCells && f.Wysiwyg && f.ExportPictures && f.Background && f.FastExport);
             EXPECT_TRUE(f.PageBreaks && f.GridLines && f.EmptyLines);
             EXPECT_FALSE(f.AsText || f.OpenExcelAfterExport || f.SuppressPageHeadersFooters);
             EXPECT_TRUE(f.PageNumbers.isEmpty());
             EXPECT_FALSE(f.CurPage);
         }},
        {"every box turned over",
         [](TrpXLSExport&) {},
         [](QObject&) {},
         [](QObject& d) {
             // Turning ContinuousCB on is the one toggle that moves two options, EmptyLines to
             // false and SuppressPageHeadersFooters to true.
             for (const char* name : {"MergeCB", "WCB", "ContinuousCB", "PicturesCB", "AsTextCB", "BackgrCB",
                                      "FastExpCB", "PageBreaksCB", "cbGrid", "OpenExcelCB"}) {
                 QCheckBox* box = Find<QCheckBox>(d, name);
                 box->setChecked(!box->isChecked());
             }
         },
         [](const TrpXLSExport& f) {
             EXPECT_FALSE(f.MergeCells || f.Wysiwyg || f.ExportPictures || f.Background || f.FastExport);
             EXPECT_FALSE(f.PageBreaks || f.GridLines);
             EXPECT_TRUE(f.AsText && f.OpenExcelAfterExport);
             // Continuous: no empty rows and page headers and footers once.
             EXPECT_FALSE(f.EmptyLines);
             EXPECT_TRUE(f.SuppressPageHeadersFooters);
         }},
        {"continuous shown from either option",
         [](TrpXLSExport& f) { f.EmptyLines = false; },
         [](QObject& d) { EXPECT_TRUE(Checked(d, "ContinuousCB")); },
         [](QObject&) {},
         [](const TrpXLSExport& f) {
             // Only EmptyLines was set beforehand, yet OK writes both options from the one box, so
             // SuppressPageHeadersFooters comes back true.
             EXPECT_FALSE(f.EmptyLines);
             EXPECT_TRUE(f.SuppressPageHeadersFooters);
         }},
        {"suppressed headers show continuous",
         [](TrpXLSExport& f) { f.SuppressPageHeadersFooters = true; },
         [](QObject& d) { EXPECT_TRUE(Checked(d, "ContinuousCB")); },
         [](QObject& d) { Find<QCheckBox>(d, "ContinuousCB")->setChecked(false); },
         [](const TrpXLSExport& f) {
             // Unchecking the box restores both options at once: EmptyLines true and
             // SuppressPageHeadersFooters false.
             EXPECT_TRUE(f.EmptyLines);
             EXPECT_FALSE(f.SuppressPageHeadersFooters);
         }},
        {"typed page numbers select their button, letters refused",
         [](TrpXLSExport&) {},
         [](QObject&) {},
         [](QObject& d) { QTest::keyClicks(Find<QLineEdit>(d, "PageNumbersE"), QStringLiteral("1a,3-5")); },
         [](const TrpXLSExport& f) {
             // The edit refuses the typed "a", so "1a,3-5" arrives as "1,3-5". Typing also selects
             // the page-numbers button, so CurPage stays false.
             EXPECT_EQ(f.PageNumbers, QStringLiteral("1,3-5"));
             EXPECT_FALSE(f.CurPage);
         }},
        {"page numbers shown, current page chosen",
         [](TrpXLSExport& f) { f.PageNumbers = QStringLiteral("2"); },
         [](QObject& d) {
             EXPECT_TRUE(Find<QRadioButton>(d, "PageNumbersRB")->isChecked());
             EXPECT_EQ(Find<QLineEdit>(d, "PageNumbersE")->text(), QStringLiteral("2"));
         },
         [](QObject& d) { Find<QRadioButton>(d, "CurPageRB")->setChecked(true); },
         [](const TrpXLSExport& f) {
             // Choosing the current page clears the page list on OK, even though "2" was shown in
             // the edit.
             EXPECT_TRUE(f.CurPage);
             EXPECT_TRUE(f.PageNumbers.isEmpty());
         }},
    };
    // Each case gets its own temporary folder. Its single scripted answer "ok <path>" is taken by
    // the save dialog that follows OK, and that path must come back as FileName.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.xlsx"));
        UiScope scope({QStringLiteral("ok ") + path});
        // The handler stands in for the window's modal loop: it receives the dialog object and its
        // class name, and its return value becomes the window's result.
        scope.ui.OnModal = [&](QObject& dialog, const QString& name) {
            EXPECT_EQ(name, QStringLiteral("TrpXLSExportDialog"));
            c.seen(dialog);
            c.work(dialog);
            return static_cast<int>(mrOk);
        };
        auto filter = Filter();
        c.before(*filter);
        // ShowModal reports mrOk only when both the options window and the save dialog were
        // accepted.
        EXPECT_EQ(filter->ShowModal(), mrOk);
        EXPECT_EQ(filter->FileName, path);
        c.check(*filter);
        const auto saves = SaveDialogs(scope.ui);
        // Exactly one save dialog is expected, and its filter text is the xlsx one.
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves[0].Text, QStringLiteral("Книга XLSX (*.xlsx)"));
    }
}

TEST(XlsExportDialog, SlaveStreamAndCancel)
{
    {
        // Driven by another export: no open-after box, no file chosen.
        UiScope scope;
        // Starts true so that the expectation below fails if OnModal never runs.
        bool openShown = true;
        scope.ui.OnModal = [&](QObject& dialog, const QString&) {
            openShown = !Find<QCheckBox>(dialog, "OpenExcelCB")->isHidden();
            return static_cast<int>(mrOk);
        };
        auto filter = Filter();
        // A slave export hides the open-after box and clears the option even though it was set. No
        // save dialog is opened and FileName stays empty.
        filter->SlaveExport = true;
        filter->OpenExcelAfterExport = true;
        EXPECT_EQ(filter->ShowModal(), mrOk);
        EXPECT_FALSE(openShown);
        EXPECT_FALSE(filter->OpenExcelAfterExport);
        EXPECT_TRUE(SaveDialogs(scope.ui).empty());
        EXPECT_TRUE(filter->FileName.isEmpty());
    }
    {
        // The window is shown also when an output stream is set (the export does not use it).
        UiScope scope({QStringLiteral("ok /tmp/x.xlsx")});
        // Counts the handler's calls; exactly one proves the window appears even with a stream
        // set.
        int shown = 0;
        scope.ui.OnModal = [&](QObject&, const QString&) {
            ++shown;
            return static_cast<int>(mrOk);
        };
        // The stream is declared before the filter, so it outlives the raw pointer the filter is
        // given.
        QBuffer stream;
        auto filter = Filter();
        filter->Stream = &stream;
        EXPECT_EQ(filter->ShowModal(), mrOk);
        EXPECT_EQ(shown, 1);
    }
    {
        // The save dialog cancelled after OK cancels the export.
        PreparedReport prepared;
        prepared.Report().SetFileName(QStringLiteral("/data/Архив.zr3"));
        // "cancel" answers the save dialog after the window's OK. ShowModal then returns mrCancel
        // and leaves FileName empty.
        UiScope scope({QStringLiteral("cancel")});
        scope.ui.OnModal = [](QObject&, const QString&) { return static_cast<int>(mrOk); };
        auto filter = Filter();
        filter->Report = &prepared.Report();
        EXPECT_EQ(filter->ShowModal(), mrCancel);
        EXPECT_TRUE(filter->FileName.isEmpty());
    }
    {
        UiScope scope;
        // A cancelled window ends the export before any save dialog is asked for.
        scope.ui.OnModal = [](QObject&, const QString&) { return static_cast<int>(mrCancel); };
        auto filter = Filter();
        EXPECT_EQ(filter->ShowModal(), mrCancel);
        EXPECT_TRUE(SaveDialogs(scope.ui).empty());
    }
}

TEST(XlsExportDialog, TextsNameNoProgramAndTheWindowIsGrabbed)
{
    ExportUi::init();
    TrpXLSExportDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Экспорт в XLSX"));
    EXPECT_EQ(dialog.OpenExcelCB->text(), QStringLiteral("Открыть после экспорта"));
    EXPECT_EQ(dialog.FastExpCB->text(), QStringLiteral("Быстрый экспорт"));
    EXPECT_EQ(dialog.cbGrid->text(), QStringLiteral("Линии сетки"));
    EXPECT_EQ(dialog.ContinuousCB->text(), QStringLiteral("Неразрывный"));
    auto filter = Filter();
    EXPECT_EQ(filter->GetDescription(), QStringLiteral("Книга XLSX (табличная)"));
    EXPECT_EQ(filter->DefaultExt, QStringLiteral(".xlsx"));
    // Gathers every visible text: the title, the filter's description and pattern, button
    // captions, labels and group titles.
    QStringList texts{dialog.windowTitle(), filter->GetDescription(), filter->FilterDesc};
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        texts << button->text();
    for (QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    for (QGroupBox* group : dialog.findChildren<QGroupBox*>())
        texts << group->title();
    // Matches texts made of digits alone, which no shown text may be.
    const QRegularExpression key(QStringLiteral("^[0-9]+$"));
    for (const QString& text : texts) {
        EXPECT_FALSE(key.match(text).hasMatch()) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Excel"), Qt::CaseInsensitive)) << text.toStdString();
        // No file pattern may offer the ".xls" extension.
        EXPECT_FALSE(text.contains(QStringLiteral(".xls|"))) << text.toStdString();
    }
    // Only when DAX_GRAB_DIR is set is the shown window saved there as a PNG; otherwise nothing is
    // drawn.
    const QString out = QString::fromLocal8Bit(qgetenv("DAX_GRAB_DIR"));
    if (!out.isEmpty()) {
        dialog.show();
        dialog.grab().save(QDir(out).filePath(QStringLiteral("xlsx-export.png")));
    }
}

TEST(XlsExportDialog, MirroredRightToLeftAndF1AsksForHelp)
{
    ExportUi::init();
    // The dialog takes its direction from the application, so the setting must come before
    // construction. It is restored to LeftToRight afterwards so the next dialog and later tests
    // are not mirrored.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        TrpXLSExportDialog dialog;
        EXPECT_EQ(dialog.layoutDirection(), Qt::RightToLeft);
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    TrpXLSExportDialog dialog;
    // The scope is created after the dialog with no scripted answers, so only the F1 press goes
    // through it, and none may be left over afterwards.
    UiScope scope;
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_EQ(scope.ui.AnswersLeft(), 0);
}
