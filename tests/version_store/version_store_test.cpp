/*
 * Exercises the version history on a real SQLite file: its schema, what record_version stores or
 * holds back, the refusal of other schema versions, and use by several processes. The fixture
 * opens the store on first use, and most tests record through it and read back with rows or with
 * SQL on a separate connection. Tests that change the file from outside, or that fork, close the
 * store first.
 */
#include "version_store/version_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "crypto/sha256.h"
#include "support/scoped_env.h"
#include "version_store/history_db.h"
#include "version_store/version_queries.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

class VersionStoreTest : public ::testing::Test {
 protected:
  // Opens the database at the first call and keeps it until store_ is reset, so a test that resets
  // it gets a newly opened file next time.
  VersionStore& store() {
    if (!store_) {
      auto db = open_history_db(file);
      EXPECT_TRUE(db) << db.error().text;
      // If opening fails, a store without a database takes its place; the test has failed by then,
      // but the dereference below stays valid.
      store_ = db ? std::make_unique<VersionStore>(std::move(*db)) : std::make_unique<VersionStore>();
    }
    return *store_;
  }
  void record(std::string_view content, std::string_view tag = "external", std::uint32_t interval = 0,
              std::string_view key = "/docs/a.md") {
    // Success does not mean that a row was added: unchanged content and content held back by the
    // interval succeed too. Tests look at rows() to see what was stored.
    const auto recorded = record_version(store(), key, content, tag, interval);
    ASSERT_TRUE(recorded) << recorded.error().text;
  }
  std::vector<VersionRow> rows(std::string_view key = "/docs/a.md") {
    // The hold lasts until the rows are read, so a caller that already holds the store must not
    // call this.
    auto held = store().hold();
    return history_list_versions(*held.db(), key).value();
  }
  // One value from a fresh connection of our own.
  std::string query(const std::string& sql) {
    auto db = SqliteDb::open(file).value();
    auto statement = db.prepare(sql).value();
    // A statement that finds no row fails here with its SQL. Numbers come back as text, which is
    // why the tests compare with "4" and not 4.
    EXPECT_EQ(statement.step().value(), SqliteStatement::Step::row) << sql;
    return statement.bytes(0);
  }
  void set_schema_version(const std::string& value) {
    // The store is closed first, so that a later store() opens the file again and meets the
    // changed value.
    store_.reset();
    // The first open makes the schema; later values are written over whatever an earlier call left.
    if (!fs::exists(file)) {
      ASSERT_TRUE(open_history_db(file));
    }
    auto db = SqliteDb::open(file).value();
    // An UPDATE needs the row to exist already, which is why the schema has to be made above.
    auto update = db.prepare("UPDATE meta SET value=?1 WHERE key='schema_version'").value();
    ASSERT_TRUE(update.bind(1, value).run());
  }

  testing::TempDir temp;
  // The "nested" folder does not exist at first, so opening the database has to create it.
  fs::path file = temp.path() / "nested" / "history.db";
  // Declared after temp and so destroyed before it: the database closes while its folder is still
  // there.
  std::unique_ptr<VersionStore> store_;
};

TEST_F(VersionStoreTest, CreatesItsFolderSchemaAndSchemaVersionInWalMode) {
  store();
  EXPECT_EQ(query("SELECT value FROM meta WHERE key='schema_version'"), "1");
  EXPECT_EQ(query("PRAGMA journal_mode"), "wal");
  // SQLite keeps the text of the statement with its inner spacing and line breaks, so a change of
  // layout alone fails this comparison as well.
  EXPECT_EQ(query("SELECT sql FROM sqlite_master WHERE name='version'"),
            "CREATE TABLE version(\n"
            "  id INTEGER PRIMARY KEY, key TEXT NOT NULL, hash TEXT NOT NULL,\n"
            "  epoch INTEGER NOT NULL, src TEXT NOT NULL, note TEXT,\n"
            "  hidden INTEGER NOT NULL DEFAULT 0, added INTEGER, removed INTEGER)");
  EXPECT_EQ(query("SELECT sql FROM sqlite_master WHERE name='idx_version_key'"),
            "CREATE INDEX idx_version_key ON version(key, epoch DESC, id DESC)");
  store_.reset();
  EXPECT_TRUE(open_history_db(file)) << "the schema batch runs again at every open";
}

TEST_F(VersionStoreTest, RecordsCountsAgainstTheNewestAndStoresEachContentOnce) {
  record("a\nb");
  record("a\nb");  // the same content again: nothing, even with no interval
  record("a\nb\n");
  record("a\r\nb\r\n");
  record("\xff\xfe\n");
  record("a\nb");
  const auto versions = rows();
  ASSERT_EQ(versions.size(), 5u);
  // Oldest first. Adding the final line break changes only the line "b", hence {1, 1}; changing
  // both line ends gives {2, 2}. The fourth content is not UTF-8 and the fifth is compared with
  // it, so neither has counts.
  const std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> counts = {
      {2, 0}, {1, 1}, {2, 2}, {std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // The rows come newest first: with five of them, i = 0 reads index 4.
    const auto& row = versions[versions.size() - 1 - i];  // oldest first
    EXPECT_EQ(row.added, counts[i].first) << i;
    EXPECT_EQ(row.removed, counts[i].second) << i;
    EXPECT_EQ(row.src, "external");
    EXPECT_FALSE(row.note);
    EXPECT_FALSE(row.hidden);
  }
  EXPECT_GT(versions[0].id, versions[1].id) << "newest first";
  EXPECT_EQ(query("SELECT count(*) FROM blob"), "4") << "the first and last versions share one blob";
  EXPECT_EQ(query("SELECT hash FROM version ORDER BY id LIMIT 1"),
            "7e18f737311b2dc3b2f269dd78396b0351f14fb66efa879f768cb23181883c78");
}

TEST_F(VersionStoreTest, TheIntervalHoldsBackAutomaticVersionsButNeverUnchangedOnes) {
  const std::int64_t now = 1'000'000;
  EXPECT_FALSE(history_within_interval(std::nullopt, 180, now));
  // The version is 60 seconds old, less than the 180 asked for; the next one, at 200, is past it.
  EXPECT_TRUE(history_within_interval(now - 60, 180, now));
  EXPECT_FALSE(history_within_interval(now - 200, 180, now));
  EXPECT_FALSE(history_within_interval(now - 60, 0, now)) << "0 is no interval";
  EXPECT_TRUE(history_within_interval(now + 500, 180, now)) << "a version from the future is recent";

  // Stored despite its interval, as the key has no earlier version to be close to.
  record("one\n", "external-open", 180);
  record("two\n", "external", 180);  // within the interval: held back
  record("two\n", "quelto-close", 0);
  record("two\n", "quelto-close", 0);  // unchanged: nothing
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[0].src, "quelto-close");
  {
    const auto newest = rows()[0].id;  // read before the hold: the store's lock is not recursive
    // The block ends this hold before rows() below takes the lock again.
    auto held = store().hold();
    ASSERT_TRUE(history_set_hidden(*held.db(), newest, true));
  }
  record("two\n", "external", 0);
  EXPECT_EQ(rows().size(), 2u) << "a hidden newest version still holds its content";
}

TEST_F(VersionStoreTest, ASchemaVersionOtherThanOneIsRefusedWithTheMismatchText) {
  // The stored value is read as a number, not compared as text: "+1" and "01" both count as 1,
  // while a leading blank is refused.
  for (const auto& [stored, accepted] : std::vector<std::pair<std::string, bool>>{
           {"2", false}, {"one", false}, {"+1", true}, {"01", true}, {" 1", false}, {"", false}}) {
    set_schema_version(stored);
    const auto opened = open_history_db(file);
    EXPECT_EQ(opened.has_value(), accepted) << stored;
    if (!accepted) {
      EXPECT_EQ(opened.error().text, "历史库 schema 版本不匹配（期望 1，实际 " + stored + "），请升级 quelto");
      EXPECT_EQ(history_unavailable_line(opened.error()),
                "[history] 历史库不可用（历史库 schema 版本不匹配（期望 1，实际 " + stored +
                    "），请升级 quelto），本会话历史功能缺席\n");
    }
  }
}

TEST_F(VersionStoreTest, ThePathComesFromTheSettingUnlessItIsEmpty) {
  testing::TempUserFolders folders;
  testing::ScopedEnv env{{"QUELTO_HISTORY_DB", std::string()}};
  EXPECT_EQ(history_db_path(), folders.local() / "quelto" / "history.db");
  env.set("QUELTO_HISTORY_DB", file.string());
  EXPECT_EQ(history_db_path(), file);
}

// The process's store, in a fresh process: a database of schema version 2 turns history off for the
// process with one line on standard error, and recording then does nothing.
TEST_F(VersionStoreTest, TheProcessStoreWithAnotherSchemaVersionRunsWithoutHistory) {
  set_schema_version("2");
  // In this style the child is the binary run again, which repeats the test up to EXPECT_EXIT. It
  // therefore makes its own database and setting before history_store is first called.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::ScopedEnv env{{"QUELTO_HISTORY_DB", file.string()}};
  // The child answers through its exit code, 0 only if hold gives nothing and record_version still
  // reports success.
  EXPECT_EXIT(
      {
        VersionStore& process_store = history_store();
        const bool off = !process_store.hold();
        const bool recorded_nothing = record_version(process_store, "/k", "x", "external", 0).has_value();
        std::fflush(stderr);
        _exit(off && recorded_nothing ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "\\[history\\] 历史库不可用（历史库 schema 版本不匹配（期望 1，实际 2），请升级 quelto），本会话历史功能缺席");
}

// Two processes record into one database at once, each through its own connection: nothing is lost.
TEST_F(VersionStoreTest, TwoProcessesRecordingAtOnceLoseNothing) {
  // An SQLite connection must not be carried across a fork. The parent closes its own, makes the
  // schema once, and each child then opens a connection for itself.
  store_.reset();
  ASSERT_TRUE(open_history_db(file));
  constexpr int kEach = 150;
  std::vector<pid_t> children;
  for (int process = 0; process < 2; ++process) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto db = open_history_db(file);
      // The exit codes tell the parent which step failed, 2 for opening and 3 for recording. _exit
      // also keeps the child from running the rest of the test and the fixture's destructors,
      // which belong to the parent.
      if (!db) _exit(2);
      VersionStore own(std::move(*db));
      for (int i = 0; i < kEach; ++i) {
        const auto key = "/docs/" + std::to_string(process) + ".md";
        // Each content differs from the one before under its key and the interval is 0, so nothing
        // is held back and each key must end with 150 rows.
        if (!record_version(own, key, "version " + std::to_string(i) + "\n", "external", 0)) _exit(3);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(rows("/docs/0.md").size(), static_cast<std::size_t>(kEach));
  EXPECT_EQ(rows("/docs/1.md").size(), static_cast<std::size_t>(kEach));
}

// A process killed in the middle of recording leaves a database that opens, passes its integrity
// check and holds every version it had committed.
TEST_F(VersionStoreTest, AKillDuringRecordingKeepsEveryCommittedVersion) {
  // Closed before the fork, as a connection must not be shared with the child.
  store_.reset();
  ASSERT_TRUE(open_history_db(file));
  int committed[2];
  // The child sends one byte through this pipe for each version recorded, which tells the parent
  // how many must survive.
  ASSERT_EQ(pipe(committed), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Without its own copy of the read end, the child's endless loop stops at its next write if
    // the parent goes away.
    close(committed[0]);
    auto db = open_history_db(file);
    if (!db) _exit(2);
    VersionStore own(std::move(*db));
    // A large body makes each recording take longer, so the kill is likelier to fall inside one.
    // The number put before it keeps the contents different, as equal ones would not be stored.
    const std::string bulk(256 * 1024, 'x');
    for (int i = 0;; ++i) {
      if (!record_version(own, "/docs/killed.md", std::to_string(i) + bulk, "external", 0)) _exit(3);
      const char tick = 1;
      // Sent only after record_version has returned, so a byte never stands for an unfinished
      // version.
      if (write(committed[1], &tick, 1) != 1) _exit(4);
    }
  }
  // While the parent kept the write end open, read would wait forever if the child ended early.
  close(committed[1]);
  int acknowledged = 0;
  char tick = 0;
  while (acknowledged < 20 && read(committed[0], &tick, 1) == 1) ++acknowledged;
  kill(child, SIGKILL);
  // Waits until the child is really gone, so that the database is opened below with no writer
  // left.
  waitpid(child, nullptr, 0);
  close(committed[0]);

  // Checked only after the child is killed and reaped, so a shortfall cannot leave it running.
  ASSERT_EQ(acknowledged, 20);
  ASSERT_TRUE(open_history_db(file));
  EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
  // At least, not exactly: the child may commit more versions between the twentieth byte and the
  // kill.
  EXPECT_GE(rows("/docs/killed.md").size(), static_cast<std::size_t>(acknowledged));
}

}  // namespace
}  // namespace quelto
