/*
 * Finds where raw HTML constructs end and which HTML block kind a line starts. Inline scanning
 * goes through scan_html, which picks a scanner from the bytes after "<"; block detection
 * classifies a tag by name first and scans the whole tag only for kind 7. Scanners return the
 * position one past the construct, with 0 for failure, which no real end can equal. The finders
 * carry search results from one inline call to the next, so one set of them must stay with one
 * text.
 */
#include "html_syntax.h"

#include <algorithm>
#include <array>

#include "char_class.h"

namespace qolm {

// The last answer is reused when `from` lies between the earlier start and the match, or anywhere
// after the start when nothing was found. With a search from 3 that found 10, a call from 7
// returns 10 at once and a call from 11 searches again. Only positions are compared, not the text,
// so passing another text to the same finder would return stale positions.
size_t ForwardFinder::find(std::string_view text, size_t from) {
  const bool answered = searched_from_ != std::string_view::npos && from >= searched_from_ &&
                        (found_ == std::string_view::npos || found_ >= from);
  if (!answered) {
    searched_from_ = from;
    found_ = text.find(pattern_, from);
  }
  return found_;
}

namespace {

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

size_t skip_html_space(std::string_view s, size_t p) {
  while (p < s.size() && is_html_space(s[p])) ++p;
  return p;
}

// A name must begin with a letter; digits and "-" may follow. Callers pass a position of at least
// 1, so 0 cannot be mistaken for an end.
size_t scan_tag_name(std::string_view s, size_t p) {
  if (p >= s.size() || !is_ascii_letter(s[p])) return 0;
  while (p < s.size() && (is_ascii_alnum(s[p]) || s[p] == '-')) ++p;
  return p;
}

// Without a finder this is a plain search that remembers nothing.
size_t find_in(std::string_view s, size_t from, ForwardFinder* finder, std::string_view pattern) {
  return finder ? finder->find(s, from) : s.find(pattern, from);
}

// After "=" and optional space: an attribute value; returns its end or 0.
size_t scan_attribute_value(std::string_view s, size_t p, HtmlFinders* finders) {
  if (p >= s.size()) return 0;
  if (s[p] == '"' || s[p] == '\'') {
    // Each quote character has its own finder, because a finder remembers the answer for one
    // pattern only.
    ForwardFinder* finder = finders ? (s[p] == '"' ? &finders->double_quote : &finders->single_quote) : nullptr;
    const size_t close = find_in(s, p + 1, finder, s.substr(p, 1));
    return close == std::string_view::npos ? 0 : close + 1;
  }
  // An unquoted value stops at space, quotes, "=", "<", ">" or a backtick, and an empty one fails,
  // so "<a b=>" is no tag.
  const size_t begin = p;
  while (p < s.size() && !is_html_space(s[p]) && std::string_view("\"'=<>`").find(s[p]) == std::string_view::npos) ++p;
  return p > begin ? p : 0;
}

// Each round of the loop either ends the tag or reads one attribute, leaving `p` just past it.
// Reaching the end of the text inside the tag gives 0.
size_t scan_open_tag(std::string_view s, size_t pos, HtmlFinders* finders) {
  size_t p = scan_tag_name(s, pos + 1);
  if (p == 0) return 0;
  while (true) {
    const size_t after_space = skip_html_space(s, p);
    if (after_space >= s.size()) return 0;
    if (s[after_space] == '>') return after_space + 1;
    if (s[after_space] == '/') return after_space + 1 < s.size() && s[after_space + 1] == '>' ? after_space + 2 : 0;
    // Attributes need space before them: in <a b="x"c> the second name directly follows the
    // closing quote, so the tag is rejected.
    if (after_space == p) return 0;
    p = after_space;
    const char first = s[p];
    if (!is_ascii_letter(first) && first != '_' && first != ':') return 0;
    ++p;
    while (p < s.size() && (is_ascii_alnum(s[p]) || std::string_view("_.:-").find(s[p]) != std::string_view::npos)) ++p;
    // The space after a name is consumed only if "=" follows. Otherwise `p` stays at the end of
    // the name, so that in "<a b c>" the same space still separates "b" from "c".
    const size_t before_equals = skip_html_space(s, p);
    if (before_equals < s.size() && s[before_equals] == '=') {
      p = scan_attribute_value(s, skip_html_space(s, before_equals + 1), finders);
      if (p == 0) return 0;
    }
  }
}

// Only space may stand between the name and ">", so "</a b>" gives 0.
size_t scan_closing_tag(std::string_view s, size_t pos) {
  size_t p = scan_tag_name(s, pos + 2);
  if (p == 0) return 0;
  p = skip_html_space(s, p);
  return p < s.size() && s[p] == '>' ? p + 1 : 0;
}

size_t scan_html(std::string_view s, size_t pos, HtmlFinders* finders) {
  const std::string_view rest = s.substr(pos);
  auto until = [&](std::string_view pattern, size_t from, ForwardFinder* finder) -> size_t {
    const size_t close = find_in(s, from, finder, pattern);
    return close == std::string_view::npos ? 0 : close + pattern.size();
  };
  if (rest.starts_with("<!--")) {
    // These two short comments are complete in themselves. The search below starts after "<!--"
    // and would miss their ends, running on to a later "-->".
    if (rest.starts_with("<!-->")) return pos + 5;
    if (rest.starts_with("<!--->")) return pos + 6;
    return until("-->", pos + 4, finders ? &finders->comment_end : nullptr);
  }
  if (rest.starts_with("<?")) return until("?>", pos + 2, finders ? &finders->instruction_end : nullptr);
  if (rest.starts_with("<![CDATA[")) return until("]]>", pos + 9, finders ? &finders->cdata_end : nullptr);
  if (rest.size() > 2 && rest[1] == '!' && is_ascii_letter(rest[2]))
    return until(">", pos + 2, finders ? &finders->declaration_end : nullptr);
  if (rest.starts_with("</")) return scan_closing_tag(s, pos);
  return scan_open_tag(s, pos, finders);
}

// Only `text` is folded, so `prefix` must already be lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Whether `text` ends with "</" and `tag`, the tag in any case.
bool ends_with_closing_tag(std::string_view text, std::string_view tag) {
  if (text.size() < tag.size() + 2) return false;
  const std::string_view tail = text.substr(text.size() - tag.size() - 2);
  return tail.starts_with("</") && starts_with_ignoring_case(tail.substr(2), tag);
}

// Serves both the start of kind 1 and its end condition, so a block opened by "<pre>" also ends at
// "</style>".
constexpr std::array<std::string_view, 4> kVerbatimTags = {"pre", "script", "style", "textarea"};

// Names must be lower case to match what lower_name returns. The search is linear, so their order
// is free, but the array size has to change along with the list.
constexpr std::array<std::string_view, 62> kBlockTags = {
    "address", "article", "aside",   "base",     "basefont", "blockquote", "body",     "caption", "center",
    "col",     "colgroup", "dd",     "details",  "dialog",   "dir",        "div",      "dl",      "dt",
    "fieldset", "figcaption", "figure", "footer", "form",    "frame",      "frameset", "h1",      "h2",
    "h3",      "h4",       "h5",     "h6",       "head",     "header",     "hr",       "html",    "iframe",
    "legend",  "li",       "link",   "main",     "menu",     "menuitem",   "nav",      "noframes", "ol",
    "optgroup", "option",  "p",      "param",    "search",   "section",    "summary",  "table",   "tbody",
    "td",      "tfoot",    "th",     "thead",    "title",    "tr",         "track",    "ul"};

std::string lower_name(std::string_view s, size_t begin, size_t end) {
  std::string name(s.substr(begin, end - begin));
  for (char& c : name) c = ascii_lower(c);
  return name;
}

}  // namespace

size_t scan_inline_html(std::string_view text, size_t pos, HtmlFinders& finders) {
  return scan_html(text, pos, &finders);
}

// The order of the tests decides the kind: verbatim names first, then block names, and last a
// complete tag of some other name alone on its line.
int html_tag_block_kind(std::string_view line) {
  const bool closing = line[1] == '/';
  const size_t name_begin = closing ? 2 : 1;
  const size_t name_end = scan_tag_name(line, name_begin);
  if (name_end == 0) return 0;
  const std::string name = lower_name(line, name_begin, name_end);
  const bool verbatim = std::find(kVerbatimTags.begin(), kVerbatimTags.end(), name) != kVerbatimTags.end();
  // The name must be followed by the line's end, a space or tab, ">" or "/>". Kind 6 needs no more
  // than that, so an unfinished "<div" already starts a block.
  const bool name_ends = name_end == line.size() || is_space_or_tab(line[name_end]) || line[name_end] == '>' ||
                         line.substr(name_end).starts_with("/>");
  if (!closing && verbatim && name_ends && !line.substr(name_end).starts_with("/>")) return 1;
  if (name_ends && std::find(kBlockTags.begin(), kBlockTags.end(), name) != kBlockTags.end()) return 6;
  // Only their opening tags are kept from kind 7: "</pre>" alone on a line starts a block.
  if (verbatim && !closing) return 0;
  // No finders are passed, since they belong to the inline text and its positions. The scan sees
  // just this line, so a tag continuing on the next line cannot give kind 7.
  const size_t tag_end = closing ? scan_closing_tag(line, 0) : scan_open_tag(line, 0, nullptr);
  if (tag_end == 0) return 0;
  size_t p = tag_end;
  while (p < line.size() && is_space_or_tab(line[p])) ++p;
  // Only spaces and tabs may follow the tag: "<a>  " gives 7, "<a> x" gives 0.
  return p == line.size() ? 7 : 0;
}

bool ends_with_verbatim_closing_tag(std::string_view text) {
  return std::any_of(kVerbatimTags.begin(), kVerbatimTags.end(),
                     [text](std::string_view tag) { return ends_with_closing_tag(text, tag); });
}

bool html_end_condition_in(int kind, std::string_view line) {
  if (kind < 1 || kind > 5) return false;
  // A ">" that does not complete the condition is passed over: in "a > b -->" the first fails for
  // kind 2 and the second succeeds.
  for (size_t at = line.find('>'); at != std::string_view::npos; at = line.find('>', at + 1)) {
    if (completes_html_end_condition(kind, {line.data(), at})) return true;
  }
  return false;
}

}  // namespace qolm
