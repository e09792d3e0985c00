/*
 * Chooses the output path from two settings, and turns rendered HTML into a full page, stamped
 * with a new nonce at each write.
 */
#include "tab_render/html_output.h"

#include "util/atomic_write.h"
#include "pages/page_assembly.h"
#include "pages/script_nonce.h"

namespace quelto {

std::optional<std::filesystem::path> html_output_target(const std::optional<std::string>& md_html_output,
                                                        const std::optional<std::string>& md_html,
                                                        const std::filesystem::path& document) {
  if (md_html_output && !md_html_output->empty()) return std::filesystem::path(*md_html_output);
  // An unset `md_html` never equals "1". The document "notes/a.md" gives "notes/a.html", in the
  // same folder.
  if (md_html == "1") return std::filesystem::path(document).replace_extension("html");
  return std::nullopt;
}

std::expected<void, std::string> write_html_output(const std::filesystem::path& target, std::string_view html) {
  const NoncedPage page =
      assemble_page(html, {.live_reload = false, .not_edit_preview = true, .ui_settings = "{}", .lazy = false});
  // Static, so all calls share this one counter and it keeps its state between them.
  static TempFileCounter counter;
  return write_file_atomically(target, page.stamped(new_script_nonce()), counter);
}

}  // namespace quelto
