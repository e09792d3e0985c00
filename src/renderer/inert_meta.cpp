#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "renderer/html_rewrites.h"
#include "strings/ascii.h"

namespace quelto {

namespace {

constexpr std::string_view kMetaOpen = "<meta";
constexpr std::string_view kHttpEquiv = "http-equiv";
constexpr std::string_view kInertName = "data-http-equiv";

bool is_tag_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Where a "<meta" cut off by the end of `html` may begin (ASCII case ignored), or the end.
std::size_t cut_meta_start(std::string_view html, std::size_t from) {
  const std::size_t first = std::max(from, html.size() - std::min(html.size(), kMetaOpen.size() - 1));
  for (std::size_t at = first; at < html.size(); ++at) {
    if (ascii_istarts_with(kMetaOpen, html.substr(at))) return at;
  }
  return html.size();
}

// The end of the meta start tag whose attributes begin at `at`, just past its ">", with its
// "http-equiv" attributes renamed into `tag`; nothing when the tag is not complete in `html`.
std::optional<std::size_t> inert_meta_tag(std::string_view html, std::size_t at, std::string& tag) {
  while (at < html.size()) {
    const char c = html[at];
    if (is_tag_space(c) || c == '/') {
      tag += c;
      ++at;
      continue;
    }
    if (c == '>') {
      tag += c;
      return at + 1;
    }
    const std::size_t name_end = html.find_first_of(" \t\n\r\f/>=", at + 1);
    if (name_end == std::string_view::npos) return std::nullopt;
    const std::string_view name = html.substr(at, name_end - at);
    tag += ascii_iequals(name, kHttpEquiv) ? kInertName : name;
    at = name_end;
    std::size_t after = at;
    while (after < html.size() && is_tag_space(html[after])) ++after;
    if (after == html.size()) return std::nullopt;
    if (html[after] != '=') continue;
    std::size_t value = after + 1;
    while (value < html.size() && is_tag_space(html[value])) ++value;
    if (value == html.size()) return std::nullopt;
    std::size_t value_end = 0;
    if (html[value] == '"' || html[value] == '\'') {
      const std::size_t close = html.find(html[value], value + 1);
      if (close == std::string_view::npos) return std::nullopt;
      value_end = close + 1;
    } else {
      value_end = html.find_first_of(" \t\n\r\f>", value);
      if (value_end == std::string_view::npos) return std::nullopt;
    }
    tag.append(html.substr(at, value_end - at));
    at = value_end;
  }
  return std::nullopt;
}

// Appends the settled part of `html`, its meta tags made inert, and returns its length.
std::size_t append_inert_meta(std::string_view html, bool more_follows, std::string& out) {
  std::size_t done = 0;
  std::size_t search = 0;
  for (;;) {
    std::size_t open = std::string_view::npos;
    for (std::size_t at = html.find('<', search); at != std::string_view::npos; at = html.find('<', at + 1)) {
      if (ascii_istarts_with(html.substr(at), kMetaOpen)) {
        open = at;
        break;
      }
    }
    if (open == std::string_view::npos) break;
    const std::size_t attributes = open + kMetaOpen.size();
    if (attributes == html.size()) {
      if (!more_follows) break;
      out.append(html.substr(done, open - done));
      return open;
    }
    const char next = html[attributes];
    if (!is_tag_space(next) && next != '/' && next != '>') {  // "<metadata>" and the like
      search = attributes;
      continue;
    }
    std::string tag(html.substr(open, kMetaOpen.size()));
    const auto end = inert_meta_tag(html, attributes, tag);
    if (!end) {
      if (!more_follows) break;  // never closed: the browser makes no element of it
      out.append(html.substr(done, open - done));
      return open;
    }
    out.append(html.substr(done, open - done));
    out += tag;
    done = search = *end;
  }
  const std::size_t settled = more_follows ? cut_meta_start(html, done) : html.size();
  out.append(html.substr(done, settled - done));
  return settled;
}

}  // namespace

void InertMetaRefresh::feed(std::string_view piece, std::string& out) {
  held_.feed(piece, [&](std::string_view input, bool more_follows) { return append_inert_meta(input, more_follows, out); });
}

void InertMetaRefresh::finish(std::string& out) {
  held_.finish([&](std::string_view input, bool more_follows) { return append_inert_meta(input, more_follows, out); });
}

}  // namespace quelto
