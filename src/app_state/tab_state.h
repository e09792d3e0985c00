#pragma once
// One tab of the main window, shared by the tab list, the handlers that resolved a request to it,
// render jobs and threads. Never copied; a closed tab lives on for whoever still holds it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app_state/guarded.h"
#include "app_state/shared_page.h"
#include "runtime/page_event_channel.h"

namespace quelto {

struct LiveState;  // the live-editing session, defined by the live-editing module

struct NavHistory {
  std::vector<std::filesystem::path> back;
  std::vector<std::filesystem::path> forward;
};

// What the shell's tab builders decide for a new tab; the rest starts at its fixed initial value.
struct TabSeed {
  std::filesystem::path md_file;  // empty for a blank tab
  std::string html;               // the loading placeholder, empty for a blank tab
  std::optional<std::filesystem::path> html_output;
  std::uint32_t auto_live_edit = 0;
  std::uint8_t color = 0;
};

struct TabState {
  TabState(std::uint64_t id, TabSeed seed);
  TabState(const TabState&) = delete;
  TabState& operator=(const TabState&) = delete;

  // Shared with the start-up code for the first tab; changed only under its write lock.
  std::shared_ptr<RwGuarded<std::filesystem::path>> md_file;
  PageEventSender page_events;
  const std::uint64_t id;
  SharedPage html;
  RwGuarded<std::optional<std::filesystem::path>> html_output;
  RwGuarded<std::shared_ptr<LiveState>> live;
  std::mutex nav_history_mutex;
  NavHistory nav_history;  // guarded by nav_history_mutex
  std::atomic<std::uint32_t> auto_live_edit;
  std::mutex render_lock;
  std::atomic<bool> own_save_pending{false};
  std::atomic<bool> html_dirty{false};
  std::atomic<bool> editing{false};
  std::atomic<bool> sse_missed{false};
  std::atomic<bool> settings_missed{false};  // a lost event asked for a page in new settings
  std::atomic<bool> locked{false};
  std::atomic<std::uint8_t> color;
  std::atomic<bool> rendered;
  std::atomic<bool> page_parsed;
  std::atomic<bool> ready_posted{false};
  // A view was built for the tab and its page has not been parsed yet: the strips show it on its way.
  std::atomic<bool> page_loading{false};

  // Sets `rendered` and runs what waited for it, on the calling thread.
  void mark_rendered();
  // Runs `done` once the tab is rendered: at once when it is, else on the thread that marks it.
  void when_rendered(std::function<void()> done);

  // The page of a large document's beginning (`SharedPage::version_apart`), served while the whole
  // document still renders; kept after that for the later part that page asks for. Runs what waits
  // for a page to serve, on the calling thread.
  void offer_head(PageVersion head);
  std::optional<PageVersion> head() const;
  // Runs `done` once the tab has a page to serve, its head or its render: at once when it has.
  void when_servable(std::function<void()> done);

 private:
  struct Waiter {
    bool on_head = false;  // a head will do
    std::function<void()> done;
  };
  void add_waiter(Waiter waiter);

  mutable std::mutex waiters_mutex_;
  std::vector<Waiter> waiters_;     // guarded by waiters_mutex_
  std::optional<PageVersion> head_;  // guarded by waiters_mutex_
};

}  // namespace quelto
