#include "util/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace quelto {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

void advise_huge_pages(void* data, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last <= first) return;
  (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // only advice
}

void reserve_large(std::string& text, std::size_t size) {
  text.reserve(size);
  advise_huge_pages(text.data(), text.capacity());
}

}  // namespace quelto
