#pragma once
// The start-up of a program that shows report windows. Every such program (the configurator,
// `rptool design`, `rptool preview`) calls `start` once its QApplication exists and before its
// first report, so that what one window offers (an export dialog, the designer behind the
// preview's edit button, Qt's buttons in Russian) is there in every program alike.

#include "report/engine/EngineServices.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTranslator;
class QUrl;

namespace ReportDesktop {

// Starts, in this order: the script bindings of forms and graphics, the model with its window parts, the engine with the system's printers
// and its windows (preview, progress, print dialog), the export filters with their options
// dialogs, the device reports' classes, the designer, and Qt's own Russian texts. Idempotent;
// `pdfFilePrinter` as EngineRuntime::init takes it (a later call may change it).
void start(std::optional<TrpPdfFilePrinterMode> pdfFilePrinter = std::nullopt);

// The help of a program whose windows are only the report windows (`rptool design`, `rptool
// preview`): F1 and "Содержание..." open their topics from the help folder found beside the
// program `programFolder` (FolderHelpViewer::Find), through `opener`, as the configurator's
// report windows do; a topic the folder lacks, or help without any folder, is said in an error
// box, the latter naming the folders looked in. Replaces the help handler installed before.
void startHelp(const QString& programFolder, std::function<void(const QUrl&)> opener);

// The application's layout direction from the locale (QLocale(), the system's unless a default
// was set): right to left for a right-to-left language, so that every window mirrors its
// controls. Called by `start` and `startQtTranslation` each time: a later call follows the
// locale in force then.
void startLayoutDirection();

// Qt's own Russian texts alone, for the application's lifetime: for a program whose other
// windows ask with Qt's dialogs before it starts its report windows. Later calls for the same
// application, and `start` afterwards, change nothing.
void startQtTranslation();

// Installs Qt's own Russian texts (the standard buttons of questions, the file, font and
// colour dialogs), so that they read like the program's own, from Qt's translation "qtbase_ru"
// (Debian package qt6-translations-l10n). They stay in force while the returned translation
// lives; without the translation (null) Qt's texts stay in English. `start` keeps one for the
// application's lifetime.
std::unique_ptr<QTranslator> InstallQtTranslation();

} // namespace ReportDesktop
