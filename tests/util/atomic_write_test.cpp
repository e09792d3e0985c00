/*
 * Exercises saving through a temporary file that is renamed over the target, using real files in a
 * temporary folder. The tests cover the plain replacement, failures before and at the rename,
 * linked targets, and names already occupied by something else. The last two cover clean-up of
 * temporary files whose writer has died, once for a whole folder and once for a single document as
 * it is saved. Most of them rely on the temporary name being predictable, which temporary_name
 * spells out from the target, the process id and the counter's number.
 */
#include "util/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <string>

#include "support/scoped_env.h"

namespace quelto {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Must match the name the writer builds, such as state.json.tmp.1234.0 for process 1234 and number
// 0. If the two drift apart, obstacles are planted where the writer never looks, and checks that a
// temporary file is gone pass without proving anything.
std::filesystem::path temporary_name(const std::filesystem::path& target, int number) {
  return target.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(number);
}

// The id of a process that has ended: the writer of a temporary file that is gone.
pid_t ended_process() {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and stream buffers the child inherited from the test process,
  // which would otherwise run or be flushed twice.
  if (child == 0) ::_exit(0);
  EXPECT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  // The wait above has reaped the child. Before that it would linger as a zombie, and its id would
  // still belong to an existing process.
  return child;
}

TEST(AtomicWrite, CreatesTheFolderAndReplacesTheTargetWhole) {
  TempDir dir;
  TempFileCounter counter;
  const auto target = dir.path() / "a" / "b" / "state.json";
  ASSERT_TRUE(write_file_atomically(target, "first", counter));
  ASSERT_TRUE(write_file_atomically(target, "second", counter));
  EXPECT_EQ(read_file(target), "second");
  EXPECT_FALSE(std::filesystem::exists(temporary_name(target, 0)));
  EXPECT_FALSE(std::filesystem::exists(temporary_name(target, 1)));
}

TEST(AtomicWrite, TemporaryNamesCountUpPerKindAndFailuresLeaveTheTarget) {
  TempDir dir;
  TempFileCounter counter;
  const auto target = dir.path() / "state.json";
  write_file(target, "old");
  // A folder in the way of the first temporary name makes that write fail; the next takes number 1.
  std::filesystem::create_directory(temporary_name(target, 0));

  const auto failed = write_file_atomically(target, "new", counter);
  ASSERT_FALSE(failed);
  // The system's message for opening a folder for writing, so the write failed before the target
  // was touched.
  EXPECT_EQ(failed.error(), "Is a directory");
  EXPECT_EQ(read_file(target), "old");
  EXPECT_TRUE(std::filesystem::is_directory(temporary_name(target, 0)));

  ASSERT_TRUE(write_file_atomically(target, "new", counter));
  EXPECT_EQ(read_file(target), "new");

  TempFileCounter other_kind;
  // Each counter starts from 0 on its own, whatever numbers another one has handed out.
  EXPECT_EQ(other_kind.take(), 0u);
}

TEST(AtomicWrite, FailedRenameDeletesTheTemporaryFile) {
  TempDir dir;
  TempFileCounter counter;
  const auto target = dir.path() / "state.json";
  // A folder at the target lets the temporary file be written but makes the rename fail, since a
  // file cannot replace a folder.
  std::filesystem::create_directories(target / "occupied");

  const auto result = write_file_atomically(target, "text", counter);
  ASSERT_FALSE(result);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // only the target
}

TEST(AtomicWrite, AFileInPlaceOfTheFolderFailsAndCreatesNothing) {
  TempDir dir;
  TempFileCounter counter;
  write_file(dir.path() / "quelto", "not a folder");

  const auto result = write_file_atomically(dir.path() / "quelto" / "config.json", "{}", counter);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Not a directory");
  EXPECT_EQ(read_file(dir.path() / "quelto"), "not a folder");
}

TEST(AtomicWrite, ALinkedTargetIsReplacedWhereItPointsAndStaysALink) {
  TempDir dir;
  TempFileCounter counter;
  const auto kept = dir.path() / "dotfiles" / "config.json";
  write_file(kept, "old");
  std::filesystem::create_directory(dir.path() / "app");
  // A relative link resolves from the folder that holds it, here app. The second link points at
  // this one, so the writer has to follow two hops to reach the real file.
  std::filesystem::create_symlink("../dotfiles/config.json", dir.path() / "app" / "hop.json");
  std::filesystem::create_symlink("hop.json", dir.path() / "app" / "config.json");

  ASSERT_TRUE(write_file_atomically(dir.path() / "app" / "config.json", "new", counter));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "app" / "config.json"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "app" / "hop.json"));
  EXPECT_EQ(read_file(kept), "new");
  // One entry means no temporary file was left beside the file the links lead to.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "dotfiles"), {}), 1);
}

// The temporary names are easy to guess; whatever was planted under one is taken away, never written
// through or waited on.
TEST(AtomicWrite, APlantedTemporaryNameIsNeitherFollowedNorWaitedOn) {
  TempDir dir;
  const auto users_file = dir.path() / "notes.md";
  write_file(users_file, "the user's own words");
  const auto plant_link = [&](const std::filesystem::path& at) { std::filesystem::create_symlink(users_file, at); };
  const auto plant_fifo = [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); };
  // A link would let a careless open overwrite the user's file; a FIFO without a reader would
  // block an open for writing and hang the test.
  const std::function<void(const std::filesystem::path&)> plants[] = {plant_link, plant_fifo};
  for (const auto& plant : plants) {
    // A fresh counter per round makes the writer start at number 0 again, the very name that was
    // planted.
    TempFileCounter counter;
    const auto target = dir.path() / "state.json";
    plant(temporary_name(target, 0));
    ASSERT_TRUE(write_file_atomically(target, "new", counter));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(read_file(users_file), "the user's own words");
    // symlink_status examines the name itself, whereas a plain exists would follow a link and
    // report on its destination.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temporary_name(target, 0))));
  }
}

TEST(AtomicWrite, TemporaryFilesOfDeadWritersAreRemovedAtStart) {
  TempDir dir;
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(::getpid());
  const auto path = [&](const std::string& name) { return dir.path() / name; };
  // Only the first two names should go. The others have a living writer, a number that is not
  // numeric, no number at all, or no temporary suffix.
  for (const std::string& name : {"config.json.tmp." + dead + ".0", "library.json.tmp." + dead + ".17",
                                 "config.json.tmp." + alive + ".3", "notes.tmp." + dead + ".x",
                                 "notes.tmp." + dead, std::string("config.json")}) {
    write_file(path(name), "x");
  }
  // The name fits the pattern with a dead writer, but a folder must survive the clean-up.
  std::filesystem::create_directory(path("folder.tmp." + dead + ".1"));

  remove_stale_temp_files(dir.path());
  EXPECT_FALSE(std::filesystem::exists(path("config.json.tmp." + dead + ".0")));
  EXPECT_FALSE(std::filesystem::exists(path("library.json.tmp." + dead + ".17")));
  for (const std::string& name : {"config.json.tmp." + alive + ".3", "notes.tmp." + dead + ".x", "notes.tmp." + dead,
                                 std::string("config.json"), "folder.tmp." + dead + ".1"}) {
    EXPECT_TRUE(std::filesystem::exists(path(name))) << name;
  }
}

// A save killed before its rename leaves a temporary copy of the whole document beside it, where no
// start-up clean-up looks: the document's next save takes its own away, and nothing else.
TEST(AtomicWrite, ADocumentsSaveRemovesTheTemporaryCopiesItsKilledSavesLeft) {
  TempDir dir;
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(::getpid());
  const auto path = [&](const std::string& name) { return dir.path() / name; };
  const std::string gone[] = {"big.md.tmp." + dead + ".0", "big.md.tmp." + dead + ".6"};
  // Near misses: a living writer, another document, a longer name that merely ends like this
  // document's, and an extra suffix after the number.
  const std::string kept[] = {"big.md.tmp." + alive + ".3", "other.md.tmp." + dead + ".0", "x.big.md.tmp." + dead + ".0",
                              "big.md.tmp." + dead + ".0.bak"};
  for (const auto& name : gone) write_file(path(name), "a killed save's copy");
  for (const auto& name : kept) write_file(path(name), "x");
  TempFileCounter counter;
  // big.md does not exist yet, so this also shows that a first save works.
  ASSERT_TRUE(replace_document(path("big.md"), "saved", counter));
  EXPECT_EQ(read_file(path("big.md")), "saved");
  for (const auto& name : gone) EXPECT_FALSE(std::filesystem::exists(path(name))) << name;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(path(name))) << name;
}

}  // namespace
}  // namespace quelto
