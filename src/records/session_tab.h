#pragma once
// One tab of the session file.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace quelto {

struct SessionTab {
  std::filesystem::path path;  // written only when it is valid UTF-8
  bool locked = false;
  std::optional<std::string> color;  // a tab colour name; none is written as null
};

constexpr auto describe(json::Tag<SessionTab>) {
  return json::record<SessionTab>("SessionTab", json::required("path", &SessionTab::path),
                                  json::required("locked", &SessionTab::locked),
                                  json::optional("color", &SessionTab::color).fill_when_array_short());
}

[[nodiscard]] std::expected<SessionTab, json::Error> deserialize_session_tab(std::string_view text);

}  // namespace quelto
