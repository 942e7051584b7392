/*
 * Drives the designer's editor dialogs by class name on a memo loaded from a sample report, with a
 * scripted user interface that works each dialog by the queued actions and then closes it with OK
 * or Cancel. SetUp loads the report, finds AlignMemo2 and makes it the designer's page and
 * selection, which DesignerDialogs::OpenOnSelection opens on. Run installs the scripted interface
 * for that one call only and collects its messages and error. The tests check that edits land only
 * on OK, that actions reach controls by name, that unknown names and classes are refused with set
 * messages, and that every dialog can be grabbed to an image.
 */
#include "DialogTestSupport.h"

#include "report/designer/rpDesignerDialogs.h"
#include "report/engine/EngineServices.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DialogScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesignerRuntime::init();
        ASSERT_TRUE(report.LoadFromFile(QStringLiteral(DAX_REPORT_MODEL_DATA) + QStringLiteral("/reports/views.zi3")));
        memo = dynamic_cast<TrpMemoView*>(report.FindObject(u"AlignMemo2"));
        ASSERT_NE(memo, nullptr);
        // OpenOnSelection works from the selection, so the memo must be selected here; an empty
        // selection makes the memo editor throw.
        designer.SetPage(memo->Page());
        designer.SelectedObjects().push_back(memo);
    }
    // If OpenOnSelection throws inside Run, Run's own reset is skipped while its interface is
    // destroyed, so the service is cleared here too.
    void TearDown() override { ReportServices::SetUi(nullptr); }

    // ok chooses how the script closes the dialog, and the call returns mrOk or mrCancel to match;
    // grab, when given, is the file the dialog's picture is saved to.
    int Run(const QString& className, const QStringList& actions, bool ok, const QString& grab = QString())
    {
        DialogScriptUi ui(actions, grab, ok);
        ui.OnMessage = [this](const QString& text) { messages.append(text); };
        ReportServices::SetUi(&ui);
        const int result = DesignerDialogs::OpenOnSelection(className, designer, nullptr);
        ReportServices::SetUi(nullptr);
        // Copied before ui goes out of scope, so the tests can still read the error.
        error = ui.Error;
        return result;
    }

    // The page settings and report options list the built-in PDF-file printer only.
    EngineServicesScope printers{[] {
        // Members are built in declaration order, so these services, with the PDF-file printer
        // forced, exist before report and designer are built and before SetUp runs.
        DesignerRuntime::init();
        TrpEngineServices services;
        services.PdfFilePrinter = TrpPdfFilePrinterMode::Forced;
        return services;
    }()};
    TrpReport report;
    StandInDesigner designer{&report};
    TrpMemoView* memo = nullptr;
    QStringList messages;
    QString error;
};

TEST_F(DialogScript, FrameEditorWritesTheCopyBackOnlyOnOk)
{
    // Start from a frame on every side, so clearing it shows.
    ASSERT_EQ(memo->Frame().Typ, kAllFrameSides);
    // The same click, closed with Cancel, must leave the memo's frame as it was.
    EXPECT_EQ(Run(QStringLiteral("TrpFrameEditorForm"), {"click FrameNoB"}, false), mrCancel);
    EXPECT_EQ(memo->Frame().Typ, kAllFrameSides);
    // The comma-decimal "2,5" is read as 2.5, and the frame type 0 means no side is drawn.
    EXPECT_EQ(Run(QStringLiteral("TrpFrameEditorForm"), {"click FrameNoB", "set FrameWidthCB=2,5"}, true), mrOk);
    EXPECT_EQ(memo->Frame().Typ, 0u);
    EXPECT_EQ(memo->Frame().LeftLine().Width, 2.5);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST_F(DialogScript, ActionsReachControlsByNameAndRefuseUnknownOnes)
{
    EXPECT_EQ(Run(QStringLiteral("TrpMemoEditorForm"), {"set Memo=Новый текст", "pick PageControl1 FormatTS"}, true),
              mrOk);
    // The memo keeps a trailing CRLF after the text that was typed.
    EXPECT_EQ(memo->Text(), QStringLiteral("Новый текст\r\n"));
    // Picking the category and then the sample 1234.50 gives a numeric format of %2.2f.
    EXPECT_EQ(Run(QStringLiteral("TrpFormatEditorForm"), {"pick CategoryLB Число", "pick FormatLB 1234.50"}, true),
              mrOk);
    EXPECT_EQ(memo->DisplayFormat().Kind, fkNumeric);
    EXPECT_EQ(memo->DisplayFormat().FormatStr, QStringLiteral("%2.2f"));
    // A step that fails ends the run with Cancel and leaves its reason in error.
    EXPECT_EQ(Run(QStringLiteral("TrpMemoEditorForm"), {"click NoSuchButton"}, true), mrCancel);
    EXPECT_EQ(error, QStringLiteral("No control named NoSuchButton"));
    EXPECT_EQ(Run(QStringLiteral("TrpMemoEditorForm"), {"wiggle Memo"}, true), mrCancel);
    EXPECT_EQ(error, QStringLiteral("Unknown action: wiggle Memo"));
    // A dialog opened from the first one is cancelled.
    EXPECT_EQ(Run(QStringLiteral("TrpMemoEditorForm"), {"click AggregateB"}, true), mrOk);
    // An unknown class throws even while the memo is selected.
    EXPECT_THROW(DesignerDialogs::OpenOnSelection(QStringLiteral("TrpNoSuchForm"), designer, nullptr),
                 platform::Exception);
    designer.SelectedObjects().clear();
    EXPECT_THROW(DesignerDialogs::OpenOnSelection(QStringLiteral("TrpMemoEditorForm"), designer, nullptr),
                 platform::Exception);
    // With nothing selected, a class there is none of is named as such, not as one wanting a memo.
    const struct {
        const char* className;
        const char* told;
    } refused[] = {
        {"TrpNoSuchForm", "Unknown dialog class TrpNoSuchForm"},
        {"TrpMemoView", "Unknown dialog class TrpMemoView"},
        {"TrpMemoEditorForm", "TrpMemoEditorForm: select a memo"},
    };
    for (const auto& row : refused) {
        try {
            DesignerDialogs::OpenOnSelection(QString::fromLatin1(row.className), designer, nullptr);
            ADD_FAILURE() << row.className << " opened";
        } catch (const platform::Exception& failure) {
            EXPECT_EQ(failure.Message(), row.told);
        }
    }
}

TEST_F(DialogScript, EveryDialogGrabsWithRussianCaptions)
{
    QTemporaryDir dir;
    // DAX_SCREENSHOT_DIR keeps the pictures; without it they go to a temporary folder that is
    // removed afterwards.
    const QByteArray shots = qgetenv("DAX_SCREENSHOT_DIR");
    const QString folder = shots.isEmpty() ? dir.path() : QString::fromLocal8Bit(shots);
    // A picture, a data band and a group header are added to the selection, so the editors that
    // want those objects find one.
    auto* picture = new TrpPictureView();
    picture->AttachTo(memo->Parent());
    picture->SetName(QStringLiteral("PictureForTheEditor"));
    auto* band = report.FindObject(u"MasterData1");
    ASSERT_NE(band, nullptr);
    auto* group = TrpComponent::CreateByName(u"TrpGroupHeader").release();
    group->AttachTo(memo->Page());
    group->SetName(QStringLiteral("GroupHeader1"));
    designer.SelectedObjects().push_back(picture);
    designer.SelectedObjects().push_back(band);
    designer.SelectedObjects().push_back(group);
    for (const QString& className : DesignerDialogs::DialogClasses()) {
        const QString file = QDir(folder).filePath(QStringLiteral("dialog-") + className + QStringLiteral(".png"));
        // The clear is never undone, so every class after this one sees an empty selection, except
        // for the memo the font dialog adds back.
        if (className == u"TrpTabOrderEditorForm")
            designer.SelectedObjects().clear();
        // The font dialog opens on the memos selected, as from the tool bar's font button.
        if (className == u"TrpFontDialog")
            designer.SelectedObjects().push_back(memo);
        // With no actions and ok false, each dialog only has its picture taken and is cancelled.
        Run(className, {}, false, file);
        EXPECT_TRUE(error.isEmpty()) << className.toStdString() << ": " << error.toStdString();
        const QImage image(file);
        EXPECT_FALSE(image.isNull()) << className.toStdString();
        // A width over 100 pixels shows that a real window was grabbed and not an empty image.
        EXPECT_GT(image.width(), 100) << className.toStdString();
    }
}

} // namespace
