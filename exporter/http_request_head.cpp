/*
 * Parses an HTTP/1.x request head from whatever a connection has received so far, rescanning from
 * the start on each call, with no state kept between calls. The result is Incomplete until the
 * blank line arrives, Complete with the head's byte count, or Refused with a status and a one-line
 * reason. The request line is checked first, then each header line for control characters and
 * token syntax; only the headers the server uses are copied, and the others are ignored.
 */
#include "exporter/http_request_head.h"

#include "util/text_util.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace Exporter {

namespace {

using TState = THttpHeadParse::TState;

constexpr const char* kBadRequestLine = "Ungültige Anfrage: die Anfragezeile ist nicht METHODE PFAD HTTP/1.1.\n";

bool IsControl(char AChar)
{
    const auto c = static_cast<unsigned char>(AChar);
    // Tab passes, so header values may hold it; the request target bars tab separately.
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

// A token's characters (method, header name).
bool IsTokenChar(char AChar)
{
    const auto c = static_cast<unsigned char>(AChar);
    // Excludes HTTP's separator characters, space, DEL, controls and every non-ASCII byte.
    return c > 0x20 && c < 0x7F && std::string_view("\"(),/:;<=>?@[\\]{}").find(AChar) == std::string_view::npos;
}

bool IsToken(std::string_view AText)
{
    return !AText.empty() && std::all_of(AText.begin(), AText.end(), IsTokenChar);
}

THttpHeadParse Refused(int AStatus, const char* AError)
{
    THttpHeadParse parse;
    parse.State = TState::Refused;
    parse.Status = AStatus;
    parse.Error = AError;
    return parse;
}

// Where the head ends (after its empty line), or npos.
size_t HeadEnd(std::string_view AText, size_t AFrom)
{
    // Example: "GET / HTTP/1.1\r\n\r\n" has a newline at 15, followed by '\r' at 16 and '\n' at
    // 17, so 18 (the whole length) is returned. "\n\n" and "\n\r\n" both end the head.
    for (size_t newline = AText.find('\n', AFrom); newline != std::string_view::npos;
         newline = AText.find('\n', newline + 1)) {
        const size_t next = newline + 1;
        if (next < AText.size() && AText[next] == '\n')
            return next + 1;
        if (next + 1 < AText.size() && AText[next] == '\r' && AText[next + 1] == '\n')
            return next + 2;
    }
    return std::string_view::npos;
}

// Whether a comma-separated header value names AToken (letter case aside).
bool Names(std::string_view AValue, std::string_view AToken)
{
    const std::vector<std::string_view> items = Util::SplitText(AValue, ",");
    return std::any_of(items.begin(), items.end(),
                       [AToken](std::string_view AItem) { return Util::SameTextAscii(Util::TrimBlanks(AItem), AToken); });
}

// The request line; its version decides whether the connection is kept by default.
THttpHeadParse RequestLine(std::string_view ALine)
{
    const size_t first = ALine.find(' ');
    // Exactly two spaces are allowed: a missing second space or a third one is refused.
    const size_t second = first == std::string_view::npos ? first : ALine.find(' ', first + 1);
    if (second == std::string_view::npos || ALine.find(' ', second + 1) != std::string_view::npos)
        return Refused(400, kBadRequestLine);
    const std::string_view method = ALine.substr(0, first);
    const std::string_view target = ALine.substr(first + 1, second - first - 1);
    const std::string_view version = ALine.substr(second + 1);
    if (!IsToken(method) || target.empty() || target.front() != '/' ||
        std::any_of(target.begin(), target.end(), [](char C) { return IsControl(C) || C == '\t'; }))
        return Refused(400, kBadRequestLine);
    // The version must be "HTTP/x.y" in eight characters; the major must be '1', and a minor of
    // '0' turns keep-alive off by default, while any other minor leaves it on.
    if (version.size() != 8 || !version.starts_with("HTTP/") || version[6] != '.')
        return Refused(400, kBadRequestLine);
    if (version[5] != '1')
        return Refused(505, "Nur HTTP/1.0 und HTTP/1.1 werden unterstützt.\n");
    THttpHeadParse parse;
    parse.Head.Method = method;
    parse.Head.Target = target;
    parse.Head.KeepAlive = version[7] != '0';
    return parse;
}

} // namespace

THttpHeadParse ParseHttpHead(std::string_view AReceived, size_t AMaxHead, size_t AMaxBody)
{
    size_t start = 0;
    // Leading blank lines are skipped and not counted against AMaxHead, yet Size still includes
    // them because end is an offset into AReceived.
    while (start < AReceived.size() && (AReceived[start] == '\r' || AReceived[start] == '\n'))
        ++start;
    const size_t end = HeadEnd(AReceived, start);
    // Without an end, every byte received so far counts, so an endless head is refused before it
    // completes.
    if ((end == std::string_view::npos ? AReceived.size() : end) - start > AMaxHead)
        return Refused(431, "Anfrage zu groß: Anfragezeile und Kopfzeilen sind zu lang.\n");
    if (end == std::string_view::npos)
        return {};

    std::string_view rest = AReceived.substr(start, end - start);
    // Every line inside the head ends in '\n', so each call finds one and leaves rest ending at
    // the blank line, where the header loop stops.
    const auto nextLine = [&rest] {
        const size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    };
    THttpHeadParse parse = RequestLine(nextLine());
    if (parse.State == TState::Refused)
        return parse;
    THttpRequestHead& head = parse.Head;
    int lengths = 0;
    bool close = false;
    bool keepAlive = false;
    for (std::string_view line = nextLine(); !line.empty(); line = nextLine()) {
        if (std::any_of(line.begin(), line.end(), IsControl))
            return Refused(400, "Ungültige Anfrage: Steuerzeichen in einer Kopfzeile.\n");
        const size_t colon = line.find(':');
        const std::string_view name = line.substr(0, colon);
        if (colon == std::string_view::npos || !IsToken(name))
            return Refused(400, "Ungültige Anfrage: eine Kopfzeile ist nicht NAME: WERT.\n");
        const std::string_view value = Util::TrimBlanks(line.substr(colon + 1));
        if (Util::SameTextAscii(name, "Content-Length")) {
            // A second Content-Length is refused even when it repeats the same value.
            if (++lengths > 1)
                return Refused(400, "Ungültige Anfrage: Content-Length mehrfach angegeben.\n");
            const auto [past, ec] = std::from_chars(value.data(), value.data() + value.size(), head.BodyLength);
            if (value.empty() || ec != std::errc() || past != value.data() + value.size())
                return Refused(400, "Ungültige Anfrage: Content-Length ist keine Zahl.\n");
        } else if (Util::SameTextAscii(name, "Transfer-Encoding")) {
            return Refused(501, "Ein Anfragekörper in Teilen (Transfer-Encoding) wird nicht angenommen.\n");
        } else if (Util::SameTextAscii(name, "Connection")) {
            // Tokens accumulate over repeated Connection headers; close wins over keep-alive when
            // they are combined below.
            close = close || Names(value, "close");
            keepAlive = keepAlive || Names(value, "keep-alive");
        } else if (Util::SameTextAscii(name, "Accept-Encoding")) {
            head.AcceptEncoding = value;
        } else if (Util::SameTextAscii(name, "Authorization")) {
            head.Authorization = value;
        } else if (Util::SameTextAscii(name, "X-Prometheus-Scrape-Timeout-Seconds")) {
            head.ScrapeTimeout = value;
        }
    }
    // The body is not read here; the caller must wait for Size plus BodyLength bytes before it
    // takes up the request.
    if (head.BodyLength > AMaxBody)
        return Refused(413, "Anfrage zu groß: kein Endpunkt liest einen Anfragekörper.\n");
    // Example: HTTP/1.0 with "Connection: keep-alive" gives true, while HTTP/1.1 naming both close
    // and keep-alive gives false.
    head.KeepAlive = !close && (head.KeepAlive || keepAlive);
    parse.State = TState::Complete;
    parse.Size = end;
    return parse;
}

} // namespace Exporter
