/*
 * Checks how text messages from a page turn into events for the window. Each message goes to the
 * dispatcher together with the id of the tab that sent it; the posted events are recorded, turned
 * into short lines and compared with a table, along with whether the message was logged as
 * unknown. Other tests look at what a message changes directly on the sending tab. The number,
 * flag and line parsers behind the messages are tested on their own at the end.
 */
#include "shell/messages/ipc_dispatch.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sys/stat.h>

#include <fstream>

#include "shell/messages/ipc_arguments.h"
#include "shell/tabs/tab_lifecycle.h"
#include "shell/tab_test_fixture.h"

namespace quelto {
namespace {

using testing_tabs::TabFixture;
namespace ev = user_events;

// Every posted event as one line, so a table can say what a message posts.
std::string describe(const UserEvent& event) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        // The branches must be if constexpr: each is compiled only for its own event type, and
        // e.tab would not compile for an event without that field.
        if constexpr (std::is_same_v<E, ev::ActivateTab>) return fmt::format("ActivateTab {}", e.tab);
        if constexpr (std::is_same_v<E, ev::CloseTab>) return fmt::format("CloseTab {}", e.tab);
        if constexpr (std::is_same_v<E, ev::NewBlankTab>) return "NewBlankTab";
        if constexpr (std::is_same_v<E, ev::SetTabLocked>) return fmt::format("SetTabLocked {} {}", e.tab, e.flag);
        if constexpr (std::is_same_v<E, ev::SetTabColor>) return fmt::format("SetTabColor {} {}", e.tab, e.color);
        if constexpr (std::is_same_v<E, ev::MoveTab>) return fmt::format("MoveTab {} {}", e.tab, e.index);
        if constexpr (std::is_same_v<E, ev::CloseTabs>) return fmt::format("CloseTabs {}", e.ids);
        if constexpr (std::is_same_v<E, ev::TabContentFs>) return fmt::format("TabContentFs {} {}", e.tab, e.flag);
        if constexpr (std::is_same_v<E, ev::SetTabEditing>) return fmt::format("SetTabEditing {} {}", e.tab, e.flag);
        if constexpr (std::is_same_v<E, ev::TabReady>) return fmt::format("TabReady {}", e.tab);
        if constexpr (std::is_same_v<E, ev::FirstFrameAck>) return fmt::format("FirstFrameAck {} {}", e.tab, e.serial);
        // Only the file name is printed, so the expected lines do not depend on the temp folder.
        if constexpr (std::is_same_v<E, ev::OpenPath>) return fmt::format("OpenPath {}", e.path.filename().string());
        if constexpr (std::is_same_v<E, ev::OpenPathAt>)
          return fmt::format("OpenPathAt {} {}", e.path.filename().string(), e.auto_live_edit);
        // An event with no branch above still takes a place in the list, so an unexpected post
        // makes a comparison fail instead of passing unseen.
        return "other";
      },
      event);
}

class IpcDispatch : public TabFixture {
 protected:
  // Tabs 1, 2 and 3 for documents, tab 3 locked; tab 1 current.
  IpcDispatch() {
    std::filesystem::create_directories(folder);
    std::ofstream(document) << "# A\n";
    ::mkfifo(fifo.c_str(), 0600);
    for (int i = 0; i < 3; ++i) {
      // Ids are handed out from 1 upward, which the tests rely on when they write 1, 2 and 3. All
      // three tabs show the same a.md.
      auto tab = std::make_shared<TabState>(state().take_tab_id(), TabSeed{.md_file = document});
      state().tabs.write([&](TabList& tabs) { tabs.push_back(tab); });
    }
    tab_by_id(state(), 3)->locked = true;
  }
  ~IpcDispatch() override { std::filesystem::remove_all(folder); }

  // What the message posted, and whether it was logged as unknown.
  std::pair<std::vector<std::string>, bool> send(std::uint64_t sender, const std::string& message) {
    // Drops the events of earlier messages, so the result belongs to this message alone.
    proxy->clear();
    ::testing::internal::CaptureStderr();
    handle_ipc_message(context.ipc_context, sender, message);
    const std::string log = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> posted;
    for (const auto& each : proxy->all()) posted.push_back(describe(each));
    // The message is matched together with the line end, so a log line that added or cut
    // characters, such as the trailing blank of "tab-ready ", would not count.
    return {posted, log.find("[IPC] 未识别的消息，已忽略: " + message + "\n") != std::string::npos};
  }

  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quelto-ipc-" + std::to_string(::getpid()));
  std::filesystem::path document = folder / "a.md";
  std::filesystem::path fifo = folder / "pipe.md";
};

TEST_F(IpcDispatch, EveryMessageFormPostsWhatItSays) {
  struct Case {
    std::string message;
    std::vector<std::string> posted;
    // Sets apart two ways of posting nothing: a known message that is dropped quietly, such as
    // tab-lock:3, and one that is logged as unknown, such as bogus. A bad line number in
    // open-new-at falls in the second group.
    bool unknown = false;
  };
  const std::string path = document.string();
  const Case cases[] = {
      {"tab-activate:2", {"ActivateTab 2"}},
      {"tab-activate:-2", {}},
      {"tab-close", {"CloseTab 2"}},  // the sender
      {"tab-close:", {}},
      {"tab-close:7", {"CloseTab 7"}},
      {"tab-close:+7", {"CloseTab 7"}},
      {"tab-new-blank", {"NewBlankTab"}},
      {"tab-lock:3:2", {"SetTabLocked 3 true"}},
      {"tab-lock:3", {}},
      {"tab-lock:3:x", {}},
      {"tab-lock:3:256", {}},
      {"tab-lock:3:1:extra", {"SetTabLocked 3 true"}},
      {"tab-lock:3:0", {"SetTabLocked 3 false"}},
      {"tab-color:4:", {"SetTabColor 4 0"}},
      {"tab-color:4:Blue", {"SetTabColor 4 2"}},
      {"tab-color:4:default", {"SetTabColor 4 0"}},
      {"tab-color:4:mauve", {}},
      {"tab-move:2:0", {"MoveTab 2 0"}},
      {"tab-move:2", {}},
      {"tab-close-others:1", {"CloseTabs [2]"}},  // locked tab 3 stays
      {"tab-close-right:1", {"CloseTabs [2]"}},
      {"tab-content-fs:1:2", {"TabContentFs 1 true"}},
      {"tab-editing:1", {"SetTabEditing 2 true"}},
      {"tab-editing:yes", {"SetTabEditing 2 false"}},
      {"tab-ready", {"TabReady 2"}},
      {"tab-ready ", {}, true},
      {"tab-parsed", {}},
      {"tab-loading", {}},
      {"tab-painted-loading", {}, true},
      {"tab-painted:5", {"FirstFrameAck 2 5"}},
      {"tab-painted:x", {}},
      {"open-new:" + path, {"OpenPathAt a.md 1"}},
      {"open-new-at:0:" + path, {"OpenPathAt a.md 2"}},
      {"open-new-at:15:" + path, {"OpenPathAt a.md 15"}},
      {"open-new-at:x:" + path, {}, true},
      {"open-new-at:3:", {}, true},
      {"open:" + path, {"OpenPath a.md"}},  // tab 2 shows a document: it opens elsewhere
      {"open:" + folder.string(), {"OpenPath " + folder.filename().string()}},  // its folder view
      {"open-new:" + folder.string(), {"OpenPathAt " + folder.filename().string() + " 1"}},
      {"open:" + fifo.string(), {}},  // nothing could show it
      {"open:" + (folder / "missing.md").string(), {}},
      {"switch:" + path, {}},  // the tab already shows it
      {"nav-back", {}},
      {"native-paste", {}},
      {"open-feedback", {}},
      {"export-pdf:#ffffff", {}},
      {"external:file:///etc/passwd", {}},
      {"theme-bar", {}, true},
      {"Tab-close", {}, true},
      {"bogus", {}, true},
  };
  for (const Case& each : cases) {
    // Tab 2 is the sender throughout, so messages that name no tab, such as tab-close, tab-ready
    // and tab-painted:5, act on 2.
    const auto [posted, unknown] = send(2, each.message);
    EXPECT_EQ(posted, each.posted) << each.message;
    EXPECT_EQ(unknown, each.unknown) << each.message;
  }
}

// A tab still rendering shows its loading page: that page ends no switch to its tab, whose outgoing
// page stays until the incoming one can show its document.
TEST_F(IpcDispatch, TheLoadingPageAcknowledgesNoSwitch) {
  // Puts tab 2 in the low 24 bits and 4 above them, 67108866 in all, so a switch to the sender is
  // under way when its loading page reports.
  state().handover = 2 | (std::uint64_t{4} << 24);
  EXPECT_TRUE(send(2, "tab-painted-loading").first.empty());
}

TEST_F(IpcDispatch, PageLifecycleMessagesSetTheSendersFlags) {
  const auto tab = tab_by_id(state(), 2);
  // Set first so that the clearing by the messages below can be seen.
  tab->page_loading = true;
  send(2, "tab-parsed");
  send(2, "tab-ready");
  EXPECT_TRUE(tab->page_parsed && tab->ready_posted);
  EXPECT_FALSE(tab->page_loading);  // the strips stop showing it on its way
  // A page that starts loading again takes back both flags, so the tab does not count as parsed or
  // ready on the strength of its earlier page.
  send(2, "tab-loading");
  EXPECT_FALSE(tab->page_parsed || tab->ready_posted);
}

TEST(IpcArguments, NumbersAndFlags) {
  // The largest 64-bit value still parses, with a plus in front; one more, in the list below, is
  // refused and does not wrap to 0.
  EXPECT_EQ(parse_message_number("+18446744073709551615"), UINT64_MAX);
  for (const char* bad : {"", "+", "-1", "1 ", "18446744073709551616", "0x1"}) EXPECT_FALSE(parse_message_number(bad)) << bad;
  EXPECT_EQ(parse_message_flag("255"), true);
  EXPECT_EQ(parse_message_flag("0"), false);
  // Tests that there is no value at all. That differs from the line above, where "0" gives a value
  // and the value is false.
  EXPECT_FALSE(parse_message_flag("256"));
  // Only the first colon separates: 3 is the line, and everything after it is the path.
  const auto split = parse_line_and_path("3:C:\\docs\\a.md");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->path, "C:\\docs\\a.md");  // a drive colon reaches the open whole
}

}  // namespace
}  // namespace quelto
