#pragma once
// GET /_tools/manifest: the remote menu (cached for five minutes) or the built-in one.
#include <string_view>

#include <nlohmann/json.hpp>

#include "bastle/lib/params.h"

namespace bastle {

// {menu, source, success}. `params` may be null (the library was never initialised): then only the
// built-in menu is answered. `builtin` is the host's built-in manifest, which must read.
nlohmann::json get_tools_manifest(const BastleParams* params, std::string_view builtin);

}  // namespace bastle
