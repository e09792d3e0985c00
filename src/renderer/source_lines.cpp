#include "renderer/source_lines.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <limits>

#include "renderer/line_scan.h"
#include "strings/ascii.h"
#include "strings/find_text.h"
#include "strings/unicode_space.h"
#include "util/huge_pages.h"

namespace quelto {
namespace {

constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kNone = std::string_view::npos;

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

// Length of a list marker ("-", "*", "+", or digits and "." or ")") at the start of t, or 0.
std::size_t list_marker_length(std::string_view t) {
  if (t.empty()) return 0;
  if (t[0] == '-' || t[0] == '*' || t[0] == '+') return 1;
  std::size_t digits = 0;
  while (digits < t.size() && is_ascii_digit(t[digits])) ++digits;
  return digits > 0 && digits < t.size() && (t[digits] == '.' || t[digits] == ')') ? digits + 1 : 0;
}

// What a trimmed line's list marker makes of it.
struct ListMarker {
  bool item = false;  // "^([-*+]|\d+[.)])\s+"
  bool bare = false;  // "^([-*+]|\d+[.)])$": an empty item
  char kind = 0;      // the bullet, or the delimiter after the digits: another one starts another list
};

ListMarker read_list_marker(std::string_view t) {
  const std::size_t marker = list_marker_length(t);
  if (marker == 0) return {};
  return {.item = leading_space_length(t.substr(marker)) > 0, .bare = marker == t.size(), .kind = t[marker - 1]};
}

bool contains(std::string_view text, std::string_view needle) { return text.find(needle) != kNone; }

// Three or more "-" then only spaces, indented less than four columns: the front matter's fences.
bool is_front_matter_fence(std::string_view line) {
  const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
  if (indent >= 4) return false;
  const std::string_view rest = line.substr(indent);
  const std::size_t dashes = std::min(rest.find_first_not_of('-'), rest.size());
  return dashes >= 3 && rest.substr(dashes).find_first_not_of(' ') == kNone;
}

// The number of lines of leading front matter, its closing fence line included; 0 when the text
// does not start with a closed front-matter block (an unclosed one is ordinary Markdown to the
// engine).
std::size_t front_matter_lines(std::string_view text) {
  SourceLines lines(text);
  const std::optional<std::string_view> first = lines.next();
  if (!first || !is_front_matter_fence(*first)) return 0;
  for (std::size_t count = 2; const std::optional<std::string_view> line = lines.next(); ++count) {
    if (is_front_matter_fence(*line)) return count;
  }
  return 0;
}

// Writes the lines of a text, a marker line before each line where a block begins. The text is
// copied in runs between markers, not line by line: most lines get no marker.
//
// Invariants, between lines: the output holds the lines before `copied_`, which is a line start of
// the text; `last_` < the next line's index; `para_` implies that neither a fence, nor math, nor a
// comment is open.
class MarkerWriter {
 public:
  // The output has room for the markers of a text of short blocks, which can nearly double it. A
  // large buffer is only reserved: its pages are touched as they are written, and growing it
  // instead would copy the text and touch a second buffer.
  MarkerWriter(std::string_view text, std::int64_t line_base) : text_(text), line_base_(line_base) {
    reserve_large(out_, 2 * text.size() + 64);
  }

  // Writes line i, after its marker if it begins a block.
  void write(std::int64_t i, std::string_view line) {
    assert(i > last_);
    marked_ = false;
    line_ = line;
    pipe_ = line.find('|') != kNone;
    mark_if_block_starts(i, line);
    assert(!para_ || (!fence_.open && !in_math_ && !in_comment_));
    copy_line_end(line);
  }

  // Writes line i unmarked and without effect on the block flow (front matter).
  void write_as_is(std::string_view line) { copy_line_end(line); }

  // Writes an empty line in place of `line`.
  void leave_out(std::string_view line) {
    copy_to(offset_of(line));
    copied_ = offset_of(line) + line.size();
  }

  std::string take() && {
    copy_to(text_.size());
    if (out_.ends_with('\n')) out_.pop_back();  // no final line feed
    return std::move(out_);
  }

 private:
  void mark_if_block_starts(std::int64_t i, std::string_view line) {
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

  void flow_line(std::int64_t i, std::string_view t, std::size_t indentation, std::string_view line) {
    const bool quote = t.starts_with('>');
    const bool digit = !t.empty() && is_ascii_digit(t[0]);
    const ListMarker marker = read_list_marker(t);
    const bool starts_at_one = t.starts_with("1.") || t.starts_with("1)");
    bool item = para_ && digit && !in_list_ ? starts_at_one && marker.item : marker.item;
    bool bare_item = false;
    if (!item && marker.bare && (!para_ || in_list_)) item = bare_item = true;
    const bool table_row = pipe_ && !quote && !item;
    const bool list_body = !t.empty() && in_list_ && indentation >= list_col_;

    if (quote && !prev_quote_ && !list_body) mark(i);

    if (item) {
      const bool new_list = !in_list_ || (indentation <= list_indent_ && (marker.kind != list_kind_ || last_ < i - 1));
      if (new_list) {
        mark(i);
        list_col_ = list_content_column(line);
        in_list_ = true;
        list_indent_ = indentation;
        list_kind_ = marker.kind;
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
    in_table_ = pipe_ && !list_line && !quote;
  }

  // Comment, fence and fenced-content lines: ending any paragraph.
  void flow_opaque(std::int64_t i) {
    para_ = false;
    last_ = i;
  }

  std::size_t offset_of(std::string_view line) const { return static_cast<std::size_t>(line.data() - text_.data()); }

  // Copies the text from the end of the last run up to `end`.
  void copy_to(std::size_t end) {
    out_.append(text_.substr(copied_, end - copied_));
    copied_ = end;
  }

  // A line whose line feed the carriage returns before it kept from the text ends its run there.
  void copy_line_end(std::string_view line) {
    const std::size_t end = offset_of(line) + line.size();
    if (end == text_.size() || text_[end] == '\n') return;
    copy_to(end);
    out_.push_back('\n');
    copied_ = text_.find('\n', end) + 1;
  }

  void mark(std::int64_t i) {
    if (marked_) return;
    marked_ = true;
    copy_to(offset_of(line_));
    char number[24];
    char* const end = std::to_chars(number, number + sizeof number, line_base_ + 1 + i).ptr;
    out_.append(kSourceLineMarkerOpen);
    out_.append(number, static_cast<std::size_t>(end - number));
    out_.append(kSourceLineMarkerClose);
    out_.push_back('\n');
  }

  std::string_view text_;
  std::int64_t line_base_;
  std::string out_;
  std::size_t copied_ = 0;  // where the next run starts in the text
  std::string_view line_;   // the line being written
  bool pipe_ = false;  // the line being written holds a "|"
  bool marked_ = false;
  bool in_comment_ = false;
  FenceState fence_;
  bool in_math_ = false;
  bool para_ = false;
  std::int64_t last_ = -2;
  bool in_list_ = false;
  std::size_t list_col_ = kUnbounded;
  std::size_t list_indent_ = 0;
  char list_kind_ = 0;  // the marker kind of the list's items (ListMarker::kind)
  bool prev_quote_ = false;
  bool in_table_ = false;
};

}  // namespace

TextFacts text_facts(std::string_view markdown) {
  const std::size_t less_than = markdown.find('<');
  const bool typed_embed = less_than != kNone && find_text(markdown, "<x-wikiembed", less_than) != kNone;
  return {.holds_less_than = less_than != kNone,
          .may_hold_wikiembeds = typed_embed || markdown.find("![[") != kNone};
}

MarkedText mark_source_lines(std::string_view text, std::int64_t line_base, FootnoteDefinitionLines definition_lines) {
  MarkerWriter writer(text, line_base);
  FootnoteDefinitions definitions;
  // Front matter is written without markers; its lines still count.
  const std::size_t front_matter = front_matter_lines(text);
  std::int64_t i = 0;
  SourceLines lines(text);
  for (std::optional<std::string_view> line; (line = lines.next()); ++i) {
    if (definition_lines == FootnoteDefinitionLines::taken_out && definitions.take(*line)) {
      writer.leave_out(*line);
      line = line->substr(line->size());  // an empty line where it ended
    }
    if (static_cast<std::size_t>(i) < front_matter) {
      writer.write_as_is(*line);
    } else {
      writer.write(i, *line);
    }
  }
  return {.text = std::move(writer).take(), .footnotes = std::move(definitions).finish(), .facts = text_facts(text)};
}

std::string inject_source_lines(std::string_view text, std::int64_t line_base) {
  return mark_source_lines(text, line_base, FootnoteDefinitionLines::kept).text;
}

std::vector<std::uint64_t> block_start_lines(std::string_view text) {
  const std::string marked = mark_source_lines(text, 0, FootnoteDefinitionLines::taken_out).text;
  std::vector<std::uint64_t> starts;
  SourceLines lines(marked);
  while (const std::optional<std::string_view> line = lines.next()) {
    if (!line->starts_with(kSourceLineMarkerOpen)) continue;
    const std::string_view digits = line->substr(kSourceLineMarkerOpen.size());
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error == std::errc() && std::string_view(end, digits.data() + digits.size()) == kSourceLineMarkerClose)
      starts.push_back(number);
  }
  return starts;
}

}  // namespace quelto
