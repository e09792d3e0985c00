#include "platform/web_view/chromium_view.h"

#include <algorithm>
#include <array>
#include <thread>
#include <utility>

#include "platform/web_view/page_bridge.h"
#include "platform/web_view/view_id.h"
#include "platform/web_view/view_text.h"
#include "platform/web_view/window_geometry.h"
#include "platform/web_view/window_parking.h"
#include "strings/percent.h"
#include "util/base64.h"
#include "util/fd_write.h"

namespace quelto::platform {
namespace {

using Json = DevToolsClient::Json;

// A window manager restores a window within a few frames; a loaded machine may take a second or two.
constexpr auto restore_poll = std::chrono::milliseconds(20);
constexpr auto restore_recheck = std::chrono::milliseconds(150);
constexpr int restore_tries = 100;
// How often a view being built asks whether the browser is still at it.
constexpr auto build_check_interval = std::chrono::milliseconds(500);
// A window manager that never shows a window whole by our measure does not keep a switch waiting.
constexpr auto take_over_patience = std::chrono::milliseconds(1000);

Json color_json(Rgba color) {
  return Json{{"r", color.r}, {"g", color.g}, {"b", color.b}, {"a", color.a / 255.0}};
}

Json color_scheme_features(ColorScheme scheme) {
  if (scheme == ColorScheme::automatic) return Json::array();
  return Json::array({Json{{"name", "prefers-color-scheme"}, {"value", color_scheme_text(scheme)}}});
}

// The text of a script's outcome: its exception, or the JSON of its value (null for undefined).
JsonResult script_outcome(const DevToolsClient::Answer& answer) {
  if (!answer) return std::unexpected(answer.error());
  if (auto details = answer->find("exceptionDetails"); details != answer->end()) {
    const auto& exception = details->value("exception", Json::object());
    return std::unexpected(exception.value("description", details->value("text", std::string("script error"))));
  }
  const auto& result = answer->value("result", Json::object());
  if (auto value = result.find("value"); value != result.end()) return value->dump(-1, ' ', false, Json::error_handler_t::replace);
  return std::string("null");
}

std::expected<void, std::string> save_pdf(const DevToolsClient::Answer& answer, const std::filesystem::path& target) {
  if (!answer) return std::unexpected(answer.error());
  const auto data = answer->value("data", std::string());
  auto bytes = base64_decode(data);
  if (!bytes || bytes->empty()) return std::unexpected(std::string("the browser returned no PDF"));
  return write_file_replacing(target, *bytes);
}

// A command whose failure, if any, goes to the error report.
void send_reported(DevToolsClient& client, const std::string& session, const std::string& method, Json params,
                   const std::function<void(std::string)>& on_error) {
  client.call(method, std::move(params), session, [report = on_error, method](auto answer) {
    if (!answer && report) report(method + ": " + answer.error());
  });
}

// Document requests of the page's frames, paused at `stage` ("Request" or "Response").
Json document_pattern(std::string_view stage) {
  return Json{{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", stage}};
}

// Documents over the network pause at their answer until the page is ready for them.
bool pauses_at_answer(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

// A paused request is at its answer once the answer (or its failure) is known.
bool at_response_stage(const Json& params) {
  return params.contains("responseStatusCode") || params.contains("responseErrorReason");
}

// The local path of a file: URL (a file dropped on the page), or nothing for any other URL.
std::optional<std::filesystem::path> dropped_file(std::string_view url) {
  constexpr std::string_view scheme = "file://";
  if (!url.starts_with(scheme)) return std::nullopt;
  url.remove_prefix(scheme.size());
  const auto path_start = url.find('/');  // after the host, empty or "localhost"
  if (path_start == std::string_view::npos) return std::nullopt;
  url = url.substr(path_start, url.find_first_of("?#") - path_start);
  return std::filesystem::path(percent_decode(url));
}

}  // namespace

void set_cookie(const std::shared_ptr<ChromiumViewShared>& shared, Json cookie) {
  shared->cookie.asked = true;
  shared->cookie.outcome.reset();
  shared->client->call("Storage.setCookies", {{"cookies", Json::array({std::move(cookie)})}}, "",
                       [weak = std::weak_ptr(shared)](const DevToolsClient::Answer& answer) {
                         const auto alive = weak.lock();
                         if (!alive) return;
                         alive->cookie.outcome = std::expected<void, std::string>();
                         if (!answer) alive->cookie.outcome = std::unexpected("Storage.setCookies: " + answer.error());
                         for (auto& wake : std::exchange(alive->cookie.waiting, {})) wake();
                       });
}

std::unique_ptr<ChromiumView> ChromiumView::open(std::shared_ptr<ChromiumViewShared> shared, const PageSource& page,
                                                 WebViewOptions options) {
  auto view = std::make_unique<ChromiumView>(std::move(shared), std::move(options));
  view->build_watch_.emplace(*view->shared_->client, browser_patience);
  view->check_build_patience();
  page(
      [self = std::weak_ptr(view->self_), client = view->shared_->client](std::expected<PageTarget, std::string> target) {
        if (const auto alive = self.lock()) return (*alive)->build(std::move(target));
        // The view went while the browser opened its page: the page is nobody's.
        if (target) client->call("Target.closeTarget", {{"targetId", target->target_id}}, "");
      },
      [self = std::weak_ptr(view->self_)] {
        if (const auto alive = self.lock()) (*alive)->window_known();
      });
  return view;
}

ChromiumView::ChromiumView(std::shared_ptr<ChromiumViewShared> shared, WebViewOptions options)
    : id_(next_web_view_id()),
      shared_(std::move(shared)),
      options_(std::move(options)),
      background_(options_.background),
      bounds_(options_.bounds),
      visible_(options_.visible) {}

ChromiumView::~ChromiumView() {
  std::erase(shared_->views, this);
  if (shared_->taking_over == this) end_waiting_take_over(*shared_);
  if (shared_->on_shown_changed) shared_->on_shown_changed();
  if (!target_.session_id.empty()) shared_->client->stop_listening(target_.session_id);
  if (!target_.target_id.empty()) shared_->client->call("Target.closeTarget", {{"targetId", target_.target_id}}, "");
}

// The page's set-up is sent at once and answered in any order; the first navigation over the network
// goes out meanwhile, once the fetch hook is in (and its request once the access cookie is set), and
// its answer waits at the hook until the page is ready: the page commits with its hooks in, and
// once the desktop knows its window. Other documents (data:, about:) never pause, so they load only
// once the page is ready.
void ChromiumView::build(std::expected<PageTarget, std::string> page) {
  if (!page) return fail(page.error());
  target_ = std::move(*page);
  DevToolsClient& client = *shared_->client;
  client.listen(target_.session_id, [this](const std::string& method, const Json& params) { on_event(method, params); });
  holds_answers_ = pauses_at_answer(options_.url);
  Json patterns = Json::array({document_pattern("Request")});
  if (holds_answers_) patterns.push_back(document_pattern("Response"));
  set_up_scheme_ = shared_->scheme;
  std::vector<DevToolsClient::Command> setup{
      {"Fetch.enable", {{"patterns", std::move(patterns)}}},
      // Scripts for new documents run only where the Page domain is on; bindings report only where
      // the Runtime domain is.
      {"Page.enable", Json::object()},
      {"Runtime.enable", Json::object()},
      {"Runtime.addBinding", {{"name", ipc_binding_name}}},
      {"Page.addScriptToEvaluateOnNewDocument", {{"source", ipc_bridge_script}}},
      {"Emulation.setDefaultBackgroundColorOverride", {{"color", color_json(background_)}}},
      {"Emulation.setEmulatedMedia", {{"features", color_scheme_features(set_up_scheme_)}}}};
  if (shared_->on_frame_changed) {
    setup.push_back({"Runtime.addBinding", {{"name", frame_binding_name}}});
    setup.push_back({"Page.addScriptToEvaluateOnNewDocument", {{"source", frame_watch_script}}});
  }
  set_up_left_ = setup.size();
  for (auto& [method, params] : setup) {
    client.call(method, std::move(params), target_.session_id,
                [self = std::weak_ptr(self_), method](const DevToolsClient::Answer& answer) {
                  if (const auto alive = self.lock()) (*alive)->set_up_answered(method, answer);
                });
  }
  if (!shared_->cookie.asked || shared_->cookie.outcome) return cookie_settled();
  shared_->cookie.waiting.push_back([self = std::weak_ptr(self_)] {
    if (const auto alive = self.lock()) (*alive)->cookie_settled();
  });
}

void ChromiumView::set_up_answered(const std::string& method, const DevToolsClient::Answer& answer) {
  if (stage_ != Stage::building) return;
  if (!answer) return fail(method + ": " + answer.error());
  if (method == "Fetch.enable" && holds_answers_)
    send_reported(*shared_->client, target_.session_id, "Page.navigate", {{"url", options_.url}}, shared_->on_error);
  --set_up_left_;
  if (set_up_done()) become_ready();
}

void ChromiumView::cookie_settled() {
  if (stage_ != Stage::building) return;
  if (const auto& outcome = shared_->cookie.outcome; outcome && !*outcome) return fail(outcome->error());
  cookie_ready_ = true;
  for (const Json& params : std::exchange(held_requests_, {})) on_request_paused(params);
  if (set_up_done()) become_ready();
}

void ChromiumView::window_known() {
  if (stage_ != Stage::building) return;
  window_known_ = true;
  if (set_up_done()) become_ready();
}

// Ready: the window takes its place, then the calls kept meanwhile run in order, then the first
// answer reaches the page.
void ChromiumView::become_ready() {
  stage_ = Stage::ready;
  build_watch_.reset();
  shared_->views.push_back(this);
  if (shared_->scheme != set_up_scheme_) apply_color_scheme();
  place_window();
  if (!pauses_at_answer(options_.url)) navigate(options_.url);
  asked_visible_.reset();
  for (auto& call : std::exchange(kept_, {})) call(*this);
  const std::weak_ptr<ChromiumView*> self = self_;
  for (const Json& params : std::exchange(held_requests_, {})) {
    if (self.expired()) return;  // a hook closed the view
    on_request_paused(params);
  }
}

// The page is given up: the calls kept for it answer the failure, and the host hears of it.
void ChromiumView::fail(const std::string& error) {
  if (stage_ != Stage::building) return;
  stage_ = Stage::failed;
  failure_ = error;
  build_watch_.reset();
  held_requests_.clear();
  asked_visible_.reset();
  if (!target_.session_id.empty()) shared_->client->stop_listening(target_.session_id);
  if (!target_.target_id.empty()) shared_->client->call("Target.closeTarget", {{"targetId", target_.target_id}}, "");
  target_ = {};
  for (auto& call : std::exchange(kept_, {})) call(*this);
  if (!options_.on_build_failed) {
    if (shared_->on_error) shared_->on_error("a web view could not be built: " + error);
    return;
  }
  shared_->post([self = std::weak_ptr(self_), error] {
    const auto alive = self.lock();
    if (!alive) return;
    auto report = (*alive)->options_.on_build_failed;  // the host may destroy the view
    report(error);
  });
}

// A browser that does nothing for the view, or never gets to it, fails its build as a wait for it
// would have; a busy one is waited for.
void ChromiumView::check_build_patience() {
  if (stage_ != Stage::building) return;
  if (build_watch_->expired()) return fail("the browser built no page for the view" + build_watch_->reason());
  later(build_check_interval, [](ChromiumView& view) { view.check_build_patience(); });
}

bool ChromiumView::keep_for_later(std::function<void(ChromiumView&)> call) {
  if (stage_ != Stage::building) return false;
  kept_.push_back(std::move(call));
  return true;
}

void ChromiumView::answer_failure(JsonCallback on_result) const {
  if (on_result) shared_->post([done = std::move(on_result), error = failure_] { done(std::unexpected(error)); });
}

void ChromiumView::command(const std::string& method, Json params) {
  send_reported(*shared_->client, target_.session_id, method, std::move(params), shared_->on_error);
}

void ChromiumView::navigate(const std::string& url) {
  if (keep_for_later([url](ChromiumView& view) { view.navigate(url); }) || stage_ == Stage::failed) return;
  host_navigating_ = true;
  command("Page.navigate", {{"url", url}});
}

// A hidden view's window is parked already: hiding it again, or sizing it while hidden, would only
// queue more window commands ahead of the switch the browser is busy with. Its page takes the size
// at once (see emulate_hidden_size); its window takes it once shown.
void ChromiumView::set_visible(bool visible) {
  if (stage_ == Stage::building) asked_visible_ = visible;
  if (keep_for_later([visible](ChromiumView& view) { view.set_visible(visible); }) || stage_ == Stage::failed) return;
  if (shared_->taking_over == this) end_waiting_take_over(*shared_);
  hide_waits_ = false;
  if (!visible && visible_ && !under_ && shared_->taking_over != nullptr) {
    hide_waits_ = true;
    return;
  }
  under_ = false;
  if (visible == visible_ && !visible) return;
  visible_ = visible;
  place_window();
}

// On a bare X server the upper window is raised before this one moves into place, so the server
// never shows this window above it, not even for a frame: the incoming page paints unseen, and the
// user keeps seeing the outgoing page until the switch completes. Under a window manager this
// window stands under the upper one already, in the lower layer, and stays there until it takes
// over (see place_window()).
bool ChromiumView::show_below(WebView& upper) {
  if (shared_->taking_over == this) end_waiting_take_over(*shared_);
  hide_waits_ = false;
  auto* chromium = dynamic_cast<ChromiumView*>(&upper);
  if (stage_ == Stage::building) {
    asked_visible_ = true;
    // The upper view may be gone by the time this one is ready: then there is nothing to be below.
    std::weak_ptr<ChromiumView*> above;
    if (chromium != nullptr) above = chromium->self_;
    kept_.push_back([above](ChromiumView& view) {
      if (const auto alive = above.lock()) return (void)view.show_below(**alive);
      view.set_visible(true);
    });
    return chromium != nullptr && chromium->visible();
  }
  if (stage_ == Stage::failed) return false;
  const bool under = chromium != nullptr && chromium->visible_;
  const bool raised_first = under && !shared_->window_manager;
  if (raised_first) chromium->command("Page.bringToFront", Json::object());
  if (under) chromium->under_ = false;
  visible_ = true;
  under_ = under;
  place_window(!under);
  return under;
}

void ChromiumView::set_bounds(PixelRect bounds) {
  if (keep_for_later([bounds](ChromiumView& view) { view.set_bounds(bounds); }) || stage_ == Stage::failed) return;
  const bool moved = bounds != bounds_;
  bounds_ = bounds;
  if (!moved) return;
  if (visible_ || shared_->window_manager) place_window();
  else emulate_hidden_size();
}

// The view takes over: it leaves the lower layer, and comes to the front. A window the window manager
// is still bringing back from the minimized state (openbox animates it: a title bar sweeping over
// the window below, for a tenth of a second or more after the page painted unseen) waits in the
// lower layer until the manager shows it whole, and the views hidden meanwhile stay on top until
// then: raised at once, the animation showed over the outgoing page.
void ChromiumView::focus() {
  if (keep_for_later([](ChromiumView& view) { view.focus(); })) return;
  if (!visible_ || stage_ == Stage::failed) return;
  hide_waits_ = false;
  if (under_ && shared_->shown_whole && !shared_->shown_whole(target_.window_id)) {
    shared_->taking_over = this;
    later(take_over_patience, [](ChromiumView& view) {
      if (view.shared_->taking_over == &view) view.take_over();
    });
    return;
  }
  take_over();
}

void ChromiumView::take_over() {
  if (shared_->taking_over == this) shared_->taking_over = nullptr;
  under_ = false;
  if (shared_->on_shown_changed) shared_->on_shown_changed();
  command("Page.bringToFront", Json::object());
  end_waiting_take_over(*shared_);
}

void ChromiumView::end_waiting_take_over(ChromiumViewShared& shared) {
  shared.taking_over = nullptr;
  const std::vector<ChromiumView*> views = shared.views;
  for (ChromiumView* view : views)
    if (view->hide_waits_) view->set_visible(false);
}

void ChromiumView::evaluate(const std::string& script, JsonCallback on_result) {
  if (keep_for_later([script, on_result](ChromiumView& view) { view.evaluate(script, on_result); })) return;
  if (stage_ == Stage::failed) return answer_failure(std::move(on_result));
  Json params{{"expression", script}, {"returnByValue", true}};
  if (!on_result) {
    shared_->client->call("Runtime.evaluate", std::move(params), target_.session_id);
    return;
  }
  params["awaitPromise"] = true;
  shared_->client->call("Runtime.evaluate", std::move(params), target_.session_id,
                        [done = std::move(on_result)](auto answer) { done(script_outcome(answer)); });
}

void ChromiumView::set_background_color(Rgba color) {
  background_ = color;
  if (keep_for_later([color](ChromiumView& view) { view.set_background_color(color); }) || stage_ == Stage::failed) return;
  command("Emulation.setDefaultBackgroundColorOverride", {{"color", color_json(color)}});
}

std::expected<void, std::string> ChromiumView::print_to_pdf(const std::filesystem::path& target, DoneCallback on_done) {
  const bool kept = keep_for_later([target, on_done](ChromiumView& view) {
    // Refused once the page is given up: then the refusal is the outcome.
    if (auto started = view.print_to_pdf(target, on_done); !started && on_done) on_done(std::unexpected(started.error()));
  });
  if (kept) return {};
  if (stage_ == Stage::failed) return std::unexpected(failure_);
  if (!shared_->client->alive()) return std::unexpected(std::string("the browser has ended"));
  shared_->client->call("Page.printToPDF", {{"printBackground", true}, {"displayHeaderFooter", false}}, target_.session_id,
                        [target, done = std::move(on_done)](auto answer) {
                          auto saved = save_pdf(answer, target);
                          if (done) done(std::move(saved));
                        });
  return {};
}

void ChromiumView::call_devtools(const std::string& method, const std::string& params_json, JsonCallback on_result) {
  const bool kept = keep_for_later(
      [method, params_json, on_result](ChromiumView& view) { view.call_devtools(method, params_json, on_result); });
  if (kept) return;
  if (stage_ == Stage::failed) return answer_failure(std::move(on_result));
  Json params = Json::parse(params_json, nullptr, false);
  if (!params.is_object()) {
    if (on_result) shared_->post([done = std::move(on_result)] { done(std::unexpected(std::string("the parameters are not a JSON object"))); });
    return;
  }
  shared_->client->call(method, std::move(params), target_.session_id, [done = std::move(on_result)](auto answer) {
    if (!done) return;
    if (!answer) return done(std::unexpected(answer.error()));
    done(answer->dump(-1, ' ', false, Json::error_handler_t::replace));
  });
}

void ChromiumView::apply_color_scheme() {
  command("Emulation.setEmulatedMedia", {{"features", color_scheme_features(shared_->scheme)}});
}

void ChromiumView::apply_frame(WindowState previous, bool raise) { place_window(raise, previous == WindowState::minimized); }

// The view's window follows the main window. Under a window manager every view's window stands
// where the main window is: the shown one on top, the others under it in the manager's lower layer
// and out of its lists, so that a switch only restacks two windows (a hidden window that was
// minimized came back through the manager's restore animation, a sixth of a second on every
// switch). A minimized main window minimizes them all where they are: the user brings the shown one
// back from the task bar, which knows nothing of parking. A bare X server cannot minimize and has
// no layers, so there hidden windows are parked off the screen.
void ChromiumView::place_window(bool raise, bool restoring) {
  ++placement_;
  restoring_ = false;
  if (shared_->on_shown_changed) shared_->on_shown_changed();
  const WindowFrame& frame = shared_->frame;
  const bool frame_minimized = frame.state == WindowState::minimized;
  raise = raise && visible_;  // a hidden window never comes before the shown one
  parked_ = !shared_->window_manager && (!visible_ || frame_minimized);
  if (shared_->window_manager && frame_minimized) {
    // The shown one comes back by the user's hand as well as ours (see apply_frame()).
    if (!visible_) minimized_ = true;
    set_window_bounds(*shared_->client, target_.window_id, {{"windowState", "minimized"}}, shared_->on_error);
    return;
  }
  if (parked_) {
    park_window(*shared_->client, target_.window_id, false, shared_->on_error);
    emulate_hidden_size();
    return;
  }
  // Cleared before the window is sized: a size the window gets while the page is still emulated
  // never reaches the page, which would then keep the size it had when it was hidden.
  if (emulated_size_) {
    command("Emulation.clearDeviceMetricsOverride", Json::object());
    emulated_size_.reset();
  }
  if (shared_->window_manager && (minimized_ || restoring)) return restore_window(raise, restore_tries);
  set_window_bounds(*shared_->client, target_.window_id, view_window_bounds(frame, bounds_), shared_->on_error);
  if (raise) command("Page.bringToFront", Json::object());
}

// The browser moves no minimized window, and it learns that the window manager restored one only
// some frames later: the window is asked back to the normal state, and placed once the browser
// reads it so. A window manager still carrying out an earlier minimize (a view hidden just before)
// may minimize it again after that: a last look catches it, and the restore starts over.
void ChromiumView::restore_window(bool raise, int tries_left) {
  restoring_ = true;
  set_window_bounds(*shared_->client, target_.window_id, {{"windowState", "normal"}}, shared_->on_error);
  if (raise) command("Page.bringToFront", Json::object());
  after_restore_request(placement_, tries_left);
}

void ChromiumView::after_restore_request(std::uint64_t placement, int tries_left, bool placed) {
  shared_->client->call(
      "Browser.getWindowBounds", {{"windowId", target_.window_id}}, "",
      [self = std::weak_ptr(self_), placement, tries_left, placed](auto answer) {
        const auto alive = self.lock();
        if (!alive || (*alive)->placement_ != placement || !answer) return;
        ChromiumView& view = **alive;
        const Json bounds = answer->value("bounds", Json::object());
        const bool still_minimized = bounds.value("windowState", std::string()) == "minimized";
        if (still_minimized && tries_left <= 0) {
          view.restoring_ = false;
          if (view.shared_->on_error) view.shared_->on_error("a window did not come back from the minimized state");
          return;
        }
        if (still_minimized) {
          return view.later(restore_poll, [placement, tries_left](ChromiumView& again) {
            if (again.placement_ == placement) again.restore_window(false, tries_left - 1);
          });
        }
        // Back: placed now, then a last look. The window manager may place a window it brings back
        // by its own rule after the browser read it restored, and the browser may take a place the
        // window passed on its way back (the manager animates it from the task bar) for its own: a
        // look that finds it elsewhere places it again. Until a look finds it in place, what it
        // reads is still no user's doing.
        const Json wanted = view_window_bounds(view.shared_->frame, view.bounds_);
        const bool misplaced = std::ranges::any_of(std::array{"left", "top", "width", "height"}, [&](const char* key) {
          return wanted.contains(key) && bounds.value(key, Json()) != wanted[key];
        });
        if (!placed || (misplaced && tries_left > 0)) {
          view.minimized_ = false;
          set_window_bounds(*view.shared_->client, view.target_.window_id, wanted, view.shared_->on_error);
          // A few looks at the most: a window manager that keeps the window elsewhere is not fought.
          view.later(restore_recheck, [placement, tries_left](ChromiumView& again) {
            if (again.placement_ == placement) again.after_restore_request(placement, tries_left - restore_tries / 4, true);
          });
          return;
        }
        view.restoring_ = false;
      });
}

void ChromiumView::later(std::chrono::milliseconds delay, std::function<void(ChromiumView&)> task) {
  std::thread([delay, post = shared_->post, self = std::weak_ptr(self_), task = std::move(task)] {
    std::this_thread::sleep_for(delay);
    post([self, task] {
      if (const auto alive = self.lock()) task(**alive);
    });
  }).detach();
}

// Chromium does not resize the page of a parked (minimized) window, yet a hidden tab's page must
// follow the window as the shown one does: it lays itself out for the size it will be shown at.
// Its viewport is emulated at that size until the view is shown again.
void ChromiumView::emulate_hidden_size() {
  const auto size = view_page_size(shared_->frame, bounds_);
  if (!size || size == emulated_size_) return;
  emulated_size_ = size;
  command("Emulation.setDeviceMetricsOverride",
          {{"width", size->width}, {"height", size->height}, {"deviceScaleFactor", 0}, {"mobile", false}});
}

// The user moved or resized the shown view's window: the shell learns the new frame. Its own
// placements come back here too and change nothing.
void ChromiumView::read_window_frame() {
  std::weak_ptr<ChromiumViewShared> weak = shared_;
  // A read the program's own placement overtook is of no use.
  shared_->client->call("Browser.getWindowForTarget", {{"targetId", target_.target_id}}, "",
                        [weak, self = std::weak_ptr(self_), placement = placement_](auto answer) {
    const auto shared = weak.lock();
    const auto alive = self.lock();
    if (!shared || !alive || (*alive)->placement_ != placement || !answer || !shared->on_frame_changed) return;
    auto frame = frame_of_window_bounds(answer->value("bounds", Json::object()), shared->frame.scale);
    if (!frame || *frame == shared->frame) return;
    const WindowState previous = std::exchange(shared->frame, *frame).state;
    // Under a window manager the hidden views' windows stand where the shown one is: they go where
    // the user took it, and are minimized with it.
    if (shared->window_manager) {
      const std::vector<ChromiumView*> views = shared->views;
      for (ChromiumView* view : views)
        if (view != *alive && view->lowered() && !view->below()) view->apply_frame(previous, false);
    }
    shared->on_frame_changed(*frame);
  });
}

void ChromiumView::on_event(const std::string& method, const Json& params) {
  if (method == "Runtime.bindingCalled") {
    const auto name = params.value("name", std::string());
    if (name == frame_binding_name && visible_ && !restoring_ && !parked_) return read_window_frame();
    if (name != ipc_binding_name || !options_.on_message) return;
    auto deliver = options_.on_message;  // the handler may close this view
    deliver(params.value("payload", std::string()));
  } else if (method == "Fetch.requestPaused") {
    on_request_paused(params);
  } else if (method == "Page.javascriptDialogOpening" && params.value("type", std::string()) == "beforeunload") {
    // The page asks to stay. What the host navigates goes ahead; anything else (the page's own
    // navigations ask nothing) is the user closing the window, which waits for the host.
    const bool leave = host_navigating_;
    command("Page.handleJavaScriptDialog", {{"accept", leave}});
    if (!leave && options_.on_unload_refused) {
      auto refused = options_.on_unload_refused;  // the handler may close this view
      refused();
    }
  } else if (method == "Page.frameNavigated") {
    if (params.value("frame", Json::object()).value("id", std::string()) == target_.target_id) host_navigating_ = false;
  } else if (method == "Page.frameRequestedNavigation") {
    constexpr std::size_t kKept = 8;
    if (params.value("frameId", std::string()) != target_.target_id || params.value("reason", std::string()) != "anchorClick")
      return;
    std::string url = params.value("url", std::string());
    url.resize(std::min(url.find('#'), url.size()));  // the paused request's address has no fragment
    clicked_links_.push_back(std::move(url));
    if (clicked_links_.size() > kKept) clicked_links_.pop_front();
  }
}

// A document request of the page. Frames inside the page load freely; the page's own navigations
// go to the hook, and a file dropped on the page is handed over instead of shown.
void ChromiumView::on_request_paused(const Json& params) {
  const auto request_id = params.value("requestId", std::string());
  const auto url = params.value("request", Json::object()).value("url", std::string());
  auto client = shared_->client;  // the hooks below may close this view
  const auto session = target_.session_id;
  const auto go_on = [&] { client->call("Fetch.continueRequest", {{"requestId", request_id}}, session); };
  const auto refuse = [&] { client->call("Fetch.failRequest", {{"requestId", request_id}, {"errorReason", "Aborted"}}, session); };
  // While the page is built, its first request waits for the access cookie, and answers for the page.
  if (stage_ == Stage::building && (at_response_stage(params) || !cookie_ready_)) {
    held_requests_.push_back(params);
    return;
  }
  if (at_response_stage(params)) {
    go_on();
    // Only the view's first answer waits for the hooks; later documents pause only at their request.
    if (std::exchange(holds_answers_, false)) {
      client->call("Fetch.enable", {{"patterns", Json::array({document_pattern("Request")})}}, session);
    }
    return;
  }
  if (params.value("frameId", std::string()) != target_.target_id) return go_on();
  if (auto file = dropped_file(url)) {
    refuse();
    if (auto on_drop = options_.on_drop) on_drop({std::move(*file)});
    return;
  }
  auto hook = options_.allow_navigation;
  if (!hook || hook({.url = url, .user_initiated = false})) return go_on();
  // Refused as the page's own doing, unless the page reported a person's click on a link to it: the
  // browser sends that report before it starts the request.
  decide_navigation(request_id, url);
}

void ChromiumView::decide_navigation(const std::string& request_id, const std::string& url) {
  auto client = shared_->client;  // the hook may close this view
  const auto session = target_.session_id;
  const auto clicked = std::ranges::find(clicked_links_, url);
  const bool by_person = clicked != clicked_links_.end();
  if (by_person) clicked_links_.erase(clicked);
  auto hook = options_.allow_navigation;
  const bool allowed = by_person && hook && hook({.url = url, .user_initiated = true});
  if (allowed) {
    client->call("Fetch.continueRequest", {{"requestId", request_id}}, session);
  } else {
    client->call("Fetch.failRequest", {{"requestId", request_id}, {"errorReason", "Aborted"}}, session);
  }
}

}  // namespace quelto::platform
