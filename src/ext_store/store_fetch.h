#pragma once
// Fetching the store index: a text shared by every user of the store for 300 s. A fetch that goes to
// the network first sweeps the work folders that interrupted installs left behind.
#include <cstdint>
#include <expected>
#include <string>

namespace quelto {

// The index text, or "client: ", "fetch: ", "status: " or "body: " with the cause. Blocks on the
// network: run it where long waits belong.
[[nodiscard]] std::expected<std::string, std::string> fetch_ext_store_index();
// The same at a given Unix time (the cache's and the sweep's clock).
[[nodiscard]] std::expected<std::string, std::string> fetch_ext_store_index_at(std::uint64_t now);

}  // namespace quelto
