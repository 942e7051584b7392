/*
 * A dialog that yields one text: a system variable from a list, a free text, or an aggregate call
 * built from a band, data set, field or expression, a function and two flags. Showing fills the
 * band and data set lists from the designer and its report and picks the mode from the incoming
 * FText. Hiding writes the choice back to FText only when the dialog closes with OK. Every list,
 * check box and radio button change ends in FunctionCBChange, which shows the aggregate in
 * SampleL. FFilling blocks these handlers while lists are filled by code, and FAggregateOnly
 * leaves only the aggregate panel visible.
 */
#include "rpSysMemoEditor.h"

#include "report/core/Named.h"
#include "report/core/Services.h"
#include "report/engine/ui/rpCtrls.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpRes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TrpSysMemoEditorForm::TrpSysMemoEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpOkCancelDialog(owner, designer, QStringLiteral("TrpSysMemoEditorForm"))
{
    setWindowTitle(QString());
    SysVariableRB = Named(new QRadioButton(QString(), this), "SysVariableRB");
    AggregateRB = Named(new QRadioButton(QString(), this), "AggregateRB");
    TextRB = Named(new QRadioButton(QString(), this), "TextRB");
    SysVariableRB->setChecked(true);

    GroupBox1 = Named(new QGroupBox(this), "GroupBox1");
    SysVariableCB = Named(new QComboBox(GroupBox1), "SysVariableCB");
    SysVariableCB->setEditable(true);
    (new QVBoxLayout(GroupBox1))->addWidget(SysVariableCB);
    // The six entries come from resource keys "vt1" through "vt6".
    for (int i = 1; i <= 6; ++i)
        SysVariableCB->addItem(GetResourcesInstance().Get(QStringLiteral("vt") + QString::number(i)));

    GroupBox2 = Named(new QGroupBox(this), "GroupBox2");
    TextE = Named(new QLineEdit(GroupBox2), "TextE");
    (new QVBoxLayout(GroupBox2))->addWidget(TextE);

    AggregatePanel = Named(new QGroupBox(this), "AggregatePanel");
    DataBandL = Named(new QLabel(QString(), AggregatePanel), "DataBandL");
    DataSetL = Named(new QLabel(QString(), AggregatePanel), "DataSetL");
    DataFieldL = Named(new QLabel(QString(), AggregatePanel), "DataFieldL");
    FunctionL = Named(new QLabel(QString(), AggregatePanel), "FunctionL");
    ExpressionL = Named(new QLabel(QString(), AggregatePanel), "ExpressionL");
    DataBandCB = Named(new QComboBox(AggregatePanel), "DataBandCB");
    DataSetCB = Named(new QComboBox(AggregatePanel), "DataSetCB");
    DataFieldCB = Named(new QComboBox(AggregatePanel), "DataFieldCB");
    FunctionCB = Named(new QComboBox(AggregatePanel), "FunctionCB");
    FunctionCB->addItems({QStringLiteral("SUM"), QStringLiteral("MIN"), QStringLiteral("MAX"), QStringLiteral("AVG"),
                          QStringLiteral("COUNT")});
    ExpressionE = Named(new TrpComboEdit(AggregatePanel), "ExpressionE");
    CountInvisibleCB = Named(new QCheckBox(QString(), AggregatePanel), "CountInvisibleCB");
    RunningTotalCB = Named(new QCheckBox(QString(), AggregatePanel), "RunningTotalCB");
    SampleL = Named(new QLabel(QString(), AggregatePanel), "SampleL");
    auto* grid = new QGridLayout(AggregatePanel);
    grid->addWidget(DataBandL, 0, 0);
    grid->addWidget(DataBandCB, 0, 1);
    grid->addWidget(DataSetL, 1, 0);
    grid->addWidget(DataSetCB, 1, 1);
    grid->addWidget(DataFieldL, 2, 0);
    grid->addWidget(DataFieldCB, 2, 1);
    grid->addWidget(FunctionL, 3, 0);
    grid->addWidget(FunctionCB, 3, 1);
    grid->addWidget(ExpressionL, 4, 0);
    grid->addWidget(ExpressionE, 4, 1);
    grid->addWidget(CountInvisibleCB, 5, 0, 1, 2);
    grid->addWidget(RunningTotalCB, 6, 0, 1, 2);
    grid->addWidget(SampleL, 7, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* buttons = OkCancelButtons();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SysVariableRB);
    layout->addWidget(GroupBox1);
    layout->addWidget(AggregateRB);
    layout->addWidget(AggregatePanel);
    layout->addWidget(TextRB);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    DesignerDialogs::Captions({
        {this, 3300}, {DataBandL, 3301}, {DataSetL, 3302}, {DataFieldL, 3303}, {FunctionL, 3304},
        {ExpressionL, 3305}, {AggregateRB, 3306}, {SysVariableRB, 3307}, {CountInvisibleCB, 3308}, {TextRB, 3309},
        {RunningTotalCB, 3310},
    });

    // A handler wrapped this way is skipped while FFilling is set and otherwise runs through
    // Guard.
    auto guarded = [this](void (TrpSysMemoEditorForm::*handler)()) {
        return [this, handler] {
            if (!FFilling)
                Guard([this, handler] { (this->*handler)(); });
        };
    };
    connect(DataBandCB, &QComboBox::currentIndexChanged, this, guarded(&TrpSysMemoEditorForm::DataBandCBChange));
    connect(DataSetCB, &QComboBox::currentIndexChanged, this, guarded(&TrpSysMemoEditorForm::DataSetCBChange));
    connect(DataFieldCB, &QComboBox::currentIndexChanged, this, guarded(&TrpSysMemoEditorForm::DataFieldCBChange));
    connect(FunctionCB, &QComboBox::currentIndexChanged, this, guarded(&TrpSysMemoEditorForm::FunctionCBChange));
    // Changes to the expression, the check boxes and the radio buttons only refresh the sample.
    connect(ExpressionE, &QComboBox::editTextChanged, this, guarded(&TrpSysMemoEditorForm::FunctionCBChange));
    connect(CountInvisibleCB, &QCheckBox::clicked, this, guarded(&TrpSysMemoEditorForm::FunctionCBChange));
    connect(RunningTotalCB, &QCheckBox::clicked, this, guarded(&TrpSysMemoEditorForm::FunctionCBChange));
    for (QRadioButton* radio : {SysVariableRB, AggregateRB, TextRB})
        connect(radio, &QRadioButton::toggled, this, guarded(&TrpSysMemoEditorForm::FunctionCBChange));
    // The expression button bypasses the FFilling check but still runs through Guard.
    ExpressionE->OnButtonClick = [this] { Guard([this] { ExpressionEButtonClick(); }); };
}

void TrpSysMemoEditorForm::Showing()
{
    FFilling = true;
    // Without a designer FReport is null, so the data set list stays empty and the band and data
    // set handlers return early or find nothing.
    FReport = Designer() != nullptr ? Designer()->Report() : nullptr;
    DataBandCB->clear();
    // The empty first entry stands for no band and leaves the band out of AggregateText.
    DataBandCB->addItem(QString());
    if (Designer() != nullptr) {
        std::vector<TrpComponent*> objects;
        for (const auto& object : Designer()->Objects())
            if (object)
                objects.push_back(object.data());
        // Null entries in the designer's list are skipped. If none remain, all objects of the
        // current page are searched for data bands.
        if (objects.empty() && Designer()->Page() != nullptr)
            objects = Designer()->Page()->AllObjects();
        for (TrpComponent* object : objects)
            if (dynamic_cast<TrpDataBand*>(object) != nullptr)
                DataBandCB->addItem(object->Name());
    }
    DataSetCB->clear();
    if (FReport != nullptr)
        DataSetCB->addItems(DesignerDialogs::DataSetNames(*FReport));
    // No data set is selected at first, so the field list stays empty until one is chosen.
    DataSetCB->setCurrentIndex(-1);
    FFilling = false;

    // The incoming text loses its last two characters, so "abcd" gives "ab". Texts of two
    // characters or fewer give an empty text.
    const QString text = FText.left(std::max<qsizetype>(0, FText.size() - 2));
    if (FAggregateOnly) {
        setWindowTitle(GetResourcesInstance().Get(QStringLiteral("agAggregate")));
        AggregateRB->setChecked(true);
        for (QWidget* hidden : std::initializer_list<QWidget*>{SysVariableRB, AggregateRB, TextRB, GroupBox1,
                                                               SysVariableCB, GroupBox2, TextE})
            hidden->hide();
    } else if (!text.isEmpty() && SysVariableCB->findText(text) < 0) {
        TextRB->setChecked(true);
        TextE->setText(text);
        TextE->setFocus();
    } else {
        SysVariableRB->setChecked(true);
        SysVariableCB->setCurrentText(text);
    }
    // FFilling is already cleared, so this explicit call, not the signals, refreshes the sample
    // once everything is set.
    FunctionCBChange();
}

void TrpSysMemoEditorForm::Hiding(int result)
{
    // Any result other than mrOk leaves FText as it came in.
    if (result != mrOk)
        return;
    if (SysVariableRB->isChecked())
        FText = SysVariableCB->currentText();
    else if (AggregateRB->isChecked() && AggregatesAValue())
        FText = u'[' + AggregateText() + u']';
    // An aggregate over no value is no choice: the text stays as it came (none for the memo
    // editor's aggregate button).
    else
        FText = TextE->text();
}

void TrpSysMemoEditorForm::DataBandCBChange()
{
    if (FReport == nullptr)
        return;
    // A band whose data set is not a TrpUserDataSet selects that data set by its alias and refills
    // the field list. Any other band only refreshes the sample.
    auto* band = dynamic_cast<TrpDataBand*>(FReport->FindObject(DataBandCB->currentText()));
    if (band != nullptr && band->DataSet() != nullptr && dynamic_cast<TrpUserDataSet*>(band->DataSet()) == nullptr) {
        DataSetCB->setCurrentText(FReport->GetAlias(band->DataSet()));
        DataSetCBChange();
        return;
    }
    FunctionCBChange();
}

void TrpSysMemoEditorForm::DataSetCBChange()
{
    // FFilling keeps the field list refill and the expression reset from firing DataFieldCBChange
    // and FunctionCBChange midway.
    FFilling = true;
    DataFieldCB->clear();
    if (FReport != nullptr) {
        if (TrpDataSet* dataSet = FReport->GetDataset(DataSetCB->currentText())) {
            QStringList fields;
            dataSet->GetFieldList(fields);
            DataFieldCB->addItems(fields);
        }
    }
    DataFieldCB->setCurrentIndex(-1);
    ExpressionE->setEditText(QString());
    FFilling = false;
    FunctionCBChange();
}

void TrpSysMemoEditorForm::DataFieldCBChange()
{
    FFilling = true;
    // Picking a field clears the expression, because a non-empty expression takes precedence over
    // the field in AggregateText.
    ExpressionE->setEditText(QString());
    FFilling = false;
    FunctionCBChange();
}

bool TrpSysMemoEditorForm::AggregatesAValue() const
{
    // COUNT needs no value. Every other function needs an expression, or both a data set and a
    // field.
    return FunctionCB->currentText() == u"COUNT" || !ExpressionE->currentText().isEmpty() ||
           (!DataSetCB->currentText().isEmpty() && !DataFieldCB->currentText().isEmpty());
}

QString TrpSysMemoEditorForm::AggregateText() const
{
    const QString function = FunctionCB->currentText();
    const QString band = DataBandCB->currentText();
    // The flags are added as 1 for counting invisible records and 2 for a running total, so both
    // give 3.
    const int flags = (CountInvisibleCB->isChecked() ? 1 : 0) + (RunningTotalCB->isChecked() ? 2 : 0);
    QString text = function + u'(';
    // SUM over data set Orders, field Total and band MasterData1 with both flags gives
    // SUM(<Orders."Total">,MasterData1,3). COUNT over the same band with one flag gives
    // COUNT(MasterData1,1), and COUNT with a flag but no band gives COUNT(,1).
    if (function != QStringLiteral("COUNT")) {
        if (!ExpressionE->currentText().isEmpty())
            text += ExpressionE->currentText();
        else
            text += u'<' + DataSetCB->currentText() + QStringLiteral(".\"") + DataFieldCB->currentText() +
                    QStringLiteral("\">");
        if (!band.isEmpty())
            text += u',' + band;
        if (flags != 0)
            text += u',' + QString::number(flags);
    } else {
        text += band;
        if (flags != 0)
            text += u',' + QString::number(flags);
    }
    return text + u')';
}

void TrpSysMemoEditorForm::FunctionCBChange()
{
    // The sample is empty whenever aggregate mode is not selected.
    SampleL->setText(AggregateRB->isChecked() ? AggregateText() : QString());
}

void TrpSysMemoEditorForm::ExpressionEButtonClick()
{
    EditExpression(ExpressionE);
}
