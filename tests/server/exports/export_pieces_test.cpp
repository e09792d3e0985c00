// The parts of the exports that need no server: CSV bytes, the PNG check, what the dialog is asked,
// and the file-reference text rules image inlining shares with image serving.
#include <gtest/gtest.h>

#include "server/exports/csv_export.h"
#include "server/exports/png_data.h"
#include "server/exports/save_dialog.h"
#include "server/files/file_url.h"
#include "strings/percent.h"
#include "support/scoped_env.h"
#include "util/base64.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

// The UTF-8 byte order mark, which csv_bytes puts before its output even when there are no rows.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
using namespace std::string_view_literals;
// The sv suffix is needed because the text holds zero bytes: built from a plain char pointer, the
// view would end at the first of them. The sixteen bytes are the eight-byte PNG signature, a
// big-endian chunk length of 13 (the \r) and the chunk type IHDR.
constexpr std::string_view kPngStart = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"sv;

TEST(CsvExport, BomCrlfBetweenRowsAndQuotingOnlyWhereNeeded) {
  // A comma, a double quote, \n or \r in a cell forces quotes around it, and inner quotes are
  // doubled. CRLF stands between rows only, so the last row has none after it.
  const std::pair<CsvRows, std::string> cases[] = {
      {{{"a", "b"}, {"1,5", "abc"}}, "a,b\r\n\"1,5\",abc"},
      {{{"say \"hi\""}}, "\"say \"\"hi\"\"\""},
      {{{"two\nlines", "cr\r"}}, "\"two\nlines\",\"cr\r\""},
      {{{" kept ", ""}}, " kept ,"},  // blanks kept, an empty cell unquoted
      {{{"a"}, {}, {"b", "c", "d"}}, "a\r\n\r\nb,c,d"},  // an empty row is an empty line
      {{}, ""},
  };
  for (const auto& [rows, text] : cases) EXPECT_EQ(csv_bytes(rows), std::string(kBom) + text) << text;
}

TEST(PngData, Base64WithOrWithoutADataUrlPrefixAndTheFaultsInTheirWords) {
  const std::string png(kPngStart);
  const std::string encoded = base64_encode(png);
  // Whitespace is tolerated around the data but not inside it, as the first fault below shows.
  for (const std::string& data : {encoded, "data:image/png;base64," + encoded, " \n" + encoded + "\t\n"}) {
    EXPECT_EQ(png_from_data(data), png) << data;
  }
  // Base64 faults are reported before the signature is checked. The length is counted after the
  // data URL prefix, hence 7 for "iVBORw0". Empty input is valid base64 for no bytes, so it fails
  // only as not being a PNG.
  const std::pair<std::string, std::string> faults[] = {
      {encoded.substr(0, 4) + " " + encoded.substr(4), "图片数据不是合法 base64: invalid symbol 0x20 at offset 4"},
      {"data:image/png;base64,iVBORw0", "图片数据不是合法 base64: invalid length 7"},
      {base64_encode("\xFF\xD8\xFF\xE0 a JPEG file"), "图片数据不是 PNG"},
      {base64_encode("\x89PNG\r\n\x1A"), "图片数据不是 PNG"},  // seven bytes of the signature
      {"", "图片数据不是 PNG"},
  };
  for (const auto& [data, error] : faults) EXPECT_EQ(png_from_data(data), std::unexpected(error)) << data;
}

TEST(SaveDialog, ProposesTheDocumentsStemWithTheExportsExtensionInItsFolder) {
  struct Case {
    fs::path document;
    ExportFileType type;
    std::string name;
    fs::path folder;
  };
  const Case cases[] = {
      {"/docs/report.final.md", kCsvFile, "report.final.csv", "/docs"},  // only the last extension goes
      {"/docs/notes", kHtmlFile, "notes.html", "/docs"},
      {"", kPdfFile, "export.pdf", ""},  // a blank tab: no start folder
      {"", kPngFile, "export.png", ""},
  };
  for (const Case& c : cases) {
    const auto request = save_dialog_request(c.document, c.type);
    EXPECT_EQ(request.file_name, c.name);
    EXPECT_EQ(request.folder, c.folder);
    EXPECT_EQ(request.default_extension, c.type.extension);
    // Asserted rather than expected, because the lines below index the first filter.
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].name, c.type.filter_name);
    EXPECT_EQ(request.filters[0].patterns, std::vector<std::string>{std::string(c.type.pattern)});
    EXPECT_TRUE(request.title.empty());  // the system's own title
  }
}

TEST(SaveDialog, ANameTypedWithoutExtensionGetsTheExportsOneAndCancelGivesNothing) {
  // The variable stands in for the user's answer, and leaving it unset means the dialog was
  // cancelled.
  testing::ScopedEnv answer{{"QUELTO_FAKE_DIALOG_SAVE_FILE", "/out/table"}};
  EXPECT_EQ(save_file_dialog("/docs/a.md", kCsvFile), fs::path("/out/table.csv"));
  // An extension the user typed is kept, even one that differs from the export's own.
  answer.set("QUELTO_FAKE_DIALOG_SAVE_FILE", "/out/table.txt");
  EXPECT_EQ(save_file_dialog("/docs/a.md", kCsvFile), fs::path("/out/table.txt"));
  answer.set("QUELTO_FAKE_DIALOG_SAVE_FILE", std::nullopt);
  EXPECT_EQ(save_file_dialog("/docs/a.md", kCsvFile), std::nullopt);
}

TEST(FileReferences, PercentDecodingAndFileUrls) {
  // Incomplete or non-hex escapes stay as written. Decoded bytes that are not valid UTF-8, such as
  // a lone FF, become U+FFFD, whose bytes are EF BF BD.
  const std::pair<std::string_view, std::string_view> decoded[] = {
      {"a%2Fb", "a/b"}, {"100%", "100%"}, {"%zz", "%zz"}, {"%E4%B8%AD", "中"}, {"%FF", "\xEF\xBF\xBD"}, {"%4", "%4"},
  };
  for (const auto& [text, result] : decoded) EXPECT_EQ(percent_decode(text), result) << text;

  // Scheme and localhost match in any case, while another host gives no path. The slash before a
  // drive goes only when a separator follows the colon, and text without the file scheme passes
  // through unchanged.
  const std::pair<std::string_view, std::optional<std::string>> urls[] = {
      {"file:///C:/docs/a.png", "C:/docs/a.png"},
      {"FILE://LOCALHOST/C:\\x.png", "C:\\x.png"},
      {"file://server/share/a.png", std::nullopt},
      {"file:///home/a.png", "/home/a.png"},
      {"file:///C:", "/C:"},  // a drive needs its separator
      {"file://localhost", std::nullopt},
      {"img/a.png", "img/a.png"},
  };
  for (const auto& [text, path] : urls) EXPECT_EQ(file_url_to_path(text), path) << text;
}

}  // namespace
}  // namespace quelto
