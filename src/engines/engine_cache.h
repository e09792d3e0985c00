#pragma once
// Whether an engine counts as cached. Each test reads the disk afresh and never
// fails: a path whose metadata cannot be read counts as absent.
#include <filesystem>
#include <string_view>

namespace quelto {

// An entry of that name exists, whatever its size or kind.
bool path_exists(const std::filesystem::path& path);
// A regular file (not a folder) whose size is above zero.
bool is_nonempty_file(const std::filesystem::path& path);

bool highlight_is_cached();
bool pele_is_cached();
bool mermaid_is_cached();
// Strict: both core files and all twenty fonts hold their pinned bytes, so a
// damaged file (a font included) makes KaTeX not cached and offered again.
bool katex_is_cached();
bool markmap_is_cached();
bool visimer_is_cached();

// The test of the engine with that id; false for an id outside the catalogue.
bool engine_is_cached(std::string_view id);

}  // namespace quelto
