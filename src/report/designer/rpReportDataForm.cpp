/*
 * Lets the user tick which data sets a report uses, or, in stand-alone mode, which named
 * connection it takes. Showing fills the checkable list and records the ticks as filled; in
 * stand-alone mode a tick clears every other row. Hiding writes back only on OK, and only when the
 * ticks differ from those recorded, so opening and confirming unchanged leaves the report as it
 * was. FFilling is raised whenever the code itself sets check states, so itemChanged does not
 * react to them.
 */
#include "rpReportDataForm.h"

#include "platform/RegistryStore.h"
#include "report/core/Services.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpClass_styles.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

const char kConnectionsKey[] = "\\Software\\Zuvo Dideziz\\Connections";

// The size the dialog had when it closed last, for the next opening.
std::optional<QSize> gLastSize;

} // namespace

TrpReportDataForm::TrpReportDataForm(QWidget* owner, TrpCustomDesigner* designer, bool standalone)
    : TrpOkCancelDialog(owner, designer, QStringLiteral("TrpReportDataForm")), FStandalone(standalone)
{
    // SetReport can replace the report taken from the designer before the dialog is shown.
    FReport = designer != nullptr ? designer->Report() : nullptr;
    setWindowTitle(standalone ? QString() : QString());
    setSizeGripEnabled(true);
    DatasetsLB = new QListWidget(this);
    DatasetsLB->setObjectName(QStringLiteral("DatasetsLB"));
    auto* buttons = OkCancelButtons();
    OkB->setObjectName(QStringLiteral("OKB"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(12);
    layout->addWidget(DatasetsLB, 1);
    layout->addLayout(buttons);
    resize(300, 320);
    DesignerDialogs::Caption(this, standalone ? 5800 : 2800);
    connect(DatasetsLB, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Check states set while filling, or by DatasetsLBClickCheck, also raise itemChanged; the
        // flag stops those from being treated as clicks.
        if (FFilling)
            return;
        Guard([this, item] { DatasetsLBClickCheck(DatasetsLB->row(item)); });
    });
}

void TrpReportDataForm::Showing()
{
    // The size is kept in a namespace variable, so it carries over between instances for the life
    // of the program.
    if (gLastSize)
        resize(*gLastSize);
    FFilling = true;
    DatasetsLB->clear();
    auto addEntry = [this](const QString& text, bool checked) {
        auto* item = new QListWidgetItem(text, DatasetsLB);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        return item;
    };
    if (FStandalone) {
        const QString current = FReport != nullptr ? FReport->ReportOptions().ConnectionName() : QString();
        // The two stores are listed one after the other; a name in both appears twice, and both
        // rows are ticked when it matches the report's connection.
        for (const platform::RegistryStore& store :
             {platform::RegistryStore::LocalMachine(), platform::RegistryStore::CurrentUser()}) {
            for (const std::string& name : store.ValueNames(kConnectionsKey)) {
                const QString text = QString::fromStdString(name);
                addEntry(text, text.compare(current, Qt::CaseInsensitive) == 0);
            }
        }
    } else if (FReport != nullptr) {
        std::vector<TrpDataSet*> candidates;
        QStringList names;
        // The report's enabled data sets are offered when there are any; otherwise the report's
        // active list is.
        if (FReport->EnabledDataSets().Count() > 0) {
            for (int i = 0; i < FReport->EnabledDataSets().Count(); ++i)
                if (TrpDataSet* dataSet = FReport->EnabledDataSets().Items(i)->DataSet())
                    candidates.push_back(dataSet);
        } else {
            FReport->GetActiveDataSetList(names, candidates);
        }
        std::erase_if(candidates, [this](TrpDataSet* dataSet) {
            // A data set that belongs to another report is not this report's to use.
            TrpComponent* owner = dataSet->Report();
            return owner != nullptr && owner != FReport;
        });
        // Case-insensitive by user name; stable, so equal names keep their order from the source
        // list.
        std::stable_sort(candidates.begin(), candidates.end(), [](TrpDataSet* a, TrpDataSet* b) {
            return a->UserName().compare(b->UserName(), Qt::CaseInsensitive) < 0;
        });
        for (TrpDataSet* dataSet : candidates) {
            // A row starts ticked when the report already uses that data set.
            QListWidgetItem* item = addEntry(dataSet->UserName(), FReport->DataSets().Find(dataSet) != nullptr);
            // The data set's pointer rides on the row, so Hiding adds the object itself rather
            // than looking it up by name.
            item->setData(DesignerDialogs::kDataSetRole, QVariant::fromValue(static_cast<QObject*>(dataSet)));
        }
    }
    FFilledTicks = Ticks();
    FFilling = false;
}

QList<bool> TrpReportDataForm::Ticks() const
{
    QList<bool> ticks;
    for (int i = 0; i < DatasetsLB->count(); ++i)
        ticks.append(DatasetsLB->item(i)->checkState() == Qt::Checked);
    return ticks;
}

void TrpReportDataForm::DatasetsLBClickCheck(int row)
{
    // Only a tick in stand-alone mode acts; clearing a tick leaves the other rows alone.
    if (!FStandalone || row < 0 || DatasetsLB->item(row)->checkState() != Qt::Checked)
        return;
    FFilling = true;
    for (int i = 0; i < DatasetsLB->count(); ++i)
        if (i != row)
            DatasetsLB->item(i)->setCheckState(Qt::Unchecked);
    FFilling = false;
}

void TrpReportDataForm::Hiding(int result)
{
    // The size is remembered after Cancel as well as after OK.
    gLastSize = size();
    // OK with the boxes as they were filled (none touched, or one ticked and cleared again) takes
    // nothing from the list: a connection or data set the report names that the list lacks, or
    // names in another letter case, stays as it is.
    if (result != mrOk || FReport == nullptr || Ticks() == FFilledTicks)
        return;
    if (FStandalone) {
        QString chosen;
        // Should several rows be ticked, the last one wins; with none ticked the chosen name is
        // empty and the report's connection name is cleared.
        for (int i = 0; i < DatasetsLB->count(); ++i)
            if (DatasetsLB->item(i)->checkState() == Qt::Checked)
                chosen = DatasetsLB->item(i)->text();
        FReport->ReportOptions().SetConnectionName(chosen);
        return;
    }
    // The report's list is rebuilt from scratch in the list's order, so the data sets it uses come
    // out sorted by user name; a ticked row without a stored data set is skipped.
    FReport->DataSets().Clear();
    for (int i = 0; i < DatasetsLB->count(); ++i) {
        QListWidgetItem* item = DatasetsLB->item(i);
        auto* dataSet = dynamic_cast<TrpDataSet*>(item->data(DesignerDialogs::kDataSetRole).value<QObject*>());
        if (item->checkState() == Qt::Checked && dataSet != nullptr)
            FReport->DataSets().Add(dataSet);
    }
}
