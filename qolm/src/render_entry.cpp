// The C entry points of the renderer and of the repair pass.
#include <new>
#include <string>
#include <string_view>

#include "qolm.h"
#include "render_html.h"
#include "repair.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view input(const char* text, uint32_t size) {
  // Null text counts as empty whatever size is given.
  return text == nullptr ? std::string_view() : std::string_view(text, size);
}

}  // namespace

extern "C" int markdown_repair_partial(const char* text, uint32_t size, MarkdownOutput output, void* userdata) {
  try {
    const std::string repaired = qolm::repair_partial_markdown(input(text, size));
    // An empty result makes no call to `output` and still returns 0.
    if (!repaired.empty()) output(repaired.data(), static_cast<uint32_t>(repaired.size()), userdata);
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

extern "C" int markdown_to_html(const char* text, uint32_t size, MarkdownOutput output, void* userdata,
                                uint32_t parser_flags, uint32_t render_flags, const HtmlRenderOptions* options) {
  std::string_view source = input(text, size);
  try {
    if (render_flags & RenderFlag::RepairPartial) {
      const std::string repaired = qolm::repair_partial_markdown(source);
      // The repaired text goes through this function once more with the repair flag cleared, which
      // ends the recursion after one step. `repaired` outlives that call, so views into it stay
      // valid throughout. A byte order mark is handled in the second pass.
      return markdown_to_html(repaired.data(), static_cast<uint32_t>(repaired.size()), output, userdata,
                              parser_flags, render_flags & ~RenderFlag::RepairPartial, options);
    }
    if ((render_flags & RenderFlag::SkipBom) && source.starts_with(kByteOrderMark)) {
      source.remove_prefix(kByteOrderMark.size());
    }
    qolm::HtmlOutput out(output, userdata);
    qolm::HtmlRenderer renderer(out, render_flags, options);
    const int result = renderer.render(source, parser_flags);
    // The map can be written only after rendering, when each code block's positions are known, and
    // a failed parse gets none. The flush runs for both results.
    if (result == 0 && (render_flags & RenderFlag::SourceMap)) qolm::write_code_block_map(out, renderer.code_blocks());
    out.flush();
    return result;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}
