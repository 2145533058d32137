#include "exporter/device_metrics.h"

#include "exporter/metric_sample.h"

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
    std::optional<double> (*Value)(const TInterfaceInfo& AInfo, const TCounterReading& AReading);
};

template <typename T>
std::optional<double> AsDouble(const std::optional<T>& AValue)
{
    return AValue ? std::optional<double>(static_cast<double>(*AValue)) : std::nullopt;
}

MetricFamily Gauge(const char* AName, const char* AHelp, double AValue)
{
    return SingleSampleFamily(AName, AHelp, MetricType::Gauge, AValue);
}

using TInfo = TInterfaceInfo;
using TRead = TCounterReading;

constexpr std::array<TInterfaceFamily, 6> kInterfaceFamilies = {{
    {"tarnwell_if_in_octets_total", "Empfangene Oktette (ifHCInOctets, ohne 64-Bit-Zähler ifInOctets)",
     MetricType::Counter, [](const TInfo&, const TRead& r) { return AsDouble(r.InOctets); }},
    {"tarnwell_if_out_octets_total", "Gesendete Oktette (ifHCOutOctets, ohne 64-Bit-Zähler ifOutOctets)",
     MetricType::Counter, [](const TInfo&, const TRead& r) { return AsDouble(r.OutOctets); }},
    {"tarnwell_if_in_errors_total", "Fehlerhaft empfangene Pakete (ifInErrors)", MetricType::Counter,
     [](const TInfo&, const TRead& r) { return AsDouble(r.InErrors); }},
    {"tarnwell_if_out_errors_total", "Fehlerhaft gesendete Pakete (ifOutErrors)", MetricType::Counter,
     [](const TInfo&, const TRead& r) { return AsDouble(r.OutErrors); }},
    {"tarnwell_if_oper_status", "Betriebszustand (ifOperStatus: 1 up, 2 down, 3 testing, 4 unknown, 5 dormant, "
                                "6 notPresent, 7 lowerLayerDown)",
     MetricType::Gauge, [](const TInfo&, const TRead& r) { return AsDouble(r.OperStatus); }},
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
    std::vector<std::vector<ClientMetric::Label>> labels;
    labels.reserve(interfaces.size());
    for (const TInterfaceInfo& info : interfaces)
        labels.push_back({{"if_index", std::to_string(info.IfIndex)},
                          {"if_name", info.Name},
                          {"if_descr", info.Descr},
                          {"if_alias", info.Alias}});
    for (const TInterfaceFamily& family : kInterfaceFamilies) {
        MetricFamily out{family.Name, family.Help, family.Type, {}};
        out.metric.reserve(interfaces.size());
        for (size_t i = 0; i < interfaces.size() && i < AReading.Counters.size(); ++i) {
            if (const auto value = family.Value(interfaces[i], AReading.Counters[i]))
                out.metric.push_back(Sample(family.Type, *value, labels[i]));
        }
        if (!out.metric.empty())
            families.push_back(std::move(out));
    }
    return families;
}

} // namespace Exporter
