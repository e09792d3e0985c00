/*
 * Gives tab tests a complete event-loop context held in memory. TabWorld builds the application
 * state, an 800 x 600 window on one monitor, a recording browser and a recording proxy, and wires
 * them together. Code under test makes its views through RecordingContext and posts through
 * RecordingProxy, and the test then reads scripts, visibility and events back. Nothing is answered
 * or refused by itself: the test runs the kept script callbacks and asks for failures through
 * fail_next or fail_build.
 */
#pragma once
// An event-loop context whose web views only record what they were asked, and whose posted events
// are kept for the test to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app_state/tab_queries.h"
#include "shell/context/event_loop_context.h"

namespace quelto::testing_tabs {

class RecordingView final : public platform::WebView {
 public:
  explicit RecordingView(std::uint64_t id, bool visible) : id_(id), visible_(visible) {}
  std::uint64_t id() const override { return id_; }
  void navigate(const std::string&) override {}
  void set_visible(bool visible) override { visible_ = visible; }
  bool visible() const override { return visible_; }
  // Counted apart from set_visible(), so a test can tell a view revealed beneath another from one
  // simply shown.
  bool show_below(WebView&) override {
    visible_ = true;
    ++shown_below;
    return true;
  }
  void set_bounds(platform::PixelRect) override {}
  void focus() override {}
  // A script without a callback enters only `scripts`, so the two lists may differ in length and
  // their indices need not match.
  void evaluate(const std::string& script, platform::JsonCallback on_result) override {
    scripts.push_back(script);
    if (on_result) awaiting.push_back(std::move(on_result));
  }
  void set_background_color(platform::Rgba) override {}
  platform::Rgba background_color() const override { return {}; }
  // Reports a successful start but drops the callback, so code waiting for the end of printing
  // keeps waiting.
  std::expected<void, std::string> print_to_pdf(const std::filesystem::path&, platform::DoneCallback) override {
    return {};
  }
  void call_devtools(const std::string&, const std::string&, platform::JsonCallback) override {}

  std::vector<std::string> scripts;
  std::vector<platform::JsonCallback> awaiting;  // the scripts' outcomes still to be answered, oldest first
  int shown_below = 0;
  std::function<void(std::string)> on_build_failed;  // the browser gives up building it

 private:
  std::uint64_t id_;
  bool visible_;
};

class RecordingContext final : public platform::WebContext {
 public:
  RecordingContext() : WebContext("/nonexistent") {}
  // Each refusal uses up one of fail_next: at 2, two calls fail and the third builds. Refusals
  // leave `created` alone, so the ids run 1, 2, 3 without gaps.
  std::expected<std::unique_ptr<platform::WebView>, std::string> create_view(platform::WebViewOptions options) override {
    if (fail_next > 0) {
      --fail_next;
      // The line break makes this a two-line error, which code that shows or embeds the message
      // has to cope with.
      return std::unexpected(std::string("no room\nfor another view"));
    }
    auto view = std::make_unique<RecordingView>(++created, options.visible);
    view->on_build_failed = std::move(options.on_build_failed);
    return view;
  }
  std::expected<void, std::string> set_access_cookie(std::uint16_t, const std::string&) override { return {}; }
  void set_color_scheme(platform::ColorScheme scheme) override { schemes.push_back(scheme); }
  void set_window_frame(platform::WindowFrame) override {}
  void set_window_decoration(const platform::WindowDecoration&) override {}

  int fail_next = 0;  // views to refuse before building again
  std::uint64_t created = 0;
  std::vector<platform::ColorScheme> schemes;
};

// Accepts every event and dispatches none; the list grows until clear().
class RecordingProxy final : public EventLoopProxy {
 public:
  bool post(UserEvent event) override {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    return true;
  }
  // The posted events of one kind, oldest first.
  template <class E>
  std::vector<E> of() {
    // Returns copies and leaves the events in place, so a second call finds them again.
    std::lock_guard lock(mutex_);
    std::vector<E> found;
    for (const UserEvent& event : events_)
      if (const E* each = std::get_if<E>(&event)) found.push_back(*each);
    return found;
  }
  std::vector<UserEvent> all() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  // Taken by each method here and not recursive, so these methods must not call one another.
  std::mutex mutex_;
  std::vector<UserEvent> events_;
};

// One window with its tabs, views and posted events.
struct TabWorld {
  TabWorld() {
    auto& ipc = context.ipc_context;
    ipc.state = std::make_shared<AppState>("token", WindowFlags{.tabs_enabled = true});
    ipc.window = std::make_shared<platform::Window>(platform::WindowSpec{.client = {.width = 800, .height = 600}},
                                                    std::vector<platform::Monitor>{{.rect = {.width = 1920, .height = 1080}}});
    auto web = std::make_unique<RecordingContext>();
    // Taken before the pointer's ownership moves into the context; the object itself stays where
    // it is, so `browser` remains valid while view_environment holds it.
    browser = web.get();
    context.view_environment = std::move(web);
    ipc.active_webview = std::make_shared<ActiveWebView>(ActiveWebView{.web_context = browser});
    context.tab_base_url = "http://127.0.0.1:9";
    // Default member initializers run before this body, so `proxy` exists already although it is
    // declared last.
    ipc.state->event_proxy = proxy;
  }

  AppState& state() { return *context.ipc_context.state; }
  std::uint64_t window() const { return context.ipc_context.window->id(); }
  std::uint64_t current() { return current_tab(state())->id; }
  // The cast is unchecked: it relies on the context's views having been made by RecordingContext.
  RecordingView* view(std::uint64_t tab) { return static_cast<RecordingView*>(context.view_of(tab)); }
  std::vector<std::uint64_t> order() {
    return state().tabs.read([](const TabList& tabs) {
      std::vector<std::uint64_t> ids;
      for (const auto& tab : tabs) ids.push_back(tab->id);
      return ids;
    });
  }
  // The browser gives up building the tab's view (which its handler may destroy).
  void fail_build(std::uint64_t tab, const std::string& error) {
    // A copy, because the handler may destroy the view and with it the very function being run.
    const auto report = view(tab)->on_build_failed;
    report(error);
  }
  // The views shown now, by tab id.
  std::vector<std::uint64_t> shown() {
    std::vector<std::uint64_t> ids;
    for (const TabView& each : context.tab_views)
      if (each.view->visible()) ids.push_back(each.tab_id);
    return ids;
  }

  EventLoopContext context;
  RecordingContext* browser = nullptr;
  std::shared_ptr<RecordingProxy> proxy = std::make_shared<RecordingProxy>();
};

// GoogleTest constructs a fixture object per test, so no tabs or events carry over from one test
// to the next.
class TabFixture : public ::testing::Test, public TabWorld {};

}  // namespace quelto::testing_tabs
