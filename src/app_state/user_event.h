#pragma once
// The events other threads post into the window event loop. The shell gives them their meaning; the
// server only carries them from handlers to the event-loop proxy unchanged.
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quelto {

namespace user_events {
struct OpenPath { std::filesystem::path path; std::uint64_t window = 0; };
struct OpenPathAt { std::filesystem::path path; std::uint64_t window = 0; std::uint32_t auto_live_edit = 0; };
struct NewBlankTab { std::uint64_t window = 0; };
struct ActivateTab { std::uint64_t window = 0; std::uint64_t tab = 0; };
struct CloseTab { std::uint64_t window = 0; std::uint64_t tab = 0; };
struct SetTabEditing { std::uint64_t window = 0; std::uint64_t tab = 0; bool flag = false; };
struct OpenPathRemote { std::filesystem::path path; };
struct ActivateTabRemote { std::uint64_t tab = 0; };
struct LocateTabRemote { std::uint64_t tab = 0; std::uint32_t line = 0; };
struct LocatePathRemote { std::filesystem::path path; std::uint32_t line = 0; };
struct LocateSelfRemote { std::uint32_t line = 0; };
struct LocateColdRemote { std::uint32_t line = 0; };
struct TabReady { std::uint64_t window = 0; std::uint64_t tab = 0; };
struct FirstFrameAck { std::uint64_t window = 0; std::uint64_t tab = 0; std::uint64_t serial = 0; };
struct FirstFrameTimeout { std::uint64_t window = 0; std::uint64_t serial = 0; };
struct TabProbeRetry { std::uint64_t window = 0; std::uint64_t serial = 0; };
struct SetTabLocked { std::uint64_t window = 0; std::uint64_t tab = 0; bool flag = false; };
struct SetTabColor { std::uint64_t window = 0; std::uint64_t tab = 0; std::uint8_t color = 0; };
struct MoveTab { std::uint64_t window = 0; std::uint64_t tab = 0; std::uint64_t index = 0; };
struct CloseTabs { std::vector<std::uint64_t> ids; std::uint64_t window = 0; };
struct CloseTabsNow { std::vector<std::uint64_t> ids; std::uint64_t window = 0; };
struct TabContentFs { std::uint64_t window = 0; std::uint64_t tab = 0; bool flag = false; };
// The pages of hidden tabs are built again now, in the new language, so none shows the old one or
// a blank window while it reloads when it is shown.
struct RebuildHiddenPages {};
// The answer goes back through a one-shot channel: the chosen folder, or nothing.
struct PickFolder {
  std::optional<std::string> title;
  std::shared_ptr<std::promise<std::optional<std::string>>> reply;
};
}  // namespace user_events

using UserEvent = std::variant<
    user_events::OpenPath, user_events::OpenPathAt, user_events::NewBlankTab, user_events::ActivateTab,
    user_events::CloseTab, user_events::SetTabEditing, user_events::OpenPathRemote,
    user_events::ActivateTabRemote, user_events::LocateTabRemote, user_events::LocatePathRemote,
    user_events::LocateSelfRemote, user_events::LocateColdRemote, user_events::TabReady,
    user_events::FirstFrameAck, user_events::FirstFrameTimeout, user_events::TabProbeRetry,
    user_events::SetTabLocked, user_events::SetTabColor, user_events::MoveTab, user_events::CloseTabs,
    user_events::CloseTabsNow, user_events::TabContentFs, user_events::PickFolder, user_events::RebuildHiddenPages>;

// Posts events into the window event loop from any thread without waiting.
class EventLoopProxy {
 public:
  virtual ~EventLoopProxy() = default;
  // False when the event loop has already ended.
  virtual bool post(UserEvent event) = 0;
};

}  // namespace quelto
