#include "ext_store/store_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "config/paths.h"
#include "ext_store/bundle_placement.h"
#include "services/service_urls.h"
#include "support/scoped_env.h"
#include "support/stand_in_store.h"
#include "util/unix_time.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::raw_answer;
using testing::ScriptedAnswer;

class StoreFetch : public ::testing::Test {
 protected:
  testing::TempUserFolders folders;
  testing::StandInStore store;
  // Initialised from store, which therefore has to be declared above it.
  const std::string index = store.current_index_path();
  // Read once for each test, so that folder ages and fetch times are measured from the same
  // second.
  const std::uint64_t now = now_unix_secs();

  std::string fetch_error() {
    auto text = fetch_ext_store_index_at(now);
    EXPECT_FALSE(text);
    // An unexpected success has already been recorded as a failure; the empty text avoids asking a
    // successful result for its error.
    return text ? std::string() : text.error();
  }

  // A work folder of the plugins folder last written `age` seconds before now.
  fs::path work_folder(const std::string& name, std::uint64_t age) {
    const fs::path folder = plugins_dir() / name;
    testing::write_file(folder / "x", "x");
    const auto written = std::chrono::sys_seconds(std::chrono::seconds(now - age));
    // Has to follow the write of x, which itself renews the folder's time.
    fs::last_write_time(folder, std::chrono::file_clock::from_sys(written));
    return folder;
  }
};

TEST(StoreAddress, ComesFromTheSettingOrTheSite) {
  // An unset and a blank setting both fall back to the site address; a real one is used with the
  // white space around it removed.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "http://127.0.0.1:9/api/plugins.json"},
      {"   ", "http://127.0.0.1:9/api/plugins.json"},
      {" http://127.0.0.1:5/s/index.json\n", "http://127.0.0.1:5/s/index.json"},
  };
  for (const auto& [value, url] : cases) {
    testing::ScopedEnv env{{"QUELTO_SITE_URL", "http://127.0.0.1:9"}, {"QUELTO_EXT_STORE_URL", value}};
    EXPECT_EQ(ext_store_url(), url);
  }
  testing::ScopedEnv env{{"QUELTO_EXT_STORE_URL", "http://127.0.0.1:5/s/index.json"}};
  // The part after the last slash is replaced: index.json gives way to plugins/track. Without a
  // slash there is nothing to replace, and no address results.
  EXPECT_EQ(ext_store_endpoint("plugins/track"), "http://127.0.0.1:5/s/plugins/track");
  env.set("QUELTO_EXT_STORE_URL", "no-slash");
  EXPECT_EQ(ext_store_endpoint("plugins/track"), std::nullopt);
}

TEST_F(StoreFetch, NamesEachWayTheStoreFails) {
  store.answer(index, raw_answer(503, "busy"));
  EXPECT_EQ(fetch_error().substr(0, 19), "status: HTTP status");
  // Declares 100 bytes but sends 6, so the body breaks off. The status was fine, hence the error
  // starts with body and not with status.
  store.answer(index, {.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"v\":1"});
  EXPECT_EQ(fetch_error().substr(0, 6), "body: ");
  // Larger than any index is allowed to be: refused by its declared length, then while reading.
  store.answer(index, {.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\n\r\n"});
  EXPECT_EQ(fetch_error().substr(0, 6), "body: ");
  store.answer(index, {.bytes = "HTTP/1.1 200 OK\r\n\r\n", .filler_bytes = 17 * 1024 * 1024});
  EXPECT_EQ(fetch_error().substr(0, 6), "body: ");

  // Covers the fixture's store for the rest of the test: first a scheme that cannot be fetched,
  // then a local address, and both must fail before any answer arrives.
  testing::ScopedEnv unusable{{"QUELTO_EXT_STORE_URL", "nothing://x/plugins.json"}};
  EXPECT_EQ(fetch_error().substr(0, 7), "fetch: ");
  unusable.set("QUELTO_EXT_STORE_URL", "http://127.0.0.1:9/api/plugins.json");
  EXPECT_EQ(fetch_error().substr(0, 7), "fetch: ");
}

TEST_F(StoreFetch, ReadsABodyWithoutALength) {
  store.answer(index, raw_answer(200, R"({"v":1})", false));
  EXPECT_EQ(fetch_ext_store_index_at(now), R"({"v":1})");
}

TEST_F(StoreFetch, ServesOneTextForUpTo299SecondsAndSweepsOnlyOnAFetch) {
  store.answer_bytes(index, "first");
  ASSERT_EQ(fetch_ext_store_index_at(now), "first");
  store.answer_bytes(index, "second");
  // Created after the first fetch, which would otherwise have swept it. At 7,200 seconds it is
  // well over the limit of an hour.
  const fs::path old = work_folder(".trash-a-1-0", 7200);
  EXPECT_EQ(fetch_ext_store_index_at(now + 299), "first");
  EXPECT_EQ(fetch_ext_store_index_at(now - 50), "first");  // a fetch time ahead of the clock counts as now
  EXPECT_EQ(store.count(index), 1);
  EXPECT_TRUE(fs::exists(old)) << "a cache hit does not sweep";
  // The reuse ends at exactly 300 seconds. This fetch starts a new period, which therefore lasts
  // until now + 599.
  EXPECT_EQ(fetch_ext_store_index_at(now + 300), "second");
  EXPECT_EQ(store.count(index), 2);
  EXPECT_FALSE(fs::exists(old));

  // A failed fetch keeps the old text for its remaining time.
  store.answer(index, raw_answer(500, ""));
  EXPECT_FALSE(fetch_ext_store_index_at(now + 700));
  // Asks for an earlier time than the failed call: 599 is 299 seconds after the fetch at 300, so
  // the old text must still be served.
  EXPECT_EQ(fetch_ext_store_index_at(now + 599), "second");
}

TEST_F(StoreFetch, SweepsWorkFoldersOlderThanAnHour) {
  // The limit itself is kept: 3,600 seconds stays, 3,601 goes.
  const fs::path kept = work_folder(".staging-a-1-0", 3600);
  const fs::path removed = work_folder(".trash-a-1-1", 3601);
  const fs::path ahead = work_folder(".staging-b-1-2", 0);
  // Old enough, but neither this name nor the plain extension folder below starts like a work
  // folder, so age alone must not remove them.
  const fs::path other = work_folder(".other", 9000);
  const fs::path extension = work_folder("a", 9000);
  ::testing::internal::CaptureStderr();
  sweep_install_leftovers(now);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ext] 回收残留安装目录: .trash-a-1-1\n");
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(removed));
  EXPECT_TRUE(fs::exists(ahead));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(extension));
}

}  // namespace
}  // namespace quelto
