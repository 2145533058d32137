// tarnwell-cli: the scripting face of the SNMP engine.
#include "cli/cli_options.h"
#include "cli/discover_command.h"
#include "cli/history_command.h"
#include "cli/line_escape.h"
#include "cli/report_command.h"
#include "cli/value_type_name.h"
#include "cli/watch_command.h"
#include "monitor/create_client.h"
#include "snmp/client.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes one tab-separated line per binding: the OID as it is, the value type name and the escaped
// value.
void PrintBindings(const std::vector<Snmp::TSnmpVarBind>& ABindings)
{
    std::string out;
    for (const Snmp::TSnmpVarBind& bind : ABindings) {
        out += bind.Oid;
        out += '\t';
        out += Cli::ValueTypeName(bind.ValueType);
        out += '\t';
        out += Cli::EscapeForLine(bind.StrValue);
        out += '\n';
    }
    // Writes everything in one fwrite to stdout; an empty list of bindings prints nothing.
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// Runs the plain SNMP commands. walk reads Arguments[0] and the fallback reads Arguments[0] and
// [1] without checking the count, so the parsed options must supply them.
std::vector<Snmp::TSnmpVarBind> Run(const Cli::TCliOptions& AOptions)
{
    const std::unique_ptr<Snmp::TSnmpClient> client = Snmp::CreateClient(AOptions.Connection);
    const std::string& command = AOptions.Command;
    if (command == "get")
        return client->Get(AOptions.Arguments);
    if (command == "getnext")
        return client->GetNext(AOptions.Arguments);
    if (command == "getbulk")
        return client->GetBulk(AOptions.Arguments, AOptions.Connection.MaxRepetitions);
    if (command == "walk")
        return client->Walk(AOptions.Arguments[0]);
    // Any command not matched above is sent as a set of one string value, and its result comes
    // back as a one-element list.
    return {client->SetString(AOptions.Arguments[0], AOptions.Arguments[1])};
}

int UsageFailure(const Cli::EUsageError& AError)
{
    // A usage error prints the message, a blank line and the usage text, and gives exit status 2.
    std::cerr << AError.what() << "\n\n" << Cli::UsageText;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Cli::TCliOptions options;
    try {
        // argv + 1 skips the program name.
        options = Cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Cli::EUsageError& error) {
        return UsageFailure(error);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    // Each command returns its own status; a usage error raised inside a command gets status 2,
    // the same as a parse error.
    try {
        if (options.Command == "discover")
            return Cli::RunDiscover(options);
        if (options.Command == "watch")
            return Cli::RunWatch(options);
        if (options.Command == "history")
            return Cli::RunHistory(options);
        if (options.Command == "report")
            return Cli::RunReport(options);
        PrintBindings(Run(options));
        return 0;
    } catch (const Cli::EUsageError& error) {
        return UsageFailure(error);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
