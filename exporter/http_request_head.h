#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Exporter {

// What the web server takes from a request's line and headers.
struct THttpRequestHead {
    std::string Method;
    std::string Target;          // as sent: the path, and the query after '?'
    bool KeepAlive = true;       // HTTP/1.1 unless "Connection: close"; HTTP/1.0 only with keep-alive
    size_t BodyLength = 0;       // Content-Length; no endpoint reads a body, it is skipped
    std::string AcceptEncoding;
    std::string Authorization;
    std::string ScrapeTimeout;   // X-Prometheus-Scrape-Timeout-Seconds
};

// A request's head read from the start of what a connection received.
struct THttpHeadParse {
    enum class TState { Incomplete, Complete, Refused };
    TState State = TState::Incomplete;
    size_t Size = 0;             // Complete: the bytes of the head, the empty line included
    THttpRequestHead Head;
    int Status = 0;              // Refused: the status to answer with before the connection closes
    std::string Error;           // Refused: why, German, one line ending in "\n"
};

// Reads the request line and the headers (lines end in CRLF or LF; empty lines before the
// request line are passed over). Refused: a head longer than AMaxHead (431), a request line
// or header that is not HTTP/1.x (400; another major version 505), a header whose name or
// value holds control characters (a tab in a value aside), a body length given twice or not
// as a number (400) or over AMaxBody (413), a body sent in chunks (501): whatever two servers
// in a chain could read differently.
THttpHeadParse ParseHttpHead(std::string_view AReceived, size_t AMaxHead, size_t AMaxBody);

} // namespace Exporter
