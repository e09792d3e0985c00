/*
 * Restores a saved session of three documents while a forked child holds the second one. The two
 * processes meet through the mutex folder named in the environment and a pipe; afterwards the test
 * checks the tabs that came back, their order and the claim on the first document.
 */
#include "shell/tabs/session_restore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "app_state/tab_queries.h"
#include "instance/document_claim.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

TEST(SessionRestore, TabsComeBackLockedAndColouredAndHeldDocumentsAreSkipped) {
  TempDir folder, mutexes;
  // Set before the fork, so that parent and child look for mutexes in the same folder.
  ScopedEnv env{{"QUELTO_PLATFORM_MUTEX_DIR", mutexes.path().string()}};
  std::vector<fs::path> paths;
  for (const char* name : {"a.md", "held.md", "c.md"}) {
    paths.push_back(fs::canonical(folder.path()) / name);
    std::ofstream(paths.back()) << "# x\n";
  }
  // Another process holds the second document.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  // The child must not leave this block, or it would run the rest of the test a second time; it
  // sleeps until it is killed.
  if (holder == 0) {
    (void)acquire_file_mutex(paths[1]);
    (void)!::write(ready[1], "y", 1);
    while (true) ::pause();
  }
  char answer = 0;
  // Blocks until the child has been through its acquire call; otherwise the restore could get to
  // the document first.
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);

  AppState state(std::string(64, 'a'), WindowFlags{.tabs_enabled = true});
  const SessionSnapshot session{.version = 1,
                                .tabs = {{.path = paths[0], .locked = true, .color = "Blue"},
                                         {.path = paths[1], .locked = false, .color = std::nullopt},
                                         {.path = paths[2], .locked = false, .color = "nonsense"}},
                                .active = 2};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(restore_session_tabs(state, nullptr, session), 2u);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[session] 恢复跳过（已由其他实例持有）: " + paths[1].string()),
            std::string::npos);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);

  const TabList tabs = state.tabs.read([](const TabList& list) { return list; });
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0]->md_file->copy(), paths[0]);
  EXPECT_TRUE(tabs[0]->locked);
  EXPECT_EQ(tabs[0]->color, 2);
  EXPECT_EQ(tabs[1]->md_file->copy(), paths[2]);
  // An unknown colour name gives 0 and does not cost the tab its place.
  EXPECT_EQ(tabs[1]->color, 0);
  EXPECT_FALSE(tabs[1]->rendered);
  // The saved active index 2 counts the skipped document. c.md now sits at position 1 and must
  // still be the current tab.
  EXPECT_EQ(current_tab(state), tabs[1]);
  EXPECT_TRUE(claim_document(paths[0])) << "restored documents are this process's own";
}

}  // namespace
}  // namespace quelto
