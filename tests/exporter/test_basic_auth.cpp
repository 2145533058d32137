// Passwords of basic authentication against bcrypt hashes of every prefix the exporter
// toolkit's users write, and the pairs remembered after they passed.
#include "exporter/basic_auth.h"
#include "tests/exporter/tls_material.h"

#include <gtest/gtest.h>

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

} // namespace
