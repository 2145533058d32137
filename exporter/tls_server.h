#pragma once

#include "exporter/web_config.h"

#include <gnutls/gnutls.h>

namespace Exporter {

// The web server's TLS (GnuTLS): the certificate, its key and the client authorities read
// once from the web configuration; a session per connection, non-blocking over its socket.
class TTlsServer {
public:
    // Throws std::runtime_error (German) when the certificate or key cannot be used.
    explicit TTlsServer(const TTlsConfig& AConfig);
    ~TTlsServer();
    TTlsServer(const TTlsServer&) = delete;
    TTlsServer& operator=(const TTlsServer&) = delete;

    // A server session over ASocket that asks for client certificates as the configuration
    // says and checks them (authority and the clientAuth purpose) where it says so; null when
    // GnuTLS cannot make one.
    gnutls_session_t NewSession(int ASocket) const;

private:
    gnutls_certificate_credentials_t FCredentials = nullptr;
    gnutls_priority_t FPriorities = nullptr;
    TClientAuth FClientAuth;
};

} // namespace Exporter
