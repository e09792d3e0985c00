/*
 * Checks that reserve_large makes its own buffer eligible for transparent huge pages while an
 * ordinary string of the same size stays as it was. The kernel gives the answer: thp_mode reads
 * the system setting, and huge_page_eligible looks up one address in this process's smaps.
 */
#include "util/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace quelto {
namespace {

std::string thp_mode() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(file, modes);
  // The active mode stands in brackets, so "always [madvise] never" gives "madvise". A file that
  // cannot be read gives an empty string, and the test is skipped.
  const auto open = modes.find('['), close = modes.find(']');
  return open == std::string::npos || close == std::string::npos ? "" : modes.substr(open + 1, close - open - 1);
}

// The "THPeligible" line of the mapping that holds `address` in this process's smaps.
std::optional<bool> huge_page_eligible(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    // A mapping's header line starts with its range in hex, the end exclusive. The detail lines
    // that follow do not parse so, and inside keeps its value until the next header.
    if (std::istringstream range(line); range >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= at && at < end;
    } else if (inside && line.starts_with("THPeligible:")) {
      return line.find('1') != std::string::npos;
    }
  }
  return std::nullopt;
}

TEST(ReserveLarge, AdvisesHugePagesForTheBufferOnly) {
  // Only in "madvise" mode does the advice decide: "always" backs any large mapping, "never" none.
  if (thp_mode() != "madvise") GTEST_SKIP() << "transparent huge pages are not in madvise mode";
  constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
  const auto first_huge_page = [](const std::string& text) {
    // Rounds up to a 2 MiB boundary, so 0x201000 becomes 0x400000. That moves less than 2 MiB into
    // the 8 MiB buffer.
    return reinterpret_cast<const void*>((reinterpret_cast<std::uintptr_t>(text.data()) + huge - 1) & ~(huge - 1));
  };

  std::string plain;
  plain.reserve(8 << 20);
  std::string advised;
  reserve_large(advised, 8 << 20);

  EXPECT_GE(advised.capacity(), std::size_t{8} << 20);
  EXPECT_EQ(huge_page_eligible(first_huge_page(advised)), true);
  EXPECT_EQ(huge_page_eligible(first_huge_page(plain)), false) << "a buffer not advised stays as it was";
}

}  // namespace
}  // namespace quelto
