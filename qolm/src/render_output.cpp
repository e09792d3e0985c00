#include "render_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace qolm {
namespace {

struct ByteClasses {
  std::array<bool, 256> html_special{};
  std::array<bool, 256> url_safe{};
};

constexpr ByteClasses make_byte_classes() {
  ByteClasses classes;
  for (unsigned char c : std::string_view("\"&<>\0", 5)) classes.html_special[c] = true;
  for (int c = 0; c < 256; ++c) {
    classes.url_safe[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  for (unsigned char c : std::string_view("~-_.+!*(),%#@?=;:/,+$")) classes.url_safe[c] = true;
  return classes;
}

constexpr ByteClasses kByteClasses = make_byte_classes();

// Whether any of the eight bytes of `word` needs HTML escaping (`"`, `&`, `<`, `>`, NUL):
// text is mostly free of them, so it is tested a word at a time.
bool word_needs_html_escape(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  auto has_zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  return has_zero_byte(word) | has_zero_byte(word ^ (kOnes * '"')) | has_zero_byte(word ^ (kOnes * '&')) |
         has_zero_byte(word ^ (kOnes * '<')) | has_zero_byte(word ^ (kOnes * '>'));
}

std::string_view html_reference(char c) {
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return {};  // NUL: dropped
  }
}

}  // namespace

HtmlOutput::HtmlOutput(MarkdownOutput callback, void* userdata) : callback_(callback), userdata_(userdata) {
  buffer_.reserve(kFlushThreshold + kFlushThreshold / 2);
}

void HtmlOutput::write(std::string_view bytes) {
  buffer_.append(bytes);
  flush_if_full();
}

void HtmlOutput::write(char byte) {
  buffer_.push_back(byte);
  flush_if_full();
}

void HtmlOutput::write_unsigned(std::uint64_t value) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void HtmlOutput::write_quoted(std::string_view opening, std::string_view value) {
  write(opening);
  write_escaped(value, Escape::Html);
  write('"');
}

void HtmlOutput::write_escaped(std::string_view bytes, Escape escape) {
  if (escape == Escape::Html) {
    write_html_escaped(bytes);
  } else {
    write_url_escaped(bytes);
  }
  flush_if_full();
}

void HtmlOutput::write_html_escaped(std::string_view bytes) {
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < size) {
    std::uint64_t word = 0;
    for (; i + sizeof word <= size; i += sizeof word) {
      std::memcpy(&word, data + i, sizeof word);
      if (word_needs_html_escape(word)) break;
    }
    // Byte by byte through the word that holds a special byte (or the short tail).
    for (const std::size_t end = std::min(i + sizeof word, size); i < end; ++i) {
      if (!kByteClasses.html_special[static_cast<unsigned char>(data[i])]) continue;
      buffer_.append(data + run, i - run);
      buffer_.append(html_reference(data[i]));
      run = i + 1;
    }
  }
  buffer_.append(data + run, size - run);
}

void HtmlOutput::write_url_escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t run = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (kByteClasses.url_safe[c]) continue;
    buffer_.append(bytes.data() + run, i - run);
    if (c == '&') {
      buffer_.append("&amp;");
    } else {
      const char escaped[3] = {'%', kHex[c >> 4], kHex[c & 0xF]};
      buffer_.append(escaped, 3);
    }
    run = i + 1;
  }
  buffer_.append(bytes.data() + run, bytes.size() - run);
}

void HtmlOutput::flush() {
  if (callback_ == nullptr || buffer_.empty()) return;
  callback_(buffer_.data(), static_cast<std::uint32_t>(buffer_.size()), userdata_);
  flushed_ += buffer_.size();
  buffer_.clear();
}

}  // namespace qolm
