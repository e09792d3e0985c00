#include "renderer/html_rewrite_walk.h"

#include <string.h>

#include <algorithm>

#include "strings/find_text.h"

namespace quelto {
namespace {

// Writes the result over the text already read. Replacements that shrink fit there; the first that
// would overtake the reading moves the written part and all that follows to a second buffer.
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

std::string rewrite_html(std::string text, const HtmlRewrite& rewrite) {
  OverwritingOutput out(text);
  const std::string_view html = text;  // the text ahead of the reading stays as it was
  const TextFinder opener(rewrite.opener, html);
  std::string replacement;
  std::size_t copied = 0;
  for (std::size_t at = opener.find(html); at != std::string_view::npos;) {
    replacement.clear();
    if (const std::optional<std::size_t> end = rewrite.replace(html, at, replacement)) {
      out.keep(copied, at);
      out.put(replacement, *end);
      copied = *end;
    }
    at = opener.find(html, std::max(copied, at + 1));
  }
  return out.finish(copied);
}

}  // namespace quelto
