/*
 * Chains the export's steps: fill the title, inline the images, read the configuration afresh, and
 * wrap the result in a page whose globals come from the very settings text it embeds.
 */
#include "server/exports/html_export.h"

#include "config/config_file.h"
#include "server/exports/export_settings.h"
#include "server/exports/export_title.h"
#include "server/exports/image_inlining.h"
#include "server/exports/standalone_page.h"

namespace quelto {

std::string html_export_page(std::string_view html, const std::filesystem::path& document,
                             const std::optional<ExportPrefs>& prefs) {
  // A bare name such as "notes.md" has no parent, so its images are looked up from the working
  // directory.
  const std::filesystem::path folder = document.has_parent_path() ? document.parent_path() : ".";
  const std::string body = inline_local_images(with_document_title(std::string(html), document), folder);
  const std::string settings = export_settings_json(load_config(), prefs);
  const std::string globals = export_globals(settings);
  return standalone_page(body, {.settings_json = settings, .globals = globals});
}

}  // namespace quelto
