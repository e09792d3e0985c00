#pragma once
// Reading members of loose JSON documents (manifests, store answers): a member of the wrong type, or
// of a value that is no object, counts as absent.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quelto {

inline const nlohmann::json* json_member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// The member's value; null when absent.
inline nlohmann::json json_member_or_null(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* value = json_member(object, key);
  return value != nullptr ? *value : nlohmann::json();
}

// The member's text; empty when absent or not a text.
inline std::string json_text_member(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* value = json_member(object, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : "";
}

// Whether the value is an integer of at least 0 (a value built in code may hold one as signed).
inline bool json_is_unsigned(const nlohmann::json& value) {
  return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

// The member as an unsigned integer; 0 when absent or anything else (a negative or fractional
// number, a text).
inline std::uint64_t json_unsigned_member(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* value = json_member(object, key);
  return value != nullptr && json_is_unsigned(*value) ? value->get<std::uint64_t>() : 0;
}

}  // namespace quelto
