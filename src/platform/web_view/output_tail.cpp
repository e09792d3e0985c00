/*
 * Keeps the end of a byte stream in a bounded buffer and cuts it to readable lines only when
 * asked.
 */
#include "platform/web_view/output_tail.h"

namespace quelto::platform {

void OutputTail::append(std::string_view bytes) {
  // An oversized chunk replaces everything kept, so only its own tail is copied.
  if (bytes.size() > capacity_) {
    bytes.remove_prefix(bytes.size() - capacity_);
    kept_.clear();
    cut_ = true;
  }
  kept_.append(bytes);
  // With a capacity of 4096, the buffer may reach 8192 bytes; one more trims it to 4096.
  if (kept_.size() > 2 * capacity_) {
    kept_.erase(0, kept_.size() - capacity_);
    cut_ = true;
  }
}

std::string OutputTail::text() const {
  const bool dropped = cut_ || kept_.size() > capacity_;
  std::string tail = kept_.size() > capacity_ ? kept_.substr(kept_.size() - capacity_) : kept_;
  if (dropped) {
    // The cut may fall inside a line, so the text up to the first newline goes; without a newline
    // the fragment stays.
    const auto line_end = tail.find('\n');
    if (line_end != std::string::npos) tail.erase(0, line_end + 1);
  }
  const auto last = tail.find_last_not_of(" \t\r\n");
  tail.erase(last == std::string::npos ? 0 : last + 1);
  return tail;
}

}  // namespace quelto::platform
