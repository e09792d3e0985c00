#pragma once
// The standalone HTML export of a tab's rendered document, up to the file's text (the dialog and the
// write follow as for every export).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "server/bodies/edit_bodies.h"

namespace quelto {

// The exported page of `html` (the tab's rendered document) for the document at `document`: local
// images inlined from its folder, the configuration's UI settings with the page's `prefs` over them.
std::string html_export_page(std::string_view html, const std::filesystem::path& document,
                             const std::optional<ExportPrefs>& prefs);

}  // namespace quelto
