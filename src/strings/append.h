#pragma once
// Writing several short texts at once: one size check and one growth for all pieces, where an append
// per piece would check and maybe grow each time.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace quelto {

template <typename... Pieces>
void append_all(std::string& out, const Pieces&... pieces) {
  const std::size_t old_size = out.size();
  out.resize(old_size + (std::string_view(pieces).size() + ...));
  char* at = out.data() + old_size;
  const auto copy = [&at](std::string_view piece) {
    memcpy(at, piece.data(), piece.size());
    at += piece.size();
  };
  (copy(pieces), ...);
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
