// A session save killed at any point leaves a whole session file: the old one or the new one.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "session/session_file.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

// Each round forks a child that saves over and over, then kills it after 0 to 30 ms. The file is
// kept between rounds, so later kills also strike while an existing session is being replaced.
TEST(SessionCrashSafety, KilledSavesNeverLeaveAHalfFile) {
  testing::TempDir folder;
  const fs::path file = folder.path() / "session.json";
  std::vector<fs::path> documents;
  for (int i = 0; i < 40; ++i) {
    documents.push_back(folder.path() / fmt::format("document-with-a-longer-name-{}.md", i));
    // The documents have to exist, because loading drops tabs whose file is gone.
    std::ofstream(documents.back()) << "# x\n";
  }
  // The fixed seed repeats the same delays on each run, though where a kill lands still depends on
  // scheduling.
  std::mt19937 random(20261215);
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must end in _exit: returning would run the rest of the test and clean up the
    // folder that the parent still uses.
    if (child == 0) {
      AppState state(std::string(64, 'a'), WindowFlags{.tabs_enabled = true});
      for (int save = 0; save < 200; ++save) {
        testing::add_tab(state, documents[static_cast<std::size_t>(save) % documents.size()].string());
        state.active_index = static_cast<std::size_t>(save);
        save_session(state, file);
      }
      ::_exit(0);
    }
    ::usleep(std::uniform_int_distribution<unsigned>(0, 30'000)(random));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (!fs::exists(file)) continue;  // killed before the first save
    const auto session = load_session(file);
    ASSERT_TRUE(session) << "round " << round;
    EXPECT_FALSE(session->tabs.empty());
  }
}

}  // namespace
}  // namespace quelto
