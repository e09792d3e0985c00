/*
 * Writes bytes to a temporary file, reads them back through read_text_fallback and checks both the
 * text and the log lines. The fixture owns the folder and collects the log, which grows with every
 * read, so tests that read more than once clear it first. Valid UTF-8 is expected to be taken as
 * such, and other content goes to the fallback decoder, whose log line says GB18030 even when a
 * mark selects UTF-16 or UTF-8.
 */
#include "text/read_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace quelto {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class ReadTextFallback : public ::testing::Test {
 protected:
  std::expected<std::string, std::string> read(const std::filesystem::path& path) {
    // The callback receives a view, so the line is copied into the log to outlast the call.
    return read_text_fallback(path, [this](std::string_view line) { log.emplace_back(line); });
  }
  std::filesystem::path file_with(std::string_view bytes) {
    // The name is the same on every call, so a case must be read before the next one is written.
    const auto path = folder.path() / "doc.md";
    testing::write_file(path, bytes);
    return path;
  }

  testing::TempDir folder;
  std::vector<std::string> log;
};

struct FileCase {
  const char* what;
  std::string_view bytes;
  std::string_view text;
  const char* decoded_as;  // the last log line up to its result length
};

TEST_F(ReadTextFallback, DecodesUtf8ElseGb18030WithTheMarkTakingPrecedence) {
  const char* utf8 = "[DEBUG][encoding] decoded as UTF-8, result_len=";
  const char* fallback = "[DEBUG][encoding] decoded as GB18030 fallback, result_len=";
  const FileCase cases[] = {
      {"empty file", "", "", utf8},
      {"UTF-8 without a mark", "# \xE4\xB8\xAD\xE6\x96\x87\n", "# \u4E2D\u6587\n", utf8},
      {"UTF-8 mark removed", "\xEF\xBB\xBFhello", "hello", utf8},
      {"only one mark removed", "\xEF\xBB\xBF\xEF\xBB\xBFhello", "\uFEFFhello", utf8},
      {"legacy Chinese code page", "# \xD6\xD0\xCE\xC4\r\n", "# \u4E2D\u6587\r\n", fallback},
      {"UTF-16LE with its mark", std::string_view("\xFF\xFE" "A\0\x2D\x4E", 6), "A\u4E2D", fallback},
      {"UTF-8 mark and a stray byte", "\xEF\xBB\xBF\xE4\xB8\xAD\xFFx", "\u4E2D\uFFFDx", fallback},
      {"one bad byte sends the whole file to gb18030", "\xE4\xB8\xAD\xFF", "\u6D93\uFFFD", fallback},
  };
  for (const auto& [what, bytes, text, decoded_as] : cases) {
    log.clear();
    const auto read_back = read(file_with(bytes));
    ASSERT_TRUE(read_back.has_value()) << what;
    EXPECT_EQ(*read_back, text) << what;
    ASSERT_FALSE(log.empty()) << what;
    // The logged length counts UTF-8 bytes of the result, not characters or file bytes: "# ", two
    // Chinese characters and a newline make 2 + 6 + 1 = 9.
    EXPECT_EQ(log.back(), decoded_as + std::to_string(text.size())) << what;
  }
}

TEST_F(ReadTextFallback, LogsThePathTheSizeAndTheDecoding) {
  const auto path = file_with("\xEF\xBB\xBF" "abc");
  ASSERT_TRUE(read(path).has_value());
  EXPECT_THAT(log, ElementsAre("[DEBUG][encoding] read_text_fallback path=" + path.string(),
                               "[DEBUG][encoding] file size=6 bytes",
                               "[DEBUG][encoding] decoded as UTF-8, result_len=3"));
}

TEST_F(ReadTextFallback, FailsWithTheSystemMessageWhenTheFileCannotBeRead) {
  const std::filesystem::path unreadable[] = {folder.path() / "missing.md", folder.path(), ""};
  for (const auto& path : unreadable) {
    log.clear();
    const auto read_back = read(path);
    ASSERT_FALSE(read_back.has_value()) << path;
    EXPECT_FALSE(read_back.error().empty()) << path;
    // ElementsAre with one matcher demands exactly one line: a failed read logs its path but
    // neither a size nor a decoding.
    EXPECT_THAT(log, ElementsAre(StartsWith("[DEBUG][encoding] read_text_fallback path="))) << path;
  }
  EXPECT_EQ(read_file_bytes(folder.path() / "missing.md").error(), "No such file or directory");
}

}  // namespace
}  // namespace quelto
