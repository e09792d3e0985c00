#include "renderer/html_rewrite_walk.h"

#include <algorithm>
#include <vector>

#include "strings/find_text.h"

namespace quelto {
namespace {

// Whether one of `rewrites` replaces a match that starts before `to`, searching from their next
// openers `next`. Applied in turn, that rewrite would have changed the text first.
bool replaces_before(std::string_view html, std::span<const HtmlRewrite> rewrites, std::span<const std::size_t> next,
                     std::size_t to) {
  const std::string_view bounded = html.substr(0, to);
  std::string scratch;
  for (std::size_t i = 0; i < rewrites.size(); ++i) {
    for (std::size_t at = next[i]; at < to; at = find_text(bounded, rewrites[i].opener, at + 1)) {
      if (rewrites[i].replace(html, at, scratch)) return true;
    }
  }
  return false;
}

}  // namespace

std::string rewrite_html(std::string_view html, std::span<const HtmlRewrite> rewrites) {
  std::string out;
  out.reserve(html.size());
  std::vector<std::size_t> next(rewrites.size());
  for (std::size_t i = 0; i < rewrites.size(); ++i) next[i] = find_text(html, rewrites[i].opener);
  std::size_t copied = 0;
  while (true) {
    const auto earliest = std::min_element(next.begin(), next.end());
    if (earliest == next.end() || *earliest == std::string_view::npos) break;
    const std::size_t at = *earliest;
    const std::size_t index = earliest - next.begin();
    const HtmlRewrite& rewrite = rewrites[index];
    out.append(html.substr(copied, at - copied));
    copied = at;
    const std::size_t written = out.size();
    if (const std::optional<std::size_t> end = rewrite.replace(html, at, out)) {
      // The openers of earlier rewrites all lie after `at`: one that matches inside this text would
      // have changed it before this rewrite saw it.
      if (replaces_before(html, rewrites.first(index), std::span(next).first(index), *end)) {
        out.resize(written);
      } else {
        copied = *end;
      }
    }
    *earliest = find_text(html, rewrite.opener, std::max(copied, at + 1));
    for (std::size_t i = 0; i < rewrites.size(); ++i) {
      if (next[i] < copied) next[i] = find_text(html, rewrites[i].opener, copied);
    }
  }
  out.append(html.substr(copied));
  return out;
}

}  // namespace quelto
