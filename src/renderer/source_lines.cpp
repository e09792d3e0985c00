#include "renderer/source_lines.h"

#include <algorithm>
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

// What a trimmed line's list marker ("-", "*", "+" or digits and ".") makes of it.
struct ListMarker {
  bool item = false;  // "^([-*+]|\d+\.)\s+"
  bool bare = false;  // "^([-*+]|\d+\.)$": an empty item
};

ListMarker read_list_marker(std::string_view t) {
  const std::size_t marker = list_marker_length(t);
  if (marker == 0) return {};
  return {.item = leading_space_length(t.substr(marker)) > 0, .bare = marker == t.size()};
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Outside comments, fences and math, a line that starts with a letter (of any script), ">" or "|" can
// only begin or continue a paragraph, a quote or a table row: no heading, rule, fence, comment, math
// or list check can match it, and trailing white space changes nothing for those three. Most
// non-empty lines of a document are such lines.
bool is_plain_flow_line(std::string_view line) {
  const char first = line[0];
  if (is_ascii_letter(first) || first == '>' || first == '|') return true;
  return static_cast<unsigned char>(first) >= 0x80 && leading_space_length(line) == 0;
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

// Offset just after the closing fence line of leading front matter, or 0 when the text does not
// start with a closed front-matter block (an unclosed one is ordinary Markdown to the engine).
std::size_t front_matter_end(std::string_view text) {
  SourceLineCursor lines(text);
  const std::optional<std::string_view> first = lines.next();
  if (!first || !is_front_matter_fence(*first)) return 0;
  while (const std::optional<std::string_view> line = lines.next()) {
    if (is_front_matter_fence(*line)) return lines.offset();
  }
  return 0;
}

// Copies the text and writes a marker line before each line where a block begins. Unmarked lines
// are copied in runs, not one by one.
class MarkerWriter {
 public:
  // The copy has room for the markers of a text of short blocks.
  MarkerWriter(std::string_view text, std::int64_t line_base)
      : text_(text), line_base_(line_base), copy_(text, text.size() + text.size() / 4 + 64) {}

  // The lines read so far met a carriage return at a line end.
  void expect_carriage_returns() { copy_.expect_carriage_returns(); }

  // Leaves out the text of a line (its line feed stays).
  void leave_out(std::string_view line) {
    const auto start = static_cast<std::size_t>(line.data() - text_.data());
    copy_.copy_to(start);
    copy_.skip_to(start + line.size());
  }

  // Writes line i; `pipe`: whether it holds a "|".
  void write(std::int64_t i, std::string_view line, bool pipe) {
    line_start_ = static_cast<std::size_t>(line.data() - text_.data());
    pipe_ = pipe;
    marked_ = false;
    if (!in_comment_ && !fence_.open && !in_math_) {
      if (line.empty()) {  // what flow_line makes of an empty line, without its checks
        para_ = false;
        in_table_ = false;
        prev_quote_ = false;
        return;
      }
      if (is_ascii_letter(line[0])) return letter_line(i);
      if (is_plain_flow_line(line)) return flow_line(i, line, 0, line);
    }
    const std::string_view s = trim_start_unicode(line);
    const std::string_view t = trim_end_unicode(s);
    const std::size_t indentation = line.size() - s.size();

    if (in_comment_) {
      in_comment_ = !contains(t, "-->");
      return flow_opaque(i);
    }
    const bool fence_was_open = fence_.open;
    if (track_code_fence(fence_, s)) {
      if (!fence_was_open && !(in_list_ && indentation >= list_col_)) mark(i);
      return flow_opaque(i);
    }
    if (fence_.open) return flow_opaque(i);
    if (in_math_) {
      if (t == "$$" || t == "\\]") in_math_ = false;
      para_ = false;
      if (!t.empty()) last_ = i;
      return;
    }
    if (t.starts_with("<!--")) {
      in_comment_ = !contains(t, "-->");
      return flow_opaque(i);
    }

    if (is_heading(t) || is_rule(t)) {
      const bool setext_underline = is_rule(t) && t[0] == '-' && para_;
      if (!setext_underline) mark(i);
      para_ = false;
      reset_from(false, read_list_marker(t).item);
    } else {
      flow_line(i, t, indentation, line);
    }
    if (t == "$$" || t == "\\[") {
      in_math_ = true;
      para_ = false;
    }
  }

  std::string take() {
    copy_.copy_to(text_.size());
    std::string out = copy_.take();
    if (out.ends_with('\n')) out.pop_back();  // no final line feed
    return out;
  }

 private:
  // What flow_line makes of a line that starts with an ASCII letter, the most common line, without
  // its checks: such a line is neither a quote nor a list item, and never in a list item's body
  // (which needs indentation).
  void letter_line(std::int64_t i) {
    const bool table_row = line_has_pipe();
    if (table_row && !in_table_) {
      in_table_ = last_ != i - 1;  // a table cannot interrupt the paragraph it follows
      if (in_table_) mark(i);
    } else {
      in_table_ = in_table_ && table_row;
    }
    if (!table_row && last_ != i - 1) mark(i);
    para_ = !table_row;
    last_ = i;
    prev_quote_ = false;
    if (marked_) {
      in_list_ = false;
      in_table_ = table_row;
    }
  }

  void flow_line(std::int64_t i, std::string_view t, std::size_t indentation, std::string_view line) {
    const bool quote = t.starts_with('>');
    const bool digit = !t.empty() && is_ascii_digit(t[0]);
    const ListMarker marker = read_list_marker(t);
    bool item = para_ && digit && !in_list_ ? t.starts_with("1.") && marker.item : marker.item;
    bool bare_item = false;
    if (!item && marker.bare && (!para_ || in_list_)) item = bare_item = true;
    const bool table_row = line_has_pipe() && !quote && !item;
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
    if (marked_) reset_from(quote, marker.item || bare_item);
  }

  // After a marker, the states start again from the marked line.
  void reset_from(bool quote, bool list_line) {
    prev_quote_ = quote;
    in_list_ = list_line;
    in_table_ = line_has_pipe() && !list_line && !quote;
  }

  // Comment, fence and fenced-content lines: ending any paragraph.
  void flow_opaque(std::int64_t i) {
    para_ = false;
    last_ = i;
  }

  void mark(std::int64_t i) {
    if (marked_) return;
    marked_ = true;
    copy_.copy_to(line_start_);
    constexpr std::string_view kOpen = "<!--__QUELTO_SL:";
    constexpr std::string_view kClose = "__-->\n";
    char marker[kOpen.size() + 24 + kClose.size()];
    char* end = std::copy(kOpen.begin(), kOpen.end(), marker);
    end = std::to_chars(end, end + 24, line_base_ + 1 + i).ptr;
    end = std::copy(kClose.begin(), kClose.end(), end);
    copy_.insert({marker, static_cast<std::size_t>(end - marker)});
  }

  // Whether the line holds a "|" (white space aside, so does its trimmed text), as the line cursor
  // saw while it looked for the line's end.
  bool line_has_pipe() const { return pipe_; }

  std::string_view text_;
  std::int64_t line_base_;
  TextCopy copy_;
  std::size_t line_start_ = 0;  // offset of the line being written
  bool pipe_ = false;           // whether it holds a "|"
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

std::string inject_source_lines(std::string_view text, std::int64_t line_base,
                                FootnoteDefinitionReader* footnote_definitions, bool* less_than_or_exclamation) {
  MarkerWriter writer(text, line_base);
  // Front matter is copied without markers; its lines still count.
  const std::size_t body = front_matter_end(text);
  std::int64_t i = 0;
  SourceLineCursor lines(text);
  while (const std::optional<std::string_view> line = lines.next()) {
    if (lines.carriage_returns()) writer.expect_carriage_returns();
    std::string_view read = *line;
    if (footnote_definitions != nullptr && footnote_definitions->take(*line)) {
      writer.leave_out(*line);
      read = line->substr(0, 0);
    }
    if (lines.offset() > body) writer.write(i, read, !read.empty() && lines.pipe());
    ++i;
  }
  if (less_than_or_exclamation != nullptr) *less_than_or_exclamation = lines.less_than_or_exclamation();
  return writer.take();
}

}  // namespace quelto
