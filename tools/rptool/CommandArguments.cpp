/*
 * Shared plumbing for the rptool commands: reading a command's arguments, prefixing its failures
 * with its name, turning thrown exceptions into exit statuses, loading reports and CSV data sets,
 * and writing pictures. ReadArguments must run first, because it records the running command's
 * name that PrintFailure later puts before every message. FileStep, SaveStep and RunOrFail each
 * run a step, catch platform::Exception and its kinds, print the message and map the kind to
 * kExitFailure or kExitRefused. CSV tables go through LoadCsvDataSets and then BindCsvDataSets,
 * which hands the report raw pointers, so the owning vector must outlive the report.
 */
#include "CommandArguments.h"

#include "CsvDataSet.h"

#include "platform/Exceptions.h"
#include "report/core/Services.h"
#include "report/desktop/ReportDesktop.h"
#include "report/engine/rpPreviewPages.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpPictureSource.h"
#include "report/model/rpStreams.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QUrl>

namespace {

// "rptool COMMAND", once the command has begun reading its arguments.
std::string& RunningCommand()
{
    // One name for the whole process, empty until ReadArguments sets it; while it is empty,
    // PrintFailure prints messages without a prefix.
    static std::string name;
    return name;
}

} // namespace

std::optional<int> ReadArguments(const char* name, const QStringList& arguments, std::span<const daxcli::Option> options,
                                 QStringList& operands, size_t least, size_t most, daxcli::CommandLine* read)
{
    // Set before anything can fail, so that every PrintFailure from here on carries the command's
    // prefix.
    RunningCommand() = CommandUsage(name).program;
    daxcli::CommandLine line = daxcli::ReadCommandLine(daxcli::Utf8Arguments(arguments), options);
    line.ExpectOperands(least, most);
    // A value means the command ends here, with its help printed or its mistake told; none lets it
    // go on.
    if (const auto ended = daxcli::Answer(line, CommandUsage(name)))
        return ended;
    // The operands are converted before the line is moved out below, since a moved-from line would
    // no longer hold them.
    operands = daxcli::QtTexts(line.operands);
    if (read != nullptr)
        *read = std::move(line);
    // Started only once the command goes on, so help and wrong command lines end without a Qt
    // application.
    StartCommandApplication();
    return std::nullopt;
}

std::optional<int> ReadOperands(const char* name, const QStringList& arguments, QStringList& operands, size_t count)
{
    // An empty option table, with least and most both equal to count, so exactly count operands
    // are accepted.
    return ReadArguments(name, arguments, {}, operands, count, count);
}

void PrintFailure(const QString& message)
{
    const QString& name = QString::fromStdString(RunningCommand());
    // With "rptool pdf" recorded, the message "x" prints as "rptool pdf: x".
    PrintLine(stderr, name.isEmpty() ? message : name + QStringLiteral(": ") + message);
}

void PrintErrors(const QStringList& errors)
{
    for (const QString& error : errors) {
        // Only CR LF splits a message; a bare LF stays inside one line. split always returns at
        // least one element, so front() exists even for an empty error.
        const QStringList lines = error.split(QStringLiteral("\r\n"));
        PrintFailure(lines.front());
        for (qsizetype i = 1; i < lines.size(); ++i)
            PrintLine(stderr, lines[i]);
    }
}

int RefusePage(const QString& page, int32_t count)
{
    PrintFailure(QStringLiteral("The report has no page %1 (pages: %2).").arg(page).arg(count));
    return kExitRefused;
}

int RefuseTab(const QString& tab, int32_t count)
{
    PrintFailure(QStringLiteral("The report has no tab %1 (tabs: %2).").arg(tab).arg(count));
    return kExitRefused;
}

std::optional<QString> PageOutside(const QString& list, int32_t count)
{
    // A copy, because the list is const; blanks anywhere are dropped, so "1, 3" reads as "1,3".
    const QString plain = QString(list).remove(u' ');
    if (plain.isEmpty())
        return std::nullopt;
    // "5-12" gives the ends "5" and "12", and "4-" gives "4" and "". For example, with count 10
    // the list "1,3,5-12" returns "12".
    for (const QString& item : plain.split(u','))
        for (const QString& end : item.split(u'-')) {
            // "4-": the open end is the last page.
            if (end.isEmpty())
                continue;
            // A sign is read as the list's reader reads it: "+3" is page 3, past the end as "3" is.
            bool number = false;
            const qlonglong page = end.toLongLong(&number);
            // The number is returned as read, so "03" with count 2 returns "3", and "0" returns
            // "0". A piece that is no number is skipped here.
            if (number && (end.front().isDigit() || end.front() == u'+') && (page < 1 || page > count))
                return QString::number(page);
        }
    return std::nullopt;
}

int LoadReportSilently(TrpReport& report, const QString& fileName)
{
    // Set before loading, so that load errors are gathered in Errors() instead of being shown.
    report.EngineOptions().NewSilentMode = simSilent;
    if (const auto failed = RunOrFail([&] { report.LoadFromFile(fileName); }))
        return *failed;
    if (!report.Errors().isEmpty()) {
        PrintErrors(report.Errors());
        return kExitRefused;
    }
    return kExitDone;
}

int LoadPreparedSilently(TrpReport& report, const QString& fileName, TrpPreviewPages*& pages)
{
    report.EngineOptions().NewSilentMode = simSilent;
    // A store of any other type ends with kExitFailure, and nothing is printed.
    pages = dynamic_cast<TrpPreviewPages*>(report.PreviewPages());
    if (pages == nullptr)
        return kExitFailure;
    return FileStep([&] { pages->LoadFromFile(fileName, true); });
}

int FileStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (const EFOpenError& failure) {
        PrintFailure(QString::fromStdString(failure.Message()));
        return kExitFailure;
    } catch (const platform::Exception& failure) {
        PrintFailure(QString::fromStdString(failure.Message()));
        return kExitRefused;
    }
    return kExitDone;
}

int SaveStep(const std::function<void()>& save)
{
    try {
        save();
    } catch (const EComponentError& refused) {
        PrintFailure(QString::fromStdString(refused.Message()));
        return kExitRefused;
    } catch (const EPictureSourceChanged& changed) {
        // The same refusal, come while the picture was being copied: nothing is written.
        PrintFailure(QString::fromStdString(changed.Message()));
        return kExitRefused;
    } catch (const EFCreateError& refused) {
        // The system refused the file: nothing of it is written.
        PrintFailure(QString::fromStdString(refused.Message()));
        return kExitRefused;
    } catch (const platform::Exception& failure) {
        PrintFailure(QString::fromStdString(failure.Message()));
        return kExitFailure;
    }
    return kExitDone;
}

std::optional<int> RunOrFail(const std::function<void()>& step, int failed)
{
    try {
        // No value back means the step returned normally.
        step();
    } catch (const EFCreateError& refused) {
        // A file the system would not let be written is a refusal, whatever the step.
        PrintFailure(QString::fromStdString(refused.Message()));
        return kExitRefused;
    } catch (const platform::Exception& failure) {
        PrintFailure(QString::fromStdString(failure.Message()));
        return failed;
    }
    return std::nullopt;
}

std::optional<int> StartReportWindows(std::optional<TrpPdfFilePrinterMode> pdfFilePrinter)
{
    try {
        // If starting the windows throws, the help is never started.
        ReportDesktop::start(pdfFilePrinter);
        ReportDesktop::startHelp(QCoreApplication::applicationDirPath(),
                                 [](const QUrl& url) { ReportServices::Ui().OpenUrl(url); });
    } catch (const platform::Exception& failure) {
        PrintFailure(QString::fromStdString(failure.Message()));
        return kExitFailure;
    }
    return std::nullopt;
}

int WrongArguments(const char* name, std::string_view mistake)
{
    return daxcli::AnswerMistake(CommandUsage(name), mistake);
}

std::vector<std::pair<QString, QString>> SplitAssignments(const QStringList& assignments)
{
    std::vector<std::pair<QString, QString>> split;
    for (const QString& text : assignments) {
        // Without '=', indexOf gives -1, and both left(-1) and mid(0) return the whole text, so
        // "orders" splits into ("orders", "orders"). Only the first '=' splits: "a=b=c" gives
        // ("a", "b=c").
        const qsizetype equals = text.indexOf(u'=');
        split.emplace_back(text.left(equals), text.mid(equals + 1));
    }
    return split;
}

std::optional<int> LoadCsvDataSets(const std::vector<std::pair<QString, QString>>& files,
                                   std::vector<std::unique_ptr<TrpCsvDataSet>>& dataSets)
{
    // Files are read in order, and the first failure stops the loop; data sets already made stay
    // in dataSets.
    for (const auto& [name, fileName] : files) {
        auto dataSet = std::make_unique<TrpCsvDataSet>();
        QByteArray text;
        try {
            // A file that cannot be read is kExitFailure, while text that does not parse (below)
            // is kExitRefused.
            text = OpenFileForReading(fileName, kMaxCsvFileBytes)->readAll();
        } catch (const platform::Exception& failure) {
            PrintFailure(QString::fromStdString(failure.Message()));
            return kExitFailure;
        }
        try {
            dataSet->LoadFromText(text, fileName);
            dataSet->SetUserName(name);
        } catch (const platform::Exception& failure) {
            PrintFailure(QString::fromStdString(failure.Message()));
            return kExitRefused;
        }
        // Appended only after both reading and parsing succeed; ownership stays in the vector.
        dataSets.push_back(std::move(dataSet));
    }
    return std::nullopt;
}

void BindCsvDataSets(TrpReport& report, const std::vector<std::unique_ptr<TrpCsvDataSet>>& dataSets)
{
    TrpReportDataSets& list = report.DataSets();
    for (const auto& dataSet : dataSets) {
        bool bound = false;
        // Every item whose name matches gets the data set, not only the first one.
        for (int i = 0; i < list.Count(); ++i) {
            TrpDataSetItem* item = list.Items(i);
            if (item->DataSetName().compare(dataSet->UserName(), Qt::CaseInsensitive) == 0) {
                item->SetDataSet(dataSet.get());
                bound = true;
            }
        }
        if (!bound)
            list.Add(dataSet.get());
    }
}

QImage PaperImage(const TrpReportPage& page, double scale)
{
    const double pixelsPerMillimetre = kPixelsPerMillimetre * scale;
    QImage image(RoundToDevice(page.PaperWidth() * pixelsPerMillimetre),
                 RoundToDevice(page.PaperHeight() * pixelsPerMillimetre), QImage::Format_RGB32);
    // A null image comes back when Qt cannot allocate one; it is returned unfilled, and the caller
    // must check it.
    if (image.isNull())
        return image;
    // 96 dots per inch is 96 / 0.0254, about 3779.5 dots per metre; a scale of 2 gives about 7559.
    image.setDotsPerMeterX(RoundToDevice(96 * scale / 0.0254));
    image.setDotsPerMeterY(RoundToDevice(96 * scale / 0.0254));
    image.fill(Qt::white);
    return image;
}

int SaveDrawnPage(TrpPictureFaults& faults, const QImage& image, const QString& out)
{
    // The fault messages are printed before the save, whatever the save's outcome.
    for (const QString& message : faults.TakeNew())
        PrintLine(stderr, message);
    return SavePicture(image, out);
}

int SavePicture(const QImage& image, const QString& out)
{
    // Because kExitRefused is passed as the failure code, any platform exception while saving
    // counts as a refusal.
    if (const auto failed = RunOrFail([&] { SaveImageAtomically(image, out, "PNG"); }, kExitRefused))
        return *failed;
    return kExitDone;
}

daxcli::Option ScaleOption(double& scale)
{
    return daxcli::Real("--scale", 0.1, 8, scale);
}
