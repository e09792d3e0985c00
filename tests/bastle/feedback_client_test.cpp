/*
 * Exercises the checks a feedback submission passes before it is sent, and the exact text that
 * gets signed. The base64 and file helpers build attachments of a chosen decoded size, and check
 * reduces a result to "ok" or its error text, so each expectation fits on one line. Limits are
 * tried at the last accepted value and one step past it. The signing test spells out the joined
 * strings and digests by hand, so a changed field order or separator shows up here.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "bastle/feedback/feedback_checks.h"
#include "bastle/feedback/feedback_client.h"
#include "crypto/hmac.h"
#include "crypto/sha256.h"

namespace quelto {
namespace {

// Turns each three bytes into four characters of six bits and pads the rest with '='. "hi" is 0x68
// 0x69, which splits into 26, 6 and 36 and gives "aGk=".
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Adding to i instead of subtracting from size() keeps an empty input from wrapping the unsigned
  // size.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts matter where char is signed: a byte above 0x7F would otherwise extend its sign
    // over the higher bits.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  // One or two bytes can be left over here; with none left, neither branch runs and no padding is
  // added.
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

// The size counts decoded bytes, which is what the limits are stated in. Ten bytes become 16
// base64 characters, with or without the data URL prefix.
bastle::Attachment file(const std::string& name, std::size_t size, bool data_url = true) {
  const std::string payload = base64(std::string(size, 'a'));
  return {.name = name, .mime = "application/octet-stream", .data = data_url ? "data:x;base64," + payload : payload};
}

std::string check(const std::vector<bastle::Attachment>& list) {
  auto result = bastle::check_attachments(list);
  return result ? "ok" : result.error();
}

TEST(FeedbackAttachments, TypesAndDataForms) {
  EXPECT_EQ(check({file("archive.ZIP", 10)}), "ok");
  EXPECT_EQ(check({file("photo.JPEG", 10)}), "ok");
  // A name without a dot is matched as a whole, so "zip" passes, while "name." ends in an empty
  // extension and is refused.
  EXPECT_EQ(check({file("zip", 10)}), "ok");
  EXPECT_EQ(check({file("name.", 10)}), "附件类型不支持");
  EXPECT_EQ(check({file("run.exe", 10)}), "附件类型不支持");
  EXPECT_EQ(check({file("log.txt", 10, false)}), "ok");
  // The data URL prefix is recognised in upper case too.
  EXPECT_EQ(check({{.name = "a.txt", .mime = "t", .data = "DATA:text/plain;base64," + base64("hi")}}), "ok");
  EXPECT_EQ(check({{.name = "a.txt", .mime = "t", .data = "data:;base64,@@@"}}), "附件数据无效");
  EXPECT_EQ(check({{.name = " ", .mime = "t", .data = base64("x")}}), "附件信息不完整");
  EXPECT_EQ(check({{.name = "a.txt", .mime = " ", .data = base64("x")}}), "附件信息不完整");
  // Name and type are both trimmed, but only the type is lowered; the name keeps its case.
  const auto accepted = bastle::check_attachments({{.name = " a.PNG ", .mime = " Image/PNG ", .data = base64("x")}});
  ASSERT_TRUE(accepted);
  EXPECT_EQ((*accepted)[0].name, "a.PNG");
  EXPECT_EQ((*accepted)[0].mime, "image/png");
}

TEST(FeedbackAttachments, LimitsAtTheirBounds) {
  constexpr std::size_t MiB = 1024 * 1024;
  EXPECT_EQ(check({file("a.txt", 1), file("b.txt", 1), file("c.txt", 1), file("d.txt", 1)}), "附件最多 3 个");
  // An empty attachment gets the same text as one that is too large.
  EXPECT_EQ(check({file("a.png", 0)}), "图片附件不能超过 5MB");
  EXPECT_EQ(check({file("a.png", 5 * MiB)}), "ok");
  EXPECT_EQ(check({file("a.png", 5 * MiB + 1)}), "图片附件不能超过 5MB");
  EXPECT_EQ(check({file("a.txt", 0)}), "附件不能超过 10MB");
  EXPECT_EQ(check({file("a.zip", 10 * MiB + 1)}), "附件不能超过 10MB");
  // Two files of 10 MiB meet the 20 MiB total exactly; one more byte in a third file exceeds it.
  EXPECT_EQ(check({file("a.zip", 10 * MiB), file("b.zip", 10 * MiB)}), "ok");
  EXPECT_EQ(check({file("a.zip", 10 * MiB), file("b.zip", 10 * MiB), file("c.txt", 1)}), "附件总大小不能超过 20MB");
}

TEST(FeedbackTexts, BoundsCountCharacters) {
  const auto submission = [](std::string kind, std::string content, std::string contact = "") {
    auto result = bastle::check_submission(kind, content, contact);
    return result ? "ok" : result.error();
  };
  std::string chinese_2000;
  // The character takes three bytes in UTF-8, so this text is 6000 bytes long. It passes a limit
  // of 2000 only when characters are counted.
  for (int i = 0; i < 2000; ++i) chinese_2000 += "字";
  EXPECT_EQ(submission(" BUG ", "  12345  "), "ok");
  EXPECT_EQ(submission("idea", "12345"), "反馈类型不合法");
  // Six characters as typed but four once trimmed, so the lower bound of 5 applies after trimming.
  EXPECT_EQ(submission("feature", " 1234 "), "反馈内容长度需在 5~2000 字符");
  EXPECT_EQ(submission("feature", chinese_2000), "ok");
  EXPECT_EQ(submission("feature", chinese_2000 + "x"), "反馈内容长度需在 5~2000 字符");
  EXPECT_EQ(submission("feature", "12345", std::string(200, 'c')), "ok");
  EXPECT_EQ(submission("feature", "12345", std::string(201, 'c')), "联系方式过长");
  const auto reply = [](std::string thread, std::string content) {
    auto result = bastle::check_reply(thread, content);
    return result ? "ok" : result.error();
  };
  EXPECT_EQ(reply(" ", "x"), "反馈不存在");
  EXPECT_EQ(reply("t", "  "), "回复内容不能为空");
  EXPECT_EQ(reply("t", chinese_2000), "ok");
  EXPECT_EQ(reply("t", chinese_2000 + "x"), "回复内容长度需在 1~2000 字符");
}

TEST(FeedbackSigning, NoncesCountAndSignedTextsJoinTheirFields) {
  const std::string first = bastle::make_nonce();
  const std::string second = bastle::make_nonce();
  const std::string pid = "-" + std::to_string(::getpid()) + "-";
  // The number at the end counts up from 0 within the process, so this holds only if nothing made
  // a nonce earlier in the same run.
  EXPECT_TRUE(first.ends_with(pid + "0")) << first;
  EXPECT_TRUE(second.ends_with(pid + "1")) << second;
  // An empty first field still leaves its separator, so the later fields keep their positions.
  EXPECT_EQ(bastle::messages_sign_string("", "hw", "n", 12), "|hw|n|12");
  // The content enters as a digest, so a '|' typed by the user cannot shift the fields. An empty
  // text is hashed as well, not left blank.
  EXPECT_EQ(bastle::submit_sign_string("l", "h", "pro", "2.0.31", "bug", "body", "", 3, "n", 9),
            "l|h|pro|2.0.31|bug|" + quelto::sha256_hex("body") + "|" + quelto::sha256_hex("") + "|3|n|9");
  EXPECT_EQ(bastle::read_sign_string("l", "h", {"a", "b"}, "n", 9), "l|h|" + quelto::sha256_hex("a,b") + "|n|9");
  const auto accepted = bastle::check_attachments({{.name = "a.txt", .mime = "text/plain", .data = base64("hi")}});
  ASSERT_TRUE(accepted);
  // The 2 is the decoded length of "hi", not the four characters of its base64 form. The line for
  // the attachment is hashed, and that digest is hashed once more.
  EXPECT_EQ(bastle::attachments_digest(*accepted),
            quelto::sha256_hex(quelto::sha256_hex("a.txt|text/plain|2|" + quelto::sha256_hex("hi"))));
  // The key's own 64 ASCII bytes, not the 32 bytes it spells.
  EXPECT_EQ(quelto::hmac_sha256_hex("key", "The quick brown fox jumps over the lazy dog"),
            "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
}

}  // namespace
}  // namespace quelto
