/*
 * Runs the update check against a local HTTP server that answers one path with a fixed response. A
 * check is given parameters that hold the server's base URL, a temporary folder and a shared
 * in-memory state. The tests then look at the returned JSON, the stored state, the captured stderr
 * text and the number of requests the server saw. The expected results treat 2.0.31 as the running
 * version.
 */
#include <gtest/gtest.h>

#include "bastle/update/update_check.h"
#include "support/bastle_params.h"
#include "support/scoped_env.h"
#include "support/scripted_server.h"
#include "support/stand_in_server.h"
#include "update/versions.h"

namespace quelto {
namespace {

using testing::http_response;

TEST(VersionCompare, ReadsTripletsAsTheCheckDoes) {
  struct Case {
    const char* candidate;
    bool newer;
  } cases[] = {
      {"2.0.32", true},    {"2.0.31", false},    {"2.0.9", false},   {"2.1", true},
      {"V3.0.0", false},   {"v3.0.0", false},    {" 2.0.32 ", true}, {"2.0.31.5", false},
      {"2.0.31b", false},  {"+3.0.0", true},     {"3..", true},      {"99999999999999999999.0.0", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_newer_version("2.0.31", c.candidate), c.newer) << c.candidate;
  // "31b" gives 0 and not 31, while the components before it keep their values.
  EXPECT_EQ(parse_version_triplet("2.0.31b"), (VersionTriplet{2, 0, 0}));
}

struct UpdateSite {
  // The parameters get this same pointer, so a test can seed the state before a check and read
  // what was stored after it.
  std::shared_ptr<testing::MemoryState> memory = std::make_shared<testing::MemoryState>();
  testing::TempDir dir;
};

TEST(UpdateCheck, OffersTheEditionVersionWithTheInstallerBuiltByTheHost) {
  // The two versions and digests differ, so the answer shows which pair was picked. The manifest
  // holds no download address, and its unknown key must not break the read.
  const std::string manifest =
      R"({"version":"2.0.40","pro_version":"2.0.41","changelog":"fixes","sha256":"aa","sha256_pro":"bb","extra":1})";
  testing::StandInServer server({{"/api/latest.json", http_response(200, "application/json", manifest)}});
  UpdateSite site;
  const auto params = testing::test_params(server.url(""), site.dir.path(), site.memory);
  const nlohmann::json answer = bastle::check_update(params);
  // Comparing whole dumps also fails on an added or missing key. nlohmann::json sorts object keys,
  // so the order written here does not matter.
  EXPECT_EQ(answer.dump(),
            nlohmann::json({{"changelog", "fixes"},
                            {"current_version", "2.0.31"},
                            {"has_update", true},
                            {"latest_version", "2.0.41"},
                            {"setup_sha256", "bb"},
                            {"setup_url", server.url("/download/quelto-setup-pro-2.0.41.exe")},
                            {"url", server.url("")}})
                .dump());
  const bastle::BastleState stored = site.memory->snapshot();
  EXPECT_EQ(stored.update_available_version, "2.0.41");
  EXPECT_EQ(stored.update_setup_sha256, "bb");
  EXPECT_GT(stored.last_update_check_ts, 0u);
}

TEST(UpdateCheck, EmptyEditionVersionOffersTheStandardOneWithoutFallingBackToItsDigest) {
  testing::StandInServer server(
      {{"/api/latest.json", http_response(200, "application/json", R"({"version":"2.0.32","sha256":"aa"})")}});
  UpdateSite site;
  const auto result = bastle::fetch_update_manifest(testing::test_params(server.url(""), site.dir.path(), site.memory));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->latest_version, "2.0.32");
  // The manifest does have a digest "aa" for the standard version, but the result leaves the
  // digest empty even though the version itself fell back.
  EXPECT_EQ(result->setup_sha256, "");
  EXPECT_TRUE(result->has_update);
}

// A 404 page, a repeated key and a body of 300 KiB of spaces are all reported as parse failures.
// Only the missing version has its full message pinned, since the other texts are compared by
// their common start.
TEST(UpdateCheck, FailuresCarryTheirTextsAndStoreNothing) {
  struct Case {
    std::string answer;
    std::string prefix;
  } cases[] = {
      {http_response(200, "application/json", R"({"changelog":"x"})"), "响应解析失败: missing field `version`"},
      {http_response(404, "text/html", "<html>not found</html>"), "响应解析失败: "},
      {http_response(200, "application/json", R"({"version":"1","version":"2"})"), "响应解析失败: "},
      {http_response(200, "application/json", std::string(300 * 1024, ' ')), "响应解析失败: "},
  };
  for (const Case& c : cases) {
    testing::StandInServer server({{"/api/latest.json", c.answer}});
    // A new state for each case keeps the count of updates below from carrying over.
    UpdateSite site;
    const nlohmann::json answer = bastle::check_update(testing::test_params(server.url(""), site.dir.path(), site.memory));
    EXPECT_FALSE(answer["has_update"].get<bool>());
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with(c.prefix)) << answer["error"];
    EXPECT_EQ(site.memory->updates, 0);
  }
  UpdateSite site;
  // With no server to answer, the error starts with the text for a failed request, not the one for
  // a failed parse.
  const nlohmann::json offline = bastle::check_update(testing::test_params("http://127.0.0.1:1", site.dir.path(), site.memory));
  EXPECT_TRUE(offline["error"].get<std::string>().starts_with("请求失败: ")) << offline;
}

TEST(UpdateCheck, StartupTaskSkipsWithin24HoursAndAfterTheClockWentBack) {
  testing::StandInServer server(
      {{"/api/latest.json", http_response(200, "application/json", R"({"version":"2.0.31"})")}});
  UpdateSite site;
  const auto params = testing::test_params(server.url(""), site.dir.path(), site.memory);
  // The second stamp lies an hour in the future. In unsigned 64-bit arithmetic, now minus that
  // stamp would wrap to a huge age and look overdue, yet the task has to skip.
  for (const std::uint64_t last : {bastle::unix_now_secs() - 23 * 3600, bastle::unix_now_secs() + 3600}) {
    site.memory->state.last_update_check_ts = last;
    ::testing::internal::CaptureStderr();
    bastle::run_update_check_task(params);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[update] 距上次检查不足 24h，跳过\n");
  }
  EXPECT_EQ(server.requests("/api/latest.json"), 0);
  // Exactly 24 hours is already due. Seconds that pass before the task runs only make the stamp
  // older, so the result does not depend on timing.
  site.memory->state.last_update_check_ts = bastle::unix_now_secs() - 24 * 3600;
  ::testing::internal::CaptureStderr();
  bastle::run_update_check_task(params);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[update] 已是最新版本 2.0.31\n");
  // The count covers the whole test, so 1 means that only this last run reached the server.
  EXPECT_EQ(server.requests("/api/latest.json"), 1);
}

TEST(UpdateCheck, StoreEditionAsksNothingAndStampsTheCheck) {
  UpdateSite site;
  auto params = testing::test_params("http://127.0.0.1:1", site.dir.path(), site.memory);
  params.is_store_fn = [] { return true; };
  // An offer left from before makes the clearing visible: the check must empty it although it
  // contacts no server.
  site.memory->state.update_available_version = "2.0.40";
  const nlohmann::json answer = bastle::check_update(params);
  EXPECT_FALSE(answer["has_update"].get<bool>());
  EXPECT_EQ(answer["latest_version"], "2.0.31");
  EXPECT_EQ(answer["setup_url"], "");
  EXPECT_EQ(site.memory->snapshot().update_available_version, "");
  EXPECT_GT(site.memory->snapshot().last_update_check_ts, 0u);
}

}  // namespace
}  // namespace quelto
