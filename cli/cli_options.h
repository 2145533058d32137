#pragma once

#include "monitor/records.h"
#include "util/command_line.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Cli {

// Usage errors are the ones every program shares; the CLI's code names them without prefix.
using Util::EUsageError;

struct TCliOptions {
    Snmp::TSnmpSettings Connection;
    std::string Command;
    std::vector<std::string> Arguments;
};

extern const char* const UsageText;

// Parses argv (without the program name). Raises EUsageError for anything it cannot use
// (connection settings that CheckSettings refuses included), and std::runtime_error for a
// secret file that cannot be used.
// Options of discover and watch that are not connection options stay in Arguments for the
// command to read.
TCliOptions ParseCommandLine(const std::vector<std::string>& AArgs);
// A decimal number in AMin..AMax, else EUsageError naming the option.
int64_t ParseNumber(const std::string& AOption, const std::string& AText, int64_t AMin, int64_t AMax);

} // namespace Cli
