/*
 * Counts Markdown markers that may still need a closer, using plain forward passes over the bytes.
 * scan_outside_code drives the star, underscore and doubled-marker counts and hides what lies
 * between fence runs; backticks have their own walk. The trackers keep a cursor or last-seen byte
 * instead of rescanning, so the positions given to them must not go backwards. Callers mostly look
 * at whether a count is odd.
 */
#include "repair_scan.h"

namespace qolm::repair {
namespace {

bool is_word_byte(char c) { return is_ascii_alnum(c) || c == '_'; }

// A blank neighbour; the edge of the text counts as one.
bool is_blank_or_edge(std::string_view s, std::size_t i, bool before) {
  if (before ? i == 0 : i + 1 >= s.size()) return true;
  const char c = before ? s[i - 1] : s[i + 1];
  return c == ' ' || c == '\t' || c == '\n';
}

// Math state for positions that only grow: "$$" toggles display math, a single "$"
// inline math outside display math, and a backslash hides the byte after it.
class MathTracker {
 public:
  // Keeps a view, so the text must not change while the tracker is in use.
  explicit MathTracker(std::string_view text) : text_(text) {}

  bool inside_at(std::size_t position) {
    while (cursor_ < position) {
      const char c = text_[cursor_];
      if (c == '\\') {
        // This step can carry the cursor past the asked position; the loop then waits until a
        // later query catches up.
        cursor_ += 2;
      } else if (c == '$' && cursor_ + 1 < text_.size() && text_[cursor_ + 1] == '$') {
        display_ = !display_;
        cursor_ += 2;
      } else {
        if (c == '$' && !display_) inline_ = !inline_;
        ++cursor_;
      }
    }
    return display_ || inline_;
  }

 private:
  std::string_view text_;
  std::size_t cursor_ = 0;
  bool display_ = false;
  bool inline_ = false;
};

// Calls `visit(i)` for every byte outside code; `visit` returns how many bytes it takes
// (at least 1).
template <typename Visit>
void scan_outside_code(std::string_view s, Visit visit) {
  // A fence run is consumed three bytes at a time, so the fourth backtick of "````" is handled
  // separately. Bytes a visitor takes beyond the first are not tested for a fence, and a visitor
  // returning 0 would loop forever.
  bool in_code = false;
  for (std::size_t i = 0; i < s.size();) {
    if (is_fence_run(s, i)) {
      in_code = !in_code;
      i += 3;
    } else if (in_code) {
      ++i;
    } else {
      i += visit(i);
    }
  }
}

// The nearest of `open`, `close` and a line feed before `i` on its line, as the byte
// found (0 when none), tracked in one forward pass.
class NearestOnLine {
 public:
  NearestOnLine(char open, char close) : open_(open), close_(close) {}

  void see(std::string_view s, std::size_t i) {
    const char c = s[i];
    if (c == '\n') {
      // Forgets brackets of earlier lines. last_position_ keeps its old value, so it means
      // something only while last() is not 0.
      last_ = 0;
    } else if (c == open_ || c == close_) {
      last_ = c;
      last_position_ = i;
    }
  }
  char last() const { return last_; }
  std::size_t last_position() const { return last_position_; }

 private:
  char open_;
  char close_;
  char last_ = 0;
  std::size_t last_position_ = 0;
};

// Calls `visit(i)` for each backtick that is neither escaped nor part of
// a run of three or more, until `visit` returns false.
template <typename Visit>
void for_each_inline_backtick(std::string_view s, Visit visit) {
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '`') {
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < s.size() && s[i + run] == '`') ++run;
    // Runs of three or more are skipped whole, leaving them to the fence functions.
    for (std::size_t k = 0; run < 3 && k < run; ++k) {
      if (!is_escaped(s, i + k) && !visit(i + k)) return;
    }
    i += run;
  }
}

}  // namespace

bool is_content_byte(char c) {
  switch (c) {
    case '\t': case '\n': case '\r': case ' ': case '*': case '_': case '`': case '~':
      return false;
    default:
      return true;
  }
}

// Two backslashes before a byte escape each other, so they count as even and the byte is not
// escaped.
bool is_escaped(std::string_view s, std::size_t i) {
  std::size_t backslashes = 0;
  while (i > backslashes && s[i - backslashes - 1] == '\\') ++backslashes;
  return backslashes % 2 == 1;
}

// Toggles at each unescaped fence run that ends at or before the position. For "```\nx", position
// 2 gives false and position 4 gives true. Asking for a smaller position later would return the
// state of the larger one.
bool FenceTracker::open_at(std::size_t position) {
  while (cursor_ < position) {
    if (!is_fence_run(text_, cursor_)) {
      ++cursor_;
      continue;
    }
    // The cursor stays at the run, so a later query can still count it.
    if (cursor_ + 3 > position) break;  // the run is not wholly before the position
    if (!is_escaped(text_, cursor_)) open_ = !open_;
    // Backticks after the run on the same line are ignored, escaped run or not.
    const std::size_t line_end = text_.find('\n', cursor_ + 3);
    cursor_ = line_end == std::string_view::npos ? text_.size() : line_end;
  }
  return open_;
}

bool ends_inside_fence(std::string_view s) { return FenceTracker(s).open_at(s.size()); }

// A longer run counts once: five backticks give 1, not a fence plus leftovers.
std::size_t fence_count(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (!is_fence_run(s, i)) {
      ++i;
      continue;
    }
    if (!is_escaped(s, i)) ++count;
    i += 3;
    while (i < s.size() && s[i] == '`') ++i;
  }
  return count;
}

std::size_t doubled_marker_count(std::string_view s, char c) {
  std::size_t count = 0;
  scan_outside_code(s, [&](std::size_t i) -> std::size_t {
    if (s[i] == c && i + 1 < s.size() && s[i + 1] == c) {
      ++count;
      // Taking both bytes keeps pairs from overlapping: "***" counts 1 and "****" counts 2.
      return 2;
    }
    return 1;
  });
  return count;
}

std::size_t star_triple_count(std::string_view s) {
  std::size_t count = 0;
  scan_outside_code(s, [&](std::size_t i) -> std::size_t {
    if (s[i] != '*') return 1;
    std::size_t run = 1;
    while (i + run < s.size() && s[i + run] == '*') ++run;
    if (run >= 3) count += run / 3;
    // Consumes the whole run, so its tail is not measured again: four stars add 1, six add 2.
    return run;
  });
  return count;
}

// Counts stars that could open or close single emphasis. The first star of "***" adds one, as that
// run is a pair plus a single, while "**" adds none. Stars in math, in "a*b", in "2 * 3" and in a
// "* item" bullet are left out.
std::size_t single_star_count(std::string_view s) {
  MathTracker math(s);
  std::size_t count = 0;
  scan_outside_code(s, [&](std::size_t i) -> std::size_t {
    if (s[i] != '*') return 1;
    if (i > 0 && (s[i - 1] == '\\' || s[i - 1] == '*')) return 1;
    if (math.inside_at(i)) return 1;
    const bool run_of_three = i + 2 < s.size() && s[i + 1] == '*' && s[i + 2] == '*';
    const bool next_is_star = i + 1 < s.size() && s[i + 1] == '*';
    const bool within_word = i > 0 && i + 1 < s.size() && is_word_byte(s[i - 1]) && is_word_byte(s[i + 1]);
    const bool between_blanks = is_blank_or_edge(s, i, true) && is_blank_or_edge(s, i, false);
    if (run_of_three || (!next_is_star && !within_word && !between_blanks)) ++count;
    return 1;
  });
  return count;
}

std::size_t single_underscore_count(std::string_view s) {
  MathTracker math(s);
  NearestOnLine parens('(', ')');
  NearestOnLine angles('<', '>');
  std::size_t seen = 0;  // bytes already fed to the two line trackers
  std::size_t count = 0;
  auto is_boundary = [&](std::size_t j, bool before) {
    if (before ? j == 0 : j + 1 >= s.size()) return true;
    return !is_ascii_alnum(before ? s[j - 1] : s[j + 1]);
  };
  scan_outside_code(s, [&](std::size_t i) -> std::size_t {
    // Catches up on bytes the scan passed over as code too, so a line feed there still resets both
    // trackers.
    for (; seen < i; ++seen) {
      parens.see(s, seen);
      angles.see(s, seen);
    }
    if (s[i] != '_') return 1;
    if (i > 0 && s[i - 1] == '\\') return 1;
    if (math.inside_at(i)) return 1;
    // Underscores in an open link destination, as in "[a](b_c", or in a tag belong to the address
    // or markup and are not emphasis.
    const bool in_destination = parens.last() == '(' && parens.last_position() > 0 &&
                                s[parens.last_position() - 1] == ']';
    const std::size_t lt = angles.last_position();
    const bool in_tag = angles.last() == '<' && lt + 1 < i &&
                        (is_ascii_letter(s[lt + 1]) || s[lt + 1] == '/');
    if (in_destination || in_tag) return 1;
    const bool underscore_neighbour = (i > 0 && s[i - 1] == '_') || (i + 1 < s.size() && s[i + 1] == '_');
    // One side must be a non-alphanumeric byte or an edge: "_a" counts, "snake_case" does not.
    if (!underscore_neighbour && (is_boundary(i, true) || is_boundary(i, false))) ++count;
    return 1;
  });
  return count;
}

std::size_t inline_backtick_count(std::string_view s) {
  std::size_t count = 0;
  for_each_inline_backtick(s, [&](std::size_t) {
    ++count;
    return true;
  });
  return count;
}

// Stops at the first backtick at or after the position and reports whether one was open by then.
// In "`**a`" position 1 is inside; in "`**a" no backtick follows, so the answer is false.
bool inside_inline_code(std::string_view s, std::size_t position) {
  bool open = false;
  bool closed_after = false;
  for_each_inline_backtick(s, [&](std::size_t i) {
    if (i >= position) {
      closed_after = open;
      return false;
    }
    open = !open;
    return true;
  });
  return closed_after;
}

}  // namespace qolm::repair
