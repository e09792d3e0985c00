#include "text_attribute.h"

#include "char_class.h"

namespace qolm {

size_t match_entity(std::string_view text, size_t pos) {
  size_t p = pos + 1;
  size_t min_length = 1;
  size_t max_length;
  bool (*accepts)(char);
  if (p < text.size() && text[p] == '#') {
    ++p;
    if (p < text.size() && (text[p] == 'x' || text[p] == 'X')) {
      ++p;
      max_length = 6;
      accepts = [](char c) { return is_hex_digit(c); };
    } else {
      max_length = 7;
      accepts = [](char c) { return is_ascii_digit(c); };
    }
  } else {
    if (p >= text.size() || !is_ascii_letter(text[p])) return 0;
    min_length = 2;
    max_length = 48;
    accepts = [](char c) { return is_ascii_alnum(c); };
  }
  const size_t begin = p;
  while (p < text.size() && p - begin < max_length && accepts(text[p])) ++p;
  if (p - begin < min_length || p >= text.size() || text[p] != ';') return 0;
  return p + 1 - pos;
}

TextAttribute AttributeStore::empty() {
  static constexpr uint32_t kNoParts[] = {0};
  return TextAttribute{nullptr, 0, nullptr, kNoParts};
}

TextAttribute AttributeStore::build(std::string_view raw, bool keep_escapes) {
  if (raw.empty()) return empty();
  Stored& out = stored_.emplace_back();
  out.data.reserve(raw.size());
  auto start_part = [&out](TextType kind) {
    if (out.kinds.empty() || out.kinds.back() != kind || kind != TextType::PlainText) {
      out.kinds.push_back(kind);
      out.starts.push_back(static_cast<uint32_t>(out.data.size()));
    }
  };
  size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '\\' && !keep_escapes && i + 1 < raw.size() && (is_ascii_punct(raw[i + 1]) || is_line_end(raw[i + 1]))) {
      start_part(TextType::PlainText);
      out.data += raw[i + 1];
      i += 2;
    } else if (c == '&' && match_entity(raw, i) != 0) {
      const size_t length = match_entity(raw, i);
      start_part(TextType::EntityRef);
      out.data.append(raw.substr(i, length));
      i += length;
    } else if (c == '\0') {
      start_part(TextType::NulChar);
      out.data += c;
      ++i;
    } else {
      start_part(TextType::PlainText);
      out.data += c;
      ++i;
    }
  }
  out.starts.push_back(static_cast<uint32_t>(out.data.size()));
  return TextAttribute{out.data.data(), static_cast<uint32_t>(out.data.size()), out.kinds.data(), out.starts.data()};
}

const char* AttributeStore::keep_string(std::string text) { return strings_.emplace_back(std::move(text)).c_str(); }

void AttributeStore::clear() {
  stored_.clear();
  strings_.clear();
}

}  // namespace qolm
