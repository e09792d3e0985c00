#pragma once
// The web views of the shell: one browser engine per process (the web context) and one page per tab
// (a web view). The Linux form drives Debian's chromium over the DevTools protocol; the fake form
// (QUELTO_PLATFORM=fake) journals every call and runs no script.
//
// Threads: every member function is called on the main thread (the window event loop). Callbacks
// (page messages, navigation decisions, drops, results, errors, browser exit) are never run on the
// browser's reader thread: they are handed to `post`, which must queue them for the main thread.
// Web views must be destroyed before their context.
//
// Nothing here waits on the browser on the main thread. `create_view` returns the view at once, while
// the browser still builds its page; the view keeps the calls made meanwhile and sends them, in the
// order they were made, once the page is ready for them (`visible` answers as last asked). A build
// that fails is told to the view's `on_build_failed`; the view then does nothing more, and its
// callbacks get the error. A view destroyed while it is built leaves nothing behind in the browser.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quelto::platform {

// Queues a task for the main thread; callable from any thread, never blocks on the main thread.
using PostToMain = std::function<void(std::function<void()>)>;

struct Rgba {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The page's preferred colour scheme ("prefers-color-scheme"); automatic follows the system.
enum class ColorScheme { automatic, light, dark };

// A rectangle in physical pixels: on screen for the window, relative to its client area for a view.
struct PixelRect {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

enum class WindowState { normal, maximized, minimized, fullscreen };

// Where the shell's main window is and how it is shown. On a desktop the views are the window the
// user sees, so the context places the shown view accordingly.
struct WindowFrame {
  PixelRect client;  // the client area on screen
  WindowState state = WindowState::normal;
  double scale = 1.0;  // physical pixels per device-independent pixel on the window's monitor
  friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

// A window icon's picture: 8-bit RGBA, rows top to bottom. `file` names the picture's file, empty for
// the program's built-in icon.
struct WindowIcon {
  std::filesystem::path file;
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// What the desktop shows of the main window besides its frame.
struct WindowDecoration {
  bool topmost = false;
  std::shared_ptr<const WindowIcon> icon;
};

// The JSON text of a result (a script's value, a DevTools method's result object), or an error text.
using JsonResult = std::expected<std::string, std::string>;
using JsonCallback = std::function<void(JsonResult)>;
using DoneCallback = std::function<void(std::expected<void, std::string>)>;

struct WebContextOptions {
  std::filesystem::path user_data_dir;
  // The shell's additional browser arguments, as one text of space-separated options; each is
  // translated to what Chromium understands (unknown features dropped, a remote-debugging port kept
  // only when it is a number from 0 to 65535).
  std::string browser_arguments;
  bool devtools_enabled = false;
  PostToMain post;
  // The browser process ended without being asked to (crash, killed): every view is gone.
  std::function<void(std::string reason)> on_browser_exit;
  // The user closed the window of a view on the desktop (the window manager's close button).
  std::function<void()> on_close_requested;
  // The user moved, resized or changed the state of the window on the desktop.
  std::function<void(WindowFrame)> on_frame_changed;
  // Diagnostics of calls that have no callback of their own (a failed script, a crashed page).
  std::function<void(std::string)> on_error;
};

// A navigation of a view's document that the page asked for.
struct NavigationRequest {
  std::string url;
  // A person started it by clicking a link; false for what the page did by itself (a refresh, a
  // form, a script) and for the host's own navigations.
  bool user_initiated = false;
};

struct WebViewOptions {
  std::string url;  // first page; loaded after the context's access cookie is in place
  PixelRect bounds;  // a zero width or height fills the window's client area
  bool visible = true;
  Rgba background;
  // A text the page posted with window.ipc.postMessage(text).
  std::function<void(std::string)> on_message;
  // Asked before the view navigates its document; false cancels the navigation. Without a hook every
  // navigation goes ahead. May be asked twice for one navigation: first as not started by a person,
  // then, when that refuses it and a person did start it, once more as such.
  std::function<bool(const NavigationRequest& request)> allow_navigation;
  // Files dropped on the view; the view itself never navigates to a dropped file.
  std::function<void(std::vector<std::filesystem::path>)> on_drop;
  // The page asked to stay when it was to be unloaded by none of its own doing and not by navigate():
  // the user is closing its window while it holds unsaved work. The view stays; the host decides.
  std::function<void()> on_unload_refused;
  // The browser could not build the view's page: why. Run once, never after the view is destroyed;
  // without it the reason goes to the context's on_error.
  std::function<void(std::string)> on_build_failed;
};

class WebView {
 public:
  virtual ~WebView() = default;  // closes the page

  // A number unique in the process, for logs and the fake's journal.
  virtual std::uint64_t id() const = 0;

  virtual void navigate(const std::string& url) = 0;

  // Shown views are painted and run animation frames; hidden ones are not seen.
  virtual void set_visible(bool visible) = 0;
  virtual bool visible() const = 0;
  // Shows this view directly below `upper` (which stays on top). False when that stacking cannot be
  // done; the view is then shown as set_visible(true) would.
  virtual bool show_below(WebView& upper) = 0;
  virtual void set_bounds(PixelRect bounds) = 0;
  virtual void focus() = 0;

  // Runs a script in the page; the callback, when given, gets the JSON of its value (null when it has
  // none; for a promise, the value it settles with, once it has) or the exception's text.
  virtual void evaluate(const std::string& script, JsonCallback on_result = {}) = 0;

  // The colour shown where the page paints nothing (transparent parts, before the first paint).
  virtual void set_background_color(Rgba color) = 0;
  virtual Rgba background_color() const = 0;

  // Prints the page to a PDF file (backgrounds printed, no headers or footers), replacing the file.
  // A view that cannot print to a file refuses at once with the reason; on_done is then never called.
  [[nodiscard]] virtual std::expected<void, std::string> print_to_pdf(const std::filesystem::path& target,
                                                                      DoneCallback on_done) = 0;

  // Calls a DevTools protocol method of the page with JSON parameters ("{}" for none).
  virtual void call_devtools(const std::string& method, const std::string& params_json, JsonCallback on_result) = 0;
};

class WebContext {
 public:
  virtual ~WebContext() = default;  // closes the browser (asks, then kills it after a grace time)

  // The view at once (see the threading note above); an error only when the browser cannot take
  // another view at all (it has ended).
  [[nodiscard]] virtual std::expected<std::unique_ptr<WebView>, std::string> create_view(WebViewOptions options) = 0;

  // The access cookie "quelto_token" (HttpOnly, SameSite=Strict, Path=/) for http://127.0.0.1:port,
  // set for every view of the context. Views created after it wait until the browser holds it before
  // their first request (and fail when it cannot be set), so the call itself does not wait.
  [[nodiscard]] virtual std::expected<void, std::string> set_access_cookie(std::uint16_t port,
                                                                           const std::string& token) = 0;

  // The colour scheme of every view, present and future.
  virtual void set_color_scheme(ColorScheme scheme) = 0;

  virtual void set_window_frame(WindowFrame frame) = 0;

  // Kept over every window of the views, present and future.
  virtual void set_window_decoration(const WindowDecoration& decoration) = 0;

  const std::filesystem::path& user_data_dir() const { return user_data_dir_; }

 protected:
  explicit WebContext(std::filesystem::path user_data_dir) : user_data_dir_(std::move(user_data_dir)) {}

 private:
  std::filesystem::path user_data_dir_;
};

// The real browser, or the fake one under QUELTO_PLATFORM=fake. Fails when the browser cannot be
// started or does not answer.
using WebContextResult = std::expected<std::unique_ptr<WebContext>, std::string>;
WebContextResult create_web_context(WebContextOptions options);

// The same, begun now on a thread of its own: a browser takes a second or more to come up, and the
// caller's own work overlaps it; `get` on the main thread hands the context over. Until then its
// callbacks are only queued through `post`. The fake starts at `get`, keeping its journal's order.
using PendingWebContext = std::future<WebContextResult>;
PendingWebContext start_web_context(WebContextOptions options);

}  // namespace quelto::platform
