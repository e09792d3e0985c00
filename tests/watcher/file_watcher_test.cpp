#include "watcher/file_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>
#include <variant>

#include "config/paths.h"
#include "support/scoped_env.h"
#include "support/test_server.h"
#include "support/version_history.h"
#include "support/wait_until.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::write_file;
using Notices = std::vector<std::string>;

// A document open in a tab, with the watcher of the process running over it.
class FileWatcherTest : public ::testing::Test {
 protected:
  void start() {
    fs::create_directories(custom_css_path().parent_path());
    write_file(document, "# one\n");
    tab = testing::add_tab(*state, document.string());
    other_tab = testing::add_tab(*state, (temp.path() / "elsewhere" / "other.md").string());
    listener = tab->page_events.subscribe();
    other_listener = other_tab->page_events.subscribe();
    auto started = start_file_watcher(state, runtime, document);
    ASSERT_TRUE(started) << started.error();
    watcher = std::move(*started);
  }

  static Notices drain(PageEventReceiver& receiver) {
    Notices texts;
    for (auto next = receiver.try_recv(); std::holds_alternative<std::string>(next); next = receiver.try_recv()) {
      texts.push_back(std::get<std::string>(next));
    }
    return texts;
  }
  // The notices that arrive until none has come for `quiet` after the first. A notice that never
  // comes is a failure however long it would have taken, so the first is waited for generously; a
  // second one is a fault the dispatcher would show within its 100 ms window and one render.
  static Notices settle(PageEventReceiver& receiver, std::chrono::milliseconds quiet = 400ms) {
    Notices texts;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    auto last_news = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
      auto more = drain(receiver);
      if (!more.empty()) last_news = std::chrono::steady_clock::now();
      texts.insert(texts.end(), more.begin(), more.end());
      if (!texts.empty() && std::chrono::steady_clock::now() - last_news > quiet) break;
      std::this_thread::sleep_for(20ms);
    }
    return texts;
  }
  Notices settle() { return settle(*listener); }

  // Makes the changes while the watcher cannot classify what it hears (it reads the tab list first),
  // so their notifications reach the dispatcher back to back, as those of one save do, however
  // slowly a loaded machine makes the changes themselves.
  template <class Changes>
  void change_at_once(Changes changes) {
    state->tabs.write([&](TabList&) { changes(); });
  }
  void write_at_once(const fs::path& path, std::string_view text) {
    change_at_once([&] { write_file(path, text); });
  }

  testing::TempUserFolders folders;
  testing::TempDir temp;
  fs::path document = temp.path() / "doc.md";
  std::shared_ptr<AppState> state = std::make_shared<AppState>("token", WindowFlags{});
  Runtime runtime{1, 2};
  std::shared_ptr<TabState> tab;
  std::shared_ptr<TabState> other_tab;
  std::unique_ptr<PageEventReceiver> listener;
  std::unique_ptr<PageEventReceiver> other_listener;
  std::unique_ptr<FileWatcher> watcher;  // stopped before the runtime goes
};

TEST_F(FileWatcherTest, ABurstOfWritesRendersOnceAndNamesOnlyWhatMatters) {
  start();
  ::testing::internal::CaptureStderr();
  change_at_once([&] {
    for (const char* text : {"# two\n", "# three\n", "# four\n"}) {
      write_file(document, text);
      // Its mode set again after each write, as editors that keep it do: events alike in a row
      // that no one has read yet reach the watcher as one, leaving the dispatcher nothing to merge.
      fs::permissions(document, fs::status(document).permissions());
    }
  });
  EXPECT_EQ(settle(), Notices{"reload"});
  EXPECT_NE(tab->html.copy().find("four"), std::string::npos) << "the final state is shown";
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[监视] 收到文件变化: Markdown(\"" + document.string() + "\")"), std::string::npos) << log;
  EXPECT_NE(log.find("[监视] 合并额外文件变化事件"), std::string::npos) << log;
  EXPECT_NE(log.find("[监视] 触发 Markdown 更新: " + document.string()), std::string::npos) << log;

  // A name in another letter case is another file here; a text file beside it is nothing. The
  // watcher keeps order, so a notice for them would come before the style sheet's below.
  write_file(temp.path() / "DOC.md", "# not it\n");
  write_file(temp.path() / "notes.txt", "x");

  // The user style sheet goes to every tab.
  write_at_once(custom_css_path(), "body{}");
  EXPECT_EQ(settle(), Notices{"custom-css"});
  EXPECT_EQ(settle(*other_listener), Notices{"custom-css"});

  // An image beside the document reloads its page only.
  write_at_once(temp.path() / "pic.JPG", "x");
  EXPECT_EQ(settle(), Notices{"reload"});
  EXPECT_EQ(drain(*other_listener), Notices{});
}

TEST_F(FileWatcherTest, TheProgramsOwnSaveIsNotAnOutsideChange) {
  start();
  tab->own_save_pending = true;
  write_at_once(document, "# saved here\n");
  EXPECT_EQ(settle(), Notices{"preview-update"});
  EXPECT_FALSE(tab->own_save_pending);
  write_at_once(document, "# saved elsewhere\n");
  EXPECT_EQ(settle(), Notices{"reload"});
}

// Each change on disk is kept as a version: the program's own save as "quelto-edit", any other as
// "external" (no minimum interval configured here).
TEST_F(FileWatcherTest, ChangesOnDiskAreRecordedWithTheirSource) {
  write_file(config_file_path(), R"({"ui":{"history_interval_secs":0}})");
  start();
  const auto tags = [&] { return testing::stored_tags(document); };
  write_at_once(document, "# outside\n");
  EXPECT_EQ(settle(), Notices{"reload"});
  ASSERT_TRUE(testing::wait_until([&] { return tags() == std::vector<std::string>{"external"}; }));
  tab->own_save_pending = true;
  write_at_once(document, "# saved here\n");
  EXPECT_EQ(settle(), Notices{"preview-update"});
  EXPECT_TRUE(testing::wait_until([&] { return tags() == std::vector<std::string>{"external", "quelto-edit"}; }));
}

TEST_F(FileWatcherTest, FoldersArePolledWhenTheSystemHasNoWatchesLeft) {
  testing::ScopedEnv no_native_watches{{"QUELTO_WATCH_NATIVE_LIMIT", "0"}};
  ::testing::internal::CaptureStderr();
  start();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[监视] 系统文件监视数已用尽，改为轮询: " + temp.path().string()), std::string::npos) << log;
  // A later modification time than the first write's; the new text replaces the file in one step,
  // as a poll may fall between any two writes.
  std::this_thread::sleep_for(50ms);
  const fs::path staged = temp.path() / "doc.md.new";
  write_file(staged, "# polled\n");
  fs::rename(staged, document);
  EXPECT_EQ(settle(), Notices{"reload"});
  EXPECT_NE(tab->html.copy().find("polled"), std::string::npos);
}

}  // namespace
}  // namespace quelto
