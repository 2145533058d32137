/*
 * Holds one GnuTLS server setup, made of the certificate credentials and the version priorities,
 * built once from TTlsConfig and used by every session. NewSession creates a nonblocking server
 * session on a socket and attaches that setup. The client-auth mode decides whether a client
 * certificate is ignored, requested or required, and whether VerifyClientCertificate checks it.
 */
#include "exporter/tls_server.h"

#include <gnutls/x509.h>
#include <stdexcept>
#include <string>

namespace Exporter {

namespace {

std::string Priorities(const TTlsConfig& ATls)
{
    static constexpr const char* kNames[] = {"+VERS-TLS1.0", "+VERS-TLS1.1", "+VERS-TLS1.2", "+VERS-TLS1.3"};
    // All versions are removed, then those from MinVersion to MaxVersion are added by their enum
    // values: 2 to 3 gives "NORMAL:-VERS-ALL:+VERS-TLS1.2:+VERS-TLS1.3".
    std::string priorities = "NORMAL:-VERS-ALL";
    const auto last = static_cast<size_t>(ATls.MaxVersion);
    for (auto version = static_cast<size_t>(ATls.MinVersion); version <= last; ++version)
        priorities += std::string(":") + kNames[version];
    return priorities;
}

gnutls_datum_t Datum(const std::string& AText)
{
    // The datum points into AText without copying, so AText must outlive GnuTLS' use of it;
    // const_cast is needed because gnutls_datum_t's data is not const.
    return {reinterpret_cast<unsigned char*>(const_cast<char*>(AText.data())), static_cast<unsigned>(AText.size())};
}

void Require(int AResult, const char* AWhat)
{
    // GnuTLS reports errors as negative codes.
    if (AResult < 0)
        throw std::runtime_error(std::string(AWhat) + ": " + gnutls_strerror(AResult));
}

// Checks a client certificate against the authorities of client_ca_file, and that it (and the
// chain) may serve a TLS client: one whose extended key usage names only other purposes, such
// as a server's certificate, is refused; one without that extension serves any purpose. A
// client that sent none passes here (whether one is needed is the session's certificate
// request).
int VerifyClientCertificate(gnutls_session_t ASession)
{
    unsigned count = 0;
    // Returning 0 lets the handshake go on.
    if (gnutls_certificate_get_peers(ASession, &count) == nullptr || count == 0)
        return 0;
    gnutls_typed_vdata_st purpose{};
    purpose.type = GNUTLS_DT_KEY_PURPOSE_OID;
    purpose.data = reinterpret_cast<unsigned char*>(const_cast<char*>(GNUTLS_KP_TLS_WWW_CLIENT));
    unsigned status = 0;
    // A nonzero status means some check failed, such as an unknown authority or a wrong purpose;
    // -1 ends the handshake.
    return gnutls_certificate_verify_peers(ASession, &purpose, 1, &status) == GNUTLS_E_SUCCESS && status == 0 ? 0 : -1;
}

} // namespace

TTlsServer::TTlsServer(const TTlsConfig& AConfig) : FClientAuth(AConfig.ClientAuth)
{
    Require(gnutls_certificate_allocate_credentials(&FCredentials), "TLS nicht verfügbar");
    try {
        const gnutls_datum_t certificate = Datum(AConfig.CertPem);
        const gnutls_datum_t key = Datum(AConfig.KeyPem);
        Require(gnutls_certificate_set_x509_key_mem(FCredentials, &certificate, &key, GNUTLS_X509_FMT_PEM),
                "Zertifikat oder Schlüssel des Servers nicht verwendbar");
        if (!AConfig.ClientCaPem.empty()) {
            const gnutls_datum_t authorities = Datum(AConfig.ClientCaPem);
            Require(gnutls_certificate_set_x509_trust_mem(FCredentials, &authorities, GNUTLS_X509_FMT_PEM),
                    "client_ca_file nicht verwendbar");
        }
        Require(gnutls_priority_init(&FPriorities, Priorities(AConfig).c_str(), nullptr), "TLS-Versionen nicht verwendbar");
    } catch (...) {
        gnutls_certificate_free_credentials(FCredentials);
        throw;
    }
}

TTlsServer::~TTlsServer()
{
    gnutls_priority_deinit(FPriorities);
    gnutls_certificate_free_credentials(FCredentials);
}

gnutls_session_t TTlsServer::NewSession(int ASocket) const
{
    gnutls_session_t session = nullptr;
    // GNUTLS_NO_SIGNAL keeps a send to a closed peer from raising SIGPIPE.
    if (gnutls_init(&session, GNUTLS_SERVER | GNUTLS_NONBLOCK | GNUTLS_NO_SIGNAL) < 0)
        return nullptr;
    // On failure the half-set session is freed and null is returned.
    if (gnutls_priority_set(session, FPriorities) < 0 ||
        gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, FCredentials) < 0) {
        gnutls_deinit(session);
        return nullptr;
    }
    const bool required =
        FClientAuth == TClientAuth::RequireAnyClientCert || FClientAuth == TClientAuth::RequireAndVerifyClientCert;
    // NoClientCert asks for nothing, the two Require modes make a certificate mandatory, and any
    // other mode asks for one without needing it.
    gnutls_certificate_server_set_request(session, FClientAuth == TClientAuth::NoClientCert ? GNUTLS_CERT_IGNORE
                                                   : required                              ? GNUTLS_CERT_REQUIRE
                                                                                           : GNUTLS_CERT_REQUEST);
    // RequireAnyClientCert gets no verify function here, only the requirement that some
    // certificate be sent.
    if (FClientAuth == TClientAuth::VerifyClientCertIfGiven || FClientAuth == TClientAuth::RequireAndVerifyClientCert)
        gnutls_session_set_verify_function(session, VerifyClientCertificate);
    // The server's own request time bounds the handshake.
    gnutls_handshake_set_timeout(session, 0);
    gnutls_transport_set_int(session, ASocket);
    return session;
}

} // namespace Exporter
