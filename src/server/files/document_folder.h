#pragma once
// The folder a request's document lives in, and references resolved against it.
#include <filesystem>
#include <optional>
#include <string_view>

#include "app_state/app_state.h"
#include "links/document_links.h"
#include "server/http_types.h"

namespace quelto {

// The document path of the tab named by the request's Referer, else of the active tab (with a line
// on standard error built from `fallback_line`, which holds one "{}" for `subject`).
std::filesystem::path referer_document(const AppState& state, const Request& request, std::string_view fallback_line,
                                       std::string_view subject);

// The canonical path of `reference` joined to `base` (an absolute reference stands for itself);
// nothing when it does not exist.
std::optional<std::filesystem::path> resolve_reference(const std::filesystem::path& base, std::string_view reference);

}  // namespace quelto
