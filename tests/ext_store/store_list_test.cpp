#include "ext_store/store_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/paths.h"
#include "extensions/ext_state_file.h"
#include "support/scoped_env.h"
#include "support/stand_in_store.h"
#include "util/unix_time.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::raw_answer;

constexpr const char* kStatsPath = "/api/plugins/stats.json";

// Adds id and versions to the extra fields, overwriting those two keys if extra has them.
json listed_entry(const std::string& id, json versions, json extra = json::object()) {
  extra["id"] = id;
  extra["versions"] = std::move(versions);
  return extra;
}

json listed_version(const std::string& text, const std::string& min_host = "") {
  return {{"version", text}, {"url", "https://s/" + text}, {"size", 10}, {"minHostVersion", min_host}};
}

// Puts an extension on disk without recording it, as if it had been copied there by hand.
void install_folder(const std::string& id, const std::string& version) {
  testing::write_file(plugins_dir() / id / "plugin.json", json{{"id", id}, {"version", version}}.dump());
}

// Records a version without creating a folder. A failed ASSERT here leaves this helper, not the
// test that called it.
void record(const std::string& id, const std::string& installed_version) {
  ASSERT_TRUE(update_ext_state([&](ExtState& state) { ext_entry_for_change(state, id).installed_version = installed_version; }));
}

// Goes through the parser's text form, so the entries are read as a downloaded index would be. The
// result is dereferenced unchecked, so the arguments must form a valid index.
StoreIndex index_of(json plugins, json revoked = json::array()) {
  return *parse_ext_store_index(json{{"v", 1}, {"plugins", std::move(plugins)}, {"revoked", std::move(revoked)}}.dump());
}

class StoreList : public ::testing::Test {
 protected:
  testing::TempUserFolders folders;
};

TEST_F(StoreList, TellsForEachEntryWhatTheUserHasOfIt) {
  // Four situations: "upd" has a folder and no record, "mod" has a folder that differs from its
  // record, "gone" has a record and no folder, and "old" has neither.
  install_folder("upd", "1.0");
  install_folder("mod", "1.0.1");
  record("mod", "1.0");
  record("gone", "0.5");
  const StoreIndex index = index_of({
      listed_entry("upd", {listed_version("1.0"), listed_version("1.1")},
                   {{"name", {{"de", "Neu"}, {"en", "Newer"}}}, {"icon", "i.svg"}, {"tagline", "t"},
                    {"permissions", {{"open", true}}}}),
      listed_entry("old", {listed_version("1.0", "3.0")}, {{"icon", 7}}),
      listed_entry("mod", {listed_version("1.0")}),
      listed_entry("gone", {listed_version("0.5")}),
  });
  const json items = merge_store_list(index, "de", {{"upd", 12}});
  ASSERT_EQ(items.size(), 4u);
  // The expected order is by id and not by shown name: "Neu" would come before "old". Without a
  // count "installs" is null rather than 0, and a missing name falls back to the id.
  EXPECT_EQ(items[0], json({{"blocked", ""}, {"icon", ""}, {"id", "gone"}, {"installed", false}, {"installedRevoked", ""},
                            {"installedVersion", "0.5"}, {"installs", nullptr}, {"modified", false}, {"name", "gone"},
                            {"permissions", nullptr}, {"revoked", ""}, {"size", 10}, {"tagline", ""}, {"update", false},
                            {"updateFrom", ""}, {"version", "0.5"}}));
  EXPECT_EQ(items[1]["id"], "mod");
  // The folder says 1.0.1 and the record 1.0, which marks it as modified; the version shown is the
  // recorded one.
  EXPECT_EQ(items[1]["modified"], true);
  EXPECT_EQ(items[1]["installedVersion"], "1.0");
  EXPECT_EQ(items[2]["id"], "old");
  // Its single version needs host 3.0, so there is no version to offer and the size is 0.
  EXPECT_EQ(items[2]["blocked"], "host-too-old");
  EXPECT_EQ(items[2]["version"], "");
  EXPECT_EQ(items[2]["size"], 0);
  EXPECT_EQ(items[2]["update"], false);
  // With no record, the installed version 1.0 comes from the folder's manifest, and 1.1 in the
  // index makes it an update.
  EXPECT_EQ(items[3], json({{"blocked", ""}, {"icon", "i.svg"}, {"id", "upd"}, {"installed", true}, {"installedRevoked", ""},
                            {"installedVersion", "1.0"}, {"installs", 12}, {"modified", false}, {"name", "Neu"},
                            {"permissions", {{"open", true}}}, {"revoked", ""}, {"size", 10}, {"tagline", "t"},
                            {"update", true}, {"updateFrom", "1.0"}, {"version", "1.1"}}));
}

TEST_F(StoreList, ShowsARevocationAndItsReasonOnceApplied) {
  testing::StandInStore store;
  install_folder("r", "1.0");
  store.set_index(json::array({listed_entry("r", {listed_version("1.0")})}),
                  json::array({{{"id", "r"}, {"all", true}, {"reason", {{"en", "unsafe"}, {"zh-CN", "不安全"}}}}}));
  // The promise is fulfilled beforehand with no counts, so the list has nothing to wait for.
  std::promise<StoreStats> none;
  none.set_value({});
  auto list = build_store_list("en", none.get_future());
  ASSERT_TRUE(list) << list.error();
  const json& item = (*list)["plugins"][0];
  EXPECT_EQ(item["blocked"], "revoked");
  EXPECT_EQ(item["revoked"], "unsafe");
  EXPECT_EQ(item["installedRevoked"], "unsafe");
  EXPECT_EQ((*list)["source"], "remote");
  EXPECT_EQ((*list)["generated"], "g1");
  // Building the list wrote the revocation to the state file: the extension is now off, with the
  // reason in the list's language.
  const ExtEntry entry = ext_entry_or_default(load_ext_state(), "r");
  EXPECT_FALSE(entry.enabled);
  EXPECT_EQ(entry.revoked, "unsafe");
}

TEST_F(StoreList, CountsAreReadAndCachedOrLeftOut) {
  testing::StandInStore store;
  const std::uint64_t now = now_unix_secs();
  // Of the four entries just "a" is usable: a negative total, a missing one and one given as text
  // are left out without spoiling the rest.
  store.answer_bytes(kStatsPath, R"({"v":1,"stats":{"a":{"total":3},"b":{"total":-1},"c":{},"d":{"total":"4"}}})");
  EXPECT_EQ(fetch_store_stats_at(now), (StoreStats{{"a", 3}}));
  store.answer_bytes(kStatsPath, R"({"v":1,"stats":{"a":{"total":4}}})");
  // Counts are kept for 300 seconds: at 299 the old 3 still comes back although the store now says
  // 4, and at 300 it is fetched again.
  EXPECT_EQ(fetch_store_stats_at(now + 299), (StoreStats{{"a", 3}}));
  EXPECT_EQ(fetch_store_stats_at(now + 300), (StoreStats{{"a", 4}}));
  EXPECT_EQ(store.count(kStatsPath), 2);

  for (const std::string bad : {R"({"v":2,"stats":{"a":{"total":1}}})", R"({"v":1.0})", R"({"stats":{}})", "[", R"({"v":"1"})"}) {
    EXPECT_EQ(parse_store_stats(bad), std::nullopt) << bad;
  }
  // A wrong shape of "stats" gives an empty set of counts, whereas a wrong "v" rejects the whole
  // answer.
  EXPECT_EQ(parse_store_stats(R"({"v":1,"stats":[]})"), StoreStats{});
  store.answer(kStatsPath, raw_answer(500, ""));
  EXPECT_EQ(fetch_store_stats_at(now + 900), StoreStats{});
  // The last good fetch was at now + 300, so now + 500 is 200 seconds later and still within the
  // cache.
  EXPECT_EQ(fetch_store_stats_at(now + 500), (StoreStats{{"a", 4}})) << "a failure leaves the cache as it was";
  // With a store address that has no slash the result is again empty counts, not an error.
  testing::ScopedEnv no_slash{{"QUELTO_EXT_STORE_URL", "index"}};
  EXPECT_EQ(fetch_store_stats_at(now + 900), StoreStats{});
}

}  // namespace
}  // namespace quelto
