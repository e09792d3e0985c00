/*
 * Turns a language's nested JSON into a flat map of dotted keys and fills named placeholders in
 * its messages. Parsing reports bad JSON as an error value, then one recursive walk collects the
 * strings.
 */
#include "i18n/string_table.h"

#include <nlohmann/json.hpp>

namespace quelto {

void flatten_i18n_json(const nlohmann::json& value, const std::string& prefix, StringTable& table) {
  if (value.is_object()) {
    // nlohmann::json keeps members in a std::map, so this walk is in ascending byte order.
    for (const auto& [name, member] : value.items()) {
      flatten_i18n_json(member, prefix.empty() ? name : prefix + "." + name, table);
    }
  } else if (value.is_string()) {
    // With {"a.b": "x", "a": {"b": "y"}} both texts get the key "a.b"; "a" is walked first, so "x"
    // remains.
    table.insert_or_assign(prefix, value.get<std::string>());
  }
}

std::expected<StringTable, std::string> parse_string_table(std::string_view json_text) {
  const auto parsed = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::unexpected("not valid JSON");
  StringTable table;
  flatten_i18n_json(parsed, "", table);
  return table;
}

std::string fill_placeholders(std::string text, std::span<const MessageArg> args) {
  for (const MessageArg& arg : args) {
    const std::string placeholder = "{" + std::string(arg.name) + "}";
    std::string filled;
    std::size_t from = 0;
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, from)) {
      // The search runs on the old text while the result grows apart, so a value containing its
      // own placeholder cannot loop. With a = "{b}" and b = "1", "{a}{b}" becomes "{b}{b}", then
      // "11".
      filled.append(text, from, at - from).append(arg.value);
      from = at + placeholder.size();
    }
    // A match moves `from` past at least the two braces, so 0 means there was none.
    if (from == 0) continue;
    filled.append(text, from);
    text = std::move(filled);
  }
  return text;
}

}  // namespace quelto
