#pragma once
// A main server over temporary user folders, with English texts, for the settings routes' tests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/paths.h"
#include "i18n/i18n.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto::testing {

class SettingsRoutes : public ::testing::Test {
 protected:
  SettingsRoutes() { set_language(Language::en); }

  // The reply of a call from tab 1; a JSON body is sent as application/json.
  HttpReply send(const std::string& method, const std::string& target, std::optional<std::string> body = {}) {
    auto request = server.authorised(method, target);
    if (body) request.header("content-type", "application/json").body = std::move(body);
    return server.send(request);
  }
  nlohmann::json call(const std::string& method, const std::string& target, std::optional<std::string> body = {},
                      unsigned status = 200) {
    const auto reply = send(method, target, std::move(body));
    EXPECT_EQ(reply.status, status) << target << " " << reply.body;
    return nlohmann::json::parse(reply.body, nullptr, false);
  }
  // config.json as stored; null when there is none.
  nlohmann::json stored_config() const {
    if (!std::filesystem::exists(config_file_path())) return nullptr;
    return nlohmann::json::parse(read_file(config_file_path()));
  }
  // The next page event tab 1 got, or "" for none.
  std::string next_event() {
    auto received = listener->try_recv();
    auto* text = std::get_if<std::string>(&received);
    return text ? *text : "";
  }

  TempUserFolders folders;
  TestServer server{1};
  std::unique_ptr<PageEventReceiver> listener = server.state().tabs.read(
      [](const TabList& tabs) { return tabs.front()->page_events.subscribe(); });
};

}  // namespace quelto::testing
