/*
 * Removes favourites and history entries from the library in memory and reports what went. Nothing
 * here writes the file, so the caller has to save afterwards.
 */
#include "library/library_edits.h"

#include <vector>

namespace quelto {

bool remove_favorites_of(LibraryState& state, std::string_view path) {
  const auto key = path_key(path);
  return std::erase_if(state.data.favorites, [&](const FavoriteEntry& entry) { return path_key(entry.path) == key; }) > 0;
}

bool remove_history_of(LibraryState& state, std::string_view path, const std::optional<std::string>& day) {
  const auto key = path_key(path);
  const auto named = [&](const HistoryEntry& entry) {
    return day ? history_entry_matches(key, *day, entry) : path_key(entry.path) == key;
  };
  // The session goes too, or flush_session_opens would bring the entry back.
  const auto removed = std::erase_if(state.data.history, named) + std::erase_if(state.session, named);
  return removed > 0;
}

std::size_t clear_history_between(LibraryState& state, DayBounds day) {
  // Half-open: an entry opened exactly at day.end belongs to the next day.
  const auto within = [&](const HistoryEntry& entry) { return day.start <= entry.last_open && entry.last_open < day.end; };
  return std::erase_if(state.data.history, within) + std::erase_if(state.session, within);
}

}  // namespace quelto
