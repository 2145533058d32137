// The query of a scrape URL, read by the exporter's own rules: every parameter, decoded, and
// nothing trusted that names a parameter twice or hides a NUL byte.
#include "exporter/query_string.h"

#include <gtest/gtest.h>

using Exporter::ParseQueryString;

namespace {

struct TGoodQuery {
    const char* Raw;
    std::map<std::string, std::string> Values;
};

TEST(QueryString, DecodesEveryParameter)
{
    const std::vector<TGoodQuery> cases = {
        {"target=10.0.0.1&auth=lab_v2", {{"target", "10.0.0.1"}, {"auth", "lab_v2"}}},
        {"target=%5B%3A%3A1%5D%3A161&auth=lab+v2", {{"target", "[::1]:161"}, {"auth", "lab v2"}}},
        {"auth=%2b%2B%25", {{"auth", "++%"}}},
        {"&&target=x&", {{"target", "x"}}},
        {"flag&target=", {{"flag", ""}, {"target", ""}}},
        {"a=1=2", {{"a", "1=2"}}},
        {"na%6De=%C3%A4", {{"name", "\xC3\xA4"}}},
        {"", {}},
    };
    for (const TGoodQuery& c : cases) {
        SCOPED_TRACE(c.Raw);
        const auto query = ParseQueryString(c.Raw);
        EXPECT_EQ(query.Error, "");
        EXPECT_EQ(query.Values, c.Values);
    }
}

TEST(QueryString, NamesGivenTwiceOrBrokenTextAreRefused)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"target=10.0.0.1&auth=a&target=10.0.0.2", "Parameter target ist mehrfach angegeben."},
        {"target=a&targe%74=a", "Parameter target ist mehrfach angegeben."},
        {"target=127.0.0.1%00.evil&auth=a", "Parameter target enthält ein ungültiges Zeichen."},
        {"target=%zz", "Parameter target enthält ein ungültiges Zeichen."},
        {"target=%4", "Parameter target enthält ein ungültiges Zeichen."},
        {"auth=a&target=1%", "Parameter target enthält ein ungültiges Zeichen."},
        {"tar%00get=1", "Parameter tar%00get enthält ein ungültiges Zeichen."},
    };
    for (const auto& [raw, error] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(ParseQueryString(raw).Error, error);
    }
}

} // namespace
