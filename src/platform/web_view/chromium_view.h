#pragma once
// One tab's page: a Chromium page target in a window of its own, driven through its flat session.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/web_view/devtools_client.h"
#include "platform/web_view/web_view.h"
#include "platform/web_view/window_geometry.h"

namespace quelto::platform {

class ChromiumView;

// The access cookie of a context's views, asked for once before they load (main thread only).
struct AccessCookie {
  bool asked = false;
  std::optional<std::expected<void, std::string>> outcome;  // none while the browser has not answered
  std::vector<std::function<void()>> waiting;  // run once it has
};

// What the views of one context share (main thread only): the browser connection, the settings
// that reach every view, and the views alive, so that those settings reach them.
struct ChromiumViewShared {
  std::shared_ptr<DevToolsClient> client;
  PostToMain post;
  std::function<void(std::string)> on_error;
  // On a desktop: the user's changes of the shown view's window, told to the shell.
  std::function<void(WindowFrame)> on_frame_changed;
  WindowFrame frame;
  ColorScheme scheme = ColorScheme::automatic;
  // The access cookie: a view's first request waits until the browser holds it (see set_cookie).
  AccessCookie cookie;
  std::vector<ChromiumView*> views;
  bool window_manager = false;  // a window manager runs on the desktop: minimizing hides a window
  // On a desktop: a view was shown or hidden, so the windows the desktop may list changed.
  std::function<void()> on_shown_changed;
  // On a desktop: whether the window manager shows the browser window whole (see take_over()).
  std::function<bool(long long window_id)> shown_whole;
  // The view focused while its window was not shown whole yet: it takes over once it is.
  ChromiumView* taking_over = nullptr;
};

// A page target the context created and attached to.
struct PageTarget {
  std::string target_id;
  std::string session_id;
  long long window_id = 0;
};

// Asks the browser for a page target for a new view: the answer comes later, on the main thread,
// and after it word that the desktop knows the page's window (or was given up on).
using PageReply = std::function<void(std::expected<PageTarget, std::string>)>;
using WindowKnownReply = std::function<void()>;
using PageSource = std::function<void(PageReply, WindowKnownReply)>;

// Asks the browser to hold the access cookie; the outcome reaches the views waiting for it.
void set_cookie(const std::shared_ptr<ChromiumViewShared>& shared, DevToolsClient::Json cookie);

class ChromiumView final : public WebView {
 public:
  // The view at once, its page still to be built: the page target from `page`, then the navigation
  // hook, the message bridge, the background and the colour scheme; the options' URL starts loading
  // meanwhile (once the access cookie is set), and its answer reaches the page only once the page
  // has them all. Calls made until then are kept and sent in order (see WebView).
  static std::unique_ptr<ChromiumView> open(std::shared_ptr<ChromiumViewShared> shared, const PageSource& page,
                                            WebViewOptions options);
  ChromiumView(std::shared_ptr<ChromiumViewShared> shared, WebViewOptions options);
  ~ChromiumView() override;

  std::uint64_t id() const override { return id_; }
  const std::string& target_id() const { return target_.target_id; }
  long long window_id() const { return target_.window_id; }

  void navigate(const std::string& url) override;
  void set_visible(bool visible) override;
  bool visible() const override { return asked_visible_.value_or(visible_); }
  // Not on top: hidden, or shown below another view.
  bool lowered() const { return !visible_ || under_; }
  bool show_below(WebView& upper) override;
  void set_bounds(PixelRect bounds) override;
  void focus() override;
  void evaluate(const std::string& script, JsonCallback on_result) override;
  void set_background_color(Rgba color) override;
  Rgba background_color() const override { return background_; }
  [[nodiscard]] std::expected<void, std::string> print_to_pdf(const std::filesystem::path& target,
                                                              DoneCallback on_done) override;
  void call_devtools(const std::string& method, const std::string& params_json, JsonCallback on_result) override;

  // Context-wide settings that reach every view.
  void apply_color_scheme();
  // `previous`: the state the window was in before this frame, as set or as the user left it;
  // `raise`: the window comes to the front once placed.
  void apply_frame(WindowState previous, bool raise);
  // Shown below another view (a tab taking over once its page has painted), until it is focused,
  // shown or hidden again, or another view is shown below it.
  bool below() const { return under_; }
  // Comes to the top, and the views hidden meanwhile go (see focus()).
  void take_over();

 private:
  enum class Stage { building, ready, failed };

  // The steps of the build, each run when the browser has answered the one before.
  void build(std::expected<PageTarget, std::string> page);
  void set_up_answered(const std::string& method, const DevToolsClient::Answer& answer);
  void cookie_settled();
  void window_known();
  bool set_up_done() const { return set_up_left_ == 0 && cookie_ready_ && window_known_; }
  void become_ready();
  void fail(const std::string& error);
  void check_build_patience();
  // While the page is built: keeps the call for later and answers true; false once it is built.
  bool keep_for_later(std::function<void(ChromiumView&)> call);
  // Answers a call's callback with the reason the build failed.
  void answer_failure(JsonCallback on_result) const;

  void command(const std::string& method, DevToolsClient::Json params);
  void on_event(const std::string& method, const DevToolsClient::Json& params);
  void on_request_paused(const DevToolsClient::Json& params);
  // Ends a paused document request by the hook's answer, asking it again as started by a person
  // when the page reported a link click to that address.
  void decide_navigation(const std::string& request_id, const std::string& url);
  // `raise`: the shown window comes to the top of the others. `restoring`: the window comes back
  // from the minimized state.
  void place_window(bool raise = true, bool restoring = false);
  // Under a window manager: brings the minimized window back, then places it (see the definition).
  void restore_window(bool raise, int tries_left);
  void after_restore_request(std::uint64_t placement, int tries_left, bool placed = false);
  void later(std::chrono::milliseconds delay, std::function<void(ChromiumView&)> task);
  // No view waits to take over any more: the views hidden meanwhile go now.
  static void end_waiting_take_over(ChromiumViewShared& shared);
  void emulate_hidden_size();
  void read_window_frame();

  std::uint64_t id_;
  std::shared_ptr<ChromiumViewShared> shared_;
  PageTarget target_;
  WebViewOptions options_;
  Rgba background_;
  PixelRect bounds_;
  bool visible_;
  std::optional<PageSize> emulated_size_;  // the page's size while the view is hidden
  bool minimized_ = false;  // hidden under a window manager: its window was minimized with the main one
  bool under_ = false;  // see below()
  bool hide_waits_ = false;  // hidden while another view waits to take over: it stays until then
  // Moved away or minimized by the program: where its window stands then is no user's doing (on a
  // bare X server the browser reads a window parked off the screen as a normal one).
  bool parked_ = false;
  // Counts the program's placements of the window; a restore still under way belongs to the latest.
  std::uint64_t placement_ = 0;
  bool restoring_ = false;  // the window is on its way back: what it reads meanwhile is no user's doing
  std::shared_ptr<ChromiumView*> self_ = std::make_shared<ChromiumView*>(this);  // for tasks run later
  Stage stage_ = Stage::building;
  std::string failure_;  // why the build failed
  std::vector<std::function<void(ChromiumView&)>> kept_;  // calls made while the page is built, in order
  std::optional<bool> asked_visible_;  // what those calls asked, while the page is built
  std::size_t set_up_left_ = 0;  // set-up commands not answered yet
  bool cookie_ready_ = false;
  // The desktop knows the page's window by its marker title, which the page's own would replace.
  bool window_known_ = false;
  ColorScheme set_up_scheme_ = ColorScheme::automatic;  // the scheme the set-up gave the page
  std::optional<DevToolsClient::Watch> build_watch_;
  // Document requests that paused while the page was built: the first request waits for the access
  // cookie, and answers wait until the page is ready for them.
  std::vector<DevToolsClient::Json> held_requests_;
  bool holds_answers_ = false;  // document answers pause until the first one has been let through
  // Addresses the page's main frame was last sent to by a click on a link, newest last.
  std::deque<std::string> clicked_links_;
  bool host_navigating_ = false;  // navigate() was called and no document has committed since
};

}  // namespace quelto::platform
