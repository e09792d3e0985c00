/*
 * Resolves service addresses and one timeout from environment variables with built-in defaults.
 * Most go through setting(), which also normalises trailing slashes; the signing key and the store
 * index read the environment directly because a final "/" matters in them. Nothing is cached, so a
 * changed variable shows at the next call.
 */
#include "services/service_urls.h"

#include <charconv>
#include <cstdlib>

#include "strings/unicode_space.h"

namespace quelto {

namespace {

// A variable that is set but empty counts as unset. All trailing slashes go, from the fallback
// too, so callers can append "/path" without doubling it: "host/a//" becomes "host/a".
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

// setting() has stripped the end, so adding "/" here leaves exactly one, whatever the variable
// held.
std::string releases_download_base() {
  return setting("QUELTO_RELEASES_URL", "https://github.com/quelto/quelto/releases/download") + "/";
}

std::string feedback_base() { return setting("QUELTO_FEEDBACK_URL", "https://api.quelto.app/feedback/device"); }

// Bypasses setting(), which would cut a trailing "/" that may be part of the key.
std::string feedback_signing_key() {
  const char* value = std::getenv("QUELTO_FEEDBACK_KEY");
  return value != nullptr ? value : "";
}

std::string webview_runtime_download_url() {
  return setting("QUELTO_WEBVIEW_RUNTIME_URL", "https://packages.debian.org/bookworm/chromium");
}

std::string mirror_a_url() { return setting("QUELTO_MIRROR_A_URL", "https://cdn.jsdelivr.net"); }

std::string mirror_b_url() { return setting("QUELTO_MIRROR_B_URL", "https://unpkg.com"); }

std::string mirror_c_url() { return setting("QUELTO_MIRROR_C_URL", "https://cdnjs.cloudflare.com"); }

std::chrono::seconds mirror_slow_window() {
  const std::string text = setting("QUELTO_MIRROR_SLOW_SECONDS", "");
  int seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text must be a number in range. "45" gives 45; "45s" stops before the "s", an empty
  // text has no digits, and "0" or "4000" is out of range, so these give 30.
  if (error != std::errc() || end != text.data() + text.size() || seconds < 1 || seconds > 3600)
    return std::chrono::seconds(30);
  return std::chrono::seconds(seconds);
}

std::string ext_store_url() {
  const char* value = std::getenv("QUELTO_EXT_STORE_URL");
  const std::string_view text = trim_unicode(value != nullptr ? value : "");
  return text.empty() ? site_url() + "/api/plugins.json" : std::string(text);
}

// Swaps the last segment of the index address: an index ending in "/api/plugins.json" with path
// "a.json" gives "/api/a.json". The path should have no leading "/", or the slash is doubled.
std::optional<std::string> ext_store_endpoint(std::string_view path) {
  const std::string index = ext_store_url();
  const std::size_t slash = index.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return index.substr(0, slash) + "/" + std::string(path);
}

}  // namespace quelto
