// Whatever stands where a lock file belongs (left by a crash, made by another program, planted) never
// holds a start or a settings write and is never written through: the start turn and the
// configuration transaction, each over every kind of entry.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "config/config_file.h"
#include "config/config_lock.h"
#include "config/config_transaction.h"
#include "config/paths.h"
#include "instance/start_turn.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::write_file;

enum class Kind { regular, missing, folder, fifo, link, dangling_link };

struct Case {
  const char* name;
  Kind kind;
};

constexpr Case kCases[] = {{"regular", Kind::regular}, {"missing", Kind::missing},   {"folder", Kind::folder},
                           {"FIFO", Kind::fifo},       {"link", Kind::link},         {"dangling link", Kind::dangling_link}};

// A hang guard, not a speed goal: every case here finishes at once when the open does not wait.
constexpr auto kBound = 10s;

class PlantedLockFile : public ::testing::Test {
 protected:
  testing::TempUserFolders folders;
  const fs::path users_file = folders.profile() / "notes.md";
  const fs::path nowhere = folders.profile() / "never-made.md";

  void SetUp() override { write_file(users_file, "the user's own words"); }

  void plant(Kind kind, const fs::path& path) {
    fs::create_directories(path.parent_path());
    switch (kind) {
      case Kind::regular: write_file(path, "left by someone"); break;
      case Kind::missing: break;
      case Kind::folder: write_file(path / "inside", "kept"); break;
      case Kind::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
      case Kind::link: fs::create_symlink(users_file, path); break;
      case Kind::dangling_link: fs::create_symlink(nowhere, path); break;
    }
  }

  // Runs `step` within the bound. A step that hangs on a FIFO is freed by a reader, so the test fails
  // instead of hanging.
  void within_bound(const fs::path& path, const std::function<void()>& step) {
    auto running = std::async(std::launch::async, step);
    if (running.wait_for(kBound) == std::future_status::ready) return running.get();
    ADD_FAILURE() << "still running after " << kBound.count() << " s";
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    running.wait();
    if (reader >= 0) ::close(reader);
  }

  // The lock file is a regular file now, nothing was written through a link, and what stood there is
  // kept aside.
  void expect_sound(Kind kind, const fs::path& path) {
    struct stat found {};
    ASSERT_EQ(::lstat(path.c_str(), &found), 0);
    EXPECT_TRUE(S_ISREG(found.st_mode));
    EXPECT_EQ(read_file(users_file), "the user's own words");
    EXPECT_FALSE(fs::exists(nowhere));
    if (kind == Kind::regular || kind == Kind::missing) return;
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
      if (!entry.path().filename().string().starts_with(path.filename().string() + ".aside-")) continue;
      kept = kind == Kind::folder ? read_file(entry.path() / "inside") == "kept" : !fs::is_regular_file(entry.symlink_status());
    }
    EXPECT_TRUE(kept) << "what stood there is kept aside";
  }
};

TEST_F(PlantedLockFile, AStartTakesItsTurnOverEveryKindOfEntry) {
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    const fs::path lock = folders.local() / test.name / "start.lock";
    plant(test.kind, lock);
    bool held = false;
    within_bound(lock, [&] { held = StartTurn::wait(lock).held(); });
    EXPECT_TRUE(held);
    expect_sound(test.kind, lock);
  }
}

TEST_F(PlantedLockFile, ASettingsWriteTakesTheLockOverEveryKindOfEntry) {
  std::uint32_t width = 800;
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    fs::remove_all(config_lock_path().parent_path());
    plant(test.kind, config_lock_path());
    ++width;
    within_bound(config_lock_path(), [&] {
      EXPECT_TRUE(update_config([&](AppConfig& config) { config.window_width = width; }));
    });
    EXPECT_EQ(load_config().window_width, width);
    expect_sound(test.kind, config_lock_path());
    if (test.kind == Kind::regular) EXPECT_EQ(read_file(config_lock_path()), "left by someone");
  }
}

}  // namespace
}  // namespace quelto
