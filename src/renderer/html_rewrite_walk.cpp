#include "renderer/html_rewrite_walk.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "strings/find_text.h"

namespace quelto {
namespace {

// Whether one of `rewrites` replaces a match that starts before `to`, searching from their next
// openers `next`. Applied in turn, that rewrite would have changed the text first.
bool replaces_before(std::string_view html, std::span<const HtmlRewrite> rewrites, std::span<const TextFinder> openers,
                     std::span<const std::size_t> next, std::size_t to) {
  const std::string_view bounded = html.substr(0, to);
  std::string scratch;
  for (std::size_t i = 0; i < rewrites.size(); ++i) {
    for (std::size_t at = next[i]; at < to; at = openers[i].find(bounded, at + 1)) {
      if (rewrites[i].replace(html, at, scratch)) return true;
    }
  }
  return false;
}

// Writes the result over the text already read. Replacements that shrink (source-line markers
// always do) fit there; the first that would overtake the reading moves the written part and all
// that follows to a second buffer.
class OverwritingOutput {
 public:
  explicit OverwritingOutput(std::string& text) : text_(text) {}

  void keep(std::size_t from, std::size_t to) {
    if (spilled_) {
      spill_.append(text_, from, to - from);
    } else {
      memmove(text_.data() + written_, text_.data() + from, to - from);
      written_ += to - from;
    }
  }

  // `replacement` takes the place of text that ends at `read_end`.
  void put(std::string_view replacement, std::size_t read_end) {
    if (!spilled_ && written_ + replacement.size() > read_end) {
      spilled_ = true;
      spill_.reserve(text_.size() + text_.size() / 8);
      spill_.assign(text_, 0, written_);
    }
    if (spilled_) {
      spill_.append(replacement);
    } else {
      memcpy(text_.data() + written_, replacement.data(), replacement.size());
      written_ += replacement.size();
    }
  }

  std::string finish(std::size_t kept_from) {
    keep(kept_from, text_.size());
    if (spilled_) return std::move(spill_);
    text_.resize(written_);
    return std::move(text_);
  }

 private:
  std::string& text_;
  std::size_t written_ = 0;
  bool spilled_ = false;
  std::string spill_;
};

}  // namespace

std::string rewrite_html(std::string text, std::span<const HtmlRewrite> rewrites) {
  OverwritingOutput out(text);
  const std::string_view html = text;  // the text ahead of the reading stays as it was
  std::string replacement;
  std::vector<TextFinder> openers;
  std::vector<std::size_t> next;
  for (const HtmlRewrite& rewrite : rewrites) {
    openers.emplace_back(rewrite.opener, html);
    next.push_back(openers.back().find(html));
  }
  std::size_t copied = 0;
  while (true) {
    const auto earliest = std::min_element(next.begin(), next.end());
    if (earliest == next.end() || *earliest == std::string_view::npos) break;
    const std::size_t at = *earliest;
    const std::size_t index = earliest - next.begin();
    const HtmlRewrite& rewrite = rewrites[index];
    replacement.clear();
    const std::optional<std::size_t> end = rewrite.replace(html, at, replacement);
    // The openers of earlier rewrites all lie after `at`: one that matches inside this text would
    // have changed it before this rewrite saw it.
    if (end && (index == 0 || !replaces_before(html, rewrites.first(index), std::span(openers).first(index), std::span(next).first(index),
                                                  *end))) {
      out.keep(copied, at);
      out.put(replacement, *end);
      copied = *end;
    }
    *earliest = openers[index].find(html, std::max(copied, at + 1));
    for (std::size_t i = 0; i < rewrites.size(); ++i) {
      if (next[i] < copied) next[i] = openers[i].find(html, copied);
    }
  }
  return out.finish(copied);
}

}  // namespace quelto
