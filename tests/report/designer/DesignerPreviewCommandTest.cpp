// The designer's Preview runs the report in the real engine and preview window (answered by
// the scripted service) and brings the design back whatever the run did: objects its script
// changed, a script that does not compile, an exception out of the run.

#include "report/designer/DesignerRuntime.h"
#include "report/designer/rpDesgnCtrls.h"
#include "report/designer/rpDesgnForm.h"
#include "report/designer/rpSynMemo.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/script/ScriptedUi.h"
#include "report/script/sc_iinterpreter_script.h"

#include <QApplication>
#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Records whether the design was back when a message box came.
class PreviewUi : public ScriptedUi {
public:
    using ScriptedUi::ScriptedUi;
    // Passes the text to WhenMessage before the scripted answer is taken, so a test can look at
    // the report and the form at the moment the message comes up, before the command that raised
    // it goes on.
    int MessageDlg(const QString& caption, const QString& text, UiMessageType type, uint32_t buttons) override
    {
        if (WhenMessage)
            WhenMessage(text);
        return ScriptedUi::MessageDlg(caption, text, type, buttons);
    }
    // Empty unless a test sets it, and then MessageDlg only passes through to ScriptedUi.
    std::function<void(const QString&)> WhenMessage;
};

// Each test gets a report with a data page and one report page, Page1, whose title band holds
// Memo1 with the text "designed". Every dialog goes to ui.
class DesignerPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesignerRuntime::init();
        DesignerRuntime::SetFormats(FormatSettings::C());
        ASSERT_TRUE(folder.isValid());
        // The designer's settings go into the temporary folder, which QTemporaryDir removes with
        // the fixture.
        report.IniFile = folder.filePath(QStringLiteral("designer.ini"));
        report.EngineOptions().NewSilentMode = simSilent;
        // The data page is made first, so it is Pages(0), the page named "Data" on the next line.
        new TrpDataPage(&report);
        report.Pages(0)->SetName(QStringLiteral("Data"));
        page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->SetDefaults();
        auto* band = new TrpReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 20, 700, 60);
        memo = new TrpMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(10, 10, 200, 20);
        memo->SetText(QStringLiteral("designed"));
        // TearDown sets the service back to nullptr, so no later code reaches this fixture's ui
        // after it is gone.
        ReportServices::SetUi(&ui);
    }
    void TearDown() override { ReportServices::SetUi(nullptr); }

    // Makes the form the report's designer, starts it on Page1 and shows it. It then handles the
    // events that showing queued, so a triggered command finds the window already up.
    std::unique_ptr<TrpDesignerForm> Open()
    {
        auto form = std::make_unique<TrpDesignerForm>(&report, false);
        report.SetDesigner(form.get());
        form->Start();
        form->SetPage(page);
        form->show();
        QApplication::processEvents();
        return form;
    }

    // Serialises the whole report into memory. Comparing these bytes before and after a command
    // shows whether the design came back unchanged, byte for byte.
    QByteArray Bytes()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        report.SaveToStream(buffer);
        return bytes;
    }

    // The runtime comes before the report: a report's script takes the script classes that
    // are registered when it is made.
    struct RuntimeFirst {
        RuntimeFirst() { DesignerRuntime::init(); }
    } runtime;
    QTemporaryDir folder;
    // Starts with two "mrOk" answers, taken in turn by the dialogs that come up.
    PreviewUi ui{QStringList{QStringLiteral("mrOk"), QStringLiteral("mrOk")}};
    TrpReport report;
    TrpReportPage* page = nullptr;
    TrpMemoView* memo = nullptr;
};

TEST_F(DesignerPreview, AScriptThatChangesObjectsLeavesTheDesignAsItWas)
{
    // At run time the script hides Memo1 and moves it to 300. The test checks that neither change
    // survives into the design.
    report.SetScriptText({QStringLiteral("begin"), QStringLiteral("  Memo1.Visible := False;"),
                          QStringLiteral("  Memo1.Left := 300;"), QStringLiteral("end.")});
    auto form = Open();
    const bool modal = report.PreviewOptions().Modal;
    report.PreviewOptions().Modal = false;
    // Taken after Open, so anything that opening the form changes is already in the baseline.
    const QByteArray before = Bytes();
    int runs = 0;
    int pages = 0;
    // Stands in for the preview window's modal loop. The scripted ui calls it instead of showing
    // the window, and the run's pages exist only while it is inside.
    ui.OnModal = [&](QObject&, const QString&) {
        // The preview's deferred preparation, as its message loop would run it.
        report.PrepareTimerTick();
        ++runs;
        pages = report.PreviewPages() != nullptr ? report.PreviewPages()->GetCount() : 0;
        EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join(u'\n').toStdString();
        return static_cast<int>(mrOk);
    };
    // The trigger returns only after the run and the restoring of the design, which every check
    // below relies on.
    form->Action(QStringLiteral("PreviewCmd"))->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_GT(pages, 0) << "the report ran";
    EXPECT_EQ(Bytes(), before);
    EXPECT_FALSE(report.PreviewOptions().Modal) << "the options come back";
    report.PreviewOptions().Modal = modal;
    ASSERT_NE(form->Page(), nullptr);
    EXPECT_EQ(form->Page()->Name(), QStringLiteral("Page1"));
    // Every object must be back in design state, not left in its run-time state.
    for (TrpComponent* object : report.AllObjects())
        EXPECT_TRUE(object->IsDesigning()) << object->Name().toStdString();
    // Only ShowModal prompts are allowed, so any message box during the run fails here.
    for (const auto& prompt : ui.Prompts)
        EXPECT_EQ(prompt.Kind, QStringLiteral("ShowModal")) << prompt.Text.toStdString();
}

TEST_F(DesignerPreview, AScriptThatDoesNotCompilePutsTheCaretAtTheError)
{
    report.SetScriptText({QStringLiteral("begin"), QStringLiteral("  x := ;"), QStringLiteral("end.")});
    auto form = Open();
    int runs = 0;
    ui.OnModal = [&](QObject&, const QString&) {
        ++runs;
        return static_cast<int>(mrOk);
    };
    form->Action(QStringLiteral("PreviewCmd"))->trigger();
    // A compile failure stops before the preview window is ever opened.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(form->Page(), nullptr) << "the script page shows";
    // ErrorPos is "line:column". The first section is compared with the caret's y and the second
    // with its x, so "2:7" would need y 2 and x 7.
    const QString position = report.Script().ErrorPos;
    ASSERT_FALSE(position.isEmpty());
    EXPECT_EQ(form->CodeWindow()->GetPos().y(), position.section(u':', 0, 0).toInt());
    EXPECT_EQ(form->CodeWindow()->GetPos().x(), position.section(u':', 1, 1).toInt());
    EXPECT_EQ(form->CodeWindow()->GetPos().y(), 2);
    EXPECT_FALSE(form->CodeWindow()->Message().isEmpty());
    EXPECT_EQ(form->CodeWindow()->Message(), report.Script().ErrorMsg);
}

TEST_F(DesignerPreview, AnExceptionInTheRunIsShownAfterTheDesignIsBack)
{
    auto form = Open();
    const QByteArray before = Bytes();
    ui.OnModal = [&](QObject&, const QString&) -> int {
        // The design is changed halfway through the run, so the check below covers undoing edits
        // made during the run as well as the run's own state.
        memo->SetText(QStringLiteral("half way"));
        throw platform::Exception("the run broke");
    };
    bool restoredFirst = false;
    QString shown;
    ui.WhenMessage = [&](const QString& text) {
        shown = text;
        // If the message had come before the design was restored, the bytes would differ or no
        // page would be shown, and restoredFirst would stay false.
        restoredFirst = Bytes() == before && form->Page() != nullptr;
    };
    form->Action(QStringLiteral("PreviewCmd"))->trigger();
    EXPECT_EQ(shown, QStringLiteral("the run broke"));
    EXPECT_TRUE(restoredFirst);
    EXPECT_EQ(Bytes(), before);
    // Memo1 is looked up by name rather than through memo, so the check holds whether or not the
    // restored Memo1 is the same object.
    auto* current = dynamic_cast<TrpMemoView*>(report.FindObject(u"Memo1"));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->Text().trimmed(), QStringLiteral("designed"));
}

TEST_F(DesignerPreview, AScriptThatCannotBeReadLeavesTheDesignAsItWas)
{
    // Preparing stops with an error of its own, not a compile error: a language that is not
    // there (a language line, or a report file naming one) or a unit that cannot be read.
    const struct {
        const char* language;
        QStringList script;
        const char* message;
    } rows[] = {
        {"RireroRidoze", {QStringLiteral("#language Nope"), QStringLiteral("begin"), QStringLiteral("end.")},
         "Язык 'Nope' не найден"},
        {"Nope", {QStringLiteral("begin"), QStringLiteral("end.")}, "Язык 'Nope' не найден"},
        {"RireroRidoze", {QStringLiteral("uses 'missing.pas';"), QStringLiteral("begin"), QStringLiteral("end.")},
         "Cannot open file \"missing.pas\""},
    };
    for (const auto& row : rows) {
        report.ScriptLanguage = QString::fromLatin1(row.language);
        report.SetScriptText(row.script);
        auto form = Open();
        const QByteArray before = Bytes();
        int runs = 0;
        // A fresh PreviewUi with one answer for each row, so Prompts holds only this row's
        // messages. OnModal is set again because the assignment replaced it.
        ui = PreviewUi(QStringList{QStringLiteral("mrOk")});
        ui.OnModal = [&](QObject&, const QString&) {
            ++runs;
            return static_cast<int>(mrOk);
        };
        form->Action(QStringLiteral("PreviewCmd"))->trigger();
        EXPECT_EQ(runs, 0) << row.language;
        // The single prompt is the error message, and no preview window came up.
        ASSERT_EQ(ui.Prompts.size(), 1u) << row.language;
        EXPECT_TRUE(ui.Prompts[0].Text.startsWith(QString::fromUtf8(row.message))) << ui.Prompts[0].Text.toStdString();
        // The objects are back in design and the script holds none of them.
        for (TrpComponent* object : report.AllObjects())
            EXPECT_TRUE(object->IsDesigning()) << row.language << " " << object->Name().toStdString();
        EXPECT_EQ(report.Script().Find(QStringLiteral("Memo1")), nullptr) << row.language;
        EXPECT_EQ(Bytes(), before) << row.language;
        // Closed before the next row opens another form on the same report.
        form->CloseNow();
    }
}

} // namespace
