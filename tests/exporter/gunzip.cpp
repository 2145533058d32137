/*
 * Unpacks a gzip stream with zlib into a string, 16 KiB at a time, until the stream ends or
 * inflate stops.
 */
#include "tests/exporter/gunzip.h"

#include <zlib.h>

namespace ExporterTest {

std::optional<std::string> Gunzip(const std::string& AData)
{
    z_stream stream{};
    // Window bits 15 plus 16 make inflate expect a gzip header and trailer, not a bare zlib
    // stream.
    if (::inflateInit2(&stream, 15 + 16) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.data()));
    stream.avail_in = static_cast<uInt>(AData.size());
    std::string out;
    char chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof(chunk);
        result = ::inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof(chunk) - stream.avail_out);
    }
    ::inflateEnd(&stream);
    // An error, input that stops short of the end, or bytes left over after the stream all give
    // nullopt.
    if (result != Z_STREAM_END || stream.avail_in != 0)
        return std::nullopt;
    return out;
}

} // namespace ExporterTest
