#include "renderer/label_numbers.h"

#include <string.h>

#include <functional>

namespace quelto {

std::size_t LabelNumbers::find(std::string_view label) const {
  if (count_ == 0) return 0;
  return slots_[slot_of(label, std::hash<std::string_view>{}(label))].number;
}

bool LabelNumbers::insert(std::string_view label, std::size_t number) {
  if (2 * (count_ + 1) > slots_.size()) grow();
  const std::uint64_t hash = std::hash<std::string_view>{}(label);
  Slot& slot = slots_[slot_of(label, hash)];
  if (slot.number != 0) return false;
  slot = {hash, label.data(), label.size(), number};
  ++count_;
  return true;
}

std::size_t LabelNumbers::slot_of(std::string_view label, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.number == 0) return at;
    if (slot.hash == hash && slot.size == label.size() && memcmp(slot.label, label.data(), label.size()) == 0) {
      return at;
    }
  }
}

void LabelNumbers::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
  for (const Slot& slot : old) {
    if (slot.number != 0) slots_[slot_of(std::string_view(slot.label, slot.size), slot.hash)] = slot;
  }
}

}  // namespace quelto
