// The headless driver's dump read back as JSON, the keys of each object in the order written.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace support {

using TJson = nlohmann::ordered_json;

// The first object of the tree below `node` (itself included) whose "name" is `name`;
// nullptr when there is none.
inline const TJson* FindNode(const TJson& node, std::string_view name) {
    if (node.at("name").get<std::string_view>() == name) return &node;
    for (const TJson& child : node.at("children"))
        if (const TJson* found = FindNode(child, name)) return found;
    return nullptr;
}

// The keys of an object in the order written.
inline std::vector<std::string> Keys(const TJson& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

}  // namespace support
