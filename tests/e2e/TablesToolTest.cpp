// The dax-tables program over a data file the configurator saved.
#include "device/Daxhelper.h"

#include "CraftedArchives.h"
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::RunCommand;

// The path of the dax-tables program comes from the DAXTABLES_PATH macro.
const std::string kTables = DAXTABLES_PATH;

// Files go under DAXCONFIG_HOME when it is set, otherwise under /tmp, and a given name always maps
// to the same path, so each call overwrites it.
std::string TempPath(const std::string& name)
{
    const char* home = std::getenv("DAXCONFIG_HOME");
    return std::string(home ? home : "/tmp") + "/" + name;
}

// The crafted instrument's tables in a data file.
std::string SaveFixtureFile()
{
    // The helper is filled with the crafted archives before saving, so the file holds the tables
    // the expectations below list.
    DaxHelper helper;
    testsupport::PutCraftedArchives(helper);
    const std::string path = TempPath("tables.daxdat");
    helper.SaveDataFile(path);
    return path;
}

TEST(DaxTables, PrintsTheTwentyTwoTables)
{
    std::string output;
    // ASSERT stops the test when the exit status is not zero, and prints the captured output.
    ASSERT_EQ(RunCommand(kTables + " " + SaveFixtureFile(), output), 0) << output;

    // Only lines starting with "== " are table titles; collecting them in order lets the vector
    // comparison check both the set and the sequence.
    std::vector<std::string> titles;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("== "))
            titles.push_back(line);
    // There are four archive groups with five kinds each, plus two journals: 4 × 5 + 2 = 22
    // titles.
    const std::vector<std::string> expected = {
        "== Архив / Часовой (2)", "== Архив / Суточный (0)", "== Архив / Месячный (0)",
        "== Архив / Итоговый суточный (1)", "== Архив / Итоговый месячный (0)",
        "== Архив ТС1 / Часовой (2)", "== Архив ТС1 / Суточный (0)", "== Архив ТС1 / Месячный (0)",
        "== Архив ТС1 / Итоговый суточный (1)", "== Архив ТС1 / Итоговый месячный (0)",
        "== Архив ТС2 / Часовой (2)", "== Архив ТС2 / Суточный (0)", "== Архив ТС2 / Месячный (0)",
        "== Архив ТС2 / Итоговый суточный (1)", "== Архив ТС2 / Итоговый месячный (0)",
        "== Архив ХВС / Часовой (2)", "== Архив ХВС / Суточный (0)", "== Архив ХВС / Месячный (0)",
        "== Архив ХВС / Итоговый суточный (1)", "== Архив ХВС / Итоговый месячный (0)",
        "== Журнал НС (2)", "== Журнал оператора (1)"};
    EXPECT_EQ(titles, expected);

    // Each fragment must appear verbatim somewhere in the output. Some fragments stop mid-row, so
    // the columns after the last tab are not pinned.
    for (const char* text : {
             "== Архив ТС1 / Часовой (2)\n"
             "Дата\tЧас\tQ1(ГДж)\tM1(т)\tV1(м³)\tt1(°C)\tt2(°C)\tdt(°C)\tP1(МПа)\tP2(МПа)\tdP(МПа)\tТсч\tТос\t"
             "Кан.НС1\tКан.НС2\tНС ТС1\n"
             "05.03.21\t1\t1.250\t0.000\t0.000\t-15.25\t0.00\t-15.25\t0.0000\t0.0000\t0.0000\t01:00\t00:00\t"
             "--------\t--------\t---------------\n"
             "05.03.21\t2\t1.250\t",
             "\t---------------\tred\n\n== Архив ТС1 / Суточный (0)\nДата\tQ1(ГДж)",
             "== Архив ТС2 / Часовой (2)\nДата\tЧас\n05.03.21\t1\n05.03.21\t2\tred\n",
             "== Архив / Итоговый суточный (1)\n"
             "Дата\tТвкл\tТвыкл\tТсоб.1\tТсоб.2\tТсоб.3\tТсоб.4\tТсоб.5\tТсоб.6\tТсоб.7\tТсоб.8\n"
             "31.10.24\t1166:40\t00:00\t",
             "== Журнал НС (2)\nДата/Время\tНС\tКод\tСнят / Установлен\n"
             "05/03/24 14:07:09\tНС ТС1\t[1] Q1 < 0\tУстановлен(а)\n",
             "== Журнал оператора (1)\nДата/Время\tПараметр\tСтарое значение\tНовое значение\n"
             "Пустая страница\txxxx\txxxx\txxxx\n",
         })
        EXPECT_NE(output.find(text), std::string::npos) << text << "\n---\n" << output;
}

// A file it cannot read is named with the reason on standard error, nothing on standard output,
// exit status 1; a wrong command line prints the synopsis and exits with 2.
TEST(DaxTables, RefusesWhatItCannotReadNamingTheFile)
{
    const std::string bad = TempPath("bad.daxdat");
    // The text does not begin with a data-file header, so loading fails on the header.
    std::ofstream(bad) << "NOT A DATA FILE";
    // The folder does not exist, so opening fails with the system's no-such-file reason.
    const std::string missing = TempPath("no such folder/missing.daxdat");
    const struct {
        std::string file;
        std::string error;
    } cases[] = {
        {bad, "dax-tables: " + bad + ": Неправильный заголовок файла\n"},
        {missing, "dax-tables: " + missing + ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        // RunProgram keeps standard output and standard error apart, so each stream can be checked
        // on its own.
        const testsupport::ProgramRun run = testsupport::RunProgram({kTables, c.file});
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_EQ(run.out, "") << c.file;
        EXPECT_EQ(run.err, c.error);
    }
    std::string output;
    // With no file operand the program exits with status 2 and prints its synopsis.
    EXPECT_EQ(RunCommand(kTables, output), 2);
    EXPECT_EQ(output, "usage: dax-tables FILE.daxdat\n");
}

} // namespace
