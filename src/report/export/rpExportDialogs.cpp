/*
 * Keeps the table of export options windows, keyed by the filter's class name, and the steps every
 * filter takes the same way before it writes. ExportDialogs hands out a map allocated once and
 * never freed, so registrations at start-up and look-ups at shutdown both reach it.
 * RunExportDialog answers mrOk when no runner, or an empty one, is registered.
 */
#include "rpExportDialogs.h"

#include "report/core/Services.h"
#include "report/model/rpClass_exportfilter.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpUtils.h"

#include <QDir>
#include <QFileInfo>

std::map<QString, TrpExportDialogRunner>& ExportDialogs()
{
    static auto* dialogs = new std::map<QString, TrpExportDialogRunner>; // outlives every static object
    return *dialogs;
}

int RunExportDialog(TrpCustomExportFilter& filter)
{
    const auto& dialogs = ExportDialogs();
    const auto runner = dialogs.find(filter.ClassName());
    if (runner == dialogs.end() || !runner->second)
        return mrOk;
    return runner->second(filter);
}

QString CreateSlaveExportFile(const TrpReport* report, const QString& extension)
{
    return CreateTempFileIn(report != nullptr ? report->EngineOptions().TempDir : QString(), QString(), extension);
}

QString ExportFileInDefaultPath(const TrpCustomExportFilter& filter)
{
    const QString& name = filter.FileName;
    // A name that already has a folder part, or a filter without DefaultPath, is returned
    // unchanged; "out.html" with DefaultPath "/tmp" becomes "/tmp/out.html".
    if (name.isEmpty() || filter.DefaultPath.isEmpty() || QFileInfo(name).fileName() != name)
        return name;
    return QDir(filter.DefaultPath).filePath(name);
}
