// Passwords of basic authentication against bcrypt hashes of every prefix the exporter
// toolkit's users write, and the pairs remembered after they passed.
#include "exporter/basic_auth.h"
#include "tests/exporter/tls_material.h"

#include <gtest/gtest.h>

using Exporter::ReadBasicAuthorization;
using Exporter::TBasicAuth;

namespace {

TEST(BasicAuth, OnlyTheUsersOwnPasswordPassesAndOnlyThenIsRemembered)
{
    TBasicAuth auth({{"prom", ExporterTest::BcryptHash("Geheim-1")}, {"grafana", ExporterTest::BcryptHash("Anders-2")}});
    EXPECT_FALSE(auth.Remembered("prom", "Geheim-1"));
    EXPECT_FALSE(auth.Check("prom", "geheim-1"));
    EXPECT_FALSE(auth.Check("prom", "Anders-2"));
    EXPECT_FALSE(auth.Check("nobody", "Geheim-1"));
    EXPECT_FALSE(auth.Check("prom", ""));
    EXPECT_FALSE(auth.Remembered("prom", "geheim-1"));

    EXPECT_TRUE(auth.Check("prom", "Geheim-1"));
    EXPECT_TRUE(auth.Remembered("prom", "Geheim-1"));
    EXPECT_FALSE(auth.Remembered("grafana", "Geheim-1"));
    EXPECT_FALSE(auth.Remembered("prom", "Geheim-1 "));
}

TEST(BasicAuth, EveryBcryptPrefix)
{
    const std::string hash = ExporterTest::BcryptHash("Geheim-1");   // $2b$
    for (const char* prefix : {"$2a$", "$2b$", "$2y$"}) {
        SCOPED_TRACE(prefix);
        TBasicAuth auth({{"prom", prefix + hash.substr(4)}});
        EXPECT_TRUE(auth.Check("prom", "Geheim-1"));
        EXPECT_FALSE(auth.Check("prom", "Geheim-2"));
    }
}

// The Authorization header as clients write it ("prom:Geheim-1" is cHJvbTpHZWhlaW0tMQ==), and
// what is not one.
TEST(BasicAuth, AuthorizationHeaderIsReadStrictly)
{
    using TPair = std::pair<std::string, std::string>;
    struct TCase {
        const char* Header;
        std::optional<TPair> Expected;
    };
    const TCase cases[] = {
        {"Basic cHJvbTpHZWhlaW0tMQ==", TPair{"prom", "Geheim-1"}},
        {"basic  cHJvbTpHZWhlaW0tMQ==", TPair{"prom", "Geheim-1"}},
        {"Basic cHJvbTphOmI=", TPair{"prom", "a:b"}},          // prom:a:b, the password holds the ':'
        {"Basic OnNlY3JldA==", TPair{"", "secret"}},           // :secret
        {"Basic cHJvbTo=", TPair{"prom", ""}},                 // prom:
        {"Basic cHJvbQ==", std::nullopt},                      // no ':'
        {"Basic cHJvbTpHZWhlaW0tMQ", std::nullopt},            // padding missing
        {"Basic cHJvbTpHZWhlaW0tMR==", std::nullopt},          // bits left over under the padding
        {"Basic cHJv*TpHZWhlaW0tMQ==", std::nullopt},
        {"Bearer cHJvbTpHZWhlaW0tMQ==", std::nullopt},
        {"Basic", std::nullopt},
        {"", std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ReadBasicAuthorization(c.Header), c.Expected) << c.Header;
}

} // namespace
