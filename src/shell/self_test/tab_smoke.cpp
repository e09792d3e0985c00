/*
 * Opens one window, fills it with several web views and runs an event loop in which one view at a
 * time is visible. Page requests and frame changes are posted to the loop's queue and reach
 * SmokeRun::handle from there; only the pages' log text goes to the run directly. SmokeRun applies
 * each change, logs it and reports it to the walk checker. In an unattended run judge follows
 * every event and page report, and ends the process once the verdict is settled.
 */
#include "shell/self_test/tab_smoke.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <variant>
#include <vector>

#include "app_icon/window_icon.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/web_view/web_view.h"
#include "platform/window/event_loop.h"
#include "platform/window/monitors.h"
#include "platform/window/window.h"
#include "shell/window/browser_options.h"
#include "shell/own_windows/own_window.h"
#include "shell/self_test/tab_smoke_events.h"
#include "shell/self_test/tab_smoke_log.h"
#include "shell/self_test/tab_smoke_page.h"
#include "shell/self_test/tab_smoke_walk.h"

namespace quelto {
namespace {

using namespace smoke;

// Only a hung walk runs this long; on a busy machine the browser alone may need a minute to start.
constexpr auto kAutoWalkDeadline = std::chrono::minutes(3);

// Posted by the web context's frame callback, so the window takes the new frame inside the loop.
struct FrameChanged { platform::WindowFrame frame; };
struct WalkDeadline {};
using SmokeEvent = std::variant<Activate, Close, Drag, Exit, Sync, Resize, FrameChanged, WalkDeadline>;
using SmokeLoop = platform::EventLoop<SmokeEvent>;

// Adds the debugging switch only for a set, non-empty variable: the value 9222 appends "
// --remote-debugging-port=9222", whose leading space separates it from the switch before.
std::string smoke_browser_arguments() {
  std::string arguments = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
  if (const auto port = platform::env_value("QUELTO_DEBUG_PORT"); port && !port->empty()) {
    arguments += " --remote-debugging-port=" + *port;
  }
  return arguments;
}

// The loop's state: the views in creation order, the window and the active index.
class SmokeRun {
 public:
  SmokeRun(std::shared_ptr<platform::Window> window, bool auto_walk) : window_(std::move(window)), auto_walk_(auto_walk) {}

  // The order of these calls sets the tab numbers: the first view added is index 0, shown as tab
  // 1.
  void add_view(std::unique_ptr<platform::WebView> view) { views_.push_back(std::move(view)); }

  // Brings the views in line with active_, so it must follow every change of active_ or views_.
  // Visibility, bounds and focus come first, then each page is told the active index for its tab
  // strip.
  void show_active() {
    for (std::size_t i = 0; i < views_.size(); ++i) views_[i]->set_visible(i == active_);
    fill_client();
    // With no views at all active_ is still 0, so the bound is tested before the access.
    if (active_ < views_.size()) views_[active_]->focus();
    for (const auto& view : views_) {
      // The && makes the call do nothing in a page that has not defined the function yet; such a
      // page can ask again with "sync".
      view->evaluate(fmt::format("window.__smokeSetActive&&window.__smokeSetActive({})", active_));
    }
  }

  // The page's "log:" text, and for the walk its status reports.
  void page_log(const std::string& text) {
    smoke_log("[smoke-page] " + text);
    if (auto_walk_) {
      walk_.page_reported(text);
      judge();
    }
  }

  // The matching on overload applies the event first, so the verdict read afterwards already
  // includes its effect.
  void handle(const SmokeEvent& event) {
    std::visit([this](const auto& e) { on(e); }, event);
    if (auto_walk_) judge();
  }

  // Every view fills the client area of the given size (physical pixels).
  void fill(std::uint32_t width, std::uint32_t height) {
    for (const auto& view : views_) view->set_bounds({0, 0, width, height});
  }

 private:
  void on(const Activate& activate) {
    // The index was posted earlier and a close may have been handled since, so it is checked
    // against the views of now. Asking for the tab already shown changes nothing and does not
    // count as a step of the walk.
    if (activate.index >= views_.size() || activate.index == active_) return;
    active_ = activate.index;
    show_active();
    smoke_log(fmt::format("[smoke] 激活 tab {}（共 {}）", active_ + 1, views_.size()));
    walk_.activated(active_ + 1);
  }

  void on(const Close& close) {
    if (close.index >= views_.size()) return;
    // Closing the only view ends the test before anything is erased, because active_after_close
    // expects at least one view to remain.
    if (views_.size() == 1) platform::end_process(0);
    views_.erase(views_.begin() + static_cast<std::ptrdiff_t>(close.index));
    // With three views and index 1 active, closing index 1 gives active index 0, and the walk is
    // told tab 2, two remaining, tab 1 active.
    active_ = active_after_close(close.index, active_);
    show_active();
    smoke_log(fmt::format("[smoke] 关闭 tab {}，剩 {}，激活 {}", close.index + 1, views_.size(), active_ + 1));
    walk_.closed(close.index + 1, views_.size(), active_ + 1);
  }

  // The browser's window is moved by the desktop's window manager itself; there is no native frame
  // to drag here.
  void on(const Drag&) {}
  void on(const Exit&) { platform::end_process(0); }
  void on(const Sync&) { show_active(); }

  // The page asks in logical pixels and the window wants physical ones. The cast cuts off the
  // fraction, so adding 0.5 rounds to the nearest: a width of 501 at scale 1.5 is 751.5 and
  // becomes 752.
  void on(const Resize& resize) {
    const double scale = window_->current_monitor().scale;
    window_->resize(static_cast<std::uint32_t>(resize.width * scale + 0.5),
                    static_cast<std::uint32_t>(resize.height * scale + 0.5));
    fill_client();
    // From here on the checker compares reported widths with the last one before the resize, so
    // this is told only after the views have their new bounds.
    walk_.resized();
  }

  void fill_client() {
    const platform::PixelRect client = window_->client_rect();
    fill(client.width, client.height);
  }

  // The client area is read again after the frame is taken, since the views must fit the area that
  // the new frame leaves.
  void on(const FrameChanged& changed) {
    window_->take_frame(changed.frame);
    fill_client();
  }

  // Reached only if no verdict has ended the process before; the reason then names the step still
  // awaited, such as "waiting for the resize".
  void on(const WalkDeadline&) {
    smoke_log("[smoke] auto: fail: " + walk_.reason());
    platform::end_process(1);
  }

  // The two final cases rely on end_process not returning: no break separates passed from failed.
  void judge() {
    switch (walk_.verdict()) {
      case AutoWalkCheck::Verdict::pending:
        return;
      case AutoWalkCheck::Verdict::passed:
        smoke_log("[smoke] auto: pass");
        platform::end_process(0);
      case AutoWalkCheck::Verdict::failed:
        smoke_log("[smoke] auto: fail: " + walk_.reason());
        platform::end_process(1);
    }
  }

  std::shared_ptr<platform::Window> window_;
  std::vector<std::unique_ptr<platform::WebView>> views_;
  // 0-based; the log and the walk checker get active_ + 1.
  std::size_t active_ = 0;
  bool auto_walk_;
  AutoWalkCheck walk_;
};

// Page messages arrive on the main thread and reach the run only as posted events.
std::function<void(std::string)> page_message_handler(const std::shared_ptr<SmokeLoop::Queue>& queue, SmokeRun& run) {
  // The queue is shared, but the run is held by reference and must outlive every call of this
  // handler.
  return [queue, &run](const std::string& message) {
    const auto request = parse_smoke_message(message);
    if (!request) return;
    // Log text skips the queue, so in an unattended run a status report can end the process from
    // within this callback.
    if (const auto* log = std::get_if<PageLog>(&*request)) return run.page_log(log->text);
    std::visit(
        [&queue](const auto& e) {
          // PageLog is no alternative of SmokeEvent, so this branch has to vanish at compile time
          // for the visit to compile.
          if constexpr (!std::is_same_v<std::decay_t<decltype(e)>, PageLog>) queue->post(SmokeEvent{e});
        },
        *request);
  };
}

platform::WebContextOptions smoke_browser_options(const std::shared_ptr<SmokeLoop::Queue>& queue, std::uint64_t window) {
  platform::WebContextOptions options = window_browser_options(
      [queue](std::function<void()> task) { queue->post(platform::window_events::Task{std::move(task)}); },
      [queue, window] { queue->post(platform::window_events::CloseRequested{window}); });
  options.browser_arguments = smoke_browser_arguments();
  options.on_frame_changed = [queue](const platform::WindowFrame& frame) { queue->post(SmokeEvent{FrameChanged{frame}}); };
  return options;
}

// The thread is never joined or cancelled; its own share of the queue keeps the post valid however
// long the loop lives. An earlier verdict ends the process and the thread with it.
void start_walk_deadline(const std::shared_ptr<SmokeLoop::Queue>& queue) {
  std::thread([queue] {
    std::this_thread::sleep_for(kAutoWalkDeadline);
    queue->post(SmokeEvent{WalkDeadline{}});
  }).detach();
}

}  // namespace

std::expected<void, std::string> run_tab_smoke(std::size_t view_count, bool auto_walk) {
  SmokeLoop loop;
  const auto queue = loop.queue();
  auto window = std::make_shared<platform::Window>(platform::WindowSpec{.title = "quelto tab smoke",
                                                                        .icon = load_window_icon(),
                                                                        .client = centred_client(1000, 680),
                                                                        .min_width = 480,
                                                                        .min_height = 360},
                                                   platform::connected_monitors());
  window->set_visible(true);
  auto browser = platform::create_web_context(smoke_browser_options(queue, window->id()));
  if (!browser) return std::unexpected(browser.error());
  const std::unique_ptr<platform::WebContext> web = std::move(*browser);
  // Hands over the frame the window has now; the handlers set next pass on later changes.
  web->set_window_frame(window->frame());
  window->on_frame([&web = *web](const platform::WindowFrame& frame) { web.set_window_frame(frame); });
  window->on_decoration(
      [&web = *web](const platform::WindowDecoration& decoration) { web.set_window_decoration(decoration); });

  // Declared after the web context, so on an early return the views are destroyed before the
  // context that created them.
  SmokeRun run(window, auto_walk);
  for (std::size_t i = 0; i < view_count; ++i) {
    // Only the first view starts visible, which matches the run's initial active index of 0.
    // Failure can show in two ways: as the returned error, or through the callback, which ends the
    // process with code 1.
    auto view = web->create_view({.url = smoke_page_url(i, view_count, auto_walk),
                                  .visible = i == 0,
                                  .on_message = page_message_handler(queue, run),
                                  .on_build_failed = [i](const std::string& error) {
                                    smoke_log(fmt::format("[smoke] webview {} 建失败: {}", i + 1, error));
                                    platform::end_process(1);
                                  }});
    if (!view) return std::unexpected(view.error());
    run.add_view(std::move(*view));
    smoke_log(fmt::format("[smoke] webview {}/{} 建好", i + 1, view_count));
  }
  run.show_active();
  smoke_log("[smoke] 事件循环 init");
  // Started after the creation loop, so the time spent there does not count against the walk.
  if (auto_walk) start_walk_deadline(queue);
  loop.run([&run](SmokeLoop::Event event) {
    if (std::holds_alternative<platform::window_events::CloseRequested>(event)) platform::end_process(0);
    // The event carries the new client size, so the views are fitted without asking the window for
    // it.
    if (const auto* resized = std::get_if<platform::window_events::Resized>(&event)) run.fill(resized->width, resized->height);
    if (const auto* smoke = std::get_if<SmokeEvent>(&event)) run.handle(*smoke);
    return true;
  });
  return {};
}

}  // namespace quelto
