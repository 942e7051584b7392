// Reports made through File > New... and the report wizards in the designer window, after the
// program's own start-up: what a wizard leaves when it is cancelled and what the user can do
// with the report afterwards.
#include "DesignerWindowFixture.h"

#include "report/desktop/ReportDesktop.h"
#include "report/designer/rpDesgnForm.h"
#include "report/designer/rpNewItemForm.h"
#include "report/designer/rpWizardStd.h"

#include "report/core/Services.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QByteArray WizardFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WizardFlows : public testing::Test {
protected:
    static void SetUpTestSuite() { ReportDesktop::start(); }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previousUi = &ReportServices::Ui();
        ReportServices::SetUi(&ui);
        // The New Item dialog picks `item` by a double click; the wizard window is worked by
        // `wizard` (cancelled when none is given).
        ui.OnModal = [this](QObject& dialog, const QString&) {
            modals.append(dialog.objectName());
            if (auto* newItem = dynamic_cast<TrpNewItemForm*>(&dialog)) {
                const QList<QListWidgetItem*> found = newItem->ItemsLV->findItems(item, Qt::MatchExactly);
                if (found.size() != 1)
                    return static_cast<int>(mrCancel);
                newItem->ItemsLV->setCurrentItem(found.front());
                emit newItem->ItemsLV->itemDoubleClicked(found.front());
                return newItem->result();
            }
            if (auto* form = dynamic_cast<TrpStdWizardForm*>(&dialog))
                return wizard ? wizard(*form) : static_cast<int>(mrCancel);
            return static_cast<int>(mrCancel);
        };
        report.IniFile = folder.filePath(QStringLiteral("designer.ini"));
        opened = folder.filePath(QStringLiteral("work.zi3"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(DAX_REPORT_MODEL_DATA "/reports/views.zi3"), opened));
        report.LoadFromFile(opened);
        ASSERT_TRUE(report.Errors().isEmpty());
        form = ShowDesigner(report);
    }

    void TearDown() override
    {
        if (form != nullptr)
            form->CloseNow();
        form.reset();
        ReportServices::SetUi(previousUi);
    }

    void Trigger(const char* action) { TriggerDesignerCommand(*form, action); }

    QTemporaryDir folder;
    DialogUi ui;
    IUiService* previousUi = nullptr;
    QString item;
    std::function<int(TrpStdWizardForm&)> wizard;
    QStringList modals;
    QString opened;
    TrpReport report;
    std::unique_ptr<TrpDesignerForm> form;
};

// A wizard closed without Finish has already emptied the report: what is left is a new report,
// so a later Save asks for a name instead of writing it over the file the user had open.
TEST_F(WizardFlows, CancelledWizardLeavesANewUnnamedReport)
{
    const QByteArray before = WizardFileBytes(opened);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_EQ(report.FileName(), opened);
    item = QStringLiteral("Мастер стандартного отчета");
    Trigger("NewItemCmd");
    ASSERT_EQ(modals.join(u' ').toStdString(), "TrpNewItemForm TrpStdWizardForm");

    ASSERT_EQ(report.PagesCount(), 2);
    EXPECT_EQ(report.Pages(0)->Name(), QStringLiteral("Data"));
    EXPECT_EQ(report.Pages(1)->Name(), QStringLiteral("Page1"));
    EXPECT_EQ(report.FileName().toStdString(), "");
    EXPECT_EQ(form->windowTitle().toStdString(), "RedaVedera - Untitled.zi3");

    // The user works on the new report and saves it.
    Trigger("NewPageCmd");
    ui.Filters.clear();
    Trigger("SaveCmd");
    EXPECT_EQ(ui.Filters.size(), 1) << "the save dialog asks for a name";
    EXPECT_TRUE(WizardFileBytes(opened) == before) << "the file that was open was written over";
}

// The dot-matrix wizard cancelled leaves a dot-matrix report: its page and the report's flag
// agree, as after the empty dot-matrix report.
TEST_F(WizardFlows, CancelledDotMatrixWizardLeavesADotMatrixReport)
{
    item = QStringLiteral("Мастер матричного отчета");
    Trigger("NewItemCmd");
    ASSERT_EQ(modals.join(u' ').toStdString(), "TrpNewItemForm TrpStdWizardForm");
    ASSERT_EQ(report.PagesCount(), 2);
    EXPECT_NE(dynamic_cast<TrpDMPPage*>(report.Pages(1)), nullptr);
    EXPECT_TRUE(report.DotMatrixReport);
    EXPECT_EQ(report.FileName().toStdString(), "");
}

} // namespace
