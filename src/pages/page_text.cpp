#include "pages/page_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

#include "renderer/html_text.h"

namespace quelto {

namespace {

// The elements whose text the page's walk keeps apart from the text around it.
bool is_block(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {"p",  "li",  "td",  "th", "h1", "h2", "h3",         "h4",
                                                 "h5", "h6",  "pre", "div", "blockquote", "dt", "dd", "tr",
                                                 "table", "ul", "ol", "dl", "section", "article", "figcaption",
                                                 "summary"};
  return std::ranges::find(kBlocks, name) != std::end(kBlocks);
}

// Left out with all they hold, as the walk leaves them.
bool is_left_out(std::string_view name) {
  return name == "script" || name == "style" || name == "noscript" || name == "template" || name == "button";
}

bool is_void(std::string_view name) {
  static constexpr std::string_view kVoid[] = {"area", "base", "br",   "col",   "embed", "hr",  "img",
                                               "input", "link", "meta", "param", "source", "track", "wbr"};
  return std::ranges::find(kVoid, name) != std::end(kVoid);
}

// A tag's name in lower case (empty past 16 characters: no name this walk knows is that long).
struct TagName {
  std::array<char, 16> chars{};
  std::size_t size = 0;
  std::string_view view() const { return {chars.data(), size}; }
};

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// The first "<" from `from` on that begins a tag or a comment: one followed by anything else is text.
std::size_t tag_start(std::string_view html, std::size_t from) {
  const auto begins_tag = [&](std::size_t at) {
    const char next = at + 1 < html.size() ? html[at + 1] : '/';
    return std::isalpha(static_cast<unsigned char>(next)) != 0 || next == '/' || next == '!';
  };
  std::size_t at = html.find('<', from);
  while (at != std::string_view::npos && !begins_tag(at)) at = html.find('<', at + 1);
  return at;
}

TagName tag_name_at(std::string_view html, std::size_t name_begin) {
  TagName name;
  for (std::size_t at = name_begin; at < html.size() && is_name_char(html[at]); ++at) {
    if (name.size == name.chars.size()) return {};
    name.chars[name.size++] = static_cast<char>(std::tolower(static_cast<unsigned char>(html[at])));
  }
  return name;
}

// Just past the end tag of `name` from `from` on; npos when there is none.
std::size_t past_end_tag(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
    if (tag_name_at(html, at + 2).view() != name) continue;
    const std::size_t close = find_tag_close(html, at);
    return close == std::string_view::npos ? close : close + 1;
  }
  return std::string_view::npos;
}

struct OpenElement {
  TagName name;
  std::uint32_t block = 0;  // the innermost block it stands in or is: 0 for none
};

}  // namespace

void append_page_text(std::string& out, std::string_view html) {
  std::string text;
  std::vector<OpenElement> open;
  std::uint32_t blocks = 0;
  std::uint32_t last_block = 0;
  bool any = false;
  const auto add = [&](std::string_view run) {
    if (run.empty()) return;
    const std::uint32_t block = open.empty() ? 0 : open.back().block;
    if (any && block != last_block) text += '\n';
    any = true;
    last_block = block;
    text.append(run);
  };
  std::size_t at = 0;
  while (at < html.size()) {
    const std::size_t lt = tag_start(html, at);
    add(html.substr(at, std::min(lt, html.size()) - at));
    if (lt == std::string_view::npos) break;
    if (html.substr(lt, 4) == "<!--") {
      const std::size_t end = html.find("-->", lt + 4);
      at = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    const std::size_t close = find_tag_close(html, lt);
    if (close == std::string_view::npos) break;
    at = close + 1;
    const bool closing = html[lt + 1] == '/';
    const TagName name = tag_name_at(html, lt + (closing ? 2 : 1));
    if (name.size == 0) continue;
    if (closing) {
      const auto same = [&](const OpenElement& element) { return element.name.view() == name.view(); };
      const auto found = std::find_if(open.rbegin(), open.rend(), same);
      if (found != open.rend()) open.erase(std::prev(found.base()), open.end());
      continue;
    }
    if (is_left_out(name.view())) {
      at = std::min(past_end_tag(html, at, name.view()), html.size());
      continue;
    }
    if (is_void(name.view()) || html[close - 1] == '/') continue;
    open.push_back({.name = name, .block = is_block(name.view()) ? ++blocks : (open.empty() ? 0 : open.back().block)});
    // The parser drops a line break right after these start tags.
    const bool drops_break = name.view() == "pre" || name.view() == "listing" || name.view() == "textarea";
    if (drops_break && at < html.size() && html[at] == '\n') ++at;
  }
  out += unescape_html_text(text);
}

}  // namespace quelto
