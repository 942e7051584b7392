// rptool device-data over the demo instrument's data file: the archive report's data sets for
// May 2024 against a golden output, the journal reports, and the error exits.

#include "DataFile.h"
#include "DemoState.h"
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

using testsupport::RunProgram;

// The program under test and the golden output, both paths fixed at build time by the macros
// DAXRPTOOL_PATH and DAX_E2E_DATA.
const std::string kRptool = DAXRPTOOL_PATH;
const QString kGolden = QStringLiteral(DAX_E2E_DATA "/device-data-may.txt");

// Returns the whole file's bytes. A file that cannot be opened gives "(missing)", so an absent
// golden makes the May comparison fail on that word instead of on an empty text.
std::string ReadText(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
}

// Each test gets a fresh temporary folder holding demo.daxdat, written from the Dax01 demo
// instrument; demo keeps its full path for the command lines.
class DeviceDataTool : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs the tool
        // without a data file.
        ASSERT_TRUE(folder.isValid());
        daxsim::Instrument instrument(daxsim::DemoState(daxsim::Model::Dax01), 1);
        const std::vector<uint8_t> bytes = daxsim::DataFileBytesOfInstrument(instrument);
        // The QFile closes when SetUp returns, so the bytes are on disk before any test starts the
        // tool.
        QFile file(folder.filePath(QStringLiteral("demo.daxdat")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        demo = file.fileName().toStdString();
    }

    // The archive report (type 0, system 0) with every switch on; "MVP" asks for all three channel
    // letters the tool accepts.
    std::vector<std::string> Archive(const std::string& from, const std::string& to) const
    {
        return {kRptool, "device-data", demo,         "--type",  "0",        "--system",   "0",
                "--from", from,         "--to",       to,        "--totals", "--hours",    "--codes",
                "--channels", "MVP",    "--hardware", "--modes"};
    }

    // Removed with its contents when the fixture is destroyed, so each test writes its own demo
    // file.
    QTemporaryDir folder;
    std::string demo;
};

// The lines of one section ("== Name" up to the next), without its two heading lines.
std::vector<std::string> Section(const std::string& output, const std::string& name)
{
    std::vector<std::string> lines;
    bool inside = false;
    size_t start = 0;
    while (start < output.size()) {
        // Without a trailing newline find gives npos, substr takes the rest and start jumps to the
        // end: "a\nb" yields "a" then "b". A trailing newline adds no empty line, since the loop
        // stops at the end.
        const size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        start = end == std::string::npos ? output.size() : end + 1;
        // A starts-with test. Every heading switches inside, so a later section of the same name
        // would be collected too.
        if (line.rfind("== ", 0) == 0) {
            inside = line == "== " + name;
            continue;
        }
        if (inside)
            lines.push_back(line);
    }
    if (!lines.empty())
        lines.erase(lines.begin()); // the captions
    return lines;
}

TEST_F(DeviceDataTool, MayWithEverySwitchMatchesTheGolden)
{
    const testsupport::ProgramRun run = RunProgram(Archive("2024-05-01", "2024-05-31"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReadText(kGolden));
    // May has 31 days, and 31 × 24 gives the 744 hourly rows.
    EXPECT_EQ(Section(run.out, "DayArchiveDataSet").size(), 31u);
    EXPECT_EQ(Section(run.out, "HourArchiveDataSet").size(), 744u);
    const auto totals = Section(run.out, "TotalArchiveDataSet");
    // The totals at the start of the period, at its end, and the row for the whole period.
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[0].rfind("01.05.24   00:00\t", 0), 0u) << totals[0];
    EXPECT_EQ(totals[1].rfind("31.05.24   24:00\t", 0), 0u) << totals[1];
    EXPECT_EQ(totals[2].rfind("Итого за период\t", 0), 0u) << totals[2];
    EXPECT_FALSE(Section(run.out, "NotStaffDataSet").empty());

    // The same under a Russian locale (whose decimal separator is a comma).
    std::vector<std::string> russian = {"env", "LANG=ru_RU.UTF-8", "LC_ALL=ru_RU.UTF-8"};
    // The env program sets the locale for the tool only. LC_ALL overrides LANG, and the output
    // must match the default run byte for byte.
    const auto archive = Archive("2024-05-01", "2024-05-31");
    russian.insert(russian.end(), archive.begin(), archive.end());
    const testsupport::ProgramRun underRussian = RunProgram(russian);
    EXPECT_EQ(underRussian.status, 0) << underRussian.err;
    EXPECT_EQ(underRussian.out, run.out);
}

TEST_F(DeviceDataTool, JournalReportsListTheirPeriodsEntries)
{
    // Type 2 is the operator's journal. Its three May entries are pinned exactly, field by field,
    // tab separated.
    const testsupport::ProgramRun operators =
        RunProgram({kRptool, "device-data", demo, "--type", "2", "--from", "2024-05-01", "--to", "2024-05-31"});
    ASSERT_EQ(operators.status, 0) << operators.err;
    const auto rows = Section(operators.out, "InfoDataSet");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "06/05/24 10:31:00\tТС1.dt_min\t3.00 (°C)\t2.00 (°C)");
    EXPECT_EQ(rows[1], "15/05/24 14:00:00\tТС1.dP_min\t0.0200 (МПа)\t0.0150 (МПа)");
    EXPECT_EQ(rows[2], "21/05/24 09:45:00\tТС1.Кпр\t1.02\t1.03");

    const testsupport::ProgramRun situations =
        RunProgram({kRptool, "device-data", demo, "--type", "1", "--from", "2024-04-01", "--to", "2024-04-30"});
    ASSERT_EQ(situations.status, 0) << situations.err;
    // April: dt < dt_min on the 2nd, the power back on the 16th (each set and cleared), the
    // summer values set on the 30th and a clock correction that night.
    EXPECT_EQ(Section(situations.out, "InfoDataSet").size(), 7u);
}

// One row of the error table. Status is the expected exit code, and Message is only a prefix of
// stderr, so text after it may vary.
struct ErrorCase {
    const char* Name;
    std::vector<std::string> Arguments; // after "device-data"; DEMO stands for the demo's file
    int Status;
    const char* Message;                // the start of stderr
};

// gtest finds this by argument-dependent lookup and prints a failing case by its Name instead of
// as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Derives from the fixture, so every case also gets its own demo file from SetUp.
class DeviceDataErrors : public DeviceDataTool, public testing::WithParamInterface<ErrorCase> {};

// Exit status 2 covers empty periods, unreadable data and bad command lines, and 1 a file that
// cannot be opened. NotADataFile reads a file that exists but is no data file, and pins only the
// path prefix. NoDate fails because February has no 30th.
const ErrorCase kErrorCases[] = {
    {"NoDaysInThePeriod", {"DEMO", "--type", "0", "--from", "2025-01-01", "--to", "2025-01-31"}, 2,
     "Отсутствуют суточные данные за выбранный период !\n"},
    {"NoTotalsBeforeTheFirstDay", {"DEMO", "--type", "0", "--from", "2024-03-15", "--to", "2024-03-20", "--totals"}, 2,
     "Отсутствуют итоговые данные на начальную дату периода !\n"},
    {"NoOperatorEntries", {"DEMO", "--type", "2", "--from", "2024-06-10", "--to", "2024-06-13"}, 2,
     "Журнал оператора за выбранный период отсутствует !\n"},
    {"NotADataFile", {"/proc/self/cmdline", "--type", "1", "--from", "2024-04-01", "--to", "2024-04-30"}, 2,
     "rptool device-data: /proc/self/cmdline: "},
    // A file that cannot be opened, as in every command.
    {"MissingFile", {"/nonexistent/demo.daxdat", "--type", "1", "--from", "2024-04-01", "--to", "2024-04-30"}, 1,
     "rptool device-data: /nonexistent/demo.daxdat: No such file or directory\n"},
    // Wrong command lines: the mistake, then the synopsis.
    {"NoType", {"DEMO", "--from", "2024-04-01", "--to", "2024-04-30"}, 2,
     "rptool device-data: --type, --from and --to are needed\nusage: rptool device-data FILE --type 0|1|2 "},
    {"TypeThree", {"DEMO", "--type", "3", "--from", "2024-04-01", "--to", "2024-04-30"}, 2,
     "rptool device-data: --type: expected a number from 0 to 2, got \"3\"\nusage: rptool device-data "},
    {"NoDate", {"DEMO", "--type", "0", "--from", "2024-02-30", "--to", "2024-04-30"}, 2,
     "rptool device-data: --from: expected a date YYYY-MM-DD, got \"2024-02-30\"\nusage: rptool device-data "},
    {"BadChannels", {"DEMO", "--type", "0", "--from", "2024-04-01", "--to", "2024-04-30", "--channels", "MX"}, 2,
     "rptool device-data: --channels: expected letters of MVP, got \"MX\"\nusage: rptool device-data "},
    {"UnknownSwitch", {"DEMO", "--type", "0", "--from", "2024-04-01", "--to", "2024-04-30", "--all"}, 2,
     "rptool device-data: unknown option \"--all\"\nusage: rptool device-data "},
};

TEST_P(DeviceDataErrors, ExitWithTheirStatusAndMessage)
{
    // The table is static, but the demo's path is only known after SetUp, so "DEMO" is replaced
    // here.
    std::vector<std::string> argv = {kRptool, "device-data"};
    for (const std::string& argument : GetParam().Arguments)
        argv.push_back(argument == "DEMO" ? demo : argument);
    const testsupport::ProgramRun run = RunProgram(argv);
    EXPECT_EQ(run.status, GetParam().Status) << run.err;
    // Every error case writes nothing to stdout.
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.rfind(GetParam().Message, 0), 0u) << run.err;
}

// Test names come from Name, so each must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, DeviceDataErrors, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.Name); });

} // namespace
