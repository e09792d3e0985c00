#include "shell/run/page_flush.h"

#include <memory>
#include <thread>

#include "app_state/tab_queries.h"

namespace quelto {
namespace {

constexpr const char* kFlushWindow = "window.__mdFlushBeforeClose&&window.__mdFlushBeforeClose('window')";
constexpr const char* kFlushTab = "window.__mdFlushBeforeClose&&window.__mdFlushBeforeClose('tab')";

// One request to the pages, answered once.
struct FlushRound {
  std::size_t waiting = 0;
  FailedFlushes failed;
  std::function<void(const FailedFlushes&)> done;

  void finish() {
    if (!done) return;
    auto call = std::move(done);
    done = nullptr;
    call(failed);
  }
};

}  // namespace

void flush_editing_pages(EventLoopContext& context, const std::vector<std::uint64_t>& tabs, ClosingWhat closing,
                         std::function<void(const FailedFlushes&)> done) {
  auto round = std::make_shared<FlushRound>(FlushRound{.done = std::move(done)});
  for (const std::uint64_t id : tabs) {
    const auto tab = tab_by_id(*context.ipc_context.state, id);
    platform::WebView* view = context.view_of(id);
    if (!tab || !tab->editing || view == nullptr) continue;
    ++round->waiting;
    // The page answers with its save's outcome: false when it failed. A page that cannot answer at
    // all (gone, no hook) has nothing to wait for.
    view->evaluate(closing == ClosingWhat::window ? kFlushWindow : kFlushTab, [round, id](const platform::JsonResult& answer) {
      if (answer && *answer == "false") round->failed.insert(id);
      if (--round->waiting == 0) round->finish();
    });
  }
  if (round->waiting == 0 || !context.post_task) {
    round->finish();
    return;
  }
  std::thread([post = context.post_task, round] {
    std::this_thread::sleep_for(kFlushAnswerLimit);
    post([round] { round->finish(); });
  }).detach();
}

}  // namespace quelto
