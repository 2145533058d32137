/*
 * Walks the arguments once, left to right, turning each into a TArgument and handing it to the
 * callback at once. A valued option without '=' consumes the following argument by advancing the
 * shared loop index. Only the text decides the kind: "--" alone ends option parsing, and a word
 * that neither starts with "--" nor is a known name stays positional.
 */
#include "util/command_line.h"

namespace Util {

void SplitCommandLine(const std::vector<std::string>& AArgs, const TOptionNames& AOptions,
                      const std::function<void(const TArgument&)>& AHandle)
{
    using TKind = TArgument::TKind;
    bool optionsEnded = false;
    for (size_t i = 0; i < AArgs.size(); ++i) {
        TArgument argument;
        argument.Text = AArgs[i];
        const std::string& text = argument.Text;
        if (!optionsEnded && text == "--") {
            optionsEnded = true;
            continue;
        }
        const bool dashed = text.starts_with("--");
        if (optionsEnded || (!dashed && !AOptions.Flags.contains(text) && !AOptions.Valued.contains(text))) {
            AHandle(argument);
            continue;
        }
        // Only "--" arguments are split at '=': for "--count=3" eq is 7, giving Name "--count" and
        // Value "3"; a single-dash name is always taken whole.
        const size_t eq = dashed ? text.find('=') : std::string::npos;
        argument.Name = text.substr(0, eq);
        if (AOptions.Valued.contains(argument.Name)) {
            argument.Kind = TKind::Option;
            // Without '=' the next argument becomes the value even if it starts with "--", and ++i
            // keeps the loop from reading it again.
            if (eq != std::string::npos)
                argument.Value = text.substr(eq + 1);
            else if (i + 1 < AArgs.size())
                argument.Value = AArgs[++i];
            else
                throw EUsageError("Option " + argument.Name + " braucht einen Wert");
        } else {
            // A known flag given "=value" is reported as unknown because eq is set; an unknown
            // "--name=v" keeps only "--name" in Name, the full text staying in Text.
            const bool flag = AOptions.Flags.contains(argument.Name) && eq == std::string::npos;
            argument.Kind = flag ? TKind::Option : TKind::UnknownOption;
        }
        AHandle(argument);
    }
}

} // namespace Util
