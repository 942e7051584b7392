#include "ExportCommand.h"
#include "CommandArguments.h"
#include "StderrUi.h"

#include "report/core/OutputFiles.h"
#include "report/core/PropertyRegistry.h"
#include "report/core/Services.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportDefaults.h"
#include "report/export/rpExportHTML.h"
#include "report/export/rpExportPDF.h"
#include "report/export/rpExportRTF.h"
#include "report/export/rpExportXLS.h"
#include "report/engine/rpPreviewPages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"
#include "report/model/rpXMLSerializer.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

// The HTML export writes its files itself, each whole or not at all; its errors are printed.
// Runs the export. A picture it drew as the placeholder is no error: the reason is printed.
bool RunFilter(TrpReport& report, TrpCustomExportFilter& filter)
{
    bool exported = false;
    try {
        exported = report.Export(&filter);
    } catch (const platform::Exception& failure) {
        report.AddError(QString::fromStdString(failure.Message()));
    }
    for (const QString& message : filter.PictureFaults.Told())
        PrintLine(stderr, message);
    return exported;
}

int ExportFiles(TrpReport& report, TrpCustomExportFilter& filter)
{
    const bool exported = RunFilter(report, filter);
    if (!exported || !report.Errors().isEmpty()) {
        PrintErrors(report.Errors());
        if (report.Errors().isEmpty())
            PrintFailure(QStringLiteral("The export failed."));
        return kExitRefused;
    }
    return kExitDone;
}

} // namespace

int RunExport(const QStringList& arguments)
{
    std::string format;
    QString out;
    QString pages;
    QStringList sets;
    const daxcli::Option options[] = {
        daxcli::Choice("--format", {"pdf", "html", "rtf", "xlsx"}, format, daxcli::LetterCase::Any),
        daxcli::Text("--out", out),
        daxcli::Text("--pages", pages),
        Assignments("--set", "NAME=VALUE", sets),
    };
    QStringList files;
    if (const auto ended = ReadArguments("export", arguments, options, files, 1, 1))
        return *ended;
    const QString& in = files[0];
    if (format.empty() || out.isEmpty())
        return WrongArguments("export", "--format and --out are needed");
    const bool html = format == "html";
    const bool rtf = format == "rtf";
    const bool xlsx = format == "xlsx";

    if (const auto failed = RunOrFail([] { ExportRuntime::init(); }, kExitRefused))
        return *failed;
    // What an export tells without failing (a damaged font it still embeds) is printed.
    StderrUiService ui;
    const UiScope uiScope(&ui);
    auto report = std::make_unique<TrpReport>();
    TrpPreviewPages* store = nullptr;
    if (const int failed = LoadPreparedSilently(*report, in, store))
        return failed;
    if (const auto outside = PageOutside(pages, store->GetCount()))
        return RefusePage(*outside, store->GetCount());

    std::unique_ptr<TrpCustomExportFilter> filter;
    if (html) {
        auto htmlFilter = TrpCustomExportFilter::CreateNoRegister<TrpHTMLExport>();
        ApplyDeviceFrameSettings(*htmlFilter);
        filter = std::move(htmlFilter);
    } else if (rtf) {
        auto rtfFilter = TrpCustomExportFilter::CreateNoRegister<TrpRTFExport>();
        ApplyDeviceFrameSettings(*rtfFilter);
        filter = std::move(rtfFilter);
    } else if (xlsx) {
        auto spreadsheet = TrpCustomExportFilter::CreateNoRegister<TrpXLSExport>();
        ApplyDeviceFrameSettings(*spreadsheet);
        filter = std::move(spreadsheet);
    } else {
        auto pdf = TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>();
        ApplyDeviceFrameSettings(*pdf);
        filter = std::move(pdf);
    }
    filter->ShowDialog = false;
    filter->FileName = out;
    filter->PageNumbers = pages;
    {
        TrpXMLSerializer serializer;
        for (const QString& setting : sets) {
            const qsizetype equals = setting.indexOf(u'=');
            const QString name = setting.left(equals).trimmed();
            // --out names the file: a file name set besides it would write another one.
            if (name.compare(QStringLiteral("FileName"), Qt::CaseInsensitive) == 0)
                return WrongArguments("export", "--out names the file; FileName is not set");
            const RegisteredClass* registered = PropertyRegistry::Global().Find(filter->ScriptClass());
            const PropertyInfo* property = registered != nullptr ? registered->Find(name) : nullptr;
            if (property == nullptr) {
                PrintFailure(ResourceText(u"xrPropertyDoesNotExist", {Variant(name)}));
                return kExitRefused;
            }
            QString value = setting.mid(equals + 1);
            // A set may be given by its element names, "[ePrint,eCopy]"; files store the bits.
            if (property->Kind == PropertyKind::Set && property->Enum != nullptr && value.startsWith(u'[')
                && value.endsWith(u']')) {
                int32_t bits = 0;
                for (const QString& element : value.mid(1, value.size() - 2).split(u',', Qt::SkipEmptyParts)) {
                    const std::optional<int> ordinal = property->Enum->OrdinalOf(element.trimmed());
                    if (!ordinal) {
                        PrintFailure(QStringLiteral("\"%1\" is no element of %2").arg(element.trimmed(), property->TypeName));
                        return kExitRefused;
                    }
                    bits |= int32_t{1} << *ordinal;
                }
                value = QString::number(bits);
            }
            // An enumeration is given by its element name or ordinal; another name is refused
            // here, as files would silently keep the default.
            if (property->Kind == PropertyKind::Enum && property->Enum != nullptr
                && !property->Enum->OrdinalOf(value.trimmed()) && !QRegularExpression(QStringLiteral("^[0-9]+$")).match(value.trimmed()).hasMatch()) {
                PrintFailure(QStringLiteral("\"%1\" is no element of %2").arg(value.trimmed(), property->TypeName));
                return kExitRefused;
            }
            // Lists of lines are written as their text.
            const bool lines = property->Kind == PropertyKind::StringList || property->Kind == PropertyKind::WideStringList;
            const QString text = name + (lines ? QStringLiteral(".Text") : QString()) + QStringLiteral("=\"")
                                 + value.toHtmlEscaped() + u'"'; // the four references an attribute reads
            if (const auto failed = RunOrFail([&] { serializer.XMLToObj(text, filter.get()); }, kExitRefused))
                return *failed;
        }
        if (!serializer.Errors().isEmpty()) {
            PrintErrors(serializer.Errors());
            return kExitRefused;
        }
    }
    if (html)
        return ExportFiles(*report, *filter);
    if (xlsx) {
        // The workbook replaces OUT itself, and only when it was written whole; a report error
        // (also one that leaves a written workbook, such as page breaks it cannot keep) ends
        // with status 2.
        const bool exported = RunFilter(*report, *filter);
        PrintErrors(report->Errors());
        if (!exported && report->Errors().isEmpty())
            PrintFailure(QStringLiteral("The export failed."));
        return exported && report->Errors().isEmpty() ? kExitDone : kExitRefused;
    }
    // The file is written whole or not at all: the filter writes into a file committed only
    // when the export succeeded. A file the system refuses is said by its name, as every
    // refused file is (exit status 2).
    std::unique_ptr<CheckedSaveFile> file;
    if (const auto failed = RunOrFail([&] { file = std::make_unique<CheckedSaveFile>(out); }, kExitRefused))
        return *failed;
    filter->Stream = file.get();
    const bool exported = RunFilter(*report, *filter);
    if (!exported || !report->Errors().isEmpty()) {
        PrintErrors(report->Errors());
        if (report->Errors().isEmpty())
            PrintFailure(file->Refused() ? file->errorString() : QStringLiteral("The export failed."));
        return kExitRefused;
    }
    if (const auto failed = RunOrFail([&] { file->Commit(); }, kExitRefused))
        return *failed;
    // The filter wrote into the file's stream and opens nothing itself: the file it would
    // open once written is this one.
    const RegisteredClass* registered = PropertyRegistry::Global().Find(filter->ScriptClass());
    const PropertyInfo* open = registered != nullptr ? registered->Find(u"OpenAfterExport") : nullptr;
    if (open != nullptr && open->Get && open->Get(*filter).ToBoolean())
        ReportServices::Ui().OpenUrl(QUrl::fromLocalFile(QFileInfo(out).absoluteFilePath()));
    return kExitDone;
}
