/*
 * Turns a web configuration's YAML into a TWebConfig. A parser object holds a TYamlReader, which
 * words every message, and the configuration's folder, against which relative file names are
 * resolved. It checks the keys at each level, reads the certificate, key and authority files the
 * configuration names straight into memory, and keeps one bcrypt hash per user. LoadWebConfig
 * reads the file and passes on its absolute folder, while ParseWebConfig works from text. Every
 * mistake raises EConfigError through the reader, so a config that is returned has been checked in
 * full.
 */
#include "exporter/web_config.h"

#include "exporter/exporter_config.h"
#include "exporter/yaml_reader.h"

#include <filesystem>
#include <utility>

namespace Exporter {

namespace {

// The only texts client_auth_type accepts, spelt as in the exporter toolkit; FReader.Named refuses
// any other text with a message that lists these names.
constexpr auto kClientAuths = Util::NamedValues<TClientAuth>({
    {"NoClientCert", TClientAuth::NoClientCert},
    {"RequestClientCert", TClientAuth::RequestClientCert},
    {"RequireAnyClientCert", TClientAuth::RequireAnyClientCert},
    {"VerifyClientCertIfGiven", TClientAuth::VerifyClientCertIfGiven},
    {"RequireAndVerifyClientCert", TClientAuth::RequireAndVerifyClientCert},
});

// The texts min_version and max_version accept; the enumerators are declared in rising order,
// which the comparison of the two settings below relies on.
constexpr auto kTlsVersions = Util::NamedValues<TTlsVersion>({
    {"TLS10", TTlsVersion::Tls10},
    {"TLS11", TTlsVersion::Tls11},
    {"TLS12", TTlsVersion::Tls12},
    {"TLS13", TTlsVersion::Tls13},
});

class TWebConfigParser {
public:
    TWebConfigParser(std::string AFileName, std::string AFolder)
        : FReader(std::move(AFileName)), FFolder(std::move(AFolder))
    {
    }

    TWebConfig Parse(const std::string& AText) const
    {
        const YAML::Node root = FReader.Load(AText);
        TWebConfig config;
        // An empty file, or one holding only a null document, leaves both parts empty: plain HTTP
        // and no users.
        if (root.IsNull())
            return config;
        if (!root.IsMap())
            throw EConfigError(FReader.FileName() +
                               ": erwartet wird ein YAML-Mapping mit tls_server_config und basic_auth_users");
        FReader.CheckKeys(root, "", {"tls_server_config", "basic_auth_users"});
        // An absent key gives a node that tests false, so TLS stays off unless tls_server_config
        // is present.
        if (const YAML::Node tls = root["tls_server_config"])
            config.Tls = ParseTls(tls);
        if (const YAML::Node users = root["basic_auth_users"]) {
            // A key with nothing after it is null and is let through; iterating it adds no users.
            if (!users.IsMap() && !users.IsNull())
                FReader.Fail(users, "basic_auth_users muss ein Mapping von Benutzernamen auf bcrypt-Hashes sein");
            // The user name is the key's text, and each value must pass BcryptHash.
            for (const auto& entry : users)
                config.Users[entry.first.Scalar()] = BcryptHash(entry.first.Scalar(), entry.second);
        }
        return config;
    }

private:
    TTlsConfig ParseTls(const YAML::Node& ANode) const
    {
        // Put before every message about this section, so the user sees which part of the file is
        // meant.
        const std::string context = "tls_server_config: ";
        if (!ANode.IsMap())
            FReader.Fail(ANode, context + "erwartet wird ein Mapping mit cert_file und key_file");
        FReader.CheckKeys(ANode, context, {"cert_file", "key_file", "client_auth_type", "client_ca_file", "min_version",
                                           "max_version"});
        TTlsConfig tls;
        // Both keys are required: FilePath fails when a key is missing or empty, and the files are
        // read here, not when the server starts.
        tls.CertPem = File(ANode, context, "cert_file", "Zertifikatsdatei");
        tls.KeyPem = File(ANode, context, "key_file", "Schlüsseldatei");
        if (const YAML::Node node = ANode["client_auth_type"])
            tls.ClientAuth = FReader.Named(node, "client_auth_type", context + "client_auth_type ", kClientAuths);
        // A pointer to member picks the field each key fills. For example, "max_version: TLS12"
        // sets tls.MaxVersion to Tls12, and an absent key keeps the defaults Tls12 and Tls13.
        for (const auto& [key, setting] : {std::pair{"min_version", &TTlsConfig::MinVersion},
                                           std::pair{"max_version", &TTlsConfig::MaxVersion}}) {
            if (const YAML::Node node = ANode[key])
                tls.*setting = FReader.Named(node, key, context + key + " ", kTlsVersions);
        }
        // Compared by enumerator order. For example, max_version TLS10 with the default minimum
        // Tls12 fails, and the message points at max_version whenever that key is given.
        if (tls.MinVersion > tls.MaxVersion)
            FReader.Fail(ANode["max_version"] ? ANode["max_version"] : ANode["min_version"],
                         context + "min_version liegt über max_version");

        // Only these two modes check client certificates, so only they need authorities to check
        // against.
        const bool verifies = tls.ClientAuth == TClientAuth::VerifyClientCertIfGiven ||
                              tls.ClientAuth == TClientAuth::RequireAndVerifyClientCert;
        // A CA file is refused with NoClientCert, which is also the value when client_auth_type is
        // absent; it is accepted with every mode that asks for certificates.
        if (ANode["client_ca_file"]) {
            if (tls.ClientAuth == TClientAuth::NoClientCert)
                FReader.Fail(ANode["client_ca_file"],
                             context + "client_ca_file ohne client_auth_type, der Zertifikate anfordert");
            tls.ClientCaPem = File(ANode, context, "client_ca_file", "CA-Datei");
        } else if (verifies) {
            FReader.Fail(ANode["client_auth_type"], context + "client_auth_type " +
                                                       ANode["client_auth_type"].Scalar() + " braucht client_ca_file");
        }
        return tls;
    }

    std::string File(const YAML::Node& AMap, const std::string& AContext, const std::string& AKey,
                     const std::string& AWhat) const
    {
        // Absolute names stay as they are; relative ones are resolved against FFolder.
        const std::filesystem::path path = FReader.FilePath(AMap, AContext, AKey, FFolder);
        try {
            return ReadConfigFile(path.string(), AWhat);
        } catch (const EConfigError& e) {
            FReader.Fail(AMap[AKey], AContext + e.what());
        }
    }

    // Only bcrypt: the exporter toolkit's format, and slow enough to make guessing dear.
    std::string BcryptHash(const std::string& AUser, const YAML::Node& ANode) const
    {
        const std::string hash = FReader.Scalar(ANode, "basic_auth_users");
        // A bcrypt hash is 60 characters long and carries one of these prefixes; anything else is
        // refused, such as a plain password or a null value, which Scalar turns into empty text.
        if (!(hash.starts_with("$2a$") || hash.starts_with("$2b$") || hash.starts_with("$2y$")) || hash.size() != 60)
            FReader.Fail(ANode, "basic_auth_users: Benutzer " + AUser + ": erwartet wird ein bcrypt-Hash ($2b$...)");
        return hash;
    }

    TYamlReader FReader;
    std::string FFolder;
};

} // namespace

TWebConfig ParseWebConfig(const std::string& AText, const std::string& AFileName, const std::string& AFolder)
{
    // A fresh parser for each call; it keeps no state between files.
    return TWebConfigParser(AFileName, AFolder).Parse(AText);
}

TWebConfig LoadWebConfig(const std::string& APath)
{
    // Relative names in the file are resolved against the file's own folder, made absolute from
    // the current directory at the time of loading.
    return ParseWebConfig(ReadConfigFile(APath, "Web-Konfigurationsdatei"), APath,
                          std::filesystem::absolute(APath).parent_path().string());
}

} // namespace Exporter
