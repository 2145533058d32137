/*
 * Runs the packaged SNMP exporter as a comparison peer. The constructor writes the module below
 * into a temporary folder, starts the program on a free loopback port with that file, and waits
 * for its HTTP root to answer. Scrapes then go to Port() with the path that ScrapePath builds,
 * whose module name must match the top key of kModule.
 */
#include "bench/exporter/peer_exporter.h"

#include "tests/exporter/http_get.h"
#include "tests/support/loopback_socket.h"

#include <chrono>
#include <thread>

namespace BenchExporter {

namespace {

// The interface metrics share one index and one set of label lookups through the YAML anchors
// &index and &labels, so every interface series carries if_index, if_name, if_descr and if_alias.
// tarnwell_if_in_octets_total is the name that InterfacesIn counts.
const char* const kModule = R"(tarnwell:
  version: 2
  auth:
    community: public
  max_repetitions: 25
  retries: 1
  timeout: 10s
  get:
    - 1.3.6.1.2.1.1.3.0
  walk:
    - 1.3.6.1.2.1.2.2.1.2
    - 1.3.6.1.2.1.2.2.1.7
    - 1.3.6.1.2.1.2.2.1.8
    - 1.3.6.1.2.1.2.2.1.14
    - 1.3.6.1.2.1.2.2.1.20
    - 1.3.6.1.2.1.31.1.1.1.1
    - 1.3.6.1.2.1.31.1.1.1.6
    - 1.3.6.1.2.1.31.1.1.1.10
    - 1.3.6.1.2.1.31.1.1.1.15
    - 1.3.6.1.2.1.31.1.1.1.18
  metrics:
    - {name: tarnwell_device_uptime_seconds, oid: 1.3.6.1.2.1.1.3, type: gauge, help: sysUpTime in ticks}
    - {name: tarnwell_if_in_octets_total, oid: 1.3.6.1.2.1.31.1.1.1.6, type: counter, help: ifHCInOctets,
       indexes: &index [{labelname: if_index, type: gauge}], lookups: &labels [
         {labels: [if_index], labelname: if_name, oid: 1.3.6.1.2.1.31.1.1.1.1, type: DisplayString},
         {labels: [if_index], labelname: if_descr, oid: 1.3.6.1.2.1.2.2.1.2, type: DisplayString},
         {labels: [if_index], labelname: if_alias, oid: 1.3.6.1.2.1.31.1.1.1.18, type: DisplayString}]}
    - {name: tarnwell_if_out_octets_total, oid: 1.3.6.1.2.1.31.1.1.1.10, type: counter, help: ifHCOutOctets,
       indexes: *index, lookups: *labels}
    - {name: tarnwell_if_in_errors_total, oid: 1.3.6.1.2.1.2.2.1.14, type: counter, help: ifInErrors,
       indexes: *index, lookups: *labels}
    - {name: tarnwell_if_out_errors_total, oid: 1.3.6.1.2.1.2.2.1.20, type: counter, help: ifOutErrors,
       indexes: *index, lookups: *labels}
    - {name: tarnwell_if_oper_status, oid: 1.3.6.1.2.1.2.2.1.8, type: gauge, help: ifOperStatus,
       indexes: *index, lookups: *labels}
    - {name: tarnwell_if_admin_status, oid: 1.3.6.1.2.1.2.2.1.7, type: gauge, help: ifAdminStatus,
       indexes: *index, lookups: *labels}
    - {name: tarnwell_if_speed_bytes_per_second, oid: 1.3.6.1.2.1.31.1.1.1.15, type: gauge, help: ifHighSpeed,
       indexes: *index, lookups: *labels}
)";

} // namespace

TPeerExporter::TPeerExporter()
{
    // The file is written before the start because its path goes on the program's command line.
    TestSupport::WriteTextFile(FDir.File("snmp.yml"), kModule);
    FPort = TestSupport::FreeTcpPort();
    FProcess = std::make_unique<TestSupport::TChildProcess>(
        std::vector<std::string>{Program, "--config.file=" + FDir.File("snmp.yml"),
                                 "--web.listen-address=127.0.0.1:" + std::to_string(FPort)},
        FDir.File("peer.log"));
    // Up to 100 tries 50 ms apart, about 5 s in all. After the last try the constructor returns
    // whether or not the peer answered.
    for (int attempt = 0; attempt < 100 && ExporterTest::HttpGet(FPort, "/").Status != 200; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

std::string TPeerExporter::ScrapePath(const std::string& ATarget)
{
    // The target is URL-encoded so that characters such as ':' or '&' in it stay inside the query
    // value.
    return "/snmp?target=" + ExporterTest::UrlEncode(ATarget) + "&module=tarnwell";
}

} // namespace BenchExporter
