#pragma once
// The entries of the library file: reading history, favourites and reading positions.
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace quelto {

// The `kind` of a favourite that names none.
std::string default_favorite_kind();

struct HistoryEntry {
  std::string path;
  std::int64_t last_open = 0;  // Unix time in seconds
};

constexpr auto describe(json::Tag<HistoryEntry>) {
  return json::record<HistoryEntry>("HistoryEntry", json::required("path", &HistoryEntry::path),
                                    json::required("last_open", &HistoryEntry::last_open));
}

struct FavoriteEntry {
  std::string path;
  std::int64_t added_at = 0;  // Unix time in seconds
  std::string kind = default_favorite_kind();  // "file" or "dir"
};

constexpr auto describe(json::Tag<FavoriteEntry>) {
  return json::record<FavoriteEntry>("FavoriteEntry", json::required("path", &FavoriteEntry::path),
                                     json::required("added_at", &FavoriteEntry::added_at),
                                     json::defaulted("kind", &FavoriteEntry::kind));
}

struct Position {
  double y = 0;      // vertical scroll offset in pixels
  double ratio = 0;  // scroll offset as a fraction of the scrollable range
  std::int64_t updated_at = 0;
};

constexpr auto describe(json::Tag<Position>) {
  return json::record<Position>("Position", json::required("y", &Position::y),
                                json::required("ratio", &Position::ratio),
                                json::required("updated_at", &Position::updated_at));
}

// Document path to position; a path given twice keeps the later value.
using Positions = std::map<std::string, Position>;

// Readers of the library file's `history` array, `favorites` array and `positions` object.
[[nodiscard]] std::expected<std::vector<HistoryEntry>, json::Error> deserialize_history_entry(std::string_view text);
[[nodiscard]] std::expected<std::vector<FavoriteEntry>, json::Error> deserialize_favorite_entry(std::string_view text);
[[nodiscard]] std::expected<Positions, json::Error> deserialize_position(std::string_view text);

}  // namespace quelto
