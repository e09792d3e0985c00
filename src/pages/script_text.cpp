#include "pages/script_text.h"

#include "strings/replace.h"

namespace quelto {

namespace {

constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";       // U+2028
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";  // U+2029

// Appends `text` with the two Unicode line terminators written as escapes and every other byte
// passed to `escape`, which appends the byte itself or its escape. Script parsers end a string
// literal at either terminator in older engines, so both are always escaped.
template <class Escape>
std::string escape_each(std::string_view text, Escape escape) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with(kLineSeparator)) {
      out += "\\u2028";
      i += 2;
    } else if (rest.starts_with(kParagraphSeparator)) {
      out += "\\u2029";
      i += 2;
    } else {
      escape(out, text[i]);
    }
  }
  return out;
}

}  // namespace

std::string js_string_escape(std::string_view text) {
  return escape_each(text, [](std::string& out, char c) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '<': out += "\\u003c"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  });
}

std::string json_for_script(std::string_view json) {
  return escape_each(json, [](std::string& out, char c) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out += c;
    }
  });
}

std::string style_element_text(std::string_view css) { return replaced_all(css, "</", "<\\/"); }

std::string css_string_escape(std::string_view text) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '<' || byte < 0x20 || byte == 0x7F) {
      // A line break would end the string and start a rule; "<" could close the style element.
      out += '\\';
      if (byte >= 0x10) out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string html_text_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace quelto
