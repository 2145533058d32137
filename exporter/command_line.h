#pragma once

#include "exporter/host_port.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace Exporter {

// A command line that cannot be used; the text (German) says why.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

extern const char* const UsageText;

struct TCommandLine {
    std::string ConfigPath;
    // Loopback unless the operator says otherwise: the exporter sends SNMP on request.
    THostPort Listen{"127.0.0.1", 9117};
    bool ShowHelp = false;
    bool ShowVersion = false;
};

// --config FILE [--listen ADDR:PORT], --help, --version; "--name=value" works as well.
TCommandLine ParseCommandLine(const std::vector<std::string>& AArgs);

} // namespace Exporter
