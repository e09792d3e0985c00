/*
 * Composes the start-up texts from translated lines, so the language must be set before.
 */
#include "shell/run/banner.h"

#include "i18n/i18n.h"

namespace quelto {

std::string start_banner(const std::optional<std::filesystem::path>& document, const std::string& page_address,
                         bool shows_window) {
  std::string text = "\n" + tr_plain("cli.startupBanner") + "\n";
  if (document) text += tr("cli.fileLabel", {{"path", document->string()}}) + "\n";
  text += tr("cli.urlLabel", {{"url", page_address}}) + "\n\n";
  if (shows_window) text += tr_plain("cli.closeToExit") + "\n\n";
  return text;
}

std::string browser_address(const std::string& base_url, const std::string& token) {
  // The token is inserted as it stands and must need no URL escaping.
  return base_url + "/?token=" + token;
}

}  // namespace quelto
