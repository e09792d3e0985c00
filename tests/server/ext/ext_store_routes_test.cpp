#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "config/paths.h"
#include "crypto/sha256.h"
#include "bastle_host/device_id.h"
#include "i18n/i18n.h"
#include "support/scoped_env.h"
#include "support/stand_in_store.h"
#include "support/test_server.h"
#include "support/wait_until.h"

namespace quelto {
namespace {

using nlohmann::json;

class ExtStoreRoutes : public ::testing::Test {
 protected:
  ExtStoreRoutes() { set_language(Language::en); }

  json get_store() {
    const auto reply = server.send(server.authorised("GET", "/_ext/store"));
    EXPECT_EQ(reply.status, 200u);
    return json::parse(reply.body, nullptr, false);
  }

  json api(const json& body) {
    auto request = server.authorised("POST", "/_ext/api");
    request.header("content-type", "application/json").body = body.dump();
    const auto reply = server.send(request);
    EXPECT_EQ(reply.status, 200u);
    return json::parse(reply.body, nullptr, false);
  }

  testing::TempUserFolders folders;
  testing::StandInStore store;
  testing::TestServer server{1};
};

TEST_F(ExtStoreRoutes, BothDoorsListTheStoreAndFailEachInItsOwnForm) {
  const json offline = get_store();
  EXPECT_EQ(offline["ok"], false);
  EXPECT_TRUE(offline["error"].get<std::string>().starts_with("status: ")) << offline;
  const json op = api({{"op", "store_list"}});
  EXPECT_EQ(op, json({{"error", offline["error"]}, {"ok", true}, {"plugins", json::array()}, {"source", "offline"}}));

  store.set_index(json::array({{{"id", "a"}, {"versions", {testing::store_version("1.0", "https://s/a", "")}}}}));
  store.answer_bytes("/api/plugins/stats.json", R"({"v":1,"stats":{"a":{"total":9}}})");
  const json listed = get_store();
  EXPECT_EQ(listed["ok"], true);
  EXPECT_EQ(listed["source"], "remote");
  EXPECT_EQ(listed["plugins"][0]["installs"], 9);
  EXPECT_EQ(api({{"op", "store_list"}}), listed);
}

TEST_F(ExtStoreRoutes, InstallsThroughTheApiAndReportsAfterwards) {
  const std::string body = testing::store_bundle("a", "1.0").dump();
  store.answer_bytes("/b/a.json", body);
  store.set_index(json::array({{{"id", "a"}, {"versions", {testing::store_version("1.0", store.url("/b/a.json"), body)}}}}));
  const json reply = api({{"op", "install_from_store"}, {"id", "a"}});
  EXPECT_EQ(reply["ok"], true) << reply;
  EXPECT_EQ(reply["version"], "1.0");
  ASSERT_TRUE(testing::wait_until([&] { return !store.reports().empty(); }));
  EXPECT_EQ(json::parse(store.reports()[0])["device"], sha256_hex(device_id()));
  EXPECT_EQ(api({{"op", "install_from_store"}, {"id", "b"}}), json({{"error", "no-such-plugin"}, {"ok", false}}));
}

}  // namespace
}  // namespace quelto
