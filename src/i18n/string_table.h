#pragma once
// One language's messages: dotted keys to texts, read from a JSON object, with "{name}" placeholders.
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quelto {

using StringTable = std::map<std::string, std::string, std::less<>>;

// One named value for a message's "{name}" placeholders; callers turn numbers into text first.
struct MessageArg {
  std::string_view name;
  std::string_view value;
};

// Adds every string under `value` to `table`: members of objects, in ascending byte order of their
// names, get the key "prefix.name" (just "name" at the top), later entries replacing earlier ones;
// numbers, booleans, nulls and arrays are dropped.
void flatten_i18n_json(const nlohmann::json& value, const std::string& prefix, StringTable& table);

// The flattened table of one JSON text, or an error when the text is not valid JSON.
[[nodiscard]] std::expected<StringTable, std::string> parse_string_table(std::string_view json_text);

// For each argument in order, every "{name}" in the text (left to right, non-overlapping) becomes
// its value; later arguments see the values put in by earlier ones. Unnamed placeholders stay.
std::string fill_placeholders(std::string text, std::span<const MessageArg> args);

}  // namespace quelto
