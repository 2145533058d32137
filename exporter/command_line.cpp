/*
 * Parses the exporter's command line into TCommandLine: Util::SplitCommandLine classifies each
 * argument, and the callback stores it or rejects it when it is positional or unknown. Only
 * --listen and the two log options have their values checked here, and --config is required unless
 * help or version is asked for.
 */
#include "exporter/command_line.h"

namespace Exporter {

const char* const UsageText =
    "Aufruf: tarnwell-exporter --config DATEI [--listen ADRESSE:PORT] [--web.config.file DATEI]\n"
    "                          [--log.level STUFE] [--log.format FORMAT]\n"
    "  --config DATEI            Konfiguration (YAML: allowed_targets, max_concurrent_scrapes, auths, profiles)\n"
    "  --listen ADRESSE:PORT     Adresse des HTTP-Servers (127.0.0.1:9117), IPv6 als [::1]:9117,\n"
    "                            [::]:9117 für IPv6 und IPv4\n"
    "  --web.config.file DATEI   TLS und Anmeldung (YAML: tls_server_config, basic_auth_users)\n"
    "  --log.level STUFE         kleinste Stufe im Log: debug, info (Vorgabe), warn oder error\n"
    "  --log.format FORMAT       Zeilen des Logs (stderr): logfmt (Vorgabe) oder json\n"
    "  --help, --version\n"
    "Endpunkte: /snmp?target=HOST[:PORT]&auth=NAME, /metrics, /\n";

namespace {

Snmp::THostPort ParseListen(const std::string& AText)
{
    // Only an IP literal with a non-zero port passes, so a host name such as localhost:9117 is
    // refused.
    const auto listen = Snmp::ParseHostPort(AText, 0);
    if (!listen || !Snmp::IsAddressLiteral(listen->Host) || listen->Port == 0)
        throw Util::EUsageError("--listen braucht eine IP-Adresse und einen Port, etwa 127.0.0.1:9117 oder "
                                "[::1]:9117, nicht \"" + AText + "\"");
    return *listen;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& AArgs)
{
    TCommandLine result;
    // Both -h and --help reach the final else and set ShowHelp.
    const Util::TOptionNames names = {.Flags = {"--help", "-h", "--version"},
                                      .Valued = {"--config", "--listen", "--web.config.file", "--log.level",
                                                 "--log.format"}};
    Util::SplitCommandLine(AArgs, names, [&](const Util::TArgument& AArgument) {
        if (AArgument.Kind == Util::TArgument::TKind::Positional)
            throw Util::EUsageError("Unbekanntes Argument: " + AArgument.Text);
        if (AArgument.Kind == Util::TArgument::TKind::UnknownOption)
            throw Util::EUsageError("Unbekanntes Argument: " + AArgument.Name);
        // When the callback sees an option more than once, the later value replaces the earlier
        // one.
        if (AArgument.Name == "--config")
            result.ConfigPath = AArgument.Value;
        else if (AArgument.Name == "--listen")
            result.Listen = ParseListen(AArgument.Value);
        else if (AArgument.Name == "--web.config.file")
            result.WebConfigPath = AArgument.Value;
        else if (AArgument.Name == "--log.level")
            result.LogLevel = Util::NamedOptionValue(LogLevels, AArgument.Name, AArgument.Value);
        else if (AArgument.Name == "--log.format")
            result.LogFormat = Util::NamedOptionValue(LogFormats, AArgument.Name, AArgument.Value);
        else if (AArgument.Name == "--version")
            result.ShowVersion = true;
        else
            result.ShowHelp = true;
    });
    // --config is only required for a run, so --help or --version alone passes, and the caller
    // acts on those flags.
    if (result.ConfigPath.empty() && !result.ShowHelp && !result.ShowVersion)
        throw Util::EUsageError("--config fehlt");
    return result;
}

} // namespace Exporter
