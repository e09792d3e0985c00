#include "server/editor_api/task_box_flip.h"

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

 private:
  std::string_view file_;
  std::size_t width_ = 1;
  bool little_endian_ = true;
  std::size_t begin_ = 0;
};

bool is_blank(char32_t c) { return c == ' ' || c == '\t'; }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

// The unit of the box's mark when the line [from, to) is a task item.
std::optional<std::size_t> task_box_mark(const Units& units, std::size_t from, std::size_t to) {
  std::size_t at = from;
  while (at < to && is_blank(units.at(at))) ++at;
  if (at == to) return std::nullopt;
  const char32_t marker = units.at(at);
  if (marker == '-' || marker == '*' || marker == '+') {
    ++at;
  } else if (is_digit(marker)) {
    while (at < to && is_digit(units.at(at))) ++at;
    if (at == to || units.at(at) != '.') return std::nullopt;
    ++at;
  } else {
    return std::nullopt;
  }
  const std::size_t after_marker = at;
  while (at < to && is_blank(units.at(at))) ++at;
  if (at == after_marker || to - at < 3 || units.at(at) != '[' || units.at(at + 2) != ']') return std::nullopt;
  const char32_t mark = units.at(at + 1);
  if (mark != ' ' && mark != 'x' && mark != 'X') return std::nullopt;
  return at + 1;
}

}  // namespace

std::optional<FlippedTaskBox> flip_task_box(std::string_view file, const TaskBoxTarget& target) {
  const Units units(file);
  const std::uint64_t limit = target.count == 0 ? target.index + 1 : target.count;
  std::uint64_t found = 0;
  std::uint64_t line = 1;
  for (std::size_t start = units.begin(); start < units.end() && found < limit; ++line) {
    std::size_t stop = start;
    while (stop < units.end() && units.at(stop) != '\n') ++stop;
    const std::size_t next = stop < units.end() ? stop + 1 : stop;
    if (stop > start && units.at(stop - 1) == '\r') --stop;
    if (line >= target.line) {
      if (const auto mark = task_box_mark(units, start, stop)) {
        if (found++ == target.index) {
          FlippedTaskBox flipped{.bytes = std::string(file), .line = line};
          char& byte = flipped.bytes[units.ascii_byte(*mark)];
          byte = units.at(*mark) == ' ' ? 'x' : ' ';
          return flipped;
        }
      }
    }
    start = next;
  }
  return std::nullopt;
}

}  // namespace quelto
