#pragma once

// A report of the engine's test data (the list report unless `file` names another) over the rows
// 1 to `rows` (the data set "Rows"), ready to run into a modal preview window; the engine and the
// windows are registered before the report is made.

#include "CsvDataSet.h"
#include "EngineTestSupport.h"

#include "report/engine/ui/EngineUi.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_report.h"

namespace enginetest {

struct ListReportRun {
    explicit ListReportRun(int rows, const QString& file = QStringLiteral("list.zi3"))
    {
        QByteArray text = "N\n";
        for (int i = 1; i <= rows; ++i)
            text += QByteArray::number(i) + '\n';
        data.LoadFromText(text, QStringLiteral("rows"));
        data.SetUserName(QStringLiteral("Rows"));
        report.EngineOptions().NewSilentMode = simSilent;
        report.LoadFromFile(kEngineData + QStringLiteral("reports/") + file);
        TrpReportDataSets& list = report.DataSets();
        for (int i = 0; i < list.Count(); ++i)
            list.Items(i)->SetDataSet(&data);
        report.PreviewOptions().Modal = true;
        report.PreviewOptions().Maximized = false;
    }
    bool initialized = (EngineUi::init(), true);
    TrpCsvDataSet data;
    TrpReport report;
};

} // namespace enginetest
