/*
 * Chains fetch, parse and revocation, tagging an error with the stage that failed. Revocations are
 * applied only from an index that parsed, and before the caller receives it.
 */
#include "ext_store/store_access.h"

#include "ext_store/store_fetch.h"
#include "ext_store/store_revocations.h"
#include "util/unix_time.h"

namespace quelto {

std::expected<StoreIndex, StoreIndexFailure> open_store_index(std::string_view lang) {
  auto text = fetch_ext_store_index();
  if (!text) return std::unexpected(StoreIndexFailure{StoreIndexFailure::Stage::fetch, std::move(text.error())});
  auto index = parse_ext_store_index(*text);
  if (!index) return std::unexpected(StoreIndexFailure{StoreIndexFailure::Stage::parse, std::move(index.error())});
  apply_ext_revocations(index->revoked, lang, now_unix_secs());
  return std::move(*index);
}

}  // namespace quelto
