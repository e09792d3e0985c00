#pragma once
// The elements open at a point of a rendered HTML body, as the chunk pass tracks them.
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "renderer/tag_names.h"

namespace quelto {

// An end tag closes its element together with every element opened inside it and left unclosed (as
// "</table>" closes a "<td>" whose end tag was omitted); an end tag that closes nothing open is
// ignored. An end tag nearly always closes the innermost element; only for the others are the open
// elements counted by name, and each only once, which keeps runs of stray end tags linear.
class OpenElements {
 public:
  bool empty() const { return names_.empty(); }

  // `name` views the body and must outlive this record.
  void open(std::string_view name) { names_.push_back(name); }

  // The length of the innermost element's name when the text at `at` spells it as written, followed
  // by a byte that cannot continue a name; 0 otherwise. An end tag closing the innermost element, the
  // common case, is settled by that alone. Reads a whole word at `at` and the byte after the name:
  // the text must go on that far (a body followed by its "</body>" does).
  std::size_t innermost_name_at(const char* at) const {
    return !names_.empty() && spells_tag_name_at(at, names_.back()) ? names_.back().size() : 0;
  }

  // Closes the innermost element and returns its name.
  std::string_view close_innermost() {
    const std::string_view innermost = names_.back();
    names_.pop_back();
    if (names_.size() < counted_) uncount(innermost);
    return innermost;
  }

  // Closes the element named `name` and all opened inside it; nothing when none is open.
  void close(std::string_view name);

 private:
  struct NameHash {
    std::size_t operator()(std::string_view name) const;
  };
  struct NameEqual {
    bool operator()(std::string_view a, std::string_view b) const { return same_tag_name(a, b); }
  };

  void uncount(std::string_view name);

  std::vector<std::string_view> names_;
  std::size_t counted_ = 0;  // the first `counted_` open elements are in `counts_`
  std::unordered_map<std::string_view, std::size_t, NameHash, NameEqual> counts_;
};

}  // namespace quelto
