#pragma once

// The data band editor: the band's data set (or none, "[не назначен]") and, for a band without
// one, its record count. A data set the band names that the report does not hold now (a data
// set of the program that runs the report) is listed by its name and stays the band's until
// another entry is chosen.

#include "rpDsgnDialog.h"

class QListWidgetItem;
class TrpDataBand;

class TrpDataBandEditorForm : public TrpOkCancelDialog {
public:
    TrpDataBandEditorForm(QWidget* owner, TrpCustomDesigner* designer);

    TrpDataBand* DataBand() const { return FDataBand; }
    void SetDataBand(TrpDataBand* band) { FDataBand = band; }

    QListWidget* DatasetsLB = nullptr;
    QLabel* RecordsL = nullptr;
    QSpinBox* RecordsE = nullptr; // with its up-down buttons (RecordsUD)

protected:
    void Showing() override;
    void Hiding(int result) override;

private:
    TrpDataBand* FDataBand = nullptr;
    QListWidgetItem* FAbsentItem = nullptr; // the entry of a data set the report does not hold
    bool FFilling = false;
};
