#pragma once
// Large bodies are cut into <div class="md-chunk"> pieces so the page can skip the layout of
// off-screen parts.
#include <cstddef>
#include <string>

#include "renderer/top_level_lines.h"

namespace quelto {

inline constexpr std::size_t kChunkThreshold = 512 * 1024;  // bodies above this are cut

// `markup` tells what the body may hold: with only the engine's own tags the walk for the cuts reads
// less of it.
std::string wrap_chunks(std::string html, BodyMarkup markup = BodyMarkup::kAny);

}  // namespace quelto
