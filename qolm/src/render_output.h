// The renderer's output: a buffer grown geometrically and handed to the caller's output
// callback in large pieces, with the escapers that write into it. Without a callback it
// only collects (a component start tag is built this way before it is written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "qolm.h"

namespace qolm {

// How text placed into the output is escaped.
enum class Escape {
  Html,  // `"`, `&`, `<`, `>` as references; NUL bytes dropped
  Url,   // URL-safe bytes as they are, `&` as "&amp;", every other byte as %XX
};

class HtmlOutput {
 public:
  HtmlOutput() = default;
  HtmlOutput(MarkdownOutput callback, void* userdata);
  HtmlOutput(const HtmlOutput&) = delete;
  HtmlOutput& operator=(const HtmlOutput&) = delete;

  void write(std::string_view bytes) {
    append(bytes.data(), bytes.size());
    flush_if_full();
  }
  void write(char byte) {
    *room(1) = byte;
    ++size_;
    flush_if_full();
  }
  void write_escaped(std::string_view bytes, Escape escape);
  void write_unsigned(std::uint64_t value);

  // `opening` such as ` title="`, then the HTML-escaped value and the closing quote.
  void write_quoted(std::string_view opening, std::string_view value);

  // Bytes written since the start of the call, for the code-block map.
  std::uint32_t written() const { return static_cast<std::uint32_t>(flushed_ + size_); }

  // Hands everything buffered to the callback.
  void flush();

  // What a collecting output holds.
  std::string_view text() const { return {bytes_.get(), size_}; }
  void clear() { size_ = 0; }

 private:
  void write_html_escaped(std::string_view bytes);
  void write_url_escaped(std::string_view bytes);
  void flush_if_full() {
    if (size_ >= kFlushThreshold && callback_ != nullptr) flush();
  }
  // Room for `count` more bytes, where the next bytes go; they count once size_ moves past them.
  char* room(std::size_t count) {
    if (capacity_ - size_ < count) grow(count);
    return bytes_.get() + size_;
  }
  void append(const char* data, std::size_t count) {
    if (count == 0) return;
    std::memcpy(room(count), data, count);
    size_ += count;
  }
  void grow(std::size_t count);

  static constexpr std::size_t kFlushThreshold = 64 * 1024;

  MarkdownOutput callback_ = nullptr;
  void* userdata_ = nullptr;
  // The buffer: written bytes are appended straight into it, with one check of the room per write.
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::uint64_t flushed_ = 0;
};

}  // namespace qolm
