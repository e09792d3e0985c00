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

// Lines split at line feeds; the carriage returns before a feed go with it (a text converted twice
// to Windows line ends has "\r\r\n"); a final line feed does not start another, empty line. Read one at a time, so a large text needs no list of them.
class SourceLineCursor {
 public:
  explicit SourceLineCursor(std::string_view text) : text_(text) {}

  std::optional<std::string_view> next() {
    if (start_ >= text_.size()) return std::nullopt;
    const std::size_t start = start_;
    if (text_[start] == '\n') {  // an empty line: no search (a third of most documents' lines)
      start_ = start + 1;
      return text_.substr(start, 0);
    }
    const void* feed = memchr(text_.data() + start, '\n', text_.size() - start);
    if (feed == nullptr) {
      start_ = text_.size();
      return text_.substr(start);
    }
    std::size_t end = static_cast<const char*>(feed) - text_.data();
    start_ = end + 1;
    if (end > start && text_[end - 1] == '\r') {
      carriage_returns_ = true;
      while (end > start && text_[end - 1] == '\r') --end;
    }
    return text_.substr(start, end - start);
  }

  // Where the line after the one returned last begins.
  std::size_t offset() const { return start_; }

  // Whether a line returned so far ended in carriage returns.
  bool carriage_returns() const { return carriage_returns_; }

 private:
  std::string_view text_;
  std::size_t start_ = 0;
  bool carriage_returns_ = false;
};

// The same lines as a list.
std::vector<std::string_view> split_source_lines(std::string_view text);

// A copy of a text built run by run, without the carriage returns before each line feed (so its lines
// are those of the cursor, joined by line feeds); parts can be left out and text inserted between runs.
// The runs are copied whole until the cursor meets the first carriage return at a line end: most
// texts have none, and a search for one would be a pass over the whole text.
class TextCopy {
 public:
  TextCopy(std::string_view text, std::size_t capacity) : text_(text) { out_.reserve(capacity); }

  // From now on runs may hold carriage returns at line ends (the cursor has met one in the lines
  // before the next run's end).
  void expect_carriage_returns() { crlf_ = true; }

  // Appends the text from where the last run or skip ended up to `end`.
  void copy_to(std::size_t end);
  // Leaves the text up to `end` out.
  void skip_to(std::size_t end) { copied_ = end; }
  void insert(std::string_view extra) { out_.append(extra); }

  std::string take() { return std::move(out_); }

 private:
  std::string_view text_;
  bool crlf_ = false;
  std::string out_;
  std::size_t copied_ = 0;
};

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
