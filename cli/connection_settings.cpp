/*
 * Copies the connection fields of the parsed options, one by one, into the settings value that the
 * monitoring core takes.
 */
#include "cli/connection_settings.h"

namespace Cli {

Snmp::TSnmpSettings ConnectionSettings(const TCliOptions& AOptions)
{
    // Any field not assigned below keeps the default that TSnmpSettings gives it.
    Snmp::TSnmpSettings settings;
    settings.Host = AOptions.Host;
    settings.Port = AOptions.Port;
    settings.Community = AOptions.Community;
    settings.Version = AOptions.Version;
    settings.TimeoutMs = AOptions.TimeoutMs;
    settings.Retries = AOptions.Retries;
    settings.UserName = AOptions.UserName;
    settings.AuthProtocol = AOptions.AuthProtocol;
    settings.AuthPassword = AOptions.AuthPassword;
    settings.PrivProtocol = AOptions.PrivProtocol;
    settings.PrivPassword = AOptions.PrivPassword;
    settings.ContextName = AOptions.ContextName;
    settings.MaxRepetitions = AOptions.MaxRepetitions;
    return settings;
}

} // namespace Cli
