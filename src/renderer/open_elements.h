#pragma once
// The elements open at a point of a rendered HTML body, as the chunk pass tracks them.
#include <string.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quelto {

// The bytes a tag name is made of: ASCII letters, digits and "-".
inline constexpr std::array<bool, 256> kTagNameBytes = [] {
  std::array<bool, 256> set{};
  for (const char c : std::string_view("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-")) {
    set[static_cast<unsigned char>(c)] = true;
  }
  return set;
}();

inline constexpr std::size_t kWordBytes = 8;

// The `size` bytes (at most eight) at `at` as one number in memory order, the rest zero. Reads a
// whole word from `at`: the caller makes sure it lies in the buffer.
inline std::uint64_t leading_bytes(const char* at, std::size_t size) {
  static constexpr unsigned char kLeadingMasks[2 * kWordBytes] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint64_t word;
  std::uint64_t mask;
  memcpy(&word, at, kWordBytes);
  memcpy(&mask, kLeadingMasks + kWordBytes - size, kWordBytes);
  return word & mask;
}

// Tag names compare without regard to ASCII case.
bool same_tag_name(std::string_view a, std::string_view b);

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
  // common case, is settled by that alone. Reads up to a word past the name: the text must go on
  // that far (a body followed by its "</body>" does).
  std::size_t innermost_name_at(const char* at) const {
    if (names_.empty()) return 0;
    const std::string_view innermost = names_.back();
    if (innermost.size() <= kWordBytes) {
      if (leading_bytes(at, innermost.size()) != leading_bytes(innermost.data(), innermost.size())) return 0;
    } else {
      for (std::size_t k = 0; k < innermost.size(); ++k) {
        if (at[k] != innermost[k]) return 0;
      }
    }
    return kTagNameBytes[static_cast<unsigned char>(at[innermost.size()])] ? 0 : innermost.size();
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
