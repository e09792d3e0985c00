/*
 * Makes cut-off Markdown render as if its open constructs were finished, by editing one string in
 * a fixed series of steps. The first steps drop or neutralise a half-typed tail; the later ones
 * count markers and append a closer when the count is odd. Steps share no state but the string, so
 * each one rescans what the previous one left. Inside an open code fence the closing steps for
 * emphasis, links and math do nothing, and the last step closes the fence itself.
 */
#include "repair.h"

#include "repair_scan.h"

namespace qolm {
namespace {

using namespace repair;

constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";

bool ends_with(std::string_view s, char c) { return !s.empty() && s.back() == c; }

void cut_and_trim_blanks(std::string& s, std::size_t cut) {
  s.resize(cut);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

// A lone trailing space is a word still being typed; two are a hard break and stay.
void drop_single_trailing_space(std::string& s) {
  const std::size_t n = s.size();
  if (n >= 1 && s[n - 1] == ' ' && (n == 1 || s[n - 2] != ' ')) s.pop_back();
}

// The end of a list marker at `i` ("-", "+", "*" or digits with "." or ")"), or npos.
std::size_t list_marker_end(std::string_view s, std::size_t i) {
  if (i >= s.size()) return std::string_view::npos;
  if (s[i] == '-' || s[i] == '+' || s[i] == '*') return i + 1;
  std::size_t j = i;
  while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
  if (j == i || j >= s.size() || (s[j] != '.' && s[j] != ')')) return std::string_view::npos;
  return j + 1;
}

// Where a list item line would start a quote with a comparison such as "- >5" or
// "1. >= 10", the position of its ">"; npos otherwise.
std::size_t quote_lookalike_position(std::string_view s, std::size_t line_start) {
  std::size_t i = line_start;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  i = list_marker_end(s, i);
  if (i == std::string_view::npos || i + 1 >= s.size() || s[i] != ' ' || s[i + 1] != '>') {
    return std::string_view::npos;
  }
  const std::size_t angle = i + 1;
  std::size_t j = angle + 1;
  if (j < s.size() && s[j] == '=') ++j;
  while (j < s.size() && s[j] == ' ') ++j;
  if (j < s.size() && s[j] == '$') ++j;
  // After an optional "=", spaces and "$", a digit decides: "- >= $10" gives 2, while "- >text" is
  // a real quote and gives npos.
  return j < s.size() && s[j] >= '0' && s[j] <= '9' ? angle : std::string_view::npos;
}

// Copies the text in pieces and puts a backslash before each lookalike outside a fence, so "- >5"
// becomes "- \>5". The fence tracker views the old string, which must therefore stay unchanged
// until the loop is done.
void escape_quote_lookalikes(std::string& s) {
  FenceTracker fence(s);
  std::string out;
  out.reserve(s.size() + 64);
  std::size_t copied = 0;
  for (std::size_t line = 0; line < s.size();) {
    const std::size_t angle = quote_lookalike_position(s, line);
    if (angle != std::string_view::npos && !fence.open_at(angle)) {
      out.append(s, copied, angle - copied);
      out.push_back('\\');
      copied = angle;
    }
    const std::size_t next = s.find('\n', line);
    line = next == std::string::npos ? s.size() : next + 1;
  }
  out.append(s, copied, std::string::npos);
  s = std::move(out);
}

// Cuts a tag that has no ">" yet: "see <a hre" becomes "see". A "<" at the very end or before a
// space, as in "a < b", stays.
void cut_unfinished_tag(std::string& s) {
  const std::size_t last = s.find_last_of("<>\n");
  if (last == std::string::npos || s[last] != '<' || last + 1 >= s.size()) return;
  if (!is_ascii_letter(s[last + 1]) && s[last + 1] != '/') return;
  if (FenceTracker(s).open_at(last)) return;
  cut_and_trim_blanks(s, last);
}

// "-" or "==" typed under a line would turn it into a heading while still being written.
void break_short_underline(std::string& s) {
  const std::size_t newline = s.rfind('\n');
  // With no text line directly above, the marks cannot act as a heading underline.
  if (newline == std::string::npos || newline == 0 || s[newline - 1] == '\n') return;
  const std::string_view last_line = std::string_view(s).substr(newline + 1);
  if (last_line.empty() || last_line.size() > 2) return;
  const char c = last_line[0];
  if ((c != '-' && c != '=') || last_line.find_first_not_of(c) != std::string_view::npos) return;
  s.append(kZeroWidthSpace);
}

// Returns true when an unfinished inline link or image was repaired.
bool repair_unfinished_destination(std::string& s) {
  // A ")" after the last "](" and before a line feed means the destination is complete. Otherwise
  // "[a](htt" becomes "[a]()", and "x ![a](htt" loses the image from its "!" on and becomes "x".
  const std::size_t open_paren_bracket = s.rfind("](");
  if (open_paren_bracket == std::string::npos) return false;
  const std::size_t closing = s.find_first_of(")\n", open_paren_bracket + 2);
  if (closing != std::string::npos && s[closing] == ')') return false;
  std::size_t depth = 0;
  std::size_t opener = std::string::npos;
  // Walks back to the matching "[". In "[a [b] c](" the inner "]" raises depth to 1 and the inner
  // "[" lowers it again, so the outer bracket is found.
  for (std::size_t i = open_paren_bracket; i-- > 0;) {
    if (s[i] == ']') {
      ++depth;
    } else if (s[i] == '[') {
      if (depth == 0) {
        opener = i;
        break;
      }
      --depth;
    }
  }
  if (opener == std::string::npos) return false;
  if (opener > 0 && s[opener - 1] == '!') {
    cut_and_trim_blanks(s, opener - 1);
  } else {
    s.resize(open_paren_bracket + 2);
    s.push_back(')');
  }
  return true;
}

// Acts on the last unescaped "[" when no unescaped "]" follows it. "[lab" keeps its text as "lab",
// while an unfinished image is cut from its "!" on.
void repair_unclosed_bracket(std::string& s) {
  std::size_t opener = std::string::npos;
  for (std::size_t i = s.size(); i-- > 0;) {
    if (s[i] == '[' && !is_escaped(s, i)) {
      opener = i;
      break;
    }
  }
  if (opener == std::string::npos) return;
  for (std::size_t i = opener + 1; i < s.size(); ++i) {
    if (s[i] == ']' && !is_escaped(s, i)) return;
  }
  if (opener > 0 && s[opener - 1] == '!') {
    cut_and_trim_blanks(s, opener - 1);
  } else {
    s.erase(opener, 1);
  }
}

void close_links_and_images(std::string& s) {
  if (ends_inside_fence(s)) return;
  // The bracket step runs only when no destination was repaired.
  if (!repair_unfinished_destination(s)) repair_unclosed_bracket(s);
}

void close_strong_emphasis(std::string& s) {
  if (ends_inside_fence(s) || s.find_first_not_of('*') == std::string::npos) return;
  if (star_triple_count(s) % 2 == 0) return;
  // An odd triple alone is not proof of an open marker: in "**a *b***" the one triple closes both
  // earlier markers, the pairs and the singles each count 2, and nothing is added. "***a" has one
  // pair, so it is closed.
  if (doubled_marker_count(s, '*') % 2 == 1 || single_star_count(s) % 2 == 1) s.append("***");
}

// The last "**" with a byte after it and no star on either side; npos when none.
std::size_t last_strong_opener(std::string_view s) {
  // Needs at least two bytes, or the subtraction wraps around; close_strong returns early below
  // three. The first position tried is size - 3, which keeps s[p + 2] in range.
  for (std::size_t p = s.size() - 2; p-- > 0;) {
    if (s[p] == '*' && s[p + 1] == '*' && s[p + 2] != '*' && (p == 0 || s[p - 1] != '*')) return p;
  }
  return std::string_view::npos;
}

// Keeps a line such as "** *" from being taken for an opener when text follows on a later line.
bool line_is_thematic_break(std::string_view s, std::size_t p) {
  const std::size_t before = s.rfind('\n', p);
  const std::size_t begin = before == std::string_view::npos ? 0 : before + 1;
  const std::size_t after = s.find('\n', p);
  const std::string_view line = s.substr(begin, after == std::string_view::npos ? s.npos : after - begin);
  if (line.find_first_not_of("* \t") != std::string_view::npos) return false;
  std::size_t stars = 0;
  for (char c : line) stars += c == '*' ? 1 : 0;
  return stars >= 3;
}

void close_strong(std::string& s) {
  if (ends_inside_fence(s) || s.size() < 3) return;
  const std::size_t p = last_strong_opener(s);
  if (p == std::string::npos || s.find("**", p + 2) != std::string::npos) return;
  const std::string_view rest = std::string_view(s).substr(p + 2);
  bool has_content = false;
  for (char c : rest) has_content = has_content || is_content_byte(c);
  if (!has_content || inside_inline_code(s, p) || line_is_thematic_break(s, p)) return;
  if (doubled_marker_count(s, '*') % 2 == 0) return;
  // A final star counts as half of the closer, so "**a*" gets one star and "**a" gets two.
  s.append(ends_with(s, '*') && s.size() > p + 3 ? "*" : "**");
}

void close_double_underscore(std::string& s) {
  if (ends_inside_fence(s) || doubled_marker_count(s, '_') % 2 == 0) return;
  const std::size_t n = s.size();
  // "__a_" needs one more underscore; an escaped final underscore is text, so the full pair is
  // added.
  const bool half_closed = n >= 4 && s[n - 1] == '_' && s[n - 2] != '_' && s[n - 2] != '\\';
  s.append(half_closed ? "_" : "__");
}

void close_single_star(std::string& s) {
  if (!ends_inside_fence(s) && single_star_count(s) % 2 == 1) s.push_back('*');
}

void close_single_underscore(std::string& s) {
  if (ends_inside_fence(s) || single_underscore_count(s) % 2 == 0) return;
  std::size_t end = s.size();
  while (end > 0 && s[end - 1] == '\n') --end;
  // Goes before the trailing line feeds, so "_a\n" becomes "_a_\n"; an underscore after a line
  // break could not close emphasis.
  s.insert(end, 1, '_');
}

// With an odd fence count the text ends in a code block, where a closing backtick would show up as
// code.
void close_inline_code(std::string& s) {
  if (fence_count(s) % 2 == 0 && inline_backtick_count(s) % 2 == 1) s.push_back('`');
}

bool has_content_between(std::string_view s, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    if (is_content_byte(s[i])) return true;
  }
  return false;
}

void close_strikethrough(std::string& s) {
  if (ends_inside_fence(s)) return;
  const std::size_t n = s.size();
  const std::size_t first_pair = s.find("~~");
  if (n >= 4 && s[n - 1] == '~' && s[n - 2] != '~' && s[n - 2] != '\\') {
    // The earliest "~~" sees the most text before the final "~".
    if (first_pair != std::string::npos && first_pair + 1 < n - 1 &&
        has_content_between(s, first_pair + 2, n - 1)) {
      // "~~a~" becomes "~~a~~". The return matters: the odd pair count below would otherwise
      // append two more tildes.
      s.push_back('~');
      return;
    }
  }
  if (doubled_marker_count(s, '~') % 2 == 1 && first_pair != std::string::npos &&
      has_content_between(s, first_pair + 2, n)) {
    s.append("~~");
  }
}

void close_display_math(std::string& s) {
  if (ends_inside_fence(s) || doubled_marker_count(s, '$') % 2 == 0) return;
  // The odd count guarantees that a "$$" exists, so this is not npos. If a line feed follows it,
  // the closer goes on its own line: "$$\nx" becomes "$$\nx\n$$", but "$$x" becomes "$$x$$".
  const std::size_t last = s.rfind("$$");
  if (s.find('\n', last) != std::string::npos && !ends_with(s, '\n')) s.push_back('\n');
  s.append("$$");
}

void close_code_fence(std::string& s) {
  if (fence_count(s) % 2 == 0) return;
  // A closing fence has to start a line.
  if (!ends_with(s, '\n')) s.push_back('\n');
  s.append("```");
}

}  // namespace

// The order matters. Dropping the trailing space first lets "**bold " become "**bold**", since a
// closer after a blank would not close. Cuts come before the counts, so markers in removed text
// are not closed. Triple stars go before pairs and pairs before singles, because each count sees
// the closers already added.
std::string repair_partial_markdown(std::string_view text) {
  std::string s(text);
  s.reserve(text.size() + 64);
  drop_single_trailing_space(s);
  escape_quote_lookalikes(s);
  cut_unfinished_tag(s);
  break_short_underline(s);
  close_links_and_images(s);
  close_strong_emphasis(s);
  close_strong(s);
  close_double_underscore(s);
  close_single_star(s);
  close_single_underscore(s);
  close_inline_code(s);
  close_strikethrough(s);
  close_display_math(s);
  close_code_fence(s);
  return s;
}

}  // namespace qolm
