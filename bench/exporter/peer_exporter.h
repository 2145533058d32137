#pragma once

#include "tests/support/process.h"

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

namespace BenchExporter {

// Debian's prometheus-snmp-exporter 0.21 on 127.0.0.1 and a free port, in the network
// namespace of the calling thread, with a module "tarnwell" written by hand: numeric OIDs for
// the same metrics and labels as tarnwell-exporter's scrape. 0.21 has no scaling, so its
// uptime stays in ticks and its speed in ifHighSpeed's Mbit/s, which costs the agent the same.
class TPeerExporter {
public:
    static constexpr const char* Program = "/usr/bin/prometheus-snmp-exporter";

    // Returns once the peer answers HTTP.
    TPeerExporter();

    pid_t Pid() const { return FProcess->Pid(); }
    uint16_t Port() const { return FPort; }
    // The path of a scrape of ATarget with the module.
    static std::string ScrapePath(const std::string& ATarget);

private:
    TestSupport::TTempDir FDir;
    uint16_t FPort = 0;
    std::unique_ptr<TestSupport::TChildProcess> FProcess;
};

} // namespace BenchExporter
