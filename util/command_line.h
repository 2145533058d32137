#pragma once

#include "util/named_values.h"

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace Util {

// A command line that cannot be used; the text (German) says why. Programs print it with their
// usage and end with status 2.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options a program knows, by their full names ("--count", "-h").
struct TOptionNames {
    std::set<std::string> Flags;    // without a value: "--json"
    std::set<std::string> Valued;   // with a value: "--count 3" or "--count=3"
};

// One piece of a split command line.
struct TArgument {
    enum class TKind {
        Option,          // a known option: Name and Value ("" for a flag)
        Positional,      // no option, or anything after "--"
        UnknownOption,   // "--" and a name not known, or a flag given "=value": Name without the value
    };
    TKind Kind = TKind::Positional;
    std::string Name;
    std::string Value;
    std::string Text;   // the argument as written
};

// Splits AArgs and hands each piece to AHandle before splitting the next one, so that what a
// piece means may depend on those before it. An argument is an option when it is a known name
// or starts with "--" ("--name=value" gives the value along); a valued option without "=" takes
// the next argument, whatever it looks like. "--" alone ends the options. Raises EUsageError
// for a valued option at the end of the line.
void SplitCommandLine(const std::vector<std::string>& AArgs, const TOptionNames& AOptions,
                      const std::function<void(const TArgument&)>& AHandle);

// The value that AText names in ANames, else EUsageError: the option, then the refusal that
// lists the names.
template <typename TValue, size_t N>
TValue NamedOptionValue(const TNamedValues<TValue, N>& ANames, const std::string& AOption, const std::string& AText)
{
    if (const std::optional<TValue> value = ANames.Parse(AText))
        return *value;
    throw EUsageError(AOption + " " + ANames.Refusal(AText));
}

} // namespace Util
