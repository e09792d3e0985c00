/*
 * Serves the compiled-in icon as views into its data; when the asset is not found, both functions
 * return an empty view.
 */
#include "app_icon/builtin_icon.h"

#include "app_icon/ico_container.h"
#include "embedded_assets.h"

namespace quelto {

std::string_view builtin_icon_ico() { return find_embedded_asset("assets/app.ico").value_or(""); }

std::string_view builtin_icon_png() {
  const auto frame = largest_ico_frame(builtin_icon_ico());
  return frame ? frame->data : std::string_view();
}

}  // namespace quelto
