/*
 * Interprets the parts of a scrape profile. It parses an ifType given as a number or as one of a
 * table of names, and compiles text filters as RE2 expressions with German error texts. It also
 * evaluates the interface filter's conditions and maps column groups to the measurement cycle's
 * columns. Compiled expressions are returned as shared pointers to const RE2, which a filter's
 * Match and Exclude hold.
 */
#include "exporter/profile.h"

#include "monitor/cycle_exchange.h"
#include "util/text_util.h"

#include <re2/re2.h>

#include <array>

namespace Exporter {

namespace {

// The types met on switches, routers and hosts, as IANAifType-MIB names them.
constexpr auto kIfTypes = Util::NamedValues<int32_t>({
    {"other", 1},                   {"regular1822", 2},             {"ethernetCsmacd", 6},
    {"iso88023Csmacd", 7},          {"iso88025TokenRing", 9},       {"fddi", 15},
    {"ds1", 18},                    {"e1", 19},                     {"propPointToPointSerial", 22},
    {"ppp", 23},                    {"softwareLoopback", 24},       {"ds3", 30},
    {"frameRelay", 32},             {"atm", 37},                    {"sonet", 39},
    {"propVirtual", 53},            {"propMultiplexor", 54},        {"fibreChannel", 56},
    {"fastEther", 62},              {"fastEtherFX", 69},            {"ieee80211", 71},
    {"adsl", 94},                   {"pppMultilinkBundle", 108},    {"gigabitEthernet", 117},
    {"hdlc", 118},                  {"tunnel", 131},                {"l2vlan", 135},
    {"l3ipvlan", 136},              {"mplsTunnel", 150},            {"ieee8023adLag", 161},
    {"mpls", 166},                  {"pos", 171},                   {"bridge", 209},
    {"sixToFour", 215},             {"adsl2plus", 238},             {"vdsl2", 251},
});

} // namespace

std::optional<int32_t> ParseIfType(std::string_view ANameOrNumber)
{
    // A number is tried first, so "6" gives 6 without the table; text outside 1..2147483647, such
    // as "0", is then looked up as a name.
    if (const auto number = Util::IntegerInRange(ANameOrNumber, 1, 2147483647))
        return static_cast<int32_t>(*number);
    return kIfTypes.Parse(ANameOrNumber);
}

std::shared_ptr<const re2::RE2> CompileTextPattern(const std::string& APattern, std::string& AError)
{
    RE2::Options options;
    // Errors go only to AError, not to RE2's log.
    options.set_log_errors(false);
    // The compiled form and its match caches stay within this; a search that would need more
    // goes on slower, still in linear time.
    options.set_max_mem(int64_t{1} << 20);
    auto pattern = std::make_shared<const re2::RE2>(APattern, options);
    // AError is left untouched on success.
    if (pattern->ok())
        return pattern;
    switch (pattern->error_code()) {
    case RE2::ErrorMissingParen:
    case RE2::ErrorUnexpectedParen:
        AError = "Klammern ( ) passen nicht zusammen";
        break;
    case RE2::ErrorMissingBracket:
    case RE2::ErrorBadCharClass:
    case RE2::ErrorBadCharRange:
        AError = "Zeichenklasse [...] ungültig";
        break;
    case RE2::ErrorBadEscape:
    case RE2::ErrorTrailingBackslash:
        // error_arg holds the offending part of the pattern, such as the escape itself.
        AError = "ungültige Escape-Sequenz " + pattern->error_arg() + " (Rückverweise wie \\1 gibt es in RE2 nicht)";
        break;
    case RE2::ErrorRepeatArgument:
    case RE2::ErrorRepeatOp:
        AError = "Wiederholung ohne Ausdruck davor";
        break;
    case RE2::ErrorRepeatSize:
        AError = "Wiederholung über 1000";
        break;
    case RE2::ErrorBadPerlOp:
    case RE2::ErrorBadNamedCapture:
        AError = "RE2 kennt " + pattern->error_arg() + " nicht (kein Lookahead, kein Lookbehind)";
        break;
    case RE2::ErrorPatternTooLarge:
        AError = "Ausdruck zu groß";
        break;
    default:
        AError = pattern->error();
        break;
    }
    return nullptr;
}

bool TTextFilter::Admits(const std::string& AText) const
{
    // Only a prefix is searched: for a 3000-byte alias just the first 1024 bytes are, and "$" then
    // matches at byte 1024.
    const re2::StringPiece text(AText.data(), std::min(AText.size(), MatchedBytes));
    // A missing expression passes its own half, so a filter with neither admits every text.
    return (!Match || RE2::PartialMatch(text, *Match)) && (!Exclude || !RE2::PartialMatch(text, *Exclude));
}

bool TInterfaceFilter::Admits(const TInterfaceInfo& AInterface) const
{
    // The integer checks come first, so && stops before any expression search when the type or
    // admin status does not fit.
    return (IfTypes.empty() || IfTypes.contains(AInterface.IfType)) &&
           (AdminStatus == 0 || AInterface.AdminStatus == AdminStatus) && Name.Admits(AInterface.Name) &&
           Descr.Admits(AInterface.Descr) && Alias.Admits(AInterface.Alias);
}

bool TInterfaceFilter::Empty() const
{
    // These are the same five conditions Admits checks, each required to be unset.
    return IfTypes.empty() && AdminStatus == 0 && Name.Empty() && Descr.Empty() && Alias.Empty();
}

uint32_t CycleColumnsOf(uint32_t AGroups)
{
    constexpr std::array<std::pair<uint32_t, uint32_t>, 5> kGroups = {{
        {ColumnOctets, Snmp::CycleOctets},
        {ColumnErrors, Snmp::CycleErrors},
        {ColumnDiscards, Snmp::CycleDiscards},
        {ColumnStatus, Snmp::CycleOper | Snmp::CycleAdmin},
        {ColumnPackets, Snmp::CyclePackets},
    }};
    uint32_t columns = 0;
    // Group bits without an entry, such as 32, add nothing; ColumnOctets | ColumnStatus (9) gives
    // CycleOctets | CycleOper | CycleAdmin.
    for (const auto& [group, cycle] : kGroups) {
        if (AGroups & group)
            columns |= cycle;
    }
    return columns;
}

} // namespace Exporter
