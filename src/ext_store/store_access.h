#pragma once
// What every user of the store does first: fetch the index, parse it, and apply its revocation list
// before anything else.
#include <expected>
#include <string>
#include <string_view>

#include "ext_store/store_index.h"

namespace quelto {

struct StoreIndexFailure {
  enum class Stage { fetch, parse };
  Stage stage = Stage::fetch;
  std::string text;  // the fetch's or the parser's error text
};

// Blocks on the network. Success also stamps store_checked_at.
[[nodiscard]] std::expected<StoreIndex, StoreIndexFailure> open_store_index(std::string_view lang);

}  // namespace quelto
