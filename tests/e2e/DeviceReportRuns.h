#pragma once

// Device reports made the way a user makes them: a data file of the demo instrument, opened
// by app-screens in the main window, the report set up in "Параметры отчета" and exported from
// its preview. The including test names the program by APPSCREENS_PATH.

#include "DataFile.h"
#include "DemoState.h"
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace devicereports {

inline const char* const kMay = " --from 2024-05-01 --to 2024-05-31";

inline std::string Folder()
{
    const char* home = std::getenv("DAXCONFIG_HOME");
    const std::string folder = std::string(home ? home : "/tmp") + "/device-reports";
    ::mkdir(folder.c_str(), 0755);
    return folder;
}

// Each test writes files of its own: ctest runs them side by side.
inline std::string DataFile(daxsim::Model model, const std::string& test)
{
    daxsim::Instrument instrument(daxsim::DemoState(model), 1);
    const std::vector<uint8_t> bytes = daxsim::DataFileBytesOfInstrument(instrument);
    const std::string path =
        Folder() + "/" + test + (model == daxsim::Model::Dax01 ? "-DAX-01.daxdat" : "-DAX-02.daxdat");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The page count pdfinfo gives for a PDF file, 0 when it gives none.
inline int PagesOfPdf(const std::string& pdf)
{
    std::string info;
    EXPECT_EQ(testsupport::RunCommand("pdfinfo '" + pdf + "'", info), 0) << info;
    std::smatch match;
    return std::regex_search(info, match, std::regex("Pages: +([0-9]+)")) ? std::stoi(match[1]) : 0;
}

// A report made by app-screens into its own folder, with the PDF's text and page count.
struct MadeReport {
    std::string folder;
    std::string pdf;
    std::string text;
    int pages = 0;
};

inline MadeReport Make(int kind, const std::string& data, const std::string& options, const std::string& name)
{
    using testsupport::RunCommand;
    MadeReport made;
    made.folder = Folder() + "/" + name;
    std::string output;
    EXPECT_EQ(RunCommand(std::string("QT_QPA_PLATFORM=offscreen ") + APPSCREENS_PATH + " --report " + std::to_string(kind) +
                             " --data " + data + options + " --out " + made.folder,
                         output),
              0)
        << name << "\n"
        << output;
    made.pdf = made.folder + "/report_" + std::to_string(kind) + ".pdf";
    EXPECT_NE(output.find(made.pdf), std::string::npos) << output;
    struct stat info {};
    EXPECT_TRUE(::stat((made.folder + "/preview_" + std::to_string(kind) + ".png").c_str(), &info) == 0 && info.st_size > 0)
        << name;
    EXPECT_EQ(RunCommand("qpdf --check " + made.pdf, output), 0) << name << "\n" << output;
    EXPECT_EQ(RunCommand("pdftotext -layout " + made.pdf + " -", made.text), 0) << name;
    made.pages = PagesOfPdf(made.pdf);
    EXPECT_GT(made.pages, 0) << name;
    return made;
}

} // namespace devicereports
