#pragma once

// LibreOffice converting documents, for tests that read an export back through an office suite
// nobody here wrote: one soffice run for all the files, with a profile of the test's own (so
// that parallel runs and the user's settings never meet) and a time limit (the first start of
// an office suite on a busy machine may stay silent for a long time).

#include "Subprocess.h"

#include <string>
#include <vector>

namespace testsupport {

// Converts every file to `format` (an extension: "pdf", "fodt") into `outDir`, with the
// profile kept in `profileFolder`.
inline ProgramRun ConvertWithOffice(const std::string& profileFolder, const std::string& format,
                                    const std::string& outDir, const std::vector<std::string>& files,
                                    int seconds = 240)
{
    std::vector<std::string> argv = {"timeout", std::to_string(seconds), "soffice",
                                     "-env:UserInstallation=file://" + profileFolder, "--headless",
                                     "--convert-to", format, "--outdir", outDir};
    argv.insert(argv.end(), files.begin(), files.end());
    return RunProgram(argv);
}

} // namespace testsupport
