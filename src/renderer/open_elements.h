#pragma once
// The elements open at a point of a rendered HTML body, as the chunk pass tracks them.
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "strings/ascii.h"

namespace quelto {

// The bytes a tag name is made of: ASCII letters, digits and "-".
inline bool is_tag_name_byte(char c) { return is_ascii_alnum(c) || c == '-'; }

// Tag names compare without regard to ASCII case; the engine writes them in lower case, so the bytes
// are compared as they stand first.
inline bool same_tag_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a == b || ascii_iequals(a, b));
}

// An end tag closes its element together with every element opened inside it and left unclosed (as
// "</table>" closes a "<td>" whose end tag was omitted); an end tag that closes nothing open is
// ignored. An end tag nearly always closes the innermost element; only for the others are the open
// elements counted by name, and each only once, which keeps runs of stray end tags linear.
//
// Invariant: `counts_` holds, for the first `counted_` open elements (counted_ <= their number),
// how many of them carry each name.
class OpenElements {
 public:
  bool empty() const { return names_.empty(); }

  // `name` views the body and must outlive this record.
  void open(std::string_view name) { names_.push_back(name); }

  // Closes the element named `name` and all opened inside it; nothing when none is open.
  void close(std::string_view name);

 private:
  struct NameHash {
    std::size_t operator()(std::string_view name) const;
  };
  struct NameEqual {
    bool operator()(std::string_view a, std::string_view b) const { return same_tag_name(a, b); }
  };

  // Closes the innermost element and returns its name.
  std::string_view close_innermost();

  std::vector<std::string_view> names_;
  std::size_t counted_ = 0;
  std::unordered_map<std::string_view, std::size_t, NameHash, NameEqual> counts_;
};

}  // namespace quelto
