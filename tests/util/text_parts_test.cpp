/*
 * Checks that nonempty_trimmed_parts cuts text at a separator, trims white space from both ends of
 * each part and drops parts with nothing left.
 */
#include "util/text_parts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quelto {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(NonemptyTrimmedParts, SplitsTrimsAndSkipsEmptyParts) {
  // The blank inside "c d" stays, as only the ends are trimmed.
  EXPECT_THAT(nonempty_trimmed_parts(" a , b,,\tc d ,", U','), ElementsAre("a", "b", "c d"));
  EXPECT_THAT(nonempty_trimmed_parts("", U','), IsEmpty());
  EXPECT_THAT(nonempty_trimmed_parts(" ,  , ", U','), IsEmpty());
  EXPECT_THAT(nonempty_trimmed_parts("single", U';'), ElementsAre("single"));
}

TEST(NonemptyTrimmedParts, UnicodeWhiteSpaceAndSeparators) {
  // U+3000 ideographic space and U+00A0 trim like ASCII blanks; the separator may be any character.
  EXPECT_THAT(nonempty_trimmed_parts("\xe3\x80\x80\xe5\xae\x8b\xe4\xbd\x93\xc2\xa0\xef\xbc\x8c"
                                     "\xe9\xbb\x91\xe4\xbd\x93",
                                     U'\uFF0C'),
              ElementsAre("\xe5\xae\x8b\xe4\xbd\x93", "\xe9\xbb\x91\xe4\xbd\x93"));
  // The carriage return is white space at the end of "b", so text with CRLF line ends splits at
  // the line feed alone.
  EXPECT_THAT(nonempty_trimmed_parts("a\nb\r\n c", U'\n'), ElementsAre("a", "b", "c"));
}

}  // namespace
}  // namespace quelto
