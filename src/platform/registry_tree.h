#pragma once
// One hive of the emulated registry in memory, and its JSON form in the hive file:
// {"name": ..., "values": [{"name", "type", "data"}], "keys": [...]} with names as created.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace quelto::platform {

struct RegistryKeyNode {
  std::string name;
  std::vector<std::pair<std::string, RegistryValue>> values;
  std::vector<RegistryKeyNode> subkeys;
};

// The components of a key path; empty components (doubled or outer "\") are dropped.
std::vector<std::string> split_key_path(std::string_view path);

// Key and value names are equal when they are equal after Unicode lower-casing.
bool same_registry_name(std::string_view a, std::string_view b);

const RegistryKeyNode* find_key(const RegistryKeyNode& root, const std::vector<std::string>& components);
RegistryKeyNode* find_key(RegistryKeyNode& root, const std::vector<std::string>& components);

// Finds the key, creating it and its missing parents.
std::pair<RegistryKeyNode*, KeyDisposition> make_key(RegistryKeyNode& root, const std::vector<std::string>& components);

const RegistryValue* find_value(const RegistryKeyNode& key, std::string_view name);

// Replaces a value of the same name (keeping its first spelling) or adds one.
void put_value(RegistryKeyNode& key, std::string_view name, const RegistryValue& value);

bool erase_value(RegistryKeyNode& key, std::string_view name);
bool erase_subkey(RegistryKeyNode& parent, std::string_view name);

nlohmann::ordered_json hive_to_json(const RegistryKeyNode& root);

// Nothing when the JSON is not a hive.
std::optional<RegistryKeyNode> hive_from_json(const nlohmann::json& json);

}  // namespace quelto::platform
