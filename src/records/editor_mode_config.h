#pragma once
// EditorModeConfig: the `editor_mode` object of config.json, the built-in editor's settings.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace quelto {

struct EditorModeConfig {
  std::map<std::string, std::string> snippets;  // snippet name to text
  std::optional<std::uint32_t> split_width;     // read and written back unchanged
};

constexpr auto describe(json::Tag<EditorModeConfig>) {
  return json::record<EditorModeConfig>(
      "EditorModeConfig", json::defaulted("snippets", &EditorModeConfig::snippets),
      json::optional("split_width", &EditorModeConfig::split_width).fill_when_array_short());
}

[[nodiscard]] std::expected<EditorModeConfig, json::Error> deserialize_editor_mode_config(std::string_view text);

}  // namespace quelto
