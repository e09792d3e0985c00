// TextAttribute values (destinations, titles, names, info strings) and the storage behind them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "qolm.h"

namespace qolm {

// Length of the entity or numeric character reference starting with "&" at `pos`, or 0:
// "&#" with 1-7 digits, "&#x" with 1-6 hex digits, or "&" with a 2-48 character name, then ";".
size_t match_entity(std::string_view text, size_t pos);

// Builds TextAttributes whose bytes and part arrays live until clear() or destruction.
class AttributeStore {
 public:
  // Escapes of ASCII punctuation and of a line end are resolved unless `keep_escapes`; each entity
  // becomes an EntityRef part and each NUL byte a NulChar part.
  TextAttribute build(std::string_view raw, bool keep_escapes = false);
  static TextAttribute empty();
  // A NUL-terminated copy that lives as long as the attributes.
  const char* keep_string(std::string text);
  void clear();

 private:
  struct Stored {
    std::string data;
    std::vector<TextType> kinds;
    std::vector<uint32_t> starts;
  };
  std::deque<Stored> stored_;
  std::deque<std::string> strings_;
};

}  // namespace qolm
