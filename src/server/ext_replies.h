#pragma once
// The replies of the extension API: always status 200, `ok` telling success.
#include <string_view>

#include <nlohmann/json.hpp>

namespace quelto {

// {"ok":false,"error":text}: the only failure form.
inline nlohmann::json ext_error_reply(std::string_view text) { return {{"error", text}, {"ok", false}}; }

// The operation's fields with `ok` true.
inline nlohmann::json ext_ok_reply(nlohmann::json fields = nlohmann::json::object()) {
  fields["ok"] = true;
  return fields;
}

}  // namespace quelto
