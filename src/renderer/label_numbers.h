#pragma once
// Footnote labels and their numbers in one open-addressed table. A lookup reads one slot, and the
// label's bytes only where the hashes agree, where a node-based map reads a bucket, a node and the
// label from three places: the lookups run while the engine fills the cache with the document.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quelto {

class LabelNumbers {
 public:
  // The number of `label`, or 0 when it has none.
  std::size_t find(std::string_view label) const;
  // Gives `label` the `number` (not 0) unless it has one already; whether it was given. The label's
  // bytes must outlive the table.
  bool insert(std::string_view label, std::size_t number);

 private:
  struct Slot {
    std::uint64_t hash = 0;
    const char* label = nullptr;
    std::size_t size = 0;
    std::size_t number = 0;  // 0: the slot is empty
  };

  // The slot that holds `label`, or the empty one where it would go.
  std::size_t slot_of(std::string_view label, std::uint64_t hash) const;
  void grow();

  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::size_t count_ = 0;
};

}  // namespace quelto
