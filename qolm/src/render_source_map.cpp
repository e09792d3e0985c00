#include "render_source_map.h"

namespace qolm {

void write_json_string(HtmlOutput& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.write('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so UTF-8 bytes from 0x80 up can't compare as negative and be taken for control
    // characters.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.write(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out.write("\\\""); break;
      case '\\': out.write("\\\\"); break;
      case '\n': out.write("\\n"); break;
      case '\r': out.write("\\r"); break;
      case '\t': out.write("\\t"); break;
      default: {
        const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.write(std::string_view(escaped, 6));
      }
    }
  }
  out.write(text.substr(run));
  out.write('"');
}

void write_code_block_map(HtmlOutput& out, const std::vector<CodeBlockMapEntry>& entries) {
  // The explicit length is needed: built from the literal alone, the view would stop at the NUL
  // and be empty.
  out.write(std::string_view("\0[", 2));
  bool first = true;
  for (const CodeBlockMapEntry& entry : entries) {
    if (!first) out.write(',');
    first = false;
    out.write("{\"s\":");
    out.write_unsigned(entry.s);
    out.write(",\"e\":");
    out.write_unsigned(entry.e);
    if (!entry.language.empty()) {
      out.write(",\"l\":");
      write_json_string(out, entry.language);
    }
    if (!entry.file_name.empty()) {
      out.write(",\"f\":");
      write_json_string(out, entry.file_name);
    }
    if (!entry.marked_lines.empty()) {
      out.write(",\"h\":[");
      for (std::size_t k = 0; k < entry.marked_lines.size(); ++k) {
        if (k > 0) out.write(',');
        out.write_unsigned(entry.marked_lines[k]);
      }
      out.write(']');
    }
    out.write('}');
  }
  out.write(']');
}

}  // namespace qolm
