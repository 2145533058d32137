#include "tests/exporter/tls_material.h"

#include "tests/support/process.h"

#include <stdexcept>
#include <vector>

namespace ExporterTest {

namespace {

void Run(const std::vector<std::string>& AArgv)
{
    const auto result = TestSupport::RunProcess(AArgv);
    if (result.ExitCode != 0)
        throw std::runtime_error(AArgv.at(0) + " failed: " + result.Stderr);
}

// A P-256 key and a certificate for ASubject; AOptions go to `openssl req -x509` as well.
void MakeCertificate(const std::string& AKey, const std::string& ACert, const std::string& ASubject,
                     const std::vector<std::string>& AOptions)
{
    std::vector<std::string> argv = {"openssl", "req", "-x509", "-out", ACert, "-newkey", "ec", "-pkeyopt",
                                     "ec_paramgen_curve:P-256", "-nodes", "-keyout", AKey, "-subj", "/CN=" + ASubject,
                                     "-days", "2"};
    argv.insert(argv.end(), AOptions.begin(), AOptions.end());
    Run(argv);
}

} // namespace

TTlsMaterial::TTlsMaterial(const std::string& AFolder)
    : CaFile(AFolder + "/ca.pem"), ServerCert(AFolder + "/server.pem"), ServerKey(AFolder + "/server.key"),
      ClientCert(AFolder + "/client.pem"), ClientKey(AFolder + "/client.key"),
      ServerOnlyCert(AFolder + "/server-only.pem"), ServerOnlyKey(AFolder + "/server-only.key"),
      ForeignCert(AFolder + "/foreign.pem"),
      ForeignKey(AFolder + "/foreign.key")
{
    const std::string caKey = AFolder + "/ca.key";
    const std::string noAuthority = "basicConstraints=critical,CA:FALSE";
    MakeCertificate(caKey, CaFile, "tarnwell-test-ca", {});
    MakeCertificate(ServerKey, ServerCert, "localhost",
                    {"-CA", CaFile, "-CAkey", caKey, "-addext", noAuthority, "-addext",
                     "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost"});
    MakeCertificate(ClientKey, ClientCert, "scraper", {"-CA", CaFile, "-CAkey", caKey, "-addext", noAuthority});
    MakeCertificate(ServerOnlyKey, ServerOnlyCert, "web-server",
                    {"-CA", CaFile, "-CAkey", caKey, "-addext", noAuthority, "-addext", "extendedKeyUsage=serverAuth"});
    MakeCertificate(ForeignKey, ForeignCert, "stranger", {"-addext", noAuthority});
}

std::string BcryptHash(const std::string& APassword, int ARounds)
{
    const auto result =
        TestSupport::RunProcess({"mkpasswd", "--method=bcrypt", "--rounds=" + std::to_string(ARounds), APassword});
    if (result.ExitCode != 0 || !result.Stdout.starts_with("$2"))
        throw std::runtime_error("mkpasswd failed: " + result.Stderr);
    return result.Stdout.substr(0, result.Stdout.find('\n'));
}

} // namespace ExporterTest
