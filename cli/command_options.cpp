#include "cli/command_options.h"

#include "cli/cli_options.h"

namespace Cli {

std::map<std::string, std::string> ParseCommandOptions(const std::string& ACommand,
                                                       const std::vector<std::string>& AArgs,
                                                       const std::set<std::string>& AFlags,
                                                       const std::set<std::string>& AValued)
{
    std::map<std::string, std::string> options;
    for (size_t i = 0; i < AArgs.size(); ++i) {
        const std::string& arg = AArgs[i];
        if (!arg.starts_with("--"))
            throw EUsageError("Befehl " + ACommand + " erwartet kein Argument \"" + arg + "\"");
        const auto eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        if (AFlags.contains(name) && eq == std::string::npos) {
            options[name] = "";
        } else if (AValued.contains(name)) {
            if (eq != std::string::npos)
                options[name] = arg.substr(eq + 1);
            else if (i + 1 < AArgs.size())
                options[name] = AArgs[++i];
            else
                throw EUsageError("Option " + name + " braucht einen Wert");
        } else {
            throw EUsageError("Unbekannte Option: " + name);
        }
    }
    return options;
}

} // namespace Cli
