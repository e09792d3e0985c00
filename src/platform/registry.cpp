/*
 * Answers registry calls by looking up and editing the key trees of the two hives. Each call first
 * turns a root and path into hive keys: reads try the results of read_places in order, writes go
 * to the single key chosen by write_place. A write then passes may_write and runs its edit as a
 * callback inside change_hive, on the tree loaded for that change. No tree is kept between calls,
 * so a read loads its hive anew.
 */
#include "platform/registry.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/environment.h"
#include "platform/registry_store.h"
#include "platform/registry_tree.h"

namespace quelto::platform {
namespace {

RegistryError not_found() { return {kRegNotFound, "The system cannot find the file specified."}; }
RegistryError access_denied() { return {kRegAccessDenied, "Access is denied."}; }

// A key of one hive file.
struct HiveKey {
  Hive hive = Hive::current_user;
  std::vector<std::string> components;
};

// Puts the path below the classes key: ".txt" gives Software, Classes, .txt, and an empty path
// gives the classes key itself.
HiveKey in_classes(Hive hive, std::string_view path) {
  HiveKey key{hive, {"Software", "Classes"}};
  for (std::string& component : split_key_path(path)) key.components.push_back(std::move(component));
  return key;
}

// Loads the hive just for this test. The tree is gone when the expression ends, so the found
// pointer must not be kept, only compared with null.
bool key_exists(const HiveKey& key) { return find_key(read_hive(key.hive), key.components) != nullptr; }

// The places a read looks at, the one that wins first.
std::vector<HiveKey> read_places(RegistryRoot root, std::string_view path) {
  switch (root) {
    case RegistryRoot::current_user:
      return {{Hive::current_user, split_key_path(path)}};
    case RegistryRoot::local_machine:
      return {{Hive::local_machine, split_key_path(path)}};
    case RegistryRoot::classes_root:
      // The order matters: read_value returns the first match and merged_names keeps the first
      // spelling, so the user's hive has to come first to win.
      return {in_classes(Hive::current_user, path), in_classes(Hive::local_machine, path)};
  }
  return {};
}

// Where a write goes: for the classes root the user's key when it exists, else the machine's.
HiveKey write_place(RegistryRoot root, std::string_view path) {
  // The other roots have exactly one read place, so front() is that place.
  if (root != RegistryRoot::classes_root) return read_places(root, path).front();
  HiveKey users = in_classes(Hive::current_user, path);
  return key_exists(users) ? users : in_classes(Hive::local_machine, path);
}

// An unset variable does not equal "1", and neither does any other text, so the machine hive then
// stays read-only. The user's hive never depends on the variable.
bool may_write(Hive hive) { return hive == Hive::current_user || env_value("QUELTO_PLATFORM_ADMIN") == "1"; }

// A change of an existing key at the write place.
RegistryResult<void> change_key(RegistryRoot root, std::string_view path,
                                const std::function<RegistryResult<void>(RegistryKeyNode&)>& change) {
  const HiveKey place = write_place(root, path);
  // Checked before change_hive, so a refused write neither waits for the lock nor creates the
  // platform folder.
  if (!may_write(place.hive)) return std::unexpected(access_denied());
  return change_hive(place.hive, [&](RegistryKeyNode& hive_root) -> RegistryResult<void> {
    // The key is searched again here because the tree write_place may have looked at is a
    // different copy. An error returned from this callback makes change_hive leave the file as it
    // was.
    RegistryKeyNode* key = find_key(hive_root, place.components);
    if (key == nullptr) return std::unexpected(not_found());
    return change(*key);
  });
}

// A change of the parent of an existing key, given the key's own name.
RegistryResult<void> change_parent(RegistryRoot root, std::string_view path,
                                   const std::function<RegistryResult<void>(RegistryKeyNode&, const RegistryKeyNode&)>& change) {
  const HiveKey place = write_place(root, path);
  // The path is tested, not place.components, because for the classes root those still hold
  // Software and Classes when the path is empty. For the other roots the test also guarantees that
  // pop_back below has something to remove.
  if (split_key_path(path).empty()) return std::unexpected(access_denied());  // never the root itself
  if (!may_write(place.hive)) return std::unexpected(access_denied());
  return change_hive(place.hive, [&](RegistryKeyNode& hive_root) -> RegistryResult<void> {
    std::vector<std::string> parent_path = place.components;
    parent_path.pop_back();
    RegistryKeyNode* parent = find_key(hive_root, parent_path);
    // This node lies inside parent->subkeys, so `change` must not use it after adding to or
    // erasing from that vector.
    const RegistryKeyNode* key = find_key(hive_root, place.components);
    if (parent == nullptr || key == nullptr) return std::unexpected(not_found());
    return change(*parent, *key);
  });
}

// Names from every read place, the first spelling of each kept, in place order.
template <typename NamesOf>
RegistryResult<std::vector<std::string>> merged_names(RegistryRoot root, std::string_view path, NamesOf names_of) {
  std::vector<std::string> names;
  bool found = false;
  for (const HiveKey& place : read_places(root, path)) {
    // `key` points into this tree, so the tree must be a local that outlives the loop over its
    // names.
    const RegistryKeyNode hive_root = read_hive(place.hive);
    const RegistryKeyNode* key = find_key(hive_root, place.components);
    if (key == nullptr) continue;
    // Tells a key without names, which gives an empty list, from a key that is in none of the
    // places, which is an error.
    found = true;
    for (std::string& name : names_of(*key)) {
      // With ".TXT" in the user's hive and ".txt" in the machine's, the list holds ".TXT" once.
      if (std::ranges::none_of(names, [&](const std::string& seen) { return same_registry_name(seen, name); })) {
        names.push_back(std::move(name));
      }
    }
  }
  if (!found) return std::unexpected(not_found());
  return names;
}

}  // namespace

std::string RegistryError::describe() const { return fmt::format("{} (os error {})", message, code); }

RegistryResult<void> open_key(RegistryRoot root, std::string_view path) {
  for (const HiveKey& place : read_places(root, path)) {
    if (key_exists(place)) return {};
  }
  return std::unexpected(not_found());
}

RegistryResult<KeyDisposition> create_key(RegistryRoot root, std::string_view path) {
  // A new key below the classes root is not yet in the user's hive, so it goes to the machine's
  // and needs the right to write there.
  const HiveKey place = write_place(root, path);
  if (!may_write(place.hive)) return std::unexpected(access_denied());
  // Set from inside the callback through the reference capture, and returned only after
  // change_hive has reported success.
  KeyDisposition disposition = KeyDisposition::opened_existing_key;
  auto changed = change_hive(place.hive, [&](RegistryKeyNode& hive_root) -> RegistryResult<void> {
    disposition = make_key(hive_root, place.components).second;
    return {};
  });
  if (!changed) return std::unexpected(changed.error());
  return disposition;
}

RegistryResult<RegistryValue> read_value(RegistryRoot root, std::string_view path, std::string_view name) {
  for (const HiveKey& place : read_places(root, path)) {
    const RegistryKeyNode hive_root = read_hive(place.hive);
    const RegistryKeyNode* key = find_key(hive_root, place.components);
    // A place without the key, or with the key but not the value, passes the search on. A user's
    // key that lacks a value therefore lets the machine's value show through.
    if (key == nullptr) continue;
    if (const RegistryValue* value = find_value(*key, name)) return *value;
  }
  return std::unexpected(not_found());
}

RegistryResult<std::string> read_text(RegistryRoot root, std::string_view path, std::string_view name) {
  auto value = read_value(root, path, name);
  if (!value) return std::unexpected(value.error());
  if (value->type != RegistryType::text) return std::unexpected(RegistryError{kRegUnsupportedType, "Data of this type is not supported."});
  return std::move(value->data);
}

RegistryResult<void> set_value(RegistryRoot root, std::string_view path, std::string_view name,
                               const RegistryValue& value) {
  return change_key(root, path, [&](RegistryKeyNode& key) -> RegistryResult<void> {
    put_value(key, name, value);
    return {};
  });
}

RegistryResult<void> set_text(RegistryRoot root, std::string_view path, std::string_view name, std::string_view text) {
  return set_value(root, path, name, RegistryValue{RegistryType::text, std::string(text)});
}

RegistryResult<void> delete_value(RegistryRoot root, std::string_view path, std::string_view name) {
  return change_key(root, path, [&](RegistryKeyNode& key) -> RegistryResult<void> {
    // Reporting the missing value as an error also keeps the hive file from being rewritten for
    // nothing.
    if (!erase_value(key, name)) return std::unexpected(not_found());
    return {};
  });
}

RegistryResult<void> delete_key(RegistryRoot root, std::string_view path) {
  return change_parent(root, path, [](RegistryKeyNode& parent, const RegistryKeyNode& key) -> RegistryResult<void> {
    // Only the node at the write place is looked at: for the classes root, subkeys that exist just
    // in the other hive do not block the delete.
    if (!key.subkeys.empty()) return std::unexpected(access_denied());
    // The name is copied because key.name sits in the vector being erased from, and its text could
    // change while elements shift.
    erase_subkey(parent, std::string(key.name));
    return {};
  });
}

// Nodes own their subkeys by value, so erasing one node drops everything below it. For the classes
// root this affects one hive, and a machine key of the same path becomes visible again once the
// user's is gone.
RegistryResult<void> delete_tree(RegistryRoot root, std::string_view path) {
  return change_parent(root, path, [](RegistryKeyNode& parent, const RegistryKeyNode& key) -> RegistryResult<void> {
    erase_subkey(parent, std::string(key.name));
    return {};
  });
}

RegistryResult<std::vector<std::string>> subkey_names(RegistryRoot root, std::string_view path) {
  return merged_names(root, path, [](const RegistryKeyNode& key) {
    std::vector<std::string> names;
    for (const RegistryKeyNode& sub : key.subkeys) names.push_back(sub.name);
    return names;
  });
}

// A default value that has been set appears in the list as an empty name.
RegistryResult<std::vector<std::string>> value_names(RegistryRoot root, std::string_view path) {
  return merged_names(root, path, [](const RegistryKeyNode& key) {
    std::vector<std::string> names;
    for (const auto& [name, value] : key.values) names.push_back(name);
    return names;
  });
}

}  // namespace quelto::platform
