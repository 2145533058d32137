#include "exporter/device_metrics.h"

#include "exporter/metric_sample.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace Exporter {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

struct TInterfaceFamily {
    const char* Name;
    const char* Help;
    MetricType Type;
    std::optional<double> (*Value)(const TInterfaceInfo& AInfo, const Snmp::TPollResult& AResult);
};

std::optional<double> When(bool AValid, uint64_t AValue)
{
    return AValid ? std::optional<double>(static_cast<double>(AValue)) : std::nullopt;
}

std::optional<double> State(int32_t AValue)
{
    return AValue != 0 ? std::optional<double>(AValue) : std::nullopt;
}

MetricFamily Gauge(const char* AName, const char* AHelp, double AValue)
{
    return SingleSampleFamily(AName, AHelp, MetricType::Gauge, AValue);
}

using TInfo = TInterfaceInfo;
using TRead = Snmp::TPollResult;
constexpr MetricType kCounter = MetricType::Counter;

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
     MetricType::Gauge, [](const TInfo&, const TRead& r) { return State(r.OperStatus); }},
    {"tarnwell_if_admin_status", "Administrativer Zustand (ifAdminStatus: 1 up, 2 down, 3 testing)",
     MetricType::Gauge, [](const TInfo&, const TRead& r) { return State(r.AdminStatus); }},
    {"tarnwell_if_type", "Interface-Typ (ifType, IANA-Nummer, z. B. 6 ethernetCsmacd, 161 ieee8023adLag)",
     MetricType::Gauge, [](const TInfo& i, const TRead&) { return State(i.IfType); }},
    // Prometheus's base unit is the byte (promtool rejects "bits"), as in node_network_speed_bytes.
    {"tarnwell_if_speed_bytes_per_second",
     "Geschwindigkeit in Byte/s (größerer Wert aus ifSpeed und ifHighSpeed × 10^6 bit/s, durch 8)", MetricType::Gauge,
     [](const TInfo& i, const TRead&) { return std::optional<double>(static_cast<double>(i.SpeedBps) / 8); }},
}};

} // namespace

std::vector<MetricFamily> DeviceMetricFamilies(const TDeviceReading& AReading, double ADurationSeconds)
{
    std::vector<MetricFamily> families;
    families.push_back(Gauge("tarnwell_device_up", "1, wenn das Gerät geantwortet hat, sonst 0 (Grund im Log)",
                              AReading.Up ? 1 : 0));
    families.push_back(Gauge("tarnwell_scrape_duration_seconds", "Dauer dieser Abfrage des Geräts", ADurationSeconds));
    families.push_back(Gauge("tarnwell_scrape_requests", "SNMP-Anfragen (PDUs), die diese Abfrage gesendet hat",
                              static_cast<double>(AReading.Requests)));
    if (!AReading.Up || !AReading.Interfaces)
        return families;
    if (AReading.UptimeTicks)
        families.push_back(Gauge("tarnwell_device_uptime_seconds", "Laufzeit des SNMP-Agenten (sysUpTime)",
                                  static_cast<double>(*AReading.UptimeTicks) / 100.0));

    const std::vector<TInterfaceInfo>& interfaces = *AReading.Interfaces;
    const size_t count = std::min(AReading.Read.size(), AReading.Counters.size());
    std::vector<std::vector<ClientMetric::Label>> labels;
    labels.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const TInterfaceInfo& info = interfaces[AReading.Read[i]];
        labels.push_back({{"if_index", std::to_string(info.IfIndex)},
                          {"if_name", info.Name},
                          {"if_descr", info.Descr},
                          {"if_alias", info.Alias}});
    }
    for (const TInterfaceFamily& family : kInterfaceFamilies) {
        MetricFamily out{family.Name, family.Help, family.Type, {}};
        out.metric.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            if (const auto value = family.Value(interfaces[AReading.Read[i]], AReading.Counters[i]))
                out.metric.push_back(Sample(family.Type, *value, labels[i]));
        }
        if (!out.metric.empty())
            families.push_back(std::move(out));
    }
    return families;
}

} // namespace Exporter
