#include "server/editor_api/task_box_flip.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

using namespace std::string_literals;

TEST(TaskBoxFlip, FlipsOnlyTheMarkOfTheChosenItem) {
  const struct {
    std::string file;
    TaskBoxTarget target;
    std::string flipped;  // "" when no item matches
    std::uint64_t line;
  } cases[] = {
      {"- [ ] a\n", {1, 0, 1}, "- [x] a\n", 1},
      {"text\n  12. [X] b  \n", {2, 0, 1}, "text\n  12. [ ] b  \n", 2},
      {"* [x] one\n+\t[ ] two\n", {0, 1, 0}, "* [x] one\n+\t[x] two\n", 2},
      // A box right after the marker is no task item and is not counted; digits and ")" are a marker.
      {"-[ ] no\n1) [ ] yes\n- [ ] yes\n", {1, 1, 3}, "-[ ] no\n1) [ ] yes\n- [x] yes\n", 3},
      {"  7) [X] b\n", {1, 0, 1}, "  7) [ ] b\n", 1},
      {"- [x]", {1, 0, 1}, "- [ ]", 1},  // the last line keeps having no line break
      {"- [ ] a\n- [ ] b\n- [ ] c\n", {1, 2, 2}, "", 0},  // the search may pass only two items
      {"- [ ] above\n\n- [ ] b\n", {2, 0, 1}, "- [ ] above\n\n- [x] b\n", 3},
      {"- [ ] a\r\n- [ ] b\r\n- c\n", {1, 1, 2}, "- [ ] a\r\n- [x] b\r\n- c\n", 2},
      {"- [ ] caf\xe9\r\n", {1, 0, 1}, "- [x] caf\xe9\r\n", 1},                // Latin-1 bytes stay
      {"\xEF\xBB\xBF- [ ] a\n", {1, 0, 1}, "\xEF\xBB\xBF- [x] a\n", 1},        // so does a byte-order mark
      {"\xFF\xFE-\0 \0[\0 \0]\0\n\0"s, {1, 0, 1}, "\xFF\xFE-\0 \0[\0x\0]\0\n\0"s, 1},  // UTF-16LE
      {"\xFE\xFF\0-\0 \0[\0X\0]"s, {1, 0, 1}, "\xFE\xFF\0-\0 \0[\0 \0]"s, 1},        // UTF-16BE
      {"- [y] a\n- [] b\n", {1, 0, 2}, "", 0},
      // What holds a task on its line: quotes at any depth, list items, both nested.
      {"> - [ ] quoted\n1. [ ] numbered\n", {1, 0, 1}, "> - [x] quoted\n1. [ ] numbered\n", 1},
      {">> - [x] a\n> >\t* [ ] b\n", {1, 1, 2}, ">> - [x] a\n> >\t* [x] b\n", 2},
      {"> 1. item\n>    - [ ] nested\n", {1, 0, 1}, "> 1. item\n>    - [x] nested\n", 2},
      {"- > - [ ] in a quote in an item\n", {1, 0, 1}, "- > - [x] in a quote in an item\n", 1},
      {"- - [X] on one line\n", {1, 0, 1}, "- - [ ] on one line\n", 1},
      {"> [ ] a box without a list\n", {1, 0, 1}, "", 0},
      // Fenced code holds no task items, in a list or a quote.
      {"- a\n  ```\n  - [ ] code\n  ```\n- [ ] real\n", {1, 0, 1}, "- a\n  ```\n  - [ ] code\n  ```\n- [x] real\n", 5},
      {"> ~~~\n> - [ ] code\n> ~~~\n> - [ ] real\n", {1, 0, 1}, "> ~~~\n> - [ ] code\n> ~~~\n> - [x] real\n", 4},
      // The search ends with the block: the next block's task is not the clicked one.
      {"- [ ] a\n\n- [ ] b\n", {1, 1, 2, 2}, "", 0},
      {"- [ ] a\n\n- [ ] b\n", {3, 0, 1, 0}, "- [ ] a\n\n- [x] b\n", 3},
  };
  for (const auto& c : cases) {
    const auto flipped = flip_task_box(c.file, c.target);
    if (c.flipped.empty()) {
      EXPECT_FALSE(flipped) << c.file;
      continue;
    }
    ASSERT_TRUE(flipped) << c.file;
    EXPECT_EQ(flipped->bytes, c.flipped);
    EXPECT_EQ(flipped->line, c.line) << c.file;
  }
}

}  // namespace
}  // namespace quelto
