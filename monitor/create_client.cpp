#include "monitor/create_client.h"

namespace Snmp {

std::unique_ptr<TSnmpClient> CreateClient(const TSnmpSettings& ASettings)
{
    auto client = std::make_unique<TSnmpClient>();
    client->SetHost(ASettings.Host);
    client->SetPort(ASettings.Port);
    client->SetCommunity(ASettings.Community);
    client->SetVersion(ASettings.Version);
    client->SetTimeout(ASettings.TimeoutMs);
    client->SetRetries(ASettings.Retries);
    if (ASettings.MaxRepetitions > 0)
        client->SetMaxRepetitions(ASettings.MaxRepetitions);
    if (ASettings.Window > 0)
        client->SetWindow(ASettings.Window);
    client->SetUserName(ASettings.UserName);
    client->SetAuthProtocol(ASettings.AuthProtocol);
    client->SetAuthPassword(ASettings.AuthPassword);
    client->SetPrivProtocol(ASettings.PrivProtocol);
    client->SetPrivPassword(ASettings.PrivPassword);
    client->SetContextName(ASettings.ContextName);
    return client;
}

} // namespace Snmp
