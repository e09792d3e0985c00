#pragma once
// An engine file answered whole from the cache, or 404 with a fixed text when
// it cannot be read.
#include <filesystem>
#include <string_view>

#include "server/http_types.h"

namespace quelto {

inline constexpr std::string_view kJavaScriptType = "application/javascript; charset=utf-8";
inline constexpr std::string_view kCssType = "text/css; charset=utf-8";
inline constexpr std::string_view kDayCache = "public, max-age=86400";

struct CachedFile {
  std::string_view content_type;
  std::string_view cache_control;
  std::string_view missing_text;
};

Response serve_cached_file(const std::filesystem::path& path, const CachedFile& file);

}  // namespace quelto
