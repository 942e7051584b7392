#pragma once

// The options windows of the export filters, by the filter's class name. The export library
// has no windows: the export user-interface library fills the table at start-up, and a filter
// without a runner exports with its options as they are. Beside the table, what every filter
// does the same way before its first page: the look-up of its window and the choice of its
// output file.

#include <QString>

#include <functional>
#include <map>

class TrpCustomExportFilter;
class TrpReport;

// Shows the filter's options window and answers the modal result (mrOk, mrCancel).
using TrpExportDialogRunner = std::function<int(TrpCustomExportFilter& filter)>;

std::map<QString, TrpExportDialogRunner>& ExportDialogs();

// Shows the options window registered for the filter's class and answers its modal result;
// mrOk without one.
int RunExportDialog(TrpCustomExportFilter& filter);

// The file a slave export writes: a new empty file "rpXXXXXX" with `extension` (".pdf") in the
// report's temporary folder, or the system's when the report names none. The name is chosen
// and the file created at once, so that no other user can predict or take it; "Cannot create
// file ..." when the folder refuses it.
QString CreateSlaveExportFile(const TrpReport* report, const QString& extension);

// The filter's file name with a name without a folder placed in the filter's DefaultPath, when
// that is set.
QString ExportFileInDefaultPath(const TrpCustomExportFilter& filter);
