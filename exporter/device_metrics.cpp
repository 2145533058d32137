/*
 * Renders one device reading as Prometheus text. The scrape's own figures come first as unlabelled
 * gauges, each with its own header. When the device answered and its interfaces are known, one
 * label string is built per read interface. Then kInterfaceFamilies is walked family by family:
 * each family's Value function is asked for every read interface, and HELP and TYPE are written
 * before that family's first present value only. Values are a uint64 or a double and are printed
 * with std::to_chars.
 */
#include "exporter/device_metrics.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <variant>

namespace Exporter {

namespace {

// Selects the word on the TYPE line; no other Prometheus types are written.
enum class TKind : uint8_t { Counter, Gauge };
constexpr TKind kCounter = TKind::Counter;
constexpr TKind kGauge = TKind::Gauge;

// Counters and states are integers, written as such: a 64-bit counter above 2^53 keeps its
// last digits, which a double would lose.
using TValue = std::variant<uint64_t, double>;

// One metric family per interface column. Value yields nullopt when that column was not read for
// the interface: the sample is left out, and a family with no sample at all gets no header either.
struct TInterfaceFamily {
    const char* Name;
    const char* Help;
    TKind Kind;
    std::optional<TValue> (*Value)(const TInterfaceInfo& AInfo, const Snmp::TPollResult& AResult);
};

// Present only when the column's validity flag is set. For example, ErrValid false drops the
// interface from both error families.
std::optional<TValue> When(bool AValid, uint64_t AValue)
{
    return AValid ? std::optional<TValue>(AValue) : std::nullopt;
}

// Zero or a negative state counts as "not read" and is left out. A state of 2 (down) is written as
// the integer 2.
std::optional<TValue> State(int32_t AValue)
{
    return AValue > 0 ? std::optional<TValue>(static_cast<uint64_t>(AValue)) : std::nullopt;
}

using TInfo = TInterfaceInfo;
using TRead = Snmp::TPollResult;

// The order here is the order of the families in the output. The speed entry writes an integer
// when the bit rate divides by 8, otherwise a double: 1000000000 bit/s becomes 125000000, and 100
// bit/s becomes 12.5.
constexpr std::array<TInterfaceFamily, 16> kInterfaceFamilies = {{
    {"tarnwell_if_in_octets_total", "Empfangene Oktette (ifHCInOctets, ohne 64-Bit-Zähler ifInOctets)", kCounter,
     [](const TInfo&, const TRead& r) { return When(r.Valid, r.InOctets); }},
    {"tarnwell_if_out_octets_total", "Gesendete Oktette (ifHCOutOctets, ohne 64-Bit-Zähler ifOutOctets)", kCounter,
     [](const TInfo&, const TRead& r) { return When(r.Valid, r.OutOctets); }},
    {"tarnwell_if_in_errors_total", "Fehlerhaft empfangene Pakete (ifInErrors)", kCounter,
     [](const TInfo&, const TRead& r) { return When(r.ErrValid, r.InErrors); }},
    {"tarnwell_if_out_errors_total", "Fehlerhaft gesendete Pakete (ifOutErrors)", kCounter,
     [](const TInfo&, const TRead& r) { return When(r.ErrValid, r.OutErrors); }},
    {"tarnwell_if_in_discards_total", "Verworfene empfangene Pakete ohne Fehler (ifInDiscards)", kCounter,
     [](const TInfo&, const TRead& r) { return When(r.DiscardsValid, r.InDiscards); }},
    {"tarnwell_if_out_discards_total", "Verworfene zu sendende Pakete ohne Fehler (ifOutDiscards)", kCounter,
     [](const TInfo&, const TRead& r) { return When(r.DiscardsValid, r.OutDiscards); }},
    {"tarnwell_if_in_unicast_packets_total", "Empfangene Unicast-Pakete (ifHCInUcastPkts, sonst ifInUcastPkts)",
     kCounter, [](const TInfo&, const TRead& r) { return When(r.UnicastValid, r.InUnicast); }},
    {"tarnwell_if_out_unicast_packets_total", "Gesendete Unicast-Pakete (ifHCOutUcastPkts, sonst ifOutUcastPkts)",
     kCounter, [](const TInfo&, const TRead& r) { return When(r.UnicastValid, r.OutUnicast); }},
    {"tarnwell_if_in_multicast_packets_total",
     "Empfangene Multicast-Pakete (ifHCInMulticastPkts, sonst ifInMulticastPkts)", kCounter,
     [](const TInfo&, const TRead& r) { return When(r.MulticastValid, r.InMulticast); }},
    {"tarnwell_if_out_multicast_packets_total",
     "Gesendete Multicast-Pakete (ifHCOutMulticastPkts, sonst ifOutMulticastPkts)", kCounter,
     [](const TInfo&, const TRead& r) { return When(r.MulticastValid, r.OutMulticast); }},
    {"tarnwell_if_in_broadcast_packets_total",
     "Empfangene Broadcast-Pakete (ifHCInBroadcastPkts, sonst ifInBroadcastPkts)", kCounter,
     [](const TInfo&, const TRead& r) { return When(r.BroadcastValid, r.InBroadcast); }},
    {"tarnwell_if_out_broadcast_packets_total",
     "Gesendete Broadcast-Pakete (ifHCOutBroadcastPkts, sonst ifOutBroadcastPkts)", kCounter,
     [](const TInfo&, const TRead& r) { return When(r.BroadcastValid, r.OutBroadcast); }},
    {"tarnwell_if_oper_status", "Betriebszustand (ifOperStatus: 1 up, 2 down, 3 testing, 4 unknown, 5 dormant, "
                                "6 notPresent, 7 lowerLayerDown)",
     kGauge, [](const TInfo&, const TRead& r) { return State(r.OperStatus); }},
    {"tarnwell_if_admin_status", "Administrativer Zustand (ifAdminStatus: 1 up, 2 down, 3 testing)",
     kGauge, [](const TInfo&, const TRead& r) { return State(r.AdminStatus); }},
    {"tarnwell_if_type", "Interface-Typ (ifType, IANA-Nummer, z. B. 6 ethernetCsmacd, 161 ieee8023adLag)",
     kGauge, [](const TInfo& i, const TRead&) { return State(i.IfType); }},
    // Prometheus's base unit is the byte (promtool rejects "bits"), as in node_network_speed_bytes.
    {"tarnwell_if_speed_bytes_per_second",
     "Geschwindigkeit in Byte/s (größerer Wert aus ifSpeed und ifHighSpeed × 10^6 bit/s, durch 8)", kGauge,
     [](const TInfo& i, const TRead&) { return std::optional<TValue>(i.SpeedBps % 8 == 0 ? TValue(i.SpeedBps / 8) : TValue(static_cast<double>(i.SpeedBps) / 8)); }},
}};

// The text format's escapes: a backslash and a line break in help texts, and a double quote
// besides in label values.
void AppendEscaped(std::string& AOut, std::string_view AText, bool AQuote)
{
    for (const char c : AText) {
        if (c == '\\')
            AOut += "\\\\";
        else if (c == '\n')
            AOut += "\\n";
        else if (c == '"' && AQuote)
            AOut += "\\\"";
        else
            AOut += c;
    }
}

// Fractions as the shortest text that reads back as the same double.
void AppendValue(std::string& AOut, const TValue& AValue)
{
    // 32 characters hold any uint64_t (at most 20 digits) and the shortest round-trip form of any
    // double. to_chars writes no terminator, so only the range up to written.ptr is appended.
    char text[32];
    const auto written = std::visit([&](auto ANumber) { return std::to_chars(text, text + sizeof(text), ANumber); }, AValue);
    AOut.append(text, written.ptr);
}

// HELP text is escaped without quote escaping, since the format escapes quotes only in label
// values.
void AppendHeader(std::string& AOut, const char* AName, const char* AHelp, TKind AKind)
{
    AOut += "# HELP ";
    AOut += AName;
    AOut += ' ';
    AppendEscaped(AOut, AHelp, false);
    AOut += "\n# TYPE ";
    AOut += AName;
    AOut += AKind == TKind::Counter ? " counter\n" : " gauge\n";
}

// A single sample with no labels, always preceded by its own header.
void AppendGauge(std::string& AOut, const char* AName, const char* AHelp, const TValue& AValue)
{
    AppendHeader(AOut, AName, AHelp, TKind::Gauge);
    AOut += AName;
    AOut += ' ';
    AppendValue(AOut, AValue);
    AOut += '\n';
}

} // namespace

std::string DeviceMetricsText(const TDeviceReading& AReading, double ADurationSeconds)
{
    std::string out;
    // Written as the integer 1 or 0.
    AppendGauge(out, "tarnwell_device_up", "1, wenn das Gerät geantwortet hat, sonst 0 (Grund im Log)",
                uint64_t{AReading.Up ? 1u : 0u});
    AppendGauge(out, "tarnwell_scrape_duration_seconds", "Dauer dieser Abfrage des Geräts", ADurationSeconds);
    AppendGauge(out, "tarnwell_scrape_requests", "SNMP-Anfragen (PDUs), die diese Abfrage gesendet hat",
                AReading.Requests);
    // For a device that is down, or has no interfaces, only the three scrape gauges above are
    // written, so no interface series from an earlier reading can appear.
    if (!AReading.Up || !AReading.Interfaces)
        return out;
    // sysUpTime counts hundredths of a second: 12345 ticks give 123.45.
    if (AReading.UptimeTicks)
        AppendGauge(out, "tarnwell_device_uptime_seconds", "Laufzeit des SNMP-Agenten (sysUpTime)",
                    static_cast<double>(*AReading.UptimeTicks) / 100.0);

    const std::vector<TInterfaceInfo>& interfaces = *AReading.Interfaces;
    // Read[i] and Counters[i] describe the same interface. Taking the smaller size keeps i in
    // range for both.
    const size_t count = std::min(AReading.Read.size(), AReading.Counters.size());
    std::vector<std::string> labels;
    labels.reserve(count);
    // Each label string is built once and reused by all 16 families. It ends in "} " so the value
    // can follow directly.
    for (size_t i = 0; i < count; ++i) {
        const TInterfaceInfo& info = interfaces[AReading.Read[i]];
        std::string& text = labels.emplace_back("{if_index=\"");
        text += std::to_string(info.IfIndex);
        text += "\",if_name=\"";
        AppendEscaped(text, info.Name, true);
        text += "\",if_descr=\"";
        AppendEscaped(text, info.Descr, true);
        text += "\",if_alias=\"";
        AppendEscaped(text, info.Alias, true);
        text += "\"} ";
    }
    // Rough estimate: each sample is taken to be the first interface's label length plus 48
    // characters for name and value.
    out.reserve(out.size() + count * kInterfaceFamilies.size() * (labels.empty() ? 0 : labels[0].size() + 48));
    // Family-major order keeps every sample of a family directly under its one header, as the text
    // format requires.
    for (const TInterfaceFamily& family : kInterfaceFamilies) {
        bool any = false;
        for (size_t i = 0; i < count; ++i) {
            const auto value = family.Value(interfaces[AReading.Read[i]], AReading.Counters[i]);
            if (!value)
                continue;
            // A header is written only once a first value exists, so families of unread columns
            // vanish completely.
            if (!any)
                AppendHeader(out, family.Name, family.Help, family.Kind);
            any = true;
            out += family.Name;
            out += labels[i];
            AppendValue(out, *value);
            out += '\n';
        }
    }
    return out;
}

} // namespace Exporter
