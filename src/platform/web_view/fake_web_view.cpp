/*
 * Stands in for the browser by turning calls on the context and its views into journal lines. The
 * context hands a copy of its `post` to each view it creates, and the view uses it to answer
 * scripts, DevTools calls and accepted prints with an error later. State is limited to what the
 * views must report back, such as visibility and background, kept in their own options. The free
 * functions at the end enter from the other side: they find the fake behind a `WebView` and run
 * its hooks directly, without `post`.
 */
#include "platform/web_view/fake_web_view.h"

#include <unistd.h>


#include "platform/fake_journal.h"
#include "platform/fake_script.h"
#include "platform/web_view/browser_arguments.h"
#include "platform/web_view/view_id.h"
#include "platform/web_view/view_text.h"

namespace quelto::platform {
namespace {

using Entry = nlohmann::ordered_json;

constexpr std::string_view no_script = "the fake web view runs no script";

constexpr std::string_view service = "web_view";

Entry rect_json(PixelRect rect) { return Entry::array({rect.x, rect.y, rect.width, rect.height}); }

class FakeWebView final : public WebView {
 public:
  FakeWebView(WebViewOptions options, PostToMain post)
      : id_(next_web_view_id()), options_(std::move(options)), post_(std::move(post)) {
    // Reads `options_`, since the parameter was moved from in the initializer list.
    journal("create", {{"url", options_.url},
                       {"bounds", rect_json(options_.bounds)},
                       {"visible", options_.visible},
                       {"background", rgba_text(options_.background)}});
  }
  ~FakeWebView() override { journal("close", {}); }

  std::uint64_t id() const override { return id_; }

  void navigate(const std::string& url) override { journal("navigate", {{"url", url}}); }

  void set_visible(bool visible) override {
    options_.visible = visible;
    journal("set_visible", {{"visible", visible}});
  }
  bool visible() const override { return options_.visible; }
  // Claims success for whatever `upper` is, so a caller's path for a refused stacking is not
  // reached here. Only the id of `upper` is used; no order is kept.
  bool show_below(WebView& upper) override {
    options_.visible = true;
    journal("show_below", {{"upper", upper.id()}});
    return true;
  }
  void set_bounds(PixelRect bounds) override {
    options_.bounds = bounds;
    journal("set_bounds", {{"bounds", rect_json(bounds)}});
  }
  void focus() override { journal("focus", {}); }

  void evaluate(const std::string& script, JsonCallback on_result) override {
    journal("evaluate", {{"script", script}});
    answer_later(std::move(on_result));
  }

  void set_background_color(Rgba color) override {
    options_.background = color;
    journal("set_background_color", {{"color", rgba_text(color)}});
  }
  Rgba background_color() const override { return options_.background; }

  // Scripted "refuse" stands for a view that cannot print to a file.
  std::expected<void, std::string> print_to_pdf(const std::filesystem::path& target, DoneCallback on_done) override {
    journal("print_to_pdf", {{"path", target.string()}});
    // A refusal returns before anything is posted, which keeps the promise that `on_done` is then
    // never called.
    if (scripted_text("web_view.print_to_pdf") == "refuse") return std::unexpected(std::string("printing refused"));
    // An accepted print still fails, but through the callback, and no file is written at `target`.
    if (on_done) post_([done = std::move(on_done)] { done(std::unexpected(std::string(no_script))); });
    return {};
  }

  void call_devtools(const std::string& method, const std::string& params_json, JsonCallback on_result) override {
    journal("call_devtools", {{"method", method}, {"params", params_json}});
    answer_later(std::move(on_result));
  }

  // Journaled before the hook runs, so lines the hook causes come after this one.
  void page_message(const std::string& text) {
    journal("page_message", {{"text", text}});
    if (options_.on_message) options_.on_message(text);
  }

  // Without a hook the navigation counts as allowed. The line is written after the hook has
  // answered, because it carries the decision; the view must therefore still exist when the hook
  // returns. An allowed navigation loads nothing and leaves the stored url as it was.
  void navigation(const NavigationRequest& request) {
    const bool allowed = !options_.allow_navigation || options_.allow_navigation(request);
    journal("navigation", {{"url", request.url}, {"user_initiated", request.user_initiated}, {"allowed", allowed}});
  }

  void drop(const std::vector<std::filesystem::path>& paths) {
    Entry names = Entry::array();
    for (const auto& path : paths) names.push_back(path.string());
    journal("drop", {{"paths", names}});
    if (options_.on_drop) options_.on_drop(paths);
  }

 private:
  // Puts the view's id first, then the fields in their given order, which the ordered JSON type
  // preserves. `{}` arrives as a null value and adds nothing, so "close" and "focus" carry the id
  // alone. A field named "view" would overwrite the id.
  void journal(std::string_view name, const Entry& fields) {
    Entry details{{"view", id_}};
    for (const auto& [key, value] : fields.items()) details[key] = value;
    // Qualified because this member hides the namespace's function of the same name.
    platform::journal(service, name, details);
  }

  // Posted instead of called here, so the caller's code is not re-entered before `evaluate` or
  // `call_devtools` returns. The task owns the callback and does not capture the view, which may
  // be gone by the time it runs. An empty callback posts nothing.
  void answer_later(JsonCallback on_result) {
    if (on_result) post_([done = std::move(on_result)] { done(std::unexpected(std::string(no_script))); });
  }

  std::uint64_t id_;
  WebViewOptions options_;
  PostToMain post_;
};

class FakeWebContext final : public WebContext {
 public:
  // Only `post` is moved out of the options; the directory is copied to the base because the body
  // reads it again. The other callbacks, such as `on_browser_exit`, are not kept, so this context
  // never calls them.
  explicit FakeWebContext(WebContextOptions options)
      : WebContext(options.user_data_dir), post_(std::move(options.post)) {
    // The command line is worked out from the real display and user, but it only goes into the
    // journal and nothing is started.
    const BrowserLaunchSettings launch{.user_data_dir = options.user_data_dir,
                                       .extra_arguments = options.browser_arguments,
                                       .has_display = has_display(),
                                       .as_root = ::geteuid() == 0};
    journal(service, "web_context.create",
            {{"user_data_dir", options.user_data_dir.string()},
             {"devtools", options.devtools_enabled},
             {"arguments", chromium_arguments(launch)}});
  }

  // Does not fail, and the view's "create" line is written before this returns.
  std::expected<std::unique_ptr<WebView>, std::string> create_view(WebViewOptions options) override {
    return std::make_unique<FakeWebView>(std::move(options), post_);
  }

  // The token itself is never written anywhere.
  std::expected<void, std::string> set_access_cookie(std::uint16_t port, const std::string&) override {
    journal(service, "web_context.set_access_cookie", {{"port", port}});
    return {};
  }

  void set_color_scheme(ColorScheme scheme) override {
    journal(service, "web_context.set_color_scheme", {{"scheme", color_scheme_text(scheme)}});
  }

  // The frame's scale is not part of the line, so two frames that differ only in it look the same
  // in the journal.
  void set_window_frame(WindowFrame frame) override {
    journal(service, "web_context.set_window_frame",
            {{"client", rect_json(frame.client)}, {"state", window_state_text(frame.state)}});
  }

  // The window's own journal already shows its topmost state and icon.
  void set_window_decoration(const WindowDecoration&) override {}

 private:
  PostToMain post_;
};

// The pointer form of the cast gives null for another kind of view, where the reference form would
// throw; the functions below turn that null into false.
FakeWebView* as_fake(WebView& view) { return dynamic_cast<FakeWebView*>(&view); }

}  // namespace

std::expected<std::unique_ptr<WebContext>, std::string> create_fake_web_context(WebContextOptions options) {
  return std::make_unique<FakeWebContext>(std::move(options));
}

bool fake_page_message(WebView& view, const std::string& text) {
  auto* fake = as_fake(view);
  if (fake != nullptr) fake->page_message(text);
  return fake != nullptr;
}

bool fake_navigation(WebView& view, const NavigationRequest& request) {
  auto* fake = as_fake(view);
  if (fake != nullptr) fake->navigation(request);
  return fake != nullptr;
}

bool fake_drop(WebView& view, const std::vector<std::filesystem::path>& paths) {
  auto* fake = as_fake(view);
  if (fake != nullptr) fake->drop(paths);
  return fake != nullptr;
}

}  // namespace quelto::platform
