/*
 * Holds a settings file as a list of lines, each kept with its original text and line end, grouped
 * into a preamble and the sections in file order, so that Text reproduces every untouched line
 * byte for byte. FromText splits the text and parses key lines with ParseLine. The Read methods
 * find a value through FindValue, and the Write methods change or insert lines in place.
 * LoadFromFile and SaveToFile wrap this with plain reads and an atomic write. Repeated sections of
 * the same name stay separate entries.
 */
#include "app/ini_file.h"

#include "app/user_paths.h"
#include "util/atomic_file.h"
#include "util/text_util.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace App {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

std::system_error FileError(std::string_view AWhat, const std::filesystem::path& APath)
{
    return std::system_error(errno, std::generic_category(), std::string(AWhat) + " " + APath.string());
}

bool IsBlankLine(std::string_view ARaw)
{
    return Util::TrimBlanks(ARaw).empty();
}

// The name of a "[Name]" line, anything after the closing bracket ignored; none for other lines.
std::optional<std::string> HeaderName(std::string_view ARaw)
{
    const std::string_view text = Util::TrimBlanks(ARaw);
    const size_t close = text.find(']');
    if (text.empty() || text.front() != '[' || close == std::string_view::npos)
        return std::nullopt;
    // "[ Net ] x" gives "Net"; "[]" gives an empty name and is still a header.
    return std::string(Util::TrimBlanks(text.substr(1, close - 1)));
}

void CheckName(std::string_view AName, std::string_view AForbidden)
{
    // Names with blanks at either end are refused because reading trims names, so such a name
    // could never be found again.
    const bool bad = AName.empty() || Util::TrimBlanks(AName) != AName
                     || AName.find_first_of(AForbidden) != std::string_view::npos
                     || AName.find_first_of("\r\n") != std::string_view::npos;
    if (bad)
        throw std::invalid_argument("Ungültiger Name in der INI-Datei: \"" + std::string(AName) + "\"");
}

} // namespace

TIniFile::TLine TIniFile::ParseLine(std::string_view ARaw, std::string_view AEol)
{
    TLine line{std::string(ARaw), std::string(AEol), {}, {}};
    const std::string_view text = Util::TrimBlanks(ARaw);
    if (text.empty() || text.front() == ';' || text.front() == '#' || text.front() == '[')
        return line;
    // Only the first '=' splits: "a = b=c" gives key "a" and value "b=c", while "=x" gives an
    // empty key and is treated like a comment.
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return line;
    line.Key = Util::TrimBlanks(text.substr(0, equals));
    line.Value = Util::TrimBlanks(text.substr(equals + 1));
    return line;
}

TIniFile TIniFile::FromText(std::string_view AText)
{
    TIniFile ini;
    if (AText.starts_with(Utf8Bom)) {
        ini.FBom = true;
        AText.remove_prefix(Utf8Bom.size());
    }
    bool eolKnown = false;
    while (!AText.empty()) {
        const size_t lf = AText.find('\n');
        std::string_view raw = AText.substr(0, lf);
        std::string_view eol;
        // A last line without a line end gets an empty Eol, which Text writes back as nothing.
        if (lf == std::string_view::npos) {
            AText = {};
        } else {
            AText.remove_prefix(lf + 1);
            eol = "\n";
            if (raw.ends_with('\r')) {
                raw.remove_suffix(1);
                eol = "\r\n";
            }
            // Only the first line end found becomes FEol for new lines; a text without any line
            // end keeps a plain line feed.
            if (!eolKnown) {
                ini.FEol = eol;
                eolKnown = true;
            }
        }
        // Lines before the first header go to the preamble, where no lookup ever finds them.
        if (std::optional<std::string> name = HeaderName(raw))
            ini.FSections.push_back({std::move(*name), TLine{std::string(raw), std::string(eol), {}, {}}, {}});
        else if (ini.FSections.empty())
            ini.FPreamble.push_back(ParseLine(raw, eol));
        else
            ini.FSections.back().Lines.push_back(ParseLine(raw, eol));
    }
    return ini;
}

TIniFile TIniFile::LoadFromFile(const std::filesystem::path& APath)
{
    const int fd = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is not an error; the caller then reads every default from the empty
        // object.
        if (errno == ENOENT)
            return {};
        throw FileError("Einstellungsdatei kann nicht geöffnet werden:", APath);
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // The error is built before close, which could change errno.
            const std::system_error error = FileError("Einstellungsdatei kann nicht gelesen werden:", APath);
            ::close(fd);
            throw error;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return FromText(text);
}

std::string TIniFile::Text() const
{
    std::string text = FBom ? std::string(Utf8Bom) : std::string();
    std::vector<const TLine*> lines;
    for (const TLine& line : FPreamble)
        lines.push_back(&line);
    for (const TSection& section : FSections) {
        lines.push_back(&section.Header);
        for (const TLine& line : section.Lines)
            lines.push_back(&line);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i]->Raw;
        // A line that was last in the file and now has lines after it needs an end.
        text += lines[i]->Eol.empty() && i + 1 < lines.size() ? FEol : lines[i]->Eol;
    }
    return text;
}

void TIniFile::SaveToFile(const std::filesystem::path& APath) const
{
    if (APath.has_parent_path())
        CreatePrivateDirectories(APath.parent_path());
    Util::WriteFileAtomically(APath, Text(), Util::TAtomicFile::TMode::Replace, 0600);
}

const TIniFile::TLine* TIniFile::FindValue(std::string_view ASection, std::string_view AKey) const
{
    // Sections of the same name are searched in file order, and the first matching key wins.
    for (const TSection& section : FSections) {
        if (!Util::SameTextAscii(section.Name, ASection))
            continue;
        for (const TLine& line : section.Lines)
            if (!line.Key.empty() && Util::SameTextAscii(line.Key, AKey))
                return &line;
    }
    return nullptr;
}

std::string TIniFile::ReadString(std::string_view ASection, std::string_view AKey, std::string_view ADefault) const
{
    const TLine* line = FindValue(ASection, AKey);
    return line != nullptr ? line->Value : std::string(ADefault);
}

int32_t TIniFile::ReadInteger(std::string_view ASection, std::string_view AKey, int32_t ADefault) const
{
    const TLine* line = FindValue(ASection, AKey);
    if (line == nullptr)
        return ADefault;
    std::string_view text = line->Value;
    // std::from_chars rejects a leading '+', so one is dropped, but not before '-': "+7" gives 7,
    // while "+-7", "+", "7x" and values beyond 32 bits give ADefault.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : ADefault;
}

bool TIniFile::ReadBool(std::string_view ASection, std::string_view AKey, bool ADefault) const
{
    // "1", "2" and "-3" read as true and "0" as false; a text such as "yes" gives ADefault.
    return ReadInteger(ASection, AKey, ADefault ? 1 : 0) != 0;
}

TIniFile::TLine TIniFile::NewLine(const std::string& ARaw) const
{
    return ParseLine(ARaw, FEol);
}

void TIniFile::WriteString(std::string_view ASection, std::string_view AKey, std::string_view AValue)
{
    // ']' would end a header early, '=' in a key would move the split, and '[', ';' or '#' at a
    // key's start would make the line a header or a comment.
    CheckName(ASection, "]");
    CheckName(AKey, "=[;#");
    std::string value(AValue);
    // Blanks at either end of the value are lost as well, since ParseLine trims the value it
    // stores.
    for (char& c : value)
        if (c == '\r' || c == '\n')
            c = ' ';
    for (TSection& section : FSections) {
        if (!Util::SameTextAscii(section.Name, ASection))
            continue;
        // Only the first matching line changes; a duplicate further on keeps its old value, but
        // FindValue never reaches it.
        for (TLine& line : section.Lines) {
            // The rebuilt line drops any blanks around '=' from the original text but keeps its
            // line end.
            if (!line.Key.empty() && Util::SameTextAscii(line.Key, AKey)) {
                // The key keeps its spelling in the file.
                line = ParseLine(line.Key + "=" + value, line.Eol);
                return;
            }
        }
    }
    for (TSection& section : FSections) {
        if (!Util::SameTextAscii(section.Name, ASection))
            continue;
        // New keys go after the section's last non-blank line, before the blank lines that
        // separate it from the next section.
        auto at = section.Lines.end();
        while (at != section.Lines.begin() && IsBlankLine((at - 1)->Raw))
            --at;
        section.Lines.insert(at, NewLine(std::string(AKey) + "=" + value));
        return;
    }
    // A new section is set off from what stands before it by a blank line.
    std::vector<TLine>& tail = FSections.empty() ? FPreamble : FSections.back().Lines;
    // This is the preamble's last line, else the last section's last line or its header; there is
    // none in an empty file.
    const TLine* last = !tail.empty() ? &tail.back() : !FSections.empty() ? &FSections.back().Header : nullptr;
    if (last != nullptr && !IsBlankLine(last->Raw))
        tail.push_back(NewLine({}));
    // The new section goes last, and its header and key use the file's own line end through
    // NewLine.
    FSections.push_back({std::string(ASection), NewLine("[" + std::string(ASection) + "]"), {}});
    FSections.back().Lines.push_back(NewLine(std::string(AKey) + "=" + value));
}

void TIniFile::WriteInteger(std::string_view ASection, std::string_view AKey, int32_t AValue)
{
    WriteString(ASection, AKey, std::to_string(AValue));
}

void TIniFile::WriteBool(std::string_view ASection, std::string_view AKey, bool AValue)
{
    WriteString(ASection, AKey, AValue ? "1" : "0");
}

void TIniFile::DeleteKey(std::string_view ASection, std::string_view AKey)
{
    // Every section of that name is cleaned, not just the first as in WriteString.
    for (TSection& section : FSections)
        if (Util::SameTextAscii(section.Name, ASection))
            std::erase_if(section.Lines,
                          [&](const TLine& line) { return !line.Key.empty() && Util::SameTextAscii(line.Key, AKey); });
}

void TIniFile::EraseSection(std::string_view ASection)
{
    // Lines up to the next header, comments and blank lines included, go with the section; the
    // preamble is never touched.
    std::erase_if(FSections, [&](const TSection& section) { return Util::SameTextAscii(section.Name, ASection); });
}

} // namespace App
