/*
 * Maps labels to nonzero numbers by linear probing over a power-of-two array of slots. Lookup and
 * insertion share one probe, which ends at the label or at the first empty slot; that works
 * because no label is ever removed and growth keeps at least half of the slots empty.
 */
#include "renderer/label_numbers.h"

#include <string.h>

#include <bit>
#include <functional>
#include <limits>

namespace quelto {

std::size_t LabelNumbers::find(std::string_view label) const {
  // A table without slots has nothing to probe, so the empty case returns first.
  if (count_ == 0) return 0;
  return slots_[slot_of(label, std::hash<std::string_view>{}(label))].number;
}

void LabelNumbers::prefetch(std::string_view label) const {
  if (count_ != 0) __builtin_prefetch(&slots_[std::hash<std::string_view>{}(label) & (slots_.size() - 1)]);
}

bool LabelNumbers::insert(std::string_view label, std::size_t number) {
  // Labels and numbers beyond 32 bits cannot come from a text the engine takes.
  if (label.size() > std::numeric_limits<std::uint32_t>::max() || number > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  // Growth moves the slots, so it comes before the probe. With 32 labels in 64 slots, the next
  // gives 66 > 64 and doubles the table to 128.
  if (2 * (count_ + 1) > slots_.size()) grow(slots_.empty() ? 64 : 2 * slots_.size());
  const std::uint64_t hash = std::hash<std::string_view>{}(label);
  Slot& slot = slots_[slot_of(label, hash)];
  if (slot.number != 0) return false;
  slot.hash = hash;
  slot.size = static_cast<std::uint32_t>(label.size());
  slot.number = static_cast<std::uint32_t>(number);
  if (label.size() <= kHeld) {
    memcpy(slot.held, label.data(), label.size());
  } else {
    slot.far = label.data();
  }
  ++count_;
  return true;
}

std::size_t LabelNumbers::slot_of(std::string_view label, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.number == 0 || (slot.hash == hash && slot.label() == label)) return at;
  }
}

void LabelNumbers::reserve(std::size_t count) {
  // Rounding up keeps the mask valid: 100 labels ask for 200 slots and get 256.
  if (2 * count > slots_.size()) grow(std::bit_ceil(2 * count));
}

void LabelNumbers::grow(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.number == 0) continue;
    // The labels are distinct: the first empty slot of the probe is the place.
    std::size_t at = slot.hash & mask;
    while (slots_[at].number != 0) at = (at + 1) & mask;
    // The stored hash finds the new place without rehashing the label.
    slots_[at] = slot;
  }
}

}  // namespace quelto
