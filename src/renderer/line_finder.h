#pragma once
// Finding the few lines of a large text that matter to a pass without visiting every line: each
// kind of line sought begins with a byte that memchr can find.
#include <cstddef>
#include <string_view>

namespace quelto {

// One line: `text` as the line passes see it (the carriage returns before the line feed removed),
// `feed` the position of its line feed or the text's end.
struct TextLine {
  std::string_view text;
  std::size_t start;
  std::size_t feed;

  std::size_t next_start() const { return feed + 1; }
};

// The line that starts at `start`.
TextLine line_at(std::string_view text, std::size_t start);

// The start of the first line at or after the line start `from` that begins with `prefix`; npos
// when there is none.
std::size_t find_line_beginning_with(std::string_view text, std::size_t from, std::string_view prefix);

// The start of the first line at or after the line start `from` whose first character that is not
// white space is `mark`; npos when there is none.
std::size_t find_line_led_by(std::string_view text, std::size_t from, char mark);

// One of the searches above asked with line starts that never go back: an answer is kept until the
// position passes it, so the text is searched once over.
class LineSearch {
 public:
  using Find = std::size_t (*)(std::string_view text, std::size_t from);

  LineSearch(std::string_view text, Find find) : text_(text), find_(find) {}

  std::size_t next(std::size_t from);

 private:
  std::string_view text_;
  Find find_;
  std::size_t searched_from_ = std::string_view::npos;
  std::size_t found_ = std::string_view::npos;
};

}  // namespace quelto
