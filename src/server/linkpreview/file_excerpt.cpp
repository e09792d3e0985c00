/*
 * Turns the start of a file into one short line of readable text. read_text_head loads and decodes
 * a bounded number of bytes, and its result is then given to markdown_excerpt or plain_excerpt.
 * The Markdown path skips front matter, follows code fences line by line, strips the marks from
 * the remaining lines and joins them with spaces until it has enough. Both paths cut to the same
 * length at the end.
 */
#include "server/linkpreview/file_excerpt.h"

#include <re2/re2.h>

#include <string>

#include "renderer/line_scan.h"
#include "server/linkpreview/preview_text.h"
#include "strings/replace.h"
#include "strings/unicode_space.h"
#include "strings/utf8.h"
#include "text/legacy_decode.h"
#include "util/file_read.h"

namespace quelto {

namespace {

constexpr std::size_t kHeadBytes = 65536;
constexpr std::size_t kExcerptChars = 320;

struct ExcerptPatterns {
  RE2 heading{R"(^\s{0,3}#{1,6}\s+)"};
  RE2 blockquote{R"(^\s{0,3}>\s?)"};
  RE2 list_mark{R"(^\s*(?:[-*+]|\d{1,9}[.)])\s+)"};
  RE2 image{R"(!\[([^\]]*)\]\([^)]*\))"};
  RE2 link{R"(\[([^\]]*)\]\([^)]*\))"};
  RE2 wiki_alias{R"(\[\[([^\]|]+)\|([^\]]+)\]\])"};
  RE2 wiki_link{R"(\[\[([^\]]+)\]\])"};
  RE2 emphasis{R"((\*\*|__|~~|\*|_))"};
};

// The patterns are compiled once, on first use, and then shared; C++ makes that first
// initialisation safe across threads.
const ExcerptPatterns& patterns() {
  static const ExcerptPatterns compiled;
  return compiled;
}

std::string_view rtrim(std::string_view line) { return trim_end_unicode(line); }

// The text after a front-matter block that is closed; the whole text otherwise.
std::string_view body_after_front_matter(std::string_view text) {
  std::size_t end = text.find('\n');
  if (rtrim(text.substr(0, end)) != "---" || end == std::string_view::npos) return text;
  for (std::size_t start = end + 1; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    // A closing mark on the last line, with no newline after it, leaves an empty body.
    if (rtrim(text.substr(start, end - start)) == "---") return end == std::string_view::npos ? "" : text.substr(end + 1);
    if (end == std::string_view::npos) break;
  }
  return text;
}

// The marks come off from the outside in, because the patterns are anchored to the line start. ">
// - [x] **Buy** [milk](u)" loses the quote, the bullet and the box in turn and ends as "Buy milk".
std::string cleaned_line(std::string line) {
  const ExcerptPatterns& p = patterns();
  RE2::Replace(&line, p.heading, "");
  RE2::Replace(&line, p.blockquote, "");
  RE2::Replace(&line, p.list_mark, "");
  if (trim_start_unicode(line).starts_with('[')) {
    for (std::string_view box : {"[ ] ", "[x] ", "[X] "}) line = replaced_all(line, box, "");
  }
  // Images go before links: the link pattern also matches inside "![alt](u)" and would leave
  // "!alt".
  RE2::Replace(&line, p.image, "\\1");
  RE2::Replace(&line, p.link, "\\1");
  // The alias form goes first, so "[[page|label]]" gives "label"; the plain pattern would keep
  // "page|label".
  RE2::Replace(&line, p.wiki_alias, "\\2");
  RE2::Replace(&line, p.wiki_link, "\\1");
  RE2::GlobalReplace(&line, p.emphasis, "");
  return collapse_whitespace(replaced_all(line, "`", ""));
}

// Counts the bytes that do not continue a UTF-8 character, so a two-byte letter counts once.
std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

std::optional<std::string> read_text_head(const std::filesystem::path& path) {
  const auto head = read_file_head(path, kHeadBytes);
  if (!head) return std::nullopt;
  const std::string& bytes = *head;
  // A UTF-8 character has at most four bytes, so a cut through one leaves up to three stray bytes.
  // A head that ends with two bytes of a three-byte character passes when cut is 2.
  for (std::size_t cut = 0; cut <= 3 && cut <= bytes.size(); ++cut) {
    std::string_view text = std::string_view(bytes).substr(0, bytes.size() - cut);
    if (!is_valid_utf8(text)) continue;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return std::string(text);
  }
  return decode_with_gb18030_fallback(bytes);
}

std::string markdown_excerpt(std::string_view text) {
  std::string buffer;
  FenceState fence;
  std::string_view rest = body_after_front_matter(text);
  while (!rest.empty() && char_count(buffer) <= kExcerptChars - 1) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    // The last line may lack a newline; the bound keeps the view from moving past its end.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    while (line.ends_with('\r')) line.remove_suffix(1);
    // The tracker stands first in the condition because it has to see every line to know when a
    // fence closes.
    if (track_code_fence(fence, trim_start_unicode(line)) || fence.open) continue;
    const std::string cleaned = cleaned_line(std::string(line));
    if (cleaned.empty()) continue;
    if (!buffer.empty()) buffer += ' ';
    buffer += cleaned;
  }
  return truncate_chars(trim_unicode(buffer), kExcerptChars);
}

std::string plain_excerpt(std::string_view text) { return truncate_chars(collapse_whitespace(text), kExcerptChars); }

}  // namespace quelto
