/*
 * Lets the user choose a data band's data set, or none, and its record count, and writes the
 * choice back to the band only when the dialog closes with OK. Showing rebuilds the list every
 * time the dialog appears: the "not assigned" entry first, then the report's data sets sorted by
 * name, then possibly an italic entry for a data set name that resolves to no object. Hiding reads
 * the current row and the spin box. FFilling stops the row-change handler from resetting the count
 * while Showing fills the list, and FAbsentItem tells Hiding which row is the unresolved name.
 */
#include "rpDataBandEditor.h"

#include "rpDsgnImages.h"

#include "report/core/Services.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

TrpDataBandEditorForm::TrpDataBandEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpOkCancelDialog(owner, designer, QStringLiteral("TrpDataBandEditorForm"))
{
    setWindowTitle(QString());
    DatasetsLB = new QListWidget(this);
    DatasetsLB->setObjectName(QStringLiteral("DatasetsLB"));
    RecordsL = new QLabel(QString(), this);
    RecordsL->setObjectName(QStringLiteral("RecordsL"));
    RecordsE = new QSpinBox(this);
    RecordsE->setObjectName(QStringLiteral("RecordsE"));
    RecordsE->setRange(0, std::numeric_limits<int>::max());
    auto* buttons = OkCancelButtons();
    auto* records = new QHBoxLayout;
    records->addWidget(RecordsL);
    records->addWidget(RecordsE);
    records->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DatasetsLB, 1);
    layout->addLayout(records);
    layout->addLayout(buttons);
    resize(260, 300);
    DesignerDialogs::Caption(this, 3100);
    DesignerDialogs::Caption(RecordsL, 3101);
    // Choosing any data set row resets the count to 0. Row 0 ("not assigned") keeps whatever count
    // was typed. During Showing, setCurrentRow also fires this signal, so FFilling keeps that fill
    // from acting like a user choice.
    connect(DatasetsLB, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!FFilling && row > 0)
            RecordsE->setValue(0);
    });
    connect(DatasetsLB, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void TrpDataBandEditorForm::Showing()
{
    FFilling = true;
    DatasetsLB->clear();
    // Row 0 is always the unassigned entry, and Hiding turns a current row of 0 into a null data
    // set.
    new QListWidgetItem(GetResourcesInstance().Get(u"dbNotAssigned"), DatasetsLB);
    // The band's own report comes first; the designer's report is used only when the band has
    // none.
    TrpReport* report = FDataBand != nullptr ? dynamic_cast<TrpReport*>(FDataBand->Report()) : nullptr;
    if (report == nullptr && Designer() != nullptr)
        report = Designer()->Report();
    const auto& images = MainButtonImages();
    const QIcon icon = images.size() > 53 ? QIcon(QPixmap::fromImage(images[53])) : QIcon();
    int selected = 0;
    if (report != nullptr) {
        QStringList names;
        std::vector<TrpDataSet*> dataSets;
        report->GetDataSetList(names, dataSets);
        // Sorting indices instead of names keeps names[i] paired with dataSets[i]. For example,
        // names ["b","a"] give order [1,0]. The stable sort keeps equal names in their list order.
        std::vector<int> order(dataSets.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return names[a] < names[b]; });
        for (int i : order) {
            auto* item = new QListWidgetItem(icon, names[i], DatasetsLB);
            item->setData(DesignerDialogs::kDataSetRole, QVariant::fromValue(static_cast<QObject*>(dataSets[static_cast<size_t>(i)])));
            if (FDataBand != nullptr && FDataBand->DataSet() == dataSets[static_cast<size_t>(i)])
                selected = DatasetsLB->count() - 1;
        }
    }
    FAbsentItem = nullptr;
    // The band holds a name but no data set object. That name gets an italic entry at the end and
    // is selected, and it stays the band's unless another row is chosen.
    if (FDataBand != nullptr && FDataBand->DataSet() == nullptr && !FDataBand->DataSetName().isEmpty()) {
        FAbsentItem = new QListWidgetItem(icon, FDataBand->DataSetName(), DatasetsLB);
        QFont absent = FAbsentItem->font();
        absent.setItalic(true);
        FAbsentItem->setFont(absent);
        selected = DatasetsLB->count() - 1;
    }
    DatasetsLB->setCurrentRow(selected);
    // The band's count is set after setCurrentRow, so the row selection cannot overwrite it.
    RecordsE->setValue(FDataBand != nullptr ? FDataBand->RowCount() : 0);
    FFilling = false;
}

void TrpDataBandEditorForm::Hiding(int result)
{
    if (result != mrOk || FDataBand == nullptr)
        return;
    QListWidgetItem* item = DatasetsLB->currentItem();
    // On the unresolved entry, only the count is stored; the band's name and data set are left as
    // they were.
    if (item != nullptr && item == FAbsentItem) {
        FDataBand->SetRowCount(RecordsE->value());
        return;
    }
    auto* dataSet = item != nullptr ? dynamic_cast<TrpDataSet*>(item->data(DesignerDialogs::kDataSetRole).value<QObject*>()) : nullptr;
    // The data set comes from the item's role data, but row 0 always clears it.
    FDataBand->SetDataSet(DatasetsLB->currentRow() > 0 ? dataSet : nullptr);
    FDataBand->SetRowCount(RecordsE->value());
}
