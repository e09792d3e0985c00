#include "platform/web_view/chromium_context.h"

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/web_view/browser_arguments.h"
#include "platform/web_view/chromium_view.h"
#include "platform/web_view/window_parking.h"
#include "platform/x11/x_monitors.h"
#include "platform/x11/x_window_hints.h"

namespace quelto::platform {
namespace {

using namespace std::chrono_literals;
using Json = DevToolsClient::Json;

constexpr auto close_grace = 3s;
// A new window shows its marker title within a frame or two. A loaded machine may take many seconds,
// waited for while the browser keeps working on it; a desktop that never shows the title (the
// browser idle meanwhile) is given up on after a few.
constexpr Patience marker_patience{.stall = 5s, .ceiling = 60s};

// On a desktop the browser starts with one app-mode window (no tab strip, no address bar), which the
// first view takes: its page loads while the browser would otherwise still be opening a window for
// it. Every later view is a popup, an app window too, opened by an anchor: a popup of the start
// window's page, opened when the second view asks for a window, kept minimized, let go by the window
// manager and never shown. Each popup is opened without an opener, so it starts a browsing instance
// of its own and its page gets a renderer of its own: a large document loading in one view never
// stalls the page read in another.
// The browser still names the page that opened a popup as its opener. Chromium names an app's
// windows (their X instance name) after the app's address: this one gives "quelto", and has nothing
// to load: the start window shows the browser's own error page until the first view navigates it.
constexpr std::string_view start_app_url = "file://quelto/";
constexpr std::string_view app_instance = "quelto";  // the X instance name of the app's windows

// Opens a popup without an opener: a browsing instance, and a renderer, of its own.
const Json open_popup_call{{"expression", "window.open('about:blank', '_blank', 'popup,noopener'), 0"},
                            {"userGesture", true}};

std::string cookie_url(std::uint16_t port) { return fmt::format("http://127.0.0.1:{}/", port); }

class ChromiumContext final : public WebContext {
 public:
  ChromiumContext(WebContextOptions options, bool desktop) : WebContext(options.user_data_dir), options_(std::move(options)), desktop_(desktop) {}

  ~ChromiumContext() override {
    if (shared_) {
      shared_->on_shown_changed = nullptr;
      shared_->shown_whole = nullptr;
    }
    hints_.reset();
    if (!shared_) return;
    shared_->client->stop_listening("");
    shared_->client->close(close_grace);
  }

  std::expected<void, std::string> start() {
    std::vector<std::string> arguments = chromium_arguments({.user_data_dir = options_.user_data_dir,
                                                             .extra_arguments = options_.browser_arguments,
                                                             .has_display = desktop_,
                                                             .as_root = ::geteuid() == 0});
    if (desktop_) {
      // The start window opens off every screen and as small as the browser allows, where it waits
      // for the first view to place it.
      arguments.back() = "--app=" + std::string(start_app_url);
      arguments.insert(arguments.end() - 1, {"--window-position=-32000,-32000", "--window-size=1,1"});
    }
    const auto program = chromium_program();
    if (program.empty()) return std::unexpected(std::string("chromium is not installed"));
    auto client = DevToolsClient::start(program, arguments, options_.post, options_.on_browser_exit);
    if (!client) return std::unexpected(client.error());
    shared_ = std::make_shared<ChromiumViewShared>();
    shared_->client = std::move(*client);
    shared_->post = options_.post;
    shared_->on_error = options_.on_error;
    if (desktop_) {
      shared_->on_frame_changed = options_.on_frame_changed;
      shared_->window_manager = desktop_frames_windows();
    }
    // Sent at once: the browser reads them as soon as it is up and answers them in turn.
    const auto first = shared_->client->call_all_deferred({{"Browser.getVersion", Json::object()},
                                                           {"Target.setDiscoverTargets", {{"discover", true}}},
                                                           {"Target.getTargets", Json::object()}},
                                                          "");
    if (auto up = shared_->client->await_all(first, browser_patience); !up)
      return std::unexpected(up.error());
    const std::string initial = initial_page(*first.back().answer.get());
    shared_->client->listen("", [this](const std::string& method, const Json& params) { on_browser_event(method, params); });
    if (desktop_) {
      // The desktop going away closes the window, as the user closing it does.
      hints_ = XWindowHints::start(shared_->client->browser_pid(),
                                   [report = options_.on_error, close = options_.on_close_requested] {
                                     if (report) report("the X server is gone");
                                     if (close) close();
                                   });
      if (hints_) {
        shared_->on_shown_changed = [this] { list_shown_windows(); };
        shared_->shown_whole = [hints = hints_.get()](long long window_id) { return hints->shown_whole(window_id); };
        hints_->on_shown_whole([post = options_.post, shared = std::weak_ptr(shared_)](long long window_id) {
          post([shared, window_id] {
            const auto alive = shared.lock();
            ChromiumView* waiting = alive ? alive->taking_over : nullptr;
            if (waiting != nullptr && waiting->window_id() == window_id) waiting->take_over();
          });
        });
      }
      return prepare_start_window(initial);
    }
    return prepare_spare_page(initial);
  }

  std::expected<std::unique_ptr<WebView>, std::string> create_view(WebViewOptions options) override {
    if (!shared_->client->alive()) return std::unexpected(std::string("the browser has ended"));
    return std::unique_ptr<WebView>(
        ChromiumView::open(shared_,
                           [this](PageReply reply, WindowKnownReply known) { find_page(std::move(reply), std::move(known)); },
                           std::move(options)));
  }

  std::expected<void, std::string> set_access_cookie(std::uint16_t port, const std::string& token) override {
    Json cookie{{"name", "quelto_token"}, {"value", token},     {"url", cookie_url(port)},
                {"path", "/"},            {"httpOnly", true},   {"sameSite", "Strict"}};
    // A fresh profile may take seconds to open its cookie store: the first view is prepared meanwhile.
    set_cookie(shared_, std::move(cookie));
    return {};
  }

  void set_color_scheme(ColorScheme scheme) override {
    shared_->scheme = scheme;
    for (auto* view : shared_->views) view->apply_color_scheme();
  }

  void set_window_frame(WindowFrame frame) override {
    const WindowState previous = std::exchange(shared_->frame, frame).state;
    // A view shown below another that is still shown (a tab taking over) stays below it: raised
    // last, it would show the incoming page before it has painted (another start bringing the
    // window forward). Once it is the only one shown, it comes to the front like any other.
    const bool covered =
        std::ranges::any_of(shared_->views, [](const ChromiumView* view) { return !view->lowered(); });
    for (const bool below : {false, true})
      for (auto* view : shared_->views)
        if (view->below() == below) view->apply_frame(previous, !(below && covered));
  }

  void set_window_decoration(const WindowDecoration& decoration) override {
    if (hints_) hints_->set(decoration);
  }

 private:
  DevToolsClient::Answer wait(const std::string& method, Json params, const std::string& session = {}) {
    return shared_->client->call_and_wait(method, std::move(params), session, browser_patience);
  }

  // The page the browser opened with its own window at start, among the targets it lists; empty when
  // there is none (yet).
  static std::string initial_page(const Json& targets) {
    std::string page;
    for (const auto& info : targets.value("targetInfos", Json::array())) {
      if (info.value("type", std::string()) == "page") page = info.value("targetId", std::string());
    }
    return page;
  }

  // A runner of the browser's answers that does nothing once the context is gone.
  template <typename Step>
  auto while_alive(Step step) {
    return [alive = std::weak_ptr(self_), step = std::move(step)](auto&&... arguments) mutable {
      if (alive.lock()) step(std::forward<decltype(arguments)>(arguments)...);
    };
  }

  // The first view's page: the start window, once its error page is there. The X side learns the
  // window as the app's first one meanwhile; the page's answer waits for that (see find_page).
  std::expected<void, std::string> prepare_start_window(const std::string& initial) {
    start_target_ = initial;
    if (start_target_.empty()) return std::unexpected(std::string("the browser opened no window"));
    auto attached = wait("Target.attachToTarget", {{"targetId", start_target_}, {"flatten", true}});
    if (!attached) return std::unexpected(attached.error());
    start_session_ = attached->value("sessionId", std::string());
    // The window's own navigation, from the empty document it opens with to the error page, would
    // cancel the view's or be cancelled by it; it is usually over before the browser first answers.
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto place = wait("Runtime.evaluate", {{"expression", "location.protocol"}, {"returnByValue", true}}, start_session_);
      if (place && place->value("result", Json::object()).value("value", std::string()) != "about:") break;
      std::this_thread::sleep_for(20ms);
    }
    auto window = wait("Browser.getWindowForTarget", {{"targetId", start_target_}});
    if (!window) return std::unexpected(window.error());
    const long long window_id = window->value("windowId", 0LL);
    spare_page_ = PageTarget{.target_id = start_target_, .session_id = start_session_, .window_id = window_id};
    if (!hints_) {
      spare_known_ = true;
      return {};
    }
    hints_->name_start_window(window_id, std::string(app_instance));
    await_window_known(window_id, while_alive([this](bool seen) {
                   if (!seen && options_.on_error) options_.on_error("the desktop did not show the start window");
                   spare_known_ = true;
                   if (auto known = std::exchange(spare_known_waiting_, nullptr)) known();
                 }));
    return {};
  }

  // The window's marker title, by which the X side tells its window from the others; it lasts until
  // the page it shows has a title of its own.
  void show_marker_title(const std::string& session, long long window_id, std::function<void(DevToolsClient::Answer)> then = {}) {
    if (!hints_) return;
    const Json title = window_marker_title(window_id);
    shared_->client->call("Runtime.evaluate", {{"expression", "document.title = " + title.dump()}}, session, std::move(then));
  }

  // Only the windows of shown views belong in the desktop's lists of windows, those not on top in
  // its lower layer, and the program's dialogs belong to the window on top.
  void list_shown_windows() {
    std::set<long long> shown;
    std::set<long long> lowered;
    std::uint64_t dialog_parent = 0;
    for (const ChromiumView* view : shared_->views) {
      if (view->visible()) shown.insert(view->window_id());
      if (view->lowered()) {
        lowered.insert(view->window_id());
      } else if (const auto x_window = hints_->x_window(view->window_id()); x_window && dialog_parent == 0) {
        dialog_parent = *x_window;
      }
    }
    attach_dialogs_to(dialog_parent);
    hints_->set_listed(std::move(shown), std::move(lowered));
  }

  // A page for a new view, told on the main thread: the start's own window or tab while it is spare,
  // else a new target in a window of its own.
  void find_page(PageReply reply, WindowKnownReply known) {
    if (spare_page_) {
      reply(*std::exchange(spare_page_, std::nullopt));
      if (spare_known_) return known();
      spare_known_waiting_ = std::move(known);
      return;
    }
    auto attach = while_alive([this, reply, known](std::expected<std::string, std::string> target) mutable {
      if (!target) return reply(std::unexpected(target.error()));
      new_page(*target, std::move(reply), std::move(known));
    });
    if (desktop_) return open_popup(std::move(attach));
    shared_->client->call("Target.createTarget", {{"url", "about:blank"}, {"newWindow", true}}, "",
                          [attach](const DevToolsClient::Answer& created) mutable {
                            if (!created) return attach(std::unexpected("Target.createTarget: " + created.error()));
                            attach(created->value("targetId", std::string()));
                          });
  }

  // The anchor opens the popup; the browser reports it among its targets (see on_browser_event), in
  // the order they were asked for. Until there is an anchor the popups wait for it.
  void open_popup(std::function<void(std::expected<std::string, std::string>)> then) {
    const std::uint64_t ticket = ++popup_tickets_;
    popup_waiters_.push_back({ticket, std::move(then)});
    if (anchor_ == Anchor::none) open_anchor();
    if (anchor_ == Anchor::ready) ask_popup(ticket);
  }

  void ask_popup(std::uint64_t ticket) {
    shared_->client->call("Runtime.evaluate", open_popup_call, anchor_session_,
                          while_alive([this, ticket](const DevToolsClient::Answer& opened) {
                            if (opened) return;
                            const auto waiter = std::ranges::find(popup_waiters_, ticket, &PopupWaiter::ticket);
                            if (waiter == popup_waiters_.end()) return;
                            auto then = std::move(waiter->then);
                            popup_waiters_.erase(waiter);
                            then(std::unexpected("Runtime.evaluate: " + opened.error()));
                          }));
  }

  // The anchor, opened by whatever page the start window shows (the first view's, or its error page
  // before that), set apart when the browser reports it (see on_browser_event). Its own set-up follows
  // that of any popup; it is then parked, and opens the popups waiting for it.
  void open_anchor() {
    anchor_ = Anchor::opening;
    shared_->client->call("Runtime.evaluate", open_popup_call, start_session_, while_alive([this](const DevToolsClient::Answer& opened) {
                            if (!opened) anchor_failed("Runtime.evaluate: " + opened.error());
                          }));
  }

  void adopt_anchor(const std::string& target) {
    anchor_ = Anchor::adopting;
    // Used as soon as it is attached: the X side learning its window only keeps it out of the lists.
    new_page(target,
             while_alive([this](std::expected<PageTarget, std::string> anchor) {
               if (!anchor) return anchor_failed(anchor.error());
               anchor_ = Anchor::ready;
               anchor_target_ = anchor->target_id;
               anchor_session_ = anchor->session_id;
               park_window(*shared_->client, anchor->window_id, shared_->window_manager, options_.on_error);
               // Never shown: no window list or window switcher may offer it (Alt+Tab would give it
               // the keyboard).
               if (hints_) hints_->withdraw(anchor->window_id);
               for (const PopupWaiter& waiter : popup_waiters_) ask_popup(waiter.ticket);
             }),
             [] {});
  }

  // Without an anchor no popup opens: those waiting are told, and the next view asks again.
  void anchor_failed(const std::string& error) {
    anchor_ = Anchor::none;
    for (auto& waiter : std::exchange(popup_waiters_, {})) waiter.then(std::unexpected("the anchor window did not open: " + error));
  }

  // Waits for the X side to know the window (by its marker title, or as the start window), on a
  // thread of its own; `then` learns on the main thread whether it did.
  void await_window_known(long long window_id, std::function<void(bool)> then) {
    std::thread([hints = hints_, client = shared_->client, post = shared_->post, window_id, then = std::move(then)] {
      DevToolsClient::Watch watch(*client, marker_patience);
      bool known = true;
      while (known && !hints->await_window(window_id, DevToolsClient::Watch::slice)) known = !watch.expired();
      post([then, known] { then(known); });
    }).detach();
  }

  // A page target attached through its own session, in a window of its own. The view's set-up goes
  // out while the desktop learns the window's marker title, which the page's own title would replace.
  void new_page(const std::string& target, PageReply reply, WindowKnownReply known) {
    shared_->client->call(
        "Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, "",
        while_alive([this, target, reply = std::move(reply), known = std::move(known)](const DevToolsClient::Answer& attached) mutable {
          if (!attached) return reply(std::unexpected("Target.attachToTarget: " + attached.error()));
          PageTarget page{.target_id = target, .session_id = attached->value("sessionId", std::string())};
          shared_->client->call("Browser.getWindowForTarget", {{"targetId", target}}, "",
                                while_alive([this, page, reply, known](const DevToolsClient::Answer& window) mutable {
                                  if (!window) return reply(std::unexpected("Browser.getWindowForTarget: " + window.error()));
                                  page.window_id = window->value("windowId", 0LL);
                                  if (!hints_) {
                                    reply(page);
                                    return known();
                                  }
                                  // The view's first navigation goes out once the window's first
                                  // document holds the marker: a debugger attached holds a new
                                  // window before that document, whose own navigation would then
                                  // cancel the view's.
                                  show_marker_title(page.session_id, page.window_id,
                                                    while_alive([this, page, reply, known](const DevToolsClient::Answer&) {
                                                      reply(page);
                                                      // A window never recognised only stays in the desktop's lists.
                                                      await_window_known(page.window_id, while_alive([this, known](bool seen) {
                                                        if (!seen && options_.on_error)
                                                          options_.on_error("the desktop did not show the new window's marker title");
                                                        known();
                                                      }));
                                                    }));
                                }));
        }));
  }

  // Without a desktop the browser opens a tab of its own at start: the first view takes it, and its
  // page gets ready meanwhile (the first commands of a page wait until its renderer runs), so the
  // view's own set-up finds it running. No desktop learns its window.
  std::expected<void, std::string> prepare_spare_page(const std::string& initial) {
    if (initial.empty()) return {};
    start_target_ = initial;
    const auto answers = shared_->client->call_all_deferred(
        {{"Target.attachToTarget", {{"targetId", initial}, {"flatten", true}}},
         {"Browser.getWindowForTarget", {{"targetId", initial}}}},
        "");
    if (auto found = shared_->client->await_all(answers, browser_patience); !found)
      return std::unexpected(found.error());
    PageTarget page{.target_id = initial,
                    .session_id = answers[0].answer.get()->value("sessionId", std::string()),
                    .window_id = answers[1].answer.get()->value("windowId", 0LL)};
    for (const char* domain : {"Page.enable", "Runtime.enable"}) shared_->client->call(domain, Json::object(), page.session_id);
    spare_page_ = std::move(page);
    spare_known_ = true;
    return {};
  }

  // Windows the browser opens by itself (its own shortcuts: a new tab or window, history, downloads,
  // source, bookmarks, an incognito window, DevTools) or that a page opens are no views of ours:
  // they close at once. Ours are the start window, the anchor and its popups on a desktop, and
  // without one the targets created here, which have no opener. DevTools stay when the user asked
  // for them.
  bool foreign_target(const Json& info) const {
    const auto url = info.value("url", std::string());
    if (url.starts_with("devtools://")) return !options_.devtools_enabled;
    if (info.value("type", std::string()) != "page") return false;
    const auto target = info.value("targetId", std::string());
    const auto opener = info.value("openerId", std::string());
    if (target == start_target_) return false;
    if (desktop_) return anchor_target_.empty() || opener != anchor_target_;
    return !opener.empty();
  }

  void on_browser_event(const std::string& method, const Json& params) {
    if (method == "Target.targetCreated") {
      const auto& info = params.value("targetInfo", Json::object());
      const bool page = info.value("type", std::string()) == "page";
      const auto opener = info.value("openerId", std::string());
      if (desktop_ && page && anchor_ == Anchor::opening && opener == start_target_) {
        return adopt_anchor(info.value("targetId", std::string()));
      }
      const bool popup = page && !anchor_target_.empty() && opener == anchor_target_;
      if (desktop_ && popup && !popup_waiters_.empty()) {
        auto then = std::move(popup_waiters_.front().then);
        popup_waiters_.pop_front();
        return then(info.value("targetId", std::string()));
      }
      if (foreign_target(info)) {
        shared_->client->call("Target.closeTarget", {{"targetId", info.value("targetId", std::string())}}, "");
      }
      return;
    }
    const auto target = params.value("targetId", std::string());
    const auto belongs = [&] {
      return std::ranges::any_of(shared_->views, [&](const ChromiumView* view) { return view->target_id() == target; });
    };
    if (method == "Target.targetDestroyed" && (belongs() || target == anchor_target_)) {
      if (auto close = options_.on_close_requested) close();
    } else if (method == "Target.targetCrashed" && belongs()) {
      if (auto report = options_.on_error) report("a page of the browser crashed: " + params.value("status", std::string()));
    }
  }

  WebContextOptions options_;
  bool desktop_;
  std::shared_ptr<ChromiumViewShared> shared_;
  std::string start_target_;   // the browser's start window (its start tab without a desktop)
  std::string start_session_;  // on a desktop
  // The start window or tab, until the first view takes it; on a desktop the page's answer waits
  // until the X side knows its window.
  std::optional<PageTarget> spare_page_;
  bool spare_known_ = false;
  WindowKnownReply spare_known_waiting_;
  enum class Anchor { none, opening, adopting, ready };
  Anchor anchor_ = Anchor::none;  // on a desktop
  std::string anchor_target_;     // once ready
  std::string anchor_session_;
  std::shared_ptr<XWindowHints> hints_;  // on a desktop with an X display
  struct PopupWaiter {
    std::uint64_t ticket = 0;
    std::function<void(std::expected<std::string, std::string>)> then;
  };
  std::deque<PopupWaiter> popup_waiters_;  // views waiting for their popup, oldest first
  std::uint64_t popup_tickets_ = 0;
  std::shared_ptr<ChromiumContext*> self_ = std::make_shared<ChromiumContext*>(this);  // for answers come later
};

}  // namespace

std::expected<std::unique_ptr<WebContext>, std::string> create_chromium_context(WebContextOptions options) {
  const bool desktop = has_display();
  auto context = std::make_unique<ChromiumContext>(std::move(options), desktop);
  if (auto started = context->start(); !started) return std::unexpected(started.error());
  return context;
}

}  // namespace quelto::platform
