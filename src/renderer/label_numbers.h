#pragma once
// Footnote labels and their numbers in one open-addressed table. Short labels are kept in their
// slot, so that a lookup reads one slot where a node-based map reads a bucket, a node and the label
// from three places: the lookups run while the engine fills the cache with the document.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quelto {

class LabelNumbers {
 public:
  // Room for `count` labels without growing.
  void reserve(std::size_t count);
  // The number of `label`, or 0 when it has none.
  std::size_t find(std::string_view label) const;
  // Asks for the memory that finding `label` reads first: a run of lookups each prefetched before
  // any is made waits for memory once, not once per label.
  void prefetch(std::string_view label) const;
  // Gives `label` the `number` (not 0) unless it has one already; whether it was given. A label
  // longer than a slot holds is kept as a view: its bytes must outlive the table.
  bool insert(std::string_view label, std::size_t number);

 private:
  static constexpr std::size_t kHeld = 16;  // label bytes a slot holds itself

  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t size = 0;
    std::uint32_t number = 0;  // 0: the slot is empty
    union {
      char held[kHeld];
      const char* far;  // a longer label's bytes
    };
    std::string_view label() const { return {size <= kHeld ? held : far, size}; }
  };

  // The slot that holds `label`, or the empty one where it would go.
  std::size_t slot_of(std::string_view label, std::uint64_t hash) const;
  void grow(std::size_t slots);  // a power of two, more than there are now

  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::size_t count_ = 0;
};

}  // namespace quelto
