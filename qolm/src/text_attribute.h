// TextAttribute values (destinations, titles, names, info strings) and the storage behind them.
#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qolm.h"

namespace qolm {

// Length of the entity or numeric character reference starting with "&" at `pos`, or 0:
// "&#" with 1-7 digits, "&#x" with 1-6 hex digits, or "&" with a 2-48 character name, then ";".
size_t match_entity(std::string_view text, size_t pos);

// Builds TextAttributes whose bytes and part arrays live until clear() or destruction. They are
// packed into a few growing blocks of memory, so that an attribute costs no allocation of its own.
class AttributeStore {
 public:
  // Escapes of ASCII punctuation and of a line end are resolved unless `keep_escapes`; each entity
  // becomes an EntityRef part and each NUL byte a NulChar part.
  TextAttribute build(std::string_view raw, bool keep_escapes = false);
  static TextAttribute empty();
  // Makes the blocks' room free for the next attributes; earlier ones are no longer valid.
  void clear();

 private:
  // `size` bytes of room, 8-byte aligned, that stay in place until clear().
  std::byte* take(size_t size);

  struct Block {
    std::unique_ptr<std::byte[]> room;
    size_t size;
  };
  std::vector<Block> blocks_;
  size_t current_ = 0;  // the block being filled
  size_t used_ = 0;     // of the current block
  // Scratch of the attribute being built, reused.
  std::string data_;
  std::vector<TextType> kinds_;
  std::vector<uint32_t> starts_;
};

}  // namespace qolm
