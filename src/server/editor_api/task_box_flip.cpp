#include "server/editor_api/task_box_flip.h"

#include "renderer/line_scan.h"

namespace quelto {
namespace {

// The file as a sequence of code units: bytes, or 16-bit units in either byte order.
class Units {
 public:
  explicit Units(std::string_view file) : file_(file) {
    if (file.starts_with("\xFF\xFE")) {
      width_ = 2, little_endian_ = true, begin_ = 1;
    } else if (file.starts_with("\xFE\xFF")) {
      width_ = 2, little_endian_ = false, begin_ = 1;
    } else if (file.starts_with("\xEF\xBB\xBF")) {
      begin_ = 3;  // a UTF-8 byte-order mark is not part of the first line
    }
  }

  std::size_t begin() const { return begin_; }
  std::size_t end() const { return file_.size() / width_; }
  char32_t at(std::size_t unit) const {
    if (width_ == 1) return static_cast<unsigned char>(file_[unit]);
    const auto first = static_cast<unsigned char>(file_[2 * unit]);
    const auto second = static_cast<unsigned char>(file_[2 * unit + 1]);
    return little_endian_ ? first | (second << 8) : (first << 8) | second;
  }
  // The byte that holds the unit's ASCII value.
  std::size_t ascii_byte(std::size_t unit) const {
    return width_ == 1 ? unit : 2 * unit + (little_endian_ ? 0 : 1);
  }
  // The units [from, to) as bytes, every unit beyond ASCII as one byte that is none.
  std::string ascii(std::size_t from, std::size_t to) const {
    std::string text;
    text.reserve(to - from);
    for (std::size_t unit = from; unit < to; ++unit) text.push_back(at(unit) < 0x80 ? static_cast<char>(at(unit)) : '\x80');
    return text;
  }

 private:
  std::string_view file_;
  std::size_t width_ = 1;
  bool little_endian_ = true;
  std::size_t begin_ = 0;
};

bool is_blank(char32_t c) { return c == ' ' || c == '\t'; }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

// One line as a task search sees it.
struct LineShape {
  std::size_t content = 0;          // where the line's content starts behind its quote and list markers
  std::optional<std::size_t> mark;  // the unit of the box's mark, for a task item
};

// The end of a list marker at `at`: "-", "*", "+", or digits and "." or ")" (the page draws both as
// ordered lists). Nothing when none stands there.
std::optional<std::size_t> list_marker_end(const Units& units, std::size_t at, std::size_t to) {
  if (at == to) return std::nullopt;
  const char32_t marker = units.at(at);
  if (marker == '-' || marker == '*' || marker == '+') return at + 1;
  if (!is_digit(marker)) return std::nullopt;
  while (at < to && is_digit(units.at(at))) ++at;
  if (at == to || (units.at(at) != '.' && units.at(at) != ')')) return std::nullopt;
  return at + 1;
}

// Reads the containers that open on the line [from, to) (quotes and list items, in any nesting)
// until a task box, or the content that is no container.
LineShape line_shape(const Units& units, std::size_t from, std::size_t to) {
  std::size_t at = from;
  for (;;) {
    while (at < to && is_blank(units.at(at))) ++at;
    if (at < to && units.at(at) == '>') {
      ++at;
      continue;
    }
    const auto marker_end = list_marker_end(units, at, to);
    if (!marker_end) return {.content = at};
    std::size_t after = *marker_end;
    while (after < to && is_blank(units.at(after))) ++after;
    if (after == *marker_end && after < to) return {.content = at};  // "-[ ]", "1.5": no marker
    if (to - after >= 3 && units.at(after) == '[' && units.at(after + 2) == ']') {
      const char32_t mark = units.at(after + 1);
      if (mark == ' ' || mark == 'x' || mark == 'X') return {.content = after, .mark = after + 1};
    }
    at = after;
  }
}

}  // namespace

std::optional<FlippedTaskBox> flip_task_box(std::string_view file, const TaskBoxTarget& target) {
  const Units units(file);
  const std::uint64_t limit = target.count == 0 ? target.index + 1 : target.count;
  std::uint64_t found = 0;
  std::uint64_t line = 1;
  FenceState fence;
  for (std::size_t start = units.begin(); start < units.end() && found < limit; ++line) {
    if (target.last_line != 0 && line > target.last_line) break;
    std::size_t stop = start;
    while (stop < units.end() && units.at(stop) != '\n') ++stop;
    const std::size_t next = stop < units.end() ? stop + 1 : stop;
    if (stop > start && units.at(stop - 1) == '\r') --stop;
    if (line >= target.line) {
      const LineShape shape = line_shape(units, start, stop);
      const bool in_code = fence.open;
      const bool fence_line = track_code_fence(fence, units.ascii(shape.content, stop));
      if (shape.mark && !in_code && !fence_line && found++ == target.index) {
        FlippedTaskBox flipped{.bytes = std::string(file), .line = line};
        char& byte = flipped.bytes[units.ascii_byte(*shape.mark)];
        byte = units.at(*shape.mark) == ' ' ? 'x' : ' ';
        return flipped;
      }
    }
    start = next;
  }
  return std::nullopt;
}

}  // namespace quelto
