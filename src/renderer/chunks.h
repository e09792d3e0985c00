#pragma once
// Large bodies are cut into <div class="md-chunk"> pieces so the page can skip the layout of
// off-screen parts.
#include <cstddef>
#include <string>

namespace quelto {

inline constexpr std::size_t kChunkThreshold = 512 * 1024;  // bodies above this are cut

std::string wrap_chunks(std::string html);

}  // namespace quelto
