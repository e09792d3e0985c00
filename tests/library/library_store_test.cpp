/*
 * Runs the library's store against a real library.json in temporary user folders. toggle_favorite
 * saves at once, while record_open only keeps an opening in memory until flush_session_opens, and
 * changed positions wait for flush_positions_if_dirty. The tests seed the file, call the store and
 * compare what is then on disk. The last one forks two writers that share the file.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include <nlohmann/json.hpp>

#include "config/paths.h"
#include "library/library_file.h"
#include "library/library_store.h"
#include "library/local_day.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

using testing::read_file;
using testing::write_file;

class LibraryStore : public ::testing::Test {
 protected:
  // Parses without a fallback, so text that is not valid JSON throws and fails the test instead of
  // passing for an empty library.
  nlohmann::json on_disk() const { return nlohmann::json::parse(read_file(library_path())); }

  testing::TempUserFolders folders;
};

std::string library_with_history(const std::vector<std::pair<std::string, std::int64_t>>& entries) {
  auto history = nlohmann::json::array();
  for (const auto& [path, last_open] : entries) history.push_back({{"path", path}, {"last_open", last_open}});
  return nlohmann::json{{"history", history}}.dump();
}

// The order of a directory's entries is unspecified, so front() names a definite file only while
// there is a single copy.
std::vector<std::filesystem::path> corrupt_copies() {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(library_path().parent_path())) {
    if (entry.path().filename().string().starts_with("library.json.corrupt-")) found.push_back(entry.path());
  }
  return found;
}

TEST_F(LibraryStore, WritesCompactlyInMemberOrderAndKeepsTheVersion) {
  // The members are out of order and "other" is unknown to the library, so the result shows that a
  // save writes the parsed library anew: version 7 survives and "other" does not.
  write_file(library_path(),
             R"({"positions":{"/p.md":{"y":1.5,"ratio":0.5,"updated_at":3}},"other":[1],"version":7,)"
             R"("history":[{"last_open":5,"path":"/a.md"}]})");
  ASSERT_TRUE(toggle_favorite("/n.md", "file").value());
  // The raw text is compared because nlohmann::json sorts an object's keys when parsing, which
  // would hide the written order. The two checks leave out the value of added_at, which depends on
  // the clock.
  const std::string text = read_file(library_path());
  EXPECT_TRUE(text.starts_with(R"({"version":7,"history":[{"path":"/a.md","last_open":5}],)"
                               R"("favorites":[{"path":"/n.md","added_at":)"))
      << text;
  EXPECT_TRUE(text.ends_with(R"(,"kind":"file"}],"positions":{"/p.md":{"y":1.5,"ratio":0.5,"updated_at":3}}})")) << text;
  EXPECT_EQ(text.find(' '), std::string::npos);
  EXPECT_EQ(text.find("other"), std::string::npos);
}

TEST_F(LibraryStore, AnUnparsableFileIsKeptAsideOnceAndTheLibraryStartsEmpty) {
  // A history entry without "last_open" makes the whole file unreadable as a library.
  const std::string broken = R"({"favorites":[{"path":"/kept.md","added_at":1}],"history":[{"path":"/a.md"}]})";
  write_file(library_path(), broken);
  EXPECT_FALSE(check_favorite("/kept.md", "file"));
  EXPECT_FALSE(check_favorite("/kept.md", "file"));
  ASSERT_EQ(corrupt_copies().size(), 1u);
  EXPECT_EQ(read_file(corrupt_copies().front()), broken);
  EXPECT_EQ(read_file(library_path()), broken) << "reads never write";

  // The save starts from the empty library, so "/kept.md" is not carried over and the list holds
  // one entry. The broken text lives on in the copy.
  ASSERT_TRUE(toggle_favorite("/new.md", "file").value());
  EXPECT_EQ(on_disk()["favorites"].size(), 1u);
  EXPECT_EQ(read_file(corrupt_copies().front()), broken);
}

TEST_F(LibraryStore, AFileThatCannotBeReadIsNeverWrittenOver) {
  std::filesystem::create_directories(library_path());  // exists, but reading it fails
  const auto toggled = toggle_favorite("/a.md", "file");
  ASSERT_FALSE(toggled);
  EXPECT_TRUE(toggled.error().starts_with("library.json could not be read: ")) << toggled.error();
  // Returns nothing, so the failure shows only at the flush, which must keep the opening for a
  // later try.
  record_open("/a.md");
  EXPECT_FALSE(flush_session_opens());
  EXPECT_TRUE(std::filesystem::is_directory(library_path()));

  // Once the file can be read again, the openings kept in memory reach it.
  std::filesystem::remove(library_path());
  ASSERT_TRUE(flush_session_opens());
  EXPECT_EQ(on_disk()["history"][0]["path"], "/a.md");
}

TEST_F(LibraryStore, OneHistoryEntryPerDocumentAndDayWithTheFirstOpening) {
  const auto today = local_day_bounds(local_date_string(now_unix_secs()));
  ASSERT_TRUE(today);
  // One document in two spellings: the first entry is on today's first second, the other 100
  // seconds earlier and so on the day before, which is why both may stand.
  write_file(library_path(), library_with_history({{"/Docs/A.md", today->start}, {"/docs/a.md", today->start - 100}}));
  (void)check_favorite("/", "dir");  // this process has read the file since it was written
  record_open("/DOCS/a.md");
  record_open("/docs/a.md");
  ASSERT_TRUE(flush_session_opens());
  const auto history = on_disk()["history"];
  // Both openings fell in with today's entry instead of adding their own; they changed its path
  // but not its time.
  ASSERT_EQ(history.size(), 2u) << history.dump();
  EXPECT_EQ(history[0]["path"], "/docs/a.md");  // the latest form of the path
  EXPECT_EQ(history[0]["last_open"], today->start);
  EXPECT_EQ(history[1]["last_open"], today->start - 100);  // yesterday's stays
}

TEST_F(LibraryStore, AtCloseTheTwoHundredNewestEntriesAreKept) {
  std::vector<std::pair<std::string, std::int64_t>> entries;
  // Seeded oldest first and a day (86,400 seconds) apart, so the newest-first order on disk cannot
  // come from the seed. The new opening makes 201 entries, and "/old/0.md" is the one to go.
  for (int i = 0; i < 200; ++i) entries.emplace_back("/old/" + std::to_string(i) + ".md", 1'000'000 + i * 86'400);
  write_file(library_path(), library_with_history(entries));
  record_open("/new.md");
  ASSERT_TRUE(flush_session_opens());
  const auto history = on_disk()["history"];
  ASSERT_EQ(history.size(), 200u);
  EXPECT_EQ(history[0]["path"], "/new.md");
  EXPECT_EQ(history[1]["path"], "/old/199.md");
  EXPECT_EQ(history[199]["path"], "/old/1.md");
}

TEST_F(LibraryStore, WithHistoryOffOpeningsAreNotRecorded) {
  write_file(config_file_path(), R"({"ui":{"history_enabled":false}})");
  record_open("/a.md");
  // With nothing to save the flush still succeeds, and it does not create the file.
  ASSERT_TRUE(flush_session_opens());
  EXPECT_FALSE(std::filesystem::exists(library_path()));
}

TEST_F(LibraryStore, FavouritesByKindAndLetterCase) {
  // The result is the new state: true for added, false for removed. The kind is part of what is
  // matched, so "/notes" can be a favourite as a file and as a folder, and the last toggle removes
  // only the file.
  EXPECT_TRUE(toggle_favorite("/Notes", "folder").value());  // any kind but "dir" is a file
  EXPECT_TRUE(check_favorite("/notes", "file"));
  EXPECT_FALSE(check_favorite("/notes", "dir"));
  EXPECT_TRUE(toggle_favorite("/notes", "dir").value());
  EXPECT_FALSE(toggle_favorite("/NOTES", "file").value());
  const auto favorites = on_disk()["favorites"];
  ASSERT_EQ(favorites.size(), 1u);
  EXPECT_EQ(favorites[0]["kind"], "dir");
}

TEST_F(LibraryStore, TheNewerPositionWinsAcrossProcesses) {
  write_file(library_path(), R"({"positions":{"/theirs.md":{"y":9,"ratio":0.9,"updated_at":200},)"
                             R"("/mine.md":{"y":9,"ratio":0.9,"updated_at":100}}})");
  {
    // Puts in reports stamped 150, between the file's 100 and 200. They bypass the usual way in,
    // so the dirty flag is set by hand; without it the flush would have nothing to do.
    LockedLibrary library;
    library.data().positions["/theirs.md"] = {1, 0.1, 150};
    library.data().positions["/mine.md"] = {2, 0.2, 150};
    library.state().positions_dirty = true;
  }
  flush_positions_if_dirty();
  const auto positions = on_disk()["positions"];
  EXPECT_EQ(positions["/theirs.md"]["updated_at"], 200);
  EXPECT_EQ(positions["/mine.md"]["updated_at"], 150);
  EXPECT_FALSE(LockedLibrary().state().positions_dirty);
}

// Adds favourites "<prefix><i>" for i = 0, 1, ... up to `count` (forever when negative) in a child
// process, which ends with code 0 when every save succeeded. A short pause between saves stands for
// a user: a writer that re-locks the instant it unlocks could starve the other one past the lock's
// give-up time, which is not what this test is about.
pid_t start_writer(const std::string& prefix, int count) {
  const pid_t child = fork();
  if (child != 0) return child;
  for (int i = 0; count < 0 || i < count; ++i) {
    if (!toggle_favorite(prefix + std::to_string(i), "file")) _exit(1);
    usleep(500);
  }
  // Ends the child without returning into the test body, where it would run the rest of the test
  // and tear down folders the parent still uses. Unlike exit, it does not flush output buffers
  // inherited from the parent a second time.
  _exit(0);
}

// Also reaps the child. One ended by a signal has no exit code and gives -1.
int exit_code_of(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// May look while another process is saving, so parsing runs without exceptions: empty or partial
// text gives a discarded value, which is no object, and the answer is simply false.
bool has_favorite_starting_with(const std::filesystem::path& file, std::string_view prefix) {
  const auto disk = nlohmann::json::parse(read_file(file), nullptr, false);
  if (!disk.is_object() || !disk.contains("favorites")) return false;
  for (const auto& favorite : disk["favorites"]) {
    if (favorite.value("path", "").starts_with(prefix)) return true;
  }
  return false;
}

TEST_F(LibraryStore, TwoProcessesWritingAtOnceLoseNothingEvenWhenOneIsKilled) {
  const pid_t endless = start_writer("/killed/", -1);
  // Waits at most 1000 times 10 ms, about 10 seconds, for the first save, so that the second
  // writer starts against one already at work.
  for (int waited = 0; waited < 1000 && !has_favorite_starting_with(library_path(), "/killed/"); ++waited) {
    usleep(10'000);
  }
  const pid_t finite = start_writer("/kept/", 150);
  ASSERT_EQ(exit_code_of(finite), 0);
  kill(endless, SIGKILL);
  // The result is of no interest after SIGKILL; the wait makes sure the process is gone before the
  // file is read.
  exit_code_of(endless);

  std::set<std::string> kept;
  int killed = 0;
  const auto disk = on_disk();
  for (const auto& favorite : disk["favorites"]) {
    const auto path = favorite["path"].get<std::string>();
    if (path.starts_with("/kept/")) kept.insert(path);
    if (path.starts_with("/killed/")) {
      // The counter goes up by one per entry found, so a gap shows at once: were "/killed/3" lost,
      // "/killed/4" would be compared with it. This relies on favourites staying in the order they
      // were added.
      EXPECT_EQ(path, "/killed/" + std::to_string(killed++)) << "no save lost";
    }
  }
  EXPECT_EQ(kept.size(), 150u) << disk.dump().substr(0, 400);
  EXPECT_GT(killed, 0);
}

}  // namespace
}  // namespace quelto
