#pragma once
// Flipping one task box of a Markdown list in a file's own bytes: the marker character is the only
// byte (or UTF-16 unit) that changes, so the encoding, a byte-order mark, the line ends and every
// other byte of the file stay exactly as they were.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// The clicked box as the page knows it: the block that holds it and its place among the block's boxes.
struct TaskBoxTarget {
  std::uint64_t line = 0;       // 1-based first line of the block; 0 and 1 start at the top
  std::uint64_t index = 0;      // 0-based number of the task item to flip, counted from `line` on
  std::uint64_t count = 0;      // task items the search may pass; 0 means index + 1
  std::uint64_t last_line = 0;  // the block's last line, past which the search never goes; 0: none
};

struct FlippedTaskBox {
  std::string bytes;       // the whole file with the box flipped
  std::uint64_t line = 0;  // 1-based line of the flipped item
};

// A task item is a line of optional spaces and tabs, a marker ("-", "*", "+", or digits and "." or
// ")"), at least one space or tab, then "[ ]", "[x]" or "[X]"; before it may stand what holds it on
// the same line: quote markers (">") and list markers, each with the spaces after it. Lines of fenced
// code are no task items. A box holding a space gets "x"; "x" and "X" become a space. Nothing when no
// task item matches. Files that begin with a UTF-16 byte-order mark are read in 16-bit units; every
// other file in bytes (UTF-8, GB18030 and the single-byte encodings keep ASCII as ASCII, and no
// multi-byte character of theirs holds a line feed).
std::optional<FlippedTaskBox> flip_task_box(std::string_view file, const TaskBoxTarget& target);

}  // namespace quelto
