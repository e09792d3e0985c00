// The sixteen-byte scan must visit exactly the wanted bytes, in order, wherever they fall (inside
// a block, on its edges, in the short tail), honour the range, and stop where the visitor says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_mask.h"

namespace qolm {
namespace {

TEST(ScanBytes, VisitsEveryWantedByteInOrderWithinTheRange) {
  for (size_t length = 0; length <= 50; ++length) {
    std::string text(length, 'x');
    for (size_t i = 0; i < length; i += 1 + i % 5) text[i] = "@:."[i % 3];
    if (length > 0) text[length - 1] = '\0';  // a byte not asked for
    for (size_t from = 0; from <= length; from += 7) {
      for (size_t to = from; to <= length; to += 9) {
        std::vector<size_t> expected;
        for (size_t i = from; i < to; ++i) {
          if (text[i] == '@' || text[i] == ':' || text[i] == '.') expected.push_back(i);
        }
        std::vector<size_t> visited;
        const size_t end = scan_bytes<'@', ':', '.'>(text.data(), from, to, [&](size_t i) {
          visited.push_back(i);
          return false;
        });
        EXPECT_EQ(end, to);
        EXPECT_EQ(visited, expected) << "length " << length << " from " << from << " to " << to;
      }
    }
  }
}

TEST(ScanBytes, StopsAtTheFirstAcceptedByte) {
  const std::string text = "aaaaaaaaaaaaaa:b:cccccccccccccccccc:dd";
  for (const size_t wanted : {size_t{14}, size_t{16}, size_t{35}}) {
    size_t calls = 0;
    const size_t at = scan_bytes<':'>(text.data(), 0, text.size(), [&](size_t i) {
      ++calls;
      return i == wanted;
    });
    EXPECT_EQ(at, wanted);
    EXPECT_EQ(calls, wanted == 14 ? 1u : wanted == 16 ? 2u : 3u);
  }
}

}  // namespace
}  // namespace qolm
