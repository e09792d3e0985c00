/*
 * Works out which fonts the cache lacks and fetches a given list one at a time, taking the first
 * mirror whose body passes the content check. The caller supplies the list, which may also be the
 * whole table. A failed font is logged and the loop moves on, so the progress entry can end done
 * with fonts still lacking.
 */
#include "engines/katex_fonts.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "engine_progress/engine_progress.h"
#include "engines/engine_catalogue.h"
#include "engines/engine_fetch.h"
#include "engines/engine_file_check.h"
#include "engines/engine_reply.h"
#include "engines/mirror_errors.h"

namespace quelto {

std::vector<std::string_view> missing_katex_fonts(const std::filesystem::path& fonts) {
  std::vector<std::string_view> missing;
  for (std::string_view font : kKatexFonts) {
    if (!cached_engine_file_verified(fonts / font, font)) missing.push_back(font);
  }
  return missing;
}

void download_katex_fonts(const std::vector<std::string_view>& fonts, const std::filesystem::path& folder,
                          CachedFiles cached) {
  auto client = HttpClient::build(kKatexFontClientPolicy);
  if (!client) return;
  const std::vector<std::string> bases = katex_bases();
  for (std::string_view font : fonts) {
    const std::filesystem::path path = folder / font;
    // The list may be old by the time a font's turn comes, so the file is checked again just
    // before the fetch.
    if (cached == CachedFiles::skip && cached_engine_file_verified(path, font)) continue;
    const auto position = std::ranges::find(kKatexFonts, font) - kKatexFonts.begin();
    // Numbers follow the table, not the list, and come after the two core files: index 0 is file
    // 3, index 19 is file 22.
    const std::uint64_t number = static_cast<std::uint64_t>(position) + 3;
    std::optional<std::string> body;
    for (const std::string& base : bases) {
      const std::string url = base + "/fonts/" + std::string(font);
      auto fetched = fetch_engine_url(*client, "katex", url, font, number);
      // A body that fails the check becomes an error here, so it is logged below and the next
      // mirror is tried.
      if (fetched && !engine_file_verified(font, *fetched))
        fetched = std::unexpected(std::string(kContentCheckFailed));
      if (fetched) {
        body = std::move(*fetched);
        break;
      }
      fmt::print(stderr, "[KaTeX] 字体下载失败 ({}): {}\n", url, fetched.error());
    }
    if (!body) {
      fmt::print(stderr, "[KaTeX] 字体全部镜像均失败: {}\n", font);
      continue;
    }
    engine_progress_writing("katex");
    if (auto stored = store_engine_file(path, *body); !stored) {
      fmt::print(stderr, "[KaTeX] 字体写入失败: {} - {}\n", font, stored.error());
    } else {
      fmt::print(stderr, "[KaTeX] 字体缓存: {} ({} bytes)\n", font, body->size());
    }
  }
  fmt::print(stderr, "[KaTeX] 字体下载完成\n");
  engine_progress_done("katex");
}

}  // namespace quelto
