/*
 * Tracks open elements as a stack of names, and checks that an end tag has a match before popping
 * down to it.
 */
#include "renderer/open_elements.h"

#include <cassert>

namespace quelto {

std::size_t OpenElements::NameHash::operator()(std::string_view name) const {
  std::size_t hash = 14695981039346656037ull;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(ascii_lower(c))) * 1099511628211ull;
  return hash;
}

std::string_view OpenElements::close_innermost() {
  assert(!names_.empty() && counted_ <= names_.size());
  const std::string_view innermost = names_.back();
  names_.pop_back();
  // With 5 open and 3 counted, the first two pops leave the counts alone and the third lowers one.
  if (names_.size() < counted_) {
    --counts_[innermost];
    counted_ = names_.size();
  }
  return innermost;
}

void OpenElements::close(std::string_view name) {
  if (names_.empty()) return;
  if (!same_tag_name(names_.back(), name)) {
    // Counting resumes where it stopped, so names already counted are not visited again.
    for (; counted_ < names_.size(); ++counted_) ++counts_[names_[counted_]];
    const auto count = counts_.find(name);
    if (count == counts_.end() || count->second == 0) return;
  }
  while (!same_tag_name(close_innermost(), name)) {
  }
}

}  // namespace quelto
