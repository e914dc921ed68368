#pragma once

#include <QString>

#include <optional>

// The name of the first operation definition in a GraphQL document that has
// one ("query Name", "mutation Name", "subscription Name"); nothing when every
// operation is anonymous. Comments, strings and nested selections are skipped,
// so a field or argument called "query" is not taken for a definition.
std::optional<QString> graphqlOperationName(const QString &document);
