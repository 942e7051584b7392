#pragma once

// The group editor: what breaks a group (a data set's field or an expression) and the group's
// options. A field the data set does not hold (yet) is shown by its name and kept: OK with
// nothing chosen leaves the condition as the band had it.

#include "rpDsgnDialog.h"

class TrpComboEdit;
class TrpGroupHeader;
class TrpReport;

class TrpGroupEditorForm : public TrpOkCancelDialog {
public:
    TrpGroupEditorForm(QWidget* owner, TrpCustomDesigner* designer);

    TrpGroupHeader* GroupHeader() const { return FGroupHeader; }
    void SetGroupHeader(TrpGroupHeader* header) { FGroupHeader = header; }

    QLabel* BreakOnL = nullptr;
    QLabel* OptionsL = nullptr;
    QRadioButton* DataFieldRB = nullptr;
    QRadioButton* ExpressionRB = nullptr;
    QComboBox* DataSetCB = nullptr;
    QComboBox* DataFieldCB = nullptr;
    TrpComboEdit* ExpressionE = nullptr;
    QCheckBox* KeepGroupTogetherCB = nullptr;
    QCheckBox* StartNewPageCB = nullptr;
    QCheckBox* OutlineCB = nullptr;
    QCheckBox* DrillCB = nullptr;
    QCheckBox* ResetCB = nullptr;

protected:
    void Showing() override;
    void Hiding(int result) override;

private:
    void DataFieldRBClick();
    void DataSetCBChange();
    void ExpressionEButtonClick();

    TrpGroupHeader* FGroupHeader = nullptr;
    TrpReport* FReport = nullptr;
    QString FOpenedDataSet; // the data set and field the condition named when the dialog opened
    QString FOpenedField;
};
