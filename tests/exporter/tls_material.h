#pragma once

#include <string>

namespace ExporterTest {

// Keys and certificates made by the openssl program in a folder: an authority, a server
// certificate it signed for 127.0.0.1, ::1 and localhost, a client certificate it signed, one
// it signed for servers only (extended key usage serverAuth), and a client certificate signed
// by nobody it knows.
struct TTlsMaterial {
    explicit TTlsMaterial(const std::string& AFolder);

    std::string CaFile;
    std::string ServerCert;
    std::string ServerKey;
    std::string ClientCert;
    std::string ClientKey;
    std::string ServerOnlyCert;
    std::string ServerOnlyKey;
    std::string ForeignCert;
    std::string ForeignKey;
};

// A bcrypt hash of the password at a cost of ARounds, from mkpasswd (Debian's whois package).
std::string BcryptHash(const std::string& APassword, int ARounds = 5);

} // namespace ExporterTest
