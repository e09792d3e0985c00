#pragma once
// The nine tab colours, and the colour the user gave each document, kept in tab-colors.json beside
// config.json so that a document gets its colour back whenever it is opened in a tab.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app_state/tab_color_names.h"
#include "json/json.h"

namespace quelto {

struct TabColorStore {
  std::uint32_t version = 1;
  std::map<std::string, std::string> colors;  // document key -> colour name
};

constexpr auto describe(json::Tag<TabColorStore>) {
  return json::record<TabColorStore>("TabColorStore", json::defaulted("version", &TabColorStore::version),
                                     json::defaulted("colors", &TabColorStore::colors));
}

std::filesystem::path tab_colors_path();
// The lower-cased canonical path text of an existing file; none for anything else.
std::optional<std::string> tab_color_key(const std::filesystem::path& path);
// A missing, unreadable or invalid store is an empty one.
TabColorStore load_tab_colors(const std::filesystem::path& store);
// The stored colour of the document; 0 when it has none.
std::uint8_t tab_color_for_path(const std::filesystem::path& path);
// The same for a file already resolved (resolve_document): the file system is not asked again.
std::uint8_t tab_color_for_file(const std::filesystem::path& file);

// Keeps the document's colour (0 forgets it); writes the store only when that changes something.
void store_tab_color(const std::filesystem::path& document, std::uint8_t color, const std::filesystem::path& store);

}  // namespace quelto
