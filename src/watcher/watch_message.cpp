/*
 * Builds the log text of a watch message; the path is converted and quoted only for the kinds that
 * show it, through a lambda called on demand.
 */
#include "watcher/watch_message.h"

#include "json/messages.h"
#include "strings/utf8.h"

namespace quelto {

std::string debug_form(const WatchMessage& message) {
  const auto quoted_path = [&] { return json::quote_for_message(utf8_lossy(message.path.native())); };
  switch (message.kind) {
    case WatchMessage::Kind::markdown: return "Markdown(" + quoted_path() + ")";
    case WatchMessage::Kind::image: return "Image(" + quoted_path() + ")";
    case WatchMessage::Kind::custom_css: break;
  }
  return "CustomCss";
}

}  // namespace quelto
