#pragma once
// Writing several short texts at once: one size check and one growth for all pieces, where an append
// per piece would check and maybe grow each time.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace quelto {

template <typename... Pieces>
void append_all(std::string& out, const Pieces&... pieces) {
  const std::array<std::string_view, sizeof...(Pieces)> views{std::string_view(pieces)...};
  std::size_t added = 0;
  for (const std::string_view view : views) added += view.size();
  const std::size_t old_size = out.size();
  const std::size_t new_size = old_size + added;
  // Grown here, so that the resize below never has to grow the string: GCC 12's library loses what
  // the writing puts in a string that resize_and_overwrite had to grow.
  if (new_size > out.capacity()) out.reserve(std::max(new_size, 2 * out.capacity()));
  // The new bytes are written once, by the copies: no filling first.
  out.resize_and_overwrite(new_size, [&](char* data, std::size_t size) {
    char* at = data + old_size;
    for (const std::string_view view : views) {
      memcpy(at, view.data(), view.size());
      at += view.size();
    }
    return size;
  });
}

// An unsigned number in decimal, held in place: written once, appended as often as needed.
class DecimalText {
 public:
  explicit DecimalText(std::size_t number)
      : size_(std::to_chars(digits_, digits_ + sizeof digits_, number).ptr - digits_) {}

  operator std::string_view() const { return {digits_, size_}; }

 private:
  char digits_[20];  // the digits of the largest 64-bit number
  std::size_t size_;
};

}  // namespace quelto
