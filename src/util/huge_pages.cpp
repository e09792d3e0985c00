/*
 * Reserves the string's room, then advises the kernel on the aligned part.
 */
#include "util/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace quelto {

void reserve_large(std::string& text, std::size_t size) {
  constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
  text.reserve(size);
  const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
  // Start rounds up, end down: room from 3 to 9 MiB gives 4 to 8.
  const std::uintptr_t first = (begin + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (begin + text.capacity()) & ~(huge_page - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace quelto
