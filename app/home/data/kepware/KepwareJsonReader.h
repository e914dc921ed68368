#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

// Reads JSON text into the tree nlohmann's parser makes of it, several times
// faster on project files of tens of megabytes: one pass over the bytes, each
// container allocated once at its final size.
//
// The tree is the same in every respect: members in the order of the text, a
// key given twice keeping its first place and its last value, non-negative
// whole numbers unsigned and negative ones signed, other numbers as the
// nearest double, texts decoded from their escapes.
//
// Where the result could differ it gives up and returns nothing, and the
// caller runs nlohmann's parser, which then gives its own tree or its own
// error: malformed text or UTF-8, whole numbers beyond 64 bits, floats it
// cannot read exactly, a byte-order mark (nlohmann skips one), and nesting
// deeper than `maximumNesting` levels.
std::optional<nlohmann::ordered_json> readJsonAsNlohmannWould(std::string_view utf8, int maximumNesting);
