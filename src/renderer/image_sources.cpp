#include <algorithm>
#include <vector>

#include "renderer/html_rewrites.h"
#include "renderer/html_text.h"
#include "strings/ascii.h"
#include "strings/find_text.h"
#include "strings/percent.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

bool is_word_char(char c) { return is_ascii_alpha(c) || is_ascii_digit(c) || c == '_'; }

struct SrcSearch {
  std::optional<ImgSrcValue> value;
  // Where a fruitless search stopped: an "<img" that starts before it has no value either, since
  // its own search would cover a part of the same text.
  std::size_t stopped;
};

// The first `\bsrc="..."` inside the start tag that begins at `tag` ("<img" followed by a word
// boundary), as `<img\b[^>]*?\bsrc="([^"]*)"` finds it.
SrcSearch find_src(std::string_view html, std::size_t tag) {
  std::size_t i = tag + 4;
  if (i < html.size() && is_word_char(html[i])) return {std::nullopt, i};
  for (; i < html.size() && html[i] != '>'; ++i) {
    if (html.compare(i, 5, "src=\"") != 0 || is_word_char(html[i - 1])) continue;
    const std::size_t begin = i + 5;
    const std::size_t end = html.find('"', begin);
    if (end == std::string_view::npos) return {std::nullopt, html.size()};  // no quote closes any later value
    return {ImgSrcValue{begin, end}, end};
  }
  return {std::nullopt, i};
}

bool is_drive_absolute(std::string_view path) {
  return path.size() >= 3 && is_ascii_alpha(path[0]) && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

bool has_url_scheme(std::string_view value) {
  if (value.starts_with('/') || ascii_istarts_with(value, "file://")) return false;
  const std::size_t colon = value.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_ascii_alpha(value[0])) return false;
  for (const char c : value.substr(1, colon - 1)) {
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return !is_drive_absolute(value);
}

bool stays_as_written(std::string_view decoded) {
  return decoded.empty() || decoded.starts_with("//") || decoded.starts_with("/_") || has_url_scheme(decoded);
}

std::string image_route_source(const std::string& decoded, const std::optional<std::filesystem::path>& folder) {
  const bool relative_with_folders = decoded.find_first_of("/\\") != std::string::npos &&
                                     !ascii_istarts_with(decoded, "file://") && !is_drive_absolute(decoded);
  // A bare file name goes unresolved: the image route resolves it against the tab's document.
  const std::string path = folder && relative_with_folders ? utf8_lossy((*folder / decoded).string()) : decoded;
  return "/_img?src=" + percent_encode_path(path);
}

}  // namespace

std::vector<ImgSrcValue> img_src_values(std::string_view html) {
  std::vector<ImgSrcValue> values;
  for (std::size_t tag = find_text(html, "<img"); tag != std::string_view::npos;) {
    const SrcSearch search = find_src(html, tag);
    if (!search.value) {
      tag = find_text(html, "<img", std::max(tag + 1, search.stopped));
      continue;
    }
    values.push_back(*search.value);
    tag = find_text(html, "<img", search.value->end + 1);
  }
  return values;
}

std::vector<ImgSrcRewrite> img_src_rewrites(std::string_view html,
                                            const std::optional<std::filesystem::path>& document_folder) {
  return img_src_rewrites(html, img_src_values(html), document_folder);
}

std::vector<ImgSrcRewrite> img_src_rewrites(std::string_view html, std::span<const ImgSrcValue> sources,
                                            const std::optional<std::filesystem::path>& document_folder) {
  std::vector<ImgSrcRewrite> rewrites;
  for (const ImgSrcValue& src : sources) {
    const std::string decoded = percent_decode(unescape_html_text(html.substr(src.begin, src.end - src.begin)));
    if (!stays_as_written(decoded))
      rewrites.push_back({.begin = src.begin, .end = src.end, .source = image_route_source(decoded, document_folder)});
  }
  return rewrites;
}

std::string apply_img_src_rewrites(std::string_view html, std::span<const ImgSrcRewrite> rewrites) {
  // Found first and placed after, so that a large page is written once into a buffer of its size.
  std::size_t size = html.size();
  for (const ImgSrcRewrite& rewrite : rewrites) size = size - (rewrite.end - rewrite.begin) + rewrite.source.size();
  std::string out;
  out.reserve(size);
  std::size_t copied = 0;
  for (const ImgSrcRewrite& rewrite : rewrites) {
    out.append(html.substr(copied, rewrite.begin - copied));
    out.append(rewrite.source);
    copied = rewrite.end;
  }
  out.append(html.substr(copied));
  return out;
}

std::string rewrite_img_srcs(std::string_view html, const std::optional<std::filesystem::path>& document_folder) {
  return apply_img_src_rewrites(html, img_src_rewrites(html, document_folder));
}

}  // namespace quelto
