// Reading values by name, printing their names, and the refusal of an unknown name.
#include "util/named_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Unnamed has no entry in the table, so printing it tests a value without a name.
enum class TColour { Red, Green, DarkBlue, Unnamed };

// Names keep their mixed spelling in the table, because Name prints them exactly as written here.
constexpr auto kColours =
    Util::NamedValues<TColour>({{"red", TColour::Red}, {"Green", TColour::Green}, {"dark-BLUE", TColour::DarkBlue}});

} // namespace

TEST(NamedValues, ParsesEveryNameWhateverItsLetterCase)
{
    struct Case {
        const char* Text;
        std::optional<TColour> Expected;
    };
    const Case cases[] = {
        {"red", TColour::Red},
        {"RED", TColour::Red},
        {"green", TColour::Green},
        {"gReEn", TColour::Green},
        {"dark-blue", TColour::DarkBlue},
        {"DARK-BLUE", TColour::DarkBlue},
        {"", std::nullopt},
        {"re", std::nullopt},
        {"reds", std::nullopt},
        {" red", std::nullopt},
        {"dark_blue", std::nullopt},
        {"darkblue", std::nullopt},
    };
    // Parse needs a whole name, ignoring only letter case; a prefix, an extension, a leading
    // space, another separator or a missing hyphen gives nullopt.
    for (const Case& c : cases)
        EXPECT_EQ(kColours.Parse(c.Text), c.Expected) << '"' << c.Text << '"';
}

TEST(NamedValues, PrintsTheNameAsTheTableWritesIt)
{
    struct Case {
        TColour Value;
        std::string Expected;
    };
    const Case cases[] = {{TColour::Red, "red"}, {TColour::Green, "Green"}, {TColour::DarkBlue, "dark-BLUE"}};
    for (const Case& c : cases)
        EXPECT_EQ(kColours.Name(c.Value), c.Expected);
    // A value absent from the table throws std::out_of_range rather than yielding some text.
    EXPECT_THROW(kColours.Name(TColour::Unnamed), std::out_of_range);
}

TEST(NamedValues, RefusalQuotesTheTextAndListsTheNamesInTheirOrder)
{
    struct Case {
        const char* Text;
        const char* Expected;
    };
    const Case cases[] = {
        {"purple", "\"purple\" ist unbekannt (erlaubt: red, Green, dark-BLUE)"},
        {"", "\"\" ist unbekannt (erlaubt: red, Green, dark-BLUE)"},
    };
    // Even empty text is quoted, and the names are listed comma-separated, in table order and in
    // their own spelling.
    for (const Case& c : cases)
        EXPECT_EQ(kColours.Refusal(c.Text), c.Expected);
    // The refusal text is the same for any value type, here int with a single name.
    EXPECT_EQ(Util::NamedValues<int>({{"one", 1}}).Refusal("two"), "\"two\" ist unbekannt (erlaubt: one)");
}
