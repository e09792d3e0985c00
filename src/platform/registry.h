#pragma once
// The registry, emulated: each hive (the current user's and the machine's) is a JSON file in the
// platform folder (QUELTO_PLATFORM_DIR, else "quelto-platform" in the local data folder). Key and
// value names compare without regard to case and keep the case they were created with. Every change
// is one read-modify-write of the hive file under an exclusive flock, saved by an atomic rename, so
// two processes writing at once lose nothing and a reader never sees half a file.
//
// As on Windows, the machine hive may be read by anyone but written only by an administrator:
// writes fail with code 5 unless QUELTO_PLATFORM_ADMIN=1. The classes root is a merged view of
// "Software\Classes" of both hives: the user's key and values win; a write goes to the user's key
// when it exists there, else to the machine's.
//
// Key paths are separated by "\"; the empty path is the root itself. The empty value name is the
// key's default value.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quelto::platform {

enum class RegistryRoot { current_user, local_machine, classes_root };

inline constexpr std::uint32_t kRegNotFound = 2;
inline constexpr std::uint32_t kRegAccessDenied = 5;
inline constexpr std::uint32_t kRegUnsupportedType = 1630;

struct RegistryError {
  std::uint32_t code = 0;
  std::string message;  // the system's text, such as "Access is denied."

  // "Access is denied. (os error 5)"
  std::string describe() const;
  bool operator==(const RegistryError&) const = default;
};

enum class RegistryType { text, number };

// The type's name in a hive file and in reg.exe's output.
constexpr std::string_view registry_type_name(RegistryType type) {
  return type == RegistryType::number ? "REG_DWORD" : "REG_SZ";
}

struct RegistryValue {
  RegistryType type = RegistryType::text;
  std::string data;  // the text, or the number in decimal
  bool operator==(const RegistryValue&) const = default;
};

enum class KeyDisposition { created_new_key, opened_existing_key };

template <typename T>
using RegistryResult = std::expected<T, RegistryError>;

// Whether the key exists, as opening it for reading would tell (an error when it does not).
RegistryResult<void> open_key(RegistryRoot root, std::string_view path);

// Opens the key for writing, creating it and its missing parents.
RegistryResult<KeyDisposition> create_key(RegistryRoot root, std::string_view path);

RegistryResult<RegistryValue> read_value(RegistryRoot root, std::string_view path, std::string_view name);

// The value when it is text (code 1630 for another type).
RegistryResult<std::string> read_text(RegistryRoot root, std::string_view path, std::string_view name);

// Sets a value of an existing key.
RegistryResult<void> set_value(RegistryRoot root, std::string_view path, std::string_view name,
                               const RegistryValue& value);
RegistryResult<void> set_text(RegistryRoot root, std::string_view path, std::string_view name, std::string_view text);

RegistryResult<void> delete_value(RegistryRoot root, std::string_view path, std::string_view name);

// Deletes a key that has no subkeys (code 5 when it has some).
RegistryResult<void> delete_key(RegistryRoot root, std::string_view path);

// Deletes a key with everything below it.
RegistryResult<void> delete_tree(RegistryRoot root, std::string_view path);

// Names of the subkeys and of the values, in the order they were created.
RegistryResult<std::vector<std::string>> subkey_names(RegistryRoot root, std::string_view path);
RegistryResult<std::vector<std::string>> value_names(RegistryRoot root, std::string_view path);

}  // namespace quelto::platform
