// The web configuration (--web.config.file) in the exporter toolkit's format: what a good file
// gives, and the German message for each mistake.
#include "exporter/exporter_config.h"
#include "exporter/web_config.h"
#include "tests/exporter/config_error.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

using namespace Exporter;
using TestSupport::TTempDir;

namespace {

const std::string kHash = "$2b$10$TSRX58Hcrg8nBveY0OI1IObSzmbDv2wAr83TZlkXed6nBjh28ZRey";

class WebConfigFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"server.pem", "server.key", "ca.pem"})
            TestSupport::WriteTextFile(FDir.File(name), std::string("content of ") + name);
    }
    TWebConfig Parse(const std::string& AText) const { return ParseWebConfig(AText, "web.yml", FDir.Path()); }
    std::string ErrorOf(const std::string& AText) const
    {
        return ExporterTest::ConfigErrorOf([&] { Parse(AText); });
    }
    TTempDir FDir;
};

TEST_F(WebConfigFiles, GoodFileGivesEverySetting)
{
    const TWebConfig config = Parse("tls_server_config:\n"
                                    "  cert_file: server.pem\n"
                                    "  key_file: " + FDir.File("server.key") + "\n"
                                    "  client_auth_type: RequireAndVerifyClientCert\n"
                                    "  client_ca_file: ca.pem\n"
                                    "  min_version: TLS13\n"
                                    "basic_auth_users:\n"
                                    "  prom: " + kHash + "\n"
                                    "  grafana: '$2y$" + kHash.substr(4) + "'\n");
    ASSERT_TRUE(config.Tls.has_value());
    EXPECT_EQ(config.Tls->CertPem, "content of server.pem");
    EXPECT_EQ(config.Tls->KeyPem, "content of server.key");
    EXPECT_EQ(config.Tls->ClientCaPem, "content of ca.pem");
    EXPECT_EQ(config.Tls->ClientAuth, TClientAuth::RequireAndVerifyClientCert);
    EXPECT_EQ(config.Tls->MinVersion, TTlsVersion::Tls13);
    EXPECT_EQ(config.Tls->MaxVersion, TTlsVersion::Tls13);
    EXPECT_EQ(config.Users, (std::map<std::string, std::string>{{"prom", kHash}, {"grafana", "$2y$" + kHash.substr(4)}}));

    const TWebConfig tlsOnly = Parse("tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n");
    EXPECT_EQ(tlsOnly.Tls->ClientAuth, TClientAuth::NoClientCert);
    EXPECT_EQ(tlsOnly.Tls->MinVersion, TTlsVersion::Tls12);
    EXPECT_TRUE(tlsOnly.Users.empty());
    EXPECT_FALSE(Parse("basic_auth_users:\n  prom: " + kHash + "\n").Tls.has_value());
    EXPECT_FALSE(Parse("").Tls.has_value());
}

TEST_F(WebConfigFiles, RelativeFilesAreReadBesideTheFile)
{
    const std::string file = FDir.File("web.yml");
    TestSupport::WriteTextFile(file, "tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n");
    EXPECT_EQ(LoadWebConfig(file).Tls->CertPem, "content of server.pem");
}

TEST_F(WebConfigFiles, MistakesNameFileLineAndWhat)
{
    const std::string tls = "tls_server_config:\n  cert_file: server.pem\n  key_file: server.key\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tls_config:\n  cert_file: server.pem\n", "web.yml, Zeile 1: unbekannter Schlüssel \"tls_config\""},
        {tls + "  cipher_suites: [TLS_AES_128_GCM_SHA256]\n",
         "web.yml, Zeile 4: tls_server_config: unbekannter Schlüssel \"cipher_suites\""},
        {"tls_server_config:\n  cert_file: server.pem\n", "web.yml, Zeile 2: tls_server_config: key_file fehlt"},
        {"tls_server_config:\n  cert_file: missing.pem\n  key_file: server.key\n",
         "web.yml, Zeile 2: tls_server_config: Zertifikatsdatei " + FDir.File("missing.pem") +
             " kann nicht gelesen werden: Datei nicht gefunden"},
        {tls + "  client_auth_type: RequireClientCert\n",
         "web.yml, Zeile 4: tls_server_config: client_auth_type \"RequireClientCert\" ist unbekannt (erlaubt: "
         "NoClientCert, RequestClientCert, RequireAnyClientCert, VerifyClientCertIfGiven, RequireAndVerifyClientCert)"},
        {tls + "  client_auth_type: VerifyClientCertIfGiven\n",
         "web.yml, Zeile 4: tls_server_config: client_auth_type VerifyClientCertIfGiven braucht client_ca_file"},
        {tls + "  client_ca_file: ca.pem\n",
         "web.yml, Zeile 4: tls_server_config: client_ca_file ohne client_auth_type, der Zertifikate anfordert"},
        {tls + "  min_version: TLS13\n  max_version: TLS12\n",
         "web.yml, Zeile 5: tls_server_config: min_version liegt über max_version"},
        {tls + "  max_version: SSL3\n",
         "web.yml, Zeile 4: tls_server_config: max_version \"SSL3\" ist unbekannt (erlaubt: TLS10, TLS11, TLS12, TLS13)"},
        {"basic_auth_users:\n  prom: Geheim-1\n",
         "web.yml, Zeile 2: basic_auth_users: Benutzer prom: erwartet wird ein bcrypt-Hash ($2b$...)"},
        {"basic_auth_users:\n  prom: '$6$abcdefgh$" + std::string(86, 'x') + "'\n",
         "web.yml, Zeile 2: basic_auth_users: Benutzer prom: erwartet wird ein bcrypt-Hash ($2b$...)"},
        {"basic_auth_users: [prom]\n",
         "web.yml, Zeile 1: basic_auth_users muss ein Mapping von Benutzernamen auf bcrypt-Hashes sein"},
        {"- tls_server_config\n", "web.yml: erwartet wird ein YAML-Mapping mit tls_server_config und basic_auth_users"},
    };
    for (const auto& [yaml, message] : cases) {
        SCOPED_TRACE(yaml);
        EXPECT_EQ(ErrorOf(yaml), message);
    }
}

} // namespace
