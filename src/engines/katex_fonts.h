#pragma once
// KaTeX's twenty fonts, fetched after the core files in a task that nobody
// waits for.
#include <filesystem>
#include <string_view>
#include <vector>

#include "engines/engine_reply.h"

namespace quelto {

// The fonts of the font table, in table order, that the folder does not hold
// intact (`cached_engine_file_verified`).
std::vector<std::string_view> missing_katex_fonts(const std::filesystem::path& fonts);

// Fetches each font of the list (mirror C, then A), logging and skipping every
// failure (a body that is not the pinned font fails its mirror); a font that has
// arrived meanwhile is skipped unless `cached` says replace. The KaTeX progress
// entry ends done unless the client cannot be built.
void download_katex_fonts(const std::vector<std::string_view>& fonts, const std::filesystem::path& folder,
                          CachedFiles cached);

}  // namespace quelto
