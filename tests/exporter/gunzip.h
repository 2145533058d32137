#pragma once

#include <optional>
#include <string>

namespace ExporterTest {

// A gzipped answer unpacked, as a client does; nullopt when it is no whole gzip stream.
std::optional<std::string> Gunzip(const std::string& AData);

} // namespace ExporterTest
