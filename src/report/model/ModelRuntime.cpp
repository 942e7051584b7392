#include "ModelRuntime.h"

#include "rpChBox.h"
#include "rpClass.h"
#include "rpClass_datasets.h"
#include "rpClass_exportfilter.h"
#include "rpClass_report.h"
#include "rpDrawText.h"
#include "rpDsgnIntf.h"
#include "rpFontResolver.h"
#include "rpRes.h"

#include "report/core/PropertyRegistry.h"
#include "report/core/gui/MetafileDecoder.h"
#include "report/script/sc_iconsts.h"
#include "report/script/sc_itools.h"

#include <algorithm>

namespace {

bool gInitialized = false;

void RegisterModelClasses(PropertyRegistry& registry)
{
    TrpFont::RegisterClass(registry);
    TrpComponent::RegisterClass(registry);
    TrpReportComponent::RegisterClass(registry);
    RegisterReportClasses(registry);
    TrpCustomExportFilter::RegisterClass(registry);
    // Objects outside a report find data sets by user name in the process-wide list.
    TrpComponent::SetGlobalDataSetLookup([](TrpComponent* dataSet, const QString& name, TrpComponent* report) {
        return TrpGlobalDataSetList::Instance().Find(name, report, dynamic_cast<TrpDataSet*>(dataSet));
    });
}

// A metafile's text in the face the report's own text of that font name is drawn in, made up
// as that text is where the family lacks the style.
QFont MetafileFontOfReport(const QString& face, int weight, bool italic, TrpSynthesis* synthesis)
{
    QFont font;
    try {
        const TrpFontFace resolved = ResolveReportFont(face, weight >= QFont::DemiBold, italic);
        font.setFamily(resolved.Family);
        font.setWeight(QFont::Weight(resolved.Weight));
        font.setItalic(resolved.Italic);
        if (synthesis != nullptr)
            *synthesis = resolved.Synthesis;
    } catch (const EFontNotInstalled&) {
        font.setFamily(face);
        font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
        font.setItalic(italic);
    }
    return font;
}

} // namespace

namespace ModelRuntime {

void init()
{
    if (gInitialized)
        return;
    RegisterModelClasses(PropertyRegistry::Global());
    RegisterStartupPropertyEditors();
    // Reports compile their scripts and expressions in the four languages.
    InitScriptLanguages();
    // The built-in texts reach the script engine when it first needs one of its messages, so
    // that a program's start does not read the text tables.
    SetScMessageSource([] { GetResourcesInstance().UpdateSCResources(); });
    SharedDrawText();
    SetMetafileFontHook(MetafileFontOfReport);
    // The check box in the object registry: no button of its own, image 24 of the object images.
    GetObjectRegistry().RegisterObject1(&TrpCheckBoxView::Class(), QImage(), QString(), QString(), 0,
                                        kCheckBoxObjectImage, 0);
    gInitialized = true;
}

void shutdown()
{
    if (!gInitialized)
        return;
    ClearDesignRegistries();
    gInitialized = false;
}

bool initialized()
{
    return gInitialized;
}

std::recursive_mutex& GlobalLock()
{
    static std::recursive_mutex* lock = new std::recursive_mutex; // outlives every static object
    return *lock;
}

TrpDrawText& SharedDrawText()
{
    static TrpDrawText engine; // created on first use (init), freed when the program ends
    return engine;
}

} // namespace ModelRuntime
