/*
 * Builds and runs the script that shows an error toast, quoting the text as a JSON string.
 */
#include "shell/messages/page_notice.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <string>

#include "pages/script_text.h"

namespace quelto {

std::string error_toast_script(std::string_view text) {
  // With the replace handler invalid UTF-8 becomes replacement characters; the default handler
  // would throw.
  const std::string literal = nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return fmt::format("window.__mdToast&&window.__mdToast({},'error')", json_for_script(literal));
}

void show_error_toast(const ActiveWebView& shown, std::string_view text) {
  if (shown.view != nullptr) shown.view->evaluate(error_toast_script(text));
}

}  // namespace quelto
