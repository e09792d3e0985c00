// Feeds arbitrary bytes to markdown_to_html, with arbitrary parser and renderer flags, and to
// the repair pass: neither may fail on any input, the code-block map closes its array, and
// the repair pass hands over its non-empty result exactly once. Valid UTF-8 in gives valid UTF-8
// out, and with raw HTML off every tag the renderer writes is closed in order.
#include <qolm.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/render_to_string.h"

using qolm::testing::collect_output;
using Collected = qolm::testing::OutputCollector;

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the bounds of the second byte
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

bool is_void_element(std::string_view name) {
  static constexpr std::array<std::string_view, 13> kVoid = {"area", "base", "br",   "col",    "embed", "hr",  "img",
                                                             "input", "link", "meta", "source", "track", "wbr"};
  return std::find(kVoid.begin(), kVoid.end(), name) != kVoid.end();
}

// Every "<" the renderer writes starts a tag (text and attribute values escape theirs): start tags
// of non-void elements open, end tags close the innermost open one, and nothing stays open.
bool tags_balance(std::string_view html) {
  std::vector<std::string> open;
  for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    const size_t close = html.find('>', at);
    if (close == std::string_view::npos) return false;
    const std::string_view tag = html.substr(at + 1, close - at - 1);
    if (tag.starts_with('!')) continue;  // the doctype of a full document
    const bool end_tag = tag.starts_with('/');
    const std::string_view rest = end_tag ? tag.substr(1) : tag;
    std::string name(rest.substr(0, rest.find_first_of(" \t\n")));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!end_tag) {
      if (!is_void_element(name)) open.push_back(name);
    } else if (open.empty() || open.back() != name) {
      return false;
    } else {
      open.pop_back();
    }
  }
  return open.empty();
}

}  // namespace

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
  if (is_valid_utf8({text.data(), text.size()}) && !is_valid_utf8(html.text)) std::abort();
  const uint32_t raw_html_off = ParseFlag::NoHtmlBlocks | ParseFlag::NoInlineHtml;
  if ((parser_flags & raw_html_off) == raw_html_off) {
    const std::string_view page(html.text.data(), std::min(html.text.size(), html.text.find('\0')));
    if (!tags_balance(page)) std::abort();
  }

  Collected repaired;
  if (markdown_repair_partial(text.data(), text_size, collect_output, &repaired) != 0) std::abort();
  if (repaired.calls > 1 || (repaired.calls == 1 && repaired.text.empty())) std::abort();
  return 0;
}
