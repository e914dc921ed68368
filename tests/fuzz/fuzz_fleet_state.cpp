// Other panels' states come from the site's broker: outside input.
#include "FuzzInput.h"

#include "home/data/fleet/FleetPanelReport.h"
#include "home/data/fleet/FleetTopic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray payload = fuzzBytes(data, size);
    if (const std::optional<FleetPanelReport> report = parseFleetPanelReport(payload)) {
        // What was read is written back as a state that reads the same.
        FUZZ_EXPECT(parseFleetPanelReport(encodeFleetPanelReport(*report)) == report);
    }
    const QString topic = fuzzText(data, size);
    if (const auto key = FleetTopic::parseStateTopic(QStringLiteral("tamso/fleet"), topic))
        FUZZ_EXPECT(!key->site.isEmpty() && !key->host.isEmpty());
    const QString level = FleetTopic::level(topic);
    FUZZ_EXPECT(!level.isEmpty() && !level.contains(QLatin1Char('/')) && !level.contains(QLatin1Char('#')));
    return 0;
}
