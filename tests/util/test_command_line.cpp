// Splitting command lines and reading numbers from them, as every program does.
#include "util/command_line.h"
#include "util/text_util.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Flags take no value; valued options take one, either after '=' or as the next argument.
const Util::TOptionNames kNames = {.Flags = {"--json", "-h"}, .Valued = {"--count", "--csv"}};

// Each piece as "option NAME=VALUE", "unknown NAME (TEXT)" or "positional TEXT".
std::vector<std::string> Split(const std::vector<std::string>& AArgs)
{
    std::vector<std::string> pieces;
    Util::SplitCommandLine(AArgs, kNames, [&](const Util::TArgument& AArgument) {
        switch (AArgument.Kind) {
        case Util::TArgument::TKind::Option:
            pieces.push_back("option " + AArgument.Name + "=" + AArgument.Value);
            break;
        case Util::TArgument::TKind::UnknownOption:
            pieces.push_back("unknown " + AArgument.Name + " (" + AArgument.Text + ")");
            break;
        case Util::TArgument::TKind::Positional:
            pieces.push_back("positional " + AArgument.Text);
            break;
        }
    });
    return pieces;
}

} // namespace

TEST(SplitCommandLine, SplitsOptionsFlagsAndPositionalArgumentsInOrder)
{
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Pieces;
    };
    // Traces: "--count 3" takes the next argument, "--count=4" and "--csv=" give inline values,
    // and a flag's value is empty; a single-dash argument that is no known name as written, such
    // as "-x" or "-h=1", is positional, while an unknown double-dash name or a flag given a value
    // is an unknown option; after "--" every argument is positional, unless "--" is itself a
    // valued option's value.
    const Case cases[] = {
        {{"--count", "3", "--count=4", "--csv=", "--json"},
         {"option --count=3", "option --count=4", "option --csv=", "option --json="}},
        {{"get", "-h", "-x", "-h=1"}, {"positional get", "option -h=", "positional -x", "positional -h=1"}},
        // A valued option takes the next argument whatever it looks like.
        {{"--csv", "--json", "--csv", "--"}, {"option --csv=--json", "option --csv=--"}},
        {{"--colour", "rot", "--json=1", "--=x"},
         {"unknown --colour (--colour)", "positional rot", "unknown --json (--json=1)", "unknown -- (--=x)"}},
        {{"--json", "--", "--json", "--", "-h"}, {"option --json=", "positional --json", "positional --", "positional -h"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.Args), c.Pieces) << testing::PrintToString(c.Args);
}

TEST(SplitCommandLine, AValuedOptionAtTheEndIsAUsageErrorRaisedAfterTheEarlierPieces)
{
    try {
        // A valued option with nothing after it throws EUsageError naming the option.
        Split({"--count"});
        ADD_FAILURE() << "accepted";
    } catch (const Util::EUsageError& e) {
        EXPECT_STREQ(e.what(), "Option --count braucht einen Wert");
    }
    // The handler has seen (and may refuse) what came before.
    std::vector<std::string> seen;
    EXPECT_THROW(Util::SplitCommandLine({"a", "--csv"}, kNames,
                                        [&](const Util::TArgument& AArgument) { seen.push_back(AArgument.Text); }),
                 Util::EUsageError);
    // The pieces before the failing option reach the handler before the throw.
    EXPECT_EQ(seen, std::vector<std::string>{"a"});
}

TEST(IntegerInRange, TheWholeTextAsADecimalNumberWithinTheBounds)
{
    // Bounds are inclusive, and text beyond the int64 range is refused rather than wrapped.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* Text;
        int64_t Min;
        int64_t Max;
        std::optional<int64_t> Expected;
    };
    // Traces: with max 65535, "65535" passes and "65536" fails; "9223372036854775807" is exactly
    // the int64 maximum, and one more is refused.
    const Case cases[] = {
        {"1", 1, 65535, 1},
        {"65535", 1, 65535, 65535},
        {"0", 1, 65535, std::nullopt},
        {"65536", 1, 65535, std::nullopt},
        {"-5", -10, 10, -5},
        {"-5", 0, 10, std::nullopt},
        {"9223372036854775807", 0, kMax, kMax},
        {"9223372036854775808", 0, kMax, std::nullopt},
        // Nothing but the digits and a minus sign.
        {"+5", 0, 10, std::nullopt},
        {" 5", 0, 10, std::nullopt},
        {"5 ", 0, 10, std::nullopt},
        {"5s", 0, 10, std::nullopt},
        {"0x10", 0, 100, std::nullopt},
        {"", 0, 10, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Util::IntegerInRange(c.Text, c.Min, c.Max), c.Expected) << '"' << c.Text << '"';
    // IntOrZero reads 32-bit values: the int32 minimum parses, and one past the int32 maximum
    // gives 0.
    EXPECT_EQ(Util::IntOrZero("-2147483648"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Util::IntOrZero("2147483648"), 0) << "beyond 32 bits";
}
