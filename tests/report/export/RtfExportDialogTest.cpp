// The RTF export's options window, worked offscreen through the scripted user interface: the
// options go in, come back on OK, the file is chosen through the save dialog; the slave rules.

#include "FindChild.h"
#include "ReportFakes.h"
#include "UiScope.h"

#include "report/model/rpClass_report.h"

#include "report/export/ExportRuntime.h"
#include "report/export/rpExportRTF.h"
#include "report/export/ui/ExportUi.h"
#include "report/export/ui/rpRTFExportDialog.h"
#include "report/script/ScriptedUi.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every test gets its filter here: ExportUi::init() runs first, the filter is built without being
// registered, and ShowDialog is turned on so that ShowModal goes through the options window and
// the scripted interface instead of exporting at once.
std::unique_ptr<TrpRTFExport> Filter()
{
    ExportUi::init();
    auto filter = TrpCustomExportFilter::CreateNoRegister<TrpRTFExport>();
    filter->ShowDialog = true;
    return filter;
}

} // namespace

TEST(RtfExportDialog, OptionsGoInAndComeBackOnOk)
{
    // Each case runs in this order: before sets the filter's options, look checks what the window
    // shows from them, work changes the controls, and check reads the filter after OK.
    struct Case {
        const char* name;
        std::function<void(TrpRTFExport&)> before;
        std::function<void(QObject&)> look; // what the window shows, before anything is changed
        std::function<void(QObject&)> work;
        std::function<void(const TrpRTFExport&)> check;
    };
    const Case cases[] = {
        {"defaults shown and kept",
         [](TrpRTFExport&) {},
         [](QObject& d) {
             EXPECT_TRUE(Find<QCheckBox>(d, "WCB")->isChecked());
             EXPECT_TRUE(Find<QCheckBox>(d, "PageBreaksCB")->isChecked());
             EXPECT_TRUE(Find<QCheckBox>(d, "PicturesCB")->isChecked());
             EXPECT_FALSE(Find<QCheckBox>(d, "ContinuousCB")->isChecked());
             EXPECT_FALSE(Find<QCheckBox>(d, "OpenCB")->isChecked());
             // Combo index 0 is hfText; the other cases show index 1 is hfPrint and index 2 is
             // hfNone.
             EXPECT_EQ(Find<QComboBox>(d, "PColontitulCB")->currentIndex(), 0);
             EXPECT_TRUE(Find<QRadioButton>(d, "AllRB")->isChecked());
         },
         [](QObject&) {},
         [](const TrpRTFExport& f) {
             EXPECT_TRUE(f.Wysiwyg);
             EXPECT_TRUE(f.ExportPageBreaks);
             EXPECT_TRUE(f.ExportPictures);
             EXPECT_FALSE(f.SuppressPageHeadersFooters);
             EXPECT_FALSE(f.OpenAfterExport);
             EXPECT_EQ(f.HeaderFooterMode, hfText);
             EXPECT_TRUE(f.PageNumbers.isEmpty());
             EXPECT_FALSE(f.CurPage);
         }},
        {"every box turned",
         [](TrpRTFExport& f) { f.HeaderFooterMode = hfNone; },
         [](QObject& d) { EXPECT_EQ(Find<QComboBox>(d, "PColontitulCB")->currentIndex(), 2); },
         [](QObject& d) {
             Find<QCheckBox>(d, "WCB")->setChecked(false);
             Find<QCheckBox>(d, "PageBreaksCB")->setChecked(false);
             Find<QCheckBox>(d, "PicturesCB")->setChecked(false);
             Find<QCheckBox>(d, "ContinuousCB")->setChecked(true);
             Find<QCheckBox>(d, "OpenCB")->setChecked(true);
             Find<QComboBox>(d, "PColontitulCB")->setCurrentIndex(0);
         },
         [](const TrpRTFExport& f) {
             EXPECT_FALSE(f.Wysiwyg);
             EXPECT_FALSE(f.ExportPageBreaks);
             EXPECT_FALSE(f.ExportPictures);
             EXPECT_TRUE(f.SuppressPageHeadersFooters);
             EXPECT_TRUE(f.OpenAfterExport);
             EXPECT_EQ(f.HeaderFooterMode, hfText);
         }},
        // Each page's header and footer go with its section: the page breaks are not offered
        // off with them, and each page keeps its own ("Неразрывный" stays as it is).
        {"page headers and footers keep the page breaks",
         [](TrpRTFExport& f) { f.ExportPageBreaks = false; },
         [](QObject& d) { EXPECT_FALSE(Find<QCheckBox>(d, "PageBreaksCB")->isChecked()); },
         [](QObject& d) {
             // Choosing index 1 (hfPrint) ticks and locks the page-breaks box even though before
             // turned ExportPageBreaks off, so the check expects the filter to come back with it
             // on.
             Find<QComboBox>(d, "PColontitulCB")->setCurrentIndex(1);
             EXPECT_TRUE(Find<QCheckBox>(d, "PageBreaksCB")->isChecked());
             EXPECT_FALSE(Find<QCheckBox>(d, "PageBreaksCB")->isEnabled());
             EXPECT_FALSE(Find<QCheckBox>(d, "ContinuousCB")->isChecked());
         },
         [](const TrpRTFExport& f) {
             EXPECT_EQ(f.HeaderFooterMode, hfPrint);
             EXPECT_TRUE(f.ExportPageBreaks);
             EXPECT_FALSE(f.SuppressPageHeadersFooters);
         }},
        {"the page breaks come back as they were with another kind",
         [](TrpRTFExport& f) { f.ExportPageBreaks = false; },
         [](QObject&) {},
         [](QObject& d) {
             // Going through hfPrint and on to hfNone gives back the stored false, and the box is
             // enabled again; the lock lasts only while hfPrint is chosen.
             Find<QComboBox>(d, "PColontitulCB")->setCurrentIndex(1);
             Find<QComboBox>(d, "PColontitulCB")->setCurrentIndex(2);
             EXPECT_TRUE(Find<QCheckBox>(d, "PageBreaksCB")->isEnabled());
         },
         [](const TrpRTFExport& f) {
             EXPECT_EQ(f.HeaderFooterMode, hfNone);
             EXPECT_FALSE(f.ExportPageBreaks);
         }},
        {"page headers and footers stored: the page breaks shown ticked and fixed",
         [](TrpRTFExport& f) { f.HeaderFooterMode = hfPrint; },
         [](QObject& d) {
             EXPECT_TRUE(Find<QCheckBox>(d, "PageBreaksCB")->isChecked());
             EXPECT_FALSE(Find<QCheckBox>(d, "PageBreaksCB")->isEnabled());
         },
         [](QObject& d) { Find<QCheckBox>(d, "ContinuousCB")->setChecked(true); },
         [](const TrpRTFExport& f) {
             EXPECT_EQ(f.HeaderFooterMode, hfPrint);
             EXPECT_TRUE(f.ExportPageBreaks);
             EXPECT_TRUE(f.SuppressPageHeadersFooters);
         }},
        {"page numbers shown and typed",
         [](TrpRTFExport& f) { f.PageNumbers = QStringLiteral("2"); },
         [](QObject& d) {
             EXPECT_TRUE(Find<QRadioButton>(d, "PageNumbersRB")->isChecked());
             EXPECT_EQ(Find<QLineEdit>(d, "PageNumbersE")->text(), QStringLiteral("2"));
         },
         [](QObject& d) { QTest::keyClicks(Find<QLineEdit>(d, "PageNumbersE"), QStringLiteral(",4a-5")); },
         [](const TrpRTFExport& f) { EXPECT_EQ(f.PageNumbers, QStringLiteral("2,4-5")); }},
        {"current page",
         [](TrpRTFExport& f) { f.PageNumbers = QStringLiteral("2"); },
         [](QObject&) {},
         [](QObject& d) { Find<QRadioButton>(d, "CurPageRB")->setChecked(true); },
         [](const TrpRTFExport& f) {
             // Choosing the current page both sets CurPage and clears the "2" the filter came in
             // with, so the two page choices never come back together.
             EXPECT_TRUE(f.CurPage);
             EXPECT_TRUE(f.PageNumbers.isEmpty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps one case's out.rtf from being found by the next.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.rtf"));
        // The single scripted answer "ok <path>" answers the save dialog that follows the options
        // window's OK, and that path is what FileName must hold afterwards.
        UiScope scope({QStringLiteral("ok ") + path});
        // The hook stands in for the user at the modal window: it checks first, then changes, then
        // returns mrOk as if OK had been pressed.
        scope.ui.OnModal = [&](QObject& dialog, const QString&) {
            c.look(dialog);
            c.work(dialog);
            return static_cast<int>(mrOk);
        };
        auto filter = Filter();
        // before runs after the filter exists but before ShowModal, so the window is filled from
        // the values it sets.
        c.before(*filter);
        EXPECT_EQ(filter->ShowModal(), mrOk);
        EXPECT_EQ(filter->FileName, path);
        // No answers left means the save dialog was asked exactly once for the one answer given.
        EXPECT_EQ(scope.ui.AnswersLeft(), 0);
        c.check(*filter);
    }
}

TEST(RtfExportDialog, SlaveExportHidesOpeningAndAsksForNoFile)
{
    // No answers are scripted; the expected empty FileName shows a slave export gets no file name
    // from a save dialog.
    UiScope scope;
    bool openVisible = true;
    scope.ui.OnModal = [&](QObject& dialog, const QString&) {
        // This records whether OpenCB is visible while the window is open, before OK.
        openVisible = !Find<QCheckBox>(dialog, "OpenCB")->isHidden();
        return static_cast<int>(mrOk);
    };
    auto filter = Filter();
    filter->SlaveExport = true;
    filter->OpenAfterExport = true;
    EXPECT_EQ(filter->ShowModal(), mrOk);
    EXPECT_FALSE(openVisible);
    // OpenAfterExport was set true before ShowModal and comes back false.
    EXPECT_FALSE(filter->OpenAfterExport);
    EXPECT_TRUE(filter->FileName.isEmpty());
}

TEST(RtfExportDialog, StreamNeedsNoWindowAndCancelsAreCancels)
{
    {
        UiScope scope;
        bool shown = false;
        scope.ui.OnModal = [&](QObject&, const QString&) {
            shown = true;
            return static_cast<int>(mrOk);
        };
        auto filter = Filter();
        QBuffer buffer;
        // With a stream set, ShowModal returns mrOk without the hook ever running, even though
        // ShowDialog is on.
        filter->Stream = &buffer;
        EXPECT_EQ(filter->ShowModal(), mrOk);
        EXPECT_FALSE(shown);
    }
    {
        // The save dialog cancelled after OK cancels the export.
        UiScope scope({QStringLiteral("cancel")});
        scope.ui.OnModal = [](QObject&, const QString&) { return static_cast<int>(mrOk); };
        auto filter = Filter();
        // Here the options window answers OK and the scripted save dialog answers "cancel"; the
        // whole call returns mrCancel and no file name is kept.
        EXPECT_EQ(filter->ShowModal(), mrCancel);
        EXPECT_TRUE(filter->FileName.isEmpty());
    }
    {
        UiScope scope;
        scope.ui.OnModal = [](QObject&, const QString&) { return static_cast<int>(mrCancel); };
        auto filter = Filter();
        // Wysiwyg is set away from its default of true, and after a cancelled window it is still
        // false.
        filter->Wysiwyg = false;
        EXPECT_EQ(filter->ShowModal(), mrCancel);
        EXPECT_FALSE(filter->Wysiwyg);
    }
}

TEST(RtfExportDialog, CaptionsAndItemsAndAGrab)
{
    ExportUi::init();
    TrpRTFExportDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Экспорт в RTF (табличный)"));
    EXPECT_EQ(dialog.ContinuousCB->text(), QStringLiteral("Неразрывный"));
    EXPECT_EQ(dialog.WCB->text(), QStringLiteral("WYSIWYG"));
    EXPECT_EQ(dialog.HeadFootL->text(), QStringLiteral("Колонтитулы"));
    ASSERT_EQ(dialog.PColontitulCB->count(), 3);
    EXPECT_EQ(dialog.PColontitulCB->itemText(0), QStringLiteral("Текст"));
    EXPECT_EQ(dialog.PColontitulCB->itemText(1), QStringLiteral("Колонтитулы"));
    EXPECT_EQ(dialog.PColontitulCB->itemText(2), QStringLiteral("Нет"));
    EXPECT_FALSE(dialog.PColontitulCB->isEditable());
    // This pattern catches any button or label caption made only of digits.
    const QRegularExpression key(QStringLiteral("^[0-9]+$"));
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        EXPECT_FALSE(key.match(button->text()).hasMatch()) << button->objectName().toStdString();
    for (QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_FALSE(key.match(label->text()).hasMatch()) << label->objectName().toStdString();
    for (const char* name : {"GroupPageRange", "GroupQuality", "OkB", "CancelB", "DescrL"})
        EXPECT_NE(dialog.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    UiScope scope;
    // F1 is sent to the window while a scripted interface with no answers is in scope, and none
    // may be left afterwards.
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_EQ(scope.ui.AnswersLeft(), 0);
    // DAX_GRAB_DIR is unset in an ordinary run, so the window is only shown and saved as
    // rtf-export.png when a folder is named.
    const QString out = QString::fromLocal8Bit(qgetenv("DAX_GRAB_DIR"));
    if (!out.isEmpty()) {
        dialog.show();
        dialog.grab().save(QDir(out).filePath(QStringLiteral("rtf-export.png")));
    }
}

TEST(RtfExportDialog, MirroredRightToLeft)
{
    ExportUi::init();
    // The layout direction is set application-wide, so it is put back to left-to-right at the end.
    // The check before that is an EXPECT rather than an ASSERT, so the reset runs even when it
    // fails, and later tests in the same process start left-to-right.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    TrpRTFExportDialog mirrored;
    EXPECT_EQ(mirrored.layoutDirection(), Qt::RightToLeft);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}
