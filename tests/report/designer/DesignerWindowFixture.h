#pragma once

// A designer window on a report page with one band and a memo, after the program's start-up,
// its settings in a file of the test's own; and the two steps every designer window test takes:
// showing a window on a report and triggering one of its commands.

#include "DialogTestSupport.h"

#include "report/designer/rpDesgnForm.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"

#include <QAction>
#include <QApplication>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A designer window on `report`, started and shown as the designer command shows one.
inline std::unique_ptr<TrpDesignerForm> ShowDesigner(TrpReport& report, QSize size = QSize(1000, 700))
{
    auto form = std::make_unique<TrpDesignerForm>(&report, false);
    report.SetDesigner(form.get());
    form->Start();
    form->resize(size);
    form->show();
    QApplication::processEvents();
    return form;
}

// The window's command, which must be there and enabled, triggered and left to run.
inline void TriggerDesignerCommand(TrpDesignerForm& form, const char* action)
{
    QAction* command = form.Action(QString::fromLatin1(action));
    ASSERT_NE(command, nullptr) << action;
    ASSERT_TRUE(command->isEnabled()) << action;
    command->trigger();
    QApplication::processEvents();
}

// On a fixture base of the test's choice (a locale's, say), whose SetUp runs first.
template <class Base = ::testing::Test>
class DesignerWindowFixtureOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        DesignerRuntime::SetFormats(FormatSettings::C());
        ASSERT_TRUE(folder.isValid());
        report.IniFile = folder.filePath(QStringLiteral("designer.ini"));
        page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->SetDefaults();
        band = new TrpMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 40, 700, 100);
        memo = new TrpMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(40, 10, 120, 30);
    }
    void TearDown() override
    {
        if (form != nullptr) {
            form->CloseNow();
            form.reset();
        }
        Base::TearDown();
    }

    void Open(QSize size = QSize(1000, 700))
    {
        form = ShowDesigner(report, size);
        form->SetPage(page);
        QApplication::processEvents();
    }

    void Select(TrpComponent* object)
    {
        form->SelectedObjects().clear();
        form->SelectedObjects().emplace_back(object);
        form->SelectionChanged(nullptr);
        QApplication::processEvents();
    }

    ModalScript modal;
    QTemporaryDir folder;
    TrpReport report;
    TrpReportPage* page = nullptr;
    TrpBand* band = nullptr;
    TrpMemoView* memo = nullptr;
    std::unique_ptr<TrpDesignerForm> form;
};

using DesignerWindowFixture = DesignerWindowFixtureOn<>;
