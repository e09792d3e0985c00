#include "shell/messages/pdf_export.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <nlohmann/json.hpp>

#include "app_state/tab_queries.h"
#include "i18n/i18n.h"
#include "pages/script_text.h"
#include "server/exports/export_file.h"
#include "server/exports/save_dialog.h"
#include "util/base64.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

constexpr platform::Rgba kOpaqueWhite{255, 255, 255, 255};
constexpr std::string_view kPrintParameters = R"({"printBackground":true,"generateDocumentOutline":true})";

// What each asynchronous step holds until it completes: the view that shows the page may change
// meanwhile, so it is looked up in the cell when needed.
struct ExportState {
  fs::path target;
  std::shared_ptr<ActiveWebView> cell;
  platform::Rgba saved_background;
};

platform::WebView* active_view(const ExportState& state) { return state.cell ? state.cell->view : nullptr; }

void restore_background(const ExportState& state) {
  if (platform::WebView* view = active_view(state)) view->set_background_color(state.saved_background);
}

void report(const ExportState& state, const std::expected<fs::path, std::string>& outcome) {
  if (platform::WebView* view = active_view(state)) view->evaluate(pdf_done_script(outcome));
}

// The web view's own print to PDF, used when the DevTools answer cannot be used.
void print_with_web_view(ExportState state) {
  platform::WebView* view = active_view(state);
  if (!view) return;
  state.saved_background = view->background_color();
  view->set_background_color(kOpaqueWhite);
  const fs::path target = state.target;
  auto started = view->print_to_pdf(target, [state](std::expected<void, std::string> printed) {
    restore_background(state);
    if (printed) return report(state, state.target);
    fmt::print(stderr, "[export-pdf] 打印失败: {}\n", printed.error());
    report(state, std::unexpected(printed.error()));
  });
  if (started) return;
  // The last way out: the page's own print, whose dialog can save a PDF too. The page hears no
  // report and undoes its print preparation itself.
  fmt::print(stderr, "[export-pdf] PrintToPdf 调用失败: {}，降级 window.print()\n", started.error());
  restore_background(state);
  view->evaluate("window.print()");
}

void on_print_to_pdf_done(const ExportState& state, const std::expected<std::string, std::string>& answer) {
  auto bytes = pdf_bytes_of(answer);
  restore_background(state);
  if (!bytes) {
    fmt::print(stderr, "[export-pdf] CDP printToPDF 失败（{}），降级 PrintToPdf\n", bytes.error());
    return print_with_web_view(state);
  }
  if (auto written = write_export(state.target, *bytes); !written) return report(state, std::unexpected(written.error()));
  report(state, state.target);
}

}  // namespace

std::expected<std::string, std::string> pdf_bytes_of(const std::expected<std::string, std::string>& answer) {
  if (!answer) return std::unexpected(answer.error());
  const auto json = nlohmann::json::parse(*answer, nullptr, false);
  if (json.is_object()) {
    if (const auto data = json.find("data"); data != json.end() && data->is_string()) {
      if (auto bytes = base64_decode(data->get_ref<const std::string&>()); bytes && !bytes->empty()) return *bytes;
    }
  }
  return std::unexpected(*answer);
}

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

void export_pdf(const IpcContext& context) {
  // Without a dialog the export would end as a silent cancel: the page is told why instead.
  if (!platform::file_dialogs_available())
    return report({.cell = context.active_webview}, std::unexpected(tr_plain("common.noFileDialog")));
  const fs::path document = current_tab(*context.state)->md_file->copy();
  // The Save As dialog is modal to the window, as the print it leads to.
  const auto target = save_file_dialog(document, kPdfFile);
  if (!target) {
    if (context.active_webview && context.active_webview->view) {
      context.active_webview->view->evaluate(std::string(kPdfCancelledScript));
    }
    return;
  }
  ExportState state{.target = *target, .cell = context.active_webview};
  platform::WebView* view = active_view(state);
  if (!view) return print_with_web_view(std::move(state));
  state.saved_background = view->background_color();
  view->set_background_color(kOpaqueWhite);
  view->call_devtools("Page.printToPDF", std::string(kPrintParameters),
                      [state](platform::JsonResult answer) { on_print_to_pdf_done(state, answer); });
}

}  // namespace quelto
