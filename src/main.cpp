// quelto entry point. The window, its web views and the shell around them are not built yet. Until
// they are, the program renders the document through the real pipeline and writes its page, with
// every script inlined (the variant of the "MD_HTML_OUTPUT" file), to an HTML file it names.
#include <fmt/format.h>
#include <stdlib.h>

#include <filesystem>

#include "config/atomic_write.h"
#include "config/config_file.h"
#include "i18n/i18n.h"
#include "pages/page_assembly.h"
#include "platform/environment.h"
#include "renderer/render_pipeline.h"
#include "text/read_text.h"

namespace {

std::filesystem::path output_path(const std::filesystem::path& document) {
  if (const char* named = getenv("MD_HTML_OUTPUT"); named != nullptr && *named != '\0') return named;
  return std::filesystem::temp_directory_path() / ("quelto-" + document.stem().string() + ".html");
}

int render_to_file(const std::filesystem::path& document) {
  const auto text = quelto::read_text_fallback(document);
  if (!text) {
    fmt::print(stderr, "quelto: cannot read {}: {}\n", document.string(), text.error());
    return 1;
  }
  const quelto::RenderResult html = quelto::render_markdown_str(*text);
  if (!html) {
    fmt::print(stderr, "quelto: cannot render {}: {}\n", document.string(), html.error());
    return 1;
  }
  const quelto::NoncedPage page =
      quelto::assemble_page(*html, {.live_reload = false, .not_edit_preview = true, .ui_settings = "{}", .lazy = false});
  const std::filesystem::path output = output_path(document);
  static quelto::TempFileCounter counter;
  if (const auto written = quelto::write_file_atomically(output, page.stamped(quelto::new_script_nonce()), counter);
      !written) {
    fmt::print(stderr, "quelto: cannot write {}: {}\n", output.string(), written.error());
    return 1;
  }
  fmt::print("quelto: the application window is not built yet; the page of {} is in {}\n", document.string(),
             output.string());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  quelto::platform::init_platform_environment();
  if (argc != 2) {
    fmt::print(stderr, "usage: quelto FILE.md\n");
    return 2;
  }
  const quelto::AppConfig config = quelto::load_config();
  quelto::set_language(quelto::resolve_language(config.language));
  return render_to_file(argv[1]);
}
