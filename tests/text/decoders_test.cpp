/*
 * Feeds tables of raw bytes to the gb18030 decoder, the UTF-16 decoder and the one that goes by
 * the byte order mark, and compares the UTF-8 that comes back. One row type serves the three
 * parameterized suites, each with a single test body, so a new case is a new row. A separate test
 * checks the gb18030 tables themselves, since a misplaced run could mislead a search for pointers
 * that no row covers.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/gb18030.h"
#include "text/gb18030_index.h"
#include "text/legacy_decode.h"
#include "text/utf16.h"

namespace quelto {
namespace {

struct Vector {
  // gtest takes the test's name from here through name_of, so it must be unique within its suite
  // and hold only ASCII letters and digits.
  const char* name;
  // A view made from a bare literal ends at the first zero byte, so rows that contain one pass
  // their length: "A\0`O" without the 4 would be just "A".
  std::string_view bytes;
  std::string_view expected;  // UTF-8
};

void PrintTo(const Vector& vector, std::ostream* os) { *os << vector.name; }

std::string name_of(const ::testing::TestParamInfo<Vector>& info) { return info.param.name; }

class Gb18030Vectors : public ::testing::TestWithParam<Vector> {};

// Four-byte rows can be checked by their pointer: 81 30 84 36 gives (0x84 - 0x81) * 10 + 6 = 36.
// Counting on from U+0080 would reach U+00A4, so the expected U+00A5 proves that a new run starts
// there.
TEST_P(Gb18030Vectors, DecodesAsTheEncodingStandardSays) {
  EXPECT_EQ(decode_gb18030(GetParam().bytes), GetParam().expected);
}

// Each row pins one rule: the index entries where the standard's index departs from GB18030-2000
// and -2005 data, the four-byte ranges and their limits, and which bytes an error spends.
INSTANTIATE_TEST_SUITE_P(
    Gb18030, Gb18030Vectors,
    ::testing::Values(
        Vector{"Ascii", "plain text\n", "plain text\n"},
        Vector{"Empty", "", ""},
        Vector{"SingleByte80IsEuro", "\x80", "\u20AC"},
        Vector{"SingleByteFFIsError", "a\xFF" "b", "a\uFFFD" "b"},
        Vector{"TwoByteHanzi", "\xC4\xE3\xBA\xC3", "\u4F60\u597D"},
        Vector{"TwoByteTrailAbove7F", "\x81\x80", "\u4E90"},
        Vector{"MiddleDotNotGbkKatakanaDot", "\xA1\xA4", "\u00B7"},
        Vector{"EmDashNotHorizontalBar", "\xA1\xAA", "\u2014"},
        Vector{"A3A0IsIdeographicSpaceNotE5E5", "\xA3\xA0", "\u3000"},
        Vector{"A8BCIsMWithAcute2005", "\xA8\xBC", "\u1E3F"},
        Vector{"FourBytePointer7457IsE7C7", "\x81\x35\xF4\x37", "\uE7C7"},
        Vector{"Pointer7458FollowsTheRun", "\x81\x35\xF4\x38", "\u1E40"},
        Vector{"VerticalCommaStandard2022", "\xA6\xD9\xA6\xDA\xA6\xDB", "\uFE10\uFE12\uFE11"},
        Vector{"IdeographsStandard2022", "\xFE\x59\xFE\xA0", "\u9FB4\u9FBB"},
        Vector{"OldFourByteFormsStillStandard", "\x84\x31\x82\x36\x82\x35\x90\x37", "\uFE10\u9FB4"},
        Vector{"NonBmpPuaStaysPua", "\xFE\x51", "\uE816"},
        Vector{"UserDefinedAreaIsPua", "\xAA\xA1\xFE\xFE", "\uE000\uE4C5"},
        Vector{"FirstFourByte", "\x81\x30\x81\x30", "\u0080"},
        Vector{"FourByteRangeStart", "\x81\x30\x84\x36", "\u00A5"},
        Vector{"LastBmpFourByte", "\x84\x31\xA4\x39", "\uFFFF"},
        Vector{"GapAfterBmpIsError", "\x84\x31\xA5\x30", "\uFFFD"},
        Vector{"FirstSupplementary", "\x90\x30\x81\x30", "\U00010000"},
        Vector{"LastSupplementary", "\xE3\x32\x9A\x35", "\U0010FFFF"},
        Vector{"BeyondUnicodeIsError", "\xE3\x32\x9A\x36" "a", "\uFFFD" "a"},
        Vector{"TruncatedLead", "a\x81", "a\uFFFD"},
        Vector{"TruncatedAfterSecond", "\x81\x30", "\uFFFD"},
        Vector{"TruncatedAfterThird", "\x81\x30\x81", "\uFFFD"},
        Vector{"AsciiTrailIsReadAgain", "\x81\x7F" "a", "\uFFFD\x7F" "a"},
        Vector{"NonAsciiBadTrailIsSpent", "\x81\xFF" "a", "\uFFFD" "a"},
        Vector{"BadThirdRereadsSecond", "\x81\x30" "a", "\uFFFD" "0a"},
        Vector{"BadFourthRereadsSecondAndThird", "\x81\x30\xC4\xE3", "\uFFFD" "0\u4F60"},
        Vector{"BadFourthAscii", "\x81\x30\x81 ", "\uFFFD" "0\uFFFD "}),
    name_of);

// The decoder's range search needs the runs in ascending order, from pointer 0 to the supplementary run.
TEST(Gb18030Index, TablesHaveTheShapeTheDecoderRelies) {
  // 126 lead bytes, 0x81 to 0xFE, times 190 trail bytes, 0x40 to 0x7E and 0x80 to 0xFE.
  EXPECT_EQ(gb18030_two_byte_index().size(), 126u * 190u);
  const auto ranges = gb18030_ranges();
  ASSERT_FALSE(ranges.empty());
  EXPECT_EQ(ranges.front().pointer, 0u);
  // The pointer of 90 30 81 30: (0x90 - 0x81) * 12600 = 189000.
  EXPECT_EQ(ranges.back().pointer, 189000u);
  EXPECT_EQ(ranges.back().code_point, U'\U00010000');
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    EXPECT_LT(ranges[i - 1].pointer, ranges[i].pointer) << i;
    // Rising code points leave no room for a run at pointer 7457: it reads as U+E7C7, while 7458
    // reads as the lower U+1E40, so that pointer has to be handled apart from the runs.
    EXPECT_LT(ranges[i - 1].code_point, ranges[i].code_point) << i;
  }
}

class Utf16Vectors : public ::testing::TestWithParam<Vector> {};

TEST_P(Utf16Vectors, DecodesLittleEndianAndBigEndianAlike) {
  EXPECT_EQ(decode_utf16(GetParam().bytes, ByteOrder::little_endian), GetParam().expected);
  std::string swapped(GetParam().bytes);
  // The bound leaves an odd last byte in place, so 3D D8 41 becomes D8 3D 41 and still ends in
  // half a unit; it also holds for an empty string.
  for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  EXPECT_EQ(decode_utf16(swapped, ByteOrder::big_endian), GetParam().expected);
}

// Little-endian bytes; the test swaps each pair for the big-endian run.
INSTANTIATE_TEST_SUITE_P(
    Utf16, Utf16Vectors,
    ::testing::Values(Vector{"Bmp", std::string_view("A\0`O", 4), "A\u4F60"},
                      Vector{"SurrogatePair", std::string_view("\x3D\xD8\x00\xDE", 4), "\U0001F600"},
                      Vector{"LoneTrailSurrogate", std::string_view("\x00\xDC" "A\0", 4), "\uFFFD" "A"},
                      Vector{"LeadThenNonTrailRereadsIt", std::string_view("\x3D\xD8" "A\0", 4), "\uFFFD" "A"},
                      Vector{"LeadAtEnd", std::string_view("A\0\x3D\xD8", 4), "A\uFFFD"},
                      Vector{"LeadThenHalfUnitIsOneError", "\x3D\xD8\x41", "\uFFFD"},
                      Vector{"OddTrailingByte", std::string_view("A\0B", 3), "A\uFFFD"}),
    name_of);

class FallbackVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(FallbackVectors, ByteOrderMarkChoosesTheEncoding) {
  // The mark must decide before any byte is decoded: C4 followed by "b" is a well-formed gb18030
  // pair, yet after a UTF-8 mark the row expects U+FFFD and then "b". Only one mark is dropped; a
  // second comes out as U+FEFF.
  EXPECT_EQ(decode_with_gb18030_fallback(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fallback, FallbackVectors,
    ::testing::Values(Vector{"NoMarkIsGb18030", "\xD6\xD0\xCE\xC4", "\u4E2D\u6587"},
                      Vector{"Utf8MarkWithStrayByte", "\xEF\xBB\xBF" "a\xC4" "b", "a\uFFFD" "b"},
                      Vector{"Utf8MarkRemovedOnce", "\xEF\xBB\xBF\xEF\xBB\xBF\xFF", "\uFEFF\uFFFD"},
                      Vector{"Utf16LeMark", std::string_view("\xFF\xFE" "A\0", 4), "A"},
                      Vector{"Utf16BeMark", std::string_view("\xFE\xFF\0A", 4), "A"},
                      Vector{"MarkWinsOverGb18030", "\xFF\xFE\xC4\xE3", "\uE3C4"}),
    name_of);

}  // namespace
}  // namespace quelto
