#pragma once
// GET /_page/:file: what every tab page shares (shared_assets.h). An address that names the text's
// digest is kept by the browser for good; any other is asked for again each time.
#include "server/router.h"

namespace quelto {

Handler shared_asset_handler();

}  // namespace quelto
