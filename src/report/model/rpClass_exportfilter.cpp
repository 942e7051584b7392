/*
 * The base of every export filter: the owner constructor enters the filter in the export-filter
 * registry and the destructor takes it out again, while the TrpNoRegister constructor skips both.
 * The default export steps do nothing, and ShowModal answers OK without a dialog. RegisterClass
 * publishes the stored options as script properties. Each getter reads its member through a
 * pointer to member, and each setter converts the Variant to that member's type.
 */
#include "rpClass_exportfilter.h"

#include "rpDsgnIntf.h"

#include "report/core/PropertyRegistry.h"
#include "report/core/Services.h"
#include "rpClass_report.h"
#include "rpRes.h"

#include <QLocale>

TrpCustomExportFilter::TrpCustomExportFilter(QObject* owner) : QObject(owner)
{
    GetExportFilterRegistry().Register(this);
}

TrpCustomExportFilter::TrpCustomExportFilter(TrpNoRegister) : noRegister_(true) {}

TrpCustomExportFilter::~TrpCustomExportFilter()
{
    // Only a filter that was never entered skips Unregister.
    if (!noRegister_)
        GetExportFilterRegistry().Unregister(this);
}

int TrpCustomExportFilter::ShowModal()
{
    return mrOk;
}

void TrpCustomExportFilter::StartPage(TrpReportPage*, int32_t) {}

void TrpCustomExportFilter::FinishPage(TrpReportPage*, int32_t) {}

std::function<void()> TrpCustomExportFilter::KeepExportChoices()
{
    // Copies FileName's current value now, so running the action restores it. It also captures
    // this, so it must run before the filter is destroyed.
    return [this, kept = FileName] { FileName = kept; };
}

const ScriptClassInfo& TrpCustomExportFilter::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpCustomExportFilter"), nullptr};
    return info;
}

namespace {

template <class T>
PropertyGetter FilterGetter(T TrpCustomExportFilter::*field)
{
    // One getter for any field type: it casts the object back to the filter and wraps the member's
    // value in a Variant.
    return [field](const ScriptObject& o) { return Variant(static_cast<const TrpCustomExportFilter&>(o).*field); };
}

} // namespace

void TrpCustomExportFilter::RegisterClass(PropertyRegistry& registry)
{
    // Returns early once the class is registered, so calling it again adds no duplicate
    // properties.
    if (registry.Contains(Class()))
        return;
    RegisteredClass& c = registry.Register(Class());
    const auto boolean = [&c](const QString& name, bool TrpCustomExportFilter::*field, bool def) {
        c.AddBoolean(name, FilterGetter(field), [field](ScriptObject& o, const Variant& v) {
            static_cast<TrpCustomExportFilter&>(o).*field = v.ToBoolean();
        }, def);
    };
    const auto text = [&c](const QString& name, QString TrpCustomExportFilter::*field) {
        c.AddString(name, FilterGetter(field), [field](ScriptObject& o, const Variant& v) {
            static_cast<TrpCustomExportFilter&>(o).*field = v.ToString();
        });
    };
    boolean(QStringLiteral("ShowDialog"), &TrpCustomExportFilter::ShowDialog, true);
    text(QStringLiteral("FileName"), &TrpCustomExportFilter::FileName);
    boolean(QStringLiteral("ExportNotPrintable"), &TrpCustomExportFilter::ExportNotPrintable, false);
    boolean(QStringLiteral("UseFileCache"), &TrpCustomExportFilter::UseFileCache, true);
    text(QStringLiteral("DefaultPath"), &TrpCustomExportFilter::DefaultPath);
    boolean(QStringLiteral("ShowProgress"), &TrpCustomExportFilter::ShowProgress, true);
    boolean(QStringLiteral("OverwritePrompt"), &TrpCustomExportFilter::OverwritePrompt, false);
    c.AddFloat(QStringLiteral("CreationTime"), FilterGetter(&TrpCustomExportFilter::CreationTime),
               [](ScriptObject& o, const Variant& v) {
                   // A NaN fails both comparisons below and is refused as well.
                   const double time = v.ToDouble();
                   // A date the files can carry: none (0), or a day up to the year 9999.
                   // The value refused is said with every digit it was given: rounded to six
                   // ("2.95847e+06") it read as a day within the range.
                   if (!(time >= 0 && time <= kLastCreationTime))
                       throw EReportError(ResourceText(u"enCreationTime",
                                                       {Variant(QLocale::c().toString(time, 'g', QLocale::FloatingPointShortest))})
                                              .toStdString());
                   // Reached only for a value in range; a refused value throws first and leaves
                   // CreationTime unchanged.
                   static_cast<TrpCustomExportFilter&>(o).CreationTime = time;
               },
               0, QStringLiteral("TDateTime"));
    boolean(QStringLiteral("DataOnly"), &TrpCustomExportFilter::DataOnly, false);
}
