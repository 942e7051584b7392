/*
 * Builds one of the instrument's reports from a setup dialog's choices and shows it in preview.
 * BuildAndShowReport runs the dialog, selects the period's data and then picks a builder by
 * ReportType: 0 for the archive report, 3 for the settings report, any other value for a journal.
 * Each builder takes its template from the host and calls SetCommonVariables, which sets the
 * number formats, marks scheme codes as text and sets the model, the serial and, where asked, the
 * period. It then fills its own variables and bands, names the report through NameReport and calls
 * ShowReport. Register images are read only while a DaxHelperLocker is held, and only long enough
 * to take the values the build needs.
 */
#include "DeviceReportBuilder.h"

#include "DeviceReportTemplates.h"
#include "Texts.h"

#include "device/Daxhelper.h"
#include "device/Registers.h"
#include "platform/DateTime.h"
#include "presentation/ArchiveSchemas.h"
#include "presentation/DisplayOptions.h"
#include "report/core/FormatSettings.h"
#include "report/core/Formats.h"
#include "platform/Exceptions.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpClass_styles.h"
#include "report/script/sc_iinterpreter_script.h"

#include <algorithm>
#include <iterator>
#include <typeinfo>

namespace {

// Formats a date with the "dd.mm.yy" pattern: two digits each for day, month and year, joined by
// dots.
QString DayText(double date)
{
    return QString::fromStdString(FormatDateTime("dd.mm.yy", date));
}

// A band the report cannot be built without.
template <typename Band>
Band& RequiredBand(TrpReport& report, const char* name)
{
    // The cast gives null both when no object has that name and when the object has another type,
    // so either case throws with the band's and the report's names filled into the missing-band
    // text.
    auto* band = dynamic_cast<Band*>(report.FindObject(QString::fromUtf8(name)));
    if (band == nullptr)
        throw platform::Exception(QString::fromUtf8(devreport::kBandMissingText)
                                      .arg(QString::fromUtf8(name), report.Name())
                                      .toStdString());
    return *band;
}

TrpReportPage* PageNamed(TrpReport& report, const char* name)
{
    // Unlike RequiredBand, a missing page or an object of another type gives null, and callers
    // skip the page.
    return dynamic_cast<TrpReportPage*>(report.FindObject(QString::fromUtf8(name)));
}

void SetVariable(TrpReport& report, const char* name, const QString& text)
{
    SetReportVariable(report, QString::fromUtf8(name), text);
}

// The instrument a report is about, as the frame shows it.
struct Instrument {
    // Model and Serial hold the text of the host's "Model" and "SerialNumInfo" controls as found;
    // either may be empty, and NameReport trims them and leaves out the empty ones.
    QString Model;
    QString Serial;
};

// The report reads and writes numbers with the decimal separator the tables write them with
// (the display options' choice, the system's by default), so that the texts of its values are
// numbers by its own formats: a spreadsheet then takes "94,317" for the number it is, not for
// text, nor for 94317 where a comma would group thousands.
void UseTheTablesSeparator(DeviceReportHost& host, TrpReport& report)
{
    const TrpModelServices& services = ModelServices();
    // Starts from the services' report formats when that hook is set, otherwise from the script's
    // current settings, so only the separators differ from what the report already used.
    FormatSettings settings = services.ReportFormats ? services.ReportFormats() : report.Script().Settings();
    settings.DecimalSeparator = QChar::fromLatin1(DecimalSeparatorOfMode(host.Options().CommaSeparator, host.DecimalSeparator()));
    // Grouping must differ from the decimal mark or numbers become ambiguous; a comma decimal gets
    // a no-break space for grouping, and any other decimal gets a comma (decimal '.' with grouping
    // '.' becomes grouping ',').
    if (settings.ThousandSeparator == settings.DecimalSeparator)
        settings.ThousandSeparator = settings.DecimalSeparator == u',' ? QChar(QChar::Nbsp) : QChar(u',');
    report.Script().SetFormatSettings(settings);
}

// Codes that look like numbers (the heat scheme "5.9") stay texts in a spreadsheet.
void KeepCodesAsText(TrpReport& report)
{
    // Built once; a memo matches only when its whole trimmed text is one of these bracketed
    // references, compared without regard to case, so memos that merely contain one elsewhere in
    // their text keep their format.
    static const QStringList codes{QStringLiteral("[ThermoScheme]"), QStringLiteral("[TS1_Scheme]"),
                                   QStringLiteral("[TS2_Scheme]")};
    for (TrpComponent* object : report.AllObjects()) {
        auto* memo = dynamic_cast<TrpCustomMemoView*>(object);
        if (memo == nullptr || !codes.contains(memo->Text().trimmed(), Qt::CaseInsensitive))
            continue;
        // Both the kind and the format string are set, so the value is marked as text however the
        // export reads the format.
        memo->DisplayFormat().Kind = fkText;
        memo->DisplayFormat().FormatStr = TrpFormat::kKeepAsText.toString();
    }
}

// Separator and text formats are set before any variable, so values render under the final
// settings. The instrument is returned for NameReport; period is false for the settings report,
// which leaves BeginPeriod and EndPeriod unset.
Instrument SetCommonVariables(DeviceReportHost& host, TrpReport& report, const ReportSetupStruct& setup, bool period)
{
    UseTheTablesSeparator(host, report);
    KeepCodesAsText(report);
    const Instrument instrument{host.ControlText(QStringLiteral("Model")), host.ControlText(QStringLiteral("SerialNumInfo"))};
    SetVariable(report, "Model", instrument.Model);
    SetVariable(report, "Serial", instrument.Serial);
    if (period) {
        SetVariable(report, "BeginPeriod", DayText(setup.BeginPeriod));
        SetVariable(report, "EndPeriod", DayText(setup.EndPeriod));
    }
    return instrument;
}

// The report's name: what it reports, on which instrument, over which period. The preview
// shows it as its caption, a print job is named after it and the exports' save dialogs propose
// it as the file's name.
void NameReport(TrpReport& report, const QString& what, const Instrument& instrument, const ReportSetupStruct* period)
{
    // Parts are joined with ", ", for example what "X", model "M", serial "123" and a period give
    // "X, M, <serial text>123, <begin> - <end>"; with an empty model and serial and no period the
    // name is just "X".
    QStringList parts{what};
    const QString model = instrument.Model.trimmed();
    if (!model.isEmpty())
        parts << model;
    const QString serial = instrument.Serial.trimmed();
    if (!serial.isEmpty())
        parts << QString::fromUtf8(devreport::kSerialNumberText) + serial;
    if (period != nullptr)
        parts << DayText(period->BeginPeriod) + QStringLiteral(" - ") + DayText(period->EndPeriod);
    report.ReportOptions().Name = parts.join(QStringLiteral(", "));
}

void BuildArchiveReport(DeviceReportHost& host, const ReportSetupStruct& setup)
{
    TReportData& data = host.ReportData();
    TrpReport& report = host.Template(DeviceReportTemplates::kArchiveReport);
    const Instrument instrument = SetCommonVariables(host, report, setup, true);
    SetVariable(report, "Consumer", setup.Consumer);
    SetVariable(report, "Supplier", setup.Supplier);
    // Dashes go into every setup-dependent variable first, so a ReportData outside 0 to 3 leaves
    // them showing "---" and the report named "---".
    const QString none = QStringLiteral("---");
    for (const char* name : {"DataName", "ThermoScheme", "Formula", "ReportName"})
        SetVariable(report, name, none);

    // 0 means portrait and any other value landscape; the exact typeid test skips pages whose type
    // derives from TrpReportPage.
    const TPrinterOrientation orientation = setup.PrinterOrientation == 0 ? poPortrait : poLandscape;
    for (int i = 0; i < report.PagesCount(); ++i) {
        TrpComponent* page = report.Pages(i);
        if (page != nullptr && typeid(*page) == typeid(TrpReportPage))
            static_cast<TrpReportPage*>(page)->SetOrientation(orientation);
    }

    // Every band is looked up before anything changes, so a damaged template changes nothing.
    TrpBand& dayHeader = RequiredBand<TrpBand>(report, "DayArchiveHeader");
    TrpDataBand& dayData = RequiredBand<TrpDataBand>(report, "DayArchiveData");
    TrpBand& totalHeader = RequiredBand<TrpBand>(report, "TotalArchiveHeader");
    TrpDataBand& totalData = RequiredBand<TrpDataBand>(report, "TotalArchiveData");
    TrpBand& hourHeader = RequiredBand<TrpBand>(report, "HourArchiveHeader");
    TrpBand& hourGroup = RequiredBand<TrpBand>(report, "HourArchiveGroupHeader");
    TrpDataBand& hourData = RequiredBand<TrpDataBand>(report, "HourArchiveData");

    // Clears the datasets, archive columns and band contents left in this template by an earlier
    // build before new ones are added.
    report.DataSets().Clear();
    data.ResetArchiveColumns();
    // The casts give the braced list one element type, TrpBand*, so the range loop can deduce it.
    for (TrpBand* band : {&dayHeader, static_cast<TrpBand*>(&dayData), &totalHeader, static_cast<TrpBand*>(&totalData),
                          &hourHeader, &hourGroup, static_cast<TrpBand*>(&hourData)})
        band->Clear();

    QString name = none;
    switch (setup.ReportData) {
    case 0:
    case 1: {
        // ReportData 0 gives the prefix "ConfigurationTS1/" and 1 gives "ConfigurationTS2/", under
        // which the scheme and formula controls are found.
        const QString ts = QStringLiteral("ConfigurationTS%1/").arg(setup.ReportData + 1);
        name = QString::fromUtf8(devreport::kHeatReportName);
        SetVariable(report, "ReportName", name);
        SetVariable(report, "DataName", QString::fromUtf8(setup.ReportData == 0 ? devreport::kHeatSystem1DataName
                                                                                : devreport::kHeatSystem2DataName));
        SetVariable(report, "ThermoScheme", host.ControlText(ts + QStringLiteral("SchemeComboBox")));
        SetVariable(report, "Formula", host.ControlText(ts + QStringLiteral("QFormula")));
        break;
    }
    case 2:
        name = QString::fromUtf8(devreport::kColdWaterReportName);
        SetVariable(report, "ReportName", name);
        SetVariable(report, "DataName", QString::fromUtf8(devreport::kColdWaterDataName));
        SetVariable(report, "ThermoScheme", QString());
        SetVariable(report, "Formula", QString());
        break;
    case 3:
        name = QString::fromUtf8(devreport::kGeneralReportName);
        SetVariable(report, "ReportName", name);
        SetVariable(report, "DataName", QString::fromUtf8(devreport::kGeneralDataName));
        SetVariable(report, "ThermoScheme", QString());
        // The general report's formula comes from the "FormulaQ3" control rather than a heat
        // system's page.
        SetVariable(report, "Formula", host.ControlText(QStringLiteral("FormulaQ3")));
        break;
    default:
        break;
    }

    DaxHelper& helper = host.Helper();
    SchemaInputs inputs;
    {
        // The lock lives only for this block, so it covers MakeSchemaInputs alone; the columns are
        // later built from inputs without it.
        const DaxHelperLocker lock(&helper);
        inputs = MakeSchemaInputs(helper.InputRegisterImage, helper.HoldingRegisterImage,
                                  static_cast<uint32_t>(setup.ReportData), host.Options(), host.DecimalSeparator());
    }
    // Resizing to Count makes the Day, Hour and Total tags valid indices below.
    data.ArchiveColumns.resize(ReportDataSetTag::Count);
    // Each tag's columns get the same ReportData and show flags and differ only in the tag and the
    // kind number passed.
    const auto build = [&](int32_t tag, int32_t kind) {
        BuildArchiveColumns(inputs, data.ArchiveColumns[static_cast<size_t>(tag)], kind,
                            static_cast<uint32_t>(setup.ReportData), setup.ChanelMShow, setup.ChanelVShow,
                            setup.ChanelPShow, setup.HardwareNSShow, setup.ModeFlagsShow);
    };
    build(ReportDataSetTag::Day, 1);
    build(ReportDataSetTag::Hour, 0);
    build(ReportDataSetTag::Total, 3);
    float scale = 1.0f;
    // The day columns are always created; total and hour columns follow only when their pages are
    // shown, all with the same scale variable.
    CreateArchiveColumnMemos(data, report, &dayHeader, nullptr, dayData, ReportDataSetTag::Day, scale);

    // The total and hour bands were required and cleared above even when their page ends up
    // hidden; a page missing from the template is simply not touched.
    if (TrpReportPage* page = PageNamed(report, "TotalArchivePage")) {
        page->SetVisible(setup.TotalValuesShow);
        page->PrintOnPreviousPage = setup.PrintOnPreviousPage;
    }
    if (setup.TotalValuesShow)
        CreateArchiveColumnMemos(data, report, &totalHeader, nullptr, totalData, ReportDataSetTag::Total, scale);
    if (TrpReportPage* page = PageNamed(report, "HourArchivePage")) {
        page->SetVisible(setup.HourArchiveShow);
        page->PrintOnPreviousPage = setup.PrintOnPreviousPage;
    }
    if (setup.HourArchiveShow)
        CreateArchiveColumnMemos(data, report, &hourHeader, &hourGroup, hourData, ReportDataSetTag::Hour, scale);
    // The non-staff page starts hidden and becomes visible only when its section is asked for, its
    // bands exist and the built dataset has records.
    TrpReportPage* notStaffPage = PageNamed(report, "NotStaffInfoPage");
    if (notStaffPage != nullptr) {
        notStaffPage->SetVisible(false);
        notStaffPage->PrintOnPreviousPage = setup.PrintOnPreviousPage;
    }
    if (setup.NotStaffInfoShow) {
        auto* header = dynamic_cast<TrpBand*>(report.FindObject(u"NotStaffHeader"));
        auto* group = dynamic_cast<TrpBand*>(report.FindObject(u"NotStaffGroupHeader"));
        auto* band = dynamic_cast<TrpDataBand*>(report.FindObject(u"NotStaffData"));
        // These bands are optional: with the header or data band missing the section is skipped
        // without an error, and the group band may be null.
        if (header != nullptr && band != nullptr) {
            header->Clear();
            band->Clear();
            // The dataset is registered with the report before it is filled and its columns are
            // made.
            report.DataSets().Add(data.NotStaffDataSet.get());
            BuildNotStaffDataSet(data);
            CreateTableColumnMemos(data, report, header, group, *band, *data.NotStaffDataSet, scale);
            if (notStaffPage != nullptr)
                notStaffPage->SetVisible(data.NotStaffDataSet->Table.RecordCount() > 0);
        }
    }
    // The name is the one chosen by the switch, or "---" when ReportData matched no case.
    NameReport(report, name, instrument, &setup);
    report.ShowReport(true);
}

// The settings variables after "Model", "Serial" and "ReportName", in the template's order.
constexpr const char16_t* kSettingsVariables[] = {
    u"UnitOfMeasureHeat",
    u"UnitOfMeasurePressure",
    u"FormulaQ3",
    u"MonthArchiveDayCreate",
    u"ColdWaterValueType",
    u"ColdWaterTWinter",
    u"ColdWaterTSummer",
    u"ColdWaterPWinter",
    u"ColdWaterPSummer",
    u"CurrentPeriod",
    u"EventChangeCondition",
    u"SummerPeriodStart",
    u"WinterPeriodStart",
    u"TS1_Scheme",
    u"TS1_W_Contract",
    u"TS1_Kpr",
    u"TS1_dt_Min",
    u"TS1_dP_min",
    u"TS1_TairChanel",
    u"TS1_TctrlChanel",
    u"TS1_StopModeTS",
    u"TS1_ExpenseMeasureFailReaction",
    u"TS1_ExpenseCtrlFailReaction",
    u"TS1_EmptyPipeReaction",
    u"TS1_GLessGotsReaction",
    u"TS1_GLessGminReaction",
    u"TS1_GMoreGmaxReaction",
    u"TS1_TemperatureFailReaction",
    u"TS1_TemperatureLessMinMoreMaxReaction",
    u"TS1_PressureFaliReaction",
    u"TS1_Q_LessZeroReaction",
    u"TS1_dP_LessDPminReaction",
    u"TS1_dt_LessZeroReaction",
    u"TS1_dt_LessDtminReaction",
    u"TS1_OffPowerReaction",
    u"TS1_Go_More_Gp_Less_GpK_Reaction",
    u"TS1_Go_More_GpK_Reaction",
    u"TS1_Gp_More_Go_Less_GoK_Reaction",
    u"TS1_Gp_More_GoK_Reaction",
    u"TS2_Scheme",
    u"TS2_W_Contract",
    u"TS2_Kpr",
    u"TS2_dt_Min",
    u"TS2_dP_min",
    u"TS2_TairChanel",
    u"TS2_TctrlChanel",
    u"TS2_StopModeTS",
    u"TS2_ExpenseMeasureFailReaction",
    u"TS2_ExpenseCtrlFailReaction",
    u"TS2_EmptyPipeReaction",
    u"TS2_GLessGotsReaction",
    u"TS2_GLessGminReaction",
    u"TS2_GMoreGmaxReaction",
    u"TS2_TemperatureFailReaction",
    u"TS2_TemperatureLessMinMoreMaxReaction",
    u"TS2_PressureFaliReaction",
    u"TS2_Q_LessZeroReaction",
    u"TS2_dP_LessDPminReaction",
    u"TS2_dt_LessZeroReaction",
    u"TS2_dt_LessDtminReaction",
    u"TS2_OffPowerReaction",
    u"TS2_Go_More_Gp_Less_GpK_Reaction",
    u"TS2_Go_More_GpK_Reaction",
    u"TS2_Gp_More_Go_Less_GoK_Reaction",
    u"TS2_Gp_More_GoK_Reaction",
    u"CWS1",
    u"CWS2",
    u"CWS3",
    u"CWS4",
    u"CWS5",
    u"CWS6",
    u"CWSExpenseMeasureFailReaction",
    u"CWSEmptyPipeReaction",
    u"CWSGLessGotsReaction",
    u"CWSGLessGminReaction",
    u"CWSGMoreGmaxReaction",
    u"ImpulseWeight1",
    u"G1_contract",
    u"G1_max",
    u"G1_min",
    u"G1_ots",
    u"ChanelMode1",
    u"CtrlModeV1",
    u"EmptyPipeSygnal1",
    u"Du1",
    u"ImpulseWeight2",
    u"G2_contract",
    u"G2_max",
    u"G2_min",
    u"G2_ots",
    u"ChanelMode2",
    u"CtrlModeV2",
    u"EmptyPipeSygnal2",
    u"Du2",
    u"ImpulseWeight3",
    u"G3_contract",
    u"G3_max",
    u"G3_min",
    u"G3_ots",
    u"ChanelMode3",
    u"CtrlModeV3",
    u"EmptyPipeSygnal3",
    u"Du3",
    u"ImpulseWeight4",
    u"G4_contract",
    u"G4_max",
    u"G4_min",
    u"G4_ots",
    u"ChanelMode4",
    u"CtrlModeV4",
    u"EmptyPipeSygnal4",
    u"Du4",
    u"ImpulseWeight5",
    u"G5_contract",
    u"G5_max",
    u"G5_min",
    u"G5_ots",
    u"ChanelMode5",
    u"CtrlModeV5",
    u"EmptyPipeSygnal5",
    u"Du5",
    u"ImpulseWeight6",
    u"G6_contract",
    u"G6_max",
    u"G6_min",
    u"G6_ots",
    u"ChanelMode6",
    u"CtrlModeV6",
    u"EmptyPipeSygnal6",
    u"Du6",
    u"NSH_TSP1",
    u"t1_contract",
    u"t_max1",
    u"t_min1",
    u"NSH_TSP2",
    u"t2_contract",
    u"t_max2",
    u"t_min2",
    u"NSH_TSP3",
    u"t3_contract",
    u"t_max3",
    u"t_min3",
    u"NSH_TSP4",
    u"t4_contract",
    u"t_max4",
    u"t_min4",
    u"NSH_TSP5",
    u"t5_contract",
    u"t_max5",
    u"t_min5",
    u"P1_max",
    u"P1_contract",
    u"P2_max",
    u"P2_contract",
    u"P3_max",
    u"P3_contract",
    u"P4_max",
    u"P4_contract",
    u"P5_max",
    u"P5_contract",
    u"P6_max",
    u"P6_contract"
};

// Parts after "TS1_" or "TS2_" that appear here are read from the system's configuration page;
// other parts except "Scheme" are read from its reaction page.
const QString kTsControls[] = {QStringLiteral("W_Contract"), QStringLiteral("Kpr"), QStringLiteral("dt_Min"), QStringLiteral("dP_min"),
                               QStringLiteral("TairChanel"), QStringLiteral("TctrlChanel"), QStringLiteral("StopModeTS")};

// "1 апреля": the day and the month's name as a date is said in Russian (genitive).
QString SeasonStartText(double date)
{
    // Built on first use: the Russian settings with the long month names replaced by the genitive
    // forms, index i holding the i-th month.
    static const FormatSettings settings = [] {
        FormatSettings russian = FormatSettings::RuRu();
        const char* const months[] = {"января", "февраля", "марта", "апреля", "мая", "июня",
                                      "июля", "августа", "сентября", "октября", "ноября", "декабря"};
        for (size_t i = 0; i < russian.LongMonthNames.size(); ++i)
            russian.LongMonthNames[i] = QString::fromUtf8(months[i]);
        return russian;
    }();
    // "d mmmm" gives the day without a leading zero and the full month name, e.g. "1 апреля".
    return FormatDateTime(u"d mmmm", date, settings);
}

void BuildSettingsReport(DeviceReportHost& host, const ReportSetupStruct& setup)
{
    // Model 0 selects the first settings template and any other model the second.
    TrpReport& report = host.Template(host.Helper().Model() == 0 ? DeviceReportTemplates::kSetupReport01
                                                                  : DeviceReportTemplates::kSetupReport02);
    // The settings report has no period, so only the separator, text codes, model and serial are
    // set here.
    const Instrument instrument = SetCommonVariables(host, report, setup, false);
    SetVariable(report, "ReportName", QString::fromUtf8(devreport::kSettingsReportName));
    for (const char16_t* raw : kSettingsVariables) {
        const QString name = QString::fromUtf16(raw);
        QString text;
        if (name == u"SummerPeriodStart" || name == u"WinterPeriodStart") {
            // A picker that shows no date prints none either.
            if (const std::optional<double> date = host.PickerDate(name))
                text = SeasonStartText(*date);
        } else if (name.startsWith(u"TS1_") || name.startsWith(u"TS2_")) {
            // For "TS1_Scheme", mid(2, 1) is "1" and mid(4) is "Scheme", giving
            // "ConfigurationTS1/SchemeComboBox"; "TS2_Kpr" gives "ConfigurationTS2/Kpr" and
            // "TS1_OffPowerReaction" gives "ReactionTS1/OffPowerReaction".
            const QString system = name.mid(2, 1);
            const QString rest = name.mid(4);
            if (rest == u"Scheme")
                text = host.ControlText(QStringLiteral("ConfigurationTS") + system + QStringLiteral("/SchemeComboBox"));
            else if (std::find(std::begin(kTsControls), std::end(kTsControls), rest) != std::end(kTsControls))
                text = host.ControlText(QStringLiteral("ConfigurationTS") + system + QLatin1Char('/') + rest);
            else
                text = host.ControlText(QStringLiteral("ReactionTS") + system + QLatin1Char('/') + rest);
        } else {
            // Names without a TS prefix or season start are the host control's own name.
            text = host.ControlText(name);
        }
        // Every listed variable is set, with empty text when a season picker has no date.
        SetReportVariable(report, name, text);
    }
    NameReport(report, QString::fromUtf8(devreport::kSettingsReportName), instrument, nullptr);
    report.ShowReport(true);
}

void BuildJournalReport(DeviceReportHost& host, const ReportSetupStruct& setup)
{
    TReportData& data = host.ReportData();
    TrpReport& report = host.Template(DeviceReportTemplates::kInfoReport);
    const Instrument instrument = SetCommonVariables(host, report, setup, true);
    // Stays "---" for report types other than 1 and 2; the info dataset is still attached but no
    // columns are made for it.
    QString name = QStringLiteral("---");
    SetVariable(report, "ReportName", name);
    // Both bands are looked up before anything is cleared, so a template without them throws
    // before the report changes.
    TrpBand& header = RequiredBand<TrpBand>(report, "ReportHeader");
    TrpDataBand& band = RequiredBand<TrpDataBand>(report, "ReportData");
    report.DataSets().Clear();
    header.Clear();
    band.Clear();
    float scale = 1.0f;
    // The info dataset is added for every journal type; the journal builders fill it from the
    // chosen journal's data.
    report.DataSets().Add(data.InfoDataSet.get());
    if (setup.ReportType == 1 || setup.ReportType == 2) {
        if (setup.ReportType == 1) {
            name = QString::fromUtf8(devreport::kNotStaffJournalName);
            SetVariable(report, "ReportName", name);
            BuildNotStaffJournalDataSet(data, data.NotStaffJournal);
        } else {
            name = QString::fromUtf8(devreport::kOperatorJournalName);
            SetVariable(report, "ReportName", name);
            DaxHelper& helper = host.Helper();
            uint8_t heatUnit = 0;
            uint8_t pressureUnit = 0;
            {
                const DaxHelperLocker lock(&helper);
                // The heat and pressure unit bytes are the low bytes of holding registers 40180
                // and 40181, read under the lock and used afterwards without it.
                heatUnit = dax_namespace::HoldingRegisterLowByte(helper.HoldingRegisterImage, 40180);
                pressureUnit = dax_namespace::HoldingRegisterLowByte(helper.HoldingRegisterImage, 40181);
            }
            BuildOperatorJournalDataSet(data, data.OperatorJournal, heatUnit, pressureUnit,
                                        static_cast<uint8_t>(host.Options().TimeFormat & 0xFF));
        }
        CreateTableColumnMemos(data, report, &header, nullptr, band, *data.InfoDataSet, scale);
    }
    NameReport(report, name, instrument, &setup);
    report.ShowReport(true);
}

} // namespace

void BuildAndShowReport(DeviceReportHost& host)
{
    ReportSetupStruct setup;
    // A cancelled dialog or a failed period data selection ends here without building or showing
    // anything.
    if (!host.RunSetupDialog(setup))
        return;
    if (!SelectReportPeriodData(host.ReportData(), host.Helper(), setup))
        return;
    // ReportType picks the builder; values 1, 2 and any other value not listed all go to the
    // journal builder.
    switch (setup.ReportType) {
    case 0:
        BuildArchiveReport(host, setup);
        break;
    case 3:
        BuildSettingsReport(host, setup);
        break;
    default:
        BuildJournalReport(host, setup);
        break;
    }
}
