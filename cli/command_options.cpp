/*
 * Collects one command's own options from the arguments left over after the connection options,
 * and turns every other kind of argument into a usage error.
 */
#include "cli/command_options.h"

#include "cli/cli_options.h"

namespace Cli {

std::map<std::string, std::string> ParseCommandOptions(const std::string& ACommand,
                                                       const std::vector<std::string>& AArgs,
                                                       const Util::TOptionNames& AOptions)
{
    std::map<std::string, std::string> options;
    Util::SplitCommandLine(AArgs, AOptions, [&](const Util::TArgument& AArgument) {
        switch (AArgument.Kind) {
        case Util::TArgument::TKind::Option:
            // A repeated option keeps its last value because each one overwrites the map entry; a
            // flag is stored with an empty value.
            options[AArgument.Name] = AArgument.Value;
            break;
        case Util::TArgument::TKind::UnknownOption:
            // No break is needed: the throw leaves the callback and, through SplitCommandLine,
            // ends the whole parse.
            throw EUsageError("Unbekannte Option: " + AArgument.Name);
        case Util::TArgument::TKind::Positional:
            throw EUsageError("Befehl " + ACommand + " erwartet kein Argument \"" + AArgument.Text + "\"");
        }
    });
    return options;
}

} // namespace Cli
