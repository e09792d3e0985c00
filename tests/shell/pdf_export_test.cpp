#include "shell/pdf_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(PdfExport, OnlyANonEmptyStrictBase64DataMemberIsAPdf) {
  struct Case {
    std::expected<std::string, std::string> answer;
    std::expected<std::string, std::string> bytes;
  };
  const Case cases[] = {
      {R"({"data":"JVBERi0="})", "%PDF-"},
      // Every unusable answer falls back with the answer's text as the reason.
      {R"({"data":""})", std::unexpected(R"({"data":""})")},
      {R"({"stream":"x"})", std::unexpected(R"({"stream":"x"})")},
      {R"({"data":42})", std::unexpected(R"({"data":42})")},
      {R"({"data":"JVBERi0"})", std::unexpected(R"({"data":"JVBERi0"})")},      // padding missing
      {R"({"data":"JVBE\nRi0="})", std::unexpected(R"({"data":"JVBE\nRi0="})")},  // white space
      {"not json", std::unexpected("not json")},
      {std::unexpected("Printing failed"), std::unexpected("Printing failed")},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_bytes_of(c.answer), c.bytes) << c.answer.value_or(c.answer.error());
}

TEST(PdfExport, ThePageHookGetsTheOutcomeAsAScriptSafeLiteral) {
  EXPECT_EQ(pdf_done_script(fs::path("/tmp/a \"b\".pdf")),
            R"(window.__mdExportPdfDone&&window.__mdExportPdfDone(true,"/tmp/a \"b\".pdf",''))");
  EXPECT_EQ(pdf_done_script(std::unexpected("Permission denied</script>\u2028")),
            R"(window.__mdExportPdfDone&&window.__mdExportPdfDone(false,'',"Permission denied\u003c/script>\u2028"))");
  // A text without a JSON form is passed as an empty text.
  EXPECT_EQ(pdf_done_script(std::unexpected("\xff")), "window.__mdExportPdfDone&&window.__mdExportPdfDone(false,'','')");
}

TEST(PdfExport, TheFileIsReplacedOrTheSystemTextReported) {
  TempDir dir;
  const fs::path target = dir.path() / "out.pdf";
  std::ofstream(target) << "an older and longer file";
  ASSERT_TRUE(write_pdf_file(target, "%PDF-1.7"));
  std::stringstream written;
  written << std::ifstream(target).rdbuf();
  EXPECT_EQ(written.str(), "%PDF-1.7");

  const fs::path missing_folder = dir.path() / "gone" / "out.pdf";
  EXPECT_EQ(write_pdf_file(missing_folder, "%PDF"), std::unexpected(std::string("No such file or directory")));
  if (geteuid() != 0) {  // root writes read-only files anyway
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_EQ(write_pdf_file(target, "%PDF"), std::unexpected(std::string("Permission denied")));
  }
}

}  // namespace
}  // namespace quelto
