#pragma once
// The comparison window's page: the template with its title and the boot object the page script
// reads (names, paths, theme, texts).
#include <string>

#include "server/router.h"
#include "server/shell/diff_content.h"

namespace quelto {

// What a side is called in the page: its file name, else the whole path text.
std::string display_name(const std::filesystem::path& path);

// The page HTML for the two files under the configured theme; its scripts carry the nonce slot.
std::string render_diff_page(const ComparisonFiles& files, const std::string& theme);

// GET /: the page, never stored, with a policy that lets only its own scripts run.
Handler diff_page_handler(ComparisonFiles files);

}  // namespace quelto
