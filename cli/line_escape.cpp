/*
 * Escapes one value for line output. It scans the text byte by byte and rewrites control
 * characters; for bytes from 0x80 up, it tries a two- or three-byte UTF-8 decode to catch hidden
 * formatting code points.
 */
#include "cli/line_escape.h"

#include "util/text_format.h"

namespace Cli {

namespace {

// The code point of a two- or three-byte UTF-8 sequence at AText[APos], or 0 with ALength 0
// when none starts there.
char32_t DecodeShortUtf8(std::string_view AText, size_t APos, size_t& ALength)
{
    // byte does no bounds check of its own; offsets 1 and 2 are read only after continuation has
    // confirmed they exist.
    const auto byte = [&](size_t AIndex) { return static_cast<unsigned char>(AText[APos + AIndex]); };
    const auto continuation = [&](size_t AIndex) {
        return APos + AIndex < AText.size() && (byte(AIndex) & 0xC0) == 0x80;
    };
    ALength = 0;
    // A lead byte of the form 110xxxxx: for example, 0xC2 0x85 gives (0x02 << 6) | 0x05 = 0x85, a
    // C1 control.
    if ((byte(0) & 0xE0) == 0xC0 && continuation(1)) {
        ALength = 2;
        return (char32_t{byte(0) & 0x1Fu} << 6) | (byte(1) & 0x3Fu);
    }
    // Four-byte sequences are not decoded; every code point that IsHiddenFormatting matches fits
    // in three bytes.
    if ((byte(0) & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
        ALength = 3;
        return (char32_t{byte(0) & 0x0Fu} << 12) | (char32_t{byte(1) & 0x3Fu} << 6) | (byte(2) & 0x3Fu);
    }
    return 0;
}

bool IsHiddenFormatting(char32_t ACode)
{
    return (ACode >= 0x80 && ACode <= 0x9F)          // C1 controls
           || (ACode >= 0x202A && ACode <= 0x202E)   // embeddings and overrides
           || (ACode >= 0x2066 && ACode <= 0x2069);  // isolates
}

} // namespace

std::string EscapeForLine(std::string_view AText)
{
    std::string out;
    out.reserve(AText.size());
    for (size_t i = 0; i < AText.size();) {
        const auto c = static_cast<unsigned char>(AText[i]);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            // For example, the escape byte 0x1B becomes the four characters \x1B.
            out += Util::Format("\\x%02X", c);
        } else if (c >= 0x80) {
            size_t length = 0;
            const char32_t code = DecodeShortUtf8(AText, i, length);
            // A whole sequence is replaced only when it decodes to a hidden code point; any other
            // high byte, including invalid UTF-8, is copied on its own.
            if (length > 0 && IsHiddenFormatting(code)) {
                out += Util::Format("\\u%04X", static_cast<unsigned>(code));
                i += length;
                continue;
            }
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

} // namespace Cli
