#pragma once

// The report data dialog: which data sets the report uses (checked ones, in list order, after
// OK), or for a stand-alone designer which named connection the report takes.

#include "rpDsgnDialog.h"

#include <QList>

class TrpReport;

class TrpReportDataForm : public TrpOkCancelDialog {
public:
    // `standalone`: a stand-alone designer component exists (the designer's Report > Data passes
    // whether the current one is).
    TrpReportDataForm(QWidget* owner, TrpCustomDesigner* designer, bool standalone = false);

    TrpReport* Report() const { return FReport; }
    void SetReport(TrpReport* report) { FReport = report; }
    bool Standalone() const { return FStandalone; }

    QListWidget* DatasetsLB = nullptr;

protected:
    void Showing() override;
    void Hiding(int result) override;

private:
    void DatasetsLBClickCheck(int row);
    // Which boxes of the list are ticked, row by row.
    QList<bool> Ticks() const;

    TrpReport* FReport = nullptr;
    bool FStandalone = false;
    bool FFilling = false;
    QList<bool> FFilledTicks; // the boxes as the list was filled
};
