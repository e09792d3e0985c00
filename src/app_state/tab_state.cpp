#include "app_state/tab_state.h"

#include <utility>

namespace quelto {

TabState::TabState(std::uint64_t tab_id, TabSeed seed)
    : md_file(std::make_shared<RwGuarded<std::filesystem::path>>(seed.md_file)),
      id(tab_id),
      html(std::move(seed.html)),
      html_output(std::move(seed.html_output)),
      auto_live_edit(seed.auto_live_edit),
      color(seed.color),
      // A blank tab has nothing to render or parse.
      rendered(seed.md_file.empty()),
      page_parsed(seed.md_file.empty()) {}

void TabState::mark_rendered() {
  std::vector<std::function<void()>> waiting;
  {
    std::lock_guard lock(rendered_waiters_mutex_);
    rendered = true;
    waiting.swap(rendered_waiters_);
  }
  for (auto& done : waiting) done();
}

void TabState::when_rendered(std::function<void()> done) {
  {
    std::lock_guard lock(rendered_waiters_mutex_);
    if (!rendered) {
      rendered_waiters_.push_back(std::move(done));
      return;
    }
  }
  done();
}

}  // namespace quelto
