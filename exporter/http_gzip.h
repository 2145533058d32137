#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Exporter {

// Whether an Accept-Encoding header admits gzip: named (or "*") without q=0.
bool AcceptsGzip(std::string_view AAcceptEncoding);

// The text gzipped at the fastest level (a metrics text shrinks to a tenth or less); nullopt
// when zlib fails.
std::optional<std::string> Gzip(std::string_view AText);

} // namespace Exporter
