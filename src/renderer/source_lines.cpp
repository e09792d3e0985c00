#include "renderer/source_lines.h"

#include <charconv>
#include <limits>

#include "renderer/line_scan.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// "^#{1,6}\s+"
bool is_heading(std::string_view t) {
  const std::size_t hashes = std::min(t.find_first_not_of('#'), t.size());
  return hashes >= 1 && hashes <= 6 && leading_space_length(t.substr(hashes)) > 0;
}

// "^(---|\*\*\*|___)\s*$"
bool is_rule(std::string_view t) {
  if (t.size() < 3 || (t[0] != '-' && t[0] != '*' && t[0] != '_')) return false;
  if (t[1] != t[0] || t[2] != t[0]) return false;
  return trim_start_unicode(t.substr(3)).empty();
}

// Length of a list marker ("-", "*", "+" or digits and ".") at the start of t, or 0.
std::size_t list_marker_length(std::string_view t) {
  if (t.empty()) return 0;
  if (t[0] == '-' || t[0] == '*' || t[0] == '+') return 1;
  std::size_t digits = 0;
  while (digits < t.size() && is_ascii_digit(t[digits])) ++digits;
  return digits > 0 && digits < t.size() && t[digits] == '.' ? digits + 1 : 0;
}

// "^(\s*)([-*+]|\d+\.)\s+" on a trimmed line.
bool is_list_item(std::string_view t) {
  const std::size_t marker = list_marker_length(t);
  return marker > 0 && leading_space_length(t.substr(marker)) > 0;
}

// "^([-*+]|\d+\.)$": an empty list item.
bool is_bare_marker(std::string_view t) {
  const std::size_t marker = list_marker_length(t);
  return marker > 0 && marker == t.size();
}

bool contains(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

// Three or more "-" then only spaces, indented less than four columns: the front matter's fences.
bool is_front_matter_fence(std::string_view line) {
  const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
  if (indent >= 4) return false;
  const std::string_view rest = line.substr(indent);
  const std::size_t dashes = std::min(rest.find_first_not_of('-'), rest.size());
  return dashes >= 3 && rest.substr(dashes).find_first_not_of(' ') == std::string_view::npos;
}

// Index of the closing fence of leading front matter, or 0 when the text does not start with a
// closed front-matter block (an unclosed one is ordinary Markdown to the engine).
std::size_t front_matter_end(const std::vector<std::string_view>& lines) {
  if (lines.empty() || !is_front_matter_fence(lines[0])) return 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (is_front_matter_fence(lines[i])) return i;
  }
  return 0;
}

class MarkerWriter {
 public:
  MarkerWriter(std::int64_t line_base, std::size_t capacity) : line_base_(line_base) { out_.reserve(capacity); }

  void write_unchanged(std::string_view line) { append_line(line); }

  void write(std::int64_t i, std::string_view line) {
    const std::string_view s = trim_start_unicode(line);
    const std::string_view t = trim_end_unicode(s);
    const std::size_t indentation = line.size() - s.size();
    marked_ = false;

    if (in_comment_) {
      in_comment_ = !contains(t, "-->");
      return flow_opaque(i, line);
    }
    const bool fence_was_open = fence_.open;
    if (track_code_fence(fence_, s)) {
      if (!fence_was_open && !(in_list_ && indentation >= list_col_)) mark(i);
      return flow_opaque(i, line);
    }
    if (fence_.open) return flow_opaque(i, line);
    if (in_math_) {
      if (t == "$$" || t == "\\]") in_math_ = false;
      para_ = false;
      if (!t.empty()) last_ = i;
      return append_line(line);
    }
    if (t.starts_with("<!--")) {
      in_comment_ = !contains(t, "-->");
      return flow_opaque(i, line);
    }

    if (is_heading(t) || is_rule(t)) {
      const bool setext_underline = is_rule(t) && t[0] == '-' && para_;
      if (!setext_underline) mark(i);
      para_ = false;
      reset_from(t, false, false);
    } else {
      flow_line(i, t, indentation, line);
    }
    if (t == "$$" || t == "\\[") {
      in_math_ = true;
      para_ = false;
    }
    append_line(line);
  }

  std::string take() {
    if (!out_.empty()) out_.pop_back();  // no final line feed
    return std::move(out_);
  }

 private:
  void flow_line(std::int64_t i, std::string_view t, std::size_t indentation, std::string_view line) {
    const bool quote = t.starts_with('>');
    const bool digit = !t.empty() && is_ascii_digit(t[0]);
    bool item = para_ && digit && !in_list_ ? t.starts_with("1.") && is_list_item(t) : is_list_item(t);
    bool bare_item = false;
    if (!item && is_bare_marker(t) && (!para_ || in_list_)) item = bare_item = true;
    const bool table_row = !t.empty() && contains(t, "|") && !quote && !item;
    const bool list_body = !t.empty() && in_list_ && indentation >= list_col_;

    if (quote && !prev_quote_ && !list_body) mark(i);

    if (item) {
      const bool new_list = !in_list_ || (indentation <= list_indent_ && (digit != list_ordered_ || last_ < i - 1));
      if (new_list) {
        mark(i);
        list_col_ = list_content_column(line);
        in_list_ = true;
        list_indent_ = indentation;
        list_ordered_ = digit;
      } else {
        list_col_ = std::min(list_col_, list_content_column(line));
      }
    }

    if (table_row && !in_table_ && !list_body) {
      if (last_ != i - 1) {
        mark(i);
        in_table_ = true;
      } else {
        in_table_ = false;  // a table cannot interrupt the paragraph it follows
      }
    } else {
      in_table_ = in_table_ && table_row;
    }

    if (quote || item || table_row) {
      last_ = i;
      para_ = false;
    } else if (!t.empty()) {
      if (!list_body && last_ != i - 1) mark(i);
      last_ = i;
      para_ = true;
    } else {
      para_ = false;
    }

    prev_quote_ = quote;
    if (marked_) reset_from(t, quote, bare_item);
  }

  void reset_from(std::string_view t, bool quote, bool bare_item) {
    prev_quote_ = quote;
    in_list_ = is_list_item(t) || bare_item;
    in_table_ = !t.empty() && contains(t, "|") && !is_list_item(t) && !quote;
  }

  // Comment, fence and fenced-content lines: written as they are, ending any paragraph.
  void flow_opaque(std::int64_t i, std::string_view line) {
    para_ = false;
    last_ = i;
    append_line(line);
  }

  void mark(std::int64_t i) {
    if (marked_) return;
    marked_ = true;
    char number[24];
    const char* end = std::to_chars(number, number + sizeof number, line_base_ + 1 + i).ptr;
    out_.append("<!--__QUELTO_SL:").append(number, static_cast<std::size_t>(end - number)).append("__-->\n");
  }

  void append_line(std::string_view line) {
    out_.append(line);
    out_.push_back('\n');
  }

  std::int64_t line_base_;
  std::string out_;
  bool marked_ = false;
  bool in_comment_ = false;
  FenceState fence_;
  bool in_math_ = false;
  bool para_ = false;
  std::int64_t last_ = -2;
  bool in_list_ = false;
  std::size_t list_col_ = kUnbounded;
  std::size_t list_indent_ = 0;
  bool list_ordered_ = false;
  bool prev_quote_ = false;
  bool in_table_ = false;
};

}  // namespace

std::string inject_source_lines(std::string_view text, std::int64_t line_base) {
  const std::vector<std::string_view> lines = split_source_lines(text);
  MarkerWriter writer(line_base, text.size() + text.size() / 4 + 64);  // room for the markers of short blocks
  std::size_t first = 0;
  if (const std::size_t closing = front_matter_end(lines); closing > 0) {
    for (; first <= closing; ++first) writer.write_unchanged(lines[first]);
  }
  for (std::size_t i = first; i < lines.size(); ++i) writer.write(static_cast<std::int64_t>(i), lines[i]);
  return writer.take();
}

}  // namespace quelto
