#include <qolm.h>

#include <limits>

#include "renderer/render_pipeline.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

void append_output(const char* data, std::uint32_t size, void* userdata) {
  static_cast<std::string*>(userdata)->append(data, size);
}

}  // namespace

RenderResult qolm_render(std::string_view text, bool hard_soft_breaks, std::uint32_t render_flags) {
  // The engine takes a 32-bit size: a larger text cannot be handed over whole.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) return std::unexpected("qolm 渲染失败");
  std::string html;
  // Room for the HTML and for what the pipeline's passes add to it in place (attributes, footnote
  // links and section, chunk divs): a large buffer is only reserved, its pages are touched as written.
  html.reserve(2 * text.size() + 1024);
  const std::uint32_t flags = kSystemParseFlags | (hard_soft_breaks ? kHardSoftBreaksFlag : 0);
  if (markdown_to_html(text.data(), static_cast<std::uint32_t>(text.size()), append_output, &html, flags,
                       render_flags, nullptr) != 0) {
    return std::unexpected("qolm 渲染失败");
  }
  if (const std::size_t valid = valid_utf8_prefix(html); valid != html.size()) {
    return std::unexpected("qolm 输出非 UTF-8: invalid utf-8 sequence at byte " + std::to_string(valid));
  }
  return html;
}

}  // namespace quelto
