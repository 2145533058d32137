/*
 * Turns the exporter's YAML configuration into a TExporterConfig. TConfigParser loads the text
 * through TYamlReader and rejects unknown keys at every level. It then reads, in order, the
 * allowed targets, the concurrency bound, the named auths and the named profiles. Each value is
 * checked where it is read, and problems are reported through FReader.Fail at the offending node.
 * Secrets come from files in a secret folder, and loose permissions on them only add warnings to
 * the config. LoadConfig chooses that folder and reads the file.
 */
#include "exporter/exporter_config.h"

#include "exporter/yaml_reader.h"

#include "snmp/protocols.h"
#include "snmp/snmp_settings.h"
#include "util/secret_file.h"
#include "util/text_util.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <yaml-cpp/yaml.h>

namespace Exporter {

namespace {

// Builds a single FConfig and Parse moves it out, so each parser serves one Parse call.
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
        // The empty context means top-level keys are reported without a prefix.
        FReader.CheckKeys(root, "", {"allowed_targets", "max_concurrent_scrapes", "auths", "profiles"});

        if (const YAML::Node targets = root["allowed_targets"]) {
            for (const YAML::Node& entry : List(targets, "", "allowed_targets")) {
                try {
                    // Add signals a malformed entry with std::invalid_argument, which is turned
                    // into an error at the entry's position.
                    FConfig.AllowedTargets.Add(FReader.Scalar(entry, "allowed_targets"));
                } catch (const std::invalid_argument& e) {
                    FReader.Fail(entry, std::string("allowed_targets: ") + e.what());
                }
            }
        }
        if (const YAML::Node bound = root["max_concurrent_scrapes"])
            FConfig.MaxConcurrentScrapes = static_cast<int32_t>(Number(bound, "max_concurrent_scrapes", {1, 100000}));
        if (const YAML::Node auths = root["auths"]) {
            if (!auths.IsMap())
                FReader.Fail(auths, "auths muss ein Mapping von Namen auf Zugänge sein");
            // A repeated name never reaches this assignment unnoticed, because EachNamed reports
            // it.
            EachNamed(auths, "Zugang", [this](const std::string& AName, const YAML::Node& ANode) {
                FConfig.Auths[AName] = ParseAuth(AName, ANode);
            });
        }
        if (const YAML::Node profiles = root["profiles"]) {
            if (!profiles.IsMap())
                FReader.Fail(profiles, "profiles muss ein Mapping von Namen auf Profile sein");
            EachNamed(profiles, "Profil", [this](const std::string& AName, const YAML::Node& ANode) {
                FConfig.Profiles[AName] = ParseProfile(AName, ANode);
            });
        }
        // A "default" profile always exists. try_emplace leaves a user-defined one untouched,
        // otherwise it adds a default-constructed profile.
        FConfig.Profiles.try_emplace("default");
        return std::move(FConfig);
    }

private:
    // Calls AParse(name, value) for each entry of a map of names. yaml-cpp keeps a name given
    // twice (a lookup sees the first), so the second is reported here.
    template <typename TParse>
    void EachNamed(const YAML::Node& AMap, const std::string& AKind, TParse AParse) const
    {
        // Maps each name to the 1-based line where it first appears. yaml-cpp marks are 0-based,
        // so a mark line of 4 is reported as "Zeile 5".
        std::map<std::string, int> firstLines;
        for (const auto& entry : AMap) {
            const std::string name = entry.first.Scalar();
            const auto [first, added] = firstLines.try_emplace(name, entry.first.Mark().line + 1);
            if (!added)
                FReader.Fail(entry.first, AKind + " \"" + name + "\" ist doppelt (zuerst in Zeile " +
                                      std::to_string(first->second) + ")");
            AParse(name, entry.second);
        }
    }

    // Reads the scalar and accepts it only as an integer within the inclusive range. For example,
    // retries "abc" is reported together with the allowed bounds.
    int64_t Number(const YAML::Node& ANode, const std::string& AKey, Snmp::TSettingsRange ARange) const
    {
        const std::string text = FReader.Scalar(ANode, AKey);
        const auto value = Util::IntegerInRange(text, ARange.Min, ARange.Max);
        if (!value)
            FReader.Fail(ANode, AKey + " muss eine ganze Zahl von " + std::to_string(ARange.Min) + " bis " +
                            std::to_string(ARange.Max) + " sein, nicht \"" + text + "\"");
        return *value;
    }

    // Only the literal texts true and false are accepted. YAML's other boolean spellings, such as
    // yes or True, are rejected.
    bool Boolean(const YAML::Node& ANode, const std::string& AContext, const std::string& AKey) const
    {
        const std::string text = FReader.Scalar(ANode, AKey);
        if (text != "true" && text != "false")
            FReader.Fail(ANode, AContext + AKey + " muss true oder false sein, nicht \"" + text + "\"");
        return text == "true";
    }

    // Only checks the node; it is returned unchanged so callers can iterate over it directly.
    const YAML::Node& List(const YAML::Node& ANode, const std::string& AContext, const std::string& AKey) const
    {
        if (!ANode.IsSequence())
            FReader.Fail(ANode, AContext + AKey + " muss eine Liste sein");
        return ANode;
    }

    // The path is resolved by FReader against the secret folder. An empty file gets its own
    // message explaining that the secret belongs in the first line. A file readable by group or
    // others is accepted, with a warning.
    std::string Secret(const YAML::Node& AAuth, const std::string& AContext, const std::string& AKey)
    {
        const YAML::Node node = AAuth[AKey];
        const std::filesystem::path path = FReader.FilePath(AAuth, AContext, AKey, FSecretFolder);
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
                    const Util::TNamedValues<TValue, N>& ANames) const
    {
        // An absent key yields the default-constructed value, which the callers compare against
        // authNone and privNone.
        const YAML::Node node = AAuth[AKey];
        if (!node)
            return TValue{};
        return FReader.Named(node, AKey, AContext + AKey + " ", ANames);
    }

    TAuth ParseAuth(const std::string& AName, const YAML::Node& ANode)
    {
        // This prefix starts every message about this auth.
        const std::string context = "Zugang " + AName + ": ";
        if (!ANode.IsMap())
            FReader.Fail(ANode, context + "erwartet wird ein Mapping mit version und den Zugangsdaten");
        const YAML::Node versionNode = ANode["version"];
        if (!versionNode)
            FReader.Fail(ANode, context + "version fehlt");
        TAuth auth;
        Snmp::TSnmpSettings& settings = auth.Settings;
        // These keys are allowed for every version. community_file is added for v1/v2c only, and
        // the user and protocol keys for v3 only.
        const std::set<std::string> common = {"version",         "timeout_ms",    "retries",
                                              "max_repetitions", "cache_seconds", "allow_nonincreasing_oids"};
        // The version is read first because it decides which keys are allowed.
        settings.Version = FReader.Named(versionNode, "version", context + "version ", Snmp::Versions);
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

        // Each optional key overrides a setting. An absent key leaves the TSnmpSettings default in
        // place.
        if (const YAML::Node node = ANode["timeout_ms"])
            settings.TimeoutMs = static_cast<int32_t>(Number(node, "timeout_ms", Snmp::TimeoutMsRange));
        if (const YAML::Node node = ANode["retries"])
            settings.Retries = static_cast<int32_t>(Number(node, "retries", Snmp::RetriesRange));
        if (const YAML::Node node = ANode["max_repetitions"])
            settings.MaxRepetitions = static_cast<int32_t>(Number(node, "max_repetitions", Snmp::MaxRepetitionsRange));
        if (const YAML::Node node = ANode["cache_seconds"])
            auth.CacheTime = std::chrono::seconds(Number(node, "cache_seconds", {0, 7 * 86400}));
        if (const YAML::Node node = ANode["allow_nonincreasing_oids"])
            auth.AllowNonIncreasingOids = Boolean(node, context, "allow_nonincreasing_oids");
        // Runs after every field has been set, so that rules spanning several fields can see all
        // of them.
        CheckAuth(ANode, context, settings);
        return auth;
    }

    void ParseV3(const YAML::Node& ANode, const std::string& AContext, Snmp::TSnmpSettings& ASettings)
    {
        if (const YAML::Node user = ANode["user"])
            ASettings.UserName = FReader.Scalar(user, "user");
        if (const YAML::Node context = ANode["context"])
            ASettings.ContextName = FReader.Scalar(context, "context");
        ASettings.AuthProtocol = Protocol(ANode, AContext, "auth_protocol", Snmp::AuthProtocols);
        ASettings.PrivProtocol = Protocol(ANode, AContext, "priv_protocol", Snmp::PrivProtocols);
        const bool auth = ASettings.AuthProtocol != Snmp::TSnmpAuthProtocol::authNone;
        const bool priv = ASettings.PrivProtocol != Snmp::TSnmpPrivProtocol::privNone;
        // A password file without its protocol is rejected. For example, auth_password_file is
        // refused when auth_protocol is absent.
        for (const auto& [key, used] : {std::pair{"auth_password_file", auth}, std::pair{"priv_password_file", priv}}) {
            if (!used && ANode[key])
                FReader.Fail(ANode[key], AContext + std::string(key) + " ohne zugehöriges Protokoll");
        }
        if (auth)
            ASettings.AuthPassword = Secret(ANode, AContext, "auth_password_file");
        // The priv password is read only when an auth protocol is set as well.
        if (auth && priv)
            ASettings.PrivPassword = Secret(ANode, AContext, "priv_password_file");
    }

    // The settings' own rules, reported at the key they are about.
    void CheckAuth(const YAML::Node& ANode, const std::string& AContext, const Snmp::TSnmpSettings& ASettings) const
    {
        const Snmp::TSettingsProblem problem = Snmp::CheckSettings(ASettings);
        if (!problem)
            return;
        // Maps each settings field to the key it is reported at. A field not listed here, or a key
        // absent from the auth, is reported at the auth mapping itself.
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

    // A profile written with no value, for example a bare "name:", gets all the defaults.
    TProfile ParseProfile(const std::string& AName, const YAML::Node& ANode) const
    {
        const std::string context = "Profil " + AName + ": ";
        TProfile profile;
        if (ANode.IsNull())
            return profile;
        if (!ANode.IsMap())
            FReader.Fail(ANode, context + "erwartet wird ein Mapping mit columns und interfaces");
        FReader.CheckKeys(ANode, context, {"columns", "interfaces"});
        if (const YAML::Node columns = ANode["columns"]) {
            // A columns list replaces the default columns rather than adding to them. Groups are
            // ORed together, and a list naming none is an error.
            profile.Columns = 0;
            for (const YAML::Node& entry : List(columns, context, "columns")) {
                profile.Columns |= FReader.Named(entry, "columns", context + "columns: ", ColumnGroups);
            }
            if (profile.Columns == 0)
                FReader.Fail(columns, context + "columns nennt keine Spalte");
        }
        if (const YAML::Node interfaces = ANode["interfaces"])
            profile.Interfaces = ParseFilter(interfaces, context);
        return profile;
    }

    // A null interfaces value gives a filter with no conditions.
    TInterfaceFilter ParseFilter(const YAML::Node& ANode, const std::string& AContext) const
    {
        TInterfaceFilter filter;
        if (ANode.IsNull())
            return filter;
        if (!ANode.IsMap())
            FReader.Fail(ANode, AContext + "interfaces muss ein Mapping von Bedingungen sein");
        FReader.CheckKeys(ANode, AContext,
                  {"if_type", "if_name", "if_name_exclude", "if_descr", "if_descr_exclude", "if_alias",
                   "if_alias_exclude", "admin_status"});
        if (const YAML::Node types = ANode["if_type"]) {
            for (const YAML::Node& entry : List(types, AContext, "if_type")) {
                const std::string text = FReader.Scalar(entry, "if_type");
                // Accepts either an IANAifType-MIB name or a number from 1 to 2147483647.
                const std::optional<int32_t> type = ParseIfType(text);
                if (!type)
                    FReader.Fail(entry, AContext + "if_type \"" + text +
                                    "\" ist weder ein Name aus IANAifType-MIB noch eine Zahl von 1 bis 2147483647");
                filter.IfTypes.insert(*type);
            }
        }
        // A pointer to member lets one loop handle the three text columns. Each column has an
        // optional match pattern and an optional exclude pattern, for example if_name and
        // if_name_exclude.
        for (const auto& [key, column] : {std::pair{"if_name", &TInterfaceFilter::Name},
                                          std::pair{"if_descr", &TInterfaceFilter::Descr},
                                          std::pair{"if_alias", &TInterfaceFilter::Alias}}) {
            (filter.*column).Match = Pattern(ANode, AContext, key);
            (filter.*column).Exclude = Pattern(ANode, AContext, key + std::string("_exclude"));
        }
        if (const YAML::Node status = ANode["admin_status"])
            filter.AdminStatus = FReader.Named(status, "admin_status", AContext + "admin_status ", AdminStatuses);
        return filter;
    }

    // The expression under AKey, or none when the key is absent.
    std::shared_ptr<const re2::RE2> Pattern(const YAML::Node& AFilter, const std::string& AContext,
                                            const std::string& AKey) const
    {
        // Compiles the text with CompileTextPattern. A compile error is reported at the key with
        // RE2's message.
        const YAML::Node node = AFilter[AKey];
        if (!node)
            return nullptr;
        const std::string text = FReader.Scalar(node, AKey);
        std::string error;
        auto pattern = CompileTextPattern(text, error);
        if (!pattern)
            FReader.Fail(node, AContext + AKey + " \"" + text + "\" ist kein gültiger regulärer Ausdruck: " + error);
        return pattern;
    }

    TYamlReader FReader;
    std::string FSecretFolder;
    TExporterConfig FConfig;
};

} // namespace

// Parses text that is already in memory. The file name is used only in messages, and the secret
// folder is given explicitly.
TExporterConfig ParseConfig(const std::string& AText, const std::string& AFileName, const std::string& ASecretFolder)
{
    return TConfigParser(AFileName, ASecretFolder).Parse(AText);
}

TExporterConfig LoadConfig(const std::string& APath)
{
    const std::string text = ReadConfigFile(APath, "Konfigurationsdatei");
    // A non-empty CREDENTIALS_DIRECTORY, as systemd's credentials set it, is used as the secret
    // folder. Otherwise the config file's own directory is used, made absolute so that it does not
    // depend on the working directory.
    const char* credentials = std::getenv("CREDENTIALS_DIRECTORY");
    const std::string folder = credentials != nullptr && *credentials != '\0'
                                   ? std::string(credentials)
                                   : std::filesystem::absolute(APath).parent_path().string();
    return ParseConfig(text, APath, folder);
}

} // namespace Exporter
