#include "home/data/kepware/JsonTreeRelease.h"

namespace {

using Json = nlohmann::ordered_json;

// Deep enough for every project file (they are read no deeper than 512
// levels); bounded so that a hostile tree cannot exhaust the stack.
constexpr int deepestLevel = 600;

void release(Json &value, int depth)
{
    if (depth >= deepestLevel)
        return;
    if (value.is_object()) {
        auto &members = value.get_ref<Json::object_t &>();
        for (auto &member : members) {
            if (member.second.is_structured())
                release(member.second, depth + 1);
        }
        members.clear();
    } else if (value.is_array()) {
        auto &elements = value.get_ref<Json::array_t &>();
        for (Json &element : elements) {
            if (element.is_structured())
                release(element, depth + 1);
        }
        elements.clear();
    }
}

} // namespace

void releaseJsonTree(nlohmann::ordered_json &tree)
{
    release(tree, 0);
}
