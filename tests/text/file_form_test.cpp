#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "strings/utf8.h"
#include "text/file_form.h"
#include "text/gb18030.h"
#include "text/legacy_decode.h"
#include "text/utf16.h"

namespace quelto {
namespace {

std::string gb18030_of(char32_t code_point) {
  std::string bytes;
  EXPECT_TRUE(append_gb18030(bytes, code_point)) << std::hex << static_cast<std::uint32_t>(code_point);
  return bytes;
}

// What a save writes must read back as the text saved: the encoder is the decoder's inverse for every
// scalar value it has bytes for, and refuses only those no bytes read back as: U+E5E5 and the
// private-use values whose two-byte codes now read as standard characters.
TEST(Gb18030Encoder, EveryScalarValueReadsBackAsItselfOrIsRefused) {
  std::vector<std::uint32_t> refused;
  for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
    if (code_point >= 0xD800 && code_point <= 0xDFFF) continue;
    std::string bytes;
    if (!append_gb18030(bytes, code_point)) {
      EXPECT_TRUE(bytes.empty());
      refused.push_back(code_point);
      continue;
    }
    std::string expected;
    append_utf8(expected, code_point);
    ASSERT_EQ(decode_gb18030(bytes), expected) << std::hex << static_cast<std::uint32_t>(code_point);
  }
  EXPECT_EQ(refused, (std::vector<std::uint32_t>{0xE5E5, 0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792, 0xE793, 0xE794,
                                                  0xE795, 0xE796, 0xE81E, 0xE826, 0xE82B, 0xE82C, 0xE832, 0xE843,
                                                  0xE854, 0xE864}));
  // Where the two tables meet, and the standard's own choices.
  EXPECT_EQ(gb18030_of(U'\u4F60'), "\xC4\xE3");
  EXPECT_EQ(gb18030_of(U'\u20AC'), "\xA2\xE3");
  EXPECT_EQ(gb18030_of(U'\u0080'), "\x81\x30\x81\x30");
  EXPECT_EQ(gb18030_of(U'\uE7C7'), "\x81\x35\xF4\x37");
  EXPECT_EQ(gb18030_of(U'\uFFFF'), "\x84\x31\xA4\x39");
  EXPECT_EQ(gb18030_of(U'\U00010000'), "\x90\x30\x81\x30");
}

TEST(Utf16Encoder, WritesEitherByteOrder) {
  std::string little;
  std::string big;
  for (const char32_t code_point : {U'A', U'\u4F60', U'\U0001F600'}) {
    append_utf16(little, code_point, ByteOrder::little_endian);
    append_utf16(big, code_point, ByteOrder::big_endian);
  }
  EXPECT_EQ(little, std::string_view("A\0`O=\xD8\x00\xDE", 8));
  EXPECT_EQ(decode_utf16(big, ByteOrder::big_endian), "A\u4F60\U0001F600");
}

struct Form {
  const char* name;
  std::string_view file;      // the bytes the file holds
  std::string_view text;      // the text saved
  std::string_view expected;  // the bytes written
};

void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }

class FileForms : public ::testing::TestWithParam<Form> {};

TEST_P(FileForms, TheSavedTextTakesTheFilesForm) {
  const auto written = in_file_form(GetParam().file, std::string(GetParam().text));
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, GetParam().expected);
  EXPECT_EQ(decode_with_gb18030_fallback(*written), GetParam().text) << "it reads back as the text saved";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FileForms,
    ::testing::Values(Form{"Utf8", "old\r\n", "new\r\n", "new\r\n"},
                      Form{"Utf8Mark", "\xEF\xBB\xBFold", "new \u4F60", "\xEF\xBB\xBFnew \u4F60"},
                      Form{"Utf8MarkWithStrayByte", "\xEF\xBB\xBF" "a\xC4 ", "a\uFFFD !", "\xEF\xBB\xBF" "a\xC4 !"},
                      Form{"Utf16Le", std::string_view("\xFF\xFE" "A\0", 4), "B\u4F60",
                           std::string_view("\xFF\xFE" "B\0`O", 6)},
                      Form{"Utf16Be", std::string_view("\xFE\xFF\0A", 4), "B\n", std::string_view("\xFE\xFF\0B\0\n", 6)},
                      Form{"Gb18030", "\xC4\xE3\xBA\xC3\n", "\u4F60\u597D\uFF0C\u4E16\u754C\n",
                           "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\n"},
                      Form{"EmptyFile", "", "text", "text"},
                      // Bytes that do not read back as they are (malformed ones, gb18030's lone 0x80
                      // for U+20AC) stay outside the change.
                      Form{"Gb18030Unchanged", "a\x80" "b\xFF\n", "a\u20ACb\uFFFD\n", "a\x80" "b\xFF\n"},
                      Form{"Gb18030ChangeBetween", "\x80 one\n\xC4\xE3 two\n\xFF three\n",
                           "\u20AC one\n\u4F60 2\n\uFFFD three\n", "\x80 one\n\xC4\xE3 2\n\xFF three\n"},
                      Form{"Gb18030TwoChangesApart", "\x80 a\n\xFF\nb\n", "\u20AC A\n\uFFFD\nB\n",
                           "\x80 A\n\xFF\nB\n"},
                      Form{"Utf16LoneSurrogateBefore", std::string_view("\xFF\xFE" "A\0\0\xD8" "B\0", 8),
                           "A\uFFFD" "BC", std::string_view("\xFF\xFE" "A\0\0\xD8" "B\0C\0", 10)},
                      // Cut short at the end: what follows would complete the sequence.
                      Form{"Gb18030SequenceCutShort", "ab\x81", "ab\uFFFD" "c", "ab\x84\x31\xA4\x37" "c"}),
    [](const ::testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

// Any changes to any body, malformed or not, read back as the text saved, with the body's bytes kept
// whole when the text is unchanged: the kept parts must end where the decoder has nothing pending.
TEST(FileForms, EveryChangeReadsBackAsTheTextSaved) {
  std::mt19937 random(56);
  // Bytes that begin, continue, break and end sequences in each encoding.
  constexpr std::string_view alphabet("a0 \n\x80\x81\x84\x31\xA4\xC4\xE3\xFF\xD8\xDC\x00\xBF\xEF", 16);
  const auto pick = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size)(random); };
  for (const std::string_view mark : {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
    for (int round = 0; round < 3000; ++round) {
      std::string file(mark);
      for (std::size_t size = pick(24); size > 0; --size) file += alphabet[pick(alphabet.size() - 1)];
      const std::string before = decode_with_gb18030_fallback(file);
      if (is_valid_utf8(file)) continue;
      std::string after = before;
      // One or two changes, each at an ASCII character or at the end: character boundaries.
      for (std::size_t changes = 1 + pick(1); changes > 0; --changes) {
        const std::size_t at = pick(3) == 0 ? after.size() : after.rfind('0', pick(after.size()));
        if (at == std::string::npos) continue;
        after.replace(at, at < after.size() ? pick(1) : 0, pick(1) == 0 ? "" : "x\u4F60\n");
      }
      const auto written = in_file_form(file, after);
      ASSERT_TRUE(written) << written.error();
      ASSERT_EQ(decode_with_gb18030_fallback(*written), after) << ::testing::PrintToString(file);
      ASSERT_EQ(*in_file_form(file, before), file) << ::testing::PrintToString(file);
    }
  }
}

TEST(FileForms, ACharacterTheFormCannotHoldIsAnError) {
  const auto written = in_file_form("\xC4\xE3", "a\uE5E5");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "gb18030 has no bytes for U+E5E5");
}

}  // namespace
}  // namespace quelto
