#pragma once
// Parameters of the support library for tests: a site and a feedback service on loopback, the state
// kept in memory, the update folder in a temporary folder.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "bastle/lib/params.h"

namespace quelto::testing {

// The state a test's store holds; shared with the parameters' callbacks.
struct MemoryState {
  std::mutex mutex;
  bastle::BastleState state;
  int updates = 0;

  bastle::BastleState snapshot() {
    std::lock_guard lock(mutex);
    return state;
  }
};

inline constexpr const char* kTestSigningKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// `site` without a trailing "/": the manifest, tools and /download/ under it; feedback under
// `site` + "/feedback/device".
bastle::BastleParams test_params(const std::string& site, const std::filesystem::path& update_dir,
                                 const std::shared_ptr<MemoryState>& memory);

}  // namespace quelto::testing
