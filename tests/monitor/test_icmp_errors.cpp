// ICMP errors from the network count as silence: the retries run and the time-out text is that
// of a silent agent.
#include "monitor/create_client.h"
#include "tests/monitor/netns_device.h"
#include "tests/monitor/rejecting_router.h"

#include <gtest/gtest.h>

#include <thread>

using namespace MonitorTest;

TEST(IcmpErrors, RejectedDatagramsTimeOutLikeASilentAgent)
{
    if (const std::string reason = TNetnsDevice::Unavailable(); !reason.empty())
        GTEST_SKIP() << reason;
    const TRejectingRouter router;
    for (const char* host : {TRejectingRouter::UnreachableHost, TRejectingRouter::ProhibitedHost}) {
        for (const auto version : {Snmp::TSnmpVersion::snmpV2c, Snmp::TSnmpVersion::snmpV3}) {
            std::string outcome;
            // A thread of its own, so that only its sockets live in the client namespace.
            std::thread client([&] {
                TNetnsDevice::EnterNamespace(router.ClientNamespace());
                Snmp::TSnmpSettings settings;
                settings.Host = host;
                settings.Version = version;
                settings.UserName = "monitor";
                settings.TimeoutMs = 300;
                settings.Retries = 2;
                try {
                    Snmp::CreateClient(settings)->Get({"1.3.6.1.2.1.1.5.0"});
                    outcome = "answered";
                } catch (const Snmp::ESnmpTimeout& e) {
                    outcome = std::string("timeout: ") + e.what();
                } catch (const std::exception& e) {
                    outcome = std::string("other: ") + e.what();
                }
            });
            client.join();
            EXPECT_EQ(outcome.rfind(std::string("timeout: Zeitüberschreitung: keine Antwort von ") + host + ":161", 0),
                      0u)
                << outcome;
        }
    }
}
