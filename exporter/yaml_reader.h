#pragma once

#include "util/named_values.h"

#include <filesystem>
#include <set>
#include <string>
#include <yaml-cpp/yaml.h>

namespace Exporter {

// The pieces every configuration file of the exporter is read with. Mistakes raise
// EConfigError with a German text naming the file and the line.
class TYamlReader {
public:
    explicit TYamlReader(std::string AFileName) : FFileName(std::move(AFileName)) {}

    const std::string& FileName() const { return FFileName; }
    YAML::Node Load(const std::string& AText) const;
    [[noreturn]] void Fail(const YAML::Node& ANode, const std::string& AWhat) const;
    // Unknown keys are mistakes (a misspelt key would otherwise be ignored silently), and so
    // are keys given twice. AContext goes before the message.
    void CheckKeys(const YAML::Node& AMap, const std::string& AContext, const std::set<std::string>& AAllowed) const;
    // A single value; empty for a null.
    std::string Scalar(const YAML::Node& ANode, const std::string& AKey) const;
    // The value the single value under AKey names in ANames; else a mistake: APrefix, then
    // the refusal that lists the names.
    template <typename TValue, size_t N>
    TValue Named(const YAML::Node& ANode, const std::string& AKey, const std::string& APrefix,
                 const Util::TNamedValues<TValue, N>& ANames) const
    {
        const std::string text = Scalar(ANode, AKey);
        if (const std::optional<TValue> value = ANames.Parse(text))
            return *value;
        Fail(ANode, APrefix + ANames.Refusal(text));
    }
    // The file named under AKey of AMap, a relative name taken as lying in AFolder; the key
    // must be there and not empty.
    std::filesystem::path FilePath(const YAML::Node& AMap, const std::string& AContext, const std::string& AKey,
                                   const std::string& AFolder) const;

private:
    std::string Where(const YAML::Mark& AMark) const;

    std::string FFileName;
};

// The largest configuration file read, and the largest file one names (certificates, keys).
inline constexpr size_t MaxConfigFileBytes = 1024 * 1024;

// The whole content of a configuration file, a regular file of at most MaxConfigFileBytes
// (Util::ReadSmallFile). Raises EConfigError: "AWHAT PATH kann nicht gelesen werden: REASON".
std::string ReadConfigFile(const std::string& APath, const std::string& AWhat);

} // namespace Exporter
