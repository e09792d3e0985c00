#include <qolm.h>

#include <limits>

#include "renderer/render_pipeline.h"
#include "strings/utf8.h"
#include "util/huge_pages.h"

namespace quelto {
namespace {

void pass_piece(const char* data, std::uint32_t size, void* userdata) {
  (*static_cast<const std::function<void(std::string_view)>*>(userdata))(std::string_view(data, size));
}

}  // namespace

bool qolm_render_pieces(std::string_view text, bool hard_soft_breaks, std::uint32_t render_flags,
                        const std::function<void(std::string_view)>& take_piece) {
  // The engine takes a 32-bit size: a larger text cannot be handed over whole.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) return false;
  const std::uint32_t flags = kSystemParseFlags | (hard_soft_breaks ? ParseFlag::HardSoftBreaks : 0u);
  return markdown_to_html(text.data(), static_cast<std::uint32_t>(text.size()), pass_piece,
                          const_cast<std::function<void(std::string_view)>*>(&take_piece), flags, render_flags,
                          nullptr) == 0;
}

std::unexpected<std::string> engine_output_not_utf8(std::size_t offset) {
  return std::unexpected("qolm 输出非 UTF-8: invalid utf-8 sequence at byte " + std::to_string(offset));
}

RenderResult qolm_render(std::string_view text, bool hard_soft_breaks, std::uint32_t render_flags) {
  std::string html;
  // Room for the HTML (footnote contents here; the pipeline has its own buffer): a large buffer is only
  // reserved, its pages are touched as written.
  reserve_large(html, 2 * text.size() + 1024);
  Utf8Check utf8;
  const auto take_piece = [&](std::string_view piece) {
    utf8.feed(piece);
    html += piece;
  };
  if (!qolm_render_pieces(text, hard_soft_breaks, render_flags, take_piece)) {
    return std::unexpected(std::string(kEngineFailure));
  }
  if (const std::optional<std::size_t> invalid = utf8.finish()) return engine_output_not_utf8(*invalid);
  return html;
}

}  // namespace quelto
