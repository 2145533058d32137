#pragma once

#include "snmp/protocols.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Cli {

// A command line that cannot be run: the message is printed with the usage, exit status 2.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCliOptions {
    std::string Host;
    uint16_t Port = 161;
    Snmp::TSnmpVersion Version = Snmp::TSnmpVersion::snmpV2c;
    std::string Community = "public";
    int32_t TimeoutMs = 2000;
    int32_t Retries = 1;
    int32_t MaxRepetitions = 25;
    std::string UserName;
    Snmp::TSnmpAuthProtocol AuthProtocol = Snmp::TSnmpAuthProtocol::authNone;
    std::string AuthPassword;
    Snmp::TSnmpPrivProtocol PrivProtocol = Snmp::TSnmpPrivProtocol::privNone;
    std::string PrivPassword;
    std::string ContextName;
    std::string Command;
    std::vector<std::string> Arguments;
};

extern const char* const UsageText;

// Parses argv (without the program name). Raises EUsageError for anything it cannot use.
// Options of discover and watch that are not connection options stay in Arguments for the
// command to read.
TCliOptions ParseCommandLine(const std::vector<std::string>& AArgs);
// A decimal number in AMin..AMax, else EUsageError naming the option.
int64_t ParseNumber(const std::string& AOption, const std::string& AText, int64_t AMin, int64_t AMax);

} // namespace Cli
