/*
 * Checks a parsed JSON body against the shape of a GraphQL response and copies out its data and
 * errors. Any malformed part rejects the whole body, so no partial response is returned.
 */
#include "home/data/tamso_core/GraphqlResponse.h"

#include <QStringList>

std::optional<GraphqlResponse> GraphqlResponse::fromJson(const nlohmann::ordered_json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto data = json.find("data");
    const auto errors = json.find("errors");
    // A key whose value is null counts as present here. So {"data": null} is accepted as a
    // response with no data and no errors.
    if (data == json.end() && errors == json.end())
        return std::nullopt;

    GraphqlResponse response;
    if (data != json.end() && !data->is_null()) {
        if (!data->is_object())
            return std::nullopt;
        response.data = *data;
    }
    if (errors != json.end() && !errors->is_null()) {
        if (!errors->is_array())
            return std::nullopt;
        for (const auto &entry : *errors) {
            // find is called only on an object. A non-object entry reaches the rejection below
            // without a lookup.
            const auto message = entry.is_object() ? entry.find("message") : entry.end();
            if (!entry.is_object() || message == entry.end() || !message->is_string())
                return std::nullopt;
            GraphqlError error;
            error.message = QString::fromStdString(message->get<std::string>());
            const auto extensions = entry.find("extensions");
            // Extensions that are not an object are dropped, leaving the field null.
            if (extensions != entry.end() && extensions->is_object())
                error.extensions = *extensions;
            response.errors.append(error);
        }
    }
    return response;
}

QString GraphqlResponse::errorMessages() const
{
    QStringList messages;
    for (const GraphqlError &error : errors)
        messages.append(error.message);
    // With no errors the result is an empty text.
    return messages.join(QStringLiteral("; "));
}
