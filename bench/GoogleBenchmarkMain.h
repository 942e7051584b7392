#pragma once

// The command line of a bench built on the benchmark library: its own options ("--benchmark_
// filter=...", "--benchmark_format=json" and the others the library documents) go to the
// library; --help, --version and every other argument are read as every tool reads its command
// line, so "--version" is answered and an unknown option refused before anything runs.

#include "CommandLine.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

inline int RunGoogleBenchmarks(int argc, char** argv, const daxcli::Usage& usage)
{
    const std::string prefix = "--benchmark_";
    std::vector<char*> library = {argv[0]};
    std::vector<std::string> ours;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind(prefix, 0) == 0)
            library.push_back(argv[i]);
        else
            ours.emplace_back(argv[i]);
    }
    daxcli::CommandLine line = daxcli::ReadCommandLine(ours, {});
    line.ExpectOperands(0, 0);
    if (const auto answered = daxcli::Answer(line, usage))
        return *answered;
    int count = static_cast<int>(library.size());
    library.push_back(nullptr);
    benchmark::Initialize(&count, library.data());
    if (benchmark::ReportUnrecognizedArguments(count, library.data()))
        return daxcli::kExitRefused;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return daxcli::kExitDone;
}
