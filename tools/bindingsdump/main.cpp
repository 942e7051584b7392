// dax-bindings-dump: prints the device frame's register map, one tab-separated UTF-8 line per
// binding in creation order: group, index within the group, kind tag, type code, field,
// format, value list, range, control path (with its class) and name.

#include "CommandLine.h"

#include "presentation/FrameBindingTable.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    const daxcli::Usage usage{"dax-bindings-dump", "usage: dax-bindings-dump\n",
                              "Prints the device frame's bindings, one line each in creation order:\n"
                              "group, index, kind, type code, field, format, list, range, control, name.\n"};
    daxcli::CommandLine line = daxcli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), {});
    line.ExpectOperands(0, 0);
    if (const auto answered = daxcli::Answer(line, usage))
        return *answered;
    try {
        for (const BindingDescription& description : FrameBindingDescriptions())
            daxcli::PrintLine(stdout, BindingDumpLine(description));
    } catch (const std::exception& error) {
        daxcli::PrintLine(stderr, std::string("dax-bindings-dump: ") + error.what());
        return daxcli::kExitFailure;
    }
    return std::fflush(stdout) == 0 ? daxcli::kExitDone : daxcli::kExitFailure;
}
