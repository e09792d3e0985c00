#include "renderer/line_scan.h"

#include <algorithm>
#include <cassert>

#include "strings/unicode_space.h"

namespace quelto {

std::optional<std::string_view> SourceLines::next() {
  // Between lines: at the start, after a line feed, or at the end of a text whose last line has none.
  assert(start_ <= text_.size() && (start_ == 0 || start_ == text_.size() || text_[start_ - 1] == '\n'));
  if (start_ == text_.size()) return std::nullopt;
  const std::size_t start = start_;
  std::size_t end = text_.find('\n', start);
  if (end == std::string_view::npos) {
    start_ = text_.size();
    return text_.substr(start);
  }
  start_ = end + 1;
  while (end > start && text_[end - 1] == '\r') --end;
  return text_.substr(start, end - start);
}

std::vector<std::string_view> split_source_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  SourceLines source(text);
  while (const std::optional<std::string_view> line = source.next()) lines.push_back(*line);
  return lines;
}

bool track_code_fence(FenceState& state, std::string_view s) {
  if (s.empty() || (s[0] != '`' && s[0] != '~')) return false;
  const char c = s[0];
  const std::size_t run = std::min(s.find_first_not_of(c), s.size());
  if (run < 3) return false;
  const std::string_view rest = s.substr(run);
  if (!state.open) {
    if (c == '`' && rest.find('`') != std::string_view::npos) return false;  // inline code, not a fence
    state = {.open = true, .fence_char = c, .fence_length = run};
    return true;
  }
  // Inside an open fence every run of three or more is a fence line, closing or not.
  if (c == state.fence_char && run >= state.fence_length && rest.find_first_not_of(' ') == std::string_view::npos) {
    state.open = false;
  }
  return true;
}

std::size_t list_content_column(std::string_view line) {
  const std::string_view s = trim_start_unicode(line);
  const std::size_t indentation = line.size() - s.size();
  const std::size_t marker_width = std::min(s.find_first_of(" \t"), s.size());
  const std::string_view rest = s.substr(marker_width);
  const std::string_view content = trim_start_unicode(rest);
  const std::size_t gap = content.empty() ? 1 : rest.size() - content.size();
  return indentation + marker_width + gap;
}

}  // namespace quelto
