/*
 * Runs the store's revocation check in the background when the last one is old enough. The check
 * only opens the index, since opening it already applies the revocations.
 */
#include "ext_store/revocation_check.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "ext_store/store_access.h"
#include "extensions/ext_state_file.h"
#include "i18n/i18n.h"
#include "util/unix_time.h"

namespace quelto {

bool revocation_check_due(std::uint64_t checked_at, std::uint64_t now) {
  // checked_at = 1000 is due from now = 22600, a difference of 21600 s; a time ahead gives 0, so
  // not due.
  const std::uint64_t since = checked_at > now ? 0 : now - checked_at;
  return since >= kRevocationCheckInterval;
}

void start_plugin_revocation_check() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!revocation_check_due(load_ext_state().store_checked_at, now_unix_secs())) {
      std::fputs("[ext] 距上次插件索引检查不足 6h，跳过撤回自检\n", stderr);
      return;
    }
    try {
      std::thread(run_ext_revocation_check).detach();
    } catch (const std::system_error&) {
      // No thread to run it on: the next start tries again.
    }
  });
}

void run_ext_revocation_check() {
  const std::string lang(current_lang_code());
  auto index = open_store_index(lang);
  if (index) return;
  const StoreIndexFailure& failure = index.error();
  const char* what = failure.stage == StoreIndexFailure::Stage::fetch ? "索引拉取失败" : "索引解析失败";
  std::fputs(fmt::format("[ext] {}，撤回自检跳过: {}\n", what, failure.text).c_str(), stderr);
}

}  // namespace quelto
