/*
 * Follows a PDF export from the DevTools answer to the script that tells the page how it ended.
 * pdf_bytes_of and pdf_done_script are checked as plain functions; export_pdf is then run as a
 * whole on a view that records its scripts. Environment variables, set before the call, choose the
 * save dialog's answer and the journal. Each of those runs also expects the view's background
 * colour to be what it was.
 */
#include "shell/messages/pdf_export.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

// "JVBE" decodes to "%PD" and "Ri0=" to "F-", which gives the five bytes expected. In the
// white-space row the raw string holds a backslash and an n, which only JSON parsing turns into a
// line break inside the data.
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

// The && guard makes the script do nothing on a page without the hook, and the argument that does
// not apply is passed as ''. "<" is escaped so that the text cannot close a script element, and
// U+2028 because older JavaScript treats it as a line end inside a string literal.
TEST(PdfExport, ThePageHookGetsTheOutcomeAsAScriptSafeLiteral) {
  EXPECT_EQ(pdf_done_script(fs::path("/tmp/a \"b\".pdf")),
            R"(window.__mdExportPdfDone&&window.__mdExportPdfDone(true,"/tmp/a \"b\".pdf",''))");
  EXPECT_EQ(pdf_done_script(std::unexpected("Permission denied</script>\u2028")),
            R"(window.__mdExportPdfDone&&window.__mdExportPdfDone(false,'',"Permission denied\u003c/script>\u2028"))");
  // A text without a JSON form is passed as an empty text.
  EXPECT_EQ(pdf_done_script(std::unexpected("\xff")), "window.__mdExportPdfDone&&window.__mdExportPdfDone(false,'','')");
}

// A view whose DevTools print answers `devtools_answer` (by default a failure) and that cannot print to
// a file: after a failed DevTools print, the export's last way out is the page's own print.
class UnprintableView final : public platform::WebView {
 public:
  std::uint64_t id() const override { return 1; }
  void navigate(const std::string&) override {}
  void set_visible(bool) override {}
  bool visible() const override { return true; }
  bool show_below(WebView&) override { return true; }
  void set_bounds(platform::PixelRect) override {}
  void focus() override {}
  // The callback is never called, so an export that waited for a script's result would not go on.
  void evaluate(const std::string& script, platform::JsonCallback) override { scripts.push_back(script); }
  void set_background_color(platform::Rgba color) override { background = color; }
  platform::Rgba background_color() const override { return background; }
  // Refuses at once through the return value; the done callback is not called.
  std::expected<void, std::string> print_to_pdf(const fs::path&, platform::DoneCallback) override {
    return std::unexpected(std::string("cannot print to a file"));
  }
  // Answers before returning, so the steps that follow the print run inside export_pdf and the
  // tests can check the result straight after it, with no event loop.
  void call_devtools(const std::string&, const std::string&, platform::JsonCallback on_result) override {
    on_result(devtools_answer);
  }

  platform::JsonResult devtools_answer = std::unexpected(std::string("Page.printToPDF is not available"));
  platform::Rgba background{10, 20, 30, 0};
  std::vector<std::string> scripts;
};

TEST(PdfExport, ABlankTabProposesExportPdfAndAViewThatCannotPrintFallsBackToThePagesPrint) {
  testing::TempDir dir;
  const fs::path journal = dir.path() / "journal.jsonl";
  testing::ScopedEnv env{{"QUELTO_PLATFORM_JOURNAL", journal.string()},
                         {"QUELTO_FAKE_DIALOG_SAVE_FILE", (dir.path() / "out.pdf").string()}};
  auto state = std::make_shared<AppState>("token", WindowFlags{});
  testing::add_tab(*state);
  UnprintableView view;
  // The context keeps a plain pointer to the view, so the view must be declared first to outlive
  // it.
  IpcContext context{.state = state, .active_webview = std::make_shared<ActiveWebView>(ActiveWebView{.view = &view})};
  export_pdf(context);
  // The journal holds one JSON object per line. The dialog comes before any printing, so it is the
  // first line; parsing the whole file would fail as soon as a second line followed.
  const auto dialog = nlohmann::json::parse(testing::read_file(journal).substr(0, testing::read_file(journal).find('\n')));
  // A blank tab has no document to take a name or folder from, hence the fixed name and the empty
  // folder.
  EXPECT_EQ(dialog["file_name"], "export.pdf");
  EXPECT_EQ(dialog["folder"], "");
  EXPECT_EQ(view.scripts, std::vector<std::string>{"window.print()"});  // no report: the page undoes its print set-up
  EXPECT_EQ(view.background, (platform::Rgba{10, 20, 30, 0}));
}

// Called off in the dialog: the page still hears of it, to give back what it took in for the print.
TEST(PdfExport, ACancelledDialogEndsThePagesPrintSetUp) {
  testing::TempDir dir;
  // No save path is set for the fake dialog here, and that is what makes it come back cancelled.
  testing::ScopedEnv env{{"QUELTO_PLATFORM_JOURNAL", (dir.path() / "journal.jsonl").string()}};
  auto state = std::make_shared<AppState>("token", WindowFlags{});
  testing::add_tab(*state);
  UnprintableView view;
  IpcContext context{.state = state, .active_webview = std::make_shared<ActiveWebView>(ActiveWebView{.view = &view})};
  export_pdf(context);
  // Exactly one script: neither a failure report nor window.print() may join it.
  EXPECT_EQ(view.scripts, std::vector<std::string>{std::string(kPdfCancelledScript)});
  EXPECT_EQ(view.background, (platform::Rgba{10, 20, 30, 0}));
}

TEST(PdfExport, APdfThatCannotBeWrittenIsReportedWithItsPath) {
  testing::TempDir dir;
  // The folder "gone" is never created, so opening the file for writing fails.
  const fs::path target = dir.path() / "gone" / "out.pdf";
  testing::ScopedEnv env{{"QUELTO_PLATFORM_JOURNAL", (dir.path() / "journal.jsonl").string()},
                         {"QUELTO_FAKE_DIALOG_SAVE_FILE", target.string()}};
  auto state = std::make_shared<AppState>("token", WindowFlags{});
  testing::add_tab(*state);
  UnprintableView view;
  // A valid answer takes the export past the printing, so that only the writing can fail.
  view.devtools_answer = std::string(R"({"data":"JVBERi0="})");
  IpcContext context{.state = state, .active_webview = std::make_shared<ActiveWebView>(ActiveWebView{.view = &view})};
  export_pdf(context);
  const std::string failure = "写入文件失败: " + target.string() + ": No such file or directory";
  // A failed write is reported to the page's hook and does not fall back to window.print(), unlike
  // a failed print.
  EXPECT_EQ(view.scripts, std::vector<std::string>{pdf_done_script(std::unexpected(failure))});
  EXPECT_EQ(view.background, (platform::Rgba{10, 20, 30, 0}));
}

}  // namespace
}  // namespace quelto
