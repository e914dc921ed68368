#pragma once

#include <nlohmann/json.hpp>

// Frees the contents of `tree`, which is left an empty container (or as it
// was, when it holds no container).
//
// nlohmann's destructor first moves every value of a tree onto a list of its
// own, so as not to recurse; on the trees of large project files that is most
// of the cost of freeing them. This empties each container in the order its
// parts were made instead, down to a fixed depth (below which the destructor
// takes over), in about a third of the time.
void releaseJsonTree(nlohmann::ordered_json &tree);
