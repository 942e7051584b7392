// The standard wizard over a CSV table offered as a database data set, from Finish through the
// engine's preparation to the texts of the prepared pages.

#include "CsvDBDataSet.h"
#include "StandInDesigner.h"

#include "report/designer/DesignerRuntime.h"
#include "report/designer/rpWizardStd.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/script/ScriptedUi.h"

#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Resolves the fixture CSV in the build-defined designer data folder to an absolute path, so
// loading does not depend on the working directory.
QString CustomersCsvPath()
{
    return QFileInfo(QStringLiteral(DAX_DESIGNER_DATA "/customers.csv")).absoluteFilePath();
}

// Every memo line of the prepared pages, macros expanded, page by page.
std::vector<QStringList> PreparedTexts(TrpReport& report)
{
    std::vector<QStringList> pages;
    // For each prepared page, every memo view is given the page total and a copy number, has its
    // macros expanded and is split into lines, so later checks can find "Page N" texts.
    TrpCustomPreviewPages* prepared = report.PreviewPages();
    const int32_t count = prepared->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        QStringList lines;
        for (TrpComponent* object : prepared->GetPage(i)->AllObjects()) {
            auto* memo = dynamic_cast<TrpCustomMemoView*>(object);
            if (memo == nullptr)
                continue;
            memo->TotalPages = count;
            memo->CopyNo = 1;
            memo->ExtractMacros();
            QString text = memo->Text();
            // The trailing break is dropped before splitting, so "Report\r\n" gives ["Report"]
            // rather than ["Report", ""].
            if (text.endsWith(QStringLiteral("\r\n")))
                text.chop(2);
            lines += text.split(QStringLiteral("\r\n"));
        }
        pages.push_back(lines);
    }
    return pages;
}

TEST(WizardEndToEnd, CsvTableGroupedByCompanyPrepares)
{
    DesignerRuntime::init();
    TrpCsvDBDataSet customers;
    customers.LoadFromFile(CustomersCsvPath());
    customers.SetUserName(QStringLiteral("Customers"));
    QStringList fields;
    customers.GetFieldList(fields);
    // The shape of the fixture is fixed here because the row walk below reads exactly 20 records
    // and expects City and Amount columns.
    ASSERT_EQ(fields, QStringList({"Company", "City", "Amount"}));
    ASSERT_EQ(customers.RecordCount(), 20);

    TrpReport report;
    StandInDesigner designer(&report);
    ScriptedUi ui;
    ReportServices::SetUi(&ui);
    // Plays the modal wizard: it chooses Customers, adds all fields, groups by the first one and
    // presses Finish. Execute reads the returned dialog result.
    ui.OnModal = [](QObject& dialog, const QString&) {
        auto& form = static_cast<TrpStdWizardForm&>(dialog);
        form.DatasetsCB->setCurrentIndex(form.DatasetsCB->findText(QStringLiteral("Customers")));
        form.DatasetsCBClick();
        form.AddAllFieldsB->click();
        form.Pages->setCurrentWidget(form.GroupsTab);
        form.AddGroupB->click(); // the first field, Company
        form.FinishB->click();
        return form.result();
    };
    TrpStdWizard wizard(&designer);
    const bool changed = wizard.Execute();
    // The UI service is restored before any ASSERT can return early, so a failure does not leave
    // the scripted UI installed for later tests.
    ReportServices::SetUi(nullptr);
    ASSERT_TRUE(changed);

    ASSERT_TRUE(report.PrepareReport()) << report.Errors().join(u'\n').toStdString();
    const std::vector<QStringList> pages = PreparedTexts(report);
    ASSERT_FALSE(pages.empty());
    const QStringList& first = pages.front();
    // Company went into the group, so the first page carries the title, captions only for City and
    // Amount, and the first page number.
    EXPECT_TRUE(first.contains(QStringLiteral("Report")));
    for (const char* caption : {"City", "Amount"})
        EXPECT_TRUE(first.contains(QString::fromLatin1(caption))) << caption;
    EXPECT_TRUE(first.contains(QStringLiteral("Page 1")));

    // Every company heads its group once, every row's city and amount shows, in file order.
    QStringList all;
    for (const QStringList& page : pages)
        all += page;
    // Each company appears exactly once, in its group header, because Company is not also a data
    // column.
    for (const char* company : {"Amber Kettle", "Bright Furrow", "Copper Lantern", "Dune Harbour", "Evergrain Mill"})
        EXPECT_EQ(all.count(QString::fromLatin1(company)), 1) << company;
    // Walks the records in file order. Each amount is searched for only after the previous match,
    // and the entry just before it must be that row's city. A match at index 0 compares against
    // value(-1), an empty string, and fails.
    customers.First();
    qsizetype from = 0;
    for (int row = 0; row < 20; ++row, customers.Next()) {
        const QString amount = customers.GetDisplayText(QStringLiteral("Amount"));
        const qsizetype at = all.indexOf(amount, from);
        ASSERT_GE(at, 0) << "row " << row << " amount " << amount.toStdString();
        EXPECT_EQ(all.value(at - 1), customers.GetDisplayText(QStringLiteral("City"))) << "row " << row;
        from = at + 1;
    }
    // Page i (counting from zero) must show "Page i+1", so the page numbering runs through every
    // prepared page.
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1").arg(i + 1))) << i;
}

} // namespace
