/*
 * Edits and searches one hive's tree of keys and converts it to and from JSON. Paths are split
 * into components, and lookups walk them from the root, one level of subkeys at a time. Key and
 * value names are compared through same_registry_name throughout, so changing that function
 * changes finding, replacing and erasing together. Keys and values sit in vectors in creation
 * order, so a returned pointer holds only until the vector it points into changes.
 */
#include "platform/registry_tree.h"

#include <algorithm>

#include "strings/unicode_case.h"

namespace quelto::platform {
namespace {

// Compares with registry_type_name, so reading and writing share one spelling, matched with exact
// case. A new RegistryType must be added to this list, or hives that contain it will not load.
std::optional<RegistryType> type_from_name(std::string_view name) {
  for (const RegistryType type : {RegistryType::text, RegistryType::number}) {
    if (registry_type_name(type) == name) return type;
  }
  return std::nullopt;
}

// A template so that the const and the mutable find_key share one walk. An empty component list
// gives the root itself.
template <typename Node>
Node* find_in(Node& root, const std::vector<std::string>& components) {
  Node* key = &root;
  for (const std::string& component : components) {
    auto& subkeys = key->subkeys;
    const auto found = std::ranges::find_if(subkeys, [&](const auto& sub) { return same_registry_name(sub.name, component); });
    if (found == subkeys.end()) return nullptr;
    key = &*found;
  }
  return key;
}

bool is_string(const nlohmann::json& json, const char* member) {
  // The contains test must come first: indexing a const JSON object with a missing member is
  // undefined.
  return json.contains(member) && json[member].is_string();
}

// The array member, empty when absent; nothing when it is there but not an array.
std::optional<nlohmann::json> array_member(const nlohmann::json& json, const char* member) {
  if (!json.contains(member)) return nlohmann::json::array();
  if (!json[member].is_array()) return std::nullopt;
  return json[member];
}

}  // namespace

// "\Software\\X\" is cut into "", "Software", "", "X", and the loop ends when nothing is left
// after the last separator. The result is Software, X.
std::vector<std::string> split_key_path(std::string_view path) {
  std::vector<std::string> components;
  while (!path.empty()) {
    const auto separator = path.find('\\');
    const std::string_view component = path.substr(0, separator);
    if (!component.empty()) components.emplace_back(component);
    if (separator == std::string_view::npos) break;
    path.remove_prefix(separator + 1);
  }
  return components;
}

bool same_registry_name(std::string_view a, std::string_view b) {
  // The byte comparison comes first to spare the lower-casing when the spellings already agree.
  return a == b || unicode_lower(a) == unicode_lower(b);
}

const RegistryKeyNode* find_key(const RegistryKeyNode& root, const std::vector<std::string>& components) {
  return find_in(root, components);
}

RegistryKeyNode* find_key(RegistryKeyNode& root, const std::vector<std::string>& components) {
  return find_in(root, components);
}

// Once one component is missing, those below it are missing too, so created_new_key means that the
// last key itself is new. With just A present, A\B\C adds B and C. An empty list returns the root
// as an existing key.
std::pair<RegistryKeyNode*, KeyDisposition> make_key(RegistryKeyNode& root, const std::vector<std::string>& components) {
  RegistryKeyNode* key = &root;
  KeyDisposition disposition = KeyDisposition::opened_existing_key;
  for (const std::string& component : components) {
    auto found = std::ranges::find_if(key->subkeys, [&](const auto& sub) { return same_registry_name(sub.name, component); });
    if (found == key->subkeys.end()) {
      key->subkeys.push_back(RegistryKeyNode{.name = component});
      // push_back may move the vector's elements and leaves the old end iterator invalid, so the
      // new node is looked up again from the end.
      found = std::prev(key->subkeys.end());
      disposition = KeyDisposition::created_new_key;
    }
    key = &*found;
  }
  return {key, disposition};
}

const RegistryValue* find_value(const RegistryKeyNode& key, std::string_view name) {
  const auto found = std::ranges::find_if(key.values, [&](const auto& value) { return same_registry_name(value.first, name); });
  return found == key.values.end() ? nullptr : &found->second;
}

void put_value(RegistryKeyNode& key, std::string_view name, const RegistryValue& value) {
  const auto found = std::ranges::find_if(key.values, [&](const auto& entry) { return same_registry_name(entry.first, name); });
  if (found != key.values.end()) {
    // Overwriting in place also keeps the value's position in the creation order.
    found->second = value;
  } else {
    key.values.emplace_back(std::string(name), value);
  }
}

bool erase_value(RegistryKeyNode& key, std::string_view name) {
  // Every match goes: two entries from a hive file whose names differ only in case are both
  // removed.
  return std::erase_if(key.values, [&](const auto& entry) { return same_registry_name(entry.first, name); }) > 0;
}

// `name` must not view a string inside parent.subkeys, since erasing moves those nodes while names
// are still being compared.
bool erase_subkey(RegistryKeyNode& parent, std::string_view name) {
  return std::erase_if(parent.subkeys, [&](const auto& sub) { return same_registry_name(sub.name, name); }) > 0;
}

// The ordered JSON type keeps members as inserted, so "name" stands before "values" and "keys" in
// the file. Each level of subkeys is one level of recursion.
nlohmann::ordered_json hive_to_json(const RegistryKeyNode& root) {
  nlohmann::ordered_json values = nlohmann::ordered_json::array();
  for (const auto& [name, value] : root.values) {
    // Data is a JSON string for numbers too, which is the form hive_from_json requires.
    values.push_back({{"name", name}, {"type", registry_type_name(value.type)}, {"data", value.data}});
  }
  nlohmann::ordered_json keys = nlohmann::ordered_json::array();
  for (const RegistryKeyNode& sub : root.subkeys) keys.push_back(hive_to_json(sub));
  return {{"name", root.name}, {"values", std::move(values)}, {"keys", std::move(keys)}};
}

// One malformed entry at whatever depth makes the whole result empty instead of being skipped.
// That lets load mark the file as unparsable, so its text is kept before a change replaces it.
std::optional<RegistryKeyNode> hive_from_json(const nlohmann::json& json) {
  if (!json.is_object() || !is_string(json, "name")) return std::nullopt;
  RegistryKeyNode key{.name = json["name"].get<std::string>()};
  const auto values = array_member(json, "values");
  const auto keys = array_member(json, "keys");
  if (!values || !keys) return std::nullopt;
  for (const auto& value : *values) {
    if (!value.is_object() || !is_string(value, "name") || !is_string(value, "type") || !is_string(value, "data")) {
      return std::nullopt;
    }
    const auto type = type_from_name(value["type"].get<std::string>());
    if (!type) return std::nullopt;
    key.values.emplace_back(value["name"].get<std::string>(), RegistryValue{*type, value["data"].get<std::string>()});
  }
  for (const auto& sub : *keys) {
    auto parsed = hive_from_json(sub);
    if (!parsed) return std::nullopt;
    key.subkeys.push_back(std::move(*parsed));
  }
  return key;
}

}  // namespace quelto::platform
