#pragma once
// The main router: every route of the table with its handler bound.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"
#include "server/tabs/tab_routes.h"

namespace quelto {

// Every document is this process's to open: the claim of a process that runs alone (tests, benches).
inline bool claim_any_document(const std::filesystem::path&) { return true; }

// `claim` takes a document for this process when a tab route opens one (false: another process has it).
Router build_router(const std::shared_ptr<AppState>& state, Runtime& runtime,
                    ClaimDocument claim = claim_any_document);

}  // namespace quelto
