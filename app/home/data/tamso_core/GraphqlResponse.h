#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One entry of a response's "errors" list.
struct GraphqlError
{
    QString message;
    nlohmann::ordered_json extensions; // an object, or null when absent
};

// One GraphQL response: "data" (an object, or nothing) and "errors".
struct GraphqlResponse
{
    std::optional<nlohmann::ordered_json> data;
    QList<GraphqlError> errors;

    // Reads a response body. Nothing when the JSON is not a GraphQL response:
    // not an object, neither "data" nor "errors", "data" neither an object nor
    // null, or an error without a text "message".
    static std::optional<GraphqlResponse> fromJson(const nlohmann::ordered_json &json);

    // The error messages, "; " between them.
    QString errorMessages() const;
};

// Over HTTP an operation has exactly one response; the list keeps the links'
// shape of a stream, which may also be empty.
using GraphqlResponseStream = QList<GraphqlResponse>;
