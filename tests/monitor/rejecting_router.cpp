/*
 * Sets up two network namespaces joined by a veth pair: a client whose default route leads through
 * the router, and a router whose unreachable and prohibit routes make it answer with ICMP errors.
 * The destructor deletes both namespaces. If any ip step throws, the constructor removes what it
 * created and rethrows, because the destructor never runs for an object whose constructor threw.
 */
#include "tests/monitor/rejecting_router.h"

#include "tests/monitor/netns_device.h"
#include "tests/support/process.h"

namespace MonitorTest {

TRejectingRouter::TRejectingRouter() : FClient(NamespaceName("client")), FRouter(NamespaceName("router"))
{
    RemoveStaleNamespaces();
    try {
        Ip({"netns", "add", FClient});
        Ip({"netns", "add", FRouter});
        // The pair is created inside the client and its r0 end is moved straight into the router
        // namespace.
        Ip({"-n", FClient, "link", "add", "name", "c0", "type", "veth", "peer", "name", "r0", "netns", FRouter});
        Ip({"-n", FClient, "link", "set", "lo", "up"});
        Ip({"-n", FClient, "addr", "add", "10.77.0.1/30", "dev", "c0"});
        Ip({"-n", FClient, "link", "set", "c0", "up"});
        Ip({"-n", FClient, "route", "add", "default", "via", "10.77.0.2"});
        Ip({"-n", FRouter, "link", "set", "lo", "up"});
        Ip({"-n", FRouter, "addr", "add", "10.77.0.2/30", "dev", "r0"});
        Ip({"-n", FRouter, "link", "set", "r0", "up"});
        Ip({"-n", FRouter, "route", "add", "unreachable", "10.78.0.0/24"});
        Ip({"-n", FRouter, "route", "add", "prohibit", "10.79.0.0/24"});
        // A forwarding router answers with ICMP errors; no rate limit, so every datagram gets one.
        Ip({"netns", "exec", FRouter, "sysctl", "-qw", "net.ipv4.ip_forward=1", "net.ipv4.icmp_ratelimit=0"});
    } catch (...) {
        Remove();
        throw;
    }
}

TRejectingRouter::~TRejectingRouter()
{
    Remove();
}

// The exit codes of the deletions are not checked, so this also runs after a constructor failure
// that left a namespace uncreated.
void TRejectingRouter::Remove()
{
    TestSupport::RunProcess({"ip", "netns", "del", FClient});
    TestSupport::RunProcess({"ip", "netns", "del", FRouter});
}

} // namespace MonitorTest
