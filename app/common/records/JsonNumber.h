#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <variant>

// A JSON number kept exactly as it was read: an integer stays an integer and a
// float stays a float, and both are written back in the same form. Two numbers
// are equal when they have the same form and the same value, so records read
// and written again compare equal to themselves.
class JsonNumber
{
public:
    JsonNumber() = default; // the integer 0
    JsonNumber(int value)
        : m_value(std::int64_t{value})
    {}
    JsonNumber(std::int64_t value)
        : m_value(value)
    {}
    JsonNumber(double value)
        : m_value(value)
    {}

    // Throws JsonFormatError (naming `key`) when `value` is not a number.
    static JsonNumber fromJson(const nlohmann::ordered_json &value, const QString &key = {});

    bool isInteger() const { return !std::holds_alternative<double>(m_value); }
    // The value with any fraction cut off.
    std::int64_t toInteger() const;
    double toDouble() const;

    nlohmann::ordered_json toJson() const;
    // Integers in decimal, floats in their shortest exact form ("1883.0", "0.5").
    QString toString() const;

    friend bool operator==(const JsonNumber &, const JsonNumber &) = default;
    size_t hash(size_t seed) const;

private:
    // Unsigned only for integers above the signed range.
    std::variant<std::int64_t, std::uint64_t, double> m_value{std::int64_t{0}};
};

inline size_t qHash(const JsonNumber &number, size_t seed = 0)
{
    return number.hash(seed);
}
