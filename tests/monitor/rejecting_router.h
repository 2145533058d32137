#pragma once

#include <string>

namespace MonitorTest {

// A client namespace whose only way out is a router namespace that answers datagrams for two
// networks with ICMP errors, as a firewall's REJECT does: host unreachable for one, and
// "administratively prohibited" for the other. Needs what TNetnsDevice needs.
class TRejectingRouter {
public:
    static constexpr const char* UnreachableHost = "10.78.0.1";
    static constexpr const char* ProhibitedHost = "10.79.0.1";

    TRejectingRouter();
    ~TRejectingRouter();
    TRejectingRouter(const TRejectingRouter&) = delete;
    TRejectingRouter& operator=(const TRejectingRouter&) = delete;

    // The namespace a client must run in (TNetnsDevice::EnterNamespace).
    const std::string& ClientNamespace() const { return FClient; }

private:
    void Remove();

    std::string FClient;
    std::string FRouter;
};

} // namespace MonitorTest
