/*
 * Reads a device data file, builds the report data for a period and prints every resulting data
 * set as tab-separated text. ParseOptions fills a ReportSetupStruct from the command line.
 * RunDeviceData then loads the file and builds the archive column lists while the helper is
 * locked. Next it selects the period's data with message boxes sent to stderr and builds the extra
 * data set that fits the report type. Finally it walks each archive data set and the two table
 * data sets in turn.
 */
#include "DeviceDataCommand.h"
#include "CommandArguments.h"

#include "devreport/DaxReportSetupFrame.h"
#include "device/Daxhelper.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "presentation/ArchiveSchemas.h"
#include "presentation/DisplayOptions.h"
#include "report/core/Services.h"


#include <cstdio>
#include <optional>

namespace {

// Message boxes of the selection go to stderr.
class StderrUi : public IUiService {
public:
    // The service installs itself on construction and sets the service to null on destruction,
    // without restoring any earlier one. It should therefore live only around the calls whose
    // messages it is meant to print.
    StderrUi() { ReportServices::SetUi(this); }
    ~StderrUi() override { ReportServices::SetUi(nullptr); }
    void ShowMessage(const QString& text) override { PrintLine(stderr, text); }
    int MessageDlg(const QString&, const QString& text, UiMessageType, uint32_t) override
    {
        PrintLine(stderr, text);
        // Every dialog prints its text and is answered with mrOk.
        return mrOk;
    }
};

struct Options {
    QString File;
    ReportSetupStruct Setup;
};

// The command line into options; none when it goes on, else the exit status it ends with.
std::optional<int> ParseOptions(const QStringList& arguments, Options& options)
{
    std::optional<double> from;
    std::optional<double> to;
    std::string channels;
    ReportSetupStruct& setup = options.Setup;
    // The Number bounds limit --type to 0..2 and --system to 0..3.
    const daxcli::Option table[] = {
        daxcli::Number("--type", 0, 2, setup.ReportType),
        daxcli::Number("--system", 0, 3, setup.ReportData),
        daxcli::Date("--from", from),
        daxcli::Date("--to", to),
        daxcli::Letters("--channels", "MVP", channels),
        daxcli::Flag("--totals", setup.TotalValuesShow),
        daxcli::Flag("--hours", setup.HourArchiveShow),
        daxcli::Flag("--codes", setup.NotStaffInfoShow),
        daxcli::Flag("--hardware", setup.HardwareNSShow),
        daxcli::Flag("--modes", setup.ModeFlagsShow),
    };
    QStringList files;
    daxcli::CommandLine read;
    if (const auto ended = ReadArguments("device-data", arguments, table, files, 1, 1, &read))
        return ended;
    // --type, --from and --to are all required; Given tells an explicit --type apart from the
    // value already in setup.
    if (!read.Given("--type") || !from || !to)
        return WrongArguments("device-data", "--type, --from and --to are needed");
    options.File = files[0];
    // The channel flags change only when --channels is given. Each of M, V and P then turns its
    // flag on when present and off when absent, so "MP" shows M and P and hides V.
    if (read.Given("--channels")) {
        setup.ChanelMShow = channels.find('M') != std::string::npos;
        setup.ChanelVShow = channels.find('V') != std::string::npos;
        setup.ChanelPShow = channels.find('P') != std::string::npos;
    }
    setup.BeginPeriod = *from;
    setup.EndPeriod = *to;
    return std::nullopt;
}

// The data set walked as the engine walks it: first, the end test, a value per field, next.
void Walk(TrpDataSet& dataSet, const QStringList& captions, const QStringList& fields)
{
    // Each block is a "== " line with the user name, a caption line, then one line per record.
    PrintLine(stdout, QStringLiteral("== ") + dataSet.UserName());
    PrintLine(stdout, captions.join(u'\t'));
    dataSet.First();
    while (!dataSet.Eof()) {
        QStringList values;
        for (const QString& field : fields)
            values << dataSet.GetValue(field).ToString();
        PrintLine(stdout, values.join(u'\t'));
        dataSet.Next();
    }
}

void WalkArchive(TReportData& data, int32_t tag)
{
    QStringList captions;
    QStringList fields;
    // The tag indexes both ArchiveColumns and ArchiveDataSets; captions form the header, and names
    // are the fields whose values are read.
    const ArchiveTableExchangeContainer& columns = data.ArchiveColumns[static_cast<size_t>(tag)];
    for (size_t i = 0; i < columns.Count(); ++i) {
        captions << QString::fromStdString(columns.Item(i)->GetCaption());
        fields << QString::fromStdString(columns.Item(i)->GetName());
    }
    Walk(*data.ArchiveDataSets[static_cast<size_t>(tag)], captions, fields);
}

void WalkTable(TrpSimpleBaseDataSet& dataSet)
{
    QStringList fields;
    // For a plain table the field names serve as both the header and the lookup keys.
    for (int32_t i = 0; i < dataSet.Table.FieldCount(); ++i)
        fields << dataSet.Table.FieldName(i);
    Walk(dataSet, fields, fields);
}

} // namespace

int RunDeviceData(const QStringList& arguments)
{
    Options options;
    if (const auto ended = ParseOptions(arguments, options))
        return *ended;
    const ReportSetupStruct& setup = options.Setup;
    DevReportRuntime::init();
    DaxHelper helper;
    try {
        helper.LoadDataFile(options.File.toStdString());
    } catch (const platform::EOSError& failure) {
        // Not opened or not read: the system's reason, as for every file a command reads.
        PrintFailure(options.File + QStringLiteral(": ") + QString::fromStdString(failure.Message()));
        return kExitFailure;
    } catch (const platform::Exception& failure) {
        PrintFailure(options.File + QStringLiteral(": ") + QString::fromStdString(failure.Message()));
        return kExitRefused;
    }

    TReportData data;
    const DisplayOptions display;
    uint8_t heatUnit = 0;
    uint8_t pressureUnit = 0;
    {
        // The locker holds the helper while its register images are read. The Day, Hour and
        // TotalDay columns are all built from the same inputs, and the heat and pressure units are
        // copied out for the operator journal later.
        DaxHelperLocker lock(&helper);
        const SchemaInputs inputs = MakeSchemaInputs(helper.InputRegisterImage, helper.HoldingRegisterImage,
                                                     static_cast<uint32_t>(setup.ReportData), display, '.');
        const auto part = static_cast<uint32_t>(setup.ReportData);
        const std::pair<int32_t, int32_t> tables[] = {{ReportDataSetTag::Day, ArchiveKind::Day},
                                                      {ReportDataSetTag::Hour, ArchiveKind::Hour},
                                                      {ReportDataSetTag::Total, ArchiveKind::TotalDay}};
        for (const auto& [tag, kind] : tables)
            BuildArchiveColumns(inputs, data.ArchiveColumns[static_cast<size_t>(tag)], kind, part, setup.ChanelMShow,
                                setup.ChanelVShow, setup.ChanelPShow, setup.HardwareNSShow, setup.ModeFlagsShow);
        heatUnit = inputs.Units.Heat;
        pressureUnit = inputs.Units.Pressure;
    }

    {
        // The stderr service covers only the period selection; a false result ends with
        // kExitRefused, and the service is null again afterwards.
        StderrUi ui;
        if (!SelectReportPeriodData(data, helper, setup))
            return kExitRefused;
    }
    // Type 0 builds the not-staff data set only with --codes, and type 1 builds the not-staff
    // journal. Type 2, the only other value --type allows, builds the operator journal with the
    // saved units and the display's time format.
    switch (setup.ReportType) {
    case 0:
        if (setup.NotStaffInfoShow)
            BuildNotStaffDataSet(data);
        break;
    case 1:
        BuildNotStaffJournalDataSet(data, data.NotStaffJournal);
        break;
    default:
        BuildOperatorJournalDataSet(data, data.OperatorJournal, heatUnit, pressureUnit,
                                    static_cast<uint8_t>(display.TimeFormat));
        break;
    }

    // Every archive tag from 0 up to Count-1 is walked, then the not-staff and info tables; stdout
    // is flushed before the command returns.
    for (int32_t tag = 0; tag < ReportDataSetTag::Count; ++tag)
        WalkArchive(data, tag);
    WalkTable(*data.NotStaffDataSet);
    WalkTable(*data.InfoDataSet);
    std::fflush(stdout);
    return kExitDone;
}
