#include "ReportDesktop.h"
#include "HelpViewer.h"

#include "devreport/DaxReportSetupFrame.h"
#include "report/core/Services.h"
#include "report/designer/DesignerRuntime.h"
#include "report/engine/ui/EngineUi.h"
#include "report/export/ui/ExportUi.h"
#include "report/script/ui/sc_iformsrtti.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ReportDesktop {

void start(std::optional<TrpPdfFilePrinterMode> pdfFilePrinter)
{
    // Report scripts build their own forms (edits, lists, buttons) and draw: the graphics and
    // forms bindings join the module list before the report classes, whose picture classes
    // derive from the graphics module's TGraphic.
    RegisterScriptUiModules();
    // The engine's window parts first: they take the printer mode, which the designer's
    // start-up would otherwise fix at the system's default.
    EngineUi::init(pdfFilePrinter);
    ExportUi::init();
    DevReportRuntime::init();
    DesignerRuntime::init();
    startQtTranslation();
}

void startHelp(const QString& programFolder, std::function<void(const QUrl&)> opener)
{
    std::shared_ptr<HelpViewer> viewer = FolderHelpViewer::Find(programFolder, std::move(opener));
    ReportServices::SetHelpHandler([viewer, programFolder](const QString&, const QString& topic) {
        ShowHelpPage(viewer.get(), programFolder, ReportHelpPage(topic));
    });
}

void startLayoutDirection()
{
    QGuiApplication::setLayoutDirection(QLocale().textDirection());
}

void startQtTranslation()
{
    // Set before the translation: once set, the direction no longer follows the translation
    // installed (Qt's Russian texts are left to right whatever the locale).
    startLayoutDirection();
    // Once for each application: owned by the application, the translation leaves Qt's list
    // when the application ends, and the next application of the process takes one of its own.
    QCoreApplication* application = QCoreApplication::instance();
    const QString name = QStringLiteral("QtTranslation");
    if (application == nullptr || application->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly) != nullptr)
        return;
    if (auto translation = InstallQtTranslation()) {
        translation->setObjectName(name);
        translation.release()->setParent(application);
    }
}

std::unique_ptr<QTranslator> InstallQtTranslation()
{
    auto translation = std::make_unique<QTranslator>();
    if (!translation->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translation.get()))
        return nullptr;
    return translation;
}

} // namespace ReportDesktop
