/*
 * Implements the shared reading helpers. Every failure goes through Fail and Where, so each
 * EConfigError starts with the file name and the line of the node at fault, and ReadConfigFile
 * turns a file read failure into the same exception type.
 */
#include "exporter/yaml_reader.h"

#include "exporter/exporter_config.h"
#include "util/regular_file.h"

namespace Exporter {

YAML::Node TYamlReader::Load(const std::string& AText) const
{
    try {
        return YAML::Load(AText);
    } catch (const YAML::ParserException& e) {
        // A syntax error carries its own mark and is reported in the same file-and-line form as
        // every other mistake.
        throw EConfigError(Where(e.mark) + "ungültiges YAML (" + e.msg + ")");
    }
}

std::string TYamlReader::Where(const YAML::Mark& AMark) const
{
    return FFileName + ", Zeile " + std::to_string(AMark.line + 1) + ": ";
}

void TYamlReader::Fail(const YAML::Node& ANode, const std::string& AWhat) const
{
    throw EConfigError(Where(ANode.Mark()) + AWhat);
}

void TYamlReader::CheckKeys(const YAML::Node& AMap, const std::string& AContext,
                            const std::set<std::string>& AAllowed) const
{
    std::set<std::string> seen;
    for (const auto& entry : AMap) {
        const std::string key = entry.first.Scalar();
        if (!AAllowed.contains(key))
            Fail(entry.first, AContext + "unbekannter Schlüssel \"" + key + "\"");
        // insert reports false in .second when the key is already in the set, which means the key
        // was given twice in this mapping.
        if (!seen.insert(key).second)
            Fail(entry.first, AContext + "Schlüssel \"" + key + "\" steht doppelt");
    }
}

std::string TYamlReader::Scalar(const YAML::Node& ANode, const std::string& AKey) const
{
    // A key with nothing after it reads as empty text; FilePath, for one, then refuses it as
    // empty.
    if (ANode.IsNull())
        return {};
    if (!ANode.IsScalar())
        Fail(ANode, AKey + " muss ein einzelner Wert sein");
    return ANode.Scalar();
}

std::string ReadConfigFile(const std::string& APath, const std::string& AWhat)
{
    try {
        return Util::ReadSmallFile(APath, MaxConfigFileBytes);
    } catch (const Util::EFileReadError& e) {
        throw EConfigError(AWhat + " " + APath + " kann nicht gelesen werden: " + e.Reason);
    }
}

std::filesystem::path TYamlReader::FilePath(const YAML::Node& AMap, const std::string& AContext,
                                            const std::string& AKey, const std::string& AFolder) const
{
    const YAML::Node node = AMap[AKey];
    // A missing key has no node of its own, so the message points at the line of the mapping.
    if (!node)
        Fail(AMap, AContext + AKey + " fehlt");
    std::filesystem::path path = Scalar(node, AKey);
    if (path.empty())
        Fail(node, AContext + AKey + " ist leer");
    // For example, "certs/a.pem" with the folder /etc/x becomes /etc/x/certs/a.pem.
    if (path.is_relative())
        path = std::filesystem::path(AFolder) / path;
    return path;
}

} // namespace Exporter
