#pragma once
// What every tab's message handler holds: one set of shared objects, cloned for each tab.
#include <functional>
#include <memory>
#include <string_view>

#include "app_state/app_state.h"
#include "platform/web_view/web_view.h"
#include "platform/window/window.h"
#include "runtime/runtime.h"

namespace quelto {

class DocWatchers;  // the document watchers of the file-watching module

// The web view the user sees now; scripts meant for the visible page are evaluated there. Main
// thread only; empty before the first view exists.
struct ActiveWebView {
  platform::WebView* view = nullptr;
  platform::WebContext* web_context = nullptr;  // every view's browser: the colour scheme is set there
};

// What the title-bar commands keep between two messages.
struct FrameState {
  platform::WindowState state_before_fullscreen = platform::WindowState::normal;
};

struct IpcContext {
  Runtime* runtime = nullptr;
  std::shared_ptr<AppState> state;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<DocWatchers> watcher;
  std::shared_ptr<ActiveWebView> active_webview;
  std::shared_ptr<FrameState> frame = std::make_shared<FrameState>();
  // Closes the window the way its own close request does, editing pages writing their text first;
  // without it (no window loop) the window's messages end the process at once.
  std::function<void()> request_close;
  // Every tab's view takes a new theme: the colour behind its page at once, and views made later
  // are made with it. Main thread; empty where no main window owns views.
  std::function<void(std::string_view theme)> follow_theme;
};

}  // namespace quelto
