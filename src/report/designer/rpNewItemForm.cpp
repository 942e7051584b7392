/*
 * Implements the New Item dialog. FormShow builds two icon lists: the registered wizards, and the
 * template files the designer window supplies. Each item stores its registry or template index
 * under kEntryRole. A double click on either list accepts the dialog, but nothing is done until
 * FormDestroy is called with OK. It reads the selected item of the active tab and either runs that
 * wizard, owned by the designer window, or rebuilds the window's report from the template.
 * ApplyTemplate reloads the report on success and on failure, then passes any error on to its
 * caller.
 */
#include "rpNewItemForm.h"

#include "rpDesgnForm.h"
#include "rpDsgnImages.h"
#include "rpWizardStd.h"

#include "report/core/Services.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpDsgnIntf.h"
#include "report/model/rpRes.h"

#include "platform/Exceptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// The item's registry index or template index.
constexpr int kEntryRole = Qt::UserRole + 1;
// The wizard image of a template.
constexpr int kTemplateImage = 5;

// Both lists share this look: 32-pixel icons in a fixed 124 by 80 grid, with wrapped and unelided
// captions, no in-place editing, and single selection.
QListWidget* MakeList(QWidget* parent, const QString& name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(32, 32));
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setWordWrap(true);
    list->setGridSize(QSize(124, 80));
    list->setTextElideMode(Qt::ElideNone);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Any index outside the wizard images, including the -1 of an entry without a picture, gives an
// empty icon.
QIcon WizardIcon(int index)
{
    const std::vector<QImage>& images = WizardImages();
    if (index < 0 || static_cast<size_t>(index) >= images.size())
        return QIcon();
    return QIcon(QPixmap::fromImage(images[static_cast<size_t>(index)]));
}

// Whether the report has a page to design besides data pages.
bool HasDesignPage(TrpReport& report)
{
    // Returns true at the first page that is not a data page. A report with only data pages, or
    // with no pages, gives false.
    for (int i = 0; i < report.PagesCount(); ++i) {
        if (dynamic_cast<TrpDataPage*>(report.Pages(i)) == nullptr)
            return true;
    }
    return false;
}

} // namespace

TrpNewItemForm::TrpNewItemForm(TrpDesignerForm* designer)
    : TrpOkCancelDialog(designer, designer, QStringLiteral("TrpNewItemForm")), FForm(designer)
{
    // The resource caption set at the end of the constructor replaces this title.
    setWindowTitle(QStringLiteral("New Item"));
    setLayoutDirection(DesignerRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    resize(329, 334);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    ItemsTab = new QWidget(Pages);
    ItemsTab->setObjectName(QStringLiteral("ItemsTab"));
    TemplateTab = new QWidget(Pages);
    TemplateTab->setObjectName(QStringLiteral("TemplateTab"));
    Pages->addTab(ItemsTab, GetResourcesInstance().GetResourceTextById(5301));
    Pages->addTab(TemplateTab, GetResourcesInstance().GetResourceTextById(5302));
    ItemsLV = MakeList(ItemsTab, QStringLiteral("ItemsLV"));
    TemplateLV = MakeList(TemplateTab, QStringLiteral("TemplateLV"));
    InheritCB = new QCheckBox(TemplateTab);
    InheritCB->setObjectName(QStringLiteral("InheritCB"));
    InheritCB->setText(GetResourcesInstance().GetResourceTextById(5303));
    auto* itemsLayout = new QVBoxLayout(ItemsTab);
    itemsLayout->addWidget(ItemsLV);
    auto* templateLayout = new QVBoxLayout(TemplateTab);
    templateLayout->addWidget(TemplateLV, 1);
    templateLayout->addWidget(InheritCB);

    auto* buttons = OkCancelButtons();
    OkB->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);
    DesignerDialogs::Caption(this, 5300);

    // Both lists accept the dialog; FormDestroy then uses the tab that is active.
    connect(ItemsLV, &QListWidget::itemDoubleClicked, this, [this] { ItemsLVDblClick(); });
    connect(TemplateLV, &QListWidget::itemDoubleClicked, this, [this] { ItemsLVDblClick(); });
}

void TrpNewItemForm::FormShow()
{
    ItemsLV->clear();
    TrpWizardCollection& registry = GetWizardRegistry();
    for (int i = 0; i < registry.Count(); ++i) {
        TrpWizardItem& entry = registry.Items(i);
        // A wizard picture is added to the images only once. After the first time,
        // ButtonImageIndex is no longer -1. For example, with 12 images the picture becomes the
        // 13th and gets index 12.
        if (!entry.ButtonBmp.isNull() && entry.ButtonImageIndex == -1) {
            SetWizardImages(entry.ButtonBmp);
            entry.ButtonImageIndex = static_cast<int32_t>(WizardImages().size()) - 1;
        }
        // The wizard is created without an owner only to read its description; if none can be
        // made, the class reference text is shown.
        const std::unique_ptr<TrpCustomWizard> wizard = CreateWizard(entry.ClassRef, nullptr);
        auto* item = new QListWidgetItem(WizardIcon(entry.ButtonImageIndex),
                                         wizard != nullptr ? wizard->GetDescription() : entry.ClassRef, ItemsLV);
        // Stores the registry index that RunWizard reads back.
        item->setData(kEntryRole, i);
    }

    TemplateLV->clear();
    FForm->GetTemplateList(FTemplates);
    // Sorting happens before the items are made, so the index stored with each item refers to
    // FTemplates in sorted order.
    FTemplates.sort(Qt::CaseInsensitive);
    for (int i = 0; i < FTemplates.size(); ++i) {
        // Only the file name is shown; FTemplates keeps the full path.
        auto* item = new QListWidgetItem(WizardIcon(kTemplateImage), QFileInfo(FTemplates[i]).fileName(), TemplateLV);
        item->setData(kEntryRole, i);
    }
}

void TrpNewItemForm::ItemsLVDblClick()
{
    accept();
}

void TrpNewItemForm::FormDestroy(int result)
{
    if (result != mrOk)
        return;
    if (Pages->currentWidget() == ItemsTab) {
        QListWidgetItem* item = ItemsLV->currentItem();
        // A list can have a current item that is not selected; only a selected one is acted on.
        if (item != nullptr && item->isSelected())
            RunWizard(item);
    } else if (Pages->currentWidget() == TemplateTab) {
        QListWidgetItem* item = TemplateLV->currentItem();
        // Gives -1 when nothing is selected. The bounds check also rejects an index that does not
        // fit FTemplates.
        const int index = item != nullptr && item->isSelected() ? item->data(kEntryRole).toInt() : -1;
        if (index >= 0 && index < FTemplates.size())
            ApplyTemplate(FTemplates[index]);
    }
}

void TrpNewItemForm::RunWizard(QListWidgetItem* item)
{
    const int index = item->data(kEntryRole).toInt();
    // An index outside the registry does nothing.
    if (index < 0 || index >= GetWizardRegistry().Count())
        return;
    // This time the wizard is owned by the designer window. It marks the report modified only when
    // Execute reports success.
    const std::unique_ptr<TrpCustomWizard> wizard = CreateWizard(GetWizardRegistry().Items(index).ClassRef, FForm);
    if (wizard != nullptr && wizard->Execute())
        FForm->SetModified(true);
}

void TrpNewItemForm::ApplyTemplate(const QString& path)
{
    // ApplyTemplate works on the designer window's own report object in place.
    TrpReport* report = FForm->Report();
    FForm->Lock();
    QStringList inheritErrors;
    // Runs on both the success path and the failure path. It clears the file name again, since
    // loading a template may set it, and then redraws the designer from the report.
    const auto reload = [&] {
        // A refused file leaves the data page the reader always makes and nothing else: the
        // designer then gets the empty report it shows for a cleared one.
        if (!HasDesignPage(*report))
            report->Clear();
        report->SetFileName(QString());
        FForm->ReloadReport();
    };
    try {
        // The current report is discarded before any template is read.
        report->Clear();
        // The old file name goes first: a relative template path is looked up beside the
        // report's file before the program's folder, and it is relative to the latter.
        report->SetFileName(QString());
        if (InheritCB->isChecked()) {
            // The report only notes what went wrong with its template; it is shown below.
            report->ClearErrors();
            // The template path is stored relative to the application folder. For example,
            // "<app>/templates/a.rpt" becomes "templates/a.rpt".
            report->SetParentReport(QDir(report->GetApplicationFolder()).relativeFilePath(path));
            // Errors are copied here and raised only after the reload, so the designer already
            // shows the inherited report.
            inheritErrors = report->Errors();
        } else if (report->OnLoadTemplate) {
            // A handler set on the report replaces the built-in loading.
            report->OnLoadTemplate(*report, path);
        } else {
            // A file the reader refuses is reported by the report itself (its silent mode
            // decides how); what the reader left behind goes.
            report->LoadFromFile(path);
            if (!report->StreamLoaded())
                report->Clear();
        }
    } catch (...) {
        // On any exception the report is cleared and reloaded, so the designer shows an empty
        // report; the exception is then rethrown to the caller.
        report->Clear();
        reload();
        throw;
    }
    reload();
    // The inherit errors are joined with CR LF under the text of the "clErrors" resource and
    // raised as one exception.
    if (!inheritErrors.isEmpty())
        throw platform::Exception((GetResourcesInstance().Get(u"clErrors") + QStringLiteral("\r\n") +
                                   inheritErrors.join(QStringLiteral("\r\n")))
                                      .toStdString());
}
