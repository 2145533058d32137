/*
 * Creates a fresh SNMP client from the given settings.
 */
#include "monitor/create_client.h"

namespace Snmp {

std::unique_ptr<TSnmpClient> CreateClient(const TSnmpSettings& ASettings)
{
    return std::make_unique<TSnmpClient>(ASettings);
}

} // namespace Snmp
