#include "strings/append.h"

#include <gtest/gtest.h>

#include <string>

namespace quelto {
namespace {

// Pieces appended at once land after what the string held, whether it has room or must grow.
TEST(AppendAll, AppendsEveryPieceWhetherTheStringGrowsOrNot) {
  std::string grown;
  std::string with_room;
  with_room.reserve(4096);
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    const std::string number = std::to_string(i);
    append_all(grown, std::string_view("<"), number, DecimalText(static_cast<std::size_t>(i)), ">");
    append_all(with_room, std::string_view("<"), number, DecimalText(static_cast<std::size_t>(i)), ">");
    expected += "<" + number + number + ">";
    ASSERT_EQ(grown, expected) << i;
  }
  EXPECT_EQ(with_room, expected);
}

}  // namespace
}  // namespace quelto
