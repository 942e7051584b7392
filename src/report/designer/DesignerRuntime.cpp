/*
 * Starts and stops the designer's process-wide registrations. init first starts the model, model
 * UI, engine and engine UI layers, then initialises the designer's compiled resources and text
 * blocks. It then registers script templates, property editors, wizards, the palette, images and
 * standard editors, and installs the hooks through which a report opens its designer and resolves
 * inherit conflicts. gInitialized makes a repeated init or shutdown return at once. Formats holds
 * format settings built lazily from the system locale unless SetFormats supplied them.
 */
#include "DesignerRuntime.h"

#include "rpDesgnForm.h"
#include "rpDsgnImages.h"
#include "rpInheritErrorForm.h"
#include "rpDsgnIntfEditors.h"
#include "rpDsgnPalette.h"

#include "rpDsgnRegister.h"
#include "rpScriptTemplates.h"
#include "rpWizardStd.h"

#include "report/engine/EngineRuntime.h"
#include "report/engine/ui/EngineUi.h"
#include "report/model/ModelRuntime.h"
#include "report/model/rpDsgnIntf.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpRes.h"
#include "report/model/ui/ModelUi.h"

#include <QLocale>

#include <optional>

// Resources compiled into a static library need an explicit initialisation, outside any
// namespace.
static void InitDesignerResourceBlocks()
{
    Q_INIT_RESOURCE(rpDsgn);
}

namespace {

// Set only at the end of init and cleared at the end of shutdown; while it is set, init does
// nothing.
bool gInitialized = false;
// Empty until the first call of Formats or SetFormats.
std::optional<FormatSettings> gFormats;

void AddBlock(const QString& path)
{
    GetResourcesInstance().AddBlockWhenRead(path);
}

template <class T>
void RegisterEditor(const QString& name)
{
    // Stores a factory under the name: each call makes a new editor of type T for the designer
    // passed in and hands it over through a unique_ptr.
    RegisterPropertyEditorClass(name, [](TrpCustomDesigner* designer) { return std::make_unique<T>(designer); });
}

void RegisterEditorClasses()
{
    // The eleven editors the registry starts with, then the defaults of the property kinds.
    RegisterEditor<TrpNameProperty>(QStringLiteral("TrpNameProperty"));
    RegisterEditor<TrpColorProperty>(QStringLiteral("TrpColorProperty"));
    RegisterEditor<TrpFontProperty>(QStringLiteral("TrpFontProperty"));
    RegisterEditor<TrpFontNameProperty>(QStringLiteral("TrpFontNameProperty"));
    RegisterEditor<TrpFontCharsetProperty>(QStringLiteral("TrpFontCharsetProperty"));
    RegisterEditor<TrpModalResultProperty>(QStringLiteral("TrpModalResultProperty"));
    RegisterEditor<TrpShortCutProperty>(QStringLiteral("TrpShortCutProperty"));
    RegisterEditor<TrpCursorProperty>(QStringLiteral("TrpCursorProperty"));
    RegisterEditor<TrpDateTimeProperty>(QStringLiteral("TrpDateTimeProperty"));
    RegisterEditor<TrpDateProperty>(QStringLiteral("TrpDateProperty"));
    RegisterEditor<TrpTimeProperty>(QStringLiteral("TrpTimeProperty"));
    RegisterEditor<TrpIntegerProperty>(QStringLiteral("TrpIntegerProperty"));
    RegisterEditor<TrpFloatProperty>(QStringLiteral("TrpFloatProperty"));
    RegisterEditor<TrpCharProperty>(QStringLiteral("TrpCharProperty"));
    RegisterEditor<TrpStringProperty>(QStringLiteral("TrpStringProperty"));
    RegisterEditor<TrpEnumProperty>(QStringLiteral("TrpEnumProperty"));
    RegisterEditor<TrpBooleanProperty>(QStringLiteral("TrpBooleanProperty"));
    RegisterEditor<TrpSetProperty>(QStringLiteral("TrpSetProperty"));
    RegisterEditor<TrpSetElementProperty>(QStringLiteral("TrpSetElementProperty"));
    RegisterEditor<TrpClassProperty>(QStringLiteral("TrpClassProperty"));
    RegisterEditor<TrpComponentProperty>(QStringLiteral("TrpComponentProperty"));
}

} // namespace

namespace DesignerRuntime {

void init()
{
    if (gInitialized)
        return;
    // The layers below are started before anything of the designer is registered, model before
    // engine.
    ModelRuntime::init();
    ModelUi::init();
    EngineRuntime::init();
    EngineUi::init();
    // The compiled resources are initialised before the AddBlock calls name paths under
    // ":/report/designer".
    InitDesignerResourceBlocks();
    // The designer texts block comes with the model's built-in blocks (the model raises some of
    // its texts); the property hints and the texts this port adds come here.
    AddBlock(QStringLiteral(":/report/designer/rpDsgnPropRes.xml"));
    AddBlock(QStringLiteral(":/report/designer/rpDsgnMendRes.xml"));
    RegisterScriptCodeTemplates();
    RegisterEditorClasses();
    RegisterStandardWizards();
    RegisterObjectPalette();
    InstallDesignerImages();
    RegisterStandardEditors();
    // Reports open their designer as this window.
    MutableModelServices().CreateDesigner = [](TrpReport& report, bool previewDesigner) {
        // The form is returned as its TrpCustomDesigner base, and previewDesigner is passed
        // through unchanged.
        return std::unique_ptr<TrpCustomDesigner>(std::make_unique<TrpDesignerForm>(&report, previewDesigner));
    };
    MutableModelServices().InheritConflict = AskInheritConflict;
    // Set only after every step has run, so an init that throws partway leaves the flag clear, and
    // a later init repeats all the steps.
    gInitialized = true;
}

void shutdown()
{
    if (!gInitialized)
        return;
    // Only the designer's own registrations and hooks are undone here; the model and engine layers
    // started by init are not shut down by this function.
    MutableModelServices().CreateDesigner = nullptr;
    UnregisterStandardEditors();
    ClearEditorClasses();
    UnregisterStandardWizards();
    RemoveDesignerImages();
    MutableModelServices().InheritConflict = nullptr;
    gInitialized = false;
}

bool initialized()
{
    return gInitialized;
}

const FormatSettings& Formats()
{
    // Built once, on first use, from the system locale and then kept; a later change of the system
    // locale is not picked up.
    if (!gFormats)
        gFormats = FormatSettings::FromLocale(QLocale::system());
    return *gFormats;
}

void SetFormats(const FormatSettings& settings)
{
    // Replaces the cached settings; when called before any Formats call, the locale is never
    // consulted.
    gFormats = settings;
}

} // namespace DesignerRuntime
