#include "watcher/file_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <variant>

#include "config/paths.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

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
  // The notices of the document's tab once nothing more arrives for a while (or the time is up).
  Notices settle(std::chrono::milliseconds quiet = 400ms, std::chrono::milliseconds limit = 4s) {
    Notices texts;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto last_news = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
      auto more = drain(*listener);
      if (!more.empty()) last_news = std::chrono::steady_clock::now();
      texts.insert(texts.end(), more.begin(), more.end());
      if (!texts.empty() && std::chrono::steady_clock::now() - last_news > quiet) break;
      std::this_thread::sleep_for(20ms);
    }
    return texts;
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
  for (const char* text : {"# two\n", "# three\n", "# four\n"}) {
    write_file(document, text);
    std::this_thread::sleep_for(15ms);
  }
  EXPECT_EQ(settle(), Notices{"reload"});
  EXPECT_NE(tab->html.copy().find("four"), std::string::npos) << "the final state is shown";
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[监视] 收到文件变化: Markdown(\"" + document.string() + "\")"), std::string::npos) << log;
  EXPECT_NE(log.find("[监视] 合并额外文件变化事件"), std::string::npos) << log;
  EXPECT_NE(log.find("[监视] 触发 Markdown 更新: " + document.string()), std::string::npos) << log;

  // A name in another letter case is another file here; a text file beside it is nothing.
  write_file(temp.path() / "DOC.md", "# not it\n");
  write_file(temp.path() / "notes.txt", "x");
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(drain(*listener), Notices{});

  // The user style sheet goes to every tab.
  write_file(custom_css_path(), "body{}");
  EXPECT_EQ(settle(), Notices{"custom-css"});
  EXPECT_EQ(drain(*other_listener), Notices{"custom-css"});

  // An image beside the document reloads its page only.
  write_file(temp.path() / "pic.JPG", "x");
  EXPECT_EQ(settle(), Notices{"reload"});
  EXPECT_EQ(drain(*other_listener), Notices{});
}

TEST_F(FileWatcherTest, TheProgramsOwnSaveIsNotAnOutsideChange) {
  start();
  tab->own_save_pending = true;
  write_file(document, "# saved here\n");
  EXPECT_EQ(settle(), Notices{"preview-update"});
  EXPECT_FALSE(tab->own_save_pending);
  write_file(document, "# saved elsewhere\n");
  EXPECT_EQ(settle(), Notices{"reload"});
}

TEST_F(FileWatcherTest, FoldersArePolledWhenTheSystemHasNoWatchesLeft) {
  testing::ScopedEnv no_native_watches{{"QUELTO_WATCH_NATIVE_LIMIT", "0"}};
  ::testing::internal::CaptureStderr();
  start();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[监视] 系统文件监视数已用尽，改为轮询: " + temp.path().string()), std::string::npos) << log;
  std::this_thread::sleep_for(50ms);
  write_file(document, "# polled\n");
  write_file(document, "# polled twice\n");
  EXPECT_EQ(settle(), Notices{"reload"});
  EXPECT_NE(tab->html.copy().find("polled twice"), std::string::npos);
}

}  // namespace
}  // namespace quelto
