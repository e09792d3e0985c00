#include "shell/run/run_app.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>

#include "app_state/tab_queries.h"
#include "bastle/update/update_check.h"
#include "bastle_host/init_bastle.h"
#include "config/config_file.h"
#include "config/paths.h"
#include "debug_log/debug_log.h"
#include "ext_store/revocation_check.h"
#include "i18n/i18n.h"
#include "i18n/language.h"
#include "instance/document_claim.h"
#include "instance/instance_record.h"
#include "instance/start_turn.h"
#include "instance/startup_handoff.h"
#include "library/library_store.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/termination_signals.h"
#include "platform/web_view/browser_arguments.h"
#include "platform/window/control_channel.h"
#include "platform/window/window_front.h"
#include "server/access_token.h"
#include "server/build_router.h"
#include "server/server_start.h"
#include "shell/context/delayed_events.h"
#include "shell/run/banner.h"
#include "shell/run/first_tabs.h"
#include "shell/run/main_event_handler.h"
#include "shell/run/startup_failure.h"
#include "shell/window/main_window.h"
#include "tab_render/html_output.h"
#include "watcher/file_watcher.h"
#include "webview_runtime/runtime_check.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;
using platform::env_value;

class UserEventProxy final : public EventLoopProxy {
 public:
  explicit UserEventProxy(std::shared_ptr<MainEventLoop::Queue> queue) : queue_(std::move(queue)) {}
  bool post(UserEvent event) override {
    queue_->post(std::move(event));
    return true;
  }

 private:
  std::shared_ptr<MainEventLoop::Queue> queue_;
};

// The phases of a run, in the order they run; each does one thing.

// A start that waits for another's turn says so: before any window it would otherwise sit unseen.
void tell_waiting_for_turn(std::optional<pid_t> holder) {
  const std::string who = holder ? fmt::format("process {}", *holder) : std::string("another process");
  const std::string line = fmt::format("quelto: waiting for the start of {} to show its window (at most {} minutes)",
                                       who, std::chrono::duration_cast<std::chrono::minutes>(kTurnPatience.ceiling).count());
  fmt::print(stderr, "{}\n", line);
  debug_log(line);
}

// A running instance may take the start instead of this process: true when one did.
bool hand_off(const RunRequest& request, std::optional<pid_t> passed_over) {
  const HandoffSetup setup{.live_folder = live_dir(), .passed_over = passed_over};
  if (request.target.kind != StartTarget::Kind::document) return handoff_without_document(setup);
  return handoff_for_document(setup, request.target.document, request.new_window, request.locate_line);
}

// The document's file, when the run starts with one that is not a folder; else empty.
fs::path document_file(const std::optional<ResolvedDocument>& document) {
  return document && !document->folder ? document->path : fs::path();
}

// The configuration and language of the run, the opening in the library and the output file.
struct RunSettings {
  AppConfig config;
  std::optional<fs::path> html_output;
};
RunSettings read_run_settings(const std::optional<ResolvedDocument>& document) {
  RunSettings settings{.config = load_config()};
  init_bastle();
  set_language(resolve_language(settings.config.language));
  if (!document) return settings;
  if (!document->folder) record_open(document->path);
  settings.html_output = html_output_target(env_value("MD_HTML_OUTPUT"), env_value("MD_HTML"), document->path);
  return settings;
}

// The runtime, its tasks and the server live as long as the process: never torn down.
std::expected<Runtime*, std::string> start_runtime() {
  try {
    return new Runtime();
  } catch (const std::exception& error) {
    return std::unexpected(std::string("cannot start the async runtime: ") + error.what());
  }
}

// The document watchers, which live as long as the process like the runtime that runs their dispatcher.
std::expected<std::shared_ptr<DocWatchers>, std::string> start_watchers(const std::shared_ptr<AppState>& state,
                                                                       Runtime& runtime, const fs::path& first_file) {
  auto file_watcher = start_file_watcher(state, runtime, first_file);
  if (!file_watcher) return std::unexpected(file_watcher.error());
  const std::shared_ptr<FileWatcher> shared_watcher(std::move(*file_watcher));
  return std::shared_ptr<DocWatchers>(shared_watcher, &shared_watcher->watchers());
}

// The local server on its port, the instance record that names it, and the close path for a signal:
// from here on the process has a record to remove and a placement to keep, so a signal to end it
// takes the window's close path, which the loop runs once it is up.
std::expected<void, std::string> start_serving(const std::shared_ptr<AppState>& state, Runtime& runtime,
                                               const std::shared_ptr<MainEventLoop::Queue>& loop) {
  auto server = start_server_on_free_port(runtime, ServerSetup{.router = build_router(state, runtime, claim_document),
                                                               .token = state->token,
                                                               .tab_state = state});
  if (!server) return std::unexpected(server.error());
  state->server_port = (*server)->port();
  (void)server->release();  // serves until the process ends
  create_instance_record(*state, live_dir());
  if (auto listening = platform::listen_for_termination_signals(
          [loop] { loop->post(platform::window_events::CloseRequested{}); });
      !listening)
    fmt::print(stderr, "{}\n", listening.error());
  return {};
}

void start_background_work(Runtime& runtime) {
  runtime.spawn_long_wait([] { bastle::run_update_check_task(bastle::bastle_params()); });
  start_plugin_revocation_check();
  cleanup_update_folder(bastle::bastle_params());
}

void print_banner(const AppState& state, const std::optional<ResolvedDocument>& document, const std::string& base_url) {
  const bool shows_window = platform::has_display();
  fmt::print("{}", start_banner(document ? std::optional(document->path) : std::nullopt,
                                shows_window ? base_url : browser_address(base_url, state.token), shows_window));
  std::fflush(stdout);
}

std::string first_page_url(const std::string& base_url, StartTarget::Kind start, const AppState& state, bool welcome) {
  if (start == StartTarget::Kind::document) return base_url;
  std::string url = fmt::format("{}?tab={}", base_url, current_tab(state)->id);
  if (welcome) url += "&welcome=1";
  return url;
}

// Another instance asked for this window: it comes back from the task bar and to the front.
void listen_for_front_requests_of(const std::shared_ptr<MainEventLoop::Queue>& loop,
                                  const std::shared_ptr<platform::Window>& window) {
  auto listening = platform::listen_for_front_requests(platform::window_handle(*window), [loop, window] {
    loop->post(platform::window_events::Task{[window] {
      if (window->minimized()) window->set_state(platform::WindowState::normal);
      window->set_visible(true);
      fmt::print(stderr, "[instance] 窗口已被另一实例唤到前台\n");
    }});
  });
  if (!listening) fmt::print(stderr, "[instance] {}\n", listening.error());
}

void start_control_channel_of_fake(const std::shared_ptr<MainEventLoop::Queue>& loop) {
  if (platform::platform_kind() != platform::PlatformKind::fake) return;
  const auto fifo = env_value("QUELTO_PLATFORM_CONTROL");
  if (!fifo || fifo->empty()) return;
  auto started = platform::start_control_channel(
      *fifo, [loop](std::string line) { loop->post(platform::window_events::Control{std::move(line)}); });
  if (!started) fmt::print(stderr, "[control] {}\n", started.error());
}

struct WindowRequest {
  const RunRequest* run = nullptr;
  const AppConfig* config = nullptr;
  std::string base_url;
  bool welcome = false;
  std::shared_ptr<MainEventLoop::Queue> loop;
  MainBrowserStart* browser = nullptr;
};

// From here on the handlers' events wait in the loop's queue until the loop runs, rather than being
// dropped: a hand-off from another start may arrive before the window exists.
void take_user_events(AppState& state, const std::shared_ptr<MainEventLoop::Queue>& loop) {
  std::lock_guard lock(state.event_proxy_mutex);
  state.event_proxy = std::make_shared<UserEventProxy>(loop);
}

// The first view is built while the loop runs; a start whose view the browser cannot build ends as
// a start that could not open its window does.
void end_failed_start(const std::string& error) {
  cleanup_live_sessions(live_dir(), ::getpid());
  show_startup_failure(error);
  platform::end_process(1);
}

// The main window with the first tab's view, and what feeds the loop from outside: the cold locate,
// the fake platform's control lines, other instances' front requests.
std::expected<void, std::string> open_main_window(const WindowRequest& request, EventLoopContext& context) {
  AppState& state = *context.ipc_context.state;
  const StartTarget::Kind start = request.run->target.kind;
  if (auto created = create_main_window({.config = request.config,
                                         .base_url = request.base_url,
                                         .page_url = first_page_url(request.base_url, start, state, request.welcome),
                                         .loop = request.loop,
                                         .browser = request.browser,
                                         .on_first_view_failed = end_failed_start},
                                        context);
      !created)
    return std::unexpected(created.error());
  if (request.run->locate_line && start == StartTarget::Kind::document)
    cold_locate_thread(std::make_shared<UserEventProxy>(request.loop), *request.run->locate_line);
  start_control_channel_of_fake(request.loop);
  listen_for_front_requests_of(request.loop, context.ipc_context.window);
  return {};
}

void run_event_loop(MainEventLoop& loop, EventLoopContext& context) {
  context.post_task = [queue = loop.queue()](std::function<void()> task) {
    queue->post(platform::window_events::Task{std::move(task)});
  };
  context.last_maximized = context.ipc_context.window->maximized();
  context.last_fullscreen = context.ipc_context.window->fullscreen();
  loop.run([&context](MainEventLoop::Event event) { return handle_main_user_event(context, std::move(event)); });
}

}  // namespace

std::expected<void, std::string> run_app(const RunRequest& request) {
  StartTurn turn = StartTurn::wait(local_data_dir() / "start.lock", kTurnPatience, tell_waiting_for_turn);
  if (hand_off(request, turn.passed_over())) return {};
  if (!check_webview2_runtime()) return {};
  const std::optional<ResolvedDocument> document =
      request.target.kind == StartTarget::Kind::document ? std::optional(request.target.document) : std::nullopt;

  // The browser comes up while the rest of the start runs (the first render above all); it shows
  // and loads nothing before the window asks it for the first view.
  MainEventLoop loop;
  MainBrowserStart browser = start_main_browser(loop.queue());
  // So does the document's render, which the active tab's first render takes over.
  std::optional<RenderAhead> ahead;
  if (const fs::path file = document_file(document); !file.empty()) ahead.emplace(file);

  const RunSettings settings = read_run_settings(document);
  auto runtime = start_runtime();
  if (!runtime) return std::unexpected(runtime.error());
  auto state = std::make_shared<AppState>(make_access_token(),
                                          WindowFlags{.maximized = settings.config.window_maximized,
                                                      .tabs_enabled = settings.config.ui.tabs_enabled.value_or(false)});
  auto watchers = start_watchers(state, **runtime, document_file(document));
  if (!watchers) return std::unexpected(watchers.error());
  const FirstTabs first_tabs = build_first_tabs(*state, {.target = &request.target,
                                                         .html_output = settings.html_output,
                                                         .watcher = watchers->get(),
                                                         .ahead = std::move(ahead)});
  if (auto serving = start_serving(state, **runtime, loop.queue()); !serving) return serving;
  take_user_events(*state, loop.queue());
  start_background_work(**runtime);
  const std::string base_url = fmt::format("http://127.0.0.1:{}", state->server_port.load());
  print_banner(*state, document, base_url);

  EventLoopContext context{.ipc_context = {.runtime = *runtime, .state = state, .watcher = *watchers}};
  // The window's own close messages take the close request's path, which lets editing pages save.
  context.ipc_context.request_close = [queue = loop.queue()] {
    queue->post(platform::window_events::CloseRequested{});
  };
  if (auto opened = open_main_window({.run = &request,
                                      .config = &settings.config,
                                      .base_url = base_url,
                                      .welcome = first_tabs.welcome,
                                      .loop = loop.queue(),
                                      .browser = &browser},
                                     context);
      !opened) {
    // A start that cannot show its window must not be found by the next start, which waits for
    // the turn to hand its document over; it starts on its own instead.
    cleanup_live_sessions(live_dir(), ::getpid());
    return opened;
  }
  // Hand-offs from here on open in a window that stands: a browser that dies at its start would
  // have taken the documents handed over meanwhile with it.
  turn.release();
  run_event_loop(loop, context);
  return {};
}

}  // namespace quelto
