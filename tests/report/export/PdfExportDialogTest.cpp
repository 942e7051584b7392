// The PDF export's options window, worked offscreen through the scripted user interface: the
// options go in, come back on OK, the file is chosen through the save dialog.

#include "ExportFixtures.h"
#include "FindChild.h"
#include "PreparedPagesBuilder.h"
#include "ReportFakes.h"
#include "Subprocess.h"
#include "UiScope.h"

#include "report/export/ExportRuntime.h"
#include "report/export/rpExportPDF.h"
#include "report/export/ui/ExportUi.h"
#include "report/export/ui/rpPDFExportDialog.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/script/ScriptedUi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Builds a fresh PDF filter after ExportUi::init() and sets ShowDialog, so that ShowModal is
// expected to open the options window where each test's OnModal callback does its work; the caller
// owns the filter through the returned unique_ptr.
std::unique_ptr<TrpPDFExport> Filter()
{
    ExportUi::init();
    auto filter = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
    filter->ShowDialog = true;
    return filter;
}

} // namespace

// Each case sets options on the filter before the window opens, acts on the window's widgets as a
// user would, then reads the options back after OK; one loop runs every case with its own folder
// and scripted answers.
TEST(PdfExportDialog, OptionsGoInAndComeBackOnOk)
{
    // before runs on the filter ahead of ShowModal, work runs on the open dialog inside OnModal,
    // and check runs on the filter once ShowModal has returned.
    struct Case {
        const char* name;
        std::function<void(TrpPDFExport&)> before;
        std::function<void(QObject&)> work;
        std::function<void(const TrpPDFExport&)> check;
    };
    const Case cases[] = {
        {"untouched keeps everything",
         [](TrpPDFExport& f) {
             // A Cyrillic title checks that text goes into the edit and comes back out unchanged.
             f.Title = QStringLiteral("Архив");
             // Only the print bit is set, so an untouched window must hand back exactly this one
             // bit and not the window's defaults.
             f.ProtectionFlags = 1u << ePrint;
             f.HideToolbar = true;
         },
         [](QObject&) {},
         [](const TrpPDFExport& f) {
             EXPECT_EQ(f.Title, QStringLiteral("Архив"));
             EXPECT_EQ(f.ProtectionFlags, 1u << ePrint);
             EXPECT_TRUE(f.HideToolbar);
             EXPECT_EQ(f.Quality, 95); // the edit shows the option's quality and OK keeps it
             EXPECT_TRUE(f.PageNumbers.isEmpty());
         }},
        {"passwords and permissions",
         [](TrpPDFExport&) {},
         [](QObject& d) {
             // setText fills the edits directly; passwords are not checked until OK, and these
             // ASCII values pass that check.
             Find<QLineEdit>(d, "UserPassE")->setText(QStringLiteral("u1"));
             Find<QLineEdit>(d, "OwnPassE")->setText(QStringLiteral("o1"));
             // The check expects only the print and copy bits to remain, so these two boxes clear
             // their own bits while print and copy stay ticked by default.
             Find<QCheckBox>(d, "ModCB")->setChecked(false);
             Find<QCheckBox>(d, "AnnotCB")->setChecked(false);
         },
         [](const TrpPDFExport& f) {
             EXPECT_EQ(f.UserPassword, QStringLiteral("u1"));
             EXPECT_EQ(f.OwnerPassword, QStringLiteral("o1"));
             EXPECT_EQ(f.ProtectionFlags, (1u << ePrint) | (1u << eCopy));
         }},
        {"a quality typed",
         [](TrpPDFExport&) {},
         [](QObject& d) {
             auto* quality = Find<QLineEdit>(d, "Quality");
             // The edit opens showing the option's quality, 95, so it is cleared first; otherwise
             // the typed digits would join onto it.
             quality->clear();
             // keyClicks types key by key through the edit's validator, unlike setText, so this
             // exercises what a user can enter.
             QTest::keyClicks(quality, QStringLiteral("40"));
         },
         [](const TrpPDFExport& f) { EXPECT_EQ(f.Quality, 40); }},
        {"typed page numbers select their button",
         [](TrpPDFExport&) {},
         [](QObject& d) { QTest::keyClicks(Find<QLineEdit>(d, "PageNumbersE"), QStringLiteral("1,3-5")); },
         [](const TrpPDFExport& f) {
             EXPECT_EQ(f.PageNumbers, QStringLiteral("1,3-5"));
             EXPECT_FALSE(f.CurPage);
         }},
        {"letters are refused by the page numbers",
         [](TrpPDFExport&) {},
         [](QObject& d) { QTest::keyClicks(Find<QLineEdit>(d, "PageNumbersE"), QStringLiteral("1a,b2")); },
         [](const TrpPDFExport& f) { EXPECT_EQ(f.PageNumbers, QStringLiteral("1,2")); }},
        {"current page",
         [](TrpPDFExport& f) { f.PageNumbers = QStringLiteral("2"); },
         [](QObject& d) { Find<QRadioButton>(d, "CurPageRB")->setChecked(true); },
         [](const TrpPDFExport& f) {
             EXPECT_TRUE(f.CurPage);
             EXPECT_TRUE(f.PageNumbers.isEmpty());
         }},
        {"information and viewer",
         [](TrpPDFExport&) {},
         [](QObject& d) {
             // A Cyrillic keyword checks that text survives the information tab, while the three
             // boxes cover compression and the viewer options.
             Find<QLineEdit>(d, "KeywordsE")->setText(QStringLiteral("тепло"));
             Find<QCheckBox>(d, "CompressedCB")->setChecked(false);
             Find<QCheckBox>(d, "CenterWindowCB")->setChecked(true);
             Find<QCheckBox>(d, "PrintScalingCB")->setChecked(true);
         },
         [](const TrpPDFExport& f) {
             EXPECT_EQ(f.Keywords, QStringLiteral("тепло"));
             EXPECT_FALSE(f.Compressed);
             EXPECT_TRUE(f.CenterWindow);
             EXPECT_TRUE(f.PrintScaling);
         }},
    };
    // The scripted answer "ok <path>" is what the save dialog after OK reads, so FileName must
    // come back as that path inside the case's temporary folder.
    for (const Case& c : cases) {
        // SCOPED_TRACE tags every failure with the case name, because all cases share these lines.
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.pdf"));
        UiScope scope({QStringLiteral("ok ") + path});
        // OnModal stands in for the modal loop: it runs the case's work on the dialog and returns
        // mrOk as though OK had been pressed.
        scope.ui.OnModal = [&](QObject& dialog, const QString&) {
            c.work(dialog);
            return static_cast<int>(mrOk);
        };
        auto filter = Filter();
        // before runs after the filter is built and before ShowModal, so the window opens showing
        // these options.
        c.before(*filter);
        EXPECT_EQ(filter->ShowModal(), mrOk);
        EXPECT_EQ(filter->FileName, path);
        c.check(*filter);
    }
}

// The outline box takes its state from the report's preview options, and a cancel either in the
// window or in the save dialog after it makes ShowModal return mrCancel.
TEST(PdfExportDialog, OutlineFollowsThePreviewAndCancelsAreCancels)
{
    PreparedReport prepared;
    ExportRuntime::init();
    TrpReport& report = prepared.Report();
    // With the outline hidden in the preview, the window is expected to show its outline box both
    // disabled and unchecked, and OK to leave Outline false.
    report.PreviewOptions().OutlineVisible = false;
    {
        UiScope scope({QStringLiteral("ok /tmp/x.pdf")});
        // Both flags start true, so the expectations below also fail if OnModal never ran.
        bool outlineEnabled = true;
        bool outlineChecked = true;
        scope.ui.OnModal = [&](QObject& dialog, const QString&) {
            outlineEnabled = Find<QCheckBox>(dialog, "OutlineCB")->isEnabled();
            outlineChecked = Find<QCheckBox>(dialog, "OutlineCB")->isChecked();
            return static_cast<int>(mrOk);
        };
        auto filter = Filter();
        // The report is attached so that the window can read its preview options.
        filter->Report = &report;
        EXPECT_EQ(filter->ShowModal(), mrOk);
        EXPECT_FALSE(outlineEnabled);
        EXPECT_FALSE(outlineChecked);
        EXPECT_FALSE(filter->Outline);
    }
    {
        // The save dialog cancelled after OK cancels the export.
        UiScope scope({QStringLiteral("cancel")});
        // The window answers OK, then the scripted "cancel" refuses the save dialog; the export
        // must end as cancelled and no file name may be kept.
        scope.ui.OnModal = [](QObject&, const QString&) { return static_cast<int>(mrOk); };
        auto filter = Filter();
        EXPECT_EQ(filter->ShowModal(), mrCancel);
        EXPECT_TRUE(filter->FileName.isEmpty());
    }
    {
        // No answers are scripted; the window itself is cancelled, so the scripted queue must
        // still be empty afterwards.
        UiScope scope;
        scope.ui.OnModal = [](QObject&, const QString&) { return static_cast<int>(mrCancel); };
        auto filter = Filter();
        EXPECT_EQ(filter->ShowModal(), mrCancel);
        EXPECT_EQ(scope.ui.AnswersLeft(), 0);
    }
}

TEST(PdfExportDialog, PasswordsOutsidePdfTextAreRefusedOnOk)
{
    UiScope scope({QStringLiteral("ok /tmp/x.pdf")});
    bool stillOpen = false;
    // OnModal gets the dialog as a QObject; the test casts it to QDialog so it can call accept()
    // and read result().
    scope.ui.OnModal = [&](QObject& object, const QString&) {
        auto& dialog = static_cast<QDialog&>(object);
        Find<QLineEdit>(dialog, "UserPassE")->setText(QStringLiteral("пароль"));
        // accept() runs the dialog's own OK check; a refusal leaves result() unchanged from
        // Accepted, which stillOpen records.
        dialog.accept();
        stillOpen = dialog.result() != QDialog::Accepted;
        // A password with accented Latin letters must pass the same check that refused the
        // Cyrillic one.
        Find<QLineEdit>(dialog, "UserPassE")->setText(QStringLiteral("Ünïcödé"));
        dialog.accept();
        // The result of the second accept decides what ShowModal reports, so an mrOk here means
        // the second password was taken.
        return dialog.result() == QDialog::Accepted ? static_cast<int>(mrOk) : static_cast<int>(mrCancel);
    };
    auto filter = Filter();
    EXPECT_EQ(filter->ShowModal(), mrOk);
    EXPECT_TRUE(stillOpen);
    // Exactly one message is expected, because only the first, Cyrillic, attempt is refused; it
    // names the first character the check rejects, «п».
    ASSERT_EQ(scope.ui.Messages.size(), 1);
    EXPECT_TRUE(scope.ui.Messages[0].startsWith(QStringLiteral("Пароль PDF не может содержать символ «п»")));
    EXPECT_EQ(filter->UserPassword, QStringLiteral("Ünïcödé"));
}

// An owner password that is the user's (in the 32 bytes a password counts) opens the file with
// every permission: with a permission unticked it is refused on OK in the export's words, with
// the owner's edit focused on the security tab; with every permission ticked it is taken.
TEST(PdfExportDialog, AnOwnerPasswordThatIsTheUsersIsRefusedWhilePermissionsAreUnticked)
{
    // print is the state set on PrintCB, and accepted is whether OK must close the window.
    struct Case {
        const char* name;
        const char* user;
        const char* owner;
        bool print;
        bool accepted;
    };
    // The second pair is 33 characters long and differs only in the 33rd (A against B), so in the
    // first 32 characters the two passwords are the same and must be refused alike.
    const Case cases[] = {
        {"the same, printing unticked", "u1", "u1", false, false},
        {"alike in their first 32 characters", "0123456789abcdef0123456789abcdefA", "0123456789abcdef0123456789abcdefB",
         false, false},
        {"the same, every permission ticked", "u1", "u1", true, true},
        {"another owner password", "u1", "o1", false, true},
        {"no owner password", "u1", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiScope scope({QStringLiteral("ok /tmp/x.pdf")});
        bool accepted = false;
        QString focused;
        QString tab;
        scope.ui.OnModal = [&](QObject& object, const QString&) {
            auto& dialog = static_cast<QDialog&>(object);
            // The dialog is shown so that the focus a refusal moves to the owner's edit can be
            // read back through focusWidget.
            dialog.show();
            Find<QLineEdit>(dialog, "UserPassE")->setText(QLatin1String(c.user));
            Find<QLineEdit>(dialog, "OwnPassE")->setText(QLatin1String(c.owner));
            Find<QCheckBox>(dialog, "PrintCB")->setChecked(c.print);
            dialog.accept();
            accepted = dialog.result() == QDialog::Accepted;
            // The focused widget matters only when OK was refused; the tab is read in every case.
            if (!accepted && dialog.focusWidget() != nullptr)
                focused = dialog.focusWidget()->objectName();
            tab = Find<QTabWidget>(dialog, "PageControl1")->currentWidget()->objectName();
            // Returning mrCancel keeps the save dialog and the export from running, so the result
            // of ShowModal is not checked.
            return static_cast<int>(mrCancel);
        };
        auto filter = Filter();
        filter->ShowModal();
        EXPECT_EQ(accepted, c.accepted);
        // An accepted case must raise no message at all; there is nothing more to check for it.
        if (c.accepted) {
            EXPECT_TRUE(scope.ui.Messages.isEmpty());
            continue;
        }
        ASSERT_EQ(scope.ui.Messages.size(), 1);
        EXPECT_TRUE(scope.ui.Messages[0].startsWith(QStringLiteral("Пароль владельца PDF совпадает с паролем пользователя")))
            << scope.ui.Messages[0].toStdString();
        EXPECT_EQ(focused, QStringLiteral("OwnPassE"));
        EXPECT_EQ(tab, QStringLiteral("SecurityPage"));
    }
}

// Four values go through OK in turn: 101 and -1 lie outside 0 to 100, the empty text is no number,
// and 0 is the lowest allowed value, so only the last one is accepted and leaves Quality at 0.
TEST(PdfExportDialog, AQualityOutsideItsRangeIsRefusedOnOk)
{
    UiScope scope({QStringLiteral("ok /tmp/x.pdf")});
    std::vector<bool> accepted;
    scope.ui.OnModal = [&](QObject& object, const QString&) {
        auto& dialog = static_cast<QDialog&>(object);
        // setText bypasses the edit's validator, unlike typing, so values outside the range reach
        // the OK check.
        for (const char* text : {"101", "-1", "", "0"}) {
            Find<QLineEdit>(dialog, "Quality")->setText(QLatin1String(text));
            dialog.accept();
            accepted.push_back(dialog.result() == QDialog::Accepted);
        }
        return dialog.result() == QDialog::Accepted ? static_cast<int>(mrOk) : static_cast<int>(mrCancel);
    };
    auto filter = Filter();
    EXPECT_EQ(filter->ShowModal(), mrOk);
    EXPECT_EQ(accepted, (std::vector<bool>{false, false, false, true}));
    // Three refusals give three messages; only the first two texts are compared, and those quote
    // the value that was refused.
    ASSERT_EQ(scope.ui.Messages.size(), 3);
    EXPECT_EQ(scope.ui.Messages[0], QStringLiteral("Качество JPEG — число от 0 до 100, а не 101"));
    EXPECT_EQ(scope.ui.Messages[1], QStringLiteral("Качество JPEG — число от 0 до 100, а не -1"));
    EXPECT_EQ(filter->Quality, 0);
}

// The dialog is built on its own, without a filter, to check the texts it shows, its validator and
// its fixed boxes.
TEST(PdfExportDialog, EveryTextIsResolvedAndTheTabsAreGrabbed)
{
    ExportUi::init();
    TrpPDFExportDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Экспорт в PDF"));
    EXPECT_EQ(dialog.PageControl1->tabText(2), QStringLiteral("Защита"));
    EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("OutlineCB"))->text(), QStringLiteral("Оглавление"));
    // The quality edit takes libjpeg's scale, 0 to 100.
    const auto* validator = qobject_cast<const QIntValidator*>(dialog.Quality->validator());
    ASSERT_NE(validator, nullptr);
    EXPECT_EQ(validator->bottom(), 0);
    EXPECT_EQ(validator->top(), 100);
    // The embedded box always starts ticked and cannot be changed.
    EXPECT_TRUE(dialog.EmbeddedCB->isChecked());
    EXPECT_FALSE(dialog.EmbeddedCB->isEnabled());
    // No widget shows a bare resource key.
    const QRegularExpression key(QStringLiteral("^[0-9]+$"));
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        EXPECT_FALSE(key.match(button->text()).hasMatch()) << button->objectName().toStdString();
    for (QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_FALSE(key.match(label->text()).hasMatch()) << label->objectName().toStdString();
    for (int i = 0; i < dialog.PageControl1->count(); ++i)
        EXPECT_FALSE(key.match(dialog.PageControl1->tabText(i)).hasMatch());
    // Screenshots are taken only when DAX_GRAB_DIR is set; otherwise the test ends after its
    // checks.
    const QString out = QString::fromLocal8Bit(qgetenv("DAX_GRAB_DIR"));
    if (!out.isEmpty()) {
        // The dialog is shown first so that each grab renders its laid-out widgets.
        dialog.show();
        for (int i = 0; i < dialog.PageControl1->count(); ++i) {
            dialog.PageControl1->setCurrentIndex(i);
            // Tabs are saved as numbered PNG files starting at 1, one for each index.
            dialog.grab().save(QDir(out).filePath(QStringLiteral("pdf-export-tab%1.png").arg(i + 1)));
        }
    }
}

// A dialog takes the application's layout direction when it is built, so each direction gets a
// dialog of its own.
TEST(PdfExportDialog, MirroredRightToLeftAndF1AsksForHelp)
{
    ExportUi::init();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        // This dialog lives only inside the braces and is gone before the direction is set back.
        TrpPDFExportDialog dialog;
        EXPECT_EQ(dialog.layoutDirection(), Qt::RightToLeft);
    }
    // The direction is put back to left to right so the dialog below, and any later test, see the
    // usual layout.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    TrpPDFExportDialog dialog;
    EXPECT_EQ(dialog.layoutDirection(), Qt::LeftToRight);
    UiScope scope;
    // F1 goes to the help service, which does nothing here; no prompt is asked.
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_EQ(scope.ui.AnswersLeft(), 0);
}

// "Текущая" chosen in the window: the whole export writes the page the preview shows, and only it.
TEST(PdfExportDialog, CurrentPageExportsOnlyTheShownPage)
{
    // A preview whose every override does nothing, so that the report has a preview attached whose
    // current page the export can use.
    class Preview : public TrpCustomPreview {
    public:
        void Init() override {}
        void Lock() override {}
        void Unlock() override {}
        void RefreshReport() override {}
        void InternalOnProgressStart(TrpReport&, TrpProgressType, int32_t) override {}
        void InternalOnProgress(TrpReport&, TrpProgressType, int32_t) override {}
        void InternalOnProgressStop(TrpReport&, TrpProgressType, int32_t) override {}
    };
    // Three pages, each with the memo M; the second callback writes "Лист номер p" on page p, so
    // each page can be told apart in the PDF text.
    PreparedReport prepared = exportfixtures::OneBandPages(
        3, [](TrpBand& band) { AddMemo(&band, QStringLiteral("M"), 0, 0, 300, 20, QString()); },
        [](int p, TrpBand& band) {
            static_cast<TrpMemoView*>(band.FindObject(u"M"))->SetText(QStringLiteral("Лист номер %1").arg(p));
        });
    TrpReport& report = prepared.Report();
    TrpPreviewPages& store = prepared.Store();
    Preview preview;
    report.SetPreview(&preview);
    // The page set as current here is the one whose text, "Лист номер 2", must be the only one in
    // the file.
    store.CurPreviewPage = 2;

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("current.pdf"));
    UiScope scope({QStringLiteral("ok ") + path});
    scope.ui.OnModal = [](QObject& dialog, const QString&) {
        Find<QRadioButton>(dialog, "CurPageRB")->setChecked(true);
        return static_cast<int>(mrOk);
    };
    auto filter = Filter();
    // Progress is switched off so that the export opens no progress window during the test.
    filter->ShowProgress = false;
    const bool exported = report.Export(filter.get());
    // The preview lives on this function's stack, so it is detached before the asserts, which can
    // return early.
    report.SetPreview(nullptr);
    ASSERT_TRUE(exported) << report.Errors().join(u'\n').toStdString();
    EXPECT_EQ(scope.ui.AnswersLeft(), 0);
    EXPECT_TRUE(filter->CurPage);
    std::string output;
    // pdfinfo must succeed and report exactly one page, matched with pdfinfo's own padding after
    // "Pages:".
    ASSERT_EQ(testsupport::RunCommand("pdfinfo '" + path.toStdString() + "'", output), 0) << output;
    EXPECT_NE(output.find("Pages:           1\n"), std::string::npos) << output;
    // pdftotext writes the text to standard output ("-"); its status is not checked, because the
    // searches below fail if no text came out.
    testsupport::RunCommand("pdftotext '" + path.toStdString() + "' -", output);
    EXPECT_NE(output.find("Лист номер 2"), std::string::npos) << output;
    EXPECT_EQ(output.find("Лист номер 1"), std::string::npos) << output;
    EXPECT_EQ(output.find("Лист номер 3"), std::string::npos) << output;
}

// The security tab on the user's road: what the boxes and edits choose is what qpdf reads of
// the file written. Permissions taken away hold without an owner password (the export makes
// one of its own), and a user password alone does not open the file as its owner.
TEST(PdfExportDialog, TheSecurityTabsChoicesHoldInTheFile)
{
    // encrypted, opensAs and the two allowed flags are the expected results of qpdf's report, not
    // inputs to the dialog.
    struct Case {
        const char* name;
        const char* user;
        const char* owner;
        bool print;
        bool copy;
        bool encrypted;       // as qpdf reads it
        const char* opensAs;  // what the password given (the user's, or none) opens it as
        bool printAllowed;
        bool copyAllowed;
    };
    // Example: printing unticked with no passwords still encrypts the file, and the empty password
    // opens it only as user, since the export supplies an owner password of its own.
    const Case cases[] = {
        {"every permission, no password", "", "", true, true, false, "", true, true},
        {"printing unticked, no password", "", "", false, true, true, "user", false, true},
        {"copying unticked, no password", "", "", true, false, true, "user", true, false},
        {"a user password alone", "u1", "", false, false, true, "user", false, false},
        {"both passwords", "u1", "o1", true, false, true, "user", true, false},
    };
    // One page is prepared once and exported again for each case, each time into a new file in
    // that case's own folder.
    PreparedReport prepared = exportfixtures::OneBandPages(
        1, [](TrpBand& band) { AddMemo(&band, QStringLiteral("M"), 0, 0, 300, 20, QStringLiteral("Защита")); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("protected.pdf"));
        UiScope scope({QStringLiteral("ok ") + path});
        // c is captured by reference; it points into the cases array, which outlives every export
        // in the loop.
        scope.ui.OnModal = [&c](QObject& dialog, const QString&) {
            Find<QLineEdit>(dialog, "UserPassE")->setText(QLatin1String(c.user));
            Find<QLineEdit>(dialog, "OwnPassE")->setText(QLatin1String(c.owner));
            Find<QCheckBox>(dialog, "PrintCB")->setChecked(c.print);
            Find<QCheckBox>(dialog, "CopyCB")->setChecked(c.copy);
            return static_cast<int>(mrOk);
        };
        auto filter = Filter();
        filter->ShowProgress = false;
        ASSERT_TRUE(prepared.Report().Export(filter.get())) << prepared.Report().Errors().join(u'\n').toStdString();
        // qpdf is given the user's password, or an empty one, so "opens as" below reports what
        // that password alone grants.
        const testsupport::ProgramRun read = testsupport::RunProgram(
            {"qpdf", "--show-encryption", std::string("--password=") + c.user, path.toStdString()});
        ASSERT_EQ(read.status, 0) << read.err;
        // An unencrypted file has no permissions to read, so the case ends once qpdf says so.
        if (!c.encrypted) {
            EXPECT_NE(read.out.find("File is not encrypted"), std::string::npos) << read.out;
            continue;
        }
        // qpdf's report must show R = 3 for every file that is encrypted.
        EXPECT_NE(read.out.find("R = 3"), std::string::npos) << read.out;
        EXPECT_NE(read.out.find(std::string("Supplied password is ") + c.opensAs + " password"), std::string::npos) << read.out;
        EXPECT_NE(read.out.find(std::string("print high resolution: ") + (c.printAllowed ? "allowed" : "not allowed")),
                  std::string::npos)
            << read.out;
        EXPECT_NE(read.out.find(std::string("extract for any purpose: ") + (c.copyAllowed ? "allowed" : "not allowed")),
                  std::string::npos)
            << read.out;
    }
}
