/*
 * Turns the dax-sim argument list into SimOptions. Each option in the table has an action that
 * writes into one shared ParsedLine, and the command-line reader runs those actions.
 * CheckCombination then rejects mixes of options that no single action can see. The relay-only
 * options are wrapped so that the first one given is remembered, which lets the check name it when
 * --relay is missing. A request for help or the version ends parsing before any mistake is
 * reported.
 */
#include "Options.h"

#include "CommandLine.h"
#include "comm/GprsProtocol.h"

namespace daxsim {

const char* const kSimSynopsis =
    "usage: dax-sim (--tcp HOST:PORT | --pty | --relay HOST:PORT --device ID [--device ID ...])\n"
    "               [--addr N] [--model DAX-01|DAX-02] [--demo | --data FILE]\n"
    "               [--save-data FILE] [--configurator-settings DIR] [--log-requests] [--baud N]\n"
    "               [--silent N] [--delay MS] [--late MS] [--bad-crc] [--exception CODE]\n"
    "               [--truncate N] [--split N:MS] [--wrong-function] [--faults-for N]\n"
    "               [--relay-silent-at STEP] [--relay-reverse] [--relay-fragment] [--relay-status]\n"
    "               [--relay-close-after N] [--relay-list-short N] [--relay-version-byte N]\n"
    "               [--relay-damaged-copy]\n";

const char* const kSimDetails =
    "  --demo            serve a plausible instrument (working values and settings) instead of the\n"
    "                    test fixture, whose registers each hold a distinct pattern\n"
    "  --data FILE       serve the instrument of a data file (.daxdat) saved by the configurator\n"
    "  --save-data FILE  on stopping, save the instrument's state (with the writes received) as a data file\n"
    "  --configurator-settings DIR  with --tcp: once listening, write the configurator's settings for a\n"
    "                    TCP channel to the simulator into DIR/registry.json (run daxconfig with\n"
    "                    DAXCONFIG_HOME=DIR)\n"
    "  --log-requests    print one line per request addressed to the instrument: function, first register\n"
    "                    (or record type), count, and the written values\n"
    "  --relay HOST:PORT          play a GPRS relay server (IPv4 address) in front of the instrument,\n"
    "                             which answers the relay's frames at address 0\n"
    "  --device ID                a device ID the relay knows (1 to 16 characters); repeatable\n"
    "  --relay-silent-at STEP     never answer that handshake step: version, client, association\n"
    "                             or activation (forwarding packets all the same)\n"
    "  --relay-reverse            hold each answer until the next one, then send both, newest first\n"
    "  --relay-fragment           send every answer one byte at a time\n"
    "  --relay-status             answer each data packet with a status packet (a rejection)\n"
    "  --relay-close-after N      close the connection on receiving the Nth data packet\n"
    "  --relay-list-short N       announce N more device-list records than are sent\n"
    "  --relay-version-byte N     first byte of the version answer (normally 0)\n"
    "  --relay-damaged-copy       send each answer first with a wrong checksum, then right\n";

namespace {

using daxcli::Option;

// On unknown text `step` is left untouched and false is returned; the caller turns that into its
// own error message. The word "client" selects ClientInfo.
bool ParseHandshakeStep(std::string_view text, daxrelay::HandshakeStep& step)
{
    if (text == "version")
        step = daxrelay::HandshakeStep::Version;
    else if (text == "client")
        step = daxrelay::HandshakeStep::ClientInfo;
    else if (text == "association")
        step = daxrelay::HandshakeStep::Association;
    else if (text == "activation")
        step = daxrelay::HandshakeStep::Activation;
    else
        return false;
    return true;
}

// An address option: HOST:PORT with any port, one error text for every fault.
Option Address(std::string name, SimOptions& options, bool& given)
{
    // The name is copied before it is moved into the Option, so the action can still name the
    // option in its error text.
    const std::string what = name;
    // The action holds `options` and `given` by reference, so they must outlive the table;
    // ParseSimOptions keeps both in a ParsedLine that lives longer than its table.
    return {std::move(name), true, [what, &options, &given](const std::string& value) -> std::optional<std::string> {
                const auto address = daxcli::ParseHostPort(value, 0);
                if (!address)
                    return daxcli::HostPortError(what, value);
                // --tcp and --relay write the same Host and Port and differ only in their `given`
                // flag. CheckCombination allows just one of them, so they never compete for the
                // address.
                options.Host = address->host;
                options.Port = address->port;
                given = true;
                return std::nullopt;
            }};
}

// What the command line says, before the options are checked against each other.
struct ParsedLine {
    SimOptions options;
    bool modelGiven = false;
    // This stays the first name because the wrappers set it only while it is empty; it is empty
    // when no relay option was given.
    std::string relayOnly; // the first option given that needs --relay
};

// Every option of dax-sim; the actions fill `line`.
std::vector<Option> OptionTable(ParsedLine& line)
{
    // The option actions capture these references into `line`, so `line` must stay alive and in
    // place for as long as the table is used.
    SimOptions& options = line.options;
    FaultOptions& faults = options.Faults;
    daxrelay::RelayOptions& relay = options.RelaySettings;
    std::vector<Option> table = {
        Address("--tcp", options, options.Tcp),
        daxcli::Flag("--pty", options.Pty),
        daxcli::Number("--addr", 0, 254, options.Address),
        {"--model", true,
         [&line](const std::string& value) -> std::optional<std::string> {
             // modelGiven records that --model was given explicitly. The default Dax01 alone
             // cannot tell CheckCombination whether a model clashes with --data.
             if (!ParseModel(value, line.options.DeviceModel))
                 return "--model: expected DAX-01 or DAX-02, got \"" + value + "\"";
             line.modelGiven = true;
             return std::nullopt;
         }},
        daxcli::Number("--baud", 300, 1000000, faults.Baud),
        daxcli::Flag("--demo", options.Demo),
        daxcli::Text("--data", options.DataFile),
        // Written only when the simulator stops: a name that cannot be written would lose the session.
        daxcli::FileToWrite("--save-data", options.SaveDataFile),
        daxcli::Text("--configurator-settings", options.ConfiguratorSettings),
        daxcli::Flag("--log-requests", options.LogRequests),
        daxcli::Number("--silent", 0, 1000000000, faults.SilentRequests),
        daxcli::Number("--delay", 0, 600000, faults.DelayMs),
        daxcli::Number("--late", 0, 600000, faults.LateMs),
        daxcli::Flag("--bad-crc", faults.BadCrc),
        daxcli::Number("--exception", 1, 255, faults.ExceptionCode),
        daxcli::Number("--truncate", 0, 1000, faults.TruncateTo),
        {"--split", true,
         [&faults](const std::string& value) -> std::optional<std::string> {
             // The value is split at the first colon: "5:20" gives at = 5 (1..1000) and gap = 20
             // ms (0..600000). A missing colon, or either part out of range, gives the same error.
             const size_t colon = value.find(':');
             const auto at = colon == std::string::npos ? std::nullopt
                                                        : daxcli::ParseNumber(std::string_view(value).substr(0, colon), 1, 1000);
             const auto gap = colon == std::string::npos ? std::nullopt
                                                         : daxcli::ParseNumber(std::string_view(value).substr(colon + 1), 0, 600000);
             if (!at || !gap)
                 return "--split: expected N:MS, got \"" + value + "\"";
             // Both ranges fit int32_t, so the casts keep the parsed values.
             faults.SplitAt = static_cast<int32_t>(*at);
             faults.SplitGapMs = static_cast<int32_t>(*gap);
             return std::nullopt;
         }},
        daxcli::Flag("--wrong-function", faults.WrongFunction),
        daxcli::Number("--faults-for", 1, 1000000000, faults.FaultRequests),
        Address("--relay", options, options.Relay),
    };
    // The options of the relay server, which need --relay.
    std::vector<Option> relayOptions = {
        {"--device", true,
         [&relay](const std::string& value) -> std::optional<std::string> {
             // DeviceIdFits decides which IDs are accepted. Each --device appends to the list, and
             // repeated IDs are not filtered here.
             if (!gprs::DeviceIdFits(value))
                 return gprs::DeviceIdMistake("--device", value);
             relay.devices.push_back(value);
             return std::nullopt;
         }},
        {"--relay-silent-at", true,
         [&relay](const std::string& value) -> std::optional<std::string> {
             if (!ParseHandshakeStep(value, relay.silentAt))
                 return "--relay-silent-at: expected version, client, association or activation, got \"" + value +
                        "\"";
             return std::nullopt;
         }},
        daxcli::Flag("--relay-reverse", relay.reverseOrder),
        daxcli::Flag("--relay-fragment", relay.fragment),
        daxcli::Flag("--relay-status", relay.statusInsteadOfData),
        daxcli::Flag("--relay-damaged-copy", relay.damagedCopyFirst),
        daxcli::Number("--relay-close-after", 1, 1000000000, relay.closeAfterPackets),
        daxcli::Number("--relay-list-short", 1, 1000000, relay.listShortBy),
        daxcli::Number("--relay-version-byte", 0, 255, relay.versionFirstByte),
    };
    // Each relay option's action is wrapped. The wrapper records the option's name the first time
    // any relay option appears, then runs the original action and returns its result.
    for (Option& option : relayOptions) {
        // The original action is moved into the wrapper before option.action is overwritten. The
        // name is copied so the wrapper keeps it after the option itself is moved into the table.
        option.action = [&line, name = option.name, action = std::move(option.action)](const std::string& value) {
            if (line.relayOnly.empty())
                line.relayOnly = name;
            return action(value);
        };
        table.push_back(std::move(option));
    }
    return table;
}

// The options that only make sense together, checked once all are read.
std::optional<std::string> CheckCombination(const ParsedLine& line)
{
    const SimOptions& options = line.options;
    // This check comes first, so "--tcp h:p --relay-fragment" reports "--relay-fragment needs
    // --relay HOST:PORT" rather than any later complaint.
    if (!options.Relay && !line.relayOnly.empty())
        return line.relayOnly + " needs --relay HOST:PORT";
    if (options.Relay && options.RelaySettings.devices.empty())
        return "--relay needs at least one --device ID";
    // Each given transport counts 1: --tcp with --pty sums to 2 and no transport sums to 0, and
    // both are rejected.
    if (int{options.Tcp} + int{options.Pty} + int{options.Relay} != 1)
        return "give exactly one of --tcp HOST:PORT, --pty and --relay HOST:PORT";
    // modelGiven is tested rather than DeviceModel, because the default model cannot be told apart
    // from an explicit --model DAX-01.
    if (line.modelGiven && !options.DataFile.empty())
        return "--model and --data exclude each other: the data file names the model";
    if (options.Demo && !options.DataFile.empty())
        return "--demo and --data exclude each other";
    if (!options.ConfiguratorSettings.empty() && !options.Tcp)
        return "--configurator-settings needs --tcp HOST:PORT";
    return std::nullopt;
}

} // namespace

// `line` is declared before the table, so it outlives the table whose actions refer into it.
std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string& error, daxcli::Asked* asked)
{
    ParsedLine line;
    const std::vector<Option> table = OptionTable(line);
    daxcli::CommandLine read = daxcli::ReadCommandLine(args, table);
    read.ExpectOperands(0, 0);
    if (asked != nullptr)
        *asked = read.AskedFor();
    // Help and version end parsing before mistakes are looked at, so "--help --bogus" prints the
    // help and sets no error.
    if (read.AskedFor() != daxcli::Asked::Nothing)
        return std::nullopt;
    // A reading mistake wins; the combination checks run only on a line that was read without
    // fault.
    auto fault = read.mistake;
    if (!fault)
        fault = CheckCombination(line);
    if (fault) {
        error = *fault;
        return std::nullopt;
    }
    return line.options;
}

} // namespace daxsim
