/*
 * Buffers output bytes and escapes text for HTML or URLs on the way in. The escapers copy runs of
 * ordinary bytes whole and append a replacement only where a byte needs one. Public writes end
 * with a threshold check, so with a callback the buffer empties in large pieces, while without one
 * it grows and keeps everything until cleared. The count of flushed bytes carries on across
 * flushes, which keeps output offsets continuous.
 */
#include "render_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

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
  // '%' counts as safe, so an escape already present, such as %20, passes unchanged instead of
  // becoming %2520. '&' is left out because it needs its own reference.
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
  // A write starts with at most 65535 bytes buffered, so one adding up to 32768 fits these 98304
  // without growing.
  grow(kFlushThreshold + kFlushThreshold / 2);
}

void HtmlOutput::grow(std::size_t count) {
  const std::size_t capacity = std::max(size_ + count, capacity_ * 2);
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
}

void HtmlOutput::write_unsigned(std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so the conversion can't run out of room.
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
  // Checked once after the whole value, so a long value grows the buffer rather than being split
  // between callbacks.
  flush_if_full();
}

void HtmlOutput::write_html_escaped(std::string_view bytes) {
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t run = 0;
  // Text is mostly free of special bytes: sixteen are tested at once.
  scan_bytes<'"', '&', '<', '>', '\0'>(data, 0, size, [&](std::size_t i) {
    append(data + run, i - run);
    const std::string_view reference = html_reference(data[i]);
    append(reference.data(), reference.size());
    run = i + 1;
    return false;
  });
  append(data + run, size - run);
}

void HtmlOutput::write_url_escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t run = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (kByteClasses.url_safe[c]) continue;
    append(bytes.data() + run, i - run);
    if (c == '&') {
      append("&amp;", 5);
    } else {
      const char escaped[3] = {'%', kHex[c >> 4], kHex[c & 0xF]};
      append(escaped, 3);
    }
    run = i + 1;
  }
  append(bytes.data() + run, bytes.size() - run);
}

void HtmlOutput::flush() {
  if (callback_ == nullptr || size_ == 0) return;
  callback_(bytes_.get(), static_cast<std::uint32_t>(size_), userdata_);
  flushed_ += size_;
  size_ = 0;
}

}  // namespace qolm
