#pragma once

#include "util/text_util.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Util {

// One name a value is written as in command lines and configuration files.
template <typename TValue>
struct TNamedValue {
    const char* Name;
    TValue Value;
};

// The names of a set of values, in the order they are shown. Names are compared without regard
// to letter case (A-Z). Header-only: a library that only names its values (the crypto
// library's protocols) needs nothing else; parsing links Util::SameTextAscii.
template <typename TValue, size_t N>
class TNamedValues {
public:
    constexpr explicit TNamedValues(const std::array<TNamedValue<TValue>, N>& AEntries) : FEntries(AEntries) {}

    // The value AName stands for; nothing for an unknown name.
    std::optional<TValue> Parse(std::string_view AName) const
    {
        const auto found = std::find_if(FEntries.begin(), FEntries.end(), [AName](const TNamedValue<TValue>& AEntry) {
            return SameTextAscii(AEntry.Name, AName);
        });
        if (found == FEntries.end())
            return std::nullopt;
        return found->Value;
    }

    // The name of AValue as it is shown; std::out_of_range for a value the table lacks.
    const char* Name(TValue AValue) const
    {
        const auto found = std::find_if(FEntries.begin(), FEntries.end(),
                                        [AValue](const TNamedValue<TValue>& AEntry) { return AEntry.Value == AValue; });
        if (found == FEntries.end())
            throw std::out_of_range("Wert ohne Namen");
        return found->Name;
    }

    // Why AText is refused: "\"AText\" ist unbekannt (erlaubt: a, b, c)". The caller puts in
    // front what was being read (a key, an option).
    std::string Refusal(std::string_view AText) const
    {
        std::string allowed;
        for (const TNamedValue<TValue>& entry : FEntries)
            allowed += (allowed.empty() ? "" : ", ") + std::string(entry.Name);
        return "\"" + std::string(AText) + "\" ist unbekannt (erlaubt: " + allowed + ")";
    }

    constexpr size_t size() const { return N; }
    constexpr auto begin() const { return FEntries.begin(); }
    constexpr auto end() const { return FEntries.end(); }

private:
    std::array<TNamedValue<TValue>, N> FEntries;
};

// A table from its entries, the count taken from the list:
//   constexpr auto Levels = Util::NamedValues<TLevel>({{"debug", TLevel::Debug}, {"info", TLevel::Info}});
template <typename TValue, size_t N>
constexpr TNamedValues<TValue, N> NamedValues(const TNamedValue<TValue> (&AEntries)[N])
{
    return TNamedValues<TValue, N>(std::to_array(AEntries));
}

} // namespace Util
