#pragma once

#include <map>
#include <optional>
#include <string>

namespace Exporter {

// Which client certificates the TLS server asks for, and what it does with them; the names are
// those of the Prometheus exporter toolkit's web configuration.
enum class TClientAuth {
    NoClientCert,                 // none asked for
    RequestClientCert,            // asked for, neither needed nor checked
    RequireAnyClientCert,         // needed, not checked
    VerifyClientCertIfGiven,      // checked against client_ca_file when one comes
    RequireAndVerifyClientCert,   // needed and checked
};

enum class TTlsVersion { Tls10, Tls11, Tls12, Tls13 };

struct TTlsConfig {
    std::string CertPem;       // the server's certificate chain
    std::string KeyPem;        // its private key
    std::string ClientCaPem;   // authorities for client certificates; empty when none
    TClientAuth ClientAuth = TClientAuth::NoClientCert;
    TTlsVersion MinVersion = TTlsVersion::Tls12;
    TTlsVersion MaxVersion = TTlsVersion::Tls13;
};

// The web server's TLS and basic authentication (--web.config.file). Without the file: plain
// HTTP, no password.
struct TWebConfig {
    std::optional<TTlsConfig> Tls;
    std::map<std::string, std::string> Users;   // name -> bcrypt hash
};

// Reads the file; the files it names are read at once, a relative name beside it. Raises
// EConfigError (German, with file and line).
TWebConfig LoadWebConfig(const std::string& APath);
// The same from text; AFileName is for the messages, AFolder for relative file names.
TWebConfig ParseWebConfig(const std::string& AText, const std::string& AFileName, const std::string& AFolder);

} // namespace Exporter
