#pragma once

#include "snmp/address.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Exporter {

// Host names looked up one beside the other on one thread (c-ares): a name server that does
// not answer holds up only the names asked of it, and a name of the hosts file is found at
// once, however many lookups wait. The hosts file and the name servers are the system's
// (/etc/nsswitch.conf's order of files and DNS, /etc/resolv.conf); CARES_HOSTS in the
// environment names another hosts file. Addresses come in c-ares' order, which is RFC 6724's.
class TNameLookup {
public:
    // The addresses of the name, each with the port asked for; none, with the German reason.
    using TFound = std::function<void(std::vector<Snmp::TEndpoint> AEndpoints, const std::string& AError)>;

    // AServers: the name servers to ask instead of the system's ("127.0.0.1:5353,[::1]:53").
    // Throws std::runtime_error (German) when the resolver cannot start.
    explicit TNameLookup(const std::string& AServers = {});
    // Lookups still under way end with an error.
    ~TNameLookup();
    TNameLookup(const TNameLookup&) = delete;
    TNameLookup& operator=(const TNameLookup&) = delete;

    // AFound is called once, on the lookup's thread.
    void Resolve(const std::string& AName, uint16_t APort, TFound AFound);

private:
    class TChannel;
    std::unique_ptr<TChannel> FChannel;
};

} // namespace Exporter
