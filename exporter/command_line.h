#pragma once

#include "snmp/address.h"
#include "exporter/log.h"
#include "util/command_line.h"

#include <string>
#include <vector>

namespace Exporter {

extern const char* const UsageText;

struct TCommandLine {
    std::string ConfigPath;
    // Loopback unless the operator says otherwise: the exporter sends SNMP on request.
    Snmp::THostPort Listen{"127.0.0.1", 9117};
    std::string WebConfigPath;   // TLS and basic authentication; empty: plain HTTP, no password
    TLogLevel LogLevel = TLogLevel::Info;
    TLogFormat LogFormat = TLogFormat::Logfmt;
    bool ShowHelp = false;
    bool ShowVersion = false;
};

// --config FILE [--listen ADDR:PORT] [--web.config.file FILE] [--log.level LEVEL]
// [--log.format FORMAT], --help, --version; "--name=value" works as well.
// Raises Util::EUsageError for anything else.
TCommandLine ParseCommandLine(const std::vector<std::string>& AArgs);

} // namespace Exporter
