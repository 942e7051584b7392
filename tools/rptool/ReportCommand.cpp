#include "ReportCommand.h"
#include "CommandArguments.h"

#include "report/engine/EngineRuntime.h"
#include "report/model/rpClass_report.h"
#include "report/script/ui/sc_iformsrtti.h"

#include <cstdio>

namespace {

// Loads a report file with errors neither shown nor raised; an exit status other than
// kExitDone, its errors printed, when that failed.
int LoadReport(TrpReport& report, const QString& fileName)
{
    // The engine's classes too (dot-matrix pages and objects), and the report scripts' view of
    // the report classes.
    if (const auto failed = RunOrFail([] { EngineRuntime::init(); }))
        return *failed;
    return LoadReportSilently(report, fileName);
}

} // namespace

int RunReportRoundTrip(const QStringList& arguments)
{
    QString password;
    const daxcli::Option options[] = {daxcli::Text("--password", password)};
    QStringList files;
    if (const auto ended = ReadArguments("report-roundtrip", arguments, options, files, 2, 2))
        return *ended;

    TrpReport report;
    report.ReportOptions().HiddenPassword = password;
    if (const int status = LoadReport(report, files[0]); status != kExitDone)
        return status;
    // Files take the engine's error mode from the program, never from themselves: the saved
    // report carries the default.
    report.EngineOptions().NewSilentMode = simMessageBoxes;
    // Nobody is there to say whether pictures whose files changed may be left out: they may not,
    // and the refusal names them.
    return SaveStep([&] { report.SaveToFile(files[1], TrpReport::LeftOutPictures::Refused); });
}

int RunReportEval(const QStringList& arguments)
{
    QStringList operands;
    if (const auto ended = ReadOperands("eval", arguments, operands, 2))
        return *ended;
    // Before the report is made: its script then sees the report classes and their functions,
    // and fonts, colours and canvases as in the program (no forms: nobody would answer them).
    RegisterScriptGraphicsModules();
    if (const auto failed = RunOrFail([] { EngineRuntime::init(); }))
        return *failed;
    TrpReport report;
    if (const int status = LoadReport(report, operands[0]); status != kExitDone)
        return status;
    if (!report.PrepareScript()) {
        PrintErrors(report.Errors());
        return kExitRefused;
    }
    try {
        PrintLine(stdout, VarToStr(report.Calc(operands[1])));
    } catch (const std::exception& failure) {
        const auto* own = dynamic_cast<const platform::Exception*>(&failure);
        PrintFailure(own != nullptr ? QString::fromStdString(own->Message()) : QString::fromUtf8(failure.what()));
        return kExitRefused;
    }
    return kExitDone;
}
