#pragma once
// The program's own request records, plus two test-only shapes for the field types and presence marks
// no request record has (i64, i32, f64, any value; nullable).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "server/bodies/edit_bodies.h"
#include "server/bodies/support_bodies.h"

namespace quelto::json_test {

namespace json = quelto::json;

struct NumbersRequest {
  std::int64_t id = 0;
  std::int32_t gap = 0;
  double y = 0;
  nlohmann::json value;
};
constexpr auto describe(json::Tag<NumbersRequest>) {
  return json::record<NumbersRequest>("NumbersRequest", json::defaulted("id", &NumbersRequest::id),
                                      json::defaulted("gap", &NumbersRequest::gap),
                                      json::defaulted("y", &NumbersRequest::y),
                                      json::defaulted("value", &NumbersRequest::value));
}

struct ShortcutPatch {
  json::Nullable<std::string> shortcut_reload;
  std::optional<std::string> shortcut_preset;
};
constexpr auto describe(json::Tag<ShortcutPatch>) {
  return json::record<ShortcutPatch>("ShortcutPatch", json::nullable("shortcut_reload", &ShortcutPatch::shortcut_reload),
                                     json::optional("shortcut_preset", &ShortcutPatch::shortcut_preset));
}

}  // namespace quelto::json_test
