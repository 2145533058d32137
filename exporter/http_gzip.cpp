/*
 * Decides from an Accept-Encoding header whether a gzipped answer may be sent, and gzips a text in
 * a single zlib call. AcceptsGzip walks the comma-separated codings with their optional q weight;
 * Gzip sizes its output with deflateBound so that one deflate with Z_FINISH completes the stream.
 */
#include "exporter/http_gzip.h"

#include "util/text_util.h"

#include <zlib.h>

namespace Exporter {

bool AcceptsGzip(std::string_view AAcceptEncoding)
{
    bool named = false;
    bool any = false;
    while (!AAcceptEncoding.empty()) {
        const size_t comma = AAcceptEncoding.find(',');
        std::string_view item = AAcceptEncoding.substr(0, comma);
        AAcceptEncoding = comma == std::string_view::npos ? std::string_view() : AAcceptEncoding.substr(comma + 1);
        const size_t semicolon = item.find(';');
        const std::string_view coding = Util::TrimBlanks(item.substr(0, semicolon));
        // "q=0", "q=0.0", "q=0.000": refused; any other weight admits it.
        bool refused = false;
        if (semicolon != std::string_view::npos) {
            const std::string_view parameter = Util::TrimBlanks(item.substr(semicolon + 1));
            if (parameter.size() >= 3 && Util::SameTextAscii(parameter.substr(0, 2), "q=")) {
                const std::string_view weight = parameter.substr(2);
                // Example: "q=0.00" starts with '0' and holds only '0' and '.' after it, so it is
                // refused; "q=0.5" holds '5', so it admits. The size check of at least 3 keeps the
                // weight non-empty for front().
                refused = weight.front() == '0' && weight.find_first_not_of("0.", 1) == std::string_view::npos;
            }
        }
        if (Util::SameTextAscii(coding, "gzip") || Util::SameTextAscii(coding, "x-gzip")) {
            // A refused gzip wins outright, even over a "*" seen earlier or later in the header.
            if (refused)
                return false;
            named = true;
        } else if (coding == "*" && !refused) {
            any = true;
        }
    }
    // An empty header, or one naming neither gzip nor "*", gives false.
    return named || any;
}

std::optional<std::string> Gzip(std::string_view AText)
{
    z_stream stream{};
    // Window bits 15 + 16: a gzip header and trailer around the deflate data.
    if (::deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound is the worst case for this input length, so the whole result fits in one output
    // buffer.
    std::string out(::deflateBound(&stream, static_cast<uLong>(AText.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AText.data()));
    stream.avail_in = static_cast<uInt>(AText.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = ::deflate(&stream, Z_FINISH);
    // Trimmed before the result is checked; on failure the string is discarded anyway.
    out.resize(stream.total_out);
    ::deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return out;
}

} // namespace Exporter
