#include "services/service_urls.h"

#include <cstdlib>

namespace quelto {

namespace {

std::string setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  std::string text = value != nullptr && *value != '\0' ? value : fallback;
  while (text.ends_with('/')) text.pop_back();
  return text;
}

}  // namespace

std::string site_url() { return setting("QUELTO_SITE_URL", "https://quelto.app"); }

std::string changelog_url() { return site_url() + "/changelog"; }

std::string link_slot_base() { return setting("QUELTO_LINK_SLOT_URL", ""); }

std::string webview_runtime_download_url() {
  return setting("QUELTO_WEBVIEW_RUNTIME_URL", "https://packages.debian.org/bookworm/chromium");
}

}  // namespace quelto
