/*
 * Checks the entity table against its own lookup, then single references against the code points
 * they stand for. Named references go through lookup_named_entity, which gives a table entry or
 * null. Numeric ones are first turned into a value and then passed to sanitize_code_point, which
 * replaces what is no character by U+FFFD.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "entities.h"

namespace {

using qolm::kNamedEntities;
using qolm::lookup_named_entity;

TEST(NamedEntities, TableIsStrictlySortedAndComplete) {
  // The lookup is a binary search, so a mis-sorted generated table would lose names.
  EXPECT_TRUE(std::adjacent_find(kNamedEntities.begin(), kNamedEntities.end(), [](const auto& a, const auto& b) {
                // Negating the comparison finds equal neighbours as well as misordered ones, so a
                // duplicate name fails too.
                return !(a.reference < b.reference);
              }) == kNamedEntities.end());
  for (const auto& entry : kNamedEntities) {
    ASSERT_EQ(entry.reference.front(), '&');
    ASSERT_EQ(entry.reference.back(), ';');
    // The address is compared, which is why the loop binds by reference: a copy would never match.
    ASSERT_EQ(lookup_named_entity(entry.reference), &entry) << entry.reference;
  }
}

TEST(NamedEntities, LooksUpWholeReferences) {
  ASSERT_NE(lookup_named_entity("&copy;"), nullptr);
  EXPECT_EQ(lookup_named_entity("&copy;")->first, U'\u00A9');
  const auto* two_points = lookup_named_entity("&NotEqualTilde;");
  ASSERT_NE(two_points, nullptr);
  EXPECT_EQ(two_points->first, U'\u2242');
  EXPECT_EQ(two_points->second, U'\u0338');
  EXPECT_EQ(lookup_named_entity("&copy"), nullptr);
  EXPECT_EQ(lookup_named_entity("&zz;"), nullptr);
  EXPECT_EQ(lookup_named_entity("&COPY;")->first, U'\u00A9');
  // Names are case-sensitive: two spellings of this one are in the table, the third is not.
  EXPECT_EQ(lookup_named_entity("&Copy;"), nullptr);
}

TEST(NumericReferences, DecodeAndReplaceWhatIsNoCharacter) {
  struct Case {
    const char* reference;
    char32_t expected;
  };
  // 57343 is 0xDFFF, the last surrogate, and 0x110000 is one past the last code point. The
  // twelve-digit value does not fit 32 bits and must not wrap round into a valid character.
  for (const Case& c : {Case{"&#65;", U'A'}, Case{"&#x41;", U'A'}, Case{"&#X6a;", U'j'}, Case{"&#0;", U'\uFFFD'},
                        Case{"&#xD800;", U'\uFFFD'}, Case{"&#57343;", U'\uFFFD'}, Case{"&#x110000;", U'\uFFFD'},
                        Case{"&#9999999;", U'\uFFFD'}, Case{"&#x10FFFF;", U'\U0010FFFF'},
                        Case{"&#xFFFFFFFFFFFF;", U'\uFFFD'}}) {
    EXPECT_EQ(qolm::sanitize_code_point(qolm::numeric_reference_value(c.reference)), c.expected) << c.reference;
  }
}

}  // namespace
