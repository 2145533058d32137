// Encoding a 40-binding Get and parsing a 40-binding response.
#include "snmp/ber.h"
#include "snmp/pdu.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Measures the codec alone, with no network. One benchmark encodes a Get request for 40 OIDs into
// a message through BuildV12Message; the other parses a prebuilt response with the same 40 OIDs,
// each bound to an identical 9-byte value. The OID list takes eight indexes, 1001 to 1008, each
// under five column prefixes, giving 8 × 5 = 40 entries grouped by index. DoNotOptimize keeps each
// result alive so the work is not optimized away, and the parse benchmark also reports bytes per
// second from the fixed response size.
std::vector<std::string> CounterOids()
{
    std::vector<std::string> oids;
    for (int i = 1; i <= 8; ++i)
        for (const char* column : {"1.3.6.1.2.1.31.1.1.1.6.", "1.3.6.1.2.1.31.1.1.1.10.", "1.3.6.1.2.1.2.2.1.14.",
                                   "1.3.6.1.2.1.2.2.1.20.", "1.3.6.1.2.1.2.2.1.8."})
            oids.push_back(column + std::to_string(1000 + i));
    return oids;
}

void BM_EncodeGet40(benchmark::State& AState)
{
    const auto oids = CounterOids();
    for (auto _ : AState) {
        Snmp::TBytes message = Snmp::BuildV12Message(1, "public", Snmp::BuildPdu(0xA0, 12345, 0, 0, oids));
        benchmark::DoNotOptimize(message.data());
    }
}
BENCHMARK(BM_EncodeGet40);

void BM_ParseResponse40(benchmark::State& AState)
{
    const auto oids = CounterOids();
    std::vector<Snmp::TBytes> values;
    for (size_t i = 0; i < oids.size(); ++i)
        values.push_back(Snmp::BerTlv(0x46, Snmp::TBytes{0x00, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE}));
    const Snmp::TBytes response = Snmp::BuildV12Message(1, "public", Snmp::BuildPdu(0xA2, 12345, 0, 0, oids, values));
    for (auto _ : AState) {
        Snmp::TParsedPdu pdu;
        benchmark::DoNotOptimize(Snmp::ParseV12Response(response, pdu));
        benchmark::DoNotOptimize(pdu.Bindings.data());
    }
    AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations() * response.size()));
}
BENCHMARK(BM_ParseResponse40);

} // namespace

BENCHMARK_MAIN();
