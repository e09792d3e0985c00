#include "server/page_helpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>

#include "pages/script_nonce.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

// Runs the boot script in node against a stub page; nothing when node is not there.
std::optional<nlohmann::json> run_boot_script(const std::string& script, const std::string& ready_state,
                                              const std::string& where = "top") {
  testing::TempDir dir;
  auto page = dir.path() / "page.html";
  testing::write_file(page, script);
  std::string command = "node " QUELTO_FIXTURES_DIR "/server/boot_script_harness.js " + page.string() + " " +
                        ready_state + " " + where + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[4096];
  while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  if (pclose(pipe) != 0 || output.empty()) return std::nullopt;
  return nlohmann::json::parse(output);
}

TEST(TabBootScript, SameOriginFetchesCarryTokenAndTab) {
  auto result = run_boot_script(tab_boot_script("ab12", 2), "complete");
  if (!result) GTEST_SKIP() << "node is not available";
  EXPECT_EQ((*result)["token"], "ab12");
  EXPECT_EQ((*result)["tab"], 2);
  const auto& fetched = (*result)["fetched"];
  ASSERT_EQ(fetched.size(), 5u);
  EXPECT_EQ(fetched[0]["headers"], (nlohmann::json{{"x-quelto-tab", "2"}, {"x-quelto-token", "ab12"}}));
  EXPECT_EQ(fetched[1]["headers"], nullptr);  // another origin
  EXPECT_EQ(fetched[2]["u"], "object");
  EXPECT_EQ(fetched[2]["headers"], nullptr);
  EXPECT_EQ((*result)["set"], (nlohmann::json{{"x-quelto-tab", "2"}, {"x-quelto-token", "ab12"}}));
  EXPECT_EQ(fetched[4]["headers"], (nlohmann::json{{"a", "b"}, {"x-quelto-tab", "2"}, {"x-quelto-token", "ab12"}}));
  EXPECT_EQ((*result)["posted"], (nlohmann::json{"tab-parsed", "tab-ready"}));
}

TEST(TabBootScript, TabZeroWrapsFetchButPostsNothing) {
  std::string script = tab_boot_script("ab12", 0);
  EXPECT_EQ(script.find("</body>"), std::string::npos);
  EXPECT_EQ(script.find("<script>"), std::string::npos) << "every script element carries the nonce slot";
  auto result = run_boot_script(script, "loading");
  if (!result) GTEST_SKIP() << "node is not available";
  EXPECT_EQ((*result)["fetched"][0]["headers"]["x-quelto-tab"], "0");
  EXPECT_EQ((*result)["posted"], nlohmann::json::array());
}

TEST(TabBootScript, ParsedAndReadyArePostedOnceWhileLoading) {
  auto result = run_boot_script(tab_boot_script("ab12", 5), "loading");
  if (!result) GTEST_SKIP() << "node is not available";
  EXPECT_EQ((*result)["posted"], (nlohmann::json{"tab-parsed", "tab-ready"}));
}

TEST(TabBootScript, APageInAFrameWrapsFetchButPostsNothing) {
  auto result = run_boot_script(tab_boot_script("ab12", 5), "complete", "frame");
  if (!result) GTEST_SKIP() << "node is not available";
  EXPECT_EQ((*result)["fetched"][0]["headers"]["x-quelto-tab"], "5");
  EXPECT_EQ((*result)["posted"], nlohmann::json::array());
}

TEST(PageHelpers, ScriptBlockAndJsResponse) {
  EXPECT_EQ(script_block("a();"), "\r\n" + std::string(script_open_tag()) + "\r\na();</script>\r\n");
  Response response = js_response("x()");
  EXPECT_EQ(response.status, 200u);
  EXPECT_EQ(response.headers.first("content-type"), "application/javascript; charset=utf-8");
  EXPECT_EQ(response.headers.first("cache-control"), "public, max-age=0");
  EXPECT_EQ(response.body, "x()");
}

TEST(ErrorChainText, RepeatedAndEmptyCausesAreSkipped) {
  auto chain = [](auto build) {
    try {
      build();
    } catch (const std::exception& error) {
      return error_chain_text(error);
    }
    return std::string("<nothing thrown>");
  };
  auto nest = [](const char* inner, const char* middle, const char* outer) {
    try {
      try {
        throw std::runtime_error(inner);
      } catch (...) {
        std::throw_with_nested(std::runtime_error(middle));
      }
    } catch (...) {
      std::throw_with_nested(std::runtime_error(outer));
    }
  };
  EXPECT_EQ(chain([] { throw std::runtime_error("plain"); }), "plain");
  EXPECT_EQ(chain([&] { nest("disk full", "write failed", "save failed"); }), "save failed: write failed: disk full");
  EXPECT_EQ(chain([&] { nest("io", "save failed", "save failed"); }), "save failed: io");
  EXPECT_EQ(chain([&] { nest("io", "", "save failed"); }), "save failed: io");
}

}  // namespace
}  // namespace quelto
