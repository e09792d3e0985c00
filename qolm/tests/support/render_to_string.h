// Test support: the output of markdown_to_html and markdown_repair_partial collected into one
// string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qolm.h"

namespace qolm::testing {

// Pass `collect_output` with a pointer to an OutputCollector as the output callback.
struct OutputCollector {
  std::string text;
  int calls = 0;
};

inline void collect_output(const char* data, uint32_t size, void* userdata) {
  auto* collector = static_cast<OutputCollector*>(userdata);
  collector->text.append(data, size);
  ++collector->calls;
}

struct RenderResult {
  int status = 0;
  std::string html;
};

inline RenderResult render_to_string(std::string_view markdown, uint32_t parser_flags, uint32_t render_flags,
                                     const HtmlRenderOptions* options = nullptr) {
  RenderResult result;
  result.status = markdown_to_html(
      markdown.data(), static_cast<uint32_t>(markdown.size()),
      [](const char* data, uint32_t size, void* userdata) { static_cast<std::string*>(userdata)->append(data, size); },
      &result.html, parser_flags, render_flags, options);
  return result;
}

}  // namespace qolm::testing
