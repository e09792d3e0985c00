/*
 * Holds one process-wide parameter record behind an atomic pointer: installing takes a lock, while
 * reading is a single load.
 */
#include "bastle/lib/params.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace bastle {

namespace {

// Written once, never replaced or freed: readers on any thread hold plain references into it.
std::atomic<const BastleParams*> installed{nullptr};
std::mutex installing;

}  // namespace

// The lock makes the test and the store one step, so two racing callers cannot both install. The
// release store pairs with the readers' acquire load: whoever sees the pointer also sees the
// finished record.
bool install_bastle_params(BastleParams params) {
  std::lock_guard lock(installing);
  if (installed.load(std::memory_order_acquire) != nullptr) return false;
  installed.store(new BastleParams(std::move(params)), std::memory_order_release);
  return true;
}

const BastleParams& bastle_params() {
  const BastleParams* params = installed.load(std::memory_order_acquire);
  if (params == nullptr) {
    std::fputs("bastle::init 未调用：宿主必须在启动时注入 Bastle 参数\n", stderr);
    std::abort();
  }
  return *params;
}

const BastleParams* installed_bastle_params() { return installed.load(std::memory_order_acquire); }

std::filesystem::path installer_path(const BastleParams& params, const std::string& version) {
  return params.update_dir / params.installer_name_fn(version);
}

}  // namespace bastle
