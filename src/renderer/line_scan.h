#pragma once
// Line-level helpers shared by the footnote pass and the source-line marker pass. Both work line
// by line and must agree on what a line, a code fence and a list item's content column are.
#include <string.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

// Lines split at line feeds; a carriage return before the feed goes with it; a final line feed
// does not start another, empty line. Read one at a time, so a large text needs no list of them.
class SourceLineCursor {
 public:
  explicit SourceLineCursor(std::string_view text) : text_(text) {}

  std::optional<std::string_view> next() {
    if (start_ >= text_.size()) return std::nullopt;
    const std::size_t start = start_;
    const void* feed = memchr(text_.data() + start, '\n', text_.size() - start);
    if (feed == nullptr) {
      start_ = text_.size();
      return text_.substr(start);
    }
    std::size_t end = static_cast<const char*>(feed) - text_.data();
    start_ = end + 1;
    if (end > start && text_[end - 1] == '\r') --end;
    return text_.substr(start, end - start);
  }

  // Where the line after the one returned last begins.
  std::size_t offset() const { return start_; }

 private:
  std::string_view text_;
  std::size_t start_ = 0;
};

// The same lines as a list.
std::vector<std::string_view> split_source_lines(std::string_view text);

// Appends `text` without the carriage return of each "\r\n": the bytes of its lines joined by
// line feeds.
void append_without_carriage_returns(std::string& out, std::string_view text);

struct FenceState {
  bool open = false;
  char fence_char = '`';
  std::size_t fence_length = 3;
};

// Whether the start-trimmed line `s` is a fence line; opens or closes the fence in `state`.
bool track_code_fence(FenceState& state, std::string_view s);

// Byte column at which a list item's content begins.
std::size_t list_content_column(std::string_view line);

}  // namespace quelto
