/*
 * Exports the current document's page as a PDF. The user picks a target, the view's background is
 * made opaque white, and the DevTools print is asked for; its answer is decoded and written to the
 * target. If that answer cannot be used, the web view's own print is tried once. Both steps are
 * asynchronous and carry their state by value. The background is put back before the outcome goes
 * to the page as a script call.
 */
#include "shell/pdf_export.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>

#include "app_state/tab_queries.h"
#include "i18n/i18n.h"
#include "pages/script_text.h"
#include "platform/dialogs.h"
#include "util/base64.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

constexpr platform::Rgba kOpaqueWhite{255, 255, 255, 255};
// printBackground keeps the page's background colours and images, which the DevTools print leaves
// out by default; the outline option adds the headings as PDF bookmarks.
constexpr std::string_view kPrintParameters = R"({"printBackground":true,"generateDocumentOutline":true})";

// What each asynchronous step holds until it completes: the view that shows the page may change
// meanwhile, so it is looked up in the cell when needed.
struct ExportState {
  fs::path target;
  std::shared_ptr<ActiveWebView> cell;
  // Must be read before the view is made white, or the restore would put white back.
  platform::Rgba saved_background;
};

// Null when there is no cell or the cell holds no view; the callers then skip their step.
platform::WebView* active_view(const ExportState& state) { return state.cell ? state.cell->view : nullptr; }

void restore_background(const ExportState& state) {
  if (platform::WebView* view = active_view(state)) view->set_background_color(state.saved_background);
}

// Without a view there is no page to tell, and the outcome is dropped.
void report(const ExportState& state, const std::expected<fs::path, std::string>& outcome) {
  if (platform::WebView* view = active_view(state)) view->evaluate(pdf_done_script(outcome));
}

// For "/docs/notes.md" the dialog starts in "/docs" with the name "notes.pdf". An empty result
// means that no target was chosen.
std::optional<fs::path> ask_target(const fs::path& document) {
  auto chosen = platform::save_file_dialog({.title = "PDF",
                                            .filters = {{"PDF Files (*.pdf)", {"*.pdf"}}},
                                            .folder = document.parent_path(),
                                            .file_name = document.stem().string() + ".pdf"});
  // Only a name without an extension is completed: "report" becomes "report.pdf", but "report.txt"
  // and "v1.2" stay, the latter because ".2" counts as an extension.
  if (chosen && !chosen->has_extension()) chosen->replace_extension("pdf");
  return chosen;
}

// The web view's own print to PDF, used when the DevTools answer cannot be used.
void print_with_web_view(ExportState state) {
  platform::WebView* view = active_view(state);
  if (!view) return;
  // Read anew, since the first attempt has already put the page's own colour back.
  state.saved_background = view->background_color();
  view->set_background_color(kOpaqueWhite);
  const fs::path target = state.target;
  // The callback owns a copy of the state, as this function may have returned by the time it runs.
  view->print_to_pdf(target, [state](std::expected<void, std::string> printed) {
    restore_background(state);
    if (printed) return report(state, state.target);
    fmt::print(stderr, "[export-pdf] 打印失败: {}\n", printed.error());
    report(state, std::unexpected(printed.error()));
  });
}

void on_print_to_pdf_done(const ExportState& state, const std::expected<std::string, std::string>& answer) {
  auto bytes = pdf_bytes_of(answer);
  // Comes before the fallback, which saves the background again and would otherwise save the
  // white.
  restore_background(state);
  if (!bytes) {
    fmt::print(stderr, "[export-pdf] CDP printToPDF 失败（{}），降级 PrintToPdf\n", bytes.error());
    return print_with_web_view(state);
  }
  // A failed write is reported and not retried through the fallback, since the print itself
  // worked.
  if (auto written = write_pdf_file(state.target, *bytes); !written) return report(state, std::unexpected(written.error()));
  report(state, state.target);
}

}  // namespace

// Gives the decoded PDF, or an error: the call's own error when it failed, else the whole answer
// text, so that the log shows what came back.
std::expected<std::string, std::string> pdf_bytes_of(const std::expected<std::string, std::string>& answer) {
  if (!answer) return std::unexpected(answer.error());
  // With exceptions off, bad JSON gives a discarded value; that is not an object and falls through
  // to the error.
  const auto json = nlohmann::json::parse(*answer, nullptr, false);
  if (json.is_object()) {
    if (const auto data = json.find("data"); data != json.end() && data->is_string()) {
      // Empty data counts as a failure, so no empty PDF is written and the fallback gets its turn.
      if (auto bytes = base64_decode(data->get_ref<const std::string&>()); bytes && !bytes->empty()) return *bytes;
    }
  }
  return std::unexpected(*answer);
}

// The call carries success, path and error, with the unused text empty. The "&&" makes it do
// nothing on a page that does not define the function.
std::string pdf_done_script(const std::expected<fs::path, std::string>& outcome) {
  // A text that is not valid UTF-8 has no JSON form; the page then gets an empty text.
  const auto literal = [](const std::string& text) {
    try {
      return json_for_script(nlohmann::json(text).dump());
    } catch (const nlohmann::json::exception&) {
      return std::string("''");
    }
  };
  if (outcome) {
    return fmt::format("window.__mdExportPdfDone&&window.__mdExportPdfDone(true,{},'')", literal(outcome->string()));
  }
  return fmt::format("window.__mdExportPdfDone&&window.__mdExportPdfDone(false,'',{})", literal(outcome.error()));
}

// Opening empties an existing file, so a failure after that leaves a file that is empty or cut
// short. Empty input gives an empty file and success.
std::expected<void, std::string> write_pdf_file(const fs::path& target, std::string_view bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  std::size_t written = 0;
  // One write may take fewer bytes than offered: if 60 of 100 are taken, the next round offers the
  // 40 from offset 60.
  while (written < bytes.size()) {
    const ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
    // A signal interrupted the call before anything was written; the same range is tried again.
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) {
      // Copied before close(), which may change errno.
      const std::string error = std::strerror(errno);
      ::close(fd);
      return std::unexpected(error);
    }
    written += static_cast<std::size_t>(step);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return std::unexpected(std::string(std::strerror(errno)));
  return {};
}

void export_pdf(const IpcContext& context) {
  // Without a dialog the export would end as a silent cancel: the page is told why instead.
  if (!platform::file_dialogs_available())
    return report({.cell = context.active_webview}, std::unexpected(tr_plain("common.noFileDialog")));
  const fs::path document = current_tab(*context.state)->md_file->copy();
  const auto target = ask_target(document);
  // A cancelled dialog ends the export without a word to the page.
  if (!target) return;
  ExportState state{.target = *target, .cell = context.active_webview};
  platform::WebView* view = active_view(state);
  if (!view) return print_with_web_view(std::move(state));
  state.saved_background = view->background_color();
  view->set_background_color(kOpaqueWhite);
  // The state is copied into the callback here, so saved_background has to be set by now.
  view->call_devtools("Page.printToPDF", std::string(kPrintParameters),
                      [state](platform::JsonResult answer) { on_print_to_pdf_done(state, answer); });
}

}  // namespace quelto
