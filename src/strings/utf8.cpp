#include "strings/utf8.h"

#include <cstdint>
#include <cstring>

namespace quelto {
namespace {

constexpr std::size_t kWord = sizeof(std::uint64_t);

// Whether the eight bytes at `at` are all ASCII.
bool ascii_word_at(std::string_view text, std::size_t at) {
  std::uint64_t word;
  std::memcpy(&word, text.data() + at, kWord);
  return (word & 0x8080808080808080ull) == 0;
}

// Length of the well-formed sequence at the start of `s`; 0 when it is not one, with
// `maximal_subpart` set to the bytes that one U+FFFD replaces.
std::size_t sequence_length(std::string_view s, std::size_t& maximal_subpart) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  maximal_subpart = 1;
  if (b0 < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return 0;
    maximal_subpart = i + 1;
  }
  return length;
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Eight ASCII bytes at a time: rendered HTML is mostly ASCII.
    if (i + kWord <= text.size() && ascii_word_at(text, i)) {
      i += kWord;
      continue;
    }
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t ignored;
    const std::size_t length = sequence_length(text.substr(i), ignored);
    if (length == 0) return i;
    i += length;
  }
  return i;
}

void Utf8Check::feed(std::string_view piece) {
  const std::size_t piece_start = fed_;
  fed_ += piece.size();
  if (invalid_at_) return;
  if (!cut_sequence_.empty()) {
    // The cut sequence is completed by the piece's first bytes, or still cut off.
    const std::size_t carried = cut_sequence_.size();
    cut_sequence_.append(piece.substr(0, 4 - carried));
    std::size_t reached;
    const std::size_t length = sequence_length(cut_sequence_, reached);
    if (length == 0) {
      if (reached == cut_sequence_.size()) return;  // still cut off: the piece was that short
      invalid_at_ = piece_start - carried;
      return;
    }
    piece.remove_prefix(length - carried);
    cut_sequence_.clear();
  }
  const std::size_t valid = valid_utf8_prefix(piece);
  if (valid == piece.size()) return;
  std::size_t reached;
  const std::string_view rest = piece.substr(valid);
  if (sequence_length(rest, reached) == 0 && reached == rest.size()) {
    cut_sequence_ = rest;  // well formed as far as it goes
  } else {
    invalid_at_ = fed_ - rest.size();
  }
}

std::optional<std::size_t> Utf8Check::finish() const {
  if (!invalid_at_ && !cut_sequence_.empty()) return fed_ - cut_sequence_.size();
  return invalid_at_;
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t valid = valid_utf8_prefix(text);
    out.append(text.substr(0, valid));
    text.remove_prefix(valid);
    if (text.empty()) break;
    std::size_t subpart;
    sequence_length(text, subpart);
    out.append("\xEF\xBF\xBD");
    text.remove_prefix(subpart);
  }
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  const auto put = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

std::string_view first_characters(std::string_view utf8, std::size_t count) {
  std::size_t end = 0;
  for (; end < utf8.size(); ++end) {
    // Every byte that is not a continuation byte begins a character.
    if ((static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80 && count-- == 0) break;
  }
  return utf8.substr(0, end);
}

}  // namespace quelto
