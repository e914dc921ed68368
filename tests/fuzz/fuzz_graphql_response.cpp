// Response bodies of the core service and how their failures are classified.
#include "FuzzInput.h"

#include "home/data/tamso_core/GraphqlLinkError.h"
#include "home/data/tamso_core/GraphqlResponse.h"
#include "home/data/tamso_core/TamsoCoreAuthFailure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Exceptions are off, so invalid JSON yields a discarded value and the input is skipped.
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded())
        return 0;
    const std::optional<GraphqlResponse> response = GraphqlResponse::fromJson(json);
    if (response) {
        (void)response->errorMessages();
        (void)tamso_core::_responseIndicatesAuthFailure(*response);
    }
    // The status alternates with the size's parity to cover both 200 and 500 classification, with
    // or without a parsed response.
    const GraphqlServerError error(size % 2 ? 200 : 500, response, QStringLiteral("server error"));
    (void)tamso_core::_exceptionIndicatesAuthFailure(error);
    return 0;
}
