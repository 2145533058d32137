#pragma once

#include "util/command_line.h"

#include <map>
#include <string>
#include <vector>

namespace Cli {

// The options of one command among the arguments the connection parser left over: flags
// ("--json") and options with a value ("--count 3", "--count=3"). Raises EUsageError for
// anything else. Flags map to an empty text.
std::map<std::string, std::string> ParseCommandOptions(const std::string& ACommand,
                                                       const std::vector<std::string>& AArgs,
                                                       const Util::TOptionNames& AOptions);

} // namespace Cli
