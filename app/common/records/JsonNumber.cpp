/*
 * Keeps a JSON number in the form it was parsed in (signed integer, unsigned integer or float) and
 * converts it back to JSON, text, an int64, a double or a hash.
 */
#include "common/records/JsonNumber.h"

#include "common/records/JsonFormatError.h"

#include <QHash>

#include <limits>

JsonNumber JsonNumber::fromJson(const nlohmann::ordered_json &value, const QString &key)
{
    JsonNumber number;
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // Unsigned values that fit int64 are stored signed, so a 5 read from JSON equals
        // JsonNumber(5) built from an int. Only values above the int64 maximum stay unsigned.
        if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            number.m_value = static_cast<std::int64_t>(unsignedValue);
        else
            number.m_value = unsignedValue;
    } else if (value.is_number_integer()) {
        number.m_value = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        number.m_value = value.get<double>();
    } else {
        throw JsonFormatError(key, QStringLiteral("expected a number, found %1").arg(value.type_name()));
    }
    return number;
}

std::int64_t JsonNumber::toInteger() const
{
    return std::visit(
        [](auto value) -> std::int64_t {
            using Value = decltype(value);
            // The bounds are plus and minus 2^63. The cast below truncates toward zero, so 2.9
            // gives 2 and -2.9 gives -2.
            if constexpr (std::is_same_v<Value, double>) {
                // Saturate rather than overflow for values outside the range.
                if (value >= 9.2233720368547758e18)
                    return std::numeric_limits<std::int64_t>::max();
                if (value <= -9.2233720368547758e18)
                    return std::numeric_limits<std::int64_t>::min();
                return static_cast<std::int64_t>(value);
            } else if constexpr (std::is_same_v<Value, std::uint64_t>) {
                // The unsigned alternative only ever holds values above the int64 maximum, so it
                // always saturates.
                return std::numeric_limits<std::int64_t>::max();
            } else {
                return value;
            }
        },
        m_value);
}

double JsonNumber::toDouble() const
{
    return std::visit([](auto value) { return static_cast<double>(value); }, m_value);
}

nlohmann::ordered_json JsonNumber::toJson() const
{
    return std::visit([](auto value) { return nlohmann::ordered_json(value); }, m_value);
}

QString JsonNumber::toString() const
{
    return QString::fromStdString(toJson().dump());
}

size_t JsonNumber::hash(size_t seed) const
{
    // The alternative's index is hashed together with the value, so integer 1 and float 1.0, which
    // are unequal under operator==, feed different inputs to the hash.
    return std::visit([this, seed](auto value) { return qHashMulti(seed, m_value.index(), value); }, m_value);
}
