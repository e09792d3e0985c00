#pragma once
// The content of library.json: reading history, favourites and reading positions. Written compactly
// with the members in declaration order; other keys are ignored on reading.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "records/library_entries.h"

namespace quelto {

struct LibraryData {
  std::uint32_t version = 1;
  std::vector<HistoryEntry> history;    // newest first
  std::vector<FavoriteEntry> favorites;  // in the order they were added
  Positions positions;
};
constexpr auto describe(json::Tag<LibraryData>) {
  using R = LibraryData;
  return json::record<R>("LibraryData", json::defaulted("version", &R::version),
                         json::defaulted("history", &R::history), json::defaulted("favorites", &R::favorites),
                         json::defaulted("positions", &R::positions));
}

// Two entries name the same document when these are equal: the path as text, lower-cased in full
// Unicode (invalid UTF-8 becomes U+FFFD first).
std::string path_key(std::string_view path_text);

}  // namespace quelto
