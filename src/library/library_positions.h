#pragma once
// Reading positions: one per document, looked up without regard to letter case, at most
// kPositionLimit of them, the oldest report giving way first.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "records/library_entries.h"

namespace quelto {

inline constexpr std::size_t kPositionLimit = 500;

// The stored key naming the same document as `path_text` (equal after Unicode lower-casing); the
// first in key order when several do.
std::optional<std::string> position_key_for(const Positions& positions, std::string_view path_text);

// Stores a report under the document's existing key (keeping that key's letter case) or under
// `path_text` as a new key, then trims the map to the limit; the key written.
std::string store_position(Positions& positions, std::string_view path_text, Position position);

// Removes the oldest positions (smallest updated_at) while there are more than the limit. `keep`
// is never the one removed: a report just stored stays even when every entry shares its second.
void trim_positions(Positions& positions, std::string_view keep = {});

// Takes the in-memory positions into the file's: an entry the file lacks, one strictly newer than
// the file's, and one of `changed` that ties with the file's.
void merge_positions(Positions& file, const Positions& memory, const std::set<std::string>& changed);

}  // namespace quelto
