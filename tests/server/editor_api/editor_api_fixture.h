#pragma once
// The main server over temporary user folders with one blank tab and one tab showing a document of a
// temporary folder, for the editing and live routes' tests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto::testing {

// How a test request differs from a JSON call of the document's tab.
struct Sent {
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::uint64_t tab = 0;  // the document's tab when 0
};

class EditorApiRoutes : public ::testing::Test {
 protected:
  HttpReply send(const std::string& method, const std::string& target, std::optional<std::string> body = {},
                 const Sent& options = {}) {
    auto request = server.authorised(method, target);
    request.headers.back().second = std::to_string(options.tab ? options.tab : tab->id);
    for (const auto& [name, value] : options.headers) request.header(name, value);
    if (body) request.header("content-type", options.content_type).body = std::move(body);
    return server.send(request);
  }
  // The JSON reply; its status must be `status`.
  nlohmann::json call(const std::string& method, const std::string& target, std::optional<std::string> body = {},
                      unsigned status = 200, const Sent& options = {}) {
    const auto reply = send(method, target, std::move(body), options);
    EXPECT_EQ(reply.status, status) << target << " " << reply.body;
    return nlohmann::json::parse(reply.body, nullptr, false);
  }
  static std::string json_text(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

  TempUserFolders folders;
  TempDir temp;
  std::filesystem::path document = temp.path() / "doc.md";
  TestServer server{1};
  std::shared_ptr<TabState> tab = add_tab(server.state(), document.string());
};

}  // namespace quelto::testing
