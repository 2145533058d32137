// Host names looked up beside each other: a name server that never answers holds only the names
// asked of it.
#include "exporter/name_lookup.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <unistd.h>

using namespace Exporter;

namespace {

struct TAnswer {
    std::vector<std::string> Addresses;
    std::string Error;
};

class TAnswers {
public:
    TNameLookup::TFound Keep(const std::string& AName)
    {
        return [this, AName](std::vector<Snmp::TEndpoint> AEndpoints, const std::string& AError) {
            TAnswer answer{{}, AError};
            for (const Snmp::TEndpoint& endpoint : AEndpoints)
                answer.Addresses.push_back(Snmp::AddressText(endpoint));
            const std::lock_guard guard(FLock);
            FAnswers[AName] = std::move(answer);
            FCame.notify_all();
        };
    }

    std::optional<TAnswer> Wait(const std::string& AName, std::chrono::milliseconds AWithin)
    {
        std::unique_lock lock(FLock);
        if (!FCame.wait_for(lock, AWithin, [&] { return FAnswers.count(AName) != 0; }))
            return std::nullopt;
        return FAnswers.at(AName);
    }

    size_t Count()
    {
        const std::lock_guard guard(FLock);
        return FAnswers.size();
    }

private:
    std::mutex FLock;
    std::condition_variable FCame;
    std::map<std::string, TAnswer> FAnswers;
};

} // namespace

// Eighty names wait for a name server that takes their questions and never answers; a name of
// the hosts file is found at once all the same, with its addresses in RFC 6724's order. When
// the lookup goes, every name still waiting hears why.
TEST(NameLookup, ASilentNameServerHoldsOnlyTheNamesAskedOfIt)
{
    uint16_t serverPort = 0;
    const int silentServer = TestSupport::BindLoopbackUdp(serverPort);
    ASSERT_GE(silentServer, 0);
    const TestSupport::TTempDir dir;
    TestSupport::WriteTextFile(dir.File("hosts"), "127.0.0.9 known.tarnwell.test\n::1 known.tarnwell.test\n");
    const TScopedEnv hosts("CARES_HOSTS", dir.File("hosts"));
    TAnswers answers;
    {
        TNameLookup lookup("127.0.0.1:" + std::to_string(serverPort));
        constexpr int kDead = 80;
        for (int i = 0; i < kDead; ++i) {
            const std::string name = "dead" + std::to_string(i) + ".tarnwell.test";
            lookup.Resolve(name, 161, answers.Keep(name));
        }
        lookup.Resolve("known.tarnwell.test", 1161, answers.Keep("known.tarnwell.test"));
        const auto known = answers.Wait("known.tarnwell.test", std::chrono::seconds(1));
        ASSERT_TRUE(known.has_value());
        EXPECT_EQ(known->Error, "");
        EXPECT_EQ(known->Addresses, (std::vector<std::string>{"::1", "127.0.0.9"}));
        EXPECT_EQ(answers.Count(), 1u);
    }
    EXPECT_EQ(answers.Count(), 81u);
    const auto dead = answers.Wait("dead7.tarnwell.test", std::chrono::milliseconds(0));
    ASSERT_TRUE(dead.has_value());
    EXPECT_TRUE(dead->Addresses.empty());
    EXPECT_EQ(dead->Error, "Host \"dead7.tarnwell.test\" kann nicht aufgelöst werden: Der Exporter wird beendet");
    ::close(silentServer);
}
