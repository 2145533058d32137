// A device that gains interfaces (a network namespace with its own snmpd): the exporter reads
// the descriptive columns again as soon as ifNumber changes, long before its cache time is
// over. Net-SNMP keeps a deleted interface in its table, so only additions can be tried here.
// Needs root and `ip netns`.
#include "tests/exporter/exporter_process.h"
#include "tests/exporter/metrics_text.h"
#include "tests/monitor/netns_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace ExporterTest;
using MonitorTest::TNetnsDevice;

namespace {

class ExporterNetns : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string unavailable = TNetnsDevice::Unavailable();
        if (!unavailable.empty())
            GTEST_SKIP() << "namespace device not built: " << unavailable;
        FDevice = std::make_unique<TNetnsDevice>(2, 0);
        FDevice->SetCounterCacheSeconds(1);
        // The exporter, its agent and this thread's HTTP requests all live in the device's namespace.
        TNetnsDevice::EnterNamespace(FDevice->Name());
        FExporter = StartNamespaceDeviceExporter();
    }

    std::string Scrape() const
    {
        const THttpResult answer = FExporter->Scrape(TNetnsDevice::Target(), "lab_v2");
        EXPECT_EQ(SampleValue(answer.Body, "tarnwell_device_up"), 1.0) << FExporter->Log();
        return answer.Body;
    }
    double Refreshes() const
    {
        return SampleValue(FExporter->Get("/metrics").Body, "tarnwell_exporter_cache_refreshes_total").value_or(-1);
    }
    // Scrapes until the interface is there, for at most 20 s.
    bool ScrapeUntilPresent(const std::string& AName) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (SampleValue(Scrape(), "tarnwell_if_oper_status", "if_name=\"" + AName + "\"").has_value())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return false;
    }

    std::unique_ptr<TNetnsDevice> FDevice;
    std::unique_ptr<TExporterProcess> FExporter;
};

TEST_F(ExporterNetns, AddedInterfacesAreReadAtOnce)
{
    ASSERT_TRUE(ScrapeUntilPresent("v1a"));
    EXPECT_EQ(Refreshes(), 1.0);

    ASSERT_EQ(FDevice->Run({"ip", "link", "add", "name", "new0", "type", "veth", "peer", "name", "new1"}).ExitCode, 0);
    EXPECT_TRUE(ScrapeUntilPresent("new0")) << FExporter->Log();
    const std::string added = Scrape();
    EXPECT_TRUE(SampleValue(added, "tarnwell_if_in_octets_total", "if_name=\"new1\"").has_value());
    EXPECT_EQ(Refreshes(), 2.0);
}

} // namespace
