// public.toml is written by the tool and may be edited by hand.
#include "FuzzInput.h"

#include "home/data/bus_cli/PublicTomlText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const PublicTomlReading reading = readPublicTomlText(fuzzBytes(data, size), QStringLiteral("public.toml"));
    // Only readings with no syntax failure and no wrong fields are checked.
    if (reading.syntaxFailure.isNull() && reading.wrongFields.isEmpty()) {
        const PublicTomlServiceConfig &config = reading.config;
        // Every accepted port must lie in 1..65535.
        for (const int port : {config.postgresPort, config.mosquittoPort, config.corePort, config.mqttPort,
                               config.mqttMaskPort})
            FUZZ_EXPECT(port >= 1 && port <= 65535);
        FUZZ_EXPECT(!config.dnsHost.isEmpty());
    }
    (void)hostOfAppUrl(fuzzText(data, size));
    return 0;
}
