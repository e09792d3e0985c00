#include "render_output.h"

#include <array>
#include <bit>
#include <charconv>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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

bool needs_html_escape(char c) { return kByteClasses.html_special[static_cast<unsigned char>(c)]; }

// Bit k set when data[k] needs HTML escaping (`"`, `&`, `<`, `>`, NUL), for the 16 bytes at
// `data`: text is tested sixteen bytes at a time and then costs one step per special byte.
unsigned html_special_mask16(const char* data) {
#if defined(__SSE2__) || defined(_M_X64)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
  const __m128i hits = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))),
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('>'))),
                   _mm_cmpeq_epi8(v, _mm_setzero_si128())));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
#else
  unsigned mask = 0;
  for (unsigned k = 0; k < 16; ++k) mask |= static_cast<unsigned>(needs_html_escape(data[k])) << k;
  return mask;
#endif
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
  auto escape_at = [&](std::size_t i) {
    buffer_.append(data + run, i - run);
    buffer_.append(html_reference(data[i]));
    run = i + 1;
  };
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    for (unsigned mask = html_special_mask16(data + i); mask != 0; mask &= mask - 1) {
      escape_at(i + static_cast<std::size_t>(std::countr_zero(mask)));
    }
  }
  for (; i < size; ++i) {
    if (needs_html_escape(data[i])) escape_at(i);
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
