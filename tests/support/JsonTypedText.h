#pragma once

#include <nlohmann/json.hpp>

#include <bit>
#include <cstdint>
#include <string>

namespace test_support {

// A JSON tree as text that shows every difference that comparing trees with
// == hides: the kind of each number (1, 1u and 1.0 compare equal), the bits of
// each double (-0.0 equals 0.0), and, for clarity, member order.
inline std::string jsonTypedText(const nlohmann::ordered_json &value)
{
    using Json = nlohmann::ordered_json;
    switch (value.type()) {
    case Json::value_t::object: {
        std::string text = "{";
        for (const auto &[key, member] : value.items())
            text += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace) + ':' + jsonTypedText(member) + ',';
        return text + '}';
    }
    case Json::value_t::array: {
        std::string text = "[";
        for (const Json &element : value)
            text += jsonTypedText(element) + ',';
        return text + ']';
    }
    case Json::value_t::number_unsigned:
        return 'u' + value.dump();
    case Json::value_t::number_integer:
        return 'i' + value.dump();
    case Json::value_t::number_float:
        return 'f' + std::to_string(std::bit_cast<std::uint64_t>(value.get<double>()));
    default:
        return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

} // namespace test_support
