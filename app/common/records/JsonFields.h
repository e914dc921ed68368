#pragma once

#include "common/records/JsonNumber.h"

#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Reading and writing the fields of stored records. Every reader treats a
// missing key and an explicit null alike (the fallback, or empty) and throws
// JsonFormatError naming the key when the value has the wrong JSON type.
namespace JsonFields {

using Json = nlohmann::ordered_json;

// The value under `key`, or nullptr when it is missing or null.
const Json *present(const Json &object, const char *key);

// Throws JsonFormatError unless `json` is an object.
void requireObject(const Json &json, const char *recordName);

QString readText(const Json &object, const char *key, const QString &fallback = {});
std::optional<QString> readOptionalText(const Json &object, const char *key);
bool readBool(const Json &object, const char *key, bool fallback = false);
// Any number, kept in its own form.
JsonNumber readNumber(const Json &object, const char *key, JsonNumber fallback = {});
// Any number, with a fraction cut off.
std::optional<int> readTruncatedInt(const Json &object, const char *key);
// JSON integers only: 1883.0 is rejected.
std::optional<int> readOptionalInteger(const Json &object, const char *key);
int readInteger(const Json &object, const char *key, int fallback = 0);

Json toJson(const QString &text);
Json toJson(const std::optional<QString> &text);
Json toJson(const std::optional<int> &number);

// "null" for an empty field, as the text forms show it.
QString toText(const std::optional<QString> &text);
QString toText(const std::optional<int> &number);
QString toText(bool value);

} // namespace JsonFields

template <typename T> size_t qHashOptional(const std::optional<T> &value, size_t seed = 0)
{
    return value ? qHash(*value, seed) : qHash(0, seed);
}
