/*
 * Looks up, stores, trims and merges reading positions. Keys keep the letter case they were first
 * stored with, so a lookup folds each key and scans the whole map.
 */
#include "library/library_positions.h"

#include <algorithm>

#include "library/library_data.h"

namespace quelto {

std::optional<std::string> position_key_for(const Positions& positions, std::string_view path_text) {
  const auto wanted = path_key(path_text);
  for (const auto& [key, position] : positions) {
    if (path_key(key) == wanted) return key;
  }
  return std::nullopt;
}

std::string store_position(Positions& positions, std::string_view path_text, Position position) {
  std::string key = position_key_for(positions, path_text).value_or(std::string(path_text));
  positions[key] = position;
  trim_positions(positions, key);
  return key;
}

void trim_positions(Positions& positions, std::string_view keep) {
  while (positions.size() > kPositionLimit) {
    auto oldest = positions.end();
    for (auto it = positions.begin(); it != positions.end(); ++it) {
      // Skipping `keep` still leaves an entry to erase: the map holds more than kPositionLimit
      // entries, and at most one key equals `keep`.
      if (it->first == keep) continue;
      if (oldest == positions.end() || it->second.updated_at < oldest->second.updated_at) oldest = it;
    }
    positions.erase(oldest);
  }
}

// If both sides have time 100, the file's entry stays unless the key is in `changed`; at 101
// against 100 the memory's entry wins regardless.
void merge_positions(Positions& file, const Positions& memory, const std::set<std::string>& changed) {
  for (const auto& [key, position] : memory) {
    auto found = file.find(key);
    if (found == file.end()) {
      file.emplace(key, position);
    } else if (found->second.updated_at < position.updated_at ||
               (found->second.updated_at == position.updated_at && changed.contains(key))) {
      found->second = position;
    }
  }
}

}  // namespace quelto
