#pragma once
// The removals the library routes make on the locked library, after it was merged from the file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "library/library_store.h"
#include "library/local_day.h"

namespace quelto {

// Every favourite of that document, of either kind; whether one was there.
bool remove_favorites_of(LibraryState& state, std::string_view path);

// The history and session entries of that document, only those of `day` ("%Y-%m-%d") when given;
// whether one was there.
bool remove_history_of(LibraryState& state, std::string_view path, const std::optional<std::string>& day);

// The history and session entries opened within the day; how many there were.
std::size_t clear_history_between(LibraryState& state, DayBounds day);

}  // namespace quelto
