#include "exporter/exporter_config.h"

#include "exporter/yaml_reader.h"

#include "snmp/protocols.h"
#include "snmp/snmp_settings.h"
#include "util/secret_file.h"
#include "util/text_util.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace Exporter {

namespace {

template <size_t N>
std::string JoinNames(const std::array<const char*, N>& ANames)
{
    std::string text;
    for (const char* name : ANames)
        text += (text.empty() ? "" : ", ") + std::string(name);
    return text;
}

class TConfigParser {
public:
    TConfigParser(std::string AFileName, std::string ASecretFolder)
        : FReader(std::move(AFileName)), FSecretFolder(std::move(ASecretFolder))
    {
    }

    TExporterConfig Parse(const std::string& AText)
    {
        const YAML::Node root = FReader.Load(AText);
        if (!root.IsMap())
            throw EConfigError(FReader.FileName() + ": erwartet wird ein YAML-Mapping mit allowed_targets und auths");
        FReader.CheckKeys(root, "", {"allowed_targets", "max_concurrent_scrapes", "auths"});

        if (const YAML::Node targets = root["allowed_targets"]) {
            if (!targets.IsSequence())
                FReader.Fail(targets, "allowed_targets muss eine Liste sein");
            for (const YAML::Node& entry : targets) {
                try {
                    FConfig.AllowedTargets.Add(FReader.Scalar(entry, "allowed_targets"));
                } catch (const std::invalid_argument& e) {
                    FReader.Fail(entry, std::string("allowed_targets: ") + e.what());
                }
            }
        }
        if (const YAML::Node bound = root["max_concurrent_scrapes"])
            FConfig.MaxConcurrentScrapes = static_cast<int32_t>(Number(bound, "max_concurrent_scrapes", {1, 1024}));
        if (const YAML::Node auths = root["auths"]) {
            if (!auths.IsMap())
                FReader.Fail(auths, "auths muss ein Mapping von Namen auf Zugänge sein");
            for (const auto& entry : auths)
                FConfig.Auths[entry.first.Scalar()] = ParseAuth(entry.first.Scalar(), entry.second);
        }
        return std::move(FConfig);
    }

private:
    int64_t Number(const YAML::Node& ANode, const std::string& AKey, Snmp::TSettingsRange ARange) const
    {
        const std::string text = FReader.Scalar(ANode, AKey);
        const auto value = Util::IntegerInRange(text, ARange.Min, ARange.Max);
        if (!value)
            FReader.Fail(ANode, AKey + " muss eine ganze Zahl von " + std::to_string(ARange.Min) + " bis " +
                                    std::to_string(ARange.Max) + " sein, nicht \"" + text + "\"");
        return *value;
    }

    std::string Secret(const YAML::Node& AAuth, const std::string& AContext, const std::string& AKey)
    {
        const YAML::Node node = AAuth[AKey];
        if (!node)
            FReader.Fail(AAuth, AContext + AKey + " fehlt");
        std::filesystem::path path = FReader.Scalar(node, AKey);
        if (path.empty())
            FReader.Fail(node, AContext + AKey + " ist leer");
        if (path.is_relative())
            path = std::filesystem::path(FSecretFolder) / path;
        Util::TSecretFile secret;
        try {
            secret = Util::ReadSecretFile(path.string());
        } catch (const Util::ESecretFileError& e) {
            FReader.Fail(node, AContext + "Geheimnisdatei " + e.Path +
                                   (e.Kind == Util::ESecretFileError::TKind::Empty
                                        ? " ist leer (das Geheimnis steht in der ersten Zeile)"
                                        : " kann nicht gelesen werden: " + e.Reason));
        }
        if (secret.ReadableByOthers)
            FConfig.Warnings.push_back("Warnung: Geheimnisdatei " + path.string() +
                                       " ist für Gruppe oder andere lesbar (chmod 600 empfohlen)");
        return secret.Value;
    }

    // The value of the protocol named under AKey, or TValue{} (none) when the key is absent.
    template <typename TValue, size_t N>
    TValue Protocol(const YAML::Node& AAuth, const std::string& AContext, const std::string& AKey,
                    std::optional<TValue> (*AParse)(std::string_view), const std::array<const char*, N>& ANames) const
    {
        const YAML::Node node = AAuth[AKey];
        if (!node)
            return TValue{};
        const std::string text = FReader.Scalar(node, AKey);
        const std::optional<TValue> value = AParse(text);
        if (!value)
            FReader.Fail(node,
                         AContext + AKey + " \"" + text + "\" ist unbekannt (erlaubt: " + JoinNames(ANames) + ")");
        return *value;
    }

    TAuth ParseAuth(const std::string& AName, const YAML::Node& ANode)
    {
        const std::string context = "Zugang " + AName + ": ";
        if (!ANode.IsMap())
            FReader.Fail(ANode, context + "erwartet wird ein Mapping mit version und den Zugangsdaten");
        const YAML::Node versionNode = ANode["version"];
        if (!versionNode)
            FReader.Fail(ANode, context + "version fehlt");
        const std::string version = FReader.Scalar(versionNode, "version");
        const std::optional<Snmp::TSnmpVersion> parsed = Snmp::ParseVersion(version);

        TAuth auth;
        Snmp::TSnmpSettings& settings = auth.Settings;
        const std::set<std::string> common = {"version", "timeout_ms", "retries", "max_repetitions", "cache_seconds"};
        if (!parsed)
            FReader.Fail(versionNode, context + "version muss 1, 2c oder 3 sein, nicht \"" + version + "\"");
        settings.Version = *parsed;
        if (settings.Version != Snmp::TSnmpVersion::snmpV3) {
            std::set<std::string> allowed = common;
            allowed.insert("community_file");
            FReader.CheckKeys(ANode, context, allowed);
            settings.Community = Secret(ANode, context, "community_file");
        } else {
            std::set<std::string> allowed = common;
            allowed.insert({"user", "context", "auth_protocol", "auth_password_file", "priv_protocol",
                            "priv_password_file"});
            FReader.CheckKeys(ANode, context, allowed);
            ParseV3(ANode, context, settings);
        }

        if (const YAML::Node node = ANode["timeout_ms"])
            settings.TimeoutMs = static_cast<int32_t>(Number(node, "timeout_ms", Snmp::TimeoutMsRange));
        if (const YAML::Node node = ANode["retries"])
            settings.Retries = static_cast<int32_t>(Number(node, "retries", Snmp::RetriesRange));
        if (const YAML::Node node = ANode["max_repetitions"])
            settings.MaxRepetitions = static_cast<int32_t>(Number(node, "max_repetitions", Snmp::MaxRepetitionsRange));
        if (const YAML::Node node = ANode["cache_seconds"])
            auth.CacheTime = std::chrono::seconds(Number(node, "cache_seconds", {0, 7 * 86400}));
        CheckAuth(ANode, context, settings);
        return auth;
    }

    void ParseV3(const YAML::Node& ANode, const std::string& AContext, Snmp::TSnmpSettings& ASettings)
    {
        if (const YAML::Node user = ANode["user"])
            ASettings.UserName = FReader.Scalar(user, "user");
        if (const YAML::Node context = ANode["context"])
            ASettings.ContextName = FReader.Scalar(context, "context");
        ASettings.AuthProtocol = Protocol(ANode, AContext, "auth_protocol", Snmp::ParseAuthProtocol, Snmp::AuthProtocolNames);
        ASettings.PrivProtocol = Protocol(ANode, AContext, "priv_protocol", Snmp::ParsePrivProtocol, Snmp::PrivProtocolNames);
        const bool auth = ASettings.AuthProtocol != Snmp::TSnmpAuthProtocol::authNone;
        const bool priv = ASettings.PrivProtocol != Snmp::TSnmpPrivProtocol::privNone;
        for (const auto& [key, used] : {std::pair{"auth_password_file", auth}, std::pair{"priv_password_file", priv}}) {
            if (!used && ANode[key])
                FReader.Fail(ANode[key], AContext + std::string(key) + " ohne zugehöriges Protokoll");
        }
        if (auth)
            ASettings.AuthPassword = Secret(ANode, AContext, "auth_password_file");
        if (auth && priv)
            ASettings.PrivPassword = Secret(ANode, AContext, "priv_password_file");
    }

    // The settings' own rules, reported at the key they are about.
    void CheckAuth(const YAML::Node& ANode, const std::string& AContext, const Snmp::TSnmpSettings& ASettings) const
    {
        const Snmp::TSettingsProblem problem = Snmp::CheckSettings(ASettings);
        if (!problem)
            return;
        static const std::map<Snmp::TSettingsField, const char*> keys = {
            {Snmp::TSettingsField::Timeout, "timeout_ms"},
            {Snmp::TSettingsField::Retries, "retries"},
            {Snmp::TSettingsField::MaxRepetitions, "max_repetitions"},
            {Snmp::TSettingsField::User, "user"},
            {Snmp::TSettingsField::AuthProtocol, "priv_protocol"},
            {Snmp::TSettingsField::AuthPassword, "auth_password_file"},
            {Snmp::TSettingsField::PrivPassword, "priv_password_file"},
        };
        const auto key = keys.find(problem.Field);
        const YAML::Node node = key != keys.end() && ANode[key->second] ? ANode[key->second] : ANode;
        FReader.Fail(node, AContext + problem.Message);
    }

    TYamlReader FReader;
    std::string FSecretFolder;
    TExporterConfig FConfig;
};

} // namespace

TExporterConfig ParseConfig(const std::string& AText, const std::string& AFileName, const std::string& ASecretFolder)
{
    return TConfigParser(AFileName, ASecretFolder).Parse(AText);
}

TExporterConfig LoadConfig(const std::string& APath)
{
    const std::string text = ReadConfigFile(APath, "Konfigurationsdatei");
    const char* credentials = std::getenv("CREDENTIALS_DIRECTORY");
    const std::string folder = credentials != nullptr && *credentials != '\0'
                                   ? std::string(credentials)
                                   : std::filesystem::absolute(APath).parent_path().string();
    return ParseConfig(text, APath, folder);
}

} // namespace Exporter
