// Feeds arbitrary bytes to markdown_to_html, with arbitrary parser and renderer flags, and to
// the repair pass: neither may fail on any input, the code-block map closes its array, and
// the repair pass hands over its non-empty result exactly once.
#include <qolm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/render_to_string.h"

using qolm::testing::collect_output;
using Collected = qolm::testing::OutputCollector;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint32_t parser_flags;
  uint32_t render_flags;
  std::memcpy(&parser_flags, data, 4);
  std::memcpy(&render_flags, data + 4, 4);
  render_flags &= ~static_cast<uint32_t>(RenderFlag::Debug);  // keeps the run quiet
  // A copy of exactly the text, so that any read past its end is caught.
  const std::vector<char> text(data + 8, data + size);
  const auto text_size = static_cast<uint32_t>(text.size());

  Collected html;
  const HtmlRenderOptions options{"Fuzz <title>", "a&b.css"};
  const HtmlRenderOptions* chosen = (render_flags & 0x80000000u) ? &options : nullptr;
  if (markdown_to_html(text.data(), text_size, collect_output, &html, parser_flags, render_flags, chosen) != 0) std::abort();
  if ((render_flags & RenderFlag::SourceMap) && (html.text.empty() || html.text.back() != ']')) std::abort();

  Collected repaired;
  if (markdown_repair_partial(text.data(), text_size, collect_output, &repaired) != 0) std::abort();
  if (repaired.calls > 1 || (repaired.calls == 1 && repaired.text.empty())) std::abort();
  return 0;
}
