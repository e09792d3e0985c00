// The matching closer of every opener of a block (braces for attributes, brackets on one line),
// checked at every position against a plain stack of openers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inline_state.h"

namespace qolm {
namespace {

std::vector<int32_t> closers_by_stack(std::string_view s, bool per_line) {
  std::vector<int32_t> closers(s.size(), -1);
  std::vector<size_t> open;
  for (size_t p = 0; p < s.size(); ++p) {
    if (per_line && s[p] == '\n') {
      open.clear();
    } else if (s[p] == '{') {
      open.push_back(p);
    } else if (s[p] == '}' && !open.empty()) {
      closers[open.back()] = static_cast<int32_t>(p);
      open.pop_back();
    }
  }
  return closers;
}

void expect_stack_matches(PairMatches& matches, const std::string& s) {
  for (const bool per_line : {false, true}) {
    matches.build(s, '{', '}', per_line);
    const std::vector<int32_t> expected = closers_by_stack(s, per_line);
    // Past the end too: no opener there.
    for (size_t p = 0; p < s.size() + 100; ++p) {
      ASSERT_EQ(matches.closer_of(p), p < s.size() ? expected[p] : -1)
          << "at " << p << (per_line ? " per line" : "") << " of " << s.size() << " bytes: " << s.substr(0, 80);
    }
  }
}

TEST(PairMatches, FindsThePairsOfAStackOfOpeners) {
  PairMatches matches;  // one object for every block, as the parser keeps it
  for (const std::string s : {"", "{", "}", "{}", "}{", "{{}", "{}}", "{a{b}c}", "}}{{}{", "{\n}", "{{\n}}\n{}",
                              "a{b\nc}d{e}"}) {
    expect_stack_matches(matches, s);
  }
  // Blocks where pairs are dense or sparse, nested or side by side, among openers and closers that
  // match nothing, at sizes around whole words of 64 bytes.
  uint32_t seed = 1;
  auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
  for (const size_t size : {63u, 64u, 65u, 700u, 5000u, 20000u}) {
    for (const uint32_t braces_in_64 : {1u, 8u, 40u, 64u}) {
      std::string s;
      while (s.size() < size) {
        const uint32_t roll = next() % 64;
        s += roll >= braces_in_64 ? (roll % 16 == 0 ? '\n' : 'a') : (roll % 2 == 0 ? '{' : '}');
      }
      expect_stack_matches(matches, s);
    }
  }
  expect_stack_matches(matches, std::string(3000, '{') + std::string(3000, '}'));
  expect_stack_matches(matches, std::string(3000, '}') + std::string(3000, '{'));
}

}  // namespace
}  // namespace qolm
