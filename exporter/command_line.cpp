#include "exporter/command_line.h"

#include <arpa/inet.h>

namespace Exporter {

const char* const UsageText =
    "Aufruf: tarnwell-exporter --config DATEI [--listen ADRESSE:PORT]\n"
    "  --config DATEI          Konfiguration (YAML: allowed_targets, max_concurrent_scrapes, auths)\n"
    "  --listen ADRESSE:PORT   Adresse des HTTP-Servers (127.0.0.1:9117), IPv6 als [::1]:9117\n"
    "  --help, --version\n"
    "Endpunkte: /snmp?target=HOST[:PORT]&auth=NAME, /metrics, /\n";

namespace {

THostPort ParseListen(const std::string& AText)
{
    const auto listen = ParseHostPort(AText, 0);
    in_addr v4{};
    const bool numeric = listen && (::inet_pton(AF_INET, listen->Host.c_str(), &v4) == 1 || IsIpv6Literal(listen->Host));
    if (!numeric || listen->Port == 0)
        throw EUsageError("--listen braucht eine IP-Adresse und einen Port, etwa 127.0.0.1:9117 oder [::1]:9117, "
                          "nicht \"" + AText + "\"");
    return *listen;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& AArgs)
{
    TCommandLine result;
    for (size_t i = 0; i < AArgs.size(); ++i) {
        std::string name = AArgs[i];
        std::string value;
        bool hasValue = false;
        if (const size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            result.ShowHelp = true;
            continue;
        }
        if (name == "--version") {
            result.ShowVersion = true;
            continue;
        }
        if (name != "--config" && name != "--listen")
            throw EUsageError("Unbekanntes Argument: " + name);
        if (!hasValue) {
            if (i + 1 >= AArgs.size())
                throw EUsageError("Option " + name + " braucht einen Wert");
            value = AArgs[++i];
        }
        if (name == "--config")
            result.ConfigPath = value;
        else
            result.Listen = ParseListen(value);
    }
    if (result.ConfigPath.empty() && !result.ShowHelp && !result.ShowVersion)
        throw EUsageError("--config fehlt");
    return result;
}

} // namespace Exporter
