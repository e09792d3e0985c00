#include "render_output.h"

#include <array>
#include <charconv>

#include "byte_mask.h"

namespace qolm {
namespace {

struct ByteClasses {
  std::array<bool, 256> url_safe{};
};

constexpr ByteClasses make_byte_classes() {
  ByteClasses classes;
  for (int c = 0; c < 256; ++c) {
    classes.url_safe[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  for (unsigned char c : std::string_view("~-_.+!*(),%#@?=;:/,+$")) classes.url_safe[c] = true;
  return classes;
}

constexpr ByteClasses kByteClasses = make_byte_classes();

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
  // Text is mostly free of special bytes: sixteen are tested at once.
  scan_bytes<'"', '&', '<', '>', '\0'>(data, 0, size, [&](std::size_t i) {
    buffer_.append(data + run, i - run);
    buffer_.append(html_reference(data[i]));
    run = i + 1;
    return false;
  });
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
