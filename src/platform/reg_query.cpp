/*
 * Turns the arguments of one query into a captured run. They are parsed in full into a key, a
 * value name and an optional type before the registry is read, then the value found is formatted
 * as text. Each failure on the way returns the same prepared run with exit code 1. The key line
 * shows the root's long name, whichever spelling was asked for.
 */
#include "platform/reg_query.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/registry.h"
#include "strings/ascii.h"

namespace quelto::platform {
namespace {

struct RootName {
  std::string_view short_name;
  std::string_view long_name;
  RegistryRoot root;
};

constexpr std::array<RootName, 3> kRoots{{
    {"HKCU", "HKEY_CURRENT_USER", RegistryRoot::current_user},
    {"HKLM", "HKEY_LOCAL_MACHINE", RegistryRoot::local_machine},
    {"HKCR", "HKEY_CLASSES_ROOT", RegistryRoot::classes_root},
}};

// `root` points into kRoots, which lives as long as the program, so a QueryKey can be moved about
// freely.
struct QueryKey {
  const RootName* root = nullptr;
  std::string path;  // below the root, without the leading "\"
};

// Without a backslash the whole text is the root and the path stays empty. "hklm\Software\X" gives
// the HKLM entry and the path "Software\X".
std::optional<QueryKey> parse_key(std::string_view text) {
  const auto separator = text.find('\\');
  const std::string_view root_text = text.substr(0, separator);
  for (const RootName& root : kRoots) {
    if (ascii_iequals(root_text, root.short_name) || ascii_iequals(root_text, root.long_name)) {
      return QueryKey{&root, separator == std::string_view::npos ? std::string() : std::string(text.substr(separator + 1))};
    }
  }
  return std::nullopt;
}

struct Query {
  QueryKey key;
  std::string value_name;
  std::optional<std::string> type;
};

std::optional<Query> parse_query(std::span<const std::string> arguments) {
  if (arguments.size() < 2 || !ascii_iequals(arguments[0], "query")) return std::nullopt;
  auto key = parse_key(arguments[1]);
  if (!key) return std::nullopt;
  Query query{.key = std::move(*key)};
  // An empty value_name is a valid choice (the default value), so this flag is what tells "/ve"
  // from no value option at all, which is refused.
  bool value_chosen = false;
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (ascii_iequals(option, "/ve")) {
      value_chosen = true;
    } else if (ascii_iequals(option, "/v") && i + 1 < arguments.size()) {
      query.value_name = arguments[++i];
      value_chosen = true;
    } else if (ascii_iequals(option, "/t") && i + 1 < arguments.size()) {
      query.type = arguments[++i];
    } else {
      return std::nullopt;
    }
  }
  if (!value_chosen) return std::nullopt;
  return query;
}

// Hex is used when the whole data reads as a decimal number: "255" becomes "0xff", while "12x"
// stops at the "x" and is returned as stored.
std::string shown_data(const RegistryValue& value) {
  std::uint64_t number = 0;
  const char* end = value.data.data() + value.data.size();
  if (value.type == RegistryType::text || std::from_chars(value.data.data(), end, number).ptr != end) return value.data;
  return fmt::format("0x{:x}", number);
}

}  // namespace

CapturedRun reg_query(std::span<const std::string> arguments) {
  CapturedRun failed{.exit_code = 1};
  const auto query = parse_query(arguments);
  if (!query) return failed;
  const auto value = read_value(query->key.root->root, query->key.path, query->value_name);
  if (!value) return failed;
  if (query->type && !ascii_iequals(*query->type, registry_type_name(value->type))) return failed;
  const std::string key_line = query->key.path.empty()
                                   ? std::string(query->key.root->long_name)
                                   : fmt::format("{}\\{}", query->key.root->long_name, query->key.path);
  const std::string shown_name = query->value_name.empty() ? "(Default)" : query->value_name;
  return CapturedRun{
      .exit_code = 0,
      .output = fmt::format("\r\n{}\r\n    {}    {}    {}\r\n\r\n", key_line, shown_name, registry_type_name(value->type),
                            shown_data(*value))};
}

}  // namespace quelto::platform
