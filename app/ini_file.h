#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace App {

// The settings file: sections in square brackets and one "key=value" line per value, UTF-8.
// Section and key names are compared without regard to letter case. Every line the program does
// not change (comments, blank lines, unknown sections and keys, lines that cannot be parsed) is
// written back exactly as it was read.
class TIniFile {
public:
    TIniFile() = default;
    static TIniFile FromText(std::string_view AText);
    // An absent file gives an empty object. Throws std::system_error when the file exists but
    // cannot be read.
    static TIniFile LoadFromFile(const std::filesystem::path& APath);

    std::string Text() const;
    // Writes a temporary file (mode 0600) beside APath, flushes it to disk and renames it over
    // APath, so that a failed save leaves the old file as it was. Missing folders are made with
    // mode 0700. Throws std::system_error.
    void SaveToFile(const std::filesystem::path& APath) const;

    std::string ReadString(std::string_view ASection, std::string_view AKey, std::string_view ADefault) const;
    // A missing key or a value that is not a decimal 32-bit integer yields the default.
    int32_t ReadInteger(std::string_view ASection, std::string_view AKey, int32_t ADefault) const;
    // True for any integer value other than 0.
    bool ReadBool(std::string_view ASection, std::string_view AKey, bool ADefault) const;

    // Line breaks in the value become blanks, so that a value can never add lines of its own.
    // Names must be non-empty single-line texts without '=' or ']'; else std::invalid_argument.
    void WriteString(std::string_view ASection, std::string_view AKey, std::string_view AValue);
    void WriteInteger(std::string_view ASection, std::string_view AKey, int32_t AValue);
    // Written as "1" or "0".
    void WriteBool(std::string_view ASection, std::string_view AKey, bool AValue);
    // Removes every line of the key, also in repeated sections of the same name.
    void DeleteKey(std::string_view ASection, std::string_view AKey);
    // Removes the section with all its lines; nothing where there is none.
    void EraseSection(std::string_view ASection);

private:
    struct TLine {
        std::string Raw;   // the line as in the file, without its line end
        std::string Eol;   // "\n", "\r\n", or empty for a last line without one
        std::string Key;   // trimmed key of a "key=value" line; empty for every other line
        std::string Value; // trimmed value of a "key=value" line
    };
    struct TSection {
        std::string Name;
        TLine Header;
        std::vector<TLine> Lines;
    };

    static TLine ParseLine(std::string_view ARaw, std::string_view AEol);
    const TLine* FindValue(std::string_view ASection, std::string_view AKey) const;
    TLine NewLine(const std::string& ARaw) const;

    bool FBom = false;
    std::string FEol = "\n";        // line end for new lines: the file's own
    std::vector<TLine> FPreamble;   // lines before the first section
    std::vector<TSection> FSections;
};

} // namespace App
