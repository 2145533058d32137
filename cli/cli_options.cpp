/*
 * Turns the CLI's argument list into TCliOptions. A table maps each connection option to a setter
 * that parses and stores its value, the splitter reports each argument to a callback, and a final
 * check enforces command arity, a host and consistent settings. The first positional argument
 * becomes the command and later ones become its arguments. Options the table does not know pass
 * through as arguments only for commands that parse their own options. Rejections are thrown as
 * EUsageError, while unreadable files raise std::runtime_error.
 */
#include "cli/cli_options.h"

#include "util/secret_file.h"
#include "util/text_util.h"

#include <functional>
#include <map>

namespace Cli {

// Help text; the default for each option appears in parentheses after it.
const char* const UsageText =
    "Aufruf:\n"
    "  tarnwell-cli [Verbindungsoptionen] get OID...\n"
    "  tarnwell-cli [Verbindungsoptionen] getnext OID...\n"
    "  tarnwell-cli [Verbindungsoptionen] getbulk [--max-repetitions N] OID...\n"
    "  tarnwell-cli [Verbindungsoptionen] walk ROOT\n"
    "  tarnwell-cli [Verbindungsoptionen] set OID TEXT\n"
    "  tarnwell-cli [Verbindungsoptionen] discover [--json]\n"
    "  tarnwell-cli [Verbindungsoptionen] watch [--interval S (5)] [--count N] [--json]\n"
    "               [--csv DATEI] [--csv-separator semicolon|comma|tab (semicolon)]\n"
    "               [--history N (86400 Werte je Interface)] [--record]\n"
    "  tarnwell-cli --host H [--port P] history [--interface NAME] [--from T (-24h)] [--to T (now)]\n"
    "               [--step S] [--json|--csv]\n"
    "  tarnwell-cli --host H [--port P] report [--from T (-24h)] [--to T (now)] [--alarm PROZENT (80)]\n"
    "               [--json|--csv]\n"
    "               (T: 2026-12-13T03:00:00, mit Zone 2026-12-13T03:00:00+01:00, oder -15m, -24h, -7d)\n"
    "Verbindungsoptionen:\n"
    "  --host H (Pflicht)  --port P (161)  --version 1|2c|3 (2c)\n"
    "  --community C (public)  --community-file F (erste Zeile von F ist die Community)\n"
    "  --timeout MS (1500)  --retries N (1)  --max-repetitions N (25)\n"
    "SNMPv3:\n"
    "  --user U  --context C\n"
    "  --auth-protocol none|MD5|SHA-1|SHA-224|SHA-256|SHA-384|SHA-512  --auth-password-file F\n"
    "  --priv-protocol none|DES|AES-128|AES-192|AES-256|AES-192-C|AES-256-C  --priv-password-file F\n"
    "  (Passwörter stehen in der ersten Zeile der Datei F)\n";

// Returns the value when Util::IntegerInRange accepts the text for AMin and AMax; otherwise throws
// EUsageError quoting the option, the text and both bounds.
int64_t ParseNumber(const std::string& AOption, const std::string& AText, int64_t AMin, int64_t AMax)
{
    if (const auto value = Util::IntegerInRange(AText, AMin, AMax))
        return *value;
    throw EUsageError("Ungültiger Wert für " + AOption + ": \"" + AText + "\" (erlaubt " +
                      std::to_string(AMin) + " bis " + std::to_string(AMax) + ")");
}

namespace {

// These commands read their own options (discover_command.cpp, watch_command.cpp).
bool CommandReadsOwnOptions(const std::string& ACommand)
{
    // For these commands, unknown options are kept as arguments, and their argument count is not
    // checked here.
    return ACommand == "discover" || ACommand == "watch" || ACommand == "history" || ACommand == "report";
}

std::string ReadFirstLine(const std::string& AOption, const std::string& APath)
{
    // A read failure thrown as std::runtime_error is rethrown as a runtime_error with the option
    // name in front, not as a usage error.
    try {
        return Util::ReadSecretFile(APath).Value;
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("Datei für " + AOption + " kann nicht gelesen werden: " + e.what());
    }
}

int32_t InRange(const std::string& AOption, const std::string& AText, Snmp::TSettingsRange ARange)
{
    // The parsed value lies within ARange and is narrowed to int32_t; --port narrows it again to
    // uint16_t.
    return static_cast<int32_t>(ParseNumber(AOption, AText, ARange.Min, ARange.Max));
}

void CheckArguments(const TCliOptions& AOptions)
{
    const auto count = AOptions.Arguments.size();
    const std::string& command = AOptions.Command;
    // The checks run in order: command, argument count, unknown command, host, then CheckSettings.
    // So `walk` with no root and no --host reports the missing root first.
    if (command.empty())
        throw EUsageError("Kein Befehl angegeben");
    if (command == "get" || command == "getnext" || command == "getbulk") {
        if (count == 0)
            throw EUsageError("Befehl " + command + " braucht mindestens eine OID");
    } else if (command == "walk") {
        if (count != 1)
            throw EUsageError("Befehl walk braucht genau eine Wurzel-OID");
    } else if (command == "set") {
        if (count != 2)
            throw EUsageError("Befehl set braucht eine OID und einen Text");
    } else if (!CommandReadsOwnOptions(command)) {
        throw EUsageError("Unbekannter Befehl: \"" + command + "\"");
    }
    // Every command needs --host, including the ones that read their own options.
    if (AOptions.Connection.Host.empty())
        throw EUsageError("--host fehlt");
    // A problem that converts to true carries the message that is thrown as a usage error.
    if (const Snmp::TSettingsProblem problem = Snmp::CheckSettings(AOptions.Connection))
        throw EUsageError(problem.Message);
}

} // namespace

TCliOptions ParseCommandLine(const std::vector<std::string>& AArgs)
{
    TCliOptions options;
    Snmp::TSnmpSettings& c = options.Connection;
    using TSetter = std::function<void(const std::string& AOption, const std::string& AValue)>;
    // Each setter overwrites its field, so for a repeated option, or --community followed by
    // --community-file, the last one given wins.
    const std::map<std::string, TSetter> setters = {
        {"--host", [&](auto&, auto& v) { c.Host = v; }},
        {"--port", [&](auto& o, auto& v) { c.Port = static_cast<uint16_t>(InRange(o, v, Snmp::PortRange)); }},
        {"--version", [&](auto& o, auto& v) { c.Version = Util::NamedOptionValue(Snmp::Versions, o, v); }},
        {"--community", [&](auto&, auto& v) { c.Community = v; }},
        {"--community-file", [&](auto& o, auto& v) { c.Community = ReadFirstLine(o, v); }},
        {"--timeout", [&](auto& o, auto& v) { c.TimeoutMs = InRange(o, v, Snmp::TimeoutMsRange); }},
        {"--retries", [&](auto& o, auto& v) { c.Retries = InRange(o, v, Snmp::RetriesRange); }},
        {"--user", [&](auto&, auto& v) { c.UserName = v; }},
        {"--context", [&](auto&, auto& v) { c.ContextName = v; }},
        {"--auth-protocol", [&](auto& o, auto& v) { c.AuthProtocol = Util::NamedOptionValue(Snmp::AuthProtocols, o, v); }},
        {"--priv-protocol", [&](auto& o, auto& v) { c.PrivProtocol = Util::NamedOptionValue(Snmp::PrivProtocols, o, v); }},
        {"--auth-password-file", [&](auto& o, auto& v) { c.AuthPassword = ReadFirstLine(o, v); }},
        {"--priv-password-file", [&](auto& o, auto& v) { c.PrivPassword = ReadFirstLine(o, v); }},
        {"--max-repetitions",
         [&](auto& o, auto& v) { c.MaxRepetitions = InRange(o, v, Snmp::MaxRepetitionsRange); }},
    };

    Util::TOptionNames names;
    // Every table key is registered as an option that takes a value, so at() finds a setter for
    // each name reported as Option.
    for (const auto& [name, setter] : setters)
        names.Valued.insert(name);
    Util::SplitCommandLine(AArgs, names, [&](const Util::TArgument& AArgument) {
        switch (AArgument.Kind) {
        case Util::TArgument::TKind::Option:
            setters.at(AArgument.Name)(AArgument.Name, AArgument.Value);
            break;
        case Util::TArgument::TKind::UnknownOption:
            // The check uses the command seen so far, so an unknown option must come after the
            // command: `discover --json` keeps --json as an argument, while `--json discover`
            // throws.
            if (!CommandReadsOwnOptions(options.Command))
                throw EUsageError("Unbekannte Option: " + AArgument.Name);
            options.Arguments.push_back(AArgument.Text);
            break;
        case Util::TArgument::TKind::Positional:
            // The first positional argument is the command; for example, `get 1.3.6.1.2.1.1.5.0
            // 1.3.6.1.2.1.1.3.0` gives the command get with two arguments.
            if (options.Command.empty())
                options.Command = AArgument.Text;
            else
                options.Arguments.push_back(AArgument.Text);
            break;
        }
    });
    // Validation runs only after every argument has been seen, so its outcome does not depend on
    // where options stand relative to the command's arguments.
    CheckArguments(options);
    return options;
}

} // namespace Cli
