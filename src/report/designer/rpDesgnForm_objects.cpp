// The designer window's tools for putting objects and bands on a page: the objects tool bar
// built from the object registry, the tools, the insertion of objects and bands, the wizard
// buttons.

#include "rpDesgnForm.h"

#include "rpDesgnCtrls.h"
#include "rpDsgnImages.h"
#include "rpWizardStd.h"

#include "report/core/PropertyRegistry.h"
#include "report/core/Rounding.h"
#include "report/engine/rpDMPClass.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpClass_wizard.h"
#include "report/model/rpDsgnIntf.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpRes.h"
#include "report/model/ui/rpClass_dialogcontrol.h"

#include <QAction>
#include <QButtonGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

// The tag of the fixed tools (select, hand, zoom, text, format, band menu).
constexpr int kFixedToolTag = 1000;

// CreateObjectsToolbar gives each of these the shared tag kFixedToolTag, and UpdateObjectsToolbar
// uses that tag to keep them shown on report and dot-matrix pages.
const char* const kFixedTools[] = {"ObjectSelectB", "HandToolB", "ZoomToolB", "TextToolB", "FormatToolB",
                                   "ObjectBandB"};

// A vertical band's item in the band menu: its kind plus this.
constexpr int kVerticalBandTag = 100;

// The band menu's items with their tags: every kind of band, and the vertical kinds.
const std::pair<const char*, int> kBandItems[] = {
    {"ReportTitleMI", bnReportTitle},
    {"ReportSummaryMI", bnReportSummary},
    {"PageHeaderMI", bnPageHeader},
    {"PageFooterMI", bnPageFooter},
    {"HeaderMI", bnHeader},
    {"FooterMI", bnFooter},
    {"MasterDataMI", bnMasterData},
    {"DetailDataMI", bnDetailData},
    {"SubdetailDataMI", bnSubdetailData},
    {"Data4levelMI", bnData4},
    {"Data5levelMI", bnData5},
    {"Data6levelMI", bnData6},
    {"GroupHeaderMI", bnGroupHeader},
    {"GroupFooterMI", bnGroupFooter},
    {"ChildMI", bnChild},
    {"ColumnHeaderMI", bnColumnHeader},
    {"ColumnFooterMI", bnColumnFooter},
    {"OverlayMI", bnOverlay},
    {"HeaderMI1", kVerticalBandTag + bnHeader},
    {"FooterMI1", kVerticalBandTag + bnFooter},
    {"MasterDataMI1", kVerticalBandTag + bnMasterData},
    {"DetailDataMI1", kVerticalBandTag + bnDetailData},
    {"SubdetailDataMI1", kVerticalBandTag + bnSubdetailData},
    {"GroupHeaderMI1", kVerticalBandTag + bnGroupHeader},
    {"GroupFooterMI1", kVerticalBandTag + bnGroupFooter},
    {"ChildMI1", kVerticalBandTag + bnChild},
};

// The band items that a page offers once only.
const std::pair<const char*, TrpBandNumber> kSingleBands[] = {
    {"ReportTitleMI", bnReportTitle},   {"ReportSummaryMI", bnReportSummary}, {"PageHeaderMI", bnPageHeader},
    {"PageFooterMI", bnPageFooter},     {"ColumnHeaderMI", bnColumnHeader},   {"ColumnFooterMI", bnColumnFooter}};

// A component counts as a container when its style has the csContainer bit set. InsertObject only
// offers new objects to such components.
bool IsContainer(const TrpComponent* object)
{
    return (object->rpComponentStyle() & SetBit(csContainer)) != 0;
}

// The text a button or menu item shows for an entry: its hint resource, or the class's
// description.
QString EntryHint(const TrpObjectItem& item)
{
    // An entry's own hint resource comes first. A category entry, which has no class, shows its
    // category name. Otherwise the text is the description of a fresh instance of the class.
    if (!item.ButtonHint.isEmpty())
        return GetResourcesInstance().Get(item.ButtonHint);
    if (item.ClassRef == nullptr)
        return item.CategoryName;
    // The instance exists only to read its description and is deleted on return. If the class
    // can't be created by name, its name is shown instead.
    const std::unique_ptr<TrpComponent> probe = TrpComponent::CreateByName(item.ClassRef->Name);
    return probe != nullptr ? probe->GetDescription() : item.ClassRef->Name;
}

// The entry's own bitmap comes first, then the shared object image at ButtonImageIndex. The icon
// is empty when neither gives an image.
QIcon EntryIcon(const TrpObjectItem& item)
{
    if (!item.ButtonBmp.isNull())
        return QIcon(QPixmap::fromImage(item.ButtonBmp));
    const QImage image = ObjectImage(item.ButtonImageIndex);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The categories that decide where an entry's button shows: its own, or for a category
// button those of the first object entry of that category (none when no entry names it).
TrpObjectCategories CategoriesOf(const TrpObjectCollection& registry, int index)
{
    // For example, a category button whose name is used by two object entries takes the Category
    // of whichever of them comes first in registry order.
    const TrpObjectItem& item = registry.Items(index);
    if (item.ClassRef != nullptr)
        return item.Category;
    for (int i = 0; i < registry.Count(); ++i) {
        const TrpObjectItem& other = registry.Items(i);
        if (other.ClassRef != nullptr && other.CategoryName == item.CategoryName)
            return other.Category;
    }
    // Zero sets no category bit, so UpdateObjectsToolbar hides such a button on every kind of
    // page.
    return 0;
}

// On dot-matrix pages a category menu lists only entries that pass this test: dialog components,
// and the two cross view classes matched by name.
bool NamedOrDialogComponent(const ScriptClassInfo& info)
{
    return info.InheritsFrom(TrpDialogComponent::Class()) || info.Name == QLatin1String("TrpCrossView") ||
           info.Name == QLatin1String("TrpDBCrossView");
}

} // namespace

// --- building

void TrpDesignerForm::CreateObjectsToolbar()
{
    QToolBar* bar = ToolBar(QStringLiteral("ObjectsTB1"));
    // Being exclusive, checking any tool or object button unchecks the others, so at most one of
    // them is down.
    auto* group = new QButtonGroup(this);
    group->setObjectName(QStringLiteral("ObjectsGroup"));
    group->setExclusive(true);
    for (const char* name : kFixedTools) {
        auto* button = qobject_cast<QToolButton*>(Control(QString::fromLatin1(name)));
        // All fixed tools share one tag, while object buttons carry their registry index.
        // UpdateObjectsToolbar tells the two apart by this.
        button->setProperty("tag", kFixedToolTag);
        // The tools show object images: select 0, band 1, hand 27, zoom 28, text 29, format 30.
        static const std::pair<const char*, int> kImages[] = {{"ObjectSelectB", 0}, {"ObjectBandB", 1},
                                                              {"HandToolB", 27},    {"ZoomToolB", 28},
                                                              {"TextToolB", 29},    {"FormatToolB", 30}};
        // The icon is replaced only when the matching object image exists, so a missing image
        // keeps the button's existing icon.
        for (const auto& [tool, image] : kImages) {
            if (button->objectName() == QLatin1String(tool) && !ObjectImage(image).isNull())
                button->setIcon(QIcon(QPixmap::fromImage(ObjectImage(image))));
        }
        // Only checkable fixed tools join the exclusive group; any other tool stays out of it.
        if (button->isCheckable())
            group->addButton(button);
    }
    // These three are enabled unconditionally here. UpdateObjectsToolbar later enables the select
    // button only while a page is shown.
    for (const char* name : {"ObjectSelectB", "FormatToolB", "ObjectBandB"})
        Control(QString::fromLatin1(name))->setEnabled(true);
    SetDown(QStringLiteral("ObjectSelectB"), true);

    // Object entries without a category first, then the category buttons that some object
    // entry names, each in registry order.
    const TrpObjectCollection& registry = GetObjectRegistry();
    // Each button's tag holds its registry index, which ObjectsButtonClick reads back to find the
    // entry. The click handler runs inside Guard with the button as sender.
    const auto addButton = [&](int index) {
        const TrpObjectItem& item = registry.Items(index);
        auto* button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("ObjectButton%1").arg(index));
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setIcon(EntryIcon(item));
        button->setToolTip(EntryHint(item));
        button->setProperty("tag", index);
        bar->addWidget(button);
        group->addButton(button);
        connect(button, &QToolButton::clicked, this, [this, button] { Guard([&] { ObjectsButtonClick(button); }); });
    };
    // First pass: object entries that have no category get a button of their own. Object entries
    // that have a category get no button and are reached through their category's menu.
    for (int i = 0; i < registry.Count(); ++i) {
        const TrpObjectItem& item = registry.Items(i);
        if (item.ClassRef != nullptr && item.CategoryName.isEmpty())
            addButton(i);
    }
    // Second pass: category entries get a button only when some object entry names their category,
    // so a category button never opens an empty menu.
    for (int i = 0; i < registry.Count(); ++i) {
        const TrpObjectItem& item = registry.Items(i);
        if (item.ClassRef != nullptr)
            continue;
        bool named = false;
        for (int j = 0; j < registry.Count() && !named; ++j)
            named = registry.Items(j).ClassRef != nullptr && registry.Items(j).CategoryName == item.CategoryName;
        if (named)
            addButton(i);
    }

    // The wizards that want a button of their own.
    QToolBar* extra = ToolBar(QStringLiteral("ExtraToolsTB"));
    // Only wizards flagged IsToolbarWizard get a button on the extra tool bar. Their tag is the
    // wizard registry index.
    const TrpWizardCollection& wizards = GetWizardRegistry();
    for (int i = 0; i < wizards.Count(); ++i) {
        const TrpWizardItem& item = wizards.Items(i);
        if (!item.IsToolbarWizard)
            continue;
        auto* button = new QToolButton(extra);
        button->setObjectName(QStringLiteral("WizardB%1").arg(i));
        button->setAutoRaise(true);
        button->setFixedSize(22, 22);
        button->setProperty("tag", i);
        // The wizard's own bitmap comes first. Otherwise the MainButtonImages entry is used, but
        // only when ButtonImageIndex is within that list; with neither, the button has no icon.
        QImage image = item.ButtonBmp;
        if (image.isNull() && item.ButtonImageIndex >= 0 &&
            item.ButtonImageIndex < static_cast<int>(MainButtonImages().size()))
            image = MainButtonImages()[static_cast<size_t>(item.ButtonImageIndex)];
        if (!image.isNull())
            button->setIcon(QIcon(QPixmap::fromImage(image)));
        // A wizard is created here only to read its tooltip text and is destroyed at the end of
        // the if.
        if (const std::unique_ptr<TrpCustomWizard> wizard = CreateWizard(item.ClassRef, this))
            button->setToolTip(wizard->GetDescription());
        extra->addWidget(button);
        // The class name is captured by value, so each click creates a fresh wizard instead of
        // keeping the registry item or a wizard alive.
        const QString className = item.ClassRef;
        connect(button, &QToolButton::clicked, this, [this, className] {
            Guard([&] {
                const std::unique_ptr<TrpCustomWizard> wizard = CreateWizard(className, this);
                // The design is marked modified only when Execute reports success.
                if (wizard != nullptr && wizard->Execute())
                    SetModified(true);
            });
        });
    }
    // The extra tool bar is given a fixed size only when at least one wizard button was added.
    if (!extra->actions().isEmpty())
        extra->setFixedSize(27, 27);
}

// --- page switches and tools

void TrpDesignerForm::UpdateObjectsToolbar()
{
    QToolBar* bar = ToolBar(QStringLiteral("ObjectsTB1"));
    auto* select = qobject_cast<QToolButton*>(Control(QStringLiteral("ObjectSelectB")));
    if (bar == nullptr || select == nullptr)
        return;
    // Checking select and calling SelectToolBClick puts the workspace back on the select tool and
    // drops any pending insertion before the buttons are filtered.
    select->setEnabled(Page() != nullptr);
    select->setChecked(true);
    SelectToolBClick(select);
    const bool dialogPage = IsDialogPageShown();
    const bool dataPage = IsDataPageShown();
    // A dot-matrix page is tested separately: reportPage excludes it, so it is filtered by ctDMP
    // and not by ctReport.
    const bool dotMatrixPage = dynamic_cast<TrpDMPPage*>(Page()) != nullptr;
    const bool reportPage = IsReportPageShown() && !dotMatrixPage;
    const TrpObjectCollection& registry = GetObjectRegistry();
    for (QAction* action : bar->actions()) {
        QWidget* widget = bar->widgetForAction(action);
        // Actions without a widget are skipped. The select button is skipped as well, so its
        // visibility never changes here.
        if (widget == nullptr || widget == select)
            continue;
        // Separators go with the fixed tools.
        const QVariant tagValue = widget->property("tag");
        // A widget without a tag property is treated like a fixed tool.
        const int tag = tagValue.isValid() ? tagValue.toInt() : kFixedToolTag;
        const bool fixed = tag == kFixedToolTag;
        TrpObjectCategories categories = 0;
        // A tag outside the registry range, other than the fixed one, leaves categories at zero,
        // so that widget is hidden.
        if (!fixed && tag >= 0 && tag < registry.Count())
            categories = CategoriesOf(registry, tag);
        // Category c corresponds to bit 1u << c of the mask.
        const auto in = [&](TrpObjectCategory category) { return (categories & (1u << category)) != 0; };
        bool visible = false;
        // On dialog pages only ctDialog entries show and the fixed tools are hidden. Dot-matrix
        // pages show fixed tools plus ctDMP entries, and report pages fixed tools plus ctReport
        // entries. Data pages show ctData entries only. With no recognised page, everything here
        // is hidden.
        if (dialogPage)
            visible = in(ctDialog);
        else if (dotMatrixPage)
            visible = fixed || in(ctDMP);
        else if (reportPage)
            visible = fixed || in(ctReport);
        else if (dataPage)
            visible = in(ctData);
        action->setVisible(visible);
    }
}

// The sender is ignored. The tool follows whichever tool button is checked, tested in the order
// hand, zoom, text, format. If none of them is checked the tool is select. Every call also clears
// any pending insertion.
void TrpDesignerForm::SelectToolBClick(QObject*)
{
    const auto down = [&](const char* name) {
        auto* button = qobject_cast<QToolButton*>(Control(QString::fromLatin1(name)));
        return button != nullptr && button->isChecked();
    };
    TrpDesignTool tool = dtSelect;
    if (down("HandToolB"))
        tool = dtHand;
    else if (down("ZoomToolB"))
        tool = dtZoom;
    else if (down("TextToolB"))
        tool = dtText;
    else if (down("FormatToolB"))
        tool = dtFormat;
    FWorkspace->SetTool(tool);
    FWorkspace->SetInsertion(nullptr, 0, 0, 0);
}

// --- objects

void TrpDesignerForm::ObjectsButtonClick(QObject* sender)
{
    if (Page() == nullptr || sender == nullptr)
        return;
    const TrpObjectCollection& registry = GetObjectRegistry();
    // The tag is a registry index. An index out of range returns without touching the workspace.
    const int index = sender->property("tag").toInt();
    if (index < 0 || index >= registry.Count())
        return;
    // The workspace returns to select and any earlier insertion is cleared before a new one is
    // armed.
    FWorkspace->SetTool(dtSelect);
    FWorkspace->SetInsertion(nullptr, 0, 0, 0);
    const TrpObjectItem& item = registry.Items(index);
    if (item.ClassRef != nullptr) {
        // A class not found in PropertyRegistry arms nothing, and the insertion stays cleared.
        const RegisteredClass* cls = PropertyRegistry::Global().Find(*item.ClassRef);
        if (cls == nullptr)
            return;
        // A new object takes the size its class gives a fresh instance.
        double width = 0;
        double height = 0;
        // The probe has no owner and uses the entry's flags; it is deleted at the end of the if.
        if (const std::unique_ptr<TrpComponent> probe(TrpComponent::CreateForDesign(*cls, nullptr, item.Flags));
            probe != nullptr) {
            width = probe->Width();
            height = probe->Height();
        }
        // The default size is used only when both dimensions are zero. A probe with width 0 and
        // height 30 keeps exactly those values.
        if (width == 0 && height == 0) {
            width = GetDefaultObjectSize().width();
            height = GetDefaultObjectSize().height();
        }
        // Nothing is created yet. InsertObject creates the object when the workspace fires
        // OnInsert.
        FWorkspace->SetInsertion(item.ClassRef, width, height, item.Flags);
        return;
    }
    // A category: its objects in a menu at the button's top-right corner.
    auto* popup = findChild<QMenu*>(QStringLiteral("ObjectsPopup"));
    popup->clear();
    const bool dotMatrixPage = dynamic_cast<TrpDMPPage*>(Page()) != nullptr;
    // The category's object entries are listed in registry order, each tagged with its registry
    // index. Triggering one re-enters this method with the action as sender and takes the object
    // branch above.
    for (int i = 0; i < registry.Count(); ++i) {
        const TrpObjectItem& entry = registry.Items(i);
        if (entry.ClassRef == nullptr || entry.CategoryName != item.CategoryName)
            continue;
        if (dotMatrixPage && !NamedOrDialogComponent(*entry.ClassRef))
            continue;
        QAction* action = popup->addAction(EntryIcon(entry), EntryHint(entry));
        action->setProperty("tag", i);
        connect(action, &QAction::triggered, this, [this, action] { Guard([&] { ObjectsButtonClick(action); }); });
    }
    // The menu opens at the sender's top-right corner, mapped to global coordinates. Only widget
    // senders open it.
    if (auto* button = qobject_cast<QWidget*>(sender))
        popup->popup(button->mapToGlobal(QPoint(button->width(), 0)));
}

// The first entry whose class name and flags both match exactly is used. The method returns true
// only when a button or menu item for it was triggered.
bool TrpDesignerForm::PressObjectButton(const QString& className, uint16_t flags)
{
    const TrpObjectCollection& registry = GetObjectRegistry();
    int index = -1;
    for (int i = 0; i < registry.Count() && index < 0; ++i) {
        const TrpObjectItem& item = registry.Items(i);
        if (item.ClassRef != nullptr && item.ClassRef->Name == className && item.Flags == flags)
            index = i;
    }
    if (index < 0 || Page() == nullptr)
        return false;
    QToolBar* bar = ToolBar(QStringLiteral("ObjectsTB1"));
    // This finds a visible tool bar button carrying the given registry index. Fixed tools are
    // excluded even if the index equals their tag.
    const auto shownButton = [&](int tag) -> QToolButton* {
        for (QAction* action : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
            if (button != nullptr && action->isVisible() && button->property("tag").toInt() == tag &&
                button->property("tag").isValid() && tag != kFixedToolTag)
                return button;
        }
        return nullptr;
    };
    // When the entry has its own visible button, clicking it goes through ObjectsButtonClick as a
    // user click would.
    if (QToolButton* button = shownButton(index)) {
        button->click();
        return true;
    }
    // Otherwise the first category entry with that name is clicked, which fills and opens the
    // menu. The item with the entry's index is then triggered and the menu closed. If that
    // category button is hidden, the method fails.
    const QString category = registry.Items(index).CategoryName;
    for (int i = 0; i < registry.Count() && !category.isEmpty(); ++i) {
        if (registry.Items(i).ClassRef != nullptr || registry.Items(i).CategoryName != category)
            continue;
        QToolButton* button = shownButton(i);
        if (button == nullptr)
            return false;
        button->click();
        auto* popup = findChild<QMenu*>(QStringLiteral("ObjectsPopup"));
        for (QAction* action : popup->actions()) {
            if (action->property("tag").toInt() == index) {
                popup->close();
                action->trigger();
                return true;
            }
        }
        popup->close();
        return false;
    }
    return false;
}

void TrpDesignerForm::InsertObject()
{
    const TrpInsertion insertion = FWorkspace->Insertion();
    // If CheckOp for drDontInsertObject fails, or the insertion's top is negative, the insertion
    // is dropped and the select button is pressed again.
    if (!CheckOp(drDontInsertObject) || insertion.Top < 0) {
        FWorkspace->SetInsertion(nullptr, 0, 0, 0);
        SetDown(QStringLiteral("ObjectSelectB"), true);
        return;
    }
    TrpComponent* page = Page();
    // These returns leave the insertion armed, unlike the case above.
    if (page == nullptr || insertion.ComponentClass == nullptr || (insertion.Width == 0 && insertion.Height == 0))
        return;
    const RegisteredClass* cls = PropertyRegistry::Global().Find(*insertion.ComponentClass);
    if (cls == nullptr)
        return;
    // The new object is created with the current page as its owner and with the flags the
    // insertion was armed with.
    TrpComponent* made = TrpComponent::CreateForDesign(*cls, page, insertion.Flags);
    if (made == nullptr)
        return;
    made->SetBounds(insertion.Left, insertion.Top, insertion.Width, insertion.Height);
    made->CreateUniqueName();

    // Lines are drawn one after another; any other object ends the insertion.
    if (!insertion.ComponentClass->InheritsFrom(TrpCustomLineView::Class())) {
        FWorkspace->SetInsertion(nullptr, 0, 0, 0);
        // When the text tool is down it stays down after the insertion, and select is not pressed.
        auto* text = qobject_cast<QToolButton*>(Control(QStringLiteral("TextToolB")));
        if (text == nullptr || !text->isChecked())
            SetDown(QStringLiteral("ObjectSelectB"), true);
    }
    // Memos take the sample settings, and on data pages they are switched out of Wysiwyg.
    if (auto* memo = dynamic_cast<TrpCustomMemoView*>(made)) {
        ApplySample(*memo);
        if (IsDataPageShown())
            memo->Wysiwyg = false;
    }

    // The first existing container that encloses the new bounds is asked to take the object.
    TrpComponent* container = nullptr;
    // Containment is checked in absolute coordinates. For example, a container at 100,50 of size
    // 200x100 encloses bounds at 120,60 of size 50x30, since 170 <= 300 and 90 <= 150.
    for (const QPointer<TrpComponent>& object : Objects()) {
        TrpComponent* c = object.data();
        if (c == nullptr || c == made || !IsContainer(c))
            continue;
        const double left = c->AbsLeft();
        const double top = c->AbsTop();
        if (insertion.Left >= left && insertion.Top >= top && insertion.Left + insertion.Width <= left + c->Width() &&
            insertion.Top + insertion.Height <= top + c->Height()) {
            container = c;
            break;
        }
    }
    // The object joins the form's object list only when no container encloses it or the enclosing
    // container's ContainerAdd returns false.
    if (container == nullptr || !container->ContainerAdd(made))
        Objects().emplace_back(made);
    // The selection becomes the new object alone before InsertedObject and the band layout run.
    SelectedObjects().clear();
    SelectedObjects().emplace_back(made);
    InsertedObject(made);
    // The object sits in its band before the change is recorded (and before another page shows).
    FWorkspace->AdjustBands(true);

    if (auto* subreport = dynamic_cast<TrpSubreport*>(made)) {
        // The subreport's own page, made as New Page makes one, is shown at once.
        TrpReport* report = Report();
        // The subreport's page follows the report kind: a dot-matrix page for a dot-matrix report,
        // an ordinary report page otherwise.
        TrpReportPage* newPage = report->DotMatrixReport ? new TrpDMPPage(report) : new TrpReportPage(report);
        newPage->CreateUniqueName();
        newPage->SetDefaults();
        subreport->SetPage(newPage);
        // The pages are reloaded with the index of the report's last page.
        ReloadPages(report->PagesCount() - 1);
        SetModified(true);
    } else {
        SetModified(true);
        const bool dialogObject = dynamic_cast<TrpDialogControl*>(made) != nullptr ||
                                  dynamic_cast<TrpDialogComponent*>(made) != nullptr;
        // Editing right after insertion is skipped for dialog controls and dialog components.
        if (FEditAfterInsert && !dialogObject)
            EditSelectedObject();
    }
    FWorkspace->raise();
}

// --- bands

void TrpDesignerForm::ObjectBandBClick()
{
    // The band menu opens at the band button's top-right corner, and only while a page is shown.
    auto* popup = findChild<QMenu*>(QStringLiteral("BandsPopup"));
    QWidget* button = Control(QStringLiteral("ObjectBandB"));
    if (popup == nullptr || button == nullptr || Page() == nullptr)
        return;
    popup->popup(button->mapToGlobal(QPoint(button->width(), 0)));
}

// This runs on the menu's aboutToShow, so its enabled states are recomputed each time the menu
// opens.
void TrpDesignerForm::BandsPopupPopup()
{
    auto* popup = findChild<QMenu*>(QStringLiteral("BandsPopup"));
    if (popup == nullptr)
        return;
    // Every band item is offered, but the bands a page holds once that it holds already.
    for (QAction* item : popup->actions())
        item->setEnabled(true);
    if (auto* vertical = popup->findChild<QMenu*>(QStringLiteral("VerticalbandsMI"))) {
        for (QAction* item : vertical->actions())
            item->setEnabled(true);
    }
    TrpComponent* page = Page();
    if (page == nullptr)
        return;
    // A single band counts as present when some child of the page has exactly that band number's
    // script class. Classes are compared by identity, so subclasses don't count.
    for (const auto& [name, tag] : kSingleBands) {
        const ScriptClassInfo* cls = BandClassOfNumber(tag);
        bool present = false;
        for (TrpComponent* child : page->Objects())
            present = present || &child->ScriptClass() == cls;
        // Only top-level menu items are disabled; the vertical submenu has no single bands.
        for (QAction* item : popup->actions()) {
            if (item->objectName() == QLatin1String(name))
                item->setEnabled(!present);
        }
    }
}

// Tags come from kBandItems. For example, HeaderMI1 carries kVerticalBandTag + bnHeader, so tag %
// kVerticalBandTag gives bnHeader and tag >= kVerticalBandTag makes the band vertical.
void TrpDesignerForm::InsertBandClick(QObject* sender)
{
    TrpComponent* page = Page();
    if (page == nullptr || sender == nullptr)
        return;
    const int tag = sender->property("tag").toInt();
    const ScriptClassInfo* info = BandClassOfNumber(tag % kVerticalBandTag);
    const RegisteredClass* cls = info != nullptr ? PropertyRegistry::Global().Find(*info) : nullptr;
    if (cls == nullptr)
        return;
    auto* band = dynamic_cast<TrpBand*>(TrpComponent::CreateForDesign(*cls, page, 0));
    if (band == nullptr)
        return;
    band->CreateUniqueName();
    band->Vertical = tag >= kVerticalBandTag;

    // The band's size: 0.6 cm, 0.3 inch, 20 pixels or one character line.
    static const double kSizes[] = {22.68, 28.8, 20, 17};
    // FUnits indexes kSizes, so it must lie in 0..3.
    const double size = kSizes[FUnits];
    if (band->Vertical) {
        band->SetLeft(size);
        band->SetWidth(size);
    } else {
        double top = 10000; // the band layout moves it to the end
        // With free placement, the band goes below the lowest horizontal band plus the band header
        // plus 4, rounded to a whole number of grid steps. For example, bottom 120, header 18 and
        // grid 8 give 142 / 8 = 17.75, which becomes 18 steps and a top of 144. A grid of zero or
        // less uses steps of 1.
        if (FWorkspace->FreeBandsPlacement()) {
            double bottom = 0;
            for (TrpComponent* child : page->Objects()) {
                auto* other = dynamic_cast<TrpBand*>(child);
                if (other != nullptr && other != band && !other->Vertical)
                    bottom = std::max(bottom, other->Top() + other->Height());
            }
            const double step = FWorkspace->GridY() > 0 ? FWorkspace->GridY() : 1;
            top = RoundTo8Decimals(RoundHalfEven((bottom + FWorkspace->BandHeader() + 4) / step) * step);
        }
        band->SetTop(top);
        band->SetHeight(size);
    }
    // Bands join the form's object list directly and are never offered to containers.
    Objects().emplace_back(band);
    SelectedObjects().clear();
    SelectedObjects().emplace_back(band);
    // The band layout is run before the change is marked and the selection is announced.
    FWorkspace->AdjustBands(true);
    SetModified(true);
    SelectionChanged(nullptr);
    // After a band insert the select tool is restored, and SelectToolBClick clears any pending
    // object insertion.
    SetDown(QStringLiteral("ObjectSelectB"), true);
    SelectToolBClick(Control(QStringLiteral("ObjectSelectB")));
    if (FEditAfterInsert)
        EditSelectedObject();
}

// --- connections

void TrpDesignerForm::ConnectObjectTools()
{
    // The workspace fires OnInsert to create whatever ObjectsButtonClick armed.
    FWorkspace->OnInsert = [this](TrpDesignerWorkspace*) { Guard([this] { InsertObject(); }); };
    ConnectFormatTools();
    // The band button is excluded here because its click opens the band menu instead of choosing a
    // tool.
    for (const char* name : {"ObjectSelectB", "HandToolB", "ZoomToolB", "TextToolB", "FormatToolB"}) {
        auto* button = qobject_cast<QToolButton*>(Control(QString::fromLatin1(name)));
        connect(button, &QToolButton::clicked, this, [this, button] { Guard([&] { SelectToolBClick(button); }); });
    }
    auto* bandButton = qobject_cast<QToolButton*>(Control(QStringLiteral("ObjectBandB")));
    connect(bandButton, &QToolButton::clicked, this, [this] { Guard([this] { ObjectBandBClick(); }); });
    if (auto* popup = findChild<QMenu*>(QStringLiteral("BandsPopup"))) {
        connect(popup, &QMenu::aboutToShow, this, [this] { Guard([this] { BandsPopupPopup(); }); });
        // The vertical submenu's items are handled together with the top-level ones; their
        // distinct names keep their tags apart.
        QList<QAction*> items = popup->actions();
        if (auto* vertical = popup->findChild<QMenu*>(QStringLiteral("VerticalbandsMI")))
            items += vertical->actions();
        for (QAction* item : items) {
            // Each item is tagged by name from kBandItems. An item whose name isn't listed gets no
            // tag and no handler.
            for (const auto& [name, tag] : kBandItems) {
                if (item->objectName() != QLatin1String(name))
                    continue;
                item->setProperty("tag", tag);
                connect(item, &QAction::triggered, this, [this, item] { Guard([&] { InsertBandClick(item); }); });
            }
        }
    }
}
