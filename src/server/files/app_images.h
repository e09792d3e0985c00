#pragma once
// The program's own images, served alike by the main and the welcome router.
#include "server/router.h"

namespace quelto {

Handler serve_logo_png();
// The user's app_icon.png when there is a non-empty one, else the built-in icon; never cached.
Handler serve_app_icon();

}  // namespace quelto
