#include "shell/run/run_app.h"

#include <fmt/format.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include "app_state/tab_queries.h"
#include "bastle/update/update_check.h"
#include "bastle_host/init_bastle.h"
#include "config/config_file.h"
#include "config/paths.h"
#include "ext_store/revocation_check.h"
#include "i18n/i18n.h"
#include "i18n/language.h"
#include "instance/document_claim.h"
#include "instance/instance_record.h"
#include "instance/startup_handoff.h"
#include "library/library_store.h"
#include "platform/environment.h"
#include "platform/termination_signals.h"
#include "platform/web_view/browser_arguments.h"
#include "platform/window/control_channel.h"
#include "platform/window/window_front.h"
#include "server/access_token.h"
#include "server/build_router.h"
#include "server/decimal.h"
#include "server/server_start.h"
#include "session/session_file.h"
#include "shell/run/banner.h"
#include "shell/context/delayed_events.h"
#include "shell/run/main_event_handler.h"
#include "shell/window/main_window.h"
#include "shell/tabs/session_restore.h"
#include "tab_colors/tab_colors.h"
#include "tab_render/html_output.h"
#include "tab_render/tab_render.h"
#include "util/path_kind.h"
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

std::uint32_t new_file_line() {
  const auto text = env_value("QUELTO_NEW_FILE");
  if (!text) return 0;
  const auto line = parse_decimal_u64(*text);
  return line && *line <= UINT32_MAX ? static_cast<std::uint32_t>(*line) : 0;
}

// The first document tab of the run; it becomes the active tab.
std::shared_ptr<TabState> add_document_tab(AppState& state, const fs::path& document,
                                           const std::optional<fs::path>& html_output) {
  auto tab = std::make_shared<TabState>(state.take_tab_id(),
                                        TabSeed{.md_file = document,
                                                .html = "<p>" + tr_plain("cli.loading") + "</p>",
                                                .html_output = html_output,
                                                .auto_live_edit = new_file_line(),
                                                .color = tab_color_for_path(document)});
  state.active_index = state.tabs.write([&](TabList& tabs) {
    tabs.push_back(tab);
    return tabs.size() - 1;
  });
  return tab;
}

void add_blank_tab(AppState& state) {
  auto tab = std::make_shared<TabState>(state.take_tab_id(), TabSeed{});
  state.tabs.write([&](TabList& tabs) { tabs.push_back(std::move(tab)); });
}

struct FirstTabs {
  bool welcome = false;  // only a blank tab: the page greets the user
};

// The tabs the run starts with, the active one rendered before any page can ask for it.
FirstTabs build_first_tabs(const std::shared_ptr<AppState>& state, DocWatchers* watcher, const StartTarget& target,
                           const fs::path& document, const std::optional<fs::path>& html_output,
                           std::optional<RenderAhead>& ahead) {
  AppState& shared = *state;
  const StartTarget::Kind start = target.kind;
  if (start == StartTarget::Kind::session) {
    if (restore_session_tabs(shared, watcher, target.session) == 0) {
      add_blank_tab(shared);
      return {.welcome = true};
    }
    rerender_active_tab(shared);
    save_session(shared, session_path());
    return {};
  }
  if (start == StartTarget::Kind::blank) {
    add_blank_tab(shared);
    return {.welcome = true};
  }
  // A document: alone when tabs are off, for a folder and with an output file; else beside the
  // session's tabs, whose tab for the same document is kept instead of a second one.
  const auto render_active_tab = [&] { ahead ? rerender_active_tab(shared, *ahead) : rerender_active_tab(shared); };
  if (!shared.tabs_enabled || is_folder(document) || html_output) {
    add_document_tab(shared, document, html_output);
    render_active_tab();
    return {};
  }
  if (const auto session = load_session(session_path())) restore_session_tabs(shared, watcher, *session);
  if (auto restored = last_tab_by_path(shared, document)) {
    shared.active_index = shared.tabs.read([&](const TabList& tabs) {
      return static_cast<std::size_t>(std::ranges::find(tabs, restored) - tabs.begin());
    });
  } else {
    add_document_tab(shared, document, html_output);
  }
  render_active_tab();
  save_session(shared, session_path());
  return {};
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

std::string first_page_url(const std::string& base_url, StartTarget::Kind start, const AppState& state, bool welcome) {
  if (start == StartTarget::Kind::document) return base_url;
  std::string url = fmt::format("{}?tab={}", base_url, current_tab(state)->id);
  if (welcome) url += "&welcome=1";
  return url;
}

void start_control_channel_of_fake(const std::shared_ptr<MainEventLoop::Queue>& loop) {
  if (platform::platform_kind() != platform::PlatformKind::fake) return;
  const auto fifo = env_value("QUELTO_PLATFORM_CONTROL");
  if (!fifo || fifo->empty()) return;
  auto started = platform::start_control_channel(
      *fifo, [loop](std::string line) { loop->post(platform::window_events::Control{std::move(line)}); });
  if (!started) fmt::print(stderr, "[control] {}\n", started.error());
}

}  // namespace

std::expected<void, std::string> run_app(const RunRequest& request) {
  const StartTarget::Kind start = request.target.kind;
  const bool with_document = start == StartTarget::Kind::document;
  // Hand-off to a running instance.
  fs::path document;
  if (with_document) {
    const auto handoff =
        handoff_for_document({.live_folder = live_dir()}, request.target.document, request.new_window,
                             request.locate_line);
    if (handoff.ends_start) return {};
    document = handoff.path;
  } else if (handoff_without_document({.live_folder = live_dir()})) {
    return {};
  }

  // Local start.
  if (!check_webview2_runtime()) return {};
  // The browser comes up while the rest of the start runs (the first render above all); it shows
  // and loads nothing before the window asks it for the first view.
  MainEventLoop loop;
  MainBrowserStart browser = start_main_browser(loop.queue());
  // So does the document's render, which the active tab's first render takes over.
  std::optional<RenderAhead> ahead;
  if (with_document && !is_folder(document)) ahead.emplace(document);
  const AppConfig config = load_config();
  init_bastle();
  set_language(resolve_language(config.language));
  if (!document.empty() && !is_folder(document)) record_open(document);
  const auto html_output = with_document ? html_output_target(env_value("MD_HTML_OUTPUT"), env_value("MD_HTML"), document)
                               : std::nullopt;
  // A terminal that started the program is not a window of its own: there is no console to hide.
  // The runtime, its tasks and the server live as long as the process: never torn down.
  Runtime* runtime = nullptr;
  try {
    runtime = new Runtime();
  } catch (const std::exception& error) {
    return std::unexpected(std::string("cannot start the async runtime: ") + error.what());
  }
  auto state = std::make_shared<AppState>(
      make_access_token(),
      WindowFlags{.maximized = config.window_maximized, .tabs_enabled = config.ui.tabs_enabled.value_or(false)});

  // The watchers live as long as the process, like the runtime whose pool runs their dispatcher.
  auto file_watcher = start_file_watcher(state, *runtime, document);
  if (!file_watcher) return std::unexpected(file_watcher.error());
  const std::shared_ptr<FileWatcher> shared_watcher(std::move(*file_watcher));
  const std::shared_ptr<DocWatchers> watchers(shared_watcher, &shared_watcher->watchers());

  const FirstTabs first_tabs = build_first_tabs(state, watchers.get(), request.target, document, html_output, ahead);

  auto server = start_server_on_free_port(*runtime, ServerSetup{.router = build_router(state, *runtime, claim_document),
                                                                .token = state->token,
                                                                .tab_state = state});
  if (!server) return std::unexpected(server.error());
  state->server_port = (*server)->port();
  (void)server->release();  // serves until the process ends
  create_instance_record(*state, live_dir());
  // From here on the process has a record to remove and a placement to keep: a signal to end it
  // takes the window's close path, which the loop runs once it is up.
  if (auto listening = platform::listen_for_termination_signals(
          [queue = loop.queue()] { queue->post(platform::window_events::CloseRequested{}); });
      !listening)
    fmt::print(stderr, "{}\n", listening.error());
  runtime->spawn_long_wait([] { bastle::run_update_check_task(bastle::bastle_params()); });
  start_plugin_revocation_check();
  cleanup_update_folder(bastle::bastle_params());

  const std::string base_url = fmt::format("http://127.0.0.1:{}", state->server_port.load());
  const bool shows_window = platform::has_display();
  fmt::print("{}", start_banner(with_document ? std::optional(document) : std::nullopt,
                                shows_window ? base_url : browser_address(base_url, state->token), shows_window));
  std::fflush(stdout);

  // The window and the event loop.
  {
    std::lock_guard lock(state->event_proxy_mutex);
    state->event_proxy = std::make_shared<UserEventProxy>(loop.queue());
  }
  EventLoopContext context{.ipc_context = {.runtime = runtime, .state = state, .watcher = watchers}};
  // The window's own close messages take the close request's path, which lets editing pages save.
  context.ipc_context.request_close = [queue = loop.queue()] {
    queue->post(platform::window_events::CloseRequested{});
  };
  if (auto created = create_main_window({.config = &config,
                                         .base_url = base_url,
                                         .page_url = first_page_url(base_url, start, *state, first_tabs.welcome),
                                         .loop = loop.queue(),
                                         .browser = &browser},
                                        context);
      !created)
    return std::unexpected(created.error());
  if (request.locate_line && with_document)
    cold_locate_thread(std::make_shared<UserEventProxy>(loop.queue()), *request.locate_line);
  start_control_channel_of_fake(loop.queue());
  listen_for_front_requests_of(loop.queue(), context.ipc_context.window);
  context.post_task = [queue = loop.queue()](std::function<void()> task) {
    queue->post(platform::window_events::Task{std::move(task)});
  };

  context.last_maximized = context.ipc_context.window->maximized();
  context.last_fullscreen = context.ipc_context.window->fullscreen();
  loop.run([&context](MainEventLoop::Event event) { return handle_main_user_event(context, std::move(event)); });
  return {};
}

}  // namespace quelto
