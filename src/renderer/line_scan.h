#pragma once
// Line-level helpers shared by the footnote pass and the source-line marker pass. Both work line
// by line and must agree on what a line, a code fence and a list item's content column are.
#include <bit>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelto {

// Lines split at line feeds; the carriage returns before a feed go with it (a text converted twice
// to Windows line ends has "\r\r\n"); a final line feed does not start another, empty line. Read
// one at a time, so a large text needs no list of them. On the way the cursor notes whether the
// text holds "<" or "!", which raw HTML and embeds begin with: a text read to its end without either
// needs no search for them.
class SourceLineCursor {
 public:
  explicit SourceLineCursor(std::string_view text) : text_(text) {}

  std::optional<std::string_view> next() {
    if (start_ >= text_.size()) return std::nullopt;
    const std::size_t start = start_;
    pipe_ = 0;
    if (text_[start] == '\n') {  // an empty line: no search (a third of most documents' lines)
      start_ = start + 1;
      return text_.substr(start, 0);
    }
    std::size_t end = line_feed_from(start);
    if (end == text_.size()) {
      start_ = text_.size();
      return text_.substr(start);
    }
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

  // Whether the lines returned so far, and perhaps a few bytes after them, hold "<" or "!".
  bool less_than_or_exclamation() const { return marks_ != 0; }

  // Whether the line returned last holds "|".
  bool pipe() const { return pipe_ != 0; }

 private:
  // Offset of the first line feed at or after `from`, or the text's size; notes "<" and "!" in every
  // byte compared, and "|" in the bytes before the line feed.
  std::size_t line_feed_from(std::size_t from) {
    const char* const data = text_.data();
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i less_than = _mm_set1_epi8('<');
    const __m128i exclamation = _mm_set1_epi8('!');
    const __m128i pipe = _mm_set1_epi8('|');
    for (; from + 16 <= text_.size(); from += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
      marks_ |= static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, less_than), _mm_cmpeq_epi8(bytes, exclamation))));
      const auto pipes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pipe)));
      const auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
      if (feeds != 0) {
        pipe_ |= pipes & ((feeds & -feeds) - 1);  // the pipes before the first line feed
        return from + static_cast<std::size_t>(std::countr_zero(feeds));
      }
      pipe_ |= pipes;
    }
#endif
    for (; from < text_.size(); ++from) {
      if (data[from] == '\n') return from;
      marks_ |= static_cast<unsigned>(data[from] == '<' || data[from] == '!');
      pipe_ |= static_cast<unsigned>(data[from] == '|');
    }
    return text_.size();
  }

  std::string_view text_;
  std::size_t start_ = 0;
  bool carriage_returns_ = false;
  unsigned marks_ = 0;  // not 0 once a "<" or "!" was seen
  unsigned pipe_ = 0;   // not 0 when the line returned last holds a "|"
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
