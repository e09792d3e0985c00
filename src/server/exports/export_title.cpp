/*
 * Fills an empty title by plain text search, without parsing the HTML. The heading is copied with
 * its entities as they stand, while the file name is plain text and is escaped first.
 */
#include "server/exports/export_title.h"

#include <string_view>

namespace quelto {

namespace {

constexpr std::string_view kEmptyTitle = "<title></title>";

// The heading's text as it stands in the HTML (its entities kept): tags dropped, white space runs
// made one blank.
std::string text_of(std::string_view inner) {
  std::string text;
  bool in_tag = false;
  bool blank = false;
  for (char c : inner) {
    if (c == '<') in_tag = true;
    if (in_tag) {
      if (c == '>') in_tag = false;
      continue;
    }
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      // A blank is only remembered here and written before the next visible character, so leading
      // and trailing white space vanishes: " A  <em>B</em> " gives "A B".
      blank = !text.empty();
      continue;
    }
    if (blank) text += ' ';
    blank = false;
    text += c;
  }
  return text;
}

std::string first_heading(std::string_view html) {
  for (std::size_t at = html.find("<h1"); at != std::string_view::npos; at = html.find("<h1", at + 3)) {
    const char next = at + 3 < html.size() ? html[at + 3] : '\0';
    // The character after "<h1" must end the tag name, so a longer name such as "<h1x" is passed
    // over.
    if (next != '>' && next != ' ' && next != '\n' && next != '\t') continue;
    const std::size_t open_end = html.find('>', at);
    const std::size_t close = html.find("</h1>", open_end);
    // An unclosed heading ends the search with no text, and the file name is used instead.
    if (open_end == std::string_view::npos || close == std::string_view::npos) return {};
    return text_of(html.substr(open_end + 1, close - open_end - 1));
  }
  return {};
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

}  // namespace

std::string with_document_title(std::string html, const std::filesystem::path& document) {
  const std::size_t empty = html.find(kEmptyTitle);
  if (empty == std::string::npos) return html;
  std::string title = first_heading(html);
  if (title.empty()) title = escaped(document.stem().string());
  // The position is just past "<title>": the 15 characters of the empty element less the 8 of its
  // closing tag give 7.
  html.insert(empty + kEmptyTitle.size() - std::string_view("</title>").size(), title);
  return html;
}

}  // namespace quelto
