#pragma once
// The files view of the sidebar: GET /_files (one folder), GET /_drives and POST /_fscreate (a new
// empty document or folder, never over an existing entry).
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

// The drive list for a mask of logical drives (bit 0 = A:). Linux has no drive letters: the mask
// is 0 there, and the root folder stands in as the top of every folder's parent chain.
nlohmann::json drive_list(std::uint32_t mask);

void bind_filetree_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime);

}  // namespace quelto
