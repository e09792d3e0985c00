#pragma once
// The last few KB a process wrote to a stream, for the report of its unexpected end: bounded, so a
// chatty process never grows it.
#include <cstddef>
#include <string>
#include <string_view>

namespace quelto::platform {

class OutputTail {
 public:
  explicit OutputTail(std::size_t capacity) : capacity_(capacity) {}

  void append(std::string_view bytes);

  // The last `capacity` bytes at most, from the first whole line when older ones were dropped,
  // without trailing blanks.
  [[nodiscard]] std::string text() const;

 private:
  std::size_t capacity_;
  std::string kept_;  // at most twice the capacity: trimmed in one move, not at every append
  bool cut_ = false;
};

}  // namespace quelto::platform
