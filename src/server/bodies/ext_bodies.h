#pragma once
// The request record of the extension API.
#include <cstdint>
#include <optional>
#include <string>

#include "json/json.h"

namespace quelto {

// POST /_ext/api: `op` names the operation, each reading the other fields it needs.
struct ExtApiBody {
  std::string op;
  std::string id;
  std::string path;
  std::string text;
  std::string template_text;  // member "template"
  std::string key;
  nlohmann::json value;  // null when absent
  bool enabled = false;
  std::string version;
  std::optional<std::string> title;
  std::string root;
  std::string prefix;
  std::uint64_t limit = 0;  // 0: the operation's own limit
};
constexpr auto describe(json::Tag<ExtApiBody>) {
  using R = ExtApiBody;
  return json::record<R>("ExtApiBody", json::required("op", &R::op), json::defaulted("id", &R::id),
                         json::defaulted("path", &R::path), json::defaulted("text", &R::text),
                         json::defaulted("template", &R::template_text), json::defaulted("key", &R::key),
                         json::defaulted("value", &R::value), json::defaulted("enabled", &R::enabled),
                         json::defaulted("version", &R::version),
                         json::optional("title", &R::title).fill_when_array_short(), json::defaulted("root", &R::root),
                         json::defaulted("prefix", &R::prefix), json::defaulted("limit", &R::limit));
}

}  // namespace quelto
