/*
 * Renders one document to an HTML file and reports where it went. Reading, rendering, assembling
 * and writing run in a chain; a failure to read, render or write returns an error naming the path,
 * and the output file is not touched before the last step.
 */
#include "entry/html_file_stand_in.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>

#include "entry/entry_operations.h"
#include "pages/page_assembly.h"
#include "renderer/render_pipeline.h"
#include "text/read_text.h"
#include "util/atomic_write.h"

namespace quelto {
namespace {

std::filesystem::path output_path(const std::filesystem::path& document) {
  // An empty variable counts as unset.
  if (const char* named = std::getenv("MD_HTML_OUTPUT"); named != nullptr && *named != '\0') return named;
  // The stem drops the folder and the last extension: docs/notes.md becomes quelto-notes.html.
  return std::filesystem::temp_directory_path() / ("quelto-" + document.stem().string() + ".html");
}

}  // namespace

AppResult run_app_html_file_stand_in(const RunRequest& request) {
  // Checked first, because the document path is meaningful only for this kind of target.
  if (request.target.kind != StartTarget::Kind::document) return not_built_yet("the application window");
  const std::filesystem::path document = request.target.document;
  const auto text = read_text_fallback(document);
  if (!text) return std::unexpected(fmt::format("cannot read {}: {}", document.string(), text.error()));
  const RenderResult html = render_markdown_str(*text);
  if (!html) return std::unexpected(fmt::format("cannot render {}: {}", document.string(), html.error()));
  const NoncedPage page =
      assemble_page(*html, {.live_reload = false, .not_edit_preview = true, .ui_settings = "{}", .lazy = false});
  const std::filesystem::path output = output_path(document);
  // Static, so that repeated calls share one counter rather than each starting anew.
  static TempFileCounter counter;
  if (const auto written = write_file_atomically(output, page.stamped(new_script_nonce()), counter); !written) {
    return std::unexpected(fmt::format("cannot write {}: {}", output.string(), written.error()));
  }
  fmt::print("quelto: the application window is not built yet; the page of {} is in {}\n", document.string(),
             output.string());
  return {};
}

}  // namespace quelto
