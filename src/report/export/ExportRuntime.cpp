#include "ExportRuntime.h"

#include "rpExportHTML.h"
#include "rpExportPDF.h"
#include "rpExportRTF.h"
#include "rpExportXLS.h"
#include "rpTrueTypeCollection.h"

#include "report/core/PropertyRegistry.h"
#include "report/engine/EngineRuntime.h"
#include "report/model/rpFontResolver.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"


// Outside any namespace, as Qt's resource initialisation needs.
static void InitExportResourceBlock()
{
    Q_INIT_RESOURCE(rpExportRes);
}

namespace {

bool gInitialized = false;

// The export user-interface strings, then the texts the export library adds itself.
constexpr const char* kExportResources[] = {":/report/export/rpExportStrings.xml", ":/report/export/rpExportRes.xml"};

void AddExportTexts()
{
    InitExportResourceBlock();
    for (const char* block : kExportResources)
        GetResourcesInstance().AddBlockWhenRead(QString::fromLatin1(block));
}

} // namespace

namespace ExportRuntime {

void init()
{
    if (gInitialized)
        return;
    EngineRuntime::init();
    AddExportTexts();
    TrpPDFExport::RegisterClass(PropertyRegistry::Global());
    TrpRTFExport::RegisterClass(PropertyRegistry::Global());
    TrpHTMLExport::RegisterClass(PropertyRegistry::Global());
    TrpXLSExport::RegisterClass(PropertyRegistry::Global());
    // No face is measured or drawn that the PDF export could not embed.
    SetReportFontCheck([](const QByteArray& data, int faceIndex) {
        TrueTypeCollection::CheckFace(
            std::span(reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())), faceIndex);
    });
    gInitialized = true;
}

bool initialized()
{
    return gInitialized;
}

} // namespace ExportRuntime
