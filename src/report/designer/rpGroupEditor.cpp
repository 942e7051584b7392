/*
 * Edits a group header band's break condition and options in an OK/Cancel dialog. Showing asks the
 * report to resolve the band's condition into a data set and field: a resolved condition fills the
 * two boxes, an empty one starts on the first data set, and any other text goes into the
 * expression box. DataSetCBChange refills the field list whenever the data set changes, and
 * DataFieldRBClick enables whichever side the radio buttons pick. Hiding writes to the band only
 * on OK, and rebuilds the condition only when the data set or field differs from what was opened.
 * With no band set, the dialog writes nothing.
 */
#include "rpGroupEditor.h"

#include "report/core/Named.h"
#include "report/core/Services.h"
#include "report/engine/ui/rpCtrls.h"
#include "report/script/ui/ChoiceBoxes.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpRes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TrpGroupEditorForm::TrpGroupEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpOkCancelDialog(owner, designer, QStringLiteral("TrpGroupEditorForm"))
{
    // The title and the captions come from the resource ids passed to Captions below.
    setWindowTitle(QString());
    BreakOnL = Named(new QLabel(QString(), this), "BreakOnL");
    OptionsL = Named(new QLabel(QString(), this), "OptionsL");
    for (QLabel* label : {BreakOnL, OptionsL}) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    DataFieldRB = Named(new QRadioButton(QString(), this), "DataFieldRB");
    ExpressionRB = Named(new QRadioButton(QString(), this), "ExpressionRB");
    DataSetCB = Named(new QComboBox(this), "DataSetCB");
    DataFieldCB = Named(new QComboBox(this), "DataFieldCB");
    ExpressionE = Named(new TrpComboEdit(this), "ExpressionE");
    KeepGroupTogetherCB = Named(new QCheckBox(QString(), this), "KeepGroupTogetherCB");
    StartNewPageCB = Named(new QCheckBox(QString(), this), "StartNewPageCB");
    OutlineCB = Named(new QCheckBox(QString(), this), "OutlineCB");
    // DrillCB and ResetCB take their text from named resources here, which is why they are not in
    // the Captions list.
    DrillCB = Named(new QCheckBox(DesignerDialogs::Text(QStringLiteral("bvDrillDown")),
                                  this),
                    "DrillCB");
    ResetCB = Named(new QCheckBox(DesignerDialogs::Text(QStringLiteral("bvResetPageNo")),
                                  this),
                    "ResetCB");
    auto* buttons = OkCancelButtons();
    OkB->setObjectName(QStringLiteral("OKB"));

    // Only the data set and field boxes share row 2; every other widget spans both columns.
    auto* grid = new QGridLayout;
    grid->addWidget(BreakOnL, 0, 0, 1, 2);
    grid->addWidget(DataFieldRB, 1, 0, 1, 2);
    grid->addWidget(DataSetCB, 2, 0);
    grid->addWidget(DataFieldCB, 2, 1);
    grid->addWidget(ExpressionRB, 3, 0, 1, 2);
    grid->addWidget(ExpressionE, 4, 0, 1, 2);
    grid->addWidget(OptionsL, 5, 0, 1, 2);
    grid->addWidget(KeepGroupTogetherCB, 6, 0, 1, 2);
    grid->addWidget(StartNewPageCB, 7, 0, 1, 2);
    grid->addWidget(OutlineCB, 8, 0, 1, 2);
    grid->addWidget(DrillCB, 9, 0, 1, 2);
    grid->addWidget(ResetCB, 10, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    DesignerDialogs::Captions({
        {this, 3200}, {BreakOnL, 3201}, {OptionsL, 3202}, {DataFieldRB, 3203}, {ExpressionRB, 3204},
        {KeepGroupTogetherCB, 3205}, {StartNewPageCB, 3206}, {OutlineCB, 3207},
    });

    // toggled fires on both check and uncheck, so picking ExpressionRB, which unchecks
    // DataFieldRB, also runs DataFieldRBClick.
    connect(DataFieldRB, &QRadioButton::toggled, this, [this] { Guard([this] { DataFieldRBClick(); }); });
    connect(DataSetCB, &QComboBox::currentIndexChanged, this, [this] { Guard([this] { DataSetCBChange(); }); });
    ExpressionE->OnButtonClick = [this] { Guard([this] { ExpressionEButtonClick(); }); };
}

void TrpGroupEditorForm::Showing()
{
    // Cleared on every showing, so names from an earlier band cannot make Hiding keep a condition
    // it did not open on.
    FOpenedDataSet.clear();
    FOpenedField.clear();
    // The report comes from the band itself; the designer's report is used when the band has none
    // or it is not a TrpReport.
    FReport = FGroupHeader != nullptr ? dynamic_cast<TrpReport*>(FGroupHeader->Report()) : nullptr;
    if (FReport == nullptr && Designer() != nullptr)
        FReport = Designer()->Report();
    {
        // The blocker keeps DataSetCBChange from running while the list is rebuilt; it is called
        // directly below once the right entry is shown.
        const QSignalBlocker block(DataSetCB);
        DataSetCB->clear();
        if (FReport != nullptr)
            DataSetCB->addItems(DesignerDialogs::DataSetNames(*FReport));
    }
    const QString condition = FGroupHeader != nullptr ? FGroupHeader->Condition : QString();
    TrpDataSet* dataSet = nullptr;
    QString field;
    // dataSet stays null when the report cannot resolve the condition to a data set, which sends
    // the condition to the expression branch below.
    if (FReport != nullptr)
        FReport->GetDatasetAndField(condition, dataSet, field);
    if (condition.isEmpty()) {
        DataFieldRB->setChecked(true);
        // With no data sets the index is -1 and DataSetCBChange finds no fields.
        DataSetCB->setCurrentIndex(DataSetCB->count() > 0 ? 0 : -1);
        DataSetCBChange();
        DataFieldCB->setFocus();
    } else if (dataSet != nullptr) {
        DataFieldRB->setChecked(true);
        // The opened names are kept so Hiding can tell whether the user changed either box.
        FOpenedDataSet = FReport->GetAlias(dataSet);
        FOpenedField = field;
        {
            const QSignalBlocker block(DataSetCB);
            ChoiceBoxes::Show(DataSetCB, DataSetCB->findText(FOpenedDataSet), FOpenedDataSet);
        }
        DataSetCBChange();
        ChoiceBoxes::Show(DataFieldCB, DataFieldCB->findText(field), field);
    } else {
        ExpressionRB->setChecked(true);
        ExpressionE->setEditText(condition);
    }
    // Called whatever the branch, because setChecked on an already checked button emits no toggled
    // signal and the enabled states would not be refreshed.
    DataFieldRBClick();
    // Without a band the option boxes keep what they showed last.
    if (FGroupHeader != nullptr) {
        KeepGroupTogetherCB->setChecked(FGroupHeader->KeepTogether);
        StartNewPageCB->setChecked(FGroupHeader->StartNewPage);
        // Outline counts as on when the band's outline text is not blank; Hiding sets that text to
        // the condition.
        OutlineCB->setChecked(!FGroupHeader->OutlineText.trimmed().isEmpty());
        DrillCB->setChecked(FGroupHeader->DrillDown);
        ResetCB->setChecked(FGroupHeader->ResetPageNumbers);
    }
}

void TrpGroupEditorForm::DataFieldRBClick()
{
    const bool field = DataFieldRB->isChecked();
    DataSetCB->setEnabled(field);
    DataFieldCB->setEnabled(field);
    ExpressionE->setEnabled(!field);
}

void TrpGroupEditorForm::DataSetCBChange()
{
    // Cleared first so the list never keeps another data set's fields; with no report it stays
    // empty.
    DataFieldCB->clear();
    if (FReport == nullptr)
        return;
    // When nothing is chosen in the box, for example when the opened data set is not in the list,
    // the name the condition held is used.
    const QString name = ChoiceBoxes::Chosen(DataSetCB) ? DataSetCB->currentText() : FOpenedDataSet;
    // An unknown name leaves the field list empty.
    if (TrpDataSet* dataSet = FReport->GetDataset(name)) {
        QStringList fields;
        dataSet->GetFieldList(fields);
        DataFieldCB->addItems(fields);
    }
}

void TrpGroupEditorForm::ExpressionEButtonClick()
{
    EditExpression(ExpressionE);
}

void TrpGroupEditorForm::Hiding(int result)
{
    // Cancel, or no band, changes nothing on the band.
    if (result != mrOk || FGroupHeader == nullptr)
        return;
    if (DataFieldRB->isChecked()) {
        // A data set and field not chosen are the ones the condition named: it stays as written.
        const bool dataSetKept = !ChoiceBoxes::Chosen(DataSetCB) || DataSetCB->currentText() == FOpenedDataSet;
        const bool fieldKept = !ChoiceBoxes::Chosen(DataFieldCB) || DataFieldCB->currentText() == FOpenedField;
        // Example: opened on Orders and field Date, the user picks Total; fieldKept is false, so
        // the condition becomes Orders."Total". Touching neither box leaves the condition exactly
        // as it was written.
        if (FOpenedField.isEmpty() || !dataSetKept || !fieldKept) {
            // A box with nothing chosen falls back to its opened name, so changing only the field
            // keeps the opened data set even when the list does not hold it.
            const QString dataSet = ChoiceBoxes::Chosen(DataSetCB) ? DataSetCB->currentText() : FOpenedDataSet;
            const QString field = ChoiceBoxes::Chosen(DataFieldCB) ? DataFieldCB->currentText() : FOpenedField;
            FGroupHeader->Condition = dataSet + QStringLiteral(".\"") + field + u'"';
        }
    } else
        FGroupHeader->Condition = ExpressionE->currentText();
    FGroupHeader->KeepTogether = KeepGroupTogetherCB->isChecked();
    FGroupHeader->StartNewPage = StartNewPageCB->isChecked();
    FGroupHeader->DrillDown = DrillCB->isChecked();
    FGroupHeader->ResetPageNumbers = ResetCB->isChecked();
    // OutlineText copies the condition just written, so it follows a changed condition; unchecking
    // clears it.
    FGroupHeader->OutlineText = OutlineCB->isChecked() ? FGroupHeader->Condition : QString();
}
