/*
 * Searches and edits HTML as plain strings, without building a tree. The editing functions return
 * new strings and leave their input alone; a tag that is not found shows as nullopt, npos or an
 * unchanged copy.
 */
#include "renderer/html_text.h"

#include "strings/find_text.h"
#include "strings/replace.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

bool is_markdown_mark(char c) {
  static constexpr std::string_view kMarks = "#*`~_[]()>!|";
  return kMarks.find(c) != std::string_view::npos;
}

}  // namespace

std::string unescape_html_text(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out = replaced_all(text, "&lt;", "<");
  out = replaced_all(out, "&gt;", ">");
  out = replaced_all(out, "&quot;", "\"");
  out = replaced_all(out, "&#39;", "'");
  // The ampersand comes last so that text is decoded once: "&amp;lt;" ends as "&lt;", where an
  // earlier turn would make it "<".
  return replaced_all(out, "&amp;", "&");
}

// Marks go first, so the white space on both sides of a dropped one collapses together: "a # b"
// gives "a b".
std::string strip_markdown_marks(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text) {
    if (!is_markdown_mark(c)) kept.push_back(c);
  }
  std::string out;
  out.reserve(kept.size());
  std::string_view rest = kept;
  while (!(rest = trim_start_unicode(rest)).empty()) {
    std::size_t end = 0;
    while (end < rest.size() && leading_space_length(rest.substr(end)) == 0) ++end;
    // The space is written before each word but the first, so the result neither starts nor ends
    // with one.
    if (!out.empty()) out.push_back(' ');
    out.append(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return out;
}

std::optional<std::string> insert_before_tag(std::string_view html, std::string_view tag, std::string_view insertion,
                                             bool last) {
  const std::size_t at = last ? html.rfind(tag) : html.find(tag);
  if (at == std::string_view::npos) return std::nullopt;
  std::string out;
  out.reserve(html.size() + insertion.size());
  out.append(html.substr(0, at));
  out.append(insertion);
  out.append(html.substr(at));
  return out;
}

std::size_t find_tag_close(std::string_view html, std::size_t at) {
  if (at < html.size() && html[at] == '>') return at;  // most tags end right after their name
  // Each round stops at a quote or at the closing ">". In `<a title="x>y">` searched from 2, the
  // quote at 9 leads to its partner at 13, and the search resumes at 14, which is the result.
  while ((at = find_any<'"', '\'', '>'>(html, at)) != std::string_view::npos && html[at] != '>') {
    at = html.find(html[at], at + 1);  // a quoted value, a URL perhaps, is skipped in one search
    // A quote that never closes means no end of tag; going on would wrap npos to 0 and search from
    // the start again.
    if (at == std::string_view::npos) break;
    ++at;
  }
  return at;
}

std::optional<std::size_t> body_content_start(std::string_view html) {
  const std::size_t body = html.find("<body");
  if (body == std::string_view::npos) return std::nullopt;
  const std::size_t close = html.find('>', body);
  if (close == std::string_view::npos) return std::nullopt;
  return close + 1;
}

std::string insert_after_body_open(std::string_view html, std::string_view insertion) {
  const std::optional<std::size_t> at = body_content_start(html);
  // Without a complete body start tag there is no place for the insertion, and it is dropped.
  if (!at) return std::string(html);
  std::string out;
  out.reserve(html.size() + insertion.size());
  out.append(html.substr(0, *at));
  out.append(insertion);
  out.append(html.substr(*at));
  return out;
}

}  // namespace quelto
