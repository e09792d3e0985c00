#pragma once
// Reading members of the store's JSON documents, where a member of the wrong type counts as absent.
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

// The member's text; empty when absent or not a text.
inline std::string json_text_member(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* value = json_member(object, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : "";
}

// The member as an unsigned integer; 0 when absent or anything else (a negative or fractional
// number, a text).
inline std::uint64_t json_unsigned_member(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* value = json_member(object, key);
  return value != nullptr && value->is_number_unsigned() ? value->get<std::uint64_t>() : 0;
}

}  // namespace quelto
