// Which clients get gzip, and that what is sent unpacks to the text.
#include "exporter/http_gzip.h"
#include "tests/exporter/gunzip.h"

#include <gtest/gtest.h>

using namespace Exporter;
using ExporterTest::Gunzip;

namespace {

TEST(HttpGzip, AcceptEncodingAsClientsWriteIt)
{
    struct TCase {
        const char* Header;
        bool Gzip;
    };
    // An exact token is needed ("gzipped" is refused); q=0 in any spelling refuses while any
    // positive q accepts, x-gzip and the wildcard count as gzip, and an explicit gzip;q=0 outranks
    // a wildcard whichever comes first.
    for (const TCase& c : {TCase{"gzip", true}, TCase{"gzip, deflate, br", true}, TCase{"GZip", true},
                           TCase{"x-gzip", true}, TCase{"deflate, gzip;q=0.8", true}, TCase{"gzip; q=1.0", true},
                           TCase{"gzip;q=0.001", true}, TCase{"*", true}, TCase{"br;q=1.0, *;q=0.1", true},
                           TCase{"", false}, TCase{"identity", false}, TCase{"deflate, br", false},
                           TCase{"gzip;q=0", false}, TCase{"gzip;Q=0.000", false}, TCase{"*;q=0", false},
                           TCase{"gzip;q=0, *", false}, TCase{"*, gzip;q=0", false}, TCase{"gzipped", false}}) {
        EXPECT_EQ(AcceptsGzip(c.Header), c.Gzip) << '"' << c.Header << '"';
    }
}

TEST(HttpGzip, WhatIsSentUnpacksToTheText)
{
    std::string text;
    // Two thousand near-identical lines give gzip much repetition to fold, which the size check at
    // the end relies on.
    for (int i = 0; i < 2000; ++i)
        text += "tarnwell_if_in_octets_total{if_index=\"" + std::to_string(i) + "\",if_name=\"Gi0/" + std::to_string(i) +
                "\"} " + std::to_string(i * 7919ULL * 104729ULL) + "\n";
    // The four-byte text is built with an explicit length so its leading NUL is kept; the empty
    // text must also come back unchanged.
    for (const std::string& original : {text, std::string(), std::string("\0\xff\x1f\x8b", 4)}) {
        const auto packed = Gzip(original);
        ASSERT_TRUE(packed.has_value());
        EXPECT_EQ(Gunzip(*packed), original);
    }
    EXPECT_LT(Gzip(text)->size(), text.size() / 4);
}

} // namespace
