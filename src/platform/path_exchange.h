#pragma once
// Two paths trading places in one step, so neither name is ever missing in between.
#include <expected>
#include <filesystem>
#include <string>

namespace quelto::platform {

struct ExchangeFailure {
  bool unsupported = false;  // the file system cannot exchange; nothing was changed
  std::string text;
};

// Swaps what the two existing paths name (Linux renameat2 with RENAME_EXCHANGE).
[[nodiscard]] std::expected<void, ExchangeFailure> exchange_paths(const std::filesystem::path& a,
                                                                  const std::filesystem::path& b);

}  // namespace quelto::platform
