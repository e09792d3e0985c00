#include "ext_store/store_fetch.h"

#include <chrono>

#include "ext_store/bundle_placement.h"
#include "ext_store/fresh_slot.h"
#include "ext_store/store_http.h"
#include "services/service_urls.h"
#include "util/unix_time.h"

namespace quelto {

namespace {

using namespace std::chrono_literals;

// An index of a thousand entries is a few hundred kilobytes; a body near this is not an index.
constexpr std::size_t kIndexLimit = 16 * 1024 * 1024;

FreshSlot<std::string>& index_cache() {
  static FreshSlot<std::string> slot;
  return slot;
}

}  // namespace

std::expected<std::string, std::string> fetch_ext_store_index() { return fetch_ext_store_index_at(now_unix_secs()); }

std::expected<std::string, std::string> fetch_ext_store_index_at(std::uint64_t now) {
  const std::string url = ext_store_url();
  if (auto cached = index_cache().fresh(url, now)) return std::move(*cached);
  sweep_install_leftovers(now);
  auto text = store_get(url, {.total = 10s, .max_body = kIndexLimit});
  if (!text) return std::unexpected(store_get_failure_text(text.error()));
  index_cache().replace(url, now, *text);
  return std::move(*text);
}

}  // namespace quelto
