// The report document: creation, clearing, its parts and the look-ups of data sets.

#include "rpClass_report.h"
#include "rpLinkedPictures.h"

#include "rpChBox.h"
#include "rpClass_bands.h"
#include "rpClass_datasets.h"
#include "rpClass_expressioncache.h"
#include "rpClass_memo.h"
#include "rpClass_pages.h"
#include "rpClass_register.h"
#include "rpRes.h"
#include "rpTaggedValues.h"
#include "rpUtils.h"

#include "report/core/PropertyRegistry.h"
#include "report/script/sc_iinterpreter_script.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <algorithm>

namespace {

// ShowReport prepares the report this long after the preview has appeared.
constexpr int kPrepareDelayMs = 50;

} // namespace

// The function-local static is built on the first call, so every caller gets the same record,
// which names TrpComponent as the ancestor.
const ScriptClassInfo& TrpReport::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpReport"), &TrpComponent::Class()};
    return info;
}

TrpReport::TrpReport()
{
    Init();
}

TrpReport::TrpReport(QObject* owner)
{
    SetOwner(owner);
    Init();
}

// Builds the parts in an order where each part's inputs already exist: the script before the
// expression cache that takes a pointer to it, then the data-set lists and styles tied to this
// report, then the engine and preview pages from the optional services. Clear runs last and gives
// the new report its empty starting state.
void TrpReport::Init()
{
    linkedPictures_ = std::make_unique<TrpLinkedPictures>();
    script_ = std::make_unique<TscScript>();
    script_->AddRTTI();
    // Format settings are applied only when the services supply a ReportFormats function.
    if (const auto& formats = ModelServices().ReportFormats)
        script_->SetFormatSettings(formats());
    expressionCache_ = std::make_unique<TrpExpressionCache>(script_.get());
    // The deferred preparation of ShowReport: once, shortly after the preview is on screen.
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    timer_->setInterval(kPrepareDelayMs);
    // The report is the connection's context object, so Qt removes the connection when the report
    // is destroyed.
    QObject::connect(timer_.get(), &QTimer::timeout, this, [this] { PrepareTimerTick(); });
    dataSets_ = std::make_unique<TrpReportDataSets>(this);
    enabledDataSets_ = std::make_unique<TrpReportDataSets>(this);
    styles_ = std::make_unique<TrpStyles>(this);
    // Dropping entries from the data-set list refreshes the designer's data tree, but only while a
    // designer is attached.
    dataSets_->OnDropped = [this] {
        if (designer_ != nullptr)
            designer_->UpdateDataTree();
    };
    const TrpModelServices& services = ModelServices();
    // Either service may be unset, which leaves engine_ or previewPages_ null. The two are linked
    // to each other only when both exist.
    if (services.CreateEngine)
        engine_ = services.CreateEngine(*this);
    if (services.CreatePreviewPages)
        previewPages_ = services.CreatePreviewPages(*this);
    if (engine_ != nullptr && previewPages_ != nullptr) {
        engine_->SetPreviewPages(previewPages_.get());
        previewPages_->SetEngine(engine_.get());
    }
    Clear();
}

TrpReport::~TrpReport()
{
    // The timer is stopped first so that no pending tick runs PrepareTimerTick during destruction.
    // The loop below ends only if deleting a page removes it from Objects().
    timer_->stop();
    // The pages first, while the lists they may reach are still whole.
    while (!Objects().empty())
        delete Objects().back();
    // The preview and designer are only pointed to, not owned. Their back pointers are reset to
    // null so that they no longer reach this report.
    if (preview_ != nullptr)
        preview_->report_ = nullptr;
    if (designer_ != nullptr)
        designer_->report_ = nullptr;
}

QString TrpReport::GetDescription() const
{
    return GetResourcesInstance().Get(u"obReport");
}

// Keeps errors_ sorted and free of duplicates. lower_bound finds the insertion point, and an equal
// text at that point means the error is already listed. Adding "b" to ["a","c"] inserts it between
// them, while adding "c" again changes nothing.
void TrpReport::AddError(const QString& error)
{
    const auto at = std::lower_bound(errors_.begin(), errors_.end(), error);
    if (at == errors_.end() || *at != error)
        errors_.insert(at, error);
}

void TrpReport::AddErrors(const QStringList& errors)
{
    for (const QString& error : errors)
        AddError(error);
}

// The list is assigned as a whole, so repeated calls never add duplicate names.
void TrpReport::RebuildSysVariables()
{
    sysVariables_ = {QStringLiteral("Date"),     QStringLiteral("Time"),        QStringLiteral("Page"),
                     QStringLiteral("Page#"),    QStringLiteral("TotalPages"),  QStringLiteral("TotalPages#"),
                     QStringLiteral("Line"),     QStringLiteral("Line#"),       QStringLiteral("CopyName#")};
}

void TrpReport::Clear()
{
    // Without a template first, so that no object is kept as inherited.
    SetParentReport(QString());
    // With the template detached, the base clears the report's own objects. Then every list and
    // option group is reset, and the script becomes a begin/end block with an empty line between.
    TrpComponent::Clear();
    dataSets_->Clear();
    variables_.Clear();
    styles_->Clear();
    engineOptions_.Clear();
    previewOptions_.Clear();
    printOptions_.Clear();
    reportOptions_.Clear();
    // This also empties dataSetName_, so DataSetName cannot fall back to a stale name.
    SetDataSet(nullptr);
    DotMatrixReport = false;
    ScriptLanguage = QStringLiteral("RireroRidoze");
    scriptText_ = {QStringLiteral("begin"), QString(), QStringLiteral("end.")};
    RebuildSysVariables();
    OnRunDialogs.clear();
    OnStartReport.clear();
    OnStopReport.clear();
}

// While the report is being written with StoreInDFM off, fakeScriptText_ is returned in place of
// the real script, so the file receives that list. In every other case the result is scriptText_.
const QStringList& TrpReport::ScriptText() const
{
    return IsWriting() && !StoreInDFM ? fakeScriptText_ : scriptText_;
}

// A null argument only empties the styles. Otherwise the given set is copied into the report's own
// styles first, and Apply then works on that copy.
void TrpReport::SetStyles(const TrpStyles* styles)
{
    if (styles == nullptr) {
        styles_->Clear();
        return;
    }
    styles_->Assign(*styles);
    styles_->Apply();
}

TrpComponent* TrpReport::Pages(int index) const
{
    // Any index outside 0 to PagesCount()-1 yields null instead of failing, for example Pages(-1)
    // or Pages(PagesCount()).
    if (index < 0 || index >= PagesCount())
        return nullptr;
    return Objects()[static_cast<size_t>(index)];
}

// A different preview that was set before is detached first: its back pointer and page set are
// reset. Setting the same preview again skips that step and runs Init again. A null preview also
// forgets previewForm_.
void TrpReport::SetPreview(TrpCustomPreview* preview)
{
    if (preview_ != nullptr && preview_ != preview) {
        preview_->report_ = nullptr;
        preview_->SetPreviewPages(nullptr);
    }
    preview_ = preview;
    if (preview == nullptr) {
        previewForm_ = nullptr;
        return;
    }
    preview->report_ = this;
    preview->SetPreviewPages(previewPages_.get());
    preview->Init();
}

void TrpReport::SetDesigner(TrpCustomDesigner* designer)
{
    designer_ = designer;
}

// --- the report's own data set

TrpDataSet* TrpReport::DataSet() const
{
    // The cast yields null when nothing is bound and also when the stored component is not a
    // TrpDataSet.
    return dynamic_cast<TrpDataSet*>(dataSet_.data());
}

void TrpReport::SetDataSet(TrpDataSet* dataSet)
{
    dataSet_ = dataSet;
    // The user name is recorded together with the binding, because DataSetName falls back to it
    // whenever the bound pointer reads as null.
    dataSetName_ = dataSet != nullptr ? dataSet->UserName() : QString();
}

QString TrpReport::DataSetName() const
{
    const TrpDataSet* bound = DataSet();
    // The live data set's current user name wins, so renaming a bound data set shows up here.
    // Without a bound data set, the name last set or bound is returned.
    return bound != nullptr ? bound->UserName() : dataSetName_;
}

void TrpReport::SetDataSetName(const QString& name)
{
    dataSetName_ = name;
    // The name is kept even when no data set is found, so DataSetName still returns what was set.
    dataSet_ = FindDataSet(nullptr, name);
}

// --- data-set look-ups

TrpComponent* TrpReport::FindReportDataSet(TrpComponent* dataSet, const QString& name) const
{
    // An empty name returns null, not even the caller's fallback.
    if (name.isEmpty())
        return nullptr;
    // The report's own lists first, so that two reports (two frames, two tests) may each have
    // a data set of the same user name.
    for (const TrpReportDataSets* list : {dataSets_.get(), enabledDataSets_.get()}) {
        // dataSets_ is searched before enabledDataSets_, so a name found in both lists resolves to
        // the entry in dataSets_.
        if (const TrpDataSetItem* item = list->Find(name))
            return item->DataSet();
    }
    // With the global list off, a name missing from both lists returns the caller's fallback
    // unchanged. With it on, the global list decides, given this report and the fallback cast to a
    // data set (null if it is not one).
    if (!engineOptions_.UseGlobalDataSetList)
        return dataSet;
    return TrpGlobalDataSetList::Instance().Find(name, this, dynamic_cast<TrpDataSet*>(dataSet));
}

TrpDataSet* TrpReport::GetDataset(const QString& alias) const
{
    // Only dataSets_ is searched here, unlike FindReportDataSet, which also searches
    // enabledDataSets_ and the global list.
    const TrpDataSetItem* item = dataSets_->Find(alias);
    return item != nullptr ? item->DataSet() : nullptr;
}

QString TrpReport::GetAlias(const TrpDataSet* dataSet) const
{
    if (dataSet == nullptr)
        return QString();
    // A data set outside dataSets_ gets the clDSNotIncl resource text instead of its user name.
    // Null gives an empty string.
    if (dataSets_->Find(dataSet) != nullptr)
        return dataSet->UserName();
    return GetResourcesInstance().Get(u"clDSNotIncl");
}

void TrpReport::GetDatasetAndField(const QString& complexName, TrpDataSet*& dataSet, QString& field) const
{
    dataSet = nullptr;
    field.clear();
    // The input has the form Alias."Field". Without a ." mark, dataSet stays null and field stays
    // empty.
    const qsizetype mark = complexName.indexOf(QLatin1String(".\""));
    if (mark < 0)
        return;
    // For Customers."Name" (16 characters) the mark is at 9, so the alias is "Customers" and the
    // field is mid(11, 16-9-3 = 4), which is "Name". An alias not in dataSets_ still yields the
    // field, with a null data set.
    dataSet = GetDataset(complexName.left(mark));
    // The text between the mark and the last character (the closing quote).
    field = complexName.mid(mark + 2, complexName.size() - mark - 3);
}

void TrpReport::GetDataSetList(QStringList& names, std::vector<TrpDataSet*>& dataSets, bool onlyDatabases) const
{
    names.clear();
    dataSets.clear();
    // DropGone runs before the loop. The loop also skips any item whose data set reads as null.
    dataSets_->DropGone();
    for (int i = 0; i < dataSets_->Count(); ++i) {
        TrpDataSet* dataSet = dataSets_->Items(i)->DataSet();
        // With onlyDatabases set, TrpUserDataSet and classes derived from it are left out. names
        // and dataSets stay parallel, index for index.
        if (dataSet == nullptr || (onlyDatabases && dataSet->ScriptClass().InheritsFrom(TrpUserDataSet::Class())))
            continue;
        names.append(dataSet->UserName());
        dataSets.push_back(dataSet);
    }
}

void TrpReport::GetActiveDataSetList(QStringList& names, std::vector<TrpDataSet*>& dataSets) const
{
    // With the global list on, the usable global data sets replace the report's own list.
    // Otherwise enabledDataSets_ is listed, skipping null entries, and there is no DropGone pass
    // before it.
    if (engineOptions_.UseGlobalDataSetList) {
        TrpGlobalDataSetList::Instance().GetUsable(names, dataSets);
        return;
    }
    names.clear();
    dataSets.clear();
    for (int i = 0; i < enabledDataSets_->Count(); ++i) {
        TrpDataSet* dataSet = enabledDataSets_->Items(i)->DataSet();
        if (dataSet == nullptr)
            continue;
        names.append(dataSet->UserName());
        dataSets.push_back(dataSet);
    }
}

void TrpReport::CheckDataPage()
{
    const std::vector<TrpComponent*> all = AllObjects();
    // Nothing happens when any object in AllObjects is already a data page.
    if (std::any_of(all.begin(), all.end(), [](const TrpComponent* o) { return dynamic_cast<const TrpDataPage*>(o); }))
        return;
    auto* dataPage = new TrpDataPage(this);
    // The page at the last index is moved to index 0, so the data page comes first.
    MoveObject(PagesCount() - 1, 0);
    // The page is named Data unless an object of that name already exists, in which case it gets a
    // unique name.
    if (FindObject(u"Data") == nullptr)
        dataPage->SetName(QStringLiteral("Data"));
    else
        dataPage->CreateUniqueName();
    // Dialog components left elsewhere by older files go onto the data page in a row.
    double left = 60;
    // all was taken before the data page existed, so the new page is never moved onto itself.
    // Dialog components get top 20 and lefts of 60, 124, 188 and so on.
    for (TrpComponent* object : all) {
        if (!object->ScriptClass().InheritsFrom(TrpDialogComponent::Class()))
            continue;
        object->SetParent(dataPage);
        object->SetTop(20);
        object->SetLeft(left);
        left += 64;
    }
}

// --- settings and printers

QString TrpReport::GetApplicationFolder() const
{
    // In design mode the folder is the current working directory with a trailing slash. Otherwise
    // GetModuleFolder gives it.
    if (IsDesigning())
        return QDir::currentPath() + u'/';
    return GetModuleFolder();
}

void TrpReport::SelectPrinter()
{
    // Without a SelectPrinter service nothing happens. With one, the service is given
    // printOptions_.Printer.
    if (const auto& select = ModelServices().SelectPrinter)
        select(printOptions_.Printer);
}

// --- what running the script will fill


// --- errors

void HandleReportError(TrpReport& report, const QString& message)
{
    // The engine's NewSilentMode picks one of three outcomes: a message box, a quiet entry in the
    // report's error list, or an EReportError thrown with the message.
    switch (report.EngineOptions().NewSilentMode) {
    case simMessageBoxes:
        ErrorMessageBox(message);
        return;
    case simSilent: {
        // Kept where the caller can read it. Callers that report the report's own error list
        // under the "clErrors" heading have those lines there already.
        const QString ownList = GetResourcesInstance().Get(u"clErrors") + QStringLiteral("\r\n") +
                                report.Errors().join(QStringLiteral("\r\n"));
        // With errors "a" and "b", a message made of the clErrors text, CR LF, "a", CR LF and "b"
        // is the list itself and is not added again. Any other message goes through AddError,
        // which also drops exact repeats.
        if (message != ownList)
            report.AddError(message);
        return;
    }
    case simReThrow:
        throw EReportError(message.toStdString());
    }
}

// --- registration

void TrpReport::RegisterClass(PropertyRegistry& registry)
{
    // A second call returns at once. The base class and the option, data-set, item and variable
    // classes are registered before the report's record, which refers to several of them.
    if (registry.Contains(Class()))
        return;
    TrpComponent::RegisterClass(registry);
    TrpEngineOptions::RegisterClass(registry);
    TrpPreviewOptions::RegisterClass(registry);
    TrpPrintOptions::RegisterClass(registry);
    TrpReportOptions::RegisterClass(registry);
    TrpDataSet::RegisterClass(registry);
    TrpDataSetItem::RegisterClass(registry);
    TrpStyleItem::RegisterClass(registry);
    TrpVariable::RegisterClass(registry);
    using R = TrpReport;
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpReport>(); });
    // Only TrpPage and classes derived from it are accepted as the report's children.
    c.AcceptsChild = [](const ScriptObject&, const ScriptClassInfo& child) { return child.InheritsFrom(TrpPage::Class()); };
    c.AddString(QStringLiteral("Version"), GetterOf<R>([](const R& o) { return Variant(o.Version()); }),
                SetterOf<R>([](R& o, const Variant& v) { o.SetVersion(v.ToString()); }));
    c.AddString(QStringLiteral("ParentReport"), GetterOf<R>([](const R& o) { return Variant(o.ParentReport()); }),
                SetterOf<R>([](R& o, const Variant& v) { o.SetParentReport(v.ToString()); }));
    rpreg::Reference<R, TrpDataSet>(c, "DataSet", &R::DataSet, &R::SetDataSet);
    rpreg::Str<R>(c, "DataSetName", &R::DataSetName, &R::SetDataSetName);
    // The default is then set to an empty Variant, the same marker Int and Enum use for a property
    // that is always written.
    rpreg::Bool<R>(c, "DotMatrixReport", &R::DotMatrixReport, false).Default = Variant();
    c.AddNested(QStringLiteral("EngineOptions"), TrpEngineOptions::Class(),
                [](const ScriptObject& o) -> ScriptObject* { return &const_cast<R&>(static_cast<const R&>(o)).EngineOptions(); },
                [](ScriptObject& o, ScriptObject* v) {
                    static_cast<R&>(o).SetEngineOptions(static_cast<const TrpEngineOptions&>(*v));
                });
    c.AddNested(QStringLiteral("PreviewOptions"), TrpPreviewOptions::Class(),
                [](const ScriptObject& o) -> ScriptObject* { return &const_cast<R&>(static_cast<const R&>(o)).PreviewOptions(); },
                [](ScriptObject& o, ScriptObject* v) {
                    static_cast<R&>(o).SetPreviewOptions(static_cast<const TrpPreviewOptions&>(*v));
                });
    c.AddNested(QStringLiteral("PrintOptions"), TrpPrintOptions::Class(),
                [](const ScriptObject& o) -> ScriptObject* { return &const_cast<R&>(static_cast<const R&>(o)).PrintOptions(); },
                [](ScriptObject& o, ScriptObject* v) {
                    static_cast<R&>(o).SetPrintOptions(static_cast<const TrpPrintOptions&>(*v));
                });
    c.AddNested(QStringLiteral("ReportOptions"), TrpReportOptions::Class(),
                [](const ScriptObject& o) -> ScriptObject* { return &const_cast<R&>(static_cast<const R&>(o)).ReportOptions(); },
                [](ScriptObject& o, ScriptObject* v) {
                    static_cast<R&>(o).SetReportOptions(static_cast<const TrpReportOptions&>(*v));
                });
    rpreg::Str<R>(c, "IniFile", &R::IniFile);
    rpreg::Bool<R>(c, "OldStyleProgress", &R::OldStyleProgress, false);
    // A script has a language: an empty name would not be written and would come back as the
    // default, so it is refused.
    c.AddString(QStringLiteral("ScriptLanguage"), GetterOf<R>([](const R& o) { return Variant(o.ScriptLanguage); }),
                SetterOf<R>([](R& o, const Variant& v) {
                    const QString language = v.ToString();
                    // A name made only of spaces also counts as empty. The throw comes before the
                    // assignment, so the report keeps its previous language.
                    if (language.trimmed().isEmpty())
                        RaiseInvalidPropertyValue(u"ScriptLanguage", language);
                    o.ScriptLanguage = language;
                }));
    // Writing goes through the ScriptText getter, so with StoreInDFM off the stored text is
    // fakeScriptText_.
    rpreg::Lines<R>(c, "ScriptText", &R::ScriptText, &R::SetScriptText);
    rpreg::Bool<R>(c, "ShowProgress", &R::ShowProgress, true);
    rpreg::Bool<R>(c, "StoreInDFM", &R::StoreInDFM, true);
    rpreg::Event<R>(c, "OnRunDialogs", &R::OnRunDialogs);
    rpreg::Event<R>(c, "OnStartReport", &R::OnStartReport);
    rpreg::Event<R>(c, "OnStopReport", &R::OnStopReport);
    rpreg::Event<R>(c, "OnReportPrint", &R::OnReportPrint);
    // "Datasets", "Variables" and "Style": each a list of items, each item's attribute text.
    c.WriteDefined = [](const ScriptObject& o, TrpValueWriter& writer) {
        auto& report = const_cast<R&>(static_cast<const R&>(o));
        // With StoreInDFM off, none of the three lists is written.
        if (!report.StoreInDFM)
            return;
        // DropGone runs on the live data-set list before that list is written.
        report.DataSets().DropGone();
        writer.WritePropName(u"Datasets");
        WriteCollectionItems(report.DataSets(), writer, &report);
        writer.WritePropName(u"Variables");
        WriteCollectionItems(report.Variables(), writer, &report);
        writer.WritePropName(u"Style");
        WriteCollectionItems(report.Styles(), writer, &report);
    };
    c.ReadDefined = [](ScriptObject& o, const QString& name, TrpValueReader& reader) {
        auto& report = static_cast<R&>(o);
        // The three names match those written above, so a saved report reads back into the same
        // lists. Any other name returns false and is left to the caller.
        if (name == u"Datasets")
            ReadCollectionItems(report.DataSets(), reader, &report);
        else if (name == u"Variables")
            ReadCollectionItems(report.Variables(), reader, &report);
        else if (name == u"Style")
            ReadCollectionItems(report.Styles(), reader, &report);
        else
            return false;
        return true;
    };
}

// TrpReport is registered last. Its own RegisterClass returns at once when its record is already
// present, so calling this twice does not register the report again.
void RegisterReportClasses(PropertyRegistry& registry)
{
    TrpDialogComponent::RegisterClass(registry);
    TrpDataSet::RegisterClass(registry);
    TrpUserDataSet::RegisterClass(registry);
    TrpCustomDBDataSet::RegisterClass(registry);
    TrpCustomDatabase::RegisterClass(registry);
    TrpFrame::RegisterClass(registry);
    TrpHighlight::RegisterClass(registry);
    TrpFormat::RegisterClass(registry);
    TrpPicture::RegisterClass(registry);
    TrpView::RegisterClass(registry);
    TrpStretcheable::RegisterClass(registry);
    TrpShapeView::RegisterClass(registry);
    TrpCustomLineView::RegisterClass(registry);
    TrpLineView::RegisterClass(registry);
    TrpPictureView::RegisterClass(registry);
    TrpCheckBoxView::RegisterClass(registry);
    TrpMemoView::RegisterClass(registry);
    TrpSysMemoView::RegisterClass(registry);
    RegisterBandClasses(registry);
    TrpPage::RegisterClass(registry);
    TrpReportPage::RegisterClass(registry);
    TrpDataPage::RegisterClass(registry);
    TrpDialogPage::RegisterClass(registry);
    TrpSubreport::RegisterClass(registry);
    TrpReport::RegisterClass(registry);
}
