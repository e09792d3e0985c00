// The optional map of code blocks written after the HTML: where each block's code text
// lies in the output, with its language, file name and marked lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render_output.h"

namespace qolm {

struct CodeBlockMapEntry {
  static constexpr std::size_t kMaxLanguageBytes = 63;
  static constexpr std::size_t kMaxFileNameBytes = 255;

  std::uint32_t s = 0;  // output offset where the code text begins
  std::uint32_t e = 0;  // output offset where it ends
  std::string language;
  std::string file_name;
  std::vector<std::uint32_t> marked_lines;
};

// Writes one NUL byte, then the entries as a JSON array.
void write_code_block_map(HtmlOutput& out, const std::vector<CodeBlockMapEntry>& entries);

// A JSON string literal; bytes of 0x80 and above pass unchanged.
void write_json_string(HtmlOutput& out, std::string_view text);

}  // namespace qolm
